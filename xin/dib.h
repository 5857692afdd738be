#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

// Packed device-independent bitmaps: a BITMAPINFOHEADER (or the old 12-byte
// BITMAPCOREHEADER), the colour table, then the pixel rows. The measuring
// calls take the address of the header and trust it; DibFileRead checks a
// file against its own sizes before it believes them.

// Colour-table entries: a non-zero biClrUsed (low 16 bits) of an
// information header, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
uint32_t DibColorCount(const void* header);
// The colour table's size: 3 bytes an entry for a core header, else 4.
uint32_t DibPaletteSize(const void* header);
// The first pixel row: after the header and the colour table.
const uint8_t* DibBits(const void* header);
// Bytes per pixel row, padded to 4.
int32_t DibRowWidth(const plat::BITMAPINFOHEADER* header);
// A palette from the colour table when biClrUsed is set; else null.
plat::HPALETTE DibPaletteCreate(const void* dib);
// The packed DIB of a .BMP file in a new XIN memory block (size in *size),
// or null: no such file, no "BM", a core header, a short file.
uint8_t* DibFileRead(const char* path, uint32_t* size);

// Little-endian fields of stored headers.
inline uint32_t DibRead32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t DibRead16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void DibWrite32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16), p[3] = static_cast<uint8_t>(v >> 24);
}
// The colour entries a stored file header implies: biClrUsed, else 2^bits
// up to 8 bits; above 8 bits no table.
uint32_t DibStoredColorCount(uint32_t clr_used, uint16_t bit_count);
// biSizeImage when 0: whole 32-bit words per row times the height.
uint32_t DibImageSize(uint16_t bit_count, int32_t width, int32_t height);
