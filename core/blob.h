#pragma once

#include <cstdint>

#include "core/object.h"

// The system's binary buffer: a counted object that owns one block of
// exactly GetSize() bytes (no block when the size is 0) and is shared
// through handles. The block is the blob's own heap block, or one it has
// adopted from whoever made it, which it hands back through that owner's
// release call instead of freeing it.
class XiBlobImp : public XiImp {
    XI_TYPE_OWN(XiBlobImp)

public:
    // Size 0, no data.
    XiBlobImp() noexcept = default;
    // A copy of size bytes; with size 0 no block, whatever bytes is. Null
    // bytes with a size give a block of zeros.
    XiBlobImp(uint32_t size, const void* bytes);
    // Adopts size (> 0) bytes at data, which stay where they are: the blob
    // reads and writes them in place and, when it drops them (destroyed,
    // Allocate, SetData), calls release(context) once instead of freeing
    // them. A received body of many megabytes becomes a blob this way
    // without being copied.
    using Release = void (*)(void* context) noexcept;
    XiBlobImp(uint32_t size, uint8_t* data, Release release, void* context) noexcept;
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
    // Frees the block, or hands an adopted one back.
    void DropBlock() noexcept;

    uint32_t size_ = 0;         // bytes in the block
    uint8_t* data_ = nullptr;   // block of size_ bytes, null when size_ is 0
    Release release_ = nullptr; // an adopted block's owner's release, else null (our heap block)
    void* releaseContext_ = nullptr; // what release_ is called with
};
