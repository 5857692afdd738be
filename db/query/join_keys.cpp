// Join pairs: comparison, text, requests and the orders joins deliver.

#include "db/query/join_keys.h"

#include <algorithm>

// Compares, prints, requests and concatenates the paired key columns that the join pipes work on,
// column i of one order belonging to column i of the other. A join pipe requests its keys from its
// inputs when it is made, then tests records through the comparison, where 0 means that the two
// join. No state is kept between calls.
int32_t XiDbCompareJoinKeys(XiDbRecordImp& left, const XiDbSortOrderImp& leftKeys, const XiDbRecord& right,
                            const XiDbSortOrderImp& rightKeys) {
    if (right.IsEmpty())
        return -1;
    const int32_t pairs = std::min(leftKeys.GetColumnCount(), rightKeys.GetColumnCount());
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t result =
            XiDbCompareNullsFirst(XiDbRecordValue(left, *leftKeys.ColumnAt(i)->GetPosition()),
                                  XiDbRecordValue(*right, *rightKeys.ColumnAt(i)->GetPosition()));
        if (result == 0)
            continue;
        return result == 1 ? 1 : -1;
    }
    // Reached when no pair differs, and also when there are no pairs: with empty keys every set
    // right record joins.
    return 0;
}

XiString XiDbJoinPairsText(const XiDbSortOrderImp& leftKeys, const XiDbSortOrderImp& rightKeys) {
    XiString text;
    const int32_t pairs = std::min(leftKeys.GetColumnCount(), rightKeys.GetColumnCount());
    for (int32_t i = 0; i < pairs; ++i) {
        const XiDbArrayPositionImp& l = *leftKeys.ColumnAt(i)->GetPosition();
        const XiDbArrayPositionImp& r = *rightKeys.ColumnAt(i)->GetPosition();
        XiString item;
        item.Format("(%d,%d)=(%d,%d) ", l.GetRowIndex(), l.GetColumnIndex(), r.GetRowIndex(),
                    r.GetColumnIndex());
        text += item;
    }
    return text;
}

void XiDbRequestKeys(XiDbPipeImp& pipe, const XiDbSortOrderImp& keys) {
    for (int32_t i = 0; i < keys.GetColumnCount(); ++i)
        pipe.AddAttribute(keys.ColumnAt(i)->GetPosition());
}

XiDbSortOrder XiDbConcatenateOrders(const XiDbSortOrder& first, const XiDbSortOrder& second) {
    XiDbSortOrder out(new XiDbSortOrderImp());
    for (const XiDbSortOrder* order : {&first, &second}) {
        // An unset order adds nothing, so two unset orders give a set order without columns, not
        // an unset one.
        if (order->IsEmpty())
            continue;
        for (int32_t i = 0; i < (*order)->GetColumnCount(); ++i)
            out->AddOrderColumn(XiHandle<XiDbOrderColumnImp>((*order)->ColumnAt(i)));
    }
    return out;
}
