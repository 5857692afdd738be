// The browser window statement and the two lists of a browser window over
// Items of a file database of the newer kind: the columns the statement
// chooses, its sort order, the record list's columns and filters (rows
// checked against sqlite3), and the column list's value texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "runtime/lists/browser_lists.h"
#include "runtime/windows/actions/browser_window_action.h"
#include "runtime/windows/window.h"
#include "script/model/expr_parser.h"
#include "tests/runtime/lists/list_fixture.h"

namespace {

using namespace listtest;

const std::vector<Item> kItems = {{1, 50, 100}, {2, 20, 500}, {3, 40, 300}, {4, 10, 200}, {5, 30, 400}};

class BrowserIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {2115, "2115 %s"}, {3028, "3028 %s"}, {3037, "3037"}, {3038, "3038"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

std::string Name(XiStringId id) {
    XiString text;
    LookupString(text, id);
    return text.c_str();
}

// "row.column" of each position.
std::vector<std::string> Positions(const XiCvActionBrowserWindowImp& statement) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < statement.GetColumnCount(); ++i) {
        const auto position = statement.GetColumnAt(i);
        out.push_back(std::to_string(position->GetRowIndex()) + "." + std::to_string(position->GetColumnIndex()));
    }
    return out;
}

class BrowserWindowTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        XiStringTableAppend(new BrowserIds);
        RegisterBrowserLists();
        Insert(kItems);
        project = XiMake<TableProject>(XiError(application->GetCollectHandler()));
        application->SetMainProject(project);
        DefineBrowseWindow(0);
        project->readerErrors = listErrors;
        // The browsed row: an access row named after Items in the root context.
        application->GetRootContext()->PushTableScope(items, XiDbClient());
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        ListTest::TearDown();
    }
    // The window "Browse": the record list 20 (with the maximum column
    // width) and the column list 21.
    void DefineBrowseWindow(int32_t maxWidth) {
        project->resources["Browse"] = {
            kXiKwWindowStatement,
            {Composite(kXiTypeBrowserList, {Int(1050, 20), Int(1731, 300), Int(1732, 200), Int(3356, maxWidth)}),
             Composite(kXiTypeBrowserColumnList,
                       {Int(1050, 21), Int(1731, 300), Int(1732, 200), Text(3340, "BrowserColumns")})}};
    }
    // The statement read from the properties (plus a filter and a width
    // factor when given) and bound in the root context.
    XiHandle<XiCvActionBrowserWindowImp> Make(std::vector<Prop> properties, const XiExpr& filter = XiExpr(),
                                              double factor = 0) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Definition"), -1));
        EXPECT_TRUE(builder.AddProperty(kXiKwBrowserWindowStatement, kXiKindComposite));
        for (const Prop& p : properties)
            Add(builder, p);
        if (filter.IsSet()) {
            EXPECT_TRUE(builder.AddProperty(kXiKwBrowserFilter, kXiKindExpression));
            EXPECT_TRUE(builder.SetExpression(filter));
        }
        if (factor != 0) {
            EXPECT_TRUE(builder.AddProperty(kXiKwBrowserWidthFactor, kXiKindDouble));
            EXPECT_TRUE(builder.SetValue(XiValue(factor)));
        }
        EXPECT_TRUE(builder.EndComposite(kXiKwBrowserWindowStatement));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), XiError(readErrors));
        EXPECT_TRUE(reader->NextInOrder());
        auto statement =
            XiMake<XiCvActionBrowserWindowImp>(*reader, XiResVariableContext(application->GetRootContext()));
        statement->Bind(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()));
        return statement;
    }
    // Runs the statement; its result.
    bool Open(XiCvActionBrowserWindowImp& statement) {
        const XiValue result(false);
        EXPECT_EQ(statement.Execute(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()), result),
                  kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // The open browser window; empty when none.
    static XiHandle<XiCvWindowImp> Window() {
        XiHandle<XiWindowImp> w;
        for (bool more = XiWindowImp::FirstWindow(w); more; more = XiWindowImp::NextWindow(w))
            if (w->GetName().CompareString(XiString("Browse"), true) == 0 && !w->IsClosed() &&
                w->IsKindOf(XiCvWindowImp::StaticTypeId()))
                return XiHandle<XiCvWindowImp>(static_cast<XiCvWindowImp*>(w.Get()));
        return XiHandle<XiCvWindowImp>();
    }
    static std::vector<std::string> Ids(XiDbViewImp& view) {
        std::vector<std::string> ids;
        XiDbRowGroup record;
        for (bool more = view.First(record); more && record.IsSet();) {
            ids.push_back(IdOf(record));
            XiDbRowGroup next;
            more = view.Next(record, next);
            record = next;
        }
        return ids;
    }
    // "row|column|name|id|value" of each column-list record, in key order.
    static std::vector<std::string> ColumnRows(XiCvBrowserColumnListImp& list) {
        std::vector<std::string> out;
        XiDbView all = XiMake<XiDbViewImp>(*list.GetTable());
        XiDbRowGroup record;
        for (bool more = all->First(record); more && record.IsSet();) {
            std::string line;
            for (XiStringId id : {3019, 3020, 3024, 3022, 3025}) {
                const XiValue v = record->FindColumn(XiString(Name(id).c_str()), false)->GetValue();
                line += (line.empty() ? "" : "|") + std::string(v->IsNull() ? "null" : v.AsString().c_str());
            }
            out.push_back(line);
            XiDbRowGroup next;
            more = all->Next(record, next);
            record = next;
        }
        return out;
    }
    static XiExpr Field(const char* name) { return XiExpr(new XiExprIdentifierImp(XiString(name))); }
    static XiExpr Number(int32_t n) { return XiExpr(XiMake<XiExprValueImp>(XiValue(n))); }

    XiHandle<TableProject> project;
    XiError listErrors = XiError(XiMake<XiErrorGroupImp>());
};

