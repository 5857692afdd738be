#pragma once

#include "xi/lib/xi_obj.h"
#include "xin/event.h"

// The edit menu of interfaces: its items follow the focus object and the
// clipboard, and its commands work on the focus object.

// Brings the edit-menu items of the active interface up to date.
void XiEditMenuUpdate();
// Carries out an edit-menu command of the event on the interface's focus.
void XiEditMenuCommand(XiObj* itf, XinEvent* ev);
