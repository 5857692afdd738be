/*
 * Works out where the buttons of a container go: one common size, the pitches, the rows and
 * columns, then a rectangle for each index. The order of calls matters: initialise the layout, add
 * bitmaps and set the style, call xi_container_size, and only then ask for rectangles, heights or
 * widths, since these read the pitches that sizing leaves in the record. The two layout functions
 * at the end run the steps after initialisation, one from plain button descriptions, the other
 * from live child objects whose rectangles it overwrites.
 */
#include "xi/lib/button_container.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "xi/base/font.h"
#include "xi/lib/geometry.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"

namespace {

int16_t Word(int32_t v) {
    return static_cast<int16_t>(v);
}

int32_t Pref(int32_t index) {
    return static_cast<int32_t>(xi_get_pref(index));
}

// Form units to pixels with the interface's character cell (8 units each way).
void FormToPixels(XiObj* itf, int32_t* v, int32_t* h) {
    XiPoint p{*v, *h};
    XiFuToPixels(itf, &p, 1);
    *v = p.vertical;
    *h = p.horizontal;
}

bool IsZero(const XiRect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

// Sets rows and columns and tells whether a grid exceeds the area. A single row or column never
// reports this, because its buttons shrink instead. The count must be above 0, as it is a divisor
// here; xi_container_size returns early otherwise.
bool Overflows(XiContainerLayout* l, int32_t w, int32_t h, int32_t width_slack, int32_t height_slack) {
    switch (l->orientation) {
    case kXiContainerRow:
        l->rows = 1;
        l->columns = Word((w + width_slack) / std::max<int32_t>(1, l->h_pitch));
        // Five buttons with pitch 80 in 300 pixels, no slack: columns is first 3, then 5, and
        // width and pitch both become 300 / 5 = 60. Pitch and width are now equal, so the gap is
        // gone.
        if (l->columns < l->count) {
            l->columns = l->count;
            l->width = Word((w + width_slack) / l->count);
            l->h_pitch = l->width;
        }
        return false;
    case kXiContainerColumn:
        l->columns = 1;
        l->rows = Word((h + height_slack) / std::max<int32_t>(1, l->v_pitch));
        if (l->rows < l->count) {
            l->rows = l->count;
            l->height = Word((h + height_slack) / l->count);
            l->v_pitch = l->height;
        }
        return false;
    case kXiContainerGridByRows:
        l->columns = Word((w + width_slack) / std::max<int32_t>(1, l->h_pitch));
        // Not even one button fits across, and columns is the divisor of the next step.
        if (l->columns < 1)
            return true;
        // Rounds up: 7 buttons in 3 columns give 6 / 3 + 1 = 3 rows.
        l->rows = Word((l->count - 1) / l->columns + 1);
        return l->rows * l->height > h;
    case kXiContainerGridByColumns:
        l->rows = Word((h + height_slack) / std::max<int32_t>(1, l->v_pitch));
        if (l->rows < 1)
            return true;
        l->columns = Word((l->count - 1) / l->rows + 1);
        return l->columns * l->width > w;
    default:
        return false;
    }
}

} // namespace

void xi_container_layout_init(XiContainerLayout* l, const XiContainerDef* def, const XiRect* rect,
                              const XiRect* area, int16_t count) {
    *l = XiContainerLayout{};
    l->rect = *rect;
    l->area = *area;
    l->count = count;
    l->orientation = def->orientation;
    l->second_id = static_cast<uint32_t>(def->next_cid);
    l->given_height = def->given_height;
    l->given_width = def->given_width;
    l->no_gap = static_cast<int16_t>(def->no_gap);
    l->overflow_ok = static_cast<int16_t>(def->overflow_ok);
    // Any value but 0 selects the larger text button; the layout functions replace it with the
    // last button's kind.
    l->style = 6;
}

// Bitmaps without a cached image, icon ones among them, add nothing. The maxima only grow, so they
// carry over until the layout is initialised again. In a layout with gaps a 16-pixel bitmap asks
// for 26 pixels.
void xi_container_add_bitmap(XiContainerLayout* l, const XI_BITMAP* bitmap) {
    if (!bitmap || !bitmap->image)
        return;
    int16_t w = 0, h = 0;
    xi_bitmap_size(bitmap, &w, &h);
    const int32_t margin = l->no_gap ? 2 * Pref(43) + 4 : 10;
    l->widest_bitmap = std::max<int16_t>(l->widest_bitmap, Word(w + margin));
    l->tallest_bitmap = std::max<int16_t>(l->tallest_bitmap, Word(h + margin));
}

void xi_container_set_style(XiContainerLayout* l, uint32_t kind) {
    assert(l != nullptr);
    l->style = kind;
}

void xi_container_size(XiContainerLayout* l, XiObj* itf, int32_t longest) {
    assert(l != nullptr);
    if (l->count <= 0)
        return;
    l->height = l->width = 0;
    // An all-zero area counts as not given and is derived from the rectangle in form units.
    if (IsZero(l->area)) {
        XiRect a = l->rect;
        FormToPixels(itf, &a.top, &a.left);
        FormToPixels(itf, &a.bottom, &a.right);
        l->area = a;
    }
    // With bitmaps and no text the size starts from 0, so the bitmap maxima decide alone unless a
    // size is given.
    const bool only_bitmaps = longest == 0 && (l->widest_bitmap > 0 || l->tallest_bitmap > 0);
    // These are still form units, 8 to a character: a longest text of 6 with a style gives a
    // height of 8 and a width of Pref(47) + 48 + 16. A given height or width replaces only its own
    // axis.
    int32_t h = l->given_height ? l->given_height : only_bitmaps ? 0 : l->style ? 8 : Pref(46);
    int32_t w = l->given_width ? l->given_width
                : only_bitmaps ? 0
                               : Pref(47) + longest * 8 + (l->style ? 16 : 0);
    FormToPixels(itf, &h, &w);
    const bool given = l->given_height || l->given_width;
    // One given dimension is enough to switch off the enlargement by bitmaps on both axes.
    l->width = Word(given ? w : std::max<int32_t>(w, l->widest_bitmap));
    l->height = Word(given ? h : std::max<int32_t>(h, l->tallest_bitmap));
    int32_t width_slack = 0, height_slack = 0;
    l->v_pitch = l->height;
    l->h_pitch = l->width;
    if (!l->no_gap) {
        int32_t gv = Pref(49), gh = Pref(48);
        width_slack = gv;
        height_slack = gh;
        FormToPixels(itf, &gv, &gh);
        l->v_pitch = Word(l->height + gv);
        l->h_pitch = Word(l->width + gh);
    }
    const int32_t area_w = l->area.right - l->area.left, area_h = l->area.bottom - l->area.top;
    if (!Overflows(l, area_w, area_h, width_slack, height_slack))
        return;
    // With these values the buttons of a grid by rows end up one below another and those of a grid
    // by columns side by side, so their rectangles may run past the area.
    l->rows = l->columns = 1;
    if (!l->overflow_ok)
        XinError(kXinErrorButtonsDoNotFit, 0, 0);
}

// Index 4 in a grid by rows with 3 columns gives column 1 and row 1, both counted from 0. An
// orientation outside the four known ones puts every button in the top-left corner.
void xi_container_button_rect(const XiContainerLayout* l, XiRect* out, int32_t i) {
    assert(l != nullptr);
    int32_t row = 0, column = 0;
    if (l->orientation == kXiContainerRow || l->orientation == kXiContainerGridByRows) {
        column = i % std::max<int16_t>(1, l->columns);
        row = i / std::max<int16_t>(1, l->columns);
    } else if (l->orientation == kXiContainerColumn || l->orientation == kXiContainerGridByColumns) {
        row = i % std::max<int16_t>(1, l->rows);
        column = i / std::max<int16_t>(1, l->rows);
    }
    out->top = l->area.top + row * l->v_pitch;
    out->left = l->area.left + column * l->h_pitch;
    out->bottom = out->top + l->height;
    out->right = out->left + l->width;
}

// Assumes a filling by rows whatever the orientation. Seven buttons with room for 3 in a row need
// (7 + 2) / 3 = 3 rows; each counts as a full pitch, so the gap below the last row is included.
int32_t xi_container_height(const XiContainerLayout* l) {
    assert(l != nullptr);
    if (l->count <= 0)
        return 0;
    const int32_t per_row = std::max(1, (l->area.right - l->area.left) / std::max<int32_t>(1, l->h_pitch));
    return (l->count + per_row - 1) / per_row * l->v_pitch;
}

// The same calculation by columns: the area's height decides how many buttons stand in one.
int32_t xi_container_width(const XiContainerLayout* l) {
    assert(l != nullptr);
    if (l->count <= 0)
        return 0;
    const int32_t per_column = std::max(1, (l->area.bottom - l->area.top) / std::max<int32_t>(1, l->v_pitch));
    return (l->count + per_column - 1) / per_column * l->h_pitch;
}

// The sizing works with the count stored at initialisation, while the count passed here only
// drives the loops, so both should agree.
void xi_container_layout_buttons(XiContainerLayout* l, XiObj* itf, const XiContainerButton* buttons,
                                 int32_t count, const XiRect* area, XiRect* out) {
    int32_t longest = 0;
    for (int32_t i = 0; i < count; ++i) {
        longest = std::max(longest, buttons[i].text_length);
        for (const XI_BITMAP* b : buttons[i].bitmaps)
            xi_container_add_bitmap(l, b);
    }
    l->area = *area;
    // Style and bitmap maxima must be in place before xi_container_size reads them.
    if (count > 0)
        l->style = buttons[count - 1].kind;
    xi_container_size(l, itf, longest);
    for (int32_t i = 0; i < count; ++i)
        xi_container_button_rect(l, &out[i], i);
}

void xi_container_layout(XiContainerLayout* l, XiObj* container, const XiRect* area) {
    assert(container != nullptr);
    int32_t longest = 0;
    XiBtnData* last = nullptr;
    for (int16_t i = 0; i < container->nbr_children; ++i) {
        XiObj* button = container->children[i];
        auto* data = button->type == XIT_BTN ? static_cast<XiBtnData*>(button->data) : nullptr;
        // Children that are not buttons or have no data are passed over, here and in the placing
        // loop.
        if (!data)
            continue;
        longest = std::max(longest, data->text ? static_cast<int32_t>(std::strlen(data->text)) : 0);
        for (const XI_BITMAP* b :
             {data->bitmap_up, data->bitmap_down, data->bitmap_disabled, data->bitmap_hover})
            xi_container_add_bitmap(l, b);
        last = data;
    }
    l->area = *area;
    if (last)
        l->style = static_cast<uint32_t>(last->kind);
    xi_container_size(l, container->itf, longest);
    int32_t index = 0;
    for (int16_t i = 0; i < container->nbr_children; ++i) {
        XiObj* button = container->children[i];
        if (button->type != XIT_BTN || !button->data)
            continue;
        auto* data = static_cast<XiBtnData*>(button->data);
        // The index counts only placed buttons, so a skipped child leaves no hole in the layout.
        xi_container_button_rect(l, &data->rect, index++);
        XiMoveNativeChildren(button);
    }
}
