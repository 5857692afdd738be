#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/physical_ops.h"
#include "db/query/optimizer/task_blocks.h"
#include "db/query/optimizer/tasks.h"

namespace {

// Freed blocks are handed out again, the last freed first, and a block is
// never handed out twice while it is taken.
TEST(OptimizerTaskBlocks, ABlockIsTakenAgainOnlyOnceFreed) {
    XiDbOptTaskBlocks blocks;
    constexpr size_t kSize = 64;
    std::vector<void*> taken;
    for (int32_t i = 0; i < 8; ++i)
        taken.push_back(blocks.Take(kSize));
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), taken.size());
    // Give back every other block; the next takes come back in reverse.
    std::vector<void*> given;
    for (size_t i = 0; i < taken.size(); i += 2) {
        blocks.Give(taken[i]);
        given.push_back(taken[i]);
    }
    for (size_t i = given.size(); i-- > 0;)
        EXPECT_EQ(blocks.Take(kSize), given[i]) << "given back as number " << i;
    void* fresh = blocks.Take(kSize);
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).count(fresh), 0u) << "a new block once none waits";
    for (void* block : taken)
        blocks.Give(block);
    blocks.Give(fresh);
    // Blocks are never given back to the heap: free them here so that the
    // leak check stays quiet.
    for (size_t i = 0; i < taken.size() + 1; ++i)
        ::operator delete(blocks.Take(kSize));
}

// Tasks made and released in turns, the way a search makes them, each keep
// what they were made with while others come and go around them.
TEST(OptimizerTaskBlocks, TasksMadeWhileOthersAreFreedKeepTheirOwnState) {
    auto context = [] { return XiMake<XiDbOptContextImp>(XiDbOptNoOrder(), XiMake<XiDbOptCostImp>(1.0)); };
    struct Live {
        XiDbOptTask task;
        XiHandle<XiDbOptContextImp> context;
    };
    std::vector<Live> live;
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int32_t i = 0; i < 40; ++i) {
            Live entry{{}, context()};
            entry.task = XiDbOptTask(new XiDbOptTaskOptimizeGroupImp(entry.context, nullptr, 0.0, false));
            live.push_back(entry);
        }
        std::set<const void*> addresses;
        for (const Live& entry : live) {
            EXPECT_EQ(entry.task->Context().Get(), entry.context.Get());
            addresses.insert(entry.task.Get());
        }
        EXPECT_EQ(addresses.size(), live.size()) << "two live tasks share a block";
        // Release every third task, from the middle of the list outwards.
        std::vector<Live> kept;
        for (size_t i = 0; i < live.size(); ++i) {
            if (i % 3 != 1)
                kept.push_back(live[i]);
        }
        live.swap(kept);
    }
}

XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

XiHandle<XiDbOptPhysicalPropImp> AscendingOrder(std::vector<XiDbOptAttribute> attributes) {
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (const XiDbOptAttribute& a : attributes)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(a, false));
    return XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
}

// "(r,c)" per part of an order, "-" for none, "empty" for no property.
std::string Parts(const XiHandle<XiDbOptPhysicalPropImp>& p) {
    if (p.IsNull())
        return "empty";
    if (p->OrderKind() == XiDbOptPhysicalPropImp::kNoOrder)
        return "-";
    std::string text;
    for (int32_t i = 0; i < p->Key()->PartCount(); ++i) {
        const XiDbArrayPositionImp& a = *p->Key()->PartAt(i)->attribute;
        text += "(" + std::to_string(a.GetRowIndex()) + "," + std::to_string(a.GetColumnIndex()) + ")";
    }
    return text;
}

