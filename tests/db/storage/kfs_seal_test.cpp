// The seal of a clean close: an open of a set left as its last clean close
// left it skips the walk of its index and data; every other set (changed
// behind the engine's back, written by a session that was stopped) is
// verified whole, and a damaged set is refused at its open or by its first
// write with the finding a whole verification gives, left as it was.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/storage/kfs_seal.h"
#include "db/storage/tree_file.h"
#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

constexpr const char* kSetFiles[] = {".idx", ".dat", ".inf", ".def"};

class KfsSealTest : public KfsTest {
protected:
    static constexpr int kRows = 800; // several index nodes and data blocks

    void TearDown() override {
        kfs_set_sync(1);
        KfsTest::TearDown();
    }
    static void Put(int16_t type, int key) {
        Values v(2);
        v.I32(0, key).Text(1, "row-" + std::to_string(key) + std::string(static_cast<size_t>(key % 90), 'x'));
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1) << key;
    }
    // A set of kRows rows written in place and closed cleanly.
    void MakeSet(const std::string& base) {
        ASSERT_EQ(kfs_open(1, base.c_str()), 1);
        kfs_set_write_through(1);
        type_ = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, kKfsIndexed}});
        ASSERT_NE(type_, 0);
        for (int key = 0; key < kRows; ++key)
            ASSERT_NO_FATAL_FAILURE(Put(type_, key));
        ASSERT_EQ(kfs_commit(), 1);
        ASSERT_EQ(kfs_close(), 1);
    }
    // Opens the set as a database opens it: opened, then checked.
    int OpenChecked(const std::string& base) {
        if (kfs_open(0, base.c_str()) != 1)
            return 0;
        kfs_set_write_through(1);
        return kfs_verify_opened();
    }
    static size_t RowCount(int16_t type) {
        size_t rows = 0;
        Values v(2);
        for (int more = kfs_index_first(type, 0, nullptr, nullptr); more;
             more = kfs_index_next(nullptr, nullptr))
            rows += kfs_read_current(v.get()) == 1;
        return rows;
    }
    static std::vector<std::vector<uint8_t>> SetBytes(const std::string& base) {
        std::vector<std::vector<uint8_t>> bytes;
        for (const char* extension : kSetFiles)
            bytes.push_back(ReadBytes(base + extension));
        return bytes;
    }
    // Runs the step in a child process that ends without closing anything:
    // what a crash leaves.
    static void InStoppedProcess(const std::function<void()>& step) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            step();
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    int16_t type_ = 0;
};

TEST_F(KfsSealTest, ASetReopenedAsItsCleanCloseLeftItSkipsTheWalk) {
    const std::string base = Path("shop");
    ASSERT_NO_FATAL_FAILURE(MakeSet(base));
    ASSERT_EQ(OpenChecked(base), 1);
    EXPECT_EQ(kfs_is_sealed(), 1);
    EXPECT_EQ(RowCount(type_), static_cast<size_t>(kRows));
    // A session that only reads leaves every file as it was, seal and all.
    const auto sealed = SetBytes(base);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_TRUE(SetBytes(base) == sealed);
    ASSERT_EQ(OpenChecked(base), 1);
    EXPECT_EQ(kfs_is_sealed(), 1);
    // The first write clears the seal; the close seals the new state.
    ASSERT_NO_FATAL_FAILURE(Put(type_, kRows));
    EXPECT_EQ(kfs_is_sealed(), 0);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(OpenChecked(base), 1);
    EXPECT_EQ(kfs_is_sealed(), 1);
    EXPECT_EQ(RowCount(type_), static_cast<size_t>(kRows + 1));
}

