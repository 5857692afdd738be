#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "db/storage/kfs_context.h"
#include "kfs_test_util.h"

namespace {

using KfsFilesTest = KfsTest;

bool Exists(const std::string& p) {
    return std::filesystem::exists(p);
}

TEST_F(KfsFilesTest, OpeningCreatesOrRefusesTheFiles) {
    std::string base = Path("a");
    EXPECT_EQ(kfs_open(0, base.c_str()), 0);
    EXPECT_EQ(kfs_last_open_error(), -1);
    EXPECT_FALSE(Exists(base + ".inf"));
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    for (const char* ext : {".idx", ".def", ".inf", ".dat"})
        EXPECT_TRUE(Exists(base + ext)) << ext;
    EXPECT_FALSE(Exists(base + ".err"));
    ASSERT_EQ(kfs_close(), 1);
    std::filesystem::remove(base + ".inf");
    std::filesystem::remove(base + ".dat");
    ASSERT_EQ(kfs_open(0, base.c_str()), 1) << "missing data files are made whatever create says";
    EXPECT_TRUE(Exists(base + ".inf") && Exists(base + ".dat"));
    ASSERT_EQ(kfs_close(), 1);
    PatchBytes(base + ".def", 0, {10, 0, 0, 0});
    EXPECT_EQ(kfs_open(0, base.c_str()), 0);
    EXPECT_EQ(kfs_last_open_error(), -3);
    EXPECT_EQ(kfs_close(), 0) << "nothing is open";
}

TEST_F(KfsFilesTest, NullBaseMeansDb) {
    auto saved = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ASSERT_EQ(kfs_open(1, nullptr), 1);
    EXPECT_EQ(kfs_close(), 1);
    std::filesystem::current_path(saved);
    EXPECT_TRUE(Exists(Path("db.idx")) && Exists(Path("db.dat")));
}

TEST_F(KfsFilesTest, SetsSwitchWithTheirCursorAndType) {
    ASSERT_EQ(kfs_open(1, Path("one").c_str()), 1);
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    for (int v : {5, 9}) {
        Values in(1);
        in.I32(0, v);
        uint32_t a;
        ASSERT_EQ(kfs_insert(type, in.get(), &a), 1);
    }
    ASSERT_EQ(kfs_index_last(type, 0, nullptr, nullptr), 1);
    ASSERT_EQ(kfs_open(1, Path("two").c_str()), 1);
    EXPECT_EQ(kfs_select_type(1), 0) << "the other set has no types";
    ASSERT_EQ(kfs_open(1, Path("three").c_str()), 1);
    ASSERT_EQ(kfs_open(0, Path("one").c_str()), 1);
    EXPECT_EQ(g_kfs.typeDef.type, type);
    Values cur(1);
    uint32_t address;
    ASSERT_EQ(kfs_cursor_current(nullptr, nullptr, cur.get()[0], nullptr, &address), 1);
    EXPECT_EQ(cur.AsI32(0), 9);
    ASSERT_EQ(kfs_open(0, Path("two").c_str()), 1);
    ASSERT_EQ(kfs_open(0, (Path("two")).c_str()), 1);
    ASSERT_EQ(kfs_close(), 1); // closes two: the one opened before it becomes current
    EXPECT_EQ(kfs_select_type(type), 1) << "one is current again";
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(kfs_close(), 0);
}

TEST_F(KfsFilesTest, CommitWritesOnlyInWriteThroughMode) {
    std::string base = Path("c");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    auto before = ReadBytes(base + ".idx");
    auto dat = ReadBytes(base + ".dat");
    Values in(1);
    in.I32(0, 1);
    uint32_t a;
    ASSERT_EQ(kfs_insert(type, in.get(), &a), 1);
    EXPECT_EQ(kfs_commit(), 1);
    EXPECT_EQ(ReadBytes(base + ".idx"), before);
    kfs_set_write_through(1);
    ASSERT_EQ(kfs_insert(type, in.get(), &a), 1);
    EXPECT_EQ(kfs_commit(), 1);
    EXPECT_NE(ReadBytes(base + ".idx"), before);
    std::vector<uint8_t> inf = ReadBytes(base + ".inf");
    ASSERT_EQ(inf.size(), 18u) << "the fill entry went to .inf at once";
    EXPECT_EQ(inf[16], 12 + 2 * 6) << "two chunks of 6 bytes";
    EXPECT_EQ(kfs_discard(), 0) << "written changes cannot be discarded";
}

// A set named in another letter case (its folder too) is the set on the
// disk: it opens on the seal its files carry, reads its records, and its
// close leaves its files as they were, with no file made under the other
// spelling.
TEST_F(KfsFilesTest, ASetNamedInAnotherLetterCaseOpensItsOwnFiles) {
    std::filesystem::create_directory(Path("Sub"));
    const std::string base = Path("Sub/Shop");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    kfs_set_write_through(1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    Values in(1);
    in.I32(0, 42);
    uint32_t address;
    ASSERT_EQ(kfs_insert(type, in.get(), &address), 1);
    ASSERT_EQ(kfs_close(), 1);
    std::vector<std::vector<uint8_t>> before;
    for (const char* ext : {".idx", ".dat", ".inf", ".def"})
        before.push_back(ReadBytes(base + ext));

    for (const char* other : {"Sub/SHOP", "SUB/shop", "sub/Shop"}) {
        SCOPED_TRACE(other);
        ASSERT_EQ(kfs_open(0, Path(other).c_str()), 1);
        EXPECT_EQ(kfs_verify_opened(), 1);
        EXPECT_EQ(kfs_is_sealed(), 1) << "the seal was made for these very files";
        Values out(1);
        ASSERT_EQ(kfs_read(type, address, out.get()), 1);
        EXPECT_EQ(out.AsI32(0), 42);
        ASSERT_EQ(kfs_close(), 1);
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files += entry.path().filename() != "Sub";
    EXPECT_EQ(files, 0u) << "nothing was made beside the folder";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path("Sub")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Shop.dat", "Shop.def", "Shop.idx", "Shop.inf", "Shop.trl"}));
    size_t i = 0;
    for (const char* ext : {".idx", ".dat", ".inf", ".def"})
        EXPECT_EQ(ReadBytes(base + ext), before[i++]) << ext;
}

// A journal with something to undo: one entry saving the first bytes of
// the index, as a writer stopped between two commits leaves it.
std::vector<uint8_t> PendingJournal() {
    std::vector<uint8_t> entry(28 + 4, 0);
    std::memcpy(entry.data(), "QTJ1", 4);
    KfsPut32(entry.data() + 16, 4); // bytes saved; file 0 (.idx), kind 0, offset 0
    KfsPut32(entry.data() + 20, 1); // generation
    std::memcpy(entry.data() + 28, "save", 4);
    KfsPut32(entry.data() + 24, KfsCheckValue(entry.data(), entry.size()));
    return entry;
}

// What a stopped writer left beside a set (its journal) is removed only
// when no tree of the set is there at all: a tree that is there but cannot
// be opened is no sign that the set is gone, and its journal stays byte for
// byte for an open that can undo it.
TEST_F(KfsFilesTest, AJournalIsRemovedAsLeftoverOnlyWhereNoTreeOfItsSetIsThere) {
    struct Case {
        const char* name;
        bool idxThere, defThere; // a folder in the tree's place: there, but no file to open
        int create;
    } const cases[] = {
        {"neither tree, a new set made", false, false, 1}, {"neither tree, not made", false, false, 0},
        {"both trees unopenable", true, true, 0},          {"the index unopenable", true, false, 1},
        {"the definitions unopenable", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(std::string("s") + std::to_string(&c - cases));
        WriteBytes(base + ".trl", PendingJournal());
        if (c.idxThere)
            std::filesystem::create_directory(base + ".idx");
        if (c.defThere)
            std::filesystem::create_directory(base + ".def");
        const bool gone = !c.idxThere && !c.defThere;
        EXPECT_EQ(kfs_open(c.create, base.c_str()), gone && c.create ? 1 : 0);
        if (gone) {
            EXPECT_FALSE(Exists(base + ".trl")) << "a journal of a set that is gone is not the new set's";
        } else {
            EXPECT_EQ(ReadBytes(base + ".trl"), PendingJournal());
            EXPECT_TRUE(std::filesystem::is_directory(base + ".idx") == c.idxThere &&
                        std::filesystem::is_directory(base + ".def") == c.defThere);
        }
        while (kfs_close()) {
        }
    }
}

// Blocks added and filled while write-through was off reach .inf when it is
// switched on before the commit: the set reopens with all of them.
TEST_F(KfsFilesTest, ChangesMadeBeforeWriteThroughWasSwitchedOnReachInf) {
    const std::string base = Path("w");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}, {kKfsTypeString, 0}});
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 240; ++i) {
        Values v(2);
        v.I32(0, i).Text(1, std::string(900, static_cast<char>('a' + i % 26)));
        uint32_t a;
        ASSERT_EQ(kfs_insert(type, v.get(), &a), 1);
        addresses.push_back(a);
    }
    const int32_t blocks = KfsBlockCount(&g_kfs.data);
    ASSERT_GT(blocks, 50) << "more blocks than the cache holds";
    kfs_set_write_through(1);
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(KfsBlockCount(&g_kfs.data), blocks);
    for (int i = 0; i < 240; i += 7) {
        Values out(2);
        ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(i)], out.get()), 1) << i;
        EXPECT_EQ(out.AsI32(0), i);
    }
    EXPECT_EQ(kfs_verify(), 1);
}

