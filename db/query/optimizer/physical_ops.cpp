/*
 * Prices the optimizer's physical operators and turns the plans chosen among them into execution
 * pipes. In the costing half, LocalCostValue estimates an operator's own work from row counts,
 * RequiredOf translates the order asked of an operator into the order it asks of one input, and
 * DeliveredPhysProp names the order some operators produce by themselves. In the building half,
 * MakePipe works top down: XiDbOptInputPipe derives an input's requirement again, finds that input
 * group's winner for it and has the winning plan build its own pipe. The two halves must agree on
 * requirements, because winners are looked up by them. An empty pipe means the plan cannot be
 * built, and it travels up through the operators above.
 */
#include "db/query/optimizer/physical_ops.h"

#include <cmath>
#include <utility>
#include <vector>

#include "core/expr/expr_node.h"
#include "core/xin_services.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_table.h"
#include "db/query/filter_pipe.h"
#include "db/query/index_scan_pipe.h"
#include "db/query/indexed_filter_pipe.h"
#include "db/query/loops_join_pipe.h"
#include "db/query/memory_aggregate_pipe.h"
#include "db/query/memory_sort_pipe.h"
#include "db/query/merge_join_pipe.h"
#include "db/query/optimizer/memo.h"
#include "db/views/aggregate.h"

namespace {

// Pairwise equal up to the end of the shorter list.
bool SamePrefix(const XiHandleArray& a, const XiHandleArray& b) {
    const int32_t n = a.GetCount() < b.GetCount() ? a.GetCount() : b.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (!a.AtAs<XiDbArrayPositionImp>(i)->SamePlace(*b.AtAs<XiDbArrayPositionImp>(i)))
            return false;
    }
    return true;
}

// The estimated row count of input i. The count is read only by the assert, so the cast to void
// keeps builds without asserts from warning about an unused parameter.
double Rows(const XiDbOptLogicalPropImp* const* inputs, int32_t count, int32_t i) {
    assert(i < count && inputs[i]);
    (void)count;
    return inputs[i]->Cardinality();
}

XiHandle<XiDbOptPhysicalPropImp> NoOrder() {
    return XiDbOptNoOrder();
}

// The same property as NoOrder, as a bare pointer for the RequiredOf methods. It carries no
// ownership, so the object behind XiDbOptNoOrder has to stay alive after this returns.
const XiDbOptPhysicalPropImp* Unordered() {
    return XiDbOptNoOrder().Get();
}

// Tests the kind alone. An ordered property may still have no key, which is why callers test
// Key().IsSet() separately before they dereference it.
bool Ordered(const XiDbOptPhysicalPropImp& p) {
    return p.OrderKind() != XiDbOptPhysicalPropImp::kNoOrder;
}

// The required property itself when the input has the key's columns (or no
// order is asked); else impossible.
const XiDbOptPhysicalPropImp* PassOrder(const XiDbOptPhysicalPropImp& required,
                                        const XiDbOptLogicalPropImp& inputProp, bool& possible) {
    // An ordered requirement without a key names no columns that could be missing, so it passes
    // like an unordered one. The returned pointer is the caller's own object, not a copy, and
    // lives only as long as that does.
    if (Ordered(required) && required.Key().IsSet() && !inputProp.ContainsKey(*required.Key())) {
        possible = false;
        return nullptr;
    }
    possible = true;
    return &required;
}

// Whether the property is ascending on exactly the attributes, in order.
bool IsAscendingOn(const XiDbOptPhysicalPropImp& p, const XiHandleArray& attributes) {
    // The key is dereferenced unchecked: the properties tested here come from the list in
    // AscendingOn, which builds each of them with a key.
    const XiDbOptKeyPropImp& key = *p.Key();
    // The lengths must be equal, unlike in SamePrefix. An order on (a, b) is not taken for one on
    // (a), so a caller gets exactly the attributes it asked for.
    if (key.PartCount() != attributes.GetCount())
        return false;
    for (int32_t i = 0; i < key.PartCount(); ++i) {
        const XiDbOptKeyAttrImp& part = *key.PartAt(i);
        if (part.descending || !part.attribute->SamePlace(*attributes.AtAs<XiDbArrayPositionImp>(i)))
            return false;
    }
    return true;
}

// An ordered property, ascending on the attributes. Every merge join asks
// one per input, over the few attribute lists a query joins on, and the
// search compares orders by their parts only: a handful of them serve every
// search of the process (the same object also lets a winner be found by
// identity). Used by the optimizer's one thread only.
XiHandle<XiDbOptPhysicalPropImp> AscendingOn(const XiHandleArray& attributes) {
    // Once 32 properties are kept, nothing is evicted and nothing more is added: a further
    // attribute list still gets a correct property, but a new object on each call. Finding such an
    // order by identity then depends on the caller holding on to it.
    constexpr size_t kKept = 32;
    // Only the pointer is static and the vector is never deleted, so no destructor releases the
    // kept properties while the process shuts down.
    static std::vector<XiHandle<XiDbOptPhysicalPropImp>>* const kept =
        new std::vector<XiHandle<XiDbOptPhysicalPropImp>>();
    for (const XiHandle<XiDbOptPhysicalPropImp>& p : *kept) {
        if (IsAscendingOn(*p, attributes))
            return p;
    }
    // An empty attribute list gives an ordered property whose key is set but has no parts.
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (int32_t i = 0; i < attributes.GetCount(); ++i)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(XiDbOptAttribute::Cast(attributes.At(i)), false));
    auto made = XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
    if (kept->size() < kKept)
        kept->push_back(made);
    return made;
}

