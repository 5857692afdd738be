#include "db/core/change_arena.h"

#include <new>

#include "core/block_pool.h"

namespace {

// Chunks of arenas that are gone, for the next arena made on the pool
// thread: a database opened again for the next long transaction then logs
// into memory already mapped, instead of having the system map and clear
// every page of it anew. Held to the bound one arena keeps; poisoned, as
// kept chunks are. Only the pool thread touches them.
std::vector<char*>& SpareChunks() {
    static auto* spares = new std::vector<char*>();
    return *spares;
}

} // namespace

XiDbChangeArena::~XiDbChangeArena() {
    Reset();
    const bool keep = XiOnPoolThread();
    for (char* chunk : chunks_) {
        if (keep && SpareChunks().size() < kKeptChunks) {
            SpareChunks().push_back(chunk);
            continue;
        }
        QN_ARENA_UNPOISON(chunk, kChunkBytes);
        ::operator delete(chunk);
    }
}

void* XiDbChangeArena::AllocateFallback(size_t bytes) {
    if (bytes > kChunkBytes / 4) {
        // Left out of the chunks, so that a large block wastes no chunk's rest.
        large_.push_back(static_cast<char*>(::operator new(bytes)));
        return large_.back();
    }
    // The current chunk (if any) is done with: move to the next one kept, or
    // a new one.
    if (next_)
        ++used_;
    if (used_ == chunks_.size()) {
        if (XiOnPoolThread() && !SpareChunks().empty()) {
            chunks_.push_back(SpareChunks().back());
            SpareChunks().pop_back();
        } else {
            chunks_.push_back(static_cast<char*>(::operator new(kChunkBytes)));
            QN_ARENA_POISON(chunks_.back(), kChunkBytes);
        }
    }
    next_ = chunks_[used_];
    end_ = next_ + kChunkBytes;
    char* block = next_;
    next_ += bytes;
    QN_ARENA_UNPOISON(block, bytes);
    return block;
}

void XiDbChangeArena::Reset() noexcept {
    for (char* block : large_)
        ::operator delete(block);
    large_.clear();
    while (chunks_.size() > kKeptChunks) {
        QN_ARENA_UNPOISON(chunks_.back(), kChunkBytes);
        ::operator delete(chunks_.back());
        chunks_.pop_back();
    }
    for (char* chunk : chunks_)
        QN_ARENA_POISON(chunk, kChunkBytes);
    used_ = 0;
    next_ = FirstBlock();
    end_ = next_ ? next_ + kChunkBytes : nullptr;
}
