/*
 * Exercises a block heap kept in one file: a 12-byte header, then extents that chain into blocks
 * and, once freed, into a free list. Tests write blocks through a store, flush or close it and
 * compare the raw words on disk, or lay out a file by hand and see how the store reads it. Stores
 * opened through the fixture report into one shared error group, so the order of codes and the
 * calls that clear it matter. A small in-memory store at the end stands in for a medium that runs
 * full.
 */
#include "core/defs/block_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Ends a chain of extents and marks an empty free list or a missing root; in the file it is four
// 0xFF bytes.
constexpr uint32_t kNone = XiResBinaryDataImp::kNone;

class HeapTest : public ::testing::Test {
protected:
    // The process id and test name keep parallel test processes out of each other's files. The
    // directory is removed first because an earlier run that died may have left one under the same
    // name.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qn_heap_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
    }
    // The test body's local handles are gone by now, so its files are closed before the directory
    // is removed.
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // Mode 1 creates the file, mode 0 opens an existing one. A failed open still returns a handle,
    // so callers must ask IsOpen or look at the codes.
    XiHandle<XiResBinaryFileImp> Open(const std::string& path, int32_t mode, bool exclusive = true) {
        return XiHandle<XiResBinaryFileImp>(new XiResBinaryFileImp(path.c_str(), mode, errors_, exclusive));
    }

    static Bytes ReadAll(const std::string& path) {
        // Reads through a stream of its own, so it sees only what a store has flushed or closed. A
        // file that can't be opened gives an empty vector.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Little-endian, without a bounds check: at + 3 must lie inside bytes. The bytes 0x16, 0, 0, 0
    // give 22. The top byte is cast before the shift because it would otherwise be shifted as a
    // signed int and could reach the sign bit.
    static uint32_t Word(const Bytes& bytes, size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    static void PutWord(Bytes& bytes, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // A file laid out by hand: the header, then extents {next, size, used, data}.
    struct Extent {
        uint32_t next, size, used;
        Bytes data;
    };
    // The fields are written as given, with no check against the data, which is what lets tests
    // build damaged files. An extent's real place depends only on the data lengths before it: with
    // 2 data bytes each, extents start at 12, 26 and 40.
    static Bytes Layout(uint32_t freeHead, uint32_t root, const std::vector<Extent>& extents) {
        Bytes bytes;
        PutWord(bytes, XiResBinaryDataImp::kMagic);
        PutWord(bytes, freeHead);
        PutWord(bytes, root);
        for (const Extent& e : extents) {
            PutWord(bytes, e.next);
            PutWord(bytes, e.size);
            PutWord(bytes, e.used);
            bytes.insert(bytes.end(), e.data.begin(), e.data.end());
        }
        return bytes;
    }

    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value;
    // after a failure the test goes on with whatever position the block reports.
    static uint32_t WriteBlock(XiResBinaryDataImp& store, const Bytes& data) {
        XiResBinaryBlock block;
        store.NewBlock(block);
        EXPECT_TRUE(block->Write(data.data(), static_cast<uint32_t>(data.size())));
        EXPECT_TRUE(block->Finish());
        return block->GetFirstPosition();
    }
    // Asks for all bytes in a single Read, so it fails for data that spans more than two extents,
    // even if the bytes are there.
    static bool ReadBlock(XiResBinaryDataImp& store, uint32_t position, Bytes& out, uint32_t count) {
        XiResBinaryBlock block;
        store.OpenBlock(block, position);
        out.assign(count, 0);
        return block->Read(out.data(), count);
    }

    // The codes in the order they were reported, since the test began or since the last Clear.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
            codes.push_back(errors_->GetErrorAt(i)->GetCode());
        return codes;
    }

    fs::path dir_;
    XiHandle<XiErrorGroupImp> errors_;
};

TEST_F(HeapTest, NewFileIsTheBareHeader) {
    const std::string path = Path("new.qnb");
    { auto file = Open(path, 1); }
    // The scope above has closed the file, so this is its final content: the magic, then the free
    // list head and the root, both kNone.
    EXPECT_EQ(ReadAll(path), (Bytes{0x5A, 0xA5, 0xF1, 0xB1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(Codes().empty());
}

TEST_F(HeapTest, BlocksAppendReuseAndSplitExtents) {
    const std::string path = Path("heap.qnb");
    auto file = Open(path, 1);

    // A 10-byte block is one closed extent of 22 bytes at offset 12.
    const uint32_t first = WriteBlock(*file, Bytes(10, 'a'));
    // Without the flush the separate stream in ReadAll could miss bytes the store still holds.
    ASSERT_TRUE(file->Flush());
    Bytes bytes = ReadAll(path);
    ASSERT_EQ(first, 12u);
    ASSERT_EQ(bytes.size(), 34u);
    // The three words of the extent header: next, size and used. Size and used both count the 12
    // header bytes, so 10 data bytes give 22.
    EXPECT_EQ(Word(bytes, 12), kNone);
    EXPECT_EQ(Word(bytes, 16), 22u);
    EXPECT_EQ(Word(bytes, 20), 22u);

    // Freed, it heads the free list and a 9-byte block reuses it (22 > 21)
    // without a split (22 - 21 < 16).
    ASSERT_TRUE(file->FreeChain(first));
    EXPECT_EQ(file->GetFreeListHead(), 12u);
    EXPECT_EQ(WriteBlock(*file, Bytes(9, 'b')), 12u);
    ASSERT_TRUE(file->Flush());
    bytes = ReadAll(path);
    // The list is empty again. The extent keeps its size of 22 although only 21 bytes are used, so
    // the spare byte is not lost when it is freed later.
    EXPECT_EQ(Word(bytes, 4), kNone);
    EXPECT_EQ(Word(bytes, 16), 22u);
    EXPECT_EQ(Word(bytes, 20), 21u);

    // A free extent of 100 taken for 20 data bytes is split: 32 used, a free
    // rest of 68 at +32 heads the list.
    const uint32_t big = WriteBlock(*file, Bytes(88, 'c'));
    // The reused extent still covers 12 to 34, so the new block is appended at 34, with a size of
    // 88 + 12 = 100.
    ASSERT_EQ(big, 34u);
    ASSERT_TRUE(file->FreeChain(big));
    EXPECT_EQ(WriteBlock(*file, Bytes(20, 'd')), big);
    ASSERT_TRUE(file->Flush());
    bytes = ReadAll(path);
    // Size shrinks to 32 along with used, so the extent ends exactly where the free rest begins,
    // at 34 + 32 = 66.
    EXPECT_EQ(Word(bytes, big + 4), 32u);
    EXPECT_EQ(Word(bytes, big + 8), 32u);
    EXPECT_EQ(Word(bytes, 4), big + 32);
    EXPECT_EQ(Word(bytes, big + 32), kNone);
    EXPECT_EQ(Word(bytes, big + 36), 68u);

    // A free extent whose size only equals the minimum does not fit.
    const uint32_t end = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(file->Allocate(69 + 12), end);
    EXPECT_TRUE(Codes().empty());
}

TEST_F(HeapTest, ReadsSpanOneExtentBoundaryAtMost) {
    // Three extents of 2 data bytes each.
    const std::string path = Path("three.qnb");
    // Each extent takes 12 + 2 = 14 bytes, hence the links 12 to 26 to 40.
    WriteAll(path, Layout(kNone, 12, {{26, 14, 14, {1, 2}}, {40, 14, 14, {3, 4}}, {kNone, 14, 14, {5, 6}}}));
    auto file = Open(path, 0);
    Bytes out;
    // Six bytes would cross two boundaries and are refused, although the chain holds them. Four
    // bytes cross one and succeed.
    EXPECT_FALSE(ReadBlock(*file, 12, out, 6));
    ASSERT_TRUE(ReadBlock(*file, 12, out, 4));
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4}));

    XiResBinaryBlock block;
    file->OpenBlock(block, 12);
    uint8_t pair[2];
    // Small reads get through the whole chain: the pairs start with 1, 3 and 5.
    for (uint8_t expected = 1; expected <= 5; expected += 2) {
        ASSERT_TRUE(block->Read(pair, 2));
        EXPECT_EQ(pair[0], expected);
    }
    EXPECT_TRUE(block->IsAtEnd());
    // Running off the end of a chain is an ordinary false and not damage, so the error group stays
    // empty.
    EXPECT_FALSE(block->Read(pair, 1));
    EXPECT_TRUE(Codes().empty());
}

TEST_F(HeapTest, OffsetsComeBackToTheirPosition) {
    const std::string path = Path("offset.qnb");
    // The extents are 12 + 4 = 16 bytes long, at 12 and 28, and the file ends at 44.
    WriteAll(path, Layout(kNone, 12, {{28, 16, 16, {1, 2, 3, 4}}, {kNone, 16, 16, {5, 6, 7, 8}}}));
    auto file = Open(path, 0);
    XiResBinaryBlock block;
    file->OpenBlock(block, 12);
    uint8_t three[3];
    ASSERT_TRUE(block->Read(three, 3));
    XiResOffset offset;
    // Taken with one byte left in the first extent, so the read that follows moves on to the
    // second and the seek has to come back across the boundary.
    block->MakeOffset(offset);
    uint8_t rest[3];
    ASSERT_TRUE(block->Read(rest, 3));
    EXPECT_EQ(rest[0], 4);
    EXPECT_EQ(rest[2], 6);
    ASSERT_TRUE(block->SeekOffset(offset));
    uint8_t again[5];
    ASSERT_TRUE(block->Read(again, 5));
    EXPECT_EQ(again[0], 4);
    EXPECT_EQ(again[4], 8);
    EXPECT_TRUE(block->IsAtEnd());

    // An offset outside the store's extents is refused.
    XiResOffset bogus(new XiResOffsetBinaryImp(12, 12, 1000));
    // The file is 44 bytes long, so nothing can lie at 1000.
    EXPECT_FALSE(block->SeekOffset(bogus));
}

TEST_F(HeapTest, WrongMagicAndMissingFileAreReported) {
    const std::string text = Path("text.qnb");
    // Exactly 12 bytes, a full header's length, so the magic is what gets refused and not a short
    // file.
    WriteAll(text, Bytes{'P', 'r', 'o', 'j', 'e', 'c', 't', ' ', '{', '\n', '}', '\n'});
    auto file = Open(text, 0);
    ASSERT_EQ(Codes(), (std::vector<int32_t>{101}));
    EXPECT_NE(std::string(errors_->GetMessage().c_str()).find(text), std::string::npos);
    // IsOpen speaks of the file, not of its format: a file with the wrong magic stays open.
    EXPECT_TRUE(file->IsOpen());

    errors_->Clear();
    auto missing = Open(Path("missing.qnb"), 0);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{102}));
    EXPECT_FALSE(missing->IsOpen());
}

