#pragma once

#include <cstddef>
#include <string>

#include "platform/gdi/gdi.h"

// Images in files and in memory, as bitmaps and icons. Files are read by
// their content (BMP, PNG, JPEG, GIF, ICO) and written in the format their
// extension names (.bmp, .png, .jpg/.jpeg; anything else fails). A bitmap
// read from a file keeps the file's depth (a 24-bit BMP is a 24-bit
// bitmap); BMP files are written by this layer itself, bottom-up with rows
// padded to 4 bytes.
namespace plat {

using HANDLE = void*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// Null for data this layer cannot read.
HBITMAP LoadBitmapFromFile(const char* path);
HBITMAP LoadBitmapFromMemory(const void* data, size_t size);
// FALSE when the format is unknown or the file cannot be written.
BOOL SaveBitmapToFile(HBITMAP bitmap, const char* path);

HICON LoadIconFromFile(const char* path);
// An icon from one image of an icon file (a BITMAPINFOHEADER of twice the
// height, colour table, colour rows, then the 1-bit mask rows; or PNG
// data). Null for data that is neither.
HICON CreateIconFromResourceEx(const BYTE* data, DWORD size, BOOL icon, DWORD version, int cx, int cy,
                               UINT flags);
HICON CreateIconFromResource(const BYTE* data, DWORD size, BOOL icon, DWORD version);
// An icon from a colour bitmap, with black pixels of a 1-bit mask kept and
// white ones transparent (no mask: all kept).
HICON CreateIconFromBitmaps(HBITMAP color, HBITMAP mask);

struct ICONINFO {
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;  // 1-bit: 1 where transparent; the caller deletes it
    HBITMAP hbmColor = nullptr; // 32-bit; the caller deletes it
};
BOOL GetIconInfo(HICON icon, ICONINFO* out);

// LR_LOADFROMFILE loads name as a file; other names are looked up by the
// program's resource loader (SetImageResourceLoader; null restores the
// built-in pictures of resources.h), none: null. Bitmaps answer an HBITMAP,
// icons an HICON.
HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
using ImageResourceLoader = HANDLE (*)(HINSTANCE instance, const char* name, UINT type, UINT flags);
void SetImageResourceLoader(ImageResourceLoader loader);

// The framework's image class: one bitmap, loaded and saved as above.
class CImage {
public:
    CImage() = default;
    ~CImage() { Destroy(); }
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // 0 on success, kFail on failure.
    int32_t Load(const char* path);
    int32_t Load(const void* data, size_t size);
    int32_t Save(const char* path) const;
    void Attach(HBITMAP bitmap);
    HBITMAP Detach();
    void Destroy();
    bool IsNull() const { return bitmap_ == nullptr; }
    operator HBITMAP() const { return bitmap_; }
    int GetWidth() const;
    int GetHeight() const;
    int GetBPP() const;

    static constexpr int32_t kFail = -2147467259; // E_FAIL

private:
    HBITMAP bitmap_ = nullptr; // owned unless detached
};

} // namespace plat
