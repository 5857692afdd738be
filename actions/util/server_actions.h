#pragma once

#include "actions/util/statement_class.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The statements that talk to the application server. None owns a
// connection: they call the runtime application's server operations, which
// answer that there is no session when the program is not a server's
// client. Failures go to the note errors with code 109.

// ServerFileTransfer: fetches the file package 3860 from the server into
// the local name 3861 (optional); the server's error text, or message 3164
// without a session, is reported.
class XiCvActionServerFileTransferImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionServerFileTransferImp)
    UTIL_STATEMENT(XiCvActionServerFileTransferImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression package_; // 3860
    ActionExpression local_;   // 3861
};

// ServerUpdate: asks the server to update its applications (request 4553
// with the texts of 3062 and 3896 when they are not empty), under the wait
// text "Updating server applications.". Silent while the application's
// server-update flag is set (from start-up until the server clears it);
// message 3164 without a session.
class XiCvActionServerUpdateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionServerUpdateImp)
    UTIL_STATEMENT(XiCvActionServerUpdateImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    ActionExpression first_;  // 3062
    ActionExpression second_; // 3896
};

// UsersUpdate: as ServerUpdate, request 4595 without properties, under
// "Updating password information.".
class XiCvActionUsersUpdateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionUsersUpdateImp)
    UTIL_STATEMENT(XiCvActionUsersUpdateImp);
};

// IsClient: whether the program runs as a connected server client (Boolean).
class XiCvActionIsClientImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionIsClientImp)
    UTIL_STATEMENT(XiCvActionIsClientImp);
};

// Version: the runtime's build version text (VarString), the same on every call.
class XiCvActionVersionImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionVersionImp)
    UTIL_STATEMENT(XiCvActionVersionImp);
};

// The version text that Version delivers: "Version", release, "build", number.
const char* XiCvRuntimeVersionText();
