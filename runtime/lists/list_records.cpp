// The data-bound list's record sequence with its insert row, the row
// records behind the XI rows, the lookup of a record's XI row, the column
// sort and the type-ahead search.
#include <algorithm>

#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "xi/lib/access.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xin/app.h"

// --- Row records ---------------------------------------------------------------------

XiCvListRow* XiCvListRowTable::Take() {
    if (!free_.empty()) {
        XiCvListRow* row = free_.back();
        assert(row->IsFree() && Find(row->GetNumber()) == row);
        free_.pop_back();
        row->free_ = false;
        row->SetPosition(-1);
        return row;
    }
    // Numbers stay below the 32-bit limit the list manager keeps.
    assert(rows_.size() < static_cast<size_t>(INT32_MAX));
    rows_.push_back(std::make_unique<XiCvListRow>(XiDbRowGroup(), static_cast<int32_t>(rows_.size() + 1)));
    // A row record's number is its place in the table plus one: Find relies on it.
    assert(Find(rows_.back()->GetNumber()) == rows_.back().get());
    return rows_.back().get();
}

void XiCvListRowTable::Release(XiCvListRow* row) {
    assert(row && Find(row->GetNumber()) == row);
    assert(std::find(free_.begin(), free_.end(), row) == free_.end());
    row->SetRecord(XiDbRowGroup());
    row->SetPosition(-1);
    row->free_ = true;
    free_.push_back(row);
}

// --- The XI list's side ---------------------------------------------------------------

int32_t XiCvListImp::XiRowCount() {
    XiObj* object = GetCObject();
    LM lm = object ? XiListLm(object) : nullptr;
    return lm ? lm_get_nbr_recs(lm) : 0;
}

bool XiCvListImp::XiRowRecord(int32_t row, XiDbRowGroup& out) {
    const XiCvListRow* record = RowRecordAtXiRow(row);
    if (!record || record->GetRecord().IsEmpty())
        return false;
    out = record->GetRecord();
    return true;
}

void XiCvListImp::XiSelectRow(int32_t row) {
    if (IsCreated())
        SetRowSelected(row, true);
}

void XiCvListImp::XiScroll(int32_t request) {
    // The request is the XI list's own scroll code (1003 with 0: the start).
    if (IsCreated())
        xi_scroll(GetCObject(), request, 0);
}

bool XiCvListImp::RecordOfRequest(uintptr_t record, XiDbRowGroup& out) {
    // The list manager's record word is a row record's number.
    const XiCvListRow* row = rows_.Find(static_cast<int32_t>(record));
    if (!row || row->GetRecord().IsEmpty())
        return false;
    out = XiMake<XiDbRowGroupImp>(*row->GetRecord());
    return true;
}

// --- Record sequence ---------------------------------------------------------------------

bool XiCvListImp::IsInsertRow(const XiDbRowGroup& record) {
    if (!HasInsertRow() || record.IsEmpty())
        return false;
    return record.SameObject(insertGroup_) || view_->CompareRecords(insertGroup_, record) == 0;
}

void XiCvListImp::CopyInsertRow(XiDbRowGroup& out) {
    assert(view_.IsSet() && HasInsertRow());
    if (out.IsEmpty())
        out = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
    if (!out.SameObject(insertGroup_))
        out->CopyFrom(*insertGroup_);
}

void XiCvListImp::ReportReadFailure() {
    assert(view_.IsSet());
    XiDbTableImp* table = view_->GetTable();
    if (!table)
        return;
    const XiError& errors = table->GetErrorReceiver();
    if (errors.IsEmpty() || errors->GetCode() == 0)
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(errors);
    errors->Clear();
}

int32_t XiCvListImp::IndexOfRecord(const XiDbRowGroup& record) {
    if (view_.IsEmpty())
        return 0;
    if (IsInsertRow(record))
        return insertRow_ == InsertRow::kFirst ? 0 : view_->GetRecordCount();
    const int32_t index = view_->IndexOf(record);
    return HasInsertRow() && insertRow_ == InsertRow::kFirst ? index + 1 : index;
}

int32_t XiCvListImp::GetRecordCount() {
    if (view_.IsEmpty())
        return 0;
    return view_->GetRecordCount() + (HasInsertRow() ? 1 : 0);
}

bool XiCvListImp::NextRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == InsertRow::kFirst && IsInsertRow(record)) {
        if (view_->First(out))
            return true;
        ReportReadFailure();
        return false;
    }
    if (HasInsertRow() && insertRow_ == InsertRow::kLast) {
        if (IsInsertRow(record))
            return false;
        if (!view_->Next(record, out))
            CopyInsertRow(out);
        return true;
    }
    return view_->Next(record, out);
}

bool XiCvListImp::PrevRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == InsertRow::kLast && IsInsertRow(record))
        return view_->Last(out);
    if (HasInsertRow() && insertRow_ == InsertRow::kFirst) {
        if (IsInsertRow(record))
            return false;
        if (!view_->Prev(record, out))
            CopyInsertRow(out);
        return true;
    }
    return view_->Prev(record, out);
}

bool XiCvListImp::FirstRecord(XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == InsertRow::kFirst) {
        CopyInsertRow(out);
        return true;
    }
    if (view_->First(out))
        return true;
    ReportReadFailure();
    if (HasInsertRow() && insertRow_ == InsertRow::kLast) {
        CopyInsertRow(out);
        return true;
    }
    return false;
}

