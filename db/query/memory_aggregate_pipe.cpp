// The memory aggregate pipe: groups and their totals, computed in memory.

#include "db/query/memory_aggregate_pipe.h"

#include "core/expr/expr_context.h"
#include "core/xin_services.h"

namespace {

const char* KindName(int32_t kind) {
    switch (kind) {
    case kXiAggregateSum:
        return "SUM";
    case kXiAggregateAvg:
        return "AVG";
    case kXiAggregateMin:
        return "MIN";
    case kXiAggregateMax:
        return "MAX";
    case kXiAggregateCount:
        return "COUNT";
    default:
        return "";
    }
}

// Looks at the type code without a test, so the value must be set. Numeric counts as floating
// here, so its totals are added as Double.
bool IsFloating(const XiValue& value) {
    const int32_t code = value->GetTypeCode();
    return code == kXiTypeFloat || code == kXiTypeDouble || code == kXiTypeNumeric;
}

// 32-bit two's-complement sum: a total past the range wraps, never overflows.
int32_t WrappingSum(int32_t a, int32_t b) {
    // The sum is taken in unsigned arithmetic because signed overflow is undefined in C++.
    // Example: 2147483647 + 1 gives -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// c := c + v; the type of c decides between a Double and a LongInt sum.
void Add(const XiValue& c, const XiValue& v) {
    // total is a second handle on the same value object, so assigning through it changes the
    // column that c belongs to.
    XiValue total = c;
    if (IsFloating(c))
        total.AssignValue(XiValue(c.AsDouble() + (v.IsSet() ? v.AsDouble() : 0.0)));
    else
        total.AssignValue(XiValue(WrappingSum(c.AsLongInt(), v.IsSet() ? v.AsLongInt() : 0)));
}

// Without a bound expression the result stays empty, which UpdateAggregates accepts for COUNT
// only.
XiValue Evaluate(const XiDbAggregateImp& aggregate, const XiExprContext& context) {
    XiValue value;
    if (aggregate.GetBound().IsSet())
        aggregate.GetBound()->Evaluate(value, context);
    return value;
}

// Stores the value into the column's own value object (a missing value: null).
void Store(const XiValue& column, const XiValue& value) {
    if (value.IsSet())
        XiValue(column).AssignValue(value);
    else
        column->SetNull(true);
}

} // namespace

XiDbMemoryAggregatePipeImp::XiDbMemoryAggregatePipeImp(const XiDbPipe& input, const XiDbSortOrder& groupOrder,
                                                       const XiHandle<XiDbAggregateListImp>& aggregates,
                                                       const XiDbRowGroup& rowGroup)
    : input_(input), groupOrder_(groupOrder.IsSet() ? groupOrder : XiDbSortOrder(new XiDbSortOrderImp())),
      aggregates_(aggregates), rowGroup_(rowGroup), outputOrder_(new XiDbSortOrderImp()) {
    assert(input.IsSet() && aggregates.IsSet() && rowGroup.IsSet());
    // MakeWorkRow puts the grouping columns first, so in the result grouping column i is found at
    // (0, i) wherever it came from: grouping by (2,5) and (1,3) gives the output positions (0,0)
    // and (0,1).
    for (int32_t i = 0; i < groupOrder_->GetColumnCount(); ++i)
        outputOrder_->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, i), false));
}

// The work row is both the pattern for result rows and the search key for groups. Its order is
// fixed: grouping columns, aggregate results, then a record count if one is needed. Example: two
// grouping columns with SUM and AVG give columns 0 and 1, results in 2 and 3, and the added count
// in 4.
void XiDbMemoryAggregatePipeImp::MakeWorkRow() {
    workRow_ = XiDbRow(new XiDbRowImp());
    for (int32_t i = 0; i < groupOrder_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp* order = groupOrder_->ColumnAt(i);
        XiDbColumn source = rowGroup_->GetColumn(*order->GetPosition());
        // Every grouping column gets its place, so result column i is grouping
        // column i even when its position lies outside the group.
        if (source.IsSet())
            workRow_->AddColumn(order->GetText(), source->GetValue()->GetType(), true, source->GetInfo());
        else
            workRow_->AddColumn(order->GetText(), XiSharedValueType(kXiTypeVarString), true,
                                XiHandle<XiDbColumnInfoImp>());
    }
    bool hasAverage = false;
    int32_t firstCount = -1;
    // -1 marks an aggregate that added no result column; the update and the averaging both skip
    // it.
    resultColumns_.assign(static_cast<size_t>(aggregates_->GetCount()), -1);
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        const XiDbAggregateImp* aggregate = aggregates_->At(a);
        const int32_t before = workRow_->GetColumnCount();
        aggregate->AddResultColumn(*workRow_);
        if (workRow_->GetColumnCount() > before)
            resultColumns_[static_cast<size_t>(a)] = before;
        hasAverage = hasAverage || aggregate->GetKind() == kXiAggregateAvg;
        if (aggregate->GetKind() == kXiAggregateCount && firstCount < 0)
            firstCount = resultColumns_[static_cast<size_t>(a)];
    }
    bool anyCount = false;
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a)
        anyCount = anyCount || aggregates_->At(a)->GetKind() == kXiAggregateCount;
    if (hasAverage && !anyCount) {
        // Taken before the column is added, when the column count is still the index the new
        // column will get.
        countColumn_ = workRow_->GetColumnCount();
        workRow_->AddColumn(XiString("QNAverageCount"), XiSharedValueType(kXiTypeLongInt), true,
                            XiHandle<XiDbColumnInfoImp>());
    }
    // CountValues and FinishAverages use only the sign of this, to learn whether there are
    // averages at all. The divisor itself comes from valueCounts_, which leaves out nulls, whereas
    // the column named here may count them.
    averageDivisor_ = hasAverage ? (countColumn_ >= 0 ? countColumn_ : firstCount) : -1;
}

