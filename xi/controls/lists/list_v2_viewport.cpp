/*
 * Lays out, scrolls and paints the heading strip and the row area of the list. A horizontal step
 * ends in XiViewportColumns::Layout, which picks the first column and the free area to the right.
 * A vertical step clears the use marks of the shown rows, lets LayoutRows choose and mark a new
 * window of cache indices, and then has the list discard the rows left unmarked. That order
 * matters, because the marks alone tell the list which rows are still on screen. Paint draws from
 * the stored window and areas, so a layout has to come before it.
 */
#include "xi/controls/lists/list_v2_viewport.h"

#include <algorithm>
#include <cassert>

#include "core/draw_tools.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/line_edit.h"
#include "xi/classes/window.h"
#include "xi/controls/lists/list_v2.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xi/lib/preferences.h"

namespace {

// Inverted rectangles count as empty too, so an area whose edges have met or crossed is not
// filled.
bool IsEmpty(const XiRect& r) {
    return r.top >= r.bottom || r.left >= r.right;
}

// Rows or columns kept on screen by a page step.
int32_t PageKeep() {
    return static_cast<int32_t>(xi_get_pref(0));
}

// A column the list does not return counts as 0 wide, though the layout sums still add its 1-pixel
// grid line.
int32_t ColumnWidth(XiListV2Imp& list, int32_t index) {
    const XiCellSourceImp* column = list.ShownColumn(index);
    return column ? column->width : 0;
}

int32_t ColumnCount(XiListV2Imp& list) {
    return list.GetShownColumns().GetCount();
}

void GridPen(XiDrawContext& context) {
    context.SetPen(XiDrawPen{}.Set(XiColor(0x80000000u), kXiPenSolid, 1));
}

// The vertical coordinate comes first, as in XiPoint; XiRect likewise starts with top, then left.
XiPoint At(int32_t v, int32_t h) {
    return XiPoint{v, h};
}

// The grid line right of each column from first, from the area's top down
// to bottom, while the lines stay inside the area.
void ColumnLines(XiDrawContext& context, XiListV2Imp& list, const XiRect& area, int32_t first,
                 int32_t bottom) {
    // Starting one pixel left of the area puts each line just after its column: with left 0 and
    // widths 100 and 50, the lines fall at x = 100 and x = 151.
    int32_t x = area.left - 1;
    for (int32_t i = first; i < ColumnCount(list); ++i) {
        x += ColumnWidth(list, i) + 1;
        if (x > area.right)
            break;
        context.DrawLine(At(area.top, x), At(bottom, x), 0);
    }
}

} // namespace

// --- the columns' window ---------------------------------------------------

void XiViewportColumns::Layout(XiListV2Imp& list, const XiRect& rect, int32_t first, int32_t last,
                               int32_t mode) {
    const int32_t w = rect.right - rect.left;
    const int32_t n = ColumnCount(list);
    int32_t used = 0;
    firstColumn = first;
    lastColumnPartial = false;
    int32_t next = 0; // the column after the walk
    // The walk starts at column 0 so that next ends just past the last column counted; columns
    // before first take no width. It stops early when the width is used up, even if last is not
    // reached.
    for (; next < n && next <= last; ++next) {
        if (next < firstColumn)
            continue;
        used += ColumnWidth(list, next) + 1;
        if (used >= w) {
            ++next;
            break;
        }
    }
    if (mode == 1 || mode == 2) {
        // Modes 1 and 2 keep adding columns on the right, so space is left after this only when
        // the columns have run out. Mode 1 then fills that space from the left.
        for (; used < w && next < n; ++next)
            used += ColumnWidth(list, next) + 1;
    }
    if (mode != 2 && firstColumn != 0) {
        while (used < w && firstColumn > 0) {
            const int32_t step = ColumnWidth(list, firstColumn - 1) + 1;
            // The sum includes the grid line after the last column, which may fall just outside,
            // hence w + 1. With w = 200, columns of 100 and 99 take 101 + 100 = 201 and still fit
            // whole.
            if (used + step > w + 1)
                break;
            --firstColumn;
            used += step;
        }
        if (mode == 0) {
            used = 0;
            for (int32_t i = firstColumn; i < next; ++i)
                used += ColumnWidth(list, i) + 1;
        }
    }
    // This uses the same one-pixel allowance, and must come before used is clamped to w, which
    // would hide the overflow.
    lastColumnPartial = used > w + 1;
    used = std::min(used, w);
    rightArea = XiRect{rect.top, rect.left + used, rect.bottom, rect.right};
}

