// The change-signalling statements over memory tables of databases of the
// application's root context: integrity checks switched by name, a table's
// whole-table change, initial values in a row and its saved copy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/db/change_signal_actions.h"
#include "db/core/client.h"
#include "db/core/processing.h"
#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/data/editing_window.h"
#include "runtime/lists/list.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/actions/statement_loading.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Simple;

// A check that only carries a name and its switch.
class NamedCheck : public XiDbIntegrityCheckImp {
public:
    // The name is the whole point of this check: EnableIntegrityChecks finds it by name, and both
    // veto methods answer true so that it can't turn away a row in a test that stores records.
    explicit NamedCheck(const char* name) { SetName(XiString(name)); }
    bool BeforeInsert(XiDbTableImp&, const XiDbRowImp&) override { return true; }
    bool BeforeUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { return true; }
};

// Counts the whole-table changes a table's client hears.
class Listener : public XiDbClientImp {
public:
    // The flag is ignored, so any whole-table refresh counts as one, whichever way it was raised.
    void OnRefresh(XiDbTableImp&, bool) override { ++wholeTable; }
    int wholeTable = 0;
};

// The property tree that statement text is read against. The number beside each name is the code
// the statement goes by, so it has to agree with the code its maker is registered under; the word
// is just what the test text writes.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    // Built on the first call and shared by the tests of this process. A test must not add to the
    // returned group, since the next test would read its text against the changed tree.
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        auto enable = Group("EnableIntegrityChecks", 3462);
        enable->SetRepeatable(true);
        enable->AddProperty(Simple("Enable", 3460, kXiKindBoolean), 0);
        enable->AddProperty(Simple("Check", 3461, kXiKindName), 1);
        enable->AddProperty(Simple("Database", 3463, kXiKindName), 1);
        group->AddProperty(XiResProperty(enable), 1);
        group->AddProperty(Simple("SignalTableChange", 3590, kXiKindName), 1);
        auto assign = Group("InitialValueAssign", 3592);
        assign->SetRepeatable(true);
        assign->AddProperty(Simple("Target", 3002, kXiKindName), 0);
        assign->AddProperty(Simple("Value", 3022, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(assign), 1);
        // Both statements take a list number and a row name, so one loop builds the two groups;
        // they differ in name and code alone.
        for (auto [name, code] : {std::pair{"ImportRecord", 3430}, std::pair{"CheckForErrors", 3429}}) {
            auto edit = Group(name, code);
            edit->SetRepeatable(true);
            edit->AddProperty(Simple("List", 3121, kXiKindInteger), 0);
            edit->AddProperty(Simple("Row", 3148, kXiKindName), 0);
            group->AddProperty(XiResProperty(edit), 1);
        }
        // A group without properties, written as AbortImport{}: the statement takes all it needs
        // from the context it is bound in.
        auto abort = Group("AbortImport", 3428);
        abort->SetRepeatable(true);
        group->AddProperty(XiResProperty(abort), 1);
        return group;
    }();
    return root;
}

