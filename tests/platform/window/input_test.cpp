/*
 * Injects mouse, wheel, keyboard and close events and checks which messages reach which window,
 * with what parameters. Most tests build a frame with children, pump away the creation traffic,
 * clear the log, inject, pump again, and then filter the log with Of or Buttons. The clear must
 * come after the first pump, or leftover messages would be counted. Focus, capture, activation and
 * the enabled state decide where input goes, so tests set them before injecting.
 */
#include "platform/window/input.h"

#include <QtCore/qnamespace.h>

#include "platform/window/accelerator.h"
#include "platform/window/hot_key.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

using test::InjectClick;
using test::InjectKey;
using test::InjectMouse;
using test::MouseAction;

constexpr UINT kMouseFirst = WM_MOUSEMOVE;
constexpr UINT kMouseLast = WM_MBUTTONDBLCLK;

// Picks one window's client-area button messages out of the log, in arrival order. The strict
// lower bound drops WM_MOUSEMOVE, which would otherwise make the counts depend on pointer
// movement; non-client presses and the wheel have ids outside the range.
std::vector<Logged> Buttons(HWND hwnd) {
    std::vector<Logged> out;
    for (const Logged& l : Log()) {
        if (l.hwnd == hwnd && l.message > WM_MOUSEMOVE && l.message <= kMouseLast) {
            out.push_back(l);
        }
    }
    return out;
}

TEST_F(WindowTest, ClickPostsPressAndReleaseWithClientPositionAndKeyFlags) {
    HWND frame = Frame();
    HWND child = Child(frame, 30, 40, 100, 100);
    PumpUntilIdle();
    Log().clear();
    ASSERT_TRUE(InjectClick(child, 20, 10, MK_LBUTTON, false));
    PumpUntilIdle();
    auto b = Buttons(child);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(b[0].wparam, MK_LBUTTON);
    // The position is packed with y in the high word and x in the low word: 10 is 0x000A and 20 is
    // 0x0014.
    EXPECT_EQ(b[0].lparam, 0x000A0014);
    EXPECT_EQ(b[1].message, WM_LBUTTONUP);
    // The key flags describe the state after the event, so the released button is no longer in
    // them.
    EXPECT_EQ(b[1].wparam, 0u);
    EXPECT_EQ(b[1].lparam, 0x000A0014);
    EXPECT_EQ(GetActiveWindow(), frame); // a click activates its frame
}

TEST_F(WindowTest, DoubleClicksOnlyForClassesThatAskForThem) {
    struct Case {
        const char* cls;
        WPARAM button;
        std::vector<UINT> want;
    };
    // Both clicks are injected the same way; the class decides how the second press is reported.
    // kLogClass gets a double-click message, while kPlainClass gets a second ordinary press. The
    // release follows in either case.
    const Case cases[] = {
        {kLogClass, MK_LBUTTON, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {kPlainClass, MK_LBUTTON, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {kLogClass, MK_RBUTTON, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
    };
    HWND frame = Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls + std::string(c.button == MK_LBUTTON ? " left" : " right"));
        HWND w = Child(frame, 0, 0, 50, 50, c.cls);
        PumpUntilIdle();
        Log().clear();
        InjectClick(w, 5, 5, c.button, true);
        PumpUntilIdle();
        EXPECT_EQ(Ids(Buttons(w)), c.want);
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, CaptureTakesMouseInputInItsOwnCoordinates) {
    HWND frame = Frame();
    HWND left = Child(frame, 0, 0, 100, 100);
    HWND right = Child(frame, 200, 0, 100, 100);
    PumpUntilIdle();
    // From here on mouse input goes to this window, whichever window lies under the pointer.
    SetCapture(right);
    Log().clear();
    InjectMouse(left, MouseAction::kPress, 50, 30, MK_LBUTTON, 0);
    PumpUntilIdle();
    EXPECT_TRUE(Buttons(left).empty());
    auto b = Buttons(right);
    ASSERT_EQ(b.size(), 1u);
    // The press is at x 50 in the frame and the capturing child starts at 200, so its own x is
    // -150. The coordinate must be read as signed.
    EXPECT_EQ(GET_X_LPARAM(b[0].lparam), 50 - 200);
    EXPECT_EQ(GET_Y_LPARAM(b[0].lparam), 30);
    // Read before the release, since ReleaseCapture gives up the value being checked.
    HWND old = GetCapture();
    ReleaseCapture();
    EXPECT_EQ(old, right);
    EXPECT_EQ(Of(right, WM_CAPTURECHANGED, WM_CAPTURECHANGED).size(), 1u);
    // Ends the press made above, so that no button is left down.
    InjectMouse(left, MouseAction::kRelease, 50, 30, MK_LBUTTON, 0);
}

TEST_F(WindowTest, WheelNotchTowardsTheUserIsMinus120) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 100, 100);
    SetFocus(w);
    PumpUntilIdle();
    Log().clear();
    // One notch is 120 units and the sign gives the direction: -1 becomes -120. The two notches
    // below arrive as one message of 240, not as two messages. The Control modifier comes back as
    // the mouse flag MK_CONTROL.
    ASSERT_TRUE(test::InjectWheel(w, 10, 10, -1, MOD_CONTROL));
    test::InjectWheel(w, 10, 10, 2, 0);
    PumpUntilIdle();
    auto wheel = Of(w, WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wparam), -120);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel[0].wparam), MK_CONTROL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].wparam), 240);
    // The injected point is in client coordinates, so it is converted before being compared with
    // the message.
    POINT screen{10, 10};
    ClientToScreen(w, &screen);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lparam), screen.x); // screen coordinates
}

