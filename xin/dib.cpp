/*
 * Measures packed bitmaps held in memory and loads .BMP files into a single memory block. The
 * measuring functions build on one another: the pixels start after the header and the palette, and
 * the palette's size is the colour count times the entry size. The loader reads both headers,
 * settles the colour count and image size, compares them with the file's length, and only then
 * grows the block and reads the rest.
 */
#include "xin/dib.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/file_share.h"
#include "xin/app.h"

using namespace plat;

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;

// A 12-byte core header has 16-bit width and height, which puts the bit count at offset 10; the
// 32-bit fields of an information header move it to 14.
uint16_t BitCountOf(const uint8_t* h) {
    return DibRead32(h) == kCoreHeaderSize ? DibRead16(h + 10) : DibRead16(h + 14);
}

bool ReadExactly(FILE* f, uint8_t* out, size_t n) {
    return std::fread(out, 1, n, f) == n;
}

// Takes over both the file and the block, so a caller returns the result at once and touches
// neither again. A null f is for failures before the file is open.
uint8_t* FailRead(FILE* f, uint8_t* block) {
    if (f)
        std::fclose(f);
    XinMemoryFree(block);
    return nullptr;
}

} // namespace

// Only the low 16 bits count: 0x10000 is treated as unset and falls through to the bit count. With
// clr_used 0, 4 bits give 16 entries and 24 bits give 0.
uint32_t DibStoredColorCount(uint32_t clr_used, uint16_t bit_count) {
    if (clr_used & 0xFFFF)
        return clr_used & 0xFFFF;
    return bit_count <= 8 ? (1u << bit_count) : 0;
}

