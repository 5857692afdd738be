// Horizontal scrolling of the columns right of the fixed ones, and the two
// column gestures of the mouse: moving a column by its heading and resizing
// it by its heading's right border. Their outlines are drawn in not-xor mode,
// so drawing one a second time takes it away.

#include <algorithm>
#include <cassert>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/drawing.h"
#include "xin/event.h"
#include "xin/geometry.h"

namespace {

// A heading dropped this far beyond the heading band deletes its column.
constexpr int32_t kDropOutDistance = 8;
// The narrowest a column without a minimum can be dragged to.
constexpr int32_t kLeastWidth = 16;
// Past this many scrollable pixels the scroll bar counts in quarters.
constexpr int32_t kHScrollScaleLimit = 32000;

int32_t Spacing(const LM_RECORD* lm) {
    return 2 * lm->margin + 1;
}

bool HasScrollable(const LM_RECORD* lm) {
    return lm->fixed_columns < lm->nbr_columns;
}

int32_t CalcLastColumn(const LM_RECORD* lm) {
    if (!lm->pix_width)
        return lm->nbr_columns - 1;
    int32_t last = lm->first_hscroll_column;
    while (last + 1 < lm->nbr_columns) {
        const LmColumnRec& c = lm->columns[last + 1];
        if (c.x - lm->hscroll_offset + c.width >= lm->pix_width)
            break;
        ++last;
    }
    return std::min(last, lm->nbr_columns - 1);
}

void SendFirstColumn(LM lm) {
    LmEvent e{};
    e.type = kLmEvHScroll;
    e.row = -1;
    e.column = -1;
    e.words[kLmWordFirstColumn] = static_cast<uint32_t>(lm->first_hscroll_column);
    e.words[kLmWordJoinsFixed] = 1;
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmSend(lm, &e);
}

void Pen(XinWindow* w, uint32_t color, int32_t pattern) {
    XiDrawPen pen;
    pen.Set(color, pattern, 1);
    XinWindowPenSet(w, &pen);
}

// The dragged heading's rectangle at the pointer.
XiRect OutlineRect(const LM_RECORD* lm, int32_t v, int32_t h) {
    XiRect r{};
    lm_get_cell_rect(&r, const_cast<LM>(lm), -1, lm->drag_column, false, true);
    r.top = lm->heading_top + 2 + (v - lm->drag_start_v);
    r.bottom = lm->heading_bottom + (v - lm->drag_start_v);
    r.left += h - lm->drag_start_h;
    r.right += h - lm->drag_start_h;
    return r;
}

// The window x of the gap before column `gap` (after the last column at the end).
int32_t GapX(const LM_RECORD* lm, int32_t gap) {
    if (gap < lm->nbr_columns)
        return LmColumnLeft(lm, gap);
    const int32_t last = lm->nbr_columns - 1;
    return LmColumnLeft(lm, last) + lm->columns[last].width + 2 * lm->margin + 1;
}

void DrawOutline(LM lm, bool with_marker) {
    XinWindow* w = lm->window;
    if (!w)
        return;
    XinWindowDrawModeSet(w, kXiDrawModeNotXor);
    Pen(w, 0, kXiPenDashed);
    XiDrawBrush brush;
    brush.pattern = kXiBrushHollow;
    XinWindowBrushSet(w, &brush);
    const XiRect r = OutlineRect(lm, lm->drag_v, lm->drag_h);
    XinWindowRectDraw(w, &r);
    if (with_marker && lm->drag_target >= 0 && lm->drag_target_valid) {
        XiDrawPen none;
        none.pattern = kXiPenHollow;
        XinWindowPenSet(w, &none);
        XiDrawBrush solid;
        solid.Set(0, kXiBrushSolid);
        XinWindowBrushSet(w, &solid);
        const int32_t x = GapX(lm, lm->drag_target) - 2;
        const XiRect bar{lm->top, x, std::min(lm->bottom, lm->rows_rect.bottom), x + 3};
        XinWindowRectDraw(w, &bar);
    }
    XinWindowDrawModeSet(w, kXiDrawModeCopy);
}

// The nearest column gap to h and its keep-out flag; whether the outline at
// the pointer lies in the heading band.
bool ColumnTarget(const LM_RECORD* lm, int32_t v, int32_t h, int32_t* gap, uint16_t* keep_out) {
    int32_t best = -1;
    int32_t best_distance = 0;
    for (int32_t i = 0; i < lm->nbr_columns; ++i) {
        if (i >= lm->fixed_columns && i < lm->first_hscroll_column)
            continue; // scrolled out
        const int32_t before = LmColumnLeft(lm, i);
        const int32_t after = before + lm->columns[i].width + 2 * lm->margin;
        const int32_t db = std::abs(h - before);
        const int32_t da = std::abs(h - after);
        if (best < 0 || db < best_distance) {
            best = i;
            best_distance = db;
        }
        if (da < best_distance) {
            best = i + 1;
            best_distance = da;
        }
    }
    *gap = best;
    *keep_out = best == lm->fixed_columns && best < lm->nbr_columns && h >= LmColumnLeft(lm, best);
    const XiRect r = OutlineRect(lm, v, h);
    return r.bottom >= lm->heading_top && r.top <= lm->rows_top;
}

// Moves the column record from `from` to `to` (an index after the removal),
// carrying the cells of every cached row along.
void MoveColumnRecord(LM lm, int32_t from, int32_t to) {
    const auto rotate = [&](auto* array) {
        if (!array)
            return;
        if (from < to)
            std::rotate(array + from, array + from + 1, array + to + 1);
        else
            std::rotate(array + to, array + from, array + from + 1);
    };
    rotate(lm->columns);
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        rotate(lm->rows[r].texts);
        rotate(lm->rows[r].cell_words);
        rotate(lm->rows[r].cells);
        rotate(lm->rows[r].extras);
    }
    // Every column index kept beside the records moves with its column.
    const auto follow = [&](int32_t c) {
        if (c == from)
            return to;
        if (from < to && c > from && c <= to)
            return c - 1;
        if (to < from && c >= to && c < from)
            return c + 1;
        return c;
    };
    if (lm->has_focus)
        lm->focus_column = follow(lm->focus_column);
    if (lm->anchor_column >= 0)
        lm->anchor_column = follow(lm->anchor_column);
}

