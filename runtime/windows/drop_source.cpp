#include "runtime/windows/drop_source.h"

namespace {

// The drop under way; both empty outside a drop. GUI thread only.
struct DropUnderWay {
    XiHandle<XiDbTableImp> sourceTable;
    XiDbView droppedRecords;
};

DropUnderWay& Drop() {
    static DropUnderWay drop;
    return drop;
}

} // namespace

void GetDropSourceTable(XiHandle<XiDbTableImp>& out) {
    out = Drop().sourceTable;
}

void GetDropRecordsView(XiDbView& out) {
    out = Drop().droppedRecords;
}

void SetDropUnderWay(const XiHandle<XiDbTableImp>& sourceTable, const XiDbView& droppedRecords) {
    Drop().sourceTable = sourceTable;
    Drop().droppedRecords = droppedRecords;
}
