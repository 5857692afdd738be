/*
 * Exercises the memo, in which CopyIn folds an expression tree into groups of equal expressions.
 * It returns the new multi-expression, or null when the expression is already there, and in both
 * cases leaves the group where it landed in its second argument. The tests then read properties,
 * lower bounds, estimates and winners from those groups, and go on to index narrowing and script
 * expressions made from item trees. Relations without a table cost one unit per row, which lets
 * the expected estimates be written out by hand. The handle list that groups keep their entries in
 * is tested on its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/memo.h"
#include "tests/db/core/db_test_support.h"

namespace {

// A relation of a given size with no table behind it.
class TestRelationOpImp : public XiDbOptLogicalOpImp {
    XI_TYPE_KIND(TestRelationOpImp, XiDbOptLogicalOpImp)

public:
    TestRelationOpImp(double rows, int32_t tag) : XiDbOptLogicalOpImp(0), rows_(rows), tag_(tag) {}
    // Hash and Equals both go by the tag and ignore the row count, so they agree with each other.
    // Two relations with one tag are duplicates to the memo even at different sizes: within one
    // memo, give each relation its own tag.
    uint32_t Hash() const override { return OptimizerHash(static_cast<uint32_t>(tag_), 7); }
    XiDbOptOp Copy() const override { return XiMake<TestRelationOpImp>(rows_, tag_); }
    bool Equals(const XiDbOptOpImp& other) const override {
        // The base comparison comes first because the cast is unchecked and relies on it to turn
        // away operators of another type.
        return XiDbOptOpImp::Equals(other) && static_cast<const TestRelationOpImp&>(other).tag_ == tag_;
    }
    XiHandle<XiDbOptLogicalPropImp> DeriveLogicalProp(const XiHandleArray&) const override {
        return XiMake<XiDbOptLogicalPropImp>(rows_, 0.0);
    }
    XiHandle<XiDbOptCostImp> LocalCost(const XiDbOptLogicalPropImp& own,
                                       const XiHandleArray&) const override {
        // One unit per row: a relation of 1000 rows costs 1000, which is the plain a, b and c.c
        // term in the estimates further down.
        return XiMake<XiDbOptCostImp>(own.Cardinality());
    }
    void DumpLine(int32_t depth) const override {
        XinDebugLog("%sRelation[%d]", IndentText(depth).c_str(), tag_);
    }

private:
    double rows_;
    int32_t tag_;
};

// A physical operator with nothing of its own.
class TestPhysicalOpImp : public XiDbOptPhysicalOpImp {
    XI_TYPE_KIND(TestPhysicalOpImp, XiDbOptPhysicalOpImp)

public:
    TestPhysicalOpImp() : XiDbOptPhysicalOpImp(0) {}
    // A constant will do, since physical expressions are added without a search for an equal one.
    uint32_t Hash() const override { return 1; }
    XiDbOptOp Copy() const override { return XiMake<TestPhysicalOpImp>(); }
    void DumpLine(int32_t) const override {}
};

// An empty handle means no input, so the same call builds leaves, unary and binary nodes.
XiDbOptExpr E(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

// Three nodes, with the attribute as first input and the value as second; 22 is the comparison
// that Dump prints as ==.
XiDbOptExpr Equal(int32_t column, int32_t value) {
    return E(XiMake<XiDbOptComparisonOpImp>(22),
             E(XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(0, column))),
             E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(value))));
}

XiDbOptExpr Relation(double rows, int32_t tag) {
    return E(XiMake<TestRelationOpImp>(rows, tag));
}

// Every call makes new objects, so two orders on the same columns are equal in content without
// being the same object.
XiHandle<XiDbOptPhysicalPropImp> OrderOn(std::vector<int32_t> columns) {
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (int32_t c : columns)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(XiMake<XiDbArrayPositionImp>(0, c), false));
    return XiMake<XiDbOptPhysicalPropImp>(key, 2);
}

TEST(OptimizerMemo, ASharedSubexpressionIsOneGroup) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup root;
    auto m = space.CopyIn(*E(XiMake<XiDbOptComparisonOpImp>(29), Equal(1, 5), Equal(1, 5)), root);
    ASSERT_TRUE(m.IsSet());
    // Attribute, value, comparison, AND: the second comparison is the first.
    EXPECT_EQ(space.Groups().GetCount(), 4);
    // Ids start at 1 and inputs are copied in before the node over them: attribute 1, value 2,
    // comparison 3, AND 4.
    EXPECT_EQ(root->Id(), 4);
    EXPECT_EQ(m->Input(0), m->Input(1));
    EXPECT_EQ(m->Input(0)->Id(), 3);
    // Item groups need no search of their own and are finished as soon as they are copied in.
    EXPECT_TRUE(root->IsExplored());
    EXPECT_TRUE(root->IsOptimized());
    // 0.1 for each equality, multiplied although both inputs are the same group: 0.1 x 0.1 = 0.01.
    EXPECT_DOUBLE_EQ(root->LogicalPropRef()->Selectivity(), 0.01);

    XiDbOptGroup again;
    // Null tells that nothing was added; the empty handle is still set, to the group that already
    // holds the expression.
    EXPECT_TRUE(space.CopyIn(*Equal(1, 5), again).IsNull());
    EXPECT_EQ(again->Id(), 3);
    // Here the target group is given beforehand and is the one that holds the duplicate, so
    // neither the handle nor the group's list changes.
    XiDbOptGroup same = root;
    EXPECT_TRUE(
        space.CopyIn(*E(XiMake<XiDbOptComparisonOpImp>(29), Equal(1, 5), Equal(1, 5)), same).IsNull());
    EXPECT_TRUE(same.SameObject(root));
    EXPECT_EQ(root->LogicalList().GetCount(), 1);
}

TEST(OptimizerMemo, ADuplicateLeavesTheOlderGroup) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup a, b;
    (void)space.CopyIn(*Relation(10, 1), a);
    (void)space.CopyIn(*Relation(10, 2), b);
    // CopyIn may redirect the handle it is given, so a copy is passed and b itself stays as it is.
    XiDbOptGroup into = b;
    EXPECT_TRUE(space.CopyIn(*Relation(10, 1), into).IsNull());
    EXPECT_TRUE(into.SameObject(a)); // the older of the two
    // The other way round: relation 2 lives in the younger group b, so the target a is already the
    // older one and stays.
    into = a;
    EXPECT_TRUE(space.CopyIn(*Relation(10, 2), into).IsNull());
    EXPECT_TRUE(into.SameObject(a));
    // Physical expressions are always added, equal or not.
    into = a;
    EXPECT_TRUE(space.CopyIn(*E(XiMake<TestPhysicalOpImp>()), into).IsSet());
    EXPECT_TRUE(space.CopyIn(*E(XiMake<TestPhysicalOpImp>()), into).IsSet());
    EXPECT_EQ(a->PhysicalList().GetCount(), 2);
    EXPECT_EQ(a->LogicalList().GetCount(), 1);
}

// Each relation is one entry. The 128th still fits 256 buckets at one entry per two; the 129th
// goes past that and doubles the table to 512.
TEST(OptimizerMemo, TheHashTableDoublesPastOneEntryPerTwoBuckets) {
    XiDbOptSearchSpaceImp space;
    for (int32_t i = 0; i < 129; ++i) {
        XiDbOptGroup g;
        ASSERT_TRUE(space.CopyIn(*Relation(1, i), g).IsSet());
        if (i == 127) {
            EXPECT_EQ(space.BucketCount(), 256) << "the 128th insertion";
        }
    }
    EXPECT_EQ(space.BucketCount(), 512);
    // After the growth every entry must still be found from its hash: a lost one would be added
    // anew, giving a set handle and an id other than i + 1.
    for (int32_t i = 0; i < 129; ++i) {
        XiDbOptGroup g;
        EXPECT_TRUE(space.CopyIn(*Relation(1, i), g).IsNull()) << i;
        EXPECT_EQ(g->Id(), i + 1);
    }
}

// A separate suite because googletest does not allow TEST and TEST_F under one suite name; the
// base class brings ReadTable.
class OptimizerMemoGet : public dbtest::DbTest {};

TEST_F(OptimizerMemoGet, LowerBoundsAndEstimates) {
    XiDbTable table = ReadTable("Name( T )\nField { Name( X ) DataType( LongInt ) }\n"
                                "Index { Name( XI ) Part( X ) }\n");
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
    // The bound follows the group's own cardinality: 0.05 for 1000 rows, and 0.005 for the 100
    // rows that the Select keeps at 0.1. The table is empty and an item has no rows to fetch, so
    // both give 0.
    struct Case {
        const char* name;
        XiDbOptExpr tree;
        double lowerBound;
    } cases[] = {
        {"Get", E(XiMake<XiDbOptGetOpImp>(table, 0, group)), 0.0},
        {"item", Equal(0, 1), 0.0},
        {"1000-row relation", Relation(1000, 1), 0.05},
        {"Select of 1000 rows at 0.1", E(XiMake<XiDbOptSelectOpImp>(), Relation(1000, 2), Equal(0, 2)),
         0.005},
    };
    // All the trees share this memo, which is why the relations carry tags 1 and 2 and the items
    // compare with different values; an equal root would come back null.
    XiDbOptSearchSpaceImp space;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptGroup g;
        ASSERT_TRUE(space.CopyIn(*c.tree, g).IsSet());
        EXPECT_DOUBLE_EQ(g->LowerBoundRef()->value, c.lowerBound);
    }
    // Copying the same tree in again adds nothing and is used as a lookup of its group; the select
    // below is found the same way.
    XiDbOptGroup get;
    (void)space.CopyIn(*cases[0].tree, get);
    EXPECT_EQ(get->LogicalPropRef()->Cardinality(), 0.0);
    EXPECT_EQ(get->LogicalPropRef()->Rows().GetCount(), 1);
    EXPECT_EQ(get->LogicalPropRef()->Key()->PartCount(), 1);
    XiDbOptGroup select;
    (void)space.CopyIn(*cases[3].tree, select);
    // Select of 1000 rows: 1000 x (predicate + io) over the relation's 1000.
    EXPECT_DOUBLE_EQ(select->FirstLogicalMultiExpr()->EstimateCost()->value,
                     1000 * (CostPredicate + CostRowIo) + 1000);
}

TEST(OptimizerMemo, WinnersMatchTheirOrderExactly) {
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup g;
    (void)space.CopyIn(*Relation(10, 1), g);
    // CopyIn may change the handle it gets, so g is kept apart and the plan goes in through a
    // copy.
    XiDbOptGroup into = g;
    auto plan = space.CopyIn(*E(XiMake<TestPhysicalOpImp>()), into);
    auto onA = OrderOn({0});
    auto onAB = OrderOn({0, 1});
    g->SetWinner(XiMake<XiDbOptWinnerImp>(plan, onA, XiMake<XiDbOptCostImp>(3.0), true));
    EXPECT_TRUE(g->GetWinner(*onAB).IsNull()) << "a winner for (a) does not answer (a, b)";
    g->SetWinner(XiMake<XiDbOptWinnerImp>(plan, onAB, XiMake<XiDbOptCostImp>(4.0), true));
    EXPECT_EQ(g->Winners().GetCount(), 2);
    EXPECT_EQ(g->GetWinner(*onA)->cost->value, 3.0) << "the (a) winner survives";
    // A new order object with the same column: it is matched by content, so it replaces the (a)
    // winner instead of adding a third, and onA then finds the cost 2.
    g->SetWinner(XiMake<XiDbOptWinnerImp>(plan, OrderOn({0}), XiMake<XiDbOptCostImp>(2.0), true));
    EXPECT_EQ(g->Winners().GetCount(), 2);
    EXPECT_EQ(g->GetWinner(*onA)->cost->value, 2.0);
    // A request without any order is matched exactly too, although a sorted plan would satisfy it.
    EXPECT_TRUE(g->GetWinner(XiDbOptPhysicalPropImp()).IsNull());
}

// An equality join is estimated by the cheaper of its nested loops (the
// inner input once per outer row) and a merge of both inputs sorted; a join
// without pairs has only the loops.
TEST(OptimizerMemo, AJoinIsEstimatedByItsCheaperWay) {
    // Below one row the result is set to 0, because log2(0) is minus infinity and 0 times that is
    // NaN; one row gives 0 by itself.
    const auto sort = [](double m) { return m < 1 ? 0.0 : CostCompareMove * 2 * m * std::log2(m); };
    // The outer input is paid for once, a, and the inner one once per outer row, a * b; the
    // predicate runs on each combination.
    const auto loops = [](double a, double b, double out) {
        return a * b * CostPredicate + out * CostRowCopy + a + a * b;
    };
    // Each input is read once and sorted, and the predicate runs a + b times instead of a * b.
    const auto merge = [&](double a, double b, double out) {
        return (a + b) * CostPredicate + out * CostRowCopy + a + b + sort(a) + sort(b);
    };
    // The last argument is the join's cardinality, the larger side over the smaller: 2000 / 1000 =
    // 2 and 200000 / 10000 = 20. With one row on each side both ways read 2 and copy 1, and
    // sorting costs nothing, but the merge counts two predicates against one, so the loops win.
    struct Case {
        const char* name;
        double left, right;
        int32_t pairs;
        double expected;
    } cases[] = {
        {"1000 with 2000: the merge", 1000, 2000, 1, merge(1000, 2000, 2)},
        {"200000 with 10000: the merge", 200000, 10000, 1, merge(200000, 10000, 20)},
        {"one row with one row: the loops", 1, 1, 1, loops(1, 1, 1)},
        {"no pairs, 30 with 40: the loops", 30, 40, 0, loops(30, 40, 1200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray left(10), right(10);
        for (int32_t i = 0; i < c.pairs; ++i) {
            left.Append(XiMake<XiDbArrayPositionImp>(0, i));
            right.Append(XiMake<XiDbArrayPositionImp>(1, i));
        }
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup g;
        auto join = space.CopyIn(*E(XiMake<XiDbOptEqJoinOpImp>(left, right, XiDbOptEqJoinOpImp::kInner),
                                    Relation(c.left, 1), Relation(c.right, 2)),
                                 g);
        ASSERT_TRUE(join.IsSet());
        // The tolerance is relative, as the terms may be summed in another order and the costs
        // differ widely in size.
        EXPECT_NEAR(join->EstimateCost()->value, c.expected, 1e-9 * c.expected);
    }
}

TEST(OptimizerMemo, FitsAndTestWinner) {
    // Declared outside the block so that the plan is still held when its memo is gone; only its
    // presence matters to the winners below.
    XiDbOptMultiExpr plan;
    {
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup g;
        (void)space.CopyIn(*Relation(1, 1), g);
        plan = space.CopyIn(*E(XiMake<TestPhysicalOpImp>()), g);
    }
    // A cost of -1 stands for infinite. settled is what Fits returns, that the winner can be used
    // as it is; more tells whether another search could still find something. Without a plan, a
    // recorded cost of 2 under a bound of 5 means the range from 2 to 5 was not searched, so more
    // is true; at 5 or 8 it was.
    struct Case {
        const char* name;
        bool withPlan;
        double cost, bound;
        bool settled, more;
    } cases[] = {
        // A winner without plan records a bound within which nothing was found.
        {"no plan, infinite cost and bound: nothing to find", false, -1, -1, false, false},
        {"no plan, cost at the bound: nothing to find", false, 5, 5, false, false},
        {"no plan, cost over the bound: nothing to find", false, 8, 5, false, false},
        {"no plan, cost below the bound: search again", false, 2, 5, false, true},
        {"no plan, finite cost, infinite bound: search again", false, 2, -1, false, true},
        {"a plan within the bound", true, 2, 5, true, false},
        {"a plan over the bound", true, 6, 5, false, false},
        {"a plan under an infinite bound", true, 6, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptWinnerImp w(c.withPlan ? plan : XiDbOptMultiExpr(), XiMake<XiDbOptPhysicalPropImp>(),
                           XiMake<XiDbOptCostImp>(c.cost), false);
        // Preset to the opposite of what is expected, so a Fits that leaves it unwritten fails the
        // check below.
        bool more = !c.more;
        EXPECT_EQ(w.Fits(XiDbOptCostImp(c.bound), more), c.settled);
        EXPECT_EQ(more, c.more);
    }
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup g;
    (void)space.CopyIn(*Relation(1, 1), g);
    bool more = false;
    XiDbOptContextImp context(XiMake<XiDbOptPhysicalPropImp>(), XiMake<XiDbOptCostImp>(-1.0));
    // A group without winners answers like one that was not searched yet: nothing settled, more to
    // do.
    EXPECT_FALSE(g->TestWinner(context, more));
    EXPECT_TRUE(more);
}

TEST(OptimizerMemo, DumpIndentsEachInputOneDeeper) {
    static std::vector<std::string> lines;
    lines.clear();
    XinDebugLogSink previous =
        XinSetDebugLogSink([](const XiString& line) { lines.push_back(line.c_str()); });
    E(XiMake<XiDbOptSelectOpImp>(), Relation(5, 1), Equal(0, 7))->Dump(0);
    XinSetDebugLogSink(previous);
    // A node comes before its inputs, and the inputs follow in order; an attribute shows its row
    // and column.
    std::vector<std::string> expected = {"Select[]", "  Relation[1]", "  Comparison[==]",
                                         "    Attribute[0,0]", "    Value[7]"};
    EXPECT_EQ(lines, expected);
}

TEST_F(OptimizerMemoGet, AndNarrowsThroughItsInputGroupsAndKeepsTheFirstBound) {
    XiDbTable table = ReadTable("Name( T )\nField { Name( X ) DataType( LongInt ) }\n"
                                "Index { Name( XI ) Part( X ) }\n");
    XiDbIndex index;
    table->GetIndex(index, table->GetIndexCount() - 1);
    // The LIKE on the same column, used as the second half of an AND; the index takes no bound
    // from it.
    auto like = E(XiMake<XiDbOptComparisonOpImp>(24),
                  E(XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(0, 0))),
                  E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>("a%"))));
    struct Case {
        const char* name;
        XiDbOptExpr tree;
        bool absorbed;
    } cases[] = {
        {"x == 5 AND x LIKE", E(XiMake<XiDbOptComparisonOpImp>(29), Equal(0, 5), like), false},
        {"x == 5 AND x == 5", E(XiMake<XiDbOptComparisonOpImp>(29), Equal(0, 5), Equal(0, 5)), true},
        {"x == 5", Equal(0, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup g;
        auto m = space.CopyIn(*c.tree, g);
        XiDbOptPlanIndexImp plan(index);
        // The result tells whether the bounds cover the whole condition. For x == 5 AND x LIKE it
        // is false, since the LIKE must still be tested on the rows, yet the bound from x == 5 has
        // been entered in the plan.
        EXPECT_EQ(m->NarrowIndex(plan), c.absorbed);
        EXPECT_EQ(plan.boundDepth, 0) << "the first comparison's bound stays";
        EXPECT_TRUE(plan.startValues.At(0).IsSet());
    }
}

TEST_F(OptimizerMemoGet, ItemTreesBecomeScriptExpressionsOverTheRowGroup) {
    XiDbTable table = ReadTable("Name( T )\nField { Name( X ) DataType( LongInt ) }\n");
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
    // This handle is the way to change x; the expression made below refers to the same column of
    // the group.
    XiDbColumn column = group->GetColumn(XiDbArrayPositionImp(0, 0));
    ASSERT_TRUE(column.IsSet());
    struct Case {
        const char* name;
        XiDbOptExpr tree;
        int32_t x;
        bool holds;
    } cases[] = {
        {"x == 5 with x 5", Equal(0, 5), 5, true},
        {"x == 5 with x 4", Equal(0, 5), 4, false},
        {"NOT x == 5 with x 4", E(XiMake<XiDbOptComparisonOpImp>(9), Equal(0, 5)), 4, true},
        {"x == 4 AND x == 5", E(XiMake<XiDbOptComparisonOpImp>(29), Equal(0, 4), Equal(0, 5)), 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup g;
        auto m = space.CopyIn(*c.tree, g);
        XiExpr expression = m->MakeExpression(*group);
        ASSERT_TRUE(expression.IsSet());
        // Assigned after the expression was made: Evaluate must read the column's current value,
        // not one taken earlier. With x at 4, x == 4 AND x == 5 gives true and false, hence false.
        XiValue(column->GetValue()).AssignValue(XiValue(XiMake<XiValueImp>(c.x)));
        XiValue result;
        expression->Evaluate(result, XiMake<XiResVariableContextImp>());
        ASSERT_TRUE(result.IsSet());
        EXPECT_EQ(result.AsBoolean(), c.holds);
    }
    XiDbOptSearchSpaceImp space;
    XiDbOptGroup g;
    // T has one field, so column 7 does not exist. Copying in does not look at the table and
    // succeeds; only making the expression finds no column.
    auto outside = space.CopyIn(*Equal(7, 5), g);
    EXPECT_TRUE(outside->MakeExpression(*group).IsNull()) << "a column outside the group";
}

// A group's lists keep their first entries in place and move them to the
// heap past that: every entry must stay where it was appended, held once,
// across each growth, and be let go of when the list is emptied.
TEST(OptimizerHandleList, KeepsOrderAndReferencesAcrossGrowth) {
    // 0 to 5 go up to and just past the four entries kept in place, and 8, 9 and 17 go well beyond
    // them.
    for (const int32_t count : {0, 1, 2, 3, 4, 5, 8, 9, 17}) {
        SCOPED_TRACE(count);
        std::vector<XiHandle<XiDbOptCostImp>> entries;
        XiDbOptHandleList<4> list;
        for (int32_t i = 0; i < count; ++i) {
            entries.push_back(XiMake<XiDbOptCostImp>(static_cast<double>(i)));
            list.Append(entries.back());
        }
        ASSERT_EQ(list.GetCount(), count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(list.AtAs<XiDbOptCostImp>(i), entries[static_cast<size_t>(i)].Get());
            // One reference is in entries and one in the list; a copy left behind by a growth
            // would make it 3, an entry moved without its reference 1.
            EXPECT_EQ(entries[static_cast<size_t>(i)]->GetRefCount(), 2);
        }
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0);
        for (const auto& entry : entries)
            EXPECT_EQ(entry->GetRefCount(), 1);
        // With a count of 0 there is no entry to use again, so a new one is made.
        list.Append(entries.empty() ? XiMake<XiDbOptCostImp>(1.0) : entries.front());
        EXPECT_EQ(list.GetCount(), 1) << "usable again once emptied";
    }
}

// A join over a join is estimated over the inner join's own estimate and
// cardinality: each level's input properties are its own, not its inputs'.
TEST(OptimizerMemo, AJoinOverAJoinIsEstimatedOverTheInnerEstimate) {
    const auto sort = [](double m) { return m < 1 ? 0.0 : CostCompareMove * 2 * m * std::log2(m); };
    struct Case {
        const char* name;
        double a, b, c;
        int32_t outerPairs;
    } cases[] = {
        {"outer merge over inner merge", 1000, 2000, 3000, 1},
        {"outer loops without pairs over inner merge", 1000, 2000, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray innerLeft(10), innerRight(10), outerLeft(10), outerRight(10);
        innerLeft.Append(XiMake<XiDbArrayPositionImp>(0, 0));
        innerRight.Append(XiMake<XiDbArrayPositionImp>(1, 0));
        // The outer join equates a column of the inner join's right side, row 1, with row 2; zero
        // pairs leave only the loops.
        for (int32_t i = 0; i < c.outerPairs; ++i) {
            outerLeft.Append(XiMake<XiDbArrayPositionImp>(1, 1));
            outerRight.Append(XiMake<XiDbArrayPositionImp>(2, 0));
        }
        const auto innerTree =
            E(XiMake<XiDbOptEqJoinOpImp>(innerLeft, innerRight, XiDbOptEqJoinOpImp::kInner), Relation(c.a, 1),
              Relation(c.b, 2));
        XiDbOptSearchSpaceImp space;
        XiDbOptGroup g;
        auto outer =
            space.CopyIn(*E(XiMake<XiDbOptEqJoinOpImp>(outerLeft, outerRight, XiDbOptEqJoinOpImp::kInner),
                            innerTree, Relation(c.c, 3)),
                         g);
        ASSERT_TRUE(outer.IsSet());
        // The inner join's group. Its cost and cardinality are read from the memo, so the formulas
        // below test only the outer level: n is 2000 / 1000 = 2, and out is 3000 / 2 = 1500 with a
        // pair and 2 x 30 = 60 without.
        XiDbOptGroupImp& inner = *outer->Input(0);
        const double innerCost = inner.FirstLogicalMultiExpr()->EstimateCost()->value;
        const double n = inner.LogicalPropRef()->Cardinality();
        const double out = g->LogicalPropRef()->Cardinality();
        // The inner join is the outer input of the loops, so its cost counts once, while the
        // relation c is read once for each of the n rows.
        const double loops = n * c.c * CostPredicate + out * CostRowCopy + innerCost + n * c.c;
        const double merge =
            (n + c.c) * CostPredicate + out * CostRowCopy + innerCost + c.c + sort(n) + sort(c.c);
        const double expected = c.outerPairs > 0 ? std::min(loops, merge) : loops;
        // Makes sure the case can tell the two apart: had the inner estimate been just its
        // relations' cost, 1000 + 2000, taking the wrong level's inputs could go unnoticed.
        EXPECT_GT(innerCost, c.a + c.b);
        EXPECT_NEAR(outer->EstimateCost()->value, expected, 1e-9 * expected);
    }
}

} // namespace
