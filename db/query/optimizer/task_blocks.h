#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

// Memory of one class of the search's own objects: its tasks and contexts,
// the memo's groups, multi-expressions, expressions and winners, the
// operators of expressions, and the costs and logical properties (with their
// keys, rows and foreign keys) the search makes. A plan makes and frees
// thousands of these, on the one thread that plans, and only a few hundred
// live at once: a freed object's block waits in its class's list for the
// next object of the class, without the general pool's bookkeeping. Each
// object is still freed on its own when its last handle goes, so an object
// may outlive the search that made it. Freed blocks stay in their list until
// TrimAll, which the memo calls as it goes, gives the heap those of a list
// past kKeptBlocks: a very large plan does not hold its memory for the rest
// of the run, and the common case pays nothing for it.
class XiDbOptTaskBlocks {
public:
    // Blocks a list keeps through TrimAll: more than the largest memos in
    // common use free of any one class.
    static constexpr int32_t kKeptBlocks = 2048;
    // Whether TrimAll sees the list: a class's list, which lives for the
    // run, does; a list of shorter life (a test's) must not.
    enum class Trimming : uint8_t { kNever, kByTrimAll };

    constexpr XiDbOptTaskBlocks() noexcept = default;
    explicit constexpr XiDbOptTaskBlocks(Trimming trimming) noexcept : trimming_(trimming) {}
    XiDbOptTaskBlocks(const XiDbOptTaskBlocks&) = delete;
    XiDbOptTaskBlocks& operator=(const XiDbOptTaskBlocks&) = delete;

    // A block of the class's size: a freed one, else a new one.
    // REQUIRES: the thread that took this class's first block.
    void* Take(size_t size) {
        assert(OnOwnThread() && "the optimizer's objects belong to the thread that plans");
        if (!head_)
            return TakeNew(size);
        Free* block = head_;
        head_ = block->next;
        return block;
    }
    // REQUIRES: a block that Take gave for this class; the same thread.
    void Give(void* block) noexcept {
        assert(OnOwnThread() && "the optimizer's objects belong to the thread that plans");
        Free* free = static_cast<Free*>(block);
        free->next = head_;
        head_ = free;
    }

    // Every list that has made more than kKeptBlocks blocks gives the heap
    // its freed blocks past the first kKeptBlocks. REQUIRES: the thread of
    // the lists.
    static void TrimAll() noexcept;
    // The blocks waiting in this list (a walk of it).
    int32_t FreeCount() const noexcept;

private:
    struct Free {
        Free* next;
    };

    // Take's way when no freed block waits: a block from the heap, counted,
    // and a list trimmed by TrimAll known to it from its first block on.
    void* TakeNew(size_t size);
    void Trim() noexcept;
#ifndef NDEBUG
    // The lists are not locked: the first thread to use one owns it.
    bool OnOwnThread() noexcept {
        static thread_local const char tag = 0;
        if (!owner_)
            owner_ = &tag;
        return owner_ == &tag;
    }
    const void* owner_ = nullptr; // a tag of the owning thread; null until first used
#endif
    Free* head_ = nullptr; // freed blocks, the last freed first
    Trimming trimming_ = Trimming::kNever;
    int32_t made_ = 0;                  // blocks from the heap not given back to it, in use or freed
    XiDbOptTaskBlocks* next_ = nullptr; // the next list TrimAll walks
    static XiDbOptTaskBlocks* lists_;   // every list TrimAll sees that has made a block, the last first
};

// The class's operator new and delete over its own XiDbOptTaskBlocks (a
// derived class of another size goes to the heap). With QN_POOLS_ON_HEAP (the
// fuzz build) every object is a heap block of its own, as pooled objects are
// there, so that the sanitizers see a use after free.
#ifdef QN_POOLS_ON_HEAP
#define XI_DB_OPT_TASK_BLOCKS(Class)                                                                         \
public:                                                                                                      \
    static void* operator new(size_t size) {                                                                 \
        return ::operator new(size);                                                                         \
    }                                                                                                        \
    static void operator delete(void* block, size_t) noexcept {                                              \
        ::operator delete(block);                                                                            \
    }                                                                                                        \
                                                                                                             \
private:
#else
#define XI_DB_OPT_TASK_BLOCKS(Class)                                                                         \
public:                                                                                                      \
    static void* operator new(size_t size) {                                                                 \
        return size == sizeof(Class) ? blocks_.Take(size) : ::operator new(size);                            \
    }                                                                                                        \
    static void operator delete(void* block, size_t size) noexcept {                                         \
        if (size == sizeof(Class))                                                                           \
            blocks_.Give(block);                                                                             \
        else                                                                                                 \
            ::operator delete(block);                                                                        \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    static inline XiDbOptTaskBlocks blocks_{XiDbOptTaskBlocks::Trimming::kByTrimAll};
#endif