// Holds two databases, Shop and Store, each with the tables Items and Parts, which gives four
// separate checks to switch. Tests address the databases by position as well as by name.
class ChangeSignalTest : public runtimetest::RuntimeTest {
protected:
    // The base set-up comes first because the databases below are constructed on the root context
    // of the application it provides. The statement makers are registered before a test loads any
    // text.
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterChangeSignalActions());
        for (const char* name : {"Shop", "Store"}) {
            XiDbDatabase database(
                new XiDbDatabaseImp(XiString(name), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
            for (const char* tableName : {"Items", "Parts"}) {
                auto table = runtimetest::MemoryTable(tableName, {"Id", "A"}, database.Get());
                // Every table gets its own check object, though all four are named Rule. One
                // shared object would switch everywhere at once, and a statement limited to Store
                // could not be told from one that reaches both databases.
                table->Processing().SetIntegrityChecks(XiMake<NamedCheck>("Rule"));
                EXPECT_TRUE(database->AddTable(table));
            }
            databases.push_back(database);
        }
    }
    // The makers are dropped and the fixture's database handles released before the base tears
    // down, because the databases were built on the application's root context.
    void TearDown() override {
        ClearActionMakers();
        databases.clear();
        RuntimeTest::TearDown();
    }
    XiResAction Load(const std::string& text) { return LoadIn(text, XiResVariableContext(&Root())); }
    // The one context serves both places where LoadGroup asks for one. Messages are added to
    // whatever group loadErrors holds at the time of the call, so a test that wants one
    // statement's messages replaces the group first.
    XiResAction LoadIn(const std::string& text, const XiResVariableContext& context) {
        return actiontest::LoadGroup(text, StatementSchema(), context, loadErrors, context);
    }
    // Runs the whole group with an empty result value, for statements whose effect is seen
    // elsewhere. The expected go-on holds for failing statements too: they report a message and do
    // not stop the group.
    void Run(const XiResAction& group) {
        const XiResVariableContext context(application->GetRootContext());
        EXPECT_EQ(group->Execute(context, XiValue()), kXiExecuteGoOn);
    }
    // "1" or "0" per check, databases then tables in order.
    std::string Switches() {
        // Four digits in the order Shop.Items, Shop.Parts, Store.Items, Store.Parts; "1100"
        // therefore means that Shop is on and Store is off. The checks are dereferenced without a
        // test, so a table added to these databases before the call needs checks as well.
        std::string out;
        for (const XiDbDatabase& database : databases)
            for (int32_t i = 0; i < database->Tables().GetCount(); ++i)
                out += database->Tables().At(i)->Processing().GetIntegrityChecks()->IsEnabled() ? '1' : '0';
        return out;
    }
    // Keeps the order of reporting and any repeats, so comparing with {3077} also proves that the
    // message came exactly once.
    std::vector<int32_t> Ids(const XiHandle<XiErrorGroupImp>& errors) {
        std::vector<int32_t> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(errors))
            out.push_back(r.id);
        return out;
    }

    // Position 0 is Shop and position 1 is Store, from the order of creation in SetUp.
    std::vector<XiDbDatabase> databases;
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
};

