/*
 * Keeps a memory bitmap that other bitmaps can be stretched onto and that can be saved to a file,
 * and checks whether a DIB in memory fits its stated size. A surface holds its bitmap selected in
 * its own context from creation to destruction, except while it is being saved. The DIB check
 * needs no surface.
 */
#include "xin/printing/offscreen.h"

#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "xin/dib.h"
#include "xin/image.h"

using namespace plat;

struct XinOffscreen {
    CBitmap bitmap;        // the surface's pixels
    HDC dc = nullptr;      // a memory context with the bitmap selected
    HGDIOBJ old = nullptr; // what the context held before
};

XinOffscreen* XinOffscreenCreate(int32_t width, int32_t height) {
    if (width < 1 || height < 1)
        return nullptr;
    auto* surface = new XinOffscreen;
    HDC screen = GetDC(nullptr);
    surface->dc = CreateCompatibleDC(screen);
    const BOOL made = surface->bitmap.Attach(CreateCompatibleBitmap(screen, width, height));
    ReleaseDC(nullptr, screen);
    if (!surface->dc || !made) {
        // Either part may be missing here; old is still null, so the destroy call skips the
        // reselect.
        XinOffscreenDestroy(surface);
        return nullptr;
    }
    surface->old = SelectObject(surface->dc, static_cast<HBITMAP>(surface->bitmap));
    PatBlt(surface->dc, 0, 0, width, height, WHITENESS);
    return surface;
}

void XinOffscreenDestroy(XinOffscreen* surface) {
    if (!surface)
        return;
    if (surface->dc) {
        // The bitmap must leave the context before delete runs its destructor, as GDI does not
        // delete a selected bitmap.
        if (surface->old)
            SelectObject(surface->dc, surface->old);
        DeleteDC(surface->dc);
    }
    delete surface;
}

void XinOffscreenBitmapStretchDraw(XinOffscreen* surface, CBitmap* bitmap, const XiRect* destination,
                                   const XiRect* source) {
    if (!surface || !bitmap || !destination || !source)
        return;
    HDC from = CreateCompatibleDC(surface->dc);
    // GDI lets a bitmap be in one context at a time, so the caller's must not be selected
    // elsewhere.
    HGDIOBJ old = SelectObject(from, static_cast<HBITMAP>(*bitmap));
    // HALFTONE averages source pixels when the bitmap is shrunk.
    SetStretchBltMode(surface->dc, HALFTONE);
    StretchBlt(surface->dc, destination->left, destination->top, destination->right - destination->left,
               destination->bottom - destination->top, from, source->left, source->top,
               source->right - source->left, source->bottom - source->top, SRCCOPY);
    SelectObject(from, old);
    DeleteDC(from);
}

uint16_t XinOffscreenSave(XinOffscreen* surface, const char* name, int32_t dpi) {
    if (!surface)
        return 0;
    // The bitmap is read while no context holds it.
    SelectObject(surface->dc, surface->old);
    const uint16_t saved = XinBitmapSave(&surface->bitmap, name, dpi);
    SelectObject(surface->dc, static_cast<HBITMAP>(surface->bitmap));
    return saved;
}

bool XinBitmapDIBFits(const void* dib, uint32_t size) {
    // 40 bytes cover the header fields read below, the last of which ends at byte 16.
    if (!dib || size < 40)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(dib);
    const uint32_t header = DibRead32(bytes);
    const int32_t width = static_cast<int32_t>(DibRead32(bytes + 4));
    const int32_t height = static_cast<int32_t>(DibRead32(bytes + 8));
    const uint16_t bits = DibRead16(bytes + 14);
    if (header < 40 || header > size || width < 1 || height == 0 || height == INT32_MIN)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Rows of whole 32-bit words, counted wide enough not to overflow.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // A negative height means rows stored top down, so its magnitude counts. Width 10 at 24 bits
    // gives rows of 32 bytes; height -5 makes that 160 bytes of pixels, and with a 40-byte header
    // and no palette 200 are needed.
    const uint64_t pixels = row * static_cast<uint64_t>(std::llabs(height));
    const uint64_t needed = header + static_cast<uint64_t>(DibPaletteSize(dib)) + pixels;
    return needed <= size;
}
