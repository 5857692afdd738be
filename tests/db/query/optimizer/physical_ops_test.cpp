#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/xin_services.h"
#include "db/core/sort_order.h"
#include "db/query/optimizer/physical_ops.h"
#include "db/views/aggregate.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

// Attribute lists live as long as the test program; each call makes one.
const XiHandleArray& List(std::vector<XiDbOptAttribute> attributes) {
    static std::vector<std::unique_ptr<XiHandleArray>> lists;
    lists.push_back(std::make_unique<XiHandleArray>(10));
    for (const XiDbOptAttribute& a : attributes)
        lists.back()->Append(a);
    return *lists.back();
}

const XiHandle<XiDbOptPlanIndexImp> kNoPlan;
const XiHandle<XiDbSortOrderImp> kNoGrouping;
const XiHandle<XiDbAggregateListImp> kNoAggregates;

// A relation of the rows with columns 0 to 2 of one row index.
XiHandle<XiDbOptLogicalPropImp> Relation(double rows, int32_t rowIndex = 0) {
    auto prop = XiMake<XiDbOptLogicalPropImp>(rows, 0.0);
    auto row = XiMake<XiDbOptLogicalRowImp>();
    for (int32_t c = 0; c < 3; ++c)
        row->Append(Attr(rowIndex, c));
    prop->AddRow(row);
    return prop;
}

// An order on (row, column, descending) parts; no parts and kind 0: none.
XiHandle<XiDbOptPhysicalPropImp> Order(std::vector<std::tuple<int32_t, int32_t, bool>> parts) {
    if (parts.empty())
        return XiMake<XiDbOptPhysicalPropImp>();
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (auto [row, column, descending] : parts)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(Attr(row, column), descending));
    return XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
}

// "-" for no order, else "(r,c)" per part with "d" after a descending one.
std::string OrderText(const XiHandle<XiDbOptPhysicalPropImp>& p) {
    if (p.IsNull())
        return "empty";
    if (p->OrderKind() == XiDbOptPhysicalPropImp::kNoOrder)
        return "-";
    std::string text;
    for (int32_t i = 0; p->Key().IsSet() && i < p->Key()->PartCount(); ++i) {
        const XiDbOptKeyAttrImp& part = *p->Key()->PartAt(i);
        text += "(" + std::to_string(part.attribute->GetRowIndex()) + "," +
                std::to_string(part.attribute->GetColumnIndex()) + ")" + (part.descending ? "d" : "");
    }
    return text;
}

// A table whose record count is set by the test.
class CountedTable : public dbtest::TestTable {
public:
    CountedTable(const XiDbTableImp& source, int32_t count) : TestTable(source), count(count) {}
    int32_t GetRecordCount() override { return count; }
    int32_t count;
};

XiHandle<XiDbSortOrderImp> Grouping(std::vector<XiDbOptAttribute> columns) {
    auto order = XiMake<XiDbSortOrderImp>();
    for (const XiDbOptAttribute& c : columns)
        (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(c, false));
    return order;
}

XiHandle<XiDbAggregateListImp> Aggregates(int32_t count) {
    auto list = XiMake<XiDbAggregateListImp>();
    for (int32_t i = 0; i < count; ++i)
        list->Add(XiMake<XiDbAggregateImp>(XiString("A"), 4, XiExpr(), XiExpr(), false));
    return list;
}

class OptimizerPhysical : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        table = ReadTable("Name( T )\n"
                          "Field { Name( X ) DataType( LongInt ) }\n"
                          "Field { Name( Y ) DataType( LongInt ) }\n"
                          "Field { Name( Z ) DataType( LongInt ) }\n"
                          "Index { Name( XY ) Part( X ) DescendingPart( Y ) }\n"
                          "Index { Name( ZOnly ) Part( Z ) }\n");
    }
    XiDbIndex IndexAt(int32_t position) const {
        XiDbIndex index;
        table->GetIndex(index, position);
        return index;
    }
    XiDbTable table;
};

