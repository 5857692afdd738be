/*
 * Runs the xin dialog functions with a scripted answerer in place of a user. A test sets the
 * answer, calls a dialog function, then compares the question the answerer received and what came
 * back through the result, buffer or record. The answerer runs while the dialog is up, so some
 * tests look at the focus, the owner or the open calendar from inside it. SetUp saves the hooks
 * before it installs the dialogs, and TearDown clears the answerer and puts those hooks back.
 */
#include <cstring>
#include <string>

#include "core/xin_services.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/dialogs.h"
#include "xin/fonts.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

class DialogsTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        // XinSetHooks returns the hooks it replaces, so swapping in an empty set and back is how
        // they are read. This comes before XinDialogsInstall, so saved_hooks holds what was there
        // before it.
        saved_hooks = XinSetHooks(XinHooks{});
        XinSetHooks(saved_hooks);
        XinDialogsInstall();
    }
    void TearDown() override {
        // The lambda stored by Answer points to this fixture, so it is dropped before the fixture
        // goes.
        SetTestAnswerer({});
        XinSetHooks(saved_hooks);
        XinTest::TearDown();
    }
    // Answers every question with answer and keeps the last question.
    void Answer(std::string answer) {
        SetTestAnswerer([this, answer](const TestQuestion& q) {
            asked = q;
            ++questions;
            return answer;
        });
    }
    XinHooks saved_hooks;
    TestQuestion asked;
    int questions = 0;
};

// Answers number the buttons from 1 while the result counts from 0: "2" gives 1. Closing gives 0
// as well, so a caller cannot tell it from the first button.
TEST_F(DialogsTest, AskAnswersTheButtonIndexAndZeroWhenClosed) {
    struct Row {
        const char* name;
        const char* answer;
        int32_t expected;
    };
    const Row rows[] = {{"second by number", "2", 1},
                        {"second by label", "Terminate", 1},
                        {"first", "1", 0},
                        {"closed", "", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.answer);
        EXPECT_EQ(XinDialogAsk("Continue", "Terminate", nullptr, "%s", "Go on?"), row.expected);
        EXPECT_EQ(asked.kind, TestQuestionKind::kMessage);
        EXPECT_EQ(asked.title, "Go on?");
        ASSERT_EQ(asked.items.size(), 3u);
        EXPECT_EQ(asked.items[1], "Terminate");
    }
}

