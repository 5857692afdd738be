// The transaction statements and the record writes inside them (insert,
// update, delete), run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test answerer.

#include "tests/actions/db/database_actions_fixture.h"

namespace {

using namespace dbactionstest;

// Counts what a table tells its clients.
class CountingClient : public XiDbClientImp {
public:
    // The four overrides ignore their arguments and just count, so a test can tell single row
    // messages from a whole-table refresh.
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { ++inserts; }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { ++updates; }
    void OnDelete(XiDbTableImp&, const XiDbRowImp&) override { ++deletes; }
    void OnRefresh(XiDbTableImp&, bool) override { ++refreshes; }
    int32_t inserts = 0, updates = 0, deletes = 0, refreshes = 0;
};

// --- Transactions -------------------------------------------------------------------------

TEST_F(DatabaseActionsTest, NestedLevelsTellTheClientsOnceAtTheOutermostEnd) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"tx\") }"));
    auto client = XiMake<CountingClient>();
    // The client is a local of the test while the table belongs to the fixture, so it is removed
    // again at the end.
    items->AddClient(client, XiDbRow(), XiExpr(), 31);
    XiDbAccessRow item = Scope(*items);
    EXPECT_FALSE(RunTrue("EndTransaction { Database(Shop) }")) << "no level";
    EXPECT_FALSE(RunTrue("AbortTransaction { Database(Shop) }")) << "no level";
    // Two levels are open when the insert runs. The first EndTransaction leaves one open and the
    // count at 0; the second closes the outermost, and the held message goes out.
    ASSERT_TRUE(RunTrue("BeginTransaction { Database(Shop) }"));
    ASSERT_TRUE(RunTrue("BeginTransaction { Database(Shop) }"));
    SetValues(item, {nullptr, "one"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    EXPECT_EQ(client->inserts, 0) << "the action's own level is inside the project's";
    ASSERT_TRUE(RunTrue("EndTransaction { Database(Shop) }"));
    EXPECT_EQ(client->inserts, 0);
    ASSERT_TRUE(RunTrue("EndTransaction { Database(Shop) }"));
    EXPECT_EQ(client->inserts, 1);
    // Without notify the row is written and nobody is told.
    ASSERT_TRUE(RunTrue("BeginTransaction { Database(Shop) }"));
    SetValues(item, {nullptr, "two"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    ASSERT_TRUE(RunTrue("EndTransaction { Database(Shop) Notify(FALSE) }"));
    // The count still stands at 1 from the first round, while the table holds 2 records: the write
    // is kept and just the message is dropped.
    EXPECT_EQ(client->inserts, 1);
    EXPECT_EQ(RecordCount(*items), 2);
    items->RemoveClient(client.Get());
}

TEST_F(DatabaseActionsTest, ATableLevelTransactionTellsOnceForTheTable) {
    // The trailing underscore keeps this table apart from the fixture's notes, which is the error
    // receiver.
    XiHandle<XiDbTableImp> notes_ = MemoryNotes();
    auto client = XiMake<CountingClient>();
    notes_->AddClient(client, XiDbRow(), XiExpr(), 31);
    XiDbAccessRow note = Scope(*notes_, "Note");
    const std::string name = WorkDatabase();

    ASSERT_TRUE(RunTrue("BeginTransaction { " + name + " TableLevel(TRUE) }"));
    // Loaded once and run 300 times. The row is never filled in: each run numbers the key anew, so
    // the same row gives 300 different records.
    XiResAction insert = Load("DatabaseInsert(Note)");
    for (int32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(RunFirst(insert, XiResVariableContext(application->GetRootContext())).AsBoolean());
    ASSERT_TRUE(RunTrue("EndTransaction { " + name + " }"));
    // None of the 300 inserts is told singly, not even after the end of the transaction; the
    // refresh stands for them all.
    EXPECT_EQ(client->inserts, 0);
    EXPECT_EQ(client->refreshes, 1) << "one whole-table change for the table";
    EXPECT_EQ(RecordCount(*notes_), 300);

    notes_->RemoveClient(client.Get());
}

TEST_F(DatabaseActionsTest, AbortUndoesTheWritesOfTheLevel) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"abort\") }"));
    XiDbAccessRow item = Scope(*items);
    // This record is written before the level begins, so it has to survive the abort.
    SetValues(item, {nullptr, "kept"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    ASSERT_TRUE(RunTrue("BeginTransaction { Database(Shop) }"));
    SetValues(item, {nullptr, "dropped"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    // The same row is inserted twice without a clash, because DatabaseInsert gives it a new key
    // each time. That makes 1 + 2 = 3 records, and the abort takes back the two.
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    EXPECT_EQ(RecordCount(*items), 3);
    ASSERT_TRUE(RunTrue("AbortTransaction { Database(Shop) }"));
    EXPECT_EQ(RecordCount(*items), 1);
    EXPECT_FALSE(RunTrue("AbortTransaction { Database(Shop) }")) << "no level left";
}

TEST_F(DatabaseActionsTest, DatabaseExecuteRunsOnlyOnAnSqlEngine) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"exec\") }"));
    EXPECT_FALSE(RunTrue("DatabaseExecute { Database(Shop) Statement(\"DELETE FROM Items\") }"));
    EXPECT_FALSE(RunTrue("DatabaseExecute { Database(Shop) }")) << "no statement";
}

// --- Record writing ----------------------------------------------------------------------

TEST_F(DatabaseActionsTest, InsertNumbersTheSequentialKeyAsItsCodeSays) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"keys\") }"));
    XiHandle<XiDbTableImp> notes_ = MemoryNotes();
    // The same cases run on a file table and on a memory table. Each gets a row name of its own,
    // since both rows are put in scope within one test.
    for (XiDbTableImp* table : {items.Get(), notes_.Get()}) {
        SCOPED_TRACE(table->GetName().c_str());
        const std::string rowName = std::string("Row") + table->GetName().c_str();
        XiDbAccessRow row = Scope(*table, rowName.c_str());
        // Gives the access row a saved row, which the last check of each case reads.
        row->KeepSavedRow();
        struct Case {
            const char* name;
            const char* statement;
            const char* given; // the key the row holds, nullptr for null
            const char* expected;
        } cases[] = {
            {"renumbers a given key", "DatabaseInsert", "40", "1"},
            {"keeps a given key", "DatabaseInsertKeepingKey", "40", "40"},
            {"numbers a null key", "DatabaseInsert", nullptr, "41"},
            {"keeps a lower given key", "DatabaseInsertKeepingKey", "7", "7"},
            {"numbers a null key, keeping", "DatabaseInsertKeepingKey", nullptr, "42"},
        };
        // The cases build on each other. The keys come out as 1, 40, 41, 7, 42: a new number is
        // one above the highest key so far, so the lower given 7 does not set the numbering back.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetValues(row, {c.given, "x"});
            ASSERT_TRUE(RunTrue(std::string(c.statement) + "(" + rowName + ")"))
                << testing::PrintToString(Codes(actionErrors));
            EXPECT_EQ(Text(row->GetRow(), 0), c.expected);
            EXPECT_EQ(Text(row->GetSavedRow(), 0), c.expected) << "the source row shows the key";
        }
        // Five cases leave five records, so no insert replaced an earlier one.
        EXPECT_EQ(RecordCount(*table), 5);
    }
}

