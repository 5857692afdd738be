#include "core/block_pool.h"

#include "core/block_pool_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(BlockPoolTest, BlocksPerChunkAreBoundedBy32000Bytes) {
    struct Case {
        uint32_t blockSize;
        int32_t asked;
        int32_t expected;
    };
    const Case cases[] = {{16, 20000, 2000}, {36, 20000, 888}, {36, 0, 888}, {32, 100, 100}, {8, 4000, 4000}};
    for (const Case& c : cases) {
        XiBlockPool pool(c.blockSize, c.asked);
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.expected) << c.blockSize << " x " << c.asked;
        EXPECT_EQ(pool.GetChunkCount(), 1);
    }
}

TEST(BlockPoolTest, OverflowPutsANewChunkAtTheHeadAndTrimDropsTheIdleOldOne) {
    XiBlockPool pool(32, 4);
    std::vector<void*> old;
    for (int i = 0; i < 4; ++i)
        old.push_back(pool.Alloc(32));
    void* extra = pool.Alloc(32);
    EXPECT_EQ(pool.GetChunkCount(), 2);
    EXPECT_EQ(pool.ChunkIndexOf(extra), 0);
    for (void* b : old)
        EXPECT_EQ(pool.ChunkIndexOf(b), 1);
    for (void* b : old)
        pool.Free(b);
    pool.Trim();
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_EQ(pool.ChunkIndexOf(extra), 0);
    pool.Free(extra);
    pool.Trim(); // the last chunk stays, idle or not
    EXPECT_EQ(pool.GetChunkCount(), 1);
    EXPECT_NE(pool.Alloc(32), nullptr);
}

TEST(BlockPoolTest, LastFreedIsFirstReusedAndAnEarlierChunkBecomesCurrent) {
    XiBlockPool pool(16, 3);
    void* a = pool.Alloc(16);
    void* b = pool.Alloc(16);
    void* c = pool.Alloc(16);
    void* d = pool.Alloc(16); // second chunk, now the head and current
    EXPECT_EQ(pool.ChunkIndexOf(d), 0);
    pool.Free(b);
    pool.Free(a);
    // The older chunk lies after the current one; freeing into it does not
    // make it current, so the next block comes from the head chunk.
    void* e = pool.Alloc(16);
    EXPECT_EQ(pool.ChunkIndexOf(e), 0);
    void* f = pool.Alloc(16);
    void* g = pool.Alloc(16); // head chunk now full: the older one serves, last freed first
    EXPECT_EQ(pool.ChunkIndexOf(f), 0);
    EXPECT_EQ(g, a);
    EXPECT_EQ(pool.Alloc(16), b);
    // Freeing into the head chunk (before the current one) makes it current.
    pool.Free(d);
    EXPECT_EQ(pool.Alloc(16), d);
    for (void* p : {c, e, f, g, b, d})
        pool.Free(p);
}

