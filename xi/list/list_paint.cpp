// Painting of a list: its double frame, the headings, the shown rows with
// their cell backgrounds, texts and rules, and the area below the last row.
// Only what meets the update rectangle is drawn.

#include <algorithm>
#include <cstring>

#include "xi/list/list_record.h"
#include "xi/text/text_editor.h"
#include "xin/drawing.h"

namespace {

bool Meets(const XiRect& a, const XiRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

XiRect Meet(const XiRect& a, const XiRect& b) {
    return XiRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                  std::min(a.right, b.right)};
}

// A scrollable column left of the scrolled view is not shown.
bool ScrolledOut(const LM_RECORD* lm, int32_t column) {
    return column >= lm->fixed_columns && column < lm->first_hscroll_column;
}

// Where a column may draw: fixed columns left of the scrolled area, the
// others inside it.
XiRect ColumnArea(const LM_RECORD* lm, int32_t column) {
    const int32_t edge = LmScrollAreaLeft(lm);
    const int32_t right = lm->pix_width ? lm->left + lm->pix_width + 2 : lm->right;
    if (column < lm->fixed_columns)
        return XiRect{lm->top, lm->left, lm->bottom, edge};
    return XiRect{lm->top, edge, lm->bottom, right};
}

void Fill(XinWindow* w, const XiRect& r, uint32_t color) {
    XiDrawPen pen;
    pen.pattern = kXiPenHollow;
    XiDrawBrush brush;
    brush.Set(color, kXiBrushSolid);
    XinWindowPenSet(w, &pen);
    XinWindowBrushSet(w, &brush);
    XinWindowRectDraw(w, &r);
}

void Frame(XinWindow* w, const XiRect& r) {
    XiDrawPen pen;
    pen.Set(0, kXiPenSolid, 1);
    XiDrawBrush brush;
    brush.pattern = kXiBrushHollow;
    XinWindowPenSet(w, &pen);
    XinWindowBrushSet(w, &brush);
    XinWindowRectDraw(w, &r);
}

void Line(XinWindow* w, uint32_t color, int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
    XiDrawPen pen;
    pen.Set(color, kXiPenSolid, 1);
    XinWindowPenSet(w, &pen);
    const XiPoint from{v1, h1};
    const XiPoint to{v2, h2};
    XinWindowMoveTo(w, &from);
    XinWindowLineTo(w, &to);
}

constexpr uint32_t kLight = 0xFFFFFF, kShadow = 0x808080;

// A 3-D rectangle's edges: light above and left and dark below and right
// when raised, the other way round when sunken.
void Draw3D(XinWindow* w, const XiRect& r, bool sunken) {
    const uint32_t upper = sunken ? kShadow : kLight, lower = sunken ? kLight : kShadow;
    Line(w, upper, r.top, r.left, r.top, r.right - 1);
    Line(w, upper, r.top, r.left, r.bottom - 1, r.left);
    Line(w, lower, r.bottom - 1, r.left, r.bottom - 1, r.right);
    Line(w, lower, r.top, r.right - 1, r.bottom, r.right - 1);
}

// A raised, filled cell in the face colour.
void DrawRaised(XinWindow* w, const XiRect& r) {
    Fill(w, r, static_cast<uint32_t>(LmPref(26)));
    Draw3D(w, r, false);
}

// Whether a 3-D look shows sunken: its sunken word, turned round for a
// selected (or pressed) part; false for a flat part.
bool LooksSunken(const uint16_t* look, bool selected) {
    return look[0] ? !selected : selected;
}

// The text drawn for a cell: the password character for each character of
// a password column, and never more than the longest painted text.
int32_t ShownText(const char* text, uint32_t column_attrib, char* out) {
    int32_t n = 0;
    for (; text && text[n] && n < kLmPaintedTextMax; ++n)
        out[n] = (column_attrib & kLmColumnPassword) ? '#' : text[n];
    out[n] = 0;
    return n;
}

// Draws the text in the area: right-justified (0x10), centred (0x10000) or
// from the left, on the vertical middle.
void Text(LM lm, const XiRect& area, const char* text, int32_t length, uint32_t attrib, uint32_t color,
          const XiFontImp* own = nullptr) {
    if (length <= 0)
        return;
    const XiFontImp* chosen = own ? own : lm->font.Get();
    CXinFont* font = chosen ? chosen->GetXinFont() : nullptr;
    int32_t leading = 0, ascent = 0, descent = 0;
    if (chosen)
        chosen->GetMetrics(&leading, &ascent, &descent);
    int32_t h = area.left;
    if (attrib & (0x10 | 0x10000)) {
        const int32_t width = XinFontTextWidthGet(font, text, length);
        h = (attrib & 0x10) ? area.right - width : area.left + (area.right - area.left - width) / 2;
    }
    const int32_t baseline = area.top + (area.bottom - area.top - (ascent + descent)) / 2 + ascent;
    XinWindowColorTextForeSet(lm->window, color);
    XinWindowTextOpaqueSet(lm->window, 0);
    XinWindowTextDraw(lm->window, font, h, baseline, text, length);
}

// A heading's picture, drawn by the services: over the whole text area
// (alone, or with the text over it), or at its left or right end, which the
// text then leaves free. False when the text is not drawn.
bool DrawHeadingPicture(LM lm, const LmColumnRec& col, const XiRect& clip, XiRect* inner) {
    const LmServices& s = LmServicesGet();
    if (!col.picture || !s.draw_picture)
        return true;
    XiRect r{inner->top - 1, inner->left - 1, inner->bottom - 1, inner->right};
    const int32_t width = s.picture_width ? s.picture_width(col.picture) : 0;
    if (col.picture_placement == 0 || col.picture_placement == 3)
        r.left += col.settings.icon_h_offset;
    if (col.picture_placement == 1) {
        r.right = std::min(r.right, r.left + width);
        inner->left = r.right;
    } else if (col.picture_placement == 2) {
        r.left = std::max(r.left, r.right - width);
        inner->right = r.left;
    }
    s.draw_picture(col.picture, lm->window, &r, &clip);
    XinWindowClipSet(lm->window, &clip);
    return col.picture_placement != 0;
}

// A cell's icon, drawn by the services within the clip: filling the cell,
// or at its left or right end, which the text then leaves free. False when
// the icon fills the cell (it shows no text then). A selected cell's icon
// is greyed.
bool DrawCellIcon(LM lm, int32_t row, int32_t column, const XiRect& cell, const XiRect& clip, bool selected,
                  XiRect* text) {
    const void* picture = LmCellPicture(lm, row, column);
    const LmServices& s = LmServicesGet();
    if (!picture || !s.draw_picture)
        return true;
    const LmColumnRec& col = lm->columns[column];
    XiRect r = cell;
    if (col.look[kLmLookSunkenCells] || col.look[kLmLookRaisedCells])
        r = XiRect{r.top + 1, r.left + 1, r.bottom - 1, r.right - 1};
    const int32_t width = s.picture_width ? s.picture_width(picture) : 0;
    if (col.icon_placement == 1) {
        r.right = std::min(r.right, r.left + width);
        text->left = r.right + lm->margin;
    } else if (col.icon_placement == 2) {
        r.left = std::max(r.left, r.right - width);
        text->right = r.left - lm->margin;
    }
    const XiRect shown = Meet(r, lm->rows_rect);
    if (shown.bottom > shown.top && shown.right > shown.left) {
        s.draw_picture(picture, lm->window, &shown, &clip);
        XinWindowClipSet(lm->window, &clip);
        if (selected)
            XinWindowRectGray(lm->window, &shown);
    }
    return col.icon_placement != 0;
}

void DrawHeadings(LM lm, const XiRect& clip) {
    XinWindow* w = lm->window;
    if (lm->nbr_columns == 0) {
        Fill(w, XiRect{lm->heading_top + 2, lm->left, lm->heading_bottom + 2, lm->right}, lm->fill_color);
        return;
    }
    char shown[kLmPaintedTextMax + 1];
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (ScrolledOut(lm, c))
            continue;
        XiRect outer{};
        lm_get_rect(lm, kLmHeading, c, &outer);
        outer.top = lm->heading_top + 2;
        const XiRect area = Meet(clip, ColumnArea(lm, c));
        if (!Meets(outer, area))
            continue;
        const LmColumnRec& col = lm->columns[c];
        const LmColumnSettings& own = col.settings;
        if (own.no_heading_paint)
            continue; // the heading keeps what its area showed
        XinWindowClipSet(w, &area);
        const bool selected = (col.attrib & kLmSelected) || col.heading_pressed;
        const bool three_d = col.look[kLmLookSunkenHeading] || col.look[kLmLookRaisedHeading];
        // A flat selected or pressed heading is shown inverted; a 3-D one turns its bevel round.
        const bool inverted = selected && !three_d;
        const uint32_t back = own.heading_back_color ? own.heading_back_color : lm->heading_back_color;
        const uint32_t fore = own.heading_fore_color ? own.heading_fore_color : lm->fore_color;
        Fill(w, outer, inverted ? fore : back);
        if (three_d)
            Draw3D(w, XiRect{outer.top, outer.left, lm->heading_bottom, outer.right},
                   LooksSunken(&col.look[kLmLookSunkenHeading], selected));
        XiRect inner{lm->top + 4, outer.left + lm->margin, lm->heading_bottom, outer.right - lm->margin};
        if (!DrawHeadingPicture(lm, col, area, &inner))
            continue; // the picture stands alone
        const int32_t n = ShownText(col.heading, 0, shown);
        const uint32_t placed = own.heading_centered ? (col.attrib & ~0x10u) | 0x10000u : col.attrib;
        const XiFontImp* font = col.font ? lm->cell_fonts[col.font - 1].Get() : nullptr;
        Text(lm, inner, shown, n, placed, inverted ? 0xFFFFFFu : fore, font);
        if (!lm->no_vertical_rules)
            Line(w, lm->line_color, outer.top, outer.right, lm->heading_bottom, outer.right);
    }
    XinWindowClipSet(w, &clip);
}

