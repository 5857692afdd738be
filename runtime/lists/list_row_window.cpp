// The data-bound list's answers to the XI list's row requests: the first,
// last, next and previous row, the thumb's percentage, the order of two
// rows and the release of a row record.
#include <algorithm>

#include "core/xin_services.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_row_window.h"
#include "xi/classes/event_records.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

bool XiCvListRowWindow::GiveUpFetch(XiCvListRow* row, bool clear) {
    // An empty list shows an empty current row in its bound variables.
    const XiDbRowGroup& current = list_.current_.Group();
    if (clear && list_.GetRecordCount() == 0 && current.IsSet() && current->GetAccessRowCount() > 0) {
        if (const XiDbRow& first = current->GetFirstRow(); first.IsSet())
            first->ResetColumns();
        current->WriteBack();
        list_.editing_.ForgetListEdits();
    }
    rows_.Release(row);
    return false;
}

bool XiCvListRowWindow::FinishFetch(XiRecordRequest& request, XiCvListRow* row) {
    assert(list_.view_.IsSet() && row);
    XiCvListRow* answer = row;
    XiCvListRow* offered = rows_.FindShown(request.second);
    if (offered && offered != row && offered->GetRecord().IsSet() &&
        list_.view_->CompareRecords(offered->GetRecord(), row->GetRecord()) == 0) {
        offered->RecordRef()->CopyFrom(*row->GetRecord());
        offered->SetPosition(row->GetPosition());
        if (list_.records_.GetInsertRecord() == row)
            list_.records_.SetInsertRecord(offered);
        rows_.Release(row);
        answer = offered;
    }
    request.second = static_cast<uintptr_t>(answer->GetNumber());

    const bool isInsert = answer == list_.records_.GetInsertRecord();
    // The view's index is only looked up when some record is selected.
    const bool selected = !isInsert && !list_.Selection().IsEmpty() &&
                          list_.IsRecordSelected(list_.view_->IndexOf(answer->GetRecord()));
    auto attributes = static_cast<uint32_t>(request.third);
    attributes = selected ? attributes | kXiRowSelectedBit : attributes & ~kXiRowSelectedBit;
    if (!list_.keyValues_.IsEmpty() && !list_.current_.GetLoaded() && selected) {
        list_.CurrentRow().LoadRecord(*answer);
    }
    if ((list_.Mirrors().GetMirrorFlagA() || list_.Mirrors().GetMirrorFlagB()) && !isInsert)
        attributes |= kXiRowDragBit;
    request.third = attributes;
    return true;
}

