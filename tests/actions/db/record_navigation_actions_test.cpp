// The statements that move a row through its view, clear tables, look records
// up and repair rejected updates, run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test answerer.

#include "tests/actions/db/database_actions_fixture.h"
#include "tests/actions/db/reject_log_fixture.h"

namespace {

using namespace dbactionstest;

// --- Navigation and clearing ----------------------------------------------------------

// The file table with three records under a view whose rows are a scope of
// the root; lists refreshed are counted.
class NavigationTest : public DatabaseActionsTest {
protected:
    // The base fixture goes first because the database, the context and the items table used below
    // come from it.
    void SetUp() override {
        DatabaseActionsTest::SetUp();
        ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"nav\") }"));
        // The view is made and bound before the push because the scope takes the view's own row
        // group. A statement that names Items therefore moves the very row that Shown reads.
        view = XiMake<XiDbViewImp>(*items);
        view->Bind(XiResScope(application->GetRootContext()));
        Root().PushRowScope(view->GetRowGroup(), view, XiDbClient(), XiError(), XiResAction());
        XiCvContextHooks hooks = GetContextHooks();
        // One entry of the current hook set is replaced and the rest handed back as they were. The
        // counter is a function static, so the hook needs no capture.
        hooks.refreshListsOfTable = [](XiCvContextImp&, const XiString&) { ++Refreshed(); };
        savedHooks = SetContextHooks(hooks);
        // The count outlives a single test, so it starts again from zero here.
        Refreshed() = 0;
    }
    // The hooks go back and the view is let go before the base class takes down what they depend
    // on.
    void TearDown() override {
        SetContextHooks(savedHooks);
        view.Reset();
        DatabaseActionsTest::TearDown();
    }
    // Column 1 is the label. A blank cell reads as "null", which is how the tests tell a blanked
    // row from one that kept its text.
    std::string Shown() { return Text(view->GetRowGroup()->GetFirstRow(), 1); }
    static int32_t& Refreshed() {
        static int32_t count = 0;
        return count;
    }
    XiDbView view;
    XiCvContextHooks savedHooks;
};

// The steps share one row, so each starts where the one before left it and their order matters.
// Prev at record 1 answers false and stays there; Next from there reaches record 2. Next(items)
// also shows that the row name is matched without regard to case.
TEST_F(NavigationTest, TheRowWalksTheViewAndStaysAtItsEnds) {
    Fill(3);
    struct Step {
        const char* statement;
        bool result;
        const char* shown;
    } steps[] = {
        {"First(Items)", true, "record 1"}, {"Prev(Items)", false, "record 1"},
        {"Next(items)", true, "record 2"},  {"Last(Items)", true, "record 3"},
        {"Next(Items)", false, "record 3"}, {"Prev(Items)", true, "record 2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        EXPECT_EQ(RunTrue(step.statement), step.result);
        EXPECT_EQ(Shown(), step.shown);
    }
    EXPECT_TRUE(Codes(loadErrors).empty());
}

// First and Last each blank the row and refresh once, which makes two; Next adds nothing to the
// count.
TEST_F(NavigationTest, FirstOnAnEmptyViewBlanksTheRowAndRefreshesItsLists) {
    // The row gets text beforehand; without it, a blank cell afterwards would not show that First
    // did the blanking.
    SetValues(XiDbAccessRow(view->GetRowGroup()->AccessRowAt(0)), {"9", "stale"});
    EXPECT_FALSE(RunTrue("First(Items)"));
    EXPECT_EQ(Shown(), "null");
    EXPECT_EQ(Refreshed(), 1);
    EXPECT_FALSE(RunTrue("Last(Items)"));
    EXPECT_FALSE(RunTrue("Next(Items)"));
    EXPECT_EQ(Refreshed(), 2) << "Next leaves the row alone";
}

TEST_F(NavigationTest, AnUnknownRowIsReportedAndAKeptEditStopsTheMove) {
    Fill(2);
    // The error comes up while loading, yet an action is still made. Running it must then answer
    // false.
    XiResAction missing = Load("First(Nobody)");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    EXPECT_FALSE(RunFirst(missing, XiResVariableContext(application->GetRootContext())).AsBoolean());

    auto window = XiMake<FocusInterface>();
    // The statement is loaded and run in the window's own context, so that this window is the one
    // asked whether it lets go. Items is still found from there, as the second run shows.
    const XiResVariableContext scope(window->GetContext());
    XiResAction first = Load("First(Items)", scope);
    window->letsGo = false;
    EXPECT_FALSE(RunFirst(first, scope).AsBoolean());
    EXPECT_EQ(Refreshed(), 0) << "no move";
    // The same loaded action runs again, so the earlier refusal must not have stuck to it.
    window->letsGo = true;
    EXPECT_TRUE(RunFirst(first, scope).AsBoolean());
    EXPECT_EQ(Shown(), "record 1");
}

TEST_F(NavigationTest, ClearTableDeletesEveryRecordOfTheNamedTable) {
    Fill(3);
    // Two statements are loaded together. The unknown table of the second is reported, and the
    // first must still be usable.
    XiResAction clear = Load("ClearTable(Items) ClearTable(Nowhere)");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/602"});
    XiResAction first;
    // The cast is unchecked and relies on the loaded text being a statement group; index 0 is
    // ClearTable(Items).
    static_cast<XiResActionGroupImp*>(clear.Get())->GetStatement(first, 0);
    // The value starts as true, so that a false stored by the statement would show.
    XiValue result(true);
    EXPECT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean()) << "no result is stored";
    EXPECT_EQ(RecordCount(*items), 0);
}

