/*
 * Optimizes queries over tables that merely claim a number of records and checks the search
 * itself: the plan it picks, the cost it reports and what it leaves in the memo. No plan is
 * executed. Small builders make the logical expressions, one fixture supplies three tables with
 * indexes, and a second one derived from it builds chains of joins over a single table. The
 * winners are compared with pinned plan lines or with a brute-force costing of the memo. The
 * epsilon switch and the task observer outlast a search space, so the tests have to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/row_group.h"
#include "db/query/optimizer/implementation_rules.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/physical_ops.h"
#include "db/query/optimizer/rule.h"
#include "db/query/optimizer/tasks.h"
#include "db/views/aggregate.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

XiDbOptAttribute Attr(int32_t row, int32_t column) {
    return XiMake<XiDbArrayPositionImp>(row, column);
}

XiDbOptExpr E(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

// The attribute goes left and the constant right. The case names tell the codes: 19 and 20 are the
// lower and upper bound of a half-open range, while 22 with 7 picks the customers of one city.
XiDbOptExpr Compare(int32_t code, int32_t row, int32_t column, int32_t value) {
    return E(XiMake<XiDbOptComparisonOpImp>(code), E(XiMake<XiDbOptAttributeOpImp>(Attr(row, column))),
             E(XiMake<XiDbOptValueOpImp>(XiMake<XiValueImp>(value))));
}

XiDbOptExpr And(const XiDbOptExpr& a, const XiDbOptExpr& b) {
    return E(XiMake<XiDbOptComparisonOpImp>(kXiOptCodeAnd), a, b);
}

// The order of the inputs matters: the relation comes first and the predicate second.
XiDbOptExpr Select(const XiDbOptExpr& relation, const XiDbOptExpr& predicate) {
    return E(XiMake<XiDbOptSelectOpImp>(), relation, predicate);
}

// Joins on a single pair of equal columns. The left column has to belong to a row of the first
// input and the right column to a row of the second. Kind 0 is left outer, 1 right outer and 2
// inner.
XiDbOptExpr Join(int32_t leftRow, int32_t leftColumn, int32_t rightRow, int32_t rightColumn, int32_t kind,
                 const XiDbOptExpr& a, const XiDbOptExpr& b) {
    XiHandleArray l(10), r(10);
    l.Append(Attr(leftRow, leftColumn));
    r.Append(Attr(rightRow, rightColumn));
    return E(XiMake<XiDbOptEqJoinOpImp>(l, r, kind), a, b);
}

// All columns are ascending, the first being the major key. No columns gives the property without
// an order, which is also what the search is asked for when a case has no order.
XiHandle<XiDbOptPhysicalPropImp> OrderOn(std::vector<std::pair<int32_t, int32_t>> columns) {
    if (columns.empty())
        return XiMake<XiDbOptPhysicalPropImp>();
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (auto [row, column] : columns)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(Attr(row, column), false));
    return XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
}

// Takes its definition from a table read from text but reports whatever count it is told. Costs
// for 200,000 records can thus be worked out without storing one.
class CountedTable : public dbtest::TestTable {
public:
    CountedTable(const XiDbTableImp& source, int32_t count) : TestTable(source), count(count) {}
    int32_t GetRecordCount() override { return count; }
    // Open to the tests, which overwrite it through a cast before they build their query; the
    // counts given in SetUp are just defaults.
    int32_t count;
};

// No order, as a shared object: operators hand a requirement on as it is.
const XiDbOptPhysicalPropImp& NoOrder() {
    // The static handle keeps the object until the program ends, so the returned reference stays
    // valid in whatever requirement it is passed on to.
    static const XiHandle<XiDbOptPhysicalPropImp> none = XiMake<XiDbOptPhysicalPropImp>();
    return *none;
}

// Looks at the first logical expression alone, so the group must hold at least one. Item groups
// are predicates and their operands, which have no plan of their own to cost or print.
bool IsItemGroup(XiDbOptGroupImp& g) {
    return g.FirstLogicalMultiExpr()->Operator()->IsKindOf(XiDbOptItemOpImp::StaticTypeId());
}

// The memo may record a different number of inputs than the operator's arity. Taking the smaller
// keeps Input(i) in range and leaves out inputs the operator does not run as plans: a
// LoopsIndexJoin, for one, is printed with a single relation below it.
int32_t PlanInputs(const XiDbOptMultiExprImp& m) {
    return m.Arity() < m.InputCount() ? m.Arity() : m.InputCount();
}

// The cheapest plan the memo holds for the order, found by trying every
// physical multi-expression with every input's cheapest plan: the search
// with epsilon 0 must reach it.
double Cheapest(XiDbOptGroupImp& g, const XiDbOptPhysicalPropImp& required, int32_t depth = 0);

// Costs one physical expression under a required order, calling Cheapest for its inputs, which
// calls back here for each candidate. INFINITY means that the expression cannot deliver the order
// or that some input has no plan, so the minimum taken by the caller passes it over.
double CostOf(const XiDbOptMultiExprImp& m, const XiDbOptPhysicalPropImp& required, int32_t depth) {
    const XiDbOptOpImp& op = *m.Operator();
    XiHandleArray props(10), costs(10);
    for (int32_t i = 0; i < PlanInputs(m); ++i)
        props.Append(m.Input(i)->LogicalPropRef());
    // An operator with inputs may get the order through them, which InputRequirement decides
    // below. A leaf has nothing to pass the demand to, so what it delivers itself must satisfy the
    // requirement; a scan of the wrong index drops out here.
    if (PlanInputs(m) == 0 && required.OrderKind() != XiDbOptPhysicalPropImp::kNoOrder) {
        XiHandleArray none(10);
        XiHandle<XiDbOptPhysicalPropImp> delivered = op.DeliveredPhysProp(none);
        if (delivered.IsNull() || !required.IsSatisfiedBy(*delivered))
            return INFINITY;
    }
    for (int32_t i = 0; i < PlanInputs(m); ++i) {
        if (IsItemGroup(*m.Input(i))) {
            // A zero is appended rather than nothing, so that the costs stay aligned with the
            // inputs and with their logical properties.
            costs.Append(XiMake<XiDbOptCostImp>(0.0));
            continue;
        }
        bool possible = true;
        // The operator turns the order asked of it into the order it needs from input i, or clears
        // the flag if it cannot meet the demand at all. An empty handle means that the input may
        // come in whatever order.
        XiHandle<XiDbOptPhysicalPropImp> ri =
            op.InputRequirement(required, *props.AtAs<XiDbOptLogicalPropImp>(i), i, possible);
        if (!possible)
            return INFINITY;
        const double c = Cheapest(*m.Input(i), ri.IsSet() ? *ri : NoOrder(), depth + 1);
        // One input without a plan rules out the whole expression, so the remaining inputs need
        // not be explored.
        if (std::isinf(c))
            return INFINITY;
        costs.Append(XiMake<XiDbOptCostImp>(c));
    }
    // The total is built from the local cost, the input costs and the number of records in the
    // first input. A leaf has no first input and uses 1.
    const double factor = PlanInputs(m) > 0 ? m.Input(0)->LogicalPropRef()->Cardinality() : 1.0;
    XiDbOptCostImp total(0.0);
    total.SetTotal(*op.LocalCost(*m.Group()->LogicalPropRef(), props), costs, factor);
    return total.value;
}

// Takes the minimum over the group's physical expressions. It ignores the winners the search
// recorded, so its answer does not depend on what the search pruned. A group without physical
// expressions gives INFINITY.
double Cheapest(XiDbOptGroupImp& g, const XiDbOptPhysicalPropImp& required, int32_t depth) {
    double best = INFINITY;
    // Ends the recursion whatever way the groups refer to each other. A plan nested deeper than
    // this counts as no plan; the queries compared here have at most five rows.
    if (depth > 12)
        return best;
    for (int32_t i = 0; i < g.PhysicalList().GetCount(); ++i)
        best = std::min(best, CostOf(*g.PhysicalList().AtAs<XiDbOptMultiExprImp>(i), required, depth));
    return best;
}

// Orders (0: id, day, cust, amount; indexes id, day, cust), customers (1:
// id, city; index id) and items (2: order, price; index order).
class OptimizerPlans : public DbTest {
protected:
    // The base class is set up first because the tables are read with its help. The tables are
    // then wrapped with their claimed counts, and the row group is built over the wrapped ones.
    void SetUp() override {
        DbTest::SetUp();
        XiDbTable order = ReadTable("Name( Order )\n"
                                    "Field { Name( Id ) DataType( LongInt ) }\n"
                                    "Field { Name( Day ) DataType( LongInt ) }\n"
                                    "Field { Name( Cust ) DataType( LongInt ) }\n"
                                    "Field { Name( Amount ) DataType( LongInt ) }\n"
                                    "Index { Name( id ) Part( Id ) }\n"
                                    "Index { Name( day ) Part( Day ) }\n"
                                    "Index { Name( cust ) Part( Cust ) }\n");
        XiDbTable customer = ReadTable("Name( Customer )\n"
                                       "Field { Name( Id ) DataType( LongInt ) }\n"
                                       "Field { Name( City ) DataType( LongInt ) }\n"
                                       "Index { Name( cid ) Part( Id ) }\n");
        XiDbTable item = ReadTable("Name( Item )\n"
                                   "Field { Name( Order ) DataType( LongInt ) }\n"
                                   "Field { Name( Price ) DataType( LongInt ) }\n"
                                   "Index { Name( order ) Part( Order ) }\n");
        // The position in this vector is also the row number in the group: orders 0, customers 1,
        // items 2. Get and the column positions in the queries rely on that, so a new table has to
        // be added to both in the same order.
        tables = {XiDbTable(new CountedTable(*order, 1000)), XiDbTable(new CountedTable(*customer, 100)),
                  XiDbTable(new CountedTable(*item, 3000))};
        // The group is made from the orders, which become row 0; the two calls below add rows 1
        // and 2. A failed assertion here ends the setup at once.
        rows = XiMake<XiDbRowGroupImp>(*tables[0]);
        ASSERT_TRUE(rows->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("C"), *tables[1]), XiError()));
        ASSERT_TRUE(rows->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("I"), *tables[2]), XiError()));
    }
    void TearDown() override {
        // Two kinds of tests switch epsilon off, and a failed ASSERT leaves a test in the middle.
        // Resetting it here rather than at a test's end keeps the next test from searching
        // exhaustively.
        XiDbOptSetEpsilonZeroForTest(false);
        DbTest::TearDown();
    }

    // One number picks both the table and the row within the group, which is correct just as long
    // as the two were filled in the same order.
    XiDbOptExpr Get(int32_t row) const { return E(XiMake<XiDbOptGetOpImp>(tables[row], row, rows)); }

    // The winning plan as debug lines, inputs indented below their operator.
    static std::vector<std::string> PlanLines(const XiDbOptMultiExprImp& m, const XiDbOptPhysicalPropImp& r,
                                              int32_t depth = 0) {
        // The logging lambda captures nothing, so it finds its target through this static pointer.
        // Each call, recursive ones included, points it at its own vector before it dumps.
        static std::vector<std::string>* sink = nullptr;
        std::vector<std::string> lines;
        sink = &lines;
        XinDebugLogSink previous =
            XinSetDebugLogSink([](const XiString& line) { sink->push_back(line.c_str()); });
        // The sink is replaced for this one line only. Restoring it at once keeps lines logged by
        // the lookups and the recursion below out of the plan, and gives an outer sink back its
        // place.
        m.Operator()->DumpLine(depth);
        XinSetDebugLogSink(previous);
        for (int32_t i = 0; i < PlanInputs(m); ++i) {
            XiDbOptGroupImp& input = *m.Input(i);
            // Predicates are inputs too but have no winners to print; without this skip each would
            // add a "no plan" line.
            if (IsItemGroup(input))
                continue;
            bool possible = true;
            XiHandle<XiDbOptPhysicalPropImp> ri =
                m.Operator()->InputRequirement(r, *input.LogicalPropRef(), i, possible);
            // A group keeps one winner per requirement. Asking with the very requirement this
            // operator puts on its input finds the plan that belongs to the operator; another
            // order could show a plan that was never part of it.
            XiHandle<XiDbOptWinnerImp> winner = input.GetWinner(ri.IsSet() ? *ri : NoOrder());
            // A missing input plan becomes a line of its own, so the comparison fails and shows
            // where the tree breaks off, instead of a null being dereferenced.
            if (winner.IsNull() || winner->plan.IsNull()) {
                lines.push_back("no plan");
                continue;
            }
            for (const std::string& line : PlanLines(*winner->plan, ri.IsSet() ? *ri : NoOrder(), depth + 1))
                lines.push_back(line);
        }
        return lines;
    }

    // The query copied into the space and optimized for the requirement:
    // the root group's winner under it.
    static XiHandle<XiDbOptWinnerImp> Optimized(XiDbOptSearchSpaceImp& space, const XiDbOptExpr& query,
                                                const XiHandle<XiDbOptPhysicalPropImp>& required) {
        (void)space.CopyIn(*query, space.RootGroup());
        // The requirement given to the search has to be the one used for the lookup, since winners
        // are kept by requirement. The space belongs to the caller, who goes on to inspect its
        // groups.
        space.Optimize(required);
        return space.RootGroup()->GetWinner(*required);
    }

    // The winner's plan lines, then its cost as the last line.
    static std::vector<std::string> PlanAndCost(const XiDbOptWinnerImp& winner,
                                                const XiDbOptPhysicalPropImp& required) {
        // The winner must have a plan, which the callers check first.
        std::vector<std::string> lines = PlanLines(*winner.plan, required);
        char cost[32];
        // Nine significant digits pin a cost closely while hiding differences in the last bits of
        // a double. Trailing zeros are dropped, so a cost of 6035 prints as "6035". The longest
        // such number takes far fewer than 32 characters.
        std::snprintf(cost, sizeof cost, "%.9g", winner.cost->value);
        lines.push_back(cost);
        return lines;
    }

    std::vector<XiDbTable> tables;
    XiDbRowGroup rows;
};

// With 1000 orders an indexed column is expected to deliver its order by its own index, without a
// Sort. Amount has no index and needs one. The range cases set the two comparisons 19 and 20 under
// one And, and the order asked decides whether a Sort goes on top.
TEST_F(OptimizerPlans, ChosenPlans) {
    struct Case {
        const char* name;
        XiDbOptExpr query;
        std::vector<std::pair<int32_t, int32_t>> order;
        std::vector<std::string> plan;
    } cases[] = {
        // The scans are costed last made first, and an equal cost keeps the
        // first winner.
        {"no order: the last index's scan", Get(0), {}, {"FileScan[Order,0,cust]"}},
        {"order by day: the day index", Get(0), {{0, 1}}, {"FileScan[Order,0,day]"}},
        {"order without an index: a sort over a scan",
         Get(0),
         {{0, 3}},
         {"Sort[]", "  FileScan[Order,0,cust]"}},
        {"day in [100, 120): the day range",
         Select(Get(0), And(Compare(19, 0, 1, 100), Compare(20, 0, 1, 120))),
         {},
         {"IndexedFilter[Order,0]"}},
        {"id in [100, 120) by id: the id range delivers the order",
         Select(Get(0), And(Compare(19, 0, 0, 100), Compare(20, 0, 0, 120))),
         {{0, 0}},
         {"IndexedFilter[Order,0]"}},
        {"day in [100, 120) by day: the day range delivers the order",
         Select(Get(0), And(Compare(19, 0, 1, 100), Compare(20, 0, 1, 120))),
         {{0, 1}},
         {"IndexedFilter[Order,0]"}},
        {"day in [100, 120) by amount: a sort over the range",
         Select(Get(0), And(Compare(19, 0, 1, 100), Compare(20, 0, 1, 120))),
         {{0, 3}},
         {"Sort[]", "  IndexedFilter[Order,0]"}},
        {"a predicate no index takes: a filter",
         Select(Get(0), Compare(21, 0, 3, 50)),
         {},
         {"Filter[]", "  FileScan[Order,0,cust]"}},
        {"grouping: a memory aggregate over a scan",
         E(XiMake<XiDbOptAggregateOpImp>(XiHandle<XiDbSortOrderImp>(), XiHandle<XiDbAggregateListImp>(),
                                         *rows),
           Get(0)),
         {},
         {"MemoryAggregate[]", "  FileScan[Order,0,cust]"}},
    };
    // Every case gets a fresh space, since winners and fired rules stay in the memo and would
    // influence a later search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        (void)space.CopyIn(*c.query, space.RootGroup());
        XiHandle<XiDbOptPhysicalPropImp> required = OrderOn(c.order);
        space.Optimize(required);
        XiDbOptMultiExpr plan = space.WinningPlan(*required);
        // The plan is dereferenced next, so its absence has to end the test rather than merely be
        // noted.
        ASSERT_TRUE(plan.IsSet());
        EXPECT_EQ(PlanLines(*plan, *required), c.plan);
    }
}

// Orders of many customers, the customers of one city: the few customers
// are read first and their orders looked up through the orders' customer
// index, whether or not the result is to be sorted afterwards.
TEST_F(OptimizerPlans, AnEqualityJoinOnAnIndexedColumnLooksItsRowsUp) {
    // The casts hold because SetUp puts nothing but CountedTable objects into the vector. With
    // 200,000 orders and 10,000 customers a customer has 20 orders on average, so a lookup for a
    // few customers reads far less than a scan of the orders.
    static_cast<CountedTable*>(tables[0].Get())->count = 200000;
    static_cast<CountedTable*>(tables[1].Get())->count = 10000;
    // The customers' column stands first in the pair because their filtered scan drives the join.
    // Table and row in the brackets name the side that is looked up, here the orders.
    const std::vector<std::string> lookups = {"LoopsIndexJoin[(1,0)=(0,2) ,Order,0]", "  Filter[]",
                                              "    FileScan[Customer,1,cid]"};
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> order;
        std::vector<std::string> plan;
    } cases[] = {
        {"no order", {}, lookups},
        {"by day and id: sorted after the lookups",
         {{0, 1}, {0, 0}},
         {"Sort[]", "  LoopsIndexJoin[(1,0)=(0,2) ,Order,0]", "    Filter[]",
          "      FileScan[Customer,1,cid]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The query puts the selection above the join, whereas the expected plan filters the
        // customers below it. The case therefore depends on the predicate being moved down as well
        // as on the join being turned round.
        XiDbOptSearchSpaceImp space;
        (void)space.CopyIn(*Select(Join(0, 2, 1, 0, 2, Get(0), Get(1)), Compare(22, 1, 1, 7)),
                           space.RootGroup());
        XiHandle<XiDbOptPhysicalPropImp> required = OrderOn(c.order);
        space.Optimize(required);
        XiDbOptMultiExpr plan = space.WinningPlan(*required);
        ASSERT_TRUE(plan.IsSet());
        EXPECT_EQ(PlanLines(*plan, *required), c.plan);
    }
}

TEST_F(OptimizerPlans, TheExhaustiveSearchFindsTheCheapestPlan) {
    // The queries range from one row to three and mix inner and outer joins, filters and orders,
    // so that the comparison covers commuted and regrouped joins and orders that have to be
    // delivered through a join.
    struct Case {
        const char* name;
        XiDbOptExpr query;
        std::vector<std::pair<int32_t, int32_t>> order;
    } cases[] = {
        {"one row, filtered", Select(Get(0), Compare(21, 0, 1, 100)), {}},
        {"two rows", Join(0, 2, 1, 0, 2, Get(0), Get(1)), {}},
        {"two rows, left outer, ordered by day", Join(0, 2, 1, 0, 0, Get(0), Get(1)), {{0, 1}}},
        {"two rows, ordered by the customer", Join(0, 2, 1, 0, 2, Get(0), Get(1)), {{1, 0}}},
        {"three rows, filtered",
         Select(Join(0, 0, 2, 0, 2, Join(0, 2, 1, 0, 2, Get(0), Get(1)), Get(2)), Compare(21, 1, 1, 7)),
         {}},
        {"three rows, ordered by day",
         Join(0, 0, 2, 0, 0, Join(0, 2, 1, 0, 2, Get(0), Get(1)), Get(2)),
         {{0, 1}}},
    };
    // With epsilon the search may settle for a plan that is merely good enough, and equality with
    // the cheapest one could not be demanded. The switch must be set before the searches start;
    // TearDown clears it.
    XiDbOptSetEpsilonZeroForTest(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        XiHandle<XiDbOptPhysicalPropImp> required = OrderOn(c.order);
        XiHandle<XiDbOptWinnerImp> winner = Optimized(space, c.query, required);
        ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
        // Runs over the memo as the search left it. The test thus proves that the best plan among
        // those generated was chosen, not that every conceivable plan was generated.
        const double cheapest = Cheapest(*space.RootGroup(), *required);
        // The tolerance is relative, so it fits small and large costs alike: at a cost of 600 it
        // allows a difference of 0.0000006, which leaves room for rounding alone.
        EXPECT_NEAR(winner->cost->value, cheapest, 1e-9 * cheapest);
    }
}

// The query is a right outer join, kind 1. Exchanging its inputs must turn it into a left outer
// join in the same group, which is how the loop recognizes the commuted form.
TEST_F(OptimizerPlans, JoinsAreReorderedAndImplemented) {
    XiDbOptSearchSpaceImp space;
    (void)space.CopyIn(*Join(0, 2, 1, 0, 1, Get(0), Get(1)), space.RootGroup());
    auto none = XiMake<XiDbOptPhysicalPropImp>();
    space.Optimize(none);
    XiDbOptGroupImp& root = *space.RootGroup();
    bool commuted = false;
    for (int32_t i = 0; i < root.LogicalList().GetCount(); ++i) {
        const XiDbOptMultiExprImp& m = *root.LogicalList().AtAs<XiDbOptMultiExprImp>(i);
        // The cast is unchecked, so it relies on the root group's logical expressions all being
        // equality joins, as they are for a query that is nothing but one join of two tables.
        const auto& join = static_cast<const XiDbOptEqJoinOpImp&>(*m.Operator());
        if (join.JoinKind() == XiDbOptEqJoinOpImp::kLeftOuter) {
            commuted = true;
            // The mask covers bits 7 to 10. The commuted form must have all four marked as fired,
            // and comparing with the whole mask fails if even one of them is clear.
            EXPECT_EQ(m.FiredRules() & 0x780u, 0x780u);
        }
    }
    EXPECT_TRUE(commuted);
    // The right outer join itself never becomes an index join; its commuted
    // form (customers left outer orders) may.
    for (int32_t i = 0; i < root.PhysicalList().GetCount(); ++i) {
        const XiDbOptMultiExprImp& m = *root.PhysicalList().AtAs<XiDbOptMultiExprImp>(i);
        // Unlike the logical list, the physical list mixes operators of several classes, so the
        // type is tested before the cast.
        if (!m.Operator()->IsKindOf(XiDbOptLoopsIndexJoinOpImp::StaticTypeId()))
            continue;
        const auto& join = static_cast<const XiDbOptLoopsIndexJoinOpImp&>(*m.Operator());
        // Row 0, the orders, must be the side looked up, and the join must keep customers without
        // orders. The loop accepts a group without an index join, because cost decides whether one
        // is made.
        EXPECT_EQ(join.InnerRowIndex(), 0);
        EXPECT_TRUE(join.IsOuter());
    }
    EXPECT_TRUE(space.WinningPlan(*none).IsSet());
}

// The shapes the query benchmark plans, at its sizes (200,000 orders,
// 10,000 customers): an equality join filtered on the customer, a grouping,
// a range, each with and without an order. Plans and costs are pinned, so
// that a cheaper search is seen to choose the same.
TEST_F(OptimizerPlans, TheBenchmarkQueriesKeepTheirPlansAndCosts) {
    static_cast<CountedTable*>(tables[0].Get())->count = 200000;
    static_cast<CountedTable*>(tables[1].Get())->count = 10000;
    // Groups the orders by Cust, column 2 of row 0, and counts the records of each group. The
    // pinned plan line prints both the column and the count.
    auto grouping = XiMake<XiDbSortOrderImp>();
    auto column = XiMake<XiDbOrderColumnImp>(Attr(0, 2), false);
    column->SetText(XiString("Cust"));
    (void)grouping->AddOrderColumn(column);
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("N"), 4, XiExpr(), XiExpr(), false));
    // The three expressions are built once and used by several cases. That works since each case
    // copies them into a space of its own.
    const XiDbOptExpr join = Select(Join(0, 2, 1, 0, 2, Get(0), Get(1)), Compare(22, 1, 1, 7));
    const XiDbOptExpr group = E(XiMake<XiDbOptAggregateOpImp>(grouping, aggregates, *rows), Get(0));
    const XiDbOptExpr range = Select(Get(0), And(Compare(19, 0, 1, 100), Compare(20, 0, 1, 120)));
    // The last entry of each plan is its cost. The numbers show what an order adds: the join costs
    // 631.76014 unordered and 631.76038 with a Sort on top, while the order by customer costs
    // nothing extra. Sorting the range raises 1501 to 1594.65784, which is 93.65784 for the Sort.
    struct Case {
        const char* name;
        XiDbOptExpr query;
        std::vector<std::pair<int32_t, int32_t>> order;
        std::vector<std::string> plan;
    } cases[] = {
        {"join",
         join,
         {},
         {"LoopsIndexJoin[(1,0)=(0,2) ,Order,0]", "  Filter[]", "    FileScan[Customer,1,cid]", "631.76014"}},
        {"join by day, id and customer",
         join,
         {{0, 1}, {0, 0}, {1, 0}},
         {"Sort[]", "  LoopsIndexJoin[(1,0)=(0,2) ,Order,0]", "    Filter[]",
          "      FileScan[Customer,1,cid]", "631.76038"}},
        {"join by customer: the customers' scan delivers it",
         join,
         {{1, 0}},
         {"LoopsIndexJoin[(1,0)=(0,2) ,Order,0]", "  Filter[]", "    FileScan[Customer,1,cid]", "631.76014"}},
        {"group", group, {}, {"MemoryAggregate[Group(0,2 ) COUNT() ]", "  FileScan[Order,0,cust]", "6035"}},
        {"range", range, {}, {"IndexedFilter[Order,0]", "1501"}},
        {"range by id", range, {{0, 0}}, {"Sort[]", "  IndexedFilter[Order,0]", "1594.65784"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbOptSearchSpaceImp space;
        XiHandle<XiDbOptPhysicalPropImp> required = OrderOn(c.order);
        XiHandle<XiDbOptWinnerImp> winner = Optimized(space, c.query, required);
        // Both parts are needed: a winner can exist without a plan, and PlanAndCost dereferences
        // the plan.
        ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
        EXPECT_EQ(PlanAndCost(*winner, *required), c.plan);
    }
}

// Chains of customers, each row following the one before by Id under an
// outer join, as a view over several tables plans them. Their plans and
// costs are pinned, so that a cheaper search is seen to choose the same.
class ChainPlans : public OptimizerPlans {
protected:
    // The chain's plan lines, then its cost (nine digits).
    std::vector<std::string> Plan(int32_t n, int32_t count, bool ordered) {
        XiDbOptSearchSpaceImp space;
        // The order asked is that of the first row's Id, the column at the start of the chain.
        XiHandle<XiDbOptPhysicalPropImp> required = ordered ? OrderOn({{0, 0}}) : OrderOn({});
        XiHandle<XiDbOptWinnerImp> winner = Optimized(space, Chain(n, count), required);
        // A fatal gtest assertion cannot be used in a function that returns a value, so a missing
        // plan is reported as a line that matches no expected plan.
        if (winner.IsNull() || winner->plan.IsNull())
            return {"no plan"};
        return PlanAndCost(*winner, *required);
    }
    // The chain of n customer rows (of count records each), each joined to
    // the one before by Id (kind: 0 left outer, 2 inner).
    XiDbOptExpr Chain(int32_t n, int32_t count, int32_t kind = 0) {
        // The count is changed in the shared customer table and stays changed after the call. All
        // rows of the chain read this one table, so they all claim the same number of records.
        static_cast<CountedTable*>(tables[1].Get())->count = count;
        // A chain has its own row group because the fixture's group holds three different tables.
        // The constructor makes row 0, and the loop adds rows 1 to n - 1 under the names C1, C2
        // and so on.
        chain_ = XiMake<XiDbRowGroupImp>(*tables[1]);
        for (int32_t i = 1; i < n; ++i)
            EXPECT_TRUE(chain_->AddAccessRow(
                XiMake<XiDbAccessRowImp>(XiString(("C" + std::to_string(i)).c_str()), *tables[1]),
                XiError()));
        // The fixture's Get cannot serve here: it would take the row number for an index into the
        // tables, whereas here the table is the same for every row.
        const auto get = [&](int32_t row) { return E(XiMake<XiDbOptGetOpImp>(tables[1], row, chain_)); };
        XiDbOptExpr query = get(0);
        // The chain leans to the left, each step joining the result so far with the next row on
        // the Ids of the two neighbours. For n = 3 this gives (0 join 1) join 2 with the pairs
        // (0,0)=(1,0) and (1,0)=(2,0). With n = 1 the loop does not run and the query is a plain
        // Get.
        for (int32_t i = 1; i < n; ++i)
            query = Join(i - 1, 0, i, 0, kind, query, get(i));
        return query;
    }
    // How many merge joins the group's physical list holds.
    static int32_t MergeCount(const XiDbOptGroupImp& group) {
        // The type test yields true or false, which the sum takes as 1 or 0.
        int32_t merges = 0;
        for (int32_t i = 0; i < group.PhysicalList().GetCount(); ++i)
            merges += group.PhysicalList().AtAs<XiDbOptMultiExprImp>(i)->Operator()->IsKindOf(
                XiDbOptMergeJoinOpImp::StaticTypeId());
        return merges;
    }

    // Replaced by every call of Chain and held here so that the rows of the latest chain last
    // while its query is being searched.
    XiDbRowGroup chain_;
};

// A join and its commuted form in one group cost the same as merges and
// deliver the same orders: the group gets one merge of them, whatever the
// join's kind and the order asked (neither none nor two).
TEST_F(ChainPlans, AJoinAndItsMirrorGetOneMergeBetweenThem) {
    // Every rule fires: no plan good enough ends the search early.
    XiDbOptSetEpsilonZeroForTest(true);
    for (const int32_t kind : {0, 2}) {
        for (const bool ordered : {false, true}) {
            SCOPED_TRACE(std::string(kind == 0 ? "outer" : "inner") + (ordered ? ", ordered" : ""));
            XiDbOptSearchSpaceImp space;
            // The order is on the second row's Id, the side an outer join may fill with nulls, so
            // it is not simply the order in which the first row is scanned.
            XiHandle<XiDbOptPhysicalPropImp> required = ordered ? OrderOn({{1, 0}}) : OrderOn({});
            XiHandle<XiDbOptWinnerImp> winner = Optimized(space, Chain(2, 10000, kind), required);
            ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
            const XiDbOptGroupImp& root = *space.RootGroup();
            // Makes sure that the mirror exists at all; with a single logical join, one merge
            // would prove nothing about the two sharing it.
            EXPECT_EQ(root.LogicalList().GetCount(), 2); // the join and its mirror
            EXPECT_EQ(MergeCount(root), 1);
        }
    }
}

// A plan good enough by epsilon can end a group's search after the
// commuted join was implemented and before the original's merge rule: the
// group must still hold one merge of the two, for the orders asked of it
// later. (Outer joins: the commuted one, a right outer join, has no index
// lookup, so its merge rule comes before the group's first good plan.)
TEST_F(ChainPlans, AnEarlyEndLeavesAJoinAndItsMirrorOneMerge) {
    // Applications of the merge rule performed once their search was done.
    static int32_t lateMerges;
    // The observer is a static member, and the lambda captures nothing, which is why the counter
    // is static too. The type test comes first in the condition, so the cast after it sees
    // apply-rule tasks only.
    XiDbOptTaskStack::performObserver = [](const XiDbOptTaskImp& task) {
        if (task.IsKindOf(XiDbOptTaskApplyRuleImp::StaticTypeId()) && task.Context()->done &&
            static_cast<const XiDbOptTaskApplyRuleImp&>(task).Rule()->IsKindOf(
                XiDbOptRuleEqToMergeImp::StaticTypeId()))
            ++lateMerges;
    };
    // The destructor clears the observer on every way out, including the early return of a failed
    // ASSERT. Otherwise the searches of later tests would go on calling it.
    struct StopObserving {
        ~StopObserving() { XiDbOptTaskStack::performObserver = nullptr; }
    } stop;
    for (const bool ordered : {false, true}) {
        SCOPED_TRACE(ordered ? "ordered" : "no order");
        // Counting starts afresh for each order, so both searches have to show a late merge and
        // one cannot stand in for the other.
        lateMerges = 0;
        XiDbOptSearchSpaceImp space;
        XiHandle<XiDbOptPhysicalPropImp> required = ordered ? OrderOn({{1, 0}}) : OrderOn({});
        // Epsilon is left in force here, unlike in the test before, because the search has to be
        // able to end early.
        XiHandle<XiDbOptWinnerImp> winner = Optimized(space, Chain(2, 10000), required);
        ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
        // Else the search never ended early where it matters.
        EXPECT_GT(lateMerges, 0);
        const XiDbOptGroupImp& root = *space.RootGroup();
        EXPECT_EQ(root.LogicalList().GetCount(), 2);
        EXPECT_EQ(MergeCount(root), 1);
    }
}

// A join leaves its merge to its mirror whenever the mirror's merge rule is
// still to come, and the mirror then owes it, even to a search that is done
// by then. Over chains, orders and join kinds, with epsilon and without:
// every join and its mirror in every group have at most one merge between
// them, and exactly one once the rule was applied to either; and the owed
// merges of searches that ended early were made.
TEST_F(ChainPlans, EveryJoinAndItsMirrorEndWithOneMergeWhenTheRuleWasApplied) {
    // Applications owed to a search that was done by then.
    static int32_t owedLate;
    // Counts a merge rule just when its search is already done, its expression is marked as owing
    // it and it can still fire. The last condition leaves out tasks whose rule was applied in the
    // meantime and which would make no merge.
    XiDbOptTaskStack::performObserver = [](const XiDbOptTaskImp& task) {
        if (!task.IsKindOf(XiDbOptTaskApplyRuleImp::StaticTypeId()) || !task.Context()->done)
            return;
        const auto& apply = static_cast<const XiDbOptTaskApplyRuleImp&>(task);
        const int32_t rule = apply.Rule()->Index();
        if (apply.Rule()->IsKindOf(XiDbOptRuleEqToMergeImp::StaticTypeId()) &&
            apply.Expression()->IsOwed(rule) && apply.Expression()->CanFire(rule))
            ++owedLate;
    };
    // Takes the observer down even if an assertion leaves the loops early.
    struct StopObserving {
        ~StopObserving() { XiDbOptTaskStack::performObserver = nullptr; }
    } stop;
    const auto& rules = *XiDbOptRuleSetImp::Instance();
    // Expressions record fired and owed rules by index, so the merge rule's index is looked up in
    // the rule set rather than written down, which keeps the test right when rules are added or
    // moved. The assertion below guards against using -1 as an index.
    int32_t merge = -1;
    for (int32_t i = 0; i < rules.Count(); ++i)
        if (rules.At(i)->IsKindOf(XiDbOptRuleEqToMergeImp::StaticTypeId()))
            merge = i;
    ASSERT_GE(merge, 0);
    const auto isMerge = [](const XiDbOptMultiExprImp& p) {
        return p.Operator()->IsKindOf(XiDbOptMergeJoinOpImp::StaticTypeId());
    };
    // Summed over all the cases and checked at the very end, because a single case need not end
    // early with a merge owed. The counter owedLate, in contrast, starts from zero for each case.
    int32_t earlyOwed = 0;
    // The loops make 24 searches: with and without epsilon, two join kinds, three chain lengths,
    // ordered or not. Longer chains give more groups in which a join and its mirror can be caught
    // by an early end.
    for (const bool exhaustive : {false, true}) {
        for (const int32_t kind : {0, 2}) {
            for (const int32_t n : {2, 4, 6}) {
                for (const bool ordered : {false, true}) {
                    SCOPED_TRACE(std::to_string(n) + " rows, kind " + std::to_string(kind) +
                                 (ordered ? ", ordered" : "") + (exhaustive ? ", exhaustive" : ""));
                    XiDbOptSetEpsilonZeroForTest(exhaustive);
                    owedLate = 0;
                    XiDbOptSearchSpaceImp space;
                    XiHandle<XiDbOptPhysicalPropImp> required = ordered ? OrderOn({{0, 0}}) : OrderOn({});
                    XiHandle<XiDbOptWinnerImp> winner = Optimized(space, Chain(n, 10000, kind), required);
                    ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
                    if (exhaustive) {
                        EXPECT_EQ(owedLate, 0); // an exhaustive search ends only when all is done
                    }
                    earlyOwed += owedLate;
                    // Counts joins, not couples: when a join and its mirror are both in the group
                    // and the rule was applied to one of them, each of the two adds one. Only its
                    // being above zero is used.
                    int32_t pairs = 0;
                    // Looks at all groups of the memo and not just the root, since the joins of
                    // partial chains have groups of their own.
                    for (int32_t g = 0; g < space.Groups().GetCount(); ++g) {
                        const XiDbOptGroupImp& group = *space.Groups().AtAs<XiDbOptGroupImp>(g);
                        const auto& logical = group.LogicalList();
                        for (int32_t i = 0; i < logical.GetCount(); ++i) {
                            const auto* m = logical.AtAs<XiDbOptMultiExprImp>(i);
                            // Leaves out everything but equality joins of two inputs. In the
                            // groups of items and single tables nothing gets past this test.
                            if (m->InputCount() != 2 ||
                                !m->Operator()->IsKindOf(XiDbOptEqJoinOpImp::StaticTypeId()))
                                continue;
                            // A rule that can no longer fire is taken as applied. The inner loop
                            // then extends this to the mirror, so that it does not matter which of
                            // the two did the work.
                            bool fired = !m->CanFire(merge);
                            for (int32_t j = 0; j < logical.GetCount(); ++j) {
                                const auto* x = logical.AtAs<XiDbOptMultiExprImp>(j);
                                // The mirror is the expression in the same group that has the same
                                // operator class and the two input groups exchanged. A regrouped
                                // join has other inputs and is not mistaken for it.
                                if (x != m && x->InputCount() == 2 && x->Input(0) == m->Input(1) &&
                                    x->Input(1) == m->Input(0) &&
                                    x->Operator()->ClassId() == m->Operator()->ClassId())
                                    fired = fired || !x->CanFire(merge);
                            }
                            int32_t merges = 0;
                            for (int32_t k = 0; k < group.PhysicalList().GetCount(); ++k) {
                                const auto* p = group.PhysicalList().AtAs<XiDbOptMultiExprImp>(k);
                                // A merge counts with its inputs in either order, because it may
                                // have come from the join or from the mirror. Merges over other
                                // input groups belong to other joins of the group and are left
                                // out.
                                merges += isMerge(*p) &&
                                          ((p->Input(0) == m->Input(0) && p->Input(1) == m->Input(1)) ||
                                           (p->Input(0) == m->Input(1) && p->Input(1) == m->Input(0)));
                            }
                            // More than one merge is wrong in every case. None at all is
                            // acceptable as long as the rule was applied to neither join, which
                            // can happen when epsilon ends the search.
                            EXPECT_LE(merges, 1) << "group " << group.Id();
                            if (fired) {
                                ++pairs;
                                EXPECT_EQ(merges, 1) << "group " << group.Id();
                            }
                        }
                    }
                    // An exhaustive search applies the merge rule in every join
                    // group; one with epsilon may end before any.
                    if (exhaustive) {
                        EXPECT_GT(pairs, 0);
                    }
                }
            }
        }
    }
    // Else no search ended early with a merge owed, the case that matters.
    EXPECT_GT(earlyOwed, 0);
}

// The search leaves out costings that the floor of an input group (what its
// search without an order proved every plan of it to cost at least) shows
// to reach their bound. Such a floor must never be above a plan the memo
// holds for the group, whatever the order and whether epsilon cut searches
// short: the pruned search would then miss a cheaper plan.
TEST_F(ChainPlans, NoGroupsFloorIsAboveAPlanOfIt) {
    // The loops make 16 searches, with tables of 3 and of 10,000 records, so that floors are
    // tested for tiny and for large costs.
    for (const bool exhaustive : {false, true}) {
        for (const int32_t kind : {0, 2}) {
            for (const int32_t count : {3, 10000}) {
                for (const int32_t n : {3, 5}) {
                    SCOPED_TRACE(std::to_string(n) + " rows of " + std::to_string(count) + ", kind " +
                                 std::to_string(kind) + (exhaustive ? ", exhaustive" : ""));
                    XiDbOptSetEpsilonZeroForTest(exhaustive);
                    XiDbOptSearchSpaceImp space;
                    XiHandle<XiDbOptWinnerImp> winner = Optimized(space, Chain(n, count, kind), OrderOn({}));
                    ASSERT_TRUE(winner.IsSet() && winner->plan.IsSet());
                    int32_t floors = 0;
                    for (int32_t g = 0; g < space.Groups().GetCount(); ++g) {
                        XiDbOptGroupImp& group = *space.Groups().AtAs<XiDbOptGroupImp>(g);
                        // A floor of zero is below every cost, so it proves nothing and is not
                        // counted.
                        const double floor = group.ProvenFloor();
                        if (floor == 0.0)
                            continue;
                        ++floors;
                        // Asks without an order, since that admits the most plans: an order can
                        // only rule plans out, so a floor that holds for this minimum holds for
                        // the ordered ones as well.
                        const double cheapest = Cheapest(group, NoOrder());
                        // An infinite floor claims that the group has no plan whatever. The
                        // brute-force costing must then find none either, and there is no finite
                        // cost left to compare.
                        if (floor == InfiniteCost) {
                            EXPECT_TRUE(std::isinf(cheapest)) << "group " << group.Id();
                            continue;
                        }
                        // The tiny relative margin allows for rounding, as the floor and the
                        // recomputed cost can add up the same numbers in a different order.
                        EXPECT_LE(floor, cheapest * (1 + 1e-12)) << "group " << group.Id();
                        // Winners are kept per requirement, so this also checks the plans the
                        // search found for particular orders. An entry without a plan has no real
                        // cost to hold against the floor.
                        for (int32_t w = 0; w < group.Winners().GetCount(); ++w) {
                            const XiDbOptWinnerImp& won = *group.Winners().AtAs<XiDbOptWinnerImp>(w);
                            if (won.plan.IsSet()) {
                                EXPECT_GE(won.cost->value, floor) << "group " << group.Id();
                            }
                        }
                    }
                    // Without floors the test would show nothing.
                    EXPECT_GT(floors, 0);
                }
            }
        }
    }
}

// The 20 cases combine chains of two to six rows with tables of 3 and 10,000 records, unordered
// and ordered. In every couple the order changes neither plan nor cost. Going from two large rows
// to three, or from four to five, adds one index lookup join and the same 300.731: 614.26107 less
// 313.53007, and 927.79118 less 627.06018.
TEST_F(ChainPlans, TheSearchChoosesThePinnedPlans) {
    // The cost is kept as text, in the form PlanAndCost prints, so it can be compared as the last
    // line of the plan. Changing the number of digits there means changing all of these.
    struct Case {
        int32_t rows;
        int32_t count;
        bool ordered;
        std::vector<std::string> plan;
        const char* cost;
    } cases[] = {
        {2, 3, false, {"LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "  FileScan[Customer,0,cid]"}, "0.15322"},
        {2, 3, true, {"LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "  FileScan[Customer,0,cid]"}, "0.15322"},
        {2,
         10000,
         false,
         {"LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "  FileScan[Customer,0,cid]"},
         "313.53007"},
        {2,
         10000,
         true,
         {"LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "  FileScan[Customer,0,cid]"},
         "313.53007"},
        {3,
         3,
         false,
         {"LoopsJoin[(1,0)=(0,0) ]", "  LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]",
          "    FileScan[Customer,1,cid]", "  FileScan[Customer,0,cid]"},
         "0.24349"},
        {3,
         3,
         true,
         {"LoopsJoin[(1,0)=(0,0) ]", "  LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]",
          "    FileScan[Customer,1,cid]", "  FileScan[Customer,0,cid]"},
         "0.24349"},
        {3,
         10000,
         false,
         {"LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "614.26107"},
        {3,
         10000,
         true,
         {"LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "614.26107"},
        {4,
         3,
         false,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]",
          "    FileScan[Customer,2,cid]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "0.30648"},
        {4,
         3,
         true,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]",
          "    FileScan[Customer,2,cid]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "0.30648"},
        {4,
         10000,
         false,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]",
          "    FileScan[Customer,2,cid]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "627.06018"},
        {4,
         10000,
         true,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]",
          "    FileScan[Customer,2,cid]", "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]",
          "    FileScan[Customer,0,cid]"},
         "627.06018"},
        {5,
         3,
         false,
         {"LoopsJoin[(1,0)=(0,0) ]", "  LoopsJoin[(3,0)=(2,0) ]",
          "    LoopsIndexJoin[(3,0)=(4,0) ,Customer,4]", "      FileScan[Customer,3,cid]",
          "    LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]", "      FileScan[Customer,1,cid]",
          "  FileScan[Customer,0,cid]"},
         "0.39675"},
        {5,
         3,
         true,
         {"LoopsJoin[(1,0)=(0,0) ]", "  LoopsJoin[(3,0)=(2,0) ]",
          "    LoopsIndexJoin[(3,0)=(4,0) ,Customer,4]", "      FileScan[Customer,3,cid]",
          "    LoopsIndexJoin[(1,0)=(2,0) ,Customer,2]", "      FileScan[Customer,1,cid]",
          "  FileScan[Customer,0,cid]"},
         "0.39675"},
        {5,
         10000,
         false,
         {"LoopsIndexJoin[(3,0)=(4,0) ,Customer,4]", "  LoopsJoin[(2,0)=(1,0) ]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "    LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "      FileScan[Customer,0,cid]"},
         "927.79118"},
        {5,
         10000,
         true,
         {"LoopsIndexJoin[(3,0)=(4,0) ,Customer,4]", "  LoopsJoin[(2,0)=(1,0) ]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "    LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "      FileScan[Customer,0,cid]"},
         "927.79118"},
        {6,
         3,
         false,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsJoin[(4,0)=(3,0) ]",
          "    LoopsIndexJoin[(4,0)=(5,0) ,Customer,5]", "      FileScan[Customer,4,cid]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "    FileScan[Customer,0,cid]"},
         "0.45974"},
        {6,
         3,
         true,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsJoin[(4,0)=(3,0) ]",
          "    LoopsIndexJoin[(4,0)=(5,0) ,Customer,5]", "      FileScan[Customer,4,cid]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "    FileScan[Customer,0,cid]"},
         "0.45974"},
        {6,
         10000,
         false,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsJoin[(4,0)=(3,0) ]",
          "    LoopsIndexJoin[(4,0)=(5,0) ,Customer,5]", "      FileScan[Customer,4,cid]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "    FileScan[Customer,0,cid]"},
         "940.59029"},
        {6,
         10000,
         true,
         {"LoopsJoin[(2,0)=(1,0) ]", "  LoopsJoin[(4,0)=(3,0) ]",
          "    LoopsIndexJoin[(4,0)=(5,0) ,Customer,5]", "      FileScan[Customer,4,cid]",
          "    LoopsIndexJoin[(2,0)=(3,0) ,Customer,3]", "      FileScan[Customer,2,cid]",
          "  LoopsIndexJoin[(0,0)=(1,0) ,Customer,1]", "    FileScan[Customer,0,cid]"},
         "940.59029"},
    };
    for (const Case& c : cases) {
        // The trace gives the three inputs of the case, since the cases have no names.
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.count) +
                     (c.ordered ? ", ordered" : ""));
        std::vector<std::string> expected = c.plan;
        // Joining the cost to the plan lines lets a single comparison show both when one of them
        // changes.
        expected.push_back(c.cost);
        EXPECT_EQ(Plan(c.rows, c.count, c.ordered), expected);
    }
}

} // namespace
