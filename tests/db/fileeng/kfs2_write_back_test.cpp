// A working copy written back at close or save: a process stopped at any
// step of it leaves the name holding the whole old set or the whole new one,
// and the next open finishes what it finds half done.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "db/storage/kfs.h"
#include "platform/os/file_share.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/platform/os/step_kill.h"

namespace {

namespace fs = std::filesystem;
using fileengtest::RunKilledAt;

const char* kShop = "Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Text ) DataType( VarString ) }\n"
                    "  Key { Part( Id ) }\n"
                    "  Index { Name( ByText ) Part( Text ) } }\n";

std::string TextOf(int id) {
    return "Item " + std::to_string(id) + std::string(static_cast<size_t>(id * 17 % 200), 'w');
}

class Kfs2WriteBackTest : public fileengtest::FileDbTest {
protected:
    static constexpr int kOldRows = 30;
    static constexpr int kNewRows = 60;

    XiDbKFS2TableImp* Items(const XiHandle<XiDbKFS2DatabaseImp>& db) {
        return Table(XiDbDatabase(db.Get()), "Items");
    }
    // Inserts the ids [from, to) in one transaction.
    bool InsertRows(const XiHandle<XiDbKFS2DatabaseImp>& db, int from, int to) {
        XiDbKFS2TableImp* items = Items(db);
        if (!db->BeginTransaction(false))
            return false;
        for (int id = from; id < to; ++id) {
            const std::string number = std::to_string(id);
            const std::string text = TextOf(id);
            XiDbRow row = Row(*items, {number.c_str(), text.c_str()});
            if (!items->InsertRecord(*row, false))
                return false;
        }
        return db->EndTransaction(true);
    }
    // The ids the open database holds in key order, -1 for a row whose text
    // is not its id's.
    std::vector<int> Ids(const XiHandle<XiDbKFS2DatabaseImp>& db) {
        XiDbKFS2TableImp* items = Items(db);
        auto group = XiMake<XiDbRowGroupImp>(*items);
        XiDbRange range;
        items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::vector<int> out;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            const XiDbRowImp& row = *group->GetFirstRow();
            const int id = row.ColumnAt(0)->GetValue().AsLongInt();
            out.push_back(TextOf(id) == row.ColumnAt(1)->GetValue().AsString().c_str() ? id : -1);
        }
        return out;
    }
    static std::vector<int> Upto(int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(i);
        return out;
    }
    // Shop with the old rows, made afresh in an empty folder.
    void MakeOldShop() {
        for (const auto& entry : fs::directory_iterator("."))
            fs::remove_all(entry.path());
        auto db = Define(kShop);
        ASSERT_TRUE(db->Create(XiString("Shop"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(InsertRows(db, 0, kOldRows));
        ASSERT_TRUE(db->Close(false));
    }
    // What the name holds now, opened directly and verified: "old", "new",
    // or what went wrong.
    std::string WhatShopHolds() {
        auto db = Define(kShop);
        ClearErrors();
        if (!db->Open(XiString("Shop"), XiString(), XiString(), XiString()))
            return "unopenable: " + testing::PrintToString(Codes());
        std::string found;
        const std::vector<int> ids = Ids(db);
        if (!db->CheckFiles())
            found = "damaged";
        else if (ids == Upto(kOldRows))
            found = "old";
        else if (ids == Upto(kNewRows))
            found = "new";
        else
            found = std::to_string(ids.size()) + " rows";
        (void)db->Close(false);
        return found;
    }
    // Another opener that finds the name's lock free must find a whole set
    // there, with no replacement under way: counted when it does not.
    void CheckLockGuardsReplacement() {
        FILE* lock = plat::OpenShared("Shop.lck", "w", plat::kShareDenyReadWrite);
        if (!lock)
            return;
        std::fclose(lock);
        if (fileengtest::FileExists("Shop.rpl") || fileengtest::FileExists("Shop.rpn") ||
            !fileengtest::FileExists("Shop.dat") || !fileengtest::FileExists("Shop.idx"))
            ++unguarded;
    }
    bool PrepareChangedCopy(XiHandle<XiDbKFS2DatabaseImp>& db) {
        db = Define(kShop);
        db->SetOpenMode(true);
        return db->Open(XiString("Shop"), XiString(), XiString(), XiString()) &&
               InsertRows(db, kOldRows, kNewRows);
    }
    // Kills the step of a session in copy mode at each of its file-changing
    // calls in turn and tells what the name held after each.
    std::map<std::string, int>
    KillAtEveryStep(const std::function<bool(XiHandle<XiDbKFS2DatabaseImp>&)>& step, int& steps) {
        XiHandle<XiDbKFS2DatabaseImp> db;
        const auto prepare = [&] { return PrepareChangedCopy(db); };
        const auto run = [&] { return step(db); };
        std::map<std::string, int> outcomes;
        MakeOldShop();
        unguarded = 0;
        steps = RunKilledAt(prepare, run, -1, [this] { CheckLockGuardsReplacement(); });
        EXPECT_GT(steps, 0) << "the step did not run to its end";
        EXPECT_EQ(WhatShopHolds(), "new") << "the step ran to its end";
        for (int n = 0; n < steps; ++n) {
            MakeOldShop();
            if (HasFatalFailure())
                return outcomes;
            const int reached = RunKilledAt(prepare, run, n);
            EXPECT_EQ(reached, n);
            ++outcomes[WhatShopHolds()];
        }
        return outcomes;
    }

    int unguarded = 0; // steps at which the lock was free during a replacement
};

TEST_F(Kfs2WriteBackTest, AKillAtAnyStepOfACloseOrASaveLeavesTheOldSetOrTheNewOne) {
    struct Case {
        const char* name;
        std::function<bool(XiHandle<XiDbKFS2DatabaseImp>&)> step;
    } cases[] = {
        {"close", [](XiHandle<XiDbKFS2DatabaseImp>& db) { return db->Close(false); }},
        {"save", [](XiHandle<XiDbKFS2DatabaseImp>& db) { return db->Save(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int steps = 0;
        std::map<std::string, int> outcomes = KillAtEveryStep(c.step, steps);
        const int sound = outcomes["old"] + outcomes["new"];
        EXPECT_EQ(sound, steps) << testing::PrintToString(outcomes);
        EXPECT_GT(outcomes["new"], 0) << "no kill came after the commit point";
        EXPECT_EQ(unguarded, 0) << "another opener could take the set while it was being replaced";
    }
}

TEST_F(Kfs2WriteBackTest, AFinishThatIsKilledIsFinishedByTheOpenAfterIt) {
    XiHandle<XiDbKFS2DatabaseImp> db;
    const auto prepare = [&] { return PrepareChangedCopy(db); };
    const auto close = [&] { return db->Close(false); };
    const auto nothing = [] { return true; };
    const auto open = [this] {
        auto reader = Define(kShop);
        return reader->Open(XiString("Shop"), XiString(), XiString(), XiString()) && reader->Close(false);
    };
    MakeOldShop();
    const int steps = RunKilledAt(prepare, close, -1);
    ASSERT_GT(steps, 0);
    // The first step whose kill leaves the new set: the marker is in place
    // and nothing has moved yet. Kills before it leave the old set.
    int low = 0, high = steps;
    while (low < high) {
        const int middle = (low + high) / 2;
        MakeOldShop();
        ASSERT_EQ(RunKilledAt(prepare, close, middle), middle);
        if (WhatShopHolds() == "new")
            high = middle;
        else
            low = middle + 1;
    }
    ASSERT_LT(low, steps);
    const auto committedNothingMoved = [&] {
        MakeOldShop();
        ASSERT_EQ(RunKilledAt(prepare, close, low), low);
        ASSERT_TRUE(fileengtest::FileExists("Shop.rpl"));
    };
    committedNothingMoved();
    const int finishSteps = RunKilledAt(nothing, open, -1);
    ASSERT_GT(finishSteps, 0);
    for (int n = 0; n < finishSteps; ++n) {
        SCOPED_TRACE("finish killed at step " + std::to_string(n));
        committedNothingMoved();
        ASSERT_EQ(RunKilledAt(nothing, open, n), n);
        EXPECT_EQ(WhatShopHolds(), "new");
        EXPECT_FALSE(fileengtest::FileExists("Shop.rpl"));
    }
}

// The marker by hand, from its layout: title, the new set's name, the
// journal flag, FNV-1a of the three lines.
std::string Marker(const std::string& name) {
    std::string text = "qncorvel file set replacement\n" + name + "\n0\n";
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    char check[16];
    std::snprintf(check, sizeof check, "%08x\n", static_cast<unsigned>(hash));
    return text + check;
}

TEST_F(Kfs2WriteBackTest, OnlyAWholeMarkerIsACommitAndTheNextOpenFinishesIt) {
    const std::string whole = Marker("Shop0000");
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* holds;
        const char* lock = nullptr; // a lock file a killed opener left, if any
    } cases[] = {
        {"whole", "Shop.rpl", whole, "new"},
        {"still being written", "Shop.rpn", whole, "old"},
        {"cut short", "Shop.rpl", whole.substr(0, whole.size() - 3), "old"},
        {"check value wrong", "Shop.rpl",
         Marker("Shop0001").substr(0, whole.size() - 9) + whole.substr(whole.size() - 9), "old"},
        {"empty", "Shop.rpl", "", "old"},
        // A marker is found in any letter case, whether or not a lock was left.
        {"whole, in another letter case", "SHOP.RPL", whole, "new"},
        {"being written, in another letter case", "shop.Rpn", whole, "old"},
        {"whole, beside a lock left", "shop.rpl", whole, "new", "Shop.lck"},
        {"whole, beside a lock left in another case", "SHOP.rpl", whole, "new", "sHOP.LCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeOldShop();
        {
            // The new set beside the old one, as a close leaves it before its commit.
            auto files = Define(kShop);
            ASSERT_TRUE(files->CopyDatabase(XiString("Shop"), XiString("Shop0000")));
            auto copy = Define(kShop);
            ASSERT_TRUE(copy->Open(XiString("Shop0000"), XiString(), XiString(), XiString()));
            ASSERT_TRUE(InsertRows(copy, kOldRows, kNewRows));
            ASSERT_TRUE(copy->Close(false));
        }
        std::ofstream(c.file, std::ios::binary) << c.text;
        if (c.lock)
            std::ofstream(c.lock, std::ios::binary).flush();
        EXPECT_EQ(WhatShopHolds(), c.holds);
        EXPECT_FALSE(fileengtest::FileExists(c.file));
        EXPECT_FALSE(fileengtest::FileExists("Shop.rpl"));
        EXPECT_FALSE(fileengtest::FileExists("Shop.rpn"));
        // A set that was not taken stays as it is, for the user to look at.
        EXPECT_EQ(fileengtest::FileExists("Shop0000.dat"), std::string(c.holds) == "old");
    }
}

TEST_F(Kfs2WriteBackTest, TheJournalOfAStoppedWriterIsNeverAppliedToTheSetWrittenBack) {
    MakeOldShop();
    // A writer stopped in the middle of a transaction leaves its journal.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        auto db = Define(kShop);
        const bool ok =
            db->Open(XiString("Shop"), XiString(), XiString(), XiString()) && db->BeginTransaction(false);
        XiDbKFS2TableImp* items = Items(db);
        for (int id = 1000; ok && id < 1400; ++id) {
            const std::string number = std::to_string(id);
            const std::string text = TextOf(id);
            if (!items->InsertRecord(*Row(*items, {number.c_str(), text.c_str()}), false))
                _exit(2);
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fileengtest::FileExists("Shop.trl"));
    XiHandle<XiDbKFS2DatabaseImp> db;
    ASSERT_TRUE(PrepareChangedCopy(db));
    ASSERT_TRUE(db->Close(false));
    EXPECT_EQ(WhatShopHolds(), "new");
    EXPECT_EQ(WhatShopHolds(), "new") << "a second open undid the written-back set";
}

TEST_F(Kfs2WriteBackTest, ASetInAnotherFolderIsWrittenBackThroughACopyBesideIt) {
    MakeOldShop();
    fs::create_directory("data");
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("Shop.", 0) == 0)
            fs::rename(entry.path(), fs::path("data") / entry.path().filename());
    auto db = Define(kShop);
    db->SetOpenMode(true);
    ASSERT_TRUE(db->Open(XiString("data/Shop"), XiString(), XiString(), XiString()));
    ASSERT_EQ(db->OpenState().GetWorkingPath(), "Shop0000"); // in the current folder
    ASSERT_TRUE(InsertRows(db, kOldRows, kNewRows));
    ASSERT_TRUE(db->Close(false)) << testing::PrintToString(Codes());
    // Neither the working copy nor the copy made beside the set stays.
    for (const char* folder : {".", "data"})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind("Shop0", 0), std::string::npos) << entry.path();
    auto reader = Define(kShop);
    ASSERT_TRUE(reader->Open(XiString("data/Shop"), XiString(), XiString(), XiString()));
    EXPECT_EQ(Ids(reader), Upto(kNewRows));
    EXPECT_TRUE(reader->Close(false));
}

mode_t ModeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const char* const kSetFiles[] = {".def", ".inf", ".dat", ".idx"};

TEST_F(Kfs2WriteBackTest, AWorkingCopyHasTheOriginalsPermissionsAndAPlantedLinkIsNeverWrittenThrough) {
    MakeOldShop();
    for (const char* extension : kSetFiles)
        ASSERT_EQ(chmod((std::string("Shop") + extension).c_str(), 0640), 0);
    // Where the next working copy's data would go, a link into another
    // folder waits for it.
    ASSERT_EQ(symlink("captured.dat", "Shop0000.dat"), 0);
    auto db = Define(kShop);
    db->SetOpenMode(true);
    ASSERT_TRUE(db->Open(XiString("Shop"), XiString(), XiString(), XiString()));
    EXPECT_EQ(db->OpenState().GetWorkingPath(), "Shop0001");
    for (const char* extension : kSetFiles)
        EXPECT_EQ(ModeOf(std::string("Shop0001") + extension), 0640u) << extension;
    ASSERT_TRUE(InsertRows(db, kOldRows, kNewRows));
    ASSERT_TRUE(db->Close(false));
    for (const char* extension : kSetFiles)
        EXPECT_EQ(ModeOf(std::string("Shop") + extension), 0640u) << extension;
    EXPECT_FALSE(fileengtest::FileExists("captured.dat"));
    EXPECT_TRUE(fs::is_symlink("Shop0000.dat"));
    EXPECT_EQ(WhatShopHolds(), "new");

    // A copy straight onto a name with a link under it is refused.
    ASSERT_EQ(symlink("captured.idx", "Pl.idx"), 0);
    auto files = Define(kShop);
    ClearErrors();
    EXPECT_FALSE(files->CopyDatabase(XiString("Shop"), XiString("Pl")));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"211/9011", "211/2174"}));
    EXPECT_FALSE(fileengtest::FileExists("captured.idx"));
    for (const char* file : {"Pl.def", "Pl.inf", "Pl.dat"})
        EXPECT_FALSE(fileengtest::FileExists(file)) << file;
}

// A set put in the place of the user's, moved or copied there, takes the
// permissions the user gave the set it replaces, whatever its own are.
TEST_F(Kfs2WriteBackTest, ASetThatReplacesAnotherTakesThePermissionsOfTheOneItReplaces) {
    for (const XiDbReplaceSource how : {XiDbReplaceSource::kMove, XiDbReplaceSource::kCopy}) {
        SCOPED_TRACE(how == XiDbReplaceSource::kMove ? "moved" : "copied");
        MakeOldShop();
        auto files = Define(kShop);
        ASSERT_TRUE(files->CopyDatabase(XiString("Shop"), XiString("Next")));
        for (const char* extension : kSetFiles) {
            ASSERT_EQ(chmod((std::string("Shop") + extension).c_str(), 0640), 0);
            ASSERT_EQ(chmod((std::string("Next") + extension).c_str(), 0600), 0);
        }
        ASSERT_TRUE(files->ReplaceDatabase(XiString("Next"), XiString("Shop"), how))
            << testing::PrintToString(Codes());
        for (const char* extension : kSetFiles)
            EXPECT_EQ(ModeOf(std::string("Shop") + extension), 0640u) << extension;
        EXPECT_EQ(WhatShopHolds(), "old");
    }
}

TEST_F(Kfs2WriteBackTest, ASetThatAnotherOpenerHoldsIsNotCopiedUntilItLetsGo) {
    MakeOldShop();
    auto holder = Define(kShop);
    ASSERT_TRUE(holder->Open(XiString("Shop"), XiString(), XiString(), XiString()));
    for (const bool copyMode : {false, true}) {
        SCOPED_TRACE(copyMode ? "open on a working copy" : "copy");
        auto other = Define(kShop);
        other->SetOpenMode(copyMode);
        ClearErrors();
        EXPECT_FALSE(copyMode ? other->Open(XiString("Shop"), XiString(), XiString(), XiString())
                              : other->CopyDatabase(XiString("Shop"), XiString("Copy")));
        EXPECT_EQ(Codes().front(), "111/2149");
        EXPECT_TRUE(Waits().empty());
        for (const char* base : {"Copy", "Shop0000"})
            for (const char* extension : kSetFiles)
                EXPECT_FALSE(fileengtest::FileExists(std::string(base) + extension)) << base << extension;
    }
    ASSERT_TRUE(holder->Close(false));
    auto files = Define(kShop);
    EXPECT_TRUE(files->CopyDatabase(XiString("Shop"), XiString("Copy")));
}

// A small RAM disk mounted on a folder of the test's own, unmounted and
// removed at the end.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& size) : folder_(fs::absolute(folder).string()) {
        fs::create_directory(folder_);
        mounted_ =
            mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) == 0;
        if (!mounted_)
            reason_ = std::strerror(errno);
    }
    // Leaves the disk first when a failed case left the test inside it.
    ~SmallDisk() {
        (void)chdir(fs::path(folder_).parent_path().c_str());
        if (mounted_)
            (void)umount2(folder_.c_str(), MNT_DETACH);
        fs::remove(folder_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }
    // Fills the disk with a file of its own, then frees the bytes again.
    void Fill(off_t leaveFree) {
        const std::string filler = folder_ + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::vector<char> piece(4096, 'f');
        off_t written = 0;
        for (ssize_t n; (n = write(fd, piece.data(), piece.size())) > 0;)
            written += n;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(ftruncate(fd, written > leaveFree ? written - leaveFree : 0), 0);
        close(fd);
    }
    void Free() { fs::remove(folder_ + "/filler"); }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string reason_;
};