int32_t XiViewportColumns::LastColumn(XiListV2Imp& list, const XiRect& rect) const {
    // Adds up the widths afresh from firstColumn, so it follows width changes made since the last
    // Layout. With w = 250 and columns of 100, the totals run 101, 202, 303, and the result is
    // firstColumn + 1.
    const int32_t w = rect.right - rect.left;
    const int32_t n = ColumnCount(list);
    int32_t total = 0;
    for (int32_t i = firstColumn; i < n; ++i) {
        total += ColumnWidth(list, i) + 1;
        if (total >= w)
            return i - 1;
    }
    return n - 1;
}

bool XiViewportColumns::PageLeft(XiListV2Imp& list, const XiRect& rect) {
    // The first PageKeep() columns stay in view and whole columns fill in to their left. With a
    // keep of 1, firstColumn 4, w = 303 and columns of 100, the sums 101, 202, 303 make column 2
    // the first. A keep of 0 gives first > last and no step.
    const int32_t first = firstColumn, last = first + PageKeep() - 1;
    if (first > last)
        return false;
    Layout(list, rect, first, last, 0);
    // When no whole column fitted on the left, the page step would not move at all, so it goes one
    // column instead.
    if (firstColumn == first)
        ScrollColumns(list, rect, -1);
    return true;
}

bool XiViewportColumns::PageRight(XiListV2Imp& list, const XiRect& rect) {
    const int32_t p = PageKeep();
    int32_t last = LastColumn(list, rect);
    int32_t first = last - p + 1;
    if (first > last)
        return false;
    // The kept columns would start where the window already starts, so the step moves one column
    // further on. last is raised to at least first, since Layout would otherwise grow from columns
    // left of first and count their widths.
    if (first == firstColumn) {
        first = last - p + 2;
        last = std::max(last, first);
    }
    Layout(list, rect, first, last, 1);
    return true;
}

void XiViewportColumns::ScrollColumns(XiListV2Imp& list, const XiRect& rect, int32_t delta) {
    const int32_t n = ColumnCount(list);
    if (n == 0)
        return;
    // Clamping makes a step past either end stop at the first or last column instead of failing.
    const int32_t column = std::clamp(firstColumn + delta, 0, n - 1);
    Layout(list, rect, column, column, 1);
}

// --- the column viewports --------------------------------------------------

int32_t XiListColumnViewportImp::GetFirstColumn(XiListV2Imp& list) {
    (void)list;
    return columns_.firstColumn;
}

int32_t XiListColumnViewportImp::GetLastColumn(XiListV2Imp& list) {
    return columns_.LastColumn(list, rect_);
}

void XiListColumnViewportImp::LayoutColumns(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) {
    columns_.Layout(list, rect_, first, last, mode);
}

bool XiListColumnViewportImp::HomeColumn(XiListV2Imp& list) {
    columns_.Layout(list, rect_, 0, 0, 1);
    return true;
}

bool XiListColumnViewportImp::PageLeft(XiListV2Imp& list) {
    return columns_.PageLeft(list, rect_);
}

bool XiListColumnViewportImp::PageRight(XiListV2Imp& list) {
    return columns_.PageRight(list, rect_);
}

bool XiListColumnViewportImp::ScrollToColumn(XiListV2Imp& list, int32_t column) {
    columns_.Layout(list, rect_, column, column, 1);
    return true;
}

bool XiListColumnViewportImp::ScrollColumns(XiListV2Imp& list, int32_t delta) {
    columns_.ScrollColumns(list, rect_, delta);
    return true;
}

// --- the heading viewport --------------------------------------------------

