// The memory aggregate pipe over index scans of a real table.

#include <cmath>

#include "db/query/memory_aggregate_pipe.h"
#include "tests/db/query/query_test_support.h"

namespace {

using Texts = std::vector<std::string>;

// Tests fill T, build a pipe from a grouping and aggregates, and read the result by position {0,
// i}. The result row holds the grouping columns first, then the aggregates in the order given,
// then a hidden count if an average needs one, so a further grouping column shifts the later
// positions.
class MemoryAggregateTest : public querytest::QueryTest {
protected:
    // Kind over T's column (-1: no argument).
    XiDbAggregate Aggregate(const char* name, int32_t kind, int32_t column) const {
        XiExpr argument = column >= 0 ? ColumnExpr(0, column) : XiExpr();
        // One expression serves as both arguments; for column -1 it is the empty XiExpr, and a
        // COUNT then counts rows instead of values.
        return XiMake<XiDbAggregateImp>(XiString(name), kind, argument, argument, false);
    }
    static XiHandle<XiDbAggregateListImp> List(std::vector<XiDbAggregate> aggregates) {
        auto list = XiMake<XiDbAggregateListImp>();
        for (const XiDbAggregate& a : aggregates)
            list->Add(a);
        return list;
    }
    // Grouping by T's columns, each result column named after its field.
    XiDbSortOrder GroupBy(std::vector<int32_t> columns) const {
        XiDbSortOrder order(new XiDbSortOrderImp());
        for (int32_t c : columns) {
            auto column = XiMake<XiDbOrderColumnImp>(At(0, c), false);
            // The position addresses the scanned row, while this text becomes the column's name in
            // the result, such as "Name" for column 1.
            column->SetText(t->FieldAt(c)->GetName());
            order->AddOrderColumn(column);
        }
        return order;
    }
    XiHandle<XiDbMemoryAggregatePipeImp> Pipe(const XiDbSortOrder& grouping,
                                              std::vector<XiDbAggregate> aggregates) {
        return XiMake<XiDbMemoryAggregatePipeImp>(ScanOf(*t, 0, "Primary"), grouping, List(aggregates),
                                                  group);
    }
    // Column names of the result row, joined by ",".
    static std::string Columns(XiDbRecordImp& record) {
        // The cast is unchecked, so the record must come from a pipe whose records are
        // XiDbMemoryRecordImp.
        const XiDbRowImp& row = static_cast<XiDbMemoryRecordImp&>(record).GetRow();
        std::string out;
        for (int32_t i = 0; i < row.GetColumnCount(); ++i)
            out += (i ? "," : "") + std::string(row.ColumnAt(i)->GetName().c_str());
        return out;
    }
};

TEST_F(MemoryAggregateTest, GroupsComeOutInKeyOrderWithTheirSumsAndCounts) {
    Fill(*t, {{"1", "x", "5", nullptr}, {"2", "y", "7", nullptr}, {"3", "x", "6", nullptr}});
    auto pipe =
        Pipe(GroupBy({1}), {Aggregate("S", kXiAggregateSum, 2), Aggregate("C", kXiAggregateCount, 2)});
    // Rows 1 and 3 share x although y comes between them: 5 + 6 = 11 with a count of 2, and y
    // keeps 7 with a count of 1.
    EXPECT_EQ(Drain(*pipe, {{0, 0}, {0, 1}, {0, 2}}), (Texts{"x,11,2", "y,7,1"}));
    EXPECT_EQ(pipe->GetCount(), 2);
    XiDbRecord r;
    pipe->First(r);
    EXPECT_EQ(Columns(*r), "Name,S,C");
    // A result record fills the first row of a group of the result's shape.
    XiDbRowGroupImp results(
        XiMake<XiDbAccessRowImp>(XiString("R"), static_cast<XiDbMemoryRecordImp&>(*r).GetRow()));
    pipe->Next(r);
    r->CopyToRowGroup(results);
    EXPECT_EQ(Text(*results.AccessRowAt(0)->GetRow(), 0), "y");
    EXPECT_EQ(Text(*results.AccessRowAt(0)->GetRow(), 2), "1");
    XiDbSortOrder order;
    pipe->GetSortOrder(order);
    ASSERT_EQ(order->GetColumnCount(), 1);
    // The order is given in positions of the result row: Name is column 1 of T but column 0 here.
    EXPECT_EQ(order->ColumnAt(0)->GetPosition()->GetColumnIndex(), 0);
}

TEST_F(MemoryAggregateTest, TextsDifferingInCaseShareTheGroupOfTheFirst) {
    Fill(*t, {{"1", "abc", "1", nullptr}, {"2", "ABC", "2", nullptr}, {"3", "b", "3", nullptr}});
    auto pipe = Pipe(GroupBy({1}), {Aggregate("C", kXiAggregateCount, -1)});
    // The group keeps the text it was opened with, abc, and ABC only raises its count to 2.
    EXPECT_EQ(Drain(*pipe, {{0, 0}, {0, 1}}), (Texts{"abc,2", "b,1"}));
}

TEST_F(MemoryAggregateTest, AverageDividesTheSumByTheHiddenCountOrByTheFirstCount) {
    Fill(*t, {{"1", "x", "1", "1"}, {"2", "x", "2", "2"}});
    auto alone = Pipe(GroupBy({1}), {Aggregate("A", kXiAggregateAvg, 3)});
    XiDbRecord r;
    alone->First(r);
    ASSERT_TRUE(r.IsSet());
    // With no COUNT in the list the pipe appends a count of its own behind the average: (1 + 2) /
    // 2 = 1.5.
    EXPECT_EQ(Columns(*r), "Name,A,QNAverageCount");
    EXPECT_EQ(XiDbRecordValue(*r, *At(0, 2)).AsLongInt(), 2);
    EXPECT_DOUBLE_EQ(XiDbRecordValue(*r, *At(0, 1)).AsDouble(), 1.5);

    auto counted =
        Pipe(GroupBy({1}), {Aggregate("A", kXiAggregateAvg, 3), Aggregate("C", kXiAggregateCount, -1)});
    counted->First(r);
    // The COUNT that was asked for serves as the divisor, so no hidden column is appended.
    EXPECT_EQ(Columns(*r), "Name,A,C");
    EXPECT_DOUBLE_EQ(XiDbRecordValue(*r, *At(0, 1)).AsDouble(), 1.5);
}

TEST_F(MemoryAggregateTest, WithoutGroupingOneRecordOfTotalsAlsoForAnEmptyInput) {
    auto empty =
        Pipe(XiDbSortOrder(), {Aggregate("A", kXiAggregateAvg, 3), Aggregate("S", kXiAggregateSum, 2)});
    // T is still empty here, so these reads must stay ahead of the Fill below; an empty sort order
    // makes one group, which exists even without rows.
    EXPECT_EQ(empty->GetCount(), 1);
    XiDbRecord r;
    empty->First(r);
    ASSERT_TRUE(r.IsSet());
    // Nothing to divide by: the average is left as it was made, not a NaN.
    XiValue average = XiDbRecordValue(*r, *At(0, 0));
    EXPECT_FALSE(std::isnan(average.AsDouble()));
    EXPECT_FALSE(std::isinf(average.AsDouble()));
    // The hidden count goes behind the whole list, not next to its average, so S keeps position 1.
    EXPECT_EQ(Columns(*r), "A,S,QNAverageCount");

    Fill(*t, {{"1", "x", "4", "1"}, {"2", "y", "6", "2"}});
    auto totals = XiMake<XiDbMemoryAggregatePipeImp>(
        ScanOf(*t, 0, "Primary"), XiDbSortOrder(),
        List({Aggregate("S", kXiAggregateSum, 2), Aggregate("C", kXiAggregateCount, -1)}), group);
    EXPECT_EQ(Drain(*totals, {{0, 0}, {0, 1}}), (Texts{"10,2"}));
}

TEST_F(MemoryAggregateTest, NullsAreNoValuesForAnyAggregateAsInSql) {
    Fill(*t, {{"1", "x", "5", nullptr},
              {"2", "x", nullptr, nullptr},
              {"3", "x", "9", nullptr},
              {"4", "y", "3", nullptr},
              {"5", "z", nullptr, nullptr}});
    // MIN, MAX, SUM, AVG, COUNT(column), COUNT(*): what SQL answers on these rows.
    auto pipe =
        Pipe(GroupBy({1}), {Aggregate("Lo", kXiAggregateMin, 2), Aggregate("Hi", kXiAggregateMax, 2),
                            Aggregate("S", kXiAggregateSum, 2), Aggregate("A", kXiAggregateAvg, 2),
                            Aggregate("C", kXiAggregateCount, 2), Aggregate("N", kXiAggregateCount, -1)});
    // For x the null adds nothing: 5 + 9 = 14, and 14 / 2 = 7, not 14 / 3; COUNT(column) gives 2
    // where COUNT(*) gives 3. z has only a null, so its counts are 0 and 1 and the other four
    // aggregates stay null.
    EXPECT_EQ(Drain(*pipe, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}}),
              (Texts{"x,5,9,14,7,2,3", "y,3,3,3,3,1,1", "z,null,null,null,null,0,1"}));
}

