// The database statements on an SQL database: a real SQLite file through
// unixODBC, with drivers and data sources of the test's own in a temporary
// folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "actions/db/database_actions.h"
#include "core/message_text.h"
#include "db/core/domain.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/actions/db/reject_log_fixture.h"
#include "tests/actions/statement_loading.h"
#include "tests/runtime/app/runtime_test_support.h"
// The SQL headers come last: their names clash with the window types'.
#include "db/odbc/odbc_database.h"
#include "tests/db/odbc/odbc_test_support.h"
#include "db/odbc/sql_dialect.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// Builds the statement grammar that First() loads texts against. The tree is made on the first
// call and kept in a function-local static, so later calls hand out the same one. Only the
// statements these tests use are described; a test that needs another has to add it here as well
// as have its action registered in SetUp().
XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        auto open = Group("OpenDatabase", 3129);
        open->SetRepeatable(true);
        AddSimple(*open, {{"Database", 3494, kXiKindName},
                          {"Path", 3058, kXiKindExpression},
                          {"Text2", 3310, kXiKindExpression}});
        open->AddProperty(Keywords("Mode", 3496, {{"Open", 3497}, {"Create", 3498}, {"OpenOrCreate", 3280}}),
                          0);
        group->AddProperty(XiResProperty(open), 1);
        auto execute = Group("DatabaseExecute", 3383);
        execute->SetRepeatable(true);
        execute->AddProperty(Simple("Database", 3024, kXiKindName), 0);
        execute->AddProperty(Simple("Statement", 3378, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(execute), 1);
        group->AddProperty(Simple("SQLStatementGet", 3697, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseInsertKeepingKey", 3967, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseUpdate", 3132, kXiKindName), 1);
        group->AddProperty(Simple("UpdateReject", 3257, kXiKindName), 1);
        auto iterate = Group("RecordsIterate", 3144);
        iterate->SetRepeatable(true);
        AddSimple(*iterate, {{"Table", 3008, kXiKindName}, {"ShowProgress", 3329, kXiKindBoolean}});
        auto body = Group("Body", 3294);
        // The body takes in the very group that RecordsIterate is about to join, so the grammar is
        // recursive: statements can stand inside a walk, and walks inside walks. Without this
        // include the nested DatabaseInsertKeepingKey of the walk test would have no place in the
        // schema.
        body->AddInclude(XiResProperty(group), 0);
        iterate->AddProperty(XiResProperty(body), 0);
        group->AddProperty(XiResProperty(iterate), 1);
        return group;
    }();
    return root;
}

