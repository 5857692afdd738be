#pragma once

#include "platform/window/win_types.h"

// Accelerator tables: keys that send WM_COMMAND. An entry with FVIRTKEY
// matches a key-down of that virtual key with exactly the modifiers its
// FSHIFT, FCONTROL and FALT flags name; an entry without it matches the
// character message of that character code (FALT: the system character).
// The first matching entry in table order wins.
namespace plat {

// The 6-byte accelerator entry: flags, a padding byte, key, command.
struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

// Null for no entries. The table keeps a copy of the entries.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// Copies up to size entries into out (null: only counts); the entry count.
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int size);
// Sends WM_COMMAND (wParam: the command in the low word, 1 in the high
// word) to hwnd for a matching key message and answers non-zero; 0 when
// nothing matches.
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

} // namespace plat
