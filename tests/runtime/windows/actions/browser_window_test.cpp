// The browser window statement and the two lists of a browser window over
// Items of a file database of the newer kind: the columns the statement
// chooses, its sort order, the record list's columns and filters (rows
// checked against sqlite3), and the column list's value texts.
#include "tests/runtime/windows/actions/browser_fixture.h"

#include "core/date_time.h"
#include "db/core/access_row.h"
#include "db/core/domain.h"
#include "db/core/field.h"

namespace {

using namespace browsertest;

// A position reads as access row index, a dot and column index. Items is access row 0 with Id, A
// and B at columns 0, 1 and 2, so "0.2" is B.
TEST_F(BrowserWindowTest, TheStatementChoosesTheColumnsOfTheBrowsedRow) {
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::vector<std::string> positions;
        std::vector<std::string> reported;
    };
    // Property 3342 shows a field, 3343 hides one and 3473 names a related row. With shown fields
    // A, A and B the list is 0.1, 0.1, 0.2; hiding A takes out one 0.1 and leaves 0.1, 0.2. A
    // shown field that cannot be found counts as none, so "Nope" falls back to all three columns.
    const std::vector<Case> cases = {
        {"every column without shown fields", {}, {"0.0", "0.1", "0.2"}, {}},
        {"shown fields in their order", {Text(3342, "B"), Text(3342, "Id")}, {"0.2", "0.0"}, {}},
        {"a field named twice shows twice", {Text(3342, "A"), Text(3342, "A")}, {"0.1", "0.1"}, {}},
        {"a hidden field removes the first match only",
         {Text(3342, "A"), Text(3342, "A"), Text(3342, "B"), Text(3343, "A")},
         {"0.1", "0.2"},
         {}},
        {"a hidden field of all columns", {Text(3343, "A")}, {"0.0", "0.2"}, {}},
        {"an unknown field is reported and skipped",
         {Text(3342, "Nope")},
         {"0.0", "0.1", "0.2"},
         {"2028 Nope Items"}},
        {"an unknown related row is reported", {Text(3473, "Other")}, {"0.0", "0.1", "0.2"}, {"2115 Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new error group per case keeps the reports of one case out of the next one's list.
        readErrors = XiMake<XiErrorGroupImp>();
        // The window name and the row name come first in every case; only what follows them
        // differs.
        std::vector<Prop> properties = {Text(3024, "Browse"), Text(3341, "Items")};
        properties.insert(properties.end(), c.properties.begin(), c.properties.end());
        const auto statement = Make(properties);
        EXPECT_EQ(Positions(*statement), c.positions);
        EXPECT_EQ(ReadMessages(), c.reported);
    }
}

// Property 3473 decides whether a related row takes part at all; 3342 then only picks among the
// columns of the rows that do.
TEST_F(BrowserWindowTest, RelatedRowsContributeOnlyWhenNamed) {
    // The row Stock over Items with the related row Names.
    XiDbTable names;
    shop->FindTable(names, XiString("Names"));
    ASSERT_TRUE(names.IsSet());
    // Items is access row 0 of the group and the added Names becomes access row 1, hence the
    // positions that start with "1.". The name Stock is the one property 3341 looks for below.
    auto group = XiMake<XiDbRowGroupImp>(XiMake<XiDbAccessRowImp>(XiString("Stock"), *items));
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("Names"), *names), XiError()));
    // The statements below can find Stock only while this scope is pushed, so the pop has to stay
    // after the last of them.
    application->GetRootContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());

    struct Case {
        const char* name;
        std::vector<Prop> properties;
        std::vector<std::string> positions;
    };
    // Shown fields count per access row. Naming only Names.N leaves Items without a shown field,
    // so Items gives all its columns and Names just 1.1. The result is ordered by access row
    // first: Names.N is listed before B, yet 0.2 comes before 1.1. Without 3473 a field of Names
    // is dropped, and no message is reported for it.
    const std::vector<Case> cases = {
        {"a related row adds all its columns", {Text(3473, "Names")}, {"0.0", "0.1", "0.2", "1.0", "1.1"}},
        {"a shown field of a named related row",
         {Text(3342, "Names.N"), Text(3473, "Names")},
         {"0.0", "0.1", "0.2", "1.1"}},
        {"a shown field of a row not named is not shown", {Text(3342, "Names.N")}, {"0.0", "0.1", "0.2"}},
        {"shown fields of both rows",
         {Text(3342, "Names.N"), Text(3342, "B"), Text(3473, "Names")},
         {"0.2", "1.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readErrors = XiMake<XiErrorGroupImp>();
        std::vector<Prop> properties = {Text(3024, "Browse"), Text(3341, "Stock")};
        properties.insert(properties.end(), c.properties.begin(), c.properties.end());
        EXPECT_EQ(Positions(*Make(properties)), c.positions);
        EXPECT_EQ(ReadMessages(), std::vector<std::string>{});
    }

    // The column list names a related row's column with the row's name.
    const auto statement = Make({Text(3024, "Browse"), Text(3341, "Stock"), Text(3342, "Names.N"),
                                 Text(3342, "B"), Text(3473, "Names")});
    // The column list exists only in an opened window, so the statement has to open before the
    // list can be looked up.
    ASSERT_TRUE(Open(*statement));
    auto* columns = Find<XiCvBrowserColumnListImp>(Window(), 21);
    ASSERT_NE(columns, nullptr);
    // A row reads as access row, column, heading, column id and value. Ids count up from 10 in
    // browsing order, and a value not filled yet shows as null.
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|2|B|10|null", "1|1|Names.N|11|null"}));
    // The values of the related row are not copied into a row.
    auto row = XiMake<XiDbRowImp>(*items);
    // The record has the same access rows as Stock, so B is reached at row 0, column 2 and N at
    // row 1, column 1.
    XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*group);
    (void)record->AccessRowAt(0)->GetRow()->ColumnAt(2)->GetValue()->AssignFrom(XiValue(7));
    (void)record->AccessRowAt(1)->GetRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(9));
    columns->FillValues(*record, XiString());
    columns->CopyValuesToRow(*row);
    EXPECT_EQ(std::string(row->ColumnAt(2)->GetValue().AsString().c_str()), "7");
    // N and A are both column 1 of their own rows. A copy that went by column index alone would
    // put the 9 of N into A.
    EXPECT_TRUE(row->ColumnAt(1)->GetValue()->IsNull()) << "Names.N stays out of the Items row";
    // The window is closed and its pending messages are handled while the row scope is still in
    // place.
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    (void)application->GetRootContext()->PopRowScope(group.Get(), nullptr);
}

