#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "db/storage/kfs_bytes.h"
#include "db/storage/kfs_context.h"
#include "db/storage/record_file.h"
#include "db/storage/record_file_blocks.h"
#include "kfs_test_util.h"
#include "platform/os/raw_file.h"

namespace {

class RecordFileTest : public KfsTest {
protected:
    void Open(const char* base = "db") { ASSERT_EQ(kfs_open(1, Path(base).c_str()), 1); }
    KfsBlock* Block(int32_t b) { return KfsBlockAt(&g_kfs.data, b); }
};

// The removal stamps answer as a map would through growth, overwrites,
// erases that must leave every colliding address findable, and clears.
TEST(KfsRemovalStampsTest, AnswersAsAMapThroughGrowthErasesAndClears) {
    KfsRemovalStamps stamps;
    std::unordered_map<uint32_t, uint64_t> model;
    std::mt19937 random(7);
    uint64_t stamp = 0;
    // Few addresses, so that sets overwrite and erases hit; steps of 4096
    // make many of them share a home slot.
    const auto address = [&] { return static_cast<uint32_t>(random() % 3000) * 4096u; };
    for (int step = 0; step < 60000; ++step) {
        const uint32_t a = address();
        const int op = static_cast<int>(random() % 10);
        if (op < 6) {
            stamps.Set(a, ++stamp);
            model[a] = stamp;
        } else if (op < 9) {
            // Half of the erases name the stamp the address holds.
            const auto it = model.find(a);
            const uint64_t held = it == model.end() ? 0 : it->second;
            const uint64_t asked = random() % 2 ? held : held + 1;
            stamps.EraseIfAt(a, asked);
            if (it != model.end() && asked == held)
                model.erase(it);
        } else if (random() % 500 == 0) {
            stamps.Clear();
            model.clear();
        }
        if (step % 1000 != 0)
            continue;
        ASSERT_EQ(stamps.Empty(), model.empty()) << "step " << step;
        for (uint32_t probe = 0; probe < 3000; ++probe) {
            const auto it = model.find(probe * 4096u);
            ASSERT_EQ(stamps.Find(probe * 4096u), it == model.end() ? 0 : it->second)
                << "step " << step << ", address " << probe * 4096u;
        }
    }
}

// After a clear, stamps need not go on from the highest one set before:
// stamps at or below it answer as a map would too, and every address the
// clear forgot stays forgotten.
TEST(KfsRemovalStampsTest, StampsBelowAClearedOneAnswerAsAMapWould) {
    KfsRemovalStamps stamps;
    std::unordered_map<uint32_t, uint64_t> model;
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Stamps drawn anywhere in a range that overlaps the rounds before.
        const uint64_t from = 1 + static_cast<uint64_t>(random() % 2000);
        for (int step = 0; step < 400; ++step) {
            const uint32_t a = static_cast<uint32_t>(random() % 500) * 4096u;
            if (random() % 4 != 0) {
                const uint64_t stamp = from + random() % 300;
                stamps.Set(a, stamp);
                model[a] = stamp;
            } else if (const auto it = model.find(a); it != model.end()) {
                stamps.EraseIfAt(a, it->second);
                model.erase(it);
            }
        }
        for (uint32_t probe = 0; probe < 500; ++probe) {
            const auto it = model.find(probe * 4096u);
            ASSERT_EQ(stamps.Find(probe * 4096u), it == model.end() ? 0 : it->second)
                << "round " << round << ", address " << probe * 4096u;
        }
        ASSERT_EQ(stamps.Empty(), model.empty());
        stamps.Clear();
        model.clear();
        ASSERT_TRUE(stamps.Empty());
    }
}

TEST_F(RecordFileTest, FirstRecordLandsInBlockZeroSlotOne) {
    Open();
    int16_t type = DefineType({{kKfsTypeString, 0}});
    Values v(1);
    v.Text(0, "abc");
    uint32_t address;
    ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
    EXPECT_EQ(address, 1u);
    std::vector<uint8_t> expected = {5,    0,    12, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                     0xFF, 0xFF, 8,  0, 6,    0,    'a',  'b',  'c',  0};
    KfsBlock* block = Block(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(block->bytes, block->bytes + 20), expected);
    EXPECT_EQ(KfsFillLevel(&g_kfs.data, 0), 20);
    ASSERT_EQ(kfs_close(), 1);
    std::vector<uint8_t> inf = ReadBytes(Path("db.inf"));
    std::vector<uint8_t> head = {0xFF, 0xFF, 2, 0, 1, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 20, 0};
    EXPECT_EQ(inf, head);
    EXPECT_EQ(ReadBytes(Path("db.dat")).size(), 4096u);
}

// A block evicted from a cache of changed blocks is written first; when
// that write fails the block must stay in memory for the next flush, not be
// overwritten by the block being read.
TEST_F(RecordFileTest, ABlockWhoseEvictionWriteFailedIsKeptForTheNextFlush) {
    Open();
    int16_t type = DefineType({{kKfsTypeString, 0}});
    Values v(1);
    v.Text(0, std::string(3000, 'a')); // one record a block
    for (int i = 0; i < 4; ++i) {
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
    }
    ASSERT_EQ(kfs_close(), 1);

    KfsDataFile file{};
    ASSERT_EQ(KfsDataOpen(&file, Path("db.dat").c_str(), Path("db.inf").c_str()), 1);
    file.cacheLimit = 3;
    for (int32_t b = 0; b < 3; ++b) {
        KfsBlock* block = KfsBlockAt(&file, b);
        ASSERT_NE(block, nullptr);
        block->bytes[100] = static_cast<uint8_t>('0' + b);
        block->changed = true;
    }
    const int fd = file.datFd;
    file.datFd = -1; // every write and read now fails
    EXPECT_EQ(KfsBlockAt(&file, 3), nullptr);
    file.datFd = fd;
    // Reads keep getting the changed blocks, never what the file (and its
    // mapping) still holds.
    for (int32_t b = 0; b < 3; ++b) {
        KfsBlock* block = KfsBlockAt(&file, b);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(block->changed) << "block " << b;
        EXPECT_EQ(block->bytes[100], '0' + b) << "block " << b;
    }
    EXPECT_EQ(KfsDataFlush(&file), 0); // the failed write is reported
    ASSERT_EQ(KfsDataClose(&file), 1);

    std::vector<uint8_t> dat = ReadBytes(Path("db.dat"));
    ASSERT_EQ(dat.size(), 4u * 4096u);
    for (int32_t b = 0; b < 3; ++b)
        EXPECT_EQ(dat[static_cast<size_t>(b) * 4096 + 100], '0' + b) << "block " << b;
}

