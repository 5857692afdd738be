#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/drawing.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/object_setters.h"
#include "xi/lib/xi_obj.h"
#include "xi/text/text_editor.h"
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
// A button becomes the only default button of its interface (on), or the
// default flag is cleared in the object's subtree (off).
inline void xi_set_default(XiObj* obj, bool on) {
    xi_button_set_default(obj, on ? 1 : 0);
}
// A copy of a created object's definition with its current parts; freed
// with xi_def_free, which also gives back the fonts and bitmaps it holds.
inline XiObjDef* xi_get_def_copy(XiObj* obj) {
    return xi_get_def(obj);
}
// Records in its interface's data the object whose area is about to be
// painted.
inline void xi_set_paint_target(XiObj* obj) {
    if (XiItfData* d = obj ? XiItfDataOf(obj->itf) : nullptr)
        d->paint_obj = obj;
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

// Drawing in interface coordinates with the window's current tools.
inline void xi_draw_rect(XinWindow* window, const XiRect* rect) {
    XiDrawRect(window, rect);
}
// One rectangle per pixel of width, each one pixel inside the last, with
// the current pen and brush; nothing once the rectangle is empty.
void xi_draw_rect_frame(XinWindow* window, const XiRect* rect, int32_t width);
// Top and left edges dark when sunken and light when raised, the others
// the other way; a second inner ring for height 2; with fill the inside in
// the face colour. A colour of 0 is the preference's.
inline void xi_draw_3d_rect(XinWindow* window, const XiRect* rect, bool sunken, int32_t height, XiColor light,
                            XiColor face, XiColor shadow, bool fill) {
    XiDraw3DRect(window, rect, sunken, height, light, face, shadow, fill);
}
// A diamond in the odd-sided square at the rectangle's top-left corner,
// upper edges light and lower edges dark (the other way when sunken), once
// per pixel of width, the last pass filled. The library's diamond takes
// "sunken" the other way round: it lights the upper edges of a sunken one.
inline void xi_draw_3d_diamond(XinWindow* window, const XiRect* rect, bool sunken, int32_t width) {
    XiDrawDiamonds(window, rect, !sunken, false, width, XiColor(0));
}
// Hides the window's text caret while something else draws; nested, the
// caret shows again when the outermost suspension ends. Unlike the
// library's drawing brackets these open no drawing.
void xi_caret_suspend(XinWindow* window);
void xi_caret_resume(XinWindow* window);

// The text editor of in-place editing. The caller owns the editor.
inline XI_TEXT* txt_create(XinWindow* window, int32_t width, const XiFontHandle& font, void* parent,
                           bool multi_line, uint32_t scroll_bar_id, bool keep_scroll_bar) {
    return xi_text_create(window, width, font, parent, multi_line ? 1 : 0, scroll_bar_id,
                          keep_scroll_bar ? 1 : 0);
}
inline void txt_destroy(XI_TEXT* editor) {
    xi_text_destroy(editor);
}
// A width of -1 keeps the width.
inline void txt_set_text(XI_TEXT* editor, const char* text, int32_t width, bool map_font) {
    xi_text_set_text_width(editor, text, width, map_font ? 1 : 0);
}
inline void txt_draw(XI_TEXT* editor, uint32_t fore, uint32_t back, bool hide_caret) {
    xi_text_draw(editor, fore, back, hide_caret ? 1 : 0);
}
inline void txt_set_rect(XI_TEXT* editor, const XiRect* rect) {
    xi_text_set_rect(editor, rect);
}
// Activating an active editor, or deactivating an idle one, does nothing.
inline void txt_activate(XI_TEXT* editor) {
    xi_text_edit_start(editor);
}
inline void txt_deactivate(XI_TEXT* editor, bool keep_selection) {
    xi_text_edit_stop(editor, keep_selection ? 1 : 0);
}
// Selects from start to end with the anchor at start; an end past the text
// selects to its end.
inline void txt_set_selection(XI_TEXT* editor, int32_t start, int32_t end) {
    xi_text_select(editor, start, end);
}
inline void txt_get_selection(const XI_TEXT* editor, int32_t* start, int32_t* end) {
    xi_text_selection_get(editor, start, end);
}
// Non-zero when the editor used the event; 0 for a null editor.
inline uint16_t txt_event(XI_TEXT* editor, XinEvent* event, bool started_by_click, uint16_t* changed) {
    if (!editor) {
        if (changed)
            *changed = 0;
        return 0;
    }
    return xi_text_event(editor, event, started_by_click ? 1 : 0, changed);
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
