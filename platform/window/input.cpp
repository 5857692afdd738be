/*
 * Turns retrieved input messages into key state, cursor position and activation, and moves focus,
 * activation and capture between windows. Everything lives in the one WindowSystem that State()
 * gives. Handlers reached by SendMessage may destroy windows or move the focus again, so new
 * values are stored before the messages go out and windows are checked again afterwards.
 * OnInputRetrieved has to see a key message before TranslateMessage does, because the character
 * depends on the key state it leaves.
 */
#include "platform/window/input.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// A null hwnd lies within nothing, so an unset focus or capture never matches.
bool Within(HWND outer, HWND hwnd) {
    return hwnd != nullptr && (hwnd == outer || IsChild(outer, hwnd));
}

bool IsKeyMessage(UINT m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

bool IsButtonDown(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN || m == WM_NCMBUTTONDOWN;
}

// Changes the down bit alone; the toggle bit 0 stays as ApplyKey left it.
void SetDown(int vk, bool down) {
    BYTE& s = State().key_state[vk & 0xFF];
    s = static_cast<BYTE>(down ? (s | 0x80) : (s & ~0x80));
}

void ApplyKey(UINT message, int vk) {
    BYTE& s = State().key_state[vk & 0xFF];
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        // Auto-repeat sends further key-downs while 0x80 is set, and they must not flip the
        // toggle. From 0x00 a press gives 0x81 and the release 0x01; the next press gives 0x80 and
        // its release 0x00.
        if (!(s & 0x80)) {
            s ^= 0x01; // toggle keys switch on each new press
        }
        s |= 0x80;
    } else {
        s &= static_cast<BYTE>(~0x80);
    }
}

// A disabled top-level window (one that takes input in a child only, under
// a modal dialog) is never activated: the dialog stays in front.
void ActivateOnClick(const QueuedMessage& q) {
    HWND hwnd = q.msg.hwnd;
    HWND root = RootOf(hwnd);
    if (!IsWindowEnabled(root)) {
        return;
    }
    // The clicked window itself is asked, not its root, so a child can refuse activation for the
    // click. Its handler may destroy the root, hence the IsWindow test below.
    LRESULT r = SendMessage(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root),
                            MAKELPARAM(static_cast<WORD>(q.hit), static_cast<WORD>(q.msg.message)));
    if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT && IsWindow(root) && root != State().active) {
        ActivateWindow(root, WA_CLICKACTIVE);
    }
}

} // namespace

