#pragma once

#include "platform/window/win_constants.h"
#include "platform/window/win_types.h"

// Messages and the message loop.
//
// Each thread that calls these functions has one queue. Posted messages and
// the input that the window system delivers (mouse, keys, hot keys, close
// requests) share it and come out in the order they went in. GetMessage and
// PeekMessage answer, in this order: a queued message, WM_QUIT once
// PostQuitMessage was called, WM_PAINT for a visible window with a
// non-empty update region, then one WM_TIMER for each timer that is due.
// SendMessage never queues: it calls the window's procedure at once.
// Private messages (WM_USER and above, 6024 to 6036 among them) pass
// through untouched.
//
// Windows live on the GUI thread; other threads may post to the GUI
// thread's windows and to any thread's queue (PostThreadMessage), nothing
// else.
//
// Test mode (EnableTestMode): the clock stands still until AdvanceClock
// moves it, the loop never blocks, and PumpUntilIdle runs everything that
// is pending, so tests are deterministic.
namespace plat {

struct PAINTSTRUCT {
    HDC hdc = nullptr; // clipped to rcPaint; given back by EndPaint
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// Calls the window procedure directly and answers its result; 0 for a
// handle that is not a window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Queues a message for the window's thread. A null window posts a thread
// message to the calling thread. FALSE for a handle that is not a window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Queues a message with no window for the given thread (GetCurrentThreadId
// of that thread). FALSE when the thread has no queue.
BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
// Makes the next retrieval on this thread, after the queued messages, a
// WM_QUIT with wParam = exit_code.
void PostQuitMessage(int exit_code);

// Retrieves the next message (filter: window, or null for any, or
// HWND_THREAD_ONLY; and an inclusive id range, 0 and 0 for all). Waits until
// one is there. Answers 0 for WM_QUIT, else non-zero.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// As GetMessage without waiting; FALSE when nothing is there. PM_NOREMOVE
// leaves the message queued. WM_PAINT stays until the update region is
// validated, whatever the flag.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits until a message is there (does not wait in test mode).
BOOL WaitMessage();
// Hands a retrieved message to its window procedure (a WM_TIMER with a timer
// procedure to that procedure). A WM_PAINT whose procedure did not validate
// the region is validated afterwards, so that paints never loop.
LRESULT DispatchMessage(const MSG* msg);
// Makes the character messages of key-downs: posts WM_CHAR (WM_SYSCHAR for
// WM_SYSKEYDOWN) with the key's Windows-1252 character: Control+letter
// gives 1 to 26, Tab 9 (also with Shift), Return 13, Escape 27, Backspace 8.
// Answers non-zero for every key-down and key-up message, 0 for others.
BOOL TranslateMessage(const MSG* msg);

// The time and cursor position of the last retrieved message.
LONG GetMessageTime();
DWORD GetMessagePos();
// Milliseconds since the start of the run (the virtual clock in test mode).
DWORD GetTickCount();
// The identity of the calling thread (small numbers of this layer's own).
DWORD GetCurrentThreadId();

// The default answer to a message (closing, activation, cursors, system
// commands: SC_CLOSE becomes WM_CLOSE, WM_CLOSE destroys the window).
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Calls a procedure with a message; a null procedure gives 0.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Update regions. The region of a window is kept as its bounding rectangle.
// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The bounding rectangle of the update region; FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND hwnd);
// Takes the update region into ps->rcPaint, validates it and answers a
// context clipped to it (WM_NCPAINT first when the frame must be drawn,
// WM_ERASEBKGND with the context when the update asks for erasing).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Timers. SetTimer on a window with an id already in use restarts that
// timer; with a null window it makes a new id. A due timer gives one
// WM_TIMER however many intervals passed; once retrieved it is due again an
// interval later. Intervals below 10 ms count as 10 ms.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse_ms, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, uintptr_t id);

// Test mode: a virtual clock at 0 that only AdvanceClock moves, and a loop
// that never blocks (a GetMessage that would wait forever ends the process
// with a message, since a test waiting forever is a fault of the test).
void EnableTestMode();
bool IsTestMode();
void AdvanceClock(DWORD ms);
// Delivers what the window system has pending, then retrieves, translates
// and dispatches messages of this thread until none is left (posts, input,
// paints and due timers). Answers the number of messages dispatched. A
// WM_QUIT met on the way is put back for the caller's loop.
int PumpUntilIdle();

} // namespace plat
