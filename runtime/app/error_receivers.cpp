/*
 * Turns each reported error into a message on the screen. Both Report methods first let the base
 * class record code and message, then show the text through the application, or straight through
 * the Xin dialogs while no application exists. Only the dialog receiver's answer depends on the
 * user.
 */
#include "runtime/app/error_receivers.h"

#include "core/message_text.h"
#include "core/xin_services.h"
#include "xi/classes/application.h"
#include "xi/classes/event_records.h"
#include "xin/dialogs.h"

// The copies take code and message as they stand, without reporting them.
XiCvErrorDialogImp::XiCvErrorDialogImp(const XiCvErrorDialogImp& other) : XiErrorImp(other) {}

XiCvErrorNoteImp::XiCvErrorNoteImp(const XiCvErrorNoteImp& other) : XiErrorImp(other) {}

void XiCvErrorDialogImp::Clone(XiError& out) const {
    out = XiMake<XiCvErrorDialogImp>(*this);
}

void XiCvErrorNoteImp::Clone(XiError& out) const {
    out = XiMake<XiCvErrorNoteImp>(*this);
}

bool XiCvErrorDialogImp::Report(int32_t code, const XiString& message) {
    XiErrorImp::Report(code, message);
    XiString continueText, cancelText;
    // The English words are used only when the lookup finds no string of that id.
    LookupStringOr(continueText, kXiStrContinue, "Continue");
    LookupStringOr(cancelText, kXiStrCancel, "Cancel");
    XiApplication* application = XiApplication::Get();
    const int32_t chosen =
        application
            ? application->Ask(continueText.c_str(), cancelText.c_str(), nullptr, "%s", message.c_str())
            : XinDialogAsk(continueText.c_str(), cancelText.c_str(), nullptr, "%s", message.c_str());
    return chosen == 0;
}

bool XiCvErrorNoteImp::Report(int32_t code, const XiString& message) {
    // The message is passed as an argument to "%s", so a percent sign in it is printed and not
    // read as a format.
    XiErrorImp::Report(code, message);
    if (XiApplication* application = XiApplication::Get())
        application->Note("%s", message.c_str());
    else
        XinDialogNote("%s", message.c_str());
    return true;
}
