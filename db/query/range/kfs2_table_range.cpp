#include "db/query/range/kfs2_table_range.h"

#include <array>
#include <cassert>
#include <cstdint>

#include "db/core/database.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/fileeng/kfs2_range.h"
#include "db/fileeng/kfs2_table.h"
#include "db/query/indexed_filter_pipe.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/operator.h"
#include "db/query/range/query_builder.h"
#include "db/views/aggregate.h"

namespace {

XiValue FromRecord(const void* source, const XiDbArrayPositionImp& position) {
    return XiDbRecordValue(*static_cast<XiDbRecordImp*>(const_cast<void*>(source)), position);
}

XiValue FromGroup(const void* source, const XiDbArrayPositionImp& position) {
    XiDbColumn column = static_cast<const XiDbRowGroupImp*>(source)->GetColumn(position);
    return column.IsSet() ? column->GetValue() : XiValue();
}

// A key row holds the order's columns at their column indexes.
XiValue FromKey(const void* source, const XiDbArrayPositionImp& position) {
    const XiDbColumnImp* column =
        static_cast<const XiDbRowImp*>(source)->ColumnAtOrNull(position.GetColumnIndex());
    return column ? column->GetValue() : XiValue();
}

bool IsNull(const XiValue& v) {
    return v.IsEmpty() || v->IsNull();
}

// One order column: nulls first in both directions, texts without regard
// to case, a descending column turned round; 2 for values that cannot be
// compared.
int32_t CompareValues(const XiValue& a, const XiValue& b, bool descending) {
    if (IsNull(a))
        return IsNull(b) ? 0 : -1;
    if (IsNull(b))
        return 1;
    int32_t c = 0;
    const int32_t type = a->GetTypeCode();
    if (type == 0 || type == 1) {
        const int sign = a.AsString().CompareString(b.AsString(), true);
        c = sign < 0 ? -1 : sign > 0 ? 1 : 0;
    } else {
        c = a->Compare(b, 1);
    }
    if (descending && (c == 1 || c == -1))
        c = -c;
    return c;
}

// ---- plans made again ----
//
// A child view that reads its records again for each record of the view
// above it compiles the same query each time with another value in it, and
// a list that pages through a key range compiles the same two bounds with
// other values. Where the compiled query selects from one table by
// comparisons of its columns with values, the plan the optimizer chooses
// depends on the values only through how they compare with each other: the
// estimates come from the table's record count and fixed selectivities,
// and an index bound is kept, tightened or found empty by comparing the
// values the query holds. While the query's shape (with those comparisons),
// the table's record count and its indexes stay as they were, a plan that
// reads an index range is made into its pipe again with the new values
// instead of being sought again.

// The nodes of a compiled tree, one run of numbers per node: its input
// count, its kind and what the plan depends on.
enum ShapeToken : int64_t { kShapeSelect = 1, kShapeGet, kShapeComparison, kShapeAttribute, kShapeValue };

// The most values a query may hold and still have its plan made again.
constexpr size_t kShapeValuesMax = 4;

struct QueryShape {
    std::vector<int64_t> tokens;
    std::vector<XiHandle<XiValueImp>> values; // the query's values, in tree order
    XiDbTableImp* table = nullptr;
};

// Adds how every value compares with every other one (both ways round), as
// the optimizer compares them when it merges bounds and equal operators.
void AddValueOrder(QueryShape& shape) {
    for (size_t i = 0; i < shape.values.size(); ++i)
        for (size_t j = 0; j < shape.values.size(); ++j)
            if (i != j)
                shape.tokens.push_back(shape.values[i]->Compare(shape.values[j], 1));
}

void AddIndexes(const XiDbTableImp& table, std::vector<int64_t>& tokens) {
    tokens.push_back(table.GetIndexCount());
    for (int32_t i = 0; i < table.GetIndexCount(); ++i) {
        XiDbIndex index;
        table.GetIndex(index, i);
        tokens.push_back(index.IsSet() ? index->GetPartCount() : -1);
        for (int32_t p = 0; index.IsSet() && p < index->GetPartCount(); ++p) {
            tokens.push_back(index->PartAt(p)->GetFieldPosition());
            tokens.push_back(index->PartAt(p)->IsDescending() ? 1 : 0);
        }
    }
}

// False for a tree whose plan may depend on its values other than by their
// order: other kinds of nodes, more than one table, too many values, a
// null value.
bool AddShape(const XiDbOptExprImp& e, QueryShape& shape) {
    const XiDbOptOpImp& op = *e.Operator();
    std::vector<int64_t>& tokens = shape.tokens;
    tokens.push_back(e.InputCount());
    if (op.IsKindOf(XiDbOptSelectOpImp::StaticTypeId())) {
        tokens.push_back(kShapeSelect);
    } else if (op.IsKindOf(XiDbOptGetOpImp::StaticTypeId())) {
        const auto& get = static_cast<const XiDbOptGetOpImp&>(op);
        if (shape.table || get.Table().IsNull())
            return false;
        shape.table = get.Table().Get();
        tokens.insert(tokens.end(),
                      {kShapeGet, static_cast<int64_t>(reinterpret_cast<uintptr_t>(shape.table)),
                       get.RowIndex(), shape.table->GetRecordCount()});
        AddIndexes(*shape.table, tokens);
    } else if (op.IsKindOf(XiDbOptComparisonOpImp::StaticTypeId())) {
        tokens.insert(tokens.end(),
                      {kShapeComparison, static_cast<const XiDbOptComparisonOpImp&>(op).Code()});
    } else if (op.IsKindOf(XiDbOptAttributeOpImp::StaticTypeId())) {
        const XiDbOptAttribute& attribute = static_cast<const XiDbOptAttributeOpImp&>(op).Attribute();
        tokens.insert(tokens.end(), {kShapeAttribute, attribute->GetRowIndex(), attribute->GetColumnIndex()});
    } else if (op.IsKindOf(XiDbOptValueOpImp::StaticTypeId())) {
        const XiHandle<XiValueImp>& value = static_cast<const XiDbOptValueOpImp&>(op).Value();
        if (shape.values.size() == kShapeValuesMax || value.IsNull() || value->IsNull())
            return false;
        shape.values.push_back(value);
        tokens.insert(tokens.end(), {kShapeValue, value->GetTypeCode()});
    } else {
        return false;
    }
    for (int32_t i = 0; i < e.InputCount(); ++i)
        if (!AddShape(*e.Input(i), shape))
            return false;
    return true;
}

// A plan read from the index range pipe it made: which of the query's
// values each bound entry held (the others were empty).
struct KeptPlan {
    std::vector<int64_t> shape; // empty: no plan kept
    int32_t indexPosition = -1;
    int32_t rowIndex = 0;
    std::vector<uint8_t> startHolds, endHolds; // per entry, 1 + the value's index; 0 empty
    bool includeStart = false, includeEnd = false;
    int32_t depth = -1;
};

// Ranges may be opened on any thread; each keeps its own few plans, the
// oldest making room for a new one.
struct KeptPlans {
    std::array<KeptPlan, 4> plans;
    size_t next = 0;
    bool enabled = true;
    int64_t reused = 0;
};

KeptPlans& ThreadPlans() {
    thread_local KeptPlans plans;
    return plans;
}

// Which of the query's values each entry holds; false when one holds
// anything else.
bool HoldsOnly(const XiHandleArray& entries, const std::vector<XiHandle<XiValueImp>>& values,
               std::vector<uint8_t>& holds) {
    holds.clear();
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        const XiHandleBase& entry = entries.At(i);
        uint8_t held = 0;
        for (size_t v = 0; entry.IsSet() && held == 0 && v < values.size(); ++v)
            if (entry.Get() == values[v].Get())
                held = static_cast<uint8_t>(v + 1);
        if (entry.IsSet() && held == 0)
            return false;
        holds.push_back(held);
    }
    return true;
}

