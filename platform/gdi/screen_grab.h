#pragma once

#include "platform/gdi/gdi.h"

// What the real screen shows, read back from the display server (under
// the offscreen platform: what the surfaces hold). GUI thread only.
namespace plat {

// The colour (0x00BBGGRR) of the screen pixel at (x, y); CLR_INVALID when it cannot be read.
COLORREF ScreenPixelGet(int x, int y);

} // namespace plat
