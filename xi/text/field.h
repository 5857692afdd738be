#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/base/font.h"
#include "xi/text/text_editor.h"
#include "xin/event.h"
#include "xin/window_record.h"

struct XiObj;

// The field manager: one record per XI field, an editable text box with an
// optional frame, a 3-D border and an optional field button. It lays out the
// text area and the button, paints the box, hands mouse and key events to the
// field's text editor, tells its owner through a callback what happened, and
// moves the field in and out of the focus. The record lives in tree memory
// under the block its definition names; the editor hangs under the record.
// GUI thread only.

// Attribute bits of a field.
enum : uint32_t {
    kStxEnabled = 0x1,
    kStxSelectAll = 0x4, // select all when the field takes the focus
    kStxRightJustify = 0x10,
    kStxFrame = 0x20, // a frame in the text colour
    kStxVisible = 0x40,
    kStxFocusFrame = 0x80, // the frame takes the active text colour while focused
    kStxSelectOnClick = 0x100,
    kStxPassword = 0x800,
};

// What the owner is told (STX_EVENT type).
enum : uint32_t {
    kStxKeyComing = 0, // a key may change the text; the owner may change or refuse it
    kStxChanged = 1,   // the text changed
    kStxDoubleClick = 2,
    kStxWantsFocus = 3, // refusable
};

constexpr int32_t kXinErrorFocusState = 30101;

struct STX_RECORD;
struct STX_EVENT {
    STX_RECORD* stx;
    STX_RECORD* owner;
    uint32_t type;
    uint32_t id;
    XinWindow* window;
    uint32_t key; // type 0
    uint16_t shift, control, alt, spare;
    uint16_t refused;
};
using StxCallback = void (*)(STX_EVENT* event);

struct STX_DEF {
    uint32_t id;
    int32_t top, left, width;
    uint32_t attrib;
    uint16_t buf_size;
    XiFontHandle font;
    uint32_t back_color, fore_color, disabled_fore_color, active_fore_color, active_back_color,
        disabled_back_color, border_light_color, border_dark_color;
    XiRect form_rect; // form units; all 0 = none
    StxCallback callback;
    XiObj* field_obj;
    void* parent; // tree-memory block the record hangs under
    uint16_t border_3d, border_2, auto_tab;
    uint16_t editor_scroll_bar, editor_flag2, editor_flag3;
    XiObj* xi_obj;
    uint16_t has_button, button_left;
    XiRect button_rect;   // filled by stx_create
    uint32_t button_kind; // 1 always drawn; 0 drawn when preference 54 is set
    int32_t button_width; // below 1: as wide as high
    uint16_t editor_word1;
    uint32_t editor_word2;
    int32_t pixel_height; // 0 = one line
};

struct STX_RECORD {
    uint32_t id;
    XinWindow* window;
    XiRect rect;      // outer rectangle in window pixels
    XiRect text_rect; // the editor's rectangle
    uint32_t attrib;
    XiFontHandle font;
    uint32_t back_color, fore_color, disabled_fore_color, disabled_back_color, active_fore_color,
        active_back_color, border_light_color, border_dark_color;
    StxCallback callback;
    uint16_t buf_size;
    XiObj* field_obj;
    uint16_t mouse_down;
    XI_TEXT* text;
    uint16_t multi_line;
    uint16_t border_3d, border_2;
    uint16_t auto_tab;
    uint16_t editor_scroll_bar, editor_flag2;
    uint16_t focused;
    XiObj* xi_obj;
    uint16_t has_button, button_left;
    XiRect button_rect;
    uint32_t button_kind;
    int32_t button_width;
    uint16_t editor_word1;
    uint32_t editor_word2;
    uint16_t editor_flag3;
};

// A new field on the window with its editor; the button's rectangle goes to *button_rect.
STX_RECORD* stx_create(XinWindow* window, STX_DEF* def, XiRect* button_rect);
void stx_set_rect(XinWindow* window, STX_RECORD* stx, const XiRect* rect, XiRect* button_rect);
// Ends the focus, releases the font, destroys the editor, invalidates the rectangle, frees the record.
void stx_delete(STX_RECORD* stx);
void stx_draw(STX_RECORD* stx, uint16_t update_only);
// One XIN event; see the field's event table for the result.
int32_t stx_event(STX_RECORD* stx, XinEvent* event);
// Error 30101 when the field already has that state.
void stx_focus_set(STX_RECORD* stx, uint16_t on);
uint32_t stx_get_attrib(const STX_RECORD* stx);
void stx_set_attrib(STX_RECORD* stx, uint32_t attrib);
void stx_get_rect(const STX_RECORD* stx, XiRect* out);
// The editor's text; copied (at most size - 1 characters and a zero) when a buffer is given.
const char* stx_get_text(STX_RECORD* stx, char* buffer, int32_t size);
void stx_set_text(STX_RECORD* stx, const char* text);
void stx_get_selection(const STX_RECORD* stx, int32_t* start, int32_t* end);
// Focuses the field first.
void stx_set_selection(STX_RECORD* stx, int32_t start, int32_t end);
void stx_set_buf_size(STX_RECORD* stx, int32_t size);
void stx_set_font(STX_RECORD* stx, const XiFontHandle& font);
void stx_set_colors(STX_RECORD* stx);
XI_TEXT* stx_get_text_editor(const STX_RECORD* stx);
XiObj* stx_get_field_obj(const STX_RECORD* stx);
uint16_t stx_get_editor_flag(const STX_RECORD* stx);

// The names other parts of the library call.
inline void stx_get_sel(const STX_RECORD* stx, int32_t* start, int32_t* end) {
    stx_get_selection(stx, start, end);
}
inline void stx_set_sel(STX_RECORD* stx, int32_t start, int32_t end) {
    stx_set_selection(stx, start, end);
}
inline XI_TEXT* stx_get_txt(const STX_RECORD* stx) {
    return stx ? stx_get_text_editor(stx) : nullptr;
}
// Whether the field uses Enter itself.
inline bool stx_takes_enter(const STX_RECORD* stx) {
    return stx && stx->multi_line;
}
inline XI_TEXT* stx_focus_txt(XinWindow* window) {
    return xi_text_focus_get(window);
}
