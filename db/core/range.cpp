/*
 * Refuses the three lookups by default, leaving the output row group as it was.
 */
#include "db/core/range.h"

bool XiDbRangeImp::FindRecord(const XiDbRowImp&, XiDbRowGroupImp&) {
    return false;
}

bool XiDbRangeImp::MoveTo(int32_t, XiDbRowGroupImp&) {
    return false;
}

bool XiDbRangeImp::Seek(const XiDbRowImp&, XiDbRowGroupImp&) {
    return false;
}
