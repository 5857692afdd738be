#pragma once

#include <cassert>
#include <cstdint>

#include "core/object.h"
#include "core/string.h"

// Growable arrays of the system. All three kinds share one layout and one
// growth rule: storage is null until the first insertion, then holds the count
// rounded up to a whole multiple of the growth step (at least one step), and it
// grows by exactly one step when an insertion finds it full. Storage never
// shrinks except through RemoveAll. Indexes given to At, SlotAt and RemoveAt
// must be in range (0 <= index < count); debug builds assert it. Arrays are used by one thread at a time.

// Compare functions answer 0 for a match and any other value otherwise.
using XiPtrCompareFn = int (*)(const void* element, const void* key);
// Receives the address of the element's handle.
using XiHandleCompareFn = int (*)(const XiHandleBase* element, const void* key);

// Array of raw pointers. The array owns only its storage, never the objects
// pointed to; slots beyond the count hold nothing meaningful.
class XiPtrArray {
public:
    // step must be at least 1.
    explicit XiPtrArray(int32_t step) noexcept : step_(step) { assert(step >= 1); }
    ~XiPtrArray() { FreeData(); }

    XiPtrArray(const XiPtrArray&) = delete;
    XiPtrArray& operator=(const XiPtrArray&) = delete;

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetStep() const noexcept { return step_; }
    // REQUIRES: 0 <= index < GetCount().
    void* At(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return slots_[index];
    }
    // Address of the slot at the index; valid until the next insertion.
    // REQUIRES: 0 <= index < GetCount().
    void** SlotAt(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return slots_ + index;
    }

    // Inserts before the index; an index below 0 or above the count appends.
    void InsertAt(void* element, int32_t index);
    void Append(void* element) { InsertAt(element, -1); }
    // The same as Append; both names are in use.
    void Add(void* element) { InsertAt(element, -1); }
    // Removes the element at the index, closes the gap and returns it.
    void* RemoveAt(int32_t index) noexcept;
    // Frees the storage; count 0.
    void RemoveAll() noexcept { FreeData(); }
    // Frees the storage (what the destructor does); count 0.
    void FreeData() noexcept;

    // First index whose element compare(element, key) answers with 0, or -1.
    int32_t FindIndex(const void* key, XiPtrCompareFn compare) const;
    // The element that FindIndex finds, or null.
    void* FindItem(const void* key, XiPtrCompareFn compare) const;

    // Raises the growth step to n when n is at least the step and the count,
    // and makes storage for n slots (keeping the elements) unless n equals a
    // non-zero count. Owners of large arrays call it with the expected size.
    void SetCapacity(int32_t n);

private:
    int32_t step_;            // growth step, at least 1
    int32_t count_ = 0;       // elements in use
    void** slots_ = nullptr;  // storage, null until the first insertion
};

// Array of counted handles: the array holds one reference to each element.
// Slots beyond the count hold empty handles.
class XiHandleArray {
public:
    explicit XiHandleArray(int32_t step) noexcept : step_(step) { assert(step >= 1); }
    ~XiHandleArray() { RemoveAll(); }

    XiHandleArray(const XiHandleArray&) = delete;
    XiHandleArray& operator=(const XiHandleArray&) = delete;

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetStep() const noexcept { return step_; }
    // The handle in the slot; valid until the next insertion. A slot past
    // the count but inside the storage may be read: it holds an empty handle.
    // REQUIRES: 0 <= index and storage exists.
    XiHandleBase& At(int32_t index) noexcept {
        assert(index >= 0 && slots_);
        return slots_[index];
    }
    const XiHandleBase& At(int32_t index) const noexcept {
        assert(index >= 0 && slots_);
        return slots_[index];
    }
    // The element as T; the caller knows the kind of the elements.
    template <class T>
    T* AtAs(int32_t index) const noexcept {
        assert(index >= 0 && index < count_);
        return static_cast<T*>(slots_[index].Get());
    }

    // Inserts before the index; an index below 0 or above the count appends.
    // The handle may be one of this array's own slots.
    void InsertAt(const XiHandleBase& element, int32_t index);
    // Inline while the first step of storage has room, as in most of the
    // system's short lists; InsertAt otherwise.
    void Append(const XiHandleBase& element) {
        if (slots_ && count_ < step_) {
            slots_[count_++] = element;
            return;
        }
        InsertAt(element, -1);
    }
    // Removes the element at the index and closes the gap; the array lets go
    // of the element only once it is consistent again.
    void RemoveAt(int32_t index) noexcept;
    // Releases every element and frees the storage; count 0.
    void RemoveAll() noexcept;

    // First index whose handle compare(&handle, key) answers with 0, or -1.
    int32_t FindIndex(const void* key, XiHandleCompareFn compare) const;
    // The first matching handle, or one process-wide empty handle; read only.
    const XiHandleBase& FindRef(const void* key, XiHandleCompareFn compare) const;

private:
    int32_t step_;                   // growth step, at least 1
    int32_t count_ = 0;              // elements in use
    XiHandleBase* slots_ = nullptr;  // storage, null until the first insertion
};

