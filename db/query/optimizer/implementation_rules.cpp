#include "db/query/optimizer/implementation_rules.h"

#include "db/core/key.h"
#include "db/core/table.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/physical_ops.h"

XiDbOptExpr XiDbOptPatternLeaf(int32_t number) {
    return XiMake<XiDbOptExprImp>(XiMake<XiDbOptLeafOpImp>(number));
}

XiDbOptExpr XiDbOptNode(const XiDbOptOp& op, const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

XiDbOptGroupImp* XiDbOptBoundGroup(const XiDbOptMatch& leaf) {
    return leaf.Group();
}

namespace {

using Leaf = decltype(&XiDbOptPatternLeaf);
constexpr Leaf L = &XiDbOptPatternLeaf;

template <class T> const T& OpOf(const XiDbOptMatch& e) {
    assert(e.Operator()->IsKindOf(T::StaticTypeId()));
    return static_cast<const T&>(*e.Operator());
}

// The index of the table at the position.
XiDbIndex IndexAt(const XiDbTableImp& table, int32_t position) {
    XiDbIndex index;
    table.GetIndex(index, position);
    return index;
}

// Whether some right attribute names the key column's field in the row.
bool IsCovered(const XiDbIndexFieldImp& part, const XiHandleArray& right, int32_t rowIndex) {
    for (int32_t i = 0; i < right.GetCount(); ++i) {
        const XiDbArrayPositionImp* a = right.AtAs<XiDbArrayPositionImp>(i);
        if (a->GetRowIndex() == rowIndex && a->GetColumnIndex() == part.GetFieldPosition())
            return true;
    }
    return false;
}

// Every key column of the index is covered (an index without columns is).
bool IsFullyCovered(const XiDbIndexImp& index, const XiHandleArray& right, int32_t rowIndex) {
    for (XiHandleArrayConstIterator it = index.GetFieldIterator(); it.IsValid(); it.Next()) {
        if (!IsCovered(*static_cast<const XiDbIndexFieldImp*>(it.Current().Get()), right, rowIndex))
            return false;
    }
    return true;
}

} // namespace

// ---- 0: Get to file scan ----

XiDbOptRuleGetToFileScanImp::XiDbOptRuleGetToFileScanImp() {
    Define(0, 0, 0, XiDbOptNode(XiMake<XiDbOptGetOpImp>()), XiDbOptNode(XiMake<XiDbOptFileScanOpImp>()));
}

bool XiDbOptRuleGetToFileScanImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&,
                                        int32_t& more, XiDbOptSubstituteBuilder& b) const {
    const auto& get = OpOf<XiDbOptGetOpImp>(binding);
    const int32_t n = get.Table()->GetIndexCount();
    // A scan follows an index; a table without one offers no scan.
    if (n == 0) {
        more = 0;
        return false;
    }
    const int32_t position = more;
    more = more + 1 >= n ? 0 : more + 1;
    b.Root(XiMake<XiDbOptFileScanOpImp>(get.Table(), get.RowIndex(), position));
    return true;
}

// ---- 1: Select to filter ----

XiDbOptRuleSelectToFilterImp::XiDbOptRuleSelectToFilterImp() {
    Define(1, 0, 2, XiDbOptNode(XiMake<XiDbOptSelectOpImp>(), L(0), L(1)),
           XiDbOptNode(XiMake<XiDbOptFilterOpImp>(), L(0), L(1)));
}

bool XiDbOptRuleSelectToFilterImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                         XiDbOptSubstituteBuilder& b) const {
    b.Root(XiMake<XiDbOptFilterOpImp>(), b.Bound(binding.InputRef(0)), b.Bound(binding.InputRef(1)));
    return true;
}

// ---- 2: Project to physical project ----