TEST_F(Kfs2WriteBackTest, AFullDiskFailsAtOnceWithItsMessageAndLeavesTheUsersFilesAsTheyWere) {
    SmallDisk disk("disk", "1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no RAM disk can be mounted here (" << disk.Reason() << ")";
    ASSERT_EQ(chdir("disk"), 0);
    using Step = std::function<bool(XiHandle<XiDbKFS2DatabaseImp>&)>;
    struct Case {
        const char* name;
        Step step;          // what the full disk stops
        Step before;        // done with room to spare
        int32_t message;    // the id that names the cause (0: the table's own report)
        const char* kept;   // a set that holds the session's changes and stays
        bool writesInPlace; // the step writes into the user's set itself
    } cases[] = {
        {"open on a working copy",
         [](XiHandle<XiDbKFS2DatabaseImp>& db) {
             db->SetOpenMode(true);
             return db->Open(XiString("Shop"), XiString(), XiString(), XiString());
         },
         nullptr, 2212, nullptr, false},
        {"save under another name, which stays as it was",
         [](XiHandle<XiDbKFS2DatabaseImp>& db) { return db->SaveAs(XiString("Other")); },
         [](XiHandle<XiDbKFS2DatabaseImp>& db) {
             return db->Open(XiString("Shop"), XiString(), XiString(), XiString());
         },
         2212, nullptr, false},
        {"commit opened directly",
         [this](XiHandle<XiDbKFS2DatabaseImp>& db) {
             const bool stored = InsertRows(db, kOldRows, kNewRows);
             if (!stored)
                 (void)db->AbortTransaction();
             return stored;
         },
         [](XiHandle<XiDbKFS2DatabaseImp>& db) {
             return db->Open(XiString("Shop"), XiString(), XiString(), XiString());
         },
         0, nullptr, true},
        {"close of a changed working copy",
         [](XiHandle<XiDbKFS2DatabaseImp>& db) { return db->Close(false); },
         [this](XiHandle<XiDbKFS2DatabaseImp>& db) { return PrepareChangedCopy(db); }, 9012, "Shop0000.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeOldShop();
        auto files = Define(kShop);
        ASSERT_TRUE(files->CopyDatabase(XiString("Shop"), XiString("Other")));
        off_t setSize = 0;
        std::vector<std::string> before;
        for (const char* base : {"Shop", "Other"})
            for (const char* extension : kSetFiles) {
                const std::string file = std::string(base) + extension;
                before.push_back(fileengtest::FileContents(file));
                setSize += base == std::string("Shop") ? static_cast<off_t>(fs::file_size(file)) : 0;
            }
        auto db = Define(kShop);
        ASSERT_TRUE(!c.before || c.before(db));
        // Room for a part of one copy only.
        disk.Fill(setSize / 2);
        if (HasFatalFailure())
            break;
        ClearErrors();
        Waits().clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(c.step(db));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(Waits().empty()) << "a full disk was waited for";
        bool named = c.message == 0 && !Errors().empty();
        for (const dbtest::Reported& r : Errors())
            named = named || (r.code == 211 && r.id == c.message &&
                              r.args.find(std::strerror(ENOSPC)) != std::string::npos);
        EXPECT_TRUE(named) << testing::PrintToString(Codes());
        (void)db->Close(false);
        disk.Free();
        std::vector<std::string> after;
        for (const char* base : {"Shop", "Other"})
            for (const char* extension : kSetFiles)
                after.push_back(fileengtest::FileContents(std::string(base) + extension));
        // A set opened directly may have grown by what the failed writes
        // reserved; every other step leaves the user's files byte for byte.
        EXPECT_TRUE(c.writesInPlace || after == before) << "a set changed";
        EXPECT_EQ(WhatShopHolds(), "old");
        // Nothing partial stays: only the two sets are in the folder.
        for (const auto& entry : fs::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("Shop.", 0) == 0 || name.rfind("Other.", 0) == 0 ||
                        (c.kept && name.rfind(c.kept, 0) == 0))
                << name;
        }
        // With room again the same step works.
        auto again = Define(kShop);
        ASSERT_TRUE(!c.before || c.before(again));
        EXPECT_TRUE(c.step(again)) << testing::PrintToString(Codes());
        EXPECT_TRUE(again->Close(false));
    }
    ASSERT_EQ(chdir(".."), 0);
}

} // namespace