TEST_F(WindowTest, NonClientPressNamesThePart) {
    HWND frame = Frame();
    HWND w = Child(frame, 10, 10, 200, 100, kLogClass, WS_CAPTION);
    PumpUntilIdle();
    Log().clear();
    InjectMouse(w, MouseAction::kPress, 50, -5, MK_LBUTTON, 0); // in the caption, above the client area
    PumpUntilIdle();
    auto nc = Of(w, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN);
    ASSERT_EQ(nc.size(), 1u);
    // Here wparam holds the hit-test code of the part pressed, not the button flags of a
    // client-area press.
    EXPECT_EQ(nc[0].wparam, static_cast<WPARAM>(HTCAPTION));
    InjectMouse(w, MouseAction::kRelease, 50, -5, MK_LBUTTON, 0);
}

// One key press and release with the messages it must produce. The Control expectation is compared
// only when a WM_KEYDOWN was logged, so it has no effect for Alt+X, which gives WM_SYSKEYDOWN
// instead.
struct KeyCase {
    const char* name;
    int qt_key;
    UINT modifiers;
    bool keypad;
    std::vector<std::pair<UINT, WPARAM>> want; // key and character messages, press then release
    bool control_down_at_key_down;
};

TEST_F(WindowTest, KeysGiveVirtualKeysAndOurOwnCharacters) {
    // Characters are single bytes of code page 1252: a umlaut is 0xE4 and the euro sign, 0x20AC in
    // Unicode, is 0x80. Control turns a letter into its control code, so Ctrl+A gives 1. The
    // virtual key names the key and not the shifted symbol, so '!' reports '1' and Backtab reports
    // Tab. Arrow keys make no character message.
    const KeyCase cases[] = {
        {"Ctrl+A", Qt::Key_A, MOD_CONTROL, false, {{WM_KEYDOWN, 0x41}, {WM_CHAR, 1}, {WM_KEYUP, 0x41}}, true},
        {"Shift+Tab",
         Qt::Key_Backtab,
         MOD_SHIFT,
         false,
         {{WM_KEYDOWN, 9}, {WM_CHAR, 9}, {WM_KEYUP, 9}},
         false},
        {"a", Qt::Key_A, 0, false, {{WM_KEYDOWN, 0x41}, {WM_CHAR, 'a'}, {WM_KEYUP, 0x41}}, false},
        {"Shift+A",
         Qt::Key_A,
         MOD_SHIFT,
         false,
         {{WM_KEYDOWN, 0x41}, {WM_CHAR, 'A'}, {WM_KEYUP, 0x41}},
         false},
        {"Shift+1",
         Qt::Key_Exclam,
         MOD_SHIFT,
         false,
         {{WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, '1'}},
         false},
        {"Alt+X",
         Qt::Key_X,
         MOD_ALT,
         false,
         {{WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'}},
         false},
        {"keypad 5",
         Qt::Key_5,
         0,
         true,
         {{WM_KEYDOWN, VK_NUMPAD0 + 5}, {WM_CHAR, '5'}, {WM_KEYUP, VK_NUMPAD0 + 5}},
         false},
        {"a umlaut",
         Qt::Key_Adiaeresis,
         0,
         false,
         {{WM_KEYDOWN, VK_OEM_8}, {WM_CHAR, 0xE4}, {WM_KEYUP, VK_OEM_8}},
         false},
        {"euro sign",
         0x20AC,
         0,
         false,
         {{WM_KEYDOWN, VK_OEM_8}, {WM_CHAR, 0x80}, {WM_KEYUP, VK_OEM_8}},
         false},
        {"left arrow", Qt::Key_Left, 0, false, {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}, false},
        {"Ctrl+Left", Qt::Key_Left, MOD_CONTROL, false, {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}, true},
    };
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50);
    SetFocus(w);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the focus change and the previous case's messages run out before the log is
        // cleared.
        PumpUntilIdle();
        Log().clear();
        InjectKey(w, c.qt_key, c.modifiers, true, c.keypad);
        InjectKey(w, c.qt_key, c.modifiers, false, c.keypad);
        PumpUntilIdle();
        std::vector<std::pair<UINT, WPARAM>> got;
        // This range covers key and character messages along with their system variants, so an
        // unexpected extra character fails the comparison as well.
        for (const Logged& l : Of(w, WM_KEYFIRST, WM_KEYLAST)) {
            got.emplace_back(l.message, l.wparam);
        }
        EXPECT_EQ(got, c.want);
        auto downs = Of(w, WM_KEYDOWN, WM_KEYDOWN);
        if (!downs.empty()) {
            // A nonzero value in any bit of this mask counts as Control being down while the key
            // message was handled.
            EXPECT_EQ((downs[0].control_state & 0xF000) != 0, c.control_down_at_key_down);
        }
    }
}

