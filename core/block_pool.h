#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

// Fixed-size block allocator for the many small objects of the system.
// Blocks are carved from chunks of at most 32,000 bytes; free blocks are
// chained by 16-bit offsets stored in their first two bytes, and a chunk
// whose every block has come back is carved again from its start. All pools are
// linked in one process-wide list so that they can be trimmed together and
// released at exit. The pools belong to the thread that used one first (the
// GUI thread); see XiPooledAlloc for what other threads get.
class XiBlockPool {
public:
    // Blocks per chunk of 0, or a chunk above 32,000 bytes, becomes
    // 32,000 / block size. The first chunk is made at once.
    XiBlockPool(uint32_t blockSize, int32_t blocksPerChunk);
    ~XiBlockPool();

    XiBlockPool(const XiBlockPool&) = delete;
    XiBlockPool& operator=(const XiBlockPool&) = delete;

    // Returns an uninitialised block; size must not exceed the block size.
    void* Alloc([[maybe_unused]] size_t size) {
        if (void* block = TryAllocFromCurrent(size))
            return block;
        return AllocSlow();
    }
    // Alloc's common case alone: a block of the current chunk, or null when
    // taking one would fill it (Alloc then goes the slow way).
    void* TryAllocFromCurrent([[maybe_unused]] size_t size) noexcept {
        assert(size <= blockSize_ && "object larger than the pool's blocks");
        // The current chunk is never full: take from it unless that fills it.
        Chunk* c = current_;
        if (c && c->freeCount + (c->capacity - c->used) > 1)
            return c->Take();
        return nullptr;
    }
    // Takes back a block of this pool.
    // REQUIRES: the block came from this pool's Alloc and is in use.
    void Free(void* block) {
        if (TryFreeToCurrent(block))
            return;
        Chunk* c = current_;
        // A tree released in the order it was built gives its blocks back
        // in runs to one older chunk: the one the last search found. While
        // that chunk has room and lies after the current one, giving the
        // block back changes nothing else (see FreeSlow).
        Chunk* found = lastFound_;
        if (found && c && found->Holds(block) && !releaseMode_ && !found->Full() &&
            found->sequence < c->sequence) {
            found->Give(block);
            return;
        }
        FreeSlow(block);
    }
    // Free's common case alone: true when the block went back to the
    // current chunk; false, with nothing changed, for every other case.
    bool TryFreeToCurrent(void* block) noexcept {
        Chunk* c = current_;
        if (c && c->Holds(block) && !releaseMode_) {
            c->Give(block);
            return true;
        }
        return false;
    }
    // Returns the wholly idle chunks to the heap; never the last chunk.
    void Trim();

    static void TrimAll();
    // Deletes every pool without blocks in use and switches to release mode,
    // in which each pool is deleted as soon as its last block comes back.
    static void ReleaseAll();

    // Registers the owner's pointer to this pool, which is cleared when the
    // pool is deleted, so that no class goes on using a deleted pool.
    void SetOwner(XiBlockPool** owner) noexcept { owner_ = owner; }

    uint32_t GetBlockSize() const noexcept { return blockSize_; }
    int32_t GetBlocksPerChunk() const noexcept { return blocksPerChunk_; }
    int32_t GetChunkCount() const noexcept;
    // Whether the block lies in one of this pool's chunks.
    bool Owns(const void* block) const noexcept { return FindChunk(block) != nullptr; }
    // Position of the chunk holding the block in the chunk list (0 = head), or -1.
    int32_t ChunkIndexOf(const void* block) const noexcept;
    static bool InReleaseMode() noexcept;

private:
    // One contiguous allocation: this header, then capacity x block size bytes.
    struct Chunk {
        Chunk* next;
        uint32_t blockSize;
        int32_t capacity;
        int32_t used;     // blocks carved from the untouched tail since the chunk was last wholly idle
        int32_t freeHead; // byte offset of the first free block, -1 when none
        int32_t freeCount;
        uint64_t sequence; // creation order: a chunk lies before every older one in the list
        char* data;
        char* dataEnd; // last byte of the storage

        bool Full() const noexcept { return freeHead < 0 && used == capacity; }
        bool Idle() const noexcept { return freeCount == used; }
        bool Holds(const void* block) const noexcept {
            const char* p = static_cast<const char*>(block);
            return data <= p && p < dataEnd;
        }

