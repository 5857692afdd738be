/*
 * Keeps accelerator tables in a map and turns matching key messages into WM_COMMAND. A handle is
 * the table's number in the map, not a pointer, so an unknown or destroyed handle is simply not
 * found. Numbers start at 1, which leaves null free to mean no table.
 */
#include "platform/window/accelerator.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace plat {
namespace {

std::map<uintptr_t, std::vector<ACCEL>> tables; // GUI thread only
uintptr_t next_table = 1;

std::vector<ACCEL>* Find(HACCEL table) {
    auto it = tables.find(reinterpret_cast<uintptr_t>(table));
    return it == tables.end() ? nullptr : &it->second;
}

bool Down(int vk) {
    // The high bit says the key is down; the low bit is the toggle state and is masked out.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool Matches(const ACCEL& a, const MSG& m) {
    if (a.fVirt & FVIRTKEY) {
        if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) {
            return false;
        }
        // Modifiers are compared both ways: an entry with FCONTROL alone does not match Ctrl+Shift
        // and its key.
        return m.wParam == a.key && Down(VK_SHIFT) == ((a.fVirt & FSHIFT) != 0) &&
               Down(VK_CONTROL) == ((a.fVirt & FCONTROL) != 0) && Down(VK_MENU) == ((a.fVirt & FALT) != 0);
    }
    // For a character entry FSHIFT and FCONTROL are not looked at.
    UINT want = (a.fVirt & FALT) ? WM_SYSCHAR : WM_CHAR;
    return m.message == want && m.wParam == a.key;
}

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t id = next_table++;
    tables[id] = std::vector<ACCEL>(entries, entries + count);
    return reinterpret_cast<HACCEL>(id);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    return tables.erase(reinterpret_cast<uintptr_t>(table)) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* out, int size) {
    std::vector<ACCEL>* t = Find(table);
    if (t == nullptr) {
        return 0;
    }
    int n = static_cast<int>(t->size());
    if (out != nullptr) {
        // With 5 entries and size 3, 3 are copied and 3 is returned.
        n = std::min(n, size);
        std::copy(t->begin(), t->begin() + n, out);
    }
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg) {
    std::vector<ACCEL>* t = Find(table);
    if (t == nullptr || msg == nullptr || !IsWindow(hwnd)) {
        return 0;
    }
    for (const ACCEL& a : *t) {
        if (Matches(a, *msg)) {
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
            // Returns without another look at the table, which the command's handler may have
            // destroyed.
            return 1;
        }
    }
    return 0;
}

} // namespace plat