// Once every block of a chunk is back, whatever the order of the frees, the
// chunk hands its blocks out again in address order (a run of new objects
// then lies side by side rather than scattered in the order they were
// freed); while one block is still out, the last freed comes first.
TEST(BlockPoolTest, AWhollyFreedChunkHandsOutItsBlocksInAddressOrderAgain) {
    struct Case {
        const char* name;
        std::vector<int> freeOrder;
    };
    const Case cases[] = {
        {"ascending", {0, 1, 2, 3, 4}}, {"descending", {4, 3, 2, 1, 0}}, {"shuffled", {3, 0, 4, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiBlockPool pool(32, 8);
        std::vector<char*> blocks;
        for (int i = 0; i < 5; ++i)
            blocks.push_back(static_cast<char*>(pool.Alloc(32)));
        for (int i : c.freeOrder)
            pool.Free(blocks[static_cast<size_t>(i)]);
        std::vector<char*> again;
        for (int i = 0; i < 5; ++i)
            again.push_back(static_cast<char*>(pool.Alloc(32)));
        EXPECT_EQ(again, blocks);
        // One block kept out: the frees chain, the last freed comes back first.
        pool.Free(again[1]);
        pool.Free(again[3]);
        EXPECT_EQ(pool.Alloc(32), again[3]);
        EXPECT_EQ(pool.Alloc(32), again[1]);
        for (char* b : again)
            pool.Free(b);
        EXPECT_EQ(pool.GetChunkCount(), 1);
    }
}

// A run of blocks given back to an older chunk that was full (as a tree
// released in the order it was built gives them) makes that chunk one with
// room again: once the current chunk fills, the blocks come from it, not
// from a new chunk.
TEST(BlockPoolTest, ARunFreedIntoAnOlderFullChunkIsHandedOutAgain) {
    XiBlockPool pool(16, 4);
    std::vector<void*> blocks;
    for (int i = 0; i < 13; ++i)
        blocks.push_back(pool.Alloc(16));
    ASSERT_EQ(pool.GetChunkCount(), 4);
    ASSERT_EQ(pool.ChunkIndexOf(blocks[0]), 3); // the oldest chunk, full
    for (int i = 0; i < 3; ++i)
        pool.Free(blocks[i]);
    std::vector<void*> again;
    for (int i = 0; i < 6; ++i)
        again.push_back(pool.Alloc(16));
    EXPECT_EQ(pool.GetChunkCount(), 4);
    int fromOldest = 0;
    for (void* b : again)
        fromOldest += pool.ChunkIndexOf(b) == 3 ? 1 : 0;
    EXPECT_EQ(fromOldest, 3);
    // The oldest chunk is full again and still the one found last: a block
    // given back to it while a newer chunk is current makes it one with
    // room again as well.
    again.push_back(pool.Alloc(16));
    ASSERT_EQ(pool.GetChunkCount(), 5);
    void* inOldest = nullptr;
    for (void* b : again)
        if (pool.ChunkIndexOf(b) == 4)
            inOldest = b;
    ASSERT_NE(inOldest, nullptr);
    pool.Free(inOldest);
    again.erase(std::find(again.begin(), again.end(), inOldest));
    for (int i = 0; i < 4; ++i)
        again.push_back(pool.Alloc(16));
    EXPECT_EQ(pool.GetChunkCount(), 5);
    for (size_t i = 3; i < blocks.size(); ++i)
        pool.Free(blocks[i]);
    for (void* b : again)
        pool.Free(b);
}

TEST(BlockPoolTest, DistinctBlocksDoNotOverlap) {
    XiBlockPool pool(24, 50);
    std::vector<char*> blocks;
    for (int i = 0; i < 120; ++i) {
        char* p = static_cast<char*>(pool.Alloc(24));
        for (int k = 0; k < 24; ++k)
            p[k] = static_cast<char>(i);
        blocks.push_back(p);
    }
    for (int i = 0; i < 120; ++i)
        for (int k = 0; k < 24; ++k)
            ASSERT_EQ(blocks[i][k], static_cast<char>(i));
    for (char* p : blocks)
        pool.Free(p);
}

// Chunks of pools of odd sizes are cut one after another from shared
// memory, and trimmed chunks serve later ones: no block of one pool may
// share a byte with a block of another, before or after a trim and the
// deletion of a whole pool.
TEST(BlockPoolTest, BlocksOfPoolsOfOddSizesStayWholeAcrossTrimsAndPoolDeletion) {
    struct Filled {
        XiBlockPool* pool;
        unsigned char* block;
        unsigned char mark;
    };
    const uint32_t sizes[] = {13, 24, 40, 72, 250, 3001};
    std::vector<XiBlockPool*> pools;
    for (uint32_t size : sizes)
        pools.push_back(new XiBlockPool(size, 7));
    std::vector<Filled> live;
    unsigned char mark = 0;
    auto fill = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (XiBlockPool* pool : pools) {
                auto* block = static_cast<unsigned char*>(pool->Alloc(pool->GetBlockSize()));
                std::memset(block, ++mark, pool->GetBlockSize());
                live.push_back({pool, block, mark});
            }
        }
    };
    auto check = [&](const char* when) {
        for (const Filled& f : live)
            for (uint32_t k = 0; k < f.pool->GetBlockSize(); ++k)
                ASSERT_EQ(f.block[k], f.mark)
                    << when << ": a block of " << f.pool->GetBlockSize() << " bytes";
    };
    fill(40);
    check("filled");
    // Every other block back, then the wholly idle chunks trimmed.
    std::vector<Filled> kept;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % 2 == 0 || i >= live.size() / 2)
            kept.push_back(live[i]);
        else
            live[i].pool->Free(live[i].block);
    }
    live.swap(kept);
    for (XiBlockPool* pool : pools)
        pool->Trim();
    fill(40);
    check("refilled after a trim");
    // A deleted pool's chunks serve the pools that remain.
    XiBlockPool* gone = pools[2];
    std::vector<Filled> others;
    for (const Filled& f : live) {
        if (f.pool == gone)
            gone->Free(f.block);
        else
            others.push_back(f);
    }
    live.swap(others);
    pools.erase(pools.begin() + 2);
    delete gone;
    pools.push_back(new XiBlockPool(40, 7));
    fill(40);
    check("refilled after a pool was deleted");
    for (const Filled& f : live)
        f.pool->Free(f.block);
    for (XiBlockPool* pool : pools)
        delete pool;
}

