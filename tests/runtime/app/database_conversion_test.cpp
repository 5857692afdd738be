// Bringing a project's database up to its schema, and closing it, on real
// file databases in a temporary folder; the questions are answered through
// the platform's test answerer.

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/core/database_registry.h"
#include "db/core/unresolved.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/app/analysis_window.h"
#include "runtime/app/service_hooks.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xi/controls/button.h"

namespace runtimetest {
namespace {

using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;

constexpr const char* kOverwriteQuestion = "Database already exists.  Do you want to overwrite?";

XiHandle<XiResCompositePropertyImp> DefinitionSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseDefinition"), -1);
    root->AddProperty(Simple("Name", 3057, kXiKindName), 0);
    root->AddProperty(Simple("ConversionSource", 3058, kXiKindString), 0);
    root->AddProperty(Keywords("Engine", 3222, {{"KFS2", 3628}, {"Plain", 3629}, {"Unresolved", 3849}}), 0);
    root->AddProperty(Simple("LookupName", 3431, kXiKindName), 0);
    return root;
}

// The conversion definitions of a database: a list (2195) of definitions
// (2174), each naming the schema (2172) of a stored version.
XiHandle<XiResCompositePropertyImp> ConversionListSchema() {
    auto definition = Group("Conversion", 2174);
    definition->AddProperty(Simple("Schema", 2172, kXiKindName), 0);
    auto root = Group("Conversions", 2195);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

// A project whose schema resources and "DatabaseConversion" resources are texts.
class ConversionProject : public SchemaProject {
public:
    ConversionProject(const XiError& errors, const XiResVariableContext& scope)
        : SchemaProject("main.qnp", errors, fileengtest::FileDatabaseSchema()), scope_(scope) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override {
        auto found = conversions.find(name.c_str());
        if (typeId != 2195 || found == conversions.end()) {
            SchemaProject::GetResource(out, name, typeId, typeName, flag);
            return;
        }
        out = dbtest::ReaderOf(found->second, ConversionListSchema(), scope_, XiMake<XiErrorGroupImp>(0));
    }
    std::map<std::string, std::string> conversions;

private:
    XiResVariableContext scope_;
};

std::string Schema(const char* name, const char* version, const char* extraField = nullptr) {
    std::string text = std::string("Name(") + name + ") Version(\"" + version +
                       "\") Table{Name(Items) Field{Name(Id) DataType(LongInt)}";
    if (extraField)
        text += std::string(" Field{Name(") + extraField + ") DataType(LongInt)}";
    return text + " Key{Part(Id)}}";
}

bool FileExists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the analysis window hook does: presses a button, remembering the window.
int32_t pressedButton = AnalysisWindowImp::kCancelId;
int32_t analysisWindowsShown = 0;
void PressButton(AnalysisWindowImp& window) {
    ++analysisWindowsShown;
    EXPECT_EQ(window.GetInterface()->GetFrameKind(), 3);
    window.OnActivate(XiMake<XiButtonImp>(pressedButton, XiString(), XiRect{}));
}

class DatabaseConversionTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        project = XiMake<ConversionProject>(errors, definitions);
        application->SetMainProject(project);
        XiCvServiceHooks hooks;
        hooks.runAnalysisWindow = PressButton;
        savedHooks = SetServiceHooks(hooks);
        analysisWindowsShown = 0;
    }
    void TearDown() override {
        SetServiceHooks(savedHooks);
        project.Reset();
        RuntimeTest::TearDown();
    }
    // Stores the database at "shop" with the schema and one item.
    void Store(const std::string& schema, int32_t id) {
        XiDbDatabase stored;
        CreateDatabase(stored, kXiDbTypeFile,
                       *dbtest::ReaderOf(schema, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(context), 0, XiString());
        ASSERT_TRUE(stored.IsSet());
        ASSERT_TRUE(stored->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiHandle<XiDbTableImp> items;
        stored->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
        XiDbRow row = dbtest::RowOf(*items, {std::to_string(id).c_str()});
        (void)stored->BeginTransaction(false);
        EXPECT_TRUE(items->InsertPhysical(*row, true));
        (void)stored->EndTransaction(true);
        ASSERT_TRUE(stored->Close(true));
        context->RemoveDatabase(stored.Get());
    }
    // The project's database "Shop" over the source "shop", with the schema.
    XiDbDatabase Define(const std::string& schema, const char* engine = "KFS2") {
        project->schemas["Shop"] = schema;
        Root().AddDatabaseDefinition(*dbtest::ReaderOf(std::string("Name(Shop) LookupName(Shop) Engine(") +
                                                           engine + ") ConversionSource(\"shop\")",
                                                       DefinitionSchema(), definitions, errors));
        return Root().DefinitionAt(Root().GetDefinitionCount() - 1)->database;
    }
    bool Convert(const XiDbDatabase& database, int32_t mode) {
        return application->ConvertDatabase(*database, XiString("shop"), XiString(), XiString(), XiString(),
                                            mode);
    }
    // The version stored at "shop" as a database of the schema reads it.
    std::string StoredVersion(const std::string& schema) {
        XiDbDatabase probe;
        CreateDatabase(probe, kXiDbTypeFile,
                       *dbtest::ReaderOf(schema, fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(context), 0, XiString());
        const bool opened = probe->Open(XiString("shop"), XiString(), XiString(), XiString());
        std::string version = probe->GetStoredVersionText().c_str();
        if (opened) {
            EXPECT_TRUE(probe->Close(false));
        }
        context->RemoveDatabase(probe.Get());
        return opened ? version : "(" + version + ")";
    }

    XiHandle<ConversionProject> project;
    XiCvServiceHooks savedHooks;
};

TEST_F(DatabaseConversionTest, AMissingDatabaseIsMadeOnlyWhereTheModeAllowsIt) {
    struct Row {
        int32_t mode;
        bool usable;
    };
    const Row rows[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        XiDbDatabase shop = Define(Schema("Shop", "1"));
        ASSERT_FALSE(FileExists("shop.idx"));
        EXPECT_EQ(Convert(shop, row.mode), row.usable);
        EXPECT_EQ(shop->IsOpen(), row.usable);
        EXPECT_EQ(shop->GetErrorReceiver()->GetCode(), row.usable ? 0 : 210);
        EXPECT_TRUE(asked.empty()) << "a missing database is made without a question";
        if (shop->IsOpen()) {
            ASSERT_TRUE(shop->Close(true));
        }
        (void)shop->RemoveAtSource(XiString("shop"));
    }
}

TEST_F(DatabaseConversionTest, CreatingOverAnExistingDatabaseAsksFirst) {
    Store(Schema("Shop", "1"), 7);
    XiDbDatabase shop = Define(Schema("Shop", "1"));
    answers = {"Cancel"};
    EXPECT_FALSE(Convert(shop, 1));
    EXPECT_EQ(asked, std::vector<std::string>{kOverwriteQuestion});
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Overwrite", ""}));
    EXPECT_EQ(StoredVersion(Schema("Shop", "1")), "1") << "kept";

    answers = {"Overwrite"};
    EXPECT_TRUE(Convert(shop, 1));
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    EXPECT_EQ(items->GetRecordCount(), 0) << "made anew";
    ASSERT_TRUE(shop->Close(true));
}

TEST_F(DatabaseConversionTest, ADifferingSchemaIsNotConvertedWithoutConsent) {
    struct Row {
        const char* name;
        int32_t mode;
        bool replaced; // this run replaced the project the others use
        const char* answer;
        size_t questions;
        int32_t code;
    };
    const Row rows[] = {
        {"mode 3 never converts", 3, true, "", 0, 212},
        {"older project still running", 2, false, "", 0, 210},
        {"the user cancels", 2, true, "Cancel", 1, 0},
    };
    Store(Schema("Shop", "1"), 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
        application->SetProjectReplaced(row.replaced);
        asked.clear();
        answers = {row.answer};
        EXPECT_FALSE(Convert(shop, row.mode));
        EXPECT_EQ(asked.size(), row.questions);
        EXPECT_EQ(shop->GetErrorReceiver()->GetCode(), row.code);
        EXPECT_FALSE(shop->IsOpen());
        EXPECT_EQ(StoredVersion(Schema("Shop", "1")), "1");
        if (!row.replaced) {
            EXPECT_EQ(std::string(shop->GetErrorReceiver()->GetMessage().c_str()).rfind("#3291", 0), 0u);
        }
    }
    // Without a text of the project the message is the built-in one.
    ClearStringTable();
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    application->SetProjectReplaced(false);
    EXPECT_FALSE(Convert(shop, 2));
    EXPECT_STREQ(shop->GetErrorReceiver()->GetMessage().c_str(),
                 "A database conversion is required, but other users are currently running with an "
                 "older project.  The conversion cannot be performed until all other users are "
                 "disconnected.");
}

TEST_F(DatabaseConversionTest, CancelInTheAnalysisLeavesTheStoredDatabaseUntouched) {
    Store(Schema("Shop", "1"), 7);
    project->schemas["Shop1"] = Schema("Shop", "1");
    project->conversions["Shop"] = "Conversion{Schema(Shop1)}";
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    answers = {"Analyze"};
    pressedButton = AnalysisWindowImp::kCancelId;
    EXPECT_FALSE(Convert(shop, 2));
    EXPECT_EQ(analysisWindowsShown, 1);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", "Convert", "Analyze"}));
    EXPECT_EQ(StoredVersion(Schema("Shop", "1")), "1");
    EXPECT_EQ(Root().GetDatabaseCount(), 1) << "the conversion's own database is gone";
}

TEST_F(DatabaseConversionTest, AConversionCarriesTheRecordsIntoTheProjectsSchema) {
    Store(Schema("Shop", "1"), 7);
    project->schemas["Shop1"] = Schema("Shop", "1");
    project->conversions["Shop"] = "Conversion{Schema(Shop1)}";
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    answers = {"Analyze"};
    pressedButton = AnalysisWindowImp::kContinueId;
    ASSERT_TRUE(Convert(shop, 2)) << shop->GetErrorReceiver()->GetMessage().c_str();
    EXPECT_EQ(analysisWindowsShown, 1);
    EXPECT_TRUE(shop->IsOpen());
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    ASSERT_TRUE(items.IsSet());
    EXPECT_EQ(items->GetRecordCount(), 1) << "the stored record came along";
    ASSERT_TRUE(shop->Close(true));
    EXPECT_EQ(StoredVersion(Schema("Shop", "2", "Rank")), "2");
    EXPECT_EQ(Root().GetDatabaseCount(), 1) << "the conversion's own database is gone";
}

TEST_F(DatabaseConversionTest, NoFittingConversionWarnsWithTheStoredVersion) {
    Store(Schema("Shop", "1"), 7);
    project->schemas["Shop0"] = Schema("Shop", "0");
    project->conversions["Shop"] = "Conversion{Schema(Shop0)}";
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    answers = {"Convert"};
    EXPECT_FALSE(Convert(shop, 2));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].rfind("#3062 1|", 0), 0u) << "the warning names the stored version";
    EXPECT_EQ(Root().GetDatabaseCount(), 1);
}

// A database whose stored schema differs whatever a conversion did: it
// matches only as the conversion's own database (version "1").
class StubbornDatabase : public XiDbDatabaseImp {
public:
    StubbornDatabase(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                     const XiString& name)
        : XiDbDatabaseImp(reader, context, loadMode, name) {}
    bool MatchSource(const XiString&, const XiString&, const XiString&, const XiString&) override {
        ++matches;
        if (GetVersion().Equals(XiString("1"))) {
            SetOpenFlag();
            return true;
        }
        ReportError(212, XiString("the schema differs"));
        return false;
    }
    XiString GetStoredVersionText() const override { return XiString("1"); }
    // A failing conversion has already half written the new database.
    bool ExecuteConversion(const XiHandleBase&, const XiDbDatabase& into, const XiHandleBase&) override {
        ++conversions;
        if (!failConversion)
            return true;
        into->SetOpenFlag();
        into->SetChanged(true);
        return false;
    }
    bool Close(bool mode) override {
        if (IsOpen() && IsChanged())
            ++savedChanges;
        return XiDbDatabaseImp::Close(mode);
    }
    static inline int32_t matches = 0, conversions = 0, savedChanges = 0;
    static inline bool failConversion = false;
};

void MakeStubborn(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                  int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new StubbornDatabase(reader, context, loadMode, name));
}

