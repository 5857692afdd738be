#pragma once

#include <cstdint>

#include "xin/window_record.h"

// The flat operations on XI windows: destroy, enable, show, order, title,
// cursor, mouse capture, timers, hot keys and direct events. Each takes a
// record and acts by its kind; kinds a call does not serve get nothing, 0,
// -1 or null. GUI thread only.

// The timer counter; the host sets it to 0 at start-up.
extern int32_t XinTimerCounter;
// Set by the host while it sends the main frame's start event.
extern int32_t XinStartEventInProgress;

// Destroys the native window; deferred (message 6024 posted, alive cleared)
// while an event of the window is being handled, skipped while it is still
// being created (its creator destroys it after the start event).
void XinWindowDestroy(XinWindow* w);
void XinWindowEnable(XinWindow* w, int16_t enable);
void XinWindowActivate(XinWindow* w);
void XinWindowBringToTop(XinWindow* w);
void XinWindowRaise(XinWindow* w);
void XinWindowVisibleSet(XinWindow* w, int16_t show);
// 0 normal, 1 minimised, 2 maximised.
int32_t XinWindowStateGet(XinWindow* w);
void XinWindowRestore(XinWindow* w);
XinWindow* XinWindowGetActive();
// Whether the top-level window that holds w (w itself, or the frame around a
// child or an MDI document) is the active window, wherever inside it the
// keyboard focus is: on w, on one of w's own controls, or elsewhere in the
// frame; inside an MDI document, also whether that document is the active
// one. False for a null or dead w.
bool XinWindowHolderIsActive(XinWindow* w);
XinWindow* XinWindowGetTopFrame(XinWindow* w);
XinWindow* XinWindowTaskRecordGet();
// -1 for null and the task record.
intptr_t XinWindowNativeHandleGet(XinWindow* w);
intptr_t XinWindowNativeObjectGet(XinWindow* w);
// The window system's id of the window (an X11 window id, which fits 32
// bits); -1 for null, the task record and a record without native window.
int32_t XinWindowGetNativeHandle(XinWindow* w);
// The title (at most 99 characters) in the dialog text buffer; null without native window.
const char* XinWindowTitleGet(XinWindow* w);
void XinWindowTitleSet(XinWindow* w, const char* text);
void XinWindowCursorSet(XinWindow* w, int32_t code);
// A document window's icon: loaded from file when it names one, else the
// application icon (XinAppIconSet), else the program's icon. With
// set_window the window shows it (and keeps it for after its start event);
// with set_tab its workbook tab does, when the frame shows workbook tabs.
// Other kinds are not served.
void XinWindowIconSet(XinWindow* w, const char* file, uint16_t set_window, uint16_t set_tab);
// The text (which 0) or background (which 1) colour of a button, check box
// or radio button (kinds 5, 6, 7), an XiColor; shown at the next paint.
void XinButtonColorSet(XinWindow* w, int32_t which, uint32_t color);
// Captures the mouse; with autoscroll, mouse moves repeat every 50 ms.
void XinWindowMouseTrap(XinWindow* w, int16_t autoscroll);
void XinWindowMouseRelease();
// Called around every XI callback with 1 before and 0 after; nothing to do here.
inline void XinWindowEventsNotify(XinWindow*, int16_t) {}
// The new timer's id, or -1 without native window.
int32_t XinWindowTimerCreate(XinWindow* w, int32_t interval_ms);
void XinWindowTimerKill(XinWindow* w, int32_t id);
// Marks the hot-key slot of a digit or letter (Alt + it) for the window.
void XinWindowHotKeyAdd(XinWindow* w, char c);
// Sends the window event 24 with the two words.
void XinWindowUserEventSend(XinWindow* w, int32_t a, int32_t b);
// Installs XinWindowDestroy as the record layer's destroy operation.
void XinWindowOpsInstall();
