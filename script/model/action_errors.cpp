/*
 * Holds the note receiver and gives access to both receivers by copying handles in and out.
 */
#include "script/model/action_errors.h"

namespace {

// The static is created on the first call, so use does not depend on the initialization order of
// other files.
XiError& NoteReceiver() {
    static XiError receiver;
    return receiver;
}

} // namespace

void SetActionNoteErrors(const XiError& receiver) {
    NoteReceiver() = receiver;
}

void SetActionErrors(const XiError& receiver) {
    ActionPlainReceiver() = receiver;
}

void GetActionNoteErrors(XiError& out) {
    out = NoteReceiver();
}

void GetActionErrors(XiError& out) {
    out = ActionPlainReceiver();
}

void ReportActionNote(int32_t code, const XiString& text) {
    const XiError receiver = NoteReceiver(); // a report may replace the receiver
    if (receiver.IsSet())
        (void)receiver->Report(code, text);
}