// The writes of the data file and its .inf, in order, while a test looks;
// a write of several blocks of .dat is noted once for each of them.
struct SetWrite {
    bool dat; // else .inf
    int64_t offset;
    uint8_t mark; // the written byte at kNewBlockMark of a block, else 0
    int32_t call; // the system write it came with, counted from 0
};
constexpr int64_t kNewBlockMark = 100;
std::vector<SetWrite>* g_setWrites = nullptr;
int32_t g_setWriteCalls = 0;
bool g_refuseDatWrites = false;

bool ObserveSetWrites(plat::RawFileOp op, int fd, const char*, int64_t offset, const void* bytes, int64_t n) {
    if (op != plat::RawFileOp::kWrite || (fd != g_kfs.data.datFd && fd != g_kfs.data.infFd))
        return true;
    const bool dat = fd == g_kfs.data.datFd;
    if (dat && g_refuseDatWrites)
        return false;
    const auto* at = static_cast<const uint8_t*>(bytes);
    const int32_t call = g_setWriteCalls++;
    if (!dat || n < 4096) {
        g_setWrites->push_back(
            {dat, offset, dat && n > kNewBlockMark ? at[kNewBlockMark] : uint8_t{0}, call});
        return true;
    }
    EXPECT_EQ(offset % 4096, 0) << "a write of whole blocks that starts inside one";
    EXPECT_EQ(n % 4096, 0) << "a write of whole blocks that ends inside one";
    for (int64_t from = 0; from + 4096 <= n; from += 4096)
        g_setWrites->push_back({true, offset + from, at[from + kNewBlockMark], call});
    return true;
}

// With write-through on, a block the file grows by goes to .dat once, with
// the records placed in it, and .inf counts it only after that write: when
// the write fails the commit fails, .inf is left as it was, and the next
// commit writes both. New blocks that follow one another go out as one
// write.
TEST_F(RecordFileTest, ANewBlockIsWrittenOnceWithItsRecordsBeforeInfCountsIt) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the first write of the new blocks refused" : "written");
        const std::string base = refused ? "refused" : "written";
        ASSERT_EQ(kfs_open(1, Path(base).c_str()), 1);
        kfs_set_write_through(1);
        const int16_t type = DefineType({{kKfsTypeString, 0}});
        ASSERT_EQ(kfs_commit(), 1);
        std::vector<SetWrite> writes;
        g_setWrites = &writes;
        plat::SetRawFileObserver(ObserveSetWrites);
        constexpr int32_t kBlocks = 3;
        std::vector<uint32_t> addresses(kBlocks);
        for (int32_t b = 0; b < kBlocks; ++b) {
            Values v(1);
            v.Text(0, std::string(3000, static_cast<char>('a' + b))); // one record a block
            ASSERT_EQ(kfs_insert(type, v.get(), &addresses[static_cast<size_t>(b)]), 1);
        }
        EXPECT_TRUE(std::none_of(writes.begin(), writes.end(), [](const SetWrite& w) { return w.dat; }))
            << "a new block was written before its records";
        if (refused) {
            g_refuseDatWrites = true;
            EXPECT_EQ(kfs_commit(), 0);
            g_refuseDatWrites = false;
            EXPECT_TRUE(writes.empty()) << ".inf was written although its blocks were not";
            EXPECT_EQ(ReadBytes(Path(base + ".dat")).size(), 0u);
        }
        ASSERT_EQ(kfs_commit(), 1);
        plat::SetRawFileObserver(nullptr);
        g_setWrites = nullptr;
        std::vector<int64_t> datOffsets;
        size_t lastDat = 0, firstInf = writes.size();
        for (size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].dat) {
                datOffsets.push_back(writes[i].offset);
                EXPECT_EQ(writes[i].mark, 'a' + writes[i].offset / 4096) << "block at " << writes[i].offset;
                lastDat = i;
            } else {
                firstInf = std::min(firstInf, i);
            }
        }
        std::sort(datOffsets.begin(), datOffsets.end());
        EXPECT_EQ(datOffsets, (std::vector<int64_t>{0, 4096, 8192})) << "each block once";
        const auto firstDat =
            std::find_if(writes.begin(), writes.end(), [](const SetWrite& w) { return w.dat; });
        ASSERT_NE(firstDat, writes.end());
        EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                                [&](const SetWrite& w) { return w.dat && w.call == firstDat->call; }),
                  kBlocks)
            << "the new blocks went out in several writes";
        EXPECT_LT(lastDat, firstInf) << ".inf counted a block before it was written";
        ASSERT_EQ(kfs_close(), 1);
        ASSERT_EQ(kfs_open(0, Path(base).c_str()), 1);
        EXPECT_EQ(KfsBlockCount(&g_kfs.data), kBlocks);
        for (int32_t b = 0; b < kBlocks; ++b) {
            Values out(1);
            ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(b)], out.get()), 1);
            EXPECT_EQ(out.AsText(0), std::string(3000, static_cast<char>('a' + b)) + '\0');
        }
        ASSERT_EQ(kfs_close(), 1);
    }
}

