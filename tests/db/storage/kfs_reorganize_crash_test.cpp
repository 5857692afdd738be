// A reorganisation stopped at any step, by a kill or a power cut, or
// failing at any one step, leaves a set that opens, verifies and holds the
// same records (a reorganisation moves records, it changes none): the old
// set or the new one, never a mix of the two. The steps are the file calls
// the engine makes; the observer of those calls refuses one, or every one
// from some step on, which leaves the files as a process killed at that
// step leaves them. A power cut is rebuilt from what the syncs made
// durable: each file as of its last sync, the folder's names as of its
// last sync.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

using plat::RawFileOp;

// The calls seen since the recorder was reset, which of them to refuse,
// and what of the folder a power cut would keep.
struct Recorder {
    int64_t count = 0;
    int64_t refuseFrom = INT64_MAX; // every call from this one on
    int64_t refuseOnly = -1;        // this one alone
    bool trackDurable = false;
    std::string folder;
    std::map<ino_t, std::string> durableBytes; // by file, as of its last sync
    std::map<std::string, ino_t> durableNames; // as of the folder's last sync
};
Recorder g_recorder;

std::string BytesOf(int fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
        at += got;
    }
}

std::map<std::string, ino_t> NamesIn(const std::string& folder) {
    std::map<std::string, ino_t> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat st;
        if (stat(entry.path().c_str(), &st) == 0)
            names[entry.path().filename().string()] = st.st_ino;
    }
    return names;
}

bool Observe(RawFileOp op, int fd, const char*, int64_t, const void*, int64_t) {
    const int64_t step = g_recorder.count++;
    if (step >= g_recorder.refuseFrom || step == g_recorder.refuseOnly)
        return false;
    if (g_recorder.trackDurable && op == RawFileOp::kSync) {
        struct stat st;
        if (fstat(fd, &st) == 0)
            g_recorder.durableBytes[st.st_ino] = BytesOf(fd);
    } else if (g_recorder.trackDurable && op == RawFileOp::kSyncFolder) {
        g_recorder.durableNames = NamesIn(g_recorder.folder);
    }
    return true;
}

// A set's records by key: label and body. Every entry of the label index
// must lead to the record of a key that the key index lists with that
// label, or the set shows a wrong row.
struct Rows {
    std::map<int32_t, std::pair<std::string, std::string>> byKey;
    std::string fault; // "" when both indexes agree with the records
    bool operator==(const Rows&) const = default;
};

class KfsReorganizeCrashTest : public KfsTest {
protected:
    static constexpr int kRows = 400;

    void SetUp() override {
        KfsTest::SetUp();
        g_recorder = Recorder{};
    }
    void TearDown() override {
        plat::SetRawFileObserver(nullptr);
        kfs_set_sync(1);
        KfsTest::TearDown();
    }

