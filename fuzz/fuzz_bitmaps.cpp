// Bitmaps and icons from outside bytes: packed DIBs and BMP files as the
// image cache gets them, icon files, bitmap files read for their palette,
// and the stored-bitmap compression and expansion.

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/image.h"
#include "platform/window/message_queue.h"
#include "xin/app.h"
#include "xin/dib.h"
#include "xin/image_cache.h"

namespace {

std::string gResolved; // what the resolver answers for every name

uint8_t* Resolver(const char*, uint32_t* size) {
    auto* out = new uint8_t[gResolved.size() + 1];
    std::memcpy(out, gResolved.data(), gResolved.size());
    *size = static_cast<uint32_t>(gResolved.size());
    return out;
}

void Prepare() {
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnableTestMode();
}

uint8_t* Block(const uint8_t* data, size_t size) {
    auto* block = static_cast<uint8_t*>(XinMemoryAlloc(static_cast<uint32_t>(size ? size : 1)));
    if (size)
        std::memcpy(block, data, size);
    return block;
}

void Measure(plat::HBITMAP bitmap) {
    if (!bitmap)
        return;
    plat::BITMAP info{};
    (void)plat::GetObject(bitmap, sizeof info, &info);
    plat::DeleteObject(bitmap);
}

void Release(plat::CBitmap* bitmap) {
    if (!bitmap)
        return;
    bitmap->DeleteObject();
    delete bitmap;
}

} // namespace

int FuzzBitmaps(const uint8_t* data, size_t size) {
    // The first byte picks what reads the rest.
    if (size < 1 || size > (1u << 20))
        return 0;
    Prepare();
    const uint8_t mode = data[0] % 7;
    ++data, --size;
    InFuzzDirectory here;
    XinImageCacheInit();
    gResolved.assign(reinterpret_cast<const char*>(data), size);
    XinImageResolverSet(Resolver);
    switch (mode) {
    case 0: // a bitmap of the image cache: BMP files, stored compressed or not, and other formats
        Release(XinBitmapFromData("input.bmp", 0));
        Release(XinBitmapFromData("input.bmp", plat::LR_LOADMAP3DCOLORS));
        break;
    case 1: // an icon file of the image cache
        if (plat::HICON icon = XinIconFromData("input.ico"))
            plat::DestroyIcon(icon);
        break;
    case 2: { // a bitmap file compressed for storing, and expanded again
        uint32_t packed = 0;
        uint8_t* stored = XinBmpCompress(Block(data, size), static_cast<uint32_t>(size), &packed);
        if (stored && packed > 14) {
            gResolved.assign(reinterpret_cast<const char*>(stored), packed);
            Release(XinBitmapFromData("stored.bmp", 0));
            uint32_t expanded = 0;
            XinMemoryFree(XinBmpDecompress(Block(stored + 14, packed - 14), packed - 14, &expanded));
        }
        XinMemoryFree(stored);
        break;
    }
    case 3: { // a packed DIB expanded
        uint32_t expanded = 0;
        XinMemoryFree(XinBmpDecompress(Block(data, size), static_cast<uint32_t>(size), &expanded));
        break;
    }
    case 4: { // an old bitmap file made current, then compressed
        uint32_t length = static_cast<uint32_t>(size);
        uint8_t* block = XinBmpCoreToInfo(Block(data, size), &length);
        uint32_t packed = 0;
        XinMemoryFree(block ? XinBmpCompress(block, length, &packed) : nullptr);
        break;
    }
    case 5: { // a bitmap file read for its palette
        WriteFuzzFile("palette.bmp", data, size);
        uint32_t length = 0;
        if (uint8_t* dib = DibFileRead("palette.bmp", &length)) {
            if (plat::HPALETTE palette = DibPaletteCreate(dib))
                plat::DeleteObject(palette);
            XinMemoryFree(dib);
        }
        break;
    }
    default: // one image of an icon file, and any picture the platform reads
        if (plat::HICON icon =
                plat::CreateIconFromResourceEx(data, static_cast<plat::DWORD>(size), 1, 0x30000, 0, 0, 0))
            plat::DestroyIcon(icon);
        Measure(plat::LoadBitmapFromMemory(data, size));
        break;
    }
    XinImageResolverSet(nullptr);
    XinImageCacheFree();
    return 0;
}
