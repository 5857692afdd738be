/*
 * Fetches from filter and section queries directly, with no step engine in between, and checks the
 * sequence of answers and the row left current. The fixture keeps one table per test; Query() puts
 * a new view and row group over it into the shared members, and Current() and Walk() read through
 * those members. A query made earlier must therefore be checked before the next one is made.
 * Section queries need no table and are tested outside the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/access_row.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/views/view.h"
#include "report/expr/leaf_nodes.h"
#include "report/doc/report_queries.h"
#include "tests/report/doc/report_fixture.h"

namespace reporttest {
namespace {

// A memory table Orders (No, Amount) of LongInt fields keyed by No, the
// view over it in key order, and the row group a query walks.
class ReportQueryTest : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
        // The order of this list matters: No becomes column 0 and Amount column 1, and the key,
        // the inserts and the filters address them by index.
        for (const char* field : {"No", "Amount"})
            ASSERT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))),
                true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        ASSERT_TRUE(table->AddKey(key));
        report = NewReport();
        consumer = XiMake<RecordingConsumer>(report);
    }
    void TearDown() override {
        // The views and rows go before their table.
        consumer.Reset();
        report.Reset();
        rows.Reset();
        view.Reset();
        table.Reset();
        // The base part comes last because it deletes the application and removes the answerer;
        // both are still there while the handles above are released.
        ReportTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, so the test itself would go on without the record.
    void Insert(int32_t no, int32_t amount) {
        XiDbRow row(new XiDbRowImp(*table));
        ASSERT_TRUE(row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(no)));
        ASSERT_TRUE(row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(amount)));
        ASSERT_TRUE(table->InsertRecord(*row, false));
    }
    // A query over a new view; with amountAbove, a filter Amount > amountAbove.
    XiHandle<XiRwQueryFilterImp> Query(bool forceOutput, int32_t amountAbove = -1) {
        view = XiMake<XiDbViewImp>(*table);
        rows = view->GetRowGroup();
        XiExpr filter;
        if (amountAbove >= 0) {
            // The filter reads the column variable of the same row that Current() looks at, so it
            // can be built only after rows is set for the new view. Zero is a usable bound; a
            // negative one means no filter.
            XiDbColumnImp* amount = rows->GetFirstRow()->ColumnAt(1);
            filter = XiExpr(new XiExprBinaryImp(
                kXiOpGreater,
                XiExpr(XiMake<XiExprVariableImp>(amount->GetVariable(), XiExprVariableImp::kPlain)),
                XiRwLiteralOf(XiValue(amountAbove))));
        }
        return XiMake<XiRwQueryFilterImp>(report, filter, view, rows, XiString("o"), forceOutput, nullptr);
    }
    // The current row as "No" or "null".
    std::string Current() const {
        const XiValue value(rows->GetFirstRow()->ColumnAt(0)->GetValue());
        return value->IsNull() ? "null" : std::to_string(value.AsLongInt());
    }
    // "No" per fetch that answered true, "-" for one that answered false
    // (with the row left current), until two falses.
    std::string Walk(XiRwQueryFilterImp& query) {
        std::string seen;
        // Eight calls are made whatever they answer, so three records give three numbers and then
        // five entries of -3. The calls after the end check that a finished query stays finished.
        for (int i = 0; i < 8; ++i)
            seen += query.Fetch(consumer) ? Current() + " " : "-" + Current() + " ";
        return seen;
    }

    XiHandle<XiDbTableImp> table;
    XiHandle<XiDbViewImp> view;
    XiDbRowGroup rows;
    XiHandle<XiRwReportImp> report;
    XiHandle<RecordingConsumer> consumer;
};

TEST_F(ReportQueryTest, FetchSequences) {
    {
        SCOPED_TRACE("an empty view");
        auto query = Query(false);
        EXPECT_FALSE(query->Fetch(consumer));
        EXPECT_EQ(Current(), "null");
        auto forced = Query(true);
        EXPECT_TRUE(forced->Fetch(consumer)) << "one pass with null columns";
        EXPECT_EQ(Current(), "null");
        EXPECT_FALSE(forced->Fetch(consumer));
    }
    Insert(1, 10);
    Insert(2, 50);
    Insert(3, 30);
    EXPECT_EQ(Walk(*Query(false)), "1 2 3 -3 -3 -3 -3 -3 ") << "the last row stays current";
    EXPECT_EQ(Walk(*Query(false, 20)), "2 3 -3 -3 -3 -3 -3 -3 ");
    // Only No 2, with amount 50, passes. No 3 with amount 30 comes after it in key order and is
    // rejected, yet the current row must still be 2 when the fetch answers false.
    EXPECT_EQ(Walk(*Query(false, 40)), "2 -2 -2 -2 -2 -2 -2 -2 ");
    auto rejected = Query(true, 100);
    EXPECT_TRUE(rejected->Fetch(consumer)) << "a filter that rejects every row is an empty view";
    EXPECT_EQ(Current(), "null");
    EXPECT_FALSE(rejected->Fetch(consumer));
}

TEST_F(ReportQueryTest, LookingAheadKeepsTheCurrentRow) {
    Insert(1, 10);
    Insert(2, 20);
    auto query = Query(false);
    ASSERT_TRUE(query->Fetch(consumer));
    EXPECT_FALSE(query->IsLast(consumer));
    EXPECT_EQ(Current(), "1");
    // A second question must not read a further row: with two records that would answer true here,
    // or lose No 2 for the next fetch.
    EXPECT_FALSE(query->IsLast(consumer)) << "asked again before the next fetch";
    EXPECT_EQ(Current(), "1");
    ASSERT_TRUE(query->Fetch(consumer));
    EXPECT_EQ(Current(), "2") << "the row read ahead";
    EXPECT_TRUE(query->IsLast(consumer));
    EXPECT_EQ(Current(), "2");
    EXPECT_FALSE(query->Fetch(consumer));
    EXPECT_EQ(Current(), "2");
}

TEST_F(ReportQueryTest, TheFilterTextJoinsTheViewsFilterAndTheQuerysOwn) {
    auto plain = Query(false);
    EXPECT_TRUE(plain->GetFilterExpr().IsEmpty());
    auto filtered = Query(false, 5);
    // Taken before the view gets a filter of its own, so that the right side of the joined
    // expression can be compared with it by identity below.
    const XiExpr own = filtered->GetFilterExpr();
    ASSERT_TRUE(own.IsSet());
    XiDbColumnImp* no = rows->GetFirstRow()->ColumnAt(0);
    // The member view is the one under filtered, since the second Query() call replaced that of
    // plain. The filter is set after the query was made and must still appear, so the two have to
    // be joined when asked for.
    view->UserFilterRef() = XiExpr(new XiExprBinaryImp(
        kXiOpGreater, XiExpr(XiMake<XiExprVariableImp>(no->GetVariable(), XiExprVariableImp::kPlain)),
        XiRwLiteralOf(XiValue(int32_t{0}))));
    const XiExpr joined = filtered->GetFilterExpr();
    ASSERT_TRUE(joined.IsSet());
    EXPECT_EQ(joined->GetOperatorCode(), kXiOpAnd);
    XiExpr left, right;
    joined->GetChild(left, 0);
    joined->GetChild(right, 1);
    EXPECT_TRUE(right.SameObject(own)) << "the query's own filter on the right";
    EXPECT_TRUE(left.IsSet());
}

// A section query gives at most one pass, and a null condition counts as false. No fixture is
// needed, because the query gets a null report and an empty consumer handle.
TEST(ReportSectionQuery, OnePassUnderItsConditionAndALevelOnlyWhenNested) {
    struct Case {
        const char* name;
        XiRwExpr condition;
        bool nested;
        std::vector<bool> fetches;
    } const cases[] = {
        {"no condition", XiRwExpr(), false, {true, false, false}},
        {"a true condition, nested", XiRwExpr::MakeConstant(true, 0), true, {true, false}},
        {"a false condition", XiRwExpr::MakeConstant(false, 0), false, {false, false}},
        {"a null condition", XiRwExpr::MakeNull(0), true, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRwQueryDummyImp query(nullptr, c.condition, c.nested);
        query.IncRef();
        EXPECT_EQ(query.IsNestingLevel(), c.nested);
        // Asked before the first fetch, and true even where the condition lets no pass through.
        EXPECT_TRUE(query.IsLast(XiHandle<XiRwReportConsumerImp>()));
        std::vector<bool> seen;
        // The length of the expected list sets the number of calls; the first case makes a third
        // one to see that the answer stays false.
        for (size_t i = 0; i < c.fetches.size(); ++i)
            seen.push_back(query.Fetch(XiHandle<XiRwReportConsumerImp>()));
        EXPECT_EQ(seen, c.fetches);
        query.DecRef();
    }
}

} // namespace
} // namespace reporttest
