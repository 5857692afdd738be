// The file sets of the newer file database: names, copies, deletes, renames
// and the listing.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "db/core/memory_table.h"
#include "platform/os/file_list.h"
#include "platform/os/file_move.h"
#include "platform/os/raw_file.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

using fileengtest::FileExists;

// One table keyed by a single LongInt. MakeSet builds sets from it unless told otherwise, and the
// tests define their databases with the same text, so the sets they make are their own.
const char* kShop = "Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } Key { Part( Id ) } }\n";

// The tests work on relative names in the current folder and check both the answer of a call and
// the files it leaves there. Codes() gives the errors gathered since the last ClearErrors(), so a
// test with several failures clears them in between.
class Kfs2FilesTest : public fileengtest::FileDbTest {
protected:
    // Creates a set without rows and closes it again, so that the files lie on disk with no
    // database holding them. A failed ASSERT in here ends this helper alone; the calling test runs
    // on.
    void MakeSet(const char* base, const char* definition = kShop) {
        auto db = Define(definition);
        ASSERT_TRUE(db->Create(XiString(base), XiString(), XiString(), XiString()));
        ASSERT_TRUE(db->Close(false));
    }
    // The temporary stream is closed at the end of the statement, so the one-byte file is complete
    // when this returns. A file already there is cut to that byte.
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }
};

