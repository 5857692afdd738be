// Column changes that statements make to a list: refreshes held back until
// the change ends, the shown columns read again afterwards, and the text of
// one cell.
#include <algorithm>
#include <cassert>

#include "runtime/lists/list.h"
#include "runtime/lists/list_column_change.h"
#include "runtime/windows/interface.h"
#include "xi/controls/lists/list_column.h"

// A column with an origin passes nothing to the base class: it only answers whether there is an
// interface. A column without origin takes the base class's way.
bool XiCvColumnImp::RegisterIds(const XiHandle<XiInterfaceImp>& interface) {
    if (origin_)
        return interface.IsSet();
    return XiCvAbstractColumnImp::RegisterIds(interface);
}

void XiCvListColumnChange::End() {
    assert(depth_ > 0);
    if (depth_ <= 0 || --depth_ > 0)
        return;
    // The depth is already 0 and both notes are cleared before either call runs. So a Begin from
    // within Reload or Refresh finds nothing noted, as its assert demands, and a Refresh asked for
    // there runs at once instead of waiting for another End.
    const bool reload = reloadAfter_;
    const bool refresh = refreshAfter_;
    reloadAfter_ = false;
    refreshAfter_ = false;
    if (reload)
        list_.Reload();
    if (refresh)
        list_.Refresh();
}

void XiCvListColumnChange::RebuildColumns() {
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
            continue;
        // A column without origin, or whose origin has no positive id, keeps the id it has.
        const XiCvColumnImp* origin = static_cast<XiCvColumnImp&>(*child).GetOrigin();
        if (origin && origin->GetId() > 0 && child->GetId() != origin->GetId())
            child->SetId(origin->GetId());
    }
    list_.sorts_.UpdateSortMarks();
    list_.sorts_.ShowSortStates();
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
        interface->QueueListSync(XiHandle<XiControlImp>(&list_));
}

// The column is an index among the list's children, so a child of another kind gives an empty
// text. A negative maxLength leaves the text uncut.
XiString XiCvListColumnChange::CellText(int32_t column, const XiDbRowGroup& record, int32_t maxLength) {
    if (list_.view_.IsEmpty() || record.IsEmpty() || column < 0 || column >= list_.GetChildCount())
        return {};
    XiHandle<XiControlImp> child;
    list_.GetChild(child, column);
    if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
        return {};
    XiString text = list_.clipboard_.ShownCellText(static_cast<XiCvColumnImp&>(*child), record);
    if (maxLength >= 0 && text.GetLength() > maxLength)
        text = text.Mid(0, maxLength - 1);
    return text;
}