// Write-through changes of fill levels and of the block count reach .inf
// by the commit: after it the file holds the count and every fill level the
// set keeps, over blocks added, filled and emptied again in one go.
TEST_F(KfsFilesTest, ACommitLeavesTheFillTableAndCountInInf) {
    const std::string base = Path("f");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}, {kKfsTypeString, 0}});
    kfs_set_write_through(1);
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 300; ++i) {
        Values v(2);
        v.I32(0, i).Text(1, std::string(40 + i % 7, static_cast<char>('a' + i % 26)));
        uint32_t a;
        ASSERT_EQ(kfs_insert(type, v.get(), &a), 1);
        addresses.push_back(a);
    }
    for (size_t i = 0; i < addresses.size(); i += 3)
        ASSERT_EQ(kfs_delete(type, addresses[i], nullptr), 1);
    ASSERT_EQ(kfs_commit(), 1);
    const std::vector<uint8_t> inf = ReadBytes(base + ".inf");
    const int32_t blocks = KfsBlockCount(&g_kfs.data);
    ASSERT_GT(blocks, 2);
    ASSERT_EQ(inf.size(), 16u + 2 * static_cast<size_t>(blocks));
    EXPECT_EQ(inf[4] | inf[5] << 8 | inf[6] << 16 | inf[7] << 24, blocks);
    for (int32_t b = 0; b < blocks; ++b)
        EXPECT_EQ(inf[16 + 2 * b] | inf[17 + 2 * b] << 8, KfsFillLevel(&g_kfs.data, b)) << "block " << b;
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1) << "the committed files fit each other";
    Values out(2);
    EXPECT_EQ(kfs_read(type, addresses[1], out.get()), 1);
    ASSERT_EQ(kfs_close(), 1);
}