        void* Take() noexcept {
            if (freeHead >= 0) {
                char* block = data + freeHead;
                int16_t link;
                std::memcpy(&link, block, sizeof link);
                // The next Take reads its link from the block this one links
                // to: start that load now, so that a run of allocations does
                // not wait on one cache miss after another. A link of -1 points
                // into the chunk header, which is harmless to prefetch.
                __builtin_prefetch(data + link, 1);
                freeHead = link;
                --freeCount;
                return block;
            }
            if (used < capacity)
                return data + static_cast<size_t>(used++) * blockSize;
            return nullptr;
        }

        void Give(void* block) noexcept {
            if (freeCount + 1 == used) {
                // The chunk's last block in use came back: it is carved
                // afresh from its start, so that the next blocks lie in
                // address order instead of in the order they were freed,
                // whose links would each be a cache miss to read.
                freeHead = -1;
                freeCount = 0;
                used = 0;
                return;
            }
            int16_t link = static_cast<int16_t>(freeHead);
            std::memcpy(block, &link, sizeof link);
            freeHead = static_cast<int32_t>(static_cast<char*>(block) - data);
            ++freeCount;
        }
    };

    void* AllocSlow();
    void FreeSlow(void* block);

    Chunk* NewChunk(int32_t capacity);
    void DeleteChunk(Chunk* chunk) noexcept;
    // The header rounded up to the blocks' alignment, and a chunk's whole size.
    static constexpr size_t ChunkHeaderBytes() noexcept { return (sizeof(Chunk) + 15) & ~size_t{15}; }
    static size_t ChunkBytes(const Chunk* chunk) noexcept;
    Chunk* FindChunk(const void* block) const noexcept;
    void MarkNonFull(const Chunk* chunk, bool nonFull) noexcept;
    void AdvancePastFull() noexcept;
    bool AllIdle() const noexcept;

    Chunk* first_ = nullptr;        // head of the chunk list, never null
    Chunk* current_ = nullptr;      // chunk the next block comes from; null when all are full
    XiBlockPool* next_ = nullptr;   // next pool of the global list
    XiBlockPool** owner_ = nullptr; // owner's pointer to this pool, cleared on deletion
    // The chunks ordered by address, so that Free finds a block's chunk
    // without walking the list; the list order itself is the order of
    // creation, newest first, which each chunk's sequence number records.
    // Each with the first and last byte of its blocks, so that the search
    // reads this array alone: the headers of the chunks of a large tree lie
    // on as many pages, which the cache no longer holds when the tree is
    // released.
    // Two sorted runs: the older chunks before runStart_, then those cut
    // since at rising addresses. Chunks are cut upwards within a region,
    // but a new region may lie below the older ones: a chunk there would
    // move every entry above it, which for a tree of hundreds of megabytes
    // comes to megabytes moved per chunk. It starts a new run instead, and
    // only then are the two runs merged, once per region.
    struct AddressEntry {
        const char* data;
        const char* dataEnd;
        Chunk* chunk;
    };
    std::vector<AddressEntry> byAddress_;
    size_t runStart_ = 0;
    // The entry of the chunk whose blocks start at data, or null.
    const AddressEntry* FindEntry(const char* data) const noexcept;
    // Chunks by sequence number (null once deleted), and one bit per sequence
    // number set while that chunk has room: the next chunk with room after the
    // current one is the highest set bit below it, found without a walk.
    std::vector<Chunk*> bySequence_;
    std::vector<uint64_t> nonFull_;
    mutable Chunk* lastFound_ = nullptr; // the chunk FindChunk last searched out
    uint64_t nextSequence_ = 0;

    static bool releaseMode_; // set by ReleaseAll: each Free may delete pools
    uint32_t blockSize_;
    int32_t blocksPerChunk_;
};

// Class-specific allocation from a per-class pool made on first use. An object
// larger than the block (a derived class without a pool of its own) goes to the
// heap; the sized delete sends it back the same way.
#define XI_POOLED(Class, PerChunk)                                                                           \
public:                                                                                                      \
    static void* operator new(size_t size) {                                                                 \
        return XiPooledAlloc(PoolSlot(), sizeof(Class), PerChunk, size);                                     \
    }                                                                                                        \
    static void operator delete(void* block, size_t size) noexcept {                                         \
        XiPooledFree(PoolSlot(), sizeof(Class), block, size);                                                \
    }                                                                                                        \
    static XiBlockPool*& PoolSlot() noexcept {                                                               \
        static XiBlockPool* pool = nullptr;                                                                  \
        return pool;                                                                                         \
    }

