// The rollback journal kept from one session to the next: a clean close
// leaves it committed, a later session writes over it, and a writer stopped
// in that later session is undone to its own last commit, never further
// back by what the earlier session left behind its new entries.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/storage/kfs_journal.h"
#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

using KfsJournalTest = KfsTest;

constexpr int32_t kRecords = 20000;

std::string TextOf(char letter, int32_t i) {
    return std::string(30, letter) + std::to_string(100000 + i);
}

// Rewrites the text of the first count records in place (same length), in
// address order, so that two sessions doing this write the same blocks in
// the same order.
bool Rewrite(int16_t type, const std::vector<uint32_t>& addresses, int32_t count, char letter) {
    Values text(2);
    for (int32_t i = 0; i < count; ++i) {
        text.Text(1, TextOf(letter, i));
        KfsArray* values[2] = {nullptr, text.get()[1]};
        if (kfs_update(type, addresses[static_cast<size_t>(i)], values) != 1)
            return false;
    }
    return true;
}

std::vector<std::vector<uint8_t>> SetBytes(const std::string& base) {
    std::vector<std::vector<uint8_t>> out;
    for (const char* extension : {".idx", ".dat", ".inf", ".def"})
        out.push_back(ReadBytes(base + extension));
    return out;
}

TEST_F(KfsJournalTest, AWriterStoppedAfterACleanSessionIsUndoneToItsOwnLastCommitOnly) {
    const std::string base = Path("set");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    kfs_set_write_through(1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, 0}});
    ASSERT_NE(type, 0);
    std::vector<uint32_t> addresses;
    Values record(2);
    for (int32_t i = 0; i < kRecords; ++i) {
        uint32_t address;
        record.I32(0, i).Text(1, TextOf('a', i));
        ASSERT_EQ(kfs_insert(type, record.get(), &address), 1);
        addresses.push_back(address);
    }
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_EQ(kfs_close(), 1);

    // A clean session that rewrites every record: its journal saves many
    // blocks, and its close leaves the journal committed.
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(kfs_was_restored(), 0);
    kfs_set_write_through(1);
    ASSERT_TRUE(Rewrite(type, addresses, kRecords, 'b'));
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_TRUE(std::filesystem::exists(base + ".trl"));
    const auto committed = SetBytes(base);

    // The next session writes the same blocks in the same order, fewer of
    // them, and stops without a commit: its entries lie over the first ones
    // of the journal, with the earlier session's entries right behind them.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        bool ok = kfs_open(0, base.c_str()) == 1 && kfs_was_restored() == 0;
        kfs_set_write_through(1);
        ok = ok && Rewrite(type, addresses, kRecords / 3, 'c');
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_NE(SetBytes(base), committed) << "the stopped writer wrote nothing: the case shows nothing";

    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(kfs_was_restored(), 1);
    EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
    Values read(2);
    for (int32_t i : {0, kRecords / 3 - 1, kRecords / 3, kRecords - 1}) {
        ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(i)], read.get()), 1);
        EXPECT_EQ(read.AsText(1), TextOf('b', i) + std::string(1, '\0')) << "record " << i;
    }
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_TRUE(SetBytes(base) == committed) << "the set is not as its last commit left it";
}

// A journal entry as a session writes one: its header (marker, file, kind,
// the offset of the bytes it saved, their count, its generation, its check
// value) and the bytes; a committed journal's first entry has its marker
// cleared.
std::vector<uint8_t> JournalEntry(uint32_t generation, const std::vector<uint8_t>& saved, bool committed) {
    std::vector<uint8_t> entry(28, 0);
    std::memcpy(entry.data(), "QTJ1", 4);
    entry[4] = 1; // .dat
    KfsPut32(&entry[16], static_cast<uint32_t>(saved.size()));
    KfsPut32(&entry[20], generation);
    entry.insert(entry.end(), saved.begin(), saved.end());
    KfsPut32(&entry[24], KfsCheckValue(entry.data(), entry.size()));
    if (committed)
        std::memset(entry.data(), 0, 4);
    return entry;
}

