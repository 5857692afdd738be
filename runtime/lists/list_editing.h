#pragma once

#include <cstdint>
#include <vector>

#include "core/values/value.h"
#include "db/core/row_group.h"

class XiCvListImp;
class XiDbColumnImp;
class XiDbTableImp;

// Editing a data-bound list's rows and writing them back. The current
// record follows the row that got the focus; leaving a changed row writes
// it to its tables in a transaction of its own, with an undo record on the
// interface's change list. While the list's busy flag is set (a write or a
// mark change under way) leaving a row writes nothing. A store that a table
// refuses is rolled back as a whole, so the database and the shown rows
// keep what was read while the current-row group keeps the user's values
// for another try.
//
// A member of its list: it holds the edits the list's own cells made and
// the copy of a group a loss of focus could not store; the current-row
// group itself is the list's. GUI thread only.
class XiCvListEditing {
public:
    explicit XiCvListEditing(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListEditing(const XiCvListEditing&) = delete;
    XiCvListEditing& operator=(const XiCvListEditing&) = delete;

    // Whether a row group holds values it was not read with (a group
    // without read values is a new record).
    static bool HasChangedValues(const XiDbRowGroupImp& group);
    // Writes a changed current row to its tables: true when it was stored
    // or had nothing to store. A store that fails is rolled back, its
    // error goes to the note receiver, the shown record keeps what was
    // read and the current-row group keeps the user's values.
    [[nodiscard]] bool WriteBackCurrentRow();
    // Writes a row group that is not the current one (a cell edited in
    // another row); false, rolled back and reported, when refused.
    [[nodiscard]] bool WriteBackRowGroup(const XiDbRowGroup& group);
    // A cell or column of the list changed the column of the group, whose
    // value was before until then; only the current-row group counts. The
    // value is kept as an edit of the record the list is on, unless a
    // statement had begun another record in the group (changed its key):
    // the cells then edit that record, which is not the list's.
    void NoteListEdit(const XiDbRowGroupImp& group, const XiDbColumnImp& column, const XiValue& before);
    // The list's own cells changed the current record since it was read or
    // stored. Leaving the row stores the group while it holds the list's
    // record (HoldsListRecord): the list's edits with those a form bound
    // to the row made on the same record. A group in which a statement
    // began another record (a new customer from a menu) is not stored over
    // the list's record; the list's own edits are stored on their record
    // alone.
    bool HasListEdits() const noexcept { return !listEdits_.empty(); }
    // The current record was stored, replaced or dropped: its edits go.
    void ForgetListEdits() noexcept { listEdits_.clear(); }
    // Whether the current-row group still holds the record the list is on:
    // its primary key is the one read, or the one the list's cells typed
    // (a group never read or without key holds it).
    bool HoldsListRecord() const { return HoldsListRecord(nullptr, nullptr); }
    // What leaving the current row stores (see HasListEdits); false when
    // a table refused (reported).
    [[nodiscard]] bool StoreOnLeave();

    // A loss of focus that could not store keeps a copy of the group
    // (KeepRefusal), so that the row getting the focus next refuses it once
    // reported (IsRefusedAsBefore: the group still holds those values).
    void KeepRefusal();
    void ForgetRefusal() noexcept { refusedGroup_.Reset(); }
    bool IsRefusedAsBefore() const;

    // A table's error after a refused store goes to the note receiver and
    // is cleared.
    static void ReportStoreFailure(XiDbTableImp* table);

private:
    // One store in a transaction of its own; current: the group is the
    // current-row group (an insert row then starts again empty).
    [[nodiscard]] bool StoreGroup(XiDbRowGroupImp& group, bool current);
    // The list's own edits stored on the record the list is on, apart from
    // the group that a statement filled with another record.
    [[nodiscard]] bool StoreListEdits();
    // HoldsListRecord with the column edited standing at its value before.
    bool HoldsListRecord(const XiDbColumnImp* edited, const XiValue* before) const;
    // The value the list's cells gave the column of the access row; null
    // when they gave it none.
    const XiValue* ListEditOf(int32_t accessRow, int32_t column) const;

    // One value the list's cells gave the current record.
    struct ListEdit {
        int32_t accessRow; // of the current-row group
        int32_t column;    // position in that access row
        XiValue value;     // a copy, as the cell stored it
    };
    XiCvListImp& list_;
    std::vector<ListEdit> listEdits_; // see HasListEdits; one per column
    XiDbRowGroup refusedGroup_;       // a copy of the group a loss of focus could not store; else empty
};
