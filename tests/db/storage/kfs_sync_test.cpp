// Durable commits: every write and sync of a set is recorded (through the
// file calls' observer), and the record must show the order a rollback
// journal needs for a power cut to roll back, never break:
//   - no byte of the set's files is written while journal entries written
//     before it are not yet synced;
//   - every file written since the last commit is synced before the
//     commit clears the journal's marker, each once per commit;
//   - the cleared marker is synced before the commit (or close) answers;
//   - a file is synced before it is renamed, and the folder after, before
//     the commit that follows answers;
//   - a close's seal (a note that the set was found sound, no part of what
//     the close answers) is written only once every file and the
//     journal's end are synced, so that a seal a power cut leaves vouches
//     for bytes on the disk.
// Where commits are not to be durable (a working copy, syncs switched off)
// nothing is synced, and the files come out byte for byte the same.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/storage/kfs_seal.h"
#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

using plat::RawFileOp;

struct Event {
    RawFileOp op;
    std::string file; // ".trl", ".dat", ... or "folder"; "commit" where a commit or close answered
    int64_t offset;
    int64_t n;
    uint64_t hash; // of a write's bytes
};

// What the observer records, and the one sync it refuses (a file's
// extension, and how many of its syncs pass before it refuses one).
std::vector<Event>* g_log = nullptr;
std::string g_folder;
std::string g_refuseSyncOf;
int g_syncsBeforeRefusal = 0;

std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

uint64_t Hash(const void* bytes, int64_t n) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (int64_t i = 0; bytes && i < n; ++i)
        h = (h ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
    return h;
}

bool Observe(RawFileOp op, int fd, const char* path, int64_t offset, const void* bytes, int64_t n) {
    std::string name = path ? path : "";
    if (fd >= 0) {
        char target[4096];
        const ssize_t length =
            readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
        name.assign(target, length > 0 ? static_cast<size_t>(length) : 0);
    }
    if (op == RawFileOp::kSyncFolder)
        name += '/';
    if (name.rfind(g_folder, 0) != 0)
        return true; // not the test's files
    const std::string file = op == RawFileOp::kSyncFolder ? "folder" : Extension(name);
    if (op == RawFileOp::kSync && file == g_refuseSyncOf && g_syncsBeforeRefusal-- == 0)
        return false;
    g_log->push_back({op, file, offset, n, op == RawFileOp::kWrite ? Hash(bytes, n) : 0});
    return true;
}

bool IsSetFile(const std::string& file) {
    return file == ".idx" || file == ".dat" || file == ".inf" || file == ".def";
}

// The write of a close's seal into the definition file.
bool IsSeal(const Event& e) {
    return e.op == RawFileOp::kWrite && e.file == ".def" && e.offset == kKfsSealOffset && e.n == kKfsSealSize;
}

// The first place where the log breaks the order of a durable commit, ""
// when it keeps it; also checks each file is synced at most once a commit.
std::string OrderFault(const std::vector<Event>& log) {
    bool journalUnsynced = false;
    bool renamed = false;                     // a rename since the folder's last sync
    std::set<std::string> dirty;              // files written since their last sync
    std::map<std::string, int> syncsInCommit; // set files
    for (size_t i = 0; i < log.size(); ++i) {
        const Event& e = log[i];
        const std::string at = " (event " + std::to_string(i) + ")";
        if (e.file == "commit") {
            if (journalUnsynced)
                return "a commit answered before the journal's end was synced" + at;
            if (!dirty.empty())
                return "a commit answered with " + *dirty.begin() + " not synced" + at;
            if (renamed)
                return "a commit answered before the folder of a rename was synced" + at;
            syncsInCommit.clear();
        } else if (IsSeal(e)) {
            if (journalUnsynced)
                return "a seal was written before the journal's end was synced" + at;
            if (!dirty.empty())
                return "a seal was written with " + *dirty.begin() + " not synced" + at;
            syncsInCommit.erase(".def"); // a sync of the seal is its own, after the close's
        } else if (e.op == RawFileOp::kWrite && e.file == ".trl") {
            const bool marker = e.offset == 0 && e.n == 4;
            if (marker && !dirty.empty())
                return "the journal was ended before " + *dirty.begin() + " was synced" + at;
            journalUnsynced = true;
        } else if (e.op == RawFileOp::kSync && e.file == ".trl") {
            journalUnsynced = false;
        } else if (e.op == RawFileOp::kWrite || e.op == RawFileOp::kTruncate) {
            if (journalUnsynced && IsSetFile(e.file))
                return e.file + " was written before the journal entries saving it were synced" + at;
            dirty.insert(e.file);
        } else if (e.op == RawFileOp::kSync) {
            if (IsSetFile(e.file) && ++syncsInCommit[e.file] > 1)
                return e.file + " was synced twice in one commit" + at;
            dirty.erase(e.file);
        } else if (e.op == RawFileOp::kRename) {
            if (dirty.count(e.file))
                return e.file + " was renamed before it was synced" + at;
            renamed = true;
        } else if (e.op == RawFileOp::kSyncFolder) {
            renamed = false;
        }
    }
    return "";
}

