#pragma once

#include "db/core/table.h"
#include "db/views/view.h"

// The drag-and-drop operation under way, as the statements that work on
// dropped records see it: the table of the records being dragged and a view
// over the records being dropped. The drop code sets both while a drop runs
// and clears them when it ends; outside a drop both are empty.

// The table of the records being dragged; empty when no drop is under way.
void GetDropSourceTable(XiHandle<XiDbTableImp>& out);
// A view over the records being dropped; empty when no drop is under way.
void GetDropRecordsView(XiDbView& out);
// Sets (or, with empty handles, clears) the drop under way.
void SetDropUnderWay(const XiHandle<XiDbTableImp>& sourceTable, const XiDbView& droppedRecords);