// Each case names a statement and the digits expected after it, starting from all on. The second
// case writes the check as "rule" while the tables hold "Rule", so it also shows that case does
// not matter in the name.
TEST_F(ChangeSignalTest, EnableIntegrityChecksSwitchesTheNamedChecksOfTheChosenDatabases) {
    const struct {
        const char* name;
        const char* statement;
        const char* after; // from all on
    } cases[] = {
        {"off everywhere", "EnableIntegrityChecks{ Enable(FALSE) Check(Rule) }", "0000"},
        {"off in one database", "EnableIntegrityChecks{ Enable(FALSE) Check(rule) Database(Store) }", "1100"},
        {"an unknown check", "EnableIntegrityChecks{ Enable(FALSE) Check(Other) }", "1111"},
        {"an unknown database is skipped",
         "EnableIntegrityChecks{ Enable(FALSE) Check(Rule) Database(Nowhere) Database(Shop) }", "0011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the four checks back to on before the case's own statement, and the assertion
        // stops the test if that fails, since the expected digits only make sense from that start.
        Run(Load("EnableIntegrityChecks{ Check(Rule) }"));
        ASSERT_EQ(Switches(), "1111");
        Run(Load(c.statement));
        EXPECT_EQ(Switches(), c.after);
        // Without 3460 the checks are switched on again.
        Run(Load("EnableIntegrityChecks{ Check(Rule) }"));
        EXPECT_EQ(Switches(), "1111");
    }
    // Neither the unknown check nor the unknown database in the cases leaves a message: names that
    // match nothing are passed over silently.
    EXPECT_TRUE(Ids(loadErrors).empty());
}

TEST_F(ChangeSignalTest, SignalTableChangeTellsTheTablesClientsAndFallsBackToTheDefaultDatabase) {
    // Store is the default database; Shop also has a table of the name.
    databases[1]->SetDefault(true);
    XiDbDatabase fallback;
    application->GetDefaultDatabase(fallback);
    // The rest of the test puts the listened-to table into the fallback, so it must really be
    // Store; otherwise the name Store.Orders in the loop would mean another table.
    ASSERT_EQ(fallback.Get(), databases[1].Get());
    auto table = runtimetest::MemoryTable("Orders", {"Id"}, fallback.Get());
    ASSERT_TRUE(fallback->AddTable(table));
    auto listener = XiMake<Listener>();
    // Registered with no row and no expression, for changes of the table as a whole.
    table->AddClient(XiDbClient(listener.Get()), XiDbRow(), XiExpr(), kXiDbChangeTable);
    // A decoy of the same name with no listener: signalling it by mistake would leave the count at
    // 0 and fail the loop below.
    auto other = runtimetest::MemoryTable("Orders", {"Id"}, databases[0].Get());
    ASSERT_TRUE(databases[0]->AddTable(other));
    // Three ways to the same table: no database named, a database that does not exist, and the
    // right one spelled out. The first two arrive there through the default database.
    for (const char* name : {"Orders", "Nowhere.Orders", "Store.Orders"}) {
        SCOPED_TRACE(name);
        // Starting from 0 for each name makes the expected 1 mean exactly one signal per
        // statement, neither a missed nor a doubled one.
        listener->wholeTable = 0;
        Run(Load(std::string("SignalTableChange(") + name + ")"));
        EXPECT_EQ(listener->wholeTable, 1);
    }
    EXPECT_TRUE(Ids(loadErrors).empty());
    (void)Load("SignalTableChange(Shop.Missing)");
    // Here the database exists but neither it nor the default one has such a table, so loading
    // alone reports 3074; the statement is not run.
    EXPECT_EQ(Ids(loadErrors), (std::vector<int32_t>{3074}));
    // Taken off by the same pointer it was registered with, while the listener is still held by
    // its handle.
    table->RemoveClient(listener.Get());
}

TEST_F(ChangeSignalTest, InitialValueAssignSetsTheRowAndItsSavedCopy) {
    XiDbTable items;
    databases[0]->FindTable(items, XiString("Items"));
    XiDbRowGroup group = runtimetest::GroupOf("Line", *items);
    // The scope is what lets the statement find a row by the name Line; the group must be pushed
    // before the text is loaded and stay until the last run.
    Root().PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    // The saved copies have to exist before the statement runs, or there would be no second row
    // for it to set and the check of GetSavedRow below would fail.
    group->MakeSavedRows();
    Run(Load("InitialValueAssign{ Target(Line.A) Value(42) }"));
    XiDbAccessRowImp& row = *group->AccessRowAt(0);
    // Column 1 is A, since SetUp creates the tables with the fields Id and A in that order.
    EXPECT_EQ(row.GetRow()->ColumnAt(1)->GetValue().AsLongInt(), 42);
    ASSERT_TRUE(row.GetSavedRow().IsSet());
    EXPECT_EQ(row.GetSavedRow()->ColumnAt(1)->GetValue().AsLongInt(), 42);
    EXPECT_TRUE(Ids(loadErrors).empty());

    // A bad target is reported twice, once at binding and once at running. Binding gives 3077 for
    // all three, while the run tells them apart: 3077 for a name without a full stop, 3075 for a
    // missing row, 3076 for a missing column.
    const struct {
        const char* name;
        const char* target;
        std::vector<int32_t> atBind, atRun;
    } cases[] = {
        {"no full stop", "LineA", {3077}, {3077}},
        {"no row", "Ghost.A", {3077}, {3075}},
        {"no column", "Line.Z", {3077}, {3076}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadErrors = XiMake<XiErrorGroupImp>(0);
        XiResAction action = Load(std::string("InitialValueAssign{ Target(") + c.target + ") Value(7) }");
        EXPECT_EQ(Ids(loadErrors), c.atBind);
        // The group is emptied and not replaced: Run takes no error group, and the run's messages
        // are read from the one the statement was loaded with. Clearing separates them from the
        // binding messages just checked.
        loadErrors->Clear();
        Run(action);
        EXPECT_EQ(Ids(loadErrors), c.atRun);
        // The 42 from the first statement must survive, which shows that a failed target writes
        // the 7 nowhere in this row.
        EXPECT_EQ(row.GetRow()->ColumnAt(1)->GetValue().AsLongInt(), 42);
    }
    (void)Root().PopRowScope(group.Get(), nullptr);
}

} // namespace

namespace {

// The Boolean answer of the group's first statement run in the context;
// "untouched" when it stores none.
std::string Answer(const XiResAction& group, const XiResVariableContext& context) {
    XiResAction first;
    static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
    // A text result is used although the answers are Boolean, because it can hold the marker as
    // well. A stored answer then reads back as "TRUE" or "FALSE", which keeps "answered false"
    // apart from "stored nothing".
    XiValue result(XiValueType(XiMake<XiValueTypeImp>(kXiTypeVarString)));
    (void)result->AssignFrom(XiValue(XiString("untouched")));
    EXPECT_EQ(first->Execute(context, result), kXiExecuteGoOn);
    return result.AsString().c_str();
}

TEST_F(ChangeSignalTest, AbortImportAbandonsOnlyAnImportThatOpenedTheWindow) {
    // An ordinary window: each statement names itself when bound; those
    // with a result answer false when run.
    XiHandle<XiCvWindowImp> plain = XiMake<XiCvWindowImp>();
    // This context belongs to a window that has no import behind it, which is the condition the
    // three statements look for when they are bound.
    const XiResVariableContext plainContext(plain->GetContext().Get());
    const struct {
        const char* statement;
        const char* name;
        const char* answer;
    } cases[] = {
        {"AbortImport{}", "AbortImport", "FALSE"},
        {"ImportRecord{ Row(Line) }", "ImportRecord", "FALSE"},
        {"CheckForErrors{ Row(Line) }", "CheckForErrors", "untouched"},
    };
    XiResAction group;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        loadErrors = XiMake<XiErrorGroupImp>(0);
        group = LoadIn(c.statement, plainContext);
        EXPECT_EQ(Ids(loadErrors), (std::vector<int32_t>{3061}));
        ASSERT_FALSE(dbtest::ReportedOf(loadErrors).empty());
        EXPECT_EQ(dbtest::ReportedOf(loadErrors)[0].args, c.name);
        // The statement is run even though binding reported 3061, because it must still behave:
        // the first two store false, and CheckForErrors leaves the result as it was.
        EXPECT_EQ(Answer(group, plainContext), c.answer);
    }

    // The editing window of a definition: the definition answers 4 and the
    // run is asked to stop.
    auto definitionSchema = Group("Definition", 2150);
    definitionSchema->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    auto rootSchema = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    rootSchema->AddProperty(XiResProperty(definitionSchema), 0);
    // Has to be set before the import is constructed, because the definitions are made from it;
    // the type check after FindDefinition confirms that an editing definition came out before the
    // pointer is cast.
    XiDbImportImp::SetEditingDefinitionCreator(XiCvEditingImportDefinitionImp::Make);
    XiResource reader = dbtest::ReaderOf("Definition { Name( Items ) }", rootSchema,
                                         XiResVariableContext(&Root()), XiMake<XiErrorGroupImp>(0));
    // No database is given, as aborting touches no records; the import is needed for its
    // definition and its abort request.
    auto root = XiMake<XiDbImportImp>(XiDbDatabase(), XiHandleBase(), *reader, XiResVariableContext(&Root()));
    XiDbImportDefinitionImp* found = root->FindDefinition(XiString("Items"));
    ASSERT_TRUE(found && found->IsKindOf(XiCvEditingImportDefinitionImp::StaticTypeId()));
    XiHandle<XiCvEditingImportDefinitionImp> definition(static_cast<XiCvEditingImportDefinitionImp*>(found));
    auto window = XiMake<XiCvEditingWindowImp>(nullptr, XiString("Fix"), definition);
    const XiResVariableContext context(window->GetContext().Get());
    loadErrors = XiMake<XiErrorGroupImp>(0);
    group = LoadIn("AbortImport{}", context);
    EXPECT_TRUE(Ids(loadErrors).empty());
    // Binding alone must not ask for the stop. The request and the status 4 appear after Answer
    // has run the statement.
    EXPECT_FALSE(root->IsAbortRequested());
    (void)Answer(group, context);
    EXPECT_EQ(definition->GetStatus(), 4);
    EXPECT_TRUE(root->IsAbortRequested());
    // The creator is a static setting that outlives this test, so it is taken back for the tests
    // that follow.
    XiDbImportImp::SetEditingDefinitionCreator(nullptr);
}

} // namespace