bool XiCvListImp::LastRecord(XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == InsertRow::kLast) {
        CopyInsertRow(out);
        return true;
    }
    if (view_->Last(out))
        return true;
    if (HasInsertRow() && insertRow_ == InsertRow::kFirst) {
        CopyInsertRow(out);
        return true;
    }
    return false;
}

bool XiCvListImp::RecordAt(int32_t index, XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    if (HasInsertRow()) {
        if (insertRow_ == InsertRow::kFirst) {
            if (index == 0) {
                CopyInsertRow(out);
                return true;
            }
            return view_->GetRecordAt(index - 1, out);
        }
        if (index == view_->GetRecordCount()) {
            CopyInsertRow(out);
            return true;
        }
    }
    return view_->GetRecordAt(index, out);
}

// --- Rows of records ----------------------------------------------------------------------

int32_t XiCvListImp::FindRow(const XiDbRowGroup& record) {
    if (view_.IsEmpty() || record.IsEmpty())
        return -1;
    const int32_t n = XiRowCount();
    int32_t low = 0;
    int32_t high = n - 1;
    XiDbRowGroup shown;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        // A row without a record (the insert row) ends the search.
        if (!XiRowRecord(middle, shown))
            break;
        const int32_t order = view_->CompareRecords(shown, record);
        if (order == -1)
            low = middle + 1;
        else if (order == 1)
            high = middle - 1;
        else if (order == 0)
            return middle;
        else
            break; // a suspended view compares nothing
    }
    if (HasInsertRow() && insertRecord_ && n > 0 && IsInsertRow(record))
        return insertRow_ == InsertRow::kFirst ? 0 : n - 1;
    return -1;
}

bool XiCvListImp::FindRowIndex(const XiDbRowGroup& key, int32_t& index) {
    int32_t low = insertRow_ == InsertRow::kFirst ? 1 : 0;
    int32_t high = XiRowCount() - 1 - (insertRow_ == InsertRow::kLast ? 1 : 0);
    index = low;
    if (view_.IsEmpty() || key.IsEmpty())
        return false;
    XiDbRowGroup shown;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        assert(middle >= 0 && middle < XiRowCount());
        if (!XiRowRecord(middle, shown))
            break;
        const int32_t order = view_->CompareRecords(shown, key);
        if (order == -1) {
            low = middle + 1;
        } else if (order == 1) {
            high = middle - 1;
        } else if (order == 0) {
            index = middle;
            return true;
        } else {
            break; // nothing compares while the view is suspended
        }
    }
    index = low;
    return false;
}

void XiCvListImp::RedrawCurrentRow() {
    const int32_t row = FindRow(currentGroup_);
    if (row < 0)
        return;
    XiCvInterfaceImp* interface = RuntimeInterface();
    XiHandle<XiControlImp> focus;
    if (!interface || interface->IsFlagSet() || !focus_.Holds(focus) ||
        !focus->IsKindOf(XiCvCellImp::StaticTypeId())) {
        RefreshRow(row);
        return;
    }
    // The cell's editor would keep its old text: its edit is closed in
    // place (moving the focus away would leave the row and store it), the
    // row redrawn, and the cell of the same column opened again. A cell
    // that refuses its text keeps its edit; its row is not redrawn under it.
    auto& cell = static_cast<XiCvCellImp&>(*focus);
    const int32_t column = cell.GetColumn();
    XiFocusEvent closing;
    if (!cell.OnLoseFocus(closing))
        return;
    focus.Reset();
    RefreshRow(row);
    focus_.RestoreCell(row, column);
}

// --- Type-ahead search ------------------------------------------------------------------------

void XiCvListImp::SetCurrentRecord(const XiDbRowGroup& record) {
    if (record.IsEmpty() || currentGroup_.IsEmpty())
        return;
    const bool insert = IsInsertRow(record);
    const int32_t index = !insert && view_.IsSet() ? view_->IndexOf(record) : -1;
    // The record being edited again (the row got the focus back, a search
    // found it): its group keeps the user's values, also those a refused
    // store left there. An unchanged group takes the record's values, which
    // may be newer than the ones it was read with.
    const bool same =
        insert ? currentIsInsert_ : currentRow_ >= 0 && index >= 0 && index == CurrentRecordIndex();
    if (same && HasChangedValues(*currentGroup_)) {
        currentRow_ = index; // where it stands now: rows may have come or gone before it
        return;
    }
    const bool moved = index != currentRow_ || insert != currentIsInsert_;
    currentGroup_->CopyFrom(*record);
    currentGroup_->MakeSavedRows();
    currentGroup_->WriteBack();
    currentRow_ = index;
    currentIsInsert_ = insert;
    editing_.ForgetListEdits();
    if (moved)
        followers_.PropagateCurrentRecord();
}

// Letter case counts: the view answers to its exact name only.
void XiCvListImp::FindView(XiDbView& out, const XiString& name) const {
    out = view_.IsSet() && view_->GetName().Equals(name) ? view_ : XiDbView();
}

XiDbRowGroup XiCvListImp::GetLoadedRecordRowGroup() const {
    return loadedRecord_ ? loadedRecord_->GetRecord() : XiDbRowGroup();
}
