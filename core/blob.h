#pragma once

#include <cstdint>

#include "core/object.h"

// The system's binary buffer: a counted object that owns one heap block of
// exactly GetSize() bytes (no block when the size is 0) and is shared
// through handles.
class XiBlobImp : public XiImp {
    XI_TYPE_OWN(XiBlobImp)

public:
    // Size 0, no data.
    XiBlobImp() noexcept = default;
    // A copy of size bytes; with size 0 no block, whatever bytes is. Null
    // bytes with a size give a block of zeros.
    XiBlobImp(uint32_t size, const void* bytes);
    ~XiBlobImp() override;

    XiBlobImp(const XiBlobImp&) = delete;
    XiBlobImp& operator=(const XiBlobImp&) = delete;

    // Replaces the data by a new block of size bytes with undefined contents
    // (none for 0), for the caller to fill.
    void Allocate(uint32_t size);
    // Replaces size and data by a copy of the bytes (none for 0). The bytes
    // may lie in this blob's own block.
    void SetData(uint32_t size, const void* bytes);

    uint32_t GetSize() const noexcept { return size_; }
    uint8_t* GetData() const noexcept { return data_; }

private:
    static uint8_t* CopyBlock(uint32_t size, const void* bytes);

    uint32_t size_ = 0;        // bytes in the block
    uint8_t* data_ = nullptr;  // owned block of size_ bytes, null when size_ is 0
};
