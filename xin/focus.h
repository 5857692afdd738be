#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/mfc_wnd.h"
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
// Shows the record's caret with its bottom at (h, v), height pixels tall,
// cut to fit limit (null: no limit; top, left, bottom, right); spare is not
// read. Nothing when the caret is already shown; the caret is enabled even
// when the window cannot show it now (no focus): it shows when the focus
// comes. A height below 1, or an h outside the limit, shows nothing.
void XinWindowCaretOn(XinWindow* record, int32_t h, int32_t v, int32_t height, int32_t spare,
                      const XiRect* limit);
// Hides and destroys the record's caret and disables it, where the record's
// window is the one that holds the caret (see the kinds' rules).
void XinWindowCaretOff(XinWindow* record);
// Clears every focus record; the window creators and tests start from here.
void XinFocusReset();