// Property 3341 can also name a view in scope. The statement then keeps that view itself as its
// bound view, while the list of the window gets another object.
TEST_F(BrowserWindowTest, AViewNameBrowsesACopyOfThatView) {
    XiDbView cheap = XiMake<XiDbViewImp>(*items);
    // The name has to be set before the statement is made, because the lookup of "Cheap" goes by
    // it.
    cheap->SetName(XiString("Cheap"));
    cheap->Bind(XiResScope(application->GetRootContext()));
    application->GetRootContext()->AddViewScope(cheap);
    const auto statement = Make({Text(3024, "Browse"), Text(3341, "Cheap")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{});
    EXPECT_EQ(statement->GetBoundView().Get(), cheap.Get());
    EXPECT_EQ(Positions(*statement), (std::vector<std::string>{"0.0", "0.1", "0.2"}));
    ASSERT_TRUE(Open(*statement));
    auto* list = Find<XiCvBrowserListImp>(Window(), 20);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->GetView().IsSet());
    EXPECT_NE(list->GetView().Get(), cheap.Get()) << "the window works on a copy";
    // An empty expression means a search without conditions. The list shows no record until a
    // filter is set, so this call is needed before the rows can be compared.
    list->SetFilter(XiExpr());
    EXPECT_EQ(Ids(*list->GetView()), SqliteIds(kItems, "id"));
}

