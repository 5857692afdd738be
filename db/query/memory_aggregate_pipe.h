#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "db/core/row_group.h"
#include "db/query/pipe.h"
#include "db/query/sort_entry.h"
#include "db/views/aggregate.h"

// Groups its input's records by grouping columns and computes SUM, AVG, MIN,
// MAX and COUNT per group. On first use (First or GetCount) it reads the whole
// input, keeping one result row per group, then hands out one memory record
// per group in ascending order of the grouping columns (texts without regard
// to case: texts differing only in case share the group of the first).
// Without grouping columns it yields exactly one record, the totals, also
// for an empty input.
//
// A result row holds, in order: one column per grouping column (named by the
// order column's text, of the grouping column's type and information), one
// result column per aggregate, and, when an AVG is present without a COUNT,
// the hidden LongInt column "QNAverageCount". A LongInt total wraps in 32
// bits. Nulls are no values: SUM, AVG, MIN and MAX are taken over the
// non-null values (AVG divides by their number), COUNT of an expression
// counts its non-null values (COUNT without one counts records), and a
// group that holds no value gives null (COUNT 0).
//
// States: not built -> built (for the pipe's life).
class XiDbMemoryAggregatePipeImp : public XiDbPipeImp {
    XI_TYPE_OWN(XiDbMemoryAggregatePipeImp)

public:
    // An empty group order means no grouping. REQUIRES: input, aggregates
    // and row group set.
    XiDbMemoryAggregatePipeImp(const XiDbPipe& input, const XiDbSortOrder& groupOrder,
                               const XiHandle<XiDbAggregateListImp>& aggregates,
                               const XiDbRowGroup& rowGroup);

    int32_t GetCount() override;
    // One ascending column (0, i) per grouping column.
    void GetSortOrder(XiDbSortOrder& out) override { out = outputOrder_; }
    // Every result record carries all its columns.
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>&) override {}
    void First(XiDbRecord& out) override;
    void Next(XiDbRecord& out) override { groups_.Next(out); }
    void MakeNullRecord(XiDbRecord& out) override { input_->MakeNullRecord(out); }
    // "Aggregate[Group(r,c ...) KIND(expression) ...]", then the input.
    void Dump(int32_t depth) override;

private:
    void Build();
    void MakeWorkRow();
    // Adds the record to its group (or starts one) in the result rows.
    void Accumulate(XiDbRecordImp& record, bool& first);
    // Folds the record's values into the row; counted[a] is set when
    // aggregate a met a value (not null).
    void UpdateAggregates(XiDbRowImp& current, bool isNew, const XiExprContext& context,
                          std::vector<uint8_t>& counted);
    // Adds counted to the row's numbers of values.
    void CountValues(const XiDbRowImp& row, const std::vector<uint8_t>& counted);
    void FinishAverages();

    XiDbPipe input_;
    XiDbSortOrder groupOrder_; // grouping positions; texts name the result columns
    XiHandle<XiDbAggregateListImp> aggregates_;
    XiDbRowGroup rowGroup_;              // each input record is written here first
    XiDbSortOrder outputOrder_;          // (0, i) per grouping column
    uint8_t built_ = 0;                  // the input has been read
    XiDbSortedRecordList groups_;        // one memory record per group
    XiDbSortEntry* lastGroup_ = nullptr; // the group the previous record went to; inputs often come grouped
    XiDbRow workRow_;                    // the shape of a result row; the new group's values
    std::vector<int32_t> resultColumns_; // per aggregate its column in a result row, -1 none
    int32_t countColumn_ = -1;           // hidden record count, -1 when absent
    int32_t averageDivisor_ = -1;        // column holding n for AVG, -1 without AVG
    // Per result row, per aggregate: the non-null values folded in (AVG's
    // divisor). Rows of groups live as long as the pipe.
    std::unordered_map<const XiDbRowImp*, std::vector<int32_t>> valueCounts_;
    std::vector<uint8_t> counted_; // Accumulate's flags, kept: a record allocates nothing for them
};
