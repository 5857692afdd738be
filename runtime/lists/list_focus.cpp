// The input focus in the data-bound list: the focus row and column, a
// focus request made before creation, and the cells that take the focus
// back after a reload, a redraw or a column change.
#include "runtime/lists/list_focus.h"

#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "xi/controls/lists/list_column.h"
#include "xi/lib/list_events.h"
#include "xin/app.h"

namespace {
// The longest text a cell's editor takes.
constexpr int16_t kXiCellTextCapacity = 32766;
} // namespace

// --- The focus row ---------------------------------------------------------------------

bool XiCvListFocus::FocusRecord(const XiDbRowGroup& group, XiControlImp* column) {
    // Without created cells the request can only be stored. index_ is left alone, so it stays -1
    // unless something else set it, and that is how RunPendingRequest later tells a waiting
    // request from a focus row that is already in place.
    if (!list_.IsCreated()) {
        record_ = group;
        column_ = column;
        return true;
    }
    const XiDbView& view = list_.view_;
    if (view.IsEmpty() || group.IsEmpty())
        return false;
    // The wanted column comes back unchanged when it takes input, whatever kind of control it is,
    // so the kind test has to come before the cast to XiColumnImp further down.
    XiControlImp* focusAt = InputColumnFor(column);
    if (!focusAt || !focusAt->IsKindOf(XiColumnImp::StaticTypeId()))
        return false;
    // Two different numbers are in play: index is the record's position in the view and goes into
    // index_, while row is where ShowRecord put it among the XI rows and serves only to fetch the
    // cell.
    const int32_t index = view->IndexOf(group);
    if (index < 0)
        return false;
    const int32_t row = list_.reload_.ShowRecord(group, 0);
    if (row < 0)
        return false;
    // The focus row is noted before the cell is fetched. When the cell then turns out to be
    // missing the answer is false, yet record, index and column stay set.
    Set(group, index, focusAt);
    XiHandle<XiCellImp> cell;
    static_cast<XiColumnImp*>(focusAt)->GetCell(cell, row);
    if (cell.IsEmpty())
        return false;
    cell->SetFocus();
    return true;
}

void XiCvListFocus::RunPendingRequest() {
    // An index of 0 or more means that record_ belongs to a focus row already found, not to a
    // request that still waits.
    if (!list_.IsCreated() || record_.IsEmpty() || index_ >= 0)
        return;
    // Both members are copied and emptied before the call. FocusRecord takes the record by
    // reference and writes record_ itself, and a request that fails is not tried again at the next
    // refresh.
    const XiDbRowGroup pending = record_;
    XiControlImp* column = column_;
    record_.Reset();
    column_ = nullptr;
    (void)FocusRecord(pending, column);
}

// --- The focus cell -----------------------------------------------------------------------

bool XiCvListFocus::Holds(XiHandle<XiControlImp>& focus) {
    focus.Reset();
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!interface)
        return false;
    const bool moving = interface->IsFlagSet();
    if (moving)
        interface->GetFocusControl2(focus);
    else
        interface->GetFocusControl(focus);
    if (focus.IsEmpty())
        return false;
    // The list itself counts as holder only while a move is running; otherwise the focus must be
    // in a cell bound to this list.
    if (moving && focus.Get() == &list_)
        return true;
    if (!focus->IsKindOf(XiCvCellImp::StaticTypeId()))
        return false;
    XiHandle<XiControlImp> bound;
    static_cast<XiCvCellImp&>(*focus).GetBoundObject(bound);
    // On a false answer focus may still refer to a control elsewhere, so callers must go by the
    // result and not by whether the handle is set.
    return bound.Get() == &list_;
}

bool XiCvListFocus::IsInList() {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!interface)
        return false;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (focus.IsEmpty() || !focus->IsKindOf(XiCvCellImp::StaticTypeId()))
        return false;
    XiHandle<XiControlImp> bound;
    static_cast<XiCvCellImp&>(*focus).GetBoundObject(bound);
    return bound.Get() == &list_;
}

int32_t XiCvListFocus::GetColumnIndex() const {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!interface || !list_.IsCreated())
        return -1;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (focus.IsEmpty() || !focus->IsKindOf(XiCellImp::StaticTypeId()))
        return -1;
    const auto& cell = static_cast<const XiCellImp&>(*focus);
    // A cell of another list has a column number too; without comparing the list objects its
    // number would be taken for one of this list.
    return cell.GetListObject() == list_.GetCObject() ? cell.GetColumn() : -1;
}

void XiCvListFocus::GetCell(XiHandle<XiCvCellImp>& out) {
    out.Reset();
    if (list_.current_.GetIndex() < 0)
        return;
    XiCvColumnImp* column = nullptr;
    // A focus column of another kind cannot create a runtime cell, so it is treated like no focus
    // column and the first column object stands in.
    if (column_ && column_->IsKindOf(XiCvColumnImp::StaticTypeId()))
        column = static_cast<XiCvColumnImp*>(column_);
    else if (list_.Columns().GetColumnObjectCount() > 0)
        column = list_.Columns().ColumnObjectAt(0);
    if (column)
        column->CreateCell(out, list_.current_.GetIndex(), list_.current_.Group());
}