// Merge joins of every kind over one pair list (and over its exchanged
// twin) share what they ask of their inputs, but each still decides by its
// own kind which orders it can deliver, whichever join was asked first.
TEST(OptimizerSearchSteps, MergeJoinsOverSharedPairsAskTheirOwnSides) {
    XiHandleArray left(10);
    XiHandleArray right(10);
    left.Append(Attr(0, 1));
    right.Append(Attr(1, 0));
    auto pairs = XiMake<XiDbOptJoinPairsImp>(left, right);
    auto input = XiMake<XiDbOptLogicalPropImp>(10.0, 0.0);
    const auto onLeft = AscendingOrder({Attr(0, 1)});
    const auto onRight = AscendingOrder({Attr(1, 0)});
    struct Case {
        const char* name;
        bool swapped; // over the exchanged twin of the pairs
        int32_t kind; // 0 left outer, 1 right outer, 2 inner
        const XiHandle<XiDbOptPhysicalPropImp>* required;
        int32_t input;
        bool possible;
        const char* asked;
    } cases[] = {
        {"right outer, order on the right list", false, 1, &onRight, 0, true, "(0,1)"},
        {"left outer, the same order after it", false, 0, &onRight, 0, false, "empty"},
        {"left outer, order on the left list", false, 0, &onLeft, 1, true, "(1,0)"},
        {"right outer, the same order after it", false, 1, &onLeft, 1, false, "empty"},
        {"inner, no order, input 0", false, 2, &XiDbOptNoOrder(), 0, true, "(0,1)"},
        {"inner, no order, input 1", false, 2, &XiDbOptNoOrder(), 1, true, "(1,0)"},
        {"exchanged, no order, input 0", true, 2, &XiDbOptNoOrder(), 0, true, "(1,0)"},
        {"exchanged, left outer, order on its left list", true, 0, &onRight, 1, true, "(0,1)"},
        {"exchanged, left outer, order on its right list", true, 0, &onLeft, 0, false, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptMergeJoinOpImp merge(c.swapped ? pairs->Swapped() : pairs, c.kind);
        bool possible = !c.possible;
        XiHandle<XiDbOptPhysicalPropImp> asked =
            merge.InputRequirement(**c.required, *input, c.input, possible);
        EXPECT_EQ(possible, c.possible);
        EXPECT_EQ(Parts(asked), c.asked);
    }
    // Two joins over the same pairs ask with one object, which lets the
    // input group find its winner without comparing orders.
    XiDbOptMergeJoinOpImp a(pairs, 2);
    XiDbOptMergeJoinOpImp b(pairs, 0);
    bool possible = false;
    EXPECT_EQ(a.InputRequirement(*XiDbOptNoOrder(), *input, 1, possible).Get(),
              b.InputRequirement(*XiDbOptNoOrder(), *input, 1, possible).Get());
}

// A group's winner is the one recorded for an equal order, asked with the
// very object or with an equal one, never one for a longer, shorter or
// differently directed order.
TEST(OptimizerSearchSteps, AWinnerIsFoundByItsOrderWhateverObjectAsks) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup made;
    (void)space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(1))), made);
    ASSERT_TRUE(made.IsSet());
    XiDbOptGroupImp* group = made.Get();
    auto a = AscendingOrder({Attr(0, 0)});
    auto ab = AscendingOrder({Attr(0, 0), Attr(0, 1)});
    auto descending = XiMake<XiDbOptKeyPropImp>();
    descending->AppendPart(XiMake<XiDbOptKeyAttrImp>(Attr(0, 0), true));
    auto aDown = XiMake<XiDbOptPhysicalPropImp>(descending, XiDbOptPhysicalPropImp::kOrdered);
    // Winners need no plan to be found: a search records its bound so.
    group->SetWinner(XiMake<XiDbOptWinnerImp>(XiDbOptMultiExpr(), ab, XiMake<XiDbOptCostImp>(2.0), false));
    group->SetWinner(
        XiMake<XiDbOptWinnerImp>(XiDbOptMultiExpr(), XiDbOptNoOrder(), XiMake<XiDbOptCostImp>(1.0), false));
    group->SetWinner(XiMake<XiDbOptWinnerImp>(XiDbOptMultiExpr(), a, XiMake<XiDbOptCostImp>(3.0), false));
    struct Case {
        const char* name;
        XiHandle<XiDbOptPhysicalPropImp> asked;
        double cost; // 0: no winner
    } cases[] = {
        {"the recorded object (a)", a, 3.0},
        {"an equal (a)", AscendingOrder({Attr(0, 0)}), 3.0},
        {"the recorded object (a, b)", ab, 2.0},
        {"an equal (a, b)", AscendingOrder({Attr(0, 0), Attr(0, 1)}), 2.0},
        {"no order, another object", XiMake<XiDbOptPhysicalPropImp>(), 1.0},
        {"(b) alone", AscendingOrder({Attr(0, 1)}), 0.0},
        {"(a, b, c)", AscendingOrder({Attr(0, 0), Attr(0, 1), Attr(0, 2)}), 0.0},
        {"(a) descending", aDown, 0.0},
        {"an order with no parts", XiMake<XiDbOptPhysicalPropImp>(XiMake<XiDbOptKeyPropImp>(), 2), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiDbOptWinnerImp* winner = group->FindWinner(*c.asked);
        if (c.cost == 0.0) {
            EXPECT_EQ(winner, nullptr);
            continue;
        }
        ASSERT_NE(winner, nullptr);
        EXPECT_EQ(winner->cost->value, c.cost);
    }
    EXPECT_EQ(group->Winners().GetCount(), 3);
}

