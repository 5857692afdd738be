#pragma once

#include "actions/util/statement_class.h"
#include "core/string.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements on the running window's rectangle, on the focus and
// pending changes of every open window, on moving the focus as the
// navigation key does, and the machine identifier.

// WindowRectangleGet (3733): stores the running window's client rectangle,
// in the coordinates of the frame that holds it, into the variables of the
// properties given (1513 top, 1514 left, 1515 bottom, 1516 right). Outside
// a window, or before its native window exists, it reads the main frame.
class XiCvActionWindowRectangleGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionWindowRectangleGetImp)
    UTIL_STATEMENT(XiCvActionWindowRectangleGetImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression top_, bottom_, left_, right_;
};

// WindowRectangleSet (3734): moves and sizes the running window (the main
// frame outside one) so that its client area takes the rectangle of the
// four properties; nothing when any of them is missing.
class XiCvActionWindowRectangleSetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionWindowRectangleSetImp)
    UTIL_STATEMENT(XiCvActionWindowRectangleSetImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression top_, bottom_, left_, right_;
};

// AllWindowsFocusUpdate (3768): every open window's interface checks its
// focus control, so that pending input is validated and taken over.
class XiCvActionAllWindowsFocusUpdateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAllWindowsFocusUpdateImp)
    UTIL_STATEMENT(XiCvActionAllWindowsFocusUpdateImp);
};

// AllWindowsPendingChangesCheck (3769): every runtime window whose context
// holds unsaved changes runs its pending-changes group.
class XiCvActionAllWindowsPendingChangesCheckImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAllWindowsPendingChangesCheckImp)
    UTIL_STATEMENT(XiCvActionAllWindowsPendingChangesCheckImp);
};

// FocusNext (3890): types the navigation key into the running window (Enter
// where Enter moves the focus, else XI preference 1, Tab by default); the
// result: whether another control holds the focus afterwards.
class XiCvActionFocusNextImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFocusNextImp)
    UTIL_STATEMENT(XiCvActionFocusNextImp);
};

// MachineId (3815): a stable identifier of this machine for the
// application, derived from the system's machine id (which stays private
// to the system) as a braced GUID text of 38 characters; "" when the
// system has no machine id.
class XiCvActionMachineIDImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionMachineIDImp)
    UTIL_STATEMENT(XiCvActionMachineIDImp);
};

// The application's identifier of the machine whose system id is the text:
// HMAC-SHA256 of the application key under the system id, its first 16
// bytes as a braced GUID text; "" for an empty system id.
XiString XiApplicationMachineId(const char* systemId);
