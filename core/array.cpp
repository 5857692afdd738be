#include "core/array.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/block_pool.h"

namespace {

// Storage grows geometrically: step slots first, then twice as many each
// time they fill, so that n insertions move O(n) slots. The capacity is
// always step * 2^k, the least such at or above the count, so it follows
// from the count and the step alone; removals never shrink it.
inline bool StorageFull(int32_t count, int32_t step) noexcept {
    if (count < step || count % step != 0)
        return false;
    const int32_t blocks = count / step;
    return (blocks & (blocks - 1)) == 0;
}

// Slots of the storage that replaces a full one of count slots. A count is
// never negative; read as 32 bits unsigned it stays in range by its type.
inline size_t GrownSize(int32_t count) noexcept {
    assert(count > 0);
    return static_cast<size_t>(static_cast<uint32_t>(count)) * 2;
}

// The first storage: step slots. REQUIRES: step > 0.
inline size_t FirstSize(int32_t step) noexcept {
    assert(step > 0);
    return static_cast<uint32_t>(step);
}

inline int32_t ClampInsertIndex(int32_t index, int32_t count) noexcept {
    return (index < 0 || index > count) ? count : index;
}

// Storage of value slots: every slot made empty, and on release every slot
// released, the last first (what new[] and delete[] do). The slots from
// `used` on hold empty values, as the arrays keep them: handle storage
// releases only the ones below.
template <class T> T* NewSlots(size_t capacity) {
    return new T[capacity];
}
template <class T> void DeleteSlots(T* slots, int32_t /*used*/) noexcept {
    delete[] slots;
}

// Handle storage. Nearly every handle array is a short list, made and
// dropped by the thousand (the optimizer's properties, keys and rows), so
// storages up to kPooledSlotBytes come from block pools in classes of
// kSlotClassBytes, much as string bodies do. The capacity is kept in a word
// before the slots, so that the storage goes back to the pool it came from.
constexpr size_t kSlotHeaderBytes = sizeof(size_t);
constexpr size_t kSlotClassBytes = 32;
constexpr size_t kPooledSlotBytes = 512;
XiBlockPool* g_slotPools[kPooledSlotBytes / kSlotClassBytes] = {};

inline size_t SlotBytes(size_t capacity) noexcept {
    return kSlotHeaderBytes + capacity * sizeof(XiHandleBase);
}
// The pool class of a storage of bytes; REQUIRES: bytes <= kPooledSlotBytes.
inline size_t SlotClass(size_t bytes) noexcept {
    assert(bytes > 0 && bytes <= kPooledSlotBytes);
    return (bytes - 1) / kSlotClassBytes;
}

template <> XiHandleBase* NewSlots<XiHandleBase>(size_t capacity) {
    const size_t bytes = SlotBytes(capacity);
    void* raw = nullptr;
    if (bytes <= kPooledSlotBytes) {
        const size_t k = SlotClass(bytes);
        raw = XiPooledAlloc(g_slotPools[k], (k + 1) * kSlotClassBytes, 0, bytes);
    } else {
        raw = ::operator new(bytes);
    }
    *static_cast<size_t*>(raw) = capacity;
    auto* slots = reinterpret_cast<XiHandleBase*>(static_cast<char*>(raw) + kSlotHeaderBytes);
    std::uninitialized_value_construct_n(slots, capacity);
    return slots;
}

// A handle array's storage holds empty handles past its count (insertion
// moves them up, removal empties the one it frees), and an empty handle's
// destructor does nothing: only the slots below `used` are released, the
// last first, as the whole storage's release would.
template <> void DeleteSlots<XiHandleBase>(XiHandleBase* slots, int32_t used) noexcept {
    if (!slots)
        return;
    void* raw = reinterpret_cast<char*>(slots) - kSlotHeaderBytes;
    const size_t capacity = *static_cast<size_t*>(raw);
    assert(used >= 0 && static_cast<size_t>(used) <= capacity);
#ifndef NDEBUG
    for (size_t i = static_cast<size_t>(used); i < capacity; ++i)
        assert(slots[i].IsNull() && "a handle array's slot past its count holds a handle");
#endif
    for (size_t i = static_cast<size_t>(used); i > 0; --i)
        std::destroy_at(slots + (i - 1));
    const size_t bytes = SlotBytes(capacity);
    if (bytes <= kPooledSlotBytes) {
        const size_t k = SlotClass(bytes);
        XiPooledFree(g_slotPools[k], (k + 1) * kSlotClassBytes, raw, bytes);
    } else {
        ::operator delete(raw);
    }
}

// Insertion for arrays of value slots (handles, strings). The element is
// taken by value so that it may come from one of the array's own slots,
// which the shift or the reallocation below moves.
template <class T> void InsertSlot(T*& slots, int32_t& count, int32_t step, T element, int32_t index) {
    index = ClampInsertIndex(index, count);
    if (!slots) {
        slots = NewSlots<T>(FirstSize(step));
        slots[0] = std::move(element);
    } else if (StorageFull(count, step)) {
        T* grown = NewSlots<T>(GrownSize(count));
        for (int32_t j = 0; j < index; ++j)
            grown[j] = std::move(slots[j]);
        grown[index] = std::move(element);
        for (int32_t j = index; j < count; ++j)
            grown[j + 1] = std::move(slots[j]);
        // Every slot was moved out: none holds a value any more.
        DeleteSlots(slots, 0);
        slots = grown;
    } else {
        for (int32_t j = count; j > index; --j)
            slots[j] = std::move(slots[j - 1]);
        slots[index] = std::move(element);
    }
    ++count;
}

// Removal for arrays of value slots. The removed value is held until the
// array is consistent again, so that whatever its release sets off sees the
// array in order.
template <class T> void RemoveSlot(T* slots, int32_t& count, int32_t index) noexcept {
    assert(index >= 0 && index < count);
    T removed = std::move(slots[index]);
    for (int32_t j = index; j + 1 < count; ++j)
        slots[j] = std::move(slots[j + 1]);
    --count;
    slots[count] = T();
}

} // namespace

