#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of an input, read front to back; reads past the end give 0, so
// that a target reads every input to its end without a length check of its
// own. Targets derive their readers of numbers and texts from it. The bytes
// are not copied and must outlive the reader.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const noexcept { return at_ >= size_; }
    uint8_t Byte() noexcept { return at_ < size_ ? data_[at_++] : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0; // the next byte to read
};
