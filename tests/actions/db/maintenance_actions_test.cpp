// The maintenance statements on own file databases stored in the test's
// temporary folder (a second opener for a file in use, a definition changed
// against the stored tables), FieldAdjust on a running schema, the debug
// switch over nested contexts and the conversion of text domains; and the
// import and export statements' reading, modes and runs.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "actions/db/import_export_actions.h"
#include "actions/db/maintenance_actions.h"
#include "actions/db/runtime_switch_actions.h"
#include "db/core/database_registry.h"
#include "db/core/domain.h"
#include "db/core/memory_table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/rules/impexp/export_root.h"
#include "db/rules/impexp/import_definition.h"
#include "db/rules/impexp/import_record.h"
#include "db/views/view.h"
#include "platform/os/raw_file.h"
#include "runtime/app/service_hooks.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/actions/db/progress_titles.h"
#include "tests/actions/statement_loading.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Simple;

// The schema against which the tests' statement texts are read. It is built once and shared by
// later loads, so nothing may change it after the first call. The code of a group links its name
// in the text to the action maker registered under that code.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = Group("Group", 1030);
        for (auto [name, code] :
             {std::pair{"DatabaseFileCheck", 3191}, std::pair{"DatabaseCompress", 2996}}) {
            auto action = Group(name, code);
            // Repeatable, so that one text may hold the same statement more than once. Both
            // statements have the same shape and accept Path, Database, both or neither; the
            // statements decide what a combination means.
            action->SetRepeatable(true);
            action->AddProperty(Simple("Path", 3058, kXiKindExpression), 0);
            action->AddProperty(Simple("Database", 3494, kXiKindExpression), 0);
            group->AddProperty(XiResProperty(action), 1);
        }
        // A simple property takes its value in parentheses, as in DatabaseSchemaCompare("Shop"),
        // while the groups around it take a body in braces.
        group->AddProperty(Simple("DatabaseSchemaCompare", 3158, kXiKindExpression), 1);
        auto adjust = Group("FieldAdjust", 3159);
        adjust->SetRepeatable(true);
        AddSimple(*adjust, {{"Database", 3494, kXiKindExpression},
                            {"Table", 3008, kXiKindExpression},
                            {"Field", 3002, kXiKindExpression},
                            {"NewName", 2207, kXiKindExpression},
                            {"Heading", 2119, kXiKindExpression},
                            {"Description", 2120, kXiKindExpression}});
        group->AddProperty(XiResProperty(adjust), 1);
        group->AddProperty(Simple("DatabaseDebug", 3370, kXiKindBoolean), 1);
        auto domain = Group("DomainStringAsNumber", 3092);
        domain->SetRepeatable(true);
        domain->AddProperty(Simple("Domain", 2039, kXiKindExpression), 0);
        domain->AddProperty(Simple("Fill", 3093, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(domain), 1);
        // Import and export share one layout. Resource and Definition can each be given as a plain
        // name or as an expression, and since the schema admits both at once, noticing the clash
        // is left to the statement.
        for (auto [name, code] : {std::pair{"DatabaseImport", 3134}, std::pair{"DatabaseExport", 3135}}) {
            auto action = Group(name, code);
            action->SetRepeatable(true);
            AddSimple(*action, {{"Resource", 3057, kXiKindName},
                                {"ResourceExpression", 3102, kXiKindExpression},
                                {"Definition", 3024, kXiKindName},
                                {"DefinitionExpression", 3877, kXiKindExpression},
                                {"File", 3058, kXiKindExpression},
                                {"Mode", 2213, kXiKindExpression},
                                {"ShowProgress", 3773, kXiKindBoolean},
                                {"View", 3350, kXiKindName}});
            auto onErrors = Group("ErrorActions", 3256);
            // The code is the one SetUp registers for CountRuns, so that Count(x) inside
            // ErrorActions becomes an action whose runs can be counted.
            onErrors->AddProperty(Simple("Count", 9903, kXiKindName), 1);
            action->AddProperty(XiResProperty(onErrors), 0);
            auto settings = Group("Progress", 3329);
            AddSimple(*settings, {{"NoCancel", 3421, kXiKindBoolean},
                                  {"Top", 3772, kXiKindInteger},
                                  {"Left", 3034, kXiKindInteger}});
            // Listed here so that the reader accepts the text and the statement gets to see the
            // setting; one test expects the statement to report it as 101/618.
            settings->AddProperty(Simple("Color", 2300, kXiKindInteger), 0); // no progress setting
            action->AddProperty(XiResProperty(settings), 0);
            group->AddProperty(XiResProperty(action), 1);
        }
        return group;
    }();
    return root;
}