void XiListHeadingViewportImp::Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& controlRect) {
    (void)controlRect;
    // The caller's clip is saved here and put back at the end, since headings cut off at the right
    // edge are drawn with their full width.
    const XiRect clip = context.GetClipRect();
    context.SetClipRect(rect_);
    if (!IsEmpty(columns_.rightArea))
        XiListFillRect(context, columns_.rightArea, list.fillColour);
    GridPen(context);
    for (int32_t k = 2; k >= 1; --k)
        context.DrawLine(At(rect_.bottom - k, rect_.left), At(rect_.bottom - k, columns_.rightArea.left), 0);
    const int32_t n = ColumnCount(list);
    ColumnLines(context, list, rect_, columns_.firstColumn, rect_.bottom);
    // Titles end 2 pixels above the bottom, clear of the two lines just drawn, and the 1-pixel
    // step between them keeps the column lines visible.
    XiRect title{rect_.top, rect_.left, rect_.bottom - 2, rect_.left};
    for (int32_t i = columns_.firstColumn; i < n && title.left < rect_.right; ++i) {
        title.right = title.left + ColumnWidth(list, i);
        list.ShownColumn(i)->PaintHeading(context, list, title);
        title.left = title.right + 1;
    }
    context.SetClipRect(clip);
}

// --- the row viewport ------------------------------------------------------

int32_t XiListRowViewportImp::RowHeight(XiListV2Imp& list, int32_t index) const {
    XiHandle<XiRowV2Imp> row;
    list.RowAt(row, index);
    // Reads only the stored height, so a row that is not cached or not yet measured counts as 0
    // high.
    return row.IsSet() ? row->GetHeight() : 0;
}

void XiListRowViewportImp::GetFirstRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) {
    if (firstRow_ == -1)
        out.Reset();
    else
        list.RowAt(out, firstRow_);
}

void XiListRowViewportImp::GetLastRow(XiHandle<XiRowV2Imp>& out, XiListV2Imp& list) {
    if (lastRow_ == -1)
        out.Reset();
    else
        list.RowAt(out, lastRowPartial_ ? lastRow_ - 1 : lastRow_);
}

void XiListRowViewportImp::GetEditor(XiHandle<XiLineEditImp>& out) {
    out = editor_;
}

void XiListRowViewportImp::RowRemoved(int32_t index) {
    assert(index >= 0 && "a cache index");
    // Only indices beyond the removed one move: a window of 3 to 6 becomes 2 to 5 when row 1 goes.
    // The -1 for no rows stays as it is.
    if (firstRow_ > index)
        --firstRow_;
    if (lastRow_ > index)
        --lastRow_;
}

void XiListRowViewportImp::RowInserted(int32_t index) {
    // A negative index would also shift the -1 that stands for no rows and turn it into a real
    // index.
    assert(index >= 0 && "a cache index");
    // A row inserted right at firstRow_ pushes the shown row on, so equality counts here, unlike
    // in RowRemoved: inserting at 3 turns 3 to 6 into 4 to 7.
    if (firstRow_ >= index)
        ++firstRow_;
    if (lastRow_ >= index)
        ++lastRow_;
}

void XiListRowViewportImp::MarkShownRows(XiListV2Imp& list) {
    // Each call adds one use per row, so it has to be paired with one UnmarkShownRows over the
    // same window; LayoutRows makes this call at its end.
    if (firstRow_ == -1)
        return;
    XiHandle<XiRowV2Imp> row;
    for (int32_t i = firstRow_; i <= lastRow_; ++i) {
        list.RowAt(row, i);
        if (row.IsSet())
            row->Use();
    }
}

void XiListRowViewportImp::UnmarkShownRows(XiListV2Imp& list) {
    // Has to run while firstRow_ and lastRow_ still describe the marked window; after a new layout
    // it would lower the counts of other rows and leave the old ones raised.
    if (firstRow_ == -1)
        return;
    XiHandle<XiRowV2Imp> row;
    for (int32_t i = firstRow_; i <= lastRow_; ++i) {
        list.RowAt(row, i);
        if (row.IsSet() && row->GetUseCount() > 0)
            row->Unuse();
    }
}