// The text is rewritten in place: "a\nb\tc" grows from 5 characters to 7, so the buffer needs
// spare room. A line feed that already follows a carriage return gets no second one.
TEST_F(DialogsTest, TextPrepareWidensLoneLineFeedsAndTabs) {
    struct Row {
        const char* name;
        const char* in;
        const char* out;
    };
    const Row rows[] = {{"lone line feed and tab", "a\nb\tc", "a\r\nb  c"},
                        {"leading line feed", "\nx", "\r\nx"},
                        {"bullet", "\x95 item", "- item"},
                        {"already CR LF", "a\r\nb", "a\r\nb"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char buffer[64];
        std::strcpy(buffer, row.in);
        XinDialogTextPrepareIn(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, row.out);
    }
    // Five tabs would need ten spaces, but six bytes leave room for five characters and the
    // terminator. Two tabs make four spaces; the third pair does not fit, and no half of it is
    // written.
    char tight[6] = "\t\t\t\t\t";
    XinDialogTextPrepareIn(tight, sizeof tight); // grown text is cut to the buffer
    EXPECT_STREQ(tight, "    ");
}

// The chosen path is split after its last separator: C:/data/ goes to directory with its slash,
// notes.txt to name. The start directory goes the other way, so /home/user is offered with
// backslashes.
TEST_F(DialogsTest, FileDialogOffersTheTypeFilterAndWritesSlashes) {
    XinFileSpec file{};
    file.type = "txt";
    std::strcpy(file.directory, "/home/user");
    Answer("C:\\data\\notes.txt");
    EXPECT_EQ(XinDialogFile("Open", &file, 0), 0);
    ASSERT_EQ(asked.items.size(), 4u);
    EXPECT_EQ(asked.items[0], "*.txt|*.txt||");
    EXPECT_EQ(asked.items[1], "\\home\\user");
    EXPECT_STREQ(file.name, "notes.txt");
    EXPECT_STREQ(file.directory, "C:/data/");

    // A cancel gives 1 and a null record gives 2, while 0 means a file was chosen.
    Answer("");
    EXPECT_EQ(XinDialogFile("Open", &file, 0), 1);
    EXPECT_EQ(XinDialogFile("Open", nullptr, 0), 2);
}

// In the first path only the directory is long, in the second only the name; the part that would
// fit is not written either. The result is 1, the same as for a cancel.
TEST_F(DialogsTest, FileChoiceTooLongForTheRecordLeavesItUnchanged) {
    XinFileSpec file{};
    std::strcpy(file.name, "old.txt");
    std::strcpy(file.directory, "/old/");
    for (const std::string& chosen :
         {"/" + std::string(300, 'd') + "/a.txt", "/x/" + std::string(260, 'n')}) {
        SCOPED_TRACE(chosen.size());
        Answer(chosen);
        EXPECT_EQ(XinDialogFile("Save", &file, 1), 1);
        EXPECT_STREQ(file.name, "old.txt");
        EXPECT_STREQ(file.directory, "/old/");
    }
}

TEST_F(DialogsTest, APopupOwningTheFileChooserIsShownAgainWithTheFocus) {
    XiRect rect{50, 50, 150, 250};
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 3;
    def.popup_mode = 1;
    def.visible = def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = LoggingHandler;
    XinWindow* popup = nullptr;
    ASSERT_EQ(XinWindowCreate(&popup, &def), 1);
    ASSERT_NE(popup, nullptr);
    const HWND hwnd = popup->native->GetSafeHwnd();
    App().m_pMainWnd = frame; // the running application: the focused window owns dialogs
    for (const char* answer : {"/data/a.txt", ""}) {
        SCOPED_TRACE(answer);
        SetFocus(hwnd);
        PumpUntilIdle();
        HWND owner = nullptr;
        // The lambda refers to owner and answer of this round, so it must not be called after the
        // round ends.
        SetTestAnswerer([&](const TestQuestion& q) {
            owner = q.owner;
            SetFocus(frame->GetSafeHwnd()); // the chooser took the focus
            return std::string(answer);
        });
        XinFileSpec file{};
        XinDialogFile("Open", &file, 0);
        EXPECT_EQ(owner, hwnd);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(GetFocus(), hwnd);
    }
    App().m_pMainWnd = nullptr;
    XinWindowDestroy(popup);
    PumpUntilIdle();
}

// Unlike with XinDialogFile, the directory comes back with backslashes and no separator is added
// at the end.
TEST_F(DialogsTest, FolderKeepsBackslashes) {
    XinFileSpec file{};
    Answer("/srv/projects");
    EXPECT_EQ(XinDialogFolder("Pick", &file), 0);
    EXPECT_STREQ(file.directory, "\\srv\\projects");
}

// The answer is a script with one action per line, naming controls by id. Ten bytes hold nine
// characters and the terminator, so abcdefghij loses its j. OK returns the buffer itself and a
// cancel returns null.
TEST_F(DialogsTest, PromptKeepsWhatFitsAndCancelLeavesTheBuffer) {
    char buffer[10] = "default";
    Answer("type 1004 abcdefghij\npress 1"); // the default text was selected: typing replaces it
    EXPECT_EQ(XinDialogPrompt("Name?", buffer, sizeof buffer), buffer);
    EXPECT_EQ(asked.kind, TestQuestionKind::kDialog);
    EXPECT_EQ(asked.items, (std::vector<std::string>{"1 OK", "2 Cancel", "1002 Name?", "1004 default"}));
    EXPECT_STREQ(buffer, "abcdefghi");
    // An empty answer, the Cancel button and Escape all count as a cancel, and text typed before
    // is dropped.
    for (const char* answer : {"", "type 1004 zz\npress 2", "type 1004 zz\nescape"}) {
        SCOPED_TRACE(answer);
        Answer(answer);
        EXPECT_EQ(XinDialogPrompt("Name?", buffer, sizeof buffer), nullptr);
        EXPECT_STREQ(buffer, "abcdefghi");
    }
    // Accepting an empty field still returns the buffer, which keeps it distinct from a cancel.
    char empty[4] = "";
    Answer("press 1");
    EXPECT_EQ(XinDialogPrompt("Name?", empty, sizeof empty), empty);
    EXPECT_EQ(asked.items.back(), "1004 ");
    EXPECT_STREQ(empty, "");
}

TEST_F(DialogsTest, APromptIsShownWithTheFocusInItsFieldSoTypingReachesIt) {
    int focus = 0;
    SetTestAnswerer([&](const TestQuestion&) {
        // Read inside the answerer, because the prompt is over once XinDialogPrompt returns; 0
        // stands for no focus.
        focus = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
        return "press 1";
    });
    char buffer[8] = "x";
    EXPECT_EQ(XinDialogPrompt("Name?", buffer, sizeof buffer), buffer);
    EXPECT_EQ(focus, 1004);
}

// An empty profile name counts as none, so the choice goes on to the frame's stored_title. Without
// a main frame the caption stays Dialog.
TEST_F(DialogsTest, PromptCaptionIsTheProfileNameElseTheFrameTitleElseTheTemplates) {
    struct Row {
        const char* name;
        const char* profile;
        bool frame;
        const char* caption;
    };
    const Row rows[] = {{"profile name", "Sales", true, "Sales"},
                        {"frame title", nullptr, true, "Main title"},
                        {"empty profile name", "", true, "Main title"},
                        {"neither", nullptr, false, "Dialog"}};
    frame->stored_title = "Main title";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XinProfileName = row.profile;
        XinMainFrameSet(row.frame ? frame : nullptr);
        char buffer[8] = "x";
        Answer("");
        EXPECT_EQ(XinDialogPrompt("Name?", buffer, sizeof buffer), nullptr);
        EXPECT_EQ(asked.title, row.caption);
    }
    // Both settings are global and would carry over into later tests.
    XinProfileName = nullptr;
    XinMainFrameSet(frame);
}

