#include "core/defs/binary_memory.h"

#include <cstdlib>
#include <cstring>

XiResBinaryMemImp::XiResBinaryMemImp(const XiError& errors, const uint8_t* data, int64_t length)
    : XiResBinaryDataImp(errors) {
    const bool given = data != nullptr && length > 0 && length <= kMaxSize;
    if (given && Reserve(length)) {
        std::memcpy(buffer_, data, static_cast<size_t>(length));
        size_ = length;
    } else {
        (void)Reserve(kInitialCapacity);
    }
    position_ = 0;
    CheckHeader(data ? 0 : 1);
}

XiResBinaryMemImp::~XiResBinaryMemImp() {
    std::free(buffer_);
}

void XiResBinaryMemImp::GetName(XiString& out) {
    out = XiString("Memory");
}

bool XiResBinaryMemImp::Reserve(int64_t needed) {
    if (needed > kMaxSize)
        return false;
    if (needed <= capacity_)
        return true;
    // A store made over nothing still grows: never double a zero capacity.
    int64_t capacity = capacity_ < kInitialCapacity ? kInitialCapacity : capacity_;
    while (capacity < needed)
        capacity *= 2;
    if (capacity > kMaxSize)
        capacity = kMaxSize;
    auto* grown = static_cast<uint8_t*>(std::realloc(buffer_, static_cast<size_t>(capacity)));
    if (!grown)
        return false;
    buffer_ = grown;
    capacity_ = capacity;
    return true;
}

int32_t XiResBinaryMemImp::WriteRaw(const void* buffer, uint32_t count) {
    const int64_t end = position_ + static_cast<int64_t>(count);
    if (!Reserve(end))
        return 0;
    if (count > 0)
        std::memcpy(buffer_ + position_, buffer, count);
    if (end > size_)
        size_ = end;
    position_ = end;
    return 1;
}

uint32_t XiResBinaryMemImp::Tell() {
    return static_cast<uint32_t>(position_);
}

int32_t XiResBinaryMemImp::SeekRaw(uint32_t position, bool fromEnd) {
    if (static_cast<int64_t>(position) > size_)
        return 1;
    position_ = fromEnd ? size_ - position : position;
    return 0;
}

int32_t XiResBinaryMemImp::ReadRaw(void* buffer, uint32_t count) {
    const int64_t available = size_ > position_ ? size_ - position_ : 0;
    const int64_t copied = available < count ? available : static_cast<int64_t>(count);
    if (copied > 0)
        std::memcpy(buffer, buffer_ + position_, static_cast<size_t>(copied));
    position_ += copied;
    return copied == static_cast<int64_t>(count) ? 1 : 0;
}

bool XiResBinaryMemImp::Open(int32_t mode) {
    (void)mode;
    return true;
}
