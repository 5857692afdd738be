/*
 * Keeps the program's single caret as one record that the caret functions read and change; nothing
 * here draws it. CreateCaret fills the record, and GetCaretInfo hands out its rectangle and
 * visibility. An empty hwnd means there is no caret.
 */
#include "platform/caret.h"

#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

struct Caret {
    HWND hwnd = nullptr;
    int width = 0;
    int height = 0;
    POINT pos;
    int hide_count = 0; // shown while 0
};

Caret caret;

// A null hwnd stands for whichever window has the caret; without a caret even null fails.
bool Owns(HWND hwnd) {
    return caret.hwnd != nullptr && (hwnd == nullptr || hwnd == caret.hwnd);
}

} // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Replaces any earlier caret, whichever window had it. The new one starts at 0,0 with a hide
    // count of 1, so it stays invisible until ShowCaret.
    caret = Caret{hwnd, width > 0 ? width : GetSystemMetrics(SM_CXBORDER),
                  height > 0 ? height : GetSystemMetrics(SM_CYBORDER), POINT{}, 1};
    return TRUE;
}

BOOL DestroyCaret() {
    if (caret.hwnd == nullptr) {
        return FALSE;
    }
    caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!Owns(hwnd)) {
        return FALSE;
    }
    // Hides add up but shows don't: after two HideCaret calls on a visible caret it takes two
    // ShowCaret calls, while extra shows stop at 0.
    if (caret.hide_count > 0) {
        caret.hide_count--;
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!Owns(hwnd)) {
        return FALSE;
    }
    caret.hide_count++;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (caret.hwnd == nullptr) {
        return FALSE;
    }
    caret.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(POINT* out) {
    if (out == nullptr || caret.hwnd == nullptr) {
        return FALSE;
    }
    *out = caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    return 530;
}

BOOL GetCaretInfo(CaretInfo* out) {
    if (out == nullptr || caret.hwnd == nullptr) {
        return FALSE;
    }
    out->hwnd = caret.hwnd;
    // At 10,20 with size 2 by 16 this gives 10,20,12,36.
    out->rect = RECT{caret.pos.x, caret.pos.y, caret.pos.x + caret.width, caret.pos.y + caret.height};
    out->visible = caret.hide_count == 0;
    return TRUE;
}

namespace detail {

void ResetCaret() {
    caret = Caret{};
}

void OnCaretWindowGone(HWND hwnd) {
    if (caret.hwnd == hwnd) {
        caret = Caret{};
    }
}

} // namespace detail
} // namespace plat