TEST_F(MemoryAggregateTest, ALongIntSumWrapsIn32Bits) {
    Fill(*t, {{"1", "x", "2147483647", nullptr}, {"2", "x", "1", nullptr}});
    auto pipe = Pipe(GroupBy({1}), {Aggregate("S", kXiAggregateSum, 2)});
    EXPECT_EQ(Drain(*pipe, {{0, 1}}), (Texts{"-2147483648"}));
}

TEST_F(MemoryAggregateTest, ReadsTheInputOnceAndDumpsGroupingAndAggregates) {
    Fill(*t, {{"1", "x", "5", nullptr}});
    // The wrapper counts the First calls that reach the scan, which is why this pipe is built by
    // hand instead of through Pipe().
    auto input = XiMake<querytest::CountingPipe>(ScanOf(*t, 0, "Primary"));
    XiDbMemoryAggregatePipeImp pipe(
        XiDbPipe(input.Get()), GroupBy({1}),
        List({Aggregate("S", kXiAggregateSum, 2), Aggregate("C", kXiAggregateCount, -1)}), group);
    XiDbRecord r;
    pipe.Next(r);
    EXPECT_TRUE(r.IsEmpty()); // before any First
    // Counting needs the groups, so it has to read the input even though First has not been called
    // yet.
    EXPECT_EQ(pipe.GetCount(), 1);
    EXPECT_EQ(Drain(pipe, {{0, 0}}), (Texts{"x"}));
    EXPECT_EQ(Drain(pipe, {{0, 0}}), (Texts{"x"}));
    // One GetCount and two drains were served from groups that were gathered once.
    EXPECT_EQ(input->firsts, 1);

    pipe.Dump(0);
    ASSERT_EQ(querytest::LogLines().size(), 2u);
    const std::string& line = querytest::LogLines()[0];
    EXPECT_EQ(line.rfind("Aggregate[Group(0,1 ) SUM(", 0), 0u) << line;
    EXPECT_NE(line.find("Num) COUNT() ]"), std::string::npos) << line;
    EXPECT_EQ(querytest::LogLines()[1], "  Scan[T,0,Primary]");
}

} // namespace