TEST_F(DatabaseActionsTest, SystemTablesRefuseTheRecordStatements) {
    // This test runs on the plain fixture, which is why it saves the hooks before the system
    // tables are registered and puts them back itself.
    const XiCvContextHooks saved = GetContextHooks();
    RegisterSystemTables();
    Root().CreateSystemDatabase();
    XiHandle<XiDbTableImp> schemas;
    Root().FindTable(schemas, XiString("QNSystem.DatabaseSchemas"), nullptr);
    ASSERT_TRUE(schemas.IsSet());
    XiDbRange filling;
    // Making a range is what fills a system table. The range itself is not wanted and is dropped
    // before the records are counted.
    schemas->CreateRange(filling, XiMake<XiDbRangeArgumentsImp>());
    filling.Reset();
    const int32_t stored = RecordCount(*schemas);
    ASSERT_GT(stored, 0);
    XiDbAccessRow item = Scope(*schemas);
    // The eight values follow the column order of DatabaseSchemas, from the database name to the
    // default flag.
    SetValues(item, {"Other", "0", "x", "0", "", "FALSE", "FALSE", "FALSE"});
    EXPECT_FALSE(RunTrue("DatabaseInsert(Item)"));
    std::vector<std::string> reported = Codes(actionErrors);
    const std::vector<std::string> noted = Codes(notes);
    // The refusal may be among the errors or the notes, so both lists are joined before the
    // search.
    reported.insert(reported.end(), noted.begin(), noted.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), "214/2145"), reported.end());
    XiResAction clear = Load("ClearTable(QNSystem.DatabaseSchemas)");
    XiResAction first;
    static_cast<XiResActionGroupImp*>(clear.Get())->GetStatement(first, 0);
    ASSERT_TRUE(first.IsSet());
    // The insert may have left its refusal here; after clearing, code 214 can come only from
    // ClearTable.
    schemas->GetErrorReceiver()->Clear();
    // A refused clear does not stop the statements that follow: Execute still answers go on, and
    // the refusal is seen only at the table's error receiver.
    EXPECT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), XiValue()), kXiExecuteGoOn);
    EXPECT_EQ(schemas->GetErrorReceiver()->GetCode(), 214);
    EXPECT_EQ(RecordCount(*schemas), stored);
    SetContextHooks(saved);
}

// --- Record lookup and rejected-update repair ----------------------------------------------