// A key with no parts counts as ascending.
bool AllAscending(const XiDbOptKeyPropImp& key) {
    for (int32_t i = 0; i < key.PartCount(); ++i) {
        if (key.PartAt(i)->descending)
            return false;
    }
    return true;
}

const char* TableName(const XiHandle<XiDbTableImp>& table) {
    return table.IsSet() ? table->GetName().c_str() : "";
}

// The position in the table is the aggregate's kind, so the names must stay in the order of the
// kind numbers: kind 0 prints SUM and kind 4 COUNT. A kind outside 0 to 4 prints as empty text.
const char* AggregateName(int32_t kind) {
    static const char* const names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
    return kind >= 0 && kind < 5 ? names[kind] : "";
}

} // namespace

// ---- file scan ----

XiDbOptFileScanOpImp::XiDbOptFileScanOpImp() : XiDbOptValueCostOp(0) {}

// The number given to the base constructor matches the operator's inputs: 0 for the two operators
// that read a table directly, 1 for those fed by a single row source, 2 for the two-input joins.
XiDbOptFileScanOpImp::XiDbOptFileScanOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex,
                                           int32_t indexPosition)
    : XiDbOptValueCostOp(0), table_(table), rowIndex_(rowIndex), indexPosition_(indexPosition) {}

XiDbOptFileScanOpImp::~XiDbOptFileScanOpImp() = default;

uint32_t XiDbOptFileScanOpImp::Hash() const {
    return OptimizerHash(static_cast<uint32_t>(indexPosition_),
                         OptimizerHash(static_cast<uint32_t>(rowIndex_), 149));
}

XiDbOptOp XiDbOptFileScanOpImp::Copy() const {
    return XiMake<XiDbOptFileScanOpImp>(table_, rowIndex_, indexPosition_);
}

bool XiDbOptFileScanOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const auto& scan = static_cast<const XiDbOptFileScanOpImp&>(other);
    return table_.Get() == scan.table_.Get() && indexPosition_ == scan.indexPosition_;
}

bool XiDbOptFileScanOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                          const XiDbOptLogicalPropImp* const*, int32_t,
                                          XiDbOptLocalCost& out) const {
    // A scan has no inputs, so the work is charged on its own row estimate: 1000 rows cost 1000 *
    // (CostRowRead + CostRowIo).
    out = {own.Cardinality() * (CostRowRead + CostRowIo), false};
    return true;
}

// Rows come out in the order of the index being walked, so the scan can satisfy an order without a
// sort. The index position must be valid here; MakePipe tests the same range again and answers
// with an empty pipe instead of asserting.
XiHandle<XiDbOptPhysicalPropImp> XiDbOptFileScanOpImp::DeliveredPhysProp(const XiHandleArray&) const {
    assert(table_.IsSet() && indexPosition_ < table_->GetIndexCount());
    XiDbIndex index;
    table_->GetIndex(index, indexPosition_);
    return XiMake<XiDbOptPhysicalPropImp>(*index, rowIndex_, XiDbOptPhysicalPropImp::kOrdered);
}

void XiDbOptFileScanOpImp::DumpLine(int32_t depth) const {
    XiString indexName("");
    // A dump must also work on a default-constructed scan, which has no table, so a missing table
    // or a position out of range leaves the index name empty.
    if (table_.IsSet() && indexPosition_ >= 0 && indexPosition_ < table_->GetIndexCount()) {
        XiDbIndex index;
        table_->GetIndex(index, indexPosition_);
        indexName = index->GetName();
    }
    XinDebugLog("%sFileScan[%s,%d,%s]", IndentText(depth).c_str(), TableName(table_), rowIndex_,
                indexName.c_str());
}

// ---- indexed filter ----

XiDbOptIndexedFilterOpImp::XiDbOptIndexedFilterOpImp() : XiDbOptValueCostOp(0) {}

XiDbOptIndexedFilterOpImp::XiDbOptIndexedFilterOpImp(const XiHandle<XiDbTableImp>& table, int32_t rowIndex,
                                                     const XiHandle<XiDbOptPlanIndexImp>& planIndex)
    : XiDbOptValueCostOp(0), table_(table), rowIndex_(rowIndex), planIndex_(planIndex) {}

XiDbOptIndexedFilterOpImp::~XiDbOptIndexedFilterOpImp() = default;

// The copy is built from the same handles, so it refers to the same table and plan index as this
// operator.
XiDbOptOp XiDbOptIndexedFilterOpImp::Copy() const {
    return XiMake<XiDbOptIndexedFilterOpImp>(table_, rowIndex_, planIndex_);
}

bool XiDbOptIndexedFilterOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                               const XiDbOptLogicalPropImp* const*, int32_t,
                                               XiDbOptLocalCost& out) const {
    // Charged on the rows that come out, where the plain filter pays for the rows that go in. If
    // 10 of 1000 rows are expected to match, this costs 10 * (CostPredicate + CostRowIo) and the
    // plain filter 1000 times the same sum.
    out = {own.Cardinality() * (CostPredicate + CostRowIo), false};
    return true;
}

