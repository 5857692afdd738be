/*
 * Runs waits against a started host and reads the outcome back from the real controls of the
 * dialog or from the status bar. The fixture starts the application with or without a status bar,
 * which decides where wait texts go. Each test then begins a wait, sets text or progress, pumps
 * and looks. The dialog window is made inside XinWaitDialogPump, so its handle can be asked for
 * only after a pump.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/wait_dialog.h"
#include "platform/ui/controls.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/host/host_support.h"
#include "xin/app.h"
#include "xin/xin.h"

namespace {

using namespace plat;

std::string ItemText(HWND dialog, int id) {
    char text[128] = {};
    GetWindowText(GetDlgItem(dialog, id), text, sizeof text);
    return text;
}

bool ItemVisible(HWND dialog, int id) {
    return IsWindowVisible(GetDlgItem(dialog, id)) != 0;
}

class WaitDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        TestApp();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own XinWaitEnd, so open waits are closed here
        // until the depth is zero, ahead of the host's reset.
        while (XinWaitDepth() > 0)
            XinWaitEnd();
        HostReset();
    }
    // Answers null when InitInstance fails or the main frame is not a CMainFrame, so callers
    // assert on the result first. The status bar choice is written to the set-up before
    // InitInstance runs.
    CMainFrame* Start(bool status_bar) {
        XinSystemSetup& setup = SetupFresh("Waits");
        setup.status_bar = status_bar ? 1 : 0;
        TestApp().CommandLineSet(0, nullptr);
        if (!TestApp().InitInstance())
            return nullptr;
        PumpUntilIdle();
        return dynamic_cast<CMainFrame*>(XinMainFrameGet());
    }
};

TEST_F(WaitDialogTest, WhatArrivesBeforeTheDialogIsShownOnceItExists) {
    ASSERT_NE(Start(false), nullptr);
    XinWaitBegin();
    CXINWaitThread* wait = XinWaitDialogCurrent();
    ASSERT_NE(wait, nullptr);
    XinWaitSetText("Loading orders");
    XinWaitSetProgress(512000, 1048576);
    EXPECT_EQ(wait->Dialog(), nullptr); // made at the GUI thread's next pass
    XinWaitDialogPump();
    ASSERT_NE(wait->Dialog(), nullptr);
    // Kept in a local because it is tested again after XinWaitEnd, when there is no current wait
    // to ask.
    HWND dialog = wait->Dialog()->GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(dialog));
    char caption[64] = {};
    GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Network Transfer In Progress");
    EXPECT_EQ(ItemText(dialog, CXinWaitDialog::kTextItem), "Loading orders");
    // The text counts whole kilobytes, 512000 / 1024 = 500 and 1048576 / 1024 = 1024, while the
    // bar below holds the bytes themselves.
    EXPECT_EQ(ItemText(dialog, CXinWaitDialog::kProgressItem), "500 of 1024 kilobytes");
    EXPECT_EQ(SendMessage(GetDlgItem(dialog, CXinWaitDialog::kBarItem), PBM_GETPOS, 0, 0), 512000);
    XinWaitEnd();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(XinWaitDialogCurrent(), nullptr);
}

TEST_F(WaitDialogTest, TheBarAppearsWithTheFirstProgressAndFollowsIt) {
    ASSERT_NE(Start(false), nullptr);
    XinWaitBegin();
    XinWaitDialogPump(); // the dialog exists before any value
    HWND dialog = XinWaitDialogCurrent()->Dialog()->GetSafeHwnd();
    EXPECT_EQ(ItemText(dialog, CXinWaitDialog::kTextItem), "Transferring...");
    EXPECT_FALSE(ItemVisible(dialog, CXinWaitDialog::kBarItem));
    EXPECT_FALSE(ItemVisible(dialog, CXinWaitDialog::kProgressItem));
    struct Row {
        int32_t done, total;
        const char* text;
        LRESULT high;
    };
    // Kilobytes are cut, not rounded: 1023 bytes still read 0, and 5000 / 1024 = 4.88 reads 4. The
    // first row shows that progress of zero is enough to bring up the bar, and the last that a new
    // total moves the range.
    const Row rows[] = {{0, 2048, "0 of 2 kilobytes", 2048},
                        {1023, 2048, "0 of 2 kilobytes", 2048},
                        {2048, 2048, "2 of 2 kilobytes", 2048},
                        {5000, 10240, "4 of 10 kilobytes", 10240}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        XinWaitSetProgress(row.done, row.total);
        XinWaitDialogPump();
        EXPECT_TRUE(ItemVisible(dialog, CXinWaitDialog::kBarItem));
        EXPECT_EQ(ItemText(dialog, CXinWaitDialog::kProgressItem), row.text);
        HWND bar = GetDlgItem(dialog, CXinWaitDialog::kBarItem);
        // With a zero wparam PBM_GETRANGE answers the upper limit.
        EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, 0, 0), row.high);
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), row.done);
    }
}

TEST_F(WaitDialogTest, WithAStatusBarWaitTextsGoThereAndNoDialogIsMade) {
    CMainFrame* frame = Start(true);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->status_bar, nullptr);
    XinWaitBegin();
    XinWaitSetText("Loading orders");
    XinWaitDialogPump();
    // Checked after a pump and with the wait still open, the point at which the other tests
    // already have a dialog.
    EXPECT_EQ(XinWaitDialogCurrent(), nullptr);
    EXPECT_EQ(frame->status_bar->GetPaneText(0), "Loading orders");
    XinWaitEnd();
}

} // namespace
