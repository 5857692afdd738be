#pragma once

#include <cstdint>

#include "core/defs/block_heap.h"

// The binary store in memory: the same header, extents and blocks as a
// project file, over a buffer of its own. It carries dragged rows between
// windows and programs, so a store made over delivered bytes trusts nothing
// of them (the base checks the header and every position it follows).
//
// The buffer starts at 1024 bytes and doubles when a write needs more; a
// store never grows beyond 2^31 - 1 bytes (a write that would is refused).
// The medium position moves with reads and writes, as a file's does.
class XiResBinaryMemImp : public XiResBinaryDataImp {
    XI_TYPE_KIND(XiResBinaryMemImp, XiResBinaryDataImp)

public:
    static constexpr int64_t kInitialCapacity = 1024;
    static constexpr int64_t kMaxSize = 0x7FFFFFFF;

    // With data: a copy of the length bytes, whose header is checked (a
    // wrong magic reports 101 with string 668). Without data: an empty
    // store with a new header. A length beyond kMaxSize or below 0 gives an
    // empty medium, whose check then fails.
    XiResBinaryMemImp(const XiError& errors, const uint8_t* data, int64_t length);
    ~XiResBinaryMemImp() override;

    // "Memory".
    void GetName(XiString& out) override;
    int32_t WriteRaw(const void* buffer, uint32_t count) override;
    uint32_t Tell() override;
    // 1, and the position unchanged, for an offset beyond the size.
    int32_t SeekRaw(uint32_t position, bool fromEnd) override;
    // What there is up to the size; 1 only when all count bytes were there.
    int32_t ReadRaw(void* buffer, uint32_t count) override;
    [[nodiscard]] bool Open(int32_t mode) override;

    // The bytes in use; valid until the next write.
    void GetData(const uint8_t*& data, int32_t& size) const noexcept {
        data = buffer_;
        size = static_cast<int32_t>(size_);
    }
    int64_t GetCapacity() const noexcept { return capacity_; }

private:
    // Grows the buffer (doubling) to hold needed bytes; false beyond kMaxSize.
    bool Reserve(int64_t needed);

    uint8_t* buffer_ = nullptr; // owned; capacity_ bytes
    int64_t size_ = 0;          // bytes in use
    int64_t capacity_ = 0;      // bytes allocated
    int64_t position_ = 0;      // the medium position
};
