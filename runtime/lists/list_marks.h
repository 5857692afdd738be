#pragma once

#include <cstdint>

#include "core/object.h"
#include "db/core/row_group.h"

class XiCvListImp;
class XiDbArrayPositionImp;
class XiDbDatabaseImp;
struct XiRowEventRecord;

// The marks of a data-bound list (its multi-selection). A list marks rows
// in one of two modes: in a mark field of its table (a Boolean field of the
// view's first row, written with undo records) or in a mark table (the
// list's selection table, a memory copy of the view's table that holds the
// marked records). A plain click marks exactly the clicked row, a
// Ctrl-click toggles one row, a Shift-click marks the range from the
// anchor; plain and Ctrl-clicks move the anchor. A list with link values
// has no marks: its marked row is the one whose key equals the link values.
//
// A member of its list: it holds the mark field and the anchor; the mark
// table is the list's selection table. GUI thread only.
class XiCvListMarks {
public:
    explicit XiCvListMarks(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListMarks(const XiCvListMarks&) = delete;
    XiCvListMarks& operator=(const XiCvListMarks&) = delete;

    // In mark-table mode a marked record is one the mark table holds; with
    // a mark field, one whose field is true; with link values, one whose
    // key equals the link values' values.
    bool IsRecordMarked(const XiDbRowGroup& row);
    // One record marked or unmarked; false when the table refused (its
    // errors shown).
    [[nodiscard]] bool SetMark(const XiDbRowGroup& row, bool mark);
    // The records from .. to (in the view's order) marked; in mark-field
    // mode every other record is unmarked; in mark-table mode the mark
    // table is emptied first when asked. False when a mark was refused.
    bool MarkRange(const XiDbRowGroup& from, const XiDbRowGroup& to, bool clearFirst);
    // Marks the view's record equal to the group from outside (mark-table
    // mode only); false when not found or not marked.
    bool MarkRecord(const XiDbRowGroup& group, bool mark);
    // The list's RowClick: the mark and unmark actions run, then a click
    // marks as the mode and the keys say, in one transaction, the marked
    // count variable follows and the mark-changed action runs; a range
    // reloads the list. False when it was dealt with.
    bool OnRowClick(int32_t position, const XiRowEventRecord& event);

    // The anchor of Shift-clicks; empty before the first plain or Ctrl-click.
    const XiDbRowGroup& GetAnchorRecord() const noexcept { return anchor_; }
    // The mark field (3407), a field of the view's first access row; empty
    // when the list marks no field.
    const XiHandle<XiDbArrayPositionImp>& GetMarkField() const noexcept { return markField_; }
    void UseMarkField(const XiHandle<XiDbArrayPositionImp>& position) { markField_ = position; }

private:
    // The database of the mark table or of the marked field's table.
    XiDbDatabaseImp* MarkDatabase() const;
    // The record's mark field written, with an undo record.
    // REQUIRES: a mark field.
    [[nodiscard]] bool StoreMarkField(const XiDbRowGroup& row, bool mark);

    XiCvListImp& list_;
    XiHandle<XiDbArrayPositionImp> markField_; // 3407; a field of the first access row
    XiDbRowGroup anchor_;                      // see GetAnchorRecord
};