TEST_F(KfsFilesTest, FailedWritesFailCommitAndClose) {
    std::string base = Path("w");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    int16_t type = DefineType({{kKfsTypeI32, 4}});
    kfs_set_write_through(1);
    Values in(1);
    in.I32(0, 1);
    uint32_t a;
    ASSERT_EQ(kfs_insert(type, in.get(), &a), 1);
    // Swap the data file for one opened read-only: every write now fails.
    int readOnly = ::open((base + ".dat").c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    int writable = g_kfs.data.datFd;
    g_kfs.data.datFd = readOnly;
    EXPECT_EQ(kfs_commit(), 0);
    ASSERT_EQ(kfs_insert(type, in.get(), &a), 1);
    EXPECT_EQ(kfs_close(), 0);
    ::close(writable);
}

TEST_F(KfsFilesTest, DiscardDropsUnwrittenChanges) {
    std::string base = Path("d");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    ASSERT_EQ(type, 1);
    ASSERT_EQ(kfs_discard(), 1);
    EXPECT_EQ(kfs_select_type(1), 0);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(kfs_remove_files(base.c_str()), 1);
    EXPECT_FALSE(Exists(base + ".idx"));
    EXPECT_EQ(kfs_remove_files(base.c_str()), 0);
    EXPECT_EQ(kfs_file_exists((base + ".idx").c_str()), 0);
}

} // namespace

namespace {

TEST_F(KfsFilesTest, DamageIsNamedReadsFailAndTheSetRefusesWritesAndKeepsItsBytes) {
    const std::string base = Path("d");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}, {kKfsTypeString, 0}});
    ASSERT_NE(type, 0);
    uint32_t first = 0, address = 0;
    for (int i = 0; i < 3; ++i) {
        Values v(2);
        v.I32(0, i).Text(1, "record " + std::to_string(i));
        ASSERT_EQ(kfs_insert(type, v.get(), i == 0 ? &first : &address), 1);
    }
    ASSERT_EQ(kfs_close(), 1);
    const std::vector<uint8_t> dat = ReadBytes(base + ".dat");

    // Cut .dat: the open compares its size with the block count and refuses.
    WriteBytes(base + ".dat", std::vector<uint8_t>(dat.begin(), dat.begin() + 100));
    EXPECT_EQ(kfs_open(0, base.c_str()), 0);
    EXPECT_EQ(std::string(kfs_damaged_path()), base + ".dat");
    EXPECT_EQ(ReadBytes(base + ".dat").size(), 100u);

    // A record whose length word runs past its block: the read fails with
    // error 5, every write is refused, and closing writes nothing.
    std::vector<uint8_t> broken = dat;
    const size_t offset = broken[2] | broken[3] << 8; // slot 1 of block 0
    broken[offset + 1] = 0x7F;
    WriteBytes(base + ".dat", broken);
    const std::vector<uint8_t> inf = ReadBytes(base + ".inf"), idx = ReadBytes(base + ".idx");
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    kfs_set_write_through(1);
    EXPECT_EQ(kfs_is_damaged(), 0);
    Values out(2);
    EXPECT_EQ(kfs_read(type, first, out.get()), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorDamaged);
    EXPECT_EQ(kfs_is_damaged(), 1);
    EXPECT_EQ(std::string(kfs_damaged_path()), base + ".dat");
    Values more(2);
    more.I32(0, 9).Text(1, "refused");
    EXPECT_EQ(kfs_insert(type, more.get(), &address), 0);
    EXPECT_EQ(kfs_last_error(), kKfsErrorDamaged);
    EXPECT_EQ(kfs_delete(type, address, nullptr), 0);
    EXPECT_EQ(kfs_close(), 1);
    EXPECT_EQ(ReadBytes(base + ".dat"), broken);
    EXPECT_EQ(ReadBytes(base + ".inf"), inf);
    EXPECT_EQ(ReadBytes(base + ".idx"), idx);
}

