/*
 * Draws the program's bitmaps and icons with GDI calls at the moment they are asked for, instead
 * of reading them from resource data. LoadProgramImage chooses by type and then by name or number,
 * and a painter function runs on a memory context through Draw. Each request that succeeds makes a
 * new object, and an unknown name or type gives null. MapSystemGreys is a separate step that
 * recolours a finished bitmap to the current system colours.
 */
#include "platform/gdi/resources.h"

#include <strings.h>

#include <cstring>
#include <functional>

#include "platform/gdi/gdi.h"

namespace plat {
namespace {

// Both the arrows' background and one of the greys MapSystemGreys looks for, so an arrow passed
// through it gets the button face colour behind it.
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

// A 24-bit DIB section drawn by draw through a memory context.
HBITMAP Draw(int cx, int cy, const std::function<void(HDC)>& draw) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = cy;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    draw(dc);
    // The bitmap must be out of the context before it is returned, since GDI lets a bitmap be
    // selected into only one context at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// FillRect leaves out the right and bottom edges, so this rectangle covers exactly cx by cy
// pixels.
void Fill(HDC dc, int cx, int cy, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    RECT r{0, 0, cx, cy};
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A solid triangle of rows 7, 5, 3, 1 pixels wide (pointing down) or the
// other way up, centred in 16 x 16.
HBITMAP Arrow(bool down) {
    return Draw(16, 16, [down](HDC dc) {
        Fill(dc, 16, 16, kLightGrey);
        for (int row = 0; row < 4; ++row) {
            // Row 0 has half 3 and runs from x 4 to 10, seven pixels; row 3 has half 0 and is the
            // single pixel x 7. Pointing down, the rows go from y 6 to 9; pointing up, they go
            // from 9 back to 6, so the wide row is at the bottom.
            int half = 3 - row;
            int y = down ? 6 + row : 9 - row;
            for (int x = 8 - half - 1; x <= 8 + half - 1; ++x) {
                SetPixel(dc, x, y, RGB(0, 0, 0));
            }
        }
    });
}

// Pixel (0, 0) gets the first colour and (1, 0) the second. The even side length keeps the pattern
// unbroken where copies of the tile meet.
HBITMAP Checks(COLORREF on, COLORREF off) {
    return Draw(8, 8, [on, off](HDC dc) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                SetPixel(dc, x, y, (x + y) % 2 == 0 ? on : off);
            }
        }
    });
}

HBITMAP Banner() {
    return Draw(348, 100, [](HDC dc) {
        for (int y = 0; y < 100; ++y) { // navy at the top to blue at the bottom
            // Blue runs from 96 in row 0 to 195 in row 99; a banner taller than 160 rows would
            // push the value past 255.
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 96 + y));
            RECT r{0, y, 348, y + 1};
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        LOGFONT lf;
        lf.lfHeight = -36;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "Arial");
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        RECT r{0, 0, 348, 100};
        DrawText(dc, "QN Corvel", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    });
}

// A blue rounded square with a white ring; transparent outside the square.
HICON AppIcon() {
    auto shape = [](HDC dc, COLORREF fill, COLORREF ring, COLORREF outside) {
        Fill(dc, 32, 32, outside);
        HBRUSH b = CreateSolidBrush(fill);
        HGDIOBJ old_brush = SelectObject(dc, b);
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        RoundRect(dc, 1, 1, 32, 32, 8, 8);
        // The outline is drawn in a second pass with an empty brush, so the inside of the ring
        // keeps the square's fill. The original pen is still in old_pen; putting it back takes
        // this one out of the context before it is deleted.
        HPEN pen = CreatePen(PS_SOLID, 3, ring);
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, 8, 8, 24, 24);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(pen);
        DeleteObject(b);
    };
    HBITMAP color = Draw(32, 32, [&](HDC dc) { shape(dc, RGB(0, 64, 160), RGB(255, 255, 255), 0); });
    // The same shape draws the mask, so its edge matches the colour bitmap. Fill and ring are both
    // black here, which makes the whole square opaque; white marks the transparent outside.
    HBITMAP mask = Draw(32, 32, [&](HDC dc) { shape(dc, 0, 0, RGB(255, 255, 255)); });
    HICON icon = CreateIconFromBitmaps(color, mask);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// The standard icons of message boxes: a disc with a sign on it,
