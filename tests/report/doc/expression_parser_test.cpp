#include <gtest/gtest.h>

#include <string>

#include "db/core/access_row.h"
#include "db/core/memory_table.h"
#include "report/expr/leaf_nodes.h"
#include "report/doc/expression_parser.h"
#include "report/doc/run_nodes.h"
#include "runtime/app/context.h"
#include "script/model/script_variable.h"
#include "tests/report/doc/report_fixture.h"
#include "tests/report/expr/report_expr_test_support.h"

namespace reporttest {
namespace {

// Lines of the report the expressions belong to: 0 Report Start, 1 Page
// Break, 2 Query Open "q", 3 Page Break, 4 Open Section, 5 Query Open "r",
// 6 Query Close (of r), 7 Query Close (of the section), 8 Query Close (of
// q), 9 Page Break, 10 Report End.
class ExpressionParserTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        report = NewReport();
        AddLines(*report, "PqPSrCCCP");
        consumer = XiMake<RecordingConsumer>(report);
    }
    void TearDown() override {
        consumer.Reset();
        report.Reset();
        ReportTest::TearDown();
    }
    XiRwExpr Parse(const char* text, int16_t line = 1) {
        return XiRwExprParser::Parse(XiString(text), report, consumer, line);
    }
    // "error <message> at <position>", or the tree's value as text.
    std::string Outcome(const char* text, int16_t line = 1) {
        const XiRwExpr tree = Parse(text, line);
        if (tree.HoldsKind<XiRwExprErrorImp>())
            return "error " + std::string(tree->GetErrorText().c_str()) + " at " +
                   std::to_string(tree->GetPosition());
        return rwtest::TextOf(tree->Evaluate(kRwNullsFirst));
    }

    rwtest::FixedPatterns patterns;
    XiHandle<XiRwReportImp> report;
    XiHandle<RecordingConsumer> consumer;
};

