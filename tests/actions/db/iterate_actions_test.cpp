// The database statements read from definition text, bound and run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test
// answerer.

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
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

// The statements as a project writes them.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        auto lifecycle = [&](const char* name, XiResKeywordId code) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            action->AddProperty(Simple("Database", 3494, kXiKindName), 0);
            action->AddProperty(Simple("Path", 3058, kXiKindExpression), 0);
            action->AddProperty(Simple("Text2", 3310, kXiKindExpression), 0);
            action->AddProperty(Simple("Text3", 3258, kXiKindExpression), 0);
            action->AddProperty(Simple("WorkingCopy", 3988, kXiKindExpression), 0);
            action->AddProperty(Simple("Name", 2011, kXiKindExpression), 0);
            action->AddProperty(Simple("SchemaFlag", 2232, kXiKindExpression), 0);
            action->AddProperty(Simple("StoreFlag", 3474, kXiKindBoolean), 0);
            action->AddProperty(Simple("ErrorsToActions", 2231, kXiKindBoolean), 0);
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
        auto transaction = [&](const char* name, XiResKeywordId code) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            action->AddProperty(Simple("Database", 3024, kXiKindName), 0);
            action->AddProperty(Simple("Unnamed", 3038, kXiKindBoolean), 0);
            action->AddProperty(Simple("TableLevel", 3335, kXiKindBoolean), 0);
            action->AddProperty(Simple("Notify", 3336, kXiKindBoolean), 0);
            action->AddProperty(Simple("Statement", 3378, kXiKindExpression), 0);
            group->AddProperty(XiResProperty(action), 1);
        };
        transaction("BeginTransaction", 3332);
        transaction("EndTransaction", 3333);
        transaction("AbortTransaction", 3334);
        transaction("DatabaseExecute", 3383);
        group->AddProperty(Simple("CloseDatabase", 3130, kXiKindName), 1);
        group->AddProperty(Simple("DeleteDatabase", 3214, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseInsert", 3131, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseInsertKeepingKey", 3967, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseUpdate", 3132, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseDelete", 3133, kXiKindName), 1);
        group->AddProperty(Simple("First", 3215, kXiKindName), 1);
        group->AddProperty(Simple("Last", 3504, kXiKindName), 1);
        group->AddProperty(Simple("Next", 3185, kXiKindName), 1);
        group->AddProperty(Simple("Prev", 3186, kXiKindName), 1);
        group->AddProperty(Simple("ClearTable", 3145, kXiKindName), 1);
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
        group->AddProperty(Simple("DatabaseUnregister", 3648, kXiKindName), 1);
        group->AddProperty(Simple("DatabaseServerMessage", 3816, kXiKindExpression), 1);
        group->AddProperty(Simple("SQLStatementGet", 3697, kXiKindName), 1);
        group->AddProperty(Simple("SortExpressionGet", 2525, kXiKindName), 1);
        group->AddProperty(Simple("TableClearByExpression", 3971, kXiKindExpression), 1);
        auto iterate = Group("RecordsIterate", 3144);
        iterate->SetRepeatable(true);
        iterate->AddProperty(Simple("Table", 3008, kXiKindName), 0);
        iterate->AddProperty(Simple("ViewName", 3350, kXiKindName), 0);
        iterate->AddProperty(Simple("ProgressText", 2125, kXiKindExpression), 0);
        iterate->AddProperty(Simple("ShowProgress", 3329, kXiKindBoolean), 0);
        iterate->AddProperty(Simple("TransactionOption", 3439, kXiKindBoolean), 0);
        iterate->AddProperty(Simple("SuspendChecks", 2136, kXiKindBoolean), 0);
        iterate->AddProperty(Simple("SuspendOption", 3204, kXiKindBoolean), 0);
        auto body = Group("Body", 3294);
        body->AddInclude(XiResProperty(group), 0);
        iterate->AddProperty(XiResProperty(body), 0);
        group->AddProperty(XiResProperty(iterate), 1);
        auto drop = Group("DropRecordsIterate", 3695);
        drop->SetRepeatable(true);
        drop->AddProperty(Simple("Target", 3148, kXiKindName), 0);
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

constexpr const char* kShop =
    "Name(Shop) Version(\"3\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
    " Field{Name(Label) DataType(VarString) Length(40)} Key{Part(Id) Sequential(TRUE)}}"
    " Table{Name(Log) Field{Name(Id) DataType(LongInt)} Key{Part(Id) Sequential(TRUE)}}";
constexpr const char* kOverwrite = "Database already exists.  Do you want to overwrite?";

// Counts what a table tells its clients.
class CountingClient : public XiDbClientImp {
public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { ++inserts; }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override { ++updates; }
    void OnDelete(XiDbTableImp&, const XiDbRowImp&) override { ++deletes; }
    void OnRefresh(XiDbTableImp&, bool) override { ++refreshes; }
    int32_t inserts = 0, updates = 0, deletes = 0, refreshes = 0;
};

// A window interface whose focused field keeps or gives up its edit.
class FocusInterface : public XiCvInterfaceImp {
public:
    bool CanLeaveFocus() override { return letsGo; }
    bool CanLeaveFocusByMove() override { return letsGo; }
    bool letsGo = true;
};

// A table whose storage refuses to close.
class StuckTable : public dbtest::TestTable {
public:
    StuckTable(const XiString& name, XiDbDatabaseImp* database) : TestTable(name.c_str(), database) {}
    bool Close() override { return false; }
};

class DatabaseActionsTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        ClearActionMakers();
        ASSERT_TRUE(XiResActionGroupImp::Register(1030));
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterDatabaseActions());
        SetActionErrors(XiError(actionErrors));
        SetActionNoteErrors(XiError(notes));
        shop = Define(kShop);
        items = Table(shop, "Items");
    }
    void TearDown() override {
        SetActionErrors(XiError());
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        for (int32_t i = 0; i < Root().GetDatabaseCount(); ++i) {
            XiDbDatabase database;
            Root().GetDatabase(database, i);
            if (database->IsOpen())
                (void)database->CloseDiscard(true);
        }
        items.Reset();
        shop.Reset();
        RuntimeTest::TearDown();
    }

    // A file database of the root context from definition text.
    XiDbDatabase Define(const char* text) {
        XiDbDatabase made;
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
        const XiResVariableContext context =
            scope.IsSet() ? scope : XiResVariableContext(application->GetRootContext());
        auto reader = dbtest::ReaderOf(text, StatementSchema(), context, loadErrors);
        XiResAction group;
        MakeGroupAction(group, *reader, context);
        EXPECT_TRUE(group.IsSet());
        if (group.IsSet())
            group->Bind(context);
        return group;
    }
    // The first statement of the group, run into a Boolean result.
    static XiValue RunFirst(const XiResAction& group, const XiResVariableContext& context,
                            int32_t type = kXiTypeBoolean) {
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        EXPECT_TRUE(first.IsSet());
        XiValue result(XiValueType(XiMake<XiValueTypeImp>(type)));
        EXPECT_EQ(first->Execute(context, result), kXiExecuteGoOn);
        return result;
    }
    XiValue Run(const std::string& text, int32_t type = kXiTypeBoolean) {
        return RunFirst(Load(text), XiResVariableContext(application->GetRootContext()), type);
    }
    bool RunTrue(const std::string& text) {
        const XiValue result = Run(text);
        return !result->IsNull() && result.AsBoolean();
    }
    // "code/id" of every message of the group.
    static std::vector<std::string> Codes(const XiHandle<XiErrorGroupImp>& group) {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(group))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        return out;
    }
    // An access row "Item" over the table in a row scope of the root.
    XiDbAccessRow Scope(XiDbTableImp& table, const char* name = "Item") {
        auto row = XiMake<XiDbAccessRowImp>(XiString(name), table);
        Root().PushSingleRowScope(row, XiDbView(), false, XiDbClient());
        return row;
    }
    static void SetValues(const XiDbAccessRow& row, std::vector<const char*> values) {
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
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (int32_t i = 1; i <= count; ++i) {
            const std::string label = "record " + std::to_string(i);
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
        auto table = XiMake<XiDbMemoryTableImp>(XiString("Notes"), work.Get(), false);
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString};
        const char* names[] = {"Id", "Label"};
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))),
                true));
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
        return work->GetName().IsEmpty() ? "Unnamed(TRUE)"
                                         : "Database(" + std::string(work->GetName().c_str()) + ")";
    }

    XiHandle<XiErrorGroupImp> actionErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
    XiDbDatabase shop;
    XiHandle<XiDbTableImp> items;
    XiHandle<XiDbTableImp> keptTable; // outlives the application: views in its scopes follow it
};

// --- Opening, creating, closing ------------------------------------------------------------

// --- The iteration's step to the next record ------------------------------------------------

