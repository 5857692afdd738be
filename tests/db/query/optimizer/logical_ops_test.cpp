/*
 * Checks what the optimizer's logical operators derive from their inputs (cardinality, key,
 * foreign keys, local cost) and then their equality, copying and debug text. The operators are
 * called directly, without a memo: DeriveLogicalProp gets an array of input properties in operand
 * order, and where a cost is checked, LocalCost gets the derived property together with the same
 * array. Expected costs are written in the optimizer's own cost constants, so a changed constant
 * does not break them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "db/query/optimizer/logical_ops.h"

namespace {

XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

// Two columns and a one-part key on column 0; rowIndex keeps the two sides of a join apart.
XiHandle<XiDbOptLogicalPropImp> Relation(double rows, int32_t rowIndex) {
    auto prop = XiMake<XiDbOptLogicalPropImp>(rows, 0.0);
    auto row = XiMake<XiDbOptLogicalRowImp>();
    row->Append(Attr(rowIndex, 0));
    row->Append(Attr(rowIndex, 1));
    prop->AddRow(row);
    auto key = XiMake<XiDbOptKeyPropImp>();
    key->AppendPart(XiMake<XiDbOptKeyAttrImp>(Attr(rowIndex, 0), false));
    prop->SetKey(key);
    return prop;
}

void Append(XiHandleArray& list, std::vector<XiDbOptAttribute> attributes) {
    for (const XiDbOptAttribute& a : attributes)
        list.Append(a);
}

TEST(OptimizerLogical, JoinCardinalities) {
    // Each pair divides the larger side by the smaller: 1000 / 10 = 100, and for two pairs 1000 /
    // 10 / 10 = 10. An empty side is not divided by, so 1000 stays; without pairs the product 30 x
    // 40 = 1200 is left.
    struct Case {
        const char* name;
        double left, right;
        int32_t pairs;
        double expected;
    } cases[] = {
        {"1000 with 10 on one pair", 1000, 10, 1, 100}, {"1000 with 10 on two pairs", 1000, 10, 2, 10},
        {"10 with 1000 on one pair", 10, 1000, 1, 100}, {"1000 with an empty side", 1000, 0, 1, 1000},
        {"no pairs: 30 x 40", 30, 40, 0, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray left(10), right(10);
        // Entry i on the left is equated with entry i on the right, so both lists must grow
        // together.
        for (int32_t i = 0; i < c.pairs; ++i) {
            left.Append(Attr(0, i));
            right.Append(Attr(1, i));
        }
        XiDbOptEqJoinOpImp join(left, right, XiDbOptEqJoinOpImp::kInner);
        XiHandleArray inputs(10);
        inputs.Append(Relation(c.left, 0));
        inputs.Append(Relation(c.right, 1));
        auto prop = join.DeriveLogicalProp(inputs);
        EXPECT_DOUBLE_EQ(prop->Cardinality(), c.expected);
        EXPECT_EQ(prop->Rows().GetCount(), 2);
        EXPECT_EQ(prop->Key()->PartCount(), 2); // both keys in sequence
        auto cost = join.LocalCost(*prop, inputs);
        EXPECT_EQ(cost->multiplyInputs, 1);
        // Every combination is tested and every result row copied: 1000 with 10 on one pair costs
        // 10000 predicates plus 100 copies.
        EXPECT_DOUBLE_EQ(cost->value, c.left * c.right * CostPredicate + c.expected * CostRowCopy);
    }
}

TEST(OptimizerLogical, AForeignKeyFromTheLeftDeterminesTheJoin) {
    auto left = Relation(500, 0);
    auto right = Relation(20, 1);
    auto fk = XiMake<XiDbOptForeignKeyPropImp>();
    // The foreign key leads from left column 1 to column 0 of the right, which is the right side's
    // key and also the join's pair, so a left row has at most one partner.
    fk->AddPair(XiMake<XiDbOptKeyAttrImp>(Attr(0, 1), false), XiMake<XiDbOptKeyAttrImp>(Attr(1, 0), false));
    left->AddForeignKey(fk);
    XiHandleArray l(10), r(10);
    Append(l, {Attr(0, 1)});
    Append(r, {Attr(1, 0)});
    XiHandleArray inputs(10);
    inputs.Append(left);
    inputs.Append(right);
    auto prop = XiDbOptEqJoinOpImp(l, r, 2).DeriveLogicalProp(inputs);
    // Without the foreign key the pair would give 500 / 20 = 25.
    EXPECT_EQ(prop->Cardinality(), 500);
    EXPECT_TRUE(prop->Key().SameObject(left->Key()));
    EXPECT_TRUE(prop->GetForeignKey(0).SameObject(fk));
}

TEST(OptimizerLogical, SelectionAndAggregationCardinalities) {
    // Fractions go up here, where truncation would lose rows: 10 x 0.05 = 0.5 gives 1 and 25 x 0.1
    // = 2.5 gives 3, while zero rows stay zero.
    struct Case {
        const char* name;
        double rows, selectivity, expected;
    } cases[] = {{"10 at 0.05", 10, 0.05, 1}, {"25 at 0.1", 25, 0.1, 3}, {"none kept", 0, 0.5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray inputs(10);
        inputs.Append(Relation(c.rows, 0));
        inputs.Append(XiMake<XiDbOptLogicalPropImp>(-1.0, c.selectivity));
        auto prop = XiDbOptSelectOpImp().DeriveLogicalProp(inputs);
        EXPECT_EQ(prop->Cardinality(), c.expected);
        EXPECT_TRUE(prop->Key().SameObject(inputs.AtAs<XiDbOptLogicalPropImp>(0)->Key()));
    }
    XiHandleArray inputs(10);
    inputs.Append(Relation(100, 0));
    XiDbOptAggregateOpImp aggregate;
    auto prop = aggregate.DeriveLogicalProp(inputs);
    EXPECT_DOUBLE_EQ(prop->Cardinality(), 70);
    EXPECT_EQ(prop->Key()->PartCount(), 0);
    EXPECT_DOUBLE_EQ(aggregate.LocalCost(*prop, inputs)->value, 100 * CostCompareMove + 70 * CostRowRead);
    // No new property is made: the input's own object is handed on.
    EXPECT_TRUE(XiDbOptRemoveDuplicatesOpImp().DeriveLogicalProp(inputs).SameObject(
        XiHandle<XiDbOptLogicalPropImp>::Cast(inputs.At(0))));
}

TEST(OptimizerLogical, EqualityNeedsListsOfTheSameLength) {
    XiHandleArray ab(10), a(10), ba(10);
    Append(ab, {Attr(0, 0), Attr(0, 1)});
    Append(a, {Attr(0, 0)});
    Append(ba, {Attr(0, 1), Attr(0, 0)});
    // (a) is a prefix of (a, b), so a comparison walking only the first operator's list would call
    // them equal in one direction; that is why both directions are listed.
    struct Case {
        const char* name;
        XiDbOptOp x, y;
        bool equal;
    } cases[] = {
        {"Project (a, b) and (a, b)", XiMake<XiDbOptProjectOpImp>(ab), XiMake<XiDbOptProjectOpImp>(ab), true},
        {"Project (a, b) and (a)", XiMake<XiDbOptProjectOpImp>(ab), XiMake<XiDbOptProjectOpImp>(a), false},
        {"Project (a) and (a, b)", XiMake<XiDbOptProjectOpImp>(a), XiMake<XiDbOptProjectOpImp>(ab), false},
        {"Project (a, b) and (b, a)", XiMake<XiDbOptProjectOpImp>(ab), XiMake<XiDbOptProjectOpImp>(ba),
         false},
        {"EqJoin on (a, b) and on (a)", XiMake<XiDbOptEqJoinOpImp>(ab, ab, 2),
         XiMake<XiDbOptEqJoinOpImp>(a, a, 2), false},
        {"EqJoin of other kinds", XiMake<XiDbOptEqJoinOpImp>(a, a, 0), XiMake<XiDbOptEqJoinOpImp>(a, a, 2),
         false},
        {"EqJoin copies", XiMake<XiDbOptEqJoinOpImp>(ab, ba, 1), XiMake<XiDbOptEqJoinOpImp>(ab, ba, 1), true},
        {"Select and Select", XiMake<XiDbOptSelectOpImp>(), XiMake<XiDbOptSelectOpImp>(), true},
        {"Select and RemoveDuplicates", XiMake<XiDbOptSelectOpImp>(), XiMake<XiDbOptRemoveDuplicatesOpImp>(),
         false},
        {"Aggregates without lists", XiMake<XiDbOptAggregateOpImp>(), XiMake<XiDbOptAggregateOpImp>(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x->Equals(*c.y), c.equal);
        EXPECT_TRUE(c.x->Copy()->Equals(*c.x));
    }
}

TEST(OptimizerLogical, DebugLines) {
    // Static, so that the lambda below can reach it without a capture; it then outlives the test,
    // hence the clear.
    static std::vector<std::string> lines;
    lines.clear();
    XinDebugLogSink previous =
        XinSetDebugLogSink([](const XiString& line) { lines.push_back(line.c_str()); });
    XiHandleArray l(10), r(10);
    Append(l, {Attr(0, 1), Attr(0, 2)});
    Append(r, {Attr(1, 0), Attr(1, 3)});
    XiDbOptEqJoinOpImp(l, r, 2).DumpLine(1);
    XiDbOptProjectOpImp(l).DumpLine(0);
    XiDbOptSelectOpImp().DumpLine(2);
    XiDbOptRemoveDuplicatesOpImp().DumpLine(0);
    XiDbOptAggregateOpImp().DumpLine(0);
    XinSetDebugLogSink(previous);
    // Each level of depth indents by two spaces, and join pairs are matched by position, with a
    // space behind each.
    std::vector<std::string> expected = {"  EqJoin[(0,1)=(1,0) (0,2)=(1,3) ]", "Project[(0,1)(0,2)]",
                                         "    Select[]", "RemoveDuplicates[]", "Aggregate[]"};
    EXPECT_EQ(lines, expected);
}

} // namespace