namespace {

TEST_F(ChangeSignalTest, ImportRecordTransfersTheListsRowAndCheckForErrorsStoresItsErrors) {
    // Items of Shop is the real table; the work table lands in the root's
    // work database.
    auto field = Group("Field", 2167);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    auto record = Group("Record", 2164);
    record->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    record->AddProperty(XiResProperty(field), 0);
    auto editing = Group("Editing", 2152);
    for (auto [name, code] :
         {std::pair{"Source", 2153}, std::pair{"Work", 2154}, std::pair{"Flags", 2156},
          std::pair{"Message", 2157}, std::pair{"Valid", 2158}, std::pair{"Sequence", 2160}})
        editing->AddProperty(Simple(name, code, kXiKindName), 0);
    auto definitionSchema = Group("Definition", 2150);
    definitionSchema->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    definitionSchema->AddProperty(XiResProperty(editing), 0);
    definitionSchema->AddProperty(XiResProperty(record), 0);
    auto rootSchema = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    rootSchema->AddProperty(XiResProperty(definitionSchema), 0);
    // Earlier registrations are removed first, so that this import is built with the makers that
    // RegisterEditableImport puts in. Both calls must precede the construction of the import
    // below, whose definition is cast to the editing type.
    XiDbMakeImportImp::RemoveAll();
    RegisterEditableImport();
    auto readErrors = XiMake<XiErrorGroupImp>(0);
    // Editing names the source table, the work table and four further columns the work table
    // carries. Record maps Id and A, in this order, and that order decides the position of each
    // field's flag later on.
    XiResource reader = dbtest::ReaderOf(
        "Definition { Name( Items ) Editing { Source( Items ) Work( WorkItems ) Flags( F ) Message( M ) "
        "Valid( V ) Sequence( S ) } Record { Table( Items ) Field { Name( Id ) } Field { Name( A ) } } }",
        rootSchema, XiResVariableContext(&Root()), readErrors);
    auto root = XiMake<XiDbImportImp>(databases[0], XiHandleBase(), *reader, XiResVariableContext(&Root()));
    EXPECT_TRUE(Ids(readErrors).empty());
    XiHandle<XiCvEditingImportDefinitionImp> definition(
        static_cast<XiCvEditingImportDefinitionImp*>(root->FindDefinition(XiString("Items"))));
    ASSERT_TRUE(definition.IsSet());
    XiCvEditingTableImp* table = definition->EditingTableAt(0);
    // Work table and record are dereferenced from here on, so a definition that failed to create
    // either stops the test at this point.
    ASSERT_TRUE(table && table->GetWorkTable().IsSet() && table->GetRecord());
    XiDbTableImp& work = *table->GetWorkTable();

    auto window = XiMake<XiCvEditingWindowImp>(nullptr, XiString("Fix"), definition);
    auto list = XiMake<XiCvEditingListImp>();
    list->SetView(XiMake<XiDbViewImp>(work), XiError());
    list->Attach(definition);
    // The number that List(7) in the statements refers to. The list must also be a child of the
    // window, added next, for the statement to find it from the window's context.
    list->SetId(7);
    window->GetCvInterface().AddChild(XiHandle<XiControlImp>(list.Get()));
    XiHandle<XiCvEditingImportRecordImp> listRecord;
    list->GetImportRecord(listRecord);
    // The list hands out the very record object of the editing table, so an import through the
    // list and one through the definition work with the same state.
    EXPECT_EQ(listRecord.Get(), table->GetRecord());

    // One work row whose A is no number and one that converts.
    const XiCvContext& context = window->GetContext();
    XiDbRowGroup line = runtimetest::GroupOf("Line", work);
    // Pushed on the window's context and not on the root, since the statements below are bound and
    // run there.
    context->PushRowScope(line, XiDbView(), XiDbClient(), XiError(), XiResAction());
    const XiResVariableContext windowContext(context.Get());
    // Writes a row into the work table through the row group Line, in a transaction of its own.
    // The columns are reset first so that flags and messages left from the previous row do not
    // travel into the new one. It needs the group, not its scope, so it still works after the
    // scope is popped.
    const auto put = [&](const char* id, const char* a) {
        XiDbRowImp& row = *line->GetFirstRow();
        row.ResetColumns();
        (void)row.ColumnAt(0)->GetValue()->AssignFrom(XiValue(XiString(id)));
        (void)row.ColumnAt(1)->GetValue()->AssignFrom(XiValue(XiString(a)));
        EXPECT_TRUE(work.GetDatabase()->BeginTransaction(false));
        EXPECT_TRUE(table->InsertWorkRow(row));
        EXPECT_TRUE(work.GetDatabase()->EndTransaction(true));
    };
    put("5", "x5");
    XiResAction check = LoadIn("CheckForErrors{ List(7) Row(Line) }", windowContext);
    // Loaded once and run twice, before and after the correction, so the statement must read the
    // row afresh at every run and keep nothing from binding.
    XiResAction import = LoadIn("ImportRecord{ List(7) Row(Line) }", windowContext);
    EXPECT_TRUE(Ids(loadErrors).empty());
    EXPECT_EQ(Answer(check, windowContext), "untouched");
    // One digit per field of the record: 0 for Id, as "5" converts, and 1 for A, as "x5" is no
    // number. The flags stand in column 2, behind the two data columns.
    EXPECT_STREQ(line->GetFirstRow()->ColumnAt(2)->GetValue().AsString().c_str(), "01") << "the flag of A";
    EXPECT_EQ(Answer(import, windowContext), "FALSE");
    XiDbTable items;
    databases[0]->FindTable(items, XiString("Items"));
    EXPECT_EQ(items->GetRecordCount(), 0);

    (void)line->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(XiString("9")));
    // The correction to "9" was made in the row Line alone and not stored in the work table, so
    // this import takes its values from the row in scope. The record then moves: Items goes from 0
    // to 1 and the work table from 1 to 0.
    EXPECT_EQ(Answer(import, windowContext), "TRUE");
    EXPECT_EQ(items->GetRecordCount(), 1);
    EXPECT_EQ(work.GetRecordCount(), 0);
    (void)context->PopRowScope(line.Get(), nullptr);

