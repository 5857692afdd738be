#pragma once

#include <cstdint>

#include "db/core/row_group.h"

class XiCvListImp;
class XiDbColumnImp;
class XiDbRowImp;

// How a data-bound list follows single record changes of its table
// without a reload: a record inserted, updated or deleted elsewhere changes
// only its own row; the other rows stay, their positions (and row-number
// columns) follow, and the current record keeps in step. A member of its
// list, whose table events (OnRowInserted, OnRowUpdated, OnRowDeleted) call
// it; it keeps no state of its own. GUI thread only.
class XiCvListRowChanges {
public:
    explicit XiCvListRowChanges(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListRowChanges(const XiCvListRowChanges&) = delete;
    XiCvListRowChanges& operator=(const XiCvListRowChanges&) = delete;

    // The record's row at its place in the view's order; -1 (nothing taken,
    // no row record used) when it sorts outside the rows the XI list holds
    // or is held already. Its index otherwise.
    int32_t InsertRecordRow(const XiDbRowImp& row);
    // The row of the updated record takes the new values, moving to its new
    // place when its sort place changed; the current record's values follow
    // unless the user changed them (those are merged by MergeIntoCurrentRecord).
    void UpdateRecordRow(const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    // The deleted record's row goes; the current record goes back to its
    // defaults even when its row is not held.
    void RemoveRecordRow(const XiDbRowImp& row);
    // Removes the XI row at the index; the positions behind it move up.
    // When the link values name the removed row, the row now at its place
    // (or the last shown one) becomes current.
    void RemoveRowAt(int32_t index);
    // Every held row's position again: the view is asked for the first shown
    // row and those outside the shown ones; the shown ones count on.
    void RenumberRows();
    // delta added to the positions of the held rows from first on.
    void ShiftRowPositions(int32_t first, int32_t delta);
    // The record count variable takes the view's count.
    void StoreRecordCount();
    // Whether the row names the current record (by the values it was read
    // with, even while the user edits its key).
    bool IsCurrentRow(const XiDbRowImp& row) const;
    // A key group of the view for the row.
    // REQUIRES: the list has a view.
    XiDbRowGroup MakeKeyOf(const XiDbRowImp& row) const;

    // The current record takes an update of its record made elsewhere: the
    // user's changes merged (CopyRecordByName), else the new values.
    // REQUIRES: a current row group.
    void MergeIntoCurrentRecord(const XiDbRowImp& after);
    // An update made elsewhere merged into the edited current record, column
    // by column by name over the old row (see CopyColumnValue); nothing
    // without a loaded record.
    void CopyRecordByName(const XiDbRowImp& oldRow);
    // One column: not changed elsewhere, nothing; changed elsewhere only,
    // the own value takes the source value; changed on both sides alike,
    // nothing; changed differently, the user chooses (3009 with the own and
    // the source value, buttons 3011 keep and 3010 take).
    static void CopyColumnValue(const XiDbColumnImp& source, const XiDbColumnImp& old, XiDbColumnImp& own);

private:
    // Whether a record with the key, to stand at the insertion point at,
    // joins the held rows (rather than lying before or beyond them).
    // REQUIRES: a view; at and held (the held rows) not negative.
    bool FallsAmongHeldRows(const XiDbRowGroup& key, int32_t at, int32_t held);
    void RedrawRowNumbers();

    XiCvListImp& list_;
};