TEST_F(Kfs2FilesTest, StripFileSetExtensionTakesOffOnlyTheFourLowerCaseEndings) {
    // The match is exact in letter case, so "shop.DAT" stays whole, and the lock file's ending is
    // not one of the four. ".dat" also stays whole, since stripping it would leave no base name.
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {{"shop.dat", "shop"}, {"shop.def", "shop"},     {"shop.idx", "shop"},
                 {"shop.inf", "shop"}, {"shop.DAT", "shop.DAT"}, {"shop.lck", "shop.lck"},
                 {".dat", ".dat"},     {"a.dat", "a"},           {"shop", "shop"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(StripFileSetExtension(XiString(c.path)), c.base);
    }
}

TEST_F(Kfs2FilesTest, TemporaryNamesTakeTheFirstFreeNumberAndClearNothing) {
    auto db = Define(kShop);
    // With nothing in the way the count starts at 0000, padded to four digits.
    EXPECT_EQ(db->MakeTempTableName(XiString("tmp"), false), "tmp0000");
    MakeSet("tmp0000");
    Touch("tmp0001.dat");
    // Any file of a set takes the name, and so does a link that leads
    // nowhere: a copy under that name would be written through it.
    Touch("tmp0002.trl");
    Touch("tmp0003.lck");
    // The link's target does not exist, so a check that follows links would call 0004 free. With
    // 0000 to 0003 taken by the set and the touched files, 0005 is the first free number.
    ASSERT_EQ(symlink("nowhere/captured", "tmp0004.idx"), 0);
    // The second round gets 0005 again: asking for a name puts no file under it, and the reuse
    // flag does not hand out a taken one.
    for (bool reuse : {false, true}) {
        SCOPED_TRACE(reuse);
        EXPECT_EQ(db->MakeTempTableName(XiString("tmp"), reuse), "tmp0005");
    }
    EXPECT_TRUE(FileExists("tmp0000.dat"));
    EXPECT_TRUE(FileExists("tmp0001.dat"));
}

TEST_F(Kfs2FilesTest, CopyTakesAllFourFilesAndAFailedCopyLeavesNone) {
    MakeSet("shop");
    auto db = Define(kShop);
    // The source is named with an ending and the target without one: the ending is dropped, and
    // the copy still covers the whole set.
    ASSERT_TRUE(db->CopyDatabase(XiString("shop.dat"), XiString("copy")));
    for (const char* file : {"copy.def", "copy.inf", "copy.dat", "copy.idx"})
        EXPECT_TRUE(FileExists(file)) << file;
    EXPECT_TRUE(Waits().empty());

    // Something is in the way of the .dat copy: refused at once, without
    // waiting (it would not go away), and nothing of the copy stays.
    ASSERT_EQ(mkdir("blocked.dat", 0700), 0);
    EXPECT_FALSE(db->CopyDatabase(XiString("shop"), XiString("blocked")));
    EXPECT_TRUE(Waits().empty());
    EXPECT_EQ(Codes(), (std::vector<std::string>{"211/9011", "211/2174"}));
    EXPECT_FALSE(FileExists("blocked.def"));
    EXPECT_FALSE(FileExists("blocked.inf"));
    EXPECT_FALSE(FileExists("blocked.idx"));
    // Cleaning up after the failed copy must not take away what stood there before.
    EXPECT_TRUE(std::filesystem::is_directory("blocked.dat"));

    ClearErrors();
    // With one of its files gone the source is no complete set. The copy must fail without leaving
    // the .def behind.
    ASSERT_EQ(std::remove("copy.inf"), 0);
    EXPECT_FALSE(db->CopyDatabase(XiString("copy"), XiString("again")));
    EXPECT_EQ(Codes(), std::vector<std::string>{"210/2097"});
    EXPECT_FALSE(FileExists("again.def"));
}

TEST_F(Kfs2FilesTest, DeleteRemovesTheSetAndMoveNeverReplaces) {
    MakeSet("shop");
    auto db = Define(kShop);
    ASSERT_TRUE(db->MoveDatabase(XiString("shop"), XiString("moved")));
    EXPECT_FALSE(FileExists("shop.def"));
    EXPECT_TRUE(FileExists("moved.idx"));

    // A file under the new name stops the move at that file; what moved goes back.
    Touch("target.dat");
    EXPECT_FALSE(db->MoveDatabase(XiString("moved"), XiString("target")));
    EXPECT_EQ(Codes(), std::vector<std::string>{"211/2210"});
    for (const char* file : {"moved.def", "moved.inf", "moved.dat", "moved.idx"})
        EXPECT_TRUE(FileExists(file)) << file;
    EXPECT_FALSE(FileExists("target.def"));
    // The way back must leave the files writable as well as present; the open that follows shows
    // that they still belong together.
    EXPECT_FALSE(plat::IsFileReadOnly("moved.def"));
    auto reopened = Define(kShop);
    EXPECT_TRUE(reopened->Open(XiString("moved"), XiString(), XiString(), XiString()));
    EXPECT_TRUE(reopened->Close(false));

    // Any of the set's file names stands for the set, so naming the .idx removes the other three
    // too.
    EXPECT_TRUE(db->DeleteDatabase(XiString("moved.idx")));
    for (const char* file : {"moved.def", "moved.inf", "moved.dat", "moved.idx"})
        EXPECT_FALSE(FileExists(file)) << file;
    EXPECT_TRUE(db->DeleteDatabase(XiString("moved"))); // absent files are no failure
}

// The folders synced while a file-set operation runs; with refuse set every
// folder sync fails as a failing disk would.
std::vector<std::string> g_foldersSynced;
bool g_refuseFolderSyncs = false;

// Answers true for other operations, which lets them go ahead. The folder is noted before the
// refusal, so a refused sync is recorded too. The path is made canonical because it may be
// relative, while the tests compare it with absolute paths.
bool NoteFolderSync(plat::RawFileOp op, int, const char* path, int64_t, const void*, int64_t) {
    if (op != plat::RawFileOp::kSyncFolder)
        return true;
    g_foldersSynced.push_back(std::filesystem::canonical(path).string());
    return !g_refuseFolderSyncs;
}

TEST_F(Kfs2FilesTest, ACopyOrAMoveAnswersDoneOnlyOnceItsNamesAreOnTheDisk) {
    ASSERT_EQ(mkdir("other", 0700), 0);
    const std::string here = std::filesystem::current_path().string();
    const std::string other = here + "/other";
    struct Case {
        const char* name;
        bool move;
        const char* to;
        std::vector<std::string> synced; // folders that must be among those synced
    } cases[] = {
        {"a copy", false, "copy", {here}},
        {"a move", true, "moved", {here}},
        {"a move to another folder", true, "other/moved", {other, here}},
    };
    for (const Case& c : cases) {
        for (bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (refuse ? ", the folder sync refused" : ""));
            // Every round starts without leftovers of the one before, whose files would block the
            // new set or its target. Most of these names do not exist, so the results are ignored.
            for (const char* base : {"shop", "copy", "moved", "other/moved"})
                for (const char* extension : {".def", ".inf", ".dat", ".idx", ".lck"})
                    (void)std::remove((std::string(base) + extension).c_str());
            MakeSet("shop");
            ClearErrors();
            auto db = Define(kShop);
            g_foldersSynced.clear();
            g_refuseFolderSyncs = refuse;
            // Installed after MakeSet and taken out before the checks, so that refusals hit the
            // tested operation and not the making of the set.
            const plat::RawFileObserver before = plat::SetRawFileObserver(NoteFolderSync);
            const bool done = c.move ? db->MoveDatabase(XiString("shop"), XiString(c.to))
                                     : db->CopyDatabase(XiString("shop"), XiString(c.to));
            plat::SetRawFileObserver(before);
            EXPECT_EQ(done, !refuse);
            if (!refuse) {
                // Other folders may be synced as well. A move across folders needs both: one gains
                // the names, the other loses them.
                for (const std::string& folder : c.synced)
                    EXPECT_NE(std::find(g_foldersSynced.begin(), g_foldersSynced.end(), folder),
                              g_foldersSynced.end())
                        << folder;
                EXPECT_TRUE(Codes().empty());
                continue;
            }
            EXPECT_FALSE(Codes().empty());
            // A copy that cannot be made durable is no copy; a move is
            // done, and says that its names may not be.
            EXPECT_EQ(FileExists(std::string(c.to) + ".dat"), c.move);
            EXPECT_EQ(FileExists("shop.dat"), !c.move);
        }
    }
}

