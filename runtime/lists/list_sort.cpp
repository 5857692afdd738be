// Sorting a list by a click on a column heading, and the heading icons that
// show whether the list's order is the column's own.
#include <algorithm>
#include <cassert>

#include "db/core/sort_order.h"
#include "runtime/controls/leave_check.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_sort.h"
#include "runtime/windows/interface.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"

bool XiCvColumnImp::OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record) {
    return OnSelectNotify(control.Get(), record.flags[0] != 0);
}

bool XiCvColumnImp::OnSelectNotify(XiControlImp* source, bool selected) {
    (void)source;
    XiCvListImp* list = GetCvList();
    if (IsSortable()) {
        if ((sortState_ == 0 || sortState_ == 2) && CanSort()) {
            if (list)
                list->Sorting().SortByColumn(*this, false);
            ShowHeading(1);
        } else if (sortState_ == 1 && HasDescendingHeading() && CanSort()) {
            if (list)
                list->Sorting().SortByColumn(*this, true);
            ShowHeading(2);
        }
        if (click_.IsEmpty())
            return false;
    }
    XiHandle<XiCvColumnImp> previous;
    if (list) {
        list->GetCurrentColumn(previous);
        list->SetCurrentColumn(selected ? this : nullptr);
    }
    if (click_.IsEmpty())
        return true;
    XiHandle<XiInterfaceImp> owner;
    GetInterface(owner);
    if (owner.IsEmpty() && list)
        list->GetInterface(owner);
    if (owner.IsEmpty() || !owner->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return true;
    auto* interface = static_cast<XiCvInterfaceImp*>(owner.Get());
    if (interface->GetContext().IsEmpty())
        return true;
    XiValue result(true);
    XiResAction run(click_);
    const ExecuteStatus status =
        run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), result);
    // A refusing action keeps the sort it came after; only the current
    // column goes back.
    if (XiCvIsVeto(status, result)) {
        if (list)
            list->SetCurrentColumn(previous.Get());
        return false;
    }
    return true;
}

bool XiCvColumnImp::ShowSortState(const XiDbSortOrderImp* order) {
    if (!order || order->GetColumnCount() == 0)
        return false;
    auto samePlace = [](const XiDbArrayPositionImp* a, const XiDbArrayPositionImp* b) {
        return a && b && a->GetRowIndex() == b->GetRowIndex() && a->GetColumnIndex() == b->GetColumnIndex();
    };
    if (sortFields_.GetCount() == 0) {
        const XiHandle<XiDbArrayPositionImp> bound = GetBoundPosition();
        if (bound.IsEmpty() || !samePlace(order->ColumnAt(0)->GetPosition().Get(), bound.Get()))
            return false;
    } else {
        // The column's sort fields must lead the order; more may follow.
        if (order->GetColumnCount() < sortFields_.GetCount())
            return false;
        for (int32_t i = 0; i < sortFields_.GetCount(); ++i)
            if (!samePlace(order->ColumnAt(i)->GetPosition().Get(),
                           sortFields_.AtAs<XiDbArrayPositionImp>(i)))
                return false;
    }
    if (!order->ColumnAt(0)->IsDescending())
        ShowHeading(1);
    else if (HasDescendingHeading())
        ShowHeading(2);
    return true;
}

void XiCvColumnImp::ResetSortState() {
    if (IsSortable())
        ShowHeading(0);
}

void XiCvColumnImp::ShowHeading(int32_t state) {
    assert(state >= 0 && state < 3);
    sortState_ = state;
    if (sortBitmaps_[state].IsSet()) {
        // The application's bitmaps are read without their images.
        if (!sortBitmaps_[state]->GetImage())
            sortBitmaps_[state]->Load();
        SetIcon(sortBitmaps_[state]);
    } else
        SetBitmapId(sortIcons_[state]);
}

// --- The user's sorts -------------------------------------------------------------------

void XiCvListSorting::ShowSortStates() {
    const XiDbSortOrder order = list_.view_.IsSet() ? list_.view_->GetSortOrder() : XiDbSortOrder();
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
            continue;
        auto& column = static_cast<XiCvColumnImp&>(*child);
        if (column.IsSortable() && !column.ShowSortState(order.Get()))
            column.ResetSortState();
    }
}

void XiCvListSorting::SortByColumn(XiCvColumnImp& column, bool descending) {
    sorting_ = true;
    sortColumns_.erase(std::remove_if(sortColumns_.begin(), sortColumns_.end(),
                                      [&](const SortEntry& entry) { return entry.column.Get() == &column; }),
                       sortColumns_.end());
    sortColumns_.insert(sortColumns_.begin(), SortEntry{XiHandle<XiCvColumnImp>(&column), descending});
    auto order = XiMake<XiDbSortOrderImp>();
    for (const SortEntry& entry : sortColumns_)
        entry.column->AddSortColumns(*order, entry.descending);
    if (list_.view_.IsSet())
        list_.view_->SetSortOrder(order);
    sorting_ = false;
    ShowSortStates();
}

void XiCvListSorting::UpdateSortMarks() {
    if (!keepSortRecords_)
        sortColumns_.clear();
    ShowSortStates();
    if (sortColumns_.empty())
        return;
    // A kept sort stays marked while the view still sorts by its fields.
    const XiDbSortOrder order = list_.view_.IsSet() ? list_.view_->GetSortOrder() : XiDbSortOrder();
    auto takesPart = [&](const SortEntry& entry) {
        auto own = XiMake<XiDbSortOrderImp>();
        entry.column->AddSortColumns(*own, entry.descending);
        if (order.IsEmpty() || own->GetColumnCount() == 0)
            return false;
        for (int32_t i = 0; i < own->GetColumnCount(); ++i) {
            bool found = false;
            for (int32_t j = 0; j < order->GetColumnCount() && !found; ++j)
                found = order->ColumnAt(j)->GetPosition()->SamePlace(*own->ColumnAt(i)->GetPosition());
            if (!found)
                return false;
        }
        return true;
    };
    sortColumns_.erase(std::remove_if(sortColumns_.begin(), sortColumns_.end(),
                                      [&](const SortEntry& entry) { return !takesPart(entry); }),
                       sortColumns_.end());
}
