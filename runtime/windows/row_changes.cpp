#include "runtime/windows/row_changes.h"

#include "db/core/table.h"

// --- Changed rows ----------------------------------------------------------------

XiCvDeltaRowChangeImp::XiCvDeltaRowChangeImp(const XiDbRowGroupImp& group)
    : before_(XiMake<XiDbRowGroupImp>(group)) {
    before_->SnapshotMissing();
    before_->LoadStoredFrom(group); // the old values into the rows,
    before_->WriteBack();           // and from there into the saved rows;
    before_->CopyFrom(group);       // the rows take the new values again
}

bool XiCvDeltaRowChangeImp::Undo() {
    if (after_.IsEmpty()) {
        after_ = XiMake<XiDbRowGroupImp>(*before_);
        after_->SnapshotMissing();
        after_->WriteBack();              // saved rows: the new values
        after_->LoadStoredFrom(*before_); // rows: the old values
    }
    return after_->SaveChanges();
}

bool XiCvDeltaRowChangeImp::Redo() {
    return before_->SaveChanges();
}

// --- Inserted row ----------------------------------------------------------------

XiCvDeltaRowInsertImp::XiCvDeltaRowInsertImp(const XiDbRowGroupImp& group)
    : inserted_(XiMake<XiDbRowGroupImp>(group)) {
    inserted_->CopyFrom(group);
}

bool XiCvDeltaRowInsertImp::Apply(bool insert) {
    if (inserted_->GetAccessRowCount() == 0)
        return false;
    XiDbAccessRowImp* first = inserted_->AccessRowAt(0);
    XiDbTableImp* table = first->GetTable();
    if (!table || first->GetRow().IsEmpty())
        return false;
    XiDbDatabaseImp* database = table->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    const bool done = insert ? table->InsertRecord(*first->GetRow(), false)
                             : table->DeleteRecord(*first->GetRow(), XiHandleBase());
    // A refused change must not commit what the table's checks may have
    // logged before they refused.
    if (database) {
        if (done)
            (void)database->EndTransaction(true);
        else
            (void)database->AbortTransaction();
    }
    return done;
}

bool XiCvDeltaRowInsertImp::Undo() {
    return Apply(false);
}

bool XiCvDeltaRowInsertImp::Redo() {
    return Apply(true);
}

// --- Several records as one step -----------------------------------------------------

bool XiCvDeltaRowGroupImp::Run(bool undo) {
    if (database_.IsSet())
        (void)database_->BeginTransaction(false);
    const int32_t count = records_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        XiHandle<XiDeltaImp> record(records_.AtAs<XiDeltaImp>(undo ? count - 1 - i : i));
        if (undo ? record->Undo() : record->Redo())
            continue;
        if (database_.IsSet())
            (void)database_->AbortTransaction();
        return false;
    }
    if (database_.IsSet())
        (void)database_->EndTransaction(true);
    return true;
}

bool XiCvDeltaRowGroupImp::Undo() {
    return Run(true);
}

bool XiCvDeltaRowGroupImp::Redo() {
    return Run(false);
}