TEST_F(DatabaseConversionTest, AConversionThatLeavesTheSchemaDifferingIsNotOfferedAgain) {
    RegisterDatabaseType(kXiDbTypePlain, MakeStubborn);
    project->schemas["Shop1"] = "Name(Shop) Version(\"1\")";
    project->conversions["Shop"] = "Conversion{Schema(Shop1)}";
    XiDbDatabase shop = Define("Name(Shop) Version(\"2\")", "Plain");
    StubbornDatabase::matches = StubbornDatabase::conversions = 0;
    answers = {"Convert", "Convert"};
    EXPECT_FALSE(Convert(shop, 2));
    EXPECT_EQ(StubbornDatabase::conversions, 1);
    EXPECT_EQ(asked.size(), 1u) << testing::PrintToString(asked);
    EXPECT_EQ(shop->GetErrorReceiver()->GetCode(), 212) << "the match test's error is kept";
}

TEST_F(DatabaseConversionTest, AFailingConversionSavesNeitherDatabase) {
    RegisterDatabaseType(kXiDbTypePlain, MakeStubborn);
    project->schemas["Shop1"] = "Name(Shop) Version(\"1\")";
    project->conversions["Shop"] = "Conversion{Schema(Shop1)}";
    XiDbDatabase shop = Define("Name(Shop) Version(\"2\")", "Plain");
    StubbornDatabase::conversions = StubbornDatabase::savedChanges = 0;
    StubbornDatabase::failConversion = true;
    answers = {"Convert"};
    EXPECT_FALSE(Convert(shop, 2));
    StubbornDatabase::failConversion = false;
    EXPECT_EQ(StubbornDatabase::conversions, 1);
    EXPECT_EQ(StubbornDatabase::savedChanges, 0) << "the half-converted database was saved";
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_NE(shop->GetErrorReceiver()->GetCode(), 0);
    EXPECT_EQ(Root().GetDatabaseCount(), 1) << "the conversion's own database is gone";
}

