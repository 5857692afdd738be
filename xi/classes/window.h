#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "core/object.h"
#include "xi/classes/control.h"
#include "xin/window_record.h"

class XiInterfaceImp;

// One window of the application: a native XIN window paired with the
// interface that holds its controls.
//
// This base keeps the two: the native window's record (not owned; the
// native layer frees it when the window is destroyed) and a counted handle
// to the interface, which answers for the window's controls by id. The
// window list, creation and close protocols and the event operations are
// added as the XI class layer grows. GUI thread only.
class XiWindowImp : public XiImp {
    XI_TYPE_OWN(XiWindowImp)

public:
    // A window for the interface; it has no native window until created.
    explicit XiWindowImp(const XiHandle<XiInterfaceImp>& interface) : interface_(interface) {}
    // A window over an existing native window (such as the main frame's),
    // without an interface.
    explicit XiWindowImp(XinWindow* native) : native_(native) {}
    XiWindowImp(const XiWindowImp&) = delete;
    XiWindowImp& operator=(const XiWindowImp&) = delete;

    // Marks the rectangle of the native window for repainting, or the whole
    // window when rect is null. Nothing without a native window.
    void InvalidateRect(const XiRect* rect);
    // The control of the window with the id; empty when none or without an
    // interface.
    XiHandle<XiControlImp> LookupControl(int32_t id) const;

    XinWindow* GetNativeWindow() const noexcept { return native_; }

private:
    XinWindow* native_ = nullptr;        // not owned; null until created
    XiHandle<XiInterfaceImp> interface_; // the window's controls by id; may be empty
};
