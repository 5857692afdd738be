// The list's handling of native events: the mouse (selection of rows,
// columns and rectangles of cells, focus moves into cells, the column
// gestures), keys, paint and drag and drop. One mouse gesture runs at a time,
// from a mouse-down to its mouse-up. Every owner callback may delete the
// list; each step checks and stops at once when it went.

#include <algorithm>
#include <cstdlib>

#include "xi/list/list_record.h"
#include "xin/drawing.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/window_ops.h"

namespace {

// A move this far from the mouse-down turns a click into a drag.
constexpr int32_t kDragDistance = 5;
// The scroll-and-repeat of a click on the partly shown bottom row runs once.
bool g_repeating = false;

enum Cursor : int32_t { kArrow = 0, kText = 1, kResize = 2, kMovable = 3, kRange = 4, kPlain = 5 };

struct Hit {
    int32_t kind = 0; // 0 nothing, 1 a heading or a cell
    int32_t row = -1, column = -1;
    bool cut = false; // on the partly shown bottom row
};

bool Usable(const LM_RECORD* lm) {
    return (lm->attrib & kLmEnabled) && (lm->attrib & kLmListVisible);
}

Hit HitAt(const LM_RECORD* lm, int32_t v, int32_t h) {
    Hit hit;
    hit.kind = lm_hit_test(const_cast<LM>(lm), v, h, &hit.row, &hit.column, &hit.cut);
    // A cell of a list or a column that takes no input is nothing to the mouse.
    if (hit.kind && hit.row >= 0 && (!Usable(lm) || !(lm->columns[hit.column].attrib & kLmEnabled)))
        hit.kind = 0;
    return hit;
}

void Trap(LM lm) {
    if (LmServicesGet().trap_mouse)
        LmServicesGet().trap_mouse(lm->owner);
    if (lm->window)
        XinWindowMouseTrap(lm->window, 1);
}

// The list object takes the interface's focus; false when the list went away.
bool TakeFocus(LM lm) {
    if (LmServicesGet().take_focus)
        LmServicesGet().take_focus(lm->owner);
    return LmLive(lm);
}

// --- dragging rows ------------------------------------------------------------

// Counts the moves of a row drag just beyond the list's top or bottom, so
// that standing there scrolls at every eighth (farther out at once).
int32_t g_row_drag_count = 0;
constexpr int32_t kRowDragScrollEvery = 8;
constexpr int32_t kRowDragNear = 50;

// The dragged row's outline in not-xor mode: drawing it again takes it away.
XinWindow* DragWindow(const LM_RECORD* lm) {
    return lm->drag_window ? lm->drag_window : lm->window;
}

void DrawRowOutline(LM lm) {
    XinWindow* w = DragWindow(lm);
    if (!w)
        return;
    XinWindowDrawModeSet(w, kXiDrawModeNotXor);
    XiDrawPen pen;
    pen.Set(0, kXiPenDashed, 1);
    XinWindowPenSet(w, &pen);
    XiDrawBrush brush;
    brush.pattern = kXiBrushHollow;
    XinWindowBrushSet(w, &brush);
    const int32_t width = lm->right - lm->left;
    const XiRect r{lm->drag_v, lm->drag_h, lm->drag_v + lm->drag_row_height, lm->drag_h + width};
    XinWindowRectDraw(w, &r);
    XinWindowDrawModeSet(w, kXiDrawModeCopy);
}

// With drop_scroll, a pointer above the rows or below them scrolls the list
// by a row; false when the list went away.
bool RowDragScroll(LM lm, int32_t v, bool* scrolled) {
    *scrolled = false;
    const int32_t beyond = v > lm->rows_rect.bottom ? v - lm->rows_rect.bottom
                           : v < lm->rows_top       ? lm->rows_top - v
                                                    : 0;
    if (!lm->drop_scroll || beyond == 0) {
        g_row_drag_count = 0;
        return true;
    }
    if (beyond <= kRowDragNear && ++g_row_drag_count < kRowDragScrollEvery)
        return true;
    g_row_drag_count = 0;
    DrawRowOutline(lm);
    const int32_t top = lm->first >= 0 ? lm->rows[lm->first].record : 0;
    LmScrollRequest request{};
    request.lm = lm;
    request.lines = v > lm->rows_rect.bottom ? 1 : -1;
    if (!lm_scroll(&request))
        return false;
    *scrolled = lm->first >= 0 && lm->rows[lm->first].record != top;
    if (*scrolled && (lm->attrib & kLmListVisible))
        LmInvalidate(lm, lm->rows_rect);
    DrawRowOutline(lm);
    return true;
}

// The window the pointer is over during a row drag takes the mouse; the
// outline moves there (the point turned into its coordinates). Until the
// drag ends, the events come in that window's coordinates.
void TakeOverDragWindow(LM lm, XinWindow* other, int32_t v, int32_t h) {
    DrawRowOutline(lm);
    XinWindowMouseRelease();
    XinWindowMouseTrap(other, 0);
    XinWindowBringToTop(other);
    XinWindowUpdate(other);
    lm->drag_window = other;
    lm->drag_v = v;
    lm->drag_h = h;
    DrawRowOutline(lm);
}

void RowDragStep(LM lm, int32_t v, int32_t h) {
    if (XinWindow* other = LmDragWindowAt(DragWindow(lm), &v, &h)) {
        TakeOverDragWindow(lm, other, v, h);
        return;
    }
    bool scrolled = false;
    if (DragWindow(lm) == lm->window && !RowDragScroll(lm, v, &scrolled))
        return;
    if (v == lm->drag_v && h == lm->drag_h)
        return;
    DrawRowOutline(lm);
    lm->drag_v = v;
    lm->drag_h = h;
    DrawRowOutline(lm);
}

bool InRect(const XiRect& r, int32_t v, int32_t h) {
    return v >= r.top && v < r.bottom && h >= r.left && h < r.right;
}

// The shown row of the drop list under v: its rows from the one above the
// first shown to the last shown, the bottom pixel of a row belonging to the
// next; -1 when none.
int32_t DropRowAt(const LM_RECORD* lm, int32_t v) {
    if (lm->first < 0)
        return -1;
    const int32_t y = v - lm->rows_rect.top;
    for (int32_t r = std::max(0, lm->first - 1); r <= lm->last; ++r) {
        const LmRowRec& row = lm->rows[r];
        if (row.top >= 0 && row.top <= y && y < row.top + row.height)
            return r;
    }
    return -1;
}

// The end of a row drag: the rows go to the list under the pointer, in
// the window under it (this list when there is none), and this list's owner
// hears of it. The point comes in the coordinates of the window that had
// the mouse.
void RowDrop(LM lm, const XinEvent* ev, XinWindow* window) {
    int32_t v = ev->v.mouse.v;
    int32_t h = ev->v.mouse.h;
    if (XinWindow* other = LmDragWindowAt(window, &v, &h))
        window = other;
    LM target = LmDropListAt(window, v, h);
    if (!target) {
        target = lm;
        if (window != lm->window) {
            XinPoint p{v, h};
            XinWindowPointsTranslate(window, lm->window, &p, 1);
            v = p.vertical;
            h = p.horizontal;
        }
    }
    int32_t row = -1;
    bool below = false;
    if (InRect(LmRowDropRect(target), v, h)) {
        if (v <= target->rows_top)
            return; // on a heading band: nothing is dropped
        row = DropRowAt(target, v);
    } else if (InRect(LmRowBelowRect(target), v, h)) {
        below = true;
    } else {
        return; // outside any list
    }
    int32_t column = -1;
    for (int32_t c = 0; c < target->nbr_columns; ++c) {
        const int32_t left = LmColumnLeft(target, c);
        if (h >= left && h < left + target->columns[c].width + 2 * target->margin)
            column = c;
    }
    LmEvent e{};
    e.type = kLmEvDrop;
    e.row = row >= 0 ? row : 0;
    e.column = std::max(column, 0);
    e.words[kLmWordDropRecord] = row >= 0 ? static_cast<uint32_t>(target->rows[row].record) : 0;
    e.words[kLmWordDropSource] = static_cast<uint32_t>(lm->down_record);
    e.words[kLmWordShift] = ev->v.mouse.shift;
    e.words[kLmWordControl] = ev->v.mouse.control;
    e.words[kLmWordNotOnRow] = row < 0 && !below;
    e.words[kLmWordBelowRows] = below;
    e.words[kLmWordDropList] = reinterpret_cast<uintptr_t>(target);
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmSend(lm, &e);
}

void CaptureMouse(LM lm, bool on) {
    if (LmServicesGet().capture_mouse)
        LmServicesGet().capture_mouse(lm->owner, on);
}

void InvalidateHeading(LM lm, int32_t column) {
    XiRect r{};
    lm_get_rect(lm, kLmHeading, column, &r);
    LmInvalidate(lm, r);
}

bool Send(LM lm, int32_t type, int32_t row, int32_t column, const XinEvent* ev, uint16_t* refused = nullptr) {
    LmEvent e{};
    e.type = type;
    e.row = row;
    e.column = column;
    if (type == kLmEvFocusCell)
        e.reason = 3;
    if (ev) {
        e.words[kLmWordShift] = ev->v.mouse.shift;
        e.words[kLmWordControl] = ev->v.mouse.control;
    }
    if (!LmSend(lm, &e))
        return false;
    if (refused)
        *refused = e.words[kLmWordRefused] != 0;
    return true;
}

// --- cell buttons ---------------------------------------------------------------

void InvalidateCellButton(LM lm) {
    if (LmRowOk(lm, lm->cell_button_row) && LmColumnOk(lm, lm->cell_button_column)) {
        const uint32_t kind = lm_cell_button(lm, lm->cell_button_row, lm->cell_button_column);
        LmInvalidate(lm, LmCellButtonRect(lm, lm->cell_button_row, lm->cell_button_column, kind));
    }
}

bool OnHeldButton(const LM_RECORD* lm, int32_t v, int32_t h) {
    const Hit hit = HitAt(lm, v, h);
    return hit.kind == kLmHitButton && hit.row == lm->cell_button_row && hit.column == lm->cell_button_column;
}

// A press on a cell's button holds it (drawn pressed) until the mouse-up.
void CellButtonDown(LM lm, const Hit& hit) {
    lm->cell_button_active = 1;
    lm->cell_button_down = 1;
    lm->cell_button_row = hit.row;
    lm->cell_button_column = hit.column;
    Trap(lm);
    InvalidateCellButton(lm);
}

// The held button shows pressed while the pointer is on it.
void CellButtonMove(LM lm, int32_t v, int32_t h) {
    const uint16_t down = OnHeldButton(lm, v, h) ? 1 : 0;
    if (down != lm->cell_button_down) {
        lm->cell_button_down = down;
        InvalidateCellButton(lm);
    }
}

// Released on the button it went down on, the button was pressed (event 6).
void CellButtonUp(LM lm, const XinEvent* ev) {
    const bool on = OnHeldButton(lm, ev->v.mouse.v, ev->v.mouse.h);
    lm->cell_button_active = 0;
    lm->cell_button_down = 0;
    InvalidateCellButton(lm);
    XinWindowMouseRelease();
    if (on)
        Send(lm, kLmEvButton, lm->cell_button_row, lm->cell_button_column, ev);
}

bool SendSelect(LM lm, int32_t row, int32_t column, bool on, bool double_click, const XinEvent* ev,
                bool* refused) {
    LmEvent e{};
    e.type = kLmEvSelect;
    e.row = row;
    e.column = column;
    e.words[kLmWordSelected] = on;
    e.words[kLmWordDouble] = double_click;
    e.words[kLmWordShift] = ev ? ev->v.mouse.shift : 0;
    e.words[kLmWordControl] = ev ? ev->v.mouse.control : 0;
    e.words[kLmWordComplete] = 1;
    if (!LmSend(lm, &e))
        return false;
    *refused = e.words[kLmWordRefused] != 0;
    return true;
}

void SetColumnSelected(LM lm, int32_t column, bool on) {
    const uint32_t a = lm_get_attrib(lm, kLmColumn, column, 0);
    lm_set_attrib(lm, kLmColumn, column, 0, on ? a | kLmSelected : a & ~kLmSelected, 0);
}

// Makes the column the only selected one and the anchor; false when the list went away.
bool SelectOnlyColumn(LM lm, int32_t column) {
    lm_selection_clear(lm);
    lm->selection_kind = kLmKindColumns;
    SetColumnSelected(lm, column, true);
    lm->anchor_column = column;
    return TakeFocus(lm);
}

// A click on a selectable heading. False when the list went away.
bool HeadingSelect(LM lm, int32_t column, const XinEvent* ev) {
    const bool double_click = ev->type == XinEventMouseDouble;
    const bool was = lm->columns[column].attrib & kLmSelected;
    const bool on = double_click && !lm->move_columns ? true : !was;
    if (lm->selection_kind == kLmKindPlain) {
        bool refused = false;
        if (!SendSelect(lm, kLmNone, column, on, double_click, ev, &refused))
            return false;
        if (!refused && LmColumnOk(lm, column))
            SetColumnSelected(lm, column, on);
        return true;
    }
    const bool shift = ev->v.mouse.shift;
    const bool control = ev->v.mouse.control;
    if (!shift && !control) {
        if (!was) {
            lm->anchor_column = column;
            lm->column_click_pending = 1;
            Trap(lm);
            return true;
        }
        return SelectOnlyColumn(lm, column);
    }
    if (control && !shift) {
        lm->anchor_column = column;
        lm->column_click_pending = 1;
        Trap(lm);
        return true;
    }
    if (!control) {
        if (lm->selection_kind != kLmKindColumns)
            lm->anchor_column = -1;
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindColumns;
    }
    const int32_t from = lm->anchor_column >= 0 ? lm->anchor_column : 0;
    for (int32_t c = std::min(from, column); c <= std::max(from, column); ++c)
        SetColumnSelected(lm, c, true);
    return TakeFocus(lm);
}

void StartColumnSelect(LM lm, int32_t column, const XinEvent* ev) {
    lm->column_select_active = 1;
    lm->drag_column = column;
    lm->down_v = ev->v.mouse.v;
    lm->down_h = ev->v.mouse.h;
    lm->columns[column].heading_pressed = 1;
    InvalidateHeading(lm, column);
    Trap(lm);
}

void StartColumnMove(LM lm, int32_t column, const XinEvent* ev) {
    if (LmServicesGet().trap_mouse)
        LmServicesGet().trap_mouse(lm->owner);
    lm->column_move_active = 1;
    lm->drag_column = column;
    if (lm->window)
        XinWindowMouseTrap(lm->window, 1);
    LmColumnMoveEvent(lm, ev);
}

// A press on the cut bottom row scrolls it into view and repeats the press
// on it; 1 once done, 0 while a repeat runs.
int32_t CutRowDown(void* itf, LM lm, XinEvent* ev) {
    if (g_repeating)
        return 0;
    LmScrollRequest request{};
    request.lm = lm;
    request.lines = 1;
    if (!lm_scroll(&request))
        return 1;
    if (lm->attrib & kLmListVisible)
        LmInvalidate(lm, lm->rows_rect);
    XinEvent moved = *ev;
    moved.v.mouse.v -= request.lines;
    g_repeating = true;
    lm_event(itf, lm, &moved);
    g_repeating = false;
    return 1;
}

// A press in a cell range starts a range drag from the cell; false when the
// point is in no range.
bool RangeDown(LM lm, int32_t v, int32_t h) {
    int32_t range_row = -1, range_column = -1;
    if (!lm->range_select || !lm_range_hit(lm, v, h, &range_row, &range_column))
        return false;
    lm_selection_clear(lm);
    lm->selection_kind = kLmKindCells;
    if (!TakeFocus(lm))
        return true;
    if (LmServicesGet().trap_mouse)
        LmServicesGet().trap_mouse(lm->owner);
    lm->range_drag_active = 1;
    lm->range_anchor_record = lm->range_current_record = lm->rows[range_row].record;
    lm->range_anchor_column = lm->range_current_column = range_column;
    const uint32_t a = lm_get_attrib(lm, kLmCell, range_row, range_column);
    lm_set_attrib(lm, kLmCell, range_row, range_column, a | kLmSelected, 0);
    if (lm->window)
        XinWindowMouseTrap(lm->window, 1);
    return true;
}

// A press on a column heading: selects the column, starts a column select
// or a column move.
void HeadingDown(LM lm, int32_t c, XinEvent* ev, bool double_click, bool plain) {
    if (!Usable(lm))
        return;
    const bool selectable = lm->columns[c].attrib & kLmColumnSelectable;
    const bool pref11 = LmPref(11) != 0;
    if (selectable && (double_click || !plain || (!lm->move_columns && !pref11))) {
        HeadingSelect(lm, c, ev);
        return;
    }
    if (selectable && plain && pref11) {
        StartColumnSelect(lm, c, ev);
        return;
    }
    if (lm->move_columns && (plain || (double_click && !selectable)))
        StartColumnMove(lm, c, ev);
}

// A press in a cell that takes the focus (not a row-select column, not
// filled by its icon): the focus moves there, a live editor takes the press.
void FocusCellDown(LM lm, int32_t row, int32_t c, XinEvent* ev, bool double_click) {
    lm->mouse_focus_pending = 1;
    if (lm->selection_kind != kLmKindPlain)
        lm_selection_clear(lm);
    const bool elsewhere = !lm->has_focus || lm->focus_row != row || lm->focus_column != c;
    if (elsewhere) {
        uint16_t refused = 0;
        if (!Send(lm, kLmEvFocusCell, row, c, ev, &refused))
            return;
        if (refused)
            lm->mouse_focus_pending = 0;
    }
    // A live editor in the cell takes the press, so that the caret and a selection follow the mouse.
    if (lm_focus_editor(lm) && lm->focus_row == row && lm->focus_column == c) {
        lm->edit_drag_active = 1;
        if (lm->window)
            XinWindowMouseTrap(lm->window, 1);
        LmEditEvent(lm, ev, true);
        if (!LmLive(lm))
            return;
    }
    if (double_click && LmRowOk(lm, row))
        (void)Send(lm, kLmEvDoubleClick, row, c, ev); // nothing follows the double click here
}

// A press on a row (a row-select column or an icon that fills its cell):
// the row selection by the press's keys, or a drag or toggle to come.
void RowDown(LM lm, int32_t row, int32_t c, int32_t v, int32_t h, bool double_click, bool shift,
             bool control) {
    lm->down_v = v;
    lm->down_h = h;
    if (lm->rows[row].attrib & kLmRowDraggable) {
        lm->drag_candidate = 1;
        lm->down_record = lm->rows[row].record;
        lm->drag_row_height = lm->rows[row].height;
    }
    if (LmServicesGet().trap_mouse)
        LmServicesGet().trap_mouse(lm->owner);
    const bool selected = lm->rows[row].attrib & kLmSelected;
    if (lm->single_select) {
        if (!TakeFocus(lm))
            return;
        Trap(lm);
        lm->row_track_active = 1;
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)lm_select_single_row(lm, row, c, double_click, false);
    } else if (lm->drag_rows && selected && !shift) {
        lm->click_deferred = 1;
        lm->deferred_row = row;
        lm->deferred_column = c;
        lm->deferred_double = double_click;
    } else if (double_click || shift || (!control && !selected)) {
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)LmSelectRowByClick(lm, row, c, double_click, shift, control);
    } else {
        lm_anchor_set(lm, lm->rows[row].record, c);
        lm->row_toggle_pending = 1;
        Trap(lm);
    }
}