TEST_F(WindowTest, TranslateMessageAnswersForEveryKeyDownAndUp) {
    HWND w = Frame();
    MSG down{w, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
    MSG up{w, WM_KEYUP, 'A', 0, 0, {}};
    MSG move{w, WM_MOUSEMOVE, 0, 0, 0, {}};
    EXPECT_TRUE(TranslateMessage(&down)); // even with no character to make
    EXPECT_TRUE(TranslateMessage(&up));
    EXPECT_FALSE(TranslateMessage(&move));
    MSG m;
    // Neither key message queued a character: the left arrow has none to give, and a key release
    // makes none.
    EXPECT_FALSE(PeekMessage(&m, w, WM_CHAR, WM_CHAR, PM_NOREMOVE));
}

TEST_F(WindowTest, HotKeyReplacesTheKeyDownAndIsRegisteredOnce) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50);
    HWND other = Child(frame, 60, 0, 50, 50);
    SetFocus(w);
    ASSERT_TRUE(RegisterHotKey(w, 4131, MOD_ALT, 'Z'));
    // The key combination is what must be unique: another window and another id do not make it
    // free.
    EXPECT_FALSE(RegisterHotKey(other, 4132, MOD_ALT, 'Z'));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    PumpUntilIdle();
    Log().clear();
    InjectKey(w, Qt::Key_Z, MOD_ALT, true);
    PumpUntilIdle();
    auto hot = Of(w, WM_HOTKEY, WM_HOTKEY);
    ASSERT_EQ(hot.size(), 1u);
    EXPECT_EQ(hot[0].wparam, 4131u);
    // The high word holds the virtual key, 0x5A being 'Z', and the low word the modifiers.
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(hot[0].lparam)), 0x5A);
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(hot[0].lparam)), MOD_ALT);
    // The range runs from WM_KEYDOWN to WM_SYSKEYDOWN, so it also shows that no release or plain
    // character got through.
    EXPECT_TRUE(Of(w, WM_KEYDOWN, WM_SYSKEYDOWN).empty());
    InjectKey(w, Qt::Key_Z, MOD_ALT, false);
    ASSERT_TRUE(UnregisterHotKey(w, 4131));
    EXPECT_FALSE(UnregisterHotKey(w, 4131));
    // With the registration gone, the same keys must arrive as an ordinary system key press.
    Log().clear();
    InjectKey(w, Qt::Key_Z, MOD_ALT, true);
    PumpUntilIdle();
    EXPECT_EQ(Of(w, WM_SYSKEYDOWN, WM_SYSKEYDOWN).size(), 1u);
    EXPECT_TRUE(Of(w, WM_HOTKEY, WM_HOTKEY).empty());
    // Unregistering freed the combination, so the window refused earlier can now take it.
    EXPECT_TRUE(RegisterHotKey(other, 4132, MOD_ALT, 'Z'));
}