void OnInputRetrieved(const QueuedMessage& q) {
    WindowSystem& s = State();
    // The modifiers come from each message, not just from their own keys, so a key-up that never
    // arrived here does not leave one stuck down.
    SetDown(VK_SHIFT, (q.modifiers & MOD_SHIFT) != 0);
    SetDown(VK_CONTROL, (q.modifiers & MOD_CONTROL) != 0);
    SetDown(VK_MENU, (q.modifiers & MOD_ALT) != 0);
    UINT m = q.msg.message;
    if (IsKeyMessage(m)) {
        ApplyKey(m, static_cast<int>(q.msg.wParam));
        return;
    }
    SetDown(VK_LBUTTON, (q.buttons & MK_LBUTTON) != 0);
    SetDown(VK_RBUTTON, (q.buttons & MK_RBUTTON) != 0);
    SetDown(VK_MBUTTON, (q.buttons & MK_MBUTTON) != 0);
    // From here on only mouse messages matter: the client ones from WM_MOUSEFIRST up and the
    // non-client range below them.
    if (m < WM_MOUSEFIRST && !(m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
        return;
    }
    s.cursor_pos = q.msg.pt;
    if (!IsWindow(q.msg.hwnd)) {
        return;
    }
    s.mouse_window = q.msg.hwnd;
    MouseTrackInput(q.msg.hwnd, m, q.msg.pt);
    if (IsButtonDown(m)) {
        ActivateOnClick(q);
    }
    // The window is tested again because activation ran handlers. While a window has the capture,
    // no WM_SETCURSOR is sent.
    if (s.capture == nullptr && IsWindow(q.msg.hwnd) && m != WM_MOUSEWHEEL) {
        SendMessage(q.msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(q.msg.hwnd),
                    MAKELPARAM(static_cast<WORD>(q.hit), static_cast<WORD>(q.mouse_message)));
    }
}

// The application as a whole became active (none of its windows was) or
// inactive (none is now): every top-level window hears of it, as the frame
// keeps the application's focus state by it.
namespace {

void TellTopLevels(BOOL active) {
    WindowSystem& s = State();
    WindowData* d = Find(s.desktop);
    if (!d)
        return;
    const std::vector<HWND> tops = d->children; // a handler may open or close windows
    for (HWND top : tops)
        if (IsWindow(top))
            SendMessage(top, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
}

} // namespace

// Going from A to B, A hears WM_NCACTIVATE and WM_ACTIVATE first, then B moves to the top of the
// z-order, then B hears the same two. A null top leaves no window active. WM_ACTIVATEAPP goes out
// only when one side of the change is no window.
void ActivateWindow(HWND top, WORD how) {
    WindowSystem& s = State();
    if (top == s.active || (top != nullptr && !IsWindow(top))) {
        return;
    }
    HWND old = s.active;
    s.active = top;
    const bool was_active = IsWindow(old);
    if (was_active) {
        SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(top));
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, static_cast<WORD>(IsIconic(old))),
                    reinterpret_cast<LPARAM>(top));
    }
    if (top == nullptr) {
        if (was_active)
            TellTopLevels(FALSE);
        // The focus is taken away only if it is still inside the old window; a handler may have
        // moved it meanwhile.
        if (IsWindow(s.focus) && Within(old, s.focus)) {
            SetFocus(nullptr);
        }
        return;
    }
    if (!was_active)
        TellTopLevels(TRUE);
    // The window losing activation may have destroyed top in its handler, so it is looked up
    // again. The front of the desktop's children is the top of the z-order.
    if (WindowData* w = Find(top)) {
        if (WindowData* d = Find(s.desktop)) {
            auto& c = d->children;
            c.erase(std::remove(c.begin(), c.end(), top), c.end());
            c.insert(c.begin(), top);
        }
        SyncSurfaceVisible(*w);
    }
    SendMessage(top, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    SendMessage(top, WM_ACTIVATE, MAKEWPARAM(how, static_cast<WORD>(IsIconic(top))),
                reinterpret_cast<LPARAM>(old));
}

void OnWindowGone(HWND hwnd) {
    WindowSystem& s = State();
    // The capture is dropped without WM_CAPTURECHANGED, unlike in OnWindowDisabled, where the
    // window lives on and is told.
    if (Within(hwnd, s.capture)) {
        s.capture = nullptr;
    }
    if (Within(hwnd, s.mouse_window)) {
        s.mouse_window = nullptr;
    }
    if (Within(hwnd, s.focus)) {
        HWND old = s.focus;
        s.focus = nullptr;
        SendMessage(old, WM_KILLFOCUS, 0, 0);
    }
    if (s.active == hwnd) {
        WindowData* w = Find(hwnd);
        HWND owner = w ? w->owner : nullptr;
        // Cleared before the owner is activated, so that ActivateWindow finds no old window and
        // does not deactivate this one a second time.
        s.active = nullptr;
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        if (IsWindow(owner) && IsWindowVisible(owner) && IsWindowEnabled(owner)) {
            ActivateWindow(owner, WA_ACTIVE);
        }
    }
}

void OnWindowDisabled(HWND hwnd) {
    WindowSystem& s = State();
    if (Within(hwnd, s.capture)) {
        ReleaseCapture();
    }
    if (Within(hwnd, s.focus)) {
        SetFocus(nullptr);
    }
}

} // namespace detail

using namespace detail;