// Like the file scan, this yields rows in index order. The plan index must be set, which does not
// hold for a default-constructed operator.
XiHandle<XiDbOptPhysicalPropImp> XiDbOptIndexedFilterOpImp::DeliveredPhysProp(const XiHandleArray&) const {
    assert(planIndex_.IsSet() && planIndex_->index.IsSet());
    return XiMake<XiDbOptPhysicalPropImp>(*planIndex_->index, rowIndex_, XiDbOptPhysicalPropImp::kOrdered);
}

void XiDbOptIndexedFilterOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sIndexedFilter[%s,%d]", IndentText(depth).c_str(), TableName(table_), rowIndex_);
}

// ---- filter ----

bool XiDbOptFilterOpImp::LocalCostValue(const XiDbOptLogicalPropImp&,
                                        const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                        XiDbOptLocalCost& out) const {
    // The condition is tested on every row of input 0, whether or not the row passes, so the
    // input's estimate counts and the filter's own does not.
    out = {Rows(inputs, count, 0) * (CostPredicate + CostRowIo), false};
    return true;
}

const XiDbOptPhysicalPropImp* XiDbOptFilterOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                             const XiDbOptLogicalPropImp& inputProp,
                                                             int32_t input, bool& possible) const {
    // Input 1 is the condition, which MakePipe turns into an expression and not into a row source,
    // so an order means nothing for it. Input 0 brings the rows, and since filtering does not
    // rearrange them, an order required of the filter can be required of that input.
    if (input == 1) {
        possible = true;
        return Unordered();
    }
    return PassOrder(required, inputProp, possible);
}

void XiDbOptFilterOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sFilter[]", IndentText(depth).c_str());
}

// ---- physical project ----

XiDbOptPhysicalProjectOpImp::XiDbOptPhysicalProjectOpImp(const XiHandleArray& attributes)
    : XiDbOptValueRequirementOp(1) {
    XiDbOptAppendAll(attributes, attributes_);
}

bool XiDbOptPhysicalProjectOpImp::Equals(const XiDbOptOpImp& other) const {
    return XiDbOptOpImp::Equals(other) &&
           SamePrefix(attributes_, static_cast<const XiDbOptPhysicalProjectOpImp&>(other).attributes_);
}

bool XiDbOptPhysicalProjectOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                                 const XiDbOptLogicalPropImp* const*, int32_t,
                                                 XiDbOptLocalCost& out) const {
    // One row copy for each row produced; reading the rows is charged to the operators below.
    out = {own.Cardinality() * CostRowCopy, false};
    return true;
}

// Projection leaves the row order alone, so the requirement moves down unchanged, provided that
// the input has the columns of its key.
const XiDbOptPhysicalPropImp* XiDbOptPhysicalProjectOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                      const XiDbOptLogicalPropImp& inputProp,
                                                                      int32_t, bool& possible) const {
    return PassOrder(required, inputProp, possible);
}

void XiDbOptPhysicalProjectOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sProject[%s]", IndentText(depth).c_str(), XiDbOptAttributesText(attributes_).c_str());
}

// ---- two-input joins ----

XiDbOptBinaryJoinOpImp::XiDbOptBinaryJoinOpImp()
    : XiDbOptValueRequirementOp(2), pairs_(XiMake<XiDbOptJoinPairsImp>()) {}

// Builds a pairs object of its own. The constructor below takes an existing one instead, and with
// it the ascending orders already stored there for merge joins.
XiDbOptBinaryJoinOpImp::XiDbOptBinaryJoinOpImp(const XiHandleArray& left, const XiHandleArray& right,
                                               int32_t joinKind)
    : XiDbOptValueRequirementOp(2), joinKind_(joinKind), pairs_(XiMake<XiDbOptJoinPairsImp>(left, right)) {}

XiDbOptBinaryJoinOpImp::XiDbOptBinaryJoinOpImp(const XiDbOptJoinPairs& pairs, int32_t joinKind)
    : XiDbOptValueRequirementOp(2), joinKind_(joinKind), pairs_(pairs) {
    assert(pairs_.IsSet());
}

bool XiDbOptBinaryJoinOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    // The cast relies on the base comparison above having turned away operators of another type.
    // It must stay behind that test.
    const auto& join = static_cast<const XiDbOptBinaryJoinOpImp&>(other);
    return joinKind_ == join.joinKind_ && SamePrefix(LeftAttributes(), join.LeftAttributes()) &&
           SamePrefix(RightAttributes(), join.RightAttributes());
}

void XiDbOptBinaryJoinOpImp::DumpAs(const char* name, int32_t depth) const {
    XinDebugLog("%s%s[%s]", IndentText(depth).c_str(), name,
                XiDbOptPairsText(LeftAttributes(), RightAttributes()).c_str());
}

bool XiDbOptLoopsJoinOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                           const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                           XiDbOptLocalCost& out) const {
    // Each row of one input is compared with each row of the other: inputs of 100 and 50 rows cost
    // 5000 predicates, plus a copy per joined row. The merge join charges 150 predicates for the
    // same inputs, but needs both of them ordered.
    out = {Rows(inputs, count, 0) * Rows(inputs, count, 1) * CostPredicate + own.Cardinality() * CostRowCopy,
           true};
    return true;
}