TEST_F(KfsFilesTest, AnIndexNodeOfEqualSizedEntriesIsReadOnlyWhenTheyFillItExactly) {
    const std::string base = Path("n");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    const int16_t type = DefineType({{kKfsTypeI32, 4 | kKfsIndexed}});
    ASSERT_NE(type, 0);
    for (int32_t i = 0; i < 2000; ++i) {
        Values v(1);
        v.I32(0, i);
        ASSERT_EQ(kfs_insert(type, v.get(), nullptr), 1);
    }
    ASSERT_EQ(kfs_close(), 1);
    const std::vector<uint8_t> idx = ReadBytes(base + ".idx");
    // A leaf that holds only the field's entries (all of one size), at least three.
    auto onlyEntriesOfTheType = [&](const uint8_t* node, int32_t& size) {
        const int32_t used = static_cast<int32_t>(KfsGet32(node + 4));
        size = (8 + node[17] + 1) & ~1;
        if (node[8] != 0 || used < 3 * size || used % size != 0)
            return false;
        for (int32_t at = 10; at < 10 + used; at += size) {
            if (KfsGetI16(node + at + 4) != type || ((8 + node[at + 7] + 1) & ~1) != size)
                return false;
        }
        return true;
    };
    size_t leaf = 0;
    int32_t size = 0;
    for (size_t at = kKfsNodeSize; at + kKfsNodeSize <= idx.size() && !leaf; at += kKfsNodeSize) {
        if (KfsGet32(idx.data() + at) == at && onlyEntriesOfTheType(idx.data() + at, size))
            leaf = at;
    }
    ASSERT_NE(leaf, 0u);
    const int32_t used = static_cast<int32_t>(KfsGet32(idx.data() + leaf + 4));
    // The only read after the open is a search that lands in the leaf: it
    // finds its place by the positions the soundness check gave and walks
    // no entry of the leaf, so only that check can tell a damaged leaf.
    const int32_t lastKey = static_cast<int32_t>(KfsGet32(idx.data() + leaf + 10 + used - size + 8));
    auto sound = [&](const std::vector<uint8_t>& bytes, int32_t key, int32_t expected) {
        WriteBytes(base + ".idx", bytes);
        if (kfs_open(0, base.c_str()) != 1)
            return false;
        Values low(1);
        low.I32(0, key);
        KfsArray* list = kfs_array_new(4, 4);
        const bool found = kfs_scan_field(type, kKfsScanEqual, 0, low.get()[0], nullptr, list) == 1 &&
                           list->count == expected && kfs_is_damaged() == 0;
        kfs_array_free(list);
        EXPECT_EQ(kfs_close(), 1);
        return found;
    };
    struct Case {
        const char* name;
        std::function<void(uint8_t*)> damage; // on the leaf
        bool sound;
    } cases[] = {
        {"as written", [](uint8_t*) {}, true},
        {"a middle entry longer", [&](uint8_t* node) { node[10 + size + 7] += 2; }, false},
        {"the last entry shorter", [&](uint8_t* node) { node[10 + used - size + 7] -= 2; }, false},
        {"bytes in use not a whole number of entries",
         [&](uint8_t* node) { KfsPut32(node + 4, static_cast<uint32_t>(used - size / 2)); }, false},
        {"every entry longer, the bytes in use kept", [&](uint8_t* node) {
             for (int32_t at = 10; at < 10 + used; at += size)
                 node[at + 7] += 2;
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = idx;
        c.damage(bytes.data() + leaf);
        EXPECT_EQ(sound(bytes, lastKey, 1), c.sound);
    }
}

} // namespace
