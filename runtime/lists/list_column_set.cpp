// The data-bound list's column objects and its shown column controls: adding,
// finding, showing, bringing forward, moving and removing them.
#include "runtime/lists/list_column_set.h"

#include <vector>

#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"

// Links two collections by column id: the column objects in columns_, and the controls among the
// list's children that those objects create through MakeControl. Showing a column makes a new
// control and hands it to the list; taking a single one down goes through RemoveShownColumn, which
// clears the focus's reference before the control leaves. Both lookups are linear scans that empty
// their output first, so an empty handle means not found. Changes reported to the interface name a
// column by its place, which makes the order of report and change matter.
void XiCvListColumnSet::AddColumn(const XiHandle<XiCvColumnImp>& column) {
    if (column.IsEmpty())
        return;
    column->SetCvList(&list_);
    columns_.Append(column);
    if (!column->IsShownItself())
        return;
    XiHandle<XiControlImp> shown;
    column->MakeControl(shown);
    list_.AttachChild(shown, false);
}

void XiCvListColumnSet::FindColumnObject(XiHandle<XiCvColumnImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (ColumnObjectAt(i)->GetId() == id) {
            out = XiHandle<XiCvColumnImp>(ColumnObjectAt(i));
            return;
        }
}

void XiCvListColumnSet::RemoveAllColumns() {
    // The focus and the sort marks are cleared before the children go, so that neither refers to a
    // column that has already left.
    list_.focus_.ForgetColumn(nullptr);
    list_.sorts_.Clear();
    // Takes child 0 each time because a removal moves the rest down; an index counting upward
    // would skip every second child.
    while (list_.GetChildCount() > 0) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, 0);
        if (child.IsEmpty())
            break;
        const int32_t before = list_.GetChildCount();
        child->Remove();
        if (list_.GetChildCount() == before)
            break; // a child that does not leave would hold the loop
    }
    columns_.RemoveAll();
}

void XiCvListColumnSet::FindShownColumn(XiHandle<XiControlImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsSet() && child->GetId() == id) {
            out = child;
            return;
        }
    }
}

void XiCvListColumnSet::RemoveShownColumn(XiControlImp& column) {
    list_.focus_.ForgetColumn(&column);
    column.Remove();
}

void XiCvListColumnSet::BringColumnForward(int32_t id) {
    XiHandle<XiControlImp> shown;
    FindShownColumn(shown, id);
    XiHandle<XiCvColumnImp> first;
    FindColumnObject(first, id);
    if (shown.IsSet() || first.IsEmpty())
        return;
    // The column objects of the shown columns, in their order; then the
    // shown columns come down.
    std::vector<XiHandle<XiCvColumnImp>> before;
    std::vector<XiHandle<XiControlImp>> down;
    // The controls are gathered before one is removed, since a removal during this walk would
    // shift the children under the index.
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsEmpty())
            continue;
        XiHandle<XiCvColumnImp> object;
        FindColumnObject(object, child->GetId());
        // A child whose id has no column object is still taken down, but gets no new control
        // below.
        if (object.IsSet())
            before.push_back(object);
        down.push_back(child);
    }
    for (const XiHandle<XiControlImp>& child : down)
        RemoveShownColumn(*child);
    // With 3 and 5 shown and id 7 asked for, the order becomes 7, 3, 5, and fresh controls are
    // attached in that order.
    before.insert(before.begin(), first);
    for (const XiHandle<XiCvColumnImp>& object : before) {
        XiHandle<XiControlImp> control;
        object->MakeControl(control);
        list_.AttachChild(control, false);
    }
}

void XiCvListColumnSet::MoveColumn(int32_t from, int32_t to, bool flag) {
    if (XiColumnImp* column = list_.ColumnAt(from))
        column->SetPosition(to, flag);
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
        interface->SyncColumnMoved(list_, XiCvColumnMove{from, to, flag});
}

void XiCvListColumnSet::RemoveColumnAt(int32_t position) {
    XiHandle<XiControlImp> column;
    list_.GetChild(column, position);
    if (column.IsEmpty())
        return;
    // The other lists find the column by its place, so they hear first.
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
        interface->SyncColumnRemoved(list_, position);
    RemoveShownColumn(*column);
}

void XiCvListColumnSet::ShowColumn(int32_t id) {
    XiHandle<XiCvColumnImp> object;
    FindColumnObject(object, id);
    if (object.IsEmpty())
        return;
    object->SetVisible(true);
    XiHandle<XiControlImp> shown;
    object->MakeControl(shown);
    list_.AddChild(shown); // the interface hears of it there
}

int32_t XiCvListColumnSet::GetScrollColumn() const {
    // The definition's column wins whenever there is a definition; the live position of the list
    // is asked only without one.
    if (XiListDef* def = list_.Def())
        return def->first_hscroll_column;
    return list_.GetFirstVisibleColumn();
}