bool IsFocusCell(const LM_RECORD* lm, int32_t r, int32_t c) {
    return lm->has_focus && lm->focus_state == kLmFocusLive && lm->focus_row == r && lm->focus_column == c;
}

// The bar of an outside drag that drops between rows: six pixels in the
// rule colour along the bottom (below) or the top (above) of the first
// shown row that carries the mark.
void DrawDropBar(LM lm, const XiRect& clip) {
    for (int32_t r = lm->first; r >= 0 && r <= lm->last; ++r) {
        const LmRowRec& row = lm->rows[r];
        if (!(row.attrib & kLmRowDropMark))
            continue;
        if (row.drop_position == 2)
            return;
        const int32_t top = lm->rows_rect.top + row.top;
        const int32_t y = row.drop_position == 1 ? top + row.height - 1 : top - 1;
        const int32_t right = std::min(lm->right - lm->hscroll_offset,
                                       lm->pix_width ? lm->left + lm->pix_width + 2 : lm->right);
        const XiRect area = Meet(clip, XiRect{lm->top, lm->left, lm->bottom, lm->right});
        XinWindowClipSet(lm->window, &area);
        XiDrawPen pen;
        pen.Set(lm->line_color, kXiPenSolid, 6);
        XinWindowPenSet(lm->window, &pen);
        const XiPoint from{y, lm->left};
        const XiPoint to{y, right};
        XinWindowMoveTo(lm->window, &from);
        XinWindowLineTo(lm->window, &to);
        return;
    }
}