// Each step of an iteration copies the record read into the statement's row
// and that into its saved row in one walk. Over a run of records (nulls,
// texts of several lengths after longer and shorter ones, numbers), each
// changed by the body before the next step, both rows must end exactly as
// CopyFrom and then WriteBack leave them, with saved rows and without.
TEST_F(DatabaseActionsTest, TheIterationStepLeavesTheRowsAsCopyAndWriteBack) {
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Steps"), work.Get(), false);
    const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeDouble};
    const char* names[] = {"Id", "Label", "Price"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))), true));
    const std::string longText(200, 'w');
    const std::string label40 = "00000017:label-of-record-00000119-abcdef";
    struct Step {
        const char* name;
        const char* values[3]; // null: a null value
    } steps[] = {
        {"plain record", {"1", "first", "0.25"}},
        {"a long text", {"2", longText.c_str(), "-0"}},
        {"a short text after it", {"3", "x", "1e300"}},
        {"nulls", {nullptr, nullptr, nullptr}},
        {"values after nulls", {"5", label40.c_str(), "2.5"}},
        {"an empty text", {"6", "", "0"}},
        {"a text of 16", {"7", "0123456789abcdef", "-1.5"}},
        {"the same again", {"7", "0123456789abcdef", "-1.5"}},
    };
    auto read = XiMake<XiDbRowGroupImp>(*table);
    auto plainSaved = XiMake<XiDbRowGroupImp>(*read);
    auto takenSaved = XiMake<XiDbRowGroupImp>(*read);
    plainSaved->MakeSavedRows();
    takenSaved->MakeSavedRows();
    auto plain = XiMake<XiDbRowGroupImp>(*read);
    auto taken = XiMake<XiDbRowGroupImp>(*read);
    auto expectSame = [](const XiDbRow& got, const XiDbRow& want) {
        ASSERT_TRUE(got.IsSet() && want.IsSet());
        for (int32_t c = 0; c < want->GetColumnCount(); ++c) {
            SCOPED_TRACE(c);
            const XiValueImp& g = *got->ColumnAt(c)->GetValue();
            const XiValueImp& w = *want->ColumnAt(c)->GetValue();
            ASSERT_EQ(g.GetTypeCode(), w.GetTypeCode());
            EXPECT_EQ(g.IsNull(), w.IsNull());
            EXPECT_EQ(g.IsInitialised(), w.IsInitialised());
            if (const char* text = w.GetText()) {
                EXPECT_STREQ(g.GetText(), text);
                EXPECT_EQ(g.LengthOfText(g.GetText()), static_cast<int32_t>(std::strlen(text)));
                EXPECT_EQ(g.GetLength(), w.GetLength());
            } else if (!w.IsNull()) {
                const double a = g.GetStoredNumber();
                const double b = w.GetStoredNumber();
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
                int32_t x = 0, y = 0;
                EXPECT_EQ(g.PeekLongInt(x), w.PeekLongInt(y));
                EXPECT_EQ(x, y);
            }
        }
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const XiDbRow& row = read->AccessRowAt(0)->GetRow();
        for (int c = 0; c < 3; ++c) {
            const XiValue& value = row->ColumnAt(c)->GetValue();
            if (step.values[c])
                (void)value->SetFromData(kXiTypeVarString, step.values[c]);
            else
                value->SetNull(true);
        }
        plainSaved->CopyFrom(*read);
        plainSaved->WriteBack();
        XiCvTakeIterationRows(*takenSaved, *read);
        plain->CopyFrom(*read);
        plain->WriteBack();
        XiCvTakeIterationRows(*taken, *read);
        expectSame(takenSaved->AccessRowAt(0)->GetRow(), plainSaved->AccessRowAt(0)->GetRow());
        expectSame(takenSaved->AccessRowAt(0)->GetSavedRow(), plainSaved->AccessRowAt(0)->GetSavedRow());
        expectSame(taken->AccessRowAt(0)->GetRow(), plain->AccessRowAt(0)->GetRow());
        EXPECT_TRUE(taken->AccessRowAt(0)->GetSavedRow().IsEmpty());
        // The body changes the row; the saved row keeps the record as read.
        for (const XiDbRowGroup& group : {plainSaved, takenSaved, plain, taken})
            (void)group->AccessRowAt(0)->GetRow()->ColumnAt(1)->GetValue()->SetFromData(
                kXiTypeVarString, "changed by the body, longer than most");
        expectSame(takenSaved->AccessRowAt(0)->GetSavedRow(), plainSaved->AccessRowAt(0)->GetSavedRow());
    }
}

TEST_F(DatabaseActionsTest, TheModeDecidesBetweenOpeningAndCreating) {
    struct Case {
        const char* name;
        const char* mode;   // the property text, empty for none
        bool exists;        // a database is stored at the path before
        const char* answer; // to the overwrite question
        bool result;
        bool asked;
    } cases[] = {
        {"default mode creates where none is", "", false, "", true, false},
        {"open only refuses a missing one", "Mode(Open)", false, "", false, false},
        {"create where none is", "Mode(Create)", false, "", true, false},
        {"create over one asks, Overwrite", "Mode(Create)", true, "Overwrite", true, true},
        {"create over one asks, Cancel", "Mode(Create)", true, "Cancel", false, true},
        {"open or create opens one", "Mode(OpenOrCreate)", true, "", true, false},
    };
    int32_t round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "shop" + std::to_string(round++);
        if (c.exists) {
            ASSERT_TRUE(shop->Create(XiString(path.c_str()), XiString(), XiString(), XiString()));
            ASSERT_TRUE(shop->Close(true));
        }
        asked.clear();
        answers = {c.answer};
        EXPECT_EQ(RunTrue("OpenDatabase { Database(Shop) Path(\"" + path + "\") " + c.mode + " }"), c.result);
        EXPECT_EQ(shop->IsOpen(), c.result);
        EXPECT_EQ(asked, c.asked ? std::vector<std::string>{kOverwrite} : std::vector<std::string>{});
        if (c.asked) {
            ASSERT_GE(buttons.size(), 2u);
            EXPECT_EQ(buttons[0], "Cancel");
            EXPECT_EQ(buttons[1], "Overwrite");
        }
        if (shop->IsOpen()) {
            EXPECT_STREQ(shop->GetFileName().c_str(), path.c_str());
            ASSERT_TRUE(shop->Close(true));
        }
    }
    // The refused open's error reached the note receiver (the default target).
    EXPECT_FALSE(Codes(notes).empty());
    EXPECT_TRUE(Codes(actionErrors).empty());
}

TEST_F(DatabaseActionsTest, ModeKeywordsAndDatabaseNamesAreCheckedWhileReading) {
    XiResAction group = Load("OpenDatabase { Database(SHOP) Path(\"p\") Mode(Odd) Color(1) }"
                             " OpenDatabase { Database(Nowhere) Path(\"p\") }"
                             " CloseDatabase(Nowhere)");
    const std::vector<std::string> expected = {"101/602", "101/618", "101/602", "101/602"};
    EXPECT_EQ(Codes(loadErrors), expected);
    XiResAction first, second, third;
    auto* statements = static_cast<XiResActionGroupImp*>(group.Get());
    statements->GetStatement(first, 0);
    statements->GetStatement(second, 1);
    statements->GetStatement(third, 2);
    auto* open = static_cast<XiCvActionOpenDatabaseImp*>(first.Get());
    EXPECT_EQ(open->database.Get(), shop.Get()) << "names ignore case";
    EXPECT_EQ(open->mode, 2) << "an unknown mode keyword keeps the mode";
    EXPECT_TRUE(static_cast<XiCvActionOpenDatabaseImp*>(second.Get())->database.IsNull());
    // Unresolved databases give false on every run, without a message.
    const XiResVariableContext root(application->GetRootContext());
    XiValue result(true);
    EXPECT_EQ(second->Execute(root, result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_EQ(third->Execute(root, result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_TRUE(Codes(notes).empty());
    EXPECT_TRUE(Codes(actionErrors).empty());
    // A Save is not of the Open's kind.
    XiResAction save = Load("SaveDatabase { Database(Shop) }");
    XiResAction saveAction;
    static_cast<XiResActionGroupImp*>(save.Get())->GetStatement(saveAction, 0);
    EXPECT_FALSE(saveAction->IsKindOf(XiCvActionOpenDatabaseImp::StaticTypeId()));
}

TEST_F(DatabaseActionsTest, TheWorkingCopyArgumentHoldsForItsOpenOnly) {
    ASSERT_FALSE(shop->GetRequestedCopyMode());
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"wc\") WorkingCopy(TRUE) }"));
    EXPECT_TRUE(shop->IsCopyMode()) << "this open works on a copy";
    EXPECT_FALSE(shop->GetRequestedCopyMode()) << "the requested flag is back as it was";
    EXPECT_FALSE(shop->GetOpenActionOption() == false) << "the store flag defaults to true";
    EXPECT_FALSE(shop->HasReferenceOption()) << "the schema flag defaults to false";
    ASSERT_TRUE(shop->Close(true));
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"wc\") StoreFlag(FALSE) SchemaFlag(TRUE) }"));
    EXPECT_FALSE(shop->IsCopyMode());
    EXPECT_FALSE(shop->GetOpenActionOption());
    EXPECT_TRUE(shop->HasReferenceOption());
}

TEST_F(DatabaseActionsTest, OpeningAnOpenDatabaseClosesItFirstUnlessTheUserCancels) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"first\") }"));
    // Unchanged: closed without a question, opened on the new path.
    shop->SetChanged(false);
    asked.clear();
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"second\") WorkingCopy(TRUE) }"));
    EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
    EXPECT_STREQ(shop->GetFileName().c_str(), "second");
    // Changed on a working copy: the save question first; Cancel keeps it
    // open where it was.
    shop->SetChanged(true);
    answers = {"Cancel"};
    EXPECT_FALSE(RunTrue("OpenDatabase { Database(Shop) Path(\"third\") }"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Discard"}));
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_STREQ(shop->GetFileName().c_str(), "second");
    // Changed without a working copy: the changes are in the files, so it
    // closes without a question.
    answers = {"Save"};
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"third\") WorkingCopy(FALSE) }"));
    shop->SetChanged(true);
    asked.clear();
    EXPECT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"fourth\") }"));
    EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
    EXPECT_STREQ(shop->GetFileName().c_str(), "fourth");
}

