#pragma once

#include <cstdint>

#include "db/views/view.h"

class XiCvListImp;
class XiCvListRow;

// Where a list shows its insert row: none, before the first record or after
// the last (the values of the definition's insert-row keywords).
enum class XiCvInsertRow : int32_t { kNone = 0, kFirst = 1, kLast = 2 };

// A data-bound list's record sequence: the records of its view with an
// optional insert row (an empty record for entering a new one) before the
// first or after the last, so that every caller sees one sequence; the
// insert row exists from the list's first Refresh on. A record in them is
// a row-group handle; an empty out handle receives a new copy of the
// view's row group first. Each answers false (or 0) without a view.
//
// Also the lookup of a record among the XI rows, and the insert row's
// position, values and row record. A member of its list. GUI thread only.
class XiCvListRecords {
public:
    explicit XiCvListRecords(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListRecords(const XiCvListRecords&) = delete;
    XiCvListRecords& operator=(const XiCvListRecords&) = delete;

    // The record's position counting the insert row.
    int32_t IndexOfRecord(const XiDbRowGroup& record);
    int32_t GetRecordCount();
    bool NextRecord(const XiDbRowGroup& record, XiDbRowGroup& out);
    bool PrevRecord(const XiDbRowGroup& record, XiDbRowGroup& out);
    bool FirstRecord(XiDbRowGroup& out);
    bool LastRecord(XiDbRowGroup& out);
    bool RecordAt(int32_t index, XiDbRowGroup& out);
    // Whether the record equals the insert row.
    bool IsInsertRow(const XiDbRowGroup& record);

    // The XI row that shows a record equal to the given one, by binary
    // search over the XI rows in the view's order, then the insert row;
    // -1 when none (also while the view is suspended).
    int32_t FindRow(const XiDbRowGroup& record);
    // Where a record with the key stands among the XI rows, in the view's
    // order, the insert row left out: true with its index when a row shows
    // it, else false with the index where it would go. A view that cannot
    // compare (suspended) ends the search there, not found.
    bool FindRowIndex(const XiDbRowGroup& key, int32_t& index);

    // The insert row: where it stands (3973), its values (made at each
    // Refresh of the list) and the row record of the list's row table that
    // shows it (null when none). It takes part once its values are made.
    XiCvInsertRow GetInsertPosition() const noexcept { return insertRow_; }
    void SetInsertPosition(XiCvInsertRow position) noexcept { insertRow_ = position; }
    bool HasInsertRow() const noexcept { return insertRow_ != XiCvInsertRow::kNone && insertGroup_.IsSet(); }
    XiDbRowGroup& InsertGroup() noexcept { return insertGroup_; }
    const XiDbRowGroup& InsertGroup() const noexcept { return insertGroup_; }
    XiCvListRow* GetInsertRecord() const noexcept { return insertRecord_; }
    void SetInsertRecord(XiCvListRow* row) noexcept { insertRecord_ = row; }

private:
    // The insert row into out (a new copy of the view's row group when empty).
    // REQUIRES: a view and an insert row.
    void CopyInsertRow(XiDbRowGroup& out);
    // A view without a first record: its table's error goes to the
    // application's errors and is cleared.
    // REQUIRES: a view.
    void ReportReadFailure();

    XiCvListImp& list_;
    XiCvInsertRow insertRow_ = XiCvInsertRow::kNone;
    XiDbRowGroup insertGroup_;            // empty before the first Refresh
    XiCvListRow* insertRecord_ = nullptr; // see GetInsertRecord
};
