// Writing a data-bound list's edited rows back to their tables: each store
// runs in a transaction of its own with an undo record on the interface's
// change list. A store that a table refuses is rolled back as a whole (the
// group may have written some of its rows before the refusal), so the
// database and the shown rows keep what was read, while the current-row
// group keeps the user's values for another try.
#include "runtime/lists/list_editing.h"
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

bool XiCvListEditing::HasChangedValues(const XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() == 0)
        return false;
    if (group.AccessRowAt(0)->GetSavedRow().IsEmpty())
        return true; // never read: a new record
    return group.HasChangedRows();
}

void XiCvListEditing::ReportStoreFailure(XiDbTableImp* table) {
    if (!table || table->GetErrorReceiver().IsEmpty())
        return;
    const XiError& errors = table->GetErrorReceiver();
    ReportActionNote(errors->GetCode(), errors->GetMessage());
    errors->Clear();
}

bool XiCvListEditing::StoreGroup(XiDbRowGroupImp& group, bool current) {
    XinCursorWaitBegin();
    XiDbDatabaseImp* database = DatabaseOf(group);
    if (database)
        (void)database->BeginTransaction(false);
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const bool insertRow = current && list_.current_.IsInsert();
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
        EmptyGroup(*list_.records_.InsertGroup());
        EmptyGroup(group);
        if (list_.records_.GetInsertRecord())
            list_.RedrawRow(list_.records_.GetInsertRecord()->GetPosition());
    } else if (current && list_.current_.GetLoaded() && list_.current_.GetLoaded()->GetRecord().IsSet()) {
        list_.current_.GetLoaded()->GetRecord()->CopyFrom(group);
    }
    if (current) {
        listEdits_.clear();
        list_.followers_.PropagateCurrentRecord();
    }
    if (XiCvApplication* application = XiCvApplication::Get())
        application->UpdateDatabaseChangedState();
    return true;
}

bool XiCvListEditing::WriteBackCurrentRow() {
    if (list_.IsBusy())
        return true;
    if (list_.current_.Group().IsEmpty() || (list_.current_.GetIndex() < 0 && !list_.current_.IsInsert()) ||
        !HasChangedValues(*list_.current_.Group()))
        return true;
    XiHandle<XiControlImp> keep(&list_);
    list_.SetBusy(true);
    const bool stored = StoreGroup(*list_.current_.Group(), true);
    list_.SetBusy(false);
    return stored;
}

bool XiCvListEditing::WriteBackRowGroup(const XiDbRowGroup& group) {
    if (group.IsEmpty())
        return false;
    XiHandle<XiControlImp> keep(&list_);
    const bool wasBusy = list_.IsBusy();
    list_.SetBusy(true);
    const bool stored = StoreGroup(*group, false);
    list_.SetBusy(wasBusy);
    return stored;
}

const XiValue* XiCvListEditing::ListEditOf(int32_t accessRow, int32_t column) const {
    for (const ListEdit& edit : listEdits_)
        if (edit.accessRow == accessRow && edit.column == column)
            return &edit.value;
    return nullptr;
}

bool XiCvListEditing::HoldsListRecord(const XiDbColumnImp* edited, const XiValue* before) const {
    if (list_.current_.Group().IsEmpty() || list_.current_.Group()->GetAccessRowCount() == 0)
        return true;
    const XiDbAccessRowImp& access = *list_.current_.Group()->AccessRowAt(0);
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

void XiCvListEditing::NoteListEdit(const XiDbRowGroupImp& group, const XiDbColumnImp& column,
                                   const XiValue& before) {
    if (list_.current_.Group().Get() != &group || !HoldsListRecord(&column, &before))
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

bool XiCvListEditing::StoreOnLeave() {
    if (list_.IsBusy() || list_.current_.Group().IsEmpty())
        return true;
    if (HoldsListRecord())
        return WriteBackCurrentRow();
    return listEdits_.empty() || StoreListEdits();
}

bool XiCvListEditing::StoreListEdits() {
    assert(list_.current_.Group().IsSet() && !listEdits_.empty());
    // The record as it was read, with the list's edits, in a group of its
    // own: the current-row group keeps the statement's record unstored.
    XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*list_.current_.Group());
    record->CopySavedFrom(*list_.current_.Group());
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
    for (int32_t i = 0; i < list_.current_.Group()->GetAccessRowCount() && i < record->GetAccessRowCount();
         ++i) {
        const XiDbRow& saved = list_.current_.Group()->AccessRowAt(i)->GetSavedRow();
        const XiDbRow& stored = record->AccessRowAt(i)->GetRow();
        if (saved.IsSet() && stored.IsSet())
            saved->CopyValuesFrom(*stored);
    }
    if (list_.current_.GetLoaded() && list_.current_.GetLoaded()->GetRecord().IsSet())
        list_.current_.GetLoaded()->GetRecord()->CopyFrom(*record);
    listEdits_.clear();
    return true;
}

void XiCvListEditing::KeepRefusal() {
    assert(list_.current_.Group().IsSet());
    refusedGroup_ = XiMake<XiDbRowGroupImp>(*list_.current_.Group());
}

bool XiCvListEditing::IsRefusedAsBefore() const {
    const XiDbRowGroup& current = list_.current_.Group();
    if (refusedGroup_.IsEmpty() || current.IsEmpty() ||
        refusedGroup_->GetAccessRowCount() != current->GetAccessRowCount())
        return false;
    for (int32_t i = 0; i < current->GetAccessRowCount(); ++i) {
        const XiDbRow& now = current->AccessRowAt(i)->GetRow();
        const XiDbRow& then = refusedGroup_->AccessRowAt(i)->GetRow();
        if (now.IsSet() != then.IsSet() || (now.IsSet() && now->Compare(*then) != 0))
            return false;
    }
    return true;
}