TEST_F(DatabaseActionsTest, ARefusedWriteForwardsTheTablesErrorAndClearsIt) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"dup\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {"5", "x"});
    // The first insert takes key 5. Since this statement keeps the given key, running it again
    // collides, where DatabaseInsert would have numbered the row anew.
    ASSERT_TRUE(RunTrue("DatabaseInsertKeepingKey(Item)"));
    EXPECT_FALSE(RunTrue("DatabaseInsertKeepingKey(Item)")) << "a duplicate key";
    EXPECT_FALSE(Codes(actionErrors).empty());
    // The error is moved on to the action's receiver; one left behind in the table would still be
    // there for the next statement that uses it.
    EXPECT_EQ(items->GetErrorReceiver()->GetCode(), 0) << "the table's receiver is empty again";
    EXPECT_EQ(RecordCount(*items), 1);
}

TEST_F(DatabaseActionsTest, UpdateAndDeleteNeedTheRecordAsRead) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"upd\") }"));
    XiDbAccessRow item = Scope(*items);
    // SetValues fills the current row alone. Update and delete find their record through the saved
    // row, which does not exist until KeepSavedRow is called.
    SetValues(item, {"7", "first"});
    EXPECT_FALSE(RunTrue("DatabaseUpdate(Item)")) << "no source row";
    EXPECT_FALSE(RunTrue("DatabaseDelete(Item)")) << "no source row";
    item->KeepSavedRow();
    ASSERT_TRUE(RunTrue("DatabaseInsertKeepingKey(Item)"));
    // Two updates in a row: the second starts from the first's record.
    SetValues(item, {"7", "second"});
    ASSERT_TRUE(RunTrue("DatabaseUpdate(Item)")) << testing::PrintToString(Codes(actionErrors));
    // The update has brought the saved row up to the written values; without that the next update
    // would start from "first", which is no longer in the table.
    EXPECT_EQ(Text(item->GetSavedRow(), 1), "second");
    SetValues(item, {"7", "third"});
    ASSERT_TRUE(RunTrue("DatabaseUpdate(Item)")) << testing::PrintToString(Codes(actionErrors));
    // A null key part in the source row: false, no message, nothing deleted.
    item->GetSavedRow()->ColumnAt(0)->GetValue()->SetNull(true);
    EXPECT_FALSE(RunTrue("DatabaseDelete(Item)"));
    EXPECT_TRUE(Codes(actionErrors).empty());
    EXPECT_EQ(RecordCount(*items), 1);
    // Takes the saved row from the current row again, which brings key 7 back and lets the delete
    // find its record.
    item->KeepSavedRow();
    ASSERT_TRUE(RunTrue("DatabaseDelete(Item)"));
    EXPECT_EQ(RecordCount(*items), 0);
    EXPECT_EQ(Text(item->GetRow(), 1), "third") << "the row still shows the deleted record";
}