XiDbOptRuleToPhysicalProjectImp::XiDbOptRuleToPhysicalProjectImp() {
    Define(2, 0, 1, XiDbOptNode(XiMake<XiDbOptProjectOpImp>(), L(0)),
           XiDbOptNode(XiMake<XiDbOptPhysicalProjectOpImp>(), L(0)));
}

bool XiDbOptRuleToPhysicalProjectImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&,
                                            int32_t&, XiDbOptSubstituteBuilder& b) const {
    const auto& project = OpOf<XiDbOptProjectOpImp>(binding);
    b.Root(XiMake<XiDbOptPhysicalProjectOpImp>(project.Attributes()), b.Bound(binding.InputRef(0)));
    return true;
}

// ---- 3: join to loops index join ----

XiDbOptRuleEqToLoopsIndexImp::XiDbOptRuleEqToLoopsIndexImp() {
    Define(3, 0, 1, XiDbOptNode(XiMake<XiDbOptEqJoinOpImp>(), L(0), XiDbOptNode(XiMake<XiDbOptGetOpImp>())),
           XiDbOptNode(XiMake<XiDbOptLoopsIndexJoinOpImp>(), L(0)));
}

bool XiDbOptRuleEqToLoopsIndexImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                           const XiDbOptContextImp&) const {
    const auto& eq = OpOf<XiDbOptEqJoinOpImp>(binding);
    const auto& get = OpOf<XiDbOptGetOpImp>(binding.InputRef(1));
    if (eq.RightAttributes().GetCount() == 0 || eq.JoinKind() == XiDbOptEqJoinOpImp::kRightOuter)
        return false;
    for (int32_t i = 0; i < get.Table()->GetIndexCount(); ++i) {
        if (IsFullyCovered(*IndexAt(*get.Table(), i), eq.RightAttributes(), get.RowIndex()))
            return true;
    }
    return false;
}

bool XiDbOptRuleEqToLoopsIndexImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                         XiDbOptSubstituteBuilder& b) const {
    const auto& eq = OpOf<XiDbOptEqJoinOpImp>(binding);
    const auto& get = OpOf<XiDbOptGetOpImp>(binding.InputRef(1));
    // Only an index whose every column is bound can be probed with the outer
    // row's values; of those the longest narrows the lookup most.
    XiDbIndex best;
    for (int32_t i = 0; i < get.Table()->GetIndexCount(); ++i) {
        XiDbIndex index = IndexAt(*get.Table(), i);
        if (!IsFullyCovered(*index, eq.RightAttributes(), get.RowIndex()))
            continue;
        if (best.IsNull() || index->GetPartCount() > best->GetPartCount())
            best = index;
    }
    assert(best.IsSet() && "the condition found a covered index");
    auto join = XiMake<XiDbOptLoopsIndexJoinOpImp>(get.Table(), get.RowIndex(), best, eq.Pairs(),
                                                   eq.JoinKind() == XiDbOptEqJoinOpImp::kLeftOuter);
    // The inner Get is a bound subtree: the memo finds it in its own group.
    const auto outer = b.Bound(binding.InputRef(0));
    const auto inner = b.Bound(binding.InputRef(1));
    b.Root(join, outer, inner);
    return true;
}

// ---- 4: join to merge join ----

XiDbOptRuleEqToMergeImp::XiDbOptRuleEqToMergeImp() {
    Define(4, 0, 2, XiDbOptNode(XiMake<XiDbOptEqJoinOpImp>(), L(0), L(1)),
           XiDbOptNode(XiMake<XiDbOptMergeJoinOpImp>(), L(0), L(1)));
}

int32_t XiDbOptRuleEqToMergeImp::Promise(const XiDbOptOpImp& op, const XiDbOptContextImp&) const {
    if (!op.IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()))
        return 0;
    return static_cast<const XiDbOptEqJoinOpImp&>(op).LeftAttributes().GetCount() > 0 ? 4 : 0;
}