void XiListRowViewportImp::LayoutRows(XiListV2Imp& list, int32_t first, int32_t last, int32_t mode) {
    // The caller has unmarked the old window by now. The given rows are counted first, then the
    // window grows downward, upward or both according to mode, and at the end the new rows are
    // marked and the free areas set.
    const int32_t h = rect_.bottom - rect_.top;
    int32_t used = 0;
    int32_t oldFirst = firstRow_, oldLast = lastRow_;
    firstRow_ = first;
    lastRow_ = last;
    lastRowPartial_ = false;
    for (int32_t i = first; i <= lastRow_; ++i) {
        used += RowHeight(list, i) + 1;
        if (used >= h) {
            lastRow_ = i;
            break;
        }
    }
    bool ended = false;
    if (mode == 1 || mode == 2) {
        while (used < h) {
            if (!list.FetchRowAfter(lastRow_)) {
                ended = true;
                break;
            }
            ++lastRow_;
            // first may lie beyond last after a long scroll. With first 7 and last 4, rows 5 and 6
            // are fetched only to reach row 7 and take no height.
            if (lastRow_ >= firstRow_)
                used += RowHeight(list, lastRow_) + 1;
        }
    }
    if (mode != 2) {
        while (used < h) {
            // The old window covers the row before, so it is cached and an index step is enough.
            // Otherwise the list has to be asked for it.
            if (oldFirst < firstRow_ && oldLast >= firstRow_) {
                --firstRow_; // still cached from the old window
            } else if (firstRow_ < list.GetRowCount()) {
                XiHandle<XiRowV2Imp> was, now;
                list.RowAt(was, firstRow_);
                if (!list.FetchRowBefore(firstRow_))
                    break;
                list.RowAt(now, firstRow_);
                // Comparing the objects at firstRow_ before and after the fetch tells whether a
                // row was inserted there. If it is the same object, the row before stands one
                // index lower.
                if (now.Get() == was.Get()) { // the row before was cached already
                    --firstRow_;
                } else {
                    // firstRow_ now names the inserted row, so it stays, while the old window and
                    // lastRow_ move one on to keep naming the same rows.
                    if (oldFirst >= firstRow_)
                        ++oldFirst;
                    if (oldLast >= firstRow_)
                        ++oldLast;
                    ++lastRow_;
                }
            } else if (firstRow_ > 0) {
                // first can lie past the cached rows when a scroll overshoots the end of the
                // source. There is no row object to fetch from, so the index simply steps back.
                --firstRow_;
            } else {
                break;
            }
            const int32_t step = RowHeight(list, firstRow_) + 1;
            // With h = 100 and 30-pixel rows, three rows use 93; a fourth would make 124, more
            // than 101, so the step is undone.
            if ((ended || mode == 0) && used + step > h + 1) {
                ++firstRow_; // only whole rows join at the top
                break;
            }
            used += step;
        }
    }
    if (mode == 0) {
        while (used < h) {
            // Mode 0 fills what the whole rows left over with rows below, the last perhaps cut
            // off. While the old window reaches past lastRow_, the next row is cached and needs no
            // fetch.
            if (oldLast <= lastRow_ && !list.FetchRowAfter(lastRow_))
                break;
            ++lastRow_;
            used += RowHeight(list, lastRow_) + 1;
        }
    }
    // As with columns, the last grid line may fall one pixel outside without making the row
    // partial.
    lastRowPartial_ = used > h + 1;
    MarkShownRows(list);
    // Must precede the bottom area, whose right edge is the left edge of the right area computed
    // here.
    UpdateRightArea(list);
    used = std::min(used, h);
    bottomArea_ = XiRect{rect_.top + used, rect_.left, rect_.bottom, columns_.rightArea.left};
}

