#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/table.h"
#include "db/query/optimizer/operator.h"
#include "tests/db/core/db_test_support.h"

namespace {

XiDbOptOp AttrOp(int32_t row, int32_t column) {
    return XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(row, column));
}

XiDbOptOp ValueOp(const XiHandle<XiValueImp>& value) {
    return XiMake<XiDbOptValueOpImp>(value);
}

// Keeps the debug lines written while it lives.
class DebugLines {
public:
    DebugLines() {
        previous_ = XinSetDebugLogSink([](const XiString& line) { Lines().push_back(line.c_str()); });
    }
    ~DebugLines() {
        XinSetDebugLogSink(previous_);
        Lines().clear();
    }
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    XinDebugLogSink previous_;
};

TEST(OptimizerHash, MixesAsLookup2) {
    struct Case {
        const char* name;
        uint32_t key, init, expected;
    } cases[] = {
        {"Get of row 0", 0, 83, 0xF9D18B70u},
        {"attribute row 0 column 2", 2, OptimizerHash(0, 257), 0x22905ADDu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OptimizerHash(c.key, c.init), c.expected);
    }
    EXPECT_EQ(AttrOp(0, 2)->Hash(), 0x22905ADDu);
}

TEST(OptimizerItems, HashesAndEquality) {
    XiHandle<XiValueImp> null = XiMake<XiValueImp>(int32_t{0});
    null->SetNull(true);
    EXPECT_EQ(ValueOp(null)->Hash(), 269u);
    EXPECT_NE(ValueOp(XiMake<XiValueImp>(int32_t{5}))->Hash(), 269u);

    struct Case {
        const char* name;
        XiDbOptOp a, b;
        bool equal;
    } cases[] = {
        {"same attribute, other objects", AttrOp(1, 2), AttrOp(1, 2), true},
        {"other column", AttrOp(1, 2), AttrOp(1, 3), false},
        {"5 as LongInt and as Double", ValueOp(XiMake<XiValueImp>(int32_t{5})),
         ValueOp(XiMake<XiValueImp>(5.0)), false},
        {"5 and 5", ValueOp(XiMake<XiValueImp>(int32_t{5})), ValueOp(XiMake<XiValueImp>(int32_t{5})), true},
        {"== and ==", XiMake<XiDbOptComparisonOpImp>(22), XiMake<XiDbOptComparisonOpImp>(22), true},
        {"== and <", XiMake<XiDbOptComparisonOpImp>(22), XiMake<XiDbOptComparisonOpImp>(20), false},
        {"attribute and value", AttrOp(0, 0), ValueOp(XiMake<XiValueImp>(int32_t{0})), false},
        {"leaves 0 and 0", XiMake<XiDbOptLeafOpImp>(0), XiMake<XiDbOptLeafOpImp>(0), true},
        {"leaves 0 and 1", XiMake<XiDbOptLeafOpImp>(0), XiMake<XiDbOptLeafOpImp>(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->Equals(*c.b), c.equal);
        EXPECT_TRUE(c.a->Copy()->Equals(*c.a));
        if (c.equal) {
            EXPECT_EQ(c.a->Hash(), c.b->Hash());
        }
    }
}

TEST(OptimizerItems, KindsAndArities) {
    struct Case {
        const char* name;
        int32_t code, arity;
    } cases[] = {
        {"negative", 8, 1}, {"NOT", 9, 1}, {"complement", 10, 1}, {"conditional", 31, 3}, {"==", 22, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XiDbOptComparisonOpImp(c.code).Arity(), c.arity);
    }
    XiDbOptOp comparison = XiMake<XiDbOptComparisonOpImp>(22);
    EXPECT_TRUE(comparison->IsKindOf(XiDbOptItemOpImp::StaticTypeId()));
    EXPECT_TRUE(comparison->IsKindOf(XiDbOptOpImp::StaticTypeId()));
    EXPECT_FALSE(comparison->IsKindOf(XiDbOptLogicalOpImp::StaticTypeId()));
    EXPECT_FALSE(XiMake<XiDbOptLeafOpImp>(0)->IsKindOf(XiDbOptItemOpImp::StaticTypeId()));
}

TEST(OptimizerItems, SelectivitiesByCode) {
    auto Prop = [](double s) { return XiMake<XiDbOptLogicalPropImp>(-1.0, s); };
    struct Case {
        const char* name;
        int32_t code;
        std::vector<double> inputs;
        double expected;
    } cases[] = {
        {"NOT of 0.1", 9, {0.1}, 0.9},
        {"AND of 0.5 and 0.1", 29, {0.5, 0.1}, 0.05},
        {"OR of 0.5 and 0.1", 30, {0.5, 0.1}, 0.55},
        {"==", 22, {0.5, 0.5}, 0.1},
        {"!=", 23, {0.5, 0.5}, 0.9},
        {"LIKE", 24, {0.5, 0.5}, 0.05},
        {"<", 20, {0.5, 0.5}, 0.5},
        {"other code", 2, {0.5, 0.5}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray inputs(10);
        for (double s : c.inputs)
            inputs.Append(Prop(s));
        auto prop = XiDbOptComparisonOpImp(c.code).DeriveLogicalProp(inputs);
        EXPECT_DOUBLE_EQ(prop->Selectivity(), c.expected);
        EXPECT_EQ(prop->Cardinality(), -1.0);
    }
    XiHandleArray none(10);
    EXPECT_EQ(AttrOp(0, 0)->DeriveLogicalProp(none)->Selectivity(), 0.5);
}

TEST(OptimizerItems, AttributeBoundOnlyByAPropertyThatHasIt) {
    XiDbOptLogicalPropImp prop(10.0, 0.0);
    auto row = XiMake<XiDbOptLogicalRowImp>();
    row->Append(XiMake<XiDbArrayPositionImp>(0, 1));
    prop.AddRow(row);
    auto Item = [](const XiDbOptOp& op) { return static_cast<XiDbOptItemOpImp*>(op.Get()); };
    EXPECT_TRUE(Item(AttrOp(0, 1))->IsBoundBy(prop));
    EXPECT_FALSE(Item(AttrOp(1, 1))->IsBoundBy(prop));
    EXPECT_TRUE(Item(ValueOp(XiMake<XiValueImp>(int32_t{1})))->IsBoundBy(prop));
}

class OptimizerNarrow : public dbtest::DbTest {};

TEST_F(OptimizerNarrow, AValueOnTheLeftMirrorsTheCode) {
    XiDbTable table = ReadTable("Name( T )\nField { Name( X ) DataType( LongInt ) }\n"
                                "Index { Name( XI ) Part( X ) }\n");
    XiDbIndex index;
    table->GetIndex(index, table->GetIndexCount() - 1);
    auto five = ValueOp(XiMake<XiValueImp>(int32_t{5}));
    auto x = AttrOp(0, 0);
    struct Case {
        const char* name;
        int32_t code;
        XiDbOptOp left, right;
        bool absorbed;
        uint8_t start, end;
    } cases[] = {
        {"5 < x as x > 5", 20, five, x, true, 1, 0}, {"x <= 5", 18, x, five, true, 0, 1},
        {"5 == x", 22, five, x, true, 1, 1},         {"two attributes", 22, x, x, false, 0, 0},
        {"LIKE", 24, x, five, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptPlanIndexImp plan(index);
        EXPECT_EQ(XiDbOptComparisonOpImp::NarrowOperands(plan, c.code, *c.left, *c.right), c.absorbed);
        EXPECT_EQ(plan.startValues.At(0).IsSet(), c.start != 0);
        EXPECT_EQ(plan.endValues.At(0).IsSet(), c.end != 0);
        if (c.code == 20) {
            EXPECT_EQ(plan.includeStart, 0); // exclusive: x > 5
        }
    }
}

TEST(OptimizerItems, DebugLines) {
    DebugLines log;
    EXPECT_STREQ(IndentText(0).c_str(), "");
    EXPECT_STREQ(IndentText(3).c_str(), "      ");
    XiMake<XiDbOptLeafOpImp>(2)->DumpLine(0);
    AttrOp(1, 4)->DumpLine(1);
    ValueOp(XiMake<XiValueImp>(int32_t{7}))->DumpLine(2);
    XiMake<XiDbOptComparisonOpImp>(29)->DumpLine(0);
    XiMake<XiDbOptComparisonOpImp>(3)->DumpLine(0);
    std::vector<std::string> expected = {"Leaf[2]", "  Attribute[1,4]", "    Value[7]", "Comparison[AND]",
                                         "Comparison[]"};
    EXPECT_EQ(DebugLines::Lines(), expected);
}

} // namespace
