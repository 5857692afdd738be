/*
 * Keeps the state of scroll bars, both a window's own and the controls, draws them, turns mouse
 * input into scroll messages and paints the rest of the non-client frame. The state sits in one
 * map keyed by window, and LayoutOf turns it into pixels for drawing and hit testing alike, so the
 * two agree. A press fills the single tracking record and sends the first message; moves and the
 * release go through Track, which posts the rest. Dragging changes only track_pos, while pos
 * changes through SetScrollInfo, which the other setters call.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>
#include <map>

#include "platform/gdi/gdi.h"
#include "platform/gdi/paint.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// max is inclusive, so the default range of 0 to 100 holds 101 units. pos is what the owner last
// set, while track_pos is where the dragged thumb stands, reported for SIF_TRACKPOS. A page of 0
// means that no page size was given.
struct BarState {
    int min = 0, max = 100;
    int page = 0;
    int pos = 0;
    int track_pos = 0;
    bool disabled = false;
};

// A window uses horz and vert for its own bars, and ctl when it is itself a scroll-bar control.
struct Bars {
    BarState horz, vert, ctl;
};

std::map<HWND, Bars>& AllBars() {
    // Never destroyed: what it holds may be used until the process ends.
    static auto* bars = new std::map<HWND, Bars>;
    return *bars;
}

// The first request for a known window creates its entry with default values. The answer is null
// for an unknown window and for SB_BOTH, which names two bars and has to be split by the caller.
// The pointer survives the adding of other windows, because std::map does not move its nodes, but
// not ForgetScrollBars or ResetScrollBars.
BarState* StateOf(HWND hwnd, int bar) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || bar < SB_HORZ || bar > SB_CTL) {
        return nullptr;
    }
    Bars& b = AllBars()[hwnd];
    return bar == SB_HORZ ? &b.horz : bar == SB_VERT ? &b.vert : &b.ctl;
}

// The last position at which a full page still fits. For 0 to 99 with a page of 10 it is 90, and
// with no page it is 99. It never falls below min, which std::clamp in SetScrollInfo relies on.
int MaxPos(const BarState& s) {
    return std::max(s.min, s.max - std::max(s.page - 1, 0));
}

// True when at least one unit lies outside the page. For 0 to 99 a page of 99 can still scroll,
// and a page of 100 cannot.
bool CanScroll(const BarState& s) {
    return s.max > s.min && s.page <= s.max - s.min;
}

bool IsVerticalControl(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

// The rectangle of a window's own bar in window coordinates (the backing
// store's), empty when the bar is not shown.
RECT OwnBarRect(const WindowData& w, int bar) {
    Margins m = MarginsOf(w);
    RECT c = ClientRectInParent(w);
    int cw = c.right - c.left, ch = c.bottom - c.top;
    if (bar == SB_VERT && (w.style & WS_VSCROLL)) {
        // The bar lies just outside the client area and is as long as that area, so the square
        // where two bars meet belongs to neither. PaintNonClient fills it.
        return RECT{m.left + cw, m.top, m.left + cw + GetSystemMetrics(SM_CXVSCROLL), m.top + ch};
    }
    if (bar == SB_HORZ && (w.style & WS_HSCROLL)) {
        return RECT{m.left, m.top + ch, m.left + cw, m.top + ch + GetSystemMetrics(SM_CYHSCROLL)};
    }
    return RECT{};
}

// The parts of a bar along its length.
struct Layout {
    int length = 0, arrow = 0;
    int thumb_start = 0, thumb_len = 0; // thumb_len 0: no thumb
};

// For a bar 200 long and 16 thick with range 0 to 99, page 10 and position 45, the arrows take 16
// each and leave a track of 168. The thumb is 168 * 10 / 100 = 16 long and starts at 16 + 152 * 45
// / 90 = 92.
Layout LayoutOf(const BarState& s, int length, int thickness) {
    Layout l;
    l.length = length;
    // On a bar too short for two full arrows they share the length, and the track shrinks to
    // nothing or one pixel.
    l.arrow = std::min(thickness, length / 2);
    int track = length - 2 * l.arrow;
    if (!CanScroll(s) || s.disabled || track < 8) {
        return l;
    }
    int range = s.max - s.min + 1;
    // The thumb shows the page's share of the range but never gets shorter than 8 pixels, so it
    // can still be grabbed. The track test above makes sure that those 8 pixels fit. Without a
    // page the thumb is as long as the bar is thick, if the track allows it.
    l.thumb_len = s.page > 0 ? std::max(track * s.page / range, 8) : std::min(thickness, track);
    int span = std::max(MaxPos(s) - s.min, 1);
    l.thumb_start = l.arrow + (track - l.thumb_len) * (s.pos - s.min) / span;
    return l;
}

void Box(HDC hdc, RECT r, bool pressed) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
    HBRUSH light = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    HBRUSH dark = GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
    FillRect(hdc, &top, light);
    FillRect(hdc, &left, light);
    // The dark edges come last, so they win the two corners where they meet a light edge.
    FillRect(hdc, &bottom, dark);
    FillRect(hdc, &right, dark);
}

// A small filled triangle pointing along the bar (dir: 0 up, 1 down, 2
// left, 3 right).
void Arrow(HDC hdc, RECT r, int dir, bool enabled) {
    Box(hdc, r, false);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    // Four one-pixel lines of widths 1, 3, 5 and 7 make up the triangle. Each direction only
    // changes which side the narrow end is on.
    for (int i = 0; i < 4; ++i) {
        RECT line;
        switch (dir) {
        case 0:
            line = RECT{cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i};
            break;
        case 1:
            line = RECT{cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i};
            break;
        case 2:
            line = RECT{cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1};
            break;
        default:
            line = RECT{cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1};
            break;
        }
        FillRect(hdc, &line, ink);
    }
}

void DrawBar(HDC hdc, const RECT& r, const BarState& s, bool vertical) {
    int length = vertical ? r.bottom - r.top : r.right - r.left;
    int thickness = vertical ? r.right - r.left : r.bottom - r.top;
    if (length <= 0 || thickness <= 0) {
        return;
    }
    Layout l = LayoutOf(s, length, thickness);
    // Maps offsets along the bar to a rectangle across its full thickness, so the code below
    // serves both directions.
    auto span = [&](int from, int to) {
        return vertical ? RECT{r.left, r.top + from, r.right, r.top + to}
                        : RECT{r.left + from, r.top, r.left + to, r.bottom};
    };
    RECT track = span(l.arrow, length - l.arrow);
    FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    bool enabled = CanScroll(s) && !s.disabled;
    Arrow(hdc, span(0, l.arrow), vertical ? 0 : 2, enabled);
    Arrow(hdc, span(length - l.arrow, length), vertical ? 1 : 3, enabled);
    if (l.thumb_len > 0) {
        Box(hdc, span(l.thumb_start, l.thumb_start + l.thumb_len), false);
    }
}

// Paints straight into the window's DC instead of invalidating, since a window's own bar is
// outside the client area that WM_PAINT covers. A bar that is not shown has an empty rectangle and
// is skipped.
void RedrawOwnBar(HWND hwnd, int bar) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    RECT r = OwnBarRect(*w, bar);
    if (IsRectEmpty(&r)) {
        return;
    }
    HDC dc = GetWindowDC(hwnd);
    DrawBar(dc, r, *StateOf(hwnd, bar), bar == SB_VERT);
    ReleaseDC(hwnd, dc);
}

void Redraw(HWND hwnd, int bar) {
    if (bar == SB_CTL) {
        InvalidateRect(hwnd, nullptr, FALSE);
    } else {
        RedrawOwnBar(hwnd, bar);
    }
}

// Shows or hides a window's own bar by its style bit; the client area
// changes with it (WM_SIZE follows).
void SetOwnBarShown(HWND hwnd, int bar, bool show) {
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    // Leaving when the bit already matches also ends the recursion that would arise when a WM_SIZE
    // handler sets the scroll range again.
    if (((style & bit) != 0) == show) {
        return;
    }
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(show ? (style | bit) : (style & ~bit)));
    // Position, size and order all stay as they are; the call is made for SWP_FRAMECHANGED, which
    // has the frame measured again with the new style.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    FrameChanged(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The code a press at offset `at` along a bar sends; -1 for the thumb.
int CodeAt(const Layout& l, int at) {
    // The arrows are tested before the thumb because they exist even when there is no thumb.
    // Ranges are half open: with a thumb from 92 to 108, offset 91 is a page up, 92 and 107 are
    // the thumb, and 108 is a page down.
    if (at < l.arrow) {
        return SB_LINEUP;
    }
    if (at >= l.length - l.arrow) {
        return SB_LINEDOWN;
    }
    if (l.thumb_len == 0) {
        return SB_ENDSCROLL; // nothing to scroll
    }
    if (at < l.thumb_start) {
        return SB_PAGEUP;
    }
    if (at >= l.thumb_start + l.thumb_len) {
        return SB_PAGEDOWN;
    }
    return -1;
}

// The one bar being tracked between a press and its release.
struct Tracking {
    HWND notify = nullptr;  // the window that gets the scroll messages
    HWND control = nullptr; // the control, or null for an own bar
    HWND owner = nullptr;   // the window whose bar it is
    int bar = SB_VERT;
    bool thumb = false;
    int grab = 0;  // where in the thumb it was taken
    int start = 0; // the bar's screen coordinate along its length at offset 0
};
// A single record is shared by controls and own bars. A null notify means that nothing is tracked,
// and assigning Tracking{} is how tracking ends.
Tracking tracking;

UINT ScrollMessage(bool vertical) {
    return vertical ? WM_VSCROLL : WM_HSCROLL;
}

// wParam has only 16 bits for the position, so a larger one arrives cut. A handler that needs the
// full value reads nTrackPos through GetScrollInfo; for a posted message that may already be a
// later position than the one in the message.
void Notify(bool post, int code, int pos) {
    bool vertical =
        tracking.bar == SB_VERT || (tracking.bar == SB_CTL && IsVerticalControl(tracking.control));
    WPARAM wp = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos));
    auto lp = reinterpret_cast<LPARAM>(tracking.control);
    if (post) {
        PostMessage(tracking.notify, ScrollMessage(vertical), wp, lp);
    } else {
        SendMessage(tracking.notify, ScrollMessage(vertical), wp, lp);
    }
}

// Starts tracking a press at `at` along a bar of `length` and `thickness`.
void Press(int at, int length, int thickness) {
    // The caller must have filled tracking with an existing window and a single bar, because the
    // state is dereferenced without a test.
    BarState& s = *StateOf(tracking.owner, tracking.bar);
    Layout l = LayoutOf(s, length, thickness);
    int code = CodeAt(l, at);
    // A press on a track without a thumb reports nothing and drops the tracking, so no
    // SB_ENDSCROLL follows it either.
    if (code == SB_ENDSCROLL) {
        tracking = Tracking{};
        return;
    }
    tracking.thumb = code == -1;
    tracking.grab = at - l.thumb_start;
    // Set before Notify, because the message is sent synchronously and its handler may ask for the
    // track position at once.
    s.track_pos = s.pos;
    if (tracking.thumb) {
        Notify(false, SB_THUMBTRACK, s.pos);
    } else {
        Notify(false, code, 0);
    }
}

// The inverse of the thumb placement in LayoutOf. With the bar of 200 from there, a thumb taken at
// offset 100 has grab 8. Moving to 138 gives the offset 138 - 8 - 16 = 114 out of 152, and so
// position 90 * 114 / 152 = 67, rounded down.
int ThumbPosFor(const BarState& s, const Layout& l, int at) {
    int track = l.length - 2 * l.arrow - l.thumb_len;
    // With no free track the thumb cannot move, and the division below would be by zero.
    if (track <= 0) {
        return s.pos;
    }
    // The mouse may be far beyond either end during a drag, and the clamp then holds the thumb at
    // that end.
    int offset = std::clamp(at - tracking.grab - l.arrow, 0, track);
    return s.min + (MaxPos(s) - s.min) * offset / track;
}

// Moves or releases: the along-bar coordinate is `at`.
void Track(bool release, int at, int length, int thickness) {
    BarState* s = StateOf(tracking.owner, tracking.bar);
    // A handler of an earlier scroll message may have destroyed the bar's window or the one being
    // notified. Tracking then ends without a further message.
    if (s == nullptr || !IsWindow(tracking.notify)) {
        tracking = Tracking{};
        return;
    }
    if (tracking.thumb) {
        Layout l = LayoutOf(*s, length, thickness);
        int pos = ThumbPosFor(*s, l, at);
        // Moves that do not change the position post nothing, but a release reports the final
        // position even when it equals the last one tracked.
        if (pos != s->track_pos || release) {
            s->track_pos = pos;
            Notify(true, release ? SB_THUMBPOSITION : SB_THUMBTRACK, pos);
        }
    }
    // A press on an arrow or beside the thumb got its message from Press, so this is the only
    // thing Track adds for it. For the thumb it follows SB_THUMBPOSITION.
    if (release) {
        Notify(true, SB_ENDSCROLL, 0);
        tracking = Tracking{};
    }
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    bool vertical = IsVerticalControl(hwnd);
    RECT c;
    GetClientRect(hwnd, &c);
    // A client rectangle starts at 0,0, so its right and bottom are already the sizes.
    int length = vertical ? c.bottom : c.right, thickness = vertical ? c.right : c.bottom;
    // Worked out for each message, but it has a meaning only for the mouse ones. The coordinates
    // are signed and can be negative while the mouse is captured.
    int at = vertical ? GET_Y_LPARAM(lparam) : GET_X_LPARAM(lparam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        DrawBar(dc, c, *StateOf(hwnd, SB_CTL), vertical);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!IsWindowEnabled(hwnd)) {
            return 0;
        }
        // The parent gets the messages, while the control is both their sender and the window
        // whose state is used. This has to be set before Press, which reads it.
        tracking = Tracking{GetParent(hwnd), hwnd, hwnd, SB_CTL, false, 0, 0};
        SetCapture(hwnd);
        Press(at, length, thickness);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        // Mouse moves over a control that is not being dragged end here, since tracking then names
        // another window or none.
        if (tracking.control == hwnd) {
            if (message == WM_LBUTTONUP) {
                ReleaseCapture();
            }
            Track(message == WM_LBUTTONUP, at, length, thickness);
        }
        return 0;
    // DrawBar covers the whole client area with track and arrows, so there is nothing to erase.
    case WM_ERASEBKGND:
        return TRUE;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// The along-bar offset and size of a window's own bar for a screen point.
bool OwnBarGeometry(HWND hwnd, int bar, POINT screen, int* at, int* length, int* thickness) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    RECT r = OwnBarRect(*w, bar);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    // OwnBarRect is relative to the window, and the mouse point is in screen coordinates. A bar
    // that is not shown has length 0 even after the shift, which makes the result false.
    OffsetRect(&r, wr.left, wr.top);
    bool vertical = bar == SB_VERT;
    *at = vertical ? screen.y - r.top : screen.x - r.left;
    *length = vertical ? r.bottom - r.top : r.right - r.left;
    *thickness = vertical ? r.right - r.left : r.bottom - r.top;
    return *length > 0;
}

} // namespace

void RegisterScrollBarClass() {
    WNDCLASS wc;
    wc.lpfnWndProc = ScrollBarProc;
    wc.lpszClassName = kScrollBarClass;
    RegisterClass(&wc);
}

// Any hit code other than HTVSCROLL is taken as the horizontal bar, so callers should pass only
// the two scroll-bar codes. Unlike the control's procedure, this does not capture the mouse
// itself.
void OwnScrollBarPress(HWND hwnd, int hit, POINT screen) {
    int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    int at, length, thickness;
    if (!IsWindowEnabled(hwnd) || !OwnBarGeometry(hwnd, bar, screen, &at, &length, &thickness)) {
        return;
    }
    tracking = Tracking{hwnd, nullptr, hwnd, bar, false, 0, 0};
    Press(at, length, thickness);
}

// Answers whether the mouse event belonged to a drag of a window's own bar. Controls are left out
// because their own procedure tracks them. If the bar has vanished during the drag, the tracking
// is dropped and the event is not taken.
bool OwnScrollBarTrack(bool release, POINT screen) {
    if (tracking.notify == nullptr || tracking.control != nullptr || tracking.owner == nullptr) {
        return false;
    }
    int at, length, thickness;
    if (!OwnBarGeometry(tracking.owner, tracking.bar, screen, &at, &length, &thickness)) {
        tracking = Tracking{};
        return false;
    }
    Track(release, at, length, thickness);
    return true;
}

// Pointers from StateOf for this window are invalid afterwards. Tracking also ends when the window
// is only the one being notified, as the parent of a dragged control is.
void ForgetScrollBars(HWND hwnd) {
    AllBars().erase(hwnd);
    if (tracking.owner == hwnd || tracking.notify == hwnd) {
        tracking = Tracking{};
    }
}

void ResetScrollBars() {
    AllBars().clear();
    tracking = Tracking{};
}

// One caption button: a raised face with its glyph drawn in lines.
void PaintCaptionButton(HDC dc, const WindowData& w, int hit) {
    RECT b = CaptionButtonRect(w, hit);
    if (IsRectEmpty(&b)) {
        return;
    }
    if (hit == HTSYSMENU) {
        if (w.icons[0] != nullptr) {
            // The small icon fills the button, whatever size its image has
            // (a program icon of 32 × 32 would cover the caption's text).
            DrawIconEx(dc, b.left, b.top, w.icons[0], b.right - b.left, b.bottom - b.top, 0, nullptr, DI_NORMAL);
        } else {
            RECT mark{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2};
            FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNFACE));
        }
        return;
    }
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    // A button 16 wide gets an inset of 4 and so a glyph of 8; small buttons keep at least 2.
    int inset = std::max((b.right - b.left) / 4, 2);
    RECT g{b.left + inset, b.top + inset, b.right - inset, b.bottom - inset};
    switch (hit) {
    case HTCLOSE:
        // LineTo leaves out its end point, so each stroke aims one pixel past the glyph to reach
        // the corner.
        MoveToEx(dc, g.left, g.top, nullptr);
        LineTo(dc, g.right, g.bottom);
        MoveToEx(dc, g.right - 1, g.top, nullptr);
        LineTo(dc, g.left - 1, g.bottom);
        break;
    case HTMINBUTTON:
        MoveToEx(dc, g.left, g.bottom - 1, nullptr);
        LineTo(dc, g.right, g.bottom - 1);
        break;
    default: // maximize, or restore while maximized
        if (w.show_state == ShowState::kMaximized) {
            // Restore shows two frames: the rear one is shifted up and right by 1, and the shift
            // by -2, 2 then puts the front one down and left of the middle.
            OffsetRect(&g, 1, -1);
            FrameRect(dc, &g, GetSysColorBrush(COLOR_BTNTEXT));
            OffsetRect(&g, -2, 2);
        }
        FrameRect(dc, &g, GetSysColorBrush(COLOR_BTNTEXT));
        MoveToEx(dc, g.left, g.top + 1, nullptr);
        LineTo(dc, g.right, g.top + 1);
        break;
    }
    // The pen has to leave the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Non-client painting: the border, the client edge, a child's caption and
// the window's own bars, in the margins that the window layer measures.
void PaintNonClient(HWND hwnd) {
    WindowData* w = Find(hwnd);
    if (w == nullptr) {
        return;
    }
    HDC dc = GetWindowDC(hwnd);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    // Draws n nested one-pixel frames and shrinks r each time, so every later part starts inside
    // what has been painted. The order of the steps below is therefore the order from the outside
    // in.
    auto frame = [&](int n, int color) {
        for (int i = 0; i < n; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(color));
            InflateRect(&r, -1, -1);
        }
    };
    if (w->style & WS_THICKFRAME) {
        frame(GetSystemMetrics(SM_CXFRAME), COLOR_BTNFACE);
    } else if ((w->style & WS_DLGFRAME) || (w->ex_style & WS_EX_DLGMODALFRAME)) {
        frame(GetSystemMetrics(SM_CXDLGFRAME), COLOR_BTNFACE);
    } else if (w->style & WS_BORDER) {
        frame(1, COLOR_WINDOWFRAME);
    }
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; testing for
    // nonzero would give a caption to plain bordered windows.
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        int h = GetSystemMetrics((w->ex_style & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        RECT cap{r.left, r.top, r.right, r.top + h};
        // A child's caption looks active only when its top-level window is active and the child
        // itself is marked so.
        bool active = GetActiveWindow() == RootOf(hwnd) && (!(w->style & WS_CHILD) || w->nc_active != 0);
        FillRect(dc, &cap, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        RECT text = cap;
        text.left += 4;
        for (int button : {HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
            PaintCaptionButton(dc, *w, button);
        }
        RECT sys = CaptionButtonRect(*w, HTSYSMENU);
        if (!IsRectEmpty(&sys)) {
            text.left = sys.right + 4;
        }
        // The title ends 2 pixels before the leftmost button present. Absent buttons have an empty
        // rectangle and do not count.
        for (int button : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
            RECT b = CaptionButtonRect(*w, button);
            if (!IsRectEmpty(&b)) {
                text.right = std::min(text.right, b.left - 2);
            }
        }
        DrawText(dc, w->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
        r.top += h;
    }
    if (w->ex_style & WS_EX_CLIENTEDGE) {
        frame(1, COLOR_BTNSHADOW);
        frame(1, COLOR_3DDKSHADOW);
    }
    ReleaseDC(hwnd, dc);
    RedrawOwnBar(hwnd, SB_VERT);
    RedrawOwnBar(hwnd, SB_HORZ);
    // With both bars shown, the corner takes its width from the vertical bar and its height from
    // the horizontal one.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
        RECT v = OwnBarRect(*w, SB_VERT), h = OwnBarRect(*w, SB_HORZ);
        RECT corner{v.left, h.top, v.right, h.bottom};
        HDC wdc = GetWindowDC(hwnd);
        FillRect(wdc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        ReleaseDC(hwnd, wdc);
    }
}

} // namespace detail

using namespace detail;

// Range, page and position are applied in this order because each is limited by the one before.
// With range 0 to 99, a page of 150 is stored as 100, and a position of 50 then becomes 0. Fields
// whose mask bit is missing keep their old value, though the page is not cut again when only the
// range changes.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    BarState* s = StateOf(hwnd, bar);
    if (s == nullptr || info == nullptr) {
        return 0;
    }
    if (info->fMask & SIF_RANGE) {
        s->min = info->nMin;
        // A reversed range collapses to one unit: 10 to 5 is stored as 10 to 10.
        s->max = std::max(info->nMax, info->nMin);
    }
    if (info->fMask & SIF_PAGE) {
        s->page = static_cast<int>(std::min<UINT>(info->nPage, static_cast<UINT>(s->max - s->min + 1)));
    }
    if (info->fMask & SIF_POS) {
        s->pos = info->nPos;
    }
    // Runs even when no position was given, since a new range or page can push the old one out of
    // bounds.
    s->pos = std::clamp(s->pos, s->min, MaxPos(*s));
    // A change of position alone never shows or hides a bar, and controls are not hidden here at
    // all. For 0 to 9 with a page of 10 an own bar disappears, or stays greyed with
    // SIF_DISABLENOSCROLL.
    if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
        bool scroll = CanScroll(*s);
        bool keep = (info->fMask & SIF_DISABLENOSCROLL) != 0;
        s->disabled = !scroll && keep;
        SetOwnBarShown(hwnd, bar, scroll || keep);
    }
    if (redraw) {
        Redraw(hwnd, bar);
    }
    return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    BarState* s = StateOf(hwnd, bar);
    if (s == nullptr || info == nullptr) {
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE) {
        info->nPage = static_cast<UINT>(s->page);
    }
    if (info->fMask & SIF_POS) {
        info->nPos = s->pos;
    }
    if (info->fMask & SIF_TRACKPOS) {
        info->nTrackPos = s->track_pos;
    }
    return TRUE;
}

// Only SIF_POS is set, so range and page stay, and the position is clamped by SetScrollInfo. The
// answer is the old position, or 0 for an unknown window.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    BarState* s = StateOf(hwnd, bar);
    if (s == nullptr) {
        return 0;
    }
    int old = s->pos;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    BarState* s = StateOf(hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    if (StateOf(hwnd, bar) == nullptr) {
        return FALSE;
    }
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    BarState* s = StateOf(hwnd, bar);
    if (s == nullptr || min == nullptr || max == nullptr) {
        return FALSE;
    }
    *min = s->min;
    *max = s->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (FindOrFail(hwnd) == nullptr) {
        return FALSE;
    }
    if (bar == SB_CTL) {
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (bar == SB_VERT || bar == SB_BOTH) {
        SetOwnBarShown(hwnd, SB_VERT, show != 0);
    }
    if (bar == SB_HORZ || bar == SB_BOTH) {
        SetOwnBarShown(hwnd, SB_HORZ, show != 0);
    }
    return TRUE;
}

// SB_BOTH covers the two own bars but not a control. Only ESB_DISABLE_BOTH disables; any other
// value enables the bar.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    for (int b : {SB_HORZ, SB_VERT, SB_CTL}) {
        if (static_cast<int>(bar) == b || (bar == SB_BOTH && b != SB_CTL)) {
            BarState* s = StateOf(hwnd, b);
            if (s == nullptr) {
                return FALSE;
            }
            s->disabled = arrows == ESB_DISABLE_BOTH;
            Redraw(hwnd, b);
        }
    }
    return TRUE;
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, kScrollBarClass, "", style, rect, parent, id);
}

} // namespace plat
