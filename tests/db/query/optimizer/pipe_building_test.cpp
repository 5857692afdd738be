/*
 * Runs small logical queries over two filled tables through the optimizer and drains the pipes
 * built from the chosen plan, so that a plan is judged by the records it yields as well as by its
 * shape. The free functions build expressions and required orders. The fixture fills the tables
 * and its Run takes a query through copy-in, search, copy-out, dump and drain, in that order. Each
 * run has a search space of its own, so cases share only the tables and the log lines.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/values/value.h"
#include "db/query/optimizer/logical_ops.h"
#include "db/query/optimizer/memo.h"
#include "db/query/optimizer/tasks.h"
#include "db/views/aggregate.h"
#include "tests/db/query/query_test_support.h"

namespace {

using querytest::QueryTest;

XiDbOptExpr E(const XiDbOptOp& op, const XiDbOptExpr& a = {}, const XiDbOptExpr& b = {}) {
    return XiMake<XiDbOptExprImp>(op, a, b);
}

// The attribute is the left input and the constant the right one. The cases below show the codes
// in use: 19 and 20 bound a half-open range from below and above, 21 is greater than, 22 is equal.
XiDbOptExpr Compare(int32_t code, int32_t row, int32_t column, const XiValue& value) {
    return E(XiMake<XiDbOptComparisonOpImp>(code),
             E(XiMake<XiDbOptAttributeOpImp>(XiMake<XiDbArrayPositionImp>(row, column))),
             E(XiMake<XiDbOptValueOpImp>(value)));
}

XiHandle<XiDbOptPhysicalPropImp> OrderOn(std::vector<std::pair<int32_t, int32_t>> columns,
                                         bool descending = false) {
    // Without columns the result is a property that asks for no order, not an ordered one with an
    // empty key. Otherwise the first column is the major key and the one direction applies to all
    // columns.
    if (columns.empty())
        return XiMake<XiDbOptPhysicalPropImp>();
    auto key = XiMake<XiDbOptKeyPropImp>();
    for (auto [row, column] : columns)
        key->AppendPart(XiMake<XiDbOptKeyAttrImp>(XiMake<XiDbArrayPositionImp>(row, column), descending));
    return XiMake<XiDbOptPhysicalPropImp>(key, XiDbOptPhysicalPropImp::kOrdered);
}

// T: Id, Name, Num, Amount (key Id; indexes I on Num, N on Name).
// U: Id, Ref, Tag (key Id; indexes ByRef, RefTag).
class OptimizerPipes : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        Fill(*t, {{"1", "delta", "3", "1.5"},
                  {"2", "alpha", "1", "4.0"},
                  {"3", "charlie", "2", "0.5"},
                  {"4", "bravo", "2", "2.5"}});
        // Ref 2 occurs twice, Ref 4 once, and Ids 1 and 3 have no U record, so one join shows a
        // multiple match, a single match and the null row of an outer join.
        Fill(*u, {{"10", "2", "x"}, {"11", "2", "y"}, {"12", "4", "z"}});
    }

    XiDbOptExpr Get(int32_t row) const {
        return E(XiMake<XiDbOptGetOpImp>(XiHandle<XiDbTableImp>(row == 0 ? t : u), row, group));
    }
    // Pairs T's Id with U's Ref. As the cases use it, kind 0 is left outer, 1 right outer and 2
    // inner.
    XiDbOptExpr Join(int32_t kind) const {
        XiHandleArray l(10), r(10);
        l.Append(At(0, 0));
        r.Append(At(1, 1));
        return E(XiMake<XiDbOptEqJoinOpImp>(l, r, kind), Get(0), Get(1));
    }

    // The records of the chosen plan's pipes, and the pipe dump's first
    // word per line.
    std::vector<std::string> Run(const XiDbOptExpr& query, const XiHandle<XiDbOptPhysicalPropImp>& required,
                                 std::vector<std::pair<int32_t, int32_t>> columns,
                                 std::vector<std::string>& dump) {
        XiDbOptSearchSpaceImp space;
        (void)space.CopyIn(*query, space.RootGroup());
        space.Optimize(required);
        XiDbPipe pipe = space.CopyOut(group, *required);
        // A missing plan comes back as a record no case expects; an empty list would pass for the
        // case whose filter deletes every row.
        if (pipe.IsNull())
            return {"no pipe"};
        for (auto [row, column] : columns)
            pipe->AddAttribute(At(row, column));
        // The log is shared, so lines left from an earlier step would otherwise be taken for part
        // of this dump.
        querytest::LogLines().clear();
        pipe->Dump(0);
        for (const std::string& line : querytest::LogLines()) {
            const size_t start = line.find_first_not_of(' ');
            // Keeps the indentation, which shows the nesting, and cuts the line at its first
            // bracket: "  Scan[...]" becomes "  Scan". Without a bracket the whole line stays,
            // since substr clamps the length.
            dump.push_back(line.substr(0, start) + line.substr(start, line.find('[') - start));
        }
        return Drain(*pipe, columns);
    }
};

TEST_F(OptimizerPipes, ChosenPlansBecomePipes) {
    struct Case {
        const char* name;
        std::function<XiDbOptExpr()> query;
        XiHandle<XiDbOptPhysicalPropImp> required;
        std::vector<std::pair<int32_t, int32_t>> columns;
        std::vector<std::string> records;
        std::vector<std::string> dump;
    } cases[] = {
        // Equal keys come in the index's own order of records.
        {"order by Num: the index on Num",
         [&] { return Get(0); },
         OrderOn({{0, 2}}),
         {{0, 0}, {0, 2}},
         {"2,1", "4,2", "3,2", "1,3"},
         {"Scan"}},
        {"order by Amount descending: a sort",
         [&] { return Get(0); },
         OrderOn({{0, 3}}, true),
         {{0, 0}},
         {"2", "4", "1", "3"},
         {"Sort", "  Scan"}},
        {"Num in [2, 3): an index range",
         [&] {
             // Of the Nums 3, 1, 2, 2 only the two 2s lie in the range, which leaves Ids 3 and 4.
             // No order is required, yet 4 is expected first, as the index on Num gives them.
             return E(XiMake<XiDbOptSelectOpImp>(), Get(0),
                      E(XiMake<XiDbOptComparisonOpImp>(kXiOptCodeAnd), Compare(19, 0, 2, XiValue(2)),
                        Compare(20, 0, 2, XiValue(3))));
         },
         OrderOn({}),
         {{0, 0}},
         {"4", "3"},
         {"IndexedFilter"}},
        {"Amount > 1.0: a filter",
         [&] { return E(XiMake<XiDbOptSelectOpImp>(), Get(0), Compare(21, 0, 3, XiValue(1.0))); },
         OrderOn({{0, 0}}),
         {{0, 0}},
         {"1", "2", "4"},
         {"Filter", "  Scan"}},
        {"left outer join on Id = Ref, by Id",
         [&] { return Join(0); },
         OrderOn({{0, 0}}),
         {{0, 0}, {1, 0}},
         {"1,null", "2,10", "2,11", "3,null", "4,12"},
         {}},
        {"inner join on Id = Ref, by Id",
         [&] { return Join(2); },
         OrderOn({{0, 0}}),
         {{0, 0}, {1, 0}},
         {"2,10", "2,11", "4,12"},
         {}},
        {"right outer join: every U record",
         [&] { return Join(1); },
         OrderOn({{1, 0}}),
         {{1, 0}, {0, 1}},
         {"10,alpha", "11,alpha", "12,bravo"},
         {}},
        {"a filter that deletes every row",
         [&] { return E(XiMake<XiDbOptSelectOpImp>(), Get(0), Compare(22, 0, 2, XiValue(9))); },
         OrderOn({}),
         {{0, 0}},
         {},
         {"IndexedFilter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> dump;
        EXPECT_EQ(Run(c.query(), c.required, c.columns, dump), c.records);
        // The join cases leave the dump empty: their records are fixed, but which join algorithm
        // the optimizer picks is left open.
        if (!c.dump.empty()) {
            EXPECT_EQ(dump, c.dump);
        }
    }
}

TEST_F(OptimizerPipes, GroupsComeOutAsResultRowsInTheirOrder) {
    auto grouping = XiMake<XiDbSortOrderImp>();
    auto column = XiMake<XiDbOrderColumnImp>(At(0, 2), false);
    column->SetText(XiString("Num"));
    (void)grouping->AddOrderColumn(column);
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("N"), 4, XiExpr(), XiExpr(), false));
    XiDbOptExpr query = E(XiMake<XiDbOptAggregateOpImp>(grouping, aggregates, *group), Get(0));
    // Above the aggregate, positions mean result columns: (0,0) is the group's Num and (0,1) its
    // count, not T's Id and Name. The Nums 3, 1, 2, 2 give the groups 1,1 and 2,2 and 3,1;
    // descending by count and then by group this becomes 2,2 and 3,1 and 1,1.
    struct Case {
        const char* name;
        XiHandle<XiDbOptPhysicalPropImp> required;
        std::vector<std::string> records;
        std::vector<std::string> dump;
    } cases[] = {
        {"no order", OrderOn({}), {"1,1", "2,2", "3,1"}, {"Aggregate", "  Scan"}},
        {"the grouping's own order", OrderOn({{0, 0}}), {"1,1", "2,2", "3,1"}, {"Aggregate", "  Scan"}},
        {"by the count, then the group",
         OrderOn({{0, 1}, {0, 0}}, true),
         {"2,2", "3,1", "1,1"},
         {"Sort", "  Aggregate", "    Scan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> dump;
        EXPECT_EQ(Run(query, c.required, {{0, 0}, {0, 1}}, dump), c.records);
        EXPECT_EQ(dump, c.dump);
    }
}

} // namespace
