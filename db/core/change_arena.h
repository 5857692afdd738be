#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Under AddressSanitizer the memory not handed out is poisoned, so that a
// use of an entry after its arena was reset is reported where it happens.
#if defined(__SANITIZE_ADDRESS__)
#define QN_ARENA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QN_ARENA_SANITIZED 1
#endif
#endif
#ifdef QN_ARENA_SANITIZED
#include <sanitizer/asan_interface.h>
#define QN_ARENA_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define QN_ARENA_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define QN_ARENA_POISON(block, size) ((void)(block), (void)(size))
#define QN_ARENA_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

// Memory for the entries a database's change log keeps during one
// transaction: handed out in order from large chunks and taken back all at
// once, when the log holds no entry any more. A long transaction logs one
// entry per changed row; handed out one by one from pools, each would be a
// separate block to find and to give back at the end, spread over memory
// that the engine's own work also needs in the cache. From the arena an
// entry and the rows it keeps lie side by side, and the end frees nothing
// row by row.
//
// Owned by its database and used only by the thread that runs that
// database's transactions. The chunks are kept for the next transaction, up
// to a bound, and when the arena goes (on the pool thread) for the next
// arena made, to the same bound; blocks above a quarter chunk come from the
// heap one by one.
class XiDbChangeArena {
public:
    XiDbChangeArena() = default;
    ~XiDbChangeArena();
    XiDbChangeArena(const XiDbChangeArena&) = delete;
    XiDbChangeArena& operator=(const XiDbChangeArena&) = delete;

    // Uninitialised memory of at least the size, aligned to 8 bytes, valid
    // until the next Reset.
    void* Allocate(size_t bytes) {
        bytes = (bytes + 7) & ~size_t{7};
        if (bytes <= static_cast<size_t>(end_ - next_)) {
            char* block = next_;
            next_ += bytes;
            QN_ARENA_UNPOISON(block, bytes);
            return block;
        }
        return AllocateFallback(bytes);
    }
    // Everything handed out is free again.
    // REQUIRES: nothing made in the arena is still in use.
    void Reset() noexcept;
    // Whether nothing was handed out since the last Reset.
    bool IsUnused() const noexcept { return used_ == 0 && next_ == FirstBlock() && large_.empty(); }

    static constexpr size_t kChunkBytes = size_t{1} << 18;
    // What stays allocated between transactions, and in all between
    // arenas: a transaction of this size, in the same database or in one
    // opened after, does not fetch its memory from the system again.
    static constexpr size_t kKeptChunks = 64;

private:
    void* AllocateFallback(size_t bytes);
    char* FirstBlock() const noexcept { return chunks_.empty() ? nullptr : chunks_.front(); }

    std::vector<char*> chunks_; // owned, kChunkBytes each, handed out in this order
    size_t used_ = 0;           // chunks before the one next_ lies in (all of them when none)
    std::vector<char*> large_;  // owned blocks above a quarter chunk, freed at Reset
    char* next_ = nullptr;      // the next free byte of the current chunk
    char* end_ = nullptr;       // the end of the current chunk
};