TEST_F(DialogsTest, ColourFontAndDateChoices) {
    uint32_t colour = 0;
    Answer("102030");
    EXPECT_EQ(XinDialogColor(0xAABBCC, &colour), 1);
    EXPECT_EQ(asked.items[0], "AABBCC");
    EXPECT_EQ(colour, 0x102030u);
    Answer("");
    // 7 is a marker: a cancel must leave it in place.
    colour = 7;
    EXPECT_EQ(XinDialogColor(0xAABBCC, &colour), 0);
    EXPECT_EQ(colour, 7u);

    CXinFont* font = XinFontCreate();
    // A height of 16 pixels is 16 * 72 / 96 = 12 points; 700 reads back as bold and the last 1 as
    // underline.
    Answer("Arial,-16,700,0,1");
    EXPECT_EQ(XinDialogFont(font), 1);
    EXPECT_EQ(XinFontSizeGet(font), 12); // 16 pixels at 96 per inch
    EXPECT_EQ(XinFontIsBold(font), 1);
    EXPECT_EQ(XinFontIsUnderline(font), 1);
    EXPECT_EQ(XinDialogFont(nullptr), 0);
    XinFontDestroy(font);

    int16_t day = 5, month = 6, year = 2024;
    Answer("2025-12-31");
    EXPECT_NE(XinDialogDate(&day, &month, &year, 10, 10), 0);
    EXPECT_EQ(asked.items[0], "2024-06-05");
    EXPECT_EQ(day, 31);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(year, 2025);
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

TEST_F(DialogsTest, TheDatePopupIsTheFramesOpenCalendarOnlyWhileItShows) {
    struct Row {
        const char* name;
        const char* answer; // "" cancels
        int32_t result;
    } rows[] = {{"chosen", "2025-01-02", 1}, {"cancelled", "", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy is taken while the answerer runs, since open_calendar is null again after the
        // call.
        XinPopupCalendar seen;
        bool open = false;
        SetTestAnswerer([&](const TestQuestion&) {
            open = frame->open_calendar != nullptr;
            if (open)
                seen = *frame->open_calendar;
            return std::string(row.answer);
        });
        int16_t day = 5, month = 6, year = 2024;
        EXPECT_EQ(XinDialogDate(&day, &month, &year, 30, 40) != 0, row.result != 0);
        ASSERT_TRUE(open);
        EXPECT_EQ(seen.h, 30);
        EXPECT_EQ(seen.v, 40);
        EXPECT_EQ(seen.year, 2024);
        EXPECT_EQ(frame->open_calendar, nullptr) << "cleared in every case";
    }
}

} // namespace
} // namespace xin_test
