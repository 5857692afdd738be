#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/string.h"

// STAND-IN for the XI application of the class layer (its own header in
// xi/classes is being built and does not exist yet). It holds only what the
// runtime application takes from its base: the process-wide object, the
// question dialog, the closing of all windows, shutdown and the task
// window's paint and size hooks. When the class layer's application exists,
// XiCvApplicationBase names it instead and this file goes.
class XiApplicationStandIn {
public:
    // The two texts are the application's name and title as the class layer
    // keeps them.
    XiApplicationStandIn(const XiString& name, const XiString& title);
    virtual ~XiApplicationStandIn();

    XiApplicationStandIn(const XiApplicationStandIn&) = delete;
    XiApplicationStandIn& operator=(const XiApplicationStandIn&) = delete;

    // The process-wide application; null when none exists.
    static XiApplicationStandIn* Get() noexcept;

    // A question with up to three buttons (null ones are not shown); the
    // button chosen, 0 to 2 (0 also when the dialog is closed).
    virtual int32_t Ask(const char* button1, const char* button2, const char* button3,
                        const XiString& message);
    // Asks every open window to close; true when all agreed. No window of
    // the class layer exists yet: true.
    virtual bool CloseAllWindows();
    virtual void Shutdown() {}
    // The task window's hooks; nothing here.
    virtual void OnPaint(const XiRect& rect) { (void)rect; }
    virtual void OnSize() {}

    const XiString& GetAppName() const noexcept { return name_; }
    const XiString& GetAppTitle() const noexcept { return title_; }

private:
    XiString name_;
    XiString title_;
};

using XiCvApplicationBase = XiApplicationStandIn;
