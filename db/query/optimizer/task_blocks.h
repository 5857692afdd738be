#pragma once

#include <cstddef>
#include <new>

// Memory of one class of the search's own objects: its tasks and the
// contexts they carry. A search makes and frees one for nearly every step,
// one search at a time on one thread, and only a few hundred live at once:
// a freed object's block waits in its class's list for the next object of
// the class, without the general pool's bookkeeping. Blocks are never given
// back. Objects that outlive the search (winners, costs) keep the pool.
class XiDbOptTaskBlocks {
public:
    constexpr XiDbOptTaskBlocks() noexcept = default;
    XiDbOptTaskBlocks(const XiDbOptTaskBlocks&) = delete;
    XiDbOptTaskBlocks& operator=(const XiDbOptTaskBlocks&) = delete;

    // A block of the class's size: a freed one, else a new one.
    void* Take(size_t size) {
        if (!head_)
            return ::operator new(size);
        Free* block = head_;
        head_ = block->next;
        return block;
    }
    // REQUIRES: a block that Take gave for this class.
    void Give(void* block) noexcept {
        Free* free = static_cast<Free*>(block);
        free->next = head_;
        head_ = free;
    }

private:
    struct Free {
        Free* next;
    };
    Free* head_ = nullptr; // freed blocks, the last freed first
};

// The class's operator new and delete over its own XiDbOptTaskBlocks (a
// derived class of another size goes to the heap).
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
