#pragma once

#include <cstdint>

#include "core/object.h"
#include "db/core/row_group.h"
#include "runtime/lists/list_row.h"

class XiCvListImp;
class XiResVariableContextImp;
struct XiEvent22Record;
struct XiEvent34Record;
struct XiEvent35Record;
struct XiRecordRequest;

// The data-bound list's answers to the XI list's row requests. The XI list
// holds no rows: it asks for them one at a time as it scrolls, and every
// row it shows carries the number of one of the list's row records (the
// list's XiCvListRowTable). A fetch answers true with the request's data
// record (second word) and attributes (third word) set: bit 0x1000 the
// row shows selected, bit 0x80000 it takes part in dragging and dropping.
// When the XI list offers a record (second word) that stands for the same
// row, that record answers with fresh values and the one taken for the
// fetch goes back to the free pool. Every fetch is refused without a view.
//
// It keeps the row records behind the displayed rows and the cell row
// group the painted cells are filled from; editing, reloading and the
// record changes take and find row records here too. The insert row's and
// the loaded record are the record sequence's and the current row's.
//
// A member of its list. GUI thread only.
class XiCvListRowWindow {
public:
    explicit XiCvListRowWindow(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListRowWindow(const XiCvListRowWindow&) = delete;
    XiCvListRowWindow& operator=(const XiCvListRowWindow&) = delete;

    // The first row, or with a percentage of 1 or more (the thumb) the row at
    // that share of the rows; the last one for 100. A list without rows
    // resets the current-row group to its defaults.
    bool FetchFirstRow(XiRecordRequest& request);
    bool FetchLastRow(XiRecordRequest& request);
    // The row after (before) the request's reference record (first word).
    bool FetchNextRow(XiRecordRequest& request) { return FetchNeighbour(request, true); }
    bool FetchPreviousRow(XiRecordRequest& request) { return FetchNeighbour(request, false); }
    // The share (0 to 100; from the row before it with the count-from-zero
    // flag) and position (from 1) of the record; left at 50 and 0 without a
    // view or record.
    void GetRowPercent(XiEvent22Record& request);
    // The record goes back to the free pool; it is no longer the loaded or
    // the new-row record.
    void ReleaseRow(XiEvent34Record& request);
    // 1 when the first record comes first, 0 when the second does, and the
    // preset 2 for the same row, without a view, or when the view cannot
    // compare; the insert row stands before or after every other record.
    void CompareRows(XiEvent35Record& request);
    // The row index of a row record counted from 0, the insert row included;
    // 0 without a view.
    int32_t GetRecordRow(const XiCvListRow& row);

    // --- Row records -------------------------------------------------------------

    XiCvListRowTable& Rows() noexcept { return rows_; }
    const XiCvListRowTable& Rows() const noexcept { return rows_; }
    // The row record of a number the list manager kept; null when none.
    XiCvListRow* RowRecordOf(int32_t number) const noexcept { return rows_.Find(number); }
    // The row record of the XI row; null when none (or not created).
    XiCvListRow* RowRecordAtXiRow(int32_t row);

    // --- Cell row group ----------------------------------------------------------

    // The values the columns fill their cells from; made by BindNames once a
    // view is set (else by the first cell request).
    const XiDbRowGroup& GetCellRowGroup() const noexcept { return cellGroup_; }
    XiDbRowGroup& CellRowGroup() noexcept { return cellGroup_; }
    // The cell row group, made from the view's when there is none, takes the
    // record's values; the columns' expressions then read that record.
    // REQUIRES: the list has a view.
    XiDbRowGroupImp& LoadCellRowGroup(const XiDbRowGroupImp& record);
    // For lists that make their columns from data: the cell row group made
    // again as a copy of the view's (none without a view), bound under the
    // context with the current row group.
    void RemakeCellRowGroup(const XiHandle<XiResVariableContextImp>& context);

private:
    // The fetches' shared ends: the give-up step (clearing the current-row
    // group when the list has no rows) and the reuse, selection, current
    // row and drag steps.
    // REQUIRES: row is not null; FinishFetch also a view.
    bool GiveUpFetch(XiCvListRow* row, bool clear);
    bool FinishFetch(XiRecordRequest& request, XiCvListRow* row);
    bool FetchNeighbour(XiRecordRequest& request, bool next);

    XiCvListImp& list_;
    XiCvListRowTable rows_;
    XiDbRowGroup cellGroup_; // see GetCellRowGroup
};
