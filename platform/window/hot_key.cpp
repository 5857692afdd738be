/*
 * Keeps the hot keys in one list of the shared window-system state. An entry is found by its
 * combination, which must be free across all windows, or by its window and id, which name the
 * entry to replace or remove.
 */
#include "platform/window/hot_key.h"

#include <algorithm>

#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {

// The pointer goes into the list itself, so it holds only until an entry is added or removed.
const HotKey* FindHotKey(UINT vk, UINT modifiers) {
    for (const HotKey& k : State().hot_keys) {
        if (k.vk == vk && k.modifiers == modifiers) {
            return &k;
        }
    }
    return nullptr;
}

void ForgetWindowHotKeys(HWND hwnd) {
    auto& keys = State().hot_keys;
    keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const HotKey& k) { return k.hwnd == hwnd; }),
               keys.end());
}

} // namespace detail

using namespace detail;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtual_key) {
    if (hwnd != nullptr && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Other bits are dropped before both the search and the store, so combinations compare equal
    // whatever extra flags came along.
    modifiers &= MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;
    // The window's own entries count too: an id registered again with its present combination
    // fails.
    if (FindHotKey(virtual_key, modifiers) != nullptr) {
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    auto& keys = State().hot_keys;
    for (HotKey& k : keys) {
        if (k.hwnd == hwnd && k.id == id) {
            k.modifiers = modifiers;
            k.vk = virtual_key;
            return TRUE;
        }
    }
    keys.push_back(HotKey{hwnd, id, modifiers, virtual_key});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    auto& keys = State().hot_keys;
    auto it =
        std::find_if(keys.begin(), keys.end(), [&](const HotKey& k) { return k.hwnd == hwnd && k.id == id; });
    if (it == keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    keys.erase(it);
    return TRUE;
}

} // namespace plat