int32_t ResizeLimit(const LM_RECORD* lm, int32_t h) {
    const int32_t c = lm->resize_column;
    const LmColumnRec& col = lm->columns[c];
    const int32_t base = LmColumnLeft(lm, c) + lm->margin;
    h = std::max(h, base + (col.min_width > 0 ? col.min_width : kLeastWidth));
    if (lm->pix_width && c >= lm->fixed_columns)
        h = std::min(h, lm->left + lm->pix_width + 2 - 2);
    if (col.max_width > 0)
        h = std::min(h, base + col.max_width + 2);
    return h;
}

void DrawResizeLine(LM lm, int32_t h) {
    XinWindow* w = lm->window;
    if (!w)
        return;
    XinWindowDrawModeSet(w, kXiDrawModeNotXor);
    Pen(w, 0, kXiPenDashed);
    const XiPoint from{lm->heading_top, h};
    const XiPoint to{lm->rows_rect.bottom, h};
    XinWindowMoveTo(w, &from);
    XinWindowLineTo(w, &to);
    XinWindowDrawModeSet(w, kXiDrawModeCopy);
}

} // namespace

void LmHScrollRecalc(LM lm) {
    if (!HasScrollable(lm)) {
        lm->first_hscroll_column = lm->fixed_columns;
        lm->hscroll_offset = 0;
        lm->last_hscroll_column = lm->nbr_columns - 1;
    } else {
        lm->first_hscroll_column =
            std::clamp(lm->first_hscroll_column, lm->fixed_columns, lm->nbr_columns - 1);
        lm->hscroll_offset = lm->columns[lm->first_hscroll_column].x - lm->columns[lm->fixed_columns].x;
        lm->last_hscroll_column = CalcLastColumn(lm);
    }
    int32_t total = 0;
    for (int32_t i = lm->fixed_columns; i < lm->nbr_columns; ++i)
        total += lm->columns[i].width + Spacing(lm);
    lm->hscroll_scale = total > kHScrollScaleLimit ? 4 : 1;
}

int32_t lm_page_start(LM lm, int32_t column) {
    if (!lm)
        return 0;
    int32_t room = lm->pix_width + lm->margin + 1;
    for (int32_t i = 0; i < lm->fixed_columns; ++i)
        room -= lm->columns[i].width + Spacing(lm);
    for (int32_t j = std::min(column, lm->nbr_columns) - 1; j >= lm->fixed_columns; --j) {
        room -= lm->columns[j].width + Spacing(lm);
        if (room < 1)
            return j + 1;
    }
    return lm->fixed_columns;
}

