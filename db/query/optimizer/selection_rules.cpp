/*
 * Rewrites selections and aggregations into other logical shapes of the same result, as rules 13
 * to 16 and 18. A constructor only describes shapes: the small helpers build its patterns, and
 * Define takes them with the index, mask and leaf count. For a match, Accepts, where a rule
 * overrides it, tests what the shape cannot say. Build relies on that answer, tests nothing again,
 * and hands the new operators to the builder, inputs before Root, over the bound parts of the
 * match.
 */
#include "db/query/optimizer/selection_rules.h"

#include "db/core/sort_order.h"
#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/join_rules.h"
#include "db/query/optimizer/logical_ops.h"

namespace {

// Bit i bars rule i from a rule's substitutes, so 1 << 15 is 0x8000. Split and combine undo each
// other: each bars the other from what it has just built.
constexpr uint32_t kCombineMask = 0x8000; // rule 15
constexpr uint32_t kSplitMask = 0x4000;   // rule 14

XiDbOptExpr Leaf(int32_t number) {
    return XiDbOptPatternLeaf(number);
}

// Input 0 is the relation and input 1 the predicate; the InputRef numbers in Accepts and Build
// rest on this order.
XiDbOptExpr Select(const XiDbOptExpr& relation, const XiDbOptExpr& predicate) {
    return XiDbOptNode(XiMake<XiDbOptSelectOpImp>(), relation, predicate);
}

XiDbOptExpr And(const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return XiDbOptNode(XiMake<XiDbOptComparisonOpImp>(kXiOptCodeAnd), a, b);
}

XiDbOptExpr Join(const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return XiDbOptNode(XiMake<XiDbOptEqJoinOpImp>(), a, b);
}

const XiDbOptEqJoinOpImp& JoinOf(const XiDbOptMatch& e) {
    assert(e.Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()));
    return static_cast<const XiDbOptEqJoinOpImp&>(*e.Operator());
}

// Compares by identity: two objects that describe the same attribute count as different, and the
// rule then declines.
bool HasObject(const XiHandleArray& list, const XiImp* object) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.At(i).Get() == object)
            return true;
    }
    return false;
}

// Without a group order out stays empty. AllBelong then holds trivially, but AllObjectsIn fails
// once the join has a right attribute, so the aggregate stays above the join.
void GroupingOf(const XiDbOptAggregateOpImp& aggregate, XiHandleArray& out) {
    const XiHandle<XiDbSortOrderImp>& order = aggregate.GroupOrder();
    for (int32_t i = 0; order.IsSet() && i < order->GetColumnCount(); ++i)
        out.Append(order->ColumnAt(i)->GetPosition());
}

bool AllBelong(const XiHandleArray& list, const XiDbOptMatch& leaf) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (!XiDbOptBelongsTo(*list.AtAs<XiDbArrayPositionImp>(i), leaf))
            return false;
    }
    return true;
}

bool AllObjectsIn(const XiHandleArray& list, const XiHandleArray& in) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (!HasObject(in, list.At(i).Get()))
            return false;
    }
    return true;
}

// A's key lies within the join's left attributes (as objects). Without a
// key nothing says that a row of B meets at most one row of A.
bool KeyCovered(const XiDbOptMatch& a, const XiHandleArray& left) {
    const XiHandle<XiDbOptKeyPropImp>& key = XiDbOptBoundGroup(a)->LogicalPropRef()->Key();
    if (key.IsNull() || key->PartCount() == 0)
        return false;
    // Every part counts: with a key of two parts and only the first among the left attributes,
    // several rows of A could match one row of B.
    for (int32_t i = 0; i < key->PartCount(); ++i) {
        if (!HasObject(left, key->PartAt(i)->attribute.Get()))
            return false;
    }
    return true;
}

} // namespace

// ---- 13: aggregation through a join ----

XiDbOptRuleAggThruEqjoinImp::XiDbOptRuleAggThruEqjoinImp() {
    Define(13, 0, 2, XiDbOptNode(XiMake<XiDbOptAggregateOpImp>(), Join(Leaf(0), Leaf(1))),
           Join(Leaf(0), XiDbOptNode(XiMake<XiDbOptAggregateOpImp>(), Leaf(1))));
}

bool XiDbOptRuleAggThruEqjoinImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                          const XiDbOptContextImp&) const {
    const auto& aggregate = static_cast<const XiDbOptAggregateOpImp&>(*binding.Operator());
    const XiDbOptMatch joinExpr = binding.InputRef(0);
    const XiDbOptEqJoinOpImp& join = JoinOf(joinExpr);
    const XiDbOptMatch a = joinExpr.InputRef(0);
    const XiDbOptMatch b = joinExpr.InputRef(1);
    XiHandleArray grouping(10);
    GroupingOf(aggregate, grouping);
    // Grouping by B's join attributes gives all rows of a group the same join values, and A's
    // covered key gives them at most one partner, so the join keeps or drops a group whole. Three
    // B rows with join value 7 and one A row with key 7 count 3 on either side of the join.
    return join.JoinKind() == XiDbOptEqJoinOpImp::kInner && AllBelong(grouping, b) &&
           AllBelong(aggregate.Attributes(), b) && AllObjectsIn(join.RightAttributes(), grouping) &&
           KeyCovered(a, join.LeftAttributes());
}

bool XiDbOptRuleAggThruEqjoinImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                        XiDbOptSubstituteBuilder& b) const {
    const XiDbOptMatch joinExpr = binding.InputRef(0);
    const XiDbOptEqJoinOpImp& join = JoinOf(joinExpr);
    const auto grouped = b.Input(binding.Operator()->Copy(), b.Bound(joinExpr.InputRef(1)));
    // The kind can be written out as kInner because Accepts turns every other kind away.
    auto op =
        XiMake<XiDbOptEqJoinOpImp>(join.LeftAttributes(), join.RightAttributes(), XiDbOptEqJoinOpImp::kInner);
    b.Root(op, b.Bound(joinExpr.InputRef(0)), grouped);
    return true;
}

// ---- 14: split ----

XiDbOptRuleSelectSplitImp::XiDbOptRuleSelectSplitImp() {
    Define(14, kCombineMask, 3, Select(Leaf(0), And(Leaf(1), Leaf(2))),
           Select(Select(Leaf(0), Leaf(1)), Leaf(2)));
}

bool XiDbOptRuleSelectSplitImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                        const XiDbOptContextImp&) const {
    const XiDbOptOpImp& op = *binding.InputRef(1).Operator();
    // The class test comes first because the cast depends on it. The code test keeps other
    // comparisons whole: splitting a = 5 would make a and 5 two predicates.
    return op.IsKindOf(XiDbOptComparisonOpImp::StaticTypeId()) &&
           static_cast<const XiDbOptComparisonOpImp&>(op).Code() == kXiOptCodeAnd;
}

bool XiDbOptRuleSelectSplitImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                      XiDbOptSubstituteBuilder& b) const {
    const XiDbOptMatch conjunction = binding.InputRef(1);
    const auto inner =
        b.Input(XiMake<XiDbOptSelectOpImp>(), b.Bound(binding.InputRef(0)), b.Bound(conjunction.InputRef(0)));
    b.Root(XiMake<XiDbOptSelectOpImp>(), inner, b.Bound(conjunction.InputRef(1)));
    return true;
}

// ---- 15: combine ----

XiDbOptRuleSelectCombineImp::XiDbOptRuleSelectCombineImp() {
    Define(15, kSplitMask, 3, Select(Select(Leaf(0), Leaf(1)), Leaf(2)),
           Select(Leaf(0), And(Leaf(1), Leaf(2))));
}

bool XiDbOptRuleSelectCombineImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                        XiDbOptSubstituteBuilder& b) const {
    const XiDbOptMatch inner = binding.InputRef(0);
    const auto both = b.Input(XiMake<XiDbOptComparisonOpImp>(kXiOptCodeAnd), b.Bound(inner.InputRef(1)),
                              b.Bound(binding.InputRef(1)));
    b.Root(XiMake<XiDbOptSelectOpImp>(), b.Bound(inner.InputRef(0)), both);
    return true;
}

// ---- 16: commute ----

XiDbOptRuleSelectCommuteImp::XiDbOptRuleSelectCommuteImp() {
    // Mask 0 lets the rule fire on its own substitute. That swaps P1 and P2 back, which the memo
    // answers as a duplicate, so the swapping ends there.
    Define(16, 0, 3, Select(Select(Leaf(0), Leaf(1)), Leaf(2)), Select(Select(Leaf(0), Leaf(2)), Leaf(1)));
}

bool XiDbOptRuleSelectCommuteImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                        XiDbOptSubstituteBuilder& b) const {
    const XiDbOptMatch inner = binding.InputRef(0);
    const auto swapped =
        b.Input(XiMake<XiDbOptSelectOpImp>(), b.Bound(inner.InputRef(0)), b.Bound(binding.InputRef(1)));
    b.Root(XiMake<XiDbOptSelectOpImp>(), swapped, b.Bound(inner.InputRef(1)));
    return true;
}

// ---- 18: selection through a join ----

XiDbOptRuleSelectThruEqjoinImp::XiDbOptRuleSelectThruEqjoinImp() {
    Define(18, 0, 3, Select(Join(Leaf(0), Leaf(1)), Leaf(2)), Join(Select(Leaf(0), Leaf(2)), Leaf(1)));
}

bool XiDbOptRuleSelectThruEqjoinImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                             const XiDbOptContextImp&) const {
    const XiDbOptMatch joinExpr = binding.InputRef(0);
    // A right outer join keeps B's rows without a partner. If a B row's only partner in A fails P,
    // a selection above the join drops the joined row, but one below it would leave the B row
    // unmatched and bring it out padded with nulls.
    if (JoinOf(joinExpr).JoinKind() == XiDbOptEqJoinOpImp::kRightOuter)
        return false;
    XiDbOptGroupImp& a = *XiDbOptBoundGroup(joinExpr.InputRef(0));
    return XiDbOptBoundGroup(binding.InputRef(1))->FirstLogicalMultiExpr()->IsBoundBy(*a.LogicalPropRef());
}

bool XiDbOptRuleSelectThruEqjoinImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&,
                                           int32_t&, XiDbOptSubstituteBuilder& b) const {
    const XiDbOptMatch joinExpr = binding.InputRef(0);
    const XiDbOptEqJoinOpImp& join = JoinOf(joinExpr);
    // Unlike rule 13, the join's own kind is carried over, since Accepts refuses only the right
    // outer one.
    auto op = XiMake<XiDbOptEqJoinOpImp>(join.LeftAttributes(), join.RightAttributes(), join.JoinKind());
    const auto selected =
        b.Input(XiMake<XiDbOptSelectOpImp>(), b.Bound(joinExpr.InputRef(0)), b.Bound(binding.InputRef(1)));
    b.Root(op, selected, b.Bound(joinExpr.InputRef(1)));
    return true;
}
