// Writing a data-bound list's edited rows back to their tables: each store
// runs in a transaction of its own with an undo record on the interface's
// change list. A store that a table refuses is rolled back as a whole (the
// group may have written some of its rows before the refusal), so the
// database and the shown rows keep what was read, while the current-row
// group keeps the user's values for another try.
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/row_changes.h"
#include "script/model/action_errors.h"

namespace {

// The database a group's transaction runs in: that of its first table.
XiDbDatabaseImp* DatabaseOf(const XiDbRowGroupImp& group) {
    XiDbTableImp* table = group.GetFirstTable();
    return table ? table->GetDatabase() : nullptr;
}

// The table whose error a failed store left: the first table, to which
// the group forwards the errors of its other tables.
XiDbTableImp* RefusingTable(const XiDbRowGroupImp& group) {
    return group.GetFirstTable();
}

// Every access row's values emptied; the saved rows take the nulls too, so
// the emptied group counts as unchanged until the user types again.
void EmptyGroup(XiDbRowGroupImp& group) {
    for (int32_t i = 0; i < group.GetAccessRowCount(); ++i)
        if (const XiDbRow& row = group.AccessRowAt(i)->GetRow(); row.IsSet())
            row->SetAllNull();
    group.Refresh();
    group.MakeSavedRows();
    group.WriteBack();
}

} // namespace

bool XiCvListImp::HasChangedValues(const XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() == 0)
        return false;
    if (group.AccessRowAt(0)->GetSavedRow().IsEmpty())
        return true; // never read: a new record
    return group.HasChangedRows();
}

void XiCvListImp::ReportStoreFailure(XiDbTableImp* table) {
    if (!table || table->GetErrorReceiver().IsEmpty())
        return;
    const XiError& errors = table->GetErrorReceiver();
    ReportActionNote(errors->GetCode(), errors->GetMessage());
    errors->Clear();
}

