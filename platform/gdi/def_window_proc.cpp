/*
 * Supplies the default answer to window messages that a window procedure does not handle itself.
 * DefWindowProc finds the WindowData and either answers from it or passes it to a helper for hit
 * tests, cursors, caption buttons, erasing or system commands. Mouse actions run in stages:
 * WM_NCHITTEST yields a code, the non-client button messages bring that code back, and a completed
 * click becomes a WM_SYSCOMMAND. Many cases send further messages, whose handlers may destroy the
 * window, so the order of reads and sends matters. The pressed caption button is the state kept
 * here between messages.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/menu_system.h"
#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

LRESULT SystemCommand(HWND hwnd, WPARAM command, LPARAM lparam) {
    // The low four bits of a system command are reserved for the system's own use in Win32, so
    // they are masked off before comparing.
    switch (command & 0xFFF0) {
    case SC_KEYMENU:
        // Alt+mnemonic: the bar popup of the top-level window with that mnemonic.
        OpenMenuBarPopup(RootOf(hwnd), static_cast<char>(std::tolower(static_cast<int>(lparam & 0xFF))));
        return 0;
    case SC_CLOSE:
        SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        return 0;
    case SC_RESTORE:
        ShowWindow(hwnd, SW_RESTORE);
        return 0;
    default:
        return 0;
    }
}

// The size counts the terminating zero: "Hello" with size 4 copies "Hel" and a zero, and answers
// 3. Size 0 is turned away first, as size - 1 would wrap to a huge count.
LRESULT CopyText(const WindowData& w, WPARAM size, LPARAM out) {
    char* buffer = reinterpret_cast<char*>(out);
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    size_t n = std::min(w.text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, w.text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

// The hit-test code of a screen point against the window's parts.
LRESULT HitTest(const WindowData& w, POINT screen) {
    RECT wr;
    GetWindowRect(w.hwnd, &wr);
    if (!PtInRect(&wr, screen)) {
        return HTNOWHERE;
    }
    POINT o = ClientOriginOnScreen(w);
    RECT c = ClientRectInParent(w);
    // Built from the client origin on the screen and the size of the client rectangle, because the
    // rectangle itself is in the parent's coordinates.
    RECT client{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
    if (PtInRect(&client, screen)) {
        return HTCLIENT;
    }
    Margins m = MarginsOf(w);
    if ((w.style & WS_VSCROLL) && screen.x >= client.right && screen.y < client.bottom) {
        return HTVSCROLL;
    }
    // The square where both bars would meet belongs to neither test and falls through to the frame
    // and border checks.
    if ((w.style & WS_HSCROLL) && screen.y >= client.bottom && screen.x < client.right) {
        return HTHSCROLL;
    }
    if (w.style & WS_THICKFRAME) {
        int f = GetSystemMetrics(SM_CXFRAME);
        // Right and bottom edges are exclusive: with f = 4 and a window from x = 100 to 300, the
        // left edge is 100 to 103 and the right edge 296 to 299. A corner needs both of its edges
        // to match.
        bool left = screen.x < wr.left + f, right = screen.x >= wr.right - f;
        bool top = screen.y < wr.top + f, bottom = screen.y >= wr.bottom - f;
        if (top) {
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        }
        if (bottom) {
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        }
        if (left) {
            return HTLEFT;
        }
        if (right) {
            return HTRIGHT;
        }
    }
    // WS_CAPTION is made of two style bits, one of them WS_BORDER, so a plain non-zero test would
    // also accept a window with just a border.
    if ((w.style & WS_CAPTION) == WS_CAPTION && screen.y < client.top && screen.y >= client.top - m.top) {
        // CaptionButtonRect works in window coordinates, so the screen point is shifted by the
        // window's corner.
        POINT at{screen.x - wr.left, screen.y - wr.top};
        for (int button : {HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
            RECT b = CaptionButtonRect(w, button);
            if (PtInRect(&b, at)) {
                return button;
            }
        }
        return HTCAPTION;
    }
    return HTBORDER;
}

// A caption button acts on release over the button it was pressed on, as
// its system command.
struct CaptionPress {
    HWND hwnd = nullptr;
    int hit = HTNOWHERE;
};

// One record for all windows, as there is one mouse; the window handle in it tells whose button
// was pressed.
CaptionPress& Pressed() {
    static CaptionPress pressed;
    return pressed;
}

bool IsCaptionButton(WPARAM hit) {
    return hit == HTSYSMENU || hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE;
}

void CaptionButtonRelease(const WindowData& w, WPARAM hit, LPARAM lparam) {
    // Taken and cleared before anything else, so every release ends the press, even one elsewhere,
    // and messages handled during the menu or the command below find none pending.
    CaptionPress pressed = std::exchange(Pressed(), CaptionPress{});
    if (pressed.hwnd != w.hwnd || pressed.hit != static_cast<int>(hit) || !IsCaptionButton(hit)) {
        return;
    }
    WPARAM command = 0;
    switch (hit) {
    case HTCLOSE:
        command = SC_CLOSE;
        break;
    case HTMINBUTTON:
        command = SC_MINIMIZE;
        break;
    case HTMAXBUTTON:
        command = w.show_state == ShowState::kMaximized ? SC_RESTORE : SC_MAXIMIZE;
        break;
    default: {
        RECT b = CaptionButtonRect(w, HTSYSMENU);
        RECT wr;
        GetWindowRect(w.hwnd, &wr);
        // TPM_RETURNCMD makes the menu answer the chosen command instead of sending it; a
        // dismissed menu answers 0, and then nothing is sent.
        command =
            static_cast<WPARAM>(TrackPopupMenu(GetSystemMenu(w.hwnd, FALSE), TPM_RETURNCMD | TPM_NONOTIFY,
                                               wr.left + b.left, wr.top + b.bottom, 0, w.hwnd, nullptr));
        break;
    }
    }
    if (command != 0) {
        SendMessage(w.hwnd, WM_SYSCOMMAND, command, lparam);
    }
}

uintptr_t CursorForHit(int hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return IDC_ARROW;
    }
}

LRESULT SetCursorDefault(const WindowData& w, WPARAM wparam, LPARAM lparam) {
    if ((w.style & WS_CHILD) && SendMessage(w.parent, WM_SETCURSOR, wparam, lparam)) {
        return TRUE;
    }
    // Hit codes may be negative: HTERROR is -2, which LOWORD gives as 0xFFFE. The cast to SHORT
    // restores the sign; without it the comparison below would never match.
    int hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)));
    if (hit == HTERROR) {
        // The high word is the mouse message that caused this one; only a button press beeps, not
        // a mere move.
        UINT m = HIWORD(static_cast<uintptr_t>(lparam));
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) {
            MessageBeep(0);
        }
        return FALSE;
    }
    if (hit == HTCLIENT) {
        // Without a class cursor the current one stays, and FALSE tells the sender that nothing
        // was set.
        if (w.cls->wc.hCursor == nullptr) {
            return FALSE;
        }
        SetCursor(w.cls->wc.hCursor);
        return TRUE;
    }
    SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(CursorForHit(hit))));
    return TRUE;
}

// Erasing fills the paint area with the class brush; without one the
// background stays as it is and the answer says so.
LRESULT EraseBackground(const WindowData& w, HDC hdc) {
    HBRUSH brush = w.cls->wc.hbrBackground;
    if (brush == nullptr) {
        return FALSE;
    }
    RECT client;
    GetClientRect(w.hwnd, &client);
    if (hdc != nullptr) {
        FillRect(hdc, &client, brush);
    }
    return TRUE;
}

// Turns one position change into WM_MOVE and WM_SIZE. A null pos counts as flags 0, so both are
// sent. For a client rectangle of 10, 20, 210, 120 they carry 10, 20 and 200 x 100.
void PositionChanged(const WindowData& w, const WINDOWPOS* pos) {
    HWND hwnd = w.hwnd;
    RECT c = ClientRectInParent(w);
    WPARAM type = w.show_state == ShowState::kMaximized   ? SIZE_MAXIMIZED
                  : w.show_state == ShowState::kMinimized ? SIZE_MINIMIZED
                                                          : SIZE_RESTORED;
    UINT flags = pos ? pos->flags : 0;
    if (!(flags & SWP_NOMOVE)) {
        SendMessage(hwnd, WM_MOVE, 0, MakePointLParam(c.left, c.top));
    }
    // The WM_MOVE handler may have destroyed the window. For that reason w and pos are read before
    // the first send and not touched after it.
    if (!(flags & SWP_NOSIZE) && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SIZE, type, MakePointLParam(c.right - c.left, c.bottom - c.top));
    }
}

} // namespace
} // namespace detail

using namespace detail;

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_SETTEXT:
        // A null pointer sets an empty title.
        w->text = lparam ? reinterpret_cast<const char*>(lparam) : "";
        SyncSurfaceText(*w);
        // A child's caption is ours to draw (the desktop draws a top-level
        // one): a new title shows at once, not at the next activation.
        if ((w->style & WS_CHILD) && (w->style & WS_CAPTION) == WS_CAPTION && IsWindowVisible(hwnd))
            PaintNonClient(hwnd);
        return TRUE;
    case WM_GETTEXT:
        return CopyText(*w, wparam, lparam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: {
        HICON& slot = w->icons[wparam == ICON_BIG ? 1 : 0];
        HICON old = slot;
        slot = reinterpret_cast<HICON>(lparam);
        // The previous icon goes back to the caller and is not destroyed here.
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(w->icons[wparam == ICON_BIG ? 1 : 0]);
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        return SystemCommand(hwnd, wparam, lparam);
    case WM_SYSCHAR:
        // The high bit of GetKeyState means the key is down now. Alt+Space is left out because it
        // is not a menu mnemonic.
        if ((GetKeyState(VK_MENU) & 0x8000) && wparam != ' ') {
            SendMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wparam));
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) {
            // Posted, not sent: the close runs from the message queue after this key message has
            // been dealt with.
            PostMessage(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // An empty paint still has to validate the update region; otherwise WM_PAINT would keep
        // coming back.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return EraseBackground(*w, reinterpret_cast<HDC>(wparam));
    case WM_NCPAINT:
        PaintNonClient(hwnd);
        return 0;
    case WM_NCLBUTTONDOWN:
        // A press anywhere else on the frame clears the record, so an older press cannot pair with
        // a later release.
        Pressed() = IsCaptionButton(wparam) ? CaptionPress{hwnd, static_cast<int>(wparam)} : CaptionPress{};
        if (wparam == HTVSCROLL || wparam == HTHSCROLL) {
            OwnScrollBarPress(hwnd, static_cast<int>(wparam),
                              POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wparam == HTSYSMENU) {
            // Cleared so that the release that ends the double click does not also open the system
            // menu.
            Pressed() = CaptionPress{};
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lparam);
        }
        return 0;
    case WM_NCLBUTTONUP:
        CaptionButtonRelease(*w, wparam, lparam);
        OwnScrollBarTrack(true, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_NCMOUSEMOVE:
        OwnScrollBarTrack(message == WM_NCLBUTTONUP, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        POINT pt{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // Client mouse messages carry client coordinates, while the non-client ones above carry
        // screen coordinates; tracking takes the screen form.
        ClientToScreen(hwnd, &pt);
        OwnScrollBarTrack(message == WM_LBUTTONUP, pt);
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        PositionChanged(*w, reinterpret_cast<const WINDOWPOS*>(lparam));
        return 0;
    case WM_ACTIVATE:
        // The high word is set for a minimized window, which takes no focus. Nothing is done
        // either while a focus change is already running.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam) && !State().focus_in_progress) {
            HWND focus = GetFocus();
            // Focus already inside the window stays on its child control.
            if (focus != hwnd && !IsChild(hwnd, focus)) {
                SetFocus(hwnd);
            }
        }
        return 0;
    case WM_NCACTIVATE:
        // Stored before the repaint, so PaintNonClient runs with the new state in place.
        w->nc_active = wparam ? 1 : 0;
        if ((w->style & WS_CAPTION) == WS_CAPTION && IsWindowVisible(hwnd))
            PaintNonClient(hwnd);
        return TRUE;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_MOUSEACTIVATE:
        if (w->style & WS_CHILD) {
            // A parent may decide for its children: its non-zero answer wins over the default
            // MA_ACTIVATE.
            if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wparam, lparam)) {
                return r;
            }
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        return SetCursorDefault(*w, wparam, lparam);
    case WM_NCHITTEST:
        return HitTest(*w, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    case WM_MOUSEWHEEL:
    case WM_HELP:
        // Unhandled wheel and help messages climb from child to parent until a procedure handles
        // them or a window without WS_CHILD is reached.
        if (w->style & WS_CHILD) {
            return SendMessage(w->parent, message, wparam, lparam);
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace plat