void KeepPlan(const QueryShape& shape, const XiDbPipe& pipe) {
    if (pipe.IsNull() || !pipe->IsKindOf(XiDbKFSIndexedFilterPipeImp::StaticTypeId()))
        return;
    const auto& range = static_cast<const XiDbKFSIndexedFilterPipeImp&>(*pipe);
    KeptPlan plan;
    for (int32_t i = 0; i < shape.table->GetIndexCount() && plan.indexPosition < 0; ++i) {
        XiDbIndex index;
        shape.table->GetIndex(index, i);
        if (index.Get() == range.GetIndex().Get())
            plan.indexPosition = i;
    }
    if (plan.indexPosition < 0 || !HoldsOnly(range.GetStartValues(), shape.values, plan.startHolds) ||
        !HoldsOnly(range.GetEndValues(), shape.values, plan.endHolds))
        return;
    plan.shape = shape.tokens;
    plan.rowIndex = range.GetRowIndex();
    plan.includeStart = range.IncludesStart();
    plan.includeEnd = range.IncludesEnd();
    plan.depth = range.GetBoundDepth();
    KeptPlans& kept = ThreadPlans();
    kept.plans[kept.next] = std::move(plan);
    kept.next = (kept.next + 1) % kept.plans.size();
}

void FillValues(const std::vector<uint8_t>& holds, const std::vector<XiHandle<XiValueImp>>& values,
                XiHandleArray& out) {
    for (uint8_t held : holds)
        out.Append(held ? XiHandleBase(values[held - 1u]) : XiHandleBase());
}

