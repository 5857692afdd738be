#pragma once

#include <cstdint>

#include "xin/window_create.h"

// Makes the scroll-bar control of definition kind 7 (horizontal) or 8
// (vertical) in the parent's window (the MDI client for the main frame):
// record kind 3 with no handler and no event core of its own; the parent's
// core reports its actions. With own_scroll_bar it becomes the parent's bar
// of its orientation. 1 with the record in *out, 0 and *out null on failure.
uint32_t XinScrollBarCreate(XinWindow** out, XinWindowDef* def);

// The definition kinds of the two scroll bars.
constexpr uint32_t kXinBarHorizontal = 7, kXinBarVertical = 8;

// A control's own scroll bar: a borderless (style 6) child of the window of
// the control's interface, the control kept in app_data so that the bar's
// actions reach it.
struct XinControlBarDef {
    uint32_t id = 0;
    uint32_t kind = kXinBarVertical;
    XiRect rect{}; // in the parent's client coordinates
    bool visible = true;
    bool enabled = true;
    uintptr_t owner = 0; // the owning control; 0 for none
};

// Makes the bar through XinWindowCreate; null without a parent or when the
// window cannot be made.
XinWindow* XinControlBarCreate(XinWindow* parent, const XinControlBarDef& bar);