const XiDbOptPhysicalPropImp* XiDbOptLoopsJoinOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                const XiDbOptLogicalPropImp& inputProp,
                                                                int32_t input, bool& possible) const {
    // The pipe drives a right outer join by its right input.
    const int32_t driving = joinKind_ == 1 ? 1 : 0;
    // The result follows the driving input, so only that side can supply an order required of the
    // join. The other side is asked for none, and its winner may be whatever is cheapest.
    // MakeJoinPipe must pick the same driving side, or the rows would arrive in the wrong order.
    if (input == driving)
        return PassOrder(required, inputProp, possible);
    possible = true;
    return Unordered();
}

bool XiDbOptMergeJoinOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                           const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                           XiDbOptLocalCost& out) const {
    // Both inputs are passed through once, side by side, so their row counts are added where the
    // loops join multiplies them.
    out = {(Rows(inputs, count, 0) + Rows(inputs, count, 1)) * CostPredicate +
               own.Cardinality() * CostRowCopy,
           false};
    return true;
}

// The key lists all left attributes and then all right ones, each ascending. Joining a = x and b =
// y delivers the order (a, b, x, y).
XiHandle<XiDbOptPhysicalPropImp> XiDbOptMergeJoinOpImp::DeliveredPhysProp(const XiHandleArray&) const {
    XiHandleArray both(10);
    XiDbOptAppendAll(LeftAttributes(), both);
    XiDbOptAppendAll(RightAttributes(), both);
    return AscendingOn(both);
}

const XiDbOptPhysicalPropImp* XiDbOptMergeJoinOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                const XiDbOptLogicalPropImp&, int32_t input,
                                                                bool& possible) const {
    if (Ordered(required)) {
        // A merge yields the kept side's rows in ascending join order; rows
        // of the other side that found no partner come as nulls.
        static const XiDbOptKeyPropImp noParts;
        // An ordered requirement without a key is handled as a key with no parts, so the tests
        // below need no null case.
        const XiDbOptKeyPropImp& key = required.Key().IsSet() ? *required.Key() : noParts;
        // Only a side whose rows are all kept can vouch for the order, because the nulls of the
        // other side break its sequence. Kind 0 therefore answers for the left attributes only,
        // kind 1 for the right ones only, and kind 2 for either.
        const bool onLeft = joinKind_ != 1 && key.MatchesAttributes(LeftAttributes());
        const bool onRight = joinKind_ != 0 && key.MatchesAttributes(RightAttributes());
        // One descending part is enough to refuse, since the inputs are always merged in ascending
        // order. A sort above the join has to provide such an order.
        if (!AllAscending(key) || (!onLeft && !onRight)) {
            possible = false;
            return nullptr;
        }
    }
    possible = true;
    // Kept with the pairs, which the merge joins of one logical join share.
    XiHandle<XiDbOptPhysicalPropImp>& ascending = pairs_->AscendingSlot(input == 0 ? 0 : 1);
    // Filled on first use and then reused. The slot also owns the property: the bare pointer
    // returned below would dangle if AscendingOn had made an object it does not keep and no handle
    // held it.
    if (ascending.IsNull())
        ascending = AscendingOn(input == 0 ? LeftAttributes() : RightAttributes());
    return ascending.Get();
}

// ---- loops index join ----

XiDbOptLoopsIndexJoinOpImp::XiDbOptLoopsIndexJoinOpImp()
    : XiDbOptValueRequirementOp(1), pairs_(XiMake<XiDbOptJoinPairsImp>()) {}

XiDbOptLoopsIndexJoinOpImp::XiDbOptLoopsIndexJoinOpImp(const XiHandle<XiDbTableImp>& innerTable,
                                                       int32_t innerRowIndex,
                                                       const XiHandle<XiDbIndexImp>& index,
                                                       const XiHandleArray& left, const XiHandleArray& right,
                                                       bool outer)
    : XiDbOptValueRequirementOp(1), outer_(outer ? 1 : 0), innerTable_(innerTable), index_(index),
      innerRowIndex_(innerRowIndex), pairs_(XiMake<XiDbOptJoinPairsImp>(left, right)) {}

// Shares the caller's pairs, which must be set because the attribute lists are read through them
// without a test. Copy uses this constructor, so a copied join refers to the same pairs object.
XiDbOptLoopsIndexJoinOpImp::XiDbOptLoopsIndexJoinOpImp(const XiHandle<XiDbTableImp>& innerTable,
                                                       int32_t innerRowIndex,
                                                       const XiHandle<XiDbIndexImp>& index,
                                                       const XiDbOptJoinPairs& pairs, bool outer)
    : XiDbOptValueRequirementOp(1), outer_(outer ? 1 : 0), innerTable_(innerTable), index_(index),
      innerRowIndex_(innerRowIndex), pairs_(pairs) {
    assert(pairs_.IsSet());
}

XiDbOptLoopsIndexJoinOpImp::~XiDbOptLoopsIndexJoinOpImp() = default;