TEST(BlockPoolTest, ManyChunksFreedInAnyOrderAllGoBackAndTrimToOne) {
    XiBlockPool pool(16, 8);
    std::vector<void*> blocks;
    for (int i = 0; i < 8 * 50; ++i)
        blocks.push_back(pool.Alloc(16));
    EXPECT_EQ(pool.GetChunkCount(), 50);
    // A fixed shuffle: frees land in chunks all over the list.
    for (size_t i = blocks.size() - 1; i > 0; --i)
        std::swap(blocks[i], blocks[(i * 7919) % (i + 1)]);
    for (void* b : blocks) {
        ASSERT_GE(pool.ChunkIndexOf(b), 0);
        pool.Free(b);
    }
    pool.Trim();
    EXPECT_EQ(pool.GetChunkCount(), 1);
    std::vector<void*> again;
    for (int i = 0; i < 8; ++i)
        again.push_back(pool.Alloc(16));
    EXPECT_EQ(pool.GetChunkCount(), 1); // the kept chunk serves all eight again
    for (void* b : again)
        pool.Free(b);
}

// Chunks up to 32 KiB are found by masking a block's address, larger ones by
// a search: both find every block, whatever the order of the frees.
TEST(BlockPoolTest, FreedBlocksFindTheirChunkForSmallFullAndOversizedChunks) {
    struct Case {
        uint32_t blockSize;
        int32_t perChunk;
    };
    const Case cases[] = {{16, 3}, {40, 0}, {16000, 2}, {32000, 1}, {40000, 1}};
    for (const Case& c : cases) {
        XiBlockPool pool(c.blockSize, c.perChunk);
        const int32_t count = pool.GetBlocksPerChunk() * 12;
        std::vector<char*> blocks;
        for (int32_t i = 0; i < count; ++i) {
            char* p = static_cast<char*>(pool.Alloc(c.blockSize));
            p[0] = 'a';
            p[c.blockSize - 1] = 'z';
            blocks.push_back(p);
        }
        EXPECT_EQ(pool.GetChunkCount(), 12) << c.blockSize;
        for (size_t i = blocks.size() - 1; i > 0; --i)
            std::swap(blocks[i], blocks[(i * 7919) % (i + 1)]);
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_GE(pool.ChunkIndexOf(blocks[i]), 0) << c.blockSize;
            pool.Free(blocks[i]);
            // Reuse half of the freed blocks at once: each must come back whole.
            if (i % 2 == 0) {
                char* again = static_cast<char*>(pool.Alloc(c.blockSize));
                ASSERT_GE(pool.ChunkIndexOf(again), 0);
                pool.Free(again);
            }
        }
        pool.Trim();
        EXPECT_EQ(pool.GetChunkCount(), 1) << c.blockSize;
    }
}