void XiDbMemoryAggregatePipeImp::UpdateAggregates(XiDbRowImp& current, bool isNew,
                                                  const XiExprContext& context,
                                                  std::vector<uint8_t>& counted) {
    // The vector is reused for every record, so the marks of the previous record must be wiped;
    // CountValues adds these marks up per group.
    counted.assign(static_cast<size_t>(aggregates_->GetCount()), 0);
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        const int32_t at = resultColumns_[static_cast<size_t>(a)];
        if (at < 0)
            continue;
        const XiDbAggregateImp& aggregate = *aggregates_->At(a);
        const XiValue& c = current.ColumnAt(at)->GetValue();
        const int32_t kind = aggregate.GetKind();
        if (kind < kXiAggregateSum || kind > kXiAggregateCount)
            continue;
        // The work row still holds the totals of the last group started, so a new group must first
        // reset them: COUNT to 0, the others to null.
        if (isNew)
            Store(c, kind == kXiAggregateCount ? XiValue(int32_t{0}) : XiValue());
        // COUNT without an expression counts records; every other kind looks
        // at the value, and a null is no value.
        const XiValue v = Evaluate(aggregate, context);
        const bool none = aggregate.GetBound().IsSet() && (v.IsEmpty() || v->IsNull());
        // For the values 5, null and 7, SUM ends at 12, COUNT of the expression at 2 and COUNT
        // without an expression at 3. A group with nothing but nulls keeps a null SUM, AVG, MIN
        // and MAX.
        if (none || (kind != kXiAggregateCount && v.IsEmpty()))
            continue;
        counted[static_cast<size_t>(a)] = 1;
        switch (kind) {
        case kXiAggregateSum:
        case kXiAggregateAvg:
            // The first value replaces the null; only later ones are added to it.
            if (c->IsNull())
                Store(c, v);
            else
                Add(c, v);
            break;
        case kXiAggregateMin:
        case kXiAggregateMax: {
            // The stored value is the left side of the comparison. With 8 stored and 3 arriving
            // the result is 1, so MIN takes 3 and MAX keeps 8. An equal value changes nothing.
            const int32_t replaceWhen = kind == kXiAggregateMin ? 1 : -1;
            if (c->IsNull() || XiDbCompareNullsFirst(c, v) == replaceWhen)
                Store(c, v);
            break;
        }
        default: // COUNT
            Store(c, XiValue(WrappingSum(c.AsLongInt(), 1)));
            break;
        }
    }
    // Counts every record of the group, those with null values included.
    if (countColumn_ >= 0) {
        const XiValue& n = current.ColumnAt(countColumn_)->GetValue();
        Store(n, XiValue(WrappingSum(isNew ? 0 : n.AsLongInt(), 1)));
    }
}

void XiDbMemoryAggregatePipeImp::CountValues(const XiDbRowImp& row, const std::vector<uint8_t>& counted) {
    if (averageDivisor_ < 0)
        return;
    // The counts are found by the address of the row, so the caller must pass the row that holds
    // the group's totals, not a copy of it.
    std::vector<int32_t>& n = valueCounts_[&row];
    // A new entry is filled with zeros; for a known group the size is already right and the counts
    // stay.
    n.resize(counted.size());
    for (size_t a = 0; a < counted.size(); ++a)
        n[a] += counted[a];
}