// What a session that was stopped leaves: only a session that wrote nothing
// keeps the seal; after any write the next open verifies whole.
TEST_F(KfsSealTest, AStoppedSessionThatWroteLeavesASetVerifiedWhole) {
    struct Case {
        const char* name;
        bool writes;
        bool commits;
    } cases[] = {
        {"read only", false, false},
        {"written, not committed", true, false},
        {"written and committed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeSet(base));
        InStoppedProcess([&] {
            ASSERT_EQ(OpenChecked(base), 1);
            ASSERT_EQ(kfs_is_sealed(), 1);
            if (c.writes)
                Put(type_, kRows);
            if (c.commits) {
                ASSERT_EQ(kfs_commit(), 1);
            }
        });
        ASSERT_EQ(OpenChecked(base), 1);
        EXPECT_EQ(kfs_is_sealed(), c.writes ? 0 : 1);
        EXPECT_EQ(RowCount(type_), static_cast<size_t>(c.commits ? kRows + 1 : kRows));
        ASSERT_EQ(kfs_close(), 1);
    }
}

// A set changed after its clean close is refused at its open or by its
// first write, with the finding of a whole verification, and left as it
// is; a change that damages nothing only costs the walk.
TEST_F(KfsSealTest, ASetChangedAfterItsCleanCloseIsVerifiedWhole) {
    struct Case {
        const char* name;
        const char* extension;
        std::function<void(std::vector<uint8_t>&)> change;
        bool damages;
    } cases[] = {
        {"a byte of an index node", ".idx",
         [](std::vector<uint8_t>& b) { b[b.size() - kKfsNodeSize] ^= 0x40; }, true},
        {"a data block's slot count", ".dat", [](std::vector<uint8_t>& b) { b[2 * 4096] = 0xFF; }, true},
        {"the data file cut short", ".dat", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }, true},
        {"a definition node", ".def", [](std::vector<uint8_t>& b) { b[kKfsNodeSize + 4] ^= 0x7F; }, true},
        {"the index file grown by a block", ".idx",
         [](std::vector<uint8_t>& b) { b.resize(b.size() + kKfsNodeSize); }, false},
        {"the data file grown by a block", ".dat", [](std::vector<uint8_t>& b) { b.resize(b.size() + 4096); },
         false},
        {"the fill table file grown", ".inf", [](std::vector<uint8_t>& b) { b.resize(b.size() + 2); }, false},
        {"the definition file grown by a block", ".def",
         [](std::vector<uint8_t>& b) { b.resize(b.size() + kKfsNodeSize); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(c.name);
        ASSERT_NO_FATAL_FAILURE(MakeSet(base));
        std::vector<uint8_t> bytes = ReadBytes(base + c.extension);
        c.change(bytes);
        WriteBytes(base + c.extension, bytes);
        // The same files never sealed: what a whole verification finds.
        const std::string copy = Path(std::string(c.name) + " copy");
        for (const char* extension : kSetFiles)
            std::filesystem::copy_file(base + extension, copy + extension);
        PatchBytes(copy + ".def", kKfsSealOffset, std::vector<uint8_t>(kKfsSealSize, 0));
        const int copyOpened = OpenChecked(copy);
        const std::string expected = kfs_verify_finding();
        if (kfs_open(0, copy.c_str()) == 1) {
            ASSERT_EQ(kfs_close(), 1);
        }
        EXPECT_EQ(copyOpened, c.damages ? 0 : 1);

        const auto before = SetBytes(base);
        int refused = OpenChecked(base) == 0 || kfs_is_damaged() == 1;
        if (!refused) {
            Values v(2);
            v.I32(0, kRows).Text(1, "new");
            uint32_t address;
            refused = kfs_insert(type_, v.get(), &address) == 0;
            EXPECT_EQ(kfs_last_error(), refused ? kKfsErrorDamaged : 0);
        }
        EXPECT_EQ(refused, c.damages ? 1 : 0);
        EXPECT_EQ(kfs_verify_finding(), expected);
        if (kfs_open(0, base.c_str()) == 1) {
            // A change of a file's size shows at once; a byte changed in
            // place within the tick of the close's last write may keep the
            // file's times, and is then found by the first write.
            if (!c.damages) {
                EXPECT_EQ(kfs_is_sealed(), 0) << "the seal held over changed files";
            }
            ASSERT_EQ(kfs_close(), 1);
        }
        if (c.damages) {
            EXPECT_TRUE(SetBytes(base) == before) << "a damaged set was written";
        }
    }
}

// The walk that an open put off runs before the first write: damage it
// finds refuses the write, and the set (seal and all) stays as it was.
TEST_F(KfsSealTest, TheFirstWriteOfASealedSetWalksItFirst) {
    const std::string base = Path("shop");
    ASSERT_NO_FATAL_FAILURE(MakeSet(base));
    ASSERT_EQ(OpenChecked(base), 1);
    ASSERT_EQ(kfs_is_sealed(), 1);
    // Damage that only the walk finds, written behind the engine's back
    // into a block no read has touched.
    const int fd = plat::RawOpen((base + ".dat").c_str());
    ASSERT_GE(fd, 0);
    const uint8_t slots[2] = {0xFF, 0x7F};
    ASSERT_TRUE(plat::RawWriteAt(fd, 3 * 4096, slots, 2));
    ASSERT_EQ(plat::RawClose(fd), 0);
    const auto before = SetBytes(base);
    Values v(2);
    v.I32(0, kRows).Text(1, "new");
    uint32_t address;
    EXPECT_EQ(kfs_insert(type_, v.get(), &address), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorDamaged);
    EXPECT_EQ(kfs_is_damaged(), 1);
    EXPECT_NE(std::string(kfs_verify_finding()), "");
    EXPECT_EQ(kfs_close(), 1);
    EXPECT_TRUE(SetBytes(base) == before) << "the damaged set was written";
}

// The walk that the first write runs selects the types it meets: the
// write still goes in with its own type (here the first, where the walk
// ends on the second).
TEST_F(KfsSealTest, TheFirstWriteAfterTheWalkKeepsItsType) {
    const std::string base = Path("two");
    ASSERT_NO_FATAL_FAILURE(MakeSet(base));
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    kfs_set_write_through(1);
    const int16_t other = DefineType({{kKfsTypeString, kKfsIndexed}, {kKfsTypeString, 0}, {kKfsTypeI32, 0}});
    ASSERT_NE(other, 0);
    Values o(3);
    o.Text(0, "other").Text(1, "x").I32(2, 7);
    uint32_t address;
    ASSERT_EQ(kfs_insert(other, o.get(), &address), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(OpenChecked(base), 1);
    ASSERT_EQ(kfs_is_sealed(), 1);
    Values v(2);
    v.I32(0, kRows).Text(1, "after the walk");
    ASSERT_EQ(kfs_insert(type_, v.get(), &address), 1);
    Values back(2);
    ASSERT_EQ(kfs_read(type_, address, back.get()), 1);
    EXPECT_EQ(back.AsI32(0), kRows);
    EXPECT_EQ(back.AsText(1), std::string("after the walk") + '\0');
    EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
}

// A seal holds only as it was written: whole, for the files it names, and
// for a seal made without syncs, within the boot that made it.
TEST_F(KfsSealTest, OnlyAWholeSealOfTheseFilesHolds) {
    struct Case {
        const char* name;
        bool syncs;
        std::function<void(uint8_t*)> change; // of the seal's bytes, before its check value is made again
        bool resealed;                        // the check value is made again
        bool holds;
    } cases[] = {
        {"as written, syncs on", true, [](uint8_t*) {}, false, true},
        {"as written, syncs off", false, [](uint8_t*) {}, false, true},
        {"torn", true, [](uint8_t* s) { s[70] ^= 1; }, false, false},
        {"another size of the data file", true, [](uint8_t* s) { s[104] ^= 1; }, true, false},
        {"another journal commit", true, [](uint8_t* s) { s[8] ^= 1; }, true, false},
        {"without syncs in another boot", false, [](uint8_t* s) { s[16] ^= 1; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(c.name);
        kfs_set_sync(c.syncs ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(MakeSet(base));
        std::vector<uint8_t> def = ReadBytes(base + ".def");
        uint8_t* seal = def.data() + kKfsSealOffset;
        c.change(seal);
        if (c.resealed)
            KfsPut32(seal + kKfsSealSize - 4, KfsCheckValue(seal, kKfsSealSize - 4));
        // Written in place, so that the file keeps what the seal says of it.
        const int fd = plat::RawOpen((base + ".def").c_str());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(plat::RawWriteAt(fd, kKfsSealOffset, seal, kKfsSealSize));
        ASSERT_EQ(plat::RawClose(fd), 0);
        ASSERT_EQ(OpenChecked(base), 1);
        EXPECT_EQ(kfs_is_sealed(), c.holds ? 1 : 0);
        EXPECT_EQ(RowCount(type_), static_cast<size_t>(kRows));
        ASSERT_EQ(kfs_close(), 1);
        kfs_set_sync(1);
    }
}

// A working copy is thrown away or copied over the user's files: its close
// does not seal it.
TEST_F(KfsSealTest, AWorkingCopyIsNotSealed) {
    const std::string base = Path("copy");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    type_ = DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, kKfsIndexed}});
    ASSERT_NO_FATAL_FAILURE(Put(type_, 1));
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(OpenChecked(base), 1);
    EXPECT_EQ(kfs_is_sealed(), 0);
}

} // namespace
