#pragma once

#include <cstdint>

#include "core/array.h"
#include "db/core/key.h"
#include "db/query/pipe.h"

class XiDbKFS2TableImp;

// All records of one table of the newer file database in the order of one of
// its indexes. The record numbers are collected in one walk of the index on
// the first First (or GetCount, or Last) and kept for the pipe's life: later
// First calls replay them, and records added afterwards are not seen. The
// list holds the last entry in index order first, so the position counts
// down as Next walks forward. A scan made afresh over an index that nothing
// has changed since an earlier scan of this thread listed it (no insert,
// delete or update of an entry, no rollback, no reopen) copies that list
// instead of walking the index again: it holds what the walk would list.
//
// States: no list (until the first successful walk) -> list built.
class XiDbKFSIndexScanPipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbKFSIndexScanPipeImp)

public:
    XiDbKFSIndexScanPipeImp(XiDbKFS2TableImp& table, int32_t rowIndex, const XiDbIndex& index);

    // Builds the list when it is absent; 0 when none could be built.
    int32_t GetCount() override;
    // The index's order for the row index.
    void GetSortOrder(XiDbSortOrder& out) override;
    // Positions of the pipe's row index only, each once.
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override;
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override;
    void MakeNullRecord(XiDbRecord& out) override;
    // "Scan[table,row index,index]".
    void Dump(int32_t depth) override;
    // The last record in index order; Previous then walks back to the first.
    void Last(XiDbRecord& out) override;
    void Previous(XiDbRecord& out) override;
    // Index 0 is the first record in index order; Next and Previous go on from it.
    void RecordAt(XiDbRecord& out, int32_t index) override;

    // For a caller that keeps its own place along the list (a range) and
    // makes a record only for a row it keeps: the list as First builds it,
    // its count (0 when there is nothing to yield), and what the record
    // RecordAt makes would do if its first use were a copy into the group
    // or the question whether it was removed (the copy answers as
    // XiDbKFSRecordImp::CopyUnloadedToRowGroup). These leave the walk's
    // position as it was. REQUIRES: 0 <= index < the count.
    int32_t PrepareList();
    bool CopyToRowGroupAt(int32_t index, XiDbRowGroupImp& group,
                          XiDbSetSelected selected = XiDbSetSelected::kNo);
    bool WasRemovedAt(int32_t index);

    // For a filter that tests the records where they lie (the record
    // functions for records not loaded) and makes a record only for one it
    // hands on: StartWalk starts the walk as First does without making its
    // first record (false when there is nothing to yield); StepForward then
    // gives the list position of the record Next would make (-1 at the
    // end, where Next yields end of data), and MakeRecordAt the record Next
    // would have made there. RecordNumberAt and Columns are what the record
    // functions take for the position; SelectTable makes the table's
    // database current, as the records' reads need.
    bool StartWalk();
    int32_t StepForward();
    // REQUIRES: 0 <= at < the list's count.
    void MakeRecordAt(XiDbRecord& out, int32_t at) {
        out = XiDbRecord(new XiDbKFSRecordImp(RecordNumberAt(at), Columns()));
    }
    // REQUIRES: 0 <= at < the list's count.
    uint32_t RecordNumberAt(int32_t at) const { return list_.At(at); }
    // The list's count (0 while it is absent); at counts down from it, the
    // index order's index of position at is count - 1 - at.
    int32_t ListedCount() const noexcept { return list_.GetCount(); }
    // The column list the records share (the table is complete only in the
    // source file).
    const XiDbRecordColumns& Columns();
    int32_t GetRowIndex() const noexcept { return rowIndex_; }
    void SelectTable();

private:
    // Opens the table and builds the list when absent; false when there is
    // nothing to yield.
    bool Prepare();
    bool BuildList();
    // The record at position at of the list, the walk going step (+1 or -1)
    // a position at a time.
    void MakeRecord(XiDbRecord& out, int32_t at, int32_t step);
    // Brings in the record some steps on from position at of the list.
    void PrefetchAhead(int32_t at, int32_t step);

    XiHandle<XiDbKFS2TableImp> table_;
    XiDbIndex index_;
    int32_t rowIndex_;               // access row of the table in the query
    XiDbRecordNumberList list_;      // last in index order first
    int32_t position_ = 0;           // list index of the current record
    XiHandleArray requested_{10};    // XiDbArrayPositionImp the records convert
    XiDbRecordColumnsCache columns_; // the fields of requested_, shared by the records
};
