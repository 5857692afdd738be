#include "actions/util/server_actions.h"

#include "actions/util/action_reading.h"
#include "core/defs/node_builder.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/value_type.h"
#include "runtime/app/application.h"
#include "script/model/action_errors.h"
#include "xin/app.h"

namespace {

constexpr XiResKeywordId kKwPackage = 3860;
constexpr XiResKeywordId kKwLocalName = 3861;
constexpr XiResKeywordId kKwFirstText = 3062;
constexpr XiResKeywordId kKwSecondText = 3896;

// Requests of the server protocol and their properties.
constexpr XiResKeywordId kTagServerUpdate = 4553;
constexpr XiResKeywordId kTagServerUpdateFirst = 4547;
constexpr XiResKeywordId kTagServerUpdateSecond = 4575;
constexpr XiResKeywordId kTagUsersUpdate = 4595;

constexpr int32_t kErrServer = 109;

void ReportNoServer() {
    XiString text;
    LookupString(text, kXiMsgNoServer);
    ReportActionNote(kErrServer, text);
}

// The text of the argument when it is present and evaluable; else empty.
XiString OptionalText(ActionExpression& argument, const XiResVariableContext& context) {
    if (!UtilUsable(argument))
        return XiString();
    return XiArgumentText(argument, context);
}

// A property of the request carrying a text.
void AddText(XiResNodeBuilder& request, XiResKeywordId id, const XiString& text) {
    if (text.IsEmpty())
        return;
    (void)request.AddProperty(id, kXiKindString);
    (void)request.SetValue(XiValue(text));
}

// The application, when an update request may go out: none while the
// server-update flag is set (silently) or without a session (3164).
XiCvApplication* UpdatingApplication() {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || application->GetFlag())
        return nullptr;
    if (!application->HasServerSession()) {
        ReportNoServer();
        return nullptr;
    }
    return application;
}

// Sends the request under the wait text and drops the answer.
void SendUpdate(XiCvApplication& application, const char* waitText, XiResKeywordId tag, const XiString& first,
                const XiString& second) {
    XiResNodeBuilder request(XiMake<XiResCompositePropertyImp>(XiString("Request"), -1));
    (void)request.AddProperty(tag, kXiKindComposite);
    AddText(request, kTagServerUpdateFirst, first);
    AddText(request, kTagServerUpdateSecond, second);
    (void)request.EndComposite(tag);
    XinWaitBegin();
    XinWaitTextSet(waitText);
    XiResNode reply;
    application.RequestServerMessage(reply, request.Root());
    XinWaitEnd();
}

} // namespace

const char* XiCvRuntimeVersionText() {
    return "Version 0.1 build 1";
}

// --- ServerFileTransfer --------------------------------------------------------------------

XiCvActionServerFileTransferImp::XiCvActionServerFileTransferImp(XiResourceImp& reader) {
    UtilReadProperties(reader, {{kKwPackage, &package_}, {kKwLocalName, &local_}});
}

void XiCvActionServerFileTransferImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&package_, &local_});
}

ExecuteStatus XiCvActionServerFileTransferImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (package_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString local = local_.IsEmpty() ? XiString() : XiArgumentText(local_, context);
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || !application->HasServerSession()) {
        ReportNoServer();
        return kXiExecuteGoOn;
    }
    XiString error;
    application->RequestFilePackage(error, XiArgumentText(package_, context), local);
    if (!error.IsEmpty())
        ReportActionNote(kErrServer, error);
    return kXiExecuteGoOn;
}

// --- ServerUpdate, UsersUpdate ---------------------------------------------------------------

XiCvActionServerUpdateImp::XiCvActionServerUpdateImp(XiResourceImp& reader) {
    UtilReadProperties(reader, {{kKwFirstText, &first_}, {kKwSecondText, &second_}});
}

void XiCvActionServerUpdateImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&first_, &second_});
}

ExecuteStatus XiCvActionServerUpdateImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiCvApplication* application = UpdatingApplication();
    if (!application)
        return kXiExecuteGoOn;
    const XiString second = OptionalText(second_, context);
    const XiString first = OptionalText(first_, context);
    SendUpdate(*application, "Updating server applications.", kTagServerUpdate, first, second);
    return kXiExecuteGoOn;
}

XiCvActionUsersUpdateImp::XiCvActionUsersUpdateImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionUsersUpdateImp::Execute(const XiResVariableContext&, const XiValue&) {
    if (XiCvApplication* application = UpdatingApplication())
        SendUpdate(*application, "Updating password information.", kTagUsersUpdate, XiString(), XiString());
    return kXiExecuteGoOn;
}

// --- IsClient, Version -----------------------------------------------------------------------

XiCvActionIsClientImp::XiCvActionIsClientImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionIsClientImp::Execute(const XiResVariableContext&, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    // A client whose start-up update closed the session is no client any more.
    XiCvApplication* application = XiCvApplication::Get();
    XiSetResult(result, XiValue(application != nullptr && application->IsClient() &&
                                application->HasServerSession()));
    return kXiExecuteGoOn;
}

XiCvActionVersionImp::XiCvActionVersionImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionVersionImp::Execute(const XiResVariableContext&, const XiValue& result) {
    XiSetResult(result, XiValue(XiCvRuntimeVersionText()));
    return kXiExecuteGoOn;
}

// --- Registration ---------------------------------------------------------------------------

UTIL_REGISTER(XiCvActionServerFileTransferImp)
UTIL_REGISTER(XiCvActionServerUpdateImp)
UTIL_REGISTER(XiCvActionUsersUpdateImp)
UTIL_REGISTER(XiCvActionIsClientImp)
UTIL_REGISTER(XiCvActionVersionImp)
