/*
 * Implements the progress bar control, a window class whose procedure keeps a range and a position
 * per window in one shared map. Messages change that state and invalidate the window, and WM_PAINT
 * then draws the filled part from it. An entry appears with the first message a window gets and
 * goes with WM_NCDESTROY.
 */
#include <map>

#include "platform/ui/controls_private.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

struct ProgressState {
    int low = 0;
    int high = 100;
    int position = 0;
};

std::map<HWND, ProgressState>& Bars() {
    static auto* bars = new std::map<HWND, ProgressState>;
    return *bars;
}

void Paint(HWND hwnd, const ProgressState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    const int span = s.high - s.low;
    if (span > 0 && s.position > s.low) {
        // The product is taken in 64 bits, so a large range times a wide bar does not overflow.
        // With a range of 0 to 200, position 50 and a bar 120 wide, 50 * 120 / 200 fills 30
        // pixels.
        const long long done = static_cast<long long>(s.position - s.low) * (r.right - r.left) / span;
        RECT filled = r;
        filled.right = r.left + static_cast<LONG>(done);
        FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    EndPaint(hwnd, &ps);
}

int Clamp(const ProgressState& s, int position) {
    return position < s.low ? s.low : position > s.high ? s.high : position;
}

LRESULT ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ProgressState& s = Bars()[hwnd];
    switch (message) {
    case WM_PAINT:
        Paint(hwnd, s);
        return 0;
    // Paint fills the whole client area itself, so no separate erase is needed.
    case WM_ERASEBKGND:
        return TRUE;
    case PBM_SETRANGE32: {
        const LRESULT old = MAKELPARAM(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
        s.low = static_cast<int>(wparam);
        s.high = static_cast<int>(lparam);
        // A new range can leave the old position outside it, so it is clamped again.
        s.position = Clamp(s, s.position);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE:
        return wparam ? s.low : s.high;
    case PBM_SETPOS: {
        const LRESULT old = s.position;
        s.position = Clamp(s, static_cast<int>(wparam));
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETPOS:
        return s.position;
    case WM_NCDESTROY:
        // s refers into the erased entry and must not be used after this.
        Bars().erase(hwnd);
        return DefWindowProc(hwnd, message, wparam, lparam);
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

void RegisterProgressClass() {
    RegisterControlClass(kProgressClass, ProgressProc, 0, IDC_ARROW);
}

} // namespace detail
} // namespace plat