// The block cache against a model of what it promises: a hit in a full
// cache makes the block the newest, a miss takes the oldest unchanged block
// (or, with every block changed, writes them all first and takes the
// oldest), a reload drops the changed ones, and every read sees the newest
// bytes of its block. Ops of many blocks, old and new, with block numbers
// that lie 1024 apart, turn the cache over many times at three sizes; after
// every op the file holds exactly what the model says was written.
TEST_F(RecordFileTest, TheBlockCacheGivesUpItsOldestBlocksAndKeepsEveryChange) {
    Open();
    const int16_t type = DefineType({{kKfsTypeString, 0}});
    constexpr int32_t kBlocks = 1100;
    constexpr int32_t kMarkAt = 100; // the record's text at 84: block 12 + chunk word + piece word
    {
        Values v(1);
        v.Text(0, std::string(3000, 'a')); // one record a block
        for (int32_t b = 0; b < kBlocks; ++b) {
            uint32_t address;
            ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
            ASSERT_EQ(address, static_cast<uint32_t>(b) * 4096 + 1);
        }
    }
    ASSERT_EQ(kfs_close(), 1);
    const int fd = ::open(Path("db.dat").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto fileByte = [&](int32_t b) {
        uint8_t byte = 0;
        EXPECT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(b) * 4096 + kMarkAt), 1);
        return byte;
    };
    std::vector<uint8_t> inFile(kBlocks, 'a');
    std::mt19937 rng(51);
    for (const int32_t limit : {3, 7, kKfsDataCacheLimit}) {
        SCOPED_TRACE("cache of " + std::to_string(limit));
        Open();
        KfsDataFile& file = g_kfs.data;
        file.cacheLimit = limit;
        struct Cached {
            int32_t block;
            bool changed;
            uint8_t byte;
        };
        std::vector<Cached> model;
        ASSERT_LE(file.cacheCount, 1);
        if (file.cacheCount == 1)
            model.push_back({0, false, inFile[0]}); // the open looks at block 0
        // The model's step for one access; the blocks it writes.
        auto access = [&](int32_t b) -> std::vector<int32_t> {
            auto hit = std::find_if(model.begin(), model.end(), [&](const Cached& c) { return c.block == b; });
            if (hit != model.end()) {
                if (static_cast<int32_t>(model.size()) == limit)
                    std::rotate(hit, hit + 1, model.end());
                return {};
            }
            if (static_cast<int32_t>(model.size()) < limit) {
                model.push_back({b, false, inFile[static_cast<size_t>(b)]});
                return {};
            }
            std::vector<int32_t> written;
            auto victim = std::find_if(model.begin(), model.end(), [](const Cached& c) { return !c.changed; });
            if (victim == model.end()) {
                for (size_t i = 0; i < model.size(); ++i) {
                    inFile[static_cast<size_t>(model[i].block)] = model[i].byte;
                    model[i].changed = false;
                    written.push_back(model[i].block);
                }
                victim = model.begin();
            }
            std::rotate(victim, victim + 1, model.end());
            model.back() = {b, false, inFile[static_cast<size_t>(b)]};
            return written;
        };
        auto seen = [&](int32_t b) {
            return std::find_if(model.begin(), model.end(), [&](const Cached& c) { return c.block == b; })->byte;
        };
        for (int op = 0; op < 3000; ++op) {
            SCOPED_TRACE("op " + std::to_string(op));
            int32_t b;
            const uint32_t pick = rng() % 10;
            if (pick < 4 && !model.empty())
                b = model[rng() % model.size()].block;
            else if (pick < 7)
                b = static_cast<int32_t>(rng() % 8) * 1024 % kBlocks + static_cast<int32_t>(rng() % 4);
            else
                b = static_cast<int32_t>(rng() % kBlocks);
            const uint32_t kind = rng() % 50;
            std::vector<int32_t> written;
            if (kind == 0) {
                ASSERT_EQ(KfsDataReload(&file), 1);
                model.erase(std::remove_if(model.begin(), model.end(), [](const Cached& c) { return c.changed; }),
                            model.end());
            } else if (kind < 25) {
                Values out(1);
                ASSERT_EQ(kfs_read(type, static_cast<uint32_t>(b) * 4096 + 1, out.get()), 1);
                written = access(b);
                ASSERT_EQ(static_cast<uint8_t>(out.AsText(0)[kMarkAt - 16]), seen(b)) << "block " << b;
            } else {
                KfsBlock* block = KfsBlockAt(&file, b);
                ASSERT_NE(block, nullptr);
                written = access(b);
                ASSERT_EQ(block->bytes[kMarkAt], seen(b)) << "block " << b;
                const auto mark = static_cast<uint8_t>(op % 250 + 1);
                block->bytes[kMarkAt] = mark;
                block->changed = true;
                auto& cached = *std::find_if(model.begin(), model.end(), [&](const Cached& c) { return c.block == b; });
                cached.byte = mark;
                cached.changed = true;
            }
            ASSERT_EQ(file.cacheCount, static_cast<int32_t>(model.size()));
            for (int32_t w : written)
                ASSERT_EQ(fileByte(w), inFile[static_cast<size_t>(w)]) << "written block " << w;
            for (const Cached& c : model) {
                if (c.changed) {
                    ASSERT_EQ(fileByte(c.block), inFile[static_cast<size_t>(c.block)]) << "changed block " << c.block;
                }
            }
        }
        ASSERT_EQ(KfsDataFlush(&file), 1);
        for (const Cached& c : model)
            inFile[static_cast<size_t>(c.block)] = c.byte;
        for (int32_t b = 0; b < kBlocks; ++b)
            ASSERT_EQ(fileByte(b), inFile[static_cast<size_t>(b)]) << "block " << b;
        ASSERT_EQ(kfs_close(), 1);
    }
    ::close(fd);
}

TEST_F(RecordFileTest, LargeRecordsChainAndReadBack) {
    Open();
    int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}, {kKfsTypeBytes, 0}});
    struct Case {
        const char* name;
        size_t text;
        size_t bytes;
    } cases[] = {{"fills one chunk", 4059, 0},
                 {"one byte more chains", 4060, 0},
                 {"three blocks", 9000, 300},
                 {"split field boundary", 4070, 4070},
                 {"a chain of twenty chunks", 80000, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Values in(3);
        std::string text(c.text, 'q');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + i % 26);
        std::vector<uint8_t> bytes(c.bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        in.I32(0, 42).Text(1, text).Bytes(2, bytes.data(), static_cast<int32_t>(bytes.size()));
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, in.get(), &address), 1);
        Values out(3);
        ASSERT_EQ(kfs_read(type, address, out.get()), 1);
        EXPECT_EQ(out.AsI32(0), 42);
        EXPECT_EQ(out.AsText(1), in.AsText(1));
        EXPECT_EQ(out.AsBytes(2), bytes);
    }
    EXPECT_EQ(kfs_verify(), 1);
}

// A read of the first fields gives what the whole read gives of them and
// leaves the later fields empty, over records of one chunk and chains; a
// record whose later piece is damaged fails it as the whole read does.
TEST_F(RecordFileTest, AReadOfTheFirstFieldsTakesThemAsTheWholeReadDoes) {
    Open();
    int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}, {kKfsTypeI32, 4}, {kKfsTypeBytes, 0}});
    struct Case {
        const char* name;
        size_t text;
    } cases[] = {{"one chunk", 20}, {"a chain", 9000}};
    for (const Case& c : cases) {
        Values in(4);
        const std::vector<uint8_t> bytes(300, 5);
        in.I32(0, 42).Text(1, std::string(c.text, 't')).I32(2, 7).Bytes(3, bytes.data(), 300);
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, in.get(), &address), 1);
        Values whole(4);
        ASSERT_EQ(kfs_read(type, address, whole.get()), 1);
        for (int limit = 0; limit <= 5; ++limit) {
            SCOPED_TRACE(std::string(c.name) + ", fields below " + std::to_string(limit));
            Values part(4);
            part.I32(0, 1).Text(1, "stale").I32(2, 1).Bytes(3, bytes.data(), 3);
            ASSERT_EQ(kfs_read_fields(type, address, part.get(), limit), 1);
            for (int f = 0; f < 4; ++f) {
                const KfsArray* got = part.get()[f];
                const KfsArray* want = whole.get()[f];
                if (f >= limit) {
                    EXPECT_EQ(got->count, 0) << "field " << f;
                    continue;
                }
                ASSERT_EQ(kfs_array_bytes(got), kfs_array_bytes(want)) << "field " << f;
                EXPECT_EQ(std::memcmp(got->data, want->data, static_cast<size_t>(kfs_array_bytes(got))), 0);
            }
        }
    }
    // The last piece's length word of a one-chunk record made to run past
    // its chunk: both reads refuse the record, whatever the limit.
    Values in(4);
    in.I32(0, 1).Text(1, "abc").I32(2, 2).Empty(3);
    uint32_t address;
    ASSERT_EQ(kfs_insert(type, in.get(), &address), 1);
    KfsBlock* block = Block(static_cast<int32_t>(address / static_cast<uint32_t>(g_kfs.data.blockSize)));
    ASSERT_NE(block, nullptr);
    const int32_t slot = static_cast<int32_t>(address % static_cast<uint32_t>(g_kfs.data.blockSize));
    const int32_t offset = KfsGet16(block->bytes + 2 * slot);
    const int32_t length = KfsGetI16(block->bytes + offset);
    // The chunk: its length word, I32 (4), the text's word and bytes ("abc\0"
    // even: 2 + 4), I32 (4), then the bytes' word.
    const int32_t last = offset + 2 + 4 + 6 + 4;
    ASSERT_EQ(last + 2, offset + length);
    KfsPut16(block->bytes + last, 200);
    for (int limit : {1, 3, INT32_MAX}) {
        SCOPED_TRACE("damaged, fields below " + std::to_string(limit));
        g_kfs.data.damagedDat = false;
        Values out(4);
        EXPECT_EQ(kfs_read_fields(type, address, out.get(), limit), 0);
        EXPECT_TRUE(g_kfs.data.damagedDat);
    }
    g_kfs.data.damagedDat = false;
    KfsPut16(block->bytes + last, 2);
}

