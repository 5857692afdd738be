#pragma once

#include <cstdint>

#include "core/string.h"
#include "db/core/sort_order.h"
#include "db/query/pipe.h"

// The join pairs of the join pipes: two sort orders of equal length, order
// column i of the left keys holding the left attribute and order column i of
// the right keys the right attribute of pair i; descending flags play no part.

// Left record against right record over the pairs in order, values in null
// mode 1 (null joins null): the first result that is not 0. -1 when the right
// record is empty; a pair that cannot be ordered counts as -1, so a walk
// over ordered inputs moves on instead of standing still.
int32_t XiDbCompareJoinKeys(XiDbRecordImp& left, const XiDbSortOrderImp& leftKeys, const XiDbRecord& right,
                            const XiDbSortOrderImp& rightKeys);

// "(r,c)=(r,c) " per pair: the left position, then the right one.
XiString XiDbJoinPairsText(const XiDbSortOrderImp& leftKeys, const XiDbSortOrderImp& rightKeys);

// Asks the pipe for every position of the keys.
void XiDbRequestKeys(XiDbPipeImp& pipe, const XiDbSortOrderImp& keys);

// A new order: the first's columns, then the second's, positions once.
XiDbSortOrder XiDbConcatenateOrders(const XiDbSortOrder& first, const XiDbSortOrder& second);