// A file's bytes with the place of a seal cleared (only a definition file
// holds one).
std::vector<uint8_t> WithoutSeal(std::vector<uint8_t> bytes) {
    if (bytes.size() >= static_cast<size_t>(kKfsSealOffset + kKfsSealSize))
        std::fill_n(bytes.begin() + kKfsSealOffset, kKfsSealSize, 0);
    return bytes;
}

int Count(const std::vector<Event>& log, RawFileOp op, const std::string& file = "") {
    int count = 0;
    for (const Event& e : log)
        count += e.op == op && (file.empty() || e.file == file);
    return count;
}

class KfsSyncTest : public KfsTest {
protected:
    static constexpr int kRows = 2500; // far more blocks and nodes than the caches hold

    void SetUp() override {
        KfsTest::SetUp();
        g_log = &log_;
        g_folder = dir_ + "/";
        g_refuseSyncOf.clear();
        plat::SetRawFileObserver(Observe);
    }
    void TearDown() override {
        plat::SetRawFileObserver(nullptr);
        g_log = nullptr;
        kfs_set_sync(1);
        KfsTest::TearDown();
    }

    static std::string Body(int key, int version) {
        return "row-" + std::to_string(key) + "-" + std::to_string(version) +
               std::string(static_cast<size_t>(40 + (key * 31 + version * 17) % 300), 'x');
    }
    void Open(const std::string& base, int create, bool writeThrough) {
        ASSERT_EQ(kfs_open(create, base.c_str()), 1);
        kfs_set_write_through(writeThrough ? 1 : 0);
    }
    void Define() {
        type_ = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique},
                            {kKfsTypeString, kKfsIndexed},
                            {kKfsTypeString, 0}});
        ASSERT_NE(type_, 0);
    }
    void Put(int key, int version) {
        Values v(3);
        v.I32(0, key)
            .Text(1, "label-" + std::to_string((key * 7919 + version) % 1009))
            .Text(2, Body(key, version));
        if (address_.count(key)) {
            ASSERT_EQ(kfs_update(type_, address_[key], v.get()), 1) << key;
        } else {
            ASSERT_EQ(kfs_insert(type_, v.get(), &address_[key]), 1) << key;
        }
    }
    void Remove(int key) {
        ASSERT_EQ(kfs_delete(type_, address_.at(key), nullptr), 1) << key;
        address_.erase(key);
    }
    void Commit() {
        ASSERT_EQ(kfs_commit(), 1);
        log_.push_back({RawFileOp::kWrite, "commit", 0, 0, 0});
    }
    void Close() {
        ASSERT_EQ(kfs_close(), 1);
        log_.push_back({RawFileOp::kWrite, "commit", 0, 0, 0});
    }
    // A session of large and small commits (inserts, updates that move
    // rows, deletes), a close, and a second session over the reused journal
    // with a reorganisation, which puts new data files under the set's names.
    void Workload(const std::string& base, bool writeThrough) {
        Open(base, 1, writeThrough);
        Define();
        for (int key = 0; key < kRows; ++key)
            Put(key, 0);
        Commit();
        for (int key = 0; key < kRows; key += 3)
            Put(key, 1);
        for (int key = 1; key < kRows; key += 7)
            Remove(key);
        Commit();
        Put(kRows, 0);
        Commit();
        Put(kRows, 1);
        Commit();
        Close();
        Open(base, 0, writeThrough);
        for (int key = 2; key < kRows; key += 5)
            Put(key, 2);
        Commit();
        ASSERT_EQ(kfs_reorganize(), 1);
        log_.push_back({RawFileOp::kWrite, "commit", 0, 0, 0});
        address_.clear();
        for (const auto& [key, text] : Rows())
            address_[key] = kKfsNone; // known rows; their new places are looked up below
        FindAddresses();
        Put(kRows + 1, 0);
        Put(3, 3);
        Commit();
        Put(kRows + 2, 0);
        Close();
    }
    // The set's rows as the engine reads them, in key order.
    std::map<int32_t, std::string> Rows() {
        std::map<int32_t, std::string> rows;
        Values v(3);
        for (int more = kfs_index_first(type_, 0, nullptr, nullptr); more;
             more = kfs_index_next(nullptr, nullptr))
            if (kfs_read_current(v.get()) == 1)
                rows[v.AsI32(0)] = v.AsText(2);
        return rows;
    }
    // The rows' addresses after a reorganisation, by their unique key.
    void FindAddresses() {
        for (auto& [key, address] : address_) {
            Values k(3);
            k.I32(0, key);
            KfsArray* list = kfs_array_new(4, 4);
            ASSERT_EQ(kfs_scan_field(type_, kKfsScanEqual, 0, k.get()[0], nullptr, list), 1) << key;
            address = Addresses(list).at(0);
            kfs_array_free(list);
        }
    }
    // A copy of the set's files as they stand: what a killed process leaves.
    std::string Snapshot(const std::string& base, const std::string& name) {
        const std::string copy = Path(name);
        for (const char* extension : {".idx", ".dat", ".inf", ".def", ".trl"})
            if (std::filesystem::exists(base + extension))
                std::filesystem::copy_file(base + extension, copy + extension);
        return copy;
    }

    std::vector<Event> log_;
    int16_t type_ = 0;
    std::map<int, uint32_t> address_;
};