// A press on a column's right edge starts resizing the column.
void ResizeDown(LM lm, int32_t v, int32_t h, XinEvent* ev) {
    int32_t column = -1;
    if (!lm->resize_columns || !Usable(lm) || !lm_resize_hit(lm, v, h, &column))
        return;
    if (LmServicesGet().trap_mouse)
        LmServicesGet().trap_mouse(lm->owner);
    lm->resize_column = column;
    lm->column_resize_active = 1;
    if (lm->window)
        XinWindowMouseTrap(lm->window, 1);
    LmColumnResizeEvent(lm, ev);
}

// Mouse-down and double click; 1 after the scroll-and-repeat of the cut bottom row.
int32_t MouseDown(void* itf, LM lm, XinEvent* ev) {
    if (ev->v.mouse.button != 0)
        return 0;
    const bool double_click = ev->type == XinEventMouseDouble;
    const bool shift = ev->v.mouse.shift;
    const bool control = ev->v.mouse.control;
    const bool plain = !shift && !control;
    if (lm->single_select && !LmSearchReset(lm))
        return 0;
    const int32_t v = ev->v.mouse.v;
    const int32_t h = ev->v.mouse.h;
    Hit hit = HitAt(lm, v, h);
    if (hit.cut && double_click && hit.row > lm->first) {
        // The first click scrolled: the double click is the row above's.
        hit.row -= 1;
        hit.cut = false;
        hit.kind = hit.column >= 0 && Usable(lm) ? 1 : 0;
    }
    lm->last_down_row = hit.row;
    if (hit.cut)
        return CutRowDown(itf, lm, ev);
    if (RangeDown(lm, v, h))
        return 0;
    if (hit.kind == kLmHitButton) {
        CellButtonDown(lm, hit);
    } else if (hit.kind == 1 && hit.row < 0) {
        HeadingDown(lm, hit.column, ev, double_click, plain);
    } else if (hit.kind == 1) {
        const bool select_row = lm->columns[hit.column].attrib & kLmColumnSelectRow;
        if (!select_row && !LmCellIconFills(lm, hit.row, hit.column))
            FocusCellDown(lm, hit.row, hit.column, ev, double_click);
        else
            RowDown(lm, hit.row, hit.column, v, h, double_click, shift, control);
    } else {
        ResizeDown(lm, v, h, ev);
    }
    return 0;
}

