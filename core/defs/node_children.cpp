#include "core/defs/node_children.h"

#include <cstring>

#include "core/defs/node.h"

void XiResChildList::MoveGap(int32_t index) noexcept {
    const int32_t gap = capacity_ - count_;
    if (index < gapStart_)
        std::memmove(slots_ + index + gap, slots_ + index,
                     sizeof(*slots_) * static_cast<size_t>(gapStart_ - index));
    else if (index > gapStart_)
        std::memmove(slots_ + gapStart_, slots_ + gapStart_ + gap,
                     sizeof(*slots_) * static_cast<size_t>(index - gapStart_));
    gapStart_ = index;
}

void XiResChildList::Grow() {
    const int32_t capacity = capacity_ < 8 ? 8 : capacity_ * 2;
    auto** grown = new XiResNodeImp*[static_cast<size_t>(capacity)];
    const int32_t tail = count_ - gapStart_;
    if (slots_) {
        std::memcpy(grown, slots_, sizeof(*slots_) * static_cast<size_t>(gapStart_));
        std::memcpy(grown + capacity - tail, slots_ + capacity_ - tail,
                    sizeof(*slots_) * static_cast<size_t>(tail));
    }
    delete[] slots_;
    slots_ = grown;
    capacity_ = capacity;
}

void XiResChildList::InsertAt(XiResNodeImp* child, int32_t index) {
    assert(index >= 0 && index <= count_);
    if (count_ == capacity_)
        Grow();
    MoveGap(index);
    XiBaseObject::AddRef(child);
    ++child->childListHolds_;
    slots_[gapStart_++] = child;
    ++count_;
}

void XiResChildList::RemoveAt(int32_t index) noexcept {
    assert(index >= 0 && index < count_);
    MoveGap(index + 1);
    XiResNodeImp* removed = slots_[--gapStart_];
    --count_;
    --removed->childListHolds_;
    XiBaseObject::Release(removed);
}

void XiResChildList::Clear() noexcept {
    // Detached first: releasing a child may run code that looks at this list.
    XiResNodeImp** slots = slots_;
    const int32_t count = count_, gapStart = gapStart_, capacity = capacity_;
    slots_ = nullptr;
    capacity_ = count_ = gapStart_ = 0;
    for (int32_t i = 0; i < count; ++i) {
        XiResNodeImp* child = slots[i < gapStart ? i : i + (capacity - count)];
        --child->childListHolds_;
        XiBaseObject::Release(child);
    }
    delete[] slots;
}
