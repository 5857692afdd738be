#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/object_setters.h"
#include "xi/lib/xi_obj.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/image.h"
#include "xin/window_ops.h"
#include "xin/window_record.h"

// The names under which the class layer calls the XI library and the XIN
// layer where those spell a call differently. Each wrapper passes its
// arguments on in the callee's order and meaning, so the class code reads
// as the call it makes. GUI thread only.

// A created object's font, colour part, mnemonic and checked state.
inline void xi_set_font(XiObj* obj, const XiFontHandle& font) {
    xi_font_set(obj, font);
}
inline void xi_set_color(XiObj* obj, int32_t part, XiColor color) {
    xi_color_set(obj, part, color);
}
inline void xi_set_mnemonic(XiObj* obj, uint8_t character, uint16_t occurrence) {
    xi_mnemonic_set(obj, character, occurrence);
}
inline void xi_set_checked(XiObj* obj, int16_t checked) {
    xi_checked_set(obj, checked);
}
inline int16_t xi_is_checked(const XiObj* obj) {
    return xi_checked_get(obj);
}

// The object's font (empty for a type without one).
inline void xi_get_font(XiFontHandle& out, const XiObj* obj) {
    XiObjFontGet(out, obj);
}
// Stores the object's tool-tip text (none for null) and keeps its native
// tool tip in step while the object is shown.
void xi_set_tooltip(XiObj* obj, const char* text);

// Focus: a move that asks the objects concerned (hidden objects are
// refused; argument is the reason handed to them), a quiet one, and whether
// a focus change of the object's interface is under way.
inline bool xi_move_focus(XiObj* obj, int32_t argument) {
    return xi_focus_set(obj, argument) != 0;
}
inline void xi_set_focus(XiObj* obj) {
    xi_focus_set_quiet(obj);
}
inline bool xi_is_focus_moving(const XiObj* obj) {
    const XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr;
    return d && (!d->focus_idle || d->checking);
}
// The events queued while an interface was being created.
inline void xi_dispatch_queued_events() {
    XiFlushDeferredEvents();
}

// Images: the library's bitmap record. The 3-D colour mapping flag is the
// library's colour-mapping flag (the image cache then loads the picture
// without its plain flag); the record starts with one reference and no
// transparent colour.
inline XI_BITMAP* xi_image_create(const char* file, const char* directory, uint32_t kind, uint16_t map_3d) {
    return xi_bitmap_create(file, directory, kind, map_3d);
}
inline void xi_image_release(XI_BITMAP* image) {
    xi_bitmap_release(image);
}
// Width and height are left as they are without a record or image.
inline void xi_image_get_size(const XI_BITMAP* image, int16_t* width, int16_t* height) {
    if (image)
        xi_bitmap_size(image, width, height);
}
// Window first, then the record: the order of the other drawing calls.
inline void xi_draw_image(XinWindow* window, const XI_BITMAP* image, const XiRect* rect, const XiRect* clip) {
    if (image)
        xi_bitmap_draw(image, window, rect, clip, 0);
}

// The scroll origin of the interface bound to the window, x (horizontal)
// first; (0, 0) when none is bound to it.
inline void xi_get_scroll_origin(XinWindow* window, int32_t* x, int32_t* y) {
    XiItfScrollOffsets(window, x, y);
}
// The interface's client area in form units; null for an object that is
// not an interface.
inline XiRect* xi_get_itf_form_rect(XiObj* itf, XiRect* out) {
    return XiItfFuRect(itf, out);
}

// XIN: timers, the application-data word, font measures, ellipses and
// bitmaps from device-independent bitmaps.
inline int32_t XinTimerSet(XinWindow* window, int32_t interval_ms) {
    return XinWindowTimerCreate(window, interval_ms);
}
inline void XinTimerKill(XinWindow* window, int32_t id) {
    XinWindowTimerKill(window, id);
}
inline uintptr_t XinWindowAppDataGet(const XinWindow* window) {
    return XinWindowAppDataRead(window);
}
inline int32_t XinFontAverageCharWidthGet(CXinFont* font) {
    return XinFontCharWidthGet(font);
}
// The rectangle that the text needs, wrapping at the rectangle's width;
// false when the font was never mapped to a window.
inline bool XinFontTextRectCalc(CXinFont* font, XiRect* rect, const char* text, int32_t length,
                                int32_t horizontal, int32_t vertical) {
    return XinFontTextRectMeasure(font, rect, horizontal, vertical, text, length) != 0;
}
inline void XinWindowEllipseDraw(XinWindow* window, const XiRect* rect) {
    XinWindowOvalDraw(window, rect);
}
inline plat::CBitmap* XinBitmapFromDib(const void* dib) {
    return XinBitmapFromDIB(0, dib);
}
