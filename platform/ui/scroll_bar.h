#pragma once

#include "platform/ui/mfc_wnd.h"
#include "platform/window/win_types.h"

// Scroll bars: a window's own bars (WS_HSCROLL, WS_VSCROLL, drawn in its
// non-client area, their width taken from the client area) and scroll-bar
// controls (the class "ScrollBar", CScrollBar). Both keep a range, a page
// and a position; the position stays within [min, max - max(page - 1, 0)].
//
// A press on a bar sends WM_VSCROLL / WM_HSCROLL (lParam: the control, or
// null for a window's own bar) with SB_LINEUP / SB_LINEDOWN on the arrows,
// SB_PAGEUP / SB_PAGEDOWN beside the thumb, SB_THUMBTRACK while the thumb
// is dragged and SB_THUMBPOSITION where it is let go; every release ends
// with SB_ENDSCROLL. The bars never move their position themselves: the
// owner sets it.
//
// A window's own bar shows when its range can scroll (max - min + 1 above
// the page) and hides otherwise, unless SIF_DISABLENOSCROLL keeps it shown
// and disabled.
namespace plat {

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr int SB_LINEUP = 0;
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINEDOWN = 1;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGEUP = 2;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGEDOWN = 3;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_TOP = 6;
constexpr int SB_BOTTOM = 7;
constexpr int SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// Styles of scroll-bar controls.
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;

inline const char* const kScrollBarClass = "ScrollBar";

struct SCROLLINFO {
    UINT cbSize = 28;
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// bar: SB_HORZ or SB_VERT of a window, SB_CTL of a scroll-bar control.
// Answers the position after the change.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// Answers the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// The framework's scroll-bar control.
class CScrollBar : public CWnd {
public:
    // style: WS_CHILD etc. with SBS_HORZ or SBS_VERT.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int SetScrollInfo(const SCROLLINFO* info, BOOL redraw = TRUE) {
        return ::plat::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    }
    BOOL GetScrollInfo(SCROLLINFO* info, UINT mask = SIF_ALL) {
        info->fMask = mask;
        return ::plat::GetScrollInfo(m_hWnd, SB_CTL, info);
    }
    int SetScrollPos(int pos, BOOL redraw = TRUE) {
        return ::plat::SetScrollPos(m_hWnd, SB_CTL, pos, redraw);
    }
    int GetScrollPos() const { return ::plat::GetScrollPos(m_hWnd, SB_CTL); }
    void SetScrollRange(int min, int max, BOOL redraw = TRUE) {
        ::plat::SetScrollRange(m_hWnd, SB_CTL, min, max, redraw);
    }
    void GetScrollRange(int* min, int* max) const { ::plat::GetScrollRange(m_hWnd, SB_CTL, min, max); }
    void ShowScrollBar(BOOL show = TRUE) { ::plat::ShowScrollBar(m_hWnd, SB_CTL, show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) {
        return ::plat::EnableScrollBar(m_hWnd, SB_CTL, arrows);
    }
};

} // namespace plat