TEST_F(DatabaseActionsTest, CloseAnswersFalseOnlyWhenTheUserCancels) {
    struct Case {
        const char* name;
        bool changed;
        const char* answer;
        bool result;
        bool stillOpen;
    } cases[] = {
        {"unchanged", false, "", true, false},
        {"changed, Save", true, "Save", true, false},
        {"changed, Discard", true, "Discard", true, false},
        {"changed, Cancel", true, "Cancel", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!shop->IsOpen()) {
            ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"shop\") WorkingCopy(TRUE) }"));
        }
        shop->SetChanged(c.changed);
        asked.clear();
        answers = {c.answer};
        EXPECT_EQ(RunTrue("CloseDatabase(Shop)"), c.result);
        EXPECT_EQ(shop->IsOpen(), c.stillOpen);
        EXPECT_EQ(asked.size(), c.changed ? 1u : 0u);
    }
    // Not open: true at once.
    ASSERT_TRUE(shop->CloseDiscard(true));
    EXPECT_TRUE(RunTrue("CloseDatabase(Shop)"));
}

// A database whose engine close fails: the close counts, the failure is
// shown, and DeleteDatabase deletes nothing.
TEST_F(DatabaseActionsTest, AFailedEngineCloseIsShownAndStopsTheDelete) {
    auto stuck = XiMake<XiDbDatabaseImp>(
        XiString("Stuck"), XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject);
    ASSERT_TRUE(stuck->AddTable(XiMake<StuckTable>(XiString("T"), stuck.Get())));
    ASSERT_TRUE(stuck->Open(XiString("stuck"), XiString(), XiString(), XiString()));
    asked.clear();
    EXPECT_TRUE(RunTrue("CloseDatabase(Stuck)"));
    EXPECT_FALSE(stuck->IsOpen());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Failed to close database.");

    ASSERT_TRUE(shop->Create(XiString("kept"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(shop->Close(true));
    ASSERT_TRUE(fileengtest::FileExists("kept.dat"));
    // The same failing close inside DeleteDatabase: false, nothing deleted.
    ASSERT_TRUE(stuck->Open(XiString("kept"), XiString(), XiString(), XiString()));
    EXPECT_FALSE(RunTrue("DeleteDatabase(Stuck)"));
    EXPECT_TRUE(fileengtest::FileExists("kept.dat"));
}

TEST_F(DatabaseActionsTest, DeleteClosesAndDeletesTheStorageAtTheLastPath) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"gone\") WorkingCopy(TRUE) }"));
    ASSERT_TRUE(fileengtest::FileExists("gone.dat"));
    // Cancelled save question: nothing deleted.
    shop->SetChanged(true);
    answers = {"Cancel"};
    EXPECT_FALSE(RunTrue("DeleteDatabase(Shop)"));
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(fileengtest::FileExists("gone.dat"));
    answers = {"Discard"};
    EXPECT_TRUE(RunTrue("DeleteDatabase(Shop)"));
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_FALSE(fileengtest::FileExists("gone.dat"));
    // A database never opened has no path: it closes and answers true.
    XiDbDatabase fresh = Define("Name(Fresh) Version(\"1\")");
    EXPECT_TRUE(RunTrue("DeleteDatabase(Fresh)"));
}

TEST_F(DatabaseActionsTest, VersionGetReadsTheStoredVersionWithoutOpening) {
    ASSERT_TRUE(shop->Create(XiString("versioned"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(shop->Close(true));
    XiValue version = Run("DatabaseVersionGet { Database(Shop) Path(\"versioned\") }", kXiTypeVarString);
    EXPECT_FALSE(version->IsNull());
    EXPECT_STREQ(version.AsString().c_str(), "3");
    EXPECT_FALSE(shop->IsOpen());
    // No database there: null, the engine's error at the action receiver.
    version = Run("DatabaseVersionGet { Database(Shop) Path(\"missing\") }", kXiTypeVarString);
    EXPECT_TRUE(version->IsNull());
    EXPECT_FALSE(Codes(actionErrors).empty());
    // A database that reads no info record (the plain kind): null.
    auto plain = XiMake<XiDbDatabaseImp>(
        XiString("Plain"), XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject);
    EXPECT_TRUE(
        Run("DatabaseVersionGet { Database(Plain) Path(\"versioned\") }", kXiTypeVarString)->IsNull());
    // Without a path: null.
    EXPECT_TRUE(Run("DatabaseVersionGet { Database(Shop) }", kXiTypeVarString)->IsNull());
}

TEST_F(DatabaseActionsTest, SaveWritesTheWorkingCopyBackAndObeysTheSaveSetting) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"saved\") WorkingCopy(TRUE) }"));
    application->SetSaveAllowed(false);
    EXPECT_FALSE(RunTrue("SaveDatabase { Database(Shop) }"));
    application->SetSaveAllowed(true);
    EXPECT_TRUE(RunTrue("SaveDatabase { Database(Shop) }"));
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(RunTrue("SaveDatabase { Database(Shop) Path(\"elsewhere\") }"));
    EXPECT_STREQ(shop->GetFileName().c_str(), "elsewhere");
    EXPECT_TRUE(fileengtest::FileExists("elsewhere.dat"));
}

// --- A stored database that does not open ---------------------------------------------------

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutLittle(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A journal of one whole entry, written by hand from the journal's layout,
// that no open can apply: it would put four bytes of the data file past
// the largest offset a file can have.
std::string UnappliableJournal() {
    std::string entry = "QTJ1";
    entry.push_back(1); // the data file
    entry.push_back(0); // saved bytes
    PutLittle(entry, 0, 2);
    PutLittle(entry, INT64_MAX - 1, 8);
    PutLittle(entry, 4, 4); // bytes that follow
    PutLittle(entry, 7, 4); // generation
    PutLittle(entry, 0, 4); // check value, computed with this field 0
    entry += "QQQQ";
    uint64_t h = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= entry.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, entry.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < entry.size(); ++i)
        h = (h ^ static_cast<uint8_t>(entry[i])) * 0x100000001b3ull;
    const uint32_t check = static_cast<uint32_t>(h ^ (h >> 32));
    for (int b = 0; b < 4; ++b)
        entry[24 + static_cast<size_t>(b)] = static_cast<char>((check >> (8 * b)) & 0xFF);
    return entry;
}

// A set that is there but does not open is refused by every open of the
// statements, in either copy mode, with a message naming the damaged file;
// no byte of it changes and nothing is made beside it: never a new empty
// database in its place, never one completed with empty files.
TEST_F(DatabaseActionsTest, ADamagedDatabaseIsRefusedAndLeftAsItWas) {
    struct Damage {
        const char* name;
        void (*apply)(const std::string& base);
        const char* named; // the extension of the file the message names
        int32_t id;
    };
    const Damage damages[] = {
        {"data file cut short",
         [](const std::string& base) { fs::resize_file(base + ".dat", fs::file_size(base + ".dat") / 3); },
         ".dat", kXiMsgFileNotOpened},
        // Behind the tree's header: a header of another version is a set of
        // an older engine, which the open offers to convert.
        {"index file of garbage",
         [](const std::string& base) {
             std::string bytes = fileengtest::FileContents(base + ".idx");
             bytes.replace(32, std::string::npos, bytes.size() - 32, '\x5a');
             WriteBytes(base + ".idx", bytes);
         },
         ".idx", kXiMsgFileNotOpened},
        {"fill file missing", [](const std::string& base) { fs::remove(base + ".inf"); }, ".inf", kKfs2MsgSetFileMissing},
        {"only the data files left",
         [](const std::string& base) {
             fs::remove(base + ".idx");
             fs::remove(base + ".def");
         },
         ".idx", kKfs2MsgSetFileMissing},
        {"a journal that cannot be applied",
         [](const std::string& base) { WriteBytes(base + ".trl", UnappliableJournal()); }, ".trl", kXiMsgFileNotOpened},
    };
    const char* const statements[] = {
        "OpenDatabase { Database(Shop) Path(\"%s\") }",
        "OpenDatabase { Database(Shop) Path(\"%s\") WorkingCopy(TRUE) }",
        "OpenDatabase { Database(Shop) Path(\"%s\") Mode(Create) }",
        "DatabaseVersionGet { Database(Shop) Path(\"%s\") }",
    };
    int32_t round = 0;
    for (const Damage& damage : damages) {
        for (const char* statement : statements) {
            const std::string base = "damaged" + std::to_string(round++);
            SCOPED_TRACE(std::string(damage.name) + ": " + statement);
            ASSERT_TRUE(shop->Create(XiString(base.c_str()), XiString(), XiString(), XiString()));
            Fill(3);
            ASSERT_TRUE(shop->Close(true));
            damage.apply(base);
            const auto before = fileengtest::FolderBytes();
            notes->Clear();
            actionErrors->Clear();
            asked.clear();
            char text[200];
            std::snprintf(text, sizeof text, statement, base.c_str());
            const XiValue result = Run(text, std::strstr(text, "VersionGet") ? kXiTypeVarString : kXiTypeBoolean);
            EXPECT_TRUE(result->IsNull() || !result.AsBoolean());
            EXPECT_FALSE(shop->IsOpen());
            EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
            std::vector<dbtest::Reported> reported = dbtest::ReportedOf(notes);
            for (const dbtest::Reported& r : dbtest::ReportedOf(actionErrors))
                reported.push_back(r);
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0].code, 210);
            EXPECT_EQ(reported[0].id, damage.id);
            EXPECT_EQ(reported[0].args, base + damage.named);
            EXPECT_EQ(fileengtest::FolderBytes(), before) << "the set stays as it was, nothing beside it";
        }
    }
}