// Array of strings. Slots beyond the count hold empty strings.
class XiStringArray {
public:
    explicit XiStringArray(int32_t step) noexcept : step_(step) {}
    ~XiStringArray() { RemoveAll(); }

    XiStringArray(const XiStringArray&) = delete;
    XiStringArray& operator=(const XiStringArray&) = delete;

    int32_t GetCount() const noexcept { return count_; }
    int32_t GetStep() const noexcept { return step_; }
    XiString& At(int32_t index) noexcept { return slots_[index]; }
    const XiString& At(int32_t index) const noexcept { return slots_[index]; }

    // Inserts before the index; an index below 0 or above the count appends.
    void InsertAt(const XiString& element, int32_t index);
    void Append(const XiString& element) { InsertAt(element, -1); }
    void RemoveAt(int32_t index) noexcept;
    void RemoveAll() noexcept;

    // Index of the first element equal to the text (with case), or -1.
    int32_t Find(const XiString& text) const noexcept;
    // A copy of the first element equal to the text, or an empty string.
    XiString Lookup(const XiString& text) const;

private:
    int32_t step_;               // growth step, at least 1
    int32_t count_ = 0;          // elements in use
    XiString* slots_ = nullptr;  // storage, null until the first insertion
};

// A name with two handles, used as a small record by several families.
// Destruction releases the second handle, then the first, then the name.
struct XiNamedHandlePair {
    XiNamedHandlePair() = default;
    // Name and first handle empty; the second handle set.
    explicit XiNamedHandlePair(const XiHandleBase& handle) : second(handle) {}

    XiString name;
    XiHandleBase first;
    XiHandleBase second;
};

// Index iterator over one of the arrays. Moving off either end parks the
// index just outside (count after the last, -1 before the first). Removing
// the current element through RemoveCurrent leaves the iterator on the
// element that followed, so a walk of First, then RemoveCurrent or Next
// while IsValid, sees every element once.
template <class Array>
class XiArrayIterator {
public:
    explicit XiArrayIterator(Array& array) noexcept : array_(&array) {}

    // Index 0; true when the array has an element.
    bool First() noexcept {
        index_ = 0;
        return array_->GetCount() > 0;
    }
    // Index count - 1; true when the array has an element.
    bool Last() noexcept {
        index_ = array_->GetCount() - 1;
        return index_ >= 0;
    }
    bool IsValid() const noexcept { return index_ >= 0 && index_ < array_->GetCount(); }
    bool Next() noexcept {
        int32_t count = array_->GetCount();
        if (++index_ < count)
            return true;
        index_ = count;
        return false;
    }
    bool Prev() noexcept {
        if (--index_ >= 0)
            return true;
        index_ = -1;
        return false;
    }
    int32_t GetIndex() const noexcept { return index_; }

protected:
    Array* array_;       // the array walked; not owned
    int32_t index_ = 0;  // current index
};

class XiPtrArrayIterator : public XiArrayIterator<XiPtrArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    void* Current() const noexcept { return array_->At(index_); }
    void** CurrentRef() const noexcept { return array_->SlotAt(index_); }
    // Removes the current element and returns it; the index stays.
    void* RemoveCurrent() noexcept { return array_->RemoveAt(index_); }
};

class XiPtrArrayConstIterator : public XiArrayIterator<const XiPtrArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    void* Current() const noexcept { return array_->At(index_); }
    void* const* CurrentRef() const noexcept { return array_->SlotAt(index_); }
};

class XiHandleArrayIterator : public XiArrayIterator<XiHandleArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    const XiHandleBase& Current() const noexcept { return array_->At(index_); }
    XiHandleBase* CurrentRef() const noexcept { return &array_->At(index_); }
    template <class T>
    T* CurrentAs() const noexcept {
        return array_->AtAs<T>(index_);
    }
    void RemoveCurrent() noexcept { array_->RemoveAt(index_); }
    // Inserts after the current element (at the end when past the last);
    // the iterator stays where it is.
    bool InsertAfter(const XiHandleBase& handle) {
        array_->InsertAt(handle, index_ + 1);
        return true;
    }
    // Inserts before the current element; the iterator stays on its element.
    bool InsertBefore(const XiHandleBase& handle) {
        array_->InsertAt(handle, index_);
        ++index_;
        return true;
    }
};

class XiHandleArrayConstIterator : public XiArrayIterator<const XiHandleArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    const XiHandleBase& Current() const noexcept { return array_->At(index_); }
    const XiHandleBase* CurrentRef() const noexcept { return &array_->At(index_); }
    template <class T>
    T* CurrentAs() const noexcept {
        return array_->AtAs<T>(index_);
    }
};

class XiStringArrayIterator : public XiArrayIterator<XiStringArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    const XiString& Current() const noexcept { return array_->At(index_); }
    XiString* CurrentRef() const noexcept { return &array_->At(index_); }
    void RemoveCurrent() noexcept { array_->RemoveAt(index_); }
};

class XiStringArrayConstIterator : public XiArrayIterator<const XiStringArray> {
public:
    using XiArrayIterator::XiArrayIterator;
    const XiString& Current() const noexcept { return array_->At(index_); }
    const XiString* CurrentRef() const noexcept { return &array_->At(index_); }
};
