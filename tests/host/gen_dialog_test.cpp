/*
 * Runs the general message box in test mode with scripted answers and checks its buttons, results,
 * focus, scroll bar and caption. Answer has to come before the box is run: it installs an answerer
 * that is called while the box is open, notes what it finds in seen and returns the script to
 * carry out. The test then compares seen with the value the box returned. The last test reaches
 * the same box through the dialog and error functions of the native layer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "host/gen_dialog.h"
#include "platform/ui/controls.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window_system.h"
#include "xi/classes/error_prompt.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/main_frame.h"
#include "xin/system_setup.h"

namespace {

using namespace plat;

// What the answerer saw of the open message box.
struct Seen {
    TestQuestion question;
    bool scroll_bar = false;
    bool icon = false;
    int focus = 0;             // the id of the control with the focus
    bool focus_marked = false; // it draws its focus mark
};

class GenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnableTestMode();
        XinServicesInstall();
        XinGenDialogInstall();
    }
    // Puts back the process-wide state a test may have changed: the answerer, the dialog runner,
    // the application name and the hooks.
    void TearDown() override {
        SetTestAnswerer({});
        XinGenDialogRunnerSet(nullptr);
        XinSystemSetupGet().app_name = nullptr;
        XinSetHooks(XinHooks{});
        test::ResetWindowSystem();
    }
    // Answers with answer; notes the question, the text box's bar and where
    // the focus is. With close_box the box's close button is clicked first.
    void Answer(std::string answer, bool close_box = false) {
        // The script and the flag are captured by copy because the answerer outlives this call. It
        // also holds this, so TearDown has to remove it before the fixture goes.
        SetTestAnswerer([this, answer, close_box](const TestQuestion& q) {
            seen.question = q;
            // The answerer runs while the box is open, so the active window is the box itself.
            HWND dialog = GetActiveWindow();
            HWND text = GetDlgItem(dialog, 1002);
            seen.scroll_bar = (GetWindowLong(text, GWL_STYLE) & WS_VSCROLL) != 0;
            seen.icon = SendMessage(GetDlgItem(dialog, 1001), STM_GETICON, 0, 0) != 0;
            seen.focus = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
            seen.focus_marked = GetFocus() && (SendMessage(GetFocus(), BM_GETSTATE, 0, 0) & BST_FOCUS);
            // Sent after the notes are taken, so they describe the box before it closes. If the
            // box refuses to close, the returned answer still ends it.
            if (close_box)
                SendMessage(dialog, WM_CLOSE, 0, 0);
            return answer;
        });
    }
    // The ids of the shown buttons.
    std::vector<std::string> Buttons() const {
        std::vector<std::string> out;
        for (const std::string& item : seen.question.items) {
            // An item is the control's id followed by its text. 1001 is the icon and 1002 the
            // message text; what remains are the buttons 1, 1003 and 1000.
            if (item.rfind("1001", 0) != 0 && item.rfind("1002", 0) != 0) {
                out.push_back(item);
            }
        }
        return out;
    }
    Seen seen;
};

TEST_F(GenDialogTest, ButtonsShownAndTheResultOfEachWayOfEnding) {
    struct Row {
        const char* name;
        // 1 is a question, 2 information, 3 a warning. The last two show a single OK and ignore
        // the button texts.
        int32_t kind;
        const char *b1, *b2, *b3;
        const char* answer;
        // Counts the button by its place and not by its id: 1 gives 1, 1003 gives 2 and 1000 gives
        // 3. A press on a hidden button gives 0.
        int32_t result;
        std::vector<std::string> buttons;
    };
    // What Escape does depends on the texts. With "Go" alone it gives 3 although there is no third
    // button, and without a first text it is refused. For Save, Cancel, Discard it gives 2, the
    // place of Cancel. With "Keep" in place of "Cancel" it is refused, so the following press of
    // 1003 supplies the 2.
    const Row rows[] = {
        {"question, first button", 1, "Yes", "No", "Later", "press 1", 1, {"1 Yes", "1003 No", "1000 Later"}},
        {"question, second button",
         1,
         "Yes",
         "No",
         "Later",
         "press 1003",
         2,
         {"1 Yes", "1003 No", "1000 Later"}},
        {"question, third button",
         1,
         "Yes",
         "No",
         "Later",
         "press 1000",
         3,
         {"1 Yes", "1003 No", "1000 Later"}},
        // A step after Escape shows whether Escape ended the box.
        {"only a first text: one button, Escape gives 3", 1, "Go", nullptr, nullptr, "escape\npress 1", 3,
         {"1 Go"}},
        {"no first text: Escape is refused",
         1,
         nullptr,
         "No",
         "Later",
         "escape\npress 1003",
         2,
         {"1003 No", "1000 Later"}},
        {"the save question: Escape is its Cancel",
         1,
         "Save",
         "Cancel",
         "Discard",
         "escape\npress 1000",
         2,
         {"1 Save", "1003 Cancel", "1000 Discard"}},
        {"no Cancel: Escape never discards",
         1,
         "Save",
         "Keep",
         "&Discard",
         "escape\npress 1003",
         2,
         {"1 Save", "1003 Keep", "1000 &Discard"}},
        {"information: OK only", 2, "x", "y", "z", "press 1", 1, {"1 OK"}},
        {"warning: a hidden button cannot be pressed",
         3,
         nullptr,
         nullptr,
         nullptr,
         "press 1003",
         0,
         {"1 OK"}},
        {"warning: Escape is refused", 3, nullptr, nullptr, nullptr, "escape\npress 1", 1, {"1 OK"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.answer);
        EXPECT_EQ(XinGenDialogRun(row.kind, nullptr, "Message", row.b1, row.b2, row.b3), row.result);
        EXPECT_EQ(seen.question.kind, TestQuestionKind::kDialog);
        EXPECT_EQ(Buttons(), row.buttons);
        EXPECT_TRUE(seen.icon);
    }
}

TEST_F(GenDialogTest, TheCloseBoxIsEscapeAndTheFirstButtonHasTheMarkedFocus) {
    struct Row {
        const char* name;
        int32_t kind;
        const char *b1, *b2, *b3;
        int32_t result;
    };
    // Every row is scripted to press button 1 after the close box. The results 3 and 2 therefore
    // prove that closing already ended the box, while the 1 of the warning comes from the press,
    // after the close was refused.
    const Row rows[] = {
        {"a question with a first text", 1, "Yes", "No", "Later", 3},
        {"the save question", 1, "Save", "Cancel", "Discard", 2},
        {"a warning: refused", 3, nullptr, nullptr, nullptr, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer("press 1", true);
        EXPECT_EQ(XinGenDialogRun(row.kind, nullptr, "Message", row.b1, row.b2, row.b3), row.result);
        EXPECT_EQ(seen.focus, IDOK);
        EXPECT_TRUE(seen.focus_marked);
    }
}

TEST_F(GenDialogTest, TheScrollBarStaysFromEightLinesOn) {
    struct Row {
        const char* name;
        const char* text;
        bool bar;
    };
    // Lines are counted by their breaks: six breaks make seven lines and no bar, a seventh break
    // makes the eighth line and the bar stays.
    const Row rows[] = {{"one line", "one", false},
                        {"seven lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", false},
                        {"eight lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer("press 1");
        EXPECT_EQ(XinGenDialogRun(2, nullptr, row.text, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(seen.scroll_bar, row.bar);
        ASSERT_FALSE(seen.question.items.empty());
    }
}

TEST_F(GenDialogTest, CaptionIsTheApplicationNameElseEmpty) {
    Answer("press 1");
    XinGenDialogRun(2, nullptr, "m", nullptr, nullptr, nullptr);
    EXPECT_EQ(seen.question.title, "");
    XinSystemSetupGet().app_name = "Sales";
    // The answerer is still installed, so it serves this run too. The name is read when a box is
    // run, so the change shows at once.
    XinGenDialogRun(2, nullptr, "m", nullptr, nullptr, nullptr);
    EXPECT_EQ(seen.question.title, "Sales");
}

TEST_F(GenDialogTest, TheNativeLayersQuestionsAndTheErrorPromptUseIt) {
    struct Row {
        const char* answer;
        int32_t ask;
        uint16_t prompt; // 1 terminate
    };
    // XinDialogAsk counts from 0, one less than the box: first button 0, second 1, Escape 2. The
    // error prompt terminates only on its second button, so Escape lets the program continue.
    const Row rows[] = {{"press 1", 0, 0}, {"press 1003", 1, 1}, {"escape", 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        Answer(row.answer);
        EXPECT_EQ(XinDialogAsk("Continue", "Terminate", nullptr, "%s", "Go on?"), row.ask);
        EXPECT_EQ(Buttons(), (std::vector<std::string>{"1 Continue", "1003 Terminate"}));
        EXPECT_NE(std::find(seen.question.items.begin(), seen.question.items.end(), "1002 Go on?"),
                  seen.question.items.end());
        EXPECT_EQ(XinErrorPrompt(18043, 0, 0), row.prompt);
    }
    Answer("press 1");
    XinDialogWarning("%s", "a\tb");
    EXPECT_EQ(Buttons(), (std::vector<std::string>{"1 OK"}));
    // The tab in the message arrives in the text box as two spaces.
    EXPECT_NE(std::find(seen.question.items.begin(), seen.question.items.end(), "1002 a  b"),
              seen.question.items.end());
}

} // namespace