TEST_F(NavigationTest, LookupFindsByConditionAndKeyFields) {
    // Every case begins with a row whose key cell says 3 and whose label says "record 1". A key
    // field search thus ends at record 3, a condition ignores those cells, and a failed search
    // leaves the label as it was. MustExist(FALSE) changes only the answer, not the row.
    Fill(3);
    struct Case {
        const char* name;
        const char* properties;
        bool result;
        const char* shown;
    } cases[] = {
        {"by condition", "Condition(Items.Label == \"record 2\")", true, "record 2"},
        {"by a false condition", "Condition(FALSE)", false, "record 1"},
        {"by a bare key field", "KeyField(Id)", true, "record 3"},
        {"by a qualified key field", "KeyField(Items.Id)", true, "record 3"},
        {"nothing found", "Condition(Items.Label == \"none\")", false, "record 1"},
        {"nothing found, need not exist", "Condition(Items.Label == \"none\") MustExist(FALSE)", true,
         "record 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunTrue("First(Items)"));
        // First has put Id 1 in the row; the key is overwritten so that a search by Id must move
        // to another record.
        SetValues(XiDbAccessRow(view->GetRowGroup()->AccessRowAt(0)), {"3", "record 1"});
        EXPECT_EQ(RunTrue(std::string("LookupRecord { Row(Items) ") + c.properties + " }"), c.result);
        EXPECT_EQ(Shown(), c.shown);
    }
    EXPECT_TRUE(Codes(loadErrors).empty()) << testing::PrintToString(Codes(loadErrors));
}

TEST_F(NavigationTest, AKeyFieldOfAnotherRowStopsTheBindAndNotFoundIsNoted) {
    Fill(2);
    // A global filter that lets no record through: it enters a search only
    // when the whole binding ran.
    items->SqlText().SetRestriction(XiExpr(XiValue(false)));
    // This lookup has neither condition nor key field, so only the global filter can make it fail.
    // It is the counterpart to the broken one below.
    XiResAction filtered = Load("LookupRecord { Row(Items) }");
    // The row part of a key field is compared with its case: Items.Id binds, while items.Id is
    // reported. KeyField(Label) comes after it to show that binding stops at the first bad field.
    XiResAction wrong = Load("LookupRecord { Row(Items) KeyField(items.Id) KeyField(Label) }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    EXPECT_EQ(dbtest::ReportedOf(loadErrors)[0].args, "items") << "the row part is named";
    // No record has this label, so a search that included KeyField(Label) would find nothing and
    // answer false.
    SetValues(XiDbAccessRow(view->GetRowGroup()->AccessRowAt(0)), {nullptr, "nothing like it"});
    EXPECT_TRUE(RunFirst(wrong, XiResVariableContext(application->GetRootContext())).AsBoolean())
        << "no key field and no global filter entered the search: the first record matches";
    EXPECT_FALSE(RunFirst(filtered, XiResVariableContext(application->GetRootContext())).AsBoolean());
    // The filter is lifted, so that the next lookup fails by its own condition alone.
    items->SqlText().SetRestriction(XiExpr());

    EXPECT_FALSE(RunTrue("LookupRecord { Row(Items) Condition(Items.Id == 99) NotFound(\"no such item\") }"));
    const std::vector<dbtest::Reported> shown = dbtest::ReportedOf(notes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, 1);
    EXPECT_STREQ(notes->GetErrorAt(0)->GetMessage().c_str(), "no such item");
}

TEST_F(NavigationTest, UpdateRejectWritesTheLoggedFieldsBackAndMarksTheEntry) {
    // The tables are found by names taken from the string table, so the set with the reject log's
    // names has to be in place before the statement runs.
    ClearStringTable();
    XiStringTableAppend(new rejectlog::RejectTexts);
    XiStringTableAppend(new dbtest::IdTexts);
    Fill(1); // Id 1, "record 1"
    // The context's own database, the one without a name.
    auto rejects = XiMake<XiDbDatabaseImp>(XiHandle<XiDbContextImp>(application->GetRootContext()));
    ASSERT_EQ(FindDatabaseOf(application->GetRootContext().Get(), XiString()), rejects.Get());
    const rejectlog::Tables made = rejectlog::MakeTables(*rejects);
    const XiHandle<XiDbMemoryTableImp>& logTable = made.log;
    const XiHandle<XiDbMemoryTableImp>& detail = made.detail;
    // The log rows are inserted inside a transaction, which ends with true so that they stay.
    ASSERT_TRUE(rejects->BeginTransaction(false));
    for (auto values :
         std::vector<std::vector<const char*>>{{"1", "", "Shop.Items"}, {"2", "", "Shop.Items"}})
        ASSERT_TRUE(logTable->InsertRecord(*dbtest::RowOf(*logTable, values), true));
    // Entry 1: the rejected update of record 1 names only its key; entry 2
    // a record that is gone, with its label.
    for (auto values :
         std::vector<std::vector<const char*>>{{"1", "Id", "1"}, {"2", "Id", "7"}, {"2", "Label", "again"}})
        ASSERT_TRUE(detail->InsertRecord(*dbtest::RowOf(*detail, values), true));
    ASSERT_TRUE(rejects->EndTransaction(true));

    XiDbAccessRow entry = Scope(*logTable, "Entry");
    // Entry 1 finds record 1 and has no other field to write. Entry 2 looks for Id 7, finds none
    // and inserts it with the label "again", so one record becomes two.
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        XiDbRow stored = dbtest::RowOf(*logTable, {id, "", "Shop.Items"});
        // The row in scope is filled by hand with the log entry; its Id selects the detail rows
        // and its Status cell, column 1, receives the mark.
        entry->GetRow()->CopyValuesFrom(*stored);
        EXPECT_TRUE(RunTrue("UpdateReject(Entry)")) << testing::PrintToString(Codes(actionErrors));
        EXPECT_EQ(Text(entry->GetRow(), 1), "(corrected)");
    }
    EXPECT_EQ(RecordCount(*items), 2) << "the vanished record is inserted again";
    ASSERT_TRUE(RunTrue("First(Items)"));
    EXPECT_EQ(Shown(), "record 1") << "a field the log does not name keeps its stored value";
    ASSERT_TRUE(RunTrue("Next(Items)"));
    EXPECT_EQ(Shown(), "again");
}

} // namespace
