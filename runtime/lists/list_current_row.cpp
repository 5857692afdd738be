// The data-bound list's current row: which record the user is on, how its
// values reach the window's variables, the row focus events, the row
// action, and the current column.
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_hook.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "xi/classes/interface.h"

// --- Following the current record -----------------------------------------------------

bool XiCvListCurrentRow::SetCurrentRow(int32_t index) {
    if (list_.view_.IsEmpty() || group_.IsEmpty())
        return false;
    // The record being edited may have moved or gone since it was read (a
    // statement may have taken it out of the table): it is found again by
    // the values it was read with.
    const int32_t now = CurrentRecordIndex();
    // Reading the current record again would lose its edits.
    if (now >= 0 && now == index) {
        index_ = now;
        list_.focus_.SetIndex(now);
        return true;
    }
    if (now >= 0) {
        XiHandle<XiCvCellImp> cell;
        list_.focus_.GetCell(cell);
        if (cell.IsSet() && (!cell->CheckLeaveRow(0) || !cell->CheckLeaveField(0)))
            return false;
        if (!list_.LeaveRow())
            return false;
    }
    if (!list_.view_->GetRecordAt(index, group_))
        return false;
    // The saved rows take what was read, so that edits show as changes.
    group_->MakeSavedRows();
    group_->WriteBack();
    index_ = index;
    isInsert_ = false;
    list_.editing_.ForgetListEdits();
    list_.focus_.SetIndex(index);
    list_.followers_.PropagateCurrentRecord();
    return true;
}

int32_t XiCvListCurrentRow::CurrentRecordIndex() const {
    if (index_ < 0)
        return -1;
    // A current row is only ever set from a record of the view.
    assert(list_.view_.IsSet() && group_.IsSet());
    XiDbRowGroup read = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    read->CopySavedFrom(*group_);
    return list_.view_->IndexOf(read);
}

void XiCvListCurrentRow::LoadRecord(XiCvListRow& row) {
    loaded_ = &row;
    list_.SetCurrentRecord(row.GetRecord());
}

bool XiCvListCurrentRow::IsCurrentRecord(const XiDbRowGroup& record) {
    if (record.IsEmpty() || group_.IsEmpty())
        return false;
    if (isInsert_)
        return list_.records_.IsInsertRow(record);
    return index_ >= 0 && list_.view_.IsSet() && list_.view_->IndexOf(record) == index_;
}

bool XiCvListCurrentRow::IsCurrentXiRow(int32_t row) {
    const XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(row);
    if (!record || record->GetRecord().IsEmpty())
        return true; // no record to move to: nothing is left
    return record == loaded_ || IsCurrentRecord(record->GetRecord());
}

void XiCvListCurrentRow::SetCurrentXiRow(int32_t row) {
    XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(row);
    if (record && record->GetRecord().IsSet())
        LoadRecord(*record);
}

void XiCvListCurrentRow::RedrawCurrentRow() {
    const int32_t row = list_.FindRow(group_);
    if (row < 0)
        return;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    XiHandle<XiControlImp> focus;
    if (!interface || interface->IsFlagSet() || !list_.focus_.Holds(focus) ||
        !focus->IsKindOf(XiCvCellImp::StaticTypeId())) {
        list_.RefreshRow(row);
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
    list_.RefreshRow(row);
    list_.focus_.RestoreCell(row, column);
}

void XiCvListCurrentRow::SetCurrentRecord(const XiDbRowGroup& record) {
    if (record.IsEmpty() || group_.IsEmpty())
        return;
    const bool insert = list_.records_.IsInsertRow(record);
    const int32_t index = !insert && list_.view_.IsSet() ? list_.view_->IndexOf(record) : -1;
    // The record being edited again (the row got the focus back, a search
    // found it): its group keeps the user's values, also those a refused
    // store left there. An unchanged group takes the record's values, which
    // may be newer than the ones it was read with.
    const bool same = insert ? isInsert_ : index_ >= 0 && index >= 0 && index == CurrentRecordIndex();
    if (same && XiCvListEditing::HasChangedValues(*group_)) {
        index_ = index; // where it stands now: rows may have come or gone before it
        return;
    }
    const bool moved = index != index_ || insert != isInsert_;
    group_->CopyFrom(*record);
    group_->MakeSavedRows();
    group_->WriteBack();
    index_ = index;
    isInsert_ = insert;
    list_.editing_.ForgetListEdits();
    if (moved)
        list_.followers_.PropagateCurrentRecord();
}

// --- Row focus ---------------------------------------------------------------------------

void XiCvListImp::RunListAction(const XiResAction& action) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (action.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    XiResAction run(action); // the action may close the window
    run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), XiValue());
}

