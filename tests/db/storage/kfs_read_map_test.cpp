#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "db/storage/kfs_context.h"
#include "db/storage/kfs_read_map.h"
#include "db/storage/record_file.h"
#include "db/storage/tree_file.h"
#include "kfs_test_util.h"

namespace {

// Blocks and nodes missing from the caches are read through a mapping of
// the files. These tests make the caches give blocks and nodes up (far more
// records and keys than the caches hold) between a change and the read that
// must see it, through the engine's own operations.
class KfsReadMapTest : public KfsTest {
public:                                   // the table of cases below works through them
    static constexpr int kRecords = 3000; // about 1,500 blocks and 80 index nodes
    static std::string Text(int i, int version) {
        return "record-" + std::to_string(i) + "-v" + std::to_string(version) + std::string(1800, 'x');
    }
    static std::string Key(int i) { return "key-" + std::to_string(100000 + i); }

    void Open(const char* base = "db") { ASSERT_EQ(kfs_open(1, Path(base).c_str()), 1); }
    // A record type of the current set: an indexed key and a text.
    static int16_t DefineRecordType() {
        return DefineType({{kKfsTypeString, kKfsIndexed}, {kKfsTypeString, 0}});
    }
    // Opens the set, defines the type and inserts records 0 to count-1.
    void Start(const char* base, int count, int version) {
        address_.clear();
        version_.clear();
        Open(base);
        type_ = DefineRecordType();
        ASSERT_GT(type_, 0);
        for (int i = 0; i < count; ++i)
            Insert(i, version);
    }
    // A set holding kRecords records, closed and opened again so that every
    // block lies in the mapped file.
    void Fill(const char* base = "db") {
        ASSERT_NO_FATAL_FAILURE(Start(base, kRecords, 1));
        ASSERT_EQ(kfs_close(), 1);
        Open(base);
    }
    void Insert(int i, int version) {
        Values v(2);
        v.Text(0, Key(i)).Text(1, Text(i, version));
        ASSERT_EQ(kfs_insert(type_, v.get(), &address_[i]), 1) << i;
        version_[i] = version;
    }
    void Update(int i, int version) {
        Values v(2);
        v.Text(0, Key(i)).Text(1, Text(i, version));
        ASSERT_EQ(kfs_update(type_, address_[i], v.get()), 1) << i;
        version_[i] = version;
    }
    void Delete(int i) {
        ASSERT_EQ(kfs_delete(type_, address_[i], nullptr), 1) << i;
        address_.erase(i);
        version_.erase(i);
    }
    std::string Read(int i) {
        Values v(2);
        if (kfs_read(type_, address_.at(i), v.get()) != 1)
            return "unreadable";
        return v.AsText(1);
    }
    // Every record reads as last written, and the index lists the keys
    // present in order, each with its record's address.
    void ExpectAllAsWritten() {
        for (const auto& [i, version] : version_)
            ASSERT_EQ(Read(i), Text(i, version) + '\0') << "record " << i;
        std::map<std::string, uint32_t> expected;
        for (const auto& [i, address] : address_)
            expected[Key(i) + '\0'] = address;
        std::map<std::string, uint32_t> listed;
        for (const auto& [value, address] : IndexEntries(type_, 0))
            listed[value] = address;
        EXPECT_EQ(listed, expected);
    }