// A view of a record's fields shows the bytes a read copies out, for a
// record kept in one chunk; every other record is declined with nothing
// reported, and the read then finds what it always found (a chain read
// whole, a deleted record missing, damage reported).
TEST_F(RecordFileTest, AViewOfARecordsFieldsShowsWhatTheReadCopiesOrDeclines) {
    Open();
    int16_t type = DefineType({{kKfsTypeI32, 4}, {kKfsTypeString, 0}, {kKfsTypeI32, 4}, {kKfsTypeBytes, 0}});
    const std::vector<uint8_t> bytes(300, 5);
    auto insert = [&](const std::string& text, int32_t byteCount) {
        Values in(4);
        in.I32(0, 42).Text(1, text).I32(2, -7).Bytes(3, bytes.data(), byteCount);
        uint32_t address = 0;
        EXPECT_EQ(kfs_insert(type, in.get(), &address), 1);
        return address;
    };
    // The chunk of a one-chunk record: offset of its length word.
    auto chunkAt = [&](uint32_t address, KfsBlock*& block) {
        block = Block(static_cast<int32_t>(address / static_cast<uint32_t>(g_kfs.data.blockSize)));
        const int32_t slot = static_cast<int32_t>(address % static_cast<uint32_t>(g_kfs.data.blockSize));
        return block ? static_cast<int32_t>(KfsGet16(block->bytes + 2 * slot)) : -1;
    };
    enum class Change { kNone, kDelete, kTextRunsPast, kShortWord, kBytesLeftOver, kLastPieceMissing };
    struct Case {
        const char* name;
        std::string text;
        int32_t bytes;
        Change change;
        int viewed; // what the view answers
        int read;   // what the read answers afterwards
        bool damaged;
    } cases[] = {
        {"one chunk", "abc", 300, Change::kNone, 1, 1, false},
        {"empty text and bytes", "", 0, Change::kNone, 1, 1, false},
        {"odd text length", "abcd", 1, Change::kNone, 1, 1, false},
        {"a chain", std::string(9000, 't'), 300, Change::kNone, 0, 1, false},
        {"deleted", "abc", 3, Change::kDelete, 0, 0, false},
        {"a piece past its chunk", "abc", 3, Change::kTextRunsPast, 0, 0, true},
        {"a length word below its own size", "abc", 3, Change::kShortWord, 0, 0, true},
        {"bytes left over after the last field", "abc", 300, Change::kBytesLeftOver, 0, 0, true},
        {"a chunk ending before its last field", "abc", 300, Change::kLastPieceMissing, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t address = insert(c.text, c.bytes);
        KfsBlock* block = nullptr;
        const int32_t offset = chunkAt(address, block);
        ASSERT_GE(offset, 0);
        // The text's length word follows the chunk's word and the I32.
        const int32_t textWord = offset + 2 + 4;
        const uint16_t kept = KfsGet16(block->bytes + textWord);
        // Of a one-chunk record: the bytes' length word follows the text's
        // piece and the second I32.
        const bool chunkChanged = c.change == Change::kBytesLeftOver || c.change == Change::kLastPieceMissing;
        const int32_t bytesWord = chunkChanged ? textWord + ((kept + 1) & ~1) + 4 : 0;
        const uint16_t keptBytes = chunkChanged ? KfsGet16(block->bytes + bytesWord) : 0;
        const int16_t keptChunk = KfsGetI16(block->bytes + offset);
        if (c.change == Change::kDelete) {
            ASSERT_EQ(kfs_delete(type, address, nullptr), 1);
        }
        if (c.change == Change::kTextRunsPast)
            KfsPut16(block->bytes + textWord, 3000);
        if (c.change == Change::kShortWord)
            KfsPut16(block->bytes + textWord, 1);
        if (c.change == Change::kBytesLeftOver)
            KfsPut16(block->bytes + bytesWord, static_cast<uint16_t>(keptBytes - 2));
        if (c.change == Change::kLastPieceMissing)
            KfsPut16(block->bytes + offset, static_cast<uint16_t>(keptChunk - ((keptBytes + 1) & ~1)));
        g_kfs.data.damagedDat = false;
        KfsArray views[4] = {};
        EXPECT_EQ(kfs_view_fields(type, address, views, 4), c.viewed);
        EXPECT_FALSE(g_kfs.data.damagedDat) << "a view reports nothing";
        Values read(4);
        EXPECT_EQ(kfs_read(type, address, read.get()), c.read);
        EXPECT_EQ(g_kfs.data.damagedDat, c.damaged);
        if (c.viewed == 1) {
            for (int f = 0; f < 4; ++f) {
                const KfsArray* want = read.get()[f];
                ASSERT_EQ(views[f].count, kfs_array_bytes(want)) << "field " << f;
                EXPECT_EQ(views[f].elementSize, 1);
                EXPECT_EQ(std::memcmp(views[f].data, want->data, static_cast<size_t>(want->count)), 0)
                    << "field " << f;
            }
        }
        if (c.change == Change::kTextRunsPast || c.change == Change::kShortWord)
            KfsPut16(block->bytes + textWord, kept);
        if (chunkChanged) {
            KfsPut16(block->bytes + bytesWord, keptBytes);
            KfsPut16(block->bytes + offset, static_cast<uint16_t>(keptChunk));
        }
        g_kfs.data.damagedDat = false;
    }
    KfsArray tooFew[3] = {};
    EXPECT_EQ(kfs_view_fields(type, insert("abc", 3), tooFew, 3), 0) << "no room for every field";
    EXPECT_EQ(kfs_verify(), 1);
}

TEST_F(RecordFileTest, SlotsGrowAndShrinkBackToTheEmptyBlock) {
    Open();
    int16_t type = DefineType({{kKfsTypeI32, 4}});
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 6; ++i) {
        Values v(1);
        v.I32(0, i);
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
        addresses.push_back(address);
    }
    KfsBlock* block = Block(0);
    EXPECT_EQ(KfsGet16(block->bytes), 10);
    EXPECT_EQ(KfsGet16(block->bytes + 2), 22) << "the first chunk moved up by 10";
    EXPECT_EQ(addresses.back(), 6u);
    for (uint32_t a : addresses)
        ASSERT_EQ(kfs_delete(type, a, nullptr), 1);
    EXPECT_EQ(KfsFillLevel(&g_kfs.data, 0), 22) << "directories never shrink";
    Values v(1);
    EXPECT_EQ(kfs_read(type, addresses[0], v.get()), 0);
}

