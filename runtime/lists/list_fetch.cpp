// The data-bound list's answers to the XI list's row requests: the first,
// last, next and previous row, the thumb's percentage, the order of two
// rows and the release of a row record.
#include <algorithm>

#include "core/xin_services.h"
#include "runtime/lists/list.h"
#include "xi/classes/event_records.h"

// Ends a fetch that found no record: the row taken for it goes back to rows_, and the false lets
// callers return this call directly. The first and last fetches pass clear; FetchNeighbour does
// not, since running past either end of a list says nothing about its current record.
bool XiCvListImp::GiveUpFetch(XiCvListRow* row, bool clear) {
    // An empty list shows an empty current row in its bound variables.
    if (clear && GetRecordCount() == 0 && currentGroup_.IsSet() && currentGroup_->GetAccessRowCount() > 0) {
        if (const XiDbRow& first = currentGroup_->GetFirstRow(); first.IsSet())
            first->ResetColumns();
        currentGroup_->WriteBack();
        // Edits kept here would count as typed into the emptied record: HoldsListRecord compares
        // the key with them, and StoreOnLeave could store them.
        editing_.ForgetListEdits();
    }
    rows_.Release(row);
    return false;
}

// Settles which row record answers and fills in its number and attribute bits. The row passed in
// may be released here, so a caller that goes on must look the answer up by request.second.
bool XiCvListImp::FinishFetch(XiRecordRequest& request, XiCvListRow* row) {
    assert(view_.IsSet() && row);
    XiCvListRow* answer = row;
    // request.second comes in as the number of a row that may be reused and goes out as the number
    // of the answer.
    XiCvListRow* offered = rows_.FindShown(request.second);
    if (offered && offered != row && offered->GetRecord().IsSet() &&
        view_->CompareRecords(offered->GetRecord(), row->GetRecord()) == 0) {
        // The same record is shown already: that row takes the fresh values and keeps its number,
        // and the new one is given back.
        offered->RecordRef()->CopyFrom(*row->GetRecord());
        offered->SetPosition(row->GetPosition());
        // Moved before the release, or insertRecord_ would point at a row already given back.
        if (insertRecord_ == row)
            insertRecord_ = offered;
        rows_.Release(row);
        answer = offered;
    }
    request.second = static_cast<uintptr_t>(answer->GetNumber());

    const bool isInsert = answer == insertRecord_;
    // The view's index is only looked up when some record is selected.
    const bool selected =
        !isInsert && !selected_.empty() && IsRecordSelected(view_->IndexOf(answer->GetRecord()));
    auto attributes = static_cast<uint32_t>(request.third);
    // Set or cleared explicitly, because the incoming word may carry the bit from before; the
    // other bits pass through.
    attributes = selected ? attributes | kXiRowSelectedBit : attributes & ~kXiRowSelectedBit;
    // Only while no record is loaded, so further selected rows fetched later don't replace the
    // current one.
    if (!valueTargets_.empty() && !loadedRecord_ && selected) {
        LoadRecord(*answer);
    }
    if ((GetMirrorFlagA() || GetMirrorFlagB()) && !isInsert)
        attributes |= kXiRowDragBit;
    request.third = attributes;
    return true;
}

