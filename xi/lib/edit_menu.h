#pragma once

#include "xi/lib/xi_obj.h"
#include "xin/event.h"

// The edit menu of interfaces that ask for it (edit_menu): its Cut, Copy,
// Paste and Clear items follow the focus object's selection and the
// clipboard, the Undo and Redo items the availability words the class layer
// keeps, and its commands work on the focus field. GUI thread only.

enum XiEditMenuTag : int32_t {
    kXiTagUndo = 32026,
    kXiTagCut = 32027,
    kXiTagCopy = 32028,
    kXiTagPaste = 32029,
    kXiTagClear = 32030,
    kXiTagRedo = 32031,
    kXiTagUndo2 = 32032,
    kXiTagRedo2 = 32033,
};

// Switches the edit-menu items of the active interface.
void XiEditMenuUpdate();
// Carries out a menu command event (native type 16) on the interface's focus.
void XiEditMenuCommand(XiObj* itf, XinEvent* ev);
// Puts the selected part of the object's text on the clipboard.
void XiCopySelection(XiObj* obj);
