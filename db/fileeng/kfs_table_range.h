#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/block_pool.h"
#include "db/core/index_match.h"
#include "db/core/range.h"
#include "db/storage/kfs_array.h"
#include "db/views/aggregate.h"
#include "db/views/loaded_record_list.h"

class XiDbKFSTableImp;

// The range of an older file database's table. It evaluates the range
// arguments with its own code: of the table's indexes it takes the one that
// best serves the wanted order and the filter (XiDbIndexMatch), asks the
// engine once for the addresses of the records between the filter's bounds
// on that index, then reads them one at a time into the arguments' row
// group, stops at an end bound and delivers the records that pass the rest
// of the filter, in the index's ascending order. It moves forward only.
//
// Arguments: filter, row group and sort order as every range; a grouping
// (an XiDbSortOrderImp in firstColumns) and aggregates (an
// XiDbAggregateListImp in secondColumns) make it deliver one row of
// aggregates per group instead of records. The aggregate row has the
// grouping's columns first, then one column per aggregate, then, when
// grouping with an AVG, a hidden COUNT column with an empty name. When the
// chosen index delivers the group order the groups are computed one by one
// as the records arrive; otherwise all groups are collected at once in a
// list sorted by the group columns.
//
// States: opened (index chosen, nothing read) -> scanned (addresses taken
// at the first count or move; kept until Open again) -> walking (next is
// the index of the next address, -1 when used up). MoveFirst rewinds within
// the kept addresses; the group list is filled once.
class XiDbKFSTableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbKFSTableRangeImp, XiDbRangeImp)
    XI_POOLED(XiDbKFSTableRangeImp, 25)

public:
    // Holds the table while it lives; opens over the arguments.
    XiDbKFSTableRangeImp(XiDbKFSTableImp& table, const XiDbRangeArguments& arguments);
    ~XiDbKFSTableRangeImp() override;

    void GetSortOrder(XiDbSortOrder& out) const override { out = sortOrder_; }
    // The aggregate row; empty without aggregates.
    void GetResultRow(XiHandle<XiDbRowImp>& out) const override;
    void Open(const XiDbRangeArguments& arguments) override;
    // The count, or -1 (closed database: 210/2122; or quick and the count
    // needs reading).
    int32_t GetRecordCount(bool quick) override;
    // True when the range computes aggregates: its first read comes first.
    bool UsesResultSet() const override { return aggregates_.IsSet(); }
    // A closed database reports 210/2122 to the table and the database.
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;

private:
    void ChooseIndex(const XiExpr& filter, const XiDbSortOrder& wanted);
    void SetUpAggregates(const XiDbSortOrder& grouping, const XiDbAggregateListImp& aggregates);
    bool ReportClosed();
    void Scan();
    [[nodiscard]] bool PutValues(const XiHandleArray& values);
    bool Fetch();
    bool PastEnd() const;
    bool Passes() const;
    void CopyGroupValues();
    bool SameGroup() const;
    // Starts a group: COUNT columns 0, the others null (no value yet).
    void ZeroAggregates(XiDbRowImp& result);
    // Folds the record's values into the group's row; nulls are skipped.
    void Fold(XiDbRowImp& result);
    void AggregateOneGroup();
    void AggregateAll();
    // Divides each AVG by the number of values it met.
    void FinishAverages(XiDbRowImp& result);
    static void CopyOut(XiDbRowGroupImp& out, const XiDbRowGroupImp& from);

    XiHandle<XiDbTableImp> table_;              // an XiDbKFSTableImp
    std::unique_ptr<XiDbIndexMatch> match_;     // the chosen index and its bounds; null without indexes
    XiDbRow recordRow_;                         // first row of the row group
    XiDbRowGroup rowGroup_;                     // records are read into it
    XiDbRowGroup aggregateGroup_;               // one row "aggregates" over the result row
    XiDbRow resultRow_;                         // the aggregate row
    XiDbSortOrder sortOrder_;                   // what the range delivers
    XiDbSortOrder groupOrder_;                  // the grouping; empty without
    XiHandle<XiDbAggregateListImp> aggregates_; // own list; empty without aggregates
    int32_t groupColumns_ = 0;                  // leading grouping columns of the result row
    bool hasAverage_ = false;                   // some aggregate is an AVG
    // Per group row, per aggregate: the non-null values folded in.
    std::unordered_map<const XiDbRowImp*, std::vector<int32_t>> valueCounts_;
    std::unique_ptr<XiDbLoadedRecordList> groups_; // groups in group order, when the index does not give it
    bool aggregated_ = false;                      // groups_ is filled
    bool groupsDone_ = false;                      // streaming used up the records
    KfsArray* addresses_ = nullptr;                // owned u32 record addresses; null until scanned
    int32_t next_ = -1;                            // index into addresses_; -1 none
    bool checkEnd_ = false;                        // compare each record with the end bound
    bool ascending_ = false;                       // addresses_ is in ascending key order
    uint64_t scanStamp_ = 0;                       // the engine's record stamp when addresses_ was taken
};