void XiCvListFocus::RestoreCell(int32_t row, int32_t column) {
    if (row < 0 || column < 0 || column >= list_.GetChildCount())
        return;
    XiColumnImp* shown = list_.ColumnAt(column);
    XiHandle<XiCellImp> cell;
    if (shown)
        shown->GetCell(cell, row);
    if (cell.IsEmpty())
        return;
    // A cell that has the focus already is opened again: it reads the
    // row's values anew.
    XiHandle<XiControlImp> focus;
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
        interface->GetFocusControl(focus);
    // Row and column numbers repeat from list to list, so the list object must match as well
    // before the cell counts as the focused one.
    const bool focused = focus.IsSet() && focus->IsKindOf(XiCellImp::StaticTypeId()) &&
                         static_cast<XiCellImp&>(*focus).GetRow() == row &&
                         static_cast<XiCellImp&>(*focus).GetColumn() == column &&
                         static_cast<XiCellImp&>(*focus).GetListObject() == list_.GetCObject();
    if (!focused) {
        cell->SetFocus();
        return;
    }
    // The editor keeps the text it had: it takes what the cell shows now.
    if (const XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(row)) {
        // The request names the row by its row record's number, not by its XI row. Without a row
        // record the text is left as it is and only the focus event runs again.
        XiCellRequest request;
        request.first = static_cast<uintptr_t>(record->GetNumber());
        request.value = static_cast<int16_t>(column);
        request.capacity = kXiCellTextCapacity;
        list_.FillCellRequest(request);
        cell->SetText(request.text);
    }
    (void)focus->OnGetFocus(focus);
}

void XiCvListFocus::FirstInputCell(int32_t row, int32_t fromColumn) {
    if (row < 0 || fromColumn < 0)
        return;
    // The search ends at the first column that takes input, even if the row has no cell there.
    // From column 2, with 2 disabled and 3 taking input, column 3 is used and column 4 is never
    // tried.
    for (int32_t i = fromColumn; i < list_.GetChildCount(); ++i) {
        XiColumnImp* column = list_.ColumnAt(i);
        if (!column || !TakesInput(*column))
            continue;
        XiHandle<XiCellImp> cell;
        column->GetCell(cell, row);
        if (cell.IsSet())
            cell->SetFocus();
        return;
    }
}

void XiCvListFocus::RestoreColumn(int32_t index) {
    if (index < 0 || !list_.IsCreated() || list_.current_.Group().IsEmpty())
        return;
    // FirstInputCell turns down a negative row, so a current record that is not among the shown
    // rows needs no test here.
    FirstInputCell(list_.FindRow(list_.current_.Group()), index);
}

bool XiCvListFocus::TakesInput(const XiControlImp& column) {
    constexpr uint32_t kEnabled = 1;
    constexpr uint32_t kNoInput = 0x4000;
    return column.HasAttribute(kEnabled) && !column.HasAttribute(kNoInput);
}

XiColumnImp* XiCvListFocus::FirstInputColumn(XiCvListImp& list) {
    const int32_t fixed = list.GetFixedColumnCount();
    const int32_t firstVisible = list.GetFirstVisibleColumn();
    const int32_t lastVisible = list.GetLastVisibleColumn();
    for (int32_t i = 0; i < list.GetChildCount() && i <= lastVisible; ++i) {
        // Fixed columns are tried even when the list is scrolled. With 1 fixed column, first
        // visible 4 and last visible 6, the loop tries 0, skips 1 to 3, then tries 4, 5 and 6.
        if (i >= fixed && i < firstVisible)
            continue;
        XiColumnImp* column = list.ColumnAt(i);
        if (column && TakesInput(*column))
            return column;
    }
    return nullptr;
}

bool XiCvListFocus::FocusCellAt(XiColumnImp& column, int32_t row) {
    XiHandle<XiCellImp> cell;
    if (row >= 0)
        column.GetCell(cell, row);
    constexpr int32_t kFocusByProgram = 3;
    // A negative row leaves the cell empty and so ends in the same beep as a refused move.
    if (cell.IsEmpty() || !cell->MoveFocus(kFocusByProgram)) {
        (void)XinBeep();
        return false;
    }
    // Requests are processed only after a successful move, and what they do does not alter the
    // answer.
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ProcessPendingRequests();
    return true;
}

XiControlImp* XiCvListFocus::InputColumnFor(XiControlImp* wanted) const {
    if (wanted && TakesInput(*wanted))
        return wanted;
    for (int32_t i = 0; i < list_.GetChildCount(); ++i)
        if (XiControlImp* child = list_.ColumnAt(i); child && TakesInput(*child))
            return child;
    return nullptr;
}