// A search's bound for an order is recorded as a winner without a plan that
// is not done, whatever the group held for the order before; other orders'
// winners stay as they were.
TEST(OptimizerSearchSteps, ASearchBoundLeavesOneOpenWinnerForItsOrder) {
    struct Case {
        const char* name;
        bool before;     // a winner for the order is recorded first
        bool withPlan;   // ... with a plan
        bool beforeDone; // ... and done
    } cases[] = {
        {"no winner for the order yet", false, false, false},
        {"an earlier bound, open", true, false, false},
        {"an earlier bound, done", true, false, true},
        {"a plan, done", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup group;
        (void)space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(1))), group);
        XiDbOptGroup into = group;
        XiDbOptMultiExpr plan = space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptFilterOpImp>()), into);
        ASSERT_TRUE(plan.IsSet());
        const auto order = AscendingOrder({Attr(0, 0)});
        const auto other = AscendingOrder({Attr(0, 1)});
        group->SetWinner(XiMake<XiDbOptWinnerImp>(plan, other, XiMake<XiDbOptCostImp>(7.0), true));
        if (c.before)
            group->SetWinner(XiMake<XiDbOptWinnerImp>(c.withPlan ? plan : XiDbOptMultiExpr(), order,
                                                      XiMake<XiDbOptCostImp>(2.0), c.beforeDone));
        const auto bound = XiMake<XiDbOptCostImp>(5.0);
        group->SetSearchBound(AscendingOrder({Attr(0, 0)}), bound);
        EXPECT_EQ(group->Winners().GetCount(), 2);
        const XiDbOptWinnerImp* winner = group->FindWinner(*order);
        ASSERT_NE(winner, nullptr);
        EXPECT_TRUE(winner->plan.IsNull());
        EXPECT_EQ(winner->cost.Get(), bound.Get());
        EXPECT_FALSE(winner->done);
        const XiDbOptWinnerImp* kept = group->FindWinner(*other);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->plan.IsSet());
        EXPECT_EQ(kept->cost->value, 7.0);
        EXPECT_TRUE(kept->done);
    }
}

// An operator that only answers LocalCost, reading its inputs' rows in
// input order; with no inputs it has no cost of its own.
class RowsCostOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(RowsCostOpImp, XiDbOptPhysicalOpImp)

public:
    RowsCostOpImp() : XiDbOptPhysicalOpImp(2) {}
    uint32_t Hash() const override { return 5; }
    XiDbOptOp Copy() const override { return XiMake<RowsCostOpImp>(); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp& own,
                                       const XiHandleArray& inputs) const override {
        if (inputs.GetCount() == 0)
            return {};
        double rows = own.Cardinality();
        for (int32_t i = 0; i < inputs.GetCount(); ++i)
            rows = 10.0 * rows + inputs.AtAs<XiDbOptLogicalPropImp>(i)->Cardinality();
        return XiMake<XiDbOptCostImp>(rows, true);
    }
    void DumpLine(int32_t) const override {}
};

