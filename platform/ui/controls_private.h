#pragma once

#include <string>

#include "platform/ui/controls.h"

// Private to the control classes' own files: what they share of drawing.
namespace plat::detail {

// The classic raised edge of a push button or tab (white and light grey
// outside-in on the top and left, black and dark grey on the bottom and
// right); pressed draws it sunken. Answers r less the edge.
RECT DrawButtonEdge(HDC dc, RECT r, bool pressed);
// The font a control draws with: the one given by WM_SETFONT, else the
// message font.
HFONT ControlFont(HFONT set);
// Registers one control class: its procedure, its class style (CS_DBLCLKS
// where the control tells double clicks apart) and the standard cursor
// (IDC_ARROW, IDC_IBEAM) it shows.
void RegisterControlClass(const char* name, WNDPROC proc, UINT style, uintptr_t cursor);
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterTabControlClass();
void RegisterEditClass();
void RegisterProgressClass();

// The window's text.
std::string TextOf(HWND hwnd);

} // namespace plat::detail
