#pragma once

#include "platform/window/qt_host.h"

// The edit keys of the main frame's edit commands, handed to the Qt widgets
// hosted in the program: to the active Qt window's focused line or text
// edit, else to the window's actions with that shortcut. Nothing without an
// active Qt window.
void XiQtShortcutDispatch(plat::StandardKey key);
// Shows or hides a hosted Qt widget (null: nothing).
void XiQtWidgetShow(void* widget, bool show);
