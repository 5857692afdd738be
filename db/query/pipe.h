#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/core/sort_order.h"
#include "db/query/record.h"
#include "db/storage/kfs.h"
#include "db/storage/kfs_array.h"

// One step of an executing query plan. Pipes hand records upward one at a
// time; a pipe holds its inputs through handles. The protocol every pipe
// keeps and every caller relies on:
//
// 1. Before the first First the consumer calls AddAttribute for each column
//    it will ask of the records. A pipe reading a table keeps the positions
//    of its own row index; filters and sorts pass requests to their input;
//    joins to both inputs (the index join keeps its inner table's own).
// 2. First starts or restarts the pipe and yields the first record, Next the
//    following ones. End of data is an empty record handle; once Next has
//    yielded it, it keeps doing so until First is called again. Nothing is
//    reported: a pipe that cannot read yields end of data.
// 3. GetCount may be called at any time; -1 means the caller must count by
//    fetching.
// 4. CanScrollBack is false for every pipe, so callers keep what they fetched
//    and never call Last, Previous or RecordAt (the index scan has them).
// 5. Dump writes one line per pipe to the debug log, indented two spaces per
//    depth, and its inputs at depth + 1.
// What a consumer needs of the row group while it takes records: the pipes
// that write their records into a row group to test them leave each
// yielded record whole there, unless their consumer only keeps the records
// (to count them) and reads none until it asks for the row group again.
enum class XiDbYield : uint8_t {
    kInRowGroup, // after First and Next the row group holds the last record tested, whole
    kRecordOnly, // the row group is left as it falls until end of data or the switch back
};

class XiDbPipeImp : public XiImp {
public:
    // The number of records the pipe yields; -1 when it cannot tell without
    // reading its input through.
    virtual int32_t GetCount() = 0;
    // The order in which the records come out (may be empty).
    virtual void GetSortOrder(XiDbSortOrder& out) = 0;
    virtual bool CanScrollBack() { return false; }
    // Asks the pipe to make its records answer the column.
    virtual void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) = 0;
    virtual void First(XiDbRecord& out) = 0;
    virtual void Next(XiDbRecord& out) = 0;
    // A record standing for a missing record of this pipe's output.
    virtual void MakeNullRecord(XiDbRecord& out) = 0;
    virtual void Dump(int32_t depth) = 0;
    // Sets what the consumer needs of the row group; kInRowGroup from the
    // start. Switching back to kInRowGroup, and end of data in either way,
    // leave the row group as kInRowGroup would have. Pipes that write no row
    // group of their own take no notice.
    virtual void SetYield(XiDbYield yield) { (void)yield; }
    virtual void Last(XiDbRecord& out) { out.Reset(); }
    virtual void Previous(XiDbRecord& out) { out.Reset(); }
    virtual void RecordAt(XiDbRecord& out, int32_t index) {
        (void)index;
        out.Reset();
    }
};

using XiDbPipe = XiHandle<XiDbPipeImp>;

// The indentation of a dump line: two spaces per depth, none below 1.
XiString XiDbPipeIndent(int32_t depth);

// True when the list holds a position with the same row and column index.
bool XiDbHasPosition(const XiHandleArray& positions, const XiDbArrayPositionImp& position);

// Null mode 1 (null equal to null and below every value) over two values,
// where a missing value counts as null; -1, 0, 1, or 2 for values that
// cannot be ordered against each other.
int32_t XiDbCompareNullsFirst(const XiValue& a, const XiValue& b);

// The engine's list of 32-bit record numbers that a pipe owns: absent until
// made, freed with its owner.
class XiDbRecordNumberList {
public:
    XiDbRecordNumberList() = default;
    ~XiDbRecordNumberList() { kfs_array_free(list_); }
    XiDbRecordNumberList(const XiDbRecordNumberList&) = delete;
    XiDbRecordNumberList& operator=(const XiDbRecordNumberList&) = delete;

    // Frees the old list and makes a new, empty one; false when it cannot.
    bool Renew();
    bool IsPresent() const noexcept { return list_ != nullptr; }
    // 0 while absent.
    int32_t GetCount() const noexcept { return list_ ? list_->count : 0; }
    // REQUIRES: 0 <= i < GetCount().
    uint32_t At(int32_t i) const;
    // For the engine's walks; null while absent.
    KfsArray* Get() const noexcept { return list_; }
    // Notes the engine's record stamp once a walk has filled the list (with
    // the table's set current): records made from the list compare it with
    // later removals.
    void NoteListed() noexcept { listedStamp_ = kfs_listing_stamp(); }
    uint64_t GetListedStamp() const noexcept { return listedStamp_; }

private:
    KfsArray* list_ = nullptr; // element size 4; owned
    uint64_t listedStamp_ = 0; // the set's record stamp when the list was filled
};