void lm_hscroll_to(LM lm, int32_t column) {
    if (!lm || !HasScrollable(lm))
        return;
    const int32_t old_offset = lm->hscroll_offset;
    lm->first_hscroll_column = column;
    LmHScrollRecalc(lm);
    if (lm->hscroll_offset != old_offset && (lm->attrib & kLmListVisible) && lm->window) {
        const XiRect area{lm->top + 2, LmScrollAreaLeft(lm), lm->bottom - 2,
                          lm->pix_width ? lm->left + lm->pix_width + 2 : lm->right - 2};
        LmInvalidate(lm, area);
    }
    LmHeadingsMoved(lm);
}

void lm_hscroll(LM lm, int32_t code, int32_t percent) {
    if (!lm || !HasScrollable(lm))
        return;
    const int32_t fixed = lm->fixed_columns;
    const int32_t old_first = lm->first_hscroll_column;
    const int32_t s = lm_page_start(lm, lm->nbr_columns);
    const int32_t l = std::min(lm->last_hscroll_column, lm->nbr_columns - 1);
    int32_t f = 0;
    switch (code) {
    case 1001:
        f = lm_page_start(lm, lm->first_hscroll_column);
        break;
    case 1002:
        f = std::min(l + 1, s);
        break;
    case 1003:
        f = s == 0 ? s : fixed + percent * (s - fixed) / 100;
        break;
    default:
        f = lm->first_hscroll_column + code;
        f = code < 1 ? std::max(f, fixed) : std::min(f, s);
        break;
    }
    f = std::clamp(f, fixed, lm->nbr_columns - 1);
    // The focus editor follows its cell to its new place (or waits while its column is out of view).
    LmFocusPark(lm);
    lm_hscroll_to(lm, f);
    LmFocusRestore(lm);
    if (lm->first_hscroll_column != old_first)
        SendFirstColumn(lm);
}

void lm_get_hscroll_columns(LM lm, int32_t* first, int32_t* last) {
    if (first)
        *first = lm ? lm->first_hscroll_column : 0;
    if (last)
        *last = lm ? lm->last_hscroll_column : 0;
}

int32_t lm_hscroll_offset(LM lm) {
    return lm ? lm->hscroll_offset : 0;
}

void lm_hscroll_state(LM lm, LmHScrollState* out) {
    *out = LmHScrollState{0, 0, 0, 1};
    if (!lm || !lm->pix_width || lm->nbr_columns == 0)
        return;
    int32_t total = 0;
    int32_t fixed_width = 0;
    for (int32_t i = 0; i < lm->nbr_columns; ++i)
        (i < lm->fixed_columns ? fixed_width : total) += lm->columns[i].width + Spacing(lm);
    int32_t page = std::min(lm->pix_width - fixed_width - 2, total);
    if (page < 1)
        page = 0;
    const int32_t scale = total > kHScrollScaleLimit ? 4 : 1;
    total /= scale;
    page /= scale;
    out->total = total;
    out->page = page;
    out->scale = scale;
    out->position = std::min(lm->hscroll_offset / scale, std::max(total - page, 0));
}

bool lm_resize_hit(LM lm, int32_t v, int32_t h, int32_t* column) {
    *column = -1;
    if (!lm || lm->no_heading || v <= lm->heading_top || v >= lm->rows_top || h < 0)
        return false;
    if (lm->pix_width && h > lm->left + lm->pix_width + 4)
        return false;
    const int32_t p = lm->margin;
    for (int32_t i = 0; i < lm->nbr_columns; ++i) {
        if (i >= lm->fixed_columns && i < lm->first_hscroll_column)
            continue;
        const int32_t x = LmColumnLeft(lm, i);
        const int32_t end = x + p + lm->columns[i].width;
        if (h >= end && h < end + 1 + 2 * p) {
            *column = i;
            return true;
        }
    }
    return false;
}

