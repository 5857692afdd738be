#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/string.h"

// The two process-wide receivers of the actions. The note receiver brings
// the run-time errors of statements to the user; the plain receiver collects
// what actions report otherwise and is cleared by every group that runs to
// its end. Both may be empty (before start-up, after shutdown): reports then
// go nowhere. GUI thread only.
void SetActionNoteErrors(const XiError& receiver);
void SetActionErrors(const XiError& receiver);
// A copy of the receiver's handle.
void GetActionNoteErrors(XiError& out);
void GetActionErrors(XiError& out);
// Reports through the note receiver; nothing without one.
void ReportActionNote(int32_t code, const XiString& text);
// The plain receiver itself; in the header so that ClearActionErrors,
// which every group that runs to its end calls, costs no call.
inline XiError& ActionPlainReceiver() {
    static XiError receiver;
    return receiver;
}
// Clears the plain receiver when there is one.
inline void ClearActionErrors() {
    if (XiError& receiver = ActionPlainReceiver(); receiver.IsSet())
        receiver->Clear();
}
