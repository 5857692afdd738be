#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/window.h"

// Private to the window layer's own files: the state behind the window,
// message, input, cursor, caret and hot-key calls. Callers above use the
// public headers only. GUI thread only, except the queues (see Queue).
namespace plat::detail {

class Surface; // the Qt widget that shows a window (qt_surface.h)

struct ClassData {
    ATOM atom = 0;
    std::string name;
    WNDCLASS wc; // lpszClassName points into name
    int window_count = 0;
};

// Placement states of a window.
enum class ShowState { kNormal, kMinimized, kMaximized };

struct WindowData {
    HWND hwnd = nullptr;
    ClassData* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    LONG_PTR id = 0;        // GWL_ID: a child's id
    LONG_PTR user_data = 0; // GWL_USERDATA
    HWND parent = nullptr;  // the parent of a child; the desktop for top-level windows
    HWND owner = nullptr;   // top-level windows: the owner, or null
    std::string text;
    RECT rect;                  // outer rectangle in the parent's client coordinates
    std::vector<HWND> children; // z-order, topmost first
    ShowState show_state = ShowState::kNormal;
    RECT normal_rect; // the rectangle to restore to while minimised or maximised
    bool destroying = false;
    bool has_update = false;
    bool erase = false;
    RECT update;                // bounding rectangle of the update region, client coordinates
    Surface* surface = nullptr; // null for the desktop
    HMENU menu = nullptr;       // a top-level window's menu bar (destroyed with the window), or null
    HICON icons[2] = {};        // WM_SETICON's small and big icon; not owned
    // The caption state WM_NCACTIVATE last gave: -1 never given (a child's
    // caption then follows its top-level window), 0 inactive, 1 active.
    // MDI documents are told one by one, so only one shows as active.
    int8_t nc_active = -1;
    bool input_while_disabled = false; // SetInputWhileDisabled
};

// The margins between a window's outer rectangle and its client area.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One queued message with what the input stage needs when it is retrieved.
struct QueuedMessage {
    MSG msg;
    bool input = false;     // mouse or key input (updates the key state on retrieval)
    UINT modifiers = 0;     // MOD_* held when the input happened
    WPARAM buttons = 0;     // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON held
    int hit = 1;            // hit-test code of a mouse message (HTCLIENT)
    UINT mouse_message = 0; // the client-area message a WM_SETCURSOR names
};

struct HotKey {
    HWND hwnd = nullptr;
    int id = 0;
    UINT modifiers = 0;
    UINT vk = 0;
};

// The process-wide state of the window system.
struct WindowSystem {
    std::map<uintptr_t, std::unique_ptr<WindowData>> windows; // by handle value
    uintptr_t next_handle = 0x10000;
    std::map<std::string, std::unique_ptr<ClassData>> classes; // by lower-case name
    ATOM next_atom = 0xC000;
    HWND desktop = nullptr;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    BYTE key_state[256] = {}; // 0x80 down, 0x01 toggled
    POINT cursor_pos;
    std::vector<HotKey> hot_keys;
    HWND mouse_window = nullptr;    // the window of the last mouse message
    bool focus_in_progress = false; // SetFocus is activating the focus window's frame
    int default_cascade = 0;
};

WindowSystem& State();
WindowData* Find(HWND hwnd);
// The data of a window, or null with ERROR_INVALID_WINDOW_HANDLE.
WindowData* FindOrFail(HWND hwnd);
bool IsTopLevel(const WindowData& w);
Margins MarginsOf(const WindowData& w);
// The client rectangle in the window's own parent's client coordinates.
RECT ClientRectInParent(const WindowData& w);
// The caption button that hit code HTSYSMENU, HTMINBUTTON, HTMAXBUTTON or
// HTCLOSE names, in window coordinates; empty when the style has none.
RECT CaptionButtonRect(const WindowData& w, int hit);
// The screen position of the client area's origin.
POINT ClientOriginOnScreen(const WindowData& w);
// The menu strip at the top of a top-level window's surface (menu_bar.cpp):
// the surface covers it and the client area below it.
int SurfaceTopInset(const WindowData& w);
// Windows in creation order (handles ascending), the desktop excluded.
std::vector<HWND> AllWindows();
// Enabled and visible up through the parent chain.
bool IsEnabledChain(const WindowData& w);
// The top-level window that holds w (w itself when it is top-level).
HWND RootOf(HWND hwnd);

DWORD& LastError();
void SetGuiThread(DWORD id);
// Queues of threads (guarded: other threads post into them).
// front: ahead of everything queued (the characters TranslateMessage makes).
void PostQueued(DWORD thread, const QueuedMessage& q, bool front = false);
// Drops the queued messages and timers of a window being destroyed.
void ForgetWindowMessages(HWND hwnd);
void ResetQueues();
// Runs the input stage of a retrieved input message (key state, activation
// by a click, WM_SETCURSOR).
void OnInputRetrieved(const QueuedMessage& q);
// The hot key registered for this key and these modifiers, or null.
const HotKey* FindHotKey(UINT vk, UINT modifiers);
void ForgetWindowHotKeys(HWND hwnd);

// Focus, activation and capture hooks of destruction and disabling.
void OnWindowGone(HWND hwnd);
void OnWindowDisabled(HWND hwnd);
void ActivateWindow(HWND top, WORD how);

// The surface bridge (qt_surface.cpp).
void EnsureApplication();
Surface* CreateSurface(WindowData& w);
void DestroySurface(WindowData& w);
void SyncSurfaceGeometry(const WindowData& w);
void SyncSurfaceVisible(const WindowData& w);
void SyncSurfaceEnabled(const WindowData& w);
void SyncSurfaceText(const WindowData& w);
void ProcessSurfaceEvents();
// Waits for window-system events or a cross-thread post, at most ms
// milliseconds (negative: no limit).
void WaitSurfaceEvents(int ms);
void WakeGuiThread();
bool RealScreenSize(int* cx, int* cy);

// Creation hook of the frame classes: called with every new window before
// WM_NCCREATE, so that the object that asked for the window can attach to it.
using CreateHook = void (*)(HWND hwnd, CREATESTRUCT* cs);
void SetCreateHook(CreateHook hook);

// The procedure of the MDI client class "MDICLIENT" (mdi_client.cpp).
LRESULT MdiClientProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void RegisterSystemClasses();

// Shows a cursor shape (a Qt::CursorShape) over a window's surface.
void SetSurfaceCursor(HWND hwnd, int shape);

// Cursor and caret hooks (cursor.cpp, caret.cpp).
void ResetCursor();
void ResetCaret();
void OnCaretWindowGone(HWND hwnd);

// The drawing layer's hooks (paint.cpp, scroll_bar.cpp).
// The paint context of BeginPaint: the client area clipped to the paint
// rectangle; sends WM_NCPAINT first when the frame must be drawn.
HDC OpenPaintDC(HWND hwnd, const RECT& paint);
void ClosePaintDC(HWND hwnd, HDC hdc);
void OnWindowPixelsGone(HWND hwnd);
// The caret of this window moved, showed or hid: its pixels are shown again.
void CaretChanged(HWND hwnd);
// The frame must be drawn again at the next paint.
void FrameChanged(HWND hwnd);
// DefWindowProc's non-client painting: frame, caption, own scroll bars.
void PaintNonClient(HWND hwnd);
// DefWindowProc's handling of a press on the window's own scroll bar.
void OwnScrollBarPress(HWND hwnd, int hit, POINT screen);
// Mouse input while an own scroll bar is tracked; true when it was taken.
bool OwnScrollBarTrack(bool release, POINT screen);
void ResetScrollBars();
void ForgetScrollBars(HWND hwnd);
void RegisterScrollBarClass();

// The control classes (controls.h, tab_control.h) and mouse tracking,
// which sees every mouse message retrieved (screen: the cursor position).
void RegisterControlClasses();
void MouseTrackInput(HWND hwnd, UINT message, POINT screen);

} // namespace plat::detail
