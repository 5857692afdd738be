#include "runtime/data/network_database.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "platform/os/registry.h"
#include "runtime/app/application.h"
#include "runtime/data/network_table.h"
#include "runtime/data/server_exchange.h"

namespace {

constexpr int32_t kTableKeyword = 2033;

void MakeNetworkDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                         int32_t loadMode, const XiString& name) {
    (void)loadMode; // the server checks the names, not the client
    out = XiDbDatabase(new XiCvNetworkDatabaseImp(reader, context, name));
}

// Whether this installation lets passwords travel over a session without
// encryption (a number value "AllowPlainPasswords" not 0 under
// Software\Qncorvel\Server of the current user's settings).
bool PlainPasswordsAllowed() {
    plat::SettingsKey root, key;
    uint32_t kind = 0;
    std::string data;
    if (!plat::SettingsRootKey(plat::kSettingsCurrentUser, root) ||
        !plat::SettingsOpen(root, "Software\\Qncorvel\\Server", key) ||
        !plat::SettingsQuery(key, "AllowPlainPasswords", kind, data))
        return false;
    if (kind == plat::kSettingsNumber)
        return data.find_first_not_of('\0') != std::string::npos;
    return !data.empty() && data != "0";
}

} // namespace

XiCvNetworkDatabaseImp::XiCvNetworkDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                               const XiString& name)
    : XiDbDatabaseImp(XiString("database"), context, kXiDbLoadProject) {
    IncRef();
    Initialise();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kTableKeyword) {
                XiHandle<XiDbTableImp> table(
                    new XiCvNetworkTableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
                (void)AddDefinedTable(reader, table);
            } else if (!ReadProperty(reader, context, kXiDbLoadProject)) {
                reader.ReportUnknownProperty();
            }
        }
    }
    FinishDefinition(context, name);
    DecRef();
}

XiCvNetworkDatabaseImp::XiCvNetworkDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context)
    : XiDbDatabaseImp(name, context, kXiDbLoadProject) {
    Initialise();
}

void XiCvNetworkDatabaseImp::Initialise() {
    // The server's tables compare as its engine does; the open reply says.
    SetCaseSensitive(false);
    SetEngineSwitch(true);
    SqlTableNames().SetSequenceTableName(XiString("QuorvantelSequence"));
}

void XiCvNetworkDatabaseImp::ReportMessage(int32_t code, int32_t messageId) {
    XiString text;
    LookupString(text, messageId);
    ReportError(code, text);
}

bool XiCvNetworkDatabaseImp::CheckSession() {
    if (HasServerSessionNow())
        return true;
    XiString text;
    LookupString(text, kXiMsgNoServerSession, GetName());
    ReportError(kXiDbErrAccess, text);
    return false;
}

bool XiCvNetworkDatabaseImp::ReadStatus(const XiResNode& reply) {
    if (reply.IsEmpty())
        return false;
    XiString text;
    if (!ReplyServerError(reply, text))
        return true;
    ReportError(kXiDbErrAccess, text);
    return false;
}

bool XiCvNetworkDatabaseImp::ReadOpenReply(const XiResNode& reply) {
    if (reply.IsEmpty())
        return false;
    serverFeature_ = 0;
    const int32_t first = FirstReplyTag(reply);
    if (first == kXiMsgServerError)
        return ReadStatus(reply);
    if (first == kXiMsgDbOpenReply) {
        for (int32_t i = 1; const XiResNodeImp* property = ReplyPropertyAt(reply, i); ++i) {
            int32_t value = 0;
            if (!ReplyNumber(property, value))
                continue;
            switch (property->GetKeywordId()) {
            case kXiSrvServerFeature:
                serverFeature_ = value == 1 ? 1 : 0;
                break;
            case kXiSrvEngineFlag1:
                SetCaseSensitive(value != 0);
                break;
            case kXiSrvEngineFlag2:
                SetEngineSwitch(value != 0);
                break;
            default:
                break;
            }
        }
    }
    SetOpenFlag();
    return true;
}

XiString XiCvNetworkDatabaseImp::PasswordToSend(const XiString& password) const {
    XiCvApplication* application = XiCvApplication::Get();
    XiString encrypt;
    if (application)
        application->GetServerOption(encrypt, XiString("Encrypt"));
    // A password is not sent in the clear unless the installation says so.
    if (!encrypt.IsEmpty() || PlainPasswordsAllowed())
        return password;
    return XiString();
}

bool XiCvNetworkDatabaseImp::Create(const XiString& location, const XiString& user, const XiString& password,
                                    const XiString& catalog) {
    if (IsOpen()) {
        ReportMessage(kXiDbErrOpen, kXiMsgAlreadyOpen);
        return false;
    }
    if (GetName().IsEmpty() || location.IsEmpty()) {
        ReportMessage(kXiDbErrOpen, kXiMsgNoNameOrPath);
        return false;
    }
    location_ = location;
    SetChanged(false);
    user_ = user;
    if (!CheckSession())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgDbNew);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddText(kXiSrvLocation, location_, kXiKindString);
    request.AddText(kXiSrvUserName, user, kXiKindString);
    request.AddText(kXiSrvPassword, PasswordToSend(password), kXiKindString);
    request.AddText(kXiSrvCatalog, catalog, kXiKindString);
    request.End(kXiMsgDbNew);
    return ReadOpenReply(request.Send());
}

