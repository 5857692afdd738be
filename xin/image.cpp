#include "xin/image.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/gdi/image.h"
#include "platform/gdi/resources.h"
#include "platform/os/file_share.h"
#include "xin/app.h"
#include "xin/dib.h"
#include "xin/image_cache.h"
#include "xin/menu.h"

using namespace plat;

namespace {

HICON g_app_icon = nullptr;
HPALETTE g_app_palette = nullptr;

constexpr double kInchesPerMetre = 39.3696;

// The header GetDIBits fills for the bitmap, with the image size completed.
bool HeaderOf(CBitmap* bitmap, BITMAPINFOHEADER* header) {
    if (!bitmap || !bitmap->GetSafeHandle())
        return false;
    BITMAP info{};
    if (!bitmap->GetBitmap(&info))
        return false;
    *header = BITMAPINFOHEADER{};
    header->biWidth = info.bmWidth;
    header->biHeight = info.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(info.bmBitsPixel * info.bmPlanes);
    if (header->biSizeImage == 0)
        header->biSizeImage = DibImageSize(header->biBitCount, header->biWidth, header->biHeight);
    return true;
}

uint32_t TableSize(const BITMAPINFOHEADER& h) {
    return h.biBitCount <= 8 ? 4u << h.biBitCount : 0;
}

bool FillPacked(CBitmap* bitmap, const BITMAPINFOHEADER& h, uint8_t* out) {
    std::memcpy(out, &h, sizeof h);
    HDC screen = GetDC(nullptr);
    const int lines =
        GetDIBits(screen, static_cast<HBITMAP>(bitmap->GetSafeHandle()), 0,
                  static_cast<UINT>(h.biHeight < 0 ? -h.biHeight : h.biHeight), out + sizeof h + TableSize(h),
                  reinterpret_cast<BITMAPINFO*>(out), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return lines > 0;
}

bool EndsWithNoCase(const char* name, const char* tail) {
    const size_t n = std::strlen(name), t = std::strlen(tail);
    return n >= t && strcasecmp(name + n - t, tail) == 0;
}

std::vector<uint8_t> ReadWhole(const char* path) {
    std::vector<uint8_t> bytes;
    FILE* f = OpenShared(path, "rb", kShareDenyNone);
    if (!f)
        return bytes;
    uint8_t chunk[32768];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

} // namespace

CBitmap* XinImageLoad(const char* name, const char* dir, uint16_t plain, int32_t use_search_path,
                      int32_t reserved) {
    (void)reserved;
    if (dir)
        XinImageCacheDirectorySet(dir);
    const uint32_t flags = plain ? 0 : LR_LOADMAP3DCOLORS;
    return static_cast<CBitmap*>(
        XinImageCacheLoad(name, kXinImageBitmap, flags, use_search_path, nullptr, nullptr));
}

bool XinImageRelease(CBitmap* image) {
    if (!image)
        return false;
    if (XinImageCacheRelease(image, kXinImageBitmap))
        return true;
    image->DeleteObject();
    delete image;
    return false;
}

HICON XinIconLoad(const char* file) {
    return static_cast<HICON>(XinImageCacheLoad(file, kXinImageIcon, 0, 1, nullptr, nullptr));
}

HICON XinAppIconSet(const char* file) {
    g_app_icon = XinIconLoad(file);
    return g_app_icon;
}

HICON XinAppIconGet() {
    return g_app_icon;
}

void XinPaletteLoad(const char* file) {
    uint32_t size = 0;
    uint8_t* dib = DibFileRead(file, &size);
    if (!dib)
        return;
    if (HPALETTE palette = DibPaletteCreate(dib)) {
        if (g_app_palette)
            DeleteObject(g_app_palette);
        g_app_palette = palette;
    }
    XinMemoryFree(dib);
}

HPALETTE XinAppPaletteGet() {
    return g_app_palette;
}

char* XinImageFileFilterGet(uint16_t all_formats) {
    struct Format {
        const char* name;
        const char* patterns;
        bool icon;
    };
    static const Format kFormats[] = {
        {"BMP", "*.bmp;*.dib;*.rle", false},
        {"JPEG", "*.jpg;*.jpeg;*.jpe;*.jfif", false},
        {"GIF", "*.gif", false},
        {"TIFF", "*.tif;*.tiff", false},
        {"PNG", "*.png", false},
        {"ICO", "*.ico", true},
    };
    std::string all, each;
    for (const Format& f : kFormats) {
        if (f.icon && !all_formats)
            continue;
        all += (all.empty() ? "" : ";") + std::string(f.patterns);
        each += std::string(f.name) + " (" + f.patterns + ")|" + f.patterns + "|";
    }
    return XinStringDup(("All Image Files|" + all + "|" + each).c_str());
}

uint32_t XinBitmapDIBSizeGet(CBitmap* bitmap, uint16_t* width, uint16_t* height) {
    BITMAPINFOHEADER h{};
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!HeaderOf(bitmap, &h))
        return 0;
    if (width)
        *width = static_cast<uint16_t>(h.biWidth);
    if (height)
        *height = static_cast<uint16_t>(h.biHeight);
    return sizeof h + TableSize(h) + h.biSizeImage;
}

void XinBitmapDIBFill(CBitmap* bitmap, uint32_t size, void* buffer) {
    BITMAPINFOHEADER h{};
    if (!buffer || !HeaderOf(bitmap, &h) || size < sizeof h + TableSize(h) + h.biSizeImage)
        return;
    FillPacked(bitmap, h, static_cast<uint8_t*>(buffer));
}

CBitmap* XinBitmapFromDIB(int32_t unused, const void* dib) {
    (void)unused;
    if (!dib)
        return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(dib);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP section = CreateDIBSection(screen, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!section || !bits)
        return section ? (DeleteObject(section), nullptr) : nullptr;
    const uint32_t room = DibImageSize(h.biBitCount, h.biWidth, h.biHeight);
    const uint32_t image = h.biSizeImage ? h.biSizeImage : room;
    std::memcpy(bits, DibBits(dib), image < room ? image : room);
    auto* bitmap = new CBitmap;
    bitmap->Attach(section);
    return bitmap;
}

uint16_t XinBitmapSave(CBitmap* bitmap, const char* name, int32_t dpi) {
    if (!bitmap || !name)
        return 0;
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(".BMP") == std::string::npos)
        return SaveBitmapToFile(static_cast<HBITMAP>(bitmap->GetSafeHandle()), name) ? 1 : 0;
    return XinBitmapSaveBmp(bitmap, name, dpi, 0);
}

