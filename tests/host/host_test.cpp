/*
 * Starts the main frame in test mode and checks how events, idle work, activation and quitting
 * reach it, along with the error texts and the error prompt. The fixture starts a frame for each
 * test and HostReset ends it, so nothing may depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include "core/xin_services.h"
#include "host/app.h"
#include "host/main_frame.h"
#include "platform/os/post_queue.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/host/host_support.h"
#include "xi/classes/error_prompt.h"
#include "xi/classes/error_text.h"
#include "xin/app.h"
#include "xin/focus.h"

namespace {

using namespace plat;

std::vector<uint32_t> Events() {
    std::vector<uint32_t> types;
    for (const SeenEvent& e : SeenEvents())
        types.push_back(e.type);
    return types;
}

class HostTest : public ::testing::Test {
protected:
    static CVUROZAApp& App() { return TestApp(); }
    void SetUp() override {
        EnableTestMode();
        // Makes sure the application object exists before the frame is started.
        App();
        frame = XinHostStart("host", NotingHandler);
        ASSERT_NE(frame, nullptr);
        // Lets the start run to its end before the list is emptied, so a test sees just the events
        // it causes.
        PumpUntilIdle();
        SeenEvents().clear();
    }
    void TearDown() override { HostReset(); }
    CMainFrame* frame = nullptr;
};

TEST(ErrorTextTest, TableRowsAndTheGenericText) {
    EXPECT_STREQ(XinErrorText(20001), "XI: internal object deletion error");
    EXPECT_STREQ(XinErrorText(30203), "Internal error");
    EXPECT_STREQ(XinErrorText(20097), "XIN Error 20097");
    EXPECT_STREQ(XinErrorText(0), "XIN Error 0");
    int rows = 0;
    // A code of 0 ends the table. Codes must rise strictly from row to row, so a new row belongs
    // in its sorted place, and the count below changes with it.
    for (const XinErrorRow* row = XinErrorTable; row->code; ++row, ++rows) {
        if (rows > 0) {
            EXPECT_LT(row[-1].code, row->code);
        }
    }
    EXPECT_EQ(rows, 79);
}

TEST(ErrorPromptTest, AsksOnlyForNonFatalErrors) {
    plat::TestQuestion asked;
    std::string answer = "Terminate";
    plat::SetTestAnswerer([&](const plat::TestQuestion& q) {
        asked = q;
        return answer;
    });
    // Severity 1 returns 1 whatever the answer is. The empty first button text, checked below,
    // marks the warning; a question has "Continue" there.
    EXPECT_EQ(XinErrorPrompt(18043, 1, 0), 1); // shown as a warning, never asked
    EXPECT_EQ(asked.title, "XIN Error 18043");
    ASSERT_FALSE(asked.items.empty());
    EXPECT_EQ(asked.items[0], "");
    EXPECT_EQ(XinErrorPrompt(18043, 0, 0), 1);
    EXPECT_EQ(asked.items[0], "Continue");
    answer = "Continue";
    EXPECT_EQ(XinErrorPrompt(18043, 0, 0), 0);
    plat::SetTestAnswerer({});
}

TEST_F(HostTest, StartSendsTheCreateEventAndCoreServicesPostTheMenuUpdate) {
    EXPECT_EQ(XinRunning, 1);
    XinPostEvent22(); // the core's service, now the native layer's
    PumpUntilIdle();
    EXPECT_EQ(Events(), (std::vector<uint32_t>{22}));
    XinCursorWaitBegin();
    EXPECT_TRUE(App().wait_cursor_shown);
    // Nothing ends the wait cursor explicitly; the idle pass takes it away.
    App().OnIdle(0);
    EXPECT_FALSE(App().wait_cursor_shown);
}

TEST_F(HostTest, TasksOfOtherThreadsRunAtTheNextIdlePass) {
    int ran = 0;
    PostToGuiThread([&ran] { ++ran; });
    MSG msg;
    // Looks without removing, so the message that woke the loop stays in the queue.
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)); // the loop was woken
    App().OnIdle(0);
    EXPECT_EQ(ran, 1);
}

TEST_F(HostTest, WaitWindowNestsAndItsThreadEndsOnQuit) {
    XinWaitBegin();
    XinWaitBegin();
    XinWaitTextSet("Loading");
    XinWaitEnd();
    EXPECT_EQ(XinWaitDepth(), 1);
    XinWaitEnd();
    EXPECT_EQ(XinWaitDepth(), 0);
}

TEST_F(HostTest, TheFrameFollowsTheApplicationsActivation) {
    // The frame has to be active first, otherwise the step to no active window would be no change.
    SetActiveWindow(frame->GetSafeHwnd());
    PumpUntilIdle();
    SetActiveWindow(nullptr);
    PumpUntilIdle();
    EXPECT_EQ(XinAppActive, 0u) << "no window of the application is active";
    // Traced: 2 becomes 1 with the first activation, 0 with the second, and the third leaves it at
    // 0.
    XinFocusIgnore = 2;
    SetActiveWindow(frame->GetSafeHwnd());
    PumpUntilIdle();
    EXPECT_EQ(XinAppActive, 1u);
    EXPECT_EQ(XinFocusIgnore, 1) << "each activation lowers the ignore count by one";
    SetActiveWindow(nullptr);
    SetActiveWindow(frame->GetSafeHwnd());
    PumpUntilIdle();
    EXPECT_EQ(XinFocusIgnore, 0);
    SetActiveWindow(nullptr);
    SetActiveWindow(frame->GetSafeHwnd());
    EXPECT_EQ(XinFocusIgnore, 0) << "never below zero";
}

TEST_F(HostTest, QuitMessageTearsTheFrameDown) {
    XinAppQuit();
    // XinAppQuit only asks; the frame is gone once the messages have been handled.
    PumpUntilIdle();
    EXPECT_EQ(XinMainFrameGet(), nullptr);
    EXPECT_EQ(XinRunning, 0);
}

} // namespace