    // A set whose records a reorganisation moves: inserted, a third
    // deleted, some made longer (moved to other blocks), committed and
    // closed.
    void MakeSet(const std::string& base) {
        ASSERT_EQ(kfs_open(1, base.c_str()), 1);
        kfs_set_write_through(1);
        type_ = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique},
                            {kKfsTypeString, kKfsIndexed},
                            {kKfsTypeString, 0}});
        ASSERT_NE(type_, 0);
        std::map<int, uint32_t> address;
        for (int key = 0; key < kRows; ++key) {
            Values v(3);
            v.I32(0, key)
                .Text(1, "label-" + std::to_string(key % 37))
                .Text(2, std::string(60 + key % 90, 'b'));
            ASSERT_EQ(kfs_insert(type_, v.get(), &address[key]), 1);
        }
        ASSERT_EQ(kfs_commit(), 1);
        for (int key = 0; key < kRows; key += 3)
            ASSERT_EQ(kfs_delete(type_, address[key], nullptr), 1);
        for (int key = 1; key < kRows; key += 5) {
            if (key % 3 == 0)
                continue; // deleted above
            Values v(3);
            v.I32(0, key).Text(1, "label-" + std::to_string(key % 37)).Text(2, std::string(700, 'l'));
            ASSERT_EQ(kfs_update(type_, address[key], v.get()), 1);
        }
        ASSERT_EQ(kfs_close(), 1);
    }

    Rows ReadRows() {
        Rows rows;
        Values v(3);
        for (int more = kfs_index_first(type_, 0, nullptr, nullptr); more;
             more = kfs_index_next(nullptr, nullptr)) {
            if (kfs_read_current(v.get()) != 1) {
                rows.fault = "a key entry's record does not read";
                return rows;
            }
            rows.byKey[v.AsI32(0)] = {v.AsText(1), v.AsText(2)};
        }
        size_t labelled = 0;
        for (int more = kfs_index_first(type_, 1, nullptr, nullptr); more;
             more = kfs_index_next(nullptr, nullptr), ++labelled) {
            const auto at = kfs_read_current(v.get()) == 1 ? rows.byKey.find(v.AsI32(0)) : rows.byKey.end();
            if (at == rows.byKey.end() || at->second != std::make_pair(v.AsText(1), v.AsText(2))) {
                rows.fault = "a label entry leads to a wrong record";
                return rows;
            }
        }
        if (labelled != rows.byKey.size())
            rows.fault = "the label index counts other records";
        return rows;
    }

    // Opens the set as the next session would, checks it and reads it;
    // the trace names what failed.
    void ExpectSound(const std::string& base, const Rows& expected, const std::string& trace,
                     const Rows* orElse = nullptr) {
        SCOPED_TRACE(trace);
        ASSERT_EQ(kfs_open(0, base.c_str()), 1) << kfs_damaged_path();
        EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
        const Rows rows = ReadRows();
        if (!orElse || rows != *orElse) {
            EXPECT_EQ(rows, expected);
        }
        EXPECT_EQ(kfs_close(), 1);
        // Settled: nothing of the reorganisation is left beside the set.
        for (const char* side : {".tmp", ".tmi", ".dbk", ".ibk"})
            EXPECT_FALSE(std::filesystem::exists(base + side)) << side;
    }

    // A fresh copy of the set made by MakeSet, in the folder.
    std::string CopySet(const std::string& folder) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        std::filesystem::copy(source_, folder);
        return folder + "/set";
    }

    // The set's folder as a power cut after the calls seen so far leaves
    // it, written into the folder image.
    std::string PowerCutImage(const std::string& image) {
        std::filesystem::remove_all(image);
        std::filesystem::create_directory(image);
        for (const auto& [name, file] : g_recorder.durableNames) {
            const auto bytes = g_recorder.durableBytes.find(file);
            const std::string kept = bytes == g_recorder.durableBytes.end() ? std::string() : bytes->second;
            WriteBytes(image + "/" + name, std::vector<uint8_t>(kept.begin(), kept.end()));
        }
        return image + "/set";
    }

    // Starts recording the calls on the set at base (every one of its files
    // durable as it stands), refusing as asked.
    void Record(const std::string& base, int64_t refuseFrom, int64_t refuseOnly, bool trackDurable) {
        g_recorder = Recorder{};
        g_recorder.refuseFrom = refuseFrom;
        g_recorder.refuseOnly = refuseOnly;
        g_recorder.trackDurable = trackDurable;
        g_recorder.folder = std::filesystem::path(base).parent_path().string();
        if (trackDurable) {
            g_recorder.durableNames = NamesIn(g_recorder.folder);
            for (const auto& [name, file] : g_recorder.durableNames) {
                const std::vector<uint8_t> bytes = ReadBytes(g_recorder.folder + "/" + name);
                g_recorder.durableBytes[file] = std::string(bytes.begin(), bytes.end());
            }
        }
        plat::SetRawFileObserver(Observe);
    }
    int64_t StopRecording() {
        plat::SetRawFileObserver(nullptr);
        return g_recorder.count;
    }

    // Opens the set in the mode and reorganises it, the calls recorded.
    int Reorganize(const std::string& base, bool writeThrough, int64_t refuseFrom, int64_t refuseOnly,
                   bool trackDurable) {
        EXPECT_EQ(kfs_open(0, base.c_str()), 1);
        kfs_set_write_through(writeThrough ? 1 : 0);
        Record(base, refuseFrom, refuseOnly, trackDurable);
        return kfs_reorganize();
    }

    // A row stored and committed after a reorganisation; true when the
    // commit answered it done.
    bool InsertAfter(Rows& rows) {
        Values v(3);
        v.I32(0, kRows).Text(1, "label-new").Text(2, "after the reorganisation");
        uint32_t address;
        rows.byKey[kRows] = {v.AsText(1), v.AsText(2)};
        return kfs_insert(type_, v.get(), &address) == 1 && kfs_commit() == 1;
    }

    void MakeSource() {
        source_ = Path("source");
        std::filesystem::create_directory(source_);
        MakeSet(source_ + "/set");
        ASSERT_EQ(kfs_open(0, (source_ + "/set").c_str()), 1);
        expected_ = ReadRows();
        ASSERT_EQ(expected_.fault, "");
        ASSERT_EQ(expected_.byKey.size(), static_cast<size_t>(kRows - (kRows + 2) / 3));
        ASSERT_EQ(kfs_close(), 1);
    }

    int16_t type_ = 0;
    std::string source_;
    Rows expected_;
};

