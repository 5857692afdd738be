#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/mfc_gdi.h"

// Off-screen drawing surfaces: a bitmap of a fixed size, white when made,
// that bitmaps are stretched into and that is saved as an image file. GUI
// thread only; the caller owns the surface until XinOffscreenDestroy.
struct XinOffscreen;

// A white surface of the size; null for a size below 1 or when no bitmap
// of the size can be made.
XinOffscreen* XinOffscreenCreate(int32_t width, int32_t height);
void XinOffscreenDestroy(XinOffscreen* surface);
// Stretches the source rectangle of the bitmap onto the destination
// rectangle of the surface, smoothing as it scales.
void XinOffscreenBitmapStretchDraw(XinOffscreen* surface, plat::CBitmap* bitmap, const XiRect* destination,
                                   const XiRect* source);
// Saves the surface as XinBitmapSave saves a bitmap: 1 when written whole.
uint16_t XinOffscreenSave(XinOffscreen* surface, const char* name, int32_t dpi);

// Whether the packed bitmap's header, colour table and pixel rows all lie
// within its size bytes (an information header of at least 40 bytes, a
// positive width, a height not 0, 1 to 32 bits a pixel), so that it may be
// handed to XinBitmapFromDIB.
bool XinBitmapDIBFits(const void* dib, uint32_t size);
