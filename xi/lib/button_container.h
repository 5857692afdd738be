#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/xi_obj.h"

// The layout of the buttons of a container object: one row, one column or
// a grid filled row by row or column by column, sized from the buttons'
// texts and bitmaps in the container's rectangle. The record owns nothing.

enum XiContainerOrientation : uint32_t {
    kXiContainerRow = 0,
    kXiContainerColumn = 1,
    kXiContainerGridByRows = 2,
    kXiContainerGridByColumns = 3,
};

constexpr int32_t kXinErrorButtonsDoNotFit = 18540;

struct XiContainerLayout {
    XiRect rect;          // the container in form units
    uint32_t orientation; // an XiContainerOrientation
    uint32_t style;       // not 0: buttons 8 form units high and two characters wider
    uint32_t second_id;
    int16_t given_height, given_width;
    int16_t count;
    int16_t no_gap;
    int16_t overflow_ok;
    XiRect area; // pixels the buttons are laid out in
    int16_t rows, columns;
    int16_t height;                        // button height in pixels
    int16_t widest_bitmap, tallest_bitmap; // margin included
    int16_t width;                         // button width in pixels
    int16_t v_pitch, h_pitch;              // between the tops, between the lefts
};

// One button as the layout sees it.
struct XiContainerButton {
    int32_t text_length;
    const XI_BITMAP* bitmaps[4]; // normal, pressed, disabled, focus; each may be null
    uint32_t kind;               // the first word of the button's data
};

void xi_container_layout_init(XiContainerLayout* layout, const XiContainerDef* def, const XiRect* rect,
                              const XiRect* area, int16_t count);
// Grows widest_bitmap and tallest_bitmap by one bitmap with its margin.
void xi_container_add_bitmap(XiContainerLayout* layout, const XI_BITMAP* bitmap);
void xi_container_set_style(XiContainerLayout* layout, uint32_t kind);
// Sizes, pitches, rows and columns; form units through the interface's
// character size. Buttons that do not fit: error 18540 unless overflow_ok.
void xi_container_size(XiContainerLayout* layout, XiObj* itf, int32_t longest_text);
void xi_container_button_rect(const XiContainerLayout* layout, XiRect* out, int32_t index);
// The height the buttons need in rows, the width they need in columns.
int32_t xi_container_height(const XiContainerLayout* layout);
int32_t xi_container_width(const XiContainerLayout* layout);
// Sizes and places every button of the container object in area (pixels):
// their bitmaps, the last one's kind as style, the longest text.
void xi_container_layout(XiContainerLayout* layout, XiObj* container, const XiRect* area);
// Sizes every button: their bitmaps, the last one's kind as style, the
// longest text; out receives count rectangles.
void xi_container_layout_buttons(XiContainerLayout* layout, XiObj* itf, const XiContainerButton* buttons,
                                 int32_t count, const XiRect* area, XiRect* out);
