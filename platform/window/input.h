#pragma once

#include "platform/window/win_constants.h"
#include "platform/window/win_types.h"

// Keyboard focus, activation, mouse capture and the key state.
//
// The focus and the active window are this layer's own: SetFocus(b) while
// a has it sends a WM_KILLFOCUS (wParam b), then b WM_SETFOCUS (wParam a).
// Activating a top-level window sends WM_NCACTIVATE and WM_ACTIVATE to the
// window losing and the one gaining activation; DefWindowProc's
// WM_ACTIVATE gives the focus to the newly active window. Keys go to the
// focus window; mouse input to the window under the cursor, or to the
// capture window while there is one, in its client coordinates (negative
// left of or above it).
//
// GetKeyState answers this layer's own state as of the last input message
// retrieved: the high bits (0xFF80) while a key is down, bit 0 when a
// toggle key is on.
namespace plat {

HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

SHORT GetKeyState(int virtual_key);
SHORT GetAsyncKeyState(int virtual_key);
BOOL GetCursorPos(POINT* out);
BOOL SetCursorPos(int x, int y);
UINT GetDoubleClickTime();

// Entries for tests: synthesized input that goes through the same decoding
// as the window system's (a Qt event is built and given to the window's
// surface). Positions are in the client coordinates of hwnd; buttons are
// MK_LBUTTON, MK_RBUTTON, MK_MBUTTON; modifiers MOD_SHIFT, MOD_CONTROL,
// MOD_ALT. Each answers FALSE when hwnd has no surface.
namespace test {
enum class MouseAction { kMove, kPress, kRelease, kDoubleClick };
BOOL InjectMouse(HWND hwnd, MouseAction action, int x, int y, WPARAM button, UINT modifiers);
// One press and release at (x, y); with double_click the second press is
// the window system's double click.
BOOL InjectClick(HWND hwnd, int x, int y, WPARAM button, bool double_click);
// notches > 0 turns the wheel away from the user.
BOOL InjectWheel(HWND hwnd, int x, int y, int notches, UINT modifiers);
// A key press or release as the window system reports it: qt_key is a Qt
// key code (Qt::Key), modifiers as above, keypad for keys of the number pad.
BOOL InjectKey(HWND hwnd, int qt_key, UINT modifiers, bool press, bool keypad = false);
// The window manager's close button.
BOOL InjectClose(HWND hwnd);
// Destroys every window, empties the queues and timers and resets focus,
// capture, key state, hot keys, caret and cursor: a clean state per test.
void ResetWindowSystem();
} // namespace test

} // namespace plat