TEST_F(ExpressionParserTest, PrecedenceGroupingAndTheConditional) {
    struct Case {
        const char* text;
        const char* outcome;
    } const cases[] = {
        {"1 - 2 - 3", "-4.000000"},
        {"2 + 3 * 4", "14.000000"},
        {"-2 * 3 + 1", "-5.000000"},
        {"--2", "2.000000"},
        {"(((((1)))))", "1.000000"},
        // & and | have one precedence, grouped from the left.
        {"FALSE & FALSE | TRUE", "TRUE"},
        {"TRUE | FALSE & FALSE", "FALSE"},
        {"1 < 2 = TRUE", "TRUE"},
        {"TRUE ? 1 : 2", "1.000000"},
        {"FALSE ? 1 : TRUE ? 2 : 3", "2.000000"},
        {"(TRUE & FALSE) ? 1 : 2", "2.000000"},
        {"\"abcdef\"[2, 4]", "cde"},
        {"True & true", "TRUE"},
        {"NULL", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
}

TEST_F(ExpressionParserTest, SyntaxErrorsWithTheirPositions) {
    struct Case {
        const char* text;
        const char* outcome;
    } const cases[] = {
        {"", "error Malformed expression at 0"},
        {"1 +", "error Malformed expression at 3"},
        {"(1", "error Expected closing ) at 2"},
        {"1 2", "error Expression syntax at 1"},
        {"TRUE & FALSE ? 1 : 2", "error Expression syntax at 12"},
        {"1 : 2", "error Expression syntax at 1"},
        {"TRUE ? 12:30", "error Conditional expression/time ambiguity at 12"},
        {"((((((1))))))", "error Expression too complex at 5"},
        {"\"abc\"[1]", "error Substring operation requires a start position, end position, and closing "
                       "square bracket. at 7"},
        {"page(1)", "error Expression syntax at 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.text), c.outcome) << c.text;
}

TEST_F(ExpressionParserTest, AQueryOpenConditionRefusesTheSubstring) {
    EXPECT_EQ(Outcome("\"abc\"[1, 2]", 2),
              "error Substring operator not allowed in filter expressions. at 5");
    EXPECT_EQ(Outcome("\"abc\"[1, 2]", 4), "bc") << "an Open Section condition";
}

TEST_F(ExpressionParserTest, AStringComparedWithADateBecomesADate) {
    EXPECT_EQ(Outcome("date = \"2003/13/01\""), "error Malformed date/time at 19");
    EXPECT_EQ(Outcome("date = \"2003/02/30\""), "error Malformed date/time at 19");
    EXPECT_EQ(Outcome("date = \"2003/01/15\""), "FALSE");
    EXPECT_EQ(Outcome("\"2003/13/01\" = \"x\""), "FALSE") << "a string against a string stays a string";
}

TEST_F(ExpressionParserTest, KeywordsAndRunBoundNodes) {
    for (const char* text : {"page", "PAGE", "Page"}) {
        const XiRwExpr node = Parse(text);
        ASSERT_TRUE(node.HoldsKind<XiRwExprConsumerImp>()) << text;
        EXPECT_EQ(node->GetType(), uint32_t{kXiTypeShortInt});
        EXPECT_TRUE(node->IsDeferred());
        EXPECT_EQ(node.Freeze().Get(), node.Get()) << "a page number stays live when frozen";
    }
    EXPECT_EQ(Parse("date")->GetType(), uint32_t{kXiTypeDate});
    EXPECT_EQ(Parse("time")->GetType(), uint32_t{kXiTypeTime});

    const XiRwExpr page = Parse("page");
    const std::string before = rwtest::TextOf(page->Evaluate(kRwNullsFirst));
    consumer->NextPage();
    EXPECT_NE(rwtest::TextOf(page->Evaluate(kRwNullsFirst)), before) << "read from the consumer each time";

    const XiRwExpr last = Parse("last(q)", 3);
    ASSERT_TRUE(last.HoldsKind<XiRwExprLastImp>());
    EXPECT_STREQ(last->GetFunctionName().c_str(), "Last");
    EXPECT_EQ(rwtest::TextOf(last->Evaluate(kRwNullsFirst)), "FALSE") << "q is not open";
    XiStringArray names{4};
    last.CollectQueryNames(names);
    EXPECT_EQ(names.GetCount(), 0);
    EXPECT_TRUE(Parse("filter(r)").HoldsKind<XiRwExprFilterStringImp>());
}

TEST_F(ExpressionParserTest, FunctionsAndNamesThatDoNotResolve) {
    struct Case {
        const char* text;
        int16_t line;
        const char* outcome;
    } const cases[] = {
        {"total(min(1))", 1, "error Total cannot contain functions. at 12"},
        {"average(max(1))", 1, "error Average cannot contain functions. at 14"},
        {"sum(1)", 1, "error Unknown function at 5"},
        {"sum(1", 1, "error Expected closing ) at 5"},
        {"q.", 1, "error Expected column name at 2"},
        {"q.5", 1, "error Expected column name at 2"},
        {"q.nosuch", 1, "error Unknown variable: q.nosuch at 8"},
        {"a.b.c", 1, "error Unknown variable: a.b.c at 4"},
        {"a.b.", 1, "error Undefined query: a at 4"},
        {"n", 1, "error Unknown variable: n.  Expected ( or . at 1"},
        {"filter(q.amount)", 1, "error Filter expression not recognized. at 8"},
        {"filter()", 1, "error Filter expression not recognized. at 7"},
        {"filter(z)", 1, "error Filter query 'z' not found. at 8"},
        {"last(z)", 1, "error Last query 'z' not found. at 6"},
        // last(q) between q's Query Open (2) and its matching close (8).
        {"last(q)", 1,
         "error Last function may only be called between the query's OpenQuery and matching "
         "CloseQuery lines. at 6"},
        {"last(q)", 9,
         "error Last function may only be called between the query's OpenQuery and matching "
         "CloseQuery lines. at 6"},
        {"last(q)", 2, "FALSE"},
        {"last(q)", 8, "FALSE"},
        {"last(r)", 6, "FALSE"},
        {"last(r)", 7,
         "error Last function may only be called between the query's OpenQuery and matching "
         "CloseQuery lines. at 6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.text, c.line), c.outcome) << c.text << " on line " << c.line;
    EXPECT_FALSE(Parse("count(min(1))").HoldsKind<XiRwExprErrorImp>()) << "count may hold an aggregate";
}

TEST_F(ExpressionParserTest, AProjectVariableBindsInTheReportsParentContext) {
    XiHandle<XiCvContextImp> parent;
    report->GetParentContext(parent);
    ASSERT_TRUE(parent.IsSet());
    ASSERT_TRUE(parent->AddVariable(XiMake<XiResVariableImp>(XiString("rate"), XiValue(int32_t{7})), false));
    const XiRwExpr node = Parse("rate * 2");
    ASSERT_FALSE(node.HoldsKind<XiRwExprErrorImp>()) << node->GetErrorText().c_str();
    EXPECT_EQ(rwtest::TextOf(node->Evaluate(kRwNullsFirst)), "14.000000");
    const XiRwExpr variable = Parse("rate");
    ASSERT_TRUE(variable.HoldsKind<XiRwExprVariableImp>());
    EXPECT_EQ(variable->GetType(), uint32_t{kXiTypeLongInt});
    EXPECT_TRUE(variable->MakeFilterExpr(XiString("q")).IsSet());
    ASSERT_TRUE(parent->AddVariable(XiMake<XiResVariableImp>(XiString("page"), XiValue(int32_t{9})), false));
    EXPECT_TRUE(Parse("page").HoldsKind<XiRwExprConsumerImp>())
        << "a keyword wins over a variable of its name";
    parent->RemoveVariable(XiString("page"));
    parent->RemoveVariable(XiString("rate"));
}

TEST_F(ExpressionParserTest, AQueryReferenceReadsTheColumnOfTheRowInTheRunContext) {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
    ASSERT_TRUE(table->AddField(
        XiMake<XiDbFieldImp>(XiString("Amount"), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))), true));
    const XiHandle<XiCvContextImp> run = report->GetRunContext();
    ASSERT_TRUE(run.IsSet());
    const auto row = XiMake<XiDbAccessRowImp>(XiString("q"), *table);
    run->PushSingleRowScope(row, XiDbView(), false, XiDbClient());

    const XiRwExpr node = Parse("q.Amount");
    ASSERT_TRUE(node.HoldsKind<XiRwExprColumnImp>()) << node->GetErrorText().c_str();
    EXPECT_STREQ(static_cast<XiRwExprColumnImp*>(node.Get())->GetQueryName().c_str(), "q");
    EXPECT_TRUE(node->GetColumn().SameObject(row->GetRow()->FindColumn(XiString("Amount"))))
        << "the node reads the row's own column";
    EXPECT_EQ(Outcome("q.nosuch"), "error Unknown variable: q.nosuch at 8");
    const XiRwExpr total = Parse("total(q.Amount)");
    XiHandleArray incrementals{4};
    total.CollectIncrementals(incrementals);
    EXPECT_EQ(incrementals.GetCount(), 1);
    EXPECT_EQ(Outcome("total(min(q.Amount))"), "error Total cannot contain functions. at 19");
}

} // namespace
} // namespace reporttest
