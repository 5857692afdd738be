#include "db/core/sort_order.h"

bool XiDbSortOrderImp::AddOrderColumn(const XiHandle<XiDbOrderColumnImp>& column) {
    for (int32_t i = 0; i < columns_.GetCount(); ++i)
        if (ColumnAt(i)->GetPosition()->SamePlace(*column->GetPosition()))
            return false;
    columns_.Append(column);
    return true;
}