bool XiCvNetworkDatabaseImp::Open(const XiString& location, const XiString& user, const XiString& password,
                                  const XiString& catalog) {
    if (IsOpen())
        return true;
    if (GetName().IsEmpty() || location.IsEmpty()) {
        ReportMessage(kXiDbErrOpen, kXiMsgNoNameOrPath);
        return false;
    }
    location_ = location;
    user_ = user;
    SetChanged(false);
    if (!CheckSession())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgDbOpen);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddText(kXiSrvLocation, location_, kXiKindString);
    request.AddText(kXiSrvUserName, user, kXiKindString);
    request.AddText(kXiSrvPassword, PasswordToSend(password), kXiKindString);
    request.AddText(kXiSrvCatalog, catalog, kXiKindString);
    request.AddBool(kXiSrvNotifyOption, GetServerNotification());
    request.End(kXiMsgDbOpen);
    return ReadOpenReply(request.Send());
}

bool XiCvNetworkDatabaseImp::SendNameOnly(int32_t tag) {
    XiCvServerRequest request;
    request.Begin(tag);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.End(tag);
    return ReadStatus(request.Send());
}

bool XiCvNetworkDatabaseImp::Close(bool closeMode) {
    (void)closeMode;
    if (!IsOpen())
        return true;
    if (!SendNameOnly(kXiMsgDbClose))
        return false;
    ClearOpenFlag();
    SetChanged(false);
    return true;
}

bool XiCvNetworkDatabaseImp::Reset() {
    if (!CheckSession() || !SendNameOnly(kXiMsgDbReset))
        return false;
    SetChanged(false);
    return true;
}

bool XiCvNetworkDatabaseImp::CloseDiscard(bool closeMode) {
    (void)closeMode;
    if (!IsOpen())
        return true;
    const bool result = Reset();
    // The caller drops the database after a discard: like the base's
    // discard it counts as closed whatever the server answered.
    ClearOpenFlag();
    SetChanged(false);
    return result;
}

bool XiCvNetworkDatabaseImp::Save() {
    if (!CheckSession() || !SendNameOnly(kXiMsgDbSave))
        return false;
    SetChanged(false);
    return true;
}

bool XiCvNetworkDatabaseImp::SaveAs(const XiString& location) {
    if (!CheckSession())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgDbSaveAs);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddText(kXiSrvNewLocation, location, kXiKindString);
    request.End(kXiMsgDbSaveAs);
    if (!ReadStatus(request.Send()))
        return false;
    SetChanged(false);
    location_ = location;
    return true;
}

bool XiCvNetworkDatabaseImp::DeleteDatabase(const XiString& location) {
    if (!CheckSession())
        return false;
    XiCvServerRequest request;
    request.Begin(kXiMsgDbDeleteStorage);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddText(kXiSrvNewLocation, location, kXiKindString);
    request.End(kXiMsgDbDeleteStorage);
    return ReadStatus(request.Send());
}

bool XiCvNetworkDatabaseImp::ExecuteStatement(const XiString& statement) {
    XiCvServerRequest request;
    request.Begin(kXiMsgDbExecute);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddText(kXiSrvStatement, statement, kXiKindString);
    request.End(kXiMsgDbExecute);
    return ReadStatus(request.Send());
}

// --- Transactions -----------------------------------------------------------------

bool XiCvNetworkDatabaseImp::InTransaction(bool start) {
    (void)start;
    return ChangeLog().GetEngineLevelCount() > 0;
}

bool XiCvNetworkDatabaseImp::BeginTransaction(bool changeLogging) {
    if (!IsOpen() && !internal_) {
        ReportMessage(kXiDbErrAccess, kXiMsgDatabaseClosed);
        return false;
    }
    if (ChangeLog().GetEngineLevelCount() == 0) {
        aborted_ = 0;
        changeLogging_ = 0;
        if (!internal_) {
            XiCvServerRequest request;
            request.Begin(kXiMsgTxBegin);
            request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
            request.AddBool(kXiSrvChangeLogging, changeLogging);
            request.End(kXiMsgTxBegin);
            if (!ReadStatus(request.Send()))
                return false;
        }
    }
    (void)XiDbDatabaseImp::BeginEngineTransaction(false);
    assert(ChangeLog().GetEngineLevelCount() > 0);
    if (changeLogging) {
        if (ChangeLog().GetEngineLevelCount() > 1 && !changeLogging_) {
            ReportMessage(kXiDbErrAccess, kXiMsgNestedTransaction);
            return false;
        }
        changeLogging_ = 1;
    }
    return true;
}

bool XiCvNetworkDatabaseImp::EndTransaction(bool notify) {
    const int32_t levels = ChangeLog().GetEngineLevelCount();
    if (levels == 0)
        return false;
    if (levels > 1 || internal_)
        return XiDbDatabaseImp::CommitEngineTransaction(notify);
    XiCvServerRequest request;
    request.Begin(kXiMsgTxEnd);
    request.AddText(kXiSrvDatabaseName, GetName(), kXiKindName);
    request.AddBool(kXiSrvNotify, notify);
    request.End(kXiMsgTxEnd);
    if (!ReadStatus(request.Send())) {
        // The level is gone either way; its logged changes are not told as
        // committed, and they must not wait for the next transaction.
        (void)XiDbDatabaseImp::CommitEngineTransaction(false);
        return false;
    }
    return XiDbDatabaseImp::CommitEngineTransaction(notify);
}

bool XiCvNetworkDatabaseImp::AbortTransaction() {
    const int32_t levels = ChangeLog().GetEngineLevelCount();
    if (levels == 0)
        return false;
    aborted_ = 1;
    if (!SendNameOnly(kXiMsgTxAbort)) {
        // The level falls; an inner level keeps the logged changes for the
        // levels still open.
        (void)XiDbDatabaseImp::CommitEngineTransaction(false);
        return false;
    }
    return XiDbDatabaseImp::RollbackEngineTransaction();
}

void RegisterNetworkDatabase() {
    RegisterDatabaseType(kXiDbTypeNetwork, MakeNetworkDatabase);
}
