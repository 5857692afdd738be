#pragma once

#include <cstdint>
#include <cstring>

// The storage engine's growable array: contiguous raw elements of a fixed
// size. Every table, list and cache of the engine is one, and callers of the
// engine build and free the arrays they pass in (field value lists, lists of
// record addresses). The array knows nothing of what its elements mean;
// elements are copied in and out byte by byte.
//
// Whoever calls kfs_array_new owns the array and frees it with
// kfs_array_free. Indexes are not checked: callers keep them within count
// (insert: within count inclusive).
struct KfsArray {
    uint8_t* data;        // the elements; never null while the array lives
    uint16_t elementSize; // bytes per element, fixed at creation
    int32_t capacity;     // elements that data has room for
    int32_t count;        // elements in use
};

// A new array with zeroed room for max(1, capacity) elements, count 0; null
// when it cannot be allocated (nothing is left allocated).
// REQUIRES: elementSize > 0.
KfsArray* kfs_array_new(uint16_t elementSize, int32_t capacity);

// Frees the storage and the header; null is ignored.
void kfs_array_free(KfsArray* array);

// Makes room for n more elements without changing count. The array doubles
// until it holds 256 bytes' worth of elements, then grows by 256 bytes'
// worth (or by n when more is asked). 1, or 0 when room could not be made
// (the array is then unchanged).
[[nodiscard]] int kfs_array_reserve(KfsArray* array, int32_t n);

// Appends n elements copied from data (null leaves them unset). n below 1
// changes nothing and answers 1. 1, or 0 when room could not be made.
[[nodiscard]] inline int kfs_array_append(KfsArray* array, int32_t n, const void* data);
// The append that has to make room first (or appends nothing).
[[nodiscard]] int kfs_array_append_growing(KfsArray* array, int32_t n, const void* data);

// Inserts n elements at index, moving the later ones up. 1 or 0 as append.
[[nodiscard]] int kfs_array_insert(KfsArray* array, int32_t index, int32_t n, const void* data);

// Removes n elements at index; the storage does not shrink.
void kfs_array_remove(KfsArray* array, int32_t index, int32_t n);

// Moves a run of n elements from index from to index to (counted after the
// run was taken out). Nothing happens when from equals to.
void kfs_array_move(KfsArray* array, int32_t from, int32_t to, int32_t n);

// The address of element i. REQUIRES: 0 <= i <= count.
inline uint8_t* kfs_array_at(const KfsArray* array, int32_t i) {
    return array->data + static_cast<int64_t>(i) * array->elementSize;
}
// Number of bytes in use.
inline int32_t kfs_array_bytes(const KfsArray* array) {
    return array->count * array->elementSize;
}

// Copies size bytes that do not overlap. Most appends are a field of a
// record, a few bytes long: those move as two words (overlapping where the
// size is no whole word) instead of a call to the library's copy.
inline void KfsCopyBytes(uint8_t* to, const uint8_t* from, size_t size) {
    if (size >= 8 && size <= 16) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else {
        std::memcpy(to, from, size);
    }
}

// Every record read appends each field's bytes to a list that already has
// room for them: that append weighs no growth.
inline int kfs_array_append(KfsArray* array, int32_t n, const void* data) {
    if (n < 1 || n > array->capacity - array->count)
        return kfs_array_append_growing(array, n, data);
    if (data)
        KfsCopyBytes(kfs_array_at(array, array->count), static_cast<const uint8_t*>(data),
                     static_cast<size_t>(n) * array->elementSize);
    array->count += n;
    return 1;
}