// The ids that sqlite3 answers for the condition over the rows, in id order.
std::vector<std::string> SqliteWhere(const std::string& where) {
    std::string sql = "CREATE TABLE t(id INTEGER, a INTEGER, b INTEGER);";
    for (const Item& item : kItems)
        sql += "INSERT INTO t VALUES(" + std::to_string(item.id) + "," + std::to_string(item.a) + "," +
               std::to_string(item.b) + ");";
    sql += "SELECT id FROM t WHERE " + where + " ORDER BY id;";
    std::vector<std::string> ids;
    FILE* pipe = popen(("/usr/bin/sqlite3 :memory: '" + sql + "'").c_str(), "r");
    if (!pipe)
        return ids;
    char line[64];
    while (fgets(line, sizeof line, pipe)) {
        std::string id(line);
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        ids.push_back(id);
    }
    pclose(pipe);
    return ids;
}

TEST_F(BrowserWindowTest, TheStatementChoosesTheColumnsOfTheBrowsedRow) {
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::vector<std::string> positions;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"every column without shown fields", {}, {"0.0", "0.1", "0.2"}, {}},
        {"shown fields in their order", {Text(3342, "B"), Text(3342, "Id")}, {"0.2", "0.0"}, {}},
        {"a field named twice shows twice", {Text(3342, "A"), Text(3342, "A")}, {"0.1", "0.1"}, {}},
        {"a hidden field removes the first match only",
         {Text(3342, "A"), Text(3342, "A"), Text(3342, "B"), Text(3343, "A")},
         {"0.1", "0.2"},
         {}},
        {"a hidden field of all columns", {Text(3343, "A")}, {"0.0", "0.2"}, {}},
        {"an unknown field is reported and skipped", {Text(3342, "Nope")}, {"0.0", "0.1", "0.2"}, {"2028 Nope Items"}},
        {"an unknown related row is reported", {Text(3473, "Other")}, {"0.0", "0.1", "0.2"}, {"2115 Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> properties = {Text(3024, "Browse"), Text(3341, "Items")};
        properties.insert(properties.end(), c.properties.begin(), c.properties.end());
        const auto statement = Make(properties);
        EXPECT_EQ(Positions(*statement), c.positions);
        EXPECT_EQ(ReadMessages(), c.reported);
    }
}