// The rules between columns, each one line over all the shown rows (from
// top to bottom), drawn once the rows are: a rule per cell would change the
// pen between every fill and rule.
void DrawColumnRules(LM lm, const XiRect& rows_clip, int32_t top, int32_t bottom) {
    if (lm->no_vertical_rules || top >= bottom)
        return;
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (ScrolledOut(lm, c) || lm->columns[c].settings.hidden)
            continue;
        XiRect cell{};
        lm_get_cell_rect(&cell, lm, -1, c, false, true);
        const XiRect area = Meet(rows_clip, ColumnArea(lm, c));
        if (cell.right < area.left || cell.right >= area.right || area.top >= area.bottom)
            continue;
        XinWindowClipSet(lm->window, &area);
        Line(lm->window, lm->line_color, top, cell.right, bottom, cell.right);
    }
}

bool PressedHere(const LM_RECORD* lm, int32_t r, int32_t c) {
    return lm->cell_button_active && lm->cell_button_down && lm->cell_button_row == r &&
           lm->cell_button_column == c;
}

// A cell's button: a black frame around a raised face (flat while pressed)
// with a small arrow pointing down for the buttons beside a text.
void DrawCellButton(LM lm, const XiRect& outer, bool pressed) {
    XinWindow* w = lm->window;
    Frame(w, outer);
    const XiRect inner{outer.top + 1, outer.left + 1, outer.bottom - 1, outer.right - 1};
    Fill(w, inner, static_cast<uint32_t>(LmPref(26)));
    if (!pressed)
        Draw3D(w, inner, false);
    if (outer.right - outer.left > lm->row_pitch + 2)
        return; // a whole-cell button shows its text instead
    const int32_t mid = (inner.left + inner.right) / 2 + (pressed ? 1 : 0);
    const int32_t v = (inner.top + inner.bottom) / 2 - 1 + (pressed ? 1 : 0);
    for (int32_t i = 0; i < 3; ++i)
        Line(w, lm->fore_color, v + i, mid - 3 + i, v + i, mid + 4 - i);
}

