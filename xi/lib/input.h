#pragma once

#include <cstdint>

#include "xi/lib/xi_obj.h"
#include "xin/event.h"

// The per-type input handlers behind XiObjEvent: buttons drawn by XI
// (press, capture, release, keys), static texts that label buttons,
// keyboard navigation of forms and interfaces (next and previous field,
// groups, default and cancel buttons, mnemonics, key sequences in fields),
// native control events and the mouse wheel. Each answers non-zero when it
// consumed the event (for mouse moves: the cursor code); activations reach
// the callback as event 13. GUI thread only.

// The key of a character or key event widened with its modifiers
// (0x10000000 shift, 0x20000000 control, 0x40000000 alt).
int32_t XiEventKeyCode(const XinEvent* ev);

// A button's own handling; false when the event is left to form navigation.
bool XiButtonEvent(XiObj* button, XinEvent* ev, int32_t* result);
// A field's button: press, capture and release (event 13 when released
// inside and the field takes the focus), hover, and the button key.
int32_t XiFieldButtonEvent(XiObj* field, XinEvent* ev);
// A list's corner button: press, capture and release (event 13 for the list).
int32_t XiListButtonEvent(XiObj* list, XinEvent* ev);
int32_t XiFormKeyEvent(XiObj* obj, XinEvent* ev);
int32_t XiSelfDrawnKeyEvent(XiObj* obj, XinEvent* ev);
int32_t XiItfEvent(XiObj* itf, XinEvent* ev);
// A press on a text that labels a button activates and focuses the button.
int32_t XiTextLabelClick(XiObj* text, XinEvent* ev);
// Key sequences ("-", ".", ".." then Enter) of an unchanged field; non-zero
// when the field's key ended in a focus move.
int32_t XiFieldKeySequence(XiObj* field, XinEvent* ev);
void XiControlEvent(XiObj* itf, XinWindow* window, XinEvent* ev);
void XiWheelEvent(XiObj* itf, XinEvent* ev);
// Makes obj the interface's mouse object, locked against focus changes.
void XiMouseTrapSet(XiObj* obj);
void XiButtonHoverSet(XiObj* obj, uint16_t flag);
XiObj* XiMnemonicFind(XiObj* obj, int32_t key);
XiObj* XiCancelButtonFind(XiObj* obj);
XiObj* XiDefaultButtonFind(XiObj* obj);