TEST_F(BrowserWindowTest, TheSearchWindowStatementNamesAListOfTheCallingWindow) {
    XiHandle<XiCvWindowImp> caller;
    XiCvListImp* target = ReadList({Text(3008, "Items"), Int(1731, 300), Int(1732, 200)}, caller);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(caller->Show());
    XiResource reader = PropertyReader(
        Composite(kXiKwSearchWindowStatement, {Text(3024, "Browse"), Text(3341, "Items"), Int(3166, 7)}),
        readErrors);
    // The statement is read and bound in the context of the calling window, not in the root
    // context as the other statements here. That is its link to the window whose list it must
    // find.
    auto search = XiMake<XiCvActionSearchWindowImp>(*reader, XiResVariableContext(caller->GetContext()));
    search->Bind(XiHandle<XiResVariableContextImp>(caller->GetContext().Get()));
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{});
    XiHandle<XiControlImp> found;
    search->GetTarget(found);
    // The target must be the very list object of the caller, not another one with the same
    // contents.
    EXPECT_EQ(found.Get(), target);
    EXPECT_EQ(Positions(*search), (std::vector<std::string>{"0.0", "0.1", "0.2"}));
}

// Property 2026 sorts a field ascending and 2031 descending. A, A and B give two order columns,
// not three: the second A adds nothing, A stays ascending at index 0 and B is descending at index
// 1.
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
    // Without this call the list would be empty and there would be no order to compare.
    list->SetFilter(XiExpr());
    EXPECT_EQ(Ids(*list->GetView()), SqliteIds(kItems, "b DESC"));
}

// The two faults are reported while the statement is made, before any attempt to open it. The
// message for an unknown row carries the name, the one for the missing window name only its
// number.
TEST_F(BrowserWindowTest, AMissingRowOrWindowNameIsReportedAndNothingOpens) {
    const auto missing = Make({Text(3024, "Browse"), Text(3341, "Nobody")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"2029 Nobody"});
    // With no row there is nothing to choose columns from, so the count is 0 and Open fails
    // without leaving a window behind.
    EXPECT_EQ(missing->GetColumnCount(), 0);
    EXPECT_FALSE(Open(*missing));
    EXPECT_TRUE(Window().IsEmpty());

    // The message about Nobody must not show up again in the second check.
    readErrors = XiMake<XiErrorGroupImp>();
    (void)Make({Text(3341, "Items")});
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"3288"});
}