// The pipe of the kept plan of the shape with the shape's values; empty
// when none is kept.
XiDbPipe PipeAgain(const QueryShape& shape) {
    KeptPlans& kept = ThreadPlans();
    if (!shape.table->IsKindOf(XiDbKFS2TableImp::StaticTypeId()))
        return {};
    for (const KeptPlan& plan : kept.plans) {
        if (plan.shape != shape.tokens)
            continue;
        XiDbIndex index;
        shape.table->GetIndex(index, plan.indexPosition);
        XiHandleArray start(10), end(10);
        FillValues(plan.startHolds, shape.values, start);
        FillValues(plan.endHolds, shape.values, end);
        ++kept.reused;
        return XiMake<XiDbKFSIndexedFilterPipeImp>(*static_cast<XiDbKFS2TableImp*>(shape.table),
                                                   plan.rowIndex, index, start, end, plan.includeStart,
                                                   plan.includeEnd, plan.depth);
    }
    return {};
}

// The query's plan made into pipes: a kept one made again, else the
// optimizer's, kept when it can be made again.
XiDbPipe PlanPipes(XiDbKFS2QueryBuilder& query, const XiDbRangeArgumentsImp& arguments, bool debug) {
    QueryShape shape;
    // An asked order would have the plan meet it; the debug flag logs the
    // optimizer's run.
    if (debug || !ThreadPlans().enabled || arguments.sortOrder.IsSet() || query.Root().IsNull() ||
        !AddShape(*query.Root(), shape) || shape.values.empty() || !shape.table)
        return query.RunOptimizer(debug);
    AddValueOrder(shape);
    if (XiDbPipe pipe = PipeAgain(shape); pipe.IsSet())
        return pipe;
    XiDbPipe pipe = query.RunOptimizer(false);
    KeepPlan(shape, pipe);
    return pipe;
}

bool& KeepsPassedPlaces() {
    thread_local bool on = true;
    return on;
}

void MakeRange(XiHandle<XiDbRangeImp>& out, XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments) {
    out = XiHandle<XiDbRangeImp>(new XiDbKFS2TableRangeImp(table, arguments));
}

} // namespace

void XiDbRegisterKFS2TableRange() {
    XiDbSetKFS2RangeMaker(&MakeRange);
}

void XiDbKFS2SetPlanReuse(bool on) {
    ThreadPlans().enabled = on;
    if (!on)
        ThreadPlans().plans = {};
}

int64_t XiDbKFS2PlansReused() {
    return ThreadPlans().reused;
}

void XiDbKFS2SetPassedPlacesKept(bool on) {
    KeepsPassedPlaces() = on;
}

XiDbKFS2TableRangeImp::XiDbKFS2TableRangeImp(XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments)
    : table_(&table), removalsAtOpen_(kfs_latest_removal_stamp()) {
    Open(arguments);
    position_ = -1;
    exhausted_ = 0;
}