TEST_F(DatabaseActionsTest, AFieldThatKeepsItsEditStopsTheWriteBeforeAnyTransaction) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"focus\") }"));
    auto window = XiMake<FocusInterface>();
    // The row is put into the window's own context, not the root, and the statements are loaded
    // and run there, so the window has a say in whether the write may go ahead.
    XiCvContextImp& context = *window->GetContext();
    auto row = XiMake<XiDbAccessRowImp>(XiString("Item"), *items);
    context.PushSingleRowScope(row, XiDbView(), false, XiDbClient());
    SetValues(row, {"3", "x"});
    const XiResVariableContext scope(window->GetContext());
    XiResAction group =
        Load("DatabaseInsertKeepingKey(Item) OpenDatabase { Database(Shop) Path(\"other\") }", scope);
    // The window now refuses to give up the edit, and the insert must stop with its message before
    // it touches the table.
    window->letsGo = false;
    EXPECT_FALSE(RunFirst(group, scope).AsBoolean());
    EXPECT_EQ(Codes(actionErrors), std::vector<std::string>{"106/2138"});
    EXPECT_EQ(RecordCount(*items), 0);
    // Neither a deferred nor an engine level was left open, so there is nothing to end or abort
    // after the refusal.
    EXPECT_EQ(shop->ChangeLog().GetDeferredLevelCount() + shop->ChangeLog().GetEngineLevelCount(), 0);
    XiResAction open;
    // RunFirst covers the insert; the second statement of the group, at index 1, is fetched and
    // executed by itself.
    static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(open, 1);
    // The result starts as true, so the false checked below must have been set by Execute. The
    // return value is still go on: a refused statement reports through its result and does not
    // stop the flow.
    XiValue result(true);
    EXPECT_EQ(open->Execute(scope, result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean()) << "the open gives up too";
    // The database keeps its file "focus", which shows that the refused open did not switch it to
    // "other".
    EXPECT_STREQ(shop->GetFileName().c_str(), "focus");
    window->letsGo = true;
    // The same loaded statement succeeds once the window lets go, so the refusal left no lasting
    // state in it.
    EXPECT_TRUE(RunFirst(group, scope).AsBoolean());
    EXPECT_EQ(RecordCount(*items), 1);
}

TEST_F(DatabaseActionsTest, AClonedWriterWritesOnlyOnceBound) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"clone\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {nullptr, "x"});
    XiResAction group = Load("DatabaseInsert(Item) DatabaseInsert(Nobody)");
    // The single error belongs to the unknown row Nobody; the insert beside it is still usable and
    // is the one cloned.
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    XiResAction insert, cloned;
    static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(insert, 0);
    // The clone does not take over the binding made at load. Executed as it is, it answers false
    // and writes nothing; after Bind on the root it finds the row.
    insert->Clone(cloned);
    const XiResVariableContext root(application->GetRootContext());
    XiValue result(true);
    EXPECT_EQ(cloned->Execute(root, result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean());
    cloned->Bind(root);
    EXPECT_EQ(cloned->Execute(root, result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean());
    // The default constructor of the list actions: the row is set later.
    XiCvActionDatabaseInsertImp listInsert;
    // The lower case name still finds the row that the statement above calls Item, so the lookup
    // ignores case.
    listInsert.row.Set(XiString("item"), XiError());
    listInsert.Bind(root);
    EXPECT_EQ(listInsert.Execute(root, result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean());
    // One record from the bound clone and one from the list insert; the unbound run added none.
    EXPECT_EQ(RecordCount(*items), 2);
}

} // namespace