bool XiCvListImp::FetchFirstRow(XiRecordRequest& request) {
    if (view_.IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    // From 1 up the value is a percentage: with 7 records, 50 gives index 3 and position 4, while
    // 100 gives 7, capped to index 6. Below 1 the first record is fetched.
    if (request.value >= 1) {
        const int32_t n = GetRecordCount();
        if (n == 0)
            return GiveUpFetch(row, true);
        // The thumb at the very bottom gives n, which no record has: the
        // last row answers.
        const int32_t index =
            std::min<int32_t>(static_cast<int32_t>(int64_t{request.value} * n / 100), n - 1);
        if (!RecordAt(index, row->RecordRef()))
            return GiveUpFetch(row, true);
        if (IsInsertRow(row->GetRecord()))
            insertRecord_ = row;
        row->SetPosition(index + 1);
    } else {
        if (!FirstRecord(row->RecordRef()))
            return GiveUpFetch(row, true);
        // With no records in the view the insert row is the first row whichever end it is set to.
        if (HasInsertRow() && (insertRow_ == InsertRow::kFirst || view_->GetRecordCount() == 0))
            insertRecord_ = row;
        row->SetPosition(1);
    }
    return FinishFetch(request, row);
}

bool XiCvListImp::FetchLastRow(XiRecordRequest& request) {
    if (view_.IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    if (!LastRecord(row->RecordRef()))
        return GiveUpFetch(row, true);
    if (HasInsertRow() && (insertRow_ == InsertRow::kLast || view_->GetRecordCount() == 0))
        insertRecord_ = row;
    (void)FinishFetch(request, row);
    // The position is set on the row that answered, which may be the offered one instead of the
    // row taken above.
    if (XiCvListRow* answer = rows_.FindShown(request.second))
        answer->SetPosition(GetRecordCount());
    return true;
}

bool XiCvListImp::FetchNeighbour(XiRecordRequest& request, bool next) {
    if (view_.IsEmpty())
        return false;
    XiCvListRow* reference = rows_.FindShown(request.first);
    if (!reference || reference->GetRecord().IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    const bool found = next ? NextRecord(reference->GetRecord(), row->RecordRef())
                            : PrevRecord(reference->GetRecord(), row->RecordRef());
    if (!found)
        return GiveUpFetch(row, false);
    if (insertRow_ == (next ? InsertRow::kLast : InsertRow::kFirst) && IsInsertRow(row->GetRecord()))
        insertRecord_ = row;
    // -1 marks a position not yet known; it is worked out once, and the neighbour counts on from
    // it.
    if (reference->GetPosition() == -1)
        reference->SetPosition(GetRecordRow(*reference) + 1);
    row->SetPosition(reference->GetPosition() + (next ? 1 : -1));
    return FinishFetch(request, row);
}

bool XiCvListImp::FetchNextRow(XiRecordRequest& request) {
    return FetchNeighbour(request, true);
}

bool XiCvListImp::FetchPreviousRow(XiRecordRequest& request) {
    return FetchNeighbour(request, false);
}

void XiCvListImp::GetRowPercent(XiEvent22Record& request) {
    XiCvListRow* row = rows_.FindShown(request.word);
    if (view_.IsEmpty() || !row)
        return;
    const int32_t n = GetRecordCount();
    if (n == 0) {
        request.result = 0;
        request.result_word = 0;
        return;
    }
    // Worked out afresh and stored back, since FetchNeighbour counts on from the stored position.
    const int32_t position = GetRecordRow(*row) + 1;
    if (row->GetPosition() != position)
        row->SetPosition(position);
    // The flag measures from the row's start instead of its end: row 5 of 5 gives 80 with it and
    // 100 without.
    const int32_t from = request.flag ? 1 : 0;
    request.result = static_cast<int16_t>((int64_t{position - from} * 100) / n);
    request.result_word = static_cast<uintptr_t>(position);
}

void XiCvListImp::ReleaseRow(XiEvent34Record& request) {
    XiCvListRow* row = rows_.FindShown(request.word);
    if (!row)
        return; // a word no shown row carries: nothing to take back
    // Both pointers are dropped before the row is released; with loadedRecord_ null, FinishFetch
    // may load the next selected row.
    if (row == loadedRecord_)
        loadedRecord_ = nullptr;
    if (row == insertRecord_)
        insertRecord_ = nullptr;
    rows_.Release(row);
}

// Answers 1 when the first row comes before the second, 0 when it comes after and 2 when they are
// equal. The result stays untouched when the order can't be told.
void XiCvListImp::CompareRows(XiEvent35Record& request) {
    const XiCvListRow* a = rows_.FindShown(request.first);
    const XiCvListRow* b = rows_.FindShown(request.second);
    if (view_.IsEmpty() || !a || !b)
        return;
    // The insert row is placed by its setting, ahead of the view's comparison, which orders
    // records only.
    if (insertRecord_ && insertRow_ != InsertRow::kNone) {
        const bool insertFirst = insertRow_ == InsertRow::kFirst;
        if (a == insertRecord_) {
            request.result = insertFirst ? 1 : 0;
            return;
        }
        if (b == insertRecord_) {
            request.result = insertFirst ? 0 : 1;
            return;
        }
    }
    if (a->GetRecord().IsEmpty() || b->GetRecord().IsEmpty())
        return;
    switch (view_->CompareRecords(a->GetRecord(), b->GetRecord())) {
    case -1:
        request.result = 1;
        break;
    case 0:
        request.result = 2;
        break;
    case 1:
        request.result = 0;
        break;
    default:
        break; // a suspended view cannot tell
    }
}

// The row's index in the list, from 0, counting an insert row at the top: view index 4 then
// becomes 5. It is also 0 without a view or record, so 0 alone doesn't prove a first row.
int32_t XiCvListImp::GetRecordRow(const XiCvListRow& row) {
    if (view_.IsEmpty())
        return 0;
    if (&row == insertRecord_ && insertRow_ != InsertRow::kNone)
        return insertRow_ == InsertRow::kFirst ? 0 : view_->GetRecordCount();
    if (row.GetRecord().IsEmpty())
        return 0;
    const int32_t index = view_->IndexOf(row.GetRecord());
    return HasInsertRow() && insertRow_ == InsertRow::kFirst ? index + 1 : index;
}

// Letter case counts: the view answers to its exact name only.
void XiCvListImp::FindView(XiDbView& out, const XiString& name) const {
    out = view_.IsSet() && view_->GetName().Equals(name) ? view_ : XiDbView();
}
