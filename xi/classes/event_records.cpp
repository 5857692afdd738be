#include "xi/classes/event_records.h"

namespace {

// The text a mouse-move handler gives for the position under the mouse.
XiString& HoverText() {
    static XiString text;
    return text;
}

} // namespace

XiMouseEvent::XiMouseEvent(const XiPoint& at, bool shift_down, bool control_down, int16_t button_number,
                           int16_t delta)
    : point(at), shift(shift_down), control(control_down), button(button_number), wheel_delta(delta) {
    HoverText().Empty();
}

void XiMouseEvent::SetHoverText(const XiString& text) {
    HoverText() = text;
}

const XiString& XiMouseEvent::GetHoverText() {
    return HoverText();
}

void XiCellRequest::SetCellObject(const XiHandleBase& object) {
    SharedObject() = object;
    object_given = true;
}

XiHandleBase& XiCellRequest::SharedObject() {
    static XiHandleBase object;
    return object;
}
