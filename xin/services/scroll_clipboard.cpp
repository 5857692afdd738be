#include "xin/services/scroll_clipboard.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/gdi/clipboard.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/ui/scroll_bar.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/image.h"
#include "xin/small.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

// The window and bar code a scroll call acts on; false for kinds without bars.
bool BarOf(const XinWindow* w, int16_t vertical, HWND* hwnd, int* bar) {
    if (!w || !w->native)
        return false;
    switch (w->kind) {
    case XinKindMainFrame:
    case XinKindDocument:
    case XinKindPopup:
    case XinKindDockBar:
    case XinKindChild:
    case XinKindDockWindow:
        *bar = vertical ? SB_VERT : SB_HORZ;
        break;
    case XinKindScrollBar:
        *bar = SB_CTL;
        break;
    default:
        return false;
    }
    *hwnd = w->native->GetSafeHwnd();
    return *hwnd != nullptr;
}

HWND ClipboardOwner() {
    CWnd* frame = XinMainFrameGet();
    return frame ? frame->GetSafeHwnd() : nullptr;
}

UINT ProgramFormat() {
    static const UINT format = RegisterClipboardFormat("QN Corvel Data");
    return format;
}

UINT NativeFormat(int32_t format) {
    switch (format) {
    case 0:
        return CF_TEXT;
    case 1:
        return CF_DIB;
    case 2:
        return ProgramFormat();
    default:
        return 0;
    }
}

void* TextFrom(HGLOBAL block, int32_t* size) {
    const char* text = static_cast<const char*>(GlobalLock(block));
    if (!text)
        return nullptr;
    const size_t room = GlobalSize(block);
    const size_t n = strnlen(text, room);
    char* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(n + 1)));
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = '\0';
        *size = static_cast<int32_t>(n);
    }
    GlobalUnlock(block);
    return copy;
}

// The bytes of a packed DIB's colour table.
size_t ColorTableSize(const BITMAPINFOHEADER& h) {
    size_t colors = h.biClrUsed;
    if (!colors && h.biBitCount <= 8)
        colors = size_t{1} << h.biBitCount;
    if (h.biCompression == 3 /* bit fields */)
        colors = 3;
    return colors * sizeof(RGBQUAD);
}

// The image bytes a header describes (its own claim when it gives one).
size_t ImageSize(const BITMAPINFOHEADER& h) {
    if (h.biSizeImage)
        return h.biSizeImage;
    const size_t stride =
        ((static_cast<size_t>(h.biWidth < 0 ? -h.biWidth : h.biWidth) * h.biBitCount + 31) / 32) * 4;
    return stride * static_cast<size_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight);
}

// A bitmap from the packed DIB; null when the header claims more than the
// block holds (a damaged or hostile clipboard entry).
void* BitmapFrom(HGLOBAL block, XinClipboardBitmapCheck callback, int32_t argument) {
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes)
        return nullptr;
    void* result = nullptr;
    const size_t room = GlobalSize(block);
    BITMAPINFOHEADER header;
    if (room >= sizeof(header)) {
        std::memcpy(&header, bytes, sizeof(header));
        const size_t bits_at = header.biSize + ColorTableSize(header);
        const size_t image = ImageSize(header);
        const bool fits = header.biSize >= sizeof(header) && bits_at <= room && image <= room - bits_at;
        const int32_t record[2] = {argument, static_cast<int32_t>(image)};
        if (fits && (!callback || callback(record))) {
            void* bits = nullptr;
            HWND owner = ClipboardOwner();
            HDC dc = GetDC(owner);
            HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(bytes), DIB_RGB_COLORS,
                                           &bits, nullptr, 0);
            ReleaseDC(owner, dc);
            if (dib && bits) {
                std::memcpy(bits, bytes + bits_at, image);
                auto* bitmap = new CBitmap;
                bitmap->Attach(dib);
                result = bitmap;
            }
        }
    }
    GlobalUnlock(block);
    return result;
}

} // namespace

int32_t XinScrollBarPositionGet(XinWindow* w, int16_t vertical) {
    HWND hwnd;
    int bar;
    return BarOf(w, vertical, &hwnd, &bar) ? GetScrollPos(hwnd, bar) : 0;
}

int32_t XinScrollBarPositionSet(XinWindow* w, int16_t vertical, int32_t position) {
    HWND hwnd;
    int bar;
    return BarOf(w, vertical, &hwnd, &bar) ? SetScrollPos(hwnd, bar, position, TRUE) : 0;
}

void XinScrollBarRangeGet(XinWindow* w, int16_t vertical, int32_t* minimum, int32_t* maximum) {
    HWND hwnd;
    int bar;
    assert(minimum && maximum);
    int lo = 0, hi = 0;
    if (BarOf(w, vertical, &hwnd, &bar))
        GetScrollRange(hwnd, bar, &lo, &hi);
    *minimum = lo;
    *maximum = hi;
}

int32_t XinScrollBarPageGet(XinWindow* w, int16_t vertical) {
    HWND hwnd;
    int bar;
    SCROLLINFO info;
    info.fMask = SIF_PAGE;
    if (!BarOf(w, vertical, &hwnd, &bar) || !GetScrollInfo(hwnd, bar, &info))
        return -1;
    return static_cast<int32_t>(info.nPage) - 1;
}