void LmColumnMoveEvent(LM lm, const XinEvent* ev) {
    assert(ev != nullptr);
    const int32_t v = ev->v.mouse.v;
    const int32_t h = ev->v.mouse.h;
    switch (ev->type) {
    case XinEventMouseDown:
    case XinEventMouseDouble:
        lm->drag_h = lm->drag_start_h = h;
        lm->drag_v = lm->drag_start_v = v;
        lm->drag_target = -1;
        lm->drag_target_keep = 0;
        lm->drag_target_valid = 1;
        DrawOutline(lm, false);
        return;
    case XinEventMouseMove: {
        if (h == lm->drag_h && v == lm->drag_v)
            return;
        DrawOutline(lm, true); // takes the old outline and marker away
        int32_t gap = -1;
        uint16_t keep = 0;
        lm->drag_target_valid = ColumnTarget(lm, v, h, &gap, &keep);
        lm->drag_target = gap;
        lm->drag_target_keep = keep;
        lm->drag_h = h;
        lm->drag_v = v;
        DrawOutline(lm, true);
        return;
    }
    case XinEventMouseUp:
        break;
    default:
        return;
    }
    DrawOutline(lm, lm->drag_target >= 0);
    lm->column_move_active = 0;
    const int32_t c = lm->drag_column;
    if (!LmColumnOk(lm, c))
        return;
    const XiRect outline = OutlineRect(lm, v, h);
    if (lm->drop_columns_out && (outline.bottom < lm->heading_top - kDropOutDistance ||
                                 outline.top > lm->rows_top + kDropOutDistance)) {
        LmEvent e{};
        e.type = kLmEvColumnDelete;
        e.row = -1;
        e.column = c;
        if (!LmSend(lm, &e) || e.words[kLmWordRefused])
            return;
        if (LmServicesGet().delete_column)
            LmServicesGet().delete_column(lm->owner, c);
        else
            lm_delete_column(lm, c);
        return;
    }
    if (!(v > lm->heading_top && v < lm->rows_top && h >= lm->left))
        return;
    int32_t t = -1;
    uint16_t keep = 0;
    ColumnTarget(lm, v, h, &t, &keep);
    if (t < 0 || ((t == c || t == c + 1) && t != lm->fixed_columns))
        return; // its own gaps
    if (t > c)
        --t;
    if (lm->fixed_columns == 1 && c == 0)
        return; // the only fixed column stays
    if (t == c && c < lm->fixed_columns && !keep)
        return;
    LmEvent e{};
    e.type = kLmEvColumnMove;
    e.row = -1;
    e.column = c;
    e.words[kLmWordToColumn] = static_cast<uint32_t>(t);
    e.words[kLmWordJoinsFixed] = !keep && t <= lm->fixed_columns;
    if (!LmSend(lm, &e) || e.words[kLmWordRefused])
        return;
    if (LmServicesGet().move_column)
        LmServicesGet().move_column(lm->owner, c, t);
    if (!LmLive(lm))
        return;
    MoveColumnRecord(lm, c, t);
    // The fixed zone without the column, then with it where it went.
    const int32_t zone = lm->fixed_columns - (c < lm->fixed_columns ? 1 : 0);
    if (t < zone || (t == zone && !keep))
        lm->fixed_columns = zone + 1;
    else
        lm->fixed_columns = zone;
    lm_set_column_width(lm, t, lm->columns[t].width); // places the columns again
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, lm->right});
}

void LmColumnResizeEvent(LM lm, const XinEvent* ev) {
    assert(ev != nullptr);
    switch (ev->type) {
    case XinEventMouseDown:
    case XinEventMouseDouble:
        lm->drag_h = ResizeLimit(lm, ev->v.mouse.h);
        DrawResizeLine(lm, lm->drag_h);
        return;
    case XinEventMouseMove:
        DrawResizeLine(lm, lm->drag_h);
        lm->drag_h = ResizeLimit(lm, ev->v.mouse.h);
        DrawResizeLine(lm, lm->drag_h);
        return;
    case XinEventMouseUp:
        break;
    default:
        return;
    }
    DrawResizeLine(lm, lm->drag_h);
    lm->column_resize_active = 0;
    const int32_t c = lm->resize_column;
    const int32_t edge = ResizeLimit(lm, ev->v.mouse.h);
    // The width follows the pointer: the text area ends where the border was let go.
    const int32_t width = edge - (LmColumnLeft(lm, c) + lm->margin);
    LmEvent e{};
    e.type = kLmEvColumnResize;
    e.row = -1;
    e.column = c;
    e.words[kLmWordWidthValue] =
        static_cast<uint32_t>(lm->char_width > 0 ? width / lm->char_width * 8 : width);
    e.words[kLmWordPixels] = static_cast<uint32_t>(width);
    if (!LmSend(lm, &e) || e.words[kLmWordRefused])
        return;
    if (LmServicesGet().set_column_width)
        LmServicesGet().set_column_width(lm->owner, c, width);
    if (!LmLive(lm))
        return;
    lm_set_column_width(lm, c, width);
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, lm->right + width});
}

void lm_move_column(LM lm, int32_t from, int32_t to) {
    if (!LmColumnOk(lm, from) || !LmColumnOk(lm, to) || from == to)
        return;
    MoveColumnRecord(lm, from, to);
    lm_set_column_width(lm, to, lm->columns[to].width); // places the columns again
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, lm->right});
}