TEST_F(DatabaseConversionTest, OnlyALongAnalysisIsWrittenToAFile) {
    struct Row {
        int32_t length;
        int32_t button;
        bool written;
        bool proceeds;
    };
    const Row rows[] = {
        {1000, AnalysisWindowImp::kContinueId, false, true},
        {1001, AnalysisWindowImp::kContinueId, true, true},
        {1001, AnalysisWindowImp::kCancelId, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        std::remove("analyze.txt");
        std::string text(static_cast<size_t>(row.length), 'a');
        text[0] = 'T';
        text[text.size() - 1] = 'z';
        pressedButton = row.button;
        EXPECT_EQ(ShowConversionAnalysis(XiString(text.c_str())), row.proceeds);
        EXPECT_EQ(FileExists("analyze.txt"), row.written);
        if (row.written) {
            EXPECT_EQ(FileText("analyze.txt"), text) << "the whole text, no terminator";
        }
    }
    std::remove("analyze.txt");
}

TEST_F(DatabaseConversionTest, ClosingAsksWhetherToSaveChanges) {
    struct Row {
        const char* name;
        bool open;
        bool changed;
        bool confirm;
        bool saveAllowed;
        const char* answer;
        bool result;
        bool stillOpen;
        bool asks;
    };
    const Row rows[] = {
        {"not open", false, true, true, true, "", true, false, false},
        {"unchanged", true, false, true, true, "", true, false, false},
        {"save", true, true, true, true, "Save", true, false, true},
        {"cancel", true, true, true, true, "Cancel", false, true, true},
        {"discard", true, true, true, true, "Discard", true, false, true},
        {"no confirmation", true, true, false, true, "", true, false, false},
        {"saving not allowed", true, true, true, false, "", true, false, false},
    };
    Store(Schema("Shop", "1"), 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiDbDatabase shop = Define(Schema("Shop", "1"));
        if (row.open) {
            ASSERT_TRUE(Convert(shop, 2));
        }
        shop->SetChanged(row.changed);
        application->SetSaveAllowed(row.saveAllowed);
        asked.clear();
        answers = {row.answer};
        EXPECT_EQ(application->CloseDatabase(shop, row.confirm), row.result);
        EXPECT_EQ(shop->IsOpen(), row.stillOpen);
        EXPECT_EQ(asked.size(), row.asks ? 1u : 0u);
        if (row.asks) {
            EXPECT_EQ(asked[0], "Save Changes to \"Shop\" database ?");
            EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Discard"}));
        }
        if (shop->IsOpen()) {
            ASSERT_TRUE(shop->CloseDiscard(true));
        }
    }
}

} // namespace
} // namespace runtimetest

namespace runtimetest {
namespace {

TEST_F(DatabaseConversionTest, ReplacingTheDatabaseOfTheTestTablesDropsTheController) {
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    XiDbDatabase placeholder = Define(Schema("Shop", "1"), "Unresolved");
    application->GetTestController().SetTestSuiteTables({"Other"});
    EXPECT_FALSE(application->ReplaceDatabase(nullptr, kXiDbTypeFile)) << "no record holds it";
    EXPECT_TRUE(application->HasTestController());
    XiCvTestControllerImp* first = &application->GetTestController();
    first->SetTestSuiteTables({"items"});
    ASSERT_TRUE(application->ReplaceDatabase(placeholder.Get(), kXiDbTypeFile));
    EXPECT_FALSE(application->HasTestController()) << "made again on next use";
    EXPECT_TRUE(Root().DefinitionAt(0)->database->IsOpen());
    ASSERT_TRUE(Root().DefinitionAt(0)->database->Close(true));
}

} // namespace
} // namespace runtimetest
