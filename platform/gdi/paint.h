#pragma once

#include "platform/gdi/gdi.h"
#include "platform/window/win_types.h"

// Painting windows outside the paint message: scrolling a window's pixels
// and repainting at once. Each window keeps its pixels in a backing store of
// its whole window rectangle (client and non-client parts); the window
// system only shows it, with the caret inverted over it. BeginPaint gives a
// context clipped to the paint rectangle, sends WM_NCPAINT when the frame
// must be drawn and WM_ERASEBKGND (wParam: the context) when the update
// asks for erasing; DefWindowProc erases with the class brush and draws the
// frame, caption and the window's own scroll bars.
namespace plat {

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ALLCHILDREN = 0x0080;

// Moves the pixels of the scroll rectangle (null: the client area) by
// (dx, dy), changing only pixels inside the clip rectangle (null: the
// scroll rectangle). The uncovered part is invalidated with SW_INVALIDATE
// (erased too with SW_ERASE), and a pending update region inside the scroll
// rectangle moves with the pixels. SW_SCROLLCHILDREN moves the children.
// update_rect, when given, receives the uncovered part's bounding box.
// Answers NULLREGION, SIMPLEREGION or ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region,
                   RECT* update_rect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
// Invalidates (RDW_INVALIDATE, with RDW_ERASE), validates (RDW_VALIDATE),
// redraws the frame (RDW_FRAME) and paints at once (RDW_UPDATENOW).
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

} // namespace plat
