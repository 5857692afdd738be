// Bringing a project's database up to its schema, and closing it, on real
// file databases in a temporary folder; the questions are answered through
// the platform's test answerer.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "db/core/unresolved.h"
#include "runtime/app/analysis_window.h"
#include "tests/core/file_size_limit.h"
#include "tests/runtime/app/conversion_test_support.h"
#include "tests/runtime/app/fixed_state_controller.h"

namespace runtimetest {
namespace {

constexpr const char* kOverwriteQuestion = "Database already exists.  Do you want to overwrite?";

// What the analysis window hook does: presses one of the window's buttons,
// counting the windows shown.
int32_t pressedButton = AnalysisWindowImp::kCancelId;
// SetUp zeroes this count but leaves pressedButton as the last test set it, so a test that reaches
// the window chooses its button first.
int32_t analysisWindowsShown = 0;
// The ASSERT returns from this function alone: when the button is not found, nothing is selected
// and the calling test carries on with a recorded failure.
void PressButton(AnalysisWindowImp& window) {
    ++analysisWindowsShown;
    EXPECT_EQ(window.GetInterface()->GetFrameKind(), 3);
    XiHandle<XiControlImp> button;
    window.GetInterface()->FindById(button, pressedButton);
    ASSERT_TRUE(button.IsSet());
    window.OnSelect(button);
}

class DatabaseConversionTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        // The set starts from defaults with the analysis window filled in. A test that wants a
        // further hook must begin from GetServiceHooks, as the wait cursor test does, or this one
        // is lost.
        XiCvServiceHooks hooks;
        hooks.runAnalysisWindow = PressButton;
        (void)SetServiceHooks(hooks);
        analysisWindowsShown = 0;
    }
};

