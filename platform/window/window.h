#pragma once

#include <string>

#include "platform/window/win_constants.h"
#include "platform/window/win_types.h"

// Windows: classes, creation and destruction, the style words and what they
// do, the hierarchy (parent, owner, children in z-order, the desktop),
// showing, placement, texts, rectangles and coordinate mapping, enabling.
//
// All of it runs on the GUI thread (the thread that made the first window);
// windows belong to it. A window handle is never reused within a run, so a
// stale handle is simply not a window (IsWindow is FALSE, calls fail).
//
// Geometry: a window's rectangle is kept in its parent's client coordinates
// (screen coordinates for top-level windows). Its client area is that
// rectangle less the non-client margins that its style bits ask for
// (frames, caption, client edge, its own scroll bars), measured with
// GetSystemMetrics. Coordinates are 32-bit; mouse messages carry them cut
// to signed 16 bits.
namespace plat {

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// What WM_NCCREATE and WM_CREATE carry in lParam (a pointer to it), and what
// a frame's PreCreateWindow may change before creation.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// What WM_WINDOWPOSCHANGED carries in lParam (a pointer to it).
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// WM_GETMINMAXINFO's record.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// The error of the last failing call of this layer on this thread.
DWORD GetLastError();
void SetLastError(DWORD code);

// Registers a window class by name (names compare without regard to case).
// Returns its atom, or 0 when the name is taken or no name or procedure is
// given. A class without CS_DBLCLKS gets a second press instead of
// WM_LBUTTONDBLCLK / WM_RBUTTONDBLCLK.
ATOM RegisterClass(const WNDCLASS* wc);
// FALSE when the class does not exist or windows of it still exist.
BOOL UnregisterClass(const char* name, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* name, WNDCLASS* out);
// The class name of a window, copied into out (at most size - 1 characters);
// the number of characters copied.
int GetClassName(HWND hwnd, char* out, int size);

// Creates a window. WS_CHILD makes a child of parent (required then), in
// parent's client coordinates; otherwise the window is top-level and parent
// becomes its owner. For a child, menu is its id. Sends WM_NCCREATE (FALSE
// fails the creation), WM_CREATE (-1 fails it and destroys the window), then
// WM_SIZE and WM_MOVE; WS_VISIBLE shows it. A top-level window without
// WS_POPUP is overlapped: it always gets WS_CAPTION and WS_CLIPSIBLINGS.
// CW_USEDEFAULT in x or cx lets the system place or size the window.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style, int x,
                    int y, int cx, int cy, HWND parent, HMENU menu, HINSTANCE instance, void* param);
inline HWND CreateWindow(const char* class_name, const char* window_name, DWORD style, int x, int y, int cx,
                         int cy, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, class_name, window_name, style, x, y, cx, cy, parent, menu, instance, param);
}

// Destroys a window, its owned windows and its children: WM_DESTROY goes to
// the window before its children, WM_NCDESTROY to it after theirs; then the
// handle is no longer a window. FALSE for a handle that is not a window.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// The desktop window: the parent of the top-level windows, the size of the
// screen.
HWND GetDesktopWindow();

// Hierarchy. GetParent answers the parent of a child and the owner of a
// top-level window; GW_CHILD is the topmost child; siblings are in z-order,
// topmost first.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND new_parent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetTopWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND parent, int id);

// The window words: GWL_STYLE, GWL_EXSTYLE, GWL_ID, GWL_USERDATA,
// GWL_WNDPROC. GetWindowLong cuts to 32 bits; the Ptr forms keep a pointer.
// The setters answer the previous value; a style change takes effect on the
// margins at once.
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Texts, 8-bit Windows-1252 as everywhere in the system.
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* out, int size);
int GetWindowTextLength(HWND hwnd);
std::string GetWindowTextString(HWND hwnd);

// Showing. ShowWindow answers whether the window was visible before.
// IsWindowVisible is TRUE only when the window and all its ancestors are
// shown. Showing a window invalidates its client area.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// Position and size. Moving or sizing sends WM_WINDOWPOSCHANGED, then
// WM_MOVE and WM_SIZE when they changed.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
// The window system's id (an X11 window id) of the window that shows the
// window: its own when it is a native window, else its top-level window's;
// 0 when it is not shown by any.
uint32_t GetWindowSystemId(HWND hwnd);
// The outer rectangle in screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* out);
// The client area; its origin is (0, 0).
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// Maps points from one window's client coordinates to another's (null is
// the screen). Answers the offset packed as (dx low word, dy high word).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The deepest visible window under a screen point (a disabled child is
// passed over in favour of its parent); null outside every window.
HWND WindowFromPoint(POINT screen_point);
// Window rectangle for a wanted client rectangle with this style.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL has_menu, DWORD ex_style);

// Enabling. A disabled window and its children get no mouse or keyboard
// input; windows it owns (its popups) still do. Sends WM_ENABLE when the
// state changes; answers non-zero when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// A child window that takes the mouse while its top-level window is
// disabled (by a modal dialog that lets the user rearrange the toolbars of
// the window it disables); the rest of that window still takes no input.
void SetInputWhileDisabled(HWND hwnd, bool on);

// The system's measures of window parts (frames, caption, scroll bars,
// screen size).
int GetSystemMetrics(int index);

// Starts the window system, and the event loop under it, before any window
// exists: a process that first waits for calls from others must answer them.
void StartWindowSystem();

// Rectangle helpers.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT pt);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL EqualRect(const RECT* a, const RECT* b);

// The instance handle of the program (resources are looked up through it).
HINSTANCE GetModuleHandle(const char* name);

} // namespace plat
