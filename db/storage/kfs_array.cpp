#include "db/storage/kfs_array.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

KfsArray* kfs_array_new(uint16_t elementSize, int32_t capacity) {
    assert(elementSize > 0);
    if (capacity < 1)
        capacity = 1;
    auto* array = static_cast<KfsArray*>(std::malloc(sizeof(KfsArray)));
    if (!array)
        return nullptr;
    array->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(capacity), elementSize));
    if (!array->data) {
        std::free(array);
        return nullptr;
    }
    array->elementSize = elementSize;
    array->capacity = capacity;
    array->count = 0;
    return array;
}

void kfs_array_free(KfsArray* array) {
    if (!array)
        return;
    std::free(array->data);
    std::free(array);
}

int kfs_array_reserve(KfsArray* array, int32_t n) {
    if (n == 0)
        return 1;
    int64_t growth = n;
    if (static_cast<int64_t>(array->count) + n > array->capacity) {
        int32_t step = 256 / array->elementSize;
        int64_t doubling = array->capacity < step ? array->capacity : step;
        growth = n > doubling ? n : doubling;
    }
    int64_t wanted = array->count + growth;
    if (wanted < 1 || wanted > INT32_MAX || wanted * array->elementSize > INT32_MAX)
        return 0;
    if (wanted <= array->capacity && growth >= 0)
        return 1;
    void* grown = std::realloc(array->data, static_cast<size_t>(wanted) * array->elementSize);
    if (!grown)
        return 0;
    array->data = static_cast<uint8_t*>(grown);
    array->capacity = static_cast<int32_t>(wanted);
    if (array->count > array->capacity)
        array->count = array->capacity;
    return 1;
}

int kfs_array_append_growing(KfsArray* array, int32_t n, const void* data) {
    if (n < 1)
        return 1;
    if (!kfs_array_reserve(array, n))
        return 0;
    if (data)
        std::memcpy(kfs_array_at(array, array->count), data, static_cast<size_t>(n) * array->elementSize);
    array->count += n;
    return 1;
}

int kfs_array_insert(KfsArray* array, int32_t index, int32_t n, const void* data) {
    assert(index >= 0 && index <= array->count);
    if (n < 1)
        return 1;
    if (!kfs_array_reserve(array, n))
        return 0;
    size_t size = array->elementSize;
    std::memmove(kfs_array_at(array, index + n), kfs_array_at(array, index),
                 static_cast<size_t>(array->count - index) * size);
    if (data)
        std::memcpy(kfs_array_at(array, index), data, static_cast<size_t>(n) * size);
    array->count += n;
    return 1;
}

void kfs_array_remove(KfsArray* array, int32_t index, int32_t n) {
    assert(index >= 0 && n >= 0 && index + n <= array->count);
    if (n < 1)
        return;
    std::memmove(kfs_array_at(array, index), kfs_array_at(array, index + n),
                 static_cast<size_t>(array->count - index - n) * array->elementSize);
    array->count -= n;
}

void kfs_array_move(KfsArray* array, int32_t from, int32_t to, int32_t n) {
    assert(from >= 0 && n >= 0 && from + n <= array->count && to >= 0 && to + n <= array->count);
    if (from == to || n < 1)
        return;
    // The caches move one entry to their newest end on every hit: a small
    // run is set aside on the stack, and the elements between slide over.
    const size_t element = static_cast<size_t>(array->elementSize);
    const size_t bytes = static_cast<size_t>(n) * element;
    uint8_t local[64];
    void* aside = bytes <= sizeof local ? local : std::malloc(bytes);
    if (!aside)
        return;
    std::memcpy(aside, kfs_array_at(array, from), bytes);
    if (from < to)
        std::memmove(kfs_array_at(array, from), kfs_array_at(array, from + n),
                     static_cast<size_t>(to - from) * element);
    else
        std::memmove(kfs_array_at(array, to + n), kfs_array_at(array, to),
                     static_cast<size_t>(from - to) * element);
    std::memcpy(kfs_array_at(array, to), aside, bytes);
    if (aside != local)
        std::free(aside);
}