HWND SetFocus(HWND hwnd) {
    WindowSystem& s = State();
    HWND old = s.focus;
    if (hwnd == nullptr) {
        s.focus = nullptr;
        if (IsWindow(old)) {
            SendMessage(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    // A disabled window, or one with a disabled ancestor, cannot take the focus. Null then means
    // failure, but it is also the answer when nothing had the focus before.
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || !IsEnabledChain(*w)) {
        return nullptr;
    }
    HWND root = RootOf(hwnd);
    if (root != s.active) {
        s.focus_in_progress = true;
        ActivateWindow(root, WA_ACTIVE);
        s.focus_in_progress = false;
        // Activation may already have set the focus through a WM_ACTIVATE handler, so the old
        // focus is read again; if it is hwnd by now, nothing more is sent.
        old = s.focus;
    }
    if (old == hwnd || !IsWindow(hwnd)) {
        return old;
    }
    s.focus = hwnd;
    if (IsWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    // The WM_KILLFOCUS handler may have given the focus elsewhere or destroyed hwnd; WM_SETFOCUS
    // would then be untrue.
    if (s.focus == hwnd && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    return State().focus;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = State().active;
    if (hwnd != nullptr && FindOrFail(hwnd) == nullptr) {
        return nullptr;
    }
    // A child may be passed: its top-level window is the one activated.
    ActivateWindow(hwnd ? RootOf(hwnd) : nullptr, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    return State().active;
}
HWND GetForegroundWindow() {
    return State().active;
}
BOOL SetForegroundWindow(HWND hwnd) {
    // SetActiveWindow answers the previous window, which is null when none was active even though
    // it succeeded; the second test covers that case.
    return SetActiveWindow(hwnd) != nullptr || GetActiveWindow() == RootOf(hwnd);
}

HWND SetCapture(HWND hwnd) {
    WindowSystem& s = State();
    HWND old = s.capture;
    if (hwnd != nullptr && FindOrFail(hwnd) == nullptr) {
        return nullptr;
    }
    // Stored before the message, so the window losing the capture already sees the new one in
    // GetCapture.
    s.capture = hwnd;
    if (IsWindow(old) && old != hwnd) {
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}

BOOL ReleaseCapture() {
    WindowSystem& s = State();
    HWND old = s.capture;
    s.capture = nullptr;
    if (IsWindow(old)) {
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() {
    return State().capture;
}

SHORT GetKeyState(int virtual_key) {
    BYTE s = State().key_state[virtual_key & 0xFF];
    // The result is negative while the key is down, so tests for < 0 and for 0x8000 both work. A
    // state of 0x81 gives 0xFF81.
    uint16_t r = (s & 0x80) ? 0xFF80 : 0;
    r |= (s & 0x01);
    return static_cast<SHORT>(r);
}

SHORT GetAsyncKeyState(int virtual_key) {
    // Not a live reading: it too lags behind until the next input message is retrieved.
    return GetKeyState(virtual_key);
}

BOOL GetCursorPos(POINT* out) {
    if (out == nullptr) {
        return FALSE;
    }
    *out = State().cursor_pos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Only the stored position changes, and the next mouse message overwrites it.
    State().cursor_pos = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime() {
    return 500;
}

namespace {

bool Down(int vk) {
    return (State().key_state[vk] & 0x80) != 0;
}

// The character a key-down makes, or 0: Control+letter gives 1 to 26,
// otherwise the key's own character (kept by the input stage in the
// scan-code byte of lParam), letters in the case that Shift and Caps Lock
// give.
int CharacterOf(int vk, LPARAM lparam) {
    bool ctrl = Down(VK_CONTROL), alt = Down(VK_MENU);
    // Shift and Caps Lock cancel each other: both together give lower case.
    bool upper = Down(VK_SHIFT) != ((State().key_state[VK_CAPITAL] & 0x01) != 0);
    // Control with Alt goes on to the plain character, since AltGr is commonly reported as both.
    // Control alone turns C (67) into 3, and gives 0 for keys with no control character.
    if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') {
            return vk - 'A' + 1;
        }
        return vk == VK_RETURN ? 10 : vk == VK_BACK ? 0x7F : 0;
    }
    switch (vk) {
    case VK_TAB:
        return 9;
    case VK_RETURN:
        return 13;
    case VK_ESCAPE:
        return 27;
    case VK_BACK:
        return 8;
    case VK_SPACE:
        return ' ';
    default:
        break;
    }
    if (vk >= 'A' && vk <= 'Z') {
        return upper ? vk : vk + 32;
    }
    int c = static_cast<int>((static_cast<uintptr_t>(lparam) >> 16) & 0xFF);
    // 0xD7 is the multiplication sign in the midst of the capitals and has no lower case. 0xC4
    // becomes 0xE4.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7 && !upper) {
        c += 32; // Latin-1 capitals as lower-case letters
    }
    return c;
}

} // namespace

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr) {
        return FALSE;
    }
    UINT m = msg->message;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) {
        return TRUE;
    }
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) {
        return FALSE;
    }
    int c = CharacterOf(static_cast<int>(msg->wParam), msg->lParam);
    if (c != 0) {
        QueuedMessage q;
        // The character message keeps the window, lParam, time and position of the key-down; it is
        // queued, not dispatched here.
        q.msg = *msg;
        q.msg.message = m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        q.msg.wParam = static_cast<WPARAM>(c);
        PostQueued(GetCurrentThreadId(), q, true);
    }
    return TRUE;
}

} // namespace plat