// WorkingCopy(FALSE) holds for the whole of its open, a Save's reopen too:
// a row written after the Save is in the files when the process is killed,
// and no working copy was ever made, although the database asks for one.
TEST_F(DatabaseActionsTest, ASaveKeepsTheOpenOffTheWorkingCopyThroughAKill) {
    shop->SetOpenMode(true);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30);
        const bool ready = RunTrue("OpenDatabase { Database(Shop) Path(\"kept\") WorkingCopy(FALSE) }") &&
                           RunTrue("SaveDatabase { Database(Shop) }");
        XiDbAccessRow item = Scope(*items);
        SetValues(item, {nullptr, "saved before the kill"});
        const bool stored = ready && RunTrue("DatabaseInsert(Item)");
        if (!stored)
            _exit(1);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child's steps failed";
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path()))
        EXPECT_NE(entry.path().filename().string().rfind("Shop0", 0), 0u) << entry.path();
    shop->SetOpenMode(false);
    ASSERT_TRUE(shop->Open(XiString("kept"), XiString(), XiString(), XiString()));
    ASSERT_EQ(RecordCount(*items), 1);
    XiDbAccessRow item = Scope(*items);
    ASSERT_TRUE(RunTrue("First(Item)"));
    EXPECT_EQ(Text(item->GetRow(), 1), "saved before the kill");
}

TEST_F(DatabaseActionsTest, ADestroyedDatabaseLeavesItsActionsWithNothingToDo) {
    XiDbDatabase doomed = Define("Name(Doomed) Version(\"1\")");
    XiResAction group = Load("CloseDatabase(Doomed) EndTransaction { Database(Doomed) }"
                             " DatabaseVersionGet { Database(Doomed) Path(\"x\") }");
    XiResAction close, end, version;
    auto* statements = static_cast<XiResActionGroupImp*>(group.Get());
    statements->GetStatement(close, 0);
    statements->GetStatement(end, 1);
    statements->GetStatement(version, 2);
    XiResAction cloned;
    close->Clone(cloned);
    EXPECT_EQ(doomed->GetWeakRefCount(), 4) << "the clone holds it too";
    Root().RemoveDatabase(doomed.Get());
    doomed.Reset();
    const XiResVariableContext root(application->GetRootContext());
    for (const XiResAction& action : {close, cloned, end}) {
        XiValue result(true);
        EXPECT_EQ(action->Execute(root, result), kXiExecuteGoOn);
        EXPECT_FALSE(result.AsBoolean());
    }
    XiValue text(XiString("x"));
    EXPECT_EQ(version->Execute(root, text), kXiExecuteGoOn);
    EXPECT_TRUE(text->IsNull());
    EXPECT_TRUE(Codes(notes).empty());
    EXPECT_TRUE(Codes(actionErrors).empty());
}

// --- Transactions -------------------------------------------------------------------------

TEST_F(DatabaseActionsTest, NestedLevelsTellTheClientsOnceAtTheOutermostEnd) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"tx\") }"));
    auto client = XiMake<CountingClient>();
    items->AddClient(client, XiDbRow(), XiExpr(), 31);
    XiDbAccessRow item = Scope(*items);
    EXPECT_FALSE(RunTrue("EndTransaction { Database(Shop) }")) << "no level";
    EXPECT_FALSE(RunTrue("AbortTransaction { Database(Shop) }")) << "no level";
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
    EXPECT_EQ(client->inserts, 1);
    EXPECT_EQ(RecordCount(*items), 2);
    items->RemoveClient(client.Get());
}

TEST_F(DatabaseActionsTest, ATableLevelTransactionTellsOnceForTheTable) {
    XiHandle<XiDbTableImp> notes_ = MemoryNotes();
    auto client = XiMake<CountingClient>();
    notes_->AddClient(client, XiDbRow(), XiExpr(), 31);
    XiDbAccessRow note = Scope(*notes_, "Note");
    const std::string name = WorkDatabase();

    ASSERT_TRUE(RunTrue("BeginTransaction { " + name + " TableLevel(TRUE) }"));
    XiResAction insert = Load("DatabaseInsert(Note)");
    for (int32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(RunFirst(insert, XiResVariableContext(application->GetRootContext())).AsBoolean());
    ASSERT_TRUE(RunTrue("EndTransaction { " + name + " }"));
    EXPECT_EQ(client->inserts, 0);
    EXPECT_EQ(client->refreshes, 1) << "one whole-table change for the table";
    EXPECT_EQ(RecordCount(*notes_), 300);

    notes_->RemoveClient(client.Get());
}

TEST_F(DatabaseActionsTest, AbortUndoesTheWritesOfTheLevel) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"abort\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {nullptr, "kept"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    ASSERT_TRUE(RunTrue("BeginTransaction { Database(Shop) }"));
    SetValues(item, {nullptr, "dropped"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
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
    for (XiDbTableImp* table : {items.Get(), notes_.Get()}) {
        SCOPED_TRACE(table->GetName().c_str());
        const std::string rowName = std::string("Row") + table->GetName().c_str();
        XiDbAccessRow row = Scope(*table, rowName.c_str());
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
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetValues(row, {c.given, "x"});
            ASSERT_TRUE(RunTrue(std::string(c.statement) + "(" + rowName + ")"))
                << testing::PrintToString(Codes(actionErrors));
            EXPECT_EQ(Text(row->GetRow(), 0), c.expected);
            EXPECT_EQ(Text(row->GetSavedRow(), 0), c.expected) << "the source row shows the key";
        }
        EXPECT_EQ(RecordCount(*table), 5);
    }
}

TEST_F(DatabaseActionsTest, ARefusedWriteForwardsTheTablesErrorAndClearsIt) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"dup\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {"5", "x"});
    ASSERT_TRUE(RunTrue("DatabaseInsertKeepingKey(Item)"));
    EXPECT_FALSE(RunTrue("DatabaseInsertKeepingKey(Item)")) << "a duplicate key";
    EXPECT_FALSE(Codes(actionErrors).empty());
    EXPECT_EQ(items->GetErrorReceiver()->GetCode(), 0) << "the table's receiver is empty again";
    EXPECT_EQ(RecordCount(*items), 1);
}

TEST_F(DatabaseActionsTest, UpdateAndDeleteNeedTheRecordAsRead) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"upd\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {"7", "first"});
    EXPECT_FALSE(RunTrue("DatabaseUpdate(Item)")) << "no source row";
    EXPECT_FALSE(RunTrue("DatabaseDelete(Item)")) << "no source row";
    item->KeepSavedRow();
    ASSERT_TRUE(RunTrue("DatabaseInsertKeepingKey(Item)"));
    // Two updates in a row: the second starts from the first's record.
    SetValues(item, {"7", "second"});
    ASSERT_TRUE(RunTrue("DatabaseUpdate(Item)")) << testing::PrintToString(Codes(actionErrors));
    EXPECT_EQ(Text(item->GetSavedRow(), 1), "second");
    SetValues(item, {"7", "third"});
    ASSERT_TRUE(RunTrue("DatabaseUpdate(Item)")) << testing::PrintToString(Codes(actionErrors));
    // A null key part in the source row: false, no message, nothing deleted.
    item->GetSavedRow()->ColumnAt(0)->GetValue()->SetNull(true);
    EXPECT_FALSE(RunTrue("DatabaseDelete(Item)"));
    EXPECT_TRUE(Codes(actionErrors).empty());
    EXPECT_EQ(RecordCount(*items), 1);
    item->KeepSavedRow();
    ASSERT_TRUE(RunTrue("DatabaseDelete(Item)"));
    EXPECT_EQ(RecordCount(*items), 0);
    EXPECT_EQ(Text(item->GetRow(), 1), "third") << "the row still shows the deleted record";
}

TEST_F(DatabaseActionsTest, AFieldThatKeepsItsEditStopsTheWriteBeforeAnyTransaction) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"focus\") }"));
    auto window = XiMake<FocusInterface>();
    XiCvContextImp& context = *window->GetContext();
    auto row = XiMake<XiDbAccessRowImp>(XiString("Item"), *items);
    context.PushSingleRowScope(row, XiDbView(), false, XiDbClient());
    SetValues(row, {"3", "x"});
    const XiResVariableContext scope(window->GetContext());
    XiResAction group =
        Load("DatabaseInsertKeepingKey(Item) OpenDatabase { Database(Shop) Path(\"other\") }", scope);
    window->letsGo = false;
    EXPECT_FALSE(RunFirst(group, scope).AsBoolean());
    EXPECT_EQ(Codes(actionErrors), std::vector<std::string>{"106/2138"});
    EXPECT_EQ(RecordCount(*items), 0);
    EXPECT_EQ(shop->GetDeferredLevelCount() + shop->GetEngineLevelCount(), 0);
    XiResAction open;
    static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(open, 1);
    XiValue result(true);
    EXPECT_EQ(open->Execute(scope, result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean()) << "the open gives up too";
    EXPECT_STREQ(shop->GetFileName().c_str(), "focus");
    window->letsGo = true;
    EXPECT_TRUE(RunFirst(group, scope).AsBoolean());
    EXPECT_EQ(RecordCount(*items), 1);
}