// The shown row and the column a cell range reaches at the point; a point on
// the boundary of two rows belongs to the lower one there. -1 when none.
int32_t RangeRow(const LM_RECORD* lm, int32_t v) {
    const int32_t y = v - lm->rows_rect.top + 1;
    for (int32_t i = lm->first; i >= 0 && i <= lm->last; ++i) {
        if (y >= lm->rows[i].top && y <= lm->rows[i].top + lm->rows[i].height)
            return i;
    }
    return -1;
}

int32_t RangeColumn(const LM_RECORD* lm, int32_t h) {
    for (int32_t i = lm->nbr_columns - 1; i >= 0; --i) {
        if (i >= lm->fixed_columns && i < lm->first_hscroll_column)
            continue; // scrolled out
        if (h >= LmColumnLeft(lm, i))
            return i;
    }
    return -1;
}

bool InRect(int32_t a, int32_t b, int32_t value) {
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// One step of a cell-rectangle drag: the corner under the point becomes the
// current one, and the cells that changed sides toggle.
void RangeStep(LM lm, int32_t v, int32_t h) {
    const int32_t row = RangeRow(lm, v);
    const int32_t column = RangeColumn(lm, h);
    if (row < 0 || column < 0)
        return;
    const int32_t record = lm->rows[row].record;
    if (record == lm->range_current_record && column == lm->range_current_column)
        return;
    const int32_t anchor_row = lm_get_row_of_rec(lm, lm->range_anchor_record);
    const int32_t old_row = lm_get_row_of_rec(lm, lm->range_current_record);
    if (anchor_row < 0 || old_row < 0)
        return;
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        for (int32_t c = 0; c < lm->nbr_columns; ++c) {
            const uint32_t ca = lm->columns[c].attrib;
            if ((ca & kLmColumnSelectRow) && !(ca & kLmColumnKeepsKind))
                continue;
            const bool was = InRect(anchor_row, old_row, r) &&
                             InRect(lm->range_anchor_column, lm->range_current_column, c);
            const bool now = InRect(anchor_row, row, r) && InRect(lm->range_anchor_column, column, c);
            if (was != now) {
                const uint32_t a = lm_get_attrib(lm, kLmCell, r, c);
                lm_set_attrib(lm, kLmCell, r, c, a ^ kLmSelected, 0);
            }
        }
    }
    lm->range_current_record = record;
    lm->range_current_column = column;
}