// A placed chunk takes the lowest free slot of its block, wherever in the
// directory the free ones lie (first or last, beside each other or apart),
// and grows the directory only when none is free.
TEST_F(RecordFileTest, AChunkTakesTheLowestFreeSlotOfItsBlock) {
    struct Case {
        int filled;                    // records placed in block 0 first
        std::vector<uint32_t> freed;   // then deleted, by slot
        std::vector<uint32_t> expected; // the slots the next records take
    };
    const std::vector<Case> cases = {
        {23, {}, {24, 25, 26}},      {25, {}, {26, 27}},          {25, {1}, {1, 26}},
        {25, {4}, {4, 26}},          {25, {5}, {5, 26}},          {25, {14, 7}, {7, 14, 26}},
        {25, {25}, {25, 26}},        {25, {22, 23}, {22, 23, 26}}, {25, {2, 3, 24}, {2, 3, 24, 26}},
        {9, {9, 8, 6}, {6, 8, 9, 10}},  {30, {}, {31}},             {30, {27}, {27, 31}},
        {30, {29, 26}, {26, 29, 31}}, {30, {30, 25}, {25, 30, 31}}, {35, {33, 17}, {17, 33, 36}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n);
        Open(("slots" + std::to_string(n++)).c_str());
        const int16_t type = DefineType({{kKfsTypeI32, 4}});
        for (int i = 0; i < c.filled; ++i) {
            Values v(1);
            v.I32(0, i);
            uint32_t address;
            ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
            ASSERT_EQ(address, static_cast<uint32_t>(i + 1));
        }
        for (uint32_t slot : c.freed)
            ASSERT_EQ(kfs_delete(type, slot, nullptr), 1);
        std::vector<uint32_t> taken;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            Values v(1);
            v.I32(0, 1000 + static_cast<int32_t>(i));
            uint32_t address;
            ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
            taken.push_back(address);
        }
        EXPECT_EQ(taken, c.expected);
        for (size_t i = 0; i < taken.size(); ++i) {
            Values v(1);
            ASSERT_EQ(kfs_read(type, taken[i], v.get()), 1);
            EXPECT_EQ(v.AsI32(0), 1000 + static_cast<int32_t>(i));
        }
        ASSERT_EQ(kfs_close(), 1);
    }
}

// A chunk that no cached block takes goes to the lowest-numbered block of
// the file with room for it, however long ago that block left the cache and
// whether the room was made before or after a walk found none (nor after a
// reopen), else to a new block.
TEST_F(RecordFileTest, AChunkTakesTheLowestBlockWithRoomOutsideTheCache) {
    Open();
    kfs_set_write_through(1); // commits write the changed blocks
    const int16_t type = DefineType({{kKfsTypeString, 0}});
    const std::string text(900, 'x'); // four records to a block
    auto insert = [&](uint32_t& address) {
        Values v(1);
        v.Text(0, text);
        return kfs_insert(type, v.get(), &address);
    };
    auto blockOf = [](uint32_t address) { return static_cast<int32_t>(address / 4096); };
    std::vector<uint32_t> addresses(4 * 60);
    for (uint32_t& a : addresses)
        ASSERT_EQ(insert(a), 1);
    ASSERT_EQ(blockOf(addresses.back()), 59);
    // Writes the changed blocks (the cache keeps changed blocks while it
    // has others to give up), then reads every block from the last down to
    // the first and the high ones again: the low ones leave the cache.
    auto pushOutLowBlocks = [&] {
        ASSERT_EQ(kfs_commit(), 1);
        Values out(1);
        for (int32_t i = static_cast<int32_t>(addresses.size()) - 1; i >= 0; i -= 4)
            ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(i)], out.get()), 1);
        for (int32_t i = 0; i < static_cast<int32_t>(addresses.size()); i += 4) {
            if (blockOf(addresses[static_cast<size_t>(i)]) >= 10) {
                ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(i)], out.get()), 1);
            }
        }
    };
    uint32_t address = 0;
    ASSERT_NO_FATAL_FAILURE(pushOutLowBlocks());
    ASSERT_EQ(insert(address), 1);
    EXPECT_EQ(blockOf(address), 60) << "no block had room: a new one";
    for (int reopen = 0; reopen < 2; ++reopen) {
        SCOPED_TRACE(reopen ? "after a reopen" : "in one session");
        const int32_t freed = reopen ? 3 : 5;
        ASSERT_EQ(kfs_delete(type, addresses[static_cast<size_t>(4 * freed + 1)], nullptr), 1);
        if (reopen) {
            ASSERT_EQ(kfs_close(), 1);
            Open();
            kfs_set_write_through(1);
        }
        ASSERT_NO_FATAL_FAILURE(pushOutLowBlocks());
        ASSERT_EQ(insert(address), 1);
        EXPECT_EQ(blockOf(address), freed);
    }
}

// A chunk takes the oldest cached block with room for it, also where that
// block had none when the chunk before was placed: room made by a delete
// or by a record rewritten shorter, in the oldest block or one behind it.
TEST_F(RecordFileTest, AChunkTakesTheOldestCachedBlockWithRoomMadeSinceTheLastPlacement) {
    struct Case {
        const char* name;
        int32_t block; // where room is made
        bool shrink;   // a record rewritten shorter, else one deleted
    } cases[] = {{"delete in the oldest", 0, false},
                 {"delete behind it", 1, false},
                 {"shorter rewrite in the oldest", 0, true},
                 {"shorter rewrite behind it", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kfs_open(1, Path(std::string("room_") + std::to_string(&c - cases)).c_str()), 1);
        const int16_t type = DefineType({{kKfsTypeString, 0}});
        Values v(1);
        v.Text(0, std::string(900, 'x')); // four records to a block
        std::vector<uint32_t> addresses(13);
        for (uint32_t& a : addresses)
            ASSERT_EQ(kfs_insert(type, v.get(), &a), 1);
        ASSERT_EQ(addresses[12] / 4096, 3u) << "blocks 0 to 2 are full";
        const uint32_t changed = addresses[static_cast<size_t>(4 * c.block + 1)];
        if (c.shrink) {
            Values shorter(1);
            shorter.Text(0, "short");
            ASSERT_EQ(kfs_update(type, changed, shorter.get()), 1);
        } else {
            ASSERT_EQ(kfs_delete(type, changed, nullptr), 1);
        }
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
        EXPECT_EQ(address / 4096, static_cast<uint32_t>(c.block));
        ASSERT_EQ(kfs_close(), 1);
    }
}

