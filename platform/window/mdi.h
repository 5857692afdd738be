#pragma once

#include "platform/window/win_types.h"

// The multiple-document client: a child window of class "MDICLIENT" that
// holds the document windows of a frame, keeps which of them is active,
// and moves activation between them. Activating a document window sends
// WM_NCACTIVATE and then WM_MDIACTIVATE (wParam the window losing, lParam
// the window gaining activation) to the old and then the new one, brings
// the new one to the top and gives it the focus while the frame is active.
// A click into a document window, or the focus entering it, activates it.
//
// Document windows take the style they are given (plus WS_CHILD and
// WS_CLIPSIBLINGS), so windows without caption or frame are possible; one
// created while the active window is maximised is created maximised.
namespace plat {

inline const char* const kMdiClientClass = "MDICLIENT";

// WM_MDITILE's wParam: stacked at full width, or side by side at full height.
constexpr WPARAM MDITILE_VERTICAL = 0;
constexpr WPARAM MDITILE_HORIZONTAL = 1;

// The workbook frame's menu notices: a worksheet tells the MDI client that
// its menu changed (both parameters -1), and the client tells its frame,
// which redraws its bar.
constexpr UINT kWorksheetMenuChanged = 0x084E;
constexpr UINT kWorkbookMenuChanged = 0x084D;

// The MDI client keeps the frame's bar in step with its documents:
// WM_MDISETMENU (wParam the new bar or null, lParam the window menu or null;
// answers the old bar) lists the documents at the end of the window menu
// ("&1 title" with the document's id, the active one checked; ids start at
// CLIENTCREATESTRUCT::idFirstChild and stay contiguous); WM_MDIREFRESHMENU
// lists them again. While the active document is maximised and has
// WS_SYSMENU, its system menu is the bar's item 0. The frame's
// DefFrameProc activates the document whose id a WM_COMMAND carries.

// What WM_CREATE of an MDI client carries in CREATESTRUCT::lpCreateParams.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;
    UINT idFirstChild = 0;
};

// WM_MDICREATE's lParam; the new window's CREATESTRUCT::lpCreateParams
// points to it.
struct MDICREATESTRUCT {
    const char* szClass = nullptr;
    const char* szTitle = nullptr;
    HINSTANCE hOwner = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    DWORD style = 0;
    LPARAM lParam = 0;
};

// The default answers of a frame with an MDI client, and of a document
// window.
LRESULT DefFrameProc(HWND frame, HWND client, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Control+F4 closes the active document window, Control+F6 activates the
// next; TRUE when the key was one of them.
BOOL TranslateMDISysAccel(HWND client, const MSG* msg);

} // namespace plat