// The plain numbers the search costs with are what LocalCost answers, also
// for an operator that answers nothing else: its inputs in order, its flag,
// and no cost when it has none.
TEST(OptimizerSearchSteps, ALocalCostValueIsWhatLocalCostAnswers) {
    const auto own = XiMake<XiDbOptLogicalPropImp>(1.0, 0.0);
    const auto first = XiMake<XiDbOptLogicalPropImp>(2.0, 0.0);
    const auto second = XiMake<XiDbOptLogicalPropImp>(3.0, 0.0);
    const XiDbOptLogicalPropImp* inputs[] = {first.Get(), second.Get()};
    const RowsCostOpImp op;
    XiDbOptLocalCost local{-5.0, false};
    ASSERT_TRUE(op.LocalCostValue(*own, inputs, 2, local));
    EXPECT_EQ(local.value, 123.0) << "own rows, then input 0, then input 1";
    EXPECT_TRUE(local.multiplyInputs);
    EXPECT_FALSE(op.LocalCostValue(*own, inputs, 0, local));

    // The system's operators answer both ways alike, the flag included.
    XiHandleArray list(10);
    list.Append(first);
    list.Append(second);
    XiHandleArray left(10);
    XiHandleArray right(10);
    left.Append(Attr(0, 1));
    right.Append(Attr(1, 0));
    const XiDbOptOp ops[] = {XiMake<XiDbOptLoopsJoinOpImp>(left, right, 2),
                             XiMake<XiDbOptMergeJoinOpImp>(left, right, 2), XiMake<XiDbOptFilterOpImp>()};
    for (const XiDbOptOp& o : ops) {
        SCOPED_TRACE(o->ClassId().value);
        XiHandle<XiDbOptCostImp> cost = o->LocalCost(*own, list);
        ASSERT_TRUE(cost.IsSet());
        ASSERT_TRUE(o->LocalCostValue(*own, inputs, 2, local));
        EXPECT_EQ(local.value, cost->value);
        EXPECT_EQ(local.multiplyInputs, cost->multiplyInputs != 0);
    }
}

// No order, counted while it lives.
class CountedNoOrderImp : public XiDbOptPhysicalPropImp {
public:
    CountedNoOrderImp() { ++live; }
    ~CountedNoOrderImp() override { --live; }
    static int32_t live;
};
int32_t CountedNoOrderImp::live = 0;

// A physical operator over one input that answers only InputRequirement,
// with an object of its own at every call, which nothing else holds.
class FreshRequirementOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(FreshRequirementOpImp, XiDbOptPhysicalOpImp)

public:
    FreshRequirementOpImp() : XiDbOptPhysicalOpImp(1) {}
    uint32_t Hash() const override { return 19; }
    XiDbOptOp Copy() const override { return XiMake<FreshRequirementOpImp>(); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const override {
        return XiMake<XiDbOptCostImp>(1.0);
    }
    XiHandle<XiDbOptPhysicalPropImp> InputRequirement(const XiDbOptPhysicalPropImp&,
                                                      const XiDbOptLogicalPropImp&, int32_t,
                                                      bool& possible) const override {
        possible = true;
        return XiHandle<XiDbOptPhysicalPropImp>(new CountedNoOrderImp());
    }
    void DumpLine(int32_t) const override {}
};

// A relation of ten rows with no table behind it, and its scan.
class TenRowsOpImp : public XiDbOptLogicalOpImp {
    XI_TYPE_KIND(TenRowsOpImp, XiDbOptLogicalOpImp)

public:
    TenRowsOpImp() : XiDbOptLogicalOpImp(0) {}
    uint32_t Hash() const override { return 23; }
    XiDbOptOp Copy() const override { return XiMake<TenRowsOpImp>(); }
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray&) const override {
        return XiMake<XiDbOptLogicalPropImp>(10.0, 0.0);
    }
    void DumpLine(int32_t) const override {}
};

class TenRowsScanOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(TenRowsScanOpImp, XiDbOptPhysicalOpImp)

public:
    TenRowsScanOpImp() : XiDbOptPhysicalOpImp(0) {}
    uint32_t Hash() const override { return 29; }
    XiDbOptOp Copy() const override { return XiMake<TenRowsScanOpImp>(); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const override {
        return XiMake<XiDbOptCostImp>(2.0);
    }
    void DumpLine(int32_t) const override {}
};

XiDbOptExpr Expr(const XiDbOptOp& op, const XiDbOptExpr& input = {}) {
    return XiMake<XiDbOptExprImp>(op, input);
}

// Implements the projection by the operator above, and the relation by its
// scan.
class ProjectToFreshRuleImp : public XiDbOptRuleImp {
public:
    ProjectToFreshRuleImp() {
        Define(0, 0, 1, Expr(XiMake<XiDbOptProjectOpImp>(), Expr(XiMake<XiDbOptLeafOpImp>(0))),
               Expr(XiMake<FreshRequirementOpImp>(), Expr(XiMake<XiDbOptLeafOpImp>(0))));
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp&,
                           int32_t&) const override {
        return Expr(XiMake<FreshRequirementOpImp>(), binding.Input(0));
    }
};