// The condition passed to Make is the fixed filter. It stays in force under every search, but does
// not by itself make the list show records.
TEST_F(BrowserWindowTest, TheRecordListShowsNothingUntilSearchedAndKeepsTheFixedFilter) {
    const auto statement =
        Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "A"), Text(3342, "Id")},
             Field("Items.A") > Number(15));
    ASSERT_TRUE(Open(*statement)) << ::testing::PrintToString(Messages());
    auto* list = Find<XiCvBrowserListImp>(Window(), 20);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Columns().GetColumnObjectCount(), 2);
    // Column ids follow the order of the shown fields: A, named first, gets 10 and Id gets 11,
    // although Id is the first column of Items.
    EXPECT_EQ(list->Columns().ColumnObjectAt(0)->GetId(), 10);
    EXPECT_EQ(list->Columns().ColumnObjectAt(1)->GetId(), 11);
    EXPECT_EQ(list->GetMaxColumnWidth(), kXiBrowserDefaultMaxWidth);
    // The fixed filter is already known here, so the empty result comes from the missing search
    // and not from the condition.
    EXPECT_EQ(Ids(*list->GetView()), std::vector<std::string>{}) << "no record before a search";

    struct Case {
        const char* name;
        XiExpr filter;
        const char* where;
    };
    // The search narrows the fixed filter and never replaces it: B below 400 still leaves out
    // records whose A is 15 or less.
    const std::vector<Case> cases = {
        {"the fixed filter alone", XiExpr(), "a > 15"},
        {"fixed AND the search", Field("Items.B") < Number(400), "a > 15 AND b < 400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A search is bound among the view's columns, as the filter
        // statement binds it.
        ActionExpression search;
        // For the first case the search stays unset, so SetFilter gets an empty expression and
        // only the fixed filter counts.
        if (c.filter.IsSet()) {
            // The scope comes from the row group of the list's own view, so that Items.B is
            // resolved to a column of the view that gets filtered.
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
        // The maximum belongs to the window definition and the factor to the statement, so the
        // window is defined anew before each statement is made.
        DefineBrowseWindow(c.maximum);
        const auto statement =
            Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "Id"), Text(3342, "A")}, XiExpr(),
                 c.factor);
        ASSERT_TRUE(Open(*statement));
        auto* list = Find<XiCvBrowserListImp>(Window(), 20);
        ASSERT_NE(list, nullptr);
        std::vector<int32_t> widths;
        for (int32_t i = 0; i < list->Columns().GetColumnObjectCount(); ++i)
            widths.push_back(list->Columns().ColumnObjectAt(i)->GetWidth());
        EXPECT_EQ(widths, c.widths);
        // Each case opens its own window, so this one is closed and its messages are handled
        // before the next one is defined.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

// The lists take their view and columns from the statement that opened the window. A plain window
// statement has none to offer, so each list reports 3037 and stays empty.
TEST_F(BrowserWindowTest, AWindowOpenedByAnotherStatementReportsTheWrongOpener) {
    XiResource reader = PropertyReader(Composite(kXiKwWindowStatement, {Text(3024, "Browse")}), readErrors);
    auto plain = XiMake<XiCvActionWindowImp>(*reader, XiResVariableContext(application->GetRootContext()));
    plain->Bind(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()));
    const XiValue result(false);
    (void)plain->Execute(XiHandle<XiResVariableContextImp>(application->GetRootContext().Get()), result);
    // These messages arise while the window opens and are collected in listErrors, not in
    // readErrors, which holds those from reading a statement.
    const std::vector<std::string> reported = MessagesOf(static_cast<XiErrorGroupImp&>(*listErrors));
    // Both lists of the window report it.
    EXPECT_EQ(std::count_if(reported.begin(), reported.end(),
                            [](const std::string& m) { return m.find("3037") != std::string::npos; }),
              2)
        << ::testing::PrintToString(reported);
    // The test does not demand that the window opens. If it does, the record list must have
    // neither a view nor columns.
    if (XiHandle<XiCvWindowImp> window = Window(); window.IsSet()) {
        auto* list = Find<XiCvBrowserListImp>(window, 20);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->GetView().IsEmpty());
        EXPECT_EQ(list->Columns().GetColumnObjectCount(), 0);
    }
}

