/*
 * Builds small sets, damages their files byte by byte while the set is closed, and checks that the
 * verification finds the damage and that the engine neither loops nor writes on because of it.
 * Most tests follow one path: fill a set, close it, patch a file read into memory, write it back,
 * reopen, verify, close, and compare the text of the .err file with the exact report expected. The
 * remaining tests cover the reorganisation: what it compacts, which permissions it keeps and what
 * a failed run leaves behind. The patches rely on the byte layout of the .dat, .idx, .inf and .def
 * files, so a change of format has to be followed here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "kfs_test_util.h"

namespace {

class KfsVerifyTest : public KfsTest {
protected:
    // A missing file gives an empty string, because ReadBytes returns no bytes for it, so a report
    // that was never written fails the comparison.
    std::string Text(const std::string& path) {
        auto bytes = ReadBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // A set with two blocks of records of one indexed i32 and a text.
    int16_t Fill(const std::string& base, int count, int textLength) {
        // The set stays open and uncommitted on return, and the caller commits or closes it. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(kfs_open(1, base.c_str()), 1);
        int16_t type =
            DefineType({{kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique}, {kKfsTypeString, kKfsIndexed}});
        for (int i = 0; i < count; ++i) {
            Values v(2);
            // Keys are unique but texts repeat every 26 records: records 0 and 26 both hold a run
            // of 'a', so the text index has to cope with duplicates.
            v.I32(0, i).Text(1,
                             std::string(static_cast<size_t>(textLength), static_cast<char>('a' + i % 26)));
            uint32_t a;
            EXPECT_EQ(kfs_insert(type, v.get(), &a), 1);
            addresses_.push_back(a);
        }
        return type;
    }
    // Element i is the address of the record with key i. Fill appends, so a test that fills
    // several sets clears this between them or the positions no longer match the keys.
    std::vector<uint32_t> addresses_;
};

TEST_F(KfsVerifyTest, SoundSetWritesNoReport) {
    std::string base = Path("v");
    Fill(base, 500, 40);
    EXPECT_EQ(kfs_verify(), 1);
    EXPECT_FALSE(std::filesystem::exists(base + ".err"));
}

TEST_F(KfsVerifyTest, DamagedBlocksAreReported) {
    struct Case {
        const char* name;
        size_t offset; // into block 1 of .dat
        std::vector<uint8_t> bytes;
        const char* report;
    } cases[] = {
        {"odd slot offset", 2, {0x0F}, "Invalid record offset Block Number 1\n\n"},
        {"chunk no slot names",
         0,
         {},
         "Mismatch of record and its offset Block Number 0\n\n"
         "Data in block inconsistent Block Number 1\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = Path(c.name[0] == 'o' ? "odd" : "stray");
        Fill(base, 200, 40);
        ASSERT_EQ(kfs_close(), 1);
        std::vector<uint8_t> dat = ReadBytes(base + ".dat");
        ASSERT_GE(dat.size(), 8192u);
        uint8_t* block = dat.data() + 4096;
        if (c.bytes.empty()) {
            // A chunk behind the last one that no slot names.
            std::vector<uint8_t> inf = ReadBytes(base + ".inf");
            // Byte 18 of .inf is used as the fill of block 1, the offset where its data ends. A
            // chunk of length 4 is written there and the fill raised by 4, so the block counts the
            // chunk as data although no slot leads to it.
            uint16_t fill = KfsGet16(&inf[18]);
            KfsPut16(block + fill, 4);
            KfsPut16(&inf[18], static_cast<uint16_t>(fill + 4));
            WriteBytes(base + ".inf", inf);
        } else {
            // Setting the lowest bit turns an even offset into the odd one after it, 300 into 301
            // for example, so the slot leads one byte past the start of its record.
            uint16_t offset = KfsGet16(block + 2);
            KfsPut16(block + 2, static_cast<uint16_t>(offset | 1));
        }
        WriteBytes(base + ".dat", dat);
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        EXPECT_EQ(kfs_verify(), 0);
        ASSERT_EQ(kfs_close(), 1);
        EXPECT_EQ(Text(base + ".err"), c.report);
        addresses_.clear();
    }
}

TEST_F(KfsVerifyTest, DefinitionThatDoesNotParseIsDamage) {
    // A compound key's second part made to name a field the type does not
    // have: the definition no longer parses, and the type is there but
    // cannot be read.
    const std::vector<uint8_t> stored = {kKfsTypeI32, 4, kKfsTypeString, 0, 2, 0, 0, 1, 0};
    // The type has fields 0 and 1, so 2 is the first number out of range and 0x7FFF lies far
    // beyond it.
    for (const uint16_t field : {uint16_t{2}, uint16_t{0x7FFF}}) {
        SCOPED_TRACE(field);
        const std::string base = Path("def" + std::to_string(field));
        ASSERT_EQ(kfs_open(1, base.c_str()), 1);
        const int16_t made = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}}, {2}, {0, 1});
        ASSERT_NE(made, 0);
        for (int i = 0; i < 20; ++i) {
            Values v(2);
            v.I32(0, i).Text(1, "text");
            uint32_t a;
            ASSERT_EQ(kfs_insert(made, v.get(), &a), 1);
        }
        ASSERT_EQ(kfs_close(), 1);
        std::vector<uint8_t> def = ReadBytes(base + ".def");
        const auto at = std::search(def.begin(), def.end(), stored.begin(), stored.end());
        ASSERT_NE(at, def.end());
        // In the pattern, bytes 0 to 3 describe the two fields, byte 4 is the part count, bytes 5
        // and 6 the first part and bytes 7 and 8 the second, hence the 7.
        KfsPut16(&*(at + 7), field);
        WriteBytes(base + ".def", def);

        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        EXPECT_EQ(kfs_verify(), 0);
        EXPECT_EQ(kfs_is_damaged(), 1);
        ASSERT_EQ(kfs_close(), 1);
        EXPECT_EQ(Text(base + ".err"), "Invalid record type definition Block Number 1\n\n");

        // Without the verification the first look at the type finds it
        // damaged, not missing: the set then refuses writes, and no new type
        // is defined beside the records of this one.
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        KfsTypeHeader header;
        KfsFieldDesc read[kKfsMaxFields];
        EXPECT_EQ(kfs_get_type(made, &header, read), 0);
        EXPECT_EQ(kfs_last_error(), kKfsErrorDamaged);
        EXPECT_EQ(kfs_is_damaged(), 1);
        EXPECT_EQ(DefineType({{kKfsTypeI32, 4}}), 0);
        ASSERT_EQ(kfs_close(), 1);
        // Equality of the whole file shows that neither session, with its failed look-up, refused
        // definition and close, wrote to the damaged definition.
        EXPECT_EQ(ReadBytes(base + ".def"), def);
    }
}

TEST_F(KfsVerifyTest, CyclicChainIsReportedAndNeverWalkedForever) {
    std::string base = Path("cycle");
    ASSERT_EQ(kfs_open(1, base.c_str()), 1);
    int16_t type = DefineType({{kKfsTypeString, kKfsIndexed}});
    Values v(1);
    v.Text(0, std::string(200, 'c'));
    uint32_t small;
    ASSERT_EQ(kfs_insert(type, v.get(), &small), 1);
    ASSERT_EQ(kfs_close(), 1);
    // Turn the small record into a continued chunk pointing at itself.
    std::vector<uint8_t> dat = ReadBytes(base + ".dat");
    uint16_t offset = KfsGet16(dat.data() + 2);
    int16_t length = KfsGetI16(dat.data() + offset);
    // A negative length marks a chunk that continues elsewhere, and the four bytes after the
    // length hold the address of the next chunk.
    KfsPut16(dat.data() + offset, static_cast<uint16_t>(-length));
    KfsPut32(dat.data() + offset + 2, small);
    WriteBytes(base + ".dat", dat);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    Values out(1);
    // Read and delete follow the chain themselves, before any verification has run, so each must
    // stop on its own; a missing stop would show as a hanging test.
    EXPECT_EQ(kfs_read(type, small, out.get()), 0);
    EXPECT_EQ(kfs_delete(type, small, nullptr), 0);
    EXPECT_EQ(kfs_verify(), 0);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(Text(base + ".err"), "Data in block inconsistent Block Number 0\n\n");
}

// An index node met a second time on the walk (a child pointing back at
// the root) and a free list that leads back to a block it passed are each
// reported once, and the walk ends.
TEST_F(KfsVerifyTest, ANodeMetTwiceAndAFreeListLeadingBackAreReportedAndNeverWalkedForever) {
    struct Case {
        const char* name;
        bool freeList;
    } cases[] = {{"a child pointing at the root", false}, {"a free block leading to itself", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path(c.freeList ? "free" : "root");
        const int16_t type = Fill(base, 3000, 40);
        if (c.freeList) {
            // Leaving only 100 of 3000 records empties index nodes, which puts blocks on the free
            // list.
            for (int i = 0; i < 2900; ++i)
                ASSERT_EQ(kfs_delete(type, addresses_[static_cast<size_t>(i)], nullptr), 1) << i;
        }
        ASSERT_EQ(kfs_close(), 1);
        addresses_.clear();
        std::vector<uint8_t> idx = ReadBytes(base + ".idx");
        ASSERT_GE(KfsGet16(&idx[4]), 2) << "the index has a level above its leaves";
        // Root and free head are byte offsets into .idx, not block numbers: they index the buffer
        // directly, and the expected report divides by 4096, so offset 8192 is block 2.
        const uint32_t root = KfsGet32(&idx[8]);
        const uint32_t freeHead = KfsGet32(&idx[12]);
        uint32_t patched;
        if (c.freeList) {
            ASSERT_NE(freeHead, kKfsNone) << "the deletes freed no block";
            patched = freeHead;
            // A free block starts with the offset of the next free one, so this makes the list a
            // loop of one block.
            KfsPut32(&idx[freeHead], freeHead);
        } else {
            patched = root;
            KfsPut32(&idx[root + 10], root); // the root's first entry leads to the root
        }
        WriteBytes(base + ".idx", idx);
        ASSERT_EQ(kfs_open(0, base.c_str()), 1);
        EXPECT_EQ(kfs_verify(), 0);
        ASSERT_EQ(kfs_close(), 1);
        const std::string message = c.freeList ? "Wrong data in free block" : "Record pointer is invalid";
        EXPECT_EQ(Text(base + ".err"), message + " Block Number " + std::to_string(patched / 4096) + "\n\n");
    }
}

TEST_F(KfsVerifyTest, ReorganiseCompactsAndKeepsEveryIndex) {
    std::string base = Path("r");
    // Blocks of 1024 bytes: a .inf made before the first open.
    WriteBytes(base + ".inf", {0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0});
    int16_t type = Fill(base, 400, 30);
    EXPECT_EQ(g_kfs.data.blockSize, 1024);
    for (size_t i = 0; i < addresses_.size(); ++i) {
        // Keeps every fifth record, keys 0, 5, up to 395, which is 80 of 400.
        if (i % 5) {
            ASSERT_EQ(kfs_delete(type, addresses_[i], nullptr), 1);
        }
    }
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_EQ(kfs_reorganize(), 1);
    EXPECT_EQ(g_kfs.data.blockSize, 4096);
    EXPECT_EQ(kfs_verify(), 1);
    for (int i = 0; i < 400; i += 5) {
        SCOPED_TRACE(i);
        Values key(2);
        // Keys 0, 130, 260 and 390 all carry 'a', so a text can belong to several of the kept
        // records while the number belongs to one.
        key.I32(0, i).Text(1, std::string(30, static_cast<char>('a' + i % 26)));
        KfsArray* list = kfs_array_new(4, 4);
        // The addresses noted by Fill no longer count after the reorganisation, so each record is
        // found again through its unique key.
        ASSERT_EQ(kfs_scan_field(type, kKfsScanEqual, 0, key.get()[0], nullptr, list), 1);
        Values out(2);
        ASSERT_EQ(kfs_read(type, Addresses(list)[0], out.get()), 1);
        EXPECT_EQ(out.AsI32(0), i);
        list->count = 0;
        ASSERT_EQ(kfs_scan_field(type, kKfsScanEqual, 1, key.get()[1], nullptr, list), 1);
        EXPECT_NE(std::find(Addresses(list).begin(), Addresses(list).end(), Addresses(list)[0]),
                  Addresses(list).end());
        kfs_array_free(list);
    }
    ASSERT_EQ(kfs_close(), 1);
    // Each record holds 4 bytes of number and 31 of text with its zero, so 80 of them take 2800
    // bytes and leave 1296 for lengths and slots.
    EXPECT_EQ(ReadBytes(base + ".dat").size(), 4096u) << "80 records fit one block";
    EXPECT_FALSE(std::filesystem::exists(base + ".tmp"));
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(kfs_verify(), 1);
}

// Answers 0 when the file cannot be examined, which matches none of the modes expected below. The
// mask drops the file type and keeps the permission bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A set the user shared with a group stays shared: the journal made for it
// and the files a reorganisation puts in its place keep its permissions.
TEST_F(KfsVerifyTest, TheJournalAndTheReorganisedFilesKeepTheSetsPermissions) {
    const std::string base = Path("m");
    int16_t type = Fill(base, 300, 30);
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_EQ(kfs_close(), 1);
    // Without its journal the next session has to create one, after the modes below are set; an
    // existing file would show only the mode it already had.
    std::filesystem::remove(base + ".trl");
    // The two files get different modes so that a mode taken from the wrong file shows. The
    // journal is expected to follow .dat.
    ASSERT_EQ(chmod((base + ".dat").c_str(), 0640), 0);
    ASSERT_EQ(chmod((base + ".inf").c_str(), 0604), 0);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    kfs_set_write_through(1);
    for (size_t i = 0; i < addresses_.size(); i += 2)
        ASSERT_EQ(kfs_delete(type, addresses_[i], nullptr), 1);
    ASSERT_EQ(kfs_commit(), 1);
    ASSERT_TRUE(std::filesystem::exists(base + ".trl"));
    EXPECT_EQ(ModeOf(base + ".trl"), 0640u);
    ASSERT_EQ(kfs_reorganize(), 1);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(ModeOf(base + ".dat"), 0640u);
    EXPECT_EQ(ModeOf(base + ".inf"), 0604u);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(kfs_verify(), 1);
}

TEST_F(KfsVerifyTest, FailedReorganiseLeavesFilesAndIndex) {
    std::string base = Path("f");
    int16_t type = Fill(base, 50, 10);
    ASSERT_EQ(kfs_close(), 1);
    // Damage one record: the reorganisation cannot read it.
    std::vector<uint8_t> dat = ReadBytes(base + ".dat");
    // Slot 7 of block 0 lies at byte 14. The length it leads to becomes 1, too short for a
    // four-byte number and 11 bytes of text.
    KfsPut16(dat.data() + KfsGet16(dat.data() + 2 * 7), 1);
    WriteBytes(base + ".dat", dat);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    EXPECT_EQ(kfs_reorganize(), 0);
    ASSERT_EQ(kfs_close(), 1);
    EXPECT_EQ(ReadBytes(base + ".dat"), dat);
    ASSERT_EQ(kfs_open(0, base.c_str()), 1);
    Values out(2);
    // The old address still leads to record 0, so the failed run moved nothing and the undamaged
    // records stay readable.
    EXPECT_EQ(kfs_read(type, addresses_[0], out.get()), 1);
    EXPECT_EQ(out.AsI32(0), 0);
}

} // namespace