TEST(BlockPoolTest, FreesAfterTrimDroppedTheChunkLastFreedIntoStillFindTheirChunks) {
    XiBlockPool pool(16, 4);
    std::vector<void*> oldest, rest;
    for (int i = 0; i < 4; ++i)
        oldest.push_back(pool.Alloc(16));
    for (int i = 0; i < 4 * 5; ++i)
        rest.push_back(pool.Alloc(16));
    // The oldest chunk is emptied by frees that must search for it, then trimmed away.
    for (void* b : oldest)
        pool.Free(b);
    pool.Trim();
    EXPECT_EQ(pool.ChunkIndexOf(oldest[0]), -1);
    // New chunks may take the old one's address; every block still goes home.
    std::vector<void*> fresh;
    for (int i = 0; i < 4 * 3; ++i)
        fresh.push_back(pool.Alloc(16));
    for (std::vector<void*>* list : {&rest, &fresh}) {
        for (void* b : *list) {
            ASSERT_GE(pool.ChunkIndexOf(b), 0);
            pool.Free(b);
        }
    }
    pool.Trim();
    EXPECT_EQ(pool.GetChunkCount(), 1);
}

// A tree released in the order it was built gives its blocks back chunk
// after chunk in creation order, and a free that leaves one chunk looks
// first at the chunk made after it. Such runs must still find each block's
// own chunk: across a chunk trimmed away between two others, with another
// pool's chunks lying between a pool's own, and for a block of the other
// pool that the next chunk does not hold.
TEST(BlockPoolTest, BlocksFreedInTheOrderTheyWereMadeGoBackChunkByChunk) {
    constexpr int32_t kPerChunk = 10;
    constexpr int32_t kChunks = 12;
    constexpr int32_t kTrimmed = 5; // the chunk emptied and trimmed before the run
    XiBlockPool pool(24, kPerChunk);
    XiBlockPool other(24, kPerChunk);
    std::vector<char*> blocks;
    std::vector<void*> others;
    for (int32_t c = 0; c < kChunks; ++c) {
        for (int32_t i = 0; i < kPerChunk; ++i) {
            blocks.push_back(static_cast<char*>(pool.Alloc(24)));
            others.push_back(other.Alloc(24));
        }
    }
    ASSERT_EQ(pool.GetChunkCount(), kChunks);
    for (int32_t i = 0; i < kPerChunk; ++i)
        pool.Free(blocks[kTrimmed * kPerChunk + i]);
    pool.Trim();
    ASSERT_EQ(pool.GetChunkCount(), kChunks - 1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i / kPerChunk == kTrimmed)
            continue;
        SCOPED_TRACE(i);
        EXPECT_TRUE(pool.Owns(blocks[i]));
        EXPECT_FALSE(pool.Owns(others[i]));
        pool.Free(blocks[i]);
    }
    pool.Trim();
    EXPECT_EQ(pool.GetChunkCount(), 1);
    // Every chunk took its own blocks back: what the pool hands out again
    // is whole and distinct.
    std::vector<char*> again;
    for (int32_t i = 0; i < kPerChunk * 3; ++i) {
        char* b = static_cast<char*>(pool.Alloc(24));
        ASSERT_TRUE(pool.Owns(b));
        std::memset(b, 0x5a, 24);
        again.push_back(b);
    }
    std::vector<char*> sorted = again;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i] - sorted[i - 1], 24);
    for (char* b : again)
        pool.Free(b);
    for (void* b : others)
        other.Free(b);
}

// A pooled class whose pool slot the tests can watch.
struct Pooled {
    XI_POOLED(Pooled, 10)
public:
    int64_t payload[4] = {1, 2, 3, 4};
};

struct Crossing {
    XI_POOLED(Crossing, 8)
public:
    int64_t value[3] = {7, 8, 9};
};