// The journal an open finds decides what the session after it numbers its
// entries from: a committed one (whatever the length of its first entry)
// is kept, and the next entries come after its generation; one that holds
// no whole entry (cut short, its check value wrong, shorter than a header)
// is removed, and the numbering starts again.
TEST_F(KfsJournalTest, AnOpenKeepsOnlyACommittedJournalAndNumbersTheNextEntriesAfterIt) {
    const std::string base = Path("set");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    kfs_set_write_through(1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}});
    ASSERT_NE(type, 0);
    Values record(1);
    uint32_t address;
    ASSERT_EQ(kfs_insert(type, record.I32(0, 1).get(), &address), 1);
    ASSERT_EQ(kfs_close(), 1);
    std::vector<uint8_t> head = ReadBytes(base + ".dat");
    ASSERT_GE(head.size(), 600u);
    head.resize(600);

    const std::vector<uint8_t> shortEntry = JournalEntry(41, {head.begin(), head.begin() + 8}, true);
    const std::vector<uint8_t> longEntry = JournalEntry(41, head, true);
    std::vector<uint8_t> cutShort = longEntry;
    cutShort.resize(28 + 100);
    std::vector<uint8_t> wrongCheck = shortEntry;
    wrongCheck[30] ^= 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> journal;
        bool kept;
    } cases[] = {
        {"committed, a short first entry", shortEntry, true},
        {"committed, a first entry longer than the first read", longEntry, true},
        {"committed, a first entry cut short", cutShort, false},
        {"committed, a wrong check value", wrongCheck, false},
        {"shorter than a header", std::vector<uint8_t>(shortEntry.begin(), shortEntry.begin() + 20), false},
    };
    int32_t key = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(base + ".trl", c.journal);
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        EXPECT_EQ(kfs_was_restored(), 0);
        EXPECT_EQ(std::filesystem::exists(base + ".trl"), c.kept);
        kfs_set_write_through(1);
        ASSERT_EQ(kfs_insert(type, record.I32(0, key++).get(), &address), 1);
        ASSERT_EQ(kfs_commit(), 1);
        const std::vector<uint8_t> written = ReadBytes(base + ".trl");
        ASSERT_GE(written.size(), 28u);
        EXPECT_EQ(KfsGet32(&written[20]), c.kept ? 42u : 1u) << "the generation of the first new entry";
        ASSERT_EQ(kfs_close(), 1);
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
        ASSERT_EQ(kfs_close(), 1);
    }
}

// Runs of regions written one after another, longest first, then shorter
// ones, of other sizes, a single region and a run past the file's end (a
// file of no set, so every region goes out whole and neighbours together):
// the file holds exactly each run's bytes where it was written, nothing of
// an earlier run's bytes where a later, shorter one went.
TEST_F(KfsJournalTest, RunsOfRegionsWriteExactlyTheirOwnBytes) {
    const std::string path = Path("runs.bin");
    const int fd = plat::RawCreate(path.c_str());
    ASSERT_GE(fd, 0);
    const struct {
        const char* name;
        int64_t offset;
        int32_t count;
        int32_t n; // bytes of each region
    } runs[] = {
        {"the longest run", 0, kKfsWriteRunLimit, 512},
        {"a shorter one inside it", 512, 2, 512},
        {"regions of another size", 300, 5, 100},
        {"one region", 0, 1, 512},
        {"past the end", 40 * 512, 3, 512},
        {"two at the start", 0, 2, 64},
    };
    std::vector<uint8_t> model;
    uint8_t seed = 1;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        std::vector<std::vector<uint8_t>> regions;
        std::vector<const uint8_t*> bytes;
        for (int32_t i = 0; i < run.count; ++i) {
            std::vector<uint8_t> region(static_cast<size_t>(run.n));
            for (size_t j = 0; j < region.size(); ++j)
                region[j] = static_cast<uint8_t>(seed + i * 31 + j * 7);
            regions.push_back(region);
        }
        for (const std::vector<uint8_t>& region : regions)
            bytes.push_back(region.data());
        ASSERT_TRUE(KfsWriteChangedRun(nullptr, 0, fd, run.offset, bytes.data(), run.count, run.n));
        const size_t end = static_cast<size_t>(run.offset) + static_cast<size_t>(run.count * run.n);
        if (model.size() < end)
            model.resize(end, 0);
        for (int32_t i = 0; i < run.count; ++i)
            std::copy(regions[static_cast<size_t>(i)].begin(), regions[static_cast<size_t>(i)].end(),
                      model.begin() + run.offset + static_cast<int64_t>(i) * run.n);
        EXPECT_EQ(ReadBytes(path), model);
        seed = static_cast<uint8_t>(seed + 50);
    }
    (void)plat::RawClose(fd);
}

} // namespace