uint16_t XinBitmapSaveBmp(CBitmap* bitmap, const char* name, int32_t dpi, int32_t bitsPerPixel) {
    if (!bitmap || !name)
        return 0;
    BITMAPINFOHEADER h{};
    if (!HeaderOf(bitmap, &h))
        return 0;
    h.biSize = sizeof h;
    h.biCompression = BI_RGB;
    if (bitsPerPixel) {
        h.biBitCount = static_cast<WORD>(bitsPerPixel);
        h.biSizeImage = DibImageSize(h.biBitCount, h.biWidth, h.biHeight);
    }
    if (dpi) {
        h.biXPelsPerMeter = static_cast<LONG>(dpi * kInchesPerMetre);
        h.biYPelsPerMeter = h.biXPelsPerMeter;
    }
    const uint32_t table = TableSize(h);
    std::vector<uint8_t> block(sizeof h + table + h.biSizeImage, 0);
    if (!FillPacked(bitmap, h, block.data()))
        return 0;
    std::memcpy(block.data(), &h, sizeof h); // keep the resolution GetDIBits may not carry
    uint8_t file_header[14] = {'B', 'M'};
    const uint32_t file_size = 14 + static_cast<uint32_t>(block.size());
    DibWrite32(file_header + 2, file_size);
    DibWrite32(file_header + 10, file_size - h.biSizeImage);
    FILE* f = OpenShared(name, "w+b", kShareDenyWrite);
    if (!f)
        return 0;
    const bool whole = std::fwrite(file_header, 1, 14, f) == 14 &&
                       std::fwrite(block.data(), 1, block.size(), f) == block.size();
    return (std::fclose(f) == 0 && whole) ? 1 : 0;
}

uint8_t* XinImageFileRead(const char* name, uint32_t* size) {
    *size = 0;
    char* path = XinFileFind(name, 1);
    if (!path)
        return nullptr;
    std::vector<uint8_t> bytes = ReadWhole(path);
    XinMemoryFree(path);
    if (bytes.empty())
        return nullptr;
    auto* block = static_cast<uint8_t*>(XinMemoryAlloc(static_cast<uint32_t>(bytes.size())));
    if (!block)
        return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    uint32_t n = static_cast<uint32_t>(bytes.size());
    if (!EndsWithNoCase(name, ".bmp") || n < 2 || block[0] != 'B' || block[1] != 'M') {
        *size = n;
        return block;
    }
    block = XinBmpCoreToInfo(block, &n);
    if (!block)
        return nullptr;
    block = XinBmpCompress(block, n, size);
    return block;
}

void XinIconSizeGet(int32_t id, int32_t* width, int32_t* height) {
    *width = *height = 0;
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(static_cast<uintptr_t>(id)));
    ICONINFO info{};
    const bool known = icon && GetIconInfo(icon, &info);
    if (icon)
        DestroyIcon(icon); // each load makes a new icon object
    if (!known || !info.hbmMask)
        return;
    BITMAP mask{};
    GetObject(info.hbmMask, sizeof mask, &mask);
    *width = mask.bmWidth;
    *height = info.hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
}

uint32_t XinFileWriteToStream(const char* name, FILE* stream) {
    char* path = XinFileFind(name, 1);
    if (!path || !stream) {
        XinMemoryFree(path);
        return 0;
    }
    std::vector<uint8_t> bytes = ReadWhole(path);
    XinMemoryFree(path);
    if (bytes.empty())
        return 0;
    return static_cast<uint32_t>(std::fwrite(bytes.data(), 1, bytes.size(), stream));
}