uint32_t DibImageSize(uint16_t bit_count, int32_t width, int32_t height) {
    const int64_t size = DibPixelBytes(width, height, bit_count);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

uint32_t DibColorCount(const void* header) {
    const auto* h = static_cast<const uint8_t*>(header);
    if (DibRead32(h) != kCoreHeaderSize && (DibRead32(h + 32) & 0xFFFF) != 0)
        return DibRead32(h + 32) & 0xFFFF;
    switch (BitCountOf(h)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint32_t DibPaletteSize(const void* header) {
    const auto* h = static_cast<const uint8_t*>(header);
    return DibColorCount(h) * (DibRead32(h) == kCoreHeaderSize ? 3 : 4);
}

// For an 8-bit information header with biClrUsed 0 the pixels start at 40 + 256 * 4 = 1064; for an
// 8-bit core header at 12 + 256 * 3 = 780.
const uint8_t* DibBits(const void* header) {
    const auto* h = static_cast<const uint8_t*>(header);
    return h + DibRead32(h) + DibPaletteSize(h);
}

// Measures an image one row high, with planes times bits as the depth; a negative answer becomes
// 0.
int32_t DibRowWidth(const BITMAPINFOHEADER* header) {
    const int64_t row = DibPixelBytes(header->biWidth, 1, int64_t{header->biPlanes} * header->biBitCount);
    return row < 0 ? 0 : static_cast<int32_t>(row);
}

HPALETTE DibPaletteCreate(const void* dib) {
    if (!dib)
        return nullptr;
    const auto* h = static_cast<const uint8_t*>(dib);
    const uint32_t n = DibRead32(h + 32) & 0xFFFF;
    if (DibRead32(h) == kCoreHeaderSize || n == 0)
        return nullptr;
    // LOGPALETTE already contains one entry in its 8 bytes, so this leaves room for one more than
    // n: 2 colours take 16 bytes where 12 would do.
    const size_t bytes = 8 + 4 * static_cast<size_t>(n);
    auto* lp = static_cast<LOGPALETTE*>(std::calloc(1, bytes));
    if (!lp)
        return nullptr;
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    const uint8_t* quad = h + DibRead32(h);
    for (uint32_t i = 0; i < n; ++i, quad += 4) {
        PALETTEENTRY& e = lp->palPalEntry[i];
        // The table stores blue, green, red and a spare byte, the reverse of the order
        // PALETTEENTRY wants.
        e.peRed = quad[2], e.peGreen = quad[1], e.peBlue = quad[0], e.peFlags = 0;
    }
    HPALETTE palette = CreatePalette(lp);
    std::free(lp);
    return palette;
}

uint8_t* DibFileRead(const char* path, uint32_t* size) {
    // Cleared before anything can fail, so a null result comes with size 0.
    if (size)
        *size = 0;
    auto* block = static_cast<uint8_t*>(XinMemoryAllocZero(kInfoHeaderSize + 256 * 4));
    if (!block || !path)
        return FailRead(nullptr, block);
    FILE* f = OpenShared(path, "rb", kShareDenyNone);
    if (!f)
        return FailRead(nullptr, block);
    uint8_t file_header[kFileHeaderSize];
    // The bytes 'B' (0x42) and 'M' (0x4D) read as 0x4D42 in little-endian order. Other header
    // sizes are refused because the fixed offsets used below hold for the 40-byte header.
    if (!ReadExactly(f, file_header, kFileHeaderSize) || DibRead16(file_header) != 0x4D42 ||
        !ReadExactly(f, block, kInfoHeaderSize) || DibRead32(block) != kInfoHeaderSize)
        return FailRead(f, block);
    const uint16_t bits = DibRead16(block + 14);
    const uint32_t colors = DibStoredColorCount(DibRead32(block + 32), bits);
    if (colors > 256)
        return FailRead(f, block);
    // The implied count is written back so that readers of the finished block see the table:
    // DibPaletteCreate makes no palette while this field is 0.
    if (DibRead32(block + 32) == 0)
        DibWrite32(block + 32, colors);
    if (DibRead32(block + 20) == 0)
        DibWrite32(block + 20, DibImageSize(bits, static_cast<int32_t>(DibRead32(block + 4)),
                                            static_cast<int32_t>(DibRead32(block + 8))));
    const uint32_t image = DibRead32(block + 20);
    // The sum is 64-bit so that a huge image size cannot wrap round before the limit below is
    // tested. An 8-bit image of 10 by 10 has 12-byte rows, so 40 + 1024 + 120 = 1184.
    const uint64_t total = uint64_t{kInfoHeaderSize} + 4 * colors + image;
    // The pixel data is read from the offset the file header gives, else
    // after the colour table; it must be there before room is made for it,
    // and uncompressed rows must fill what the width and height claim.
    const uint32_t offset = DibRead32(file_header + 10);
    // Without an offset the pixels follow the table: for the 1184-byte example, 14 + 1184 - 120 =
    // 1078.
    const uint64_t pixels_at = offset ? offset : kFileHeaderSize + total - image;
    const int64_t rows = DibPixelBytes(static_cast<int32_t>(DibRead32(block + 4)),
                                       static_cast<int32_t>(DibRead32(block + 8)), bits);
    const bool uncompressed = DibRead32(block + 16) == BI_RGB;
    struct stat status;
    if (total > 0x7FFFFFFF || ::fstat(fileno(f), &status) != 0 || rows < 0 ||
        pixels_at + image > static_cast<uint64_t>(status.st_size) ||
        (uncompressed && pixels_at + static_cast<uint64_t>(rows) > static_cast<uint64_t>(status.st_size)))
        return FailRead(f, block);
    // The result is kept apart from block, so that on null FailRead still has the old block to
    // free.
    auto* grown = static_cast<uint8_t*>(XinMemoryRealloc(block, static_cast<uint32_t>(total)));
    if (!grown)
        return FailRead(f, block);
    block = grown;
    if (!ReadExactly(f, block + kInfoHeaderSize, 4 * colors))
        return FailRead(f, block);
    // The seek comes after the colour table is read, because the table directly follows the
    // headers while the pixels may lie further on.
    if (offset != 0 && std::fseek(f, offset, SEEK_SET) != 0)
        return FailRead(f, block);
    uint8_t* pixels = block + kInfoHeaderSize + 4 * colors;
    // Reads at most 32768 bytes at a time: 70000 bytes arrive as 32768, 32768 and 4464. An image
    // size of 0 reads nothing.
    for (uint32_t done = 0; done < image;) {
        const uint32_t piece = image - done < 32768 ? image - done : 32768;
        if (!ReadExactly(f, pixels + done, piece))
            return FailRead(f, block);
        done += piece;
    }
    std::fclose(f);
    if (size)
        *size = static_cast<uint32_t>(total);
    return block;
}
