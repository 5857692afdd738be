#include "db/query/optimizer/join_rules.h"

#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/logical_ops.h"

bool XiDbOptBelongsTo(const XiDbArrayPositionImp& attribute, const XiDbOptMatch& leaf) {
    return XiDbOptBoundGroup(leaf)->LogicalPropRef()->ContainsAttribute(attribute);
}

namespace {

constexpr uint32_t kJoinRulesMask = 0x780; // rules 7, 8, 9, 10
constexpr uint32_t kAssociateMask = 0x700; // rules 8, 9, 10

XiDbOptExpr Leaf(int32_t number) {
    return XiDbOptPatternLeaf(number);
}

XiDbOptExpr Join(const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return XiDbOptNode(XiMake<XiDbOptEqJoinOpImp>(), a, b);
}

const XiDbOptEqJoinOpImp& JoinOf(const XiDbOptMatch& e) {
    assert(e.Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()));
    return static_cast<const XiDbOptEqJoinOpImp&>(*e.Operator());
}

const XiDbArrayPositionImp& At(const XiHandleArray& list, int32_t i) {
    return *list.AtAs<XiDbArrayPositionImp>(i);
}

// Pair lists of a join being built, straight into the pairs the join then
// shares; nothing changes them once Make has handed them on.
struct Pairs {
    XiDbOptJoinPairs pairs = XiMake<XiDbOptJoinPairsImp>();
    XiHandleArray& left = pairs->left;
    XiHandleArray& right = pairs->right;

    void Add(const XiHandleArray& l, const XiHandleArray& r, int32_t i) {
        left.Append(l.At(i));
        right.Append(r.At(i));
    }
    void AddAll(const XiDbOptEqJoinOpImp& join) {
        XiDbOptAppendAll(join.LeftAttributes(), left);
        XiDbOptAppendAll(join.RightAttributes(), right);
    }
    XiDbOptOp Make(int32_t kind) const { return XiMake<XiDbOptEqJoinOpImp>(pairs, kind); }
};

// The pairs of the two joins an association makes: the top join's pairs
// whose attribute in `side` lies in b's group move to the new lower join,
// the others join the low join's pairs on the new upper one, each list in
// the top join's order. Joins of a chain are linked by a single pair, which
// then always moves: the new joins share the old joins' pairs instead of
// copying them, as nothing changes pairs once a join holds them.
void SplitPairs(const XiDbOptEqJoinOpImp& top, const XiDbOptEqJoinOpImp& low, const XiHandleArray& side,
                const XiDbOptMatch& b, XiDbOptJoinPairs& rest, XiDbOptJoinPairs& moved) {
    bool allMove = true;
    for (int32_t i = 0; i < side.GetCount() && allMove; ++i)
        allMove = XiDbOptBelongsTo(At(side, i), b);
    if (allMove) {
        rest = low.Pairs();
        moved = top.Pairs();
        return;
    }
    Pairs kept, taken;
    kept.AddAll(low);
    for (int32_t i = 0; i < side.GetCount(); ++i) {
        const bool onB = XiDbOptBelongsTo(At(side, i), b);
        (onB ? taken : kept).Add(top.LeftAttributes(), top.RightAttributes(), i);
    }
    rest = kept.pairs;
    moved = taken.pairs;
}

// Some attribute of the list belongs to the leaf's group.
bool AnyBelongs(const XiHandleArray& list, const XiDbOptMatch& leaf) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (XiDbOptBelongsTo(At(list, i), leaf))
            return true;
    }
    return false;
}

} // namespace

// ---- 7: commute ----

XiDbOptRuleEqjoinCommuteImp::XiDbOptRuleEqjoinCommuteImp() {
    Define(7, kJoinRulesMask, 2, Join(Leaf(0), Leaf(1)), Join(Leaf(1), Leaf(0)));
}