TEST_F(BrowserWindowTest, SortByBuildsOneOrderColumnPerFieldWithItsDirection) {
    const auto twice = Make({Text(3024, "Browse"), Text(3341, "Items"),
                             Composite(2077, {Text(2026, "A"), Text(2026, "A"), Text(2031, "B")})});
    ASSERT_TRUE(twice->GetSortOrder().IsSet());
    ASSERT_EQ(twice->GetSortOrder()->GetColumnCount(), 2);
    EXPECT_FALSE(twice->GetSortOrder()->ColumnAt(0)->IsDescending());
    EXPECT_TRUE(twice->GetSortOrder()->ColumnAt(1)->IsDescending());

    // The running view is sorted while the window opens: the record list
    // shows B descending, as sqlite3 orders it.
    const auto byB = Make({Text(3024, "Browse"), Text(3341, "Items"), Composite(2077, {Text(2031, "B")})});
    ASSERT_TRUE(Open(*byB));
    EXPECT_TRUE(byB->GetRunningView().IsEmpty()) << "the running view lives only while the window opens";
    auto* list = Find<XiCvBrowserListImp>(Window(), 20);
    ASSERT_NE(list, nullptr);
    list->SetFilter(XiExpr());
    EXPECT_EQ(Ids(*list->GetView()), SqliteIds(kItems, "b DESC"));
}

TEST_F(BrowserWindowTest, AMissingRowOrWindowNameIsReportedAndNothingOpens) {
    const auto missing = Make({Text(3024, "Browse"), Text(3341, "Nobody")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"2029 Nobody"});
    EXPECT_EQ(missing->GetColumnCount(), 0);
    EXPECT_FALSE(Open(*missing));
    EXPECT_TRUE(Window().IsEmpty());

    readErrors = XiMake<XiErrorGroupImp>();
    (void)Make({Text(3341, "Items")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"3288"});
}

TEST_F(BrowserWindowTest, TheRecordListShowsNothingUntilSearchedAndKeepsTheFixedFilter) {
    const auto statement = Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "A"), Text(3342, "Id")},
                                Field("Items.A") > Number(15));
    ASSERT_TRUE(Open(*statement)) << ::testing::PrintToString(Messages());
    auto* list = Find<XiCvBrowserListImp>(Window(), 20);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetColumnObjectCount(), 2);
    EXPECT_EQ(list->ColumnObjectAt(0)->GetId(), 10);
    EXPECT_EQ(list->ColumnObjectAt(1)->GetId(), 11);
    EXPECT_EQ(list->GetMaxColumnWidth(), kXiBrowserDefaultMaxWidth);
    EXPECT_EQ(Ids(*list->GetView()), std::vector<std::string>{}) << "no record before a search";

    struct Case {
        const char* name;
        XiExpr filter;
        const char* where;
    };
    const std::vector<Case> cases = {
        {"the fixed filter alone", XiExpr(), "a > 15"},
        {"fixed AND the search", Field("Items.B") < Number(400), "a > 15 AND b < 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A search is bound among the view's columns, as the filter
        // statement binds it.
        ActionExpression search;
        if (c.filter.IsSet()) {
            const XiResScope scope(list->GetView()->GetRowGroup()->GetContext().Get());
            search.Set(c.filter);
            ASSERT_TRUE(search.Bind(scope, XiExprParser(XiMake<XiResExprParserImp>(scope, true))));
        }
        list->SetFilter(search.Bound);
        EXPECT_EQ(Ids(*list->GetView()), SqliteWhere(c.where));
    }
}

