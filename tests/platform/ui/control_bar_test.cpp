/*
 * Drives a toolbar and a status bar in a real frame window with injected mouse moves and a test
 * clock. Moving onto a button must put the first line of its command string in status pane 0 at
 * once, and the tip that the frame supplies must show after the initial delay. The strings are
 * registered by command id outside the windows, so the fixture sets them before each test and
 * resets them afterwards.
 */
#include <cstring>
#include <string>

#include "platform/ui/control_bar.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_frame.h"
#include "platform/ui/tool_tip.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

// A frame that gives each toolbar button the tip "Tip <command>".
class TipFrame : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        if (message == WM_NOTIFY) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
            if (info->hdr.code == TTN_NEEDTEXTA) {
                const std::string tip = "Tip " + std::to_string(info->hdr.idFrom);
                // The text goes into the buffer inside the request itself, because the local
                // string is gone when the caller reads lpszText. The extra byte copies the
                // terminating zero.
                std::memcpy(info->szText, tip.c_str(), tip.size() + 1);
                info->lpszText = info->szText;
                return 0;
            }
        }
        return CFrameWnd::WindowProc(message, wparam, lparam);
    }
};

class ControlBarTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frame = new TipFrame;
        ASSERT_TRUE(frame->Create(nullptr, "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}));
        status = new CStatusBar;
        ASSERT_TRUE(status->Create(frame));
        toolbar = new SECCustomToolBar;
        ASSERT_TRUE(toolbar->Create(frame, 0xE900 + 5, "tools"));
        toolbar->SetButton(0, 401, false);
        // Index 1 is the separator: command 0 and no tool, so the three items give two tools.
        toolbar->SetButton(1, 0, true);
        toolbar->SetButton(2, 402, false);
        toolbar->RecalcLayout();
        // The status bar shows the part before the line feed. The tip is expected to be the
        // frame's "Tip 401" and not "Open", which shows that the frame's answer is the one used.
        SetAppString(401, "Opens a file\nOpen");
        SetAppString(402, "Saves it\nSave");
        SetAppString(0xE001, "Ready");
        PumpUntilIdle();
    }
    void TearDown() override {
        // These strings outlive the frame, so they are reset here to keep them out of later tests.
        for (UINT id : {401u, 402u, 0xE001u})
            SetAppString(id, nullptr);
        frame->DestroyWindow();
        WindowTest::TearDown();
    }
    void MoveTo(int index) {
        RECT r = toolbar->GetItemRect(index);
        // Aims at the middle of the item's rectangle, in the toolbar's own coordinates, so the
        // test doesn't depend on button sizes.
        test::InjectMouse(toolbar->GetSafeHwnd(), test::MouseAction::kMove, (r.left + r.right) / 2,
                          (r.top + r.bottom) / 2, 0, 0);
        PumpUntilIdle();
    }
    TipFrame* frame = nullptr;
    CStatusBar* status = nullptr;
    SECCustomToolBar* toolbar = nullptr;
};

TEST_F(ControlBarTest, AButtonUnderThePointerShowsItsStatusTextAndItsTip) {
    ASSERT_NE(toolbar->GetToolTips(), nullptr);
    EXPECT_EQ(toolbar->GetToolTips()->GetToolCount(), 2) << "one tool per button, none for the separator";
    struct Case {
        const char* name;
        int button;
        const char* status;
        const char* tip; // shown after the delay
    } cases[] = {{"first button", 0, "Opens a file", "Tip 401"},
                 {"the separator", 1, "Ready", ""},
                 {"second button", 2, "Saves it", "Tip 402"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTo(c.button);
        EXPECT_EQ(status->GetPaneText(0), c.status);
        // Moves the test clock on by the delay instead of waiting; the pump then lets the due
        // timer show the tip.
        AdvanceClock(CToolTipCtrl::kInitialDelayMs);
        PumpUntilIdle();
        EXPECT_EQ(toolbar->GetToolTips()->GetShownText(), c.tip);
    }
    // Leaving the bar gives the idle text back.
    MoveTo(0);
    toolbar->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(status->GetPaneText(0), "Ready");
}

} // namespace
} // namespace plat::testing
