#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// EmailSend: sends one message over SMTP, plain text or HTML (with inline
// images and an alternative text part), with optional copies, blind copies,
// attachments, login and port; delivers whether it was sent.
//
// Lists are comma-separated: recipients, copies and blind copies as
// addresses ("a@example.org") or names followed by the address in angle
// brackets ("Ann <a@example.org>"); attachments and inline images as file
// paths. The HTML names an inline image as "cid:" followed by the image's
// file name. The sender must hold its address in angle brackets.
//
// A password switches the login on; without a user name the login is the
// sender's address (the text after its '<' up to its last character). A
// password is sent only over TLS (STARTTLS, or an "smtps://" server) unless
// the installation's mail settings allow otherwise. CR or LF in an address,
// name, subject or login fails the action before anything is sent.
//
// On failure the error text and the negative code go to the 3204 and 3990
// variables when given: -N for libcurl's code N (its text, at most 80
// characters), the mail kit's own codes for the checks above.
class XiCvActionEmailSendImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionEmailSendImp)

public:
    explicit XiCvActionEmailSendImp(XiResourceImp& reader);
    XiCvActionEmailSendImp(const XiCvActionEmailSendImp& other) = default;
    ~XiCvActionEmailSendImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    // Blocks until the server's dialogue ends (each response may take 60 s).
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionEmailSendImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression server_;      // 3212
    ActionExpression user_;        // 3310
    ActionExpression password_;    // 3258
    ActionExpression sender_;      // 3150
    ActionExpression subject_;     // 3213
    ActionExpression message_;     // 3216
    ActionExpression recipients_;  // 3281
    ActionExpression copies_;      // 3338
    ActionExpression blindCopies_; // 3339
    ActionExpression attachments_; // 3320
    ActionExpression html_;        // 3686
    ActionExpression images_;      // 3902
    ActionExpression alternative_; // 3903
    ActionExpression errorText_;   // 3204: output
    ActionExpression errorCode_;   // 3990: output
    ActionExpression port_;        // 3858
};