// The pools are this thread's (it uses one first); another thread's objects
// come from the heap, and what it frees reaches the owner's pool later.
TEST(BlockPoolTest, AnotherThreadsObjectsComeFromTheHeapAndItsFreesReachTheOwnersPool) {
    std::vector<Crossing*> mine;
    for (int i = 0; i < 20; ++i)
        mine.push_back(new Crossing);
    XiBlockPool* pool = Crossing::PoolSlot();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->GetChunkCount(), 3);
    std::vector<Crossing*> theirs;
    std::thread other([&] {
        for (int i = 0; i < 20; ++i)
            theirs.push_back(new Crossing);
        for (Crossing* c : mine)
            delete c; // the owner's blocks, given back from here
        for (int i = 0; i < 10; ++i)
            delete theirs[i];
    });
    other.join();
    for (int i = 10; i < 20; ++i) {
        EXPECT_FALSE(pool->Owns(theirs[i]));
        EXPECT_EQ(theirs[i]->value[2], 9);
    }
    pool->Trim();
    EXPECT_EQ(pool->GetChunkCount(), 3) << "the owner has not taken its blocks back yet";
    delete new Crossing; // the owner's next use takes them back
    pool->Trim();
    EXPECT_EQ(pool->GetChunkCount(), 1);
    for (int i = 10; i < 20; ++i)
        delete theirs[i]; // heap blocks freed by the owner go back to the heap
    EXPECT_EQ(pool->GetChunkCount(), 1);
}

// Both threads make and free objects at once, and hand some to each other:
// no block is given out twice (each object keeps its own values).
TEST(BlockPoolTest, ObjectsMadeAndFreedOnTwoThreadsAtOnceStayWhole) {
    constexpr int kRounds = 20000;
    std::atomic<Crossing*> handed{nullptr};
    std::atomic<bool> bad{false};
    auto work = [&](int64_t mark) {
        std::vector<Crossing*> held;
        for (int i = 0; i < kRounds; ++i) {
            auto* c = new Crossing;
            c->value[0] = mark;
            c->value[1] = i;
            held.push_back(c);
            if (i % 7 == 0) {
                // Pass one to the other side, free what it passed here.
                Crossing* given = held.back();
                held.pop_back();
                if (Crossing* taken = handed.exchange(given))
                    delete taken;
            }
            if (held.size() > 64) {
                for (Crossing* h : held) {
                    if (h->value[0] != mark || h->value[2] != 9)
                        bad = true;
                    delete h;
                }
                held.clear();
            }
        }
        for (Crossing* h : held)
            delete h;
    };
    std::thread other(work, 2);
    work(1);
    other.join();
    delete handed.exchange(nullptr);
    delete new Crossing;
    EXPECT_FALSE(bad.load());
}

void ReleaseAllSteps() {
    Pooled* kept = new Pooled;
    ASSERT_NE(Pooled::PoolSlot(), nullptr);
    XiBlockPool* idle = nullptr;
    {
        // A pool owned by this test, idle at release time.
        idle = new XiBlockPool(16, 10);
        idle->SetOwner(&idle);
    }
    XiBlockPool::ReleaseAll();
    EXPECT_TRUE(XiBlockPool::InReleaseMode());
    EXPECT_EQ(idle, nullptr);
    EXPECT_NE(Pooled::PoolSlot(), nullptr); // still has a block in use
    delete kept;
    EXPECT_EQ(Pooled::PoolSlot(), nullptr); // deleted with its last block
    // The class does not go on using the deleted pool: it gets a fresh one.
    Pooled* again = new Pooled;
    EXPECT_EQ(again->payload[3], 4);
    EXPECT_NE(Pooled::PoolSlot(), nullptr);
    delete again;
}

// Release mode lasts to the end of the process (it is the last step before
// exit): the steps run in a child process, so that the tests after this one
// keep pools that free as usual.
TEST(BlockPoolTest, ReleaseAllDeletesIdlePoolsAndLaterTheBusyOnesAtTheirLastFree) {
    EXPECT_EXIT(
        {
            ReleaseAllSteps();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// The whole pages inside [begin, begin + bytes), and how many of them are
// present in memory.
struct Pages {
    size_t whole = 0;
    size_t present = 0;
};
Pages ResidentPages(const void* begin, size_t bytes) {
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    Pages pages;
    if (last <= first)
        return pages;
    pages.whole = (last - first) / page;
    std::vector<unsigned char> present(pages.whole);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), last - first, present.data()), 0);
    pages.present = static_cast<size_t>(
        std::count_if(present.begin(), present.end(), [](unsigned char p) { return p & 1; }));
    return pages;
}