namespace {

// x is m's join with the inputs, the pairs' sides and the outer kinds
// exchanged.
bool IsMirror(const XiDbOptMultiExprImp& x, const XiDbOptEqJoinOpImp& join, const XiDbOptMultiExprImp& m) {
    // The inputs first: they tell most of the group's joins apart without
    // asking an operator.
    if (x.InputCount() != 2 || x.Input(0) != m.Input(1) || x.Input(1) != m.Input(0) ||
        x.OperatorClass() != join.ClassId())
        return false;
    const auto& other = static_cast<const XiDbOptEqJoinOpImp&>(*x.Operator());
    return other.JoinKind() == XiDbOptEqJoinOpImp::MirroredKind(join.JoinKind()) &&
           XiDbOptSameAttributes(other.LeftAttributes(), join.RightAttributes()) &&
           XiDbOptSameAttributes(other.RightAttributes(), join.LeftAttributes());
}

} // namespace

bool XiDbOptRuleEqToMergeImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp& m,
                                      const XiDbOptContextImp&) const {
    const auto& join = OpOf<XiDbOptEqJoinOpImp>(binding);
    const XiDbOptGroupImp* group = m.Group();
    if (!group || m.InputCount() != 2 || m.IsOwed(Index()))
        return true;
    const auto& logical = group->LogicalList();
    for (int32_t i = 0; i < logical.GetCount(); ++i) {
        XiDbOptMultiExprImp* x = logical.AtAs<XiDbOptMultiExprImp>(i);
        if (x == &m || !IsMirror(*x, join, m))
            continue;
        // The mirror made its merge (one that left it to m made m owed).
        if (!x->CanFire(Index()))
            return false;
        // The mirror's merge is still to come: left to the mirror, it is
        // costed later, within the tighter bound of the plans costed by
        // then. The mirror owes it: its application makes the merge even
        // once the search is done (without costing it), so the group never
        // ends with neither merge.
        if (!x->IsScheduled(Index()))
            return true;
        x->SetOwed(Index());
        return false;
    }
    return true;
}

bool XiDbOptRuleEqToMergeImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                    XiDbOptSubstituteBuilder& b) const {
    const auto& eq = OpOf<XiDbOptEqJoinOpImp>(binding);
    b.Root(XiMake<XiDbOptMergeJoinOpImp>(eq.Pairs(), eq.JoinKind()), b.Bound(binding.InputRef(0)),
           b.Bound(binding.InputRef(1)));
    return true;
}

// ---- 5: join to nested loops ----

XiDbOptRuleEqToLoopsImp::XiDbOptRuleEqToLoopsImp() {
    Define(5, 0, 2, XiDbOptNode(XiMake<XiDbOptEqJoinOpImp>(), L(0), L(1)),
           XiDbOptNode(XiMake<XiDbOptLoopsJoinOpImp>(), L(0), L(1)));
}

bool XiDbOptRuleEqToLoopsImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                    XiDbOptSubstituteBuilder& b) const {
    const auto& eq = OpOf<XiDbOptEqJoinOpImp>(binding);
    b.Root(XiMake<XiDbOptLoopsJoinOpImp>(eq.Pairs(), eq.JoinKind()), b.Bound(binding.InputRef(0)),
           b.Bound(binding.InputRef(1)));
    return true;
}

// ---- 6: sort ----

XiDbOptRuleSortImp::XiDbOptRuleSortImp() {
    Define(6, 0, 1, L(0), XiDbOptNode(XiMake<XiDbOptQSortOpImp>(), L(0)));
}

int32_t XiDbOptRuleSortImp::Promise(const XiDbOptOpImp&, const XiDbOptContextImp& context) const {
    return context.required->OrderKind() != XiDbOptPhysicalPropImp::kNoOrder ? 6 : 0;
}

bool XiDbOptRuleSortImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                               XiDbOptSubstituteBuilder& b) const {
    b.Root(XiMake<XiDbOptQSortOpImp>(), b.Bound(binding));
    return true;
}

