#pragma once

#include <cstdint>

#include "core/error.h"

// The application's dialog handler: shows each error in a question dialog
// of the application with the buttons "Continue" (string 3004) and "Cancel"
// (string 2036) and accepts the error only for "Continue", so that a
// forwarding group stops at "Cancel". The error is kept as by any receiver.
class XiCvErrorDialogImp : public XiErrorImp {
    XI_TYPE_KIND(XiCvErrorDialogImp, XiErrorImp)

public:
    XiCvErrorDialogImp() = default;
    bool Report(int32_t code, const XiString& message) override;
};

// The actions' note sink: shows each error as a note and keeps it.
class XiCvErrorNoteImp : public XiErrorImp {
    XI_TYPE_KIND(XiCvErrorNoteImp, XiErrorImp)

public:
    XiCvErrorNoteImp() = default;
    bool Report(int32_t code, const XiString& message) override;
};

// String ids of the dialog handler's buttons.
enum XiCvErrorDialogString : int32_t {
    kXiStrContinue = 3004,
    kXiStrCancel = 2036,
};