// A delete answers done only once the set's folder has lost its names: a
// part of a set brought back by a power cut would be refused as damaged.
TEST_F(Kfs2FilesTest, ADeleteAnswersDoneOnlyOnceItsFolderIsSynced) {
    const std::string here = std::filesystem::current_path().string();
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "the folder sync refused" : "synced");
        MakeSet("shop");
        ClearErrors();
        auto db = Define(kShop);
        g_foldersSynced.clear();
        g_refuseFolderSyncs = refuse;
        const plat::RawFileObserver before = plat::SetRawFileObserver(NoteFolderSync);
        const bool done = db->DeleteDatabase(XiString("shop"));
        plat::SetRawFileObserver(before);
        g_refuseFolderSyncs = false;
        EXPECT_EQ(done, !refuse);
        // Exactly one sync for the whole set, not one per file, and it is tried in the refused
        // round too.
        EXPECT_EQ(g_foldersSynced, std::vector<std::string>{here});
        EXPECT_EQ(Codes().empty(), !refuse);
        // Holds in both rounds: a refused sync makes the answer false but does not bring the files
        // back.
        EXPECT_FALSE(FileExists("shop.dat"));
    }
}

TEST_F(Kfs2FilesTest, ListingShowsTheOwnSetsAndLeavesAnOpenDatabaseOpen) {
    MakeSet("alpha");
    MakeSet("beta");
    // Its definition carries another name than Shop, so the listing must pass it over, like
    // junk.txt.
    MakeSet("gamma", "Name( Other ) Version( \"1\" )");
    Touch("junk.txt");
    auto db = Define(kShop);
    ASSERT_TRUE(db->Open(XiString("beta"), XiString(), XiString(), XiString()));

    // The listing fills a table in memory. Name is added first and Changed second, which makes
    // them columns 0 and 1 when the rows are read below.
    XiHandle<XiDbMemoryTableImp> list(new XiDbMemoryTableImp(XiString("Files"), nullptr, true));
    XiDbField name(new XiDbFieldImp(XiString("Name"), XiSharedValueType(kXiTypeVarString)));
    ASSERT_TRUE(list->AddField(name, true));
    XiDbKey key(new XiDbKeyImp(XiString("Primary"), false));
    key->AddField(XiDbIndexField(new XiDbIndexFieldImp(name, false)));
    ASSERT_TRUE(list->AddField(
        XiDbField(new XiDbFieldImp(XiString("Changed"), XiSharedValueType(kXiTypeDateTime))), true));
    ASSERT_TRUE(list->AddKey(key));
    ASSERT_TRUE(db->ListTables(list));
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*list);
    XiDbRange range;
    list->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    std::vector<std::string> names;
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        names.push_back(Text(*group->GetFirstRow(), 0));
        EXPECT_FALSE(group->GetFirstRow()->ColumnAt(1)->GetValue()->IsNull());
    }
    // Sorted so that the check does not depend on the order in which the sets were found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"})) << testing::PrintToString(Codes());

    // The listing did not close beta under its database.
    XiDbKFS2TableImp* items = Table(XiDbDatabase(db.Get()), "Items");
    // The insert goes through the database opened before the listing; beta was made empty, so the
    // count must become 1.
    XiDbRow row = Row(*items, {"5"});
    EXPECT_TRUE(Insert(*items, *row));
    EXPECT_EQ(items->GetRecordCount(), 1);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2FilesTest, FileListMatchesWithoutLetterCaseAndListsDrives) {
    Touch("a.def");
    Touch("B.DEF");
    Touch("c.dat");
    ASSERT_EQ(mkdir("d.def", 0700), 0);
    plat::XinFilePattern pattern;
    pattern.pattern = "*.def";
    // Names come in byte order, capitals first. The folder d.def matches the pattern but is left
    // out until the directory attribute is set, which raises the count from 2 to 3.
    EXPECT_EQ(plat::XinFileListGet(pattern).names, (std::vector<std::string>{"B.DEF", "a.def"}));
    pattern.attributes = plat::kXinFileAttrDirectory;
    EXPECT_EQ(plat::XinFileListGet(pattern).count, 3);
    pattern.pattern.clear();
    // Without a pattern c.dat joins in: three files and one folder. The count relies on the test's
    // folder holding nothing else.
    EXPECT_EQ(plat::XinFileListGet(pattern).count, 4);
    pattern.drives = true;
    const plat::XinFileList& drives = plat::XinFileListGet(pattern);
    // Asking for drives replaces the file names by the 26 letters, whatever the folder holds. The
    // ASSERT guards front() and back(), which need a list that is not empty.
    ASSERT_EQ(drives.count, 26);
    EXPECT_EQ(drives.names.front(), "A:");
    EXPECT_EQ(drives.names.back(), "Z:");
}

} // namespace
