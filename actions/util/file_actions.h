#pragma once

#include <cstdint>

#include "actions/util/statement_class.h"
#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements of files and folders. Paths are location texts: the
// protocol decides which files they reach (CreateFileFor); a text no
// protocol takes makes the statement fail (false or an empty text). None
// reports a message of its own; every one goes on after a failure.

// The current directory, '/'-separated (VarString).
class XiCvActionGetDirectoryImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionGetDirectoryImp)
    UTIL_STATEMENT(XiCvActionGetDirectoryImp);
};

// Makes the node's value the current directory; whether it could (Boolean).
// Every control of every open window hears of it, also after a failure.
class XiCvActionSetDirectoryImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSetDirectoryImp)
    UTIL_STATEMENT(XiCvActionSetDirectoryImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression directory_; // the node's own value
};

// Deletes the file of the node's value; whether it could (Boolean).
class XiCvActionDeleteFileImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionDeleteFileImp)
    UTIL_STATEMENT(XiCvActionDeleteFileImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_; // the node's own value
};

// The file's attributes into the output variables; whether it exists
// (Boolean). Exists and read-only are written also for a missing file
// (false), the folder flag and the time only for an existing one.
class XiCvActionFileAttributesGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFileAttributesGetImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionFileAttributesGetImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_;      // 3058
    ActionExpression exists_;    // 3649: output
    ActionExpression readOnly_;  // 3724: output
    ActionExpression directory_; // 3652: output
    ActionExpression time_;      // 3315: output, seconds since 1970
};

// Sets or clears the file's read-only attribute; whether it could (Boolean).
class XiCvActionFileAttributesSetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFileAttributesSetImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionFileAttributesSetImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_;     // 3058
    ActionExpression readOnly_; // 3724
};

// Renames a file; whether it could (Boolean). An existing file of the new
// name is never replaced.
class XiCvActionFileRenameImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFileRenameImp)
    UTIL_STATEMENT(XiCvActionFileRenameImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression path_;    // 3058
    ActionExpression newName_; // 3848
};

// Copies a file; whether it could (Boolean). An existing target is kept
// (and the copy fails) unless 3959 is false.
class XiCvActionFileCopyImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFileCopyImp)
    UTIL_STATEMENT(XiCvActionFileCopyImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression source_;         // 3058
    ActionExpression target_;         // 3848
    ActionExpression failWhenExists_; // 3959; true when absent
};

// A new, empty file "QN......" made for the caller alone (mode 0600) in the
// user's temporary folder; its path (VarString), empty when none could be
// made.
class XiCvActionTemporaryFileNameGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionTemporaryFileNameGetImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionTemporaryFileNameGetImp);
};

// The program's first command-line argument as it was received (VarString).
class XiCvActionExecutableNameGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionExecutableNameGetImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionExecutableNameGetImp);
};

// The program's folder: its first argument before the last '/' or '\'
// (VarString, '/'-separated; empty for a bare name).
class XiCvActionExecutablePathGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionExecutablePathGetImp)
    UTIL_STATEMENT(XiCvActionExecutablePathGetImp);
};