bool XiCvListRowWindow::FetchFirstRow(XiRecordRequest& request) {
    if (list_.view_.IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    if (request.value >= 1) {
        const int32_t n = list_.GetRecordCount();
        if (n == 0)
            return GiveUpFetch(row, true);
        // The thumb at the very bottom gives n, which no record has: the
        // last row answers.
        const int32_t index =
            std::min<int32_t>(static_cast<int32_t>(int64_t{request.value} * n / 100), n - 1);
        if (!list_.RecordAt(index, row->RecordRef()))
            return GiveUpFetch(row, true);
        if (list_.records_.IsInsertRow(row->GetRecord()))
            list_.records_.SetInsertRecord(row);
        row->SetPosition(index + 1);
    } else {
        if (!list_.FirstRecord(row->RecordRef()))
            return GiveUpFetch(row, true);
        if (list_.records_.HasInsertRow() &&
            (list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kFirst ||
             list_.view_->GetRecordCount() == 0))
            list_.records_.SetInsertRecord(row);
        row->SetPosition(1);
    }
    return FinishFetch(request, row);
}

bool XiCvListRowWindow::FetchLastRow(XiRecordRequest& request) {
    if (list_.view_.IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    if (!list_.LastRecord(row->RecordRef()))
        return GiveUpFetch(row, true);
    if (list_.records_.HasInsertRow() &&
        (list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kLast ||
         list_.view_->GetRecordCount() == 0))
        list_.records_.SetInsertRecord(row);
    (void)FinishFetch(request, row);
    if (XiCvListRow* answer = rows_.FindShown(request.second))
        answer->SetPosition(list_.GetRecordCount());
    return true;
}

bool XiCvListRowWindow::FetchNeighbour(XiRecordRequest& request, bool next) {
    if (list_.view_.IsEmpty())
        return false;
    XiCvListRow* reference = rows_.FindShown(request.first);
    if (!reference || reference->GetRecord().IsEmpty())
        return false;
    XinCursorWaitBegin();
    XiCvListRow* row = rows_.Take();
    const bool found = next ? list_.NextRecord(reference->GetRecord(), row->RecordRef())
                            : list_.PrevRecord(reference->GetRecord(), row->RecordRef());
    if (!found)
        return GiveUpFetch(row, false);
    if (list_.records_.GetInsertPosition() ==
            (next ? XiCvListImp::InsertRow::kLast : XiCvListImp::InsertRow::kFirst) &&
        list_.records_.IsInsertRow(row->GetRecord()))
        list_.records_.SetInsertRecord(row);
    if (reference->GetPosition() == -1)
        reference->SetPosition(GetRecordRow(*reference) + 1);
    row->SetPosition(reference->GetPosition() + (next ? 1 : -1));
    return FinishFetch(request, row);
}

void XiCvListRowWindow::GetRowPercent(XiEvent22Record& request) {
    XiCvListRow* row = rows_.FindShown(request.word);
    if (list_.view_.IsEmpty() || !row)
        return;
    const int32_t n = list_.GetRecordCount();
    if (n == 0) {
        request.result = 0;
        request.result_word = 0;
        return;
    }
    const int32_t position = GetRecordRow(*row) + 1;
    if (row->GetPosition() != position)
        row->SetPosition(position);
    const int32_t from = request.flag ? 1 : 0;
    request.result = static_cast<int16_t>((int64_t{position - from} * 100) / n);
    request.result_word = static_cast<uintptr_t>(position);
}

void XiCvListRowWindow::ReleaseRow(XiEvent34Record& request) {
    XiCvListRow* row = rows_.FindShown(request.word);
    if (!row)
        return; // a word no shown row carries: nothing to take back
    if (row == list_.current_.GetLoaded())
        list_.current_.SetLoaded(nullptr);
    if (row == list_.records_.GetInsertRecord())
        list_.records_.SetInsertRecord(nullptr);
    rows_.Release(row);
}

void XiCvListRowWindow::CompareRows(XiEvent35Record& request) {
    const XiCvListRow* a = rows_.FindShown(request.first);
    const XiCvListRow* b = rows_.FindShown(request.second);
    if (list_.view_.IsEmpty() || !a || !b)
        return;
    if (list_.records_.GetInsertRecord() &&
        list_.records_.GetInsertPosition() != XiCvListImp::InsertRow::kNone) {
        const bool insertFirst = list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kFirst;
        if (a == list_.records_.GetInsertRecord()) {
            request.result = insertFirst ? 1 : 0;
            return;
        }
        if (b == list_.records_.GetInsertRecord()) {
            request.result = insertFirst ? 0 : 1;
            return;
        }
    }
    if (a->GetRecord().IsEmpty() || b->GetRecord().IsEmpty())
        return;
    switch (list_.view_->CompareRecords(a->GetRecord(), b->GetRecord())) {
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

int32_t XiCvListRowWindow::GetRecordRow(const XiCvListRow& row) {
    if (list_.view_.IsEmpty())
        return 0;
    if (&row == list_.records_.GetInsertRecord() &&
        list_.records_.GetInsertPosition() != XiCvListImp::InsertRow::kNone)
        return list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kFirst
                   ? 0
                   : list_.view_->GetRecordCount();
    if (row.GetRecord().IsEmpty())
        return 0;
    const int32_t index = list_.view_->IndexOf(row.GetRecord());
    return list_.records_.HasInsertRow() &&
                   list_.records_.GetInsertPosition() == XiCvListImp::InsertRow::kFirst
               ? index + 1
               : index;
}

XiCvListRow* XiCvListRowWindow::RowRecordAtXiRow(int32_t row) {
    XiObj* object = list_.GetCObject();
    if (!object || row < 0)
        return nullptr;
    LM lm = XiListLm(object);
    if (!lm || row >= lm_get_nbr_recs(lm))
        return nullptr;
    return rows_.Find(lm_get_rec_at_row(lm, row));
}

XiDbRowGroupImp& XiCvListRowWindow::LoadCellRowGroup(const XiDbRowGroupImp& record) {
    assert(list_.view_.IsSet());
    if (cellGroup_.IsEmpty())
        cellGroup_ = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    cellGroup_->CopyFrom(record);
    return *cellGroup_;
}

void XiCvListRowWindow::RemakeCellRowGroup(const XiHandle<XiResVariableContextImp>& context) {
    cellGroup_.Reset();
    if (list_.view_.IsEmpty())
        return;
    cellGroup_ = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    if (context.IsSet())
        cellGroup_->Bind(XiResScope(context.Get()));
    const XiDbRowGroup& current = list_.current_.Group();
    if (current.IsSet() && context.IsSet())
        current->Bind(XiResScope(context.Get()));
}
