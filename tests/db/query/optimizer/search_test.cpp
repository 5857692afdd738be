/*
 * Tests the optimizer's search on tiny made-up relations, scans and rules whose costs are chosen
 * so that an expected plan can be worked out by hand. A typical test installs its own rules,
 * copies an expression into the root group of a fresh search space, runs Optimize, and then reads
 * the group's winner or winning plan. Other tests drive a binding or a rule's task scheduling
 * directly, without running a search. The rule set, the epsilon switch, the task stack and its
 * observer are shared by the whole process, so the fixture's TearDown puts back the rules, the
 * switch and the observer, and tests must not run side by side in one process. Operators carry
 * tags so that assertions can tell which expression or substitute they look at.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "db/query/optimizer/binding.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/rule.h"
#include "db/query/optimizer/tasks.h"

namespace {

// A relation of a given size and tag, with no table behind it.
class RelationOpImp : public XiDbOptLogicalOpImp {
    XI_TYPE_KIND(RelationOpImp, XiDbOptLogicalOpImp)

public:
    RelationOpImp(double rows, int32_t tag) : XiDbOptLogicalOpImp(0), rows(rows), tag(tag) {}
    // Hashes the tag alone, in step with Equals, so equal relations hash alike. Rows count in
    // neither: two relations with one tag and different sizes are the same expression to the memo.
    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(tag), 7); }
    XiDbOptOp Copy() const override { return XiMake<RelationOpImp>(rows, tag); }
    bool Equals(const XiDbOptOpImp& other) const override {
        // The cast relies on the base comparison, which runs first, to have turned away operators
        // of another class.
        return XiDbOptOpImp::Equals(other) && static_cast<const RelationOpImp&>(other).tag == tag;
    }
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray&) const override {
        return XiMake<XiDbOptLogicalPropImp>(rows, 0.0);
    }
    // The cost is the group's cardinality, so a relation of 10 rows costs 10. That figure serves
    // as the search's estimate, from which the epsilon of the early stop is taken.
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp& own,
                                       const XiHandleArray&) const override {
        return XiMake<XiDbOptCostImp>(own.Cardinality());
    }
    void DumpLine(int32_t) const override {}

    double rows;
    // The identity of the relation; RetagRuleImp makes a new logical expression by changing only
    // this.
    int32_t tag;
};

// A physical scan with a fixed cost, told apart by its tag.
class ScanOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(ScanOpImp, XiDbOptPhysicalOpImp)

public:
    ScanOpImp(double cost, int32_t tag) : XiDbOptPhysicalOpImp(0), cost(cost), tag(tag) {}
    // One constant for all scans is enough, since equal operators must hash alike but different
    // ones may collide.
    uint32_t Hash() const override { return 11; }
    XiDbOptOp Copy() const override { return XiMake<ScanOpImp>(cost, tag); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const override {
        return XiMake<XiDbOptCostImp>(cost);
    }
    void DumpLine(int32_t) const override {}

    double cost;
    // The position in ScanRuleImp's cost list, which tells a test which substitute won even when
    // the costs are equal.
    int32_t tag;
};

// Inputs left out stay null handles, so the same helper builds expressions with zero, one or two
// inputs.
XiDbOptExpr E(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

XiDbOptExpr Relation(double rows, int32_t tag) {
    return E(XiMake<RelationOpImp>(rows, tag));
}

// Implements a relation by scans: one per listed cost, through the more
// counter; the promise is given.
class ScanRuleImp : public XiDbOptRuleImp {
public:
    // The cost list must not be empty, because Substitute reads its first entry before it looks at
    // the size.
    ScanRuleImp(int32_t index, std::vector<double> costs, int32_t promise = 3)
        : costs_(std::move(costs)), promise_(promise) {
        // The zeros in the pattern are placeholders: a pattern's relation matches by class, so it
        // also binds relations with other tags and sizes.
        Define(index, 0, 0, Relation(0, 0), E(XiMake<ScanOpImp>(0, 0)));
    }
    // The given promise holds for relations only; other operators get the base rule's answer.
    // RulesAreAppliedInOrderOfPromise counts on the default of 3.
    int32_t Promise(const XiDbOptOpImp& op, const XiDbOptContextImp& c) const override {
        return op.IsKindOf(RelationOpImp::StaticTypeId()) ? promise_ : XiDbOptRuleImp::Promise(op, c);
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp&, const XiDbOptPhysicalPropImp&,
                           int32_t& more) const override {
        // The counter is both the position to make now and the signal to call again. With costs
        // {0.5, 1.0}, a call with 0 makes scan 0 at 0.5 and leaves 1, then a call with 1 makes
        // scan 1 at 1.0 and leaves 0, which ends the round.
        const int32_t i = more;
        more = i + 1 < static_cast<int32_t>(costs_.size()) ? i + 1 : 0;
        return E(XiMake<ScanOpImp>(costs_[i], i));
    }

private:
    std::vector<double> costs_;
    int32_t promise_;
};

// Turns a relation into one with the tag plus 100 (a transformation).
class RetagRuleImp : public XiDbOptRuleImp {
public:
    // The mask has one bit per rule index and is carried over to the substitute as rules already
    // fired. It has to include this rule's own bit, or the rule would fire on its own product and
    // turn tag 1 into 101, 201, 301 and so on without end.
    RetagRuleImp(int32_t index, uint32_t mask, int32_t promise = 1) : promise_(promise) {
        Define(index, mask, 0, Relation(0, 0), Relation(0, 0));
    }
    int32_t Promise(const XiDbOptOpImp&, const XiDbOptContextImp&) const override { return promise_; }
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp&,
                           int32_t&) const override {
        // The cast holds because the pattern's root is a relation. The rows are kept, so the
        // substitute describes a result of the same size as the group it joins.
        const auto& op = static_cast<const RelationOpImp&>(*binding.Operator());
        return Relation(op.rows, op.tag + 100);
    }

private:
    int32_t promise_;
};

// A rule of a given pattern that substitutes nothing: it drives bindings
// over the pattern.
struct PatternRule : XiDbOptRuleImp {
    // The pattern also stands in as the rule's result, which is never built: the tests use this
    // rule only to match and to schedule.
    explicit PatternRule(const XiDbOptExpr& before) { Define(0, 0, 2, before, before); }
    XiDbOptExpr Substitute(const XiDbOptExprImp&, const XiDbOptPhysicalPropImp&, int32_t&) const override {
        return {};
    }
};

// Fills the process-wide rule set for one test and restores the standard
// rules after.
class SearchTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test early, so a failing test does not pass its rules,
    // epsilon switch or observer on to the next one. It also runs after tests that replaced no
    // rules.
    void TearDown() override {
        XiDbOptRuleSetImp::Instance()->RestoreRulesForTest();
        XiDbOptSetEpsilonZeroForTest(false);
        XiDbOptTaskStack::performObserver = nullptr;
        Applied().clear();
    }
    // Callers list the rules so that each one's index equals its position, and the masks and
    // recorded indexes in the tests count on the same numbering.
    static void UseRules(std::vector<XiDbOptRule> rules) {
        XiHandleArray list(10);
        for (const XiDbOptRule& r : rules)
            list.Append(r);
        XiDbOptRuleSetImp::Instance()->ReplaceRulesForTest(list);
    }
    // The list is static because RecordApplied, which fills it, is a static function that is
    // handed nothing but the task. It therefore outlives a test and must be cleared.
    static std::vector<int32_t>& Applied() {
        static std::vector<int32_t> applied;
        return applied;
    }
    static void RecordApplied(const XiDbOptTaskImp& task) {
        // The observer sees tasks of other kinds too; the check keeps them out and is what makes
        // the cast below valid.
        if (task.IsKindOf(XiDbOptTaskApplyRuleImp::StaticTypeId()))
            Applied().push_back(static_cast<const XiDbOptTaskApplyRuleImp&>(task).Rule()->Index());
    }
};

TEST_F(SearchTest, BindingsRunLikeAnOdometer) {
    XiDbOptSearchSpaceImp space;
    // The first CopyIn into a null group handle sets it, and later calls with the same handle add
    // to that group. So left ends up with two alternatives and right with three.
    XiDbOptGroup left, right;
    for (int32_t tag : {1, 2})
        (void)space.CopyIn(*Relation(10, tag), left);
    for (int32_t tag : {11, 12, 13})
        (void)space.CopyIn(*Relation(10, tag), right);
    XiHandleArray inputs(10);
    XiDbOptGroup top;
    // Leaves that carry a group stand for that group, so the select's inputs are left and right
    // themselves and not copies of them.
    auto m = space.CopyIn(*E(XiMake<XiDbOptSelectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0, left)),
                             E(XiMake<XiDbOptLeafOpImp>(1, right))),
                          top);
    ASSERT_TRUE(m.IsSet());

    struct Case {
        const char* name;
        XiDbOptExpr pattern;
        // The order counts as well as the content, since the whole vector is compared.
        std::vector<std::pair<int32_t, int32_t>> matches; // tags, or -1 for a leaf
    } cases[] = {
        {"two relation inputs: 2 x 3, the second fastest",
         E(XiMake<XiDbOptSelectOpImp>(), Relation(0, 0), Relation(0, 0)),
         {{1, 11}, {1, 12}, {1, 13}, {2, 11}, {2, 12}, {2, 13}}},
        {"two leaves: one match",
         E(XiMake<XiDbOptSelectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0)), E(XiMake<XiDbOptLeafOpImp>(1))),
         {{-1, -1}}},
        {"another root class: none", E(XiMake<XiDbOptProjectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0))), {}},
        {"an input that nothing matches: none",
         E(XiMake<XiDbOptSelectOpImp>(), Relation(0, 0),
           E(XiMake<XiDbOptSelectOpImp>(), Relation(0, 0), Relation(0, 0))),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternRule rule(c.pattern);
        XiDbOptBinding binding(m, rule);
        std::vector<std::pair<int32_t, int32_t>> seen;
        // Advance comes before each Extract, the first one included, and its false answer ends the
        // matches.
        while (binding.Advance()) {
            XiDbOptExpr b = binding.Extract();
            ASSERT_EQ(b->InputCount(), 2);
            // An input the pattern looked into comes back as the relation bound there; one matched
            // by a leaf comes back as a leaf operator without a relation's tag, hence -1.
            auto TagOf = [](const XiDbOptExpr& e) {
                return e->Operator()->IsKindOf(RelationOpImp::StaticTypeId())
                           ? static_cast<RelationOpImp&>(*e->Operator()).tag
                           : -1;
            };
            seen.push_back({TagOf(b->Input(0)), TagOf(b->Input(1))});
            // A leaf matches the whole group at once, which is why two leaves give one match and
            // not six. The group must still be reachable through the extracted leaf.
            if (TagOf(b->Input(0)) == -1) {
                EXPECT_EQ(b->Input(0)->Operator()->LeafGroup().Get(), left.Get());
                EXPECT_EQ(b->Input(1)->Operator()->LeafGroup().Get(), right.Get());
            }
        }
        EXPECT_EQ(seen, c.matches);
    }

    // A pattern that is nothing but a leaf matches at the root, where it stands for the group of
    // the expression it is bound to.
    struct LeafRule : XiDbOptRuleImp {
        LeafRule() { Define(0, 0, 1, E(XiMake<XiDbOptLeafOpImp>(0)), E(XiMake<XiDbOptLeafOpImp>(0))); }
        XiDbOptExpr Substitute(const XiDbOptExprImp&, const XiDbOptPhysicalPropImp&,
                               int32_t&) const override {
            return {};
        }
    } leafRule;
    XiDbOptBinding bare(m, leafRule);
    ASSERT_TRUE(bare.Advance());
    // The group is top, the one that holds the select, and not one of the select's inputs.
    EXPECT_EQ(bare.Extract()->Operator()->LeafGroup().Get(), top.Get());
    EXPECT_FALSE(bare.Advance());
    // A leaf at the root accepts an operator of another class, here a scan, whereas a select
    // pattern turns a projection away.
    EXPECT_TRUE(leafRule.TopMatch(*XiMake<ScanOpImp>(0, 0)));
    EXPECT_FALSE(PatternRule(cases[0].pattern).TopMatch(*XiMake<XiDbOptProjectOpImp>()));
}

// The leaves a binding extracts name their groups by the pattern's numbers,
// and they hold their groups: once the search space and the extracted
// expressions are gone, nothing else may hold a group.
TEST_F(SearchTest, ExtractedLeavesNameTheirGroupsAndLetGoOfThemWithTheSpace) {
    struct Case {
        const char* name;
        int32_t first;
        int32_t second;
    } cases[] = {
        {"the first numbers", 0, 1},
        {"numbers past a pattern's usual four", 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held by a handle so that the space can be released in the middle of the test, before the
        // groups' reference counts are read.
        auto space = XiMake<XiDbOptSearchSpaceImp>();
        XiDbOptGroup left, right, top;
        (void)space->CopyIn(*Relation(10, 1), left);
        (void)space->CopyIn(*Relation(10, 2), right);
        auto m = space->CopyIn(*E(XiMake<XiDbOptSelectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0, left)),
                                  E(XiMake<XiDbOptLeafOpImp>(1, right))),
                               top);
        ASSERT_TRUE(m.IsSet());
        // The pattern's leaf numbers are chosen apart from the 0 and 1 used to build the select.
        // In the second case the extracted leaves must answer 5 and 6, so the numbers have to come
        // from the pattern.
        PatternRule rule(E(XiMake<XiDbOptSelectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(c.first)),
                           E(XiMake<XiDbOptLeafOpImp>(c.second))));
        // The second round binds the same rule afresh, so anything the first binding left behind
        // in the rule would show up here.
        for (int32_t round = 0; round < 2; ++round) {
            XiDbOptBinding binding(m, rule);
            ASSERT_TRUE(binding.Advance());
            XiDbOptExpr b = binding.Extract();
            ASSERT_EQ(b->InputCount(), 2);
            const auto& first = static_cast<const XiDbOptLeafOpImp&>(*b->Input(0)->Operator());
            const auto& second = static_cast<const XiDbOptLeafOpImp&>(*b->Input(1)->Operator());
            EXPECT_EQ(first.LeafGroup().Get(), left.Get());
            EXPECT_EQ(first.LeafIndex(), c.first);
            EXPECT_EQ(second.LeafGroup().Get(), right.Get());
            EXPECT_EQ(second.LeafIndex(), c.second);
            EXPECT_FALSE(binding.Advance());
        }
        // Both handles are let go before the counts are read, so that the one reference left on
        // each group is the test's own left, right or top. A higher count means that something
        // still holds the group.
        m.Reset();
        space.Reset();
        EXPECT_EQ(left->GetRefCount(), 1);
        EXPECT_EQ(right->GetRefCount(), 1);
        EXPECT_EQ(top->GetRefCount(), 1);
    }
}

// The mask 0x3 sets the bits of rule 0, the scan, and rule 1, the retagging. Relation 1 gets one
// scan at cost 4 and one sibling with tag 1 + 100 = 101; the sibling gets neither, so the group
// ends with two logical expressions and one physical.
TEST_F(SearchTest, AnImplementationBecomesTheWinnerAndSubstitutesCarryTheMask) {
    UseRules({XiMake<ScanRuleImp>(0, std::vector<double>{4.0}), XiMake<RetagRuleImp>(1, 0x3u)});
    // With epsilon at zero no plan is good enough to cut the search short, so the counts below
    // describe a complete search.
    XiDbOptSetEpsilonZeroForTest(true);
    XiDbOptSearchSpaceImp space;
    (void)space.CopyIn(*Relation(10, 1), space.RootGroup());
    auto noOrder = XiMake<XiDbOptPhysicalPropImp>();
    space.Optimize(noOrder);
    XiDbOptGroupImp& root = *space.RootGroup();
    EXPECT_TRUE(root.IsOptimized());
    // The retag rule's substitute joined the group with its rule's mask, so
    // neither rule fired on it again.
    ASSERT_EQ(root.LogicalList().GetCount(), 2);
    auto retagged = XiDbOptMultiExpr::Cast(root.LogicalList().At(1));
    EXPECT_EQ(retagged->FiredRules(), 0x3u);
    EXPECT_EQ(static_cast<RelationOpImp&>(*retagged->Operator()).tag, 101);
    EXPECT_EQ(root.PhysicalList().GetCount(), 1);
    auto plan = space.WinningPlan(*noOrder);
    ASSERT_TRUE(plan.IsSet());
    EXPECT_DOUBLE_EQ(root.GetWinner(*noOrder)->cost->value, 4.0);
    EXPECT_TRUE(root.GetWinner(*noOrder)->done);
    // An order that was never searched for has no winning plan; the plan found for no order is not
    // offered in its place.
    EXPECT_TRUE(space.WinningPlan(XiDbOptPhysicalPropImp(XiMake<XiDbOptKeyPropImp>(), 2)).IsNull());
    // The task stack is shared by all searches, so a task left here would still be waiting when
    // the next search starts.
    EXPECT_EQ(XiDbOptTaskStack::Tasks().GetCount(), 0);
}

// A smaller promise is applied earlier, except that 0 keeps a rule from being scheduled at all.
// The mask 0x3 stops both retagging rules from firing on the relations they make, so each index
// turns up at most once, while the scan at index 2 is not masked.
TEST_F(SearchTest, RulesAreAppliedInOrderOfPromise) {
    struct Case {
        const char* name;
        int32_t promise0, promise1;
        std::vector<int32_t> applied;
    } cases[] = {
        {"promises 5 and 3: the 3 first", 5, 3, {1, 0}},
        {"promises 3 and 5: the 3 first", 3, 5, {0, 1}},
        {"equal promises: the lower index first", 2, 2, {0, 1}},
        {"promise 0: never scheduled", 0, 2, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown runs only after the last case, so each case has to start its own empty list.
        Applied().clear();
        UseRules({XiMake<RetagRuleImp>(0, 0x3u, c.promise0), XiMake<RetagRuleImp>(1, 0x3u, c.promise1),
                  XiMake<ScanRuleImp>(2, std::vector<double>{1.0})});
        XiDbOptTaskStack::performObserver = &SearchTest::RecordApplied;
        XiDbOptSetEpsilonZeroForTest(true);
        XiDbOptSearchSpaceImp space;
        (void)space.CopyIn(*Relation(10, 1), space.RootGroup());
        space.Optimize(XiMake<XiDbOptPhysicalPropImp>());
        // The first multi-expression's own rules, before the scan (index 2,
        // promise 3) is applied to each of the new relations.
        std::vector<int32_t> transformations;
        // The scan may fire on the original relation and on the retagged one, at points this test
        // does not pin down, so its entries are dropped before comparing.
        for (int32_t rule : Applied()) {
            if (rule != 2)
                transformations.push_back(rule);
        }
        EXPECT_EQ(transformations, c.applied);
    }
}

// Substitutes are costed in the reverse of the order they were made, and a later plan must be
// strictly cheaper to take over. With {3, 3} scan 1 is costed first and scan 0 only ties, so tag 1
// stays; with {2, 3} scan 0 at 2 beats scan 1 at 3.
TEST_F(SearchTest, AnEquallyCheapLaterPlanKeepsTheFirstWinner) {
    struct Case {
        const char* name;
        std::vector<double> costs;
        int32_t winnerTag; // the substitute costed first is the last made
        double cost;
    } cases[] = {
        {"equal costs", {3.0, 3.0}, 1, 3.0},
        {"a cheaper first substitute", {2.0, 3.0}, 0, 2.0},
        {"a cheaper second substitute", {3.0, 2.0}, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseRules({XiMake<ScanRuleImp>(0, c.costs)});
        // Needed for the case {2, 3}: the estimate of 10 gives an epsilon of 5, so scan 1 at 3
        // would be accepted at once and the cheaper scan 0 never costed.
        XiDbOptSetEpsilonZeroForTest(true);
        XiDbOptSearchSpaceImp space;
        (void)space.CopyIn(*Relation(10, 1), space.RootGroup());
        auto noOrder = XiMake<XiDbOptPhysicalPropImp>();
        space.Optimize(noOrder);
        auto plan = space.WinningPlan(*noOrder);
        ASSERT_TRUE(plan.IsSet());
        EXPECT_EQ(static_cast<ScanOpImp&>(*plan->Operator()).tag, c.winnerTag);
        EXPECT_DOUBLE_EQ(space.RootGroup()->GetWinner(*noOrder)->cost->value, c.cost);
    }
}

// The one search in this fixture that leaves epsilon in force, relying on TearDown to have
// switched it back on after the tests that set it to zero.
TEST_F(SearchTest, APlanWithinEpsilonEndsTheSearchAtOnce) {
    // Estimate 10 (the relation's own cost): epsilon 5; the last-made
    // substitute (costed first) at 1 is accepted and the other is never costed.
    UseRules({XiMake<ScanRuleImp>(0, std::vector<double>{0.5, 1.0})});
    XiDbOptSearchSpaceImp space;
    (void)space.CopyIn(*Relation(10, 1), space.RootGroup());
    auto noOrder = XiMake<XiDbOptPhysicalPropImp>();
    space.Optimize(noOrder);
    auto plan = space.WinningPlan(*noOrder);
    ASSERT_TRUE(plan.IsSet());
    // Scan 1 wins at cost 1 although scan 0 would cost only 0.5, which shows that the search
    // stopped before reaching it.
    EXPECT_EQ(static_cast<ScanOpImp&>(*plan->Operator()).tag, 1);
    // The winner counts as final even though an alternative was left uncosted.
    EXPECT_TRUE(space.RootGroup()->GetWinner(*noOrder)->done);
}

// A physical operator over one input with a fixed local cost.
class FilterOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(FilterOpImp, XiDbOptPhysicalOpImp)

public:
    FilterOpImp() : XiDbOptPhysicalOpImp(1) {}
    uint32_t Hash() const override { return 13; }
    XiDbOptOp Copy() const override { return XiMake<FilterOpImp>(); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const override {
        // The cost of this operator alone; the search adds the input's winner, so over a scan of
        // cost 2 the plan costs 3.
        return XiMake<XiDbOptCostImp>(1.0);
    }
    void DumpLine(int32_t) const override {}
};

// Implements a projection by the filter over the same input.
class ProjectToFilterRuleImp : public XiDbOptRuleImp {
public:
    explicit ProjectToFilterRuleImp(int32_t index) {
        // Leaf 0 on both sides names the same input, which the rule passes through without looking
        // into it.
        Define(index, 0, 1, E(XiMake<XiDbOptProjectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0))),
               E(XiMake<FilterOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0))));
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp&,
                           int32_t&) const override {
        // The bound input is a leaf that holds the existing group, so the filter reads that group
        // and no new one is made for it.
        return E(XiMake<FilterOpImp>(), binding.Input(0));
    }
};

// Two group searches are expected either way, one for the root and one for the input. If a failed
// input search left no trace, the root would ask for it again and the count would pass 2.
TEST_F(SearchTest, AnInputWithoutAPlanIsNotAskedAgain) {
    struct Case {
        const char* name;
        bool inputHasScan;
        int32_t groupSearches;
        bool plan;
    } cases[] = {
        {"the input has no implementation", false, 2, false},
        {"the input is scanned", true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inputHasScan)
            UseRules({XiMake<ProjectToFilterRuleImp>(0), XiMake<ScanRuleImp>(1, std::vector<double>{2.0})});
        else
            UseRules({XiMake<ProjectToFilterRuleImp>(0)});
        // Static so that the observer below, a lambda without captures, can count into it. It is
        // set to zero by a separate statement because a static's initializer would run only for
        // the first case.
        static int32_t searches;
        searches = 0;
        XiDbOptTaskStack::performObserver = [](const XiDbOptTaskImp& task) {
            if (task.IsKindOf(XiDbOptTaskOptimizeGroupImp::StaticTypeId()))
                ++searches;
        };
        XiDbOptSetEpsilonZeroForTest(true);
        XiDbOptSearchSpaceImp space;
        XiHandleArray none(10);
        (void)space.CopyIn(*E(XiMake<XiDbOptProjectOpImp>(none), Relation(10, 1)), space.RootGroup());
        auto noOrder = XiMake<XiDbOptPhysicalPropImp>();
        space.Optimize(noOrder);
        EXPECT_EQ(searches, c.groupSearches); // the root once, the input once
        EXPECT_EQ(space.WinningPlan(*noOrder).IsSet(), c.plan);
        if (c.plan) {
            EXPECT_DOUBLE_EQ(space.RootGroup()->GetWinner(*noOrder)->cost->value, 1.0 + 2.0);
        }
    }
}

// A physical operator over one input that may be unable to deliver any
// order, told apart by its tag.
class MaybeOrderedOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(MaybeOrderedOpImp, XiDbOptPhysicalOpImp)

public:
    MaybeOrderedOpImp(int32_t tag, bool orders) : XiDbOptPhysicalOpImp(1), tag(tag), orders(orders) {}
    uint32_t Hash() const override { return 17; }
    XiDbOptOp Copy() const override { return XiMake<MaybeOrderedOpImp>(tag, orders); }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp&, const XiHandleArray&) const override {
        return XiMake<XiDbOptCostImp>(1.0);
    }
    // An operator that orders delivers the order itself and so asks its input for none. One that
    // does not can still serve a request without an order; for an ordered request it sets possible
    // to false and returns a null handle, so the flag must be read before the handle is used.
    XiHandle<XiDbOptPhysicalPropImp> InputRequirement(const XiDbOptPhysicalPropImp& required,
                                                      const XiDbOptLogicalPropImp&, int32_t,
                                                      bool& possible) const override {
        possible = orders || required.OrderKind() == XiDbOptPhysicalPropImp::kNoOrder;
        return possible ? XiDbOptNoOrder() : XiHandle<XiDbOptPhysicalPropImp>();
    }
    void DumpLine(int32_t) const override {}

    int32_t tag;
    bool orders;
};

// Implements a projection by one such operator per listed flag, tagged by
// position, in list order.
class ProjectToMaybeOrderedRuleImp : public XiDbOptRuleImp {
public:
    // The list needs at least one flag, since Substitute reads the entry at the counter without
    // checking the size first.
    explicit ProjectToMaybeOrderedRuleImp(std::vector<bool> orders) : orders_(std::move(orders)) {
        Define(0, 0, 1, E(XiMake<XiDbOptProjectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0))),
               E(XiMake<MaybeOrderedOpImp>(0, true), E(XiMake<XiDbOptLeafOpImp>(0))));
    }
    XiDbOptExpr Substitute(const XiDbOptExprImp& binding, const XiDbOptPhysicalPropImp&,
                           int32_t& more) const override {
        // Steps through the flags as ScanRuleImp does through its costs: {true, false} gives tag
        // 0, which can deliver an order, and then tag 1, which cannot.
        const int32_t i = more;
        more = i + 1 < static_cast<int32_t>(orders_.size()) ? i + 1 : 0;
        return E(XiMake<MaybeOrderedOpImp>(i, orders_[i]), binding.Input(0));
    }

private:
    std::vector<bool> orders_;
};

// An ordered search of a group first searches it without an order, then
// costs the group's plans again for the order: plans that cannot deliver it
// are left out, and the group's search for the order still ends settled,
// with the plan that can deliver it or with none.
TEST_F(SearchTest, PlansThatCannotMeetTheOrderLeaveTheOrderedSearchSettled) {
    struct Case {
        const char* name;
        std::vector<bool> orders; // per plan of the root, in the order they are made
        // Where a plan is expected, this is the position of the one true flag in orders, since the
        // operators are tagged by position.
        int32_t orderedTag;       // the plan for the order, -1 for none
    } cases[] = {
        {"no plan can deliver the order", {false}, -1},
        {"none of two plans can", {false, false}, -1},
        {"the last-made plan cannot, the first can", {true, false}, 0},
        {"the first-made plan cannot, the last can", {false, true}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseRules({XiMake<ProjectToMaybeOrderedRuleImp>(c.orders),
                  XiMake<ScanRuleImp>(1, std::vector<double>{2.0})});
        XiDbOptSetEpsilonZeroForTest(true);
        XiDbOptSearchSpaceImp space;
        XiHandleArray none(10);
        (void)space.CopyIn(*E(XiMake<XiDbOptProjectOpImp>(none), Relation(10, 1)), space.RootGroup());
        // The key has no parts, because MaybeOrderedOpImp looks only at the kind of order, never
        // at its attributes.
        auto ordered =
            XiMake<XiDbOptPhysicalPropImp>(XiMake<XiDbOptKeyPropImp>(), XiDbOptPhysicalPropImp::kOrdered);
        space.Optimize(ordered);
        XiDbOptGroupImp& root = *space.RootGroup();
        EXPECT_TRUE(root.IsOptimized());
        // Only the ordered search was requested, so this plan comes from the search without an
        // order that precedes it.
        ASSERT_TRUE(space.WinningPlan(*XiDbOptNoOrder()).IsSet()) << "every plan serves no order";
        XiHandle<XiDbOptWinnerImp> winner = root.GetWinner(*ordered);
        ASSERT_TRUE(winner.IsSet());
        EXPECT_TRUE(winner->done);
        // With no usable plan the group still keeps a record for the order, marked done and
        // without a plan. That tells an order that was searched in vain from one that was never
        // searched, which would have no winner at all.
        if (c.orderedTag < 0) {
            EXPECT_TRUE(winner->plan.IsNull());
            EXPECT_EQ(winner->cost->value, InfiniteCost) << "the bound the search ran with";
            continue;
        }
        ASSERT_TRUE(winner->plan.IsSet());
        EXPECT_EQ(static_cast<const MaybeOrderedOpImp&>(*winner->plan->Operator()).tag, c.orderedTag);
        // The operator's own 1 plus the input's scan at 2; delivering the order adds nothing.
        EXPECT_DOUBLE_EQ(winner->cost->value, 1.0 + 2.0);
    }
}

TEST_F(SearchTest, ScheduleTasksExploresOnlyInputsThePatternLooksInto) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup left, right;
    (void)space.CopyIn(*Relation(10, 1), left);
    (void)space.CopyIn(*E(XiMake<XiDbOptProjectOpImp>(), Relation(10, 2)), right);
    XiDbOptGroup top;
    auto m = space.CopyIn(*E(XiMake<XiDbOptSelectOpImp>(), E(XiMake<XiDbOptLeafOpImp>(0, left)),
                             E(XiMake<XiDbOptLeafOpImp>(1, right))),
                          top);
    auto leaf = [](int32_t i) { return E(XiMake<XiDbOptLeafOpImp>(i)); };
    struct Case {
        const char* name;
        XiDbOptExpr pattern;
        // An input costs an exploration only where the pattern has an operator with inputs of its
        // own. A leaf takes the group as it is, and a relation in the pattern has nothing below it
        // to explore for.
        int32_t explorations;
    } cases[] = {
        {"two leaves", E(XiMake<XiDbOptSelectOpImp>(), leaf(0), leaf(1)), 0},
        {"a relation without inputs", E(XiMake<XiDbOptSelectOpImp>(), Relation(0, 0), leaf(0)), 0},
        {"a projection over a leaf",
         E(XiMake<XiDbOptSelectOpImp>(), leaf(0), E(XiMake<XiDbOptProjectOpImp>(), leaf(1))), 1},
        {"a bare leaf", leaf(0), 0},
    };
    auto context = XiMake<XiDbOptContextImp>(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternRule rule(c.pattern);
        rule.IncRef(); // held on the stack's tasks, never owned by them alone
        rule.ScheduleTasks(context, m, false, XiMake<XiDbOptCostImp>(0.0), true);
        XiHandleArray& tasks = XiDbOptTaskStack::Tasks();
        ASSERT_EQ(tasks.GetCount(), 1 + c.explorations);
        // The task that applies the rule lies at the bottom with the explorations above it, so the
        // inputs are explored before the rule is bound to them.
        EXPECT_TRUE(tasks.At(0).HoldsKind<XiDbOptTaskApplyRuleImp>());
        for (int32_t i = 1; i < tasks.GetCount(); ++i)
            EXPECT_TRUE(tasks.At(i).HoldsKind<XiDbOptTaskExploreGroupImp>());
        // The tasks are dropped without being performed, while the rule they refer to is still
        // held, and the next case counts from an empty stack.
        tasks.RemoveAll();
        rule.DecRef();
    }
    // Marks the group as already being explored. The pattern of cases[2], which scheduled one
    // exploration above, must now leave only the task that applies the rule.
    right->SetExploring();
    PatternRule rule(cases[2].pattern);
    rule.IncRef();
    rule.ScheduleTasks(context, m, false, XiMake<XiDbOptCostImp>(0.0), true);
    EXPECT_EQ(XiDbOptTaskStack::Tasks().GetCount(), 1) << "an exploration already started";
    XiDbOptTaskStack::Tasks().RemoveAll();
    rule.DecRef();
}

} // namespace