// A kill at every step of a reorganisation and of the commit that follows
// it, in direct mode (durable commits) and in a working copy (nothing
// synced); a power cut at every step of them in direct mode. For every
// kill that leaves files of the reorganisation beside the set, the open
// that settles them is killed at every one of its own steps too, and the
// set must still come out whole, with the later row where its commit
// answered.
TEST_F(KfsReorganizeCrashTest, AStopAtAnyStepLeavesTheOldSetOrTheNewOne) {
    MakeSource();
    struct Case {
        const char* name;
        bool writeThrough;
        bool powerCut;
    } cases[] = {
        {"kill, direct mode", true, false},
        {"kill, working copy", false, false},
        {"power cut, direct mode", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The steps of a whole reorganisation, which must not be too few
        // for the stops below to mean anything.
        std::string base = CopySet(Path("run"));
        ASSERT_EQ(Reorganize(base, c.writeThrough, INT64_MAX, -1, false), 1);
        EXPECT_EQ(ReadRows(), expected_);
        Rows withRow = expected_;
        ASSERT_TRUE(InsertAfter(withRow));
        const int64_t steps = StopRecording();
        ASSERT_EQ(kfs_close(), 1);
        ASSERT_GT(steps, 30);
        int settledOpens = 0;
        for (int64_t stop = 0; stop <= steps; ++stop) {
            const std::string at = "stopped at step " + std::to_string(stop) + " of " + std::to_string(steps);
            base = CopySet(Path("run"));
            // The later row must be there when its commit answered, except
            // in a working copy, whose commits make nothing durable.
            Rows later = expected_;
            const bool committed = Reorganize(base, c.writeThrough, stop, -1, c.powerCut) == 1 &&
                                   InsertAfter(later) && c.writeThrough;
            (void)kfs_close(); // abandoned: every call from the stop on is refused
            StopRecording();
            if (c.powerCut)
                base = PowerCutImage(Path("image"));
            const bool leftSideFiles =
                std::filesystem::exists(base + ".dbk") || std::filesystem::exists(base + ".ibk");
            if (!leftSideFiles || c.powerCut) {
                ExpectSound(base, committed ? withRow : expected_, at, committed ? nullptr : &withRow);
                continue;
            }
            // The settling open, killed at each of its steps.
            const std::filesystem::path stopped = Path("stopped");
            std::filesystem::remove_all(stopped);
            std::filesystem::copy(Path("run"), stopped);
            Record(base, INT64_MAX, -1, false);
            ASSERT_EQ(kfs_open(0, base.c_str()), 1) << at;
            const int64_t openSteps = StopRecording();
            ASSERT_EQ(kfs_close(), 1);
            ++settledOpens;
            for (int64_t openStop = 0; openStop < openSteps; ++openStop) {
                std::filesystem::remove_all(Path("run"));
                std::filesystem::copy(stopped, Path("run"));
                Record(base, openStop, -1, false);
                if (kfs_open(0, base.c_str()) == 1)
                    (void)kfs_close();
                StopRecording();
                ExpectSound(base, committed ? withRow : expected_,
                            at + ", its open stopped at step " + std::to_string(openStop),
                            committed ? nullptr : &withRow);
            }
        }
        // The stops met the states where old files are kept beside new ones.
        if (!c.powerCut) {
            EXPECT_GT(settledOpens, 3);
        }
    }
}

// Any one call of a reorganisation failing (a full disk, a refused
// rename): the set goes on as one whole set, old or new, in this session
// and in the next; where it could not, it refuses writes rather than mix
// the two.
TEST_F(KfsReorganizeCrashTest, AFailedStepLeavesOneWholeSetInTheSessionAndAfter) {
    MakeSource();
    std::string base = CopySet(Path("run"));
    ASSERT_EQ(Reorganize(base, true, INT64_MAX, -1, false), 1);
    const int64_t steps = StopRecording();
    ASSERT_EQ(kfs_close(), 1);
    for (int64_t failing = 0; failing < steps; ++failing) {
        const std::string at = "step " + std::to_string(failing) + " of " + std::to_string(steps) + " failed";
        SCOPED_TRACE(at);
        base = CopySet(Path("run"));
        const int done = Reorganize(base, true, INT64_MAX, failing, false);
        StopRecording();
        EXPECT_EQ(ReadRows(), expected_);
        // The session goes on: a change, committed, reaches the next open.
        Rows after = expected_;
        Values v(3);
        v.I32(0, kRows).Text(1, "label-new").Text(2, "after the reorganisation");
        uint32_t address;
        if (kfs_is_damaged() == 0) {
            ASSERT_EQ(kfs_insert(type_, v.get(), &address), 1);
            ASSERT_EQ(kfs_commit(), 1);
            after.byKey[kRows] = {v.AsText(1), v.AsText(2)};
        } else {
            // Refused, and the close leaves the settling to the next open.
            EXPECT_EQ(done, 0);
            EXPECT_EQ(kfs_insert(type_, v.get(), &address), 0);
        }
        (void)kfs_close();
        ExpectSound(base, after, at);
    }
}

} // namespace
