#pragma once

#include <cstdint>

#include "actions/db/row_references.h"
#include "actions/util/statement_class.h"
#include "core/string.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Beep: the system's default beep.
class XiCvActionBeepImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionBeepImp)
    UTIL_STATEMENT(XiCvActionBeepImp);
};

// SoundPlay: plays the sound file of 3058 (a plain text, never evaluated),
// looping while 3078 is set, without waiting. The file is looked up in the
// main project's folder when the statement is read (602 when it is not
// there) and again when it runs (a file missing then plays nothing).
class XiCvActionSoundPlayImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSoundPlayImp)
    UTIL_STATEMENT(XiCvActionSoundPlayImp);

private:
    XiString file_;    // 3058
    uint8_t loop_ = 0; // 3078
};

// SoundStop: stops the sound the process plays.
class XiCvActionSoundStopImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSoundStopImp)
    UTIL_STATEMENT(XiCvActionSoundStopImp);
};

// BrowserNavigate: opens the document or address of the node's value with
// the desktop's program for it, handed over as one argument (never through
// a command line). Failures are ignored.
class XiCvActionBrowserNavigateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionBrowserNavigateImp)
    UTIL_STATEMENT(XiCvActionBrowserNavigateImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression target_; // the node's own value
};

// UserEventPost: offers event 3579 with the text 3854 to every open runtime
// window, at once: each runs its first handler of the number.
class XiCvActionUserEventPostImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionUserEventPostImp)
    UTIL_STATEMENT(XiCvActionUserEventPostImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression event_; // 3579
    ActionExpression text_;  // 3854; empty text when absent
};

// The debugger's statements: read, kept and bound so that projects holding
// them load, and without effect when run (this runtime has no debugger).
class XiCvActionDebuggerImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDebuggerImp)
    UTIL_STATEMENT(XiCvActionDebuggerImp);
};

class XiCvActionDebuggerContinueImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDebuggerContinueImp)
    UTIL_STATEMENT(XiCvActionDebuggerContinueImp);

private:
    int32_t level_ = 0; // the node's own integer value
};

class XiCvActionDebuggerResourceOpenImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDebuggerResourceOpenImp)
    UTIL_STATEMENT(XiCvActionDebuggerResourceOpenImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression resource_; // the node's own value
};

class XiCvActionDebugStackChangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDebugStackChangeImp)
    UTIL_STATEMENT(XiCvActionDebugStackChangeImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression level_; // the node's own value
};

// Names a row; a row the context does not know is reported (2029) when the
// statement is bound.
class XiCvActionDebugVariablesExpandImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDebugVariablesExpandImp)
    UTIL_STATEMENT(XiCvActionDebugVariablesExpandImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    RowGroupReference row_; // the node's own value
};

class XiCvActionEndOfBlockImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionEndOfBlockImp)
    UTIL_STATEMENT(XiCvActionEndOfBlockImp);
};

// Whether the actions' errors are shown to the user as notes (Boolean).
class XiCvActionErrorsDisplayAlwaysGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionErrorsDisplayAlwaysGetImp)
    UTIL_STATEMENT(XiCvActionErrorsDisplayAlwaysGetImp);
};

// The message of the last error the actions' error receiver holds; empty
// when none (VarString).
class XiCvActionErrorTextGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionErrorTextGetImp)
    UTIL_STATEMENT(XiCvActionErrorTextGetImp);
};