TEST_F(DatabaseActionsTest, AClonedWriterWritesOnlyOnceBound) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"clone\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {nullptr, "x"});
    XiResAction group = Load("DatabaseInsert(Item) DatabaseInsert(Nobody)");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    XiResAction insert, cloned;
    static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(insert, 0);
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
    listInsert.row.Set(XiString("item"), XiError());
    listInsert.Bind(root);
    EXPECT_EQ(listInsert.Execute(root, result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean());
    EXPECT_EQ(RecordCount(*items), 2);
}

// --- Navigation and clearing ----------------------------------------------------------

// The file table with three records under a view whose rows are a scope of
// the root; lists refreshed are counted.
class NavigationTest : public DatabaseActionsTest {
protected:
    void SetUp() override {
        DatabaseActionsTest::SetUp();
        ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"nav\") }"));
        view = XiMake<XiDbViewImp>(*items);
        view->Bind(XiResScope(application->GetRootContext()));
        Root().PushRowScope(view->GetRowGroup(), view, XiDbClient(), XiError(), XiResAction());
        XiCvContextHooks hooks = GetContextHooks();
        hooks.refreshListsOfTable = [](XiCvContextImp&, const XiString&) { ++Refreshed(); };
        savedHooks = SetContextHooks(hooks);
        Refreshed() = 0;
    }
    void TearDown() override {
        SetContextHooks(savedHooks);
        view.Reset();
        DatabaseActionsTest::TearDown();
    }
    std::string Shown() { return Text(view->GetRowGroup()->GetFirstRow(), 1); }
    static int32_t& Refreshed() {
        static int32_t count = 0;
        return count;
    }
    XiDbView view;
    XiCvContextHooks savedHooks;
};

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

TEST_F(NavigationTest, FirstOnAnEmptyViewBlanksTheRowAndRefreshesItsLists) {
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
    XiResAction missing = Load("First(Nobody)");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    EXPECT_FALSE(RunFirst(missing, XiResVariableContext(application->GetRootContext())).AsBoolean());

    auto window = XiMake<FocusInterface>();
    const XiResVariableContext scope(window->GetContext());
    XiResAction first = Load("First(Items)", scope);
    window->letsGo = false;
    EXPECT_FALSE(RunFirst(first, scope).AsBoolean());
    EXPECT_EQ(Refreshed(), 0) << "no move";
    window->letsGo = true;
    EXPECT_TRUE(RunFirst(first, scope).AsBoolean());
    EXPECT_EQ(Shown(), "record 1");
}

TEST_F(NavigationTest, ClearTableDeletesEveryRecordOfTheNamedTable) {
    Fill(3);
    XiResAction clear = Load("ClearTable(Items) ClearTable(Nowhere)");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/602"});
    XiResAction first;
    static_cast<XiResActionGroupImp*>(clear.Get())->GetStatement(first, 0);
    XiValue result(true);
    EXPECT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean()) << "no result is stored";
    EXPECT_EQ(RecordCount(*items), 0);
}

TEST_F(DatabaseActionsTest, SystemTablesRefuseTheRecordStatements) {
    const XiCvContextHooks saved = GetContextHooks();
    RegisterSystemTables();
    Root().CreateSystemDatabase();
    XiHandle<XiDbTableImp> schemas;
    Root().FindTable(schemas, XiString("QNSystem.DatabaseSchemas"), nullptr);
    ASSERT_TRUE(schemas.IsSet());
    XiDbRange filling;
    schemas->CreateRange(filling, XiMake<XiDbRangeArgumentsImp>());
    filling.Reset();
    const int32_t stored = RecordCount(*schemas);
    ASSERT_GT(stored, 0);
    XiDbAccessRow item = Scope(*schemas);
    SetValues(item, {"Other", "0", "x", "0", "", "FALSE", "FALSE", "FALSE"});
    EXPECT_FALSE(RunTrue("DatabaseInsert(Item)"));
    std::vector<std::string> reported = Codes(actionErrors);
    const std::vector<std::string> noted = Codes(notes);
    reported.insert(reported.end(), noted.begin(), noted.end());
    EXPECT_NE(std::find(reported.begin(), reported.end(), "214/2145"), reported.end());
    XiResAction clear = Load("ClearTable(QNSystem.DatabaseSchemas)");
    XiResAction first;
    static_cast<XiResActionGroupImp*>(clear.Get())->GetStatement(first, 0);
    ASSERT_TRUE(first.IsSet());
    schemas->GetErrorReceiver()->Clear();
    EXPECT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), XiValue()), kXiExecuteGoOn);
    EXPECT_EQ(schemas->GetErrorReceiver()->GetCode(), 214);
    EXPECT_EQ(RecordCount(*schemas), stored);
    SetContextHooks(saved);
}

// --- Databases, views and tables as a whole ---------------------------------------------

TEST_F(DatabaseActionsTest, ResolveMapsTheKindTextExactly) {
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    auto project =
        XiMake<runtimetest::SchemaProject>("main.qnp", XiError(errors), fileengtest::FileDatabaseSchema());
    project->schemas["Late"] =
        "Name(Late) Version(\"1\") Table{Name(Rows) Field{Name(Id) DataType(LongInt)} Key{Part(Id)}}";
    application->SetMainProject(project);
    auto definition = Group("DatabaseDefinition", -1);
    definition->AddProperty(Simple("Name", 3057, kXiKindName), 0);
    definition->AddProperty(Simple("ConversionSource", 3058, kXiKindString), 0);
    definition->AddProperty(Keywords("Engine", 3222, {{"KFS2", 3628}, {"Unresolved", 3849}}), 0);
    definition->AddProperty(Simple("LookupName", 3431, kXiKindName), 0);
    Root().AddDatabaseDefinition(
        *dbtest::ReaderOf("Name(Late) LookupName(Late) Engine(Unresolved) ConversionSource(\"late\")",
                          definition, definitions, errors));
    ASSERT_TRUE(FindDatabaseOf(application->GetRootContext().Get(), XiString("Late"))->IsUnresolved());

    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("Quorvantel1")), 9);
    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("Network")), 5);
    EXPECT_EQ(XiCvActionDatabaseResolveImp::EngineOf(XiString("IMS")), 4);
    struct Case {
        const char* kind;
        bool result;
        bool unknownKind; // 106/3155 at the note receiver
    } cases[] = {
        {"quorvantel", false, true},
        {"Watcom", false, false}, // no engine of code 3: the placeholder stays
        {"Quorvantel", true, false},
        {"Quorvantel", false, false}, // no placeholder any more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        notes = XiMake<XiErrorGroupImp>(0);
        SetActionNoteErrors(XiError(notes));
        EXPECT_EQ(RunTrue(std::string("DatabaseResolve { Database(Late) Kind(\"") + c.kind + "\") }"),
                  c.result);
        const std::vector<std::string> got = Codes(notes);
        EXPECT_EQ(std::count(got.begin(), got.end(), "106/3155"), c.unknownKind ? 1 : 0);
    }
    XiDbDatabaseImp* late = FindDatabaseOf(application->GetRootContext().Get(), XiString("Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetDatabaseType(), kXiDbTypeFile);
    if (late->IsOpen())
        (void)late->Close(true);
}

TEST_F(DatabaseActionsTest, WriteProtectionServerMessageAndUnregister) {
    XiResAction missing = Load("DatabaseWriteProtect { Database(Nowhere) Protect(TRUE) }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2097"});
    Run("DatabaseWriteProtect { Database(Shop) Protect(TRUE) }");
    EXPECT_TRUE(shop->IsWriteProtected());
    Run("DatabaseWriteProtect { Database(Shop) Protect(FALSE) }");
    EXPECT_FALSE(shop->IsWriteProtected());
    // The default database answers an empty text; without one the result is null.
    XiValue reply = Run("DatabaseServerMessage(\"status\")", kXiTypeVarString);
    XiDbDatabase defaultDatabase;
    application->GetDefaultDatabase(defaultDatabase);
    if (defaultDatabase.IsSet()) {
        EXPECT_FALSE(reply->IsNull());
        EXPECT_STREQ(reply.AsString().c_str(), "");
    } else {
        EXPECT_TRUE(reply->IsNull());
    }
    // A database that is not open unregisters at once.
    EXPECT_TRUE(RunTrue("DatabaseUnregister(Shop)"));
}

// The windows hear of a protection only when it changes: the same state
// again refreshes none of them.
int protectionAnnouncements = 0;
TEST_F(DatabaseActionsTest, WriteProtectionIsAnnouncedOnlyWhenItChanges) {
    XiCvServiceHooks counting = GetServiceHooks();
    counting.announceDatabaseState = [] { ++protectionAnnouncements; };
    const XiCvServiceHooks previous = SetServiceHooks(counting);
    protectionAnnouncements = 0;
    const struct {
        const char* protect;
        int announcements;
    } kSteps[] = {{"TRUE", 1}, {"TRUE", 1}, {"FALSE", 2}, {"FALSE", 2}, {"TRUE", 3}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.protect);
        Run(std::string("DatabaseWriteProtect { Database(Shop) Protect(") + step.protect + ") }");
        EXPECT_EQ(protectionAnnouncements, step.announcements);
    }
    (void)SetServiceHooks(previous);
    Run("DatabaseWriteProtect { Database(Shop) Protect(FALSE) }");
}