bool XiListRowViewportImp::Home(XiListV2Imp& list) {
    UnmarkShownRows(list);
    if (list.FetchFirstRow()) {
        XiHandle<XiRowV2Imp> row;
        list.RowAt(row, 0);
        XiHandle<XiWindowImp> window;
        list.MeasureWindow(window);
        // LayoutRows reads only stored heights, so row 0 needs its height before the layout.
        row->Measure(window, list, list.GetMaxRowHeight());
        // The rows of the old window still stand in the cache, one place on.
        firstRow_ = lastRow_ = -1;
        LayoutRows(list, 0, 0, 2);
    } else {
        firstRow_ = lastRow_ = -1;
        lastRowPartial_ = false;
    }
    list.DiscardHiddenRows();
    return true;
}

bool XiListRowViewportImp::PageUp(XiListV2Imp& list) {
    if (firstRow_ == -1)
        return false;
    // Both early returns come before the unmarking, so a refused step leaves the use counts
    // intact.
    const int32_t first = firstRow_, last = first + PageKeep() - 1;
    if (first > last)
        return false;
    XiHandle<XiRowV2Imp> before, after;
    list.RowAt(before, firstRow_);
    UnmarkShownRows(list);
    LayoutRows(list, first, last, 0);
    list.DiscardHiddenRows();
    // The rows are compared as objects because discarding rows can shift the cache indices. If the
    // same row is still on top, no whole row fitted above it, and the list scrolls by one row
    // instead.
    list.RowAt(after, firstRow_);
    if (after.Get() == before.Get())
        ScrollRows(list, -1);
    return true;
}

bool XiListRowViewportImp::PageDown(XiListV2Imp& list) {
    if (firstRow_ == -1)
        return false;
    // A cut-off last row is not counted among the kept ones. With rows 2 to 6 shown, 6 partial and
    // a keep of 1, row 5 becomes the first.
    const int32_t last = lastRowPartial_ ? lastRow_ - 1 : lastRow_;
    int32_t first = last - PageKeep() + 1;
    if (first > last)
        return false;
    // Keeping as many rows as are fully shown would leave the window in place, so at least one row
    // is passed.
    if (first == firstRow_)
        ++first;
    UnmarkShownRows(list);
    LayoutRows(list, first, lastRow_, 1);
    list.DiscardHiddenRows();
    return true;
}

bool XiListRowViewportImp::ScrollToPosition(XiListV2Imp& list, int32_t position) {
    UnmarkShownRows(list);
    const int32_t index = list.FetchRowAtPosition(position);
    if (index == -1) {
        // Nothing was laid out, so the old window stays on screen and needs its use counts back,
        // or the next discard could drop its rows.
        MarkShownRows(list);
        return false;
    }
    // The requested row comes to the top, unless the source ends before the page is full; then
    // whole rows join above it.
    LayoutRows(list, index, index, 1);
    list.DiscardHiddenRows();
    return true;
}

int32_t XiListRowViewportImp::ScrollRows(XiListV2Imp& list, int32_t delta) {
    if (firstRow_ == -1)
        return 0;
    UnmarkShownRows(list);
    // These handles hold the old first row, so it can be found again by identity after its index
    // has changed.
    XiHandle<XiRowV2Imp> firstObject, lastObject;
    list.RowAt(firstObject, firstRow_);
    list.RowAt(lastObject, lastRow_);
    int32_t oldFirst = firstRow_, oldLast = lastRow_;
    if (delta > 0) {
        // Passing the old last row lets the layout go on from rows already cached, even when delta
        // jumps beyond them.
        LayoutRows(list, firstRow_ + delta, lastRow_, 1);
    } else {
        for (int32_t k = 0; k < -delta; ++k) {
            XiHandle<XiRowV2Imp> was, now;
            list.RowAt(was, firstRow_);
            if (!list.FetchRowBefore(firstRow_))
                break;
            list.RowAt(now, firstRow_);
            // A different object at firstRow_ means a row was inserted there, as in LayoutRows;
            // the remembered indices shift so that they still name the old rows.
            if (now.Get() != was.Get()) { // one came in before the first row
                if (oldFirst >= firstRow_)
                    ++oldFirst;
                if (oldLast >= firstRow_)
                    ++oldLast;
                ++lastRow_;
            } else {
                --firstRow_;
            }
        }
        LayoutRows(list, firstRow_, lastRow_, 1);
    }
    XiHandle<XiRowV2Imp> check;
    // The layout may have inserted more rows above, so the index is checked against the object and
    // looked up again if it no longer matches.
    list.RowAt(check, oldFirst);
    if (check.Get() != firstObject.Get())
        oldFirst = list.IndexOfRow(firstObject);
    int32_t distance = 0;
    if (oldFirst >= 0 && firstRow_ > oldFirst) {
        // Sums the rows between the old and new first row, less one pixel: passing three 20-pixel
        // rows gives 3 * 21 - 1 = 62, and going back over them gives -62. An unchanged first row,
        // or an old one no longer found, gives 0.
        for (int32_t i = oldFirst; i < firstRow_; ++i)
            distance += RowHeight(list, i) + 1;
        distance -= 1;
    } else if (oldFirst >= 0 && firstRow_ < oldFirst) {
        for (int32_t i = firstRow_; i < oldFirst; ++i)
            distance -= RowHeight(list, i) + 1;
        distance += 1;
    }
    (void)oldLast;
    (void)lastObject;
    // Discarding comes last because the sum above needs the heights of rows that have just left
    // the window.
    list.DiscardHiddenRows();
    return distance;
}