TEST_F(BrowserWindowTest, GeneratedColumnWidthsFollowTheFactorAndTheMaximum) {
    struct Case {
        const char* name;
        int32_t maximum;
        double factor;
        std::vector<int32_t> widths; // Id, A
    };
    // The wider of the column's own width and 8 units per heading
    // character, times the factor, rounded: "Id" is 16 by its heading, A's
    // own width of 11 is wider than its heading's 8.
    const std::vector<Case> cases = {
        {"factor 1", 0, 1, {16, 11}},
        {"factor 1.5 rounds up", 0, 1.5, {24, 17}},
        {"capped at the maximum", 20, 1.5, {20, 17}},
        {"a negative maximum is the default", -3, 40, {200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefineBrowseWindow(c.maximum);
        const auto statement =
            Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "Id"), Text(3342, "A")}, XiExpr(), c.factor);
        ASSERT_TRUE(Open(*statement));
        auto* list = Find<XiCvBrowserListImp>(Window(), 20);
        ASSERT_NE(list, nullptr);
        std::vector<int32_t> widths;
        for (int32_t i = 0; i < list->GetColumnObjectCount(); ++i)
            widths.push_back(list->ColumnObjectAt(i)->GetWidth());
        EXPECT_EQ(widths, c.widths);
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(BrowserWindowTest, AWindowOpenedByAnotherStatementReportsTheWrongOpener) {
    XiResource reader = PropertyReader(Composite(kXiKwWindowStatement, {Text(3024, "Browse")}), readErrors);
    auto plain = XiMake<XiCvActionWindowImp>(*reader, XiResVariableContext(application->GetRootContext()));
    plain->Bind(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()));
    const XiValue result(false);
    (void)plain->Execute(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()), result);
    const std::vector<std::string> reported = MessagesOf(static_cast<XiErrorGroupImp&>(*listErrors));
    // Both lists of the window report it.
    EXPECT_EQ(std::count_if(reported.begin(), reported.end(),
                            [](const std::string& m) { return m.find("3037") != std::string::npos; }),
              2)
        << ::testing::PrintToString(reported);
    if (XiHandle<XiCvWindowImp> window = Window(); window.IsSet()) {
        auto* list = Find<XiCvBrowserListImp>(window, 20);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->GetView().IsEmpty());
        EXPECT_EQ(list->GetColumnObjectCount(), 0);
    }
}

TEST_F(BrowserWindowTest, TheColumnListFillsClearsAndCopiesValueTexts) {
    const auto statement = Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "B"), Text(3342, "Id")});
    ASSERT_TRUE(Open(*statement));
    auto* columns = Find<XiCvBrowserColumnListImp>(Window(), 21);
    ASSERT_NE(columns, nullptr);
    ASSERT_NE(columns->GetTable(), nullptr);
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|2|B|10|null", "0|0|Id|11|null"}));

    // A record of the group: Items 3.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*items);
    (void)group->GetFirstRow()->ColumnAt(0)->GetValue()->AssignFrom(XiValue(3));
    (void)group->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(40));
    (void)group->GetFirstRow()->ColumnAt(2)->GetValue()->AssignFrom(XiValue(300));
    // A record naming an access row the group does not have stays as it is.
    {
        auto stray = XiMake<XiDbRowImp>(*columns->GetTable());
        for (const auto& [at, value] : {std::pair{0, 4}, {1, 0}, {3, 99}})
            (void)stray->ColumnAt(at)->GetValue()->AssignFrom(XiValue(value));
        (void)stray->ColumnAt(2)->GetValue()->AssignFrom(XiValue("stray"));
        XiDbDatabaseImp* database = columns->GetTable()->GetDatabase();
        ASSERT_TRUE(!database || database->BeginTransaction(true));
        ASSERT_TRUE(columns->GetTable()->InsertRecord(*stray, false));
        ASSERT_TRUE(!database || database->EndTransaction(true));
    }
    columns->FillValues(*group, XiString());
    EXPECT_EQ(ColumnRows(*columns),
              (std::vector<std::string>{"0|2|B|10|300", "0|0|Id|11|3", "4|0|stray|99|null"}));

    // Typed values go back into a row of Items by column index.
    auto row = XiMake<XiDbRowImp>(*items);
    columns->CopyValuesToRow(*row);
    EXPECT_EQ(std::string(row->ColumnAt(0)->GetValue().AsString().c_str()), "3");
    EXPECT_TRUE(row->ColumnAt(1)->GetValue()->IsNull()) << "A is not browsed";
    EXPECT_EQ(std::string(row->ColumnAt(2)->GetValue().AsString().c_str()), "300");

    columns->ClearValues();
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|2|B|10|", "0|0|Id|11|", "4|0|stray|99|"}));
}

} // namespace