int32_t FontHeight(const LM_RECORD* lm, const XiFontImp* own) {
    const XiFontImp* chosen = own ? own : lm->font.Get();
    int32_t leading = 0, ascent = 0, descent = 0;
    if (chosen)
        chosen->GetMetrics(&leading, &ascent, &descent);
    return leading + ascent + descent;
}

// Where a one-line text stands in a cell that may be taller than one line:
// at the bottom, in the middle, or (by default) in the line band at the top.
XiRect PlacedVertically(const LmColumnSettings& settings, XiRect area, int32_t font_height) {
    const int32_t height = area.bottom - area.top;
    if (settings.v_bottom) {
        area.top = std::max(area.top, area.bottom - font_height - 3);
    } else if (settings.v_center) {
        const int32_t in = std::max((height - font_height) / 2, 0);
        area.top += in;
        area.bottom -= in;
    } else {
        area.bottom = std::min(area.bottom, area.top + font_height + 4);
    }
    return area;
}

// A wrapped column's text, line under line from the top of the cell, as
// many lines as the cell holds; each line keeps the column's justification.
void WrappedText(LM lm, int32_t r, int32_t c, const XiRect& text_area, const XiRect& clip, uint32_t attrib,
                 uint32_t fore) {
    int32_t lines = 0;
    XI_TEXT* wrapped = LmWrapCell(lm, r, c, &lines);
    if (!wrapped || !wrapped->text)
        return;
    const XiRect shown = Meet(text_area, clip);
    if (shown.top >= shown.bottom || shown.left >= shown.right)
        return;
    XinWindowClipSet(lm->window, &shown);
    const XiFontImp* font = LmCellFont(lm, r, c).Get();
    const int32_t line_height = FontHeight(lm, font);
    const bool password = (lm->columns[c].attrib & kLmColumnPassword) != 0;
    char line[kLmPaintedTextMax + 1];
    for (int32_t i = 0; i < lines && i < wrapped->line_count; ++i) {
        const int32_t start = wrapped->lines[i].start;
        int32_t end = i + 1 < wrapped->line_count ? wrapped->lines[i + 1].start
                                                  : static_cast<int32_t>(std::strlen(wrapped->text));
        int32_t n = 0;
        for (int32_t k = start; k < end && n < kLmPaintedTextMax; ++k) {
            if (wrapped->text[k] != '\n')
                line[n++] = password ? '#' : wrapped->text[k];
        }
        line[n] = 0;
        const int32_t top = text_area.top + 1 + i * line_height;
        const XiRect band{top, text_area.left, top + line_height, text_area.right};
        Text(lm, band, line, n, attrib, fore, font);
    }
    XinWindowClipSet(lm->window, &clip);
}