// ---- XiPtrArray ----

void XiPtrArray::InsertAt(void* element, int32_t index) {
    index = ClampInsertIndex(index, count_);
    if (!slots_) {
        slots_ = new void*[static_cast<size_t>(step_)];
        slots_[0] = element;
    } else if (StorageFull(count_, step_)) {
        void** grown = new void*[GrownSize(count_)];
        std::memcpy(grown, slots_, sizeof(void*) * static_cast<size_t>(index));
        grown[index] = element;
        std::memcpy(grown + index + 1, slots_ + index, sizeof(void*) * static_cast<size_t>(count_ - index));
        delete[] slots_;
        slots_ = grown;
    } else {
        // An append, by far the most common insertion, moves nothing.
        if (index < count_)
            std::memmove(slots_ + index + 1, slots_ + index, sizeof(void*) * static_cast<size_t>(count_ - index));
        slots_[index] = element;
    }
    ++count_;
}

void* XiPtrArray::RemoveAt(int32_t index) noexcept {
    assert(index >= 0 && index < count_);
    void* removed = slots_[index];
    --count_;
    std::memmove(slots_ + index, slots_ + index + 1, sizeof(void*) * static_cast<size_t>(count_ - index));
    return removed;
}

void XiPtrArray::FreeData() noexcept {
    delete[] slots_;
    slots_ = nullptr;
    count_ = 0;
}

int32_t XiPtrArray::FindIndex(const void* key, XiPtrCompareFn compare) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (compare(slots_[i], key) == 0)
            return i;
    }
    return -1;
}

void* XiPtrArray::FindItem(const void* key, XiPtrCompareFn compare) const {
    int32_t i = FindIndex(key, compare);
    return i < 0 ? nullptr : slots_[i];
}

void XiPtrArray::SetCapacity(int32_t n) {
    if (n < step_ || n < count_)
        return;
    step_ = n;
    if (n == count_ && count_ > 0)
        return;
    void** grown = new void*[static_cast<size_t>(n)];
    if (count_ > 0)
        std::memcpy(grown, slots_, sizeof(void*) * static_cast<size_t>(count_));
    delete[] slots_;
    slots_ = grown;
}

// ---- XiHandleArray ----

void XiHandleArray::InsertAt(const XiHandleBase& element, int32_t index) {
    InsertSlot(slots_, count_, step_, element, index);
}

void XiHandleArray::RemoveAt(int32_t index) noexcept {
    RemoveSlot(slots_, count_, index);
}

void XiHandleArray::RemoveAll() noexcept {
    // Detach the storage first: releasing an element may run code that
    // looks at this array, which must then see it empty.
    XiHandleBase* old = slots_;
    const int32_t used = count_;
    slots_ = nullptr;
    count_ = 0;
    DeleteSlots(old, used);
}

int32_t XiHandleArray::FindIndex(const void* key, XiHandleCompareFn compare) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (compare(&slots_[i], key) == 0)
            return i;
    }
    return -1;
}

const XiHandleBase& XiHandleArray::FindRef(const void* key, XiHandleCompareFn compare) const {
    static const XiHandleBase empty;
    int32_t i = FindIndex(key, compare);
    return i < 0 ? empty : slots_[i];
}

// ---- XiStringArray ----

void XiStringArray::InsertAt(const XiString& element, int32_t index) {
    InsertSlot(slots_, count_, step_, element, index);
}

void XiStringArray::RemoveAt(int32_t index) noexcept {
    RemoveSlot(slots_, count_, index);
}

void XiStringArray::RemoveAll() noexcept {
    XiString* old = slots_;
    slots_ = nullptr;
    count_ = 0;
    delete[] old;
}

int32_t XiStringArray::Find(const XiString& text) const noexcept {
    for (int32_t i = 0; i < count_; ++i) {
        if (slots_[i].CompareString(text, false) == 0)
            return i;
    }
    return -1;
}

XiString XiStringArray::Lookup(const XiString& text) const {
    int32_t i = Find(text);
    return i < 0 ? XiString() : slots_[i];
}