// Blocks of one chunk each: the first block of every chunk of a pool of
// kChunkBlocks per chunk, allocated one after the other, and all the blocks.
constexpr uint32_t kBigBlock = 2992; // a size no other test uses: its spare chunks are its own
constexpr int32_t kChunkBlocks = 10;
struct FilledChunks {
    std::vector<void*> blocks;
    std::vector<char*> chunkStarts;
};
FilledChunks FillChunks(XiBlockPool& pool, int32_t chunks) {
    FilledChunks f;
    for (int32_t i = 0; i < chunks * kChunkBlocks; ++i) {
        void* b = pool.Alloc(kBigBlock);
        std::memset(b, 0x5a, kBigBlock);
        f.blocks.push_back(b);
    }
    for (int32_t c = 0; c < chunks; ++c)
        f.chunkStarts.push_back(static_cast<char*>(*std::min_element(
            f.blocks.begin() + c * kChunkBlocks, f.blocks.begin() + (c + 1) * kChunkBlocks)));
    return f;
}

// A trim after a scan, and the next scan of the same size: the chunks the
// trim dropped serve again with their pages still present, instead of
// having them zeroed and faulted in afresh.
TEST(BlockPoolTest, ChunksTrimmedAndTakenAgainForTheSameSizeKeepTheirPages) {
    XiBlockPool pool(kBigBlock, kChunkBlocks);
    FilledChunks f = FillChunks(pool, 3);
    ASSERT_EQ(pool.GetChunkCount(), 3);
    for (void* b : f.blocks)
        pool.Free(b);
    pool.Trim();
    ASSERT_EQ(pool.GetChunkCount(), 1);
    const size_t storage = size_t{kBigBlock} * kChunkBlocks;
    for (int32_t c = 0; c < 2; ++c) { // the two older chunks went back to the slabs
        SCOPED_TRACE(c);
        EXPECT_FALSE(pool.Owns(f.chunkStarts[c]));
        const Pages pages = ResidentPages(f.chunkStarts[c], storage);
        EXPECT_GT(pages.whole, 0u);
        EXPECT_EQ(pages.present, pages.whole);
    }
    FilledChunks again = FillChunks(pool, 3);
    std::vector<void*> before = f.blocks, after = again.blocks;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after); // the same chunks, taken back
    for (void* b : again.blocks)
        pool.Free(b);
}

// What a huge result took goes back to the system at a trim, beyond what
// the slabs keep for the next one (16 MiB).
TEST(BlockPoolTest, ATrimAfterAHugeResultGivesMostOfItsPagesBack) {
    XiBlockPool pool(kBigBlock, kChunkBlocks);
    constexpr int32_t kChunks = 1400; // about 40 MiB
    FilledChunks f = FillChunks(pool, kChunks);
    for (void* b : f.blocks)
        pool.Free(b);
    XiBlockPool::TrimAll();
    ASSERT_EQ(pool.GetChunkCount(), 1);
    const size_t storage = size_t{kBigBlock} * kChunkBlocks;
    int32_t handedBack = 0;
    for (char* start : f.chunkStarts)
        handedBack += !pool.Owns(start) && ResidentPages(start, storage).present == 0;
    const int32_t keptAtMost = static_cast<int32_t>((size_t{16} << 20) / storage) + 1;
    EXPECT_GE(handedBack, kChunks - 1 - keptAtMost);
}