    int16_t type_ = 0;
    std::map<int, uint32_t> address_;
    std::map<int, int> version_;
};

TEST_F(KfsReadMapTest, ChangesAreSeenByLaterReadsOfBlocksAndNodesTheCachesGaveUp) {
    struct Case {
        const char* name;
        const char* base;
        std::function<void(KfsReadMapTest&)> change;
    };
    const Case cases[] = {
        {"updates of records read through the mapping", "updated",
         [](KfsReadMapTest& t) {
             for (int i = 0; i < kRecords; i += 7) {
                 ASSERT_EQ(t.Read(i), Text(i, 1) + '\0');
                 t.Update(i, 2);
             }
         }},
        {"records that grow out of their block", "grown",
         [](KfsReadMapTest& t) {
             for (int i = 0; i < kRecords; i += 5) {
                 Values v(2);
                 v.Text(0, Key(i)).Text(1, Text(i, 3) + std::string(3000, 'y'));
                 ASSERT_EQ(kfs_update(t.type_, t.address_[i], v.get()), 1);
                 ASSERT_EQ(t.Read(i), Text(i, 3) + std::string(3000, 'y') + '\0');
                 t.Update(i, 3);
             }
         }},
        {"deletes and records placed after the open, in new blocks and old", "placed",
         [](KfsReadMapTest& t) {
             for (int i = 0; i < kRecords; i += 3)
                 t.Delete(i);
             for (int i = kRecords; i < 2 * kRecords; ++i)
                 t.Insert(i, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Fill(c.base));
        ASSERT_NO_FATAL_FAILURE(c.change(*this));
        ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
        ASSERT_EQ(kfs_commit(), 1);
        ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
        ASSERT_EQ(kfs_close(), 1);
        Open(c.base);
        ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
        ASSERT_EQ(kfs_close(), 1);
    }
}

// Two record types share the data file and the index file; two sets open
// at once each read their own files (the mappings follow the set that is
// current).
TEST_F(KfsReadMapTest, TypesSharingAFileAndSetsOpenTogetherReadTheirOwnRecords) {
    ASSERT_NO_FATAL_FAILURE(Fill("one"));
    const int16_t first = type_;
    const int16_t second = DefineRecordType();
    ASSERT_GT(second, 0);
    std::map<int, uint32_t> secondAddresses;
    for (int i = 0; i < kRecords; i += 2) {
        Values v(2);
        v.Text(0, Key(i)).Text(1, "second " + Text(i, 1));
        ASSERT_EQ(kfs_insert(second, v.get(), &secondAddresses[i]), 1);
        if (i % 6 == 0)
            Update(i, 4); // the first type's record, read from the mapping and rewritten
    }
    ASSERT_EQ(kfs_commit(), 1);

    Open("two"); // a second set, empty, current now
    const int16_t other = DefineRecordType();
    std::map<int, uint32_t> otherAddresses;
    for (int i = 0; i < 200; ++i) {
        Values v(2);
        v.Text(0, Key(i)).Text(1, "other " + Text(i, 1));
        ASSERT_EQ(kfs_insert(other, v.get(), &otherAddresses[i]), 1);
    }

    ASSERT_EQ(kfs_open(0, Path("one").c_str()), 1);
    type_ = first;
    ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
    for (const auto& [i, address] : secondAddresses) {
        Values v(2);
        ASSERT_EQ(kfs_read(second, address, v.get()), 1);
        ASSERT_EQ(v.AsText(1), "second " + Text(i, 1) + '\0') << i;
    }
    ASSERT_EQ(kfs_open(0, Path("two").c_str()), 1);
    for (const auto& [i, address] : otherAddresses) {
        Values v(2);
        ASSERT_EQ(kfs_read(other, address, v.get()), 1);
        ASSERT_EQ(v.AsText(1), "other " + Text(i, 1) + '\0') << i;
    }
}

// A change dropped unwritten leaves the record as the file holds it, and
// the file's bytes are what a later read gets.
TEST_F(KfsReadMapTest, ADiscardedChangeReadsAsTheFileHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(Fill());
    ASSERT_EQ(Read(10), Text(10, 1) + '\0');
    Values v(2);
    v.Text(0, Key(10)).Text(1, Text(10, 9));
    ASSERT_EQ(kfs_update(type_, address_[10], v.get()), 1);
    ASSERT_EQ(Read(10), Text(10, 9) + '\0');
    ASSERT_EQ(kfs_discard(), 1);
    EXPECT_EQ(Read(10), Text(10, 1) + '\0');
    ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
}

// Records read from blocks the cache shows where the mapping holds them
// are copied into the cache before the mapping is replaced (the file grew
// past the address space reserved for it): none points into the old one.
TEST_F(KfsReadMapTest, BlocksReadInPlaceSurviveTheMappingBeingReplaced) {
    ASSERT_NO_FATAL_FAILURE(Fill());
    KfsReadMap& map = g_kfs.data.datMap;
    ASSERT_NE(map.base, nullptr);
    const int32_t blockSize = g_kfs.data.blockSize;
    std::vector<int> early;
    for (const auto& [i, address] : address_) {
        if (address / blockSize < 2) {
            early.push_back(i);
            ASSERT_EQ(Read(i), Text(i, 1) + '\0');
        }
    }
    ASSERT_FALSE(early.empty());
    // As if the file had outgrown its mapping after the first two blocks;
    // the space behind them is held, so that the new mapping lies elsewhere
    // and the old one is gone.
    const uint8_t* old = map.base;
    const size_t rest = static_cast<size_t>(map.length - 2 * blockSize);
    void* held = ::mmap(const_cast<uint8_t*>(old) + 2 * blockSize, rest, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    ASSERT_NE(held, MAP_FAILED);
    map.length = 2 * blockSize;
    ASSERT_EQ(Read(kRecords - 1), Text(kRecords - 1, 1) + '\0');
    EXPECT_NE(map.base, old);
    for (int i : early)
        ASSERT_EQ(Read(i), Text(i, 1) + '\0') << i;
    ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
    ::munmap(held, rest);
}

// A cursor walk asks ahead for the records it will read: the pointer it
// sees ahead in the leaf is the address the walk then reaches, walking
// forward, and backward after inserts between the keys have moved the
// entries of the leaves it walked before; a run of pointers asked for at
// once is the same as each asked for alone.
TEST_F(KfsReadMapTest, AWalkSeesAheadTheAddressesItWillReach) {
    ASSERT_NO_FATAL_FAILURE(Fill());
    // Each step asks ahead by one distance and behind by another; a
    // distance of none is checked to lie off the walk's ends.
    auto walk = [&](bool forward, int aheadBy, int behindBy) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        std::vector<uint32_t> reached, ahead, behind;
        for (int more = forward ? kfs_index_first(type_, 0, nullptr, nullptr)
                                : kfs_index_last(type_, 0, nullptr, nullptr);
             more; more = forward ? kfs_index_next(nullptr, nullptr) : kfs_index_prev(nullptr, nullptr)) {
            int16_t type;
            uint8_t code;
            uint32_t address;
            ASSERT_EQ(kfs_cursor_current(&type, &code, nullptr, nullptr, &address), 1);
            reached.push_back(address);
            ahead.push_back(kfs_tree_pointer_ahead(&g_kfs.index, forward ? aheadBy : -aheadBy));
            behind.push_back(kfs_tree_pointer_ahead(&g_kfs.index, forward ? -behindBy : behindBy));
            // A run asked at once sees what each asked alone sees.
            const int way = forward ? 1 : -1;
            uint32_t run[4];
            kfs_tree_pointers_ahead(&g_kfs.index, way * aheadBy, way, 4, run);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(run[k], kfs_tree_pointer_ahead(&g_kfs.index, way * (aheadBy + k))) << k;
        }
        ASSERT_EQ(reached.size(), address_.size());
        size_t seen = 0;
        for (size_t i = 0; i < reached.size(); ++i) {
            if (ahead[i] != kKfsNone) {
                ++seen;
                ASSERT_LT(i + aheadBy, reached.size());
                EXPECT_EQ(ahead[i], reached[i + aheadBy]) << i;
            }
            if (behind[i] != kKfsNone) {
                ASSERT_GE(i, static_cast<size_t>(behindBy));
                EXPECT_EQ(behind[i], reached[i - behindBy]) << i;
            }
        }
        EXPECT_GT(seen, reached.size() / 2) << "most steps see ahead within their leaf";
        EXPECT_EQ(ahead.back(), kKfsNone);
        EXPECT_EQ(behind.front(), kKfsNone);
    };
    ASSERT_NO_FATAL_FAILURE(walk(true, 8, 3));
    // Keys between the present ones (Key(i) + 1 sorts before Key(i + 1)).
    for (int i = 0; i < kRecords; i += 7) {
        Values v(2);
        v.Text(0, Key(i) + "+").Text(1, Text(i, 1));
        ASSERT_EQ(kfs_insert(type_, v.get(), &address_[kRecords + i]), 1) << i;
    }
    ASSERT_NO_FATAL_FAILURE(walk(false, 5, 2));
    ASSERT_NO_FATAL_FAILURE(walk(true, 1, 1));
}

// Asking ahead for a record is a hint: any address, of any set or none,
// changes nothing and reads nothing outside the files.
TEST_F(KfsReadMapTest, AskingAheadForARecordChangesNothingWhateverTheAddress) {
    kfs_prefetch(1); // no set open
    ASSERT_NO_FATAL_FAILURE(Fill("gone"));
    for (const auto& [i, address] : address_)
        kfs_prefetch(address);
    ASSERT_EQ(kfs_close(), 1);
    // Its mapping ends; its addresses were the last asked for.
    ASSERT_EQ(kfs_remove_files(Path("gone").c_str()), 1);
    ASSERT_NO_FATAL_FAILURE(Start("db", 3, 1));
    ASSERT_EQ(kfs_commit(), 1);
    const uint64_t stamp = kfs_record_stamp();
    const uint32_t addresses[] = {kKfsNone, 0, 4095, 4096 * 50 + 1, 0x7FFFFFFF, address_[1], address_[2]};
    for (int round = 0; round < 3; ++round)
        for (uint32_t address : addresses)
            kfs_prefetch(address);
    EXPECT_EQ(kfs_record_stamp(), stamp);
    ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
}

// The mapping's own rules: bytes past what the file held when it was mapped
// come from the descriptor until a write of this process put them there; a
// file grown past the address space reserved for it is mapped again; a read
// past the end is short, as a positioned read is.
TEST_F(KfsReadMapTest, TheMappingReadsOnlyWhatTheFileHolds) {
    const std::string path = Path("plain");
    WriteBytes(path, std::vector<uint8_t>(100, 'a'));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    KfsReadMap map;
    KfsMapOpen(&map, fd);
    ASSERT_NE(map.base, nullptr);
    EXPECT_EQ(map.inside, 100);
    char out[8] = {};
    EXPECT_EQ(KfsMapReadAt(&map, fd, 96, out, 8), 4); // short at the end
    EXPECT_EQ(std::string(out, 4), "aaaa");

    // Grown by another writer: read through the descriptor, then known.
    ASSERT_EQ(::pwrite(fd, "bbbb", 4, 100), 4);
    EXPECT_EQ(KfsMapReadAt(&map, fd, 100, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "bbbb");
    EXPECT_EQ(map.inside, 104);

    // Written far past the reserve (a sparse file): mapped again.
    const int64_t far = map.length + 4096;
    ASSERT_EQ(::pwrite(fd, "cccc", 4, far), 4);
    KfsMapWrote(&map, far + 4);
    EXPECT_EQ(KfsMapReadAt(&map, fd, far, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "cccc");
    EXPECT_GT(map.length, far + 4);
    EXPECT_EQ(KfsMapReadAt(&map, fd, 0, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "aaaa");

    KfsMapClose(&map);
    EXPECT_EQ(map.base, nullptr);
    EXPECT_EQ(KfsMapReadAt(&map, fd, 100, out, 4), 4); // no mapping: the descriptor
    EXPECT_EQ(std::string(out, 4), "bbbb");
    ::close(fd);
    KfsMapDropSpares();
}

// The lines of this process's mappings that name a file of the folder.
std::vector<std::string> MappingsUnder(const std::string& dir) {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> found;
    for (std::string line; std::getline(maps, line);)
        if (line.find(dir) != std::string::npos)
            found.push_back(line);
    return found;
}

// A closed set's mappings are kept for its next open, which must still read
// what its files hold by then, whoever wrote it; none outlives the files
// the engine removes or replaces.
TEST_F(KfsReadMapTest, AClosedSetsKeptMappingsShowItsFilesAsTheyAreWhenItOpensAgain) {
    ASSERT_NO_FATAL_FAILURE(Fill());
    ASSERT_EQ(Read(5), Text(5, 1) + '\0');
    ASSERT_EQ(kfs_close(), 1);

    // Changed in place by another writer while closed.
    std::vector<uint8_t> dat = ReadBytes(Path("db.dat"));
    const std::string old = "record-5-v1";
    auto at = std::search(dat.begin(), dat.end(), old.begin(), old.end());
    ASSERT_NE(at, dat.end());
    PatchBytes(Path("db.dat"), static_cast<size_t>(at - dat.begin()), {'R'});
    Open();
    EXPECT_EQ(Read(5), "R" + Text(5, 1).substr(1) + '\0');
    ASSERT_EQ(kfs_reorganize(), 1);
    EXPECT_EQ(MappingsUnder(dir_ + "/db.").size(), 4u) << "the set's four files, nothing replaced";
    ASSERT_EQ(kfs_close(), 1);

    // Removed and made anew under the same names.
    ASSERT_EQ(kfs_remove_files(Path("db").c_str()), 1);
    EXPECT_TRUE(MappingsUnder(dir_).empty());
    ASSERT_NO_FATAL_FAILURE(Start("db", 10, 7));
    ASSERT_EQ(kfs_close(), 1);
    Open();
    ASSERT_NO_FATAL_FAILURE(ExpectAllAsWritten());
}

} // namespace
