#pragma once

#include "xi/classes/event_records.h"
#include "xin/event.h"

class XiCvInterfaceImp;

// A key typed into a control that belongs to another window: a control whose
// activation runs on typing (a field, a list cell) or that shows a list of
// its own (the resource editor's completion) hands the key on to that window.

// The native window of the interface's window; null without an interface or
// before its window is made. A control compares it with the active window
// after its activation ran: another window active means the activation
// opened one, and the key is that window's.
XinWindow* XiCvNativeWindowOf(const XiCvInterfaceImp* interface);

// Sends the key, with its Shift, Ctrl and Alt, to the window as a character
// event, as if it had been typed there.
void XiCvSendCharacter(XinWindow* window, const XiKeyEvent& key);
