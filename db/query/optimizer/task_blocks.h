#pragma once

#include <cassert>
#include <cstddef>
#include <new>

// Memory of one class of the search's own objects: its tasks and contexts,
// the memo's groups, multi-expressions, expressions and winners, the
// operators of expressions, and the costs and logical properties (with their
// keys, rows and foreign keys) the search makes. A plan makes and frees
// thousands of these, on the one thread that plans, and only a few hundred
// live at once: a freed object's block waits in its class's list for the
// next object of the class, without the general pool's bookkeeping. Each
// object is still freed on its own when its last handle goes, so an object
// may outlive the search that made it. Blocks are never given back.
class XiDbOptTaskBlocks {
public:
    constexpr XiDbOptTaskBlocks() noexcept = default;
    XiDbOptTaskBlocks(const XiDbOptTaskBlocks&) = delete;
    XiDbOptTaskBlocks& operator=(const XiDbOptTaskBlocks&) = delete;

    // A block of the class's size: a freed one, else a new one.
    // REQUIRES: the thread that took this class's first block.
    void* Take(size_t size) {
        assert(OnOwnThread() && "the optimizer's objects belong to the thread that plans");
        if (!head_)
            return ::operator new(size);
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

private:
    struct Free {
        Free* next;
    };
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
    static inline XiDbOptTaskBlocks blocks_;
#endif
