/*
 * Paints child windows that show text, an icon, a bitmap, a filled rectangle or a frame, as the
 * type bits of the window style say. StaticProc receives the messages and keeps a StaticState per
 * window in one map; the entry appears with the first message and goes at WM_NCDESTROY. Messages
 * that change the content store it and invalidate, and the drawing waits for WM_PAINT, where Paint
 * picks the routine for the type. RegisterStaticClass has to run before CStatic::Create, which
 * makes its window from that class.
 */
#include <map>

#include "platform/ui/controls_private.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

constexpr WORD STN_CLICKED = 0;

struct StaticState {
    HFONT font = nullptr;     // WM_SETFONT; not owned
    HICON icon = nullptr;     // SS_ICON; not owned
    HBITMAP bitmap = nullptr; // SS_BITMAP; not owned
};

std::map<HWND, StaticState>& Statics() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* statics = new std::map<HWND, StaticState>;
    return *statics;
}

// The colour of the rectangle and frame types: black, grey, white.
int ShapeColor(DWORD type) {
    // The shades are system colours, so they follow the colour scheme. The two white types come
    // out of the default branch.
    switch (type) {
    case SS_BLACKRECT:
    case SS_BLACKFRAME:
        return COLOR_WINDOWFRAME;
    case SS_GRAYRECT:
    case SS_GRAYFRAME:
        return COLOR_BTNSHADOW;
    default:
        return COLOR_WINDOW;
    }
}

void DrawText(HDC dc, HWND hwnd, const StaticState& s, DWORD style, RECT r) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DWORD type = style & SS_TYPEMASK;
    UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    // Only these two types keep to one line; left, centred and right text wraps at words within
    // the client width.
    format |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) ? DT_SINGLELINE : DT_WORDBREAK;
    format |= (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    // The string is held in a local so that its characters outlive the draw call. That call is
    // qualified because the function around it has the same name and would hide it.
    std::string text = TextOf(hwnd);
    ::plat::DrawText(dc, text.c_str(), -1, &r, format);
    SelectObject(dc, old);
}

void DrawImage(HDC dc, const StaticState& s, DWORD style, RECT r) {
    BITMAP bm;
    int w = 0, h = 0;
    if (s.bitmap && GetObject(s.bitmap, sizeof(bm), &bm)) {
        w = bm.bmWidth;
        h = bm.bmHeight;
    } else if (s.icon) {
        w = GetSystemMetrics(SM_CXICON);
        h = GetSystemMetrics(SM_CYICON);
    }
    int x = 0, y = 0;
    // Centring also clears the background, since the image may not cover it. A 32-pixel icon in a
    // client area 100 wide starts at (100 - 32) / 2 = 34; in one 20 wide it starts at -6 and loses
    // both sides. Without the style the image sits at the top left corner and its surroundings are
    // left alone.
    if (style & SS_CENTERIMAGE) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        x = (r.right - w) / 2;
        y = (r.bottom - h) / 2;
    }
    if (s.bitmap) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.bitmap);
        BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (s.icon) {
        DrawIcon(dc, x, y, s.icon);
    }
}

void Paint(HDC dc, HWND hwnd) {
    const StaticState& s = Statics()[hwnd];
    DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    DWORD type = style & SS_TYPEMASK;
    RECT r;
    GetClientRect(hwnd, &r);
    switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        FillRect(dc, &r, GetSysColorBrush(ShapeColor(type)));
        break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        // Frames leave their inside as it is: their owners draw there.
        FrameRect(dc, &r, GetSysColorBrush(ShapeColor(type)));
        break;
    case SS_ETCHEDFRAME: {
        // Two one-pixel frames set off by one pixel make the groove. In a 100 by 50 client area
        // the highlight spans 1,1 to 100,50 and the shadow 0,0 to 99,49. The shadow comes second,
        // so it wins at the pixels where they cross.
        RECT light = r;
        light.left += 1;
        light.top += 1;
        FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        r.right -= 1;
        r.bottom -= 1;
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        break;
    }
    case SS_ICON:
    case SS_BITMAP:
        DrawImage(dc, s, style, r);
        break;
    default:
        DrawText(dc, hwnd, s, style, r);
        break;
    }
}

// Answers the handle it replaces, which stays the caller's to release. Type 0 is the bitmap and
// any other value the icon.
LRESULT SetImage(HWND hwnd, StaticState& s, WPARAM type, LPARAM image) {
    LRESULT old;
    if (type == 0) { // IMAGE_BITMAP
        old = reinterpret_cast<LRESULT>(s.bitmap);
        s.bitmap = reinterpret_cast<HBITMAP>(image);
    } else {
        old = reinterpret_cast<LRESULT>(s.icon);
        s.icon = reinterpret_cast<HICON>(image);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // References into a std::map survive the insertion of other entries, so s stays good while
    // messages to other static windows add theirs. It ends with the erase at WM_NCDESTROY.
    StaticState& s = Statics()[hwnd];
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(dc, hwnd);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the erase without painting, which lets the frame types keep what is inside them.
        return TRUE;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, message, wparam, lparam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        // The low-level redraw flag comes in lparam; without it the new font shows at the next
        // paint.
        s.font = reinterpret_cast<HFONT>(wparam);
        if (lparam) {
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STM_SETICON:
        return SetImage(hwnd, s, 1, static_cast<LPARAM>(wparam));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s.icon);
    case STM_SETIMAGE:
        return SetImage(hwnd, s, wparam, lparam);
    case STM_GETIMAGE:
        return wparam == 0 ? reinterpret_cast<LRESULT>(s.bitmap) : reinterpret_cast<LRESULT>(s.icon);
    case WM_LBUTTONDOWN:
        if (GetWindowLong(hwnd, GWL_STYLE) & SS_NOTIFY) {
            // The press itself reports the click, not the release. The parent may destroy this
            // window while handling it, so nothing here touches s afterwards.
            SendMessage(GetParent(hwnd), WM_COMMAND,
                        MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), STN_CLICKED),
                        reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    case WM_NCDESTROY:
        Statics().erase(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

void RegisterStaticClass() {
    RegisterControlClass(kStaticClass, StaticProc, 0, IDC_ARROW);
}

} // namespace detail

PLAT_IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, kStaticClass, text, style | WS_CHILD, rect, parent, id);
}

HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    // The control keeps only the handle: the bitmap must live until it is replaced or the control
    // is gone.
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap)));
}

} // namespace plat