TEST_F(DatabaseActionsTest, SortTextNamesEveryOrderColumn) {
    keptTable = runtimetest::MemoryTable("Other", {"y"});
    XiDbTableImp* other = keptTable.Get();
    XiDbRowGroup group = runtimetest::GroupOf("a", *items);
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("b"), *other), XiError(errors)));
    auto view = XiMake<XiDbViewImp>(group);
    EXPECT_STREQ(XiCvActionSortExpressionGetImp::SortTextOf(*view).c_str(), "") << "no order";
    auto order = XiMake<XiDbSortOrderImp>();
    ASSERT_TRUE(order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), false)));
    ASSERT_TRUE(order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(1, 0), true)));
    view->SortOrderRef() = order;
    EXPECT_STREQ(XiCvActionSortExpressionGetImp::SortTextOf(*view).c_str(), "a.Label,b.y DESC");
    // Through the statement, with the view as a scope of the root.
    Root().AddViewScope(view);
    EXPECT_STREQ(Run("SortExpressionGet(a)", kXiTypeVarString).AsString().c_str(), "a.Label,b.y DESC");
    XiResAction unknown = Load("SortExpressionGet(Nothing) SQLStatementGet(a)");
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/3100", "101/3101"}))
        << "no such view; a view over a file table has no SELECT";
}

TEST_F(DatabaseActionsTest, TablesAreClearedAndFilteredByName) {
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"clear\") }"));
    XiDbAccessRow item = Scope(*items);
    SetValues(item, {nullptr, "x"});
    ASSERT_TRUE(RunTrue("DatabaseInsert(Item)"));
    Run("TableClearByExpression(\"Shop.Nowhere\")");
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/2007"});
    EXPECT_EQ(RecordCount(*items), 1);
    Run("TableClearByExpression(\"Shop.Items\")");
    EXPECT_EQ(RecordCount(*items), 0);

    Run("GlobalFilterApply { Table(Shop.Items) Filter(Items.Id > 3) }");
    EXPECT_TRUE(items->GetRestriction().IsSet());
    Run("GlobalFilterApply { Table(Shop.Items) }");
    EXPECT_TRUE(items->GetRestriction().IsEmpty()) << "without a filter the global filter goes";
    EXPECT_TRUE(Codes(loadErrors).empty()) << testing::PrintToString(Codes(loadErrors));
}

// --- Iterating -----------------------------------------------------------------------------

// A statement of the tests' own inside an iteration's body: notes the label
// of the current "Items" row and whether the table checks references,
// writes a record into "Log", and answers the status asked for at the item
// asked for.
struct ProbeRecord {
    std::vector<std::string> labels;
    std::vector<bool> checks;
    int32_t stopAt = 0;
    ExecuteStatus stopStatus = kXiExecuteGoOn;
    XiDbTableImp* log = nullptr;
    bool scribble = false;   // the body overwrites the key and label it read
    std::string deleteLabel; // the body deletes the record of this label
    // The exact state of every value of the row and of its saved row, one
    // entry per body run; when set, the body then overwrites every value.
    std::vector<std::string>* states = nullptr;
};

// What a value holds, down to the bytes that a null text keeps.
std::string StateOf(const XiValueImp& value) {
    std::string out = std::to_string(value.GetTypeCode()) + (value.IsNull() ? " null" : " set") +
                      (value.IsInitialised() ? "" : " uninitialised") + " length " +
                      std::to_string(value.GetLength()) + ": ";
    const int32_t code = value.GetTypeCode();
    if (const char* text = value.GetText()) {
        out += "\"" + std::string(text) + "\" measured " + std::to_string(value.LengthOfText(text));
    } else if (code == kXiTypeLongInt || code == kXiTypeDouble || code == kXiTypeNumeric) {
        const double stored = value.GetStoredNumber();
        uint64_t bits = 0;
        std::memcpy(&bits, &stored, sizeof bits);
        out += std::to_string(code == kXiTypeLongInt ? bits & 0xFFFFFFFFu : bits);
    } else if (!value.IsNull()) {
        XiString text;
        const_cast<XiValueImp&>(value).ToString(text);
        out += text.c_str();
    }
    return out;
}

std::string StatesOf(const XiDbRowImp& row) {
    std::string out;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        out += StateOf(*row.ColumnAt(i)->GetValue()) + "; ";
    return out;
}
ProbeRecord& Probe() {
    static ProbeRecord record;
    return record;
}

class ProbeAction : public XiResActionImp {
    XI_TYPE_KIND(ProbeAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue&) override {
        XiDbAccessRow row;
        for (XiCvContextImp* at = FindContextOf(context.Get()); at && row.IsEmpty();
             at = FindContextAbove(at))
            at->FindAccessRow(row, XiString("Items"));
        ProbeRecord& probe = Probe();
        XiString text;
        if (row.IsSet())
            row->GetRow()->ColumnAt(1)->GetValue()->ToString(text);
        probe.labels.emplace_back(text.c_str());
        probe.checks.push_back(row.IsSet() && row->GetTable()->ChecksReferences());
        if (probe.states && row.IsSet()) {
            const XiDbRow& saved = row->GetSavedRow();
            probe.states->push_back("row " + StatesOf(*row->GetRow()) + "saved " +
                                    (saved.IsSet() ? StatesOf(*saved) : "none"));
            // A text longer than any read, and numbers where the next
            // record may have nulls.
            const std::string overwrite(90, 'o');
            for (int32_t i = 0; i < row->GetRow()->GetColumnCount(); ++i) {
                XiValueImp& value = *row->GetRow()->ColumnAt(i)->GetValue();
                (void)value.AssignFrom(XiValue(value.GetText() ? overwrite.c_str() : "3"));
            }
        }
        if (probe.scribble && row.IsSet()) {
            const int32_t key = 1;
            (void)row->GetRow()->ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &key);
            (void)row->GetRow()->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, "scribbled");
        }
        if (row.IsSet() && !probe.deleteLabel.empty() && probe.deleteLabel == text.c_str()) {
            EXPECT_TRUE(row->GetTable()->DeleteRecord(*row->GetRow(), XiHandleBase()));
        }
        if (probe.log) {
            XiDbRow entry = dbtest::RowOf(*probe.log, {nullptr});
            EXPECT_TRUE(probe.log->InsertRecord(*entry, false));
        }
        return static_cast<int32_t>(probe.labels.size()) == probe.stopAt ? probe.stopStatus : kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<ProbeAction>(); }
};

// A progress window that records what it shows and may be cancelled.
class TestProgress : public XiDbProgressBarImp {
public:
    bool IsCancelled() override { return cancel; }
    int32_t GetRange() override { return range; }
    void SetPosition(int32_t position) override { positions.push_back(position); }
    void SetStep(int32_t) override {}
    void SetRange(int32_t steps) override { range = steps; }
    void SetTitle(const XiString& text) override { line1 = text.c_str(); }
    void SetMessage(const XiString& text) override { line2 = text.c_str(); }
    void SetCaption(const XiString& text) override { captions.emplace_back(text.c_str()); }
    static XiHandle<TestProgress>& Last() {
        static XiHandle<TestProgress> last;
        return last;
    }
    static bool& CancelNext() {
        static bool cancel = false;
        return cancel;
    }
    bool cancel = false;
    int32_t range = 0;
    std::vector<int32_t> positions;
    std::string line1, line2;
    std::vector<std::string> captions;
};

class IterateTest : public DatabaseActionsTest {
protected:
    void SetUp() override {
        DatabaseActionsTest::SetUp();
        ASSERT_TRUE(RegisterAction(9901, [](XiResourceImp&, const XiResVariableContext&) -> XiResActionImp* {
            return new ProbeAction;
        }));
        Probe() = ProbeRecord();
        ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"iterate\") }"));
        log = Table(shop, "Log");
        Probe().log = log.Get();
        XiCvServiceHooks hooks = GetServiceHooks();
        hooks.makeProgressBar = [](XiHandleBase& out, const XiString& title) {
            auto made = XiMake<TestProgress>();
            made->captions.emplace_back(title.c_str());
            made->cancel = TestProgress::CancelNext();
            TestProgress::Last() = made;
            out = made;
        };
        savedServices = SetServiceHooks(hooks);
        TestProgress::CancelNext() = false;
    }
    void TearDown() override {
        SetServiceHooks(savedServices);
        TestProgress::Last().Reset();
        Probe() = ProbeRecord();
        log.Reset();
        DatabaseActionsTest::TearDown();
    }
    // Runs the first statement into a result that starts as the sentinel.
    ExecuteStatus RunIterate(const std::string& text, XiValue& result) {
        XiResAction group = Load(text);
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        return first->Execute(XiResVariableContext(application->GetRootContext()), result);
    }

    XiHandle<XiDbTableImp> log;
    XiCvServiceHooks savedServices;
};

// The body's status ends the loop and decides whether its level is kept;
// levels that log row by row (TransactionOption) and table by table alike.
TEST_F(IterateTest, TheBodysStatusEndsTheLoopAndDecidesTheLevel) {
    Fill(3);
    struct Case {
        const char* name;
        int32_t stopAt;
        ExecuteStatus stop;
        ExecuteStatus returned;
        bool resultStored; // else the result keeps its first value
        int32_t items;     // the body ran this often
        int32_t logged;    // what its writes left in "Log"
    } cases[] = {
        {"to the end", 0, kXiExecuteGoOn, kXiExecuteGoOn, true, 3, 3},
        {"break", 2, kXiExecuteBreak, kXiExecuteGoOn, false, 2, 2},
        {"abort", 2, kXiExecuteAbort, kXiExecuteAbort, false, 2, 0},
        {"return", 2, kXiExecuteReturn, kXiExecuteReturn, false, 2, 2},
        {"continue goes on", 1, kXiExecuteContinue, kXiExecuteGoOn, true, 3, 3},
    };
    // Per-row and table-level transactions alike: an abort keeps nothing.
    for (const char* option : {" TransactionOption(TRUE)", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + option);
            ASSERT_TRUE(log->DeleteAll() || log->GetRecordCount() == 0);
            Probe().labels.clear();
            Probe().stopAt = c.stopAt;
            Probe().stopStatus = c.stop;
            XiValue result(XiString("untouched"));
            EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(FALSE)") +
                                     option + " Body { Probe(x) } }",
                                 result),
                      c.returned);
            EXPECT_EQ(static_cast<int32_t>(Probe().labels.size()), c.items);
            EXPECT_EQ(result.AsString() == "untouched", !c.resultStored);
            if (c.resultStored) {
                EXPECT_TRUE(result.AsBoolean());
            }
            EXPECT_EQ(RecordCount(*log), c.logged) << "committed or aborted with the loop";
            EXPECT_EQ(shop->GetDeferredLevelCount() + shop->GetEngineLevelCount(), 0)
                << "the level is closed";
        }
    }
    EXPECT_EQ(Probe().labels[0], "record 1");
}