XiDbKFS2TableRangeImp::~XiDbKFS2TableRangeImp() = default;

void XiDbKFS2TableRangeImp::Open(const XiDbRangeArguments& arguments) {
    if (arguments.IsNull() || arguments->rowGroup.IsNull())
        return;
    XiDbKFS2QueryBuilder query(*arguments);
    sortOrder_ = arguments->sortOrder;
    const XiDbDatabaseImp* database = table_->GetDatabase();
    pipe_ = PlanPipes(query, *arguments, database && database->Options().IsDebug());
    numbered_ = pipe_.IsSet() && pipe_->ClassId() == XiDbKFSIndexScanPipeImp::StaticTypeId()
                    ? static_cast<XiDbKFSIndexScanPipeImp*>(pipe_.Get())
                    : nullptr;
    filtered_ = KeepsPassedPlaces() && pipe_.IsSet() &&
                        pipe_->ClassId() == XiDbFilterPipeImp::StaticTypeId() &&
                        static_cast<XiDbFilterPipeImp*>(pipe_.Get())->TestedScan()
                    ? static_cast<XiDbFilterPipeImp*>(pipe_.Get())
                    : nullptr;
    if (pipe_.IsSet()) {
        XiDbSortOrder delivered;
        pipe_->GetSortOrder(delivered);
        // An order that is a strict prefix of the pipe's is met by the pipe's
        // own order: every record comes, records equal in the asked order
        // stay next to each other.
        if (sortOrder_.IsNull())
            sortOrder_ = delivered;
        for (int32_t i = 0; sortOrder_.IsSet() && i < sortOrder_->GetColumnCount(); ++i)
            pipe_->AddAttribute(sortOrder_->ColumnAt(i)->GetPosition());
    }
    auto aggregates = XiHandle<XiDbAggregateListImp>::Cast(arguments->secondColumns);
    if (aggregates.IsNull() || !aggregates->IsKindOf(XiDbAggregateListImp::StaticTypeId()))
        return;
    aggregateRow_ = XiMake<XiDbRowImp>();
    auto grouping = XiHandle<XiDbSortOrderImp>::Cast(arguments->firstColumns);
    for (int32_t i = 0; grouping.IsSet() && grouping->IsKindOf(XiDbSortOrderImp::StaticTypeId()) &&
                        i < grouping->GetColumnCount();
         ++i) {
        const XiDbOrderColumnImp& column = *grouping->ColumnAt(i);
        XiDbColumn source = arguments->rowGroup->GetColumn(*column.GetPosition());
        if (source.IsSet())
            (void)aggregateRow_->AddColumn(column.GetText(), source->GetValue()->GetType(), false,
                                           source->GetInfo());
    }
    for (int32_t i = 0; i < aggregates->GetCount(); ++i)
        aggregates->At(i)->AddResultColumn(*aggregateRow_);
}

// ---- reading ----

void XiDbKFS2TableRangeImp::Fetch() {
    if (numbered_) {
        // The scan's list is made by its first record and holds them all:
        // fetching counts one more of them, as the walk would make it.
        if (numberedCount_ == 0 && fetched_.empty())
            fetched_.resize(static_cast<size_t>(numbered_->PrepareList()));
        if (static_cast<size_t>(numberedCount_) >= fetched_.size() || !table_->CheckSound())
            exhausted_ = 1;
        else
            ++numberedCount_;
        return;
    }
    if (filtered_) {
        // Only where the record lies is kept: At makes it when asked.
        const int32_t at = fetched_.empty() ? filtered_->FirstAt() : filtered_->NextAt();
        if (at < 0 || !table_->CheckSound()) {
            exhausted_ = 1;
            return;
        }
        passedAt_.push_back(at);
        fetched_.emplace_back();
        return;
    }
    XiDbRecord record;
    if (fetched_.empty()) {
        pipe_->First(record);
        // A scan that knows how many records it yields (its list is made by
        // the first record) gets room for all of them at once.
        if (const int32_t count = record.IsSet() ? pipe_->GetCount() : -1; count > 0)
            fetched_.reserve(static_cast<size_t>(count));
    } else {
        pipe_->Next(record);
    }
    if (record.IsNull() || !table_->CheckSound())
        exhausted_ = 1;
    else
        fetched_.push_back(std::move(record));
}