void XiDbMemoryAggregatePipeImp::Accumulate(XiDbRecordImp& record, bool& first) {
    // Must come first: the grouping values below are read from the row group, not from the record.
    record.CopyToRowGroup(*rowGroup_);
    XiExprContext context(workRow_->GetVariableContext());
    std::vector<uint8_t>& counted = counted_;
    const int32_t grouping = groupOrder_->GetColumnCount();
    // Without grouping columns there is a single group, and its totals are kept in the work row
    // itself until Build inserts it.
    if (grouping == 0) {
        UpdateAggregates(*workRow_, first, context, counted);
        CountValues(*workRow_, counted);
        first = false;
        return;
    }
    for (int32_t i = 0; i < grouping; ++i) {
        XiDbColumn source = rowGroup_->GetColumn(*groupOrder_->ColumnAt(i)->GetPosition());
        // Fills the key part of the work row, which the group search compares against. The
        // aggregate columns are not touched here and may hold old totals.
        Store(workRow_->ColumnAt(i)->GetValue(), source.IsSet() ? source->GetValue() : XiValue());
    }
    // Group keys are distinct, so the previous record's group, when its key
    // matches, is the one the search would find.
    XiDbSortEntry* group = lastGroup_ && XiDbCompareEntryToRow(lastGroup_, workRow_.Get()) == 0
                               ? lastGroup_
                               : groups_.FindByRow(*workRow_);
    if (group) {
        lastGroup_ = group;
        XiDbRowImp& row = static_cast<XiDbMemoryRecordImp&>(*group->record).GetRow();
        UpdateAggregates(row, false, context, counted);
        CountValues(row, counted);
        return;
    }
    // The first record's totals are worked out in the work row before the insertion, so the new
    // group starts with them. The value counts follow after it, because they are keyed by the row
    // of the inserted record, which did not exist before.
    UpdateAggregates(*workRow_, true, context, counted);
    lastGroup_ = groups_.Insert(XiDbRecord(new XiDbMemoryRecordImp(*workRow_)), outputOrder_);
    CountValues(static_cast<XiDbMemoryRecordImp&>(*lastGroup_->record).GetRow(), counted);
}

// Until here an AVG column holds a sum. For 5, null and 7 that is 12 with a value count of 2,
// giving 6. This must run once only, since a second pass would divide again. Changing the rows in
// place keeps the groups in order, as the order uses grouping columns alone.
void XiDbMemoryAggregatePipeImp::FinishAverages() {
    if (averageDivisor_ < 0)
        return;
    groups_.ForEach([this](XiDbSortEntry& entry) {
        XiDbRowImp& row = static_cast<XiDbMemoryRecordImp&>(*entry.record).GetRow();
        // The totals row of an ungrouped pipe was counted as the work row.
        auto found = valueCounts_.find(groupOrder_->GetColumnCount() == 0 ? workRow_.Get() : &row);
        if (found == valueCounts_.end())
            return; // no values: the averages stay null
        for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
            const int32_t at = resultColumns_[static_cast<size_t>(a)];
            if (at < 0 || aggregates_->At(a)->GetKind() != kXiAggregateAvg)
                continue;
            const int32_t n = found->second[static_cast<size_t>(a)];
            // All values were null: the average stays null and nothing is divided by zero.
            if (n == 0)
                continue;
            XiValue sum = row.ColumnAt(at)->GetValue();
            sum.AssignValue(XiValue(sum.AsDouble() / n));
        }
    });
}

// Reads the whole input on the first GetCount or First and keeps the groups, so later calls answer
// from memory. The averages can be finished only after the last record, as any record may add to
// any group.
void XiDbMemoryAggregatePipeImp::Build() {
    if (built_)
        return;
    MakeWorkRow();
    bool first = true;
    XiDbRecord record;
    for (input_->First(record); record.IsSet(); input_->Next(record))
        Accumulate(*record, first);
    // Inserted after the loop, when the totals are complete. An ungrouped pipe thus has exactly
    // one result record, even for an empty input.
    if (groupOrder_->GetColumnCount() == 0)
        groups_.Insert(XiDbRecord(new XiDbMemoryRecordImp(*workRow_)), outputOrder_);
    FinishAverages();
    built_ = 1;
}

int32_t XiDbMemoryAggregatePipeImp::GetCount() {
    Build();
    return groups_.GetCount();
}

// A repeated First starts again at the first kept group without reading the input a second time.
void XiDbMemoryAggregatePipeImp::First(XiDbRecord& out) {
    Build();
    groups_.First(out);
}

// Prints only what the pipe was made of and does not call Build, so a dump reads no records. One
// grouping column (1,2) and a SUM over x give "Aggregate[Group(1,2 ) SUM(x) ]".
void XiDbMemoryAggregatePipeImp::Dump(int32_t depth) {
    XiString text;
    if (groupOrder_->GetColumnCount() > 0) {
        text += "Group(";
        for (int32_t i = 0; i < groupOrder_->GetColumnCount(); ++i) {
            XiString item;
            const XiDbArrayPositionImp& position = *groupOrder_->ColumnAt(i)->GetPosition();
            item.Format("%d,%d ", position.GetRowIndex(), position.GetColumnIndex());
            text += item;
        }
        text += ") ";
    }
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        const XiDbAggregateImp& aggregate = *aggregates_->At(a);
        XiString expression, item;
        if (aggregate.GetBound().IsSet())
            aggregate.GetBound()->ToText(expression, XiExprTextInfo(new XiExprTextInfoImp(0, true)));
        item.Format("%s(%s) ", KindName(aggregate.GetKind()), expression.c_str());
        text += item;
    }
    XinDebugLog("%sAggregate[%s]", XiDbPipeIndent(depth).c_str(), text.c_str());
    input_->Dump(depth + 1);
}