void XiListRowViewportImp::UpdateRightArea(XiListV2Imp& list) {
    const int32_t n = ColumnCount(list);
    int32_t x = rect_.left;
    // Columns scrolled off to the left take no space. The sum is cut at the right edge, which
    // leaves an empty area when the columns fill the width.
    for (int32_t i = 0; i < n && x <= rect_.right; ++i) {
        if (i >= columns_.firstColumn)
            x += ColumnWidth(list, i) + 1;
    }
    x = std::min(x, rect_.right);
    columns_.rightArea = XiRect{rect_.top, x, rect_.bottom, rect_.right};
}

XiRect XiListRowViewportImp::CellRect(XiListV2Imp& list, int32_t row, int32_t column) {
    // Grid lines lie outside the cell. With the viewport at 0, 0, widths 100 and 50 and 20-pixel
    // rows, the second cell of the second shown row spans 101 to 151 across and 21 to 41 down.
    XiRect r{rect_.top, rect_.left, rect_.top, rect_.left};
    for (int32_t c = columns_.firstColumn; c < column; ++c)
        r.left += ColumnWidth(list, c) + 1;
    r.right = r.left + ColumnWidth(list, column);
    for (int32_t i = firstRow_; i >= 0 && i < row; ++i)
        r.top += RowHeight(list, i) + 1;
    r.bottom = r.top + RowHeight(list, row);
    return r;
}

void XiListRowViewportImp::Paint(XiDrawContext& context, XiListV2Imp& list, const XiRect& controlRect) {
    (void)controlRect;
    const XiRect clip = context.GetClipRect();
    // Cells at the right and bottom edges are painted at full size, and this clip cuts them off.
    // Each way out of the method puts the old clip back.
    context.SetClipRect(rect_);
    if (!IsEmpty(columns_.rightArea))
        XiListFillRect(context, columns_.rightArea, list.fillColour);
    if (!IsEmpty(bottomArea_))
        XiListFillRect(context, bottomArea_, list.fillColour);
    GridPen(context);
    if (firstRow_ != -1) {
        int32_t y = rect_.top - 1;
        for (int32_t i = firstRow_; i <= lastRow_; ++i) {
            y += RowHeight(list, i) + 1;
            if (y > rect_.bottom)
                break;
            context.DrawLine(At(y, rect_.left), At(y, columns_.rightArea.left), 0);
        }
    }
    const int32_t n = ColumnCount(list);
    // The lines stop where the rows end, so the free area below stays without a grid.
    ColumnLines(context, list, rect_, columns_.firstColumn, bottomArea_.top);
    if (firstRow_ == -1) {
        context.SetClipRect(clip);
        return;
    }
    XiRect cell{rect_.top, rect_.left, rect_.top, rect_.left};
    for (int32_t i = columns_.firstColumn; i < n && cell.left < rect_.right; ++i) {
        XiCellSourceImp* column = list.ShownColumn(i);
        cell.right = cell.left + column->width;
        cell.top = rect_.top;
        for (int32_t j = firstRow_; cell.top < rect_.bottom && j <= lastRow_; ++j) {
            XiHandle<XiRowV2Imp> row;
            list.RowAt(row, j);
            if (row.IsEmpty())
                break;
            cell.bottom = cell.top + row->GetHeight();
            XiCellV2Imp* c = row->GetCell(i);
            // Cells are filled the first time they are painted, so columns never scrolled into
            // view cost no loading.
            if (c && !c->loaded)
                row->LoadCell(i, *column);
            // The editor takes the place of its cell; painting both would draw the cell's text
            // under or over the edited text.
            if (editor_.IsSet() && j == focusRow_ && i == focusColumn_)
                editor_->Paint(context);
            else if (c)
                c->Paint(context, list, cell);
            cell.top = cell.bottom + 1;
        }
        cell.left = cell.right + 1;
    }
    context.SetClipRect(clip);
}