// Records of texts of many lengths, inserted and deleted at random, each
// go to the lowest block with room for their chunk, as the fill levels
// before the insert say, whatever the lengths placed before: a chunk
// shorter than the last one may fit a block that one passed, a longer one
// none of those. The blocks all stay cached, in the order they were made.
TEST_F(RecordFileTest, EachChunkTakesTheFirstCachedBlockWithRoomWhateverTheLengthsBefore) {
    struct Case {
        const char* name;
        int32_t shortest, longest; // text lengths
    } cases[] = {{"lengths of every size", 1, 600},
                 {"lengths close together", 40, 80},
                 {"mostly short, some long", 1, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(kfs_open(1, Path(std::string("lengths_") + std::to_string(&c - cases)).c_str()), 1);
        const int16_t type = DefineType({{kKfsTypeString, 0}});
        KfsDataFile* file = &g_kfs.data;
        std::mt19937 random(static_cast<uint32_t>(&c - cases) + 7);
        std::vector<uint32_t> live;
        for (int step = 0; step < 3000; ++step) {
            if (!live.empty() && (random() % 4 == 0 || live.size() >= 200)) {
                const size_t at = random() % live.size();
                ASSERT_EQ(kfs_delete(type, live[at], nullptr), 1);
                live[at] = live.back();
                live.pop_back();
                continue;
            }
            int32_t length = c.shortest + static_cast<int32_t>(random() % (c.longest - c.shortest + 1));
            if (c.longest > 1000 && random() % 8 != 0)
                length = c.shortest + static_cast<int32_t>(random() % 50);
            const int32_t chunk = 2 + kfsrecord::Even(length + 1 + 2); // a last chunk of one text field
            int32_t expected = 0;
            while (expected < KfsBlockCount(file) &&
                   file->blockSize - KfsFillLevel(file, expected) - kKfsBlockReserve < chunk)
                ++expected;
            Values v(1);
            v.Text(0, std::string(static_cast<size_t>(length), 'a' + static_cast<char>(step % 26)));
            uint32_t address;
            ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
            ASSERT_EQ(static_cast<int32_t>(address / 4096), expected) << "step " << step << ", chunk " << chunk;
            ASSERT_LT(KfsBlockCount(file), kKfsDataCacheLimit) << "every block stays cached";
            live.push_back(address);
        }
        ASSERT_EQ(kfs_close(), 1);
    }
}

// The same over a file of hundreds of full blocks, grown in one session
// (and so past several sizes of what placement keeps to find room fast):
// blocks freed anywhere, in any order, are taken lowest first once no
// cached block has room, in the session that freed them and after a
// reopen, and the next chunk goes to a new block.
TEST_F(RecordFileTest, ChunksTakeTheLowestFreedBlocksOfALargeFile) {
    struct Case {
        const char* name;
        std::vector<int32_t> freed; // blocks emptied, in this order
        bool reopen;
    } cases[] = {
        {"high, low and middle blocks in one session", {290, 3, 130, 64, 63}, false},
        {"the same after a reopen", {290, 3, 130, 64, 63}, true},
        {"neighbours from the top down in one session", {257, 256, 255, 1, 0}, false},
    };
    const std::string text(4059, 'f'); // one record fills a block
    constexpr int32_t kBlocks = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (kfs_close()) {
        }
        if (kfs_file_exists(Path("db.idx").c_str())) {
            ASSERT_EQ(kfs_remove_files(Path("db").c_str()), 1);
        }
        Open();
        kfs_set_write_through(1);
        const int16_t type = DefineType({{kKfsTypeString, 0}});
        Values v(1);
        v.Text(0, text);
        std::vector<uint32_t> addresses(kBlocks);
        for (int32_t b = 0; b < kBlocks; ++b) {
            ASSERT_EQ(kfs_insert(type, v.get(), &addresses[static_cast<size_t>(b)]), 1);
            ASSERT_EQ(addresses[static_cast<size_t>(b)] / 4096, static_cast<uint32_t>(b));
        }
        for (int32_t b : c.freed)
            ASSERT_EQ(kfs_delete(type, addresses[static_cast<size_t>(b)], nullptr), 1);
        ASSERT_EQ(kfs_commit(), 1);
        if (c.reopen) {
            ASSERT_EQ(kfs_close(), 1);
            Open();
            kfs_set_write_through(1);
        } else {
            // Reads of other blocks push the freed ones out of the cache.
            Values out(1);
            for (int32_t b = kBlocks - 1; b >= kBlocks - 120; --b) {
                if (std::find(c.freed.begin(), c.freed.end(), b) == c.freed.end()) {
                    ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(b)], out.get()), 1);
                }
            }
        }
        std::vector<int32_t> expected = c.freed;
        std::sort(expected.begin(), expected.end());
        expected.push_back(kBlocks);
        for (int32_t b : expected) {
            uint32_t address = 0;
            ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
            EXPECT_EQ(static_cast<int32_t>(address / 4096), b);
        }
        EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
    }
}

// Room made in more blocks than placement notes between two placements
// (records shrunk in place in 300 blocks) is found all the same: the next
// chunk no cached block takes goes to block 0.
TEST_F(RecordFileTest, RoomMadeInManyBlocksAtOnceIsFoundFromTheLowest) {
    Open();
    kfs_set_write_through(1);
    const int16_t type = DefineType({{kKfsTypeString, 0}});
    constexpr int32_t kBlocks = 400;
    Values full(1);
    full.Text(0, std::string(4059, 'f')); // one record fills a block
    std::vector<uint32_t> addresses(kBlocks);
    for (uint32_t& a : addresses)
        ASSERT_EQ(kfs_insert(type, full.get(), &a), 1);
    Values shorter(1);
    shorter.Text(0, std::string(2000, 's'));
    for (int32_t b = 299; b >= 0; --b)
        ASSERT_EQ(kfs_update(type, addresses[static_cast<size_t>(b)], shorter.get()), 1);
    ASSERT_EQ(kfs_commit(), 1);
    // The cache then holds only full blocks.
    Values out(1);
    for (int32_t b = kBlocks - 60; b < kBlocks; ++b)
        ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(b)], out.get()), 1);
    Values small(1);
    small.Text(0, std::string(1000, 'm'));
    for (int32_t expected : {0, 1, 2}) {
        uint32_t address = 0;
        ASSERT_EQ(kfs_insert(type, small.get(), &address), 1);
        EXPECT_EQ(static_cast<int32_t>(address / 4096), expected);
        // The block just taken stays cached with room for one more: read
        // full blocks again so that the next chunk looks past the cache.
        for (int32_t b = kBlocks - 60; b < kBlocks; ++b)
            ASSERT_EQ(kfs_read(type, addresses[static_cast<size_t>(b)], out.get()), 1);
        ASSERT_EQ(kfs_update(type, address, shorter.get()), 1); // fills the block up
    }
    EXPECT_EQ(kfs_verify(), 1) << kfs_verify_finding();
}

