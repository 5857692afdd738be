#pragma once

#include <cstdint>

#include "core/error.h"

// The two receivers through which runtime errors reach the user. Each keeps
// the last error it received (code and message), as every receiver does,
// and hands it on to the process-wide current receiver unless it is that
// receiver itself.

// The application's dialog handler: shows each error in a question dialog
// of the application with the buttons "Continue" (string 3004) and "Cancel"
// (string 2036) and accepts the error only for "Continue", so that a
// forwarding group stops at "Cancel". A dialog closed without a button
// counts as "Continue".
class XiCvErrorDialogImp : public XiErrorImp {
    XI_TYPE_OWN(XiCvErrorDialogImp)

public:
    XiCvErrorDialogImp() = default;
    // Code and message copied; the copy starts without references.
    XiCvErrorDialogImp(const XiCvErrorDialogImp& other);
    XiCvErrorDialogImp& operator=(const XiCvErrorDialogImp&) = delete;

    bool Report(int32_t code, const XiString& message) override;
    // A new dialog handler holding the same code and message.
    void Clone(XiError& out) const;
};

// The note handler: shows each error as an information note ("%s" with the
// message) and keeps it; the caller may always go on. The runtime makes it
// current while an operation collects its errors, and the actions' note
// receiver is one of these for the whole process.
class XiCvErrorNoteImp : public XiErrorImp {
    XI_TYPE_OWN(XiCvErrorNoteImp)

public:
    XiCvErrorNoteImp() = default;
    XiCvErrorNoteImp(const XiCvErrorNoteImp& other);
    XiCvErrorNoteImp& operator=(const XiCvErrorNoteImp&) = delete;

    bool Report(int32_t code, const XiString& message) override;
    void Clone(XiError& out) const;
};

// String ids of the dialog handler's buttons.
enum XiCvErrorDialogString : int32_t {
    kXiStrContinue = 3004,
    kXiStrCancel = 2036,
};
