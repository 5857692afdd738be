/*
 * Runs the Min, Max, Total, Count and Average nodes of report expressions over rows fed by hand.
 * The fixture owns one table row whose cells the tests overwrite. A node built on a column reads
 * the current cell at each Accumulate, and Evaluate hands out the result so far. The order
 * matters: Reset must come before the first Accumulate, and the cell must be set before the call
 * that is to count it. Later tests check what stays tied to the running node and what is cut loose
 * from it: values handed out, frozen copies, clones and filter literals.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/expr/aggregate_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_expression.h"
#include "tests/report/expr/report_expr_test_support.h"

using rwtest::ScriptOf;
using rwtest::TextOf;
using rwtest::TypeOf;

namespace {

class ReportAggregates : public ::testing::Test {
protected:
    // x serves the numeric cases, m has two decimals to check that a total keeps them, and s shows
    // what totalling text does.
    ReportAggregates()
        : row("T", {{"x", TypeOf(kXiTypeLongInt)},
                    {"m", TypeOf(kXiTypeNumeric, 2)},
                    {"s", TypeOf(kXiTypeVarString)}}) {}

    // The node comes back without a Reset, so it evaluates to null until the caller resets it.
    XiRwExpr Aggregate(uint32_t op, const char* column = "x") {
        return row.Node(column, "Q").MakeUnary(op, 0);
    }
    // Reset, then one Accumulate per row value of x (nullopt: a null).
    void Feed(const XiRwExpr& aggregate, const std::vector<std::optional<int32_t>>& values) {
        // With an empty list this is all that happens, which is how the "of nothing" cases see the
        // value right after Reset.
        aggregate->Reset();
        for (const std::optional<int32_t>& v : values) {
            v ? row.Set("x", *v) : row.SetNull("x");
            aggregate->Accumulate();
        }
    }

    // Aggregates built from this row share its cells: one Set on x is seen by all nodes over x at
    // their next Accumulate.
    rwtest::TableRow row;
};

TEST_F(ReportAggregates, RunningValuesOverRowsFedOneByOne) {
    using V = std::vector<std::optional<int32_t>>;
    // Nulls are skipped by Min, Max, Total and Count, but Average still divides by all rows: (1 +
    // 4) / 4 = 1.25, where Count over the same rows gives 2. With no rows Count is 0, while Min,
    // Max and Average are null.
    struct Case {
        const char* name;
        uint32_t op;
        V values;
        int32_t type; // of the value handed out
        const char* expected;
    } cases[] = {
        {"Min(5, null, 3)", kRwOpMin, {5, std::nullopt, 3}, kXiTypeLongInt, "3"},
        {"Min(null, 4)", kRwOpMin, {std::nullopt, 4}, kXiTypeLongInt, "4"},
        {"Min of nothing", kRwOpMin, {}, kXiTypeLongInt, "null"},
        {"Max(null, null)", kRwOpMax, {std::nullopt, std::nullopt}, kXiTypeLongInt, "null"},
        {"Max(null, 2, null)", kRwOpMax, {std::nullopt, 2, std::nullopt}, kXiTypeLongInt, "2"},
        {"Max(-5, -9)", kRwOpMax, {-5, -9}, kXiTypeLongInt, "-5"},
        {"Count(null, 1, null, 4)", kRwOpCount, {std::nullopt, 1, std::nullopt, 4}, kXiTypeShortInt, "2"},
        {"Count of nothing", kRwOpCount, {}, kXiTypeShortInt, "0"},
        {"Average(null, 1, null, 4)",
         kRwOpAverage,
         {std::nullopt, 1, std::nullopt, 4},
         kXiTypeDouble,
         "1.250000"},
        {"Average of nothing", kRwOpAverage, {}, kXiTypeDouble, "null"},
        {"Total(1, 2, 3)", kRwOpTotal, {1, 2, 3}, kXiTypeLongInt, "6"},
        {"Total(null, 7)", kRwOpTotal, {std::nullopt, 7}, kXiTypeLongInt, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr aggregate = Aggregate(c.op);
        Feed(aggregate, c.values);
        XiValue value = aggregate->Evaluate(kRwNullsFirst);
        EXPECT_EQ(value->GetTypeCode(), c.type);
        EXPECT_EQ(TextOf(value), c.expected);
    }
}

// GetType answers LongInt for all five here, although the values of Count and Average come out as
// ShortInt and Double once they run.
TEST_F(ReportAggregates, NamesTypesAndAFreshStartBeforeReset) {
    struct Case {
        uint32_t op;
        const char* name;
        uint32_t type;
    } cases[] = {{kRwOpMin, "Min", kXiTypeLongInt},
                 {kRwOpMax, "Max", kXiTypeLongInt},
                 {kRwOpTotal, "Total", kXiTypeLongInt},
                 {kRwOpCount, "Count", kXiTypeLongInt},
                 {kRwOpAverage, "Average", kXiTypeLongInt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwExpr aggregate = Aggregate(c.op);
        EXPECT_STREQ(aggregate->GetFunctionName().c_str(), c.name);
        EXPECT_EQ(aggregate->GetType(), c.type);
        EXPECT_TRUE(aggregate->Evaluate(kRwNullsFirst)->IsNull()); // unset until Reset
    }
}

TEST_F(ReportAggregates, TotalsKeepTheOperandsTypeClass) {
    XiRwExpr numeric = Aggregate(kRwOpTotal, "m");
    numeric->Reset();
    for (double v : {1.25, 2.5}) {
        row.Set("m", v);
        numeric->Accumulate();
    }
    XiValue total = numeric->Evaluate(kRwNullsFirst);
    EXPECT_EQ(total->GetTypeCode(), kXiTypeNumeric);
    // The decimals come from the column, so 1.25 + 2.5 is still a Numeric with two places.
    EXPECT_EQ(total->GetType()->GetDecimals(), 2);
    EXPECT_DOUBLE_EQ(total.AsDouble(), 3.75);

    // Reset stores the integer 0, which a text total starts with.
    XiRwExpr text = Aggregate(kRwOpTotal, "s");
    text->Reset();
    for (const char* v : {"ab", "cd"}) {
        row.Set("s", v);
        text->Accumulate();
    }
    EXPECT_EQ(TextOf(text->Evaluate(kRwNullsFirst)), "0abcd");
}

TEST_F(ReportAggregates, ValuesHandedOutFollowLaterRowsButFrozenOnesAndClonesDoNot) {
    XiRwExpr total = Aggregate(kRwOpTotal);
    Feed(total, {1, 2});
    // This is the node's live value, not a snapshot: it reads 3 now and 13 after the next row. The
    // frozen copy and the clone have to be made before that row to show the difference.
    XiValue seen = total->Evaluate(kRwNullsFirst);
    XiRwExpr frozen = total.Freeze();
    XiRwExpr clone(total->Clone());
    row.Set("x", int32_t{10});
    total->Accumulate();
    EXPECT_EQ(seen.AsLongInt(), 13);
    EXPECT_EQ(frozen->Evaluate(kRwNullsFirst).AsLongInt(), 3); // fixed when frozen
    EXPECT_EQ(frozen->GetPosition(), 0);
    EXPECT_STREQ(clone->GetFunctionName().c_str(), "Total");
    // A clone takes over the function and the operand but not the running total, so it needs a
    // Reset of its own.
    EXPECT_TRUE(clone->Evaluate(kRwNullsFirst)->IsNull());
    clone->Reset();
    // The clone reads the same table row, where x is still 10, and the original's total does not
    // move.
    clone->Accumulate();
    EXPECT_EQ(clone->Evaluate(kRwNullsFirst).AsLongInt(), 10);
    EXPECT_EQ(total->Evaluate(kRwNullsFirst).AsLongInt(), 13);

    XiRwExpr count = Aggregate(kRwOpCount);
    Feed(count, {1, 2, 3});
    XiRwExpr countClone(count->Clone());
    EXPECT_TRUE(countClone->Evaluate(kRwNullsFirst)->IsNull());
    count->Reset();
    EXPECT_EQ(TextOf(count->Evaluate(kRwNullsFirst)), "0");
}

TEST_F(ReportAggregates, InAFilterAnAggregateIsTheLiteralOfItsValueNow) {
    XiRwExpr total = Aggregate(kRwOpTotal);
    Feed(total, {4, 5});
    // The total is 4 + 5 = 9 when the filter is built, and that number is written into it. The row
    // of 100 added next changes only filters made later, which get 109.
    XiExpr filter = row.Node("x", "Q").MakeBinary(kRwOpLess, total, 0)->MakeFilterExpr(XiString("Q"));
    row.Set("x", int32_t{100});
    total->Accumulate();
    EXPECT_EQ(ScriptOf(filter), "x < 9");
    EXPECT_EQ(ScriptOf(total->MakeFilterExpr(XiString("Q"))), "109");
}

TEST_F(ReportAggregates, CountsPastTheShortIntRangeGoOnAsLongInt) {
    XiRwExpr count = Aggregate(kRwOpCount);
    XiRwExpr average = Aggregate(kRwOpAverage);
    count->Reset();
    average->Reset();
    // Taken while the count is 0 and still a ShortInt, to show below that the same object changes
    // its type in place.
    XiValue seen = count->Evaluate(kRwNullsFirst);
    row.Set("x", int32_t{2});
    // 40000 is past 32767, the largest ShortInt, so the count has to widen on the way instead of
    // wrapping.
    for (int i = 0; i < 40000; ++i) {
        count->Accumulate();
        average->Accumulate();
    }
    XiValue value = count->Evaluate(kRwNullsFirst);
    EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(value.AsLongInt(), 40000);
    EXPECT_TRUE(seen.SameObject(value));
    EXPECT_DOUBLE_EQ(average->Evaluate(kRwNullsFirst).AsDouble(), 2.0);
    count->Reset();
    // Widening lasts only for the run: Reset goes back to ShortInt.
    EXPECT_EQ(count->Evaluate(kRwNullsFirst)->GetTypeCode(), kXiTypeShortInt);
    EXPECT_EQ(count->Evaluate(kRwNullsFirst).AsLongInt(), 0);
}

} // namespace