bool XiCvListCurrentRow::OnRowGetFocus(XiCvRowImp& row) {
    XiHandle<XiControlImp> keep(&list_);
    const int32_t xiRow = row.GetXiRow();
    // The record left may hold changes its row never stored: made after the
    // row lost the focus (typed into a form bound to the row), or refused
    // when it did. They are stored before another record takes their
    // place; a refusal, reported once, keeps the list on that record.
    const bool reported = list_.editing_.IsRefusedAsBefore();
    list_.editing_.ForgetRefusal();
    // A plain move between rows finds the group stored already: one
    // comparison with the read values, no lookup of the entered record.
    const bool unstored =
        group_.IsSet() && (list_.editing_.HasListEdits() || XiCvListEditing::HasChangedValues(*group_));
    if (!list_.IsBusy() && unstored && !IsCurrentXiRow(xiRow) && (reported || !list_.editing_.StoreOnLeave()))
        return false;
    SetCurrentXiRow(xiRow);
    if (!list_.keyValues_.IsEmpty()) {
        list_.XiSelectRow(xiRow);
        (void)list_.keyValues_.AssignFromRow(xiRow);
    }
    if (list_.enterRowAction_.IsSet()) {
        if (XiCvApplication* application = XiCvApplication::Get())
            application->ProcessPendingRequests();
        list_.RunListAction(list_.enterRowAction_);
    }
    return true;
}

bool XiCvListCurrentRow::OnRowLoseFocus() {
    XiHandle<XiControlImp> keep(&list_);
    list_.RunListAction(list_.leaveRowAction_);
    if (list_.rowChangedAction_.IsSet() && group_.IsSet() && XiCvListEditing::HasChangedValues(*group_))
        list_.RunListAction(list_.rowChangedAction_);
    // A statement may have begun another record in the row group meanwhile:
    // that is not stored over the list's record (see HasListEdits). A
    // refusal was reported; the edits stay in the group, and the row that
    // gets the focus next finds them there.
    list_.editing_.ForgetRefusal();
    if (!list_.editing_.StoreOnLeave())
        list_.editing_.KeepRefusal();
    return true;
}

bool XiCvListCurrentRow::EnterRow(XiCvRowImp& row) {
    const int32_t fixed = list_.GetFixedColumnCount();
    const int32_t firstVisible = list_.GetFirstVisibleColumn();
    const int32_t lastVisible = list_.GetLastVisibleColumn();
    XiColumnImp* chosen = nullptr;
    XiColumnImp* fallback = nullptr;
    for (int32_t i = 0; i < list_.GetChildCount() && !chosen; ++i) {
        XiColumnImp* column = list_.ColumnAt(i);
        if (!column || !XiCvListFocus::TakesInput(*column))
            continue;
        if (i < fixed || (i >= firstVisible && i <= lastVisible))
            chosen = column;
        else if (i < firstVisible && !fallback)
            fallback = column;
    }
    if (!chosen)
        chosen = fallback;
    if (!chosen)
        return list_.OnRowGetFocus(row); // a list kind may take the focus otherwise
    XiHandle<XiCellImp> cell;
    chosen->GetCell(cell, row.GetXiRow());
    // A move that asks the cell holding the focus and the rows concerned:
    // the row left is written back and the entered row becomes current.
    constexpr int32_t kFocusByClick = 3;
    if (cell.IsEmpty() || !cell->MoveFocus(kFocusByClick))
        return false;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
    return true;
}

// --- Choosing ----------------------------------------------------------------------------

void XiCvListImp::OnRowSelect(bool choose) {
    XiHandle<XiControlImp> keep(this);
    XiCvAbstractListImp::OnRowSelect(choose);
    if (!choose && choice_.HasRowAction() && GetMirrorOf1665())
        choice_.ChooseRow();
}

// --- Current column ----------------------------------------------------------------------

void XiCvListCurrentRow::SetCurrentColumn(const XiCvColumnImp* column) {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (columnVariable_.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
    if (!column) {
        XiValue none(int32_t{0});
        none->SetNull(true);
        (void)XiCvAssignThrough(columnVariable_, context, none);
        return;
    }
    for (int32_t i = 0; i < list_.Columns().GetColumnObjectCount(); ++i)
        if (list_.Columns().ColumnObjectAt(i)->GetId() == column->GetId()) {
            (void)XiCvAssignThrough(columnVariable_, context, XiValue(i + 1));
            return;
        }
}

void XiCvListCurrentRow::GetCurrentColumn(XiHandle<XiCvColumnImp>& out) {
    out.Reset();
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (columnVariable_.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    XiValue value;
    columnVariable_.Evaluate(value, XiExprContext(interface->GetContext().Get()), false);
    if (value.IsEmpty() || value->IsNull())
        return;
    const int32_t n = value.AsLong();
    if (n >= 1 && n <= list_.Columns().GetColumnObjectCount())
        out = XiHandle<XiCvColumnImp>(list_.Columns().ColumnObjectAt(n - 1));
}