TEST_F(WindowTest, FirstMatchingAcceleratorSendsItsCommand) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50);
    SetFocus(w);
    // The second Ctrl+S entry shows that the first match wins, so 200 is never sent. Modifiers
    // must match exactly: Ctrl+Shift+S gives 300, not 100, and S alone gives nothing. The last
    // entry has no FVIRTKEY, so it matches the character 'q' and not a key.
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 100},
                       {FVIRTKEY | FCONTROL, 'S', 200},
                       {FVIRTKEY | FCONTROL | FSHIFT, 'S', 300},
                       {0, 'q', 400}};
    HACCEL table = CreateAcceleratorTable(entries, 4);
    ASSERT_NE(table, nullptr);
    struct Case {
        const char* name;
        int key;
        UINT modifiers;
        std::vector<WORD> commands;
    };
    const Case cases[] = {
        {"Ctrl+S", Qt::Key_S, MOD_CONTROL, {100}},
        {"Ctrl+Shift+S", Qt::Key_S, MOD_CONTROL | MOD_SHIFT, {300}},
        {"S", Qt::Key_S, 0, {}},
        {"q character", Qt::Key_Q, 0, {400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        InjectKey(w, c.key, c.modifiers, true);
        InjectKey(w, c.key, c.modifiers, false);
        MSG m;
        // TranslateAccelerator has to see a message before TranslateMessage does, so the loop is
        // written out here. For 'q' the key press matches nothing, TranslateMessage then queues a
        // WM_CHAR, and a later pass matches that against the last entry.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (!TranslateAccelerator(frame, table, &m)) {
                TranslateMessage(&m);
                DispatchMessage(&m);
            }
        }
        std::vector<WORD> got;
        // The command goes to the window passed to TranslateAccelerator, although the keys went to
        // the focused child.
        for (const Logged& l : Of(frame, WM_COMMAND, WM_COMMAND)) {
            got.push_back(LOWORD(l.wparam));
            // A high word of 1 marks a command that came from an accelerator.
            EXPECT_EQ(HIWORD(l.wparam), 1);
        }
        EXPECT_EQ(got, c.commands);
    }
    // Without a buffer the call copies nothing and returns the number of entries.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 4);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(WindowTest, SetFocusSendsKillFocusThenSetFocus) {
    HWND frame = Frame();
    HWND a = Child(frame, 0, 0, 50, 50);
    HWND b = Child(frame, 60, 0, 50, 50);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    // A null window makes Of return messages from both children in log order, which lets the
    // sequence be checked.
    auto focus = Of(nullptr, WM_SETFOCUS, WM_KILLFOCUS);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].hwnd, a);
    EXPECT_EQ(focus[0].message, WM_KILLFOCUS);
    // Each message names the other window: the one losing the focus is told who gets it, and the
    // one gaining it who had it.
    EXPECT_EQ(reinterpret_cast<HWND>(focus[0].wparam), b);
    EXPECT_EQ(focus[1].hwnd, b);
    EXPECT_EQ(focus[1].message, WM_SETFOCUS);
    EXPECT_EQ(reinterpret_cast<HWND>(focus[1].wparam), a);
    EXPECT_EQ(GetFocus(), b);
    Log().clear();
    SetFocus(b);
    EXPECT_TRUE(Of(nullptr, WM_SETFOCUS, WM_KILLFOCUS).empty()); // no change, no messages
}