void XiDbKFS2TableRangeImp::FetchKeptTo(int32_t index) {
    // The records fetched on the way are only kept: the pipe need not write
    // each one whole into the row group, and leaves the group as it would
    // have once the run is over.
    pipe_->SetYield(XiDbYield::kRecordOnly);
    if (filtered_)
        FetchFilteredTo(index);
    while (FetchedCount() <= index && !exhausted_)
        Fetch();
    pipe_->SetYield(XiDbYield::kInRowGroup);
}

void XiDbKFS2TableRangeImp::FetchFilteredTo(int32_t index) {
    if (fetched_.empty() && !exhausted_)
        Fetch(); // the filter's first record starts the scan's walk
    // The run's tests select no other database than the table's, made
    // current once here: after each passing record the set's damage flag
    // answers what the table's soundness check would.
    table_->MakeDatabaseCurrent();
    while (FetchedCount() <= index && !exhausted_) {
        const int32_t at = filtered_->NextAt(XiDbSetSelected::kJustBefore);
        if (at < 0 || (kfs_is_damaged() == 1 && !table_->CheckSound())) {
            exhausted_ = 1;
            return;
        }
        passedAt_.push_back(at);
        fetched_.emplace_back();
    }
}

void XiDbKFS2TableRangeImp::FetchAll() {
    if (!exhausted_)
        FetchKeptTo(INT32_MAX);
}

bool XiDbKFS2TableRangeImp::FetchTo(int32_t index) {
    // A step forward fetches one record; a move, count or search further on
    // fetches a run of them.
    if (FetchedCount() < index && !exhausted_)
        FetchKeptTo(index);
    while (FetchedCount() <= index && !exhausted_)
        Fetch();
    return FetchedCount() > index;
}

int32_t XiDbKFS2TableRangeImp::PresentFrom(int32_t index, int32_t step) {
    // The pipe lists its records after the range was made: while no record
    // of any set has been removed since, none of them is asked.
    const bool removals = kfs_latest_removal_stamp() != removalsAtOpen_;
    for (; index >= 0 && FetchTo(index); index += step) {
        if (!removals || !RemovedAt(index))
            return index;
    }
    return -1;
}

bool XiDbKFS2TableRangeImp::RemovedAt(int32_t i) const {
    assert(i >= 0 && i < FetchedCount());
    const XiDbRecord& record = fetched_[static_cast<size_t>(i)];
    // Only a scan's list, or a filter's over one, leaves an entry empty.
    assert(record.IsSet() || numbered_ || filtered_);
    return record.IsNull() ? ListingScan().WasRemovedAt(ListedIndexAt(i)) : record->WasRemoved();
}

bool XiDbKFS2TableRangeImp::DeliverPresent(int32_t i, XiDbRowGroupImp& out, SetChecked checked) {
    assert(i >= 0 && i < FetchedCount());
    AssertState();
    bool viewed = false;
    if (XiDbRecordImp* record = fetched_[static_cast<size_t>(i)].Get())
        record->CopyToRowGroup(out);
    else
        // The check just before selected the table's set, which nothing
        // since has changed: the copy does not select it again.
        viewed = ListingScan().CopyToRowGroupAt(
            ListedIndexAt(i), out,
            checked == SetChecked::kJustBefore ? XiDbSetSelected::kJustBefore : XiDbSetSelected::kNo);
    // A record that could not be read is never handed out as data; the
    // range ends there with the table's error.
    if (!(viewed && checked == SetChecked::kJustBefore) && !table_->CheckSound()) {
        exhausted_ = 1;
        return false;
    }
    out.RefreshExcept(table_->GetDatabase(), XiDbKFS2TableImp::StaticTypeId());
    if (keepStepKeys_)
        KeepDeliveredKey(out);
    return true;
}