void RowTrackStep(LM lm, int32_t v, int32_t h) {
    int32_t row = -1, column = -1;
    bool cut = false;
    lm_hit_test(lm, v, h, &row, &column, &cut);
    if (row >= 0) {
        row = std::clamp(row, 0, lm->nbr_rows - 1);
        if (!(lm->rows[row].attrib & kLmSelected))
            // The last step here: nothing after it touches a list gone meanwhile.
            (void)lm_select_single_row(lm, row, 0, false, false);
        return;
    }
    if (v >= lm->rows_top && v <= lm->bottom)
        return;
    // Beyond the list: the selection moves a row as the arrow keys move it.
    XinEvent key{};
    key.type = XinEventCharacter;
    key.v.key.key = v < lm->rows_top ? 301 : 302;
    LmKeyEvent(lm, &key);
}

int32_t CursorAt(const LM_RECORD* lm, int32_t v, int32_t h) {
    const Hit hit = HitAt(lm, v, h);
    if (hit.cut)
        return (lm->columns[hit.column].attrib & kLmColumnSelectRow) ? kArrow : std::max(hit.kind, 1);
    int32_t row = 0, column = 0;
    if (Usable(lm) && lm->range_select && lm_range_hit(const_cast<LM>(lm), v, h, &row, &column))
        return kRange;
    if (Usable(lm) && lm->resize_columns && lm_resize_hit(const_cast<LM>(lm), v, h, &column))
        return kResize;
    if (hit.kind == 0)
        return hit.row >= 0 ? kPlain : kArrow;
    int32_t result = hit.kind;
    if (hit.row < 0)
        result = kPlain;
    else if (lm->columns[hit.column].attrib & kLmColumnSelectRow)
        result = kPlain;
    if (hit.row < 0 && Usable(lm) && lm->move_columns)
        result = kMovable;
    return result;
}