void DrawRow(LM lm, int32_t r, const XiRect& clip) {
    XinWindow* w = lm->window;
    const LmRowRec& row = lm->rows[r];
    const int32_t top = lm->rows_rect.top + row.top;
    const int32_t bottom = top + row.height - (lm->no_horizontal_rules ? 0 : 1);
    char shown[kLmPaintedTextMax + 1];
    for (int32_t c = 0; c < lm->nbr_columns; ++c) {
        if (ScrolledOut(lm, c) || lm->columns[c].settings.hidden)
            continue; // a hidden column is not painted
        XiRect cell{};
        lm_get_cell_rect(&cell, lm, r, c, false, true);
        cell.top = top;
        cell.bottom = bottom;
        const XiRect area = Meet(clip, ColumnArea(lm, c));
        if (!Meets(cell, area))
            continue;
        XinWindowClipSet(w, &area);
        // A row, column or cell that is selected shows the list's colours the other way round,
        // unless the list has selected colours of its own.
        const LmCellLook look = row.cells ? row.cells[c] : LmCellLook{};
        const bool selected = (row.attrib & kLmSelected) || (lm->columns[c].attrib & kLmSelected) ||
                              (look.attrib & kLmSelected);
        const bool active = (lm->attrib & kLmEnabled) && (lm->columns[c].attrib & kLmEnabled);
        uint32_t back = 0, fore = 0;
        if (active) {
            // The cell's own colours first, then the row's, then the list's; selected cells the other way
            // round.
            const uint32_t text = look.fore_color ? look.fore_color : row.color ? row.color : lm->fore_color;
            const uint32_t ground = look.back_color ? look.back_color : lm->back_color;
            back = selected ? (look.fore_color           ? look.fore_color
                               : lm->selected_back_color ? lm->selected_back_color
                                                         : text)
                            : ground;
            fore = selected ? (look.back_color           ? look.back_color
                               : lm->selected_fore_color ? lm->selected_fore_color
                                                         : lm->back_color)
                            : text;
        } else {
            back = selected ? (lm->selected_back_color ? lm->selected_back_color : lm->disabled_fore_color)
                            : lm->disabled_back_color;
            fore = selected ? (lm->selected_fore_color ? lm->selected_fore_color : lm->disabled_back_color)
                            : lm->disabled_fore_color;
        }
        // A drag that would drop on this row shows its cells raised.
        if ((row.attrib & kLmRowDropMark) && row.drop_position == 2 && !IsFocusCell(lm, r, c))
            DrawRaised(w, cell);
        else
            Fill(w, cell, back);
        const uint16_t* looks = lm->columns[c].look;
        if (looks[kLmLookSunkenCells] || looks[kLmLookRaisedCells])
            Draw3D(w, cell, LooksSunken(&looks[kLmLookSunkenCells], selected));
        XiRect text_area{cell.top, cell.left + lm->margin, cell.bottom, cell.right - lm->margin};
        bool text_shown = true;
        // A button that shows only with the focus is left out of the other rows.
        const uint32_t kind = lm_cell_button(lm, r, c);
        if (kind != 3)
            text_shown = DrawCellIcon(lm, r, c, cell, area, selected, &text_area);
        // The cell's own justification replaces the column's.
        uint32_t attrib = lm->columns[c].attrib;
        if (look.attrib & (0x10 | 0x10000))
            attrib = (attrib & ~(0x10u | 0x10000u)) | (look.attrib & (0x10 | 0x10000));
        if (kind) {
            const XiRect button = LmCellButtonRect(lm, r, c, kind);
            DrawCellButton(lm, button, PressedHere(lm, r, c));
            if (kind == 1)
                text_area.left = button.right + lm->margin;
            else if (kind == 2)
                text_area.right = button.left - lm->margin;
            else { // the whole cell is a button: its text stands in the middle
                text_area = XiRect{button.top + 2, button.left + 2, button.bottom - 2, button.right - 2};
                attrib = (attrib & ~0x10u) | 0x10000u;
            }
            XinWindowClipSet(w, &area);
        }
        if (!text_shown)
            continue; // the icon fills the cell
        const XiFontImp* own = look.font ? lm->cell_fonts[look.font - 1].Get() : nullptr;
        if (lm->columns[c].settings.multi_line && kind != 3) {
            WrappedText(lm, r, c, text_area, area, attrib, fore);
            continue;
        }
        if (kind != 3)
            text_area = PlacedVertically(lm->columns[c].settings, text_area, FontHeight(lm, own));
        const int32_t n = ShownText(row.texts ? row.texts[c] : nullptr, attrib, shown);
        Text(lm, text_area, shown, n, attrib, kind == 3 ? lm->fore_color : fore, own);
    }
    XinWindowClipSet(w, &clip);
    if (!lm->no_horizontal_rules)
        Line(w, lm->line_color, bottom, lm->left, bottom, lm->right);
}

int32_t FrameRight(const LM_RECORD* lm) {
    return std::min(lm->right, lm->pix_width ? lm->left + lm->pix_width + 2 : lm->right) - 1;
}

bool RowShown(const LM_RECORD* lm, int32_t r) {
    return lm->first >= 0 && r >= lm->first && r <= lm->last;
}

// Two lines above and two below a shown row, in the row frame's colour.
void DrawRowFrame(LM lm, int32_t r) {
    const int32_t top = lm->rows_rect.top + lm->rows[r].top;
    const int32_t bottom = top + lm->rows[r].height;
    for (int32_t y : {bottom - 1, bottom - 2, top - 1, top})
        Line(lm->window, lm->row_frame_color, y, lm->left, y, FrameRight(lm));
}

// The current record's row is framed while the focus is elsewhere.
void DrawCurrentRowFrame(LM lm) {
    if (!lm->frame_current_row || lm->has_focus || !lm->current_record)
        return;
    const int32_t r = lm_get_row_of_rec(lm, lm->current_record);
    if (r >= 0 && RowShown(lm, r))
        DrawRowFrame(lm, r);
}