// Fixture that joins the runtime's application context to an ODBC data source and the registered
// statements. Tests either work on the member database Sql, which a statement opens, or on one
// made and opened by the test itself. Both use the data source "lite".
class OdbcActionsTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ODBC_REQUIRE(odbctest::HaveDriver("libsqlite3odbc.so"), "the SQLite ODBC driver");
        const std::string here = std::filesystem::current_path().string();
        odbctest::UseLiteDataSource(here);
        // Has to come before any CreateDatabase call with kXiDbTypeOdbc, as in Store(), since that
        // call picks the database by this type.
        RegisterODBCDatabase(kXiDbTypeOdbc);
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterDatabaseActions());
        // Statements report into receivers set globally, not passed with each run. Pointing them
        // at the fixture's groups lets a test count what was shown; TearDown() puts empty
        // receivers back so that the next test does not inherit these.
        SetActionNoteErrors(XiError(notes));
        SetActionErrors(XiError(actionErrors));
        // Only made here, not opened: the tests check that the OpenDatabase statement does that.
        // Its name is what the texts refer to as Database(Sql).
        sql = XiMake<XiDbODBCDatabaseImp>(XiString("Sql"),
                                          XiHandle<XiDbContextImp>(application->GetRootContext()));
        sql->SetDialect(6);
    }
    // Runs even when SetUp() stopped early, for instance for want of the driver, so the handle is
    // tested before it is asked whether it is open. The database is closed and released ahead of
    // the base class's teardown because it was made on the application's root context.
    void TearDown() override {
        if (sql.IsSet() && sql->IsOpen())
            (void)sql->Close(false);
        sql.Reset();
        SetActionNoteErrors(XiError());
        SetActionErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        RuntimeTest::TearDown();
    }
    // Loads the text as a group and hands back its first statement without running it, so a test
    // can look at the loaded action or execute it with a result value of its own choice.
    XiResAction First(const std::string& text) {
        const XiResVariableContext root(application->GetRootContext());
        return actiontest::FirstOf(actiontest::LoadGroup(text, Schema(), root, loadErrors, root));
    }
    // A statement has two outcomes here: Execute's return value, which must be "go on" even when
    // the database refuses, and the truth value in result. The latter starts as false, so a true
    // answer can only have been written by the statement.
    bool Run(const std::string& text) {
        XiValue result(false);
        EXPECT_EQ(First(text)->Execute(XiResVariableContext(application->GetRootContext()), result),
                  kXiExecuteGoOn);
        return result.AsBoolean();
    }

    // The database Store on the data source: Kids (Id, Parent) whose parent
    // must be one of Parents, checked only at COMMIT; parent 1 and kid 1 of
    // parent 1 stored.
    XiDbDatabase Store() {
        // The definitions and the CREATE TABLE statements below describe the same tables twice and
        // must agree in names and column order; the tests reach the fields by position, Id at 0
        // and Parent at 1.
        auto definitions = XiMake<XiResVariableContextImp>();
        XiDbDatabase store;
        CreateDatabase(
            store, kXiDbTypeOdbc,
            *dbtest::ReaderOf("Name(Store) Table{Name(Kids) Field{Name(Id) DataType(LongInt)}"
                              " Field{Name(Parent) DataType(LongInt)} Key{Part(Id)}}"
                              " Table{Name(Parents) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}",
                              dbtest::DatabaseSchema(), definitions, errors),
            XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        // EXPECT with an early return, because gtest's ASSERT macros return without a value and
        // cannot stand in a function that returns one. Callers repeat the check with ASSERT_TRUE
        // before using the handle.
        EXPECT_TRUE(store.IsSet());
        if (store.IsEmpty())
            return store;
        store->SetDialect(6);
        EXPECT_TRUE(store->Open(XiString("lite"), XiString("qn"), XiString(), XiString()))
            << store->GetErrorReceiver()->GetMessage().c_str();
        for (const char* statement :
             {"PRAGMA foreign_keys = ON", "DROP TABLE IF EXISTS Kids", "DROP TABLE IF EXISTS Parents",
              "CREATE TABLE Parents (Id INTEGER PRIMARY KEY)",
              "CREATE TABLE Kids (Id INTEGER PRIMARY KEY, Parent INTEGER REFERENCES Parents(Id)"
              " DEFERRABLE INITIALLY DEFERRED)",
              "INSERT INTO Parents VALUES (1)", "INSERT INTO Kids VALUES (1, 1)"})
            EXPECT_TRUE(store->ExecuteStatement(XiString(statement))) << statement;
        // Handed back open; the tests that call this close it themselves, as TearDown() only looks
        // after sql.
        return store;
    }

    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> actionErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiDbODBCDatabaseImp> sql;
};

