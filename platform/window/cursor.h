#pragma once

#include "platform/window/win_types.h"

// Cursors: the standard shapes (IDC_*) and the program's own cursor
// resources 8001 to 8004; one current cursor, shown over the window the
// mouse is in. WM_SETCURSOR (sent for each mouse message while no window
// has the capture) is where windows choose theirs; DefWindowProc takes the
// class cursor in the client area and sizing arrows on the frame.
namespace plat {

// The program's cursor resources: hand, drag-move, no-drop, drag-copy.
constexpr uintptr_t kCursorResourceFirst = 8001;
constexpr uintptr_t kCursorResourceLast = 8004;

// With no instance: a standard cursor (IDC_*); with the program's instance:
// one of its cursor resources. Null for an unknown id.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// Makes the cursor current and answers the previous one. Null hides it.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The id a cursor was loaded with (IDC_* or the resource id); 0 for null.
uintptr_t CursorId(HCURSOR cursor);

} // namespace plat
