/*
 * Keeps the single caret as one record and reports its changes to the drawing layer. Creating
 * fills the record, showing and hiding move its hide count, and GetCaretInfo turns it into a
 * rectangle and a visible flag. A null hwnd in the record means there is no caret.
 */
#include "platform/window/caret.h"

#include "platform/window/window.h"
#include "platform/window/window_system.h"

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

bool Owns(HWND hwnd) {
    // The first test keeps a null hwnd from matching the empty record.
    return caret.hwnd != nullptr && (hwnd == nullptr || hwnd == caret.hwnd);
}

} // namespace

// The caret is drawn over the owner's pixels when they are shown.
static void Repaint() {
    if (caret.hwnd != nullptr) {
        detail::CaretChanged(caret.hwnd);
    }
}

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The closing 1 is the hide count, so one ShowCaret makes the new caret visible.
    caret = Caret{hwnd, width > 0 ? width : GetSystemMetrics(SM_CXBORDER),
                  height > 0 ? height : GetSystemMetrics(SM_CYBORDER), POINT{}, 1};
    return TRUE;
}

BOOL DestroyCaret() {
    if (caret.hwnd == nullptr) {
        return FALSE;
    }
    // Must come before the record is cleared: without an owner Repaint does nothing.
    Repaint();
    caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    if (!Owns(hwnd)) {
        return FALSE;
    }
    // The count stops at 0, so surplus calls are not saved up: after ShowCaret twice, one
    // HideCaret still hides the caret.
    if (caret.hide_count > 0) {
        caret.hide_count--;
    }
    Repaint();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    if (!Owns(hwnd)) {
        return FALSE;
    }
    caret.hide_count++;
    Repaint();
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (caret.hwnd == nullptr) {
        return FALSE;
    }
    // Reported once with the old position in the record and once with the new.
    Repaint();
    caret.pos = POINT{x, y};
    Repaint();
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
