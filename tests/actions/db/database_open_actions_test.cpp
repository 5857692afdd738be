// The statements that open, create, close, delete, version and save a
// database, and what they do with a stored database that does not open, run in the
// application's root context, on file databases in a temporary folder and
// memory tables; questions are answered through the platform's test answerer.

#include "tests/actions/db/database_actions_fixture.h"

namespace {

using namespace dbactionstest;

constexpr const char* kOverwrite = "Database already exists.  Do you want to overwrite?";

// A table whose storage refuses to close.
class StuckTable : public dbtest::TestTable {
public:
    StuckTable(const XiString& name, XiDbDatabaseImp* database) : TestTable(name.c_str(), database) {}
    bool Close() override { return false; }
};

// --- Opening, creating, closing ------------------------------------------------------------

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
    ASSERT_FALSE(shop->OpenState().GetRequestedCopyMode());
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"wc\") WorkingCopy(TRUE) }"));
    EXPECT_TRUE(shop->OpenState().IsCopyMode()) << "this open works on a copy";
    EXPECT_FALSE(shop->OpenState().GetRequestedCopyMode()) << "the requested flag is back as it was";
    EXPECT_FALSE(shop->Options().GetOpenActionOption() == false) << "the store flag defaults to true";
    EXPECT_FALSE(shop->HasReferenceOption()) << "the schema flag defaults to false";
    ASSERT_TRUE(shop->Close(true));
    ASSERT_TRUE(RunTrue("OpenDatabase { Database(Shop) Path(\"wc\") StoreFlag(FALSE) SchemaFlag(TRUE) }"));
    EXPECT_FALSE(shop->OpenState().IsCopyMode());
    EXPECT_FALSE(shop->Options().GetOpenActionOption());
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
    application->Definition().SetSaveAllowed(false);
    EXPECT_FALSE(RunTrue("SaveDatabase { Database(Shop) }"));
    application->Definition().SetSaveAllowed(true);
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

} // namespace
