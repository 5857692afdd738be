/*
 * Drives the application object through its start, idle passes and exit, and checks the windows,
 * flags and events that result. The tests describe a program with SetupFresh or a registration
 * callback, then call the fixture's Start, which passes an argument list on and runs InitInstance.
 * Deferred work, such as a quit, the end of the wait cursor or bringing a document forward,
 * happens in OnIdle, which the tests call by hand in place of a message loop. The application
 * object and the Xin globals outlive a test, so HostReset runs after each test and after each row
 * that starts the program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/host/host_support.h"
#include "xin/app.h"
#include "xin/dock_window.h"
#include "xin/window_classes.h"
#include "xin/xin.h"

namespace {

using namespace plat;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        TestApp();
    }
    // Some tests have already called HostReset when this runs, so a reset with nothing started
    // must do no harm.
    void TearDown() override { HostReset(); }
    // Runs InitInstance with the arguments (argv[0] first).
    BOOL Start(std::vector<std::string> args) {
        args_ = std::move(args);
        // Replacing args_ leaves the old pointers dangling, so the list is rebuilt. The pointers
        // are taken after the move because a short string keeps its characters inside the string
        // object itself.
        argv_.clear();
        for (std::string& a : args_)
            argv_.push_back(a.data());
        TestApp().CommandLineSet(static_cast<int>(argv_.size()), argv_.data());
        return TestApp().InitInstance();
    }
    HWND FrameHwnd() const { return XinMainFrameGet() ? XinMainFrameGet()->GetSafeHwnd() : nullptr; }

private:
    // Owns the characters argv_ points to. Both are members so that the pointers given to
    // CommandLineSet stay valid until the next Start.
    std::vector<std::string> args_;
    std::vector<char*> argv_;
};

TEST_F(AppTest, StartRoads) {
    struct Row {
        const char* name;
        const char* option; // a second argument, or null
        const char* app_name;
        uint16_t maximized, minimized;
        bool refuse;
        BOOL result;
        bool frame;
        const char* key; // the profile key after a frame was made
        int shown;       // 0 normal, 1 maximized, 2 minimized
    };
    // The option must match as a whole: "-Automation" makes no frame, while "-Automations" starts
    // normally. A refusal by the start handler gives FALSE but leaves the frame in place, because
    // the frame is made before the handler is asked.
    const Row rows[] = {
        {"automation with a dash", "-Automation", "Sales", 0, 0, false, TRUE, false, nullptr, 0},
        {"embedding with a slash", "/Embedding", "Sales", 0, 0, false, TRUE, false, nullptr, 0},
        {"not the option", "-Automations", "Sales", 0, 0, false, TRUE, true, "Sales", 0},
        {"no application name", nullptr, nullptr, 0, 0, false, TRUE, true, "VUROZA", 0},
        {"maximized wins over minimized", nullptr, "Sales", 1, 1, false, TRUE, true, "Sales", 1},
        {"minimized", nullptr, "Sales", 0, 1, false, TRUE, true, "Sales", 2},
        {"the start handler refuses", nullptr, "Sales", 0, 0, true, FALSE, true, "Sales", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinSystemSetup& setup = SetupFresh("Sales");
        setup.app_name = row.app_name;
        setup.start_maximized = row.maximized;
        setup.start_minimized = row.minimized;
        on_start = [&row](XinEvent* event) { event->refused = row.refuse ? 1 : 0; };
        std::vector<std::string> args{"qncorvel"};
        if (row.option)
            args.push_back(row.option);
        EXPECT_EQ(Start(args), row.result);
        EXPECT_EQ(FrameHwnd() != nullptr, row.frame);
        EXPECT_EQ(TestApp().automation_start, row.frame ? false : true);
        if (row.frame) {
            EXPECT_EQ(TestApp().registry_key, row.key);
            EXPECT_EQ(IsZoomed(FrameHwnd()) != 0, row.shown == 1);
            EXPECT_EQ(IsIconic(FrameHwnd()) != 0, row.shown == 2);
            const auto starts = std::count_if(SeenEvents().begin(), SeenEvents().end(),
                                              [](const SeenEvent& e) { return e.type == XinEventCreate; });
            EXPECT_EQ(starts, 1);
            // Both start markers must be back at 0 on the refused road too, not just after a
            // successful start.
            EXPECT_EQ(XinAppStarting, 0);
            EXPECT_EQ(XinAppInStartup, 0);
        } else {
            EXPECT_TRUE(SeenEvents().empty());
        }
        HostReset();
    }
}

TEST_F(AppTest, StartCopiesTheArgumentsAndRunsTheRegistrationBeforeTheFrame) {
    // Static, so that the lambda below can reach it without a capture. It starts as true so that
    // the check also fails if the registration does not run at all.
    static bool frame_seen_by_registration = true;
    static std::string title_seen;
    SetupFresh(nullptr);
    TestApp().register_types = [](XinSystemSetup* setup) {
        // The concrete application's start fills the record here.
        frame_seen_by_registration = XinMainFrameGet() != nullptr;
        setup->title = "Orders";
        setup->app_name = "OrdersApp";
        setup->handler = NotingHandler;
        title_seen = setup->argc > 1 ? setup->argv[1] : "";
    };
    ASSERT_TRUE(Start({"qncorvel", "orders.qnp"}));
    EXPECT_FALSE(frame_seen_by_registration);
    EXPECT_EQ(title_seen, "orders.qnp");
    const XinSystemSetup& setup = XinSystemSetupGet();
    EXPECT_EQ(setup.start_flag, 1);
    ASSERT_EQ(setup.argc, 2);
    EXPECT_STREQ(setup.argv[0], "qncorvel");
    char caption[64] = {};
    GetWindowText(FrameHwnd(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Orders");
    EXPECT_EQ(XinMainFrameGet()->stored_title, "Orders");
    EXPECT_EQ(TestApp().main_class_name, "OrdersApp");
    EXPECT_EQ(XinWindowMainFrameGet()->handler, NotingHandler);
    EXPECT_NE(XinWindowTaskGet(), nullptr);
    EXPECT_EQ(XinAppReady, 1);
    // No idle pass has run yet, so the repaint asked for by the start is still waiting.
    EXPECT_TRUE(XinMainFrameGet()->full_repaint_pending);
}

TEST_F(AppTest, TheStartInstallsTheDockingTemplateBeforeTheRegistrationRuns) {
    // Stays null if the registration does not run or runs before the template is installed, and
    // the comparison with the application's template then fails.
    static plat::SECDockableMultiDocTemplate* seen_by_registration = nullptr;
    SetupFresh("Sales");
    TestApp().register_types = [](XinSystemSetup*) { seen_by_registration = XinDockTemplateGet(); };
    ASSERT_TRUE(Start({"qncorvel"}));
    ASSERT_NE(TestApp().doc_template, nullptr);
    EXPECT_EQ(XinDockTemplateGet(), TestApp().doc_template);
    EXPECT_EQ(seen_by_registration, TestApp().doc_template);
    EXPECT_EQ(TestApp().doc_template->GetResourceId(), 128u);
}

TEST_F(AppTest, StyleLosesTheBoxesTheSetupTurnsOff) {
    struct Row {
        uint16_t system_menu, minimize_box;
        DWORD present, absent;
    };
    const Row rows[] = {{1, 1, WS_SYSMENU | WS_MINIMIZEBOX, 0},
                        {0, 1, WS_MINIMIZEBOX, WS_SYSMENU},
                        {1, 0, WS_SYSMENU, WS_MINIMIZEBOX}};
    for (const Row& row : rows) {
        // Labels the rows 11, 1 and 10, one digit for each box.
        SCOPED_TRACE(row.system_menu * 10 + row.minimize_box);
        XinSystemSetup& setup = SetupFresh("Boxes");
        setup.system_menu = row.system_menu;
        setup.minimize_box = row.minimize_box;
        ASSERT_TRUE(Start({"qncorvel"}));
        const DWORD style = static_cast<DWORD>(GetWindowLong(FrameHwnd(), GWL_STYLE));
        // Comparing with the whole mask requires both bits in the first row; a plain nonzero test
        // would pass with one.
        EXPECT_EQ(style & row.present, row.present);
        EXPECT_EQ(style & row.absent, 0u);
        HostReset();
    }
}

TEST_F(AppTest, ExitGivesBackTheMainWindowClass) {
    SetupFresh("Leaving");
    ASSERT_TRUE(Start({"qncorvel"}));
    WNDCLASS wc;
    EXPECT_TRUE(GetClassInfo(TestApp().m_hInstance, "Leaving", &wc));
    // A window class cannot be unregistered while a window of it exists, so the frame has to go
    // before ExitInstance.
    HostReset();
    TestApp().ExitInstance();
    EXPECT_FALSE(GetClassInfo(TestApp().m_hInstance, "Leaving", &wc));
    EXPECT_TRUE(TestApp().main_class_name.empty());
}

TEST_F(AppTest, AQuitAskedDuringTheStartActsAtALaterPass) {
    SetupFresh("Quitter");
    on_start = [](XinEvent*) {
        XinAppQuit();
        // The frame's quit does nothing while the start event runs.
        SendMessage(XinMainFrameGet()->GetSafeHwnd(), kXinMsgCloseRequest, 0, 0);
        EXPECT_NE(XinMainFrameGet(), nullptr);
    };
    // A quit asked for inside the start event does not make the start fail: InitInstance still
    // gives TRUE and the frame stays.
    ASSERT_TRUE(Start({"qncorvel"}));
    EXPECT_NE(FrameHwnd(), nullptr);
    EXPECT_EQ(XinAppReady, 1);
    // The idle pass turns the remembered quit into a close request posted to the frame, and the
    // pump delivers it. Without both steps the frame would stay open.
    TestApp().OnIdle(0);
    PumpUntilIdle();
    EXPECT_EQ(XinMainFrameGet(), nullptr);
    EXPECT_EQ(XinRunning, 0);
    EXPECT_EQ(XinAppReady, 0);
}

TEST_F(AppTest, TheQuitMessageIsPostedOnEveryIdlePassWhileTheFlagStays) {
    SetupFresh("Quitter");
    ASSERT_TRUE(Start({"qncorvel"}));
    PumpUntilIdle();
    HWND frame = FrameHwnd();
    XinAppReady = 0; // the frame's quit then does nothing: the flag stays set
    XinAppQuitFlag = 1;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        TestApp().OnIdle(0);
        MSG msg;
        int posted = 0;
        // The filter takes just close requests for the frame, so other pending messages neither
        // count nor get lost.
        while (PeekMessage(&msg, frame, kXinMsgCloseRequest, kXinMsgCloseRequest, PM_REMOVE)) {
            ++posted;
            DispatchMessage(&msg);
        }
        EXPECT_EQ(posted, 1);
        EXPECT_NE(XinMainFrameGet(), nullptr);
    }
    // The flag is still set from before the loop, so making the application ready again is enough
    // for the next pass to quit.
    XinAppReady = 1;
    TestApp().OnIdle(0);
    PumpUntilIdle();
    EXPECT_EQ(XinMainFrameGet(), nullptr);
}

TEST_F(AppTest, TheFirstIdlePassEndsTheStartsWaitCursorAndRepaints) {
    SetupFresh("Waiting");
    ASSERT_TRUE(Start({"qncorvel"}));
    EXPECT_TRUE(TestApp().wait_cursor_shown); // from the start until the first idle pass
    TestApp().OnIdle(0);
    EXPECT_FALSE(TestApp().wait_cursor_shown);
    EXPECT_FALSE(XinMainFrameGet()->full_repaint_pending);
    RECT update;
    // A nonzero answer means part of the frame is waiting to be painted, so the idle pass really
    // invalidated it and did not merely clear the flag.
    EXPECT_TRUE(GetUpdateRect(FrameHwnd(), &update, FALSE));
}

// A window with an event core, standing for a pane, popup or document
// window of the XI side: its handler notes which window saw a mouse move
// and where.
class CorePane : public CWnd, public XinWCoreOwner {};

struct Move {
    int pane;
    int32_t h, v;
};
std::vector<Move>& Moves() {
    static std::vector<Move> moves;
    return moves;
}

// The control id carries the pane's index, so a noted move can be compared directly with a Target
// value.
void PaneHandler(XinWindow* window, XinEvent* event) {
    if (event->type == XinEventMouseMove)
        Moves().push_back(Move{static_cast<int>(window->control_id), event->v.mouse.h, event->v.mouse.v});
}

TEST_F(AppTest, AnIdlePassBringsTheNewestDocumentForwardWhenTheClientHoldsTheFocusAlone) {
    SetupFresh("Forward");
    ASSERT_TRUE(Start({"qncorvel"}));
    PumpUntilIdle();
    XinFrameBase* frame = XinMainFrameGet();
    CChildFrame* made[2] = {};
    for (CChildFrame*& document : made) {
        document = new CChildFrame;
        ASSERT_TRUE(
            document->Create(nullptr, "doc", WS_CHILD | WS_OVERLAPPEDWINDOW, RECT{10, 10, 310, 210}, frame));
        frame->DocumentWindowAdd(document);
        // Activating the document here would spoil the test: the idle pass is to act when no
        // document is active and the MDI client itself has the focus.
        ShowWindow(document->GetSafeHwnd(), SW_SHOWNOACTIVATE);
    }
    ASSERT_EQ(frame->MDIGetActive(), nullptr); // shown without activation
    SetFocus(XinMdiClientGet()->GetSafeHwnd());
    TestApp().OnIdle(0);
    EXPECT_EQ(frame->MDIGetActive(), made[1]); // the newest
    EXPECT_EQ(GetFocus(), made[1]->GetSafeHwnd());
}

TEST_F(AppTest, TheWaitCursorsEndReplaysAMouseMoveIntoTheWindowUnderTheXiSide) {
    // The values double as indexes into panes and as control ids, which is why panes[0] stays
    // unused.
    enum Target { kNone = 0, kChild = 1, kPopup = 2, kDocument = 3 };
    struct Row {
        const char* name;
        bool child, child_cursor, popup, document_cursor;
        Target target;
    };
    // The search goes from focused child to newest popup to focused document, and a window without
    // a cursor is passed over. In the second row the child has none, so the popup gets the move
    // although the document has a cursor too.
    const Row rows[] = {
        {"focused child with a cursor", true, true, true, true, kChild},
        {"child without a cursor: the newest popup", true, false, true, true, kPopup},
        {"no popup: the focused document", true, false, false, true, kDocument},
        {"document without a cursor: nobody", false, false, false, false, kNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetupFresh("Replay");
        ASSERT_TRUE(Start({"qncorvel"}));
        PumpUntilIdle();
        XinFrameBase* frame = XinMainFrameGet();
        CorePane panes[4];
        const int kinds[4] = {0, XinKindChild, XinKindPopup, XinKindDocument};
        for (int i = 1; i <= 3; ++i) {
            const RECT place{10 * i, 10 * i, 10 * i + 100, 10 * i + 80};
            ASSERT_TRUE(panes[i].CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, place, frame, 100 + i));
            XinWindow* record = XinWindowRecordNew(&panes[i], kinds[i]);
            panes[i].GetCore()->XinWCoreAttach(record, 0, false, 0, false);
            record->handler = PaneHandler;
            record->control_id = i;
            // The popup shares the document's setting. In both rows that register the popup this
            // is true, so it has a cursor whenever it can be chosen.
            const bool cursor = i == kChild ? row.child_cursor : row.document_cursor;
            record->cursor = cursor ? LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW)) : nullptr;
        }
        XinFocusedChildWindow = row.child ? panes[kChild].GetCore()->record : nullptr;
        XinFocusedControlWindow = panes[kDocument].GetCore()->record;
        if (row.popup)
            frame->ModalPopupAdd(&panes[kPopup]);
        // The panes overlap and lie 10 pixels apart, so this one point is (25, 27) in the
        // document, (35, 37) in the popup and (45, 47) in the child. A replay that kept another
        // window's coordinates would therefore show.
        POINT screen{25, 27};
        ClientToScreen(panes[kDocument].GetSafeHwnd(), &screen);
        SetCursorPos(screen.x, screen.y);
        // Drops moves noted while the window was set up, so the count covers the two idle passes
        // alone.
        Moves().clear();
        XinCursorWaitStart();
        TestApp().OnIdle(0);
        TestApp().OnIdle(1); // the wait cursor is over: no second replay
        if (row.target == kNone) {
            EXPECT_TRUE(Moves().empty());
        } else {
            ASSERT_EQ(Moves().size(), 1u);
            EXPECT_EQ(Moves()[0].pane, row.target);
            POINT expected = screen;
            ScreenToClient(panes[row.target].GetSafeHwnd(), &expected);
            EXPECT_EQ(Moves()[0].h, expected.x);
            EXPECT_EQ(Moves()[0].v, expected.y);
        }
        EXPECT_EQ(TestApp().replaying, 0);
        XinFocusedChildWindow = nullptr;
        XinFocusedControlWindow = nullptr;
        // The list and the two focus globals point at panes and records that end with this row, so
        // they are cleared before anything is destroyed.
        frame->modal_popups.clear();
        for (int i = 1; i <= 3; ++i) {
            XinWindow* record = panes[i].GetCore()->record;
            // The core lets go of its record before the window is destroyed, and the record is
            // then deleted by hand, so destruction has no record to work on.
            panes[i].GetCore()->record = nullptr;
            panes[i].DestroyWindow();
            XinWindowRecordDelete(record);
        }
        HostReset();
    }
}

} // namespace
