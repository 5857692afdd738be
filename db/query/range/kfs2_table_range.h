#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/query/filter_pipe.h"
#include "db/query/index_scan_pipe.h"
#include "db/query/pipe.h"

class XiDbKFS2TableImp;

// The range of a table of the newer file database over compiled plans: the
// arguments are compiled, the optimizer's cheapest plan becomes a tree of
// pipes, and the range pulls records from its top pipe as the caller moves.
// Pipes read forward only, so every record fetched is kept: backward moves,
// counts and seeks are served from that list and the query never runs
// again. A moved-to record is written into the caller's row group.
//
// States: not started (nothing fetched) -> reading -> exhausted (the pipe
// answered end of data; from then on only the list is read). The position
// is -1 until the first successful move or seek.
class XiDbKFS2TableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbKFS2TableRangeImp, XiDbRangeImp)
    XI_POOLED(XiDbKFS2TableRangeImp, 25)

public:
    // Opens the range: compiles and plans the arguments. The range must not
    // outlive the table.
    XiDbKFS2TableRangeImp(XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments);
    ~XiDbKFS2TableRangeImp() override;

    void GetSortOrder(XiDbSortOrder& out) const override { out = sortOrder_; }
    // For a grouped query the result columns (grouping columns, then one per
    // aggregate); else empty.
    void GetResultRow(XiHandle<XiDbRowImp>& out) const override { out = aggregateRow_; }
    bool IsScrollable() const override { return true; }
    void Open(const XiDbRangeArguments& arguments) override;
    // Quick: -1 unless known without reading; else exact (may read all).
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;
    int32_t GetPosition() const override { return position_; }
    bool MoveLast(XiDbRowGroupImp& out) override;
    bool MovePrevious(XiDbRowGroupImp& out) override;
    // Binary search along the order for a record equal to the key row (its
    // columns at the order's column indexes). The current record, when it
    // equals the key, is the one found.
    bool FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out) override;
    // Compares the key with the order values the last move wrote out, kept
    // apart: the record is not read again (it may have been deleted since,
    // and its place taken by another record).
    bool StandsOn(const XiDbRowImp& key) override;
    void KeepStepKeys() override { keepStepKeys_ = 1; }
    bool MoveTo(int32_t position, XiDbRowGroupImp& out) override;
    // The first record not below the key, or the last one.
    bool Seek(const XiDbRowImp& key, XiDbRowGroupImp& out) override;
    // The records at the two positions along the order; 2 when either is
    // missing or they cannot be compared.
    int32_t CompareRecords(int32_t first, int32_t second) override;
    // The two row groups' current values along the order.
    int32_t CompareRows(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) const;
    int32_t CompareKeys(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) override {
        return CompareRows(a, b);
    }

    int32_t FetchedCount() const noexcept {
        return numbered_ ? numberedCount_ : static_cast<int32_t>(fetched_.size());
    }