void XiDbKFS2TableRangeImp::KeepDeliveredKey(const XiDbRowGroupImp& out) {
    deliveredAt_ = -1;
    const int32_t n = sortOrder_.IsSet() ? sortOrder_->GetColumnCount() : 0;
    if (n == 0)
        return;
    deliveredKey_.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const XiDbColumn column = out.GetColumn(*sortOrder_->ColumnAt(i)->GetPosition());
        if (column.IsEmpty() || column->GetValue().IsEmpty())
            return;
        const XiValue& value = column->GetValue();
        XiValue& kept = deliveredKey_[static_cast<size_t>(i)];
        if (kept.IsEmpty() || kept->GetTypeCode() != value->GetTypeCode())
            kept = XiValue(new XiValueImp(*value));
        else
            XiDbCopyColumnValue(kept, value);
    }
    deliveredAt_ = position_;
}

bool XiDbKFS2TableRangeImp::StandsOn(const XiDbRowImp& key) {
    AssertState();
    if (deliveredAt_ < 0 || deliveredAt_ != position_)
        return false;
    // A key is kept whole, one value per order column, or not at all.
    assert(deliveredKey_.size() == static_cast<size_t>(sortOrder_->GetColumnCount()));
    for (int32_t i = 0; i < sortOrder_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& column = *sortOrder_->ColumnAt(i);
        if (CompareValues(deliveredKey_[static_cast<size_t>(i)], FromKey(&key, *column.GetPosition()),
                          column.IsDescending()) != 0)
            return false;
    }
    return true;
}

int32_t XiDbKFS2TableRangeImp::GetRecordCount(bool quick) {
    if (pipe_.IsNull())
        return 0;
    const int32_t n = pipe_->GetCount();
    if (quick || n != -1)
        return n;
    FetchAll();
    return FetchedCount();
}

bool XiDbKFS2TableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    const int32_t first = pipe_.IsNull() ? -1 : PresentFrom(0, 1);
    if (first < 0)
        return false;
    position_ = first;
    return DeliverPresent(first, out);
}

bool XiDbKFS2TableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    // The step of a walk over a scan onto the record listed next, while no
    // record of any set has been removed since the range was made: what
    // PresentFrom and Fetch do for it, without their loops.
    if (numbered_ && position_ + 1 == numberedCount_ && numberedCount_ > 0 &&
        static_cast<size_t>(numberedCount_) < fetched_.size() && !exhausted_ &&
        kfs_latest_removal_stamp() == removalsAtOpen_) {
        if (!table_->CheckSound()) {
            exhausted_ = 1;
            return false;
        }
        position_ = numberedCount_++;
        return DeliverPresent(position_, out, SetChecked::kJustBefore);
    }
    // A fresh range starts its pipe here as Fetch does.
    const int32_t next = pipe_.IsNull() ? -1 : PresentFrom(position_ + 1, 1);
    if (next < 0)
        return false;
    position_ = next;
    return DeliverPresent(position_, out);
}

bool XiDbKFS2TableRangeImp::MoveLast(XiDbRowGroupImp& out) {
    if (pipe_.IsNull())
        return false;
    FetchAll();
    const int32_t last = PresentFrom(FetchedCount() - 1, -1);
    if (last < 0)
        return false;
    position_ = last;
    return DeliverPresent(position_, out);
}

bool XiDbKFS2TableRangeImp::MovePrevious(XiDbRowGroupImp& out) {
    const int32_t previous = position_ < 1 ? -1 : PresentFrom(position_ - 1, -1);
    if (previous < 0)
        return false;
    position_ = previous;
    return DeliverPresent(position_, out);
}

bool XiDbKFS2TableRangeImp::MoveTo(int32_t position, XiDbRowGroupImp& out) {
    if (pipe_.IsNull() || position < 0 || !FetchTo(position))
        return false;
    position_ = position;
    return Deliver(position, out);
}

// ---- order ----

int32_t XiDbKFS2TableRangeImp::Compare(ValueAt a, const void* sa, ValueAt b, const void* sb) const {
    for (int32_t i = 0; sortOrder_.IsSet() && i < sortOrder_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& column = *sortOrder_->ColumnAt(i);
        const int32_t c =
            CompareValues(a(sa, *column.GetPosition()), b(sb, *column.GetPosition()), column.IsDescending());
        if (c != 0)
            return c;
    }
    return 0;
}