XiDbOptOp XiDbOptLoopsIndexJoinOpImp::Copy() const {
    return XiMake<XiDbOptLoopsIndexJoinOpImp>(innerTable_, innerRowIndex_, index_, pairs_, outer_ != 0);
}

bool XiDbOptLoopsIndexJoinOpImp::Equals(const XiDbOptOpImp& other) const {
    if (!XiDbOptOpImp::Equals(other))
        return false;
    const auto& join = static_cast<const XiDbOptLoopsIndexJoinOpImp&>(other);
    return SamePrefix(LeftAttributes(), join.LeftAttributes()) &&
           SamePrefix(RightAttributes(), join.RightAttributes()) &&
           innerTable_.Get() == join.innerTable_.Get() && index_.Get() == join.index_.Get();
}

bool XiDbOptLoopsIndexJoinOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                                const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                                XiDbOptLocalCost& out) const {
    const double outer = Rows(inputs, count, 0);
    // The inner table is no input group of this join, so its size comes from the table itself and
    // not from an input's estimate. A record count of -1 is taken as zero rows, which keeps a
    // negative number out of the cost.
    double n = innerTable_.IsSet() ? static_cast<double>(innerTable_->GetRecordCount()) : 0.0;
    if (n == -1.0)
        n = 0.0;
    double pages = std::ceil(n / RowsPerIndexPage);
    // Both reads are capped. No more index pages are charged than there are outer rows to probe
    // with, and no more inner rows than the join yields. With 10 outer rows, 200 index pages,
    // 10000 inner rows and 40 joined rows, pages becomes 10 and n becomes 40, so the last term is
    // 50 * CostRowIo.
    if (outer < pages)
        pages = outer;
    if (own.Cardinality() < n)
        n = own.Cardinality();
    out = {outer * CostIndexProbe + own.Cardinality() * (CostRowRead + CostRowCopy) + (pages + n) * CostRowIo,
           false};
    return true;
}

const XiDbOptPhysicalPropImp* XiDbOptLoopsIndexJoinOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                     const XiDbOptLogicalPropImp& inputProp,
                                                                     int32_t input, bool& possible) const {
    // The join runs through its outer input row by row and keeps that order, so a requirement can
    // be met there. The inner rows are fetched through the index and have no requirement of their
    // own.
    if (input == 0)
        return PassOrder(required, inputProp, possible);
    possible = true;
    return Unordered();
}

void XiDbOptLoopsIndexJoinOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sLoopsIndexJoin[%s,%s,%d]", IndentText(depth).c_str(),
                XiDbOptPairsText(LeftAttributes(), RightAttributes()).c_str(), TableName(innerTable_),
                innerRowIndex_);
}

// ---- sort ----

bool XiDbOptQSortOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own, const XiDbOptLogicalPropImp* const*,
                                       int32_t, XiDbOptLocalCost& out) const {
    double m = own.Cardinality();
    // Raised to at least one row because the logarithm of zero is minus infinity, and multiplied
    // by zero that would make the cost not a number. It also keeps an estimate below one from
    // giving a negative cost.
    if (m < 1.0)
        m = 1.0;
    // This is 2 * m * log2(m) compare-and-move steps: 8 rows take 2 * 8 * 3 = 48 of them, a single
    // row none.
    out = {CostCompareMove * (2.0 * m * std::log(m) / std::log(2.0)), false};
    return true;
}

const XiDbOptPhysicalPropImp* XiDbOptQSortOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                            const XiDbOptLogicalPropImp& inputProp, int32_t,
                                                            bool& possible) const {
    // A sort is refused where no order is asked. It asks its own input for no order, so without
    // this test it would be offered as a costlier way to the rows that its input already gives.
    if (!Ordered(required)) {
        possible = false;
        return nullptr;
    }
    // The sort can produce any order over columns its input has, descending parts included. When a
    // column is missing the pointer returned is still not null, so the answer lies in the flag and
    // not in the pointer.
    possible = required.Key().IsNull() || inputProp.ContainsKey(*required.Key());
    return Unordered();
}

void XiDbOptQSortOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sSort[]", IndentText(depth).c_str());
}

// ---- hash duplicates ----

bool XiDbOptHashDuplicatesOpImp::LocalCostValue(const XiDbOptLogicalPropImp&,
                                                const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                                XiDbOptLocalCost& out) const {
    // One compare-and-move step per input row; the number of rows left over does not enter the
    // cost.
    out = {Rows(inputs, count, 0) * CostCompareMove, false};
    return true;
}

const XiDbOptPhysicalPropImp* XiDbOptHashDuplicatesOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                     const XiDbOptLogicalPropImp&, int32_t,
                                                                     bool& possible) const {
    // The requirement moves down as it is, without the column test that PassOrder makes.
    possible = true;
    return &required;
}

void XiDbOptHashDuplicatesOpImp::DumpLine(int32_t depth) const {
    XinDebugLog("%sHashDuplicates[]", IndentText(depth).c_str());
}

// ---- memory aggregate ----

XiDbOptMemoryAggregateOpImp::XiDbOptMemoryAggregateOpImp() : XiDbOptValueRequirementOp(1) {}