bool XiCvListImp::StoreGroup(XiDbRowGroupImp& group, bool current) {
    XinCursorWaitBegin();
    XiDbDatabaseImp* database = DatabaseOf(group);
    if (database)
        (void)database->BeginTransaction(false);
    XiCvInterfaceImp* interface = RuntimeInterface();
    const bool insertRow = current && currentIsInsert_;
    if (!group.SaveChanges()) {
        if (database)
            (void)database->AbortTransaction();
        ReportStoreFailure(RefusingTable(group));
        return false;
    }
    // The rows hold the new values and the saved rows still the old ones:
    // what the undo record starts from. A new record has nothing to undo.
    if (!insertRow && interface)
        interface->AddChange(XiMake<XiCvDeltaRowChangeImp>(group));
    group.WriteBack();
    if (database)
        (void)database->EndTransaction(true);
    if (insertRow) {
        EmptyGroup(*insertGroup_);
        EmptyGroup(group);
        if (insertRecord_)
            RedrawRow(insertRecord_->GetPosition());
    } else if (current && loadedRecord_ && loadedRecord_->GetRecord().IsSet()) {
        loadedRecord_->GetRecord()->CopyFrom(group);
    }
    if (current) {
        listEdits_.clear();
        PropagateCurrentRecord();
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    return true;
}

bool XiCvListImp::WriteBackCurrentRow() {
    if (IsBusy())
        return true;
    if (currentGroup_.IsEmpty() || (currentRow_ < 0 && !currentIsInsert_) ||
        !HasChangedValues(*currentGroup_))
        return true;
    XiHandle<XiControlImp> keep(this);
    SetBusy(true);
    const bool stored = StoreGroup(*currentGroup_, true);
    SetBusy(false);
    return stored;
}

bool XiCvListImp::WriteBackRowGroup(const XiDbRowGroup& group) {
    if (group.IsEmpty())
        return false;
    XiHandle<XiControlImp> keep(this);
    const bool wasBusy = IsBusy();
    SetBusy(true);
    const bool stored = StoreGroup(*group, false);
    SetBusy(wasBusy);
    return stored;
}

const XiValue* XiCvListImp::ListEditOf(int32_t accessRow, int32_t column) const {
    for (const ListEdit& edit : listEdits_)
        if (edit.accessRow == accessRow && edit.column == column)
            return &edit.value;
    return nullptr;
}

bool XiCvListImp::HoldsListRecord(const XiDbColumnImp* edited, const XiValue* before) const {
    if (currentGroup_.IsEmpty() || currentGroup_->GetAccessRowCount() == 0)
        return true;
    const XiDbAccessRowImp& access = *currentGroup_->AccessRowAt(0);
    const XiDbTableImp* table = access.GetTable();
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    const XiDbRow& row = access.GetRow();
    const XiDbRow& read = access.GetSavedRow();
    if (!key || row.IsEmpty() || read.IsEmpty())
        return true;
    XiHandleArrayConstIterator parts = key->GetFieldIterator();
    for (bool more = parts.First(); more; more = parts.Next()) {
        const int32_t position = parts.CurrentAs<XiDbIndexFieldImp>()->GetFieldPosition();
        const XiDbColumnImp* now = row->ColumnAtOrNull(position);
        const XiDbColumnImp* then = read->ColumnAtOrNull(position);
        if (!now || !then)
            return false;
        const XiValue& value = now == edited && before ? *before : now->GetValue();
        const XiValue* typed = ListEditOf(0, position);
        if (value->Compare(typed ? *typed : then->GetValue(), kXiNullsFirst) != 0)
            return false;
    }
    return true;
}

void XiCvListImp::NoteListEdit(const XiDbRowGroupImp& group, const XiDbColumnImp& column,
                               const XiValue& before) {
    if (currentGroup_.Get() != &group || !HoldsListRecord(&column, &before))
        return;
    int32_t accessRow = 0;
    while (accessRow < group.GetAccessRowCount() &&
           group.AccessRowAt(accessRow)->GetRow().Get() != column.GetOwner())
        ++accessRow;
    if (accessRow == group.GetAccessRowCount())
        return; // not a column of the group's rows
    XiValue value(new XiValueImp(*column.GetValue()));
    for (ListEdit& edit : listEdits_)
        if (edit.accessRow == accessRow && edit.column == column.GetPosition()) {
            edit.value = std::move(value);
            return;
        }
    listEdits_.push_back(ListEdit{accessRow, column.GetPosition(), std::move(value)});
}

bool XiCvListImp::StoreOnLeave() {
    if (IsBusy() || currentGroup_.IsEmpty())
        return true;
    if (HoldsListRecord())
        return WriteBackCurrentRow();
    return listEdits_.empty() || StoreListEdits();
}

bool XiCvListImp::StoreListEdits() {
    assert(currentGroup_.IsSet() && !listEdits_.empty());
    // The record as it was read, with the list's edits, in a group of its
    // own: the current-row group keeps the statement's record unstored.
    XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*currentGroup_);
    record->CopySavedFrom(*currentGroup_);
    record->MakeSavedRows();
    record->WriteBack();
    for (const ListEdit& edit : listEdits_) {
        const XiDbRow& row = record->AccessRowAt(edit.accessRow)->GetRow();
        if (XiDbColumnImp* column = row.IsSet() ? row->ColumnAtOrNull(edit.column) : nullptr)
            (void)column->GetValue()->AssignFrom(edit.value);
    }
    if (!WriteBackRowGroup(record))
        return false;
    // What the group was read as is the record as stored now, and the
    // list's row shows it.
    for (int32_t i = 0; i < currentGroup_->GetAccessRowCount() && i < record->GetAccessRowCount(); ++i) {
        const XiDbRow& saved = currentGroup_->AccessRowAt(i)->GetSavedRow();
        const XiDbRow& stored = record->AccessRowAt(i)->GetRow();
        if (saved.IsSet() && stored.IsSet())
            saved->CopyValuesFrom(*stored);
    }
    if (loadedRecord_ && loadedRecord_->GetRecord().IsSet())
        loadedRecord_->GetRecord()->CopyFrom(*record);
    listEdits_.clear();
    return true;
}

bool XiCvListImp::LeaveRow() {
    return StoreOnLeave();
}