namespace {

// The join with its inputs exchanged: the pairs swap sides, and so do the
// outer kinds.
XiDbOptOp Commuted(const XiDbOptEqJoinOpImp& join) {
    return XiMake<XiDbOptEqJoinOpImp>(join.Pairs()->Swapped(),
                                      XiDbOptEqJoinOpImp::MirroredKind(join.JoinKind()));
}

} // namespace

bool XiDbOptRuleEqjoinCommuteImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                        XiDbOptSubstituteBuilder& b) const {
    b.Root(Commuted(JoinOf(binding)), b.Bound(binding.InputRef(1)), b.Bound(binding.InputRef(0)));
    return true;
}

// ---- 8: left to right ----

XiDbOptRuleEqjoinLtoRImp::XiDbOptRuleEqjoinLtoRImp() {
    Define(8, kAssociateMask, 3, Join(Join(Leaf(0), Leaf(1)), Leaf(2)),
           Join(Leaf(0), Join(Leaf(1), Leaf(2))));
}

bool XiDbOptRuleEqjoinLtoRImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                       const XiDbOptContextImp&) const {
    return AnyBelongs(JoinOf(binding).LeftAttributes(), binding.InputRef(0).InputRef(1));
}

bool XiDbOptRuleEqjoinLtoRImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                     XiDbOptSubstituteBuilder& b) const {
    const XiDbOptEqJoinOpImp& top = JoinOf(binding);
    const XiDbOptMatch lowExpr = binding.InputRef(0);
    const XiDbOptEqJoinOpImp& low = JoinOf(lowExpr);
    XiDbOptJoinPairs rest, moved;
    SplitPairs(top, low, top.LeftAttributes(), lowExpr.InputRef(1), rest, moved);
    const auto lower = b.Input(XiMake<XiDbOptEqJoinOpImp>(moved, top.JoinKind()),
                               b.Bound(lowExpr.InputRef(1)), b.Bound(binding.InputRef(1)));
    b.Root(XiMake<XiDbOptEqJoinOpImp>(rest, low.JoinKind()), b.Bound(lowExpr.InputRef(0)), lower);
    return true;
}

// ---- 9: right to left ----

XiDbOptRuleEqjoinRtoLImp::XiDbOptRuleEqjoinRtoLImp() {
    Define(9, kAssociateMask, 3, Join(Leaf(0), Join(Leaf(1), Leaf(2))),
           Join(Join(Leaf(0), Leaf(1)), Leaf(2)));
}

bool XiDbOptRuleEqjoinRtoLImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                       const XiDbOptContextImp&) const {
    return AnyBelongs(JoinOf(binding).RightAttributes(), binding.InputRef(1).InputRef(0));
}

bool XiDbOptRuleEqjoinRtoLImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                     XiDbOptSubstituteBuilder& b) const {
    const XiDbOptEqJoinOpImp& top = JoinOf(binding);
    const XiDbOptMatch lowExpr = binding.InputRef(1);
    const XiDbOptEqJoinOpImp& low = JoinOf(lowExpr);
    XiDbOptJoinPairs rest, moved;
    SplitPairs(top, low, top.RightAttributes(), lowExpr.InputRef(0), rest, moved);
    const auto lower = b.Input(XiMake<XiDbOptEqJoinOpImp>(moved, top.JoinKind()),
                               b.Bound(binding.InputRef(0)), b.Bound(lowExpr.InputRef(0)));
    b.Root(XiMake<XiDbOptEqJoinOpImp>(rest, low.JoinKind()), lower, b.Bound(lowExpr.InputRef(1)));
    return true;
}

// ---- 10: exchange ----

XiDbOptRuleExchangeImp::XiDbOptRuleExchangeImp() {
    Define(10, kJoinRulesMask, 4, Join(Join(Leaf(0), Leaf(1)), Join(Leaf(2), Leaf(3))),
           Join(Join(Leaf(0), Leaf(2)), Join(Leaf(1), Leaf(3))));
}

