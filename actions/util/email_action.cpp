#include "actions/util/email_action.h"

#include "actions/util/action_reading.h"
#include "core/values/value_type.h"
#include "platform/os/smtp_kit.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kKwServer = 3212;
constexpr XiResKeywordId kKwUser = 3310;
constexpr XiResKeywordId kKwPassword = 3258;
constexpr XiResKeywordId kKwSender = 3150;
constexpr XiResKeywordId kKwSubject = 3213;
constexpr XiResKeywordId kKwMessage = 3216;
constexpr XiResKeywordId kKwRecipients = 3281;
constexpr XiResKeywordId kKwCopies = 3338;
constexpr XiResKeywordId kKwBlindCopies = 3339;
constexpr XiResKeywordId kKwAttachments = 3320;
constexpr XiResKeywordId kKwHtml = 3686;
constexpr XiResKeywordId kKwImages = 3902;
constexpr XiResKeywordId kKwAlternative = 3903;
constexpr XiResKeywordId kKwErrorText = 3204;
constexpr XiResKeywordId kKwErrorCode = 3990;
constexpr XiResKeywordId kKwPort = 3858;

constexpr int32_t kResponseTimeoutMs = 60000;

std::string TextOf(ActionExpression& argument, const XiResVariableContext& context) {
    return argument.IsEmpty() ? std::string() : std::string(XiArgumentText(argument, context).c_str());
}

// The login taken from the sender: its address between the angle brackets.
std::string LoginOfSender(const std::string& sender) {
    const size_t open = sender.find('<');
    if (open == std::string::npos)
        return sender;
    std::string login = sender.substr(open + 1);
    if (!login.empty())
        login.pop_back(); // the closing '>'
    return login;
}

} // namespace

XiCvActionEmailSendImp::XiCvActionEmailSendImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    IncRef(); // a handle taken and dropped while reading must not free the action
    UtilReadProperties(reader, {{kKwServer, &server_},
                                {kKwUser, &user_},
                                {kKwPassword, &password_},
                                {kKwSender, &sender_},
                                {kKwSubject, &subject_},
                                {kKwMessage, &message_},
                                {kKwRecipients, &recipients_},
                                {kKwCopies, &copies_},
                                {kKwBlindCopies, &blindCopies_},
                                {kKwAttachments, &attachments_},
                                {kKwHtml, &html_},
                                {kKwImages, &images_},
                                {kKwAlternative, &alternative_},
                                {kKwErrorText, &errorText_},
                                {kKwErrorCode, &errorCode_},
                                {kKwPort, &port_}});
    DecRef();
}

void XiCvActionEmailSendImp::Bind(const XiResVariableContext& context) {
    for (ActionExpression* always : {&server_, &sender_, &subject_, &message_, &recipients_})
        (void)XiBindStatementArgument(*always, context);
    UtilBindPresent(context, {&user_, &password_, &copies_, &blindCopies_, &attachments_, &html_, &images_,
                              &alternative_, &errorText_, &errorCode_, &port_});
}

ExecuteStatus XiCvActionEmailSendImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    plat::SmtpMessage message;
    message.server = TextOf(server_, context);
    message.sender = TextOf(sender_, context);
    message.subject = TextOf(subject_, context);
    message.body = TextOf(message_, context);
    message.recipients = TextOf(recipients_, context);
    message.copies = TextOf(copies_, context);
    message.blindCopies = TextOf(blindCopies_, context);
    message.attachments = TextOf(attachments_, context);
    message.html = UtilFlag(html_, context);
    message.images = TextOf(images_, context); // the kit uses both for HTML only
    message.alternative = TextOf(alternative_, context);
    message.port = !port_.IsEmpty() && port_.IsEvaluable() ? XiArgumentLong(port_, context) : -1;
    message.timeoutMs = kResponseTimeoutMs;

    int32_t code = plat::SmtpCheckAddress(message.sender);
    if (code >= 0) {
        message.password = TextOf(password_, context);
        if (!message.password.empty()) {
            message.login = true;
            message.user = user_.IsEmpty() ? LoginOfSender(message.sender) : TextOf(user_, context);
        }
        message.settings = plat::LoadSmtpSettings();
        code = plat::SmtpSend(message);
    }
    if (code < 0) {
        UtilStoreOutput(errorText_, context, XiValue(plat::SmtpErrorText(code).c_str()));
        UtilStoreOutput(errorCode_, context, XiValue(code));
    }
    XiSetResult(result, XiValue(code >= 0));
    return kXiExecuteGoOn;
}

bool XiCvActionEmailSendImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiCvActionEmailSendImp>);
}