// transparent outside the disc.
HICON SignIcon(COLORREF disc, COLORREF sign, const char* text) {
    auto shape = [&](HDC dc, COLORREF fill, COLORREF ink, COLORREF outside, bool with_sign) {
        Fill(dc, 32, 32, outside);
        HBRUSH b = CreateSolidBrush(fill);
        HGDIOBJ old_brush = SelectObject(dc, b);
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, 1, 1, 32, 32);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(b);
        // The mask needs only the disc, as the sign lies within it and is opaque anyway. The brush
        // and pen are already restored at this point, so leaving early leaks nothing.
        if (!with_sign) {
            return;
        }
        LOGFONT lf;
        lf.lfHeight = -22;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "Arial");
        HFONT font = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        RECT r{0, 0, 32, 32};
        DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    };
    HBITMAP color = Draw(32, 32, [&](HDC dc) { shape(dc, disc, sign, 0, true); });
    HBITMAP mask = Draw(32, 32, [&](HDC dc) { shape(dc, 0, 0, RGB(255, 255, 255), false); });
    HICON icon = CreateIconFromBitmaps(color, mask);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

// Each call draws a fresh icon. An id outside these four gives null, which LoadProgramImage passes
// on.
HICON StandardIcon(uintptr_t id) {
    switch (id) {
    case IDI_HAND:
        return SignIcon(RGB(200, 0, 0), RGB(255, 255, 255), "X");
    case IDI_QUESTION:
        return SignIcon(RGB(0, 64, 160), RGB(255, 255, 255), "?");
    case IDI_EXCLAMATION:
        return SignIcon(RGB(240, 200, 0), RGB(0, 0, 0), "!");
    case IDI_ASTERISK:
        return SignIcon(RGB(0, 64, 160), RGB(255, 255, 255), "i");
    default:
        return nullptr;
    }
}

// A resource name may be a small number stored in the pointer. That has to be ruled out before
// strcasecmp, which would otherwise read from the number as an address.
bool Named(const char* name, const char* builtin) {
    return !IS_INTRESOURCE(name) && strcasecmp(name, builtin) == 0;
}

// The counterpart of Named: compares the pointer's value and does not read through it, so a real
// string does not match.
bool Numbered(const char* name, uintptr_t id) {
    return IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) == id;
}

// Text names match in either case. Two of the names share the downward arrow, but each request
// still gets a bitmap of its own.
HBITMAP BuiltInBitmap(const char* name) {
    if (Named(name, "COMBO.BMP")) {
        return Arrow(true);
    }
    if (Named(name, "TREEDOWN.BMP")) {
        return Arrow(true);
    }
    if (Named(name, "TREEUP.BMP")) {
        return Arrow(false);
    }
    if (Named(name, "GRAYING_BMP")) {
        return Checks(RGB(255, 255, 255), RGB(0, 0, 0));
    }
    if (Named(name, "GRAYING2_BMP")) {
        return Checks(kLightGrey, RGB(255, 255, 255));
    }
    if (Numbered(name, kIdAboutBanner)) {
        return Banner();
    }
    return nullptr;
}

} // namespace

void MapSystemGreys(HBITMAP bitmap) {
    BITMAP bm;
    // Answers 0 for a handle that is not a valid bitmap, which is then left alone.
    if (GetObject(bitmap, sizeof(bm), &bm) == 0) {
        return;
    }
    // The two arrays are paired by index: a pixel of 128, 128, 128 becomes the button shadow
    // colour. Only exact matches change, so a grey of 191 stays as it is.
    const COLORREF from[3] = {RGB(128, 128, 128), kLightGrey, RGB(223, 223, 223)};
    const COLORREF to[3] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
                            GetSysColor(COLOR_3DLIGHT)};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < bm.bmHeight; ++y) {
        for (int x = 0; x < bm.bmWidth; ++x) {
            // Read once per pixel and compared with the old greys only. A pixel just changed to a
            // colour that is also a later entry of from is therefore not mapped a second time.
            COLORREF c = GetPixel(dc, x, y);
            for (int i = 0; i < 3; ++i) {
                if (c == from[i] && from[i] != to[i]) {
                    SetPixel(dc, x, y, to[i]);
                }
            }
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

// The instance and the last argument play no part. For icons the program's own number is tried
// before the standard ones, and an icon asked for by text gives null.
HANDLE LoadProgramImage(HINSTANCE, const char* name, UINT type, UINT) {
    if (name == nullptr) {
        return nullptr;
    }
    if (type == IMAGE_ICON) {
        if (Numbered(name, kIdAppIcon)) {
            return AppIcon();
        }
        return IS_INTRESOURCE(name) ? StandardIcon(reinterpret_cast<uintptr_t>(name)) : nullptr;
    }
    return type == IMAGE_BITMAP ? BuiltInBitmap(name) : nullptr;
}

// Like LoadIcon, goes through the general LoadImage with sizes and flags of 0, and only gives the
// untyped handle its type back.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
    return static_cast<HBITMAP>(LoadImage(instance, name, IMAGE_BITMAP, 0, 0, 0));
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
    return static_cast<HICON>(LoadImage(instance, name, IMAGE_ICON, 0, 0, 0));
}

} // namespace plat