void XinScrollBarDataSet(XinWindow* w, int16_t vertical, int32_t minimum, int32_t maximum, int32_t page,
                         int32_t position) {
    HWND hwnd;
    int bar;
    if (!BarOf(w, vertical, &hwnd, &bar))
        return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = minimum;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page + 1);
    info.nPos = position;
    SetScrollInfo(hwnd, bar, &info, TRUE);
}

int16_t XinClipboardFormatAvailable(int32_t format) {
    const UINT native = NativeFormat(format);
    return native && IsClipboardFormatAvailable(native) ? 1 : 0;
}

void* XinClipboardGet(int32_t format, int32_t* size, XinClipboardBitmapCheck callback, int32_t argument) {
    assert(size);
    *size = 0;
    const UINT native = NativeFormat(format);
    if (!native || !IsClipboardFormatAvailable(native) || !OpenClipboard(ClipboardOwner()))
        return nullptr;
    void* result = nullptr;
    if (HGLOBAL block = GetClipboardData(native)) {
        if (format == 0)
            result = TextFrom(block, size);
        else if (format == 1)
            result = BitmapFrom(block, callback, argument);
    }
    CloseClipboard();
    return result;
}

namespace {

// The bitmap as a packed DIB (CF_DIB); nothing when it has no DIB form.
void BitmapPut(CBitmap* bitmap) {
    const uint32_t size = XinBitmapDIBSizeGet(bitmap, nullptr, nullptr);
    if (size == 0)
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
        if (block)
            GlobalFree(block);
        return;
    }
    XinBitmapDIBFill(bitmap, size, target);
    GlobalUnlock(block);
    SetClipboardData(CF_DIB, block);
}

} // namespace

int32_t XinClipboardPut(int32_t format, int32_t size, const void* data) {
    if (!OpenClipboard(ClipboardOwner()))
        return 0;
    EmptyClipboard();
    if (size <= 0 || !data || (format != 0 && format != 1))
        return CloseClipboard(); // the program's own format cannot be put
    if (format == 1) {
        BitmapPut(static_cast<CBitmap*>(const_cast<void*>(data)));
        return CloseClipboard();
    }
    const auto* bytes = static_cast<const char*>(data);
    const size_t total = bytes[size - 1] == '\0' ? static_cast<size_t>(size) : static_cast<size_t>(size) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, total);
    char* target = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!target) {
        if (block)
            GlobalFree(block);
        return CloseClipboard();
    }
    std::memcpy(target, bytes, total - 1);
    target[total - 1] = '\0';
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    return CloseClipboard();
}

uint32_t XinColorSystemGet(int32_t index) {
    static const int kColors[] = {12, 5, 15, 20, 16, 21, 17, 8, 18, 0, 2, 3, 9, 19, 27};
    if (index < 0 || index > 14)
        return 0;
    const DWORD c = GetSysColor(kColors[index]);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

namespace {

int32_t MdiPixelsPerInch(int which) {
    CWnd* mdi = XinMdiClientGet();
    if (!mdi)
        return 0;
    HDC dc = GetDC(mdi->GetSafeHwnd());
    if (!dc)
        return 0;
    const int32_t value = GetDeviceCaps(dc, which);
    ReleaseDC(mdi->GetSafeHwnd(), dc);
    return value;
}

} // namespace

int32_t XinMetricGet(int32_t index) {
    switch (index) {
    case 0:
        return GetSystemMetrics(SM_CYICON);
    case 1:
        return GetSystemMetrics(SM_CXICON);
    case 2:
        return GetSystemMetrics(SM_CYHSCROLL);
    case 3:
        return std::max(16, GetSystemMetrics(SM_CXVSCROLL));
    case 4:
        return GetSystemMetrics(SM_CYSCREEN);
    case 5:
        return GetSystemMetrics(SM_CXSCREEN);
    case 6:
        return GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYEDGE);
    case 7:
        return GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE);
    case 8:
        return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYEDGE);
    case 9:
        return GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXEDGE);
    case 10:
        return GetSystemMetrics(SM_CYDLGFRAME);
    case 11:
        return GetSystemMetrics(SM_CXDLGFRAME);
    case 12:
        return GetSystemMetrics(SM_CYFRAME);
    case 13:
        return GetSystemMetrics(SM_CXFRAME);
    case 14:
        return GetSystemMetrics(SM_CYMENU);
    case 15:
        return GetSystemMetrics(SM_CYCAPTION);
    case 16:
        return GetSystemMetrics(SM_CYSMCAPTION);
    case 17:
        return GetSystemMetrics(SM_CYVTHUMB);
    case 18:
        return GetSystemMetrics(SM_CXHTHUMB);
    case 19:
        return MdiPixelsPerInch(LOGPIXELSX);
    case 20:
        return MdiPixelsPerInch(LOGPIXELSY);
    default:
        return 0;
    }
}

int16_t XinWildcardMatch(const char* text, const char* pattern, int16_t case_sensitive) {
    const char* back_pattern = nullptr; // the '*' to resume at
    const char* back_text = nullptr;    // where the text resumes then
    for (;;) {
        if (!*text) {
            while (*pattern == '*')
                ++pattern;
            return *pattern ? 0 : 1;
        }
        if (*pattern == '*') {
            ++pattern;
            back_pattern = pattern;
            back_text = text + 1;
            continue;
        }
        if (*pattern && (*pattern == '?' || XinCharEqual(*pattern, *text, case_sensitive))) {
            ++pattern;
            ++text;
            continue;
        }
        if (!back_pattern)
            return 0;
        pattern = back_pattern;
        text = back_text++;
    }
}
