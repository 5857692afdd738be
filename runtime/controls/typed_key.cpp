/*
 * Finds the native window behind an interface and passes a typed key on to a window as a character
 * event.
 */
#include "runtime/controls/typed_key.h"

#include <cstdint>

#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/interface.h"

XinWindow* XiCvNativeWindowOf(const XiCvInterfaceImp* interface) {
    if (!interface)
        return nullptr;
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    return window.IsSet() ? window->GetNativeWindow() : nullptr;
}

void XiCvSendCharacter(XinWindow* window, const XiKeyEvent& key) {
    // Zero initialisation leaves the event fields not set below at zero; the key code is cut to 16
    // bits.
    XinEvent event{};
    event.type = XinEventCharacter;
    event.v.key.key = static_cast<uint16_t>(key.key);
    event.v.key.shift = key.shift;
    event.v.key.control = key.control;
    event.v.key.alt = key.alt;
    xi_event(window, &event);
}