bool XiListRowViewportImp::MoveFocusCell(XiListV2Imp& list, int32_t direction) {
    const int32_t c = ColumnCount(list);
    // Without rows or columns there is no cell to move to, and wrapping to c - 1 would give column
    // -1.
    if (list.GetRowCount() == 0 || c == 0)
        return false;
    if (focusRow_ == -1 || focusRow_ == -2)
        focusRow_ = 0;
    switch (direction) {
    case kNextCell:
        // With 3 columns, the next cell after row 4, column 2 is row 5, column 0, while
        // kRightInRow goes to column 0 of row 4. focusColumn_ starts at -1, so the first kNextCell
        // lands on column 0.
        if (++focusColumn_ >= c) {
            focusColumn_ = 0;
            ++focusRow_;
        }
        break;
    case kPreviousCell:
        if (--focusColumn_ < 0) {
            focusColumn_ = c - 1;
            --focusRow_;
        }
        break;
    case kLeftInRow:
        if (--focusColumn_ < 0)
            focusColumn_ = c - 1;
        break;
    case kRightInRow:
        if (++focusColumn_ >= c)
            focusColumn_ = 0;
        break;
    case kRowUp:
        --focusRow_;
        break;
    case kRowDown:
        ++focusRow_;
        break;
    default:
        break;
    }
    // Only the two indices change: the row is not checked against the cached rows, nothing scrolls
    // and no editor is made. BeginEdit does nothing when the row is not cached.
    return true;
}

void XiListRowViewportImp::BeginEdit(XiListV2Imp& list) {
    if (focusRow_ == -1 || focusRow_ == -2)
        return;
    XiHandle<XiRowV2Imp> row;
    list.RowAt(row, focusRow_);
    if (row.IsEmpty())
        return;
    CreateEditor(list, focusRow_, focusColumn_);
    // CreateEditor returns without making an editor when the cell or column is missing, hence the
    // test before activating.
    if (editor_.IsSet())
        editor_->Activate();
}

void XiListRowViewportImp::CreateEditor(XiListV2Imp& list, int32_t row, int32_t column) {
    XiHandle<XiRowV2Imp> r;
    list.RowAt(r, row);
    XiCellV2Imp* cell = r.IsSet() ? r->GetCell(column) : nullptr;
    XiCellSourceImp* source = list.ShownColumn(column);
    if (!cell || !source)
        return;
    // The cell may never have been painted, and the editor takes its text from the cell, so it is
    // loaded first.
    if (!cell->loaded)
        r->LoadCell(column, *source);
    cell->CreateEditor(editor_, list, CellRect(list, row, column).Inflate(-2));
    if (editor_.IsSet() && source->selectOnEdit)
        editor_->SelectAll();
}

void XiListRowViewportImp::EndEdit(XiListV2Imp& list) {
    (void)list;
    if (editor_.IsEmpty())
        return;
    // The editor is deactivated while the handle still holds it; dropping the handle then lets
    // Paint draw the cell itself again.
    editor_->Deactivate();
    editor_.Reset();
}