class TenRowsToScanRuleImp : public XiDbOptRuleImp {
public:
    TenRowsToScanRuleImp() {
        Define(1, 0, 0, Expr(XiMake<TenRowsOpImp>()), Expr(XiMake<TenRowsScanOpImp>()));
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp&, const XiDbOptPhysicalPropImp&, int32_t&) const override {
        return Expr(XiMake<TenRowsScanOpImp>());
    }
};

// The search holds what such an operator asks of an input for as long as it
// costs the plan, searches the input for it (no order, however made), and
// lets go of it once the search and the memo are gone.
TEST(OptimizerSearchSteps, ARequirementMadeAtEveryCallLivesUntilTheSearchEnds) {
    XiHandleArray rules(10);
    rules.Append(XiMake<ProjectToFreshRuleImp>());
    rules.Append(XiMake<TenRowsToScanRuleImp>());
    XiDbOptRuleSetImp::Instance()->ReplaceRulesForTest(rules);
    XiDbOptSetEpsilonZeroForTest(true);
    {
        XiDbOptSearchSpaceImp space;
        XiHandleArray none(10);
        (void)space.CopyIn(*Expr(XiMake<XiDbOptProjectOpImp>(none), Expr(XiMake<TenRowsOpImp>())),
                           space.RootGroup());
        space.Optimize(XiDbOptNoOrder());
        XiHandle<XiDbOptWinnerImp> winner = space.RootGroup()->GetWinner(*XiDbOptNoOrder());
        ASSERT_TRUE(winner.IsSet());
        ASSERT_TRUE(winner->plan.IsSet());
        EXPECT_TRUE(winner->plan->Operator()->IsKindOf(FreshRequirementOpImp::StaticTypeId()));
        EXPECT_DOUBLE_EQ(winner->cost->value, 1.0 + 2.0);
    }
    EXPECT_EQ(CountedNoOrderImp::live, 0) << "every requirement let go once the search and its memo are gone";
    XiDbOptRuleSetImp::Instance()->RestoreRulesForTest();
    XiDbOptSetEpsilonZeroForTest(false);
}

// A recorded plan answers for its order from then on, in the one record the
// group keeps for that order (an equal order asked by another object finds
// it too); a first plan for another order adds its own record.
TEST(OptimizerSearchSteps, ARecordedPlanTakesItsOrdersRecord) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup group;
    (void)space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(1))), group);
    XiDbOptGroup into = group;
    XiDbOptMultiExpr plan = space.CopyIn(*XiMake<XiDbOptExprImp>(XiMake<XiDbOptFilterOpImp>()), into);
    ASSERT_TRUE(plan.IsSet());
    const auto order = AscendingOrder({Attr(0, 0)});
    group->SetSearchBound(order, XiMake<XiDbOptCostImp>(5.0));
    const XiDbOptWinnerImp* open = group->FindWinner(*order);
    ASSERT_NE(open, nullptr);
    struct Step {
        const char* name;
        XiHandle<XiDbOptPhysicalPropImp> order;
        double cost;
        bool done;
        int32_t records;
    } steps[] = {
        {"a plan within the bound", AscendingOrder({Attr(0, 0)}), 3.0, false, 1},
        {"a cheaper one, done", order, 2.0, true, 1},
        {"no order", XiDbOptNoOrder(), 4.0, true, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        group->RecordWinner(plan, step.order, XiMake<XiDbOptCostImp>(step.cost), step.done);
        EXPECT_EQ(group->Winners().GetCount(), step.records);
        const XiDbOptWinnerImp* winner = group->FindWinner(*step.order);
        ASSERT_NE(winner, nullptr);
        EXPECT_EQ(winner->plan.Get(), plan.Get());
        EXPECT_EQ(winner->cost->value, step.cost);
        EXPECT_EQ(winner->done != 0, step.done);
    }
    EXPECT_EQ(group->FindWinner(*order), open) << "the order's record is the one its search opened";
    EXPECT_EQ(group->FindWinner(*order)->cost->value, 2.0);
}

} // namespace