int32_t MouseMove(LM lm, XinEvent* ev) {
    if (!(lm->attrib & kLmListVisible))
        return 0;
    const int32_t v = ev->v.mouse.v;
    const int32_t h = ev->v.mouse.h;
    if (lm->range_drag_active) {
        RangeStep(lm, v, h);
        return 0;
    }
    if (lm->column_resize_active) {
        LmColumnResizeEvent(lm, ev);
        return 0;
    }
    if (lm->column_move_active) {
        LmColumnMoveEvent(lm, ev);
        return 0;
    }
    if (lm->cell_button_active) {
        CellButtonMove(lm, v, h);
        return 0;
    }
    if (lm->row_track_active) {
        RowTrackStep(lm, v, h);
        return 0;
    }
    if (lm->edit_drag_active) {
        LmEditEvent(lm, ev, true);
        return 0;
    }
    const bool far = std::abs(v - lm->down_v) > kDragDistance || std::abs(h - lm->down_h) > kDragDistance;
    if (lm->drag_candidate && far) {
        lm->drag_candidate = 0;
        lm->click_deferred = 0;
        if (!lm->drag_rows && lm->ole_drag) {
            if (lm->row_toggle_pending) {
                lm->row_toggle_pending = 0;
                const int32_t row = lm_get_row_of_rec(lm, lm->anchor_record);
                if (row >= 0 &&
                    !LmSelectRowByClick(lm, row, std::max(lm->anchor_column, 0), false, false, false))
                    return 0;
            }
            LmEvent e{};
            e.type = kLmEvDragOut;
            e.row = lm->last_down_row;
            e.column = -1;
            // The last step here: nothing after it touches a list gone meanwhile.
            (void)LmSend(lm, &e);
            return 0;
        }
        if (lm->drag_rows) {
            lm->row_drag_active = 1;
            lm->drag_window = lm->window;
            lm->drag_start_v = lm->drag_v = v;
            lm->drag_start_h = lm->drag_h = h;
            g_row_drag_count = 0;
            CaptureMouse(lm, true); // the rows may be carried into another window
            DrawRowOutline(lm);
            return 0;
        }
    }
    if (lm->row_drag_active) {
        RowDragStep(lm, v, h);
        return 0;
    }
    if (lm->column_select_active) {
        const int32_t c = lm->drag_column;
        if (lm->move_columns && far) {
            lm->column_select_active = 0;
            lm->columns[c].heading_pressed = 0;
            InvalidateHeading(lm, c);
            XinEvent down = *ev;
            down.type = XinEventMouseDown;
            down.v.mouse.v = lm->down_v;
            down.v.mouse.h = lm->down_h;
            StartColumnMove(lm, c, &down);
            LmColumnMoveEvent(lm, ev);
            return 0;
        }
        if (!lm->move_columns) {
            const Hit hit = HitAt(lm, v, h);
            const uint16_t pressed = hit.kind == 1 && hit.row < 0 && hit.column == c;
            if (pressed != lm->columns[c].heading_pressed) {
                lm->columns[c].heading_pressed = pressed;
                InvalidateHeading(lm, c);
            }
        }
        return 0;
    }
    if (lm->drag_candidate || lm->click_deferred || lm->row_toggle_pending || lm->column_click_pending)
        return 0;
    return CursorAt(lm, v, h);
}

