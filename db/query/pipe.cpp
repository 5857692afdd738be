// What every pipe shares: dump indentation, positions, value order, record
// number lists.

#include "db/query/pipe.h"

#include <cassert>
#include <cstring>

XiString XiDbPipeIndent(int32_t depth) {
    XiString out;
    for (int32_t i = 0; i < depth; ++i)
        out += XiString("  ");
    return out;
}

bool XiDbHasPosition(const XiHandleArray& positions, const XiDbArrayPositionImp& position) {
    for (int32_t i = 0; i < positions.GetCount(); ++i)
        if (positions.AtAs<XiDbArrayPositionImp>(i)->SamePlace(position))
            return true;
    return false;
}

int32_t XiDbCompareNullsFirst(const XiValue& a, const XiValue& b) {
    const bool aNull = a.IsEmpty() || a->IsNull();
    const bool bNull = b.IsEmpty() || b->IsNull();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // Two LongInts (most keys a query orders and joins by) compare as
    // numbers, which is what the general comparison finds for them.
    int32_t x = 0, y = 0;
    if (a->PeekLongInt(x) && b->PeekLongInt(y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return a->Compare(b, kXiNullsFirst);
}

bool XiDbRecordNumberList::Renew() {
    kfs_array_free(list_);
    list_ = kfs_array_new(4, 1);
    return list_ != nullptr;
}

uint32_t XiDbRecordNumberList::At(int32_t i) const {
    assert(list_ && i >= 0 && i < list_->count);
    uint32_t number;
    std::memcpy(&number, kfs_array_at(list_, i), 4);
    return number;
}