// Damaged files: every case reports 111 and gives up on the block; none
// hangs or reads beyond the file.
TEST_F(HeapTest, DamageIsReportedNotFollowed) {
    struct Case {
        const char* what;
        Bytes file;
        // Zero means the block is found through the root in the header. No block can start at 0,
        // since the header is there.
        uint32_t block;
        // More bytes than the damaged block may deliver; it also bounds the read loop, so an
        // undetected chain loop would fail the test instead of running forever.
        uint32_t read;
    };
    const Case cases[] = {
        {"root beyond the end", Layout(kNone, 4000, {}), 0, 1},
        {"free head beyond the end", Layout(500, kNone, {{kNone, 14, 14, {1, 2}}}), 12, 4},
        {"size beyond the end", Layout(kNone, 12, {{26, 5000, 14, {1, 2}}, {kNone, 14, 14, {3, 4}}}), 12, 4},
        {"used beyond the size", Layout(kNone, 12, {{kNone, 14, 900, {1, 2}}}), 12, 2},
        {"used below the header", Layout(kNone, 12, {{kNone, 14, 3, {1, 2}}}), 12, 1},
        {"next beyond the end", Layout(kNone, 12, {{7777, 14, 14, {1, 2}}}), 12, 4},
        {"chain loop", Layout(kNone, 12, {{12, 14, 14, {1, 2}}}), 12, 1000000},
        {"truncated header", Bytes{0x5A, 0xA5, 0xF1, 0xB1, 0xFF, 0xFF}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("damaged.qnb");
        WriteAll(path, c.file);
        errors_->Clear();
        auto file = Open(path, 0);
        uint32_t position = c.block ? c.block : file->ReadRootPosition();
        XiResBinaryBlock block;
        file->OpenBlock(block, position);
        // Read two bytes at a time until the block gives up.
        uint8_t pair[2];
        uint32_t got = 0;
        while (got < c.read && block->Read(pair, 2))
            got += 2;
        // Some data may come out before the damage is met. With the bad next link, the first two
        // bytes are read and following 7777 then fails, so got is 2 of 4.
        EXPECT_LT(got, c.read);
        EXPECT_TRUE(file->IsDamaged());
        const std::vector<int32_t> codes = Codes();
        ASSERT_FALSE(codes.empty());
        // Only the first code is fixed; further reports may follow it.
        EXPECT_EQ(codes.front(), 111);
    }
}

TEST_F(HeapTest, LoopInTheFreeListDoesNotHang) {
    const std::string path = Path("freeloop.qnb");
    // The free list runs 12, 26 and back to 12, and both extents are only 14 bytes.
    WriteAll(path, Layout(12, kNone, {{26, 14, 14, {1, 2}}, {12, 14, 14, {3, 4}}}));
    auto file = Open(path, 0);
    // Nothing fits: the walk ends at the loop, reports it and appends.
    const uint32_t extent = file->Allocate(100);
    // Appended at the end of the file: 12 + 14 + 14 = 40.
    EXPECT_EQ(extent, 40u);
    EXPECT_EQ(Codes(), (std::vector<int32_t>{111}));

    // A chain that loops is not freed.
    const std::string loop = Path("chainloop.qnb");
    WriteAll(loop, Layout(kNone, 12, {{12, 14, 14, {1, 2}}}));
    auto looped = Open(loop, 0);
    EXPECT_FALSE(looped->FreeChain(12));
    EXPECT_TRUE(looped->IsDamaged());
}

// Two blocks written at once: the second one that needs the end of the
// file closes the first one's open extent, so neither overwrites the other.
TEST_F(HeapTest, InterleavedBlocksKeepTheirBytes) {
    auto file = Open(Path("interleave.qnb"), 1);
    XiResBinaryBlock a, b;
    file->NewBlock(a);
    file->NewBlock(b);
    Bytes expectA, expectB;
    for (int round = 0; round < 20; ++round) {
        // The chunk lengths grow at different rates and each round has its own letter, so a
        // misplaced byte shows up in the comparison.
        Bytes chunkA(5 + round, static_cast<uint8_t>('A' + round));
        Bytes chunkB(3 + 2 * round, static_cast<uint8_t>('a' + round));
        ASSERT_TRUE(a->Write(chunkA.data(), static_cast<uint32_t>(chunkA.size())));
        ASSERT_TRUE(b->Write(chunkB.data(), static_cast<uint32_t>(chunkB.size())));
        expectA.insert(expectA.end(), chunkA.begin(), chunkA.end());
        expectB.insert(expectB.end(), chunkB.begin(), chunkB.end());
    }
    ASSERT_TRUE(a->Finish());
    ASSERT_TRUE(b->Finish());
    const uint32_t firstA = a->GetFirstPosition();
    const uint32_t firstB = b->GetFirstPosition();
    a.Reset();
    b.Reset();

    // Read back in the writer's own chunks.
    for (auto [first, expect, step] : {std::tuple{firstA, expectA, 5}, std::tuple{firstB, expectB, 3}}) {
        XiResBinaryBlock block;
        file->OpenBlock(block, first);
        Bytes got;
        for (int round = 0; round < 20; ++round) {
            // Repeats the written lengths, 5 + round for the first block and 3 + 2 * round for the
            // second; round 4 gives 9 and 11. One big read could fail, as a read may cross only
            // one extent boundary.
            Bytes chunk(static_cast<size_t>(step + (step == 5 ? round : 2 * round)));
            ASSERT_TRUE(block->Read(chunk.data(), static_cast<uint32_t>(chunk.size())));
            got.insert(got.end(), chunk.begin(), chunk.end());
        }
        EXPECT_EQ(got, expect);
        EXPECT_TRUE(block->IsAtEnd());
    }
    EXPECT_TRUE(Codes().empty());
}

// Many blocks written, freed and rewritten in random sizes read back whole.
TEST_F(HeapTest, RandomBlocksRoundTrip) {
    const std::string path = Path("random.qnb");
    // A fixed seed makes mt19937 give the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(7);
    struct Stored {
        uint32_t first;
        // Kept apart and not joined, because the block is read back in the sizes it was written
        // in.
        std::vector<Bytes> chunks;
    };
    std::vector<Stored> blocks;
    {
        auto file = Open(path, 1);
        for (int i = 0; i < 60; ++i) {
            // About one round in three frees a block first, so later writes find free extents of
            // mixed sizes to reuse or split.
            if (!blocks.empty() && random() % 3 == 0) {
                const size_t victim = random() % blocks.size();
                ASSERT_TRUE(file->FreeChain(blocks[victim].first));
                blocks.erase(blocks.begin() + static_cast<long>(victim));
            }
            Stored stored;
            XiResBinaryBlock block;
            file->NewBlock(block);
            const int count = 1 + static_cast<int>(random() % 6);
            for (int c = 0; c < count; ++c) {
                Bytes chunk(1 + random() % 90);
                for (uint8_t& byte : chunk)
                    byte = static_cast<uint8_t>(random());
                ASSERT_TRUE(block->Write(chunk.data(), static_cast<uint32_t>(chunk.size())));
                stored.chunks.push_back(chunk);
            }
            ASSERT_TRUE(block->Finish());
            stored.first = block->GetFirstPosition();
            blocks.push_back(stored);
        }
    }
    // The writer's scope has ended, so the blocks are read from the file through a new store.
    auto file = Open(path, 0);
    for (const Stored& stored : blocks) {
        XiResBinaryBlock block;
        file->OpenBlock(block, stored.first);
        for (const Bytes& chunk : stored.chunks) {
            Bytes got(chunk.size());
            ASSERT_TRUE(block->Read(got.data(), static_cast<uint32_t>(got.size())));
            ASSERT_EQ(got, chunk);
        }
        EXPECT_TRUE(block->IsAtEnd());
    }
    EXPECT_TRUE(Codes().empty());
}

TEST_F(HeapTest, SharingModesKeepOthersOut) {
    const std::string path = Path("shared.qnb");
    { auto create = Open(path, 1); }
    {
        auto exclusive = Open(path, 0, true);
        ASSERT_TRUE(exclusive->IsOpen());
        // An exclusive holder keeps out even a reader that is willing to share.
        auto reader = Open(path, 0, false);
        EXPECT_FALSE(reader->IsOpen());
        // Creating over a file that someone holds leaves its bytes alone.
        WriteBlock(*exclusive, Bytes(10, 'x'));
        ASSERT_TRUE(exclusive->Flush());
        auto creator = Open(path, 1, false);
        EXPECT_FALSE(creator->IsOpen());
        // Still the 12-byte header and the 22-byte extent: the refused create did not truncate the
        // file.
        EXPECT_EQ(ReadAll(path).size(), 34u);
    }
    errors_->Clear();
    auto reader1 = Open(path, 0, false);
    auto reader2 = Open(path, 0, false);
    EXPECT_TRUE(reader1->IsOpen());
    EXPECT_TRUE(reader2->IsOpen());
    // Shared readers get along with each other but block an exclusive open, whose 102 is the only
    // report since the Clear.
    auto writer = Open(path, 0, true);
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_EQ(Codes(), (std::vector<int32_t>{102}));
}

TEST_F(HeapTest, WindowsStyleNamesOpen) {
    fs::create_directories(dir_ / "Data");
    { auto create = Open(Path("Data/Main.qnb"), 1); }
    // Both the backslashes and the letter case differ from the names on disk, for the directory as
    // well as the file.
    auto file = Open((dir_.string() + "\\data\\MAIN.QNB"), 0, false);
    EXPECT_TRUE(file->IsOpen());
    EXPECT_TRUE(Codes().empty());
}

// A store in memory whose medium refuses writes past a limit.
class LimitedStore : public XiResBinaryDataImp {
public:
    // The header check belongs in this constructor: during the base constructor, virtual calls
    // would not yet reach the overrides below, and bytes_ would not exist.
    LimitedStore(const XiError& errors, size_t limit) : XiResBinaryDataImp(errors), limit_(limit) {
        CheckHeader(1);
    }
    void GetName(XiString& out) override { out = "memory"; }
    // All or nothing: a write that would pass the limit returns 0 and changes neither the bytes
    // nor the position.
    int32_t WriteRaw(const void* buffer, uint32_t count) override {
        if (at_ + count > limit_)
            return 0;
        if (bytes_.size() < at_ + count)
            bytes_.resize(at_ + count);
        std::memcpy(bytes_.data() + at_, buffer, count);
        at_ += count;
        return 1;
    }
    uint32_t Tell() override { return static_cast<uint32_t>(at_); }
    // Returns 0 for success, whereas ReadRaw and WriteRaw return 1.
    int32_t SeekRaw(uint32_t position, bool fromEnd) override {
        at_ = fromEnd ? bytes_.size() + position : position;
        return 0;
    }
    int32_t ReadRaw(void* buffer, uint32_t count) override {
        if (at_ + count > bytes_.size())
            return 0;
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        return 1;
    }
    bool Open(int32_t) override { return true; }

private:
    Bytes bytes_;
    size_t at_ = 0;
    // The largest size in bytes the store may reach, its header included.
    size_t limit_;
};

TEST_F(HeapTest, FailedWritesAreReportedAndStick) {
    XiHandle<LimitedStore> store(new LimitedStore(errors_, 60));
    XiResBinaryBlock block;
    store->NewBlock(block);
    const Bytes chunk(20, 'z');
    // Header 12, extent header 12 and data 20 make 44 bytes, under the limit of 60. The next 20
    // would need 64.
    EXPECT_TRUE(block->Write(chunk.data(), 20));
    EXPECT_FALSE(block->Write(chunk.data(), 20));
    // One more byte would fit, at 45 of 60, but a block that has failed once refuses further
    // writes, and Finish fails too.
    EXPECT_FALSE(block->Write(chunk.data(), 1));
    EXPECT_FALSE(block->Finish());
    ASSERT_FALSE(Codes().empty());
    EXPECT_EQ(Codes().front(), 101);
}

} // namespace