TEST_F(OdbcActionsTest, AnSqlDatabaseOpensOnlyUnlessALaterModeSaysOtherwise) {
    // Without a Mode the loaded action holds 0, with Mode(Create) it holds 1. These statements are
    // loaded but not executed, so the Create case leaves the data source alone.
    const struct {
        const char* properties;
        int32_t mode;
    } cases[] = {
        {"Database(Sql)", 0},
        {"Database(Sql) Mode(Create)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties);
        XiResAction action = First(std::string("OpenDatabase { ") + c.properties + " Path(\"lite\") }");
        EXPECT_EQ(static_cast<XiCvActionOpenDatabaseImp*>(action.Get())->mode, c.mode);
    }
    EXPECT_TRUE(Run("OpenDatabase { Database(Sql) Path(\"lite\") Text2(\"qn\") }"))
        << sql->GetErrorReceiver()->GetCode() << sql->GetErrorReceiver()->GetMessage().c_str()
        << testing::PrintToString(dbtest::ReportedOf(notes).size());
    EXPECT_TRUE(sql->IsOpen());
}

TEST_F(OdbcActionsTest, DatabaseExecuteGivesTheStatementsOutcome) {
    ASSERT_TRUE(Run("OpenDatabase { Database(Sql) Path(\"lite\") Text2(\"qn\") }"));
    EXPECT_TRUE(Run("DatabaseExecute { Database(Sql) Statement(\"CREATE TABLE t (a INTEGER)\") }"));
    EXPECT_TRUE(Run("DatabaseExecute { Database(Sql) Statement(\"INSERT INTO t VALUES (7)\") }"));
    // The table does not exist, so the engine refuses the statement. The DELETE afterwards shows
    // that a refused statement leaves the connection usable for the next one.
    EXPECT_FALSE(Run("DatabaseExecute { Database(Sql) Statement(\"INSERT INTO missing VALUES (1)\") }"));
    EXPECT_NE(sql->GetErrorReceiver()->GetCode(), 0) << "the engine's error stays with the database";
    EXPECT_TRUE(Run("DatabaseExecute { Database(Sql) Statement(\"DELETE FROM t\") }"));
}

TEST_F(OdbcActionsTest, TheSelectTextOfAViewReadsTheSameRowsThroughSqlite) {
    // The comparison needs the command line tool at this path. Where the variable CI is exactly
    // "true" its absence is a failure, so the check cannot drop out unnoticed there; elsewhere the
    // test is skipped.
    if (!std::filesystem::exists("/usr/bin/sqlite3")) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true")
            FAIL() << "missing: sqlite3";
        GTEST_SKIP() << "missing: sqlite3";
    }
    auto definitions = XiMake<XiResVariableContextImp>();
    XiDbDatabase shop;
    CreateDatabase(shop, kXiDbTypeOdbc,
                   *dbtest::ReaderOf("Name(Store) Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
                                     " Field{Name(Label) DataType(VarString) Length(20)} Key{Part(Id)}}",
                                     dbtest::DatabaseSchema(), definitions, errors),
                   XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
    ASSERT_TRUE(shop.IsSet());
    shop->SetDialect(6);
    ASSERT_TRUE(shop->Open(XiString("lite"), XiString("qn"), XiString(), XiString()))
        << shop->GetErrorReceiver()->GetMessage().c_str();
    ASSERT_TRUE(shop->ExecuteStatement(
        XiString("CREATE TABLE IF NOT EXISTS Items (Id INTEGER PRIMARY KEY, Label VARCHAR(20))")));
    ASSERT_TRUE(shop->ExecuteStatement(XiString("INSERT INTO Items VALUES (1, 'first'), (2, 'second')")));
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    ASSERT_TRUE(items.IsSet());
    // The view has to be bound and added to the root scope before the statement below is loaded,
    // as SQLStatementGet(Items) refers to it by the table's name.
    auto view = XiMake<XiDbViewImp>(*items);
    view->Bind(XiResScope(application->GetRootContext()));
    Root().AddViewScope(view);

    // Executed directly instead of through Run(), which would reduce the result to a truth value;
    // here the answer is the SELECT text itself.
    XiValue text(XiString(""));
    EXPECT_EQ(
        First("SQLStatementGet(Items)")->Execute(XiResVariableContext(application->GetRootContext()), text),
        kXiExecuteGoOn);
    const std::string select = text.AsString().c_str();
    ASSERT_NE(select.find("SELECT"), std::string::npos) << select;
    EXPECT_TRUE(errors->GetErrorCount() == 0);
    // The same text run by the sqlite3 command on the same file.
    const std::string script = std::filesystem::current_path().string() + "/select.sql";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the command reads the file. The semicolon ends the SQL statement for sqlite3.
    std::ofstream(script) << select << ";\n";
    const std::string command = "/usr/bin/sqlite3 " + std::filesystem::current_path().string() +
                                "/lite.db < " + script + " > " + script + ".out 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(script + ".out");
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // sqlite3 separates columns with a bar by default, so the row (1, 'first') prints as 1|first.
    // Searching for the pieces leaves the order of the rows open.
    EXPECT_NE(rows.find("1|first"), std::string::npos) << select << "\n" << rows;
    EXPECT_NE(rows.find("2|second"), std::string::npos) << rows;
    (void)shop->Close(false);
}

// A write the server takes but whose commit it refuses (a deferred foreign
// key, checked only at COMMIT) is not done: the statement answers false and
// shows the server's message, the record as read stays as it was read, and
// the next update still finds what differs from the stored record. A walk
// over records whose level's commit is refused answers false too.
TEST_F(OdbcActionsTest, AWriteWhoseCommitTheServerRefusesAnswersFalse) {
    XiDbDatabase shop = Store();
    ASSERT_TRUE(shop.IsSet());
    XiHandle<XiDbTableImp> kids;
    shop->FindTable(kids, XiString("Kids"));
    ASSERT_TRUE(kids.IsSet());
    auto kid = XiMake<XiDbAccessRowImp>(XiString("Kid"), *kids);
    Root().PushSingleRowScope(kid, XiDbView(), false, XiDbClient());
    // Gives the access row its second copy: GetRow() holds the current values, GetSavedRow() the
    // record as read. DatabaseUpdate works from the difference between the two.
    kid->KeepSavedRow();
    auto set = [](const XiDbRow& row, int32_t id, int32_t parent) {
        (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(parent));
    };
    auto parentOf = [](const XiDbRow& row) { return row->ColumnAt(1)->GetValue().AsLongInt(); };

    set(kid->GetRow(), 2, 99);
    set(kid->GetSavedRow(), 0, 0);
    EXPECT_FALSE(Run("DatabaseInsertKeepingKey(Kid)")) << "the commit refused the orphan";
    EXPECT_NE(actionErrors->GetErrorCount(), 0) << "the server's refusal is shown";
    EXPECT_EQ(parentOf(kid->GetSavedRow()), 0) << "the source row is unchanged";
    // Only kid 1 from Store() is left: the insert of (2, 99) went with the refused commit.
    EXPECT_EQ(kids->GetRecordCount(), 1);

    // The record as read, then an update the commit refuses.
    set(kid->GetSavedRow(), 1, 1);
    set(kid->GetRow(), 1, 99);
    EXPECT_FALSE(Run("DatabaseUpdate(Kid)"));
    // Current is (1, 99), saved is (1, 1). Had the saved row taken over 99 despite the refusal,
    // the retry below would see no difference and leave the stored parent at 1.
    EXPECT_EQ(parentOf(kid->GetSavedRow()), 1) << "still the record as it was read";
    // The same change made good: its parent is there now.
    ASSERT_TRUE(shop->ExecuteStatement(XiString("INSERT INTO Parents VALUES (99)")));
    EXPECT_TRUE(Run("DatabaseUpdate(Kid)")) << kids->GetErrorReceiver()->GetMessage().c_str();
    XiDbRowImp stored(*kids);
    XiDbRowImp key(*kids);
    (void)key.ColumnAt(0)->GetValue()->AssignFrom(XiValue(int32_t{1}));
    XiDbIndex index;
    kids->GetIndex(index, 0);
    // Reads the record back through the key on Id, so only that column of the key row is filled.
    // This checks the stored record and not the values held in kid.
    ASSERT_TRUE(kids->FindRecord(index, key, stored, XiHandleBase()));
    EXPECT_EQ(stored.ColumnAt(1)->GetValue().AsLongInt(), 99) << "the retried update reached the server";

    // A walk whose level's commit is refused answers false as well: the
    // body's own writes are done only with that commit.
    set(kid->GetRow(), 3, 98);
    // Parents now holds 1 and 99, so kid 3 of parent 98 is again an orphan. The count stays 1
    // because the successful update changed kid 1 and added nothing.
    EXPECT_FALSE(Run("RecordsIterate { Table(Store.Parents) ShowProgress(FALSE)"
                     " Body { DatabaseInsertKeepingKey(Kid) } }"));
    EXPECT_EQ(kids->GetRecordCount(), 1);
    (void)shop->Close(false);
}

// A logged record written back whose commit the server refuses is not
// corrected: the statement answers false and the entry does not say so;
// once the parent is there the same entry is corrected.
TEST_F(OdbcActionsTest, ARejectWrittenBackWhoseCommitIsRefusedStaysUncorrected) {
    ClearStringTable();
    XiStringTableAppend(new rejectlog::RejectTexts);
    XiStringTableAppend(new dbtest::IdTexts);
    XiDbDatabase shop = Store();
    ASSERT_TRUE(shop.IsSet());
    XiHandle<XiDbTableImp> kids;
    shop->FindTable(kids, XiString("Kids"));
    ASSERT_TRUE(kids.IsSet());
    // The log in the context's own database, the one without a name.
    auto rejects = XiMake<XiDbDatabaseImp>(XiHandle<XiDbContextImp>(application->GetRootContext()));
    ASSERT_EQ(FindDatabaseOf(application->GetRootContext().Get(), XiString()), rejects.Get());
    // The two references that follow point into this object, so it has to live as long as they are
    // used.
    const rejectlog::Tables made = rejectlog::MakeTables(*rejects);
    const XiHandle<XiDbMemoryTableImp>& logTable = made.log;
    const XiHandle<XiDbMemoryTableImp>& detail = made.detail;
    // The rejected insert of kid 4 of parent 98, which is not there yet.
    ASSERT_TRUE(rejects->BeginTransaction(false));
    ASSERT_TRUE(logTable->InsertRecord(*dbtest::RowOf(*logTable, {"1", "", "Store.Kids"}), true));
    // One detail row for each field of the rejected record, tied to the log row by the leading
    // "1": Id 4 and Parent 98. The log row's third column names the table they belong to.
    for (auto values : std::vector<std::vector<const char*>>{{"1", "Id", "4"}, {"1", "Parent", "98"}})
        ASSERT_TRUE(detail->InsertRecord(*dbtest::RowOf(*detail, values), true));
    ASSERT_TRUE(rejects->EndTransaction(true));
    XiDbAccessRow entry = XiMake<XiDbAccessRowImp>(XiString("Entry"), *logTable);
    Root().PushSingleRowScope(entry, XiDbView(), false, XiDbClient());
    const auto status = [&] {
        return std::string(entry->GetRow()->ColumnAt(1)->GetValue().AsString().c_str());
    };
    // Looks the entry up in the log table itself, whereas status() reads the row in memory; a
    // refused write must mark neither. The same row serves as key and as target of the search.
    const auto stored = [&] {
        XiDbRow row = dbtest::RowOf(*logTable, {"1", "", ""});
        XiDbIndex index;
        logTable->GetIndex(index, 0);
        EXPECT_TRUE(logTable->FindRecord(index, *row, *row, XiHandleBase()));
        return std::string(row->ColumnAt(1)->GetValue().AsString().c_str());
    };

    entry->GetRow()->CopyValuesFrom(*dbtest::RowOf(*logTable, {"1", "", "Store.Kids"}));
    EXPECT_FALSE(Run("UpdateReject(Entry)")) << "the commit refused the orphan";
    EXPECT_EQ(kids->GetRecordCount(), 1);
    EXPECT_NE(status(), "(corrected)");
    EXPECT_NE(stored(), "(corrected)");
    EXPECT_NE(actionErrors->GetErrorCount(), 0) << "the server's refusal is shown";

    ASSERT_TRUE(shop->ExecuteStatement(XiString("INSERT INTO Parents VALUES (98)")));
    // Fills the entry with the same values as before the first attempt, so the only thing that
    // differs this time is the parent now stored.
    entry->GetRow()->CopyValuesFrom(*dbtest::RowOf(*logTable, {"1", "", "Store.Kids"}));
    EXPECT_TRUE(Run("UpdateReject(Entry)"));
    // Kid 1 from Store() and kid 4 rebuilt from the detail rows.
    EXPECT_EQ(kids->GetRecordCount(), 2);
    EXPECT_EQ(stored(), "(corrected)");
    (void)shop->Close(false);
}

} // namespace