// ---- 11: duplicate removal ----

XiDbOptRuleToHashDuplicatesImp::XiDbOptRuleToHashDuplicatesImp() {
    Define(11, 0, 1, XiDbOptNode(XiMake<XiDbOptRemoveDuplicatesOpImp>(), L(0)),
           XiDbOptNode(XiMake<XiDbOptHashDuplicatesOpImp>(), L(0)));
}

bool XiDbOptRuleToHashDuplicatesImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&,
                                           int32_t&, XiDbOptSubstituteBuilder& b) const {
    b.Root(XiMake<XiDbOptHashDuplicatesOpImp>(), b.Bound(binding.InputRef(0)));
    return true;
}

// ---- 12: aggregation to memory aggregate ----

XiDbOptRuleAlToHglImp::XiDbOptRuleAlToHglImp() {
    Define(12, 0, 1, XiDbOptNode(XiMake<XiDbOptAggregateOpImp>(), L(0)),
           XiDbOptNode(XiMake<XiDbOptMemoryAggregateOpImp>(), L(0)));
}

bool XiDbOptRuleAlToHglImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                  XiDbOptSubstituteBuilder& b) const {
    const auto& aggregate = OpOf<XiDbOptAggregateOpImp>(binding);
    auto op = XiMake<XiDbOptMemoryAggregateOpImp>(aggregate.GroupOrder(), aggregate.Aggregates());
    b.Root(op, b.Bound(binding.InputRef(0)));
    return true;
}

// ---- 17: selection to indexed filter ----

namespace {

// The plan index of the table's index narrowed by the whole predicate, or
// empty when the predicate does not make a usable range of it.
XiHandle<XiDbOptPlanIndexImp> Applicable(const XiDbTableImp& table, int32_t position,
                                         const XiDbOptGroupImp& predicate) {
    auto plan = XiMake<XiDbOptPlanIndexImp>(IndexAt(table, position));
    if (!predicate.FirstLogicalMultiExpr()->NarrowIndex(*plan) || !plan->IsUsable())
        return {};
    return plan;
}

} // namespace

XiDbOptRuleSelectToIndexedImp::XiDbOptRuleSelectToIndexedImp() {
    Define(17, 0, 1, XiDbOptNode(XiMake<XiDbOptSelectOpImp>(), XiDbOptNode(XiMake<XiDbOptGetOpImp>()), L(0)),
           XiDbOptNode(XiMake<XiDbOptIndexedFilterOpImp>()));
}

bool XiDbOptRuleSelectToIndexedImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                            const XiDbOptContextImp&) const {
    const auto& get = OpOf<XiDbOptGetOpImp>(binding.InputRef(0));
    const XiDbOptGroupImp& predicate = *XiDbOptBoundGroup(binding.InputRef(1));
    for (int32_t i = 0; i < get.Table()->GetIndexCount(); ++i) {
        if (Applicable(*get.Table(), i, predicate).IsSet())
            return true;
    }
    return false;
}

bool XiDbOptRuleSelectToIndexedImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&,
                                          int32_t&, XiDbOptSubstituteBuilder& b) const {
    const auto& get = OpOf<XiDbOptGetOpImp>(binding.InputRef(0));
    const XiDbOptGroupImp& predicate = *XiDbOptBoundGroup(binding.InputRef(1));
    XiHandle<XiDbOptPlanIndexImp> best;
    for (int32_t i = 0; i < get.Table()->GetIndexCount(); ++i) {
        XiHandle<XiDbOptPlanIndexImp> plan = Applicable(*get.Table(), i, predicate);
        if (plan.IsSet() && (best.IsNull() || plan->IsDeeperThan(*best)))
            best = plan;
    }
    if (best.IsNull())
        return false;
    b.Root(XiMake<XiDbOptIndexedFilterOpImp>(get.Table(), get.RowIndex(), best));
    return true;
}
