/*
 * Turns a line of statement text into a bound action and a checkable result. Load reads the text
 * against the shared schema and binds it, and Run or RunFirst executes the first statement and
 * hands back its value. Messages are kept apart by origin: loading reports into one group, while
 * running statements reach two others through hooks that are set in SetUp and taken back in
 * TearDown. The database shop is defined but not opened, so a test must open it before it stores
 * records. Rows that a statement refers to by name must first be put in scope on the root context,
 * where they stay until popped.
 */
#pragma once

// The fixture of the database statement tests: the statements read from
// definition text, bound and run in the application's root context, on file
// databases in a temporary folder and memory tables; questions are answered
// through the platform's test answerer.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/db/database_actions.h"
#include "actions/db/iterate_actions.h"
#include "actions/db/query_actions.h"
#include "actions/db/record_actions.h"
#include "actions/db/system_tables.h"
#include "core/date_time.h"
#include "db/core/database_registry.h"
#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/progress_bar.h"
#include "db/core/range.h"
#include "db/core/sort_order.h"
#include "db/core/unresolved.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_messages.h"
#include "runtime/app/service_hooks.h"
#include "runtime/windows/drop_source.h"
#include "runtime/windows/interface.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/actions/statement_loading.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace dbactionstest {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// The statements as a project writes them.
inline XiHandle<XiResCompositePropertyImp> StatementSchema() {
    // Created on the first call and used by all later ones, so tests must treat the returned group
    // as read-only.
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        // Opening, saving and asking the version share one property set, so a test can write a
        // property that a given statement has no use for and see how it is treated.
        auto lifecycle = [&](const char* name, XiResKeywordId code) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            AddSimple(*action, {{"Database", 3494, kXiKindName},
                                {"Path", 3058, kXiKindExpression},
                                {"Text2", 3310, kXiKindExpression},
                                {"Text3", 3258, kXiKindExpression},
                                {"WorkingCopy", 3988, kXiKindExpression},
                                {"Name", 2011, kXiKindExpression},
                                {"SchemaFlag", 2232, kXiKindExpression},
                                {"StoreFlag", 3474, kXiKindBoolean},
                                {"ErrorsToActions", 2231, kXiKindBoolean}});
            action->AddProperty(
                Keywords("Mode", 3496,
                         {{"Open", 3497}, {"Create", 3498}, {"OpenOrCreate", 3280}, {"Odd", 3999}}),
                0);
            action->AddProperty(Simple("Color", 2300, kXiKindInteger), 0); // taken by no action
            group->AddProperty(XiResProperty(action), 1);
        };
        lifecycle("OpenDatabase", 3129);
        lifecycle("SaveDatabase", 3210);
        lifecycle("DatabaseVersionGet", 3101);
        // The word Database has the code 3024 here but 3494 in the group above. The text looks the
        // same, yet the statements receive different properties, so the two lists can't be merged.
        auto transaction = [&](const char* name, XiResKeywordId code) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            AddSimple(*action, {{"Database", 3024, kXiKindName},
                                {"Unnamed", 3038, kXiKindBoolean},
                                {"TableLevel", 3335, kXiKindBoolean},
                                {"Notify", 3336, kXiKindBoolean},
                                {"Statement", 3378, kXiKindExpression}});
            group->AddProperty(XiResProperty(action), 1);
        };
        transaction("BeginTransaction", 3332);
        transaction("EndTransaction", 3333);
        transaction("AbortTransaction", 3334);
        transaction("DatabaseExecute", 3383);
        // Statements that consist of a single name, written like CloseDatabase(Shop), and
        // therefore need no group of their own.
        AddSimple(*group,
                  {{"CloseDatabase", 3130, kXiKindName},
                   {"DeleteDatabase", 3214, kXiKindName},
                   {"DatabaseInsert", 3131, kXiKindName},
                   {"DatabaseInsertKeepingKey", 3967, kXiKindName},
                   {"DatabaseUpdate", 3132, kXiKindName},
                   {"DatabaseDelete", 3133, kXiKindName},
                   {"First", 3215, kXiKindName},
                   {"Last", 3504, kXiKindName},
                   {"Next", 3185, kXiKindName},
                   {"Prev", 3186, kXiKindName},
                   {"ClearTable", 3145, kXiKindName}},
                  dbtest::kSharedOrdinal);
        auto resolve = Group("DatabaseResolve", 3850);
        resolve->SetRepeatable(true);
        resolve->AddProperty(Simple("Database", 3494, kXiKindName), 0);
        resolve->AddProperty(Simple("Kind", 3222, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(resolve), 1);
        auto protect = Group("DatabaseWriteProtect", 3969);
        protect->SetRepeatable(true);
        protect->AddProperty(Simple("Database", 3024, kXiKindName), 0);
        protect->AddProperty(Simple("Protect", 3970, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(protect), 1);
        auto filter = Group("GlobalFilterApply", 3680);
        filter->SetRepeatable(true);
        filter->AddProperty(Simple("Table", 3008, kXiKindName), 0);
        filter->AddProperty(Simple("Filter", 3142, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(filter), 1);
        AddSimple(*group,
                  {{"DatabaseUnregister", 3648, kXiKindName},
                   {"DatabaseServerMessage", 3816, kXiKindExpression},
                   {"SQLStatementGet", 3697, kXiKindName},
                   {"SortExpressionGet", 2525, kXiKindName},
                   {"TableClearByExpression", 3971, kXiKindExpression}},
                  dbtest::kSharedOrdinal);
        auto iterate = Group("RecordsIterate", 3144);
        iterate->SetRepeatable(true);
        AddSimple(*iterate, {{"Table", 3008, kXiKindName},
                             {"ViewName", 3350, kXiKindName},
                             {"ProgressText", 2125, kXiKindExpression},
                             {"ShowProgress", 3329, kXiKindBoolean},
                             {"TransactionOption", 3439, kXiKindBoolean},
                             {"SuspendChecks", 2136, kXiKindBoolean},
                             {"SuspendOption", 3204, kXiKindBoolean}});
        auto body = Group("Body", 3294);
        // The body includes the very group it is part of, so the loop can hold the same statements
        // as the top level, another loop among them. The handles form a ring, which does no harm
        // here because the schema is static and lives as long as the process.
        body->AddInclude(XiResProperty(group), 0);
        iterate->AddProperty(XiResProperty(body), 0);
        group->AddProperty(XiResProperty(iterate), 1);
        auto drop = Group("DropRecordsIterate", 3695);
        drop->SetRepeatable(true);
        drop->AddProperty(Simple("Target", 3148, kXiKindName), 0);
        // The same body object serves both loops, so a change to it affects RecordsIterate as
        // well.
        drop->AddProperty(XiResProperty(body), 0);
        group->AddProperty(XiResProperty(drop), 1);
        group->AddProperty(Simple("Probe", 9901, kXiKindName), 1);
        auto lookup = Group("LookupRecord", 3266);
        lookup->SetRepeatable(true);
        lookup->AddProperty(Simple("Condition", 3142, kXiKindExpression), 0);
        lookup->AddProperty(Simple("Row", 3148, kXiKindName), 0);
        lookup->AddProperty(Simple("KeyField", 3263, kXiKindName), 1);
        lookup->AddProperty(Simple("NotFound", 3264, kXiKindExpression), 0);
        lookup->AddProperty(Simple("MustExist", 3265, kXiKindBoolean), 0);
        group->AddProperty(XiResProperty(lookup), 1);
        group->AddProperty(Simple("UpdateReject", 3257, kXiKindName), 1);
        return group;
    }();
    return root;
}

// Both tables have a sequential key on Id, so a record inserted with a null Id gets its number
// from the table. Label holds up to 40 characters, ample for the "record 1" texts that Fill
// writes.
inline constexpr const char* kShop =
    "Name(Shop) Version(\"3\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
    " Field{Name(Label) DataType(VarString) Length(40)} Key{Part(Id) Sequential(TRUE)}}"
    " Table{Name(Log) Field{Name(Id) DataType(LongInt)} Key{Part(Id) Sequential(TRUE)}}";

// A window interface whose focused field keeps or gives up its edit.
class FocusInterface : public XiCvInterfaceImp {
public:
    // Leaving the field and leaving it by moving to another row answer from the same switch, so
    // setting letsGo to false holds the focus on both paths.
    bool CanLeaveFocus() override { return letsGo; }
    bool CanLeaveFocusByMove() override { return letsGo; }
    bool letsGo = true;
};

// Tests derive from this fixture and find a defined database, its Items table and registered
// statements ready. GoogleTest constructs a new object per test, so the error groups start empty
// each time.
class DatabaseActionsTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The file engine must be registered before Define asks for a database of that type a few
        // lines below.
        RegisterKFS2Database(kXiDbTypeFile);
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterDatabaseActions());
        // Running statements have no error argument; they report through these two process-wide
        // settings, which point into this object and must therefore be taken back before it goes.
        SetActionErrors(XiError(actionErrors));
        SetActionNoteErrors(XiError(notes));
        shop = Define(kShop);
        items = Table(shop, "Items");
    }
    // The order matters: the hooks go first, so that closing reports nothing into the fixture's
    // groups; open databases are closed while the root context still exists; the table handle is
    // released before its database, and both before the base ends the application.
    void TearDown() override {
        SetActionErrors(XiError());
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        actiontest::CloseOpenDatabases(Root());
        items.Reset();
        shop.Reset();
        RuntimeTest::TearDown();
    }

    // A file database of the root context from definition text.
    XiDbDatabase Define(const char* text) {
        XiDbDatabase made;
        // The new database is created on the root context, which is how statements find it by
        // name. Definition text is read with the file engine's own schema, not with the statement
        // schema above.
        CreateDatabase(made, kXiDbTypeFile,
                       *dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        EXPECT_TRUE(made.IsSet());
        return made;
    }
    static XiHandle<XiDbTableImp> Table(const XiDbDatabase& database, const char* name) {
        XiHandle<XiDbTableImp> table;
        database->FindTable(table, XiString(name));
        return table;
    }
    // The group of the text, bound in the context (the root by default).
    XiResAction Load(const std::string& text, const XiResVariableContext& scope = XiResVariableContext()) {
        // An unset scope stands for the root context. It is resolved here because a default
        // argument cannot use the member application.
        const XiResVariableContext context =
            scope.IsSet() ? scope : XiResVariableContext(application->GetRootContext());
        return actiontest::LoadGroup(text, StatementSchema(), context, loadErrors, context);
    }
    // The first statement of the group, run into a Boolean result.
    static XiValue RunFirst(const XiResAction& group, const XiResVariableContext& context,
                            int32_t type = kXiTypeBoolean) {
        // Further statements in the group are not run. The result is created with the requested
        // type beforehand, so the statement's answer is converted to it, and a statement that
        // stores nothing leaves it as constructed.
        const XiResAction first = actiontest::FirstOf(group);
        EXPECT_TRUE(first.IsSet());
        XiValue result(XiValueType(XiMake<XiValueTypeImp>(type)));
        EXPECT_EQ(first->Execute(context, result), kXiExecuteGoOn);
        return result;
    }
    // Binding messages are not checked here; a test that expects a clean load looks at loadErrors
    // itself.
    XiValue Run(const std::string& text, int32_t type = kXiTypeBoolean) {
        return RunFirst(Load(text), XiResVariableContext(application->GetRootContext()), type);
    }
    bool RunTrue(const std::string& text) {
        const XiValue result = Run(text);
        // Null is tested first, so a statement that gave no answer counts as false and not as an
        // error.
        return !result->IsNull() && result.AsBoolean();
    }
    // "code/id" of every message of the group.
    static std::vector<std::string> Codes(const XiHandle<XiErrorGroupImp>& group) {
        // A message with code 2 and id 17 becomes "2/17". Order and repeats are kept, so a
        // comparison covers the number of messages too.
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(group))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        return out;
    }
    // An access row "Item" over the table in a row scope of the root.
    XiDbAccessRow Scope(XiDbTableImp& table, const char* name = "Item") {
        // The scope is pushed and not popped, so the row stays visible to statements on the root
        // until the test pops it. Push it before loading a text that names the row.
        auto row = XiMake<XiDbAccessRowImp>(XiString(name), table);
        Root().PushSingleRowScope(row, XiDbView(), false, XiDbClient());
        return row;
    }
    static void SetValues(const XiDbAccessRow& row, std::vector<const char*> values) {
        // Values go to the columns by position, and nullptr sets a null: {nullptr, "a"} clears Id
        // and writes Label. Columns beyond the list keep their values; the list must not be longer
        // than the row.
        for (size_t i = 0; i < values.size(); ++i) {
            XiValueImp& value = *row->GetRow()->ColumnAt(static_cast<int32_t>(i))->GetValue();
            if (values[i])
                (void)value.AssignFrom(XiValue(values[i]));
            else
                value.SetNull(true);
        }
    }
    static std::string Text(const XiDbRow& row, int32_t column) {
        if (row.IsEmpty())
            return "<none>";
        XiValueImp& value = *row->ColumnAt(column)->GetValue();
        XiString text;
        value.ToString(text);
        return value.IsNull() ? "null" : text.c_str();
    }
    int32_t RecordCount(XiDbTableImp& table) { return static_cast<int32_t>(table.GetRecordCount()); }
    // Records "record 1" ... into Items, keys numbered; the database must be open.
    void Fill(int32_t count) {
        // One transaction spans all the inserts. The fatal assertions leave Fill alone, and the
        // calling test carries on after it.
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (int32_t i = 1; i <= count; ++i) {
            const std::string label = "record " + std::to_string(i);
            // The null Id lets the sequential key number the record, so Fill(3) on an empty table
            // stores "record 1" to "record 3" in key order.
            XiDbRow row = dbtest::RowOf(*items, {nullptr, label.c_str()});
            ASSERT_TRUE(items->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }
    // A memory table "Notes" (Id LongInt Sequential key, Label VarString) in
    // the root's plain work database.
    XiHandle<XiDbTableImp> MemoryNotes() {
        XiDbDatabase work;
        Root().GetWorkDatabase(work);
        // Has the same fields and key as Items, so a statement can be tried on a memory table and
        // a file table with the same values.
        auto table = XiMake<XiDbMemoryTableImp>(XiString("Notes"), work.Get(), false);
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString};
        const char* names[] = {"Id", "Label"};
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))),
                true));
        // The key refers to the field object at position 0, so the fields must have been added
        // before it; the finished table joins the database last.
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        key->SetSequential(true);
        EXPECT_TRUE(table->AddKey(key));
        EXPECT_TRUE(work->AddTable(table));
        return table;
    }
    // The statement's database property for the work database.
    std::string WorkDatabase() {
        XiDbDatabase work;
        Root().GetWorkDatabase(work);
        // The work database may have no name, and then the statement has to ask for it with
        // Unnamed(TRUE). Of the database groups in the schema, the transaction statements are the
        // ones that take this property.
        return work->GetName().IsEmpty() ? "Unnamed(TRUE)"
                                         : "Database(" + std::string(work->GetName().c_str()) + ")";
    }

    // Filled while statements run, through the hook set in SetUp; notes is its counterpart for the
    // second hook, and loadErrors collects what Load reports.
    XiHandle<XiErrorGroupImp> actionErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
    XiDbDatabase shop;
    XiHandle<XiDbTableImp> items;
    XiHandle<XiDbTableImp> keptTable; // outlives the application: views in its scopes follow it
};

} // namespace dbactionstest