TEST_F(WindowTest, ActivationMovesBetweenFramesAndGivesTheFocus) {
    HWND one = Frame();
    HWND two = Frame();
    EXPECT_EQ(GetActiveWindow(), two); // shown last
    Log().clear();
    SetActiveWindow(one);
    auto nc = Of(nullptr, WM_NCACTIVATE, WM_NCACTIVATE);
    ASSERT_EQ(nc.size(), 2u);
    // The old frame is told first that it is inactive, then the new one that it is active.
    EXPECT_EQ(nc[0].hwnd, two);
    EXPECT_EQ(nc[0].wparam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(nc[1].hwnd, one);
    EXPECT_EQ(GetFocus(), one);
    // The desktop's first child is the top of the z-order, so activation has also raised the
    // frame.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), one);
}

TEST_F(WindowTest, DisabledFrameAndChildrenGetNoClicksItsPopupDoes) {
    HWND frame = Frame();
    HWND child = Child(frame, 0, 0, 100, 100);
    // The frame is this popup's owner, not its parent, so disabling the frame does not shut the
    // popup off.
    HWND popup = CreateWindowEx(0, kLogClass, "", WS_POPUP | WS_VISIBLE, 600, 50, 100, 100, frame, nullptr,
                                nullptr, nullptr);
    SetFocus(child);
    Log().clear();
    // EnableWindow returns whether the window was disabled before the call: false here, and true
    // when it is repeated below.
    EXPECT_FALSE(EnableWindow(frame, FALSE));
    auto enable = Of(frame, WM_ENABLE, WM_ENABLE);
    ASSERT_EQ(enable.size(), 1u);
    EXPECT_EQ(enable[0].wparam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(GetFocus(), nullptr); // the focus leaves a disabled window
    EXPECT_TRUE(EnableWindow(frame, FALSE));
    PumpUntilIdle();
    Log().clear();
    InjectClick(child, 10, 10, MK_LBUTTON, false);
    InjectClick(frame, 200, 200, MK_LBUTTON, false);
    // The child itself was never disabled; its key press is dropped because its frame is.
    InjectKey(child, Qt::Key_A, 0, true);
    InjectClick(popup, 10, 10, MK_LBUTTON, false);
    PumpUntilIdle();
    EXPECT_TRUE(Buttons(child).empty());
    EXPECT_TRUE(Buttons(frame).empty());
    EXPECT_TRUE(Of(child, WM_KEYDOWN, WM_KEYDOWN).empty());
    EXPECT_EQ(Ids(Buttons(popup)), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EnableWindow(frame, TRUE);
    Log().clear();
    InjectClick(child, 10, 10, MK_LBUTTON, false);
    PumpUntilIdle();
    // One click is a press and a release, so input reaches the child again without it being
    // enabled separately.
    EXPECT_EQ(Buttons(child).size(), 2u);
}

// A child marked to take input while its frame is disabled (the toolbars
// under a customise sheet) gets the clicks; the frame's other parts still
// get none, and once the mark is gone neither does the child.
TEST_F(WindowTest, AChildMarkedTakesClicksWhileItsFrameIsDisabled) {
    HWND frame = Frame();
    HWND bar = Child(frame, 0, 0, 100, 30);
    HWND other = Child(frame, 0, 40, 100, 100);
    EnableWindow(frame, FALSE);
    // The cases run in this order on the same windows, so the second proves that taking the mark
    // away undoes the first. The counts are messages: one click gives two.
    const struct {
        const char* name;
        bool marked;
        size_t bar_clicks;
    } cases[] = {{"marked", true, 2}, {"the mark taken away", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetInputWhileDisabled(bar, c.marked);
        PumpUntilIdle();
        Log().clear();
        InjectClick(bar, 10, 10, MK_LBUTTON, false);
        InjectClick(other, 10, 10, MK_LBUTTON, false);
        InjectClick(frame, 200, 200, MK_LBUTTON, false);
        PumpUntilIdle();
        EXPECT_EQ(Buttons(bar).size(), c.bar_clicks);
        EXPECT_TRUE(Buttons(other).empty());
        EXPECT_TRUE(Buttons(frame).empty());
    }
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the frame stays disabled";
}

TEST_F(WindowTest, DisabledChildPassesClicksToItsParent) {
    HWND frame = Frame();
    HWND child = Child(frame, 10, 10, 50, 50);
    EnableWindow(child, FALSE);
    PumpUntilIdle();
    Log().clear();
    InjectClick(child, 5, 5, MK_LBUTTON, false);
    PumpUntilIdle();
    EXPECT_TRUE(Buttons(child).empty());
    auto b = Buttons(frame);
    ASSERT_EQ(b.size(), 2u);
    // The click at (5, 5) in a child placed at (10, 10) is (15, 15) in the frame's client area.
    EXPECT_EQ(b[0].lparam, MAKELPARAM(15, 15));
}

TEST_F(WindowTest, WindowManagerCloseBecomesCloseAndDestroys) {
    HWND frame = CreateWindowEx(0, kLogClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    PumpUntilIdle();
    Log().clear();
    ASSERT_TRUE(test::InjectClose(frame));
    PumpUntilIdle();
    // Destruction may log further messages after these, so a minimum is checked and then the first
    // two in order.
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(Log()[0].wparam, SC_CLOSE);
    EXPECT_EQ(Log()[1].message, WM_CLOSE);
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(WindowTest, AltF4ClosesTheFrameOfTheFocusWindow) {
    HWND frame = Frame();
    HWND w = Child(frame, 0, 0, 50, 50);
    SetFocus(w);
    // The key goes to the focused child, yet it is the frame that has to close.
    InjectKey(w, Qt::Key_F4, MOD_ALT, true);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(frame));
}

} // namespace
} // namespace plat::testing