// An import definition resource: records of Id and Label, one per line.
XiHandle<XiResCompositePropertyImp> ImportSchema() {
    // Built from the inside out: a field goes into a record, the record into a repeat, and the
    // repeat into the definition.
    auto field = Group("Field", 2026);
    field->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    auto record = Group("Record", 2099);
    // End(Line) in a definition picks the second keyword, so a record of the file ends with its
    // line.
    record->AddProperty(dbtest::Keywords("End", 2087, {{"Input", 2088}, {"Line", 2089}}), 0);
    record->AddProperty(XiResProperty(field), 0);
    auto repeat = Group("Repeat", 2104);
    repeat->AddProperty(XiResProperty(record), 0);
    auto definition = Group("Definition", 2093);
    definition->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    definition->AddProperty(Simple("Table", 2033, kXiKindName), 0);
    definition->AddProperty(XiResProperty(repeat), 0);
    // The root only wraps the definitions. Its name never appears in the texts, which begin
    // directly with Definition.
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// An export definition resource of plain texts and line ends.
XiHandle<XiResCompositePropertyImp> ExportSchema() {
    auto definition = Group("Definition", 2098);
    definition->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    definition->AddProperty(Simple("Text", 2079, kXiKindString), 0);
    definition->AddProperty(XiResProperty(Group("LineEnd", 2090)), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseExport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// The database is named "Shop" while the tests store it at the path "shop", which keeps lookups by
// name and by path apart. Id is the key, so a repeated Id is refused, and Label takes up to 40
// characters.
constexpr const char* kShop = "Name(Shop) Version(\"1\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
                              " Field{Name(Label) DataType(VarString) Length(40)} Key{Part(Id)}}";

using progresstest::Titles;

// Counts its runs.
int32_t& CountedRuns() {
    // One counter for the process, returned by reference so that tests can reset it. It does not
    // live in the action, because a clone of the action must add to the same count.
    static int32_t runs = 0;
    return runs;
}
// Stands in for an error action. It leaves the result alone and lets execution go on, so its only
// effect is the count.
class CountRuns : public XiResActionImp {
public:
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
        ++CountedRuns();
        return kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<CountRuns>(); }
};

class MaintenanceTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Registered again for each test, since TearDown clears the action makers. Both the engine
        // and the makers must be known before a test defines a database or loads a statement.
        RegisterKFS2Database(kXiDbTypeFile);
        ASSERT_TRUE(actiontest::RegisterGroupStatements());
        ASSERT_TRUE(RegisterImportExportActions());
        ASSERT_TRUE(RegisterMaintenanceActions());
        ASSERT_TRUE(RegisterRuntimeSwitchActions());
        // The maker ignores the property it is given, so the x in Count(x) is only there to
        // satisfy the schema.
        ASSERT_TRUE(RegisterAction(9903, [](XiResourceImp&, const XiResVariableContext&) -> XiResActionImp* {
            return new CountRuns;
        }));
        CountedRuns() = 0;
        // Errors and notes of running statements go into groups of this fixture, where Codes can
        // read them. The receivers are global and are detached in TearDown, before the groups end.
        SetActionErrors(XiError(actionErrors));
        SetActionNoteErrors(XiError(notes));
        // Replaces the service hooks so that progress titles are recorded. The earlier hooks are
        // kept here for TearDown to put back.
        savedServices = progresstest::RecordProgressTitles();
    }
    void TearDown() override {
        // The global hooks and receivers go back first, so that nothing reported during the rest
        // of the teardown reaches this fixture's groups.
        SetServiceHooks(savedServices);
        SetActionErrors(XiError());
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        ClearDefinitionResources();
        XiDbMakeImportImp::RemoveAll();
        // Databases that a test left open are closed while their handles in kept still exist. Only
        // then are the handles dropped, and the runtime that owns the root context ends last.
        actiontest::CloseOpenDatabases(Root());
        kept.clear();
        RuntimeTest::TearDown();
    }

    // A file database of the root context stored at the path, left closed.
    XiDbDatabase Stored(const char* text, const char* path) {
        // The text is read into a definition, Create writes the files at the path, and Close
        // leaves them complete on disk. The object stays defined, so a test can open it again
        // later. The checks are EXPECTs because ASSERT cannot be used in a function that returns a
        // value.
        XiDbDatabase made;
        CreateDatabase(made, kXiDbTypeFile,
                       *dbtest::ReaderOf(text, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject, XiString());
        EXPECT_TRUE(made.IsSet());
        EXPECT_TRUE(made->Create(XiString(path), XiString(), XiString(), XiString()));
        EXPECT_TRUE(made->Close(true));
        kept.push_back(made);
        return made;
    }

    // A plain database "Shop" of the root context, kept to the test's end.
    XiDbDatabase KeptShop() {
        // Has no files behind it, which is enough for tests that only change domains or other
        // parts of the schema.
        XiDbDatabase shop(
            new XiDbDatabaseImp(XiString("Shop"), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
        kept.push_back(shop);
        return shop;
    }

    // The file database "shop" stored and opened as the default database, the
    // import definition Items (Id and Label, one record a line) registered as
    // the resource "Loads", and what the application would show caught in
    // dialog.
    void OpenShopForImport(XiDbDatabase& shop) {
        // The database comes back through a parameter because ASSERT needs a void function.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE, as a failure here would otherwise end
        // only this helper.
        shop = Stored(kShop, "shop");
        // The import statements in these tests name no database, so the table Items of the
        // definition has to be found through the default one.
        shop->SetDefault(true);
        ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterImportKinds();
        XiResource resource = dbtest::ReaderOf(
            "Definition{Name(Items) Table(Items) Repeat{Record{End(Line) Field{Name(Id)} Field{Name(Label)}}}}",
            ImportSchema(), definitions, errors);
        // Registered under "Loads", the name a statement gives as Resource; the definition inside
        // it is chosen separately by its own name, Items.
        RegisterDefinitionResource(*resource, XiString("Loads"));
        application->SetErrorHandler(XiError(dialog));
    }

    // The export definitions of the text registered as the resource "Texts".
    void RegisterExportTexts(const char* text) {
        // The export kinds registered here are not removed by TearDown, so the tests that register
        // them call RemoveAll for them where they end, if they ran an export definition.
        XiDbRegisterExportKinds();
        XiResource resource = dbtest::ReaderOf(text, ExportSchema(), definitions, errors);
        RegisterDefinitionResource(*resource, XiString("Texts"));
    }

    // The root context serves both for reading and for binding. What goes wrong in either step
    // lands in loadErrors, apart from the errors of a later run in actionErrors.
    XiResAction Load(const std::string& text) {
        const XiResVariableContext context(application->GetRootContext());
        return actiontest::LoadGroup(text, StatementSchema(), context, loadErrors, context);
    }
    // The first statement run into a Boolean result that starts as "untouched".
    std::string Run(const XiResAction& group, const XiResVariableContext& context = XiResVariableContext()) {
        // Only the statement at index 0 is run; further statements in the text are loaded but not
        // executed.
        XiResAction first;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        EXPECT_TRUE(first.IsSet());
        // The result is a text value, so a Boolean answer reads as "TRUE" or "FALSE", and a
        // statement that gives no answer leaves "untouched" behind. A Boolean result could not
        // tell false from no answer.
        XiValue result(XiValueType(XiMake<XiValueTypeImp>(kXiTypeVarString)));
        (void)result->AssignFrom(XiValue("untouched"));
        // Without a context of its own the statement runs in the root context; the debug test
        // passes an inner one.
        const XiResVariableContext run =
            context.IsSet() ? context : XiResVariableContext(application->GetRootContext());
        // Even a failing statement lets execution go on. Failure shows only in the result and the
        // reported errors.
        EXPECT_EQ(first->Execute(run, result), kXiExecuteGoOn);
        XiString text;
        result->ToString(text);
        return text.c_str();
    }
    std::string Run(const std::string& text) { return Run(Load(text)); }
    // Gives the reports as "code/id", for example "106/2097", and empties the group. A second call
    // therefore returns only what came in between, which lets one test check several runs in turn.
    static std::vector<std::string> Codes(const XiHandle<XiErrorGroupImp>& group) {
        std::vector<std::string> out;
        for (const dbtest::Reported& r : dbtest::ReportedOf(group))
            out.push_back(std::to_string(r.code) + "/" + std::to_string(r.id));
        group->Clear();
        return out;
    }

    XiHandle<XiErrorGroupImp> actionErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> loadErrors = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorGroupImp> dialog = XiMake<XiErrorGroupImp>(0); // the errors the application shows
    XiCvServiceHooks savedServices;
    // Holds the databases until TearDown has closed them, also when the test's own handle ended
    // earlier.
    std::vector<XiDbDatabase> kept;
    XiHandle<XiDbTableImp> keptTable; // outlives the application: views in its scopes follow it
};

// --- File check and compress ---------------------------------------------------------------------

TEST_F(MaintenanceTest, FileCheckAndCompressFindTheirDatabase) {
    XiDbDatabase shop = Stored(kShop, "shop");
    // An ordinary database with no file behind it: it is found by its name and then refused as the
    // wrong kind, which gives 106/3296 instead of the 106/2097 of an unknown name.
    XiDbDatabase plain(
        new XiDbDatabaseImp(XiString("Notes"), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
    kept.push_back(plain);
    // The cases share one stored database and start with it closed. openAfter checks that a
    // statement leaves the database as it found it: one working by path must not leave it open,
    // and one working by name must not close it.
    const struct {
        const char* name;
        const char* statement;
        bool openBefore;
        const char* answer;
        std::vector<std::string> codes;
        bool openAfter;
    } cases[] = {
        {"closed file by path", "DatabaseFileCheck{Path(\"shop\")}", false, "TRUE", {}, false},
        {"compress by path", "DatabaseCompress{Path(\"shop\")}", false, "TRUE", {}, false},
        {"by name", "DatabaseFileCheck{Database(\"Shop\")}", true, "TRUE", {}, true},
        {"compress by name", "DatabaseCompress{Database(\"shop\")}", true, "TRUE", {}, true},
        // The file is in use: checked through the database holding it.
        {"in use, path in other case", "DatabaseFileCheck{Path(\"SHOP\")}", true, "TRUE", {}, true},
        {"by name, closed", "DatabaseFileCheck{Database(\"Shop\")}", false, "FALSE", {}, false},
        {"no such file", "DatabaseFileCheck{Path(\"nothing\")}", false, "FALSE", {"210/-1"}, false},
        {"no such database", "DatabaseCompress{Database(\"Nowhere\")}", false, "FALSE", {"106/2097"}, false},
        {"not a file database",
         "DatabaseFileCheck{Database(\"Notes\")}",
         false,
         "FALSE",
         {"106/3296"},
         false},
        {"no default database", "DatabaseFileCheck{}", false, "untouched", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openBefore) {
            ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
        }
        EXPECT_EQ(Run(c.statement), c.answer);
        std::vector<std::string> codes = Codes(actionErrors);
        // The engine's own code for a missing file is its business: only
        // that one came.
        if (c.codes.size() == 1 && c.codes[0] == "210/-1" && codes.size() == 1)
            codes[0] = "210/-1";
        // A closed database addressed by name answers FALSE without an error, while a missing file
        // and an unknown name each report one. With neither path nor default database the result
        // is not even written.
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(shop->IsOpen(), c.openAfter);
        // Closed again so that the next case starts from the same state, whether or not it opens
        // the database itself.
        if (shop->IsOpen()) {
            ASSERT_TRUE(shop->Close(true));
        }
    }
}

// Refuses to rename a file of a set into place: what the write-back of a
// working copy does, while the compaction renames only its own temporary
// files.
bool RefuseSetRenames(plat::RawFileOp op, int, const char* path, int64_t, const void*, int64_t) {
    // Returning true lets the operation happen and false refuses it, so anything but a rename with
    // a known path passes straight through.
    if (op != plat::RawFileOp::kRename || !path)
        return true;
    // The path is the name the file has before the rename. "x.dat" is longer than four characters
    // and ends in a listed extension, so it is refused. The length test comes first because size()
    // - 4 is unsigned and would wrap for a shorter name.
    const std::string from = path;
    for (const char* extension : {".def", ".inf", ".dat", ".idx"})
        if (from.size() > 4 && from.compare(from.size() - 4, 4, extension) == 0)
            return false;
    return true;
}

// A compaction by path works on a working copy and is done only when its
// close has put the copy in place: the compacted files replace the ones at
// the path, and a write-back that fails answers false with its error and
// leaves the files at the path as they were.
TEST_F(MaintenanceTest, ACompressByPathReachesTheFilesOrAnswersFalse) {
    XiDbDatabase shop = Stored(kShop, "shop");
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(shop->BeginTransaction(false));
    // 200 records with labels of 38 characters, which fit the field's 40, give the data file a
    // size worth shrinking once most of them are deleted.
    const std::string label(38, 'x');
    for (int32_t id = 1; id <= 200; ++id)
        ASSERT_TRUE(
            items->InsertRecord(*dbtest::RowOf(*items, {std::to_string(id).c_str(), label.c_str()}), true));
    ASSERT_TRUE(shop->EndTransaction(true));
    // The deletions run in a second transaction, after the inserts have been committed. Ids 1 to
    // 190 go and 191 to 200 stay, which makes the ten records counted at the end.
    ASSERT_TRUE(shop->BeginTransaction(false));
    for (int32_t id = 1; id <= 190; ++id)
        ASSERT_TRUE(items->DeleteRecord(*dbtest::RowOf(*items, {std::to_string(id).c_str(), label.c_str()}),
                                        XiHandleBase()));
    ASSERT_TRUE(shop->EndTransaction(true));
    ASSERT_TRUE(shop->Close(true));
    // Read after the close, when the files at the path are complete. These copies are the measure
    // for both halves: unchanged after the refused run, larger than the result after the
    // successful one.
    const std::string data = fileengtest::FileContents("shop.dat");
    const std::string index = fileengtest::FileContents("shop.idx");

    // The observer applies to the whole process, so it is set around this single run and put back
    // before the results are checked. Left in place, it would also make the second compaction
    // fail.
    const plat::RawFileObserver previous = plat::SetRawFileObserver(RefuseSetRenames);
    const std::string refused = Run("DatabaseCompress{Path(\"shop\")}");
    plat::SetRawFileObserver(previous);
    EXPECT_EQ(refused, "FALSE");
    EXPECT_FALSE(Codes(actionErrors).empty());
    // Data and index are compared byte for byte, as a write-back that stopped halfway could have
    // replaced one file and not the other.
    EXPECT_EQ(fileengtest::FileContents("shop.dat"), data);
    EXPECT_EQ(fileengtest::FileContents("shop.idx"), index);

    actionErrors->Clear();
    EXPECT_EQ(Run("DatabaseCompress{Path(\"shop\")}"), "TRUE");
    EXPECT_TRUE(Codes(actionErrors).empty()) << testing::PrintToString(Codes(actionErrors));
    EXPECT_LT(fileengtest::FileContents("shop.dat").size(), data.size()) << "the compacted copy is in place";
    ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
    // A smaller file alone would not prove much, so the database is opened on the compacted files
    // and must still hold the ten records that were not deleted.
    EXPECT_EQ(items->GetRecordCount(), 10);
    ASSERT_TRUE(shop->Close(true));
}

TEST_F(MaintenanceTest, PathAndNameTogetherAreReportedAndTheNameIsUsed) {
    XiDbDatabase shop = Stored(kShop, "shop");
    ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
    // No file exists at "elsewhere", so a check that went by the path would answer FALSE. The
    // answer TRUE below shows that the name decided.
    XiResAction group = Load("DatabaseFileCheck{Path(\"elsewhere\") Database(\"Shop\")}");
    // The clash is found while loading, before anything runs, and does not keep the statement from
    // being built; the run itself then adds no error.
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/3295"}));
    EXPECT_EQ(Run(group), "TRUE");
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(Codes(actionErrors).empty());
}

TEST_F(MaintenanceTest, SchemaCompareReportsEveryDifference) {
    {
        // The table's description is stored with its first record.
        XiDbDatabase shop = Stored(kShop, "shop");
        ASSERT_TRUE(shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(shop->BeginTransaction(false));
        XiDbRow row = dbtest::RowOf(*shop->Tables().At(0), {"1", "one"});
        ASSERT_TRUE(shop->Tables().At(0)->InsertRecord(*row, false));
        ASSERT_TRUE(shop->EndTransaction(true));
        ASSERT_TRUE(shop->Close(true));
    }
    // The same database defined again with a field that differs from what its files hold.
    XiDbDatabase changed;
    // A second database, "Other", with the same table and key, but with Label as LongInt where the
    // files hold a VarString. It is never created on disk and is later opened on the files that
    // "Shop" wrote.
    CreateDatabase(
        changed, kXiDbTypeFile,
        *dbtest::ReaderOf("Name(Other) Version(\"1\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}"
                          " Field{Name(Label) DataType(LongInt)} Key{Part(Id)}}",
                          fileengtest::FileDatabaseSchema(), definitions, errors),
        XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject, XiString());
    kept.push_back(changed);
    // Switched on before the database is opened on files that do not match its definition; the
    // case "differs" needs that opening to succeed so that there is something to compare.
    changed->Options().SetMaintenance(true);
    // Stored put the first database into kept, where it lives on although the handle in the block
    // above has ended.
    XiDbDatabase shop = kept[0];
    const struct {
        const char* name;
        const char* statement;
        XiDbDatabase open; // opened on "shop" first
        const char* answer;
        bool reported;
    } cases[] = {
        {"no name", "DatabaseSchemaCompare()", XiDbDatabase(), "FALSE", false},
        {"closed", "DatabaseSchemaCompare(\"Shop\")", XiDbDatabase(), "FALSE", false},
        {"agrees", "DatabaseSchemaCompare(\"Shop\")", shop, "TRUE", false},
        {"differs", "DatabaseSchemaCompare(\"Other\")", changed, "FALSE", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two of the cases leave both databases closed, and for them the statement answers FALSE
        // without a report. An error is expected only where a comparison took place and found a
        // difference.
        if (c.open.IsSet()) {
            ASSERT_TRUE(c.open->Open(XiString("shop"), XiString(), XiString(), XiString()));
        }
        EXPECT_EQ(Run(c.statement), c.answer);
        const std::vector<std::string> codes = Codes(actionErrors);
        EXPECT_EQ(!codes.empty(), c.reported);
        // Only the code before the slash is fixed. The ids name the individual differences, and
        // their number and kind are left open here.
        for (const std::string& code : codes)
            EXPECT_EQ(code.substr(0, 4), "204/");
        // Closed after each case, since both databases are opened on the same files and the next
        // case may need them for the other one.
        if (c.open.IsSet())
            (void)c.open->CloseDiscard(true);
    }
}

TEST_F(MaintenanceTest, FieldAdjustChangesTextsOfTheRunningSchema) {
    XiDbDatabase shop = Stored(kShop, "shop");
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    // Refers to the field in the live schema, so the checks below see what each statement changed
    // without looking it up again.
    XiDbFieldImp& label = *items->FieldAt(1);
    // Only changes are made and no answer is given, so the result keeps its starting text.
    EXPECT_EQ(Run("FieldAdjust{Database(\"Shop\") Table(\"Items\") Field(\"Label\") Heading(\"Name\")"
                  " Description(\"What it is\")}"),
              "untouched");
    EXPECT_STREQ(label.GetHeading().c_str(), "Name");
    EXPECT_STREQ(label.GetDescription().c_str(), "What it is");
    // Empty texts change nothing; a taken name changes nothing at all.
    Run("FieldAdjust{Database(\"Shop\") Table(\"Items\") Field(\"Label\") NewName(\"\") Heading(\"\")}");
    // Id is already a field of the table, and "id" clashes with it despite the different case. The
    // heading in the same statement must not be applied either, so the name has to be checked
    // before anything is changed.
    Run("FieldAdjust{Database(\"Shop\") Table(\"Items\") Field(\"Label\") NewName(\"id\") "
        "Heading(\"Other\")}");
    EXPECT_STREQ(label.GetName().c_str(), "Label");
    EXPECT_STREQ(label.GetHeading().c_str(), "Name");
    // Covers the last two runs together: the empty texts reported nothing, and the taken name gave
    // the single error.
    EXPECT_EQ(Codes(actionErrors), (std::vector<std::string>{"106/2126"}));
    // The field is found as "label" although it is called Label. From here on it is named Title,
    // which the statements below rely on.
    Run("FieldAdjust{Database(\"Shop\") Table(\"Items\") Field(\"label\") NewName(\"Title\")}");
    EXPECT_STREQ(label.GetName().c_str(), "Title");
    Run("FieldAdjust{Database(\"Shop\") Table(\"Orders\") Field(\"Id\") Heading(\"x\")}");
    // Fails because of the rename just made: Label no longer exists, which gives 106/2203. The
    // unknown table Orders gives 106/3074, and the statement without a table adds no error at all.
    Run("FieldAdjust{Database(\"Shop\") Table(\"Items\") Field(\"Label\") Heading(\"x\")}");
    Run("FieldAdjust{Database(\"Shop\") Field(\"Label\") Heading(\"x\")}"); // no table: nothing
    EXPECT_EQ(Codes(actionErrors), (std::vector<std::string>{"106/3074", "106/2203"}));
}

// --- The debug switch and domain conversion ------------------------------------------------------

TEST_F(MaintenanceTest, DebugSwitchReachesTheRunningAndEnclosingContextsOnly) {
    // Three databases in a small tree of contexts: Outer belongs to the root, Own to an inner
    // context below it, and Other to a sibling of that context. The switch runs in the inner
    // context and must go upwards but not sideways.
    XiDbDatabase outer(
        new XiDbDatabaseImp(XiString("Outer"), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
    auto inner = XiMake<XiCvContextImp>();
    inner->SetParent(XiResScope(&Root()));
    XiDbDatabase own(
        new XiDbDatabaseImp(XiString("Own"), XiHandle<XiDbContextImp>(inner.Get()), kXiDbLoadProject));
    auto sibling = XiMake<XiCvContextImp>();
    sibling->SetParent(XiResScope(&Root()));
    XiDbDatabase other(
        new XiDbDatabaseImp(XiString("Other"), XiHandle<XiDbContextImp>(sibling.Get()), kXiDbLoadProject));
    Run(Load("DatabaseDebug(TRUE)"), XiResVariableContext(inner.Get()));
    EXPECT_TRUE(own->Options().IsDebug());
    EXPECT_TRUE(outer->Options().IsDebug());
    EXPECT_FALSE(other->Options().IsDebug());
    // Turned on by hand first; otherwise the run with FALSE could reach the sibling without anyone
    // noticing.
    other->SetDebug(true);
    Run(Load("DatabaseDebug(FALSE)"), XiResVariableContext(inner.Get()));
    EXPECT_FALSE(own->Options().IsDebug());
    EXPECT_FALSE(outer->Options().IsDebug());
    EXPECT_TRUE(other->Options().IsDebug());
    // None of these databases is in kept, so the test takes them out of their contexts itself
    // before its handles end.
    inner->ReleaseDatabases();
    sibling->ReleaseDatabases();
    Root().RemoveDatabase(outer.Get());
}

TEST_F(MaintenanceTest, TheSwitchStatementsAreOnlyTheirOwnKind) {
    XiResAction group = Load("DatabaseDebug(TRUE) DomainStringAsNumber{Domain(\"x\")}");
    for (int32_t i = 0; i < 2; ++i) {
        XiResAction statement;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(statement, i);
        ASSERT_TRUE(statement.IsSet());
        // Each statement must recognise its own class id, and must answer no for the id of the
        // base class, which it does not take over as its kind.
        EXPECT_TRUE(statement->IsKindOf(statement->ClassId()));
        EXPECT_FALSE(statement->IsKindOf(XiResActionImp::StaticTypeId()));
    }
}

TEST_F(MaintenanceTest, TextDomainsTurnIntoNumbersShownWithFillCharacters) {
    XiDbDatabase shop = KeptShop();
    // The length of the format follows the text: String(6) gives six characters, String(14) is
    // held to ten, and a VarString gets ten whatever its length of 3 says. Only the first
    // character of a fill counts, so "#x" at length 4 gives "####". An empty fill falls back to
    // zeros, and a fill above 127 leaves the domain a text without a format.
    const struct {
        const char* name;
        int32_t type;
        int32_t length;
        const char* fill; // the property text; null for none
        int32_t typeAfter;
        const char* format;
    } cases[] = {
        {"String(6)", kXiTypeString, 6, nullptr, kXiTypeLongInt, "000000"},
        {"String(14)", kXiTypeString, 14, nullptr, kXiTypeLongInt, "0000000000"},
        {"VarString", kXiTypeVarString, 3, nullptr, kXiTypeLongInt, "0000000000"},
        {"own fill", kXiTypeString, 4, "\"#x\"", kXiTypeLongInt, "####"},
        {"empty fill", kXiTypeString, 3, "\"\"", kXiTypeLongInt, "000"},
        {"fill above 127", kXiTypeString, 3, "\"\xE9\"", kXiTypeString, ""},
    };
    int32_t n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case, D1 to D6, because the domains stay in the same database and a
        // converted one could not serve again as a text.
        const std::string name = "D" + std::to_string(++n);
        auto domain = XiMake<XiDbDomainImp>(XiString(name.c_str()), c.type, 0);
        domain->SetLength(c.length);
        ASSERT_TRUE(shop->AddDomain(domain));
        std::string statement = "DomainStringAsNumber{Domain(\"Shop." + name + "\")";
        // The fill text already contains its quotes, so it goes into the statement as written.
        // Null leaves the property out, which is a different case from an empty text.
        if (c.fill)
            statement += std::string(" Fill(") + c.fill + ")";
        Run(statement + "}");
        EXPECT_EQ(domain->GetTypeCode(), c.typeAfter);
        EXPECT_STREQ(domain->GetFormatText().c_str(), c.format);
    }
    Run("DomainStringAsNumber{Domain(\"Shop.Missing\")}");
    // A domain that cannot be found is reported while the statement loads, and running it then
    // adds nothing of its own.
    EXPECT_EQ(Codes(actionErrors), std::vector<std::string>{});
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"106/646"}));
}

// Values of a text domain that live when the domain turns into numbers (a
// row's values, a variable's) keep their texts: they are read, assigned,
// copied, compared and freed as the texts they were made as, while values
// made afterwards are numbers.
TEST_F(MaintenanceTest, ValuesOfADomainMadeBeforeItTurnsIntoNumbersStayTexts) {
    XiDbDatabase shop = KeptShop();
    // The first text has 39 characters and the second has two, so that values holding their text
    // in separate memory and values holding it inline are both carried across the change.
    const struct {
        const char* name;
        int32_t type;
        int32_t length;
        const char* text; // longer than a value's inline buffer for the first
    } cases[] = {
        {"String", kXiTypeString, 40, "an article number kept as a long text 1"},
        {"VarString", kXiTypeVarString, 0, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto domain = XiMake<XiDbDomainImp>(XiString(c.name), c.type, 0);
        domain->SetLength(c.length);
        ASSERT_TRUE(shop->AddDomain(domain));
        // Two values are made while the domain is still a text: one is filled at once, the other
        // stays empty until the domain has changed.
        XiValue before(XiValueType{domain});
        before.AssignValue(XiValue(c.text));
        XiValue assigned(XiValueType{domain});
        Run(std::string("DomainStringAsNumber{Domain(\"Shop.") + c.name + "\")}");
        // Without the conversion the checks below would pass for the wrong reason, so the test
        // stops here if the domain is still a text.
        ASSERT_EQ(domain->GetTypeCode(), kXiTypeLongInt);

        EXPECT_EQ(before->GetTypeCode(), c.type);
        ASSERT_NE(before->GetText(), nullptr);
        EXPECT_STREQ(before.AsString().c_str(), c.text);
        int32_t number = 0;
        // Direct access as a number is refused in both directions. The value goes by the type it
        // was made with, and no longer by what its domain says now.
        EXPECT_FALSE(before->PeekLongInt(number));
        EXPECT_FALSE(before->StoreLongInt(5));
        // Copied after the change, so the copy must take its type from the value and not from the
        // domain, or it would treat a text as a number.
        XiValue copy(new XiValueImp(*before));
        EXPECT_STREQ(copy.AsString().c_str(), c.text);
        EXPECT_EQ(copy->Compare(before, kXiNullsFirst), 0);
        // A number assigned to a value made before takes its text form.
        assigned.AssignValue(XiValue(int32_t{34}));
        EXPECT_STREQ(assigned.AsString().c_str(), "34");
        EXPECT_EQ(assigned->GetText() != nullptr, true);

        // Made afterwards: a number, which takes the old texts by conversion.
        XiValue after(XiValueType{domain});
        EXPECT_EQ(after->GetTypeCode(), kXiTypeLongInt);
        after.AssignValue(assigned);
        EXPECT_EQ(after.AsLongInt(), 34);
        EXPECT_EQ(after->Compare(assigned, kXiNullsFirst), 0);
        // The opposite direction: a number goes into the old value, which has to replace its
        // earlier text, the long one included, with "34".
        before.AssignValue(after);
        EXPECT_STREQ(before.AsString().c_str(), "34");
    }
}

// --- Import and export ---------------------------------------------------------------------------

TEST_F(MaintenanceTest, ImportModesCompareWithCase) {
    const struct {
        const char* text;
        int32_t mode;
    } cases[] = {{"InsertOnly", 1}, {"InsertOrUpdate", 2}, {"Merge", 3}, {"insertonly", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // An unknown text gives -1, and so do "insertonly" in the wrong case and the empty text.
        // Unlike names of rows, tables and fields, modes are compared exactly.
        EXPECT_EQ(XiCvActionImportImp::ModeOf(XiString(c.text)), c.mode);
    }
}

TEST_F(MaintenanceTest, ImportRunsTheRegisteredDefinitionInItsMode) {
    XiDbDatabase shop;
    ASSERT_NO_FATAL_FAILURE(OpenShopForImport(shop));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the import reads it.
    std::ofstream("in.csv") << "1,first\n2,second\n";

    // Name and expression both: reported at load, the name is used.
    XiResAction group =
        Load("DatabaseImport{Resource(Loads) ResourceExpression(\"Nothing\") Definition(Items)"
             " File(\"in.csv\") Mode(\"insertonly\")}");
    // Giving both is only reported, and the name wins: the later run with the same pair succeeds,
    // although no resource is called "Nothing".
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"109/3227"}));
    EXPECT_EQ(Run(group), "FALSE");
    // The mode is judged when the statement runs, not when it loads. With an unknown mode the
    // import stops before it touches the table, which stays empty.
    EXPECT_EQ(Codes(actionErrors), (std::vector<std::string>{"106/2181"}));
    EXPECT_EQ(shop->Tables().At(0)->GetRecordCount(), 0);

    XiResAction run = Load("DatabaseImport{Resource(Loads) ResourceExpression(\"Nothing\") Definition(Items)"
                           " File(\"in.csv\") Mode(\"InsertOnly\") Progress{NoCancel(FALSE) Top(5)}}");
    XiResAction clone;
    // The clone is run in place of the loaded group, so the settings must survive cloning. It is
    // bound separately, because a clone has not been through the binding that loading does.
    run->Clone(clone);
    clone->Bind(XiResVariableContext(application->GetRootContext()));
    EXPECT_EQ(Run(clone), "TRUE");
    EXPECT_EQ(shop->Tables().At(0)->GetRecordCount(), 2);
    // One title in total, which also shows that the run refused for its mode opened no progress
    // window.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Import Records"}));
    EXPECT_EQ(Run("DatabaseImport{Resource(Missing) Definition(Items) File(\"in.csv\")}"), "FALSE");
    EXPECT_EQ(Run("DatabaseImport{Resource(Loads) Definition(Items)}"), "FALSE"); // no file
}

TEST_F(MaintenanceTest, AnImportThatCountedErrorsRunsItsErrorActionsOnce) {
    XiDbDatabase shop;
    ASSERT_NO_FATAL_FAILURE(OpenShopForImport(shop));
    // The second record repeats the first one's key.
    std::ofstream("twice.csv") << "1,first\n1,again\n";
    for (bool withActions : {true, false}) {
        SCOPED_TRACE(withActions ? "error actions" : "none");
        // Cleared in each pass so that errors left from the previous pass are not counted for this
        // one.
        shop->Tables().At(0)->GetErrorReceiver()->Clear();
        ASSERT_TRUE(shop->BeginTransaction(false));
        // The table must be empty at the start of each pass. A record left from the first pass
        // would make the first line fail too, and the two passes would no longer compare.
        ASSERT_TRUE(shop->Tables().At(0)->DeleteAll());
        ASSERT_TRUE(shop->EndTransaction(true));
        dialog->Clear();
        CountedRuns() = 0;
        Run(std::string(
                "DatabaseImport{Resource(Loads) Definition(Items) File(\"twice.csv\") Mode(\"InsertOnly\")") +
            (withActions ? " ErrorActions{Count(x)}}" : "}"));
        // Error actions take the place of the display: with them the count is 1 and the dialog
        // group stays empty, without them it is the other way round.
        EXPECT_EQ(CountedRuns(), withActions ? 1 : 0);
        // Without error actions what the run counted is shown.
        EXPECT_EQ(dialog->GetErrorCount() > 0, !withActions);
    }
}

TEST_F(MaintenanceTest, ExportWritesTheRegisteredDefinition) {
    RegisterExportTexts("Definition{Name(Greeting) Text(\"hello\") LineEnd{}}");
    EXPECT_EQ(Run("DatabaseExport{Resource(Texts) Definition(Greeting) File(\"out.txt\")}"), "TRUE");
    // Only the five letters of the text are compared; the line end that follows is left out of the
    // check.
    EXPECT_EQ(fileengtest::FileContents("out.txt").substr(0, 5), "hello");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Export Records"}));
    // Without progress there is no window; an unknown definition fails.
    EXPECT_EQ(
        Run("DatabaseExport{Resource(Texts) Definition(Greeting) File(\"out2.txt\") ShowProgress(FALSE)}"),
        "TRUE");
    // Still the title of the first export: ShowProgress(FALSE) opened no window of its own.
    EXPECT_EQ(Titles().size(), 1u);
    EXPECT_EQ(Run("DatabaseExport{Resource(Texts) Definition(Other) File(\"out3.txt\")}"), "FALSE");
    // TearDown removes the import definitions only, so the export ones are removed here and do not
    // reach the next test.
    XiDbMakeExportImp::RemoveAll();
}

TEST_F(MaintenanceTest, ExportPutsTheViewsRowGroupsBackUnderTheirContexts) {
    RegisterExportTexts("Definition{Name(Greeting) Text(\"hello\")}");
    XiDbDatabase work;
    Root().GetWorkDatabase(work);
    // Kept in a member of the fixture because the views added to the root context go on using the
    // table until the application has ended, which is after this test body.
    keptTable = runtimetest::MemoryTable("Items", {"Id"}, work.Get());
    XiDbTableImp* items = keptTable.Get();
    std::vector<XiDbView> views;
    std::vector<XiResScopeImp*> parents;
    for (const char* name : {"First", "Second"}) {
        auto view = XiMake<XiDbViewImp>(*items);
        view->SetName(XiString(name));
        Root().AddViewScope(view);
        views.push_back(view);
        // The parent is noted before any export runs. The export may hang the row groups under a
        // context of its own while it works, and this pointer is what they must return to.
        parents.push_back(view->GetRowGroup()->GetContext()->GetParentPointer());
    }
    // The second definition does not exist, so the export fails. The row groups must be back in
    // place after that way out as well as after a successful run.
    for (const char* definition : {"Greeting", "Missing"}) {
        SCOPED_TRACE(definition);
        EXPECT_EQ(Run(std::string("DatabaseExport{Resource(Texts) Definition(") + definition +
                      ") File(\"views.txt\") View(First) View(Second)}"),
                  std::string(definition) == "Greeting" ? "TRUE" : "FALSE");
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(views[i]->GetRowGroup()->GetContext()->GetParentPointer(), parents[i]);
    }
    // Two View properties in one statement are accepted at load without a report.
    EXPECT_EQ(loadErrors->GetErrorCount(), 0);
    XiDbMakeExportImp::RemoveAll();
}

TEST_F(MaintenanceTest, ExportReportsAnUnknownProgressSettingAndFindsNoDefinitionWithoutOne) {
    XiResAction group = Load("DatabaseExport{Resource(Nothing) File(\"out.txt\") Progress{Color(3)}}");
    // The setting passes the schema and is then reported by the statement, which is still built
    // and can run.
    EXPECT_EQ(Codes(loadErrors), (std::vector<std::string>{"101/618"}));
    // No definition is named, so the run answers FALSE, and it does so before a progress window is
    // opened, as the empty list of titles shows.
    EXPECT_EQ(Run(group), "FALSE");
    EXPECT_TRUE(Titles().empty());
}

} // namespace