void* XiPooledAllocSlow(XiBlockPool*& pool, size_t blockSize, int32_t perChunk, size_t size);

// Whether the calling thread owns the pools: the first thread that asks does.
bool XiPoolThreadClaim() noexcept;
// The calling thread's answer: -1 until it first asks, then 1 (the pool
// thread) or 0.
inline thread_local int8_t t_xiPoolOwner = -1;
// Asks once for the calling thread and keeps the answer; out of line, so
// that the fast paths below hold no lock code.
[[gnu::noinline]] bool XiPoolThreadSettle() noexcept;
inline bool XiOnPoolThread() noexcept {
    const int8_t owner = t_xiPoolOwner;
    if (owner < 0)
        return XiPoolThreadSettle();
    return owner == 1;
}
// Blocks that other threads gave back wait here for the owning thread.
extern std::atomic<bool> g_xiPoolFreesWaiting;
void XiPoolFreeLater(XiBlockPool** pool, void* block) noexcept;
void XiPoolFreeWaiting() noexcept;

// The pools are not locked: only their owning thread touches them. Another
// thread (the server session's socket thread, a test's peer) gets its pooled
// objects from the heap, and what it frees is handed to the owner, which
// gives each block back to its pool, or to the heap when no pool holds it,
// at its next pooled allocation or free.
// With QN_POOLS_ON_HEAP (the fuzz build) every pooled object is a heap block
// of its own, so that the sanitizers see a use after free or a double free.
//
// Every pooled class inlines these two, and the optimizer alone makes and
// drops thousands of objects per plan: the common case (the pool thread, no
// frees waiting, room in or a block of the current chunk) is a few loads
// with no call, and everything else goes out of line (XiPooledAllocFull,
// XiPooledFreeFull), which takes the same steps as if the fast test had not
// been made. Never inlined: the fast paths would then save and restore the
// registers of the slow ones on every call.
[[gnu::noinline]] void* XiPooledAllocFull(XiBlockPool*& pool, size_t blockSize, int32_t perChunk,
                                          size_t size);
[[gnu::noinline]] void XiPooledFreeFull(XiBlockPool*& pool, size_t blockSize, void* block,
                                        size_t size) noexcept;

// The pool thread with no frees from other threads to take in first.
inline bool XiPoolFastPathOpen() noexcept {
    return t_xiPoolOwner == 1 && !g_xiPoolFreesWaiting.load(std::memory_order_acquire);
}

inline void* XiPooledAlloc(XiBlockPool*& pool, size_t blockSize, int32_t perChunk, size_t size) {
#ifdef QN_POOLS_ON_HEAP
    (void)pool;
    (void)blockSize;
    (void)perChunk;
    return ::operator new(size);
#endif
    XiBlockPool* p = pool;
    if (p && size <= blockSize && XiPoolFastPathOpen()) {
        if (void* block = p->TryAllocFromCurrent(size))
            return block;
    }
    return XiPooledAllocFull(pool, blockSize, perChunk, size);
}

// How far past a freed block XiPooledFree starts loading memory.
inline constexpr size_t kXiFreePrefetchAhead = 512;

inline void XiPooledFree(XiBlockPool*& pool, size_t blockSize, void* block, size_t size) noexcept {
    if (!block)
        return;
#ifdef QN_POOLS_ON_HEAP
    (void)pool;
    (void)blockSize;
    (void)size;
    ::operator delete(block);
    return;
#endif
    // A tree is released in about the order its blocks were cut, so the
    // blocks a few hundred bytes on are the ones about to be read and
    // freed: start loading them, which a tree far larger than the caches
    // would otherwise wait for one miss at a time.
    __builtin_prefetch(static_cast<const char*>(block) + kXiFreePrefetchAhead, 1);
    XiBlockPool* p = pool;
    if (p && size <= blockSize && XiPoolFastPathOpen() && p->TryFreeToCurrent(block))
        return;
    XiPooledFreeFull(pool, blockSize, block, size);
}
