/*
 * Holds the slower paths of the block lists: taking a new block from the heap and giving surplus
 * freed ones back.
 */
#include "db/query/optimizer/task_blocks.h"

XiDbOptTaskBlocks* XiDbOptTaskBlocks::lists_ = nullptr;

void* XiDbOptTaskBlocks::TakeNew(size_t size) {
    // Links the list just once: Trim leaves kKeptBlocks blocks counted, so made_ never returns to
    // 0.
    if (made_ == 0 && trimming_ == Trimming::kByTrimAll) {
        next_ = lists_;
        lists_ = this;
    }
    ++made_;
    return ::operator new(size);
}

void XiDbOptTaskBlocks::Trim() noexcept {
    Free* kept = head_;
    // Stops at freed block 2048, or at null when fewer wait; of 2050 waiting, two go back to the
    // heap.
    for (int32_t i = 1; kept && i < kKeptBlocks; ++i)
        kept = kept->next;
    if (!kept)
        return;
    Free* rest = kept->next;
    kept->next = nullptr;
    while (rest) {
        Free* next = rest->next;
        ::operator delete(rest);
        --made_;
        rest = next;
    }
}

void XiDbOptTaskBlocks::TrimAll() noexcept {
    for (XiDbOptTaskBlocks* list = lists_; list; list = list->next_) {
        assert(list->OnOwnThread() && "the optimizer's objects belong to the thread that plans");
        // Only a list that has made more than it keeps can hold more.
        if (list->made_ > kKeptBlocks)
            list->Trim();
    }
}

int32_t XiDbOptTaskBlocks::FreeCount() const noexcept {
    int32_t count = 0;
    for (const Free* f = head_; f; f = f->next)
        ++count;
    return count;
}