TEST_F(RecordFileTest, GrowingARecordKeepsItsAddress) {
    Open();
    int16_t type = DefineType({{kKfsTypeString, 0}});
    std::vector<uint32_t> addresses;
    for (int i = 0; i < 40; ++i) {
        Values v(1);
        v.Text(0, std::string(90, static_cast<char>('a' + i % 26)));
        uint32_t address;
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
        addresses.push_back(address);
    }
    Values big(1);
    big.Text(0, std::string(3000, 'Z'));
    ASSERT_EQ(kfs_update(type, addresses[3], big.get()), 1);
    Values out(1);
    ASSERT_EQ(kfs_read(type, addresses[3], out.get()), 1);
    EXPECT_EQ(out.AsText(0), big.AsText(0));
    ASSERT_EQ(kfs_read(type, addresses[4], out.get()), 1);
    EXPECT_EQ(out.AsText(0), std::string(90, 'e') + '\0');
    EXPECT_EQ(kfs_verify(), 1);
}

TEST_F(RecordFileTest, RewriteWithoutRoomForItsFirstChunkChangesNothing) {
    Open();
    int16_t type = DefineType({{kKfsTypeString, 0}});
    Values empty(1);
    uint32_t address;
    ASSERT_EQ(kfs_insert(type, empty.get(), &address), 1);
    ASSERT_EQ(kfs_close(), 1);
    PatchBytes(Path("db.inf"), 16, {0x00, 0x10}); // block 0 claims to be full
    Open();
    Values big(1);
    big.Text(0, std::string(100, 'x'));
    EXPECT_EQ(kfs_update(type, address, big.get()), 0);
    Values out(1);
    ASSERT_EQ(kfs_read(type, address, out.get()), 1);
    EXPECT_EQ(kfs_array_bytes(out.get()[0]), 0);
}

TEST_F(RecordFileTest, UntrustedInfFilesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> inf;
    } cases[] = {
        {"version 3", {0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0}},
        {"block size over 8192", {0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0x02, 0x20, 0, 0, 0, 0, 0, 0}},
        {"fewer fill entries than blocks", {0xFF, 0xFF, 2, 0, 3, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 12, 0}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = Path("bad");
        WriteBytes(base + ".inf", c.inf);
        EXPECT_EQ(kfs_open(1, base.c_str()), 0);
        kfs_remove_files(base.c_str());
    }
}

// The fill table of many blocks (past any width its check takes at once,
// with a remainder) reads back level for level after a reopen, and one
// level past the block size anywhere in it refuses the set, naming .inf.
TEST_F(RecordFileTest, TheFillTableReadsBackLevelForLevelAndALevelPastItsBlockAnywhereIsRefused) {
    Open("levels");
    const int16_t type = DefineType({{kKfsTypeString, 0}});
    Values v(1);
    for (int32_t i = 0; i < 360; ++i) {
        uint32_t address;
        v.Text(0, std::string(static_cast<size_t>(100 + i * 397 % 1900), static_cast<char>('a' + i % 26)));
        ASSERT_EQ(kfs_insert(type, v.get(), &address), 1);
    }
    const int32_t blocks = KfsBlockCount(&g_kfs.data);
    ASSERT_GT(blocks, 70);
    std::vector<uint16_t> levels;
    for (int32_t b = 0; b < blocks; ++b)
        levels.push_back(KfsFillLevel(&g_kfs.data, b));
    ASSERT_NE(std::count(levels.begin(), levels.end(), levels[0]), blocks) << "the levels differ";
    ASSERT_EQ(kfs_close(), 1);
    const std::string inf = Path("levels.inf");
    const std::vector<uint8_t> sound = ReadBytes(inf);
    ASSERT_EQ(sound.size(), 16 + 2 * static_cast<size_t>(blocks));

    Open("levels");
    ASSERT_EQ(KfsBlockCount(&g_kfs.data), blocks);
    for (int32_t b = 0; b < blocks; ++b)
        ASSERT_EQ(KfsFillLevel(&g_kfs.data, b), levels[static_cast<size_t>(b)]) << "block " << b;
    ASSERT_EQ(kfs_close(), 1);

    struct Case {
        int32_t block;
        uint16_t level;
    } cases[] = {{0, 4097}, {17, 4097}, {blocks / 2, 0xFFFF}, {blocks - 2, 4100}, {blocks - 1, 4097}};
    for (const Case& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + " at " + std::to_string(c.level));
        std::vector<uint8_t> bad = sound;
        KfsPut16(&bad[16 + 2 * static_cast<size_t>(c.block)], c.level);
        WriteBytes(inf, bad);
        EXPECT_EQ(kfs_open(0, Path("levels").c_str()), 0);
        EXPECT_EQ(std::string(kfs_damaged_path()), inf);
    }
    // A level of the whole block is no damage.
    std::vector<uint8_t> full = sound;
    KfsPut16(&full[16 + 2 * static_cast<size_t>(blocks - 1)], 4096);
    WriteBytes(inf, full);
    Open("levels");
    EXPECT_EQ(KfsFillLevel(&g_kfs.data, blocks - 1), 4096);
    ASSERT_EQ(kfs_close(), 1);
}

