#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"

// Calls that change one property of an existing object and invalidate what
// shows it. Types without the property raise the call's error (fatal) or
// are ignored, as each call says. GUI thread only.

constexpr int32_t kXiErrSetIcon = 20088;
constexpr int32_t kXiErrTooManyRadios = 20089;
constexpr int32_t kXiErrMnemonicType = 20090;
constexpr int32_t kXiMaxNativeRadios = 30;

// A button's up bitmap, a rect's bitmap or a list column's heading bitmap
// (one reference taken, the old one released); error 20088 for other types.
void xi_set_icon(XiObj* obj, XI_BITMAP* bitmap);
// Icon pointer and id of a button; error 20088 for other types.
void xi_set_bitmap(XiObj* obj, uint32_t pointer, uint32_t id);
// Mnemonic of a button, field or text; error 20090 for other types.
void xi_mnemonic_set(XiObj* obj, uint8_t character, uint16_t occurrence);
// Font of a button (and its label), field, text or interface (which lays
// its tree out again); other types are ignored.
void xi_font_set(XiObj* obj, const XiFontHandle& font);
// Stores a colour part; invalidates when it changed on a visible object.
void xi_color_set(XiObj* obj, int32_t part, XiColor color);
// Checks (non-zero) or unchecks a button; radio buttons in a container
// uncheck the others.
void xi_checked_set(XiObj* obj, int16_t state);
// The checked state; 0 for anything but a button.
int16_t xi_checked_get(const XiObj* obj);