// Each record of the column list names its source by access row and column index. Filling and
// copying both go by that pair, so the browsing order B, Id does not matter.
TEST_F(BrowserWindowTest, TheColumnListFillsClearsAndCopiesValueTexts) {
    const auto statement =
        Make({Text(3024, "Browse"), Text(3341, "Items"), Text(3342, "B"), Text(3342, "Id")});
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
        // The pairs are column index and value: access row 4, column 0 and column id 99. The
        // heading in column 2 is text and is set on its own. The group below has just one access
        // row, so 4 points at nothing.
        auto stray = XiMake<XiDbRowImp>(*columns->GetTable());
        for (const auto& [at, value] : {std::pair{0, 4}, {1, 0}, {3, 99}})
            (void)stray->ColumnAt(at)->GetValue()->AssignFrom(XiValue(value));
        (void)stray->ColumnAt(2)->GetValue()->AssignFrom(XiValue("stray"));
        // A table may come without a database. The insert is wrapped in a transaction only when
        // there is one.
        XiDbDatabaseImp* database = columns->GetTable()->GetDatabase();
        ASSERT_TRUE(!database || database->BeginTransaction(true));
        ASSERT_TRUE(columns->GetTable()->InsertRecord(*stray, false));
        ASSERT_TRUE(!database || database->EndTransaction(true));
    }
    // Matching records are updated in place: B takes 300 and Id takes 3, while the stray record
    // keeps its null.
    columns->FillValues(*group, XiString());
    EXPECT_EQ(ColumnRows(*columns),
              (std::vector<std::string>{"0|2|B|10|300", "0|0|Id|11|3", "4|0|stray|99|null"}));

    // Typed values go back into a row of Items by column index.
    auto row = XiMake<XiDbRowImp>(*items);
    // The stray record also names column 0, but of access row 4, so it must not disturb the 3 in
    // Id.
    columns->CopyValuesToRow(*row);
    EXPECT_EQ(std::string(row->ColumnAt(0)->GetValue().AsString().c_str()), "3");
    EXPECT_TRUE(row->ColumnAt(1)->GetValue()->IsNull()) << "A is not browsed";
    EXPECT_EQ(std::string(row->ColumnAt(2)->GetValue().AsString().c_str()), "300");

    // Clearing reaches every record, the stray one too, and leaves an empty text, which is not the
    // same as the null of an unfilled value.
    columns->ClearValues();
    EXPECT_EQ(ColumnRows(*columns), (std::vector<std::string>{"0|2|B|10|", "0|0|Id|11|", "4|0|stray|99|"}));
}

TEST_F(BrowserWindowTest, DatesAreFormattedOnlyWithAFormatAndWhenNotNull) {
    // No field is named, so Id, A and B are all browsed, with ids 10, 11 and 12.
    const auto statement = Make({Text(3024, "Browse"), Text(3341, "Items")});
    ASSERT_TRUE(Open(*statement));
    auto* columns = Find<XiCvBrowserColumnListImp>(Window(), 21);
    ASSERT_NE(columns, nullptr);
    // A group of the same layout whose A and B are dates.
    auto dates = XiMake<XiDbMemoryTableImp>(XiString("Dates"), nullptr, false);
    ASSERT_TRUE(
        dates->AddField(XiMake<XiDbFieldImp>(XiString("Id"), XiMake<XiDbDomainImp>(kXiTypeLongInt)), true));
    for (const char* name : {"A", "B"})
        ASSERT_TRUE(
            dates->AddField(XiMake<XiDbFieldImp>(XiString(name), XiMake<XiDbDomainImp>(kXiTypeDate)), true));
    // The list finds values by index, so a group over another table can fill it as long as its
    // columns are in the same places.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*dates);
    const XiDbRow& row = group->GetFirstRow();
    ASSERT_TRUE(row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(5)));
    // Year 2026, month 3 and day 4 come out as 04.03.2026 under DD.MM.YYYY, with day and month
    // padded to two digits.
    const XiValue day(XiMake<XiDateTimeImp>(2026, 3, 4, -1, -1, -1, -1));
    ASSERT_TRUE(row->ColumnAt(1)->GetValue()->AssignFrom(day));
    // B is a date column without a value. It must show as null even when a format is given.
    row->ColumnAt(2)->GetValue()->SetNull(true);

    struct Case {
        const char* name;
        const char* format;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"with a format", "DD.MM.YYYY", {"0|0|Id|10|5", "0|1|A|11|04.03.2026", "0|2|B|12|null"}},
        {"without a format the value's own text",
         "",
         {"0|0|Id|10|5", "0|1|A|11|" + std::string(day.AsString().c_str()), "0|2|B|12|null"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases fill the same open window, so the second also shows that a new fill replaces
        // the earlier texts.
        columns->FillValues(*group, XiString(c.format));
        EXPECT_EQ(ColumnRows(*columns), c.rows);
    }
}

} // namespace