int32_t XiDbKFS2TableRangeImp::CompareRows(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) const {
    return Compare(&FromGroup, &a, &FromGroup, &b);
}

int32_t XiDbKFS2TableRangeImp::CompareRecords(int32_t first, int32_t second) {
    if (pipe_.IsNull() || first < 0 || second < 0 || !FetchTo(first > second ? first : second))
        return 2;
    return Compare(&FromRecord, At(first), &FromRecord, At(second));
}

bool XiDbKFS2TableRangeImp::FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out) {
    return pipe_.IsSet() && SeekKey(key, false, out);
}

bool XiDbKFS2TableRangeImp::Seek(const XiDbRowImp& key, XiDbRowGroupImp& out) {
    return pipe_.IsSet() && SeekKey(key, true, out);
}

bool XiDbKFS2TableRangeImp::CurrentEquals(const XiDbRowImp& key) const {
    return position_ >= 0 && position_ < FetchedCount() &&
           Compare(&FromRecord, At(position_), &FromKey, &key) == 0;
}

bool XiDbKFS2TableRangeImp::BoundKey(const XiDbRowImp& key, int32_t& low, int32_t& high) {
    low = 0;
    int32_t probe = 0;
    while (FetchTo(probe)) {
        const int32_t c = Compare(&FromRecord, At(probe), &FromKey, &key);
        if (c == 2)
            return false; // values that cannot be ordered: not found
        if (c != -1) {
            high = probe;
            return true;
        }
        low = probe + 1;
        probe = probe < INT32_MAX / 2 ? probe * 2 + 1 : INT32_MAX - 1;
    }
    // The records end before the probe: the key lies among them, or after
    // the last.
    high = FetchedCount() - 1;
    return true;
}

bool XiDbKFS2TableRangeImp::SeekKey(const XiDbRowImp& key, bool nearest, XiDbRowGroupImp& out) {
    // A view steps on by finding the record it stands on again, then moving
    // to the next one. Where several records equal the key the search below
    // may land on an earlier one, and every step would come back to it: the
    // record the range stands on is taken when it equals the key.
    if (CurrentEquals(key))
        return Deliver(position_, out);
    int32_t n = pipe_->GetCount();
    int32_t low = 0, high = n - 1;
    if (n == -1) {
        // A pipe that does not know its count (a filter) would have to be
        // read to its end for it: the search bounds the key's place by
        // steps that double instead, reading no further than about twice
        // the records before that place.
        if (!BoundKey(key, low, high))
            return false;
        n = high + 1;
    } else {
        // A key that the records fetched so far reach (a row a list shows
        // already) is searched among them: a search over all n would fetch
        // every record up to the middle first.
        const int32_t fetched = FetchedCount();
        if (fetched > 0 && fetched < n) {
            const int32_t last = Compare(&FromRecord, At(fetched - 1), &FromKey, &key);
            if (last == 0 || last == 1)
                high = fetched - 1;
        }
    }
    if (n <= 0)
        return false;
    // BoundKey may find every record below the key with the last one on a
    // probe: then nothing is left to halve.
    const bool halving = low <= high;
    while (low <= high) {
        const int32_t mid = (low + high) / 2;
        if (!FetchTo(mid))
            return false;
        position_ = mid;
        const int32_t c = Compare(&FromRecord, At(mid), &FromKey, &key);
        if (c == 2)
            return false; // values that cannot be ordered: not found
        if (c == 0 && (!nearest || !RemovedAt(mid)))
            return Deliver(mid, out);
        if (c == 0)
            break; // removed under the range: the nearest is the next present one
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    if (!nearest)
        return false;
    if (!halving)
        position_ = high; // the last record, below the key
    while (Compare(&FromRecord, At(position_), &FromKey, &key) == -1 && position_ + 1 < n &&
           FetchTo(position_ + 1))
        ++position_;
    // With no present record after it, the last present one is the nearest.
    int32_t present = PresentFrom(position_, 1);
    if (present < 0)
        present = PresentFrom(position_, -1);
    if (present < 0)
        return false;
    position_ = present;
    return DeliverPresent(position_, out);
}