// The release that ends a cell-range drag: the range reaches the point and
// the owner hears that the selection is complete.
void RangeDragEnd(LM lm, XinEvent* ev, int32_t v, int32_t h) {
    RangeStep(lm, v, h);
    XinWindowMouseRelease();
    lm->range_drag_active = 0;
    lm->range_anchor_record = 0;
    LmEvent e{};
    e.type = kLmEvSelect;
    e.row = kLmNone;
    e.column = kLmNone;
    e.words[kLmWordSelected] = 1;
    e.words[kLmWordComplete] = 1;
    e.words[kLmWordShift] = ev->v.mouse.shift;
    e.words[kLmWordControl] = ev->v.mouse.control;
    // The last step here: nothing after it touches a list gone meanwhile.
    (void)LmSend(lm, &e);
}

// The release that ends a row drag: the outline goes and the rows drop.
void RowDragEnd(LM lm, XinEvent* ev) {
    DrawRowOutline(lm);
    XinWindow* window = DragWindow(lm);
    lm->row_drag_active = 0;
    lm->drag_window = nullptr;
    XinWindowMouseRelease();
    CaptureMouse(lm, false);
    RowDrop(lm, ev, window);
}

// The release that ends a column select: on the pressed heading it toggles
// the column's selection.
void ColumnSelectEnd(LM lm, const Hit& hit, XinEvent* ev) {
    const int32_t c = lm->drag_column;
    lm->column_select_active = 0;
    lm->columns[c].heading_pressed = 0;
    InvalidateHeading(lm, c);
    if (hit.kind != 1 || hit.row >= 0 || hit.column != c)
        return;
    const bool on = !(lm->columns[c].attrib & kLmSelected);
    bool refused = false;
    if (lm->selection_kind == kLmKindPlain) {
        if (!SendSelect(lm, kLmNone, c, on, false, ev, &refused))
            return;
        if (!refused)
            SetColumnSelected(lm, c, on);
    } else {
        lm_selection_clear(lm);
        lm->selection_kind = kLmKindColumns;
        if (!SendSelect(lm, kLmNone, c, on, false, ev, &refused))
            return;
        SetColumnSelected(lm, c, on);
        lm->anchor_column = c;
        TakeFocus(lm);
    }
}

// A pending heading click: on the anchor column's heading it toggles the
// column (with Control) or selects only it. False when the list went.
bool ColumnClickEnd(LM lm, const Hit& hit, XinEvent* ev) {
    lm->column_click_pending = 0;
    if (hit.kind != 1 || hit.row >= 0 || hit.column != lm->anchor_column)
        return true;
    if (ev->v.mouse.control) {
        SetColumnSelected(lm, hit.column, !(lm->columns[hit.column].attrib & kLmSelected));
        return true;
    }
    return SelectOnlyColumn(lm, hit.column);
}