TEST_F(KfsSyncTest, DurableCommitsSyncTheJournalThenTheDataThenTheEnd) {
    Workload(Path("set"), true);
    EXPECT_EQ(OrderFault(log_), "");
    // Not passing for want of syncs: every commit synced its files.
    EXPECT_GE(Count(log_, RawFileOp::kSync, ".trl"), 12);
    EXPECT_GE(Count(log_, RawFileOp::kSync, ".dat"), 6);
    // The folder once for the files and the journal the first session
    // created (the second writes over the committed journal); three times
    // for the reorganisation: the names that keep its old files, its
    // renames, and the kept names' removal.
    EXPECT_EQ(Count(log_, RawFileOp::kSyncFolder), 4);
}

// The cost of a small commit: the journal before the data, each written
// file once, the journal's end; no folder, no file left unwritten.
TEST_F(KfsSyncTest, ASmallCommitSyncsEachWrittenFileOnceAndTheJournalTwice) {
    Open(Path("set"), 1, true);
    Define();
    for (int key = 0; key < kRows; ++key)
        Put(key, 0);
    Commit();
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"insert", [&] { Put(kRows, 0); }},
        {"update", [&] { Put(kRows / 2, 1); }},
        {"delete", [&] { Remove(kRows / 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        c.change();
        Commit();
        EXPECT_EQ(OrderFault(log_), "");
        std::set<std::string> written;
        for (const Event& e : log_)
            if (e.op == RawFileOp::kWrite && IsSetFile(e.file))
                written.insert(e.file);
        EXPECT_EQ(Count(log_, RawFileOp::kSync, ".trl"), 2);
        for (const char* file : {".idx", ".dat", ".inf", ".def"})
            EXPECT_EQ(Count(log_, RawFileOp::kSync, file), written.count(file) ? 1 : 0) << file;
        EXPECT_EQ(Count(log_, RawFileOp::kSyncFolder), 0);
    }
}

// Without durable commits nothing is synced, yet every write is the same:
// the files come out as the durable run leaves them.
TEST_F(KfsSyncTest, WithoutDurableCommitsNothingIsSyncedAndTheFilesAreTheSame) {
    Workload(Path("durable"), true);
    std::vector<Event> durableWrites;
    for (const Event& e : log_)
        if (e.op != RawFileOp::kSync && e.op != RawFileOp::kSyncFolder && e.file != "commit")
            durableWrites.push_back(e);
    struct Case {
        const char* name;
        bool writeThrough;
        bool syncs;
    } cases[] = {{"syncs switched off", true, false}, {"working copy", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        address_.clear();
        kfs_set_sync(c.syncs ? 1 : 0);
        const std::string base = Path(c.name);
        Workload(base, c.writeThrough);
        kfs_set_sync(1);
        EXPECT_EQ(Count(log_, RawFileOp::kSync) + Count(log_, RawFileOp::kSyncFolder), 0);
        if (!c.writeThrough)
            continue; // a working copy writes at other times by design
        std::vector<Event> writes;
        for (const Event& e : log_)
            if (e.file != "commit")
                writes.push_back(e);
        ASSERT_EQ(writes.size(), durableWrites.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            const Event& a = writes[i];
            const Event& b = durableWrites[i];
            // A seal names its own files, and says whether it was synced.
            const bool seal = IsSeal(a);
            ASSERT_TRUE(a.op == b.op && a.file == b.file && a.offset == b.offset && a.n == b.n &&
                        (a.hash == b.hash || seal))
                << "write " << i << " of " << a.file << " differs";
        }
        for (const char* extension : {".idx", ".dat", ".inf", ".def", ".trl"})
            EXPECT_TRUE(WithoutSeal(ReadBytes(base + extension)) ==
                        WithoutSeal(ReadBytes(Path("durable") + extension)))
                << extension;
    }
}

// A working copy is made durable on demand: all four files, the journal's
// end and the folder, after which its close writes and syncs nothing.
TEST_F(KfsSyncTest, SyncingAWorkingCopySyncsEveryFileOnceAndLeavesNothingForTheClose) {
    const std::string base = Path("copy");
    Open(base, 1, false);
    Define();
    for (int key = 0; key < 300; ++key)
        Put(key, 0);
    Commit();
    EXPECT_EQ(Count(log_, RawFileOp::kSync), 0);
    log_.clear();
    ASSERT_EQ(kfs_sync(), 1);
    log_.push_back({RawFileOp::kWrite, "commit", 0, 0, 0});
    EXPECT_EQ(OrderFault(log_), "");
    for (const char* file : {".idx", ".dat", ".inf", ".def"})
        EXPECT_EQ(Count(log_, RawFileOp::kSync, file), 1) << file;
    EXPECT_EQ(Count(log_, RawFileOp::kSyncFolder), 1);
    log_.clear();
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(log_.size(), 0u) << "the close wrote or synced what the sync should have";
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(Rows().size(), 300u);
}

// A close after a durable commit has nothing left to make durable: its
// seal goes unsynced where its place holds a cleared seal (a set made in
// the session, or opened sealed and written, which cleared it on the disk),
// and is synced over a seal that did not hold, which a lost new one must
// not bring back. Either way the next open holds on the new seal.
TEST_F(KfsSyncTest, AClosesSealIsSyncedOnlyOverASealThatDidNotHold) {
    struct Case {
        const char* name;
        bool made; // the set is made in the session, else by one before
        bool torn; // the earlier session's seal is torn before the open
        int sealSyncs;
    } cases[] = {
        {"a set made in the session", true, false, 0},
        {"a sealed set written", false, false, 0},
        {"a set whose seal did not hold", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(c.name);
        address_.clear();
        Open(base, 1, true);
        Define();
        for (int key = 0; key < 200; ++key)
            Put(key, 0);
        Commit();
        if (!c.made) {
            Close();
            if (c.torn)
                PatchBytes(base + ".def", kKfsSealOffset + 70, {0x5A});
            Open(base, 0, true);
            ASSERT_EQ(kfs_verify_opened(), 1);
            ASSERT_EQ(kfs_is_sealed(), c.torn ? 0 : 1);
            Put(7, 1);
            Commit();
        }
        log_.clear();
        Close();
        EXPECT_EQ(OrderFault(log_), "");
        int seals = 0, syncsAfterSeal = 0;
        for (const Event& e : log_) {
            seals += IsSeal(e);
            syncsAfterSeal += seals > 0 && e.op == RawFileOp::kSync && e.file == ".def";
        }
        EXPECT_EQ(seals, 1);
        EXPECT_EQ(syncsAfterSeal, c.sealSyncs);
        if (c.sealSyncs == 0) {
            EXPECT_EQ(Count(log_, RawFileOp::kSync), 0) << "the close synced what its commit had";
        }
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        kfs_set_write_through(1);
        EXPECT_EQ(kfs_verify_opened(), 1);
        EXPECT_EQ(kfs_is_sealed(), 1);
        EXPECT_EQ(Rows().size(), 200u);
        ASSERT_EQ(kfs_close(), 1);
    }
}

// A sync that fails fails the commit, and the journal still undoes it:
// what a killed process then leaves opens as the last commit left it.
// Recovery writes that back, syncs it and only then removes the journal.
TEST_F(KfsSyncTest, AFailedSyncFailsTheCommitAndLeavesItUndoable) {
    struct Case {
        const char* name;
        const char* refused; // the file whose sync fails
        int passing;         // its syncs that pass first, in the failing commit
    } cases[] = {
        {"a data file before the end", ".dat", 0},
        {"the journal before the data", ".trl", 0},
        {"the journal's end", ".trl", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(std::string("set ") + c.name);
        address_.clear();
        Open(base, 1, true);
        Define();
        for (int key = 0; key < 50; ++key)
            Put(key, 0);
        Commit();
        const std::map<int32_t, std::string> committed = Rows();
        for (int key = 0; key < kRows; ++key)
            Put(key, 1);
        g_refuseSyncOf = c.refused;
        g_syncsBeforeRefusal = c.passing;
        const bool ended = kfs_commit() == 1;
        g_refuseSyncOf.clear();
        const std::string stopped = Snapshot(base, std::string("stopped ") + c.name);
        if (std::string(c.name) == "the journal's end") {
            // The files are synced and the end written: the commit stands
            // in the files, as a killed process leaves them; the failure
            // is still reported, since a power cut could undo it.
            EXPECT_FALSE(ended);
            ASSERT_EQ(kfs_close(), 1);
            ASSERT_EQ(kfs_open(0, stopped.c_str()), 1);
            EXPECT_EQ(kfs_was_restored(), 0);
            EXPECT_EQ(Rows().size(), static_cast<size_t>(kRows));
            ASSERT_EQ(kfs_close(), 1);
            continue;
        }
        EXPECT_FALSE(ended) << "a commit answered true with its sync refused";
        // The session goes on: the next commit syncs what is due.
        ASSERT_EQ(kfs_commit(), 1);
        ASSERT_EQ(kfs_close(), 1);

        log_.clear();
        ASSERT_EQ(kfs_open(0, stopped.c_str()), 1);
        EXPECT_EQ(kfs_was_restored(), 1);
        EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
        EXPECT_TRUE(Rows() == committed);
        // Every file written back is synced before the journal is removed,
        // and the folder after.
        std::set<std::string> dirty;
        bool removed = false, folderAfter = false;
        for (const Event& e : log_) {
            if ((e.op == RawFileOp::kWrite || e.op == RawFileOp::kTruncate) && IsSetFile(e.file))
                dirty.insert(e.file);
            if (e.op == RawFileOp::kSync)
                dirty.erase(e.file);
            if (e.op == RawFileOp::kRemove && e.file == ".trl") {
                EXPECT_TRUE(dirty.empty()) << "the journal went before " << *dirty.begin() << " was synced";
                removed = true;
            }
            folderAfter = folderAfter || (removed && e.op == RawFileOp::kSyncFolder);
        }
        EXPECT_TRUE(removed && folderAfter);
        ASSERT_EQ(kfs_close(), 1);
    }
}

} // namespace
