/*
 * Every replacement or destruction of the block passes through DropBlock, which picks delete[] or
 * the owner's release call by whether release_ is set; CopyBlock supplies the blob's own copies.
 */
#include "core/blob.h"

#include <cassert>
#include <cstring>

XiBlobImp::XiBlobImp(uint32_t size, const void* bytes) : size_(size), data_(CopyBlock(size, bytes)) {}

XiBlobImp::XiBlobImp(uint32_t size, uint8_t* data, Release release, void* context) noexcept
    : size_(size), data_(data), release_(release), releaseContext_(context) {
    assert(size > 0 && data && release);
}

XiBlobImp::~XiBlobImp() { DropBlock(); }

// Leaves size_ stale, so a caller that keeps the blob must set it.
void XiBlobImp::DropBlock() noexcept {
    if (release_) {
        Release release = release_;
        // Cleared so that the next block, which comes from new[], goes to delete[].
        release_ = nullptr;
        release(releaseContext_);
    } else {
        delete[] data_;
    }
    data_ = nullptr;
}

uint8_t* XiBlobImp::CopyBlock(uint32_t size, const void* bytes) {
    if (size == 0)
        return nullptr;
    uint8_t* block = new uint8_t[size];
    if (bytes)
        std::memcpy(block, bytes, size);
    else
        std::memset(block, 0, size);
    return block;
}

void XiBlobImp::Allocate(uint32_t size) {
    DropBlock();
    size_ = size;
    data_ = size == 0 ? nullptr : new uint8_t[size];
}

void XiBlobImp::SetData(uint32_t size, const void* bytes) {
    // Copy before freeing: the bytes may come from the old block.
    uint8_t* block = CopyBlock(size, bytes);
    // If the copy's allocation throws, this is not reached and the blob keeps its old contents.
    DropBlock();
    size_ = size;
    data_ = block;
}
