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

bool XiCvListImp::IsCurrentRecord(const XiDbRowGroup& record) {
    if (record.IsEmpty() || currentGroup_.IsEmpty())
        return false;
    if (currentIsInsert_)
        return IsInsertRow(record);
    return currentRow_ >= 0 && view_.IsSet() && view_->IndexOf(record) == currentRow_;
}

bool XiCvListImp::IsCurrentXiRow(int32_t row) {
    const XiCvListRow* record = RowRecordAtXiRow(row);
    if (!record || record->GetRecord().IsEmpty())
        return true; // no record to move to: nothing is left
    return record == loadedRecord_ || IsCurrentRecord(record->GetRecord());
}

void XiCvListImp::SetCurrentXiRow(int32_t row) {
    XiCvListRow* record = RowRecordAtXiRow(row);
    if (record && record->GetRecord().IsSet())
        LoadRecord(*record);
}

// --- Row focus ---------------------------------------------------------------------------

void XiCvListImp::RunListAction(const XiResAction& action) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (action.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    XiResAction run(action); // the action may close the window
    run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), XiValue());
}

bool XiCvListImp::OnRowGetFocus(XiCvRowImp& row) {
    XiHandle<XiControlImp> keep(this);
    const int32_t xiRow = row.GetXiRow();
    // The record left may hold changes its row never stored: made after the
    // row lost the focus (typed into a form bound to the row), or refused
    // when it did. They are stored before another record takes their
    // place; a refusal, reported once, keeps the list on that record.
    const bool reported = editing_.IsRefusedAsBefore();
    editing_.ForgetRefusal();
    // A plain move between rows finds the group stored already: one
    // comparison with the read values, no lookup of the entered record.
    const bool unstored =
        currentGroup_.IsSet() && (editing_.HasListEdits() || HasChangedValues(*currentGroup_));
    if (!IsBusy() && unstored && !IsCurrentXiRow(xiRow) && (reported || !editing_.StoreOnLeave()))
        return false;
    SetCurrentXiRow(xiRow);
    if (!keyValues_.IsEmpty()) {
        XiSelectRow(xiRow);
        (void)keyValues_.AssignFromRow(xiRow);
    }
    if (enterRowAction_.IsSet()) {
        if (XiCvApplication* application = XiCvApplication::Get())
            application->ProcessPendingRequests();
        RunListAction(enterRowAction_);
    }
    return true;
}

bool XiCvListImp::OnRowLoseFocus(XiCvRowImp& row) {
    (void)row;
    XiHandle<XiControlImp> keep(this);
    RunListAction(leaveRowAction_);
    if (rowChangedAction_.IsSet() && currentGroup_.IsSet() && HasChangedValues(*currentGroup_))
        RunListAction(rowChangedAction_);
    // A statement may have begun another record in the row group meanwhile:
    // that is not stored over the list's record (see HasListEdits). A
    // refusal was reported; the edits stay in the group, and the row that
    // gets the focus next finds them there.
    editing_.ForgetRefusal();
    if (!editing_.StoreOnLeave())
        editing_.KeepRefusal();
    return true;
}

bool XiCvListImp::EnterRow(XiCvRowImp& row) {
    const int32_t fixed = GetFixedColumnCount();
    const int32_t firstVisible = GetFirstVisibleColumn();
    const int32_t lastVisible = GetLastVisibleColumn();
    XiColumnImp* chosen = nullptr;
    XiColumnImp* fallback = nullptr;
    for (int32_t i = 0; i < GetChildCount() && !chosen; ++i) {
        XiColumnImp* column = ColumnAt(i);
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
        return OnRowGetFocus(row);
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
        ChooseRow();
}

// --- Current column ----------------------------------------------------------------------

void XiCvListImp::SetCurrentColumn(const XiCvColumnImp* column) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (currentColumnVariable_.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
    if (!column) {
        XiValue none(int32_t{0});
        none->SetNull(true);
        (void)XiCvAssignThrough(currentColumnVariable_, context, none);
        return;
    }
    for (int32_t i = 0; i < GetColumnObjectCount(); ++i)
        if (ColumnObjectAt(i)->GetId() == column->GetId()) {
            (void)XiCvAssignThrough(currentColumnVariable_, context, XiValue(i + 1));
            return;
        }
}

void XiCvListImp::GetCurrentColumn(XiHandle<XiCvColumnImp>& out) {
    out.Reset();
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (currentColumnVariable_.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    XiValue value;
    currentColumnVariable_.Evaluate(value, XiExprContext(interface->GetContext().Get()), false);
    if (value.IsEmpty() || value->IsNull())
        return;
    const int32_t n = value.AsLong();
    if (n >= 1 && n <= GetColumnObjectCount())
        out = XiHandle<XiCvColumnImp>(ColumnObjectAt(n - 1));
}