private:
    using ValueAt = XiValue (*)(const void* source, const XiDbArrayPositionImp& position);
    int32_t Compare(ValueAt a, const void* sa, ValueAt b, const void* sb) const;
    void Fetch();
    // Fetches until the list holds more than index records or the pipe's
    // end of data, the records only kept on the way.
    void FetchKeptTo(int32_t index);
    // Fetches until the pipe's end of data.
    void FetchAll();
    // Fetches until the list holds more than index records; false at the end.
    bool FetchTo(int32_t index);
    // FetchKeptTo over a filter that tests a scan's records where they lie.
    void FetchFilteredTo(int32_t index);
    // The record fetched at i, made first where the list only counted it.
    // REQUIRES: 0 <= i < FetchedCount().
    XiDbRecordImp* At(int32_t i) const {
        assert(i >= 0 && i < FetchedCount());
        XiDbRecord& record = fetched_[static_cast<size_t>(i)];
        if (record.IsNull()) {
            if (numbered_)
                numbered_->RecordAt(record, i);
            else
                filtered_->TestedScan()->MakeRecordAt(record, passedAt_[static_cast<size_t>(i)]);
        }
        return record.Get();
    }
    // The scan that lists the record fetched at i, and its index along the
    // scan's index order, for a record the list only counted.
    // REQUIRES: numbered_ or filtered_ set; 0 <= i < FetchedCount().
    XiDbKFSIndexScanPipeImp& ListingScan() const { return numbered_ ? *numbered_ : *filtered_->TestedScan(); }
    int32_t ListedIndexAt(int32_t i) const {
        if (numbered_)
            return i;
        return filtered_->TestedScan()->ListedCount() - 1 - passedAt_[static_cast<size_t>(i)];
    }
    // The record at i was removed since its address was listed.
    // REQUIRES: 0 <= i < FetchedCount().
    bool RemovedAt(int32_t i) const;
    // Copies the record at i into the group; false (the range ends) when it
    // could not be read, or was removed since its address was listed.
    bool Deliver(int32_t i, XiDbRowGroupImp& out) { return !RemovedAt(i) && DeliverPresent(i, out); }
    // Whether the set was found sound right before a delivery: a record
    // then decoded where the engine keeps it needs no second look, since
    // that read cannot find damage.
    enum class SetChecked : uint8_t { kNo, kJustBefore };
    // Deliver for a record PresentFrom has found.
    // REQUIRES: 0 <= i < FetchedCount().
    bool DeliverPresent(int32_t i, XiDbRowGroupImp& out, SetChecked checked = SetChecked::kNo);
    // The first position from index on, stepping by step (1 forward, -1
    // backward), whose record was not removed since it was listed: records
    // deleted under a walk are passed over. -1 when there is none.
    int32_t PresentFrom(int32_t index, int32_t step);
    bool SeekKey(const XiDbRowImp& key, bool nearest, XiDbRowGroupImp& out);
    // For a pipe without a count: low and high such that the first record
    // not below the key, if any, lies in [low, high] (high: the last record
    // when none is); false when the values cannot be ordered.
    bool BoundKey(const XiDbRowImp& key, int32_t& low, int32_t& high);
    // True when there is a current record and it equals the key.
    bool CurrentEquals(const XiDbRowImp& key) const;
    // Keeps the order values the move to the current record wrote into out.
    void KeepDeliveredKey(const XiDbRowGroupImp& out);
    // Debug check of the states above: the position and the kept key's
    // position name a fetched record or none, and a scan's count of
    // fetched entries stays inside its list.
    void AssertState() const {
        assert(position_ >= -1 && position_ < FetchedCount());
        assert(deliveredAt_ >= -1 && deliveredAt_ < FetchedCount());
        assert(numberedCount_ >= 0 && static_cast<size_t>(numberedCount_) <= fetched_.size());
    }

    XiDbKFS2TableImp* table_; // not counted
    XiDbPipe pipe_;           // empty: the query has no plan
    XiDbSortOrder sortOrder_; // the arguments' order, else the pipe's; may stay empty
    int32_t position_ = -1;   // of the current record; -1 none
    uint8_t exhausted_ = 0;   // the pipe answered end of data
    // In pipe order. Over an index scan (numbered_ set) the list is as long
    // as the scan's and its first numberedCount_ entries count as fetched;
    // an entry stays empty until a record object is asked for (a row that
    // is only handed out is copied from the scan's list), so At fills it.
    // Over a filter that tests a scan's records where they lie (filtered_
    // set) every entry starts empty too, and passedAt_ holds the scan's
    // list position of each record that passed.
    mutable std::vector<XiDbRecord> fetched_;
    XiDbKFSIndexScanPipeImp* numbered_ = nullptr; // pipe_ when it is an index scan, else null
    XiDbFilterPipeImp* filtered_ = nullptr;       // pipe_ when it is such a filter, else null
    std::vector<int32_t> passedAt_;
    int32_t numberedCount_ = 0;
    std::vector<XiValue> deliveredKey_; // per order column, the values the last move wrote out
    int32_t deliveredAt_ = -1;          // the position they belong to; -1 none
    uint8_t keepStepKeys_ = 0;          // moves keep their order values (KeepStepKeys)
    XiHandle<XiDbRowImp> aggregateRow_;
    uint64_t removalsAtOpen_; // kfs_latest_removal_stamp when the range was made
};

// Lets the newer file database's tables make ranges of this kind.
void XiDbRegisterKFS2TableRange();

// Whether ranges opened on this thread make a kept plan into pipes again
// for a query that differs from an earlier one only in its values, which
// compare with each other as before (on unless turned off; off forgets the
// kept plans), and how many did so.
void XiDbKFS2SetPlanReuse(bool on);
int64_t XiDbKFS2PlansReused();

// Whether ranges opened on this thread behind a filter that tests an index
// scan's records where they lie keep only where each passing record lies
// (on unless turned off), instead of the record the filter would make.
void XiDbKFS2SetPassedPlacesKept(bool on);