TEST_F(DatabaseConversionTest, AMissingDatabaseIsMadeOnlyWhereTheModeAllowsIt) {
    struct Row {
        int32_t mode;
        bool usable;
    };
    // Modes 1 and 2 may make the database; modes 0 and 3 leave it missing, which shows as code 210
    // and a database that stays closed.
    const Row rows[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        XiDbDatabase shop = Define(Schema("Shop", "1"));
        // The removal at the end of the loop body keeps this true. Without it the files made in
        // mode 1 would remain, and mode 2 would no longer meet a missing database.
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

// A stored database that does not open is never taken for a missing one:
// no mode makes a new database over it or completes it, none asks a
// question, and its files (and the folder) stay byte for byte.
TEST_F(DatabaseConversionTest, ADamagedDatabaseIsRefusedInEveryModeAndKeptAsItWas) {
    struct Damage {
        const char* name;
        void (*apply)();
    };
    const Damage damages[] = {
        {"data file cut short", [] { std::filesystem::resize_file("shop.dat", 100); }},
        {"fill file missing", [] { std::remove("shop.inf"); }},
    };
    for (const Damage& damage : damages) {
        Store(Schema("Shop", "1"), 7);
        damage.apply();
        // Taken after the damage, so that it holds the broken state that Convert must leave alone
        // in each of the four modes.
        const auto before = fileengtest::FolderBytes();
        for (int32_t mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(damage.name) + ", mode " + std::to_string(mode));
            // A definition made anew for each mode starts without the error of the mode before;
            // otherwise a left-over 210 could pass for a new one.
            XiDbDatabase shop = Define(Schema("Shop", "1"));
            asked.clear();
            EXPECT_FALSE(Convert(shop, mode));
            EXPECT_FALSE(shop->IsOpen());
            EXPECT_EQ(shop->GetErrorReceiver()->GetCode(), 210);
            EXPECT_NE(std::string(shop->GetErrorReceiver()->GetMessage().c_str()).find("shop"), std::string::npos)
                << shop->GetErrorReceiver()->GetMessage().c_str();
            EXPECT_TRUE(asked.empty()) << testing::PrintToString(asked);
            EXPECT_EQ(fileengtest::FolderBytes(), before);
        }
        for (const char* file : {"shop.idx", "shop.dat", "shop.inf", "shop.def", "shop.trl"})
            std::remove(file);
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
    // The same Store call gives one record in the conversion test further down, so zero here tells
    // an emptied database from one that was merely opened.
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
    // Mode 3 reports the difference as 212, a project not replaced by this run gives 210, and a
    // user's Cancel leaves code 0, because choosing not to convert is no error.
    const Row rows[] = {
        {"mode 3 never converts", 3, true, "", 0, 212},
        {"older project still running", 2, false, "", 0, 210},
        {"the user cancels", 2, true, "Cancel", 1, 0},
    };
    Store(Schema("Shop", "1"), 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
        application->StartState().SetProjectReplaced(row.replaced);
        asked.clear();
        // Replacing the whole queue keeps an answer that was not used in one row from serving the
        // next.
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
    application->StartState().SetProjectReplaced(false);
    EXPECT_FALSE(Convert(shop, 2));
    EXPECT_STREQ(shop->GetErrorReceiver()->GetMessage().c_str(),
                 "A database conversion is required, but other users are currently running with an "
                 "older project.  The conversion cannot be performed until all other users are "
                 "disconnected.");
}

TEST_F(DatabaseConversionTest, CancelInTheAnalysisLeavesTheStoredDatabaseUntouched) {
    Store(Schema("Shop", "1"), 7);
    // The conversion filed under Shop names the schema resource Shop1, so both entries are needed.
    // Shop1 describes version 1, which is what Store wrote, while the project's database asks for
    // version 2 with Rank.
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

int32_t waitCursors = 0;
int32_t stateAnnouncements = 0;

TEST_F(DatabaseConversionTest, OpeningShowsTheWaitCursorAndStartsWritableAndUnfiltered) {
    // XinSetHooks hands back the set it replaces, so installing an empty set is the way to read
    // the present one. It goes back in with one hook added.
    XinHooks xin = XinSetHooks(XinHooks{});
    xin.cursorWaitBegin = [] { ++waitCursors; };
    (void)XinSetHooks(xin);
    XiCvServiceHooks services = GetServiceHooks();
    services.announceDatabaseState = [] { ++stateAnnouncements; };
    (void)SetServiceHooks(services);
    Store(Schema("Shop", "1"), 7);
    XiDbDatabase shop = Define(Schema("Shop", "1"));

    waitCursors = stateAnnouncements = 0;
    EXPECT_FALSE(application->ConvertDatabase(*shop, XiString(), XiString(), XiString(), XiString(), 2));
    EXPECT_EQ(waitCursors, 0) << "nothing to wait for without a source";

    // Both left-overs are planted while the database is still closed: the protection, and a
    // restriction of constant false, which no record can meet. Opening has to clear the two.
    shop->SetWriteProtected(true);
    XiHandle<XiDbTableImp> items;
    shop->FindTable(items, XiString("Items"));
    ASSERT_TRUE(items.IsSet());
    items->SqlText().SetRestriction(XiMake<XiExprValueImp>(XiValue(false)));
    ASSERT_TRUE(Convert(shop, 2));
    // How often the cursor is started is left open, so this is a lower bound; the announcement
    // below must come exactly once.
    EXPECT_GE(waitCursors, 1);
    EXPECT_FALSE(shop->IsWriteProtected()) << "a protection from before the close is gone";
    EXPECT_EQ(stateAnnouncements, 1) << "the controls heard that it is writable again";
    EXPECT_TRUE(items->SqlText().GetRestriction().IsEmpty())
        << "a global filter from before the close is gone";
    ASSERT_TRUE(shop->Close(true));

    ASSERT_TRUE(Convert(shop, 2));
    EXPECT_EQ(stateAnnouncements, 1) << "an unprotected database changes no control";
    ASSERT_TRUE(shop->Close(true));
}

TEST_F(DatabaseConversionTest, NoFittingConversionWarnsWithTheStoredVersion) {
    Store(Schema("Shop", "1"), 7);
    // The one conversion on offer starts from version 0, while version 1 is stored, so none fits
    // even though the user agrees to convert.
    project->schemas["Shop0"] = Schema("Shop", "0");
    project->conversions["Shop"] = "Conversion{Schema(Shop0)}";
    XiDbDatabase shop = Define(Schema("Shop", "2", "Rank"));
    answers = {"Convert"};
    EXPECT_FALSE(Convert(shop, 2));
    // One answer is queued for the first question; the warning that follows finds the queue empty
    // and gets the fixture's default "1".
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
    // The project's database has version "2", so it takes the lower path and reports 212, even
    // right after a conversion that returned true. The conversion's own database, built from Shop1
    // with version "1", is marked open without any file behind it.
    bool MatchSource(const XiString&, const XiString&, const XiString&, const XiString&) override {
        ++matches;
        if (GetVersion().Equals(XiString("1"))) {
            SetOpenFlag();
            return true;
        }
        ReportError(212, XiString("the schema differs"));
        return false;
    }
    // Answering "1" makes the Shop1 conversion fit, so the tests get as far as ExecuteConversion.
    XiString GetStoredVersionText() const override { return XiString("1"); }
    // A failing conversion has already half written the new database.
    bool ExecuteConversion(const XiHandleBase&, const XiDbDatabase& into, const XiHandleBase&) override {
        ++conversions;
        if (!failConversion)
            return true;
        // Open and changed is the state in which Close counts a save, so a caller that closes the
        // target the ordinary way after a failure shows up in savedChanges.
        into->SetOpenFlag();
        into->SetChanged(true);
        return false;
    }
    bool Close(bool mode) override {
        if (IsOpen() && IsChanged())
            ++savedChanges;
        return XiDbDatabaseImp::Close(mode);
    }
    // The databases are made through MakeStubborn and the test has no handle on the conversion's
    // own one, so counts and switch belong to the class. They outlive a test, which therefore
    // zeroes the counts it checks.
    static inline int32_t matches = 0, conversions = 0, savedChanges = 0;
    static inline bool failConversion = false;
};

// Registered for the plain type, this makes the project's database and the conversion's own one
// stubborn alike.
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
    // Two answers are queued for one expected question. Were the conversion offered again, the
    // second "Convert" would be taken and the counts would show 2.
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
    // Switched back before the checks, because the flag is static and would make stubborn
    // conversions in later tests fail too.
    StubbornDatabase::failConversion = false;
    // One conversion proves that the failure really happened; without it, zero saves would mean
    // nothing.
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
        rlim_t sizeLimit; // files may grow to this many bytes; 0 no limit
    };
    // The threshold lies between the first two rows: 1000 characters are not written, 1001 are.
    // The third row shows that the file stays even when the user cancels, so writing does not
    // depend on the button.
    const Row rows[] = {
        {1000, AnalysisWindowImp::kContinueId, false, true, 0},
        {1001, AnalysisWindowImp::kContinueId, true, true, 0},
        {1001, AnalysisWindowImp::kCancelId, true, false, 0},
        // A file cut short is no analysis: none stays, the window still shows it.
        {5000, AnalysisWindowImp::kContinueId, false, true, 600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        std::remove("analyze.txt");
        std::string text(static_cast<size_t>(row.length), 'a');
        text[0] = 'T';
        text[text.size() - 1] = 'z';
        pressedButton = row.button;
        bool proceeds;
        {
            // The limit lives just for this block, so that it no longer applies when the checks
            // below run.
            qn_test::FileSizeLimit limit(row.sizeLimit);
            ASSERT_TRUE(limit.IsSet());
            proceeds = ShowConversionAnalysis(XiString(text.c_str()));
        }
        EXPECT_EQ(proceeds, row.proceeds);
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
        bool copy = true; // opened on a working copy
    };
    // A question needs five things at once: open, changed, confirm, saveAllowed and copy. Each row
    // that asks nothing switches off exactly one of them, and closing then succeeds. Cancel is the
    // one answer that keeps the database open.
    const Row rows[] = {
        {"not open", false, true, true, true, "", true, false, false},
        {"unchanged", true, false, true, true, "", true, false, false},
        {"save", true, true, true, true, "Save", true, false, true},
        {"cancel", true, true, true, true, "Cancel", false, true, true},
        {"discard", true, true, true, true, "Discard", true, false, true},
        {"no confirmation", true, true, false, true, "", true, false, false},
        {"saving not allowed", true, true, true, false, "", true, false, false},
        // The changes are in the files: nothing to ask, nothing to discard.
        {"changed without a working copy", true, true, true, true, "", true, false, false, false},
    };
    Store(Schema("Shop", "1"), 7);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiDbDatabase shop = Define(Schema("Shop", "1"));
        shop->SetOpenMode(row.copy);
        if (row.open) {
            ASSERT_TRUE(Convert(shop, 2));
        }
        shop->SetChanged(row.changed);
        application->Definition().SetSaveAllowed(row.saveAllowed);
        asked.clear();
        answers = {row.answer};
        EXPECT_EQ(application->CloseDatabase(shop, row.confirm), row.result);
        EXPECT_EQ(shop->IsOpen(), row.stillOpen);
        EXPECT_EQ(asked.size(), row.asks ? 1u : 0u);
        if (row.asks) {
            EXPECT_EQ(asked[0], "Save Changes to \"Shop\" database ?");
            EXPECT_EQ(buttons, (std::vector<std::string>{"Save", "Cancel", "Discard"}));
        }
        // Just the cancel row gets here. Closing without saving lets the next row open the stored
        // database anew.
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
    // The scope must come before the first use of the controller, which is made on demand by the
    // maker in force. Only then does the cast in Of hold.
    FixedStateControllerScope fixedState;
    FixedStateControllerScope::Of(*application).heldTable = "Other";
    EXPECT_FALSE(application->ReplaceDatabase(nullptr, kXiDbTypeFile)) << "no record holds it";
    EXPECT_TRUE(application->HasTestController());
    FixedStateController* first = &FixedStateControllerScope::Of(*application);
    // The pointer must not be used after the replacement below, which drops the controller. The
    // lower-case name has to match the table that other tests look up as "Items", so the lookup
    // behind HoldsTestTable must disregard case.
    first->heldTable = "items";
    ASSERT_TRUE(application->ReplaceDatabase(placeholder.Get(), kXiDbTypeFile));
    EXPECT_FALSE(application->HasTestController()) << "made again on next use";
    // The handle placeholder still refers to the replaced object, so the new database is reached
    // through the context's definition record.
    EXPECT_TRUE(Root().Definitions().At(0)->database->IsOpen());
    ASSERT_TRUE(Root().Definitions().At(0)->database->Close(true));
}

} // namespace
} // namespace runtimetest