// The release that ends tracking in a single-select list selects the row under it.
void RowTrackEnd(LM lm, int32_t v, int32_t h) {
    lm->row_track_active = 0;
    int32_t row = -1, column = -1;
    bool cut = false;
    lm_hit_test(lm, v, h, &row, &column, &cut);
    if (LmRowOk(lm, row))
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)lm_select_single_row(lm, row, 0, false, true);
}

void MouseUp(LM lm, XinEvent* ev) {
    lm->drag_candidate = 0;
    if (lm->single_select && !LmSearchReset(lm))
        return;
    const int32_t v = ev->v.mouse.v;
    const int32_t h = ev->v.mouse.h;
    if (lm->range_drag_active) {
        RangeDragEnd(lm, ev, v, h);
        return;
    }
    if (lm->column_resize_active) {
        LmColumnResizeEvent(lm, ev);
        return;
    }
    if (lm->column_move_active) {
        LmColumnMoveEvent(lm, ev);
        return;
    }
    if (lm->cell_button_active) {
        CellButtonUp(lm, ev);
        return;
    }
    if (lm->row_drag_active) {
        RowDragEnd(lm, ev);
        return;
    }
    if (lm->click_deferred) {
        lm->click_deferred = 0;
        // The last step here: nothing after it touches a list gone meanwhile.
        (void)LmSelectRowByClick(lm, lm->deferred_row, lm->deferred_column, lm->deferred_double,
                                 ev->v.mouse.shift, ev->v.mouse.control);
        return;
    }
    const Hit hit = HitAt(lm, v, h);
    if (lm->column_select_active) {
        ColumnSelectEnd(lm, hit, ev);
        return;
    }
    if (lm->column_click_pending && !ColumnClickEnd(lm, hit, ev))
        return;
    if (lm->row_toggle_pending) {
        lm->row_toggle_pending = 0;
        const int32_t row = lm_get_row_of_rec(lm, lm->anchor_record);
        if (row >= 0)
            // The last step here: nothing after it touches a list gone meanwhile.
            (void)LmSelectRowByClick(lm, row, std::max(lm->anchor_column, 0), false, ev->v.mouse.shift,
                                     ev->v.mouse.control);
        return;
    }
    if (lm->row_track_active) {
        RowTrackEnd(lm, v, h);
        return;
    }
    if (lm_focus_editor(lm)) {
        LmEditEvent(lm, ev, true);
        if (!LmLive(lm))
            return;
    }
    lm->edit_drag_active = 0;
    lm->mouse_focus_pending = 0;
}

// Counts outside drag-over events near an edge, so that a point standing
// there scrolls at every eighth.
int32_t g_drag_over_count = 0;
constexpr int32_t kDragScrollEvery = 8;

// Takes a drop mark away (its rectangle widened towards the mark).
void DropMarkClear(LM lm) {
    const int32_t row = lm_get_row_of_rec(lm, lm->drop_record);
    lm->drop_record = 0;
    if (row < 0)
        return;
    lm->rows[row].attrib &= ~kLmRowDropMark;
    XiRect r{};
    lm_get_rect(lm, kLmRow, row, &r);
    r.top -= lm->rows[row].drop_position == 0 ? 4 : 0;
    r.bottom += lm->rows[row].drop_position == 1 ? 4 : 0;
    LmInvalidate(lm, r);
}

// An outside drag over the list: autoscroll near the top and bottom, and the
// mark on the fully shown row under the point.
void DragOver(LM lm, XinEvent* ev) {
    auto& d = ev->v.drag;
    const bool inside = d.v >= lm->top && d.v < lm->bottom && d.h >= lm->left && d.h < lm->right;
    bool scrolled = false;
    if (inside && (d.v > lm->bottom - 30 || d.v < lm->rows_top + 30)) {
        const bool down = d.v > lm->bottom - 30;
        const bool now = down ? d.v > lm->bottom - 15 : d.v < lm->rows_top + 15;
        if (now || ++g_drag_over_count >= kDragScrollEvery) {
            g_drag_over_count = 0;
            const int32_t top = lm->first >= 0 ? lm->rows[lm->first].record : 0;
            LmScrollRequest request{};
            request.lm = lm;
            request.lines = down ? 1 : -1;
            if (!lm_scroll(&request))
                return;
            scrolled = lm->first >= 0 && lm->rows[lm->first].record != top;
            if (scrolled && (lm->attrib & kLmListVisible))
                LmInvalidate(lm, lm->rows_rect);
        }
    } else {
        g_drag_over_count = 0;
    }
    int32_t row = -1, column = -1;
    bool cut = false;
    if (inside)
        lm_hit_test(lm, d.v, d.h, &row, &column, &cut);
    if (row > lm->last_full)
        row = -1; // only a fully shown row takes the mark
    const int32_t record = row >= 0 ? lm->rows[row].record : 0;
    if (lm->drop_record && (record != lm->drop_record || scrolled))
        DropMarkClear(lm);
    const bool allowed = d.result != 0;
    if (!scrolled && row >= 0 && allowed) {
        LmRowRec& r = lm->rows[row];
        r.attrib |= kLmRowDropMark;
        r.drop_position = !d.insert_point ? 2 : d.above ? 0 : 1;
        lm->drop_record = record;
        XiRect rect{};
        lm_get_rect(lm, kLmRow, row, &rect);
        rect.top -= r.drop_position == 0 ? 4 : 0;
        rect.bottom += r.drop_position == 1 ? 4 : 0;
        LmInvalidate(lm, rect);
        d.result = 1;
        return;
    }
    lm->drop_record = 0;
    d.result = scrolled || (allowed && (d.v > lm->heading_bottom || !inside)) ? 1 : 0;
}