XiDbOptMemoryAggregateOpImp::XiDbOptMemoryAggregateOpImp(const XiHandle<XiDbSortOrderImp>& grouping,
                                                         const XiHandle<XiDbAggregateListImp>& aggregates)
    : XiDbOptValueRequirementOp(1), grouping_(grouping), aggregates_(aggregates) {}

XiDbOptMemoryAggregateOpImp::~XiDbOptMemoryAggregateOpImp() = default;

XiDbOptOp XiDbOptMemoryAggregateOpImp::Copy() const {
    return XiMake<XiDbOptMemoryAggregateOpImp>(grouping_, aggregates_);
}

// Unset grouping counts as no columns, so the loops below and the delivered key simply have no
// parts. Call this before touching grouping_, which may be null.
int32_t XiDbOptMemoryAggregateOpImp::GroupCount() const {
    return grouping_.IsSet() ? grouping_->GetColumnCount() : 0;
}

bool XiDbOptMemoryAggregateOpImp::LocalCostValue(const XiDbOptLogicalPropImp& own,
                                                 const XiDbOptLogicalPropImp* const* inputs, int32_t count,
                                                 XiDbOptLocalCost& out) const {
    const double k = aggregates_.IsSet() ? aggregates_->GetCount() : 0;
    // Each input row pays for one step per aggregate and for finding its group, then each group is
    // read once. With 1000 rows, 2 aggregates and 10 groups this is 1000 * (2 * CostAggregateStep
    // + CostCompareMove) + 10 * CostRowRead.
    out = {Rows(inputs, count, 0) * (k * CostAggregateStep + CostCompareMove) +
               own.Cardinality() * CostRowRead,
           false};
    return true;
}

// The positions describe the aggregate's output and not its input: grouping column i is column i
// of row 0, whatever place it had below. Three grouping columns deliver (0,0), (0,1), (0,2), all
// ascending.
XiHandle<XiDbOptPhysicalPropImp> XiDbOptMemoryAggregateOpImp::DeliveredPhysProp(const XiHandleArray&) const {
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (int32_t i = 0; i < GroupCount(); ++i)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(XiMake<XiDbArrayPositionImp>(0, i), false));
    return XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
}

const XiDbOptPhysicalPropImp* XiDbOptMemoryAggregateOpImp::RequiredOf(const XiDbOptPhysicalPropImp& required,
                                                                      const XiDbOptLogicalPropImp&, int32_t,
                                                                      bool& possible) const {
    // The groups come out in their own order whatever the input's order, so
    // only that order (or a prefix of it) is met here.
    possible = true;
    if (Ordered(required) && required.Key().IsSet()) {
        // DeliveredPhysProp does not look at its argument here, so an empty list will do. With two
        // grouping columns, an order on (0,0) is met, while one on (0,1) alone is not a prefix and
        // is refused.
        XiHandleArray none(10);
        possible = required.Key()->IsPrefixOf(*DeliveredPhysProp(none)->Key());
    }
    // The input is free to use its cheapest plan, since its order has no effect on the order of
    // the groups.
    return possible ? Unordered() : nullptr;
}

void XiDbOptMemoryAggregateOpImp::DumpLine(int32_t depth) const {
    XiString text("");
    if (GroupCount() > 0) {
        text += XiString("Group(");
        for (int32_t i = 0; i < GroupCount(); ++i) {
            const XiDbArrayPositionImp& a = *grouping_->ColumnAt(i)->GetPosition();
            XiString part;
            part.Format("%d,%d ", a.GetRowIndex(), a.GetColumnIndex());
            text += part;
        }
        text += XiString(") ");
    }
    // The handle is tested in the loop condition, so an operator without an aggregate list prints
    // only its grouping.
    for (int32_t i = 0; aggregates_.IsSet() && i < aggregates_->GetCount(); ++i) {
        const XiDbAggregateImp* aggregate = aggregates_->At(i);
        XiString expression("");
        // An aggregate with no bound expression prints with empty parentheses.
        if (aggregate->GetBound().IsSet())
            aggregate->GetBound()->ToTextAs(expression, 0);
        XiString part;
        part.Format("%s(%s) ", AggregateName(aggregate->GetKind()), expression.c_str());
        text += part;
    }
    XinDebugLog("%sMemoryAggregate[%s]", IndentText(depth).c_str(), text.c_str());
}

// ---- pipes ----

