#pragma once

#include <cstdint>

#include "platform/mfc_wnd.h"
#include "xin/window_record.h"

// The native layer's own record of which XI window has the keyboard focus:
// the pane window (a docking bar, docking window or child window of the MDI
// client) and the MDI document window. Every focus change passes through
// XinWindowFocusChanged, which also shows or hides the window's caret and
// registers its hot keys while it has the focus. GUI thread only.

extern XinWindow* XinPaneWindow;   // kinds 9, 13, 14 holding the focus
extern XinWindow* XinFocusFrame;   // the document window (kind 1) holding the focus
extern XinWindow* XinHotKeyOwner;  // whose hot keys are registered now
extern int32_t XinFocusIgnore;     // while non-zero focus changes are ignored
extern uint32_t XinAppActive;      // the application is the active one
extern uint32_t XinPopupFocusLost; // a drop-down popup lost the focus

// Hot-key ids: Alt+Down, Ctrl+N, and Alt + the slot characters.
constexpr int kXinHotKeyAltDown = 8192;
constexpr int kXinHotKeyCtrlN = 8193;
constexpr int kXinHotKeySlotFirst = 4096;

void XinWindowFocusChanged(XinWindow* record, bool gained);
// 1 when the focus leaves the pane window, 0 when new_record is the pane
// window or there is neither.
int32_t XinWindowFocusLeave(XinWindow* new_record);
void XinWindowCaretHide(XinWindow* record);
void XinWindowCaretBlinkCheck(XinWindow* record, const plat::RECT* rect);
// The native window that owns a new XIN dialog.
plat::CWnd* XinDialogParentGet();
// The caret calls of the window operations: hide the caret keeping its
// place, show it at a new place.
void XinWindowCaretOff(XinWindow* record);
void XinWindowCaretOn(XinWindow* record, int32_t h, int32_t v);
// Clears every focus record; the window creators and tests start from here.
void XinFocusReset();
