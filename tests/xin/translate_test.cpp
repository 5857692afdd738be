/*
 * Sends input to the fixture's document window and checks which XIN events its handler receives.
 * Seen turns the shared Log into short Expect values for one window, which the tests compare with
 * a table or with a second run. The log also gathers the frame's events, so the tests that loop
 * over rows drain the queue and clear the log before they inject. The last test calls the window
 * core directly and reads the frame's help text instead of the log.
 */
#include <QtCore/qnamespace.h>

#include <functional>

#include "tests/xin/xin_fixture.h"

namespace xin_test {
namespace {

using namespace plat;

struct Expect {
    uint32_t type;
    uint32_t a = 0; // mouse: v; key: key; wheel: delta (as int)
    uint32_t b = 0; // mouse: h; key: control
    uint32_t c = 0; // mouse: button; key: alt
};

std::vector<Expect> Seen(const XinWindow* w) {
    std::vector<Expect> out;
    // The element type is left to auto because Seen, inside this namespace, names the function and
    // hides the fixture's struct.
    for (const auto& s : Log()) {
        // Events of other windows are dropped, and so are three types that may come between the
        // ones under test; no table has to list them.
        if (s.window != w || s.event.type == XinEventMenuUpdate || s.event.type == XinEventFocus ||
            s.event.type == XinEventMouseMove)
            continue;
        const XinEvent& e = s.event;
        switch (e.type) {
        case 7:
        case 8:
        case 10:
            // The vertical coordinate comes first: a click injected at x 20, y 10 becomes {7, 10,
            // 20, 0}.
            out.push_back({e.type, static_cast<uint32_t>(e.v.mouse.v), static_cast<uint32_t>(e.v.mouse.h),
                           e.v.mouse.button});
            break;
        case 11:
        case 12:
        case 13:
            out.push_back({e.type, e.v.key.key, e.v.key.control, e.v.key.alt});
            break;
        case 23:
            // The signed delta is stored unsigned, as in the table: -120 is 4294967176 on both
            // sides.
            out.push_back({e.type, static_cast<uint32_t>(e.v.wheel.delta)});
            break;
        default:
            // Other types keep zeros in a, b and c, so {35} matches whatever the event carried.
            out.push_back({e.type});
        }
    }
    return out;
}

bool operator==(const Expect& x, const Expect& y) {
    return x.type == y.type && x.a == y.a && x.b == y.b && x.c == y.c;
}
std::ostream& operator<<(std::ostream& os, const Expect& x) {
    return os << "{" << x.type << ", " << x.a << ", " << x.b << ", " << x.c << "}";
}

TEST_F(XinTest, InputBecomesTheXinEventsOfTheTable) {
    struct Row {
        const char* name;
        std::function<void(HWND)> input;
        std::vector<Expect> events;
    };
    const Row rows[] = {
        {"click",
         [](HWND h) { test::InjectClick(h, 20, 10, MK_LBUTTON, false); },
         {{7, 10, 20, 0}, {8, 10, 20, 0}}},
        {"double click",
         [](HWND h) { test::InjectClick(h, 20, 10, MK_LBUTTON, true); },
         {{7, 10, 20, 0}, {8, 10, 20, 0}, {10, 10, 20, 0}, {8, 10, 20, 0}}},
        {"right click",
         [](HWND h) { test::InjectClick(h, 5, 6, MK_RBUTTON, false); },
         {{7, 6, 5, 1}, {8, 6, 5, 1}}},
        {"Ctrl+A", [](HWND h) { test::InjectKey(h, Qt::Key_A, MOD_CONTROL, true); }, {{11, 1, 1, 0}}},
        {"Ctrl+Left",
         [](HWND h) { test::InjectKey(h, Qt::Key_Left, MOD_CONTROL, true); },
         {{11, 0x139, 1, 0}}},
        {"Shift+Tab",
         [](HWND h) { test::InjectKey(h, Qt::Key_Backtab, MOD_SHIFT, true); },
         {{11, 0x13B, 0, 0}}},
        {"Tab", [](HWND h) { test::InjectKey(h, Qt::Key_Tab, 0, true); }, {{11, 9, 0, 0}}},
        {"F1", [](HWND h) { test::InjectKey(h, Qt::Key_F1, 0, true); }, {{11, 0x14B, 0, 0}}},
        {"A up", [](HWND h) { test::InjectKey(h, Qt::Key_A, 0, false); }, {{13, 0x41, 0, 0}}},
        {"wheel towards the user",
         [](HWND h) { test::InjectWheel(h, 30, 40, -1, 0); },
         {{23, static_cast<uint32_t>(-120)}}},
        {"Save command", [](HWND h) { SendMessage(h, WM_COMMAND, 0xE103, 0); }, {{11, 's', 0, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Focus changes and leftovers of the previous row are handled before the log is cleared,
        // so they can't count as this row's events.
        SetFocus(DocHwnd());
        PumpUntilIdle();
        Log().clear();
        row.input(DocHwnd());
        PumpUntilIdle();
        EXPECT_EQ(Seen(DocRecord()), row.events);
        // Let a pending double-click time run out before the next row.
        AdvanceClock(1000);
        PumpUntilIdle();
    }
}

// A long run that handles its pending events (a report preview while its
// report runs) delivers keys as the main loop does: keys that make no
// character were lost there once.
TEST_F(XinTest, PendingEventsDeliverKeysAsTheMainLoopDoes) {
    struct Key {
        const char* name;
        int qt;
        UINT modifiers;
    } const keys[] = {
        {"Page Down", Qt::Key_PageDown, 0},
        {"Ctrl+End", Qt::Key_End, MOD_CONTROL},
        {"F4", Qt::Key_F4, 0},
        {"a", Qt::Key_A, 0},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.name);
        std::vector<Expect> byLoop, byPending;
        for (const bool pending : {false, true}) {
            SetFocus(DocHwnd());
            PumpUntilIdle();
            Log().clear();
            test::InjectKey(DocHwnd(), key.qt, key.modifiers, true);
            // The pending call must deliver the key by itself: nothing pumps between it and the
            // reading of the log.
            if (pending)
                (void)XinPendingEventsProcess();
            else
                PumpUntilIdle();
            (pending ? byPending : byLoop) = Seen(DocRecord());
        }
        // Without this check two empty lists would be equal, and a key lost both ways would pass.
        EXPECT_FALSE(byLoop.empty());
        EXPECT_EQ(byPending, byLoop);
    }
}

TEST_F(XinTest, ContextHelpClickIsOneEventAndItsReleaseIsSwallowed) {
    doc->GetCore()->XinWCoreOnSysCommand(0xF180);
    test::InjectClick(DocHwnd(), 4, 4, MK_LBUTTON, false);
    PumpUntilIdle();
    // Press and release together give just the one event; neither 7 nor 8 follows.
    EXPECT_EQ(Seen(DocRecord()), (std::vector<Expect>{{35}}));
}

TEST_F(XinTest, HelpTextOverTheFrameBufferIsCutInTheFramesCopyOnly) {
    // Static because Reaction holds a plain function pointer, so the lambda can't capture; it also
    // keeps the text alive after the handler returns.
    static const std::string long_text(300, 'h');
    Reaction() = [](XinWindow*, XinEvent* e) {
        if (e->type == XinEventMouseDown)
            e->v.mouse.help_text = long_text.c_str();
    };
    frame->has_status_bar = true;
    doc->GetCore()->XinWCoreOnMouse(WM_LBUTTONDOWN, MK_LBUTTON, 3, 3);
    EXPECT_EQ(std::strlen(frame->help_text), 254u);
    EXPECT_EQ(frame->status_line, std::string(254, 'h'));
    EXPECT_EQ(long_text.size(), 300u);
    EXPECT_EQ(long_text, std::string(300, 'h'));
    Reaction() = nullptr;
    // With no text from the handler, the release brings back the default status line and empties
    // the buffer.
    doc->GetCore()->XinWCoreOnMouse(WM_LBUTTONUP, 0, 3, 3);
    EXPECT_EQ(frame->status_line, "Press F1 for help");
    EXPECT_EQ(frame->help_text[0], '\0');
}

} // namespace
} // namespace xin_test