namespace {

// Which of the top join's pairs link A with C (1), B with D (2), or neither (0).
int32_t ExchangeKind(const XiDbOptMatch& binding, int32_t i) {
    const XiDbOptEqJoinOpImp& top = JoinOf(binding);
    const XiDbOptMatch ab = binding.InputRef(0);
    const XiDbOptMatch cd = binding.InputRef(1);
    const XiDbArrayPositionImp& l = At(top.LeftAttributes(), i);
    const XiDbArrayPositionImp& r = At(top.RightAttributes(), i);
    if (XiDbOptBelongsTo(l, ab.InputRef(0)) && XiDbOptBelongsTo(r, cd.InputRef(0)))
        return 1;
    if (XiDbOptBelongsTo(l, ab.InputRef(1)) && XiDbOptBelongsTo(r, cd.InputRef(1)))
        return 2;
    return 0;
}

} // namespace

bool XiDbOptRuleExchangeImp::Accepts(const XiDbOptMatch& binding, const XiDbOptMultiExprImp&,
                                     const XiDbOptContextImp&) const {
    const XiDbOptEqJoinOpImp& top = JoinOf(binding);
    if (top.JoinKind() != XiDbOptEqJoinOpImp::kInner ||
        JoinOf(binding.InputRef(0)).JoinKind() != XiDbOptEqJoinOpImp::kInner ||
        JoinOf(binding.InputRef(1)).JoinKind() != XiDbOptEqJoinOpImp::kInner)
        return false;
    bool ac = false, bd = false;
    for (int32_t i = 0; i < top.LeftAttributes().GetCount() && i < top.RightAttributes().GetCount(); ++i) {
        const int32_t kind = ExchangeKind(binding, i);
        ac = ac || kind == 1;
        bd = bd || kind == 2;
        if (ac && bd)
            return true;
    }
    return false;
}

bool XiDbOptRuleExchangeImp::Build(const XiDbOptMatch& binding, const XiDbOptPhysicalPropImp&, int32_t&,
                                   XiDbOptSubstituteBuilder& b) const {
    const XiDbOptEqJoinOpImp& top = JoinOf(binding);
    const XiDbOptMatch ab = binding.InputRef(0);
    const XiDbOptMatch cd = binding.InputRef(1);
    Pairs outer, ac, bd;
    XiDbOptAppendAll(JoinOf(ab).LeftAttributes(), outer.left);
    XiDbOptAppendAll(JoinOf(cd).LeftAttributes(), outer.left);
    XiDbOptAppendAll(JoinOf(ab).RightAttributes(), outer.right);
    XiDbOptAppendAll(JoinOf(cd).RightAttributes(), outer.right);
    for (int32_t i = 0; i < top.LeftAttributes().GetCount() && i < top.RightAttributes().GetCount(); ++i) {
        const int32_t kind = ExchangeKind(binding, i);
        if (kind == 1) {
            ac.Add(top.LeftAttributes(), top.RightAttributes(), i);
        } else if (kind == 2) {
            bd.Add(top.LeftAttributes(), top.RightAttributes(), i);
        } else if (XiDbOptBelongsTo(At(top.LeftAttributes(), i), ab.InputRef(1))) {
            // A B-C pair: B now lies in the right input, C in the left one.
            outer.Add(top.RightAttributes(), top.LeftAttributes(), i);
        } else {
            outer.Add(top.LeftAttributes(), top.RightAttributes(), i);
        }
    }
    const int32_t inner = XiDbOptEqJoinOpImp::kInner;
    const auto acJoin = b.Input(ac.Make(inner), b.Bound(ab.InputRef(0)), b.Bound(cd.InputRef(0)));
    const auto bdJoin = b.Input(bd.Make(inner), b.Bound(ab.InputRef(1)), b.Bound(cd.InputRef(1)));
    b.Root(outer.Make(inner), acJoin, bdJoin);
    return true;
}