// The marks of the focus over the rows: the focus column's frame, the focus
// row's frame and the focus cell's frame.
void DrawFocusMarks(LM lm, int32_t rows_bottom) {
    if (!lm->has_focus || !LmRowOk(lm, lm->focus_row) || !LmColumnOk(lm, lm->focus_column))
        return;
    XinWindow* w = lm->window;
    const int32_t r = lm->focus_row;
    const int32_t c = lm->focus_column;
    const bool row_shown = RowShown(lm, r);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, r, c, false, true);
    if (lm->frame_focus_column && !ScrolledOut(lm, c)) {
        const int32_t bottom = std::min(lm->bottom, rows_bottom);
        for (int32_t x : {cell.left - 1, cell.left, cell.right - 1, cell.right})
            Line(w, lm->column_frame_color, lm->top, x, bottom, x);
    }
    if (!row_shown)
        return;
    const int32_t top = lm->rows_rect.top + lm->rows[r].top;
    const int32_t bottom = top + lm->rows[r].height;
    if (lm->row_frame)
        DrawRowFrame(lm, r);
    if ((lm->columns[c].attrib & kLmColumnFrameFocus) && !ScrolledOut(lm, c)) {
        XiDrawPen pen;
        pen.Set(lm->fore_color, kXiPenSolid, 1);
        XiDrawBrush brush;
        brush.pattern = kXiBrushHollow;
        XinWindowPenSet(w, &pen);
        XinWindowBrushSet(w, &brush);
        const XiRect frame{top, cell.left, std::max(top, bottom - 1), cell.right + 1};
        XinWindowRectDraw(w, &frame);
    }
}

} // namespace

void lm_draw_list(LM lm, const XiRect* update) {
    if (!lm || !lm->window || !(lm->attrib & kLmListVisible))
        return;
    const XiRect list{lm->top, lm->left, lm->bottom, lm->right};
    const XiRect clip = update ? Meet(*update, list) : list;
    if (clip.top >= clip.bottom || clip.left >= clip.right)
        return;
    // Cells the list has no text for are asked of the owner before anything is drawn: the owner may
    // even delete the list.
    for (int32_t r = lm->first; r >= 0 && r <= lm->last; ++r) {
        for (int32_t c = 0; lm->rows[r].texts && c < lm->nbr_columns; ++c) {
            if (!lm->rows[r].texts[c] && !LmRequestCell(lm, r, c))
                return;
        }
    }
    XinWindow* w = lm->window;
    XiDrawTools tools;
    XinWindowDrawToolsSet(w, XinDrawToolsNormalGet(&tools));
    XinWindowDrawModeSet(w, kXiDrawModeCopy);
    XinWindowClipSet(w, &clip);
    Frame(w, list);
    Frame(w, XiRect{list.top + 1, list.left + 1, list.bottom - 1, list.right - 1});
    if (!lm->no_heading) {
        DrawHeadings(lm, clip);
        Line(w, 0, lm->rows_top - 2, lm->left, lm->rows_top - 2, lm->right);
        Line(w, 0, lm->rows_top - 1, lm->left, lm->rows_top - 1, lm->right);
    }
    const XiRect rows_clip = Meet(clip, lm->rows_rect);
    XinWindowClipSet(w, &rows_clip);
    int32_t rows_bottom = lm->rows_rect.top;
    for (int32_t r = lm->first; r >= 0 && r <= lm->last; ++r) {
        const int32_t top = lm->rows_rect.top + lm->rows[r].top;
        rows_bottom = top + lm->rows[r].height;
        if (top < rows_clip.bottom && rows_bottom > rows_clip.top)
            DrawRow(lm, r, rows_clip);
    }
    if (lm->first >= 0)
        DrawColumnRules(lm, rows_clip, lm->rows_rect.top + lm->rows[lm->first].top, rows_bottom);
    if (rows_bottom < lm->rows_rect.bottom)
        Fill(w, XiRect{rows_bottom, lm->rows_rect.left, lm->rows_rect.bottom, lm->rows_rect.right},
             lm->fill_color);
    XinWindowClipSet(w, &rows_clip);
    DrawFocusMarks(lm, rows_bottom);
    DrawCurrentRowFrame(lm);
    DrawDropBar(lm, clip);
    XinWindowClipSet(w, nullptr);
    LmDrawFocusEditor(lm);
}
