// Writing a data-bound list's edited rows back to their tables: each store
// runs in a transaction of its own with an undo record on the interface's
// change list. A store that a table refuses is rolled back as a whole (the
// group may have written some of its rows before the refusal), so the
// database and the shown rows keep what was read, while the current-row
// group keeps the user's values for another try.
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/database.h"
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
        listEdits_ = false;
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

bool XiCvListImp::GroupHoldsItsRecord(const XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() == 0)
        return true;
    const XiDbAccessRowImp& row = *group.AccessRowAt(0);
    const XiDbTableImp* table = row.GetTable();
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    if (!key || row.GetRow().IsEmpty() || row.GetSavedRow().IsEmpty())
        return true;
    return row.GetRow()->CompareByKeyParts(key->GetFieldIterator(), *row.GetSavedRow()) == 0;
}

bool XiCvListImp::ShouldStoreOnLeave() const {
    return listEdits_ || (currentGroup_.IsSet() && GroupHoldsItsRecord(*currentGroup_));
}

void XiCvListImp::NoteListEdit(const XiDbRowGroupImp& group) {
    if (currentGroup_.Get() == &group)
        listEdits_ = true;
}

bool XiCvListImp::LeaveRow() {
    return !ShouldStoreOnLeave() || WriteBackCurrentRow();
}
