/*
 * Passes the events of a data-bound list's hook on to the list and turns the events of one
 * displayed row into list operations. The hook reaches the list through the control it was built
 * with, and the row through a plain pointer. A row event goes to the clicked column first, then
 * enters the row, and ends as either a selection or a click.
 */
#include "runtime/lists/list_hook.h"

#include "runtime/lists/list.h"
#include "xi/classes/event_records.h"
#include "xi/lib/list_events.h"

// --- The list's hook ------------------------------------------------------------------

XiCvListHookImp::XiCvListHookImp(XiCvListImp* list) noexcept : XiCvHookImp(list) {}

// The constructor takes nothing but a XiCvListImp, which is what makes the cast valid; a changed
// constructor would have to keep that.
XiCvListImp& XiCvListHookImp::List() const noexcept {
    assert(GetControl()->IsKindOf(XiCvListImp::StaticTypeId()));
    return *static_cast<XiCvListImp*>(GetControl());
}

void XiCvListHookImp::FindNamedObject(XiHandleBase& out, const XiString& name) {
    out.Reset();
    XiDbView view;
    List().FindView(view, name);
    if (view.IsSet())
        out = view;
}

void XiCvListHookImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    List().BindNames(context);
}

void XiCvListHookImp::Refresh() {
    List().Refresh();
}

void XiCvListHookImp::ObjectChanged(const XiHandleArray& changes) {
    List().RefreshDependents(changes);
}

void XiCvListHookImp::WriteLayout(XiResNodeBuilder& builder) {
    List().WriteConfig(builder);
}

void XiCvListHookImp::ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    List().ReadConfig(reader, options);
}

void XiCvListHookImp::WriteState(XiResNodeBuilder& builder) {
    List().WriteState(builder);
}

// --- Rows -------------------------------------------------------------------------------

XiCvRowImp::XiCvRowImp(const XiObj& record, XiCvListImp* list) : XiRowImp(record), list_(list) {
    assert(list_);
}

int32_t XiCvRowImp::GetXiRow() const noexcept {
    return XiCellRow(&GetRecord());
}

bool XiCvRowImp::OnLoseFocus(XiFocusEvent& record) {
    (void)record;
    return list_->OnRowLoseFocus(*this);
}

bool XiCvRowImp::OnGetFocus(const XiHandle<XiControlImp>& control) {
    (void)control;
    return list_->OnRowGetFocus(*this);
}

bool XiCvRowImp::OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record) {
    (void)control;
    XiHandle<XiControlImp> keep(list_); // the row's actions may close the window
    XiCvListRow* rowRecord = list_->RowWindow().RowRecordAtXiRow(GetXiRow());
    // The row record holds its row number counted from 1; the list counts
    // its records (the insert row among them) from 0.
    const int32_t position = rowRecord && rowRecord->GetPosition() >= 1 ? rowRecord->GetPosition() - 1 : 0;
    const bool activation = record.flags[1] != 0;
    const bool choose = record.flag5 != 0;
    bool result = true;
    XiHandle<XiControlImp> child;
    list_->GetChild(child, static_cast<int32_t>(record.word));
    // CycleValue answers false when the column used the click for itself. A number that names no
    // child, or a child of another kind, leaves cycled false and the click goes on to the row.
    const bool cycled = child.IsSet() && child->IsKindOf(XiCvColumnImp::StaticTypeId()) &&
                        !static_cast<XiCvColumnImp&>(*child).CycleValue(
                            position, rowRecord ? rowRecord->GetRecord() : XiDbRowGroup(), choose);
    // A cycled click does not enter the row, but it does not return here either: an activation
    // still has to reach OnRowSelect below.
    if (cycled)
        result = false;
    else if (!list_->EnterRow(*this))
        return false;
    if (activation) {
        list_->OnRowSelect(choose);
        return false;
    }
    // The click was used up by the column, so RowClick must not see it.
    if (!result)
        return false;
    return list_->RowClick(position, record);
}
