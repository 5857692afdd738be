#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/win_types.h"

// Modal common dialogs: a message with up to three buttons (when the host
// gives no message box of its own), and the file and folder choosers. Each asks the test answerer
// first; in test mode without one nothing is chosen. Texts are
// Windows-1252. GUI thread only.
namespace plat {

// The number (1..3) of the button pressed among the non-empty labels; 0 when closed.
int MessageDialogRun(HWND owner, const std::string& title, const std::string& text,
                     const std::vector<std::string>& labels);
// The chosen path, "" when cancelled. filter is "description|pattern|...||".
std::string FileDialogRun(HWND owner, const std::string& title, const std::string& filter,
                          const std::string& directory, const std::string& name, bool save);
std::string FolderDialogRun(HWND owner, const std::string& title, const std::string& directory);

// TRUE with *chosen (native order 0x00BBGGRR) when confirmed.
BOOL ColorDialogRun(HWND owner, COLORREF initial, COLORREF* chosen);
// TRUE with *font filled (face, height, weight, italic, underline) when confirmed.
BOOL FontDialogRun(HWND owner, LOGFONT* font);
// TRUE with the chosen date when confirmed; x, y: the screen position.
BOOL DateDialogRun(HWND owner, int x, int y, int* year, int* month, int* day);

} // namespace plat