namespace {

// The pipes below that read a table directly need this concrete table type, so the kind is tested
// before the cast. Null covers both a missing table and one of another kind, and callers answer it
// with an empty pipe. The pointer is borrowed from the handle.
XiDbKFS2TableImp* FileTable(const XiHandle<XiDbTableImp>& table) {
    if (table.IsNull() || !table->IsKindOf(XiDbKFS2TableImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiDbKFS2TableImp*>(table.Get());
}

// The key order of one side of a join: an ascending column per attribute,
// a repeated one included, so that column i still pairs with column i of
// the other side's (the pipes compare the pairs position by position).
XiDbSortOrder KeyOrder(const XiHandleArray& attributes) {
    // Joining a = x and a = y gives the orders (a, a) and (x, y). Dropping the second a would
    // leave y without a partner.
    auto order = XiMake<XiDbSortOrderImp>();
    for (int32_t i = 0; i < attributes.GetCount(); ++i)
        order->AppendKeyColumn(
            XiMake<XiDbOrderColumnImp>(XiHandle<XiDbArrayPositionImp>::Cast(attributes.At(i)), false));
    return order;
}

// The array holds untyped pointers, so the cast is only right if the caller filled it with groups.
// Ownership stays with the caller.
XiDbOptGroupImp* GroupAt(const XiPtrArray& groups, int32_t i) {
    assert(i < groups.GetCount());
    return static_cast<XiDbOptGroupImp*>(groups.At(i));
}

} // namespace

// Builds the pipe of input i from the best plan found for it. The order required of the operator
// is first translated into the one required of the input, by the same rule that the costing used;
// a different translation would look for a winner that the search never stored.
XiDbPipe XiDbOptInputPipe(const XiDbOptOpImp& op, const XiDbRowGroup& environment,
                          const XiDbOptPhysicalPropImp& required, const XiPtrArray& inputGroups, int32_t i) {
    XiDbOptGroupImp& group = *GroupAt(inputGroups, i);
    bool possible = true;
    XiHandle<XiDbOptPhysicalPropImp> ri = op.InputRequirement(required, *group.LogicalPropRef(), i, possible);
    // A null requirement is looked up as no order, because GetWinner needs a property to compare
    // with.
    if (ri.IsNull())
        ri = NoOrder();
    XiHandle<XiDbOptWinnerImp> winner = group.GetWinner(*ri);
    // Either the group has no winner for this requirement or the winner has no plan. Both give an
    // empty pipe, which the calling operator must test before wrapping it.
    if (winner.IsNull() || winner->plan.IsNull())
        return {};
    // The plan gets the input's requirement and not the operator's, and uses it in turn to find
    // the winners of its own inputs. This is how the recursion reaches the scans.
    return winner->plan->MakePipe(environment, *ri);
}

XiDbPipe XiDbOptFileScanOpImp::MakePipe(const XiDbRowGroup&, const XiDbOptPhysicalPropImp&,
                                        const XiPtrArray&) const {
    XiDbKFS2TableImp* table = FileTable(table_);
    // The lower bound matters as well as the upper one, since the position is a signed number.
    if (!table || indexPosition_ < 0 || indexPosition_ >= table->GetIndexCount())
        return {};
    XiDbIndex index;
    table->GetIndex(index, indexPosition_);
    return XiMake<XiDbKFSIndexScanPipeImp>(*table, rowIndex_, index);
}

XiDbPipe XiDbOptIndexedFilterOpImp::MakePipe(const XiDbRowGroup&, const XiDbOptPhysicalPropImp&,
                                             const XiPtrArray&) const {
    XiDbKFS2TableImp* table = FileTable(table_);
    if (!table || planIndex_.IsNull())
        return {};
    const XiDbOptPlanIndexImp& p = *planIndex_;
    // The range comes ready from the plan index: start and end values, whether each end belongs to
    // it, and the bound depth. The two flags are stored as numbers and turned into booleans here.
    return XiMake<XiDbKFSIndexedFilterPipeImp>(*table, rowIndex_, p.index, p.startValues, p.endValues,
                                               p.includeStart != 0, p.includeEnd != 0, p.boundDepth);
}

XiDbPipe XiDbOptFilterOpImp::MakePipe(const XiDbRowGroup& environment, const XiDbOptPhysicalPropImp& required,
                                      const XiPtrArray& inputGroups) const {
    XiDbPipe input = XiDbOptInputPipe(*this, environment, required, inputGroups, 0);
    // The condition's winner is looked up under no order because RequiredOf asks exactly that of
    // input 1. The two must change together.
    XiHandle<XiDbOptWinnerImp> predicate = GroupAt(inputGroups, 1)->GetWinner(*NoOrder());
    if (input.IsNull() || predicate.IsNull() || predicate->plan.IsNull())
        return {};
    XiExpr condition = predicate->plan->MakeExpression(*environment);
    // A condition that cannot be evaluated would pass rows it should drop.
    if (condition.IsNull())
        return {};
    return XiMake<XiDbFilterPipeImp>(input, condition, environment);
}

// Projecting adds no pipe of its own: the input's pipe is handed on as it is, or empty if the
// input could not be built.
XiDbPipe XiDbOptPhysicalProjectOpImp::MakePipe(const XiDbRowGroup& environment,
                                               const XiDbOptPhysicalPropImp& required,
                                               const XiPtrArray& inputGroups) const {
    return XiDbOptInputPipe(*this, environment, required, inputGroups, 0);
}

// Shared by the loops and merge joins, which differ only in the pipe class they construct. That
// class must take the driving pipe and its order first in each pair of arguments.
template <class JoinPipe>
XiDbPipe XiDbOptBinaryJoinOpImp::MakeJoinPipe(const XiDbRowGroup& environment,
                                              const XiDbOptPhysicalPropImp& required,
                                              const XiPtrArray& inputGroups) const {
    XiDbPipe pipes[2] = {XiDbOptInputPipe(*this, environment, required, inputGroups, 0),
                         XiDbOptInputPipe(*this, environment, required, inputGroups, 1)};
    // Both inputs are built before the test, and the join is given up if either is empty.
    if (pipes[0].IsNull() || pipes[1].IsNull())
        return {};
    XiDbSortOrder orders[2] = {KeyOrder(LeftAttributes()), KeyOrder(RightAttributes())};
    // A right outer join is driven by its right input.
    if (joinKind_ == 1) {
        // The pipes and their key orders must be swapped together. Swapping only one would compare
        // the columns of one side against rows of the other.
        std::swap(pipes[0], pipes[1]);
        std::swap(orders[0], orders[1]);
    }
    // The last argument is true for kinds 0 and 1 and false for kind 2. After the swap above, kind
    // 1 needs no case of its own, since its kept side is now the first pipe.
    return XiMake<JoinPipe>(pipes[0], pipes[1], orders[0], orders[1], joinKind_ != 2);
}

XiDbPipe XiDbOptLoopsJoinOpImp::MakePipe(const XiDbRowGroup& environment,
                                         const XiDbOptPhysicalPropImp& required,
                                         const XiPtrArray& inputGroups) const {
    return MakeJoinPipe<XiDbLoopsJoinPipeImp>(environment, required, inputGroups);
}

XiDbPipe XiDbOptMergeJoinOpImp::MakePipe(const XiDbRowGroup& environment,
                                         const XiDbOptPhysicalPropImp& required,
                                         const XiPtrArray& inputGroups) const {
    return MakeJoinPipe<XiDbMergeJoinPipeImp>(environment, required, inputGroups);
}

XiDbPipe XiDbOptLoopsIndexJoinOpImp::MakePipe(const XiDbRowGroup& environment,
                                              const XiDbOptPhysicalPropImp& required,
                                              const XiPtrArray& inputGroups) const {
    // Only the outer side is built from an input group. The inner table is passed to the pipe
    // directly, together with the index to probe, so it has to be of the file table kind.
    XiDbKFS2TableImp* table = FileTable(innerTable_);
    XiDbPipe outer = XiDbOptInputPipe(*this, environment, required, inputGroups, 0);
    if (!table || index_.IsNull() || outer.IsNull())
        return {};
    return XiMake<XiDbKFSLoopsIndexJoinPipeImp>(outer, *table, innerRowIndex_, index_,
                                                KeyOrder(LeftAttributes()), KeyOrder(RightAttributes()),
                                                outer_ != 0);
}

XiDbPipe XiDbOptQSortOpImp::MakePipe(const XiDbRowGroup& environment, const XiDbOptPhysicalPropImp& required,
                                     const XiPtrArray& inputGroups) const {
    // The input is built through the sort's own requirement, which asks for no order; the required
    // order itself goes into the column list below.
    XiDbPipe input = XiDbOptInputPipe(*this, environment, required, inputGroups, 0);
    if (input.IsNull())
        return {};
    auto order = XiMake<XiDbSortOrderImp>();
    // Stands in when the required order has no key, so the loops below see zero parts instead of a
    // null key.
    const XiDbOptKeyPropImp empty;
    const XiDbOptKeyPropImp& key = required.Key().IsSet() ? *required.Key() : empty;
    for (int32_t i = 0; i < key.PartCount(); ++i)
        (void)order->AddOrderColumn(
            XiMake<XiDbOrderColumnImp>(key.PartAt(i)->attribute, key.PartAt(i)->descending));
    // The input's key breaks ties of the required order.
    const XiHandle<XiDbOptKeyPropImp>& inputKey = GroupAt(inputGroups, 0)->LogicalPropRef()->Key();
    for (int32_t i = 0; inputKey.IsSet() && i < inputKey->PartCount(); ++i) {
        // Only columns that the required key does not already name are added, whatever their
        // direction there. With b descending required and an input key of (a, b) ascending, the
        // rows are sorted by b descending and then a ascending; the b of the input key is dropped.
        const XiDbOptKeyAttrImp& part = *inputKey->PartAt(i);
        bool required_ = false;
        for (int32_t j = 0; j < key.PartCount() && !required_; ++j)
            required_ = key.PartAt(j)->attribute->SamePlace(*part.attribute);
        if (!required_)
            (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(part.attribute, part.descending != 0));
    }
    return XiMake<XiDbMemorySortPipeImp>(input, order);
}

XiDbPipe XiDbOptHashDuplicatesOpImp::MakePipe(const XiDbRowGroup&, const XiDbOptPhysicalPropImp&,
                                              const XiPtrArray&) const {
    // No query that compiles holds a duplicate removal; there is no pipe for it.
    return {};
}

XiDbPipe XiDbOptMemoryAggregateOpImp::MakePipe(const XiDbRowGroup& environment,
                                               const XiDbOptPhysicalPropImp& required,
                                               const XiPtrArray& inputGroups) const {
    XiDbPipe input = XiDbOptInputPipe(*this, environment, required, inputGroups, 0);
    if (input.IsNull())
        return {};
    // The pipe gets an empty list rather than a null one when there are no aggregates. The
    // grouping is passed as it stands and may be unset, which GroupCount treats as no grouping
    // columns.
    XiHandle<XiDbAggregateListImp> aggregates =
        aggregates_.IsSet() ? aggregates_ : XiMake<XiDbAggregateListImp>();
    return XiMake<XiDbMemoryAggregatePipeImp>(input, grouping_, aggregates, environment);
}
