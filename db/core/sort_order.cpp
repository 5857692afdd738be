/*
 * Builds sort orders from shared column objects and compares them place by place, by position and
 * direction.
 */
#include "db/core/sort_order.h"

XiDbSortOrderImp::XiDbSortOrderImp(const XiDbSortOrderImp& source) : XiImp() {
    for (int32_t i = 0; i < source.columns_.GetCount(); ++i)
        columns_.Append(source.columns_.At(i));
}

bool XiDbSortOrderImp::AddOrderColumn(const XiHandle<XiDbOrderColumnImp>& column) {
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (ColumnAt(i)->GetPosition()->SamePlace(*column->GetPosition()))
            return false;
    columns_.Append(column);
    return true;
}

bool XiDbSortOrderImp::IsPrefixOf(const XiDbSortOrderImp& other) const {
    // An empty other order gives false even when this one is empty too. An empty order against a
    // non-empty one gives true, since the loop below then has nothing to compare.
    if (other.GetColumnCount() == 0 || other.GetColumnCount() < GetColumnCount())
        return false;
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        const XiDbOrderColumnImp* mine = ColumnAt(i);
        const XiDbOrderColumnImp* theirs = other.ColumnAt(i);
        if (mine->IsDescending() != theirs->IsDescending() ||
            !mine->GetPosition()->SamePlace(*theirs->GetPosition()))
            return false;
    }
    return true;
}
