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
    const XiCvListRow* record = rowWindow_.RowRecordAtXiRow(row);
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
    const XiCvListRow* row = rowWindow_.Rows().Find(static_cast<int32_t>(record));
    if (!row || row->GetRecord().IsEmpty())
        return false;
    out = XiMake<XiDbRowGroupImp>(*row->GetRecord());
    return true;
}

// --- Record sequence ---------------------------------------------------------------------

bool XiCvListRecords::IsInsertRow(const XiDbRowGroup& record) {
    if (!HasInsertRow() || record.IsEmpty())
        return false;
    return record.SameObject(insertGroup_) || list_.view_->CompareRecords(insertGroup_, record) == 0;
}

void XiCvListRecords::CopyInsertRow(XiDbRowGroup& out) {
    assert(list_.view_.IsSet() && HasInsertRow());
    if (out.IsEmpty())
        out = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    if (!out.SameObject(insertGroup_))
        out->CopyFrom(*insertGroup_);
}

void XiCvListRecords::ReportReadFailure() {
    assert(list_.view_.IsSet());
    XiDbTableImp* table = list_.view_->GetTable();
    if (!table)
        return;
    const XiError& errors = table->GetErrorReceiver();
    if (errors.IsEmpty() || errors->GetCode() == 0)
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(errors);
    errors->Clear();
}

int32_t XiCvListRecords::IndexOfRecord(const XiDbRowGroup& record) {
    if (list_.view_.IsEmpty())
        return 0;
    if (IsInsertRow(record))
        return insertRow_ == XiCvListImp::InsertRow::kFirst ? 0 : list_.view_->GetRecordCount();
    const int32_t index = list_.view_->IndexOf(record);
    return HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kFirst ? index + 1 : index;
}

int32_t XiCvListRecords::GetRecordCount() {
    if (list_.view_.IsEmpty())
        return 0;
    return list_.view_->GetRecordCount() + (HasInsertRow() ? 1 : 0);
}

bool XiCvListRecords::NextRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    if (list_.view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kFirst && IsInsertRow(record)) {
        if (list_.view_->First(out))
            return true;
        ReportReadFailure();
        return false;
    }
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kLast) {
        if (IsInsertRow(record))
            return false;
        if (!list_.view_->Next(record, out))
            CopyInsertRow(out);
        return true;
    }
    return list_.view_->Next(record, out);
}

bool XiCvListRecords::PrevRecord(const XiDbRowGroup& record, XiDbRowGroup& out) {
    if (list_.view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kLast && IsInsertRow(record))
        return list_.view_->Last(out);
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kFirst) {
        if (IsInsertRow(record))
            return false;
        if (!list_.view_->Prev(record, out))
            CopyInsertRow(out);
        return true;
    }
    return list_.view_->Prev(record, out);
}

bool XiCvListRecords::FirstRecord(XiDbRowGroup& out) {
    if (list_.view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kFirst) {
        CopyInsertRow(out);
        return true;
    }
    if (list_.view_->First(out))
        return true;
    ReportReadFailure();
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kLast) {
        CopyInsertRow(out);
        return true;
    }
    return false;
}

bool XiCvListRecords::LastRecord(XiDbRowGroup& out) {
    if (list_.view_.IsEmpty())
        return false;
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kLast) {
        CopyInsertRow(out);
        return true;
    }
    if (list_.view_->Last(out))
        return true;
    if (HasInsertRow() && insertRow_ == XiCvListImp::InsertRow::kFirst) {
        CopyInsertRow(out);
        return true;
    }
    return false;
}

bool XiCvListRecords::RecordAt(int32_t index, XiDbRowGroup& out) {
    if (list_.view_.IsEmpty())
        return false;
    if (HasInsertRow()) {
        if (insertRow_ == XiCvListImp::InsertRow::kFirst) {
            if (index == 0) {
                CopyInsertRow(out);
                return true;
            }
            return list_.view_->GetRecordAt(index - 1, out);
        }
        if (index == list_.view_->GetRecordCount()) {
            CopyInsertRow(out);
            return true;
        }
    }
    return list_.view_->GetRecordAt(index, out);
}

// --- Rows of records ----------------------------------------------------------------------

int32_t XiCvListRecords::FindRow(const XiDbRowGroup& record) {
    if (list_.view_.IsEmpty() || record.IsEmpty())
        return -1;
    const int32_t n = list_.XiRowCount();
    int32_t low = 0;
    int32_t high = n - 1;
    XiDbRowGroup shown;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        // A row without a record (the insert row) ends the search.
        if (!list_.XiRowRecord(middle, shown))
            break;
        const int32_t order = list_.view_->CompareRecords(shown, record);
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
        return insertRow_ == XiCvListImp::InsertRow::kFirst ? 0 : n - 1;
    return -1;
}

bool XiCvListRecords::FindRowIndex(const XiDbRowGroup& key, int32_t& index) {
    int32_t low = insertRow_ == XiCvListImp::InsertRow::kFirst ? 1 : 0;
    int32_t high = list_.XiRowCount() - 1 - (insertRow_ == XiCvListImp::InsertRow::kLast ? 1 : 0);
    index = low;
    if (list_.view_.IsEmpty() || key.IsEmpty())
        return false;
    XiDbRowGroup shown;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        assert(middle >= 0 && middle < list_.XiRowCount());
        if (!list_.XiRowRecord(middle, shown))
            break;
        const int32_t order = list_.view_->CompareRecords(shown, key);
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

// Letter case counts: the view answers to its exact name only.
void XiCvListImp::FindView(XiDbView& out, const XiString& name) const {
    out = view_.IsSet() && view_->GetName().Equals(name) ? view_ : XiDbView();
}

XiDbRowGroup XiCvListImp::GetLoadedRecordRowGroup() const {
    return current_.GetLoaded() ? current_.GetLoaded()->GetRecord() : XiDbRowGroup();
}
