#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/object.h"

class XiCvApplication;

// The receivers through which start-up and loading errors reach the user:
// the dialog handler that shows them, the collect handler (an error group
// without limit) that holds them while collection nests, and the current
// one of the two. Switched by the application's error operations
// (BeginCollectErrors, EndCollectErrors, SetErrorHandler); owned by the
// application, reached through XiCvApplication::ErrorHandlers(). GUI thread
// only.
class XiCvErrorHandlers {
public:
    XiCvErrorHandlers() = default;
    XiCvErrorHandlers(const XiCvErrorHandlers&) = delete;
    XiCvErrorHandlers& operator=(const XiCvErrorHandlers&) = delete;

    const XiError& GetDialogHandler() const noexcept { return dialogHandler_; }
    const XiHandle<XiErrorGroupImp>& GetCollectHandler() const noexcept { return collectHandler_; }
    const XiError& GetCurrentHandler() const noexcept { return currentHandler_; }
    // The nesting of collection: the collect handler is current while above 0.
    int32_t GetCollectDepth() const noexcept { return collectDepth_; }

private:
    friend class XiCvApplication; // switches the handlers

    XiError dialogHandler_;                    // shows errors
    XiHandle<XiErrorGroupImp> collectHandler_; // collects while collecting
    XiError currentHandler_;                   // where ReportError sends
    int32_t collectDepth_ = 0;                 // nesting of error collection
};
