#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_gdi.h"

// Images, icons and bitmaps of the XIN calls, over the image cache: loading
// and releasing, packed DIBs to and from bitmaps, BMP files, the application
// icon and palette. GUI thread only.

// Loads a bitmap through the cache after setting its directory; the 3-D
// colour mapping unless plain. use_search_path is given to the cache.
plat::CBitmap* XinImageLoad(const char* name, const char* dir, uint16_t plain, int32_t use_search_path,
                            int32_t reserved);
// The cache's answer; an image the cache does not know is deleted.
bool XinImageRelease(plat::CBitmap* image);
plat::HICON XinIconLoad(const char* file);
plat::HICON XinAppIconSet(const char* file);
plat::HICON XinAppIconGet();
void XinPaletteLoad(const char* file);
plat::HPALETTE XinAppPaletteGet();
// "<format>|<patterns>|..." of the readable formats, the combined entry
// "All Image Files" first; icons only with all_formats. A XIN memory block.
char* XinImageFileFilterGet(uint16_t all_formats);

// Packed DIB size (header, colour table, pixels); 0 and zero sizes for null.
uint32_t XinBitmapDIBSizeGet(plat::CBitmap* bitmap, uint16_t* width, uint16_t* height);
// Fills the packed DIB when size holds it all; else leaves buffer alone.
void XinBitmapDIBFill(plat::CBitmap* bitmap, uint32_t size, void* buffer);
// A new bitmap (DIB section) from a packed DIB; null when it cannot be made.
plat::CBitmap* XinBitmapFromDIB(int32_t unused, const void* dib);
// 1 when the file was written whole (.BMP, resolution in dpi or 0 to keep;
// other extensions by their format), else 0.
uint16_t XinBitmapSave(plat::CBitmap* bitmap, const char* name, int32_t dpi);
// Writes a Windows bitmap file whatever the name's ending: uncompressed,
// bottom-up, in the given depth (0 keeps the bitmap's own). 1 when written
// whole, else 0.
uint16_t XinBitmapSaveBmp(plat::CBitmap* bitmap, const char* name, int32_t dpi, int32_t bitsPerPixel);
// The found file's bytes in a XIN memory block (a BMP converted to the
// stored form first), or null.
uint8_t* XinImageFileRead(const char* name, uint32_t* size);
void XinIconSizeGet(int32_t id, int32_t* width, int32_t* height);
// Bytes copied to the stream, or 0.
uint32_t XinFileWriteToStream(const char* name, FILE* stream);

// The names the callers above use.
inline void* XinBitmapToDib(plat::CBitmap* bitmap, uint32_t size, void* buffer) {
    XinBitmapDIBFill(bitmap, size, buffer);
    return buffer;
}
