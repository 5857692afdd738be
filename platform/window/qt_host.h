#pragma once

#include <string>

// Qt widgets that live beside the program's own windows (editors hosted in
// the main frame): the standard edit keys handed to them, and showing or
// hiding one. The program's own windows never see Qt types; they name a
// key by its standard meaning and a widget by an opaque pointer. GUI thread
// only.
namespace plat {

// Standard key sequences by meaning (the platform's own bindings).
enum class StandardKey {
    kCut,
    kCopy,
    kPaste,
    kUndo,
    kRedo,
    kSelectAll,
};

// Hands key to the active Qt window: to its focused single-line or
// multi-line edit widget, which does each of copy, paste, cut, undo and redo
// whose standard sequence key matches exactly (any other key does nothing
// there); with the focus elsewhere, triggers every action of the window whose
// shortcut equals key. Nothing without an active Qt window.
void QtShortcutDispatch(StandardKey key);

// Shows or hides a hosted Qt widget (a QWidget*); nothing for null.
void QtWidgetShow(void* widget, bool show);
// Lets Qt show what the windows drew, taking no user input meanwhile: for
// a GUI thread that waits and must keep a window painted.
void QtOutputEventsProcess();

namespace test {
// Opens a top-level Qt window holding an edit widget (multi-line or not)
// with text, all of it selected, the edit focused and the window active.
// Closes the one opened before.
void QtEditWindowOpen(bool multi_line, const char* text);
// Moves the window's focus to a plain widget of it (no edit focused).
void QtEditFocusLeave();
// Adds an action with key's shortcut to the window; its number.
int QtWindowActionAdd(StandardKey key);
int QtWindowActionTriggered(int number);
std::string QtEditText();
std::string QtClipboardText();
void QtClipboardTextSet(const char* text);
// The window, as a hosted widget.
void* QtEditWindow();
bool QtEditWindowVisible();
// Closes the window; afterwards no Qt window of these helpers is active.
void QtEditWindowClose();
} // namespace test

} // namespace plat