// The body's row is its own: a body that overwrites the key and the label
// it was given neither moves the walk nor reaches the next record, whether
// the walk reads straight through or through the view's record list.
TEST_F(IterateTest, ABodyChangingItsRowLeavesTheWalkAlone) {
    Fill(4);
    Probe().scribble = true;
    const std::vector<std::string> expected = {"record 1", "record 2", "record 3", "record 4"};
    for (const char* progress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(std::string("ShowProgress ") + progress);
        Probe().labels.clear();
        XiValue result(false);
        EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(") + progress +
                                 ") Body { Probe(x) } }",
                             result),
                  kXiExecuteGoOn);
        EXPECT_TRUE(result.AsBoolean());
        EXPECT_EQ(Probe().labels, expected);
    }
    EXPECT_EQ(RecordCount(*items), 4);
}

// A body deleting the record it was given: the walk goes on with the next
// record, and after the last one it ends, whether the walk reads straight
// through or finds its record again at every step (with a progress window).
TEST_F(IterateTest, ABodyDeletingItsRecordMovesTheWalkOnOnce) {
    const std::vector<std::string> all = {"record 1", "record 2", "record 3", "record 4"};
    for (const char* progress : {"FALSE", "TRUE"}) {
        for (const char* deleted : {"record 2", "record 4"}) {
            SCOPED_TRACE(std::string("ShowProgress ") + progress + ", deleting " + deleted);
            ASSERT_TRUE(items->DeleteAll() || items->GetRecordCount() == 0);
            Fill(4);
            Probe().labels.clear();
            Probe().deleteLabel = deleted;
            Probe().log = nullptr; // the body writes nothing else
            XiValue result(false);
            EXPECT_EQ(RunIterate(std::string("RecordsIterate { Table(Shop.Items) ShowProgress(") + progress +
                                     ") Body { Probe(x) } }",
                                 result),
                      kXiExecuteGoOn);
            EXPECT_TRUE(result.AsBoolean());
            EXPECT_EQ(Probe().labels, all);
            EXPECT_EQ(RecordCount(*items), 3);
        }
    }
}

// A walk that reads straight through its table puts each record into the
// body's row, whose saved row then takes it; a walk with a progress window
// reads into the view's group and copies from there. Over records of every
// field kind (nulls, empty, short and long texts, the ends of each number
// type), with a body that overwrites every value it was given, both leave
// the body's row and its saved row in the same state at every step.
TEST_F(IterateTest, AStraightWalkLeavesTheRowsAsTheWalkThroughTheViewsGroup) {
    XiDbDatabase kinds =
        Define("Name(Kinds) Version(\"1\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
               " Field{Name(Label) DataType(VarString) Length(120) AllowNull(true)}"
               " Field{Name(Code) DataType(String) Length(10) AllowNull(true)}"
               " Field{Name(Small) DataType(ShortInt) AllowNull(true)}"
               " Field{Name(Count) DataType(LongInt) AllowNull(true)}"
               " Field{Name(Ratio) DataType(Float) AllowNull(true)}"
               " Field{Name(Price) DataType(Double) AllowNull(true)}"
               " Field{Name(Amount) DataType(Numeric) Length(10) Precision(2) AllowNull(true)}"
               " Field{Name(Flag) DataType(Boolean) AllowNull(true)}"
               " Field{Name(Day) DataType(Date) AllowNull(true)}"
               " Field{Name(At) DataType(DateTime) AllowNull(true)}"
               " Field{Name(Clock) DataType(Time) AllowNull(true)} Key{Part(Id)}}");
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Kinds) Path(\"kinds\") }"));
    XiHandle<XiDbTableImp> table = Table(kinds, "Items");
    ASSERT_TRUE(table.IsSet());
    const std::string long100(100, 'L');
    const std::string text16 = "0123456789abcdef", text33 = "00000017:label-of-record-00000119";
    const std::string text64(64, 's'), text65(65, 't');
    const std::vector<std::vector<const char*>> records = {
        {"1", "first", "abc", "-7", "42", "1.5", "0.25", "12.34", "TRUE", "2024-02-29", "2024-02-29 13:05:09",
         "13:05:09"},
        {"2", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         nullptr},
        {"3", long100.c_str(), "", "-32767", "2147483647", "-0.5", "-1e300", "-0.5", "FALSE", "1999-12-31",
         "1999-12-31 23:59:59", "00:00:00"},
        {"4", "", "0123456789", "32767", "-2147483647", "0", "-0", "99999999.99", nullptr, nullptr, nullptr,
         nullptr},
        {"5", text16.c_str(), "x", "0", "0", "3.25", "1e300", "0", "TRUE", "2000-01-01",
         "2000-01-01 00:00:00", "12:00:00"},
        {"6", text33.c_str(), nullptr, "1", "-1", nullptr, "0.1", nullptr, "FALSE", nullptr, nullptr,
         nullptr},
        {"7", text64.c_str(), "abcdefghij", nullptr, "7", "2", "2", "0.01", nullptr, "2024-01-31", nullptr,
         nullptr},
        {"8", text65.c_str(), "y", "5", nullptr, "-2", "-2", "-0.01", "TRUE", nullptr, nullptr, "23:59:59"},
        {"9", "last", "z", "9", "9", "9", "9", "9", "FALSE", "2024-12-31", "2024-12-31 12:30:00", "01:02:03"},
    };
    ASSERT_TRUE(kinds->BeginTransaction(false));
    for (const std::vector<const char*>& record : records) {
        XiDbRow row = dbtest::RowOf(*table, record);
        // Dates and times of day come as date-time values.
        for (int32_t column : {9, 10}) {
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            const char* text = record[static_cast<size_t>(column)];
            if (!text ||
                std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 3)
                continue;
            ASSERT_TRUE(row->ColumnAt(column)->GetValue()->AssignFrom(XiValue(
                XiHandle<XiDateTimeImp>(new XiDateTimeImp(year, month, day, hour, minute, second, 0)))));
        }
        ASSERT_TRUE(table->InsertRecord(*row, false));
    }
    ASSERT_TRUE(kinds->EndTransaction(true));

    Probe().log = nullptr;
    std::vector<std::string> straight, general;
    for (const char* progress : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(std::string("ShowProgress ") + progress);
        std::vector<std::string>& states = progress[0] == 'F' ? straight : general;
        Probe().states = &states;
        XiResAction group = Load(std::string("RecordsIterate { Table(Kinds.Items) ShowProgress(") + progress +
                                 ") Body { Probe(x) } }");
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        XiValue result(false);
        ASSERT_EQ(first->Execute(XiResVariableContext(application->GetRootContext()), result),
                  kXiExecuteGoOn);
        EXPECT_TRUE(result.AsBoolean());
        ASSERT_EQ(states.size(), records.size());
        // Only the walk without a window steps without looking at its key.
        auto* iterate = static_cast<XiCvActionRecordsIterateImp*>(first.Get());
        EXPECT_EQ(iterate->view->StepsIgnoreKey(), progress[0] == 'F');
    }
    Probe().states = nullptr;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i][0]);
        EXPECT_EQ(straight[i], general[i]);
        EXPECT_EQ(straight[i].find("saved none"), std::string::npos) << "the rows have saved rows";
    }
    EXPECT_NE(straight[0].find("\"first\""), std::string::npos);
    EXPECT_NE(straight[2].find(long100), std::string::npos);
    EXPECT_NE(straight[0].find("2024"), std::string::npos) << "the dates were read";
}

TEST_F(IterateTest, TheSuspendOptionReachesTheViewMadeBeforeIt) {
    struct Case {
        const char* text;
        bool option;
    } cases[] = {
        {"RecordsIterate { Table(Shop.Items) SuspendOption(TRUE) }", true},
        {"RecordsIterate { Table(Shop.Items) }", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiResAction group = Load(c.text), action;
        ASSERT_TRUE(group.IsSet());
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(action, 0);
        auto* iterate = dynamic_cast<XiCvActionRecordsIterateImp*>(action.Get());
        ASSERT_NE(iterate, nullptr);
        ASSERT_TRUE(iterate->view.IsSet());
        EXPECT_EQ(iterate->view->GetSuspendOption(), c.option);
    }
}

TEST_F(IterateTest, AnEmptyViewGivesTrueAndTheChecksAreOnAfterwards) {
    items->SetCheckReferences(false);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) Body { Probe(x) } }"));
    EXPECT_TRUE(Probe().labels.empty());
    EXPECT_TRUE(items->ChecksReferences());
    EXPECT_EQ(shop->GetDeferredLevelCount() + shop->GetEngineLevelCount(), 0);
    Fill(2);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) SuspendChecks(TRUE) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().checks, (std::vector<bool>{false, false})) << "off while the body runs";
    EXPECT_TRUE(items->ChecksReferences());
    // Without a body nothing runs and the answer is false.
    EXPECT_FALSE(RunTrue("RecordsIterate { Table(Shop.Items) }"));
}