    // A window built from its definition: its editing list names the row
    // being edited after the work table, and the statement imports it.
    put("6", "x6");
    put("7", "x7");
    auto column = Group("Column", kXiTypeEditingColumn);
    column->AddProperty(Simple("Id", 1050, kXiKindInteger), 0);
    column->AddProperty(Simple("Field", kXiKwColumnField, kXiKindExpression), 0);
    auto editingList = Group("EditingList", kXiTypeEditingList);
    editingList->AddProperty(Simple("Id", 1050, kXiKindInteger), 0);
    editingList->AddProperty(Simple("Table", kXiKwListTable, kXiKindName), 0);
    editingList->AddProperty(XiResProperty(column), 0);
    auto windowSchema = XiMake<XiResCompositePropertyImp>(XiString("Window"), -1);
    windowSchema->AddProperty(XiResProperty(editingList), 0);
    auto windowErrors = XiMake<XiErrorGroupImp>(0);
    XiResource windowReader =
        dbtest::ReaderOf("EditingList { Id( 8 ) Table( WorkItems ) Column { Id( 81 ) Field( A ) } }",
                         windowSchema, XiResVariableContext(&Root()), windowErrors);
    // Unlike the first window this one gets a resource, and its list is created from it, view and
    // columns included; the test adds no child itself.
    auto built = XiMake<XiCvEditingWindowImp>(windowReader.Get(), XiString("Fix"), definition);
    EXPECT_TRUE(Ids(windowErrors).empty());
    XiHandle<XiControlImp> child;
    built->GetCvInterface().FindById(child, 8);
    ASSERT_TRUE(child.IsSet() && child->IsKindOf(XiCvEditingListImp::StaticTypeId()));
    auto* builtList = static_cast<XiCvEditingListImp*>(child.Get());
    // Selects the row with "6" and "x6". The value is then overwritten with "8" in the list's own
    // row, just as an edit would leave it.
    ASSERT_TRUE(builtList->SetCurrentRow(0));
    (void)builtList->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(
        XiValue(XiString("8")));
    const XiResVariableContext builtContext(built->GetContext().Get());
    XiResAction importBuilt = LoadIn("ImportRecord{ List(8) Row(WorkItems) }", builtContext);
    EXPECT_TRUE(Ids(loadErrors).empty());
    EXPECT_EQ(Answer(importBuilt, builtContext), "TRUE");
    // The second record in Items is the row 6 with A corrected to 8, next to row 5 from before;
    // row 7 is the one still in the work table.
    EXPECT_EQ(items->GetRecordCount(), 2);
    EXPECT_EQ(work.GetRecordCount(), 1);
    // The imported row has left the list: its first row is now the next
    // work row, which the list reads (nothing is written for the row gone).
    ASSERT_TRUE(builtList->SetCurrentRow(0));
    // Reading "x7" proves that the row was fetched anew: a list that kept its old buffer would
    // still show "8".
    EXPECT_STREQ(builtList->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue().AsString().c_str(),
                 "x7");
    EXPECT_EQ(items->GetRecordCount(), 2);
    // Makers, definition creator and window opener are static settings, so all three are cleared
    // for the tests that run later in this process.
    XiDbMakeImportImp::RemoveAll();
    XiDbImportImp::SetEditingDefinitionCreator(nullptr);
    XiCvEditingImportDefinitionImp::SetWindowOpener(nullptr);
}

} // namespace
