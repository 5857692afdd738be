// An aggregation view over a table of the newer file database reads one
// record per group, with its aggregates, through the range over compiled
// plans: never the table's own records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/value.h"
#include "db/fileeng/kfs2_range.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/views/view.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/db/views/views_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// The view definition language as far as these tests write it.
XiHandle<XiResCompositePropertyImp> ViewSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("View"), -1);
    root->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    root->AddProperty(Simple("Filter", 2076, kXiKindExpression), 0);
    // Asc and Desc sit side by side inside Sort, so a definition names its direction by the
    // property it uses, as in Sort{Desc(Parent)}.
    auto sort = Group("Sort", 2077);
    sort->AddProperty(Simple("Asc", 2026, kXiKindName), 0);
    sort->AddProperty(Simple("Desc", 2031, kXiKindName), 0);
    root->AddProperty(XiResProperty(sort), 0);
    auto aggregation = viewstest::AggregationSchema();
    root->AddProperty(XiResProperty(aggregation), 0);
    return root;
}

// Nodes (Id, Parent): four records under the parents 7, 7, 8, 7.
class AggregateViewTest : public fileengtest::FileDbTest {
protected:
    // The range registration and the view contexts are in place before any test builds a view. A
    // failed ASSERT here ends the setup, so the steps below it can rely on an existing database
    // and table.
    void SetUp() override {
        FileDbTest::SetUp();
        XiDbRegisterKFS2TableRange();
        XiDbViewImp::RegisterWithContexts();
        db = Define("Name( D ) Version( \"1\" )\n"
                    "Table { Name( Nodes )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Parent ) DataType( LongInt ) }\n"
                    "  Key { Part( Id ) } }\n");
        ASSERT_TRUE(db->Create(XiString("d"), XiString(), XiString(), XiString()));
        nodes = Table(XiDbDatabase(db.Get()), "Nodes");
        // Parent 7 gets the Ids 1, 2 and 4 (count 3, sum 7) and parent 8 gets Id 3 (count 1, sum
        // 3). The expected texts below rest on these numbers.
        for (auto r : std::vector<std::vector<const char*>>{{"1", "7"}, {"2", "7"}, {"3", "8"}, {"4", "7"}})
            ASSERT_TRUE(Insert(*nodes, *Row(*nodes, r)));
    }
    void TearDown() override {
        // The range maker is reset so that it does not stay set for tests that run later in the
        // same process.
        XiDbSetKFS2RangeMaker(nullptr);
        FileDbTest::TearDown();
    }
    // Parses the text against ViewSchema and creates the view on db. Binding happens only when
    // creation gave a view, so callers must check IsSet before they use the result.
    XiDbView Make(const std::string& text) {
        XiResource reader = dbtest::ReaderOf(text, ViewSchema(), definitions, errors);
        XiDbView view = XiDbViewImp::Create(*reader, XiResScope(definitions), db.Get());
        if (view.IsSet())
            view->Bind(XiResScope(definitions));
        return view;
    }
    // The values of the first row of the group, separated by blanks.
    static std::string RowText(const XiDbRowGroup& group) {
        const XiDbRow& row = group->GetFirstRow();
        std::string text;
        for (int32_t i = 0; i < row->GetColumnCount(); ++i)
            text += (i ? " " : "") + Text(*row, i);
        return text;
    }
    // Every record of the view from First on by Next, separated by "|".
    static std::string Walk(XiDbViewImp& view) {
        XiDbRowGroup out;
        std::string text;
        // The same row group goes into Next as the current place and as the result, so each step
        // continues from the record just read. A view without records gives an empty text.
        for (bool got = view.First(out); got; got = view.Next(out, out))
            text += (text.empty() ? "" : "|") + RowText(out);
        return text;
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* nodes = nullptr;
};

TEST_F(AggregateViewTest, EachGroupIsOneRecordWithItsAggregates) {
    const struct Case {
        const char* name;
        const char* definition;
        const char* records; // each: the group column, then the aggregates
    } cases[] = {
        {"a count per parent", "Table(Nodes) Aggregation{Name(T) GroupBy(Nodes.Parent) Count{Name(N)}}",
         "7 3|8 1"},
        {"a sum beside the count",
         "Table(Nodes) Aggregation{Name(T) GroupBy(Nodes.Parent) Count{Name(N)} Sum{Name(S) Arg(Nodes.Id)}}",
         "7 3 7|8 1 3"},
        {"the filter chooses the records before they are grouped",
         "Table(Nodes) Filter(Nodes.Id != 3 && Nodes.Id != 1) "
         "Aggregation{Name(T) GroupBy(Nodes.Parent) Count{Name(N)}}",
         "7 2"},
        {"the order of the result's columns",
         "Table(Nodes) Aggregation{Name(T) GroupBy(Nodes.Parent) Count{Name(N)}} Sort{Desc(Parent)}",
         "8 1|7 3"},
        {"no group column: one record of totals",
         "Table(Nodes) Aggregation{Name(T) Count{Name(N)} Sum{Name(S) Arg(Nodes.Id)}}", "4 10"},
    };
    // Errors are cleared per case so that Codes reports only what the current definition raised.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        XiDbView view = Make(c.definition);
        ASSERT_TRUE(view.IsSet());
        EXPECT_EQ(Codes(), std::vector<std::string>{});
        // With Ids 3 and 1 filtered out, 2 and 4 remain, both under parent 7: the result is "7 2"
        // and group 8 vanishes. Without GroupBy the four records give one row, 4 and 1+2+3+4 = 10.
        EXPECT_EQ(Walk(*view), c.records);
    }
}

TEST_F(AggregateViewTest, CountsPositionsAndKeysAreThoseOfTheGroups) {
    XiDbView view = Make("Table(Nodes) Aggregation{Name(T) GroupBy(Nodes.Parent) Count{Name(N)}}");
    ASSERT_TRUE(view.IsSet());
    // The count is of groups, 7 and 8, not of the four records in the table.
    EXPECT_EQ(view->GetRecordCount(), 2);
    XiDbRowGroup out;
    ASSERT_TRUE(view->Last(out));
    EXPECT_EQ(RowText(out), "8 1");
    ASSERT_TRUE(view->Prev(out, out));
    EXPECT_EQ(RowText(out), "7 3");
    // Group 7 is the first record, so stepping back from it fails.
    EXPECT_FALSE(view->Prev(out, out));
    // Positions start at 0, so 1 is the second group, and IndexOf must lead back to the same
    // number.
    ASSERT_TRUE(view->GetRecordAt(1, out));
    EXPECT_EQ(RowText(out), "8 1");
    EXPECT_EQ(view->IndexOf(out), 1);
    // A record added to a group is counted once the view reads again.
    ASSERT_TRUE(Insert(*nodes, *Row(*nodes, {"5", "8"})));
    // Only group 8 grows, from 1 to 2, as the new record has parent 8.
    EXPECT_EQ(Walk(*view), "7 3|8 2");
}

} // namespace
