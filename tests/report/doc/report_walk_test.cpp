/*
 * Builds small reports line by line, runs or only prepares them, and checks the rows, failure
 * texts or bookkeeping lists that result. Open, Section, Probe and Close append in calling order,
 * so the order of the calls is the nesting of the report, and each Close ends the innermost open
 * block. Run() gives one string per probe output, with the values separated by bars. Tests that go
 * through several cases replace the fixture's report each time, since lines would otherwise pile
 * up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/report/doc/query_fixture.h"

// Walks of real tables checked against sqlite3 over the same rows: for
// each report the probe lines' output equals the rows of the equivalent
// SELECT.

namespace reporttest {
namespace {

class ReportWalkTest : public QueryLineTest {};

TEST_F(ReportWalkTest, NestedWalksFiltersTotalsAndRequiredChildrenMatchSql) {
    // The builders are plain function pointers, so the lambdas capture nothing and get the fixture
    // as their argument.
    struct Case {
        const char* name;
        void (*build)(ReportWalkTest&);
        const char* select;
    } const cases[] = {
        {"one table by an index",
         [](ReportWalkTest& t) {
             t.Open("Customers", "ByName", "c");
             t.Probe({"c.Name", "c.Balance"});
             t.Close();
         },
         "SELECT Name, Balance FROM Customers ORDER BY Name;"},
        {"a filter on the rows",
         [](ReportWalkTest& t) {
             t.Open("Customers", "Primary", "c", "c.Balance > 60 & c.CustNo != 3");
             t.Probe({"c.CustNo"});
             t.Close();
         },
         "SELECT CustNo FROM Customers WHERE Balance > 60 AND CustNo <> 3 ORDER BY CustNo;"},
        {"orders nested in their customers",
         [](ReportWalkTest& t) {
             t.Open("Customers", "ByName", "c");
             // Opened before the customers are closed, so this query runs again for each customer
             // row, and its filter may read the outer row.
             t.Open("Orders", "ByCustOrder", "o", "o.CustNo = c.CustNo");
             t.Probe({"c.Name", "o.OrderNo", "o.Amount"});
             t.Close();
             t.Close();
         },
         "SELECT c.Name, o.OrderNo, o.Amount FROM Customers c JOIN Orders o ON o.CustNo = c.CustNo "
         "ORDER BY c.Name, o.OrderNo;"},
        {"a total and a count over the closed inner query",
         [](ReportWalkTest& t) {
             // The probe stands after the inner Close and so runs for a customer without orders
             // too, while the SQL join drops such a customer. Customer 2 has no orders and is left
             // out on both sides.
             t.Open("Customers", "Primary", "c", "c.CustNo != 2");
             t.Open("Orders", "Primary", "o", "o.CustNo = c.CustNo");
             t.Close();
             // The orders are already closed at this point, so total and count cover all the
             // orders of the current customer.
             t.Probe({"c.CustNo", "total(o.Amount)", "count(o.OrderNo)"});
             t.Close();
         },
         "SELECT c.CustNo, SUM(o.Amount), COUNT(o.OrderNo) FROM Customers c JOIN Orders o "
         "ON o.CustNo = c.CustNo GROUP BY c.CustNo ORDER BY c.CustNo;"},
        {"a running total over the open query",
         [](ReportWalkTest& t) {
             t.Open("Orders", "ByNumber", "o", "o.Amount >= 20");
             // Here the query is still open, so the total takes in the rows up to the current one.
             // The SQL says the same with a sum over the order numbers not greater than the row's
             // own.
             t.Probe({"o.OrderNo", "total(o.Amount)"});
             t.Close();
         },
         "SELECT a.OrderNo, (SELECT SUM(b.Amount) FROM Orders b WHERE b.Amount >= 20 AND b.OrderNo <= a.OrderNo) "
         "FROM Orders a WHERE a.Amount >= 20 ORDER BY a.OrderNo;"},
        {"customers that have orders over 20",
         [](ReportWalkTest& t) {
             auto c = t.Open("Customers", "Primary", "c");
             // The child query is named before its line exists and opens only after the probe.
             // Customers without a matching order must still be dropped before the probe prints.
             c->SetText(kRwQueryRequiredChildren, XiString("o"));
             t.Probe({"c.Name"});
             t.Open("Orders", "Primary", "o", "o.CustNo = c.CustNo & o.Amount > 20");
             t.Close();
             t.Close();
         },
         "SELECT Name FROM Customers c WHERE EXISTS (SELECT 1 FROM Orders o WHERE o.CustNo = c.CustNo AND "
         "o.Amount > 20) ORDER BY CustNo;"},
        {"groups of an aggregate query",
         [](ReportWalkTest& t) {
             auto g = t.Open("Old.Orders", "Primary", "g");
             g->SetStyle(kRwStyleAggregate);
             g->SetText(kRwQueryGroupBy, XiString("CustNo"));
             // Each pair of braces holds an expression and the name under which the probe reads
             // its value, as in g.Total.
             g->SetText(kRwQueryAggregates, XiString("{ sum(g.Amount) Total }, { count() n }"));
             t.Probe({"g.CustNo", "g.Total", "g.n"});
             t.Close();
         },
         "SELECT CustNo, SUM(Amount), COUNT(*) FROM Orders GROUP BY CustNo ORDER BY CustNo;"},
        {"a section on the outer row",
         [](ReportWalkTest& t) {
             t.Open("Customers", "Primary", "c");
             // The section takes a Close of its own: the first one below ends the section, the
             // second the query.
             t.Section("c.Balance >= 75");
             t.Probe({"c.Name"});
             t.Close();
             t.Close();
         },
         "SELECT Name FROM Customers WHERE Balance >= 75 ORDER BY CustNo;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = NewReport();
        c.build(*this);
        const std::vector<std::string> expected = SqliteRows(dir, c.select);
        // Without this check an empty answer from sqlite3 would agree with a report that prints
        // nothing.
        ASSERT_FALSE(expected.empty()) << "sqlite3 answers";
        EXPECT_EQ(Run(), expected);
    }
}

TEST_F(ReportWalkTest, ForcedOutputRunsTheBlockOnceOverAnEmptyRow) {
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced" : "not forced");
        report = NewReport();
        // Customer 2 has no orders, so the inner block normally prints nothing. When forced it
        // runs once: the name comes from the outer row and the order number is empty, which gives
        // "Baker|".
        Open("Customers", "Primary", "c", "c.CustNo = 2");
        auto o = Open("Orders", "Primary", "o", "o.CustNo = c.CustNo");
        o->SetFlag(kRwQueryForceOutputFlag, forced);
        Probe({"c.Name", "o.OrderNo"});
        Close();
        Close();
        const std::vector<std::string> expected = forced ? std::vector<std::string>{"Baker|"}
                                                         : std::vector<std::string>{};
        EXPECT_EQ(Run(), expected);
    }
}

TEST_F(ReportWalkTest, LastAndFilterReadTheRunningQuery) {
    Open("Customers", "Primary", "c", "c.CustNo > 3");
    Probe({"c.CustNo", "last(c)", "filter(c)"});
    Close();
    const std::vector<std::string> seen = Run();
    // Fatal, because the rows are indexed below.
    ASSERT_EQ(seen.size(), 2u);
    // The digit picks the row: '4' - '4' is 0 and '5' - '4' is 1, so the rows must come in that
    // order.
    for (const char* row : {"4|", "5|"})
        EXPECT_EQ(seen[row[0] - '4'].substr(0, 2), row);
    EXPECT_NE(seen[0].find("|FALSE|"), std::string::npos) << seen[0];
    EXPECT_NE(seen[1].find("|TRUE|"), std::string::npos) << seen[1];
    // The filter was probed last, so its text is what follows the last bar.
    const std::string filter = seen[0].substr(seen[0].rfind('|') + 1);
    EXPECT_FALSE(filter.empty()) << "the English text of the view's filter";
    EXPECT_EQ(seen[1].substr(seen[1].rfind('|') + 1), filter);

    // After the run the query is not open: last() is false, filter() the
    // line's own condition.
    consumer = XiMake<RecordingConsumer>(report);
    ASSERT_TRUE(consumer->IsPrepared());
    const XiRwExpr last = XiRwExprParser::Parse(XiString("last(c)"), report, consumer, 2);
    ASSERT_FALSE(last.HoldsKind<XiRwExprErrorImp>());
    EXPECT_FALSE(last->Evaluate(kRwNullsFirst).AsBoolean());
    const XiRwExpr text = XiRwExprParser::Parse(XiString("filter(c)"), report, consumer, 2);
    // The line's own condition must read the same as the filter text seen during the run.
    EXPECT_STREQ(text->Evaluate(kRwNullsFirst).AsString().c_str(), filter.c_str());
    consumer.Reset();
}

TEST_F(ReportWalkTest, IncrementalsThatTheQueriesCannotServe) {
    struct Case {
        const char* name;
        const char* probe;
        std::string failure;
    } const cases[] = {
        {"queries one after the other", "total(a.Amount + b.Amount)",
         "Queries on a and b must be nested for use with Total()."},
        {"a count without a column", "count(1)", "Count() must have a column variable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = NewReport();
        Open("Orders", "Primary", "a");
        Close();
        // The first query is closed before this one opens, so the two stand side by side. No row
        // of a is current while b runs, and a sum over both has no common walk.
        Open("Orders", "Primary", "b");
        Close();
        Probe({c.probe});
        EXPECT_EQ(PrepareFailure(), c.failure);
    }
}

TEST_F(ReportWalkTest, ATotalOverAClosedInnerQueryIsDrivenByThatQuerysLines) {
    auto outer = Open("Customers", "Primary", "c");
    auto inner = Open("Orders", "Primary", "o", "o.CustNo = c.CustNo");
    Close();
    Probe({"total(o.Amount)"});
    Close();
    ASSERT_EQ(PrepareFailure(), "");
    // Preparing again would register again: the lists are read right after.
    consumer = XiMake<RecordingConsumer>(report);
    ASSERT_TRUE(consumer->IsPrepared());
    // The lines are 1 outer open, 2 inner open, 3 inner close, 4 probe, 5 outer close. The total
    // restarts for each customer because the inner query opens anew for each one.
    EXPECT_EQ(inner->ResetList().GetCount(), 1) << "reset where the inner query opens";
    EXPECT_EQ(Group().LineAt(3)->AccumulateList().GetCount(), 1) << "fed at the inner Query Close";
    EXPECT_EQ(outer->ResetList().GetCount(), 0);
    EXPECT_EQ(Group().LineAt(4)->AccumulateList().GetCount(), 0) << "not at the probe's own line";
    consumer.Reset();
}

TEST_F(ReportWalkTest, TheEnclosingQueryOfALine) {
    // 1 c, 2 S, 3 o, 4 close, 5 P, 6 close, 7 close, 8 P.
    auto c = Open("Customers", "Primary", "c");
    Section();
    Open("Orders", "Primary", "o");
    Close();
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    Close();
    Close();
    Append(XiMake<XiRwReportPageBreakImp>(GroupHandle()));
    struct Case {
        int32_t line;
        XiRwReportLineImp* expected;
    } const cases[] = {
        {1, nullptr},
        {2, c.Get()},
        {3, c.Get()},
        {4, Group().LineAt(3)},
        {5, c.Get()},
        {8, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(XiRwFindEnclosingQuery(*Group().LineAt(k.line)), k.expected) << "line " << k.line;
}

} // namespace
} // namespace reporttest