TEST_F(IterateTest, TheProgressWindowShowsTheRunAndItsCancelAborts) {
    Fill(3);
    EXPECT_TRUE(RunTrue("RecordsIterate { Table(Shop.Items) ProgressText(\"Counting\") Body { Probe(x) } }"));
    ASSERT_TRUE(TestProgress::Last().IsSet());
    EXPECT_EQ(TestProgress::Last()->range, 3);
    EXPECT_EQ(TestProgress::Last()->positions, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(TestProgress::Last()->line2, "Items");
    EXPECT_EQ(TestProgress::Last()->captions, std::vector<std::string>{"Counting"})
        << "a literal is shown once";

    Probe().labels.clear();
    TestProgress::CancelNext() = true;
    EXPECT_FALSE(RunTrue("RecordsIterate { Table(Shop.Items) TransactionOption(TRUE) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels.size(), 1u) << "the loop stops after the current item";
    EXPECT_EQ(RecordCount(*log), 3) << "the cancelled run's write is undone";
}

// A cancelled or aborted run takes its body's writes back, whether its
// level logs row by row or table by table, on a file table and on a memory
// table of the same database; a run to the end keeps them.
TEST_F(IterateTest, ACancelledOrAbortedRunTakesItsWritesBackOnEveryTableKind) {
    Fill(3);
    XiDbTable memo(new XiDbMemoryTableImp(XiString("Memo"), shop.Get(), false));
    XiDbField id(new XiDbFieldImp(XiString("Id"), XiSharedValueType(kXiTypeLongInt)));
    ASSERT_TRUE(memo->AddField(id, true));
    XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
    key->SetSequential(true);
    key->AddField(XiDbIndexField(new XiDbIndexFieldImp(id, false)));
    ASSERT_TRUE(memo->AddKey(key));
    ASSERT_TRUE(shop->AddTable(memo));
    enum Ending { kCancel, kAbort, kToTheEnd };
    struct Case {
        const char* name;
        XiDbTableImp* target;
        const char* option;
        Ending ending;
        int32_t added; // records the run leaves in the target
    } cases[] = {
        {"file table, table-level, cancelled", log.Get(), "", kCancel, 0},
        {"file table, row by row, cancelled", log.Get(), " TransactionOption(TRUE)", kCancel, 0},
        {"memory table, table-level, cancelled", memo.Get(), "", kCancel, 0},
        {"memory table, row by row, cancelled", memo.Get(), " TransactionOption(TRUE)", kCancel, 0},
        {"memory table, table-level, aborted", memo.Get(), "", kAbort, 0},
        {"memory table, row by row, aborted", memo.Get(), " TransactionOption(TRUE)", kAbort, 0},
        {"memory table, table-level, to the end", memo.Get(), "", kToTheEnd, 3},
        {"file table, table-level, to the end", log.Get(), "", kToTheEnd, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t before = RecordCount(*c.target);
        Probe() = ProbeRecord();
        Probe().log = c.target;
        if (c.ending == kAbort) {
            Probe().stopAt = 2;
            Probe().stopStatus = kXiExecuteAbort;
        }
        TestProgress::CancelNext() = c.ending == kCancel;
        XiValue result(XiString("untouched"));
        (void)RunIterate(
            std::string("RecordsIterate { Table(Shop.Items)") + c.option + " Body { Probe(x) } }", result);
        EXPECT_EQ(RecordCount(*c.target), before + c.added);
        EXPECT_EQ(shop->GetDeferredLevelCount() + shop->GetEngineLevelCount(), 0) << "the level is closed";
    }
    TestProgress::CancelNext() = false;
}

TEST_F(IterateTest, SourcesAreCheckedWhileReadingAndANamedViewIsFoundAtBind) {
    Load("RecordsIterate { Table(Shop.Items) ViewName(Other) Body { Probe(x) } }"
         " RecordsIterate { Table(Shop.Nowhere) Body { Probe(x) } }");
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/3104", "101/602"}));
    Fill(2);
    auto view = XiMake<XiDbViewImp>(*items);
    view->Bind(XiResScope(application->GetRootContext()));
    Root().AddViewScope(view);
    loadErrors = XiMake<XiErrorGroupImp>(0);
    EXPECT_TRUE(RunTrue("RecordsIterate { ViewName(items) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels, (std::vector<std::string>{"record 1", "record 2"}));
    Load("RecordsIterate { ViewName(Missing) Body { Probe(x) } }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
}

TEST_F(IterateTest, DroppedRecordsReachTheTargetRowOfTheirTable) {
    Fill(2);
    Scope(*items, "Items");
    // No drop under way: nothing runs, the note says so, the sequence is empty.
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/3098"});
    EXPECT_TRUE(Probe().labels.empty());

    auto dropped = XiMake<XiDbViewImp>(*items);
    dropped->Bind(XiResScope(application->GetRootContext()));
    SetDropUnderWay(items, dropped);
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Probe().labels, (std::vector<std::string>{"record 1", "record 2"}));
    EXPECT_EQ(shop->GetDeferredLevelCount() + shop->GetEngineLevelCount(), 0);

    // Records of another table than the target row's.
    SetDropUnderWay(log, dropped);
    notes = XiMake<XiErrorGroupImp>(0);
    SetActionNoteErrors(XiError(notes));
    EXPECT_TRUE(RunTrue("DropRecordsIterate { Target(Items) Body { Probe(x) } }"));
    EXPECT_EQ(Codes(notes), std::vector<std::string>{"106/3099"});
    EXPECT_EQ(Probe().labels.size(), 2u);
    SetDropUnderWay(XiHandle<XiDbTableImp>(), XiDbView());
}

// --- Record lookup and rejected-update repair ----------------------------------------------

TEST_F(NavigationTest, LookupFindsByConditionAndKeyFields) {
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
    items->SetRestriction(XiExpr(XiValue(false)));
    XiResAction filtered = Load("LookupRecord { Row(Items) }");
    XiResAction wrong = Load("LookupRecord { Row(Items) KeyField(items.Id) KeyField(Label) }");
    EXPECT_EQ(Codes(loadErrors), std::vector<std::string>{"101/2029"});
    EXPECT_EQ(dbtest::ReportedOf(loadErrors)[0].args, "items") << "the row part is named";
    SetValues(XiDbAccessRow(view->GetRowGroup()->AccessRowAt(0)), {nullptr, "nothing like it"});
    EXPECT_TRUE(RunFirst(wrong, XiResVariableContext(application->GetRootContext())).AsBoolean())
        << "no key field and no global filter entered the search: the first record matches";
    EXPECT_FALSE(RunFirst(filtered, XiResVariableContext(application->GetRootContext())).AsBoolean());
    items->SetRestriction(XiExpr());

    EXPECT_FALSE(RunTrue("LookupRecord { Row(Items) Condition(Items.Id == 99) NotFound(\"no such item\") }"));
    const std::vector<dbtest::Reported> shown = dbtest::ReportedOf(notes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].code, 1);
    EXPECT_STREQ(notes->GetErrorAt(0)->GetMessage().c_str(), "no such item");
}

// The names of the reject log, its detail table and their link.
class RejectTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 2071:
            return XiString("RejectLog");
        case 2072:
            return XiString("RejectDetail");
        case 2078:
            return XiString("ToLog");
        default:
            return XiString();
        }
    }
};

TEST_F(NavigationTest, UpdateRejectWritesTheLoggedFieldsBackAndMarksTheEntry) {
    ClearStringTable();
    XiStringTableAppend(new RejectTexts);
    XiStringTableAppend(new dbtest::IdTexts);
    Fill(1); // Id 1, "record 1"
    // The context's own database, the one without a name.
    auto rejects = XiMake<XiDbDatabaseImp>(XiHandle<XiDbContextImp>(application->GetRootContext()));
    ASSERT_EQ(FindDatabaseOf(application->GetRootContext().Get(), XiString()), rejects.Get());
    const auto table = [&](const char* name, std::vector<std::pair<const char*, int32_t>> fields,
                           int32_t keyParts) {
        auto made = XiMake<XiDbMemoryTableImp>(XiString(name), rejects.Get(), false);
        for (auto [field, type] : fields)
            EXPECT_TRUE(made->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(type))), true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        for (int32_t i = 0; i < keyParts; ++i)
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(made->FieldAt(i)), false));
        EXPECT_TRUE(made->AddKey(key));
        EXPECT_TRUE(rejects->AddTable(made));
        return made;
    };
    auto logTable = table(
        "RejectLog", {{"Id", kXiTypeLongInt}, {"Status", kXiTypeVarString}, {"Target", kXiTypeVarString}}, 1);
    auto detail =
        table("RejectDetail",
              {{"LogId", kXiTypeLongInt}, {"Field", kXiTypeVarString}, {"Value", kXiTypeVarString}}, 2);
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToLog"), logTable.Get());
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(detail->FieldAt(0)), false));
    ASSERT_TRUE(detail->AddForeignKey(link));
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
    for (const char* id : {"1", "2"}) {
        SCOPED_TRACE(id);
        XiDbRow stored = dbtest::RowOf(*logTable, {id, "", "Shop.Items"});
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