bool GestureRuns(const LM_RECORD* lm) {
    return lm->range_drag_active || lm->column_resize_active || lm->column_move_active ||
           lm->cell_button_active || lm->row_drag_active || lm->column_select_active ||
           lm->row_track_active || lm->column_click_pending || lm->row_toggle_pending || lm->click_deferred ||
           lm->drag_candidate;
}

} // namespace

int32_t lm_drop_row(LM lm, int32_t* position) {
    const int32_t row = lm && lm->drop_record ? lm_get_row_of_rec(lm, lm->drop_record) : -1;
    if (position)
        *position = row >= 0 ? lm->rows[row].drop_position : 0;
    return row;
}

bool lm_range_hit(LM lm, int32_t v, int32_t h, int32_t* row, int32_t* column) {
    *row = -1;
    *column = -1;
    if (!lm || lm->nbr_columns == 0 || lm->first < 0 || v < lm->rows_top)
        return false;
    const int32_t r = RangeRow(lm, v);
    if (r < 0)
        return false;
    const int32_t y = v - lm->rows_rect.top + 1;
    const bool near_row = y <= lm->rows[r].top + 2 || y >= lm->rows[r].top + lm->rows[r].height - 2;
    const int32_t last = lm->nbr_columns - 1;
    if (h >= lm->right || h >= LmColumnLeft(lm, last) + lm->columns[last].width + 2 * lm->margin)
        return false;
    const int32_t c = RangeColumn(lm, h);
    if (c < 0)
        return false;
    const int32_t x = LmColumnLeft(lm, c);
    const bool near_column = h <= x + lm->margin || h >= x + lm->margin + lm->columns[c].width;
    const uint32_t a = lm->columns[c].attrib;
    if ((!near_row && !near_column) || ((a & kLmColumnSelectRow) && !(a & kLmColumnKeepsKind)))
        return false;
    *row = r;
    *column = c;
    return true;
}

// A list that follows its window takes the window's new size: its bottom
// at the client's bottom and, for a list of fixed width, its right edge (and
// its scroll bar) at the client's right. The focus editor is parked meanwhile.
void FollowWindow(LM lm) {
    XiRect client{};
    if (!lm->fixed_height || !lm->window || !XinWindowClientRectGet(lm->window, &client))
        return;
    const XiRect old{lm->top, lm->left, lm->bottom, lm->right};
    LmFocusPark(lm);
    if (lm->pix_width) {
        const bool bar = LmServicesGet().vscroll_bar && LmServicesGet().vscroll_bar(lm->owner);
        const int32_t bar_width = bar ? static_cast<int32_t>(LmPref(16) + LmPref(17)) : 0;
        lm->pix_width = std::max(0, client.right - lm->left - 4 - bar_width);
    }
    const XiRect rect{lm->top, lm->left, std::max(client.bottom, lm->rows_top + 2), client.right};
    lm_set_rect(lm, &rect);
    if (!LmLive(lm))
        return;
    LmFocusRestore(lm);
    if (!LmLive(lm))
        return;
    if (lm->attrib & kLmListVisible) {
        LmInvalidate(lm, old);
        LmInvalidate(lm, XiRect{lm->top, lm->left, lm->bottom, std::max(lm->right, client.right)});
    }
}

int32_t lm_event(void* itf, LM lm, XinEvent* ev) {
    if (!lm || !ev)
        return 0;
    switch (ev->type) {
    case XinEventResize:
        FollowWindow(lm);
        return 0;
    case XinEventUpdate: {
        const XiRect update{ev->v.paint.top, ev->v.paint.left, ev->v.paint.bottom, ev->v.paint.right};
        const bool whole = update.top >= update.bottom || update.left >= update.right;
        lm_draw_list(lm, whole ? nullptr : &update);
        return 0;
    }
    case XinEventMouseDown:
    case XinEventMouseUp:
    case XinEventMouseMove:
    case XinEventMouseDouble: {
        if (!(lm->attrib & kLmListVisible))
            return 0;
        const bool inside = ev->v.mouse.v >= lm->top && ev->v.mouse.v < lm->bottom &&
                            ev->v.mouse.h >= lm->left && ev->v.mouse.h < lm->right;
        if (!inside && !GestureRuns(lm))
            return 0;
        const XinEvent kept = *ev; // the caller sees the event as it came
        int32_t result = 0;
        if (ev->type == XinEventMouseDown || ev->type == XinEventMouseDouble) {
            lm->drag_in_scroll_area = ev->v.mouse.h >= LmScrollAreaLeft(lm);
            result = MouseDown(itf, lm, ev);
        } else if (ev->type == XinEventMouseUp) {
            MouseUp(lm, ev);
        } else {
            result = MouseMove(lm, ev);
        }
        *ev = kept;
        return result;
    }
    case XinEventCharacter:
        return LmKeyEvent(lm, ev);
    case XinEventMenuCommand:
    case XinEventTimer:
        return lm_focus_editor(lm) ? LmEditEvent(lm, ev, true) : 1;
    case XinEventDragEnter:
        return 0;
    case XinEventDragOver:
        if (!(lm->attrib & kLmListVisible)) {
            if (lm->drop_record)
                DropMarkClear(lm);
            return 0;
        }
        DragOver(lm, ev);
        return 0;
    case XinEventDrop:
    case XinEventDragLeave:
        if (lm->drop_record)
            DropMarkClear(lm);
        return 0;
    default:
        return 1;
    }
}