// Sets open one after another and side by side take the block buffers a
// closed set gave back: each keeps its own blocks through reads, changes
// and evictions, and every set reads back whole after a reopen.
TEST_F(RecordFileTest, BlockBuffersOfAClosedSetServeTheSetsOpenedAfterItWhole) {
    auto text = [](char set, int32_t i) {
        return std::string(static_cast<size_t>(200 + i * 131 % 1500), set) + std::to_string(i);
    };
    constexpr int32_t kRecords = 320; // more blocks than a cache holds
    auto fill = [&](const char* base, char set, std::vector<uint32_t>& addresses) {
        ASSERT_EQ(kfs_open(1, Path(base).c_str()), 1);
        kfs_set_write_through(1);
        const int16_t type = DefineType({{kKfsTypeString, 0}});
        ASSERT_EQ(type, 1);
        Values v(1);
        for (int32_t i = 0; i < kRecords; ++i) {
            uint32_t address;
            ASSERT_EQ(kfs_insert(type, v.Text(0, text(set, i)).get(), &address), 1);
            addresses.push_back(address);
        }
        ASSERT_GT(KfsBlockCount(&g_kfs.data), kKfsDataCacheLimit);
    };
    auto check = [&](const char* base, char set, const std::vector<uint32_t>& addresses, int32_t from) {
        ASSERT_EQ(kfs_open(0, Path(base).c_str()), 1);
        Values v(1);
        for (int32_t i = from; i < kRecords; i += 3) {
            ASSERT_EQ(kfs_read(1, addresses[static_cast<size_t>(i)], v.get()), 1) << base << " " << i;
            ASSERT_EQ(v.AsText(0), text(set, i) + std::string(1, '\0')) << base << " " << i;
        }
    };
    std::vector<uint32_t> a, b, c;
    ASSERT_NO_FATAL_FAILURE(fill("a", 'a', a));
    ASSERT_EQ(kfs_close(), 1); // a cache of changed and read blocks given back
    ASSERT_NO_FATAL_FAILURE(fill("b", 'b', b));
    ASSERT_NO_FATAL_FAILURE(fill("c", 'c', c));
    // Both open: reads and rewrites go back and forth between them.
    for (int32_t round = 0; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(check("b", 'b', b, round));
        ASSERT_NO_FATAL_FAILURE(check("c", 'c', c, round));
        ASSERT_EQ(kfs_open(0, Path(round % 2 ? "b" : "c").c_str()), 1);
        const char set = round % 2 ? 'b' : 'c';
        std::vector<uint32_t>& addresses = round % 2 ? b : c;
        Values v(1);
        for (int32_t i = round; i < kRecords; i += 7)
            ASSERT_EQ(kfs_update(1, addresses[static_cast<size_t>(i)], v.Text(0, text(set, i)).get()), 1);
        ASSERT_EQ(kfs_commit(), 1);
    }
    ASSERT_EQ(kfs_open(0, Path("b").c_str()), 1);
    ASSERT_EQ(kfs_close(), 1);
    ASSERT_EQ(kfs_open(0, Path("c").c_str()), 1);
    ASSERT_EQ(kfs_close(), 1);
    for (const auto& [base, set, addresses] :
         {std::tuple{"a", 'a', &a}, std::tuple{"b", 'b', &b}, std::tuple{"c", 'c', &c}}) {
        ASSERT_NO_FATAL_FAILURE(check(base, set, *addresses, 0));
        EXPECT_EQ(kfs_verify(), 1) << base << ": " << kfs_verify_finding();
        ASSERT_EQ(kfs_close(), 1);
    }
}

TEST_F(RecordFileTest, OldInfLayoutIsConverted) {
    // An old-layout set: block size 1024, one block holding one record of
    // one i32 field in slot 1, and a 3-slot directory.
    std::vector<uint8_t> dat(1024, 0);
    dat[0] = 3;
    KfsPut16(&dat[2], 8);
    KfsPut16(&dat[4], 0xFFFF);
    KfsPut16(&dat[6], 0xFFFF);
    KfsPut16(&dat[8], 6); // last chunk of 6 bytes
    KfsPut32(&dat[10], 77);
    WriteBytes(Path("old.dat"), dat);
    WriteBytes(Path("old.inf"), {1, 0, 14, 0});
    ASSERT_EQ(kfs_open(1, Path("old").c_str()), 1);
    EXPECT_EQ(kfs_was_converted(), 1);
    EXPECT_EQ(g_kfs.data.blockSize, 1024);
    int16_t type = DefineType({{kKfsTypeI32, 4}});
    Values out(1);
    ASSERT_EQ(kfs_read(type, 1, out.get()), 1) << "slot 1 moved with the grown directory";
    EXPECT_EQ(out.AsI32(0), 77);
    std::vector<uint8_t> inf = ReadBytes(Path("old.inf"));
    std::vector<uint8_t> expected = {0xFF, 0xFF, 2, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 18, 0};
    EXPECT_EQ(inf, expected);
    EXPECT_EQ(kfs_verify(), 1);
}

TEST_F(RecordFileTest, AConversionIsDoneOnlyWhereTheWholeDataFileFitsTheOldLayout) {
    // One 1024-byte block: slot 1 a record of one i32 field, slot 2 odd
    // (freed by the conversion), slot 3 free.
    std::vector<uint8_t> dat(1024, 0);
    dat[0] = 3;
    KfsPut16(&dat[2], 8);
    KfsPut16(&dat[4], 15);
    KfsPut16(&dat[6], 0xFFFF);
    KfsPut16(&dat[8], 6);
    KfsPut32(&dat[10], 77);
    const std::vector<uint8_t> oldInf = {1, 0, 14, 0};
    const std::vector<uint8_t> currentInf = {0xFF, 0xFF, 2, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 14, 0};
    std::vector<uint8_t> bigBlocks = currentInf;
    bigBlocks[9] = 0x10; // 4096-byte blocks: a current set, whose odd slot is damage
    std::vector<uint8_t> bigDat = dat;
    bigDat.resize(4096);
    std::vector<uint8_t> directoryPastFill = dat;
    directoryPastFill[0] = 9; // 9 slots end behind the fill level 14
    struct Case {
        const char* name;
        std::vector<uint8_t> inf, dat;
        bool converted;
    } cases[] = {
        {"old .inf", oldInf, dat, true},
        {"current .inf of 1024-byte blocks: a conversion cut short", currentInf, dat, true},
        {"current .inf of 4096-byte blocks", bigBlocks, bigDat, false},
        {"old .inf, a directory past the fill level", oldInf, directoryPastFill, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = Path("set");
        kfs_remove_files(base.c_str());
        WriteBytes(base + ".dat", c.dat);
        WriteBytes(base + ".inf", c.inf);
        if (!c.converted) {
            EXPECT_EQ(kfs_open(1, base.c_str()), 0);
            EXPECT_EQ(kfs_damaged_path(), base + ".dat");
            EXPECT_EQ(ReadBytes(base + ".dat"), c.dat);
            EXPECT_EQ(ReadBytes(base + ".inf"), c.inf);
            continue;
        }
        ASSERT_EQ(kfs_open(1, base.c_str()), 1);
        EXPECT_EQ(kfs_was_converted(), 1);
        int16_t type = DefineType({{kKfsTypeI32, 4}});
        Values out(1);
        ASSERT_EQ(kfs_read(type, 1, out.get()), 1);
        EXPECT_EQ(out.AsI32(0), 77);
        EXPECT_EQ(kfs_verify(), 1);
        EXPECT_EQ(kfs_close(), 1);
    }
}

} // namespace