TEST_F(OptimizerPhysical, LocalCosts) {
    XiDbTable inner(new CountedTable(*table, 250));
    XiDbTable unknown(new CountedTable(*table, -1));
    const XiHandleArray& none = List({});
    struct Case {
        const char* name;
        XiHandle<XiDbOptOpImp> op;
        double own;
        std::vector<double> inputs;
        double cost;
        bool multiplies;
    } cases[] = {
        {"file scan of 1000 rows", XiMake<XiDbOptFileScanOpImp>(table, 0, 0), 1000, {}, 30.05, false},
        {"indexed filter of 1000 rows",
         XiMake<XiDbOptIndexedFilterOpImp>(table, 0, kNoPlan),
         1000,
         {},
         30.02,
         false},
        {"filter over 1000 rows", XiMake<XiDbOptFilterOpImp>(), 10, {1000, -1}, 30.02, false},
        {"project of 100 rows", XiMake<XiDbOptPhysicalProjectOpImp>(), 100, {100}, 0.002, false},
        {"loops 100 x 200 into 50",
         XiMake<XiDbOptLoopsJoinOpImp>(none, none, 2),
         50,
         {100, 200},
         0.401,
         true},
        {"merge 100 + 200 into 50",
         XiMake<XiDbOptMergeJoinOpImp>(none, none, 2),
         50,
         {100, 200},
         0.007,
         false},
        {"index join: 250 inner, 2 outer, 10 out",
         XiMake<XiDbOptLoopsIndexJoinOpImp>(inner, 1, IndexAt(0), none, none, false),
         10,
         {2},
         0.3627,
         false},
        {"index join over a count that cannot be had",
         XiMake<XiDbOptLoopsIndexJoinOpImp>(unknown, 1, IndexAt(0), none, none, false),
         10,
         {2},
         2 * CostIndexProbe + 10 * (CostRowRead + CostRowCopy),
         false},
        {"sort of 8 rows", XiMake<XiDbOptQSortOpImp>(), 8, {8}, 0.00288, false},
        {"sort of 1 row", XiMake<XiDbOptQSortOpImp>(), 1, {1}, 0, false},
        {"sort of no rows", XiMake<XiDbOptQSortOpImp>(), 0, {0}, 0, false},
        {"hash duplicates of 10 rows", XiMake<XiDbOptHashDuplicatesOpImp>(), 10, {10}, 0.0006, false},
        {"aggregate: 2 aggregates, 1000 rows into 10",
         XiMake<XiDbOptMemoryAggregateOpImp>(kNoGrouping, Aggregates(2)),
         10,
         {1000},
         0.1205,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandleArray inputs(10);
        for (double rows : c.inputs)
            inputs.Append(XiMake<XiDbOptLogicalPropImp>(rows, 0.0));
        XiHandle<XiDbOptCostImp> cost = c.op->LocalCost(*XiMake<XiDbOptLogicalPropImp>(c.own, 0.0), inputs);
        EXPECT_NEAR(cost->value, c.cost, 1e-9);
        EXPECT_EQ(cost->multiplyInputs != 0, c.multiplies);
    }
}

TEST_F(OptimizerPhysical, InputRequirements) {
    const XiHandleArray& left = List({Attr(0, 0), Attr(0, 1)});
    const XiHandleArray& right = List({Attr(1, 2), Attr(1, 0)});
    auto Loops = [&](int32_t kind) { return XiMake<XiDbOptLoopsJoinOpImp>(left, right, kind); };
    auto Merge = [&](int32_t kind) { return XiMake<XiDbOptMergeJoinOpImp>(left, right, kind); };
    auto aggregate = XiMake<XiDbOptMemoryAggregateOpImp>(Grouping({Attr(1, 2), Attr(0, 1)}), Aggregates(1));
    using O = std::vector<std::tuple<int32_t, int32_t, bool>>;
    struct Case {
        const char* name;
        XiHandle<XiDbOptOpImp> op;
        O required;
        int32_t inputRow; // the row index of the input's columns
        int32_t input;
        bool possible;
        std::string asked; // "same" for the required handle itself
    } cases[] = {
        {"filter, no order: passes", XiMake<XiDbOptFilterOpImp>(), {}, 0, 0, true, "same"},
        {"filter predicate: no order", XiMake<XiDbOptFilterOpImp>(), {{0, 1, false}}, 0, 1, true, "-"},
        {"filter, order on columns of the input",
         XiMake<XiDbOptFilterOpImp>(),
         {{1, 2, false}},
         1,
         0,
         true,
         "same"},
        {"filter, order on another row", XiMake<XiDbOptFilterOpImp>(), {{1, 2, false}}, 0, 0, false, "empty"},
        {"project, order on another row",
         XiMake<XiDbOptPhysicalProjectOpImp>(),
         {{1, 2, false}},
         0,
         0,
         false,
         "empty"},
        {"inner loops: the order goes to input 0", Loops(2), {{0, 1, true}}, 0, 0, true, "same"},
        {"inner loops: input 1 in any order", Loops(2), {{0, 1, true}}, 1, 1, true, "-"},
        {"right outer loops: driven by input 1", Loops(1), {{1, 2, false}}, 1, 1, true, "same"},
        {"right outer loops: input 0 in any order", Loops(1), {{1, 2, false}}, 0, 0, true, "-"},
        {"left outer loops: input 0 lacks the columns", Loops(0), {{1, 2, false}}, 0, 0, false, "empty"},
        {"merge, no order: input 0 on the left list", Merge(2), {}, 0, 0, true, "(0,0)(0,1)"},
        {"merge, no order: input 1 on the right list", Merge(2), {}, 1, 1, true, "(1,2)(1,0)"},
        {"inner merge, order on the left list",
         Merge(2),
         {{0, 0, false}, {0, 1, false}},
         1,
         1,
         true,
         "(1,2)(1,0)"},
        {"inner merge, order on the right list",
         Merge(2),
         {{1, 2, false}, {1, 0, false}},
         0,
         0,
         true,
         "(0,0)(0,1)"},
        {"merge, order on a prefix", Merge(2), {{0, 0, false}}, 0, 0, false, "empty"},
        {"merge, descending order", Merge(2), {{0, 0, true}, {0, 1, false}}, 0, 0, false, "empty"},
        {"left outer merge, order on the right list",
         Merge(0),
         {{1, 2, false}, {1, 0, false}},
         0,
         0,
         false,
         "empty"},
        {"right outer merge, order on the right list",
         Merge(1),
         {{1, 2, false}, {1, 0, false}},
         0,
         0,
         true,
         "(0,0)(0,1)"},
        {"right outer merge, order on the left list",
         Merge(1),
         {{0, 0, false}, {0, 1, false}},
         0,
         0,
         false,
         "empty"},
        {"index join passes to its outer input",
         XiMake<XiDbOptLoopsIndexJoinOpImp>(table, 1, IndexAt(0), left, right, false),
         {{0, 1, false}},
         0,
         0,
         true,
         "same"},
        {"sort, no order: impossible", XiMake<XiDbOptQSortOpImp>(), {}, 0, 0, false, "empty"},
        {"sort on columns of the input", XiMake<XiDbOptQSortOpImp>(), {{0, 2, true}}, 0, 0, true, "-"},
        {"sort on columns the input lacks", XiMake<XiDbOptQSortOpImp>(), {{1, 2, true}}, 0, 0, false, "-"},
        {"hash duplicates passes", XiMake<XiDbOptHashDuplicatesOpImp>(), {{0, 1, false}}, 1, 0, true, "same"},
        {"aggregate, no order", aggregate, {}, 0, 0, true, "-"},
        {"aggregate, its grouping order", aggregate, {{0, 0, false}, {0, 1, false}}, 0, 0, true, "-"},
        {"aggregate, a prefix of it", aggregate, {{0, 0, false}}, 0, 0, true, "-"},
        {"aggregate, the second column alone", aggregate, {{0, 1, false}}, 0, 0, false, "empty"},
        {"aggregate, descending", aggregate, {{0, 0, true}}, 0, 0, false, "empty"},
        {"aggregate, an input column", aggregate, {{1, 2, false}}, 1, 0, false, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiDbOptPhysicalPropImp> required = Order(c.required);
        bool possible = !c.possible;
        XiHandle<XiDbOptPhysicalPropImp> asked =
            c.op->InputRequirement(*required, *Relation(10, c.inputRow), c.input, possible);
        EXPECT_EQ(possible, c.possible);
        if (c.asked == "same")
            EXPECT_EQ(asked.Get(), required.Get());
        else
            EXPECT_EQ(OrderText(asked), c.asked);
    }
}

TEST_F(OptimizerPhysical, DeliveredOrders) {
    auto plan = XiMake<XiDbOptPlanIndexImp>(IndexAt(1));
    const XiHandleArray& none = List({});
    struct Case {
        const char* name;
        XiHandle<XiDbOptOpImp> op;
        std::string delivered;
    } cases[] = {
        // The engine's key order is ascending on a descending part too.
        {"file scan: the index's parts at its row, ascending", XiMake<XiDbOptFileScanOpImp>(table, 2, 0),
         "(2,0)(2,1)"},
        {"indexed filter: its plan index's parts", XiMake<XiDbOptIndexedFilterOpImp>(table, 1, plan),
         "(1,2)"},
        {"merge join: left then right, ascending",
         XiMake<XiDbOptMergeJoinOpImp>(List({Attr(0, 1)}), List({Attr(1, 0)}), 2), "(0,1)(1,0)"},
        {"aggregate: its result's grouping columns",
         XiMake<XiDbOptMemoryAggregateOpImp>(Grouping({Attr(1, 2), Attr(0, 1)}), Aggregates(1)),
         "(0,0)(0,1)"},
        {"filter: none of its own", XiMake<XiDbOptFilterOpImp>(), "empty"},
        {"sort: none of its own", XiMake<XiDbOptQSortOpImp>(), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrderText(c.op->DeliveredPhysProp(none)), c.delivered);
    }
}

TEST_F(OptimizerPhysical, EqualityAndHashes) {
    XiDbTable other(new CountedTable(*table, 0));
    const XiHandleArray& a = List({Attr(0, 0)});
    const XiHandleArray& ab = List({Attr(0, 0), Attr(0, 1)});
    const XiHandleArray& r = List({Attr(1, 0)});
    struct Case {
        const char* name;
        XiHandle<XiDbOptOpImp> x, y;
        bool equal;
    } cases[] = {
        {"scans of one index, other rows", XiMake<XiDbOptFileScanOpImp>(table, 0, 1),
         XiMake<XiDbOptFileScanOpImp>(table, 3, 1), true},
        {"scans of other indexes", XiMake<XiDbOptFileScanOpImp>(table, 0, 0),
         XiMake<XiDbOptFileScanOpImp>(table, 0, 1), false},
        {"scans of other tables", XiMake<XiDbOptFileScanOpImp>(table, 0, 0),
         XiMake<XiDbOptFileScanOpImp>(other, 0, 0), false},
        {"a scan and an indexed filter", XiMake<XiDbOptFileScanOpImp>(table, 0, 0),
         XiMake<XiDbOptIndexedFilterOpImp>(table, 0, kNoPlan), false},
        {"loops joins (a) and (a, b)", XiMake<XiDbOptLoopsJoinOpImp>(a, r, 2),
         XiMake<XiDbOptLoopsJoinOpImp>(ab, r, 2), true},
        {"loops joins of other kinds", XiMake<XiDbOptLoopsJoinOpImp>(a, r, 2),
         XiMake<XiDbOptLoopsJoinOpImp>(a, r, 0), false},
        {"a loops and a merge join", XiMake<XiDbOptLoopsJoinOpImp>(a, r, 2),
         XiMake<XiDbOptMergeJoinOpImp>(a, r, 2), false},
        {"index joins differing in the outer flag only",
         XiMake<XiDbOptLoopsIndexJoinOpImp>(table, 1, IndexAt(0), a, r, true),
         XiMake<XiDbOptLoopsIndexJoinOpImp>(table, 1, IndexAt(0), a, r, false), true},
        {"index joins over other indexes",
         XiMake<XiDbOptLoopsIndexJoinOpImp>(table, 1, IndexAt(0), a, r, true),
         XiMake<XiDbOptLoopsIndexJoinOpImp>(table, 1, IndexAt(1), a, r, true), false},
        {"aggregates of other groupings",
         XiMake<XiDbOptMemoryAggregateOpImp>(Grouping({Attr(0, 0)}), kNoAggregates),
         XiMake<XiDbOptMemoryAggregateOpImp>(Grouping({Attr(0, 1)}), kNoAggregates), true},
        {"projects (a) and (a, b)", XiMake<XiDbOptPhysicalProjectOpImp>(a),
         XiMake<XiDbOptPhysicalProjectOpImp>(ab), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x->Equals(*c.y), c.equal);
        EXPECT_EQ(c.x->Copy()->Equals(*c.x), true);
    }
    EXPECT_EQ(XiDbOptFilterOpImp().Hash(), 197u);
    EXPECT_EQ(XiDbOptFileScanOpImp(table, 1, 2).Hash(), OptimizerHash(2, OptimizerHash(1, 149)));
    EXPECT_EQ(XiDbOptLoopsIndexJoinOpImp(table, 3, IndexAt(0), a, r, false).Hash(), OptimizerHash(3, 167));
}

TEST_F(OptimizerPhysical, DebugLines) {
    static std::vector<std::string> lines;
    lines.clear();
    XinDebugLogSink previous =
        XinSetDebugLogSink([](const XiString& line) { lines.push_back(line.c_str()); });
    const XiHandleArray& l = List({Attr(0, 1), Attr(0, 2)});
    const XiHandleArray& r = List({Attr(1, 0)});
    XiDbOptFileScanOpImp(table, 1, 1).DumpLine(2);
    XiDbOptIndexedFilterOpImp(table, 0, kNoPlan).DumpLine(0);
    XiDbOptFilterOpImp().DumpLine(1);
    XiDbOptPhysicalProjectOpImp(l).DumpLine(0);
    XiDbOptLoopsJoinOpImp(l, r, 2).DumpLine(0);
    XiDbOptMergeJoinOpImp(l, l, 2).DumpLine(0);
    XiDbOptLoopsIndexJoinOpImp(table, 1, IndexAt(0), r, r, false).DumpLine(0);
    XiDbOptQSortOpImp().DumpLine(0);
    XiDbOptHashDuplicatesOpImp().DumpLine(0);
    XiDbOptMemoryAggregateOpImp(kNoGrouping, Aggregates(1)).DumpLine(0);
    XiDbOptMemoryAggregateOpImp(Grouping({Attr(0, 1)}), kNoAggregates).DumpLine(0);
    XinSetDebugLogSink(previous);
    std::vector<std::string> expected = {"    FileScan[T,1,ZOnly]",
                                         "IndexedFilter[T,0]",
                                         "  Filter[]",
                                         "Project[(0,1)(0,2)]",
                                         "LoopsJoin[(0,1)=(1,0) ]",
                                         "MergeJoin[(0,1)=(0,1) (0,2)=(0,2) ]",
                                         "LoopsIndexJoin[(1,0)=(1,0) ,T,1]",
                                         "Sort[]",
                                         "HashDuplicates[]",
                                         "MemoryAggregate[COUNT() ]",
                                         "MemoryAggregate[Group(0,1 ) ]"};
    EXPECT_EQ(lines, expected);
}

} // namespace