// A tree of hundreds of megabytes takes chunks from several regions, some
// backed by huge pages and some by plain ones: each chunk's pages are
// present when its first block is handed out, wherever the region and
// the kind of its pages changed.
TEST(BlockPoolTest, ChunksFromSeveralRegionsArePresentWhenTheyAreHandedOut) {
    constexpr uint32_t kBlock = 2976; // a size no other test uses
    constexpr int32_t kBlocks = 10;
    constexpr size_t kBytes = size_t{150} << 20; // more than two regions
    const size_t storage = size_t{kBlock} * kBlocks;
    XiBlockPool pool(kBlock, kBlocks);
    std::vector<void*> blocks;
    size_t notPresent = 0;
    for (size_t taken = 0; taken < kBytes; taken += kBlock) {
        void* b = pool.Alloc(kBlock);
        if (blocks.size() % kBlocks == 0) {
            const Pages pages = ResidentPages(b, storage);
            notPresent += pages.whole - pages.present;
        }
        std::memset(b, static_cast<int>(blocks.size() & 0x7f), kBlock);
        blocks.push_back(b);
    }
    EXPECT_EQ(notPresent, 0u);
    for (size_t i = 0; i < blocks.size(); i += 997) // every block kept what was written into it
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[kBlock - 1], i & 0x7f) << i;
    for (void* b : blocks)
        pool.Free(b);
    pool.Trim();
    EXPECT_EQ(pool.GetChunkCount(), 1);
}

// Takes bytes of blocks of one size, checking that each chunk's pages are
// present when its first block is handed out and filling every block with
// its own pattern; then checks that every block kept its pattern. The
// blocks are freed in an order that jumps between chunks of different
// regions, each of which must find its chunk: the pool then trims to one.
struct FillResult {
    size_t notPresent = 0; // chunks whose pages were not all present when handed out
    size_t damaged = 0;    // blocks that lost their pattern
    int32_t chunksLeft = 0;
};
FillResult TakeFillAndCheck(XiBlockPool& pool, uint32_t block, int32_t perChunk, size_t bytes) {
    const size_t storage = size_t{block} * perChunk;
    std::vector<void*> blocks;
    FillResult result;
    for (size_t taken = 0; taken < bytes; taken += block) {
        void* b = pool.Alloc(block);
        if (blocks.size() % perChunk == 0) {
            const Pages pages = ResidentPages(b, storage);
            result.notPresent += pages.whole > pages.present;
        }
        std::memset(b, static_cast<int>(blocks.size() * 7 & 0xff), block);
        blocks.push_back(b);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytesOf = static_cast<const unsigned char*>(blocks[i]);
        const auto want = static_cast<unsigned char>(i * 7 & 0xff);
        result.damaged += bytesOf[0] != want || bytesOf[block / 2] != want || bytesOf[block - 1] != want;
    }
    const size_t n = blocks.size();
    for (size_t i = 0; i < n; ++i) // each block once: 7919 is prime and does not divide n
        pool.Free(blocks[(i * 7919) % n]);
    pool.Trim();
    result.chunksLeft = pool.GetChunkCount();
    return result;
}

// Once a large tree has come in plain pages, a thread of its own makes the
// pages ahead of the cut present. Whether it keeps up or not, every chunk
// is present when handed out and keeps what is written into it, also in
// regions after the first; and a child forked while that thread runs, which
// has no such thread, takes pages of its own without waiting for it.
TEST(BlockPoolTest, PlainPagesMadePresentAheadOfTheCutServeTheProcessAndAForkedChild) {
    XiPoolPagesUsePlainOnly();
    constexpr uint32_t kBlock = 2992; // sizes no other test uses
    constexpr int32_t kBlocks = 10;
    {
        XiBlockPool pool(kBlock, kBlocks);
        const FillResult result = TakeFillAndCheck(pool, kBlock, kBlocks, size_t{200} << 20);
        EXPECT_EQ(result.notPresent, 0u);
        EXPECT_EQ(result.damaged, 0u);
        EXPECT_EQ(result.chunksLeft, 1);
    }
    EXPECT_TRUE(XiPoolPagesPopulatorRuns());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(120); // a child stuck waiting for the parent's thread ends here
        constexpr uint32_t kChildBlock = 3008;
        XiBlockPool pool(kChildBlock, kBlocks);
        const FillResult result = TakeFillAndCheck(pool, kChildBlock, kBlocks, size_t{100} << 20);
        _exit(result.notPresent == 0 && result.damaged == 0 && result.chunksLeft == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
