#pragma once

#include "platform/window/win_types.h"

// Hot keys: a key with an exact set of modifiers (MOD_ALT, MOD_CONTROL,
// MOD_SHIFT, MOD_WIN) that posts WM_HOTKEY (wParam the id, lParam the
// modifiers in the low word and the virtual key in the high word) to its
// window instead of the key-down. A key combination belongs to one
// registration at a time.
namespace plat {

// FALSE (ERROR_HOTKEY_ALREADY_REGISTERED) when the combination is taken.
// Registering an id that the window already has replaces its combination.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtual_key);
// FALSE (ERROR_HOTKEY_NOT_REGISTERED) when the window has no such id.
BOOL UnregisterHotKey(HWND hwnd, int id);

} // namespace plat
