#pragma once

#include <cassert>
#include <cstdint>

class XiResNodeImp;

// The children of a definition node: counted references in a gap buffer.
// A node keeps its children sorted by order and a reader adds each new child
// just before the siblings of greater order, so insertions come in runs at
// one place; the gap stands there and such a run moves nothing. Storage
// grows geometrically. Each node counts the lists that hold it, so that
// "is this node a child here" is answered without a scan for fresh nodes.
// Used by XiResNodeImp only, on one thread.
class XiResChildList {
public:
    XiResChildList() = default;
    ~XiResChildList() { Clear(); }

    XiResChildList(const XiResChildList&) = delete;
    XiResChildList& operator=(const XiResChildList&) = delete;

    int32_t GetCount() const noexcept { return count_; }
    // REQUIRES: 0 <= index < GetCount().
    XiResNodeImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return slots_[index < gapStart_ ? index : index + (capacity_ - count_)];
    }
    // Inserts a reference before the index (0 <= index <= GetCount()).
    void InsertAt(XiResNodeImp* child, int32_t index);
    // Removes the reference at the index; the child is let go of only once
    // the list is consistent again.
    void RemoveAt(int32_t index) noexcept;
    // Lets go of every child; the list is empty before the first release.
    void Clear() noexcept;

private:
    // Moves the gap so that it starts at the index.
    void MoveGap(int32_t index) noexcept;
    void Grow();

    XiResNodeImp** slots_ = nullptr; // capacity_ slots; the gap holds nothing meaningful
    int32_t capacity_ = 0;           // slots allocated
    int32_t count_ = 0;              // children held
    int32_t gapStart_ = 0;           // first slot of the gap (capacity_ - count_ slots)
};
