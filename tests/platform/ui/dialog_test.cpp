/*
 * Checks dialogs made from templates, both modeless ones driven by hand-made key messages and
 * modal ones run by DoModal. NotingDialogProc records messages in the list behind Seen(), and the
 * tests that read it clear it first. The modal tests with scripted input install an answerer,
 * which is called while the dialog is up, may look at the window state at that moment, and returns
 * the steps to carry out. Such an answerer captures locals by reference, so it has to be replaced
 * by an empty one when they go.
 */
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QWidget>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"

#include "tests/platform/gdi/draw_fixture.h"

namespace plat::testing {
namespace {

using DialogTest = DrawTest;

// The list is a function static, so entries from one test stay there for the next until they are
// cleared.
std::vector<std::pair<UINT, WPARAM>>& Seen() {
    static std::vector<std::pair<UINT, WPARAM>> seen;
    return seen;
}

// For WM_COMMAND the low word of wparam is the control's id; the notification code in the high
// word is dropped. TRUE for WM_INITDIALOG leaves the first focus to the dialog manager, FALSE
// elsewhere means not handled.
LRESULT NotingDialogProc(HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG || message == WM_COMMAND) {
        Seen().emplace_back(message, message == WM_COMMAND ? LOWORD(wparam) : 0);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The target window matters here: IsDialogMessage goes by it to decide whether a key belongs to
// the dialog.
MSG Key(HWND hwnd, int vk) {
    return MSG{hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1, 0, {}};
}

TEST_F(DialogTest, TheAbortDialogIsModelessAndTakesItsKeysThroughIsDialogMessage) {
    Seen().clear();
    HWND owner = Frame();
    HWND dlg = CreateDialog(nullptr, "printabort", owner, NotingDialogProc);
    ASSERT_NE(dlg, nullptr);
    // No ShowWindow comes before this, so creating the dialog has to show it as well.
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(Seen(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITDIALOG, 0}}));
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 1005)), "Printing...");
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(GetFocus(), cancel); // the first tab stop
    MSG escape = Key(cancel, VK_ESCAPE);
    EXPECT_TRUE(IsDialogMessage(dlg, &escape));
    // The command must be in the list as soon as IsDialogMessage returns, with no message loop run
    // in between.
    EXPECT_EQ(Seen().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDCANCEL}));
    // The same key aimed at the owner, which is neither the dialog nor a child of it, must be left
    // to the caller.
    MSG other = Key(owner, VK_ESCAPE);
    EXPECT_FALSE(IsDialogMessage(dlg, &other));
    EXPECT_EQ(CreateDialog(nullptr, "NOSUCH", owner, NotingDialogProc), nullptr);
    // Ending this modeless dialog also destroys it: the handle is dead right afterwards, without
    // DestroyWindow.
    EXPECT_TRUE(EndDialog(dlg, IDCANCEL));
    EXPECT_FALSE(IsWindow(dlg));
}

TEST_F(DialogTest, TheAboutTemplateLaysOutItsControlsInDialogUnits) {
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(100), nullptr, NotingDialogProc);
    ASSERT_NE(dlg, nullptr);
    for (int id : {IDOK, 2003, 6699, 1006}) {
        SCOPED_TRACE(id);
        EXPECT_NE(GetDlgItem(dlg, id), nullptr);
    }
    // The type is a number held in the low style bits, so it is masked out and compared rather
    // than tested as a flag.
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 2003), GWL_STYLE) & SS_TYPEMASK, SS_BLACKFRAME);
    RECT frame, ok, du{7, 7, 239, 69};
    GetWindowRect(GetDlgItem(dlg, 2003), &frame);
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    // MapDialogRect turns dialog units into pixels in place. Only the width, 239 - 7 = 232 units,
    // is compared, as GetWindowRect answers screen coordinates.
    ASSERT_TRUE(MapDialogRect(dlg, &du));
    EXPECT_EQ(frame.right - frame.left, du.right - du.left);
    EXPECT_GT(ok.top, frame.bottom);
    // Return is the default button's; Tab moves between the two buttons.
    Seen().clear();
    ShowWindow(dlg, SW_SHOW);
    // The focus is on 1006 and not on OK, so an IDOK in the list shows that Return does not go to
    // the focused button here.
    SetFocus(GetDlgItem(dlg, 1006));
    MSG enter = Key(GetDlgItem(dlg, 1006), VK_RETURN);
    IsDialogMessage(dlg, &enter);
    EXPECT_EQ(Seen().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDOK}));
    MSG tab = Key(GetDlgItem(dlg, 1006), VK_TAB);
    IsDialogMessage(dlg, &tab);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
    DestroyWindow(dlg);
}

class About : public CDialog {
public:
    About() : CDialog(MAKEINTRESOURCE(100)) {}
    BOOL OnInitDialog() override {
        ::plat::SetWindowText(GetDlgItemHwnd(6699), "Version 1.0");
        // Kept in a member because the control is gone by the time DoModal returns.
        text = GetWindowTextString(GetDlgItemHwnd(6699));
        // Posted, not sent, so that the click waits for the modal loop instead of ending the
        // dialog while it is still being set up.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItemHwnd(IDOK)));
        return TRUE;
    }
    std::string text;
};

TEST_F(DialogTest, AModalDialogEndsWithTheButtonChosen) {
    About about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(about.text, "Version 1.0");
    EXPECT_EQ(about.m_hWnd, nullptr);
}

// The prompt template with a typed answer read back on OK.
class Prompt : public CDialog {
public:
    explicit Prompt(CWnd* owner) : CDialog(MAKEINTRESOURCE(137), owner) {}
    void OnOK() override {
        // The text is read before the base call ends the dialog. A cancel does not come this way
        // and leaves typed empty.
        typed = GetWindowTextString(GetDlgItemHwnd(1004));
        CDialog::OnOK();
    }
    std::string typed;
};

// A dialog that Escape and the close box cannot end.
class Stubborn : public CDialog {
public:
    Stubborn() : CDialog(MAKEINTRESOURCE(130)) {}
    void OnCancel() override {}
};

TEST_F(DialogTest, TheAnswererIsAskedFirstAndItsStepsAreDoneAsTyped) {
    CWnd owner;
    // The frame is only borrowed: without the Detach at the end, the CWnd destructor would destroy
    // it.
    owner.Attach(Frame());
    struct Row {
        const char* name;
        const char* answer;
        LRESULT result;
        const char* typed;
    };
    // Steps are split by newlines: "type" takes a control id and a text, "press" an id, where 1 is
    // IDOK. In the last row 4711 matches no control, so the script goes on to "press 1" and ends
    // with IDOK.
    const Row rows[] = {{"typed then OK", "type 1004 abc\npress 1", IDOK, "abc"},
                        {"return presses the default button", "type 1004 xy\nreturn", IDOK, "xy"},
                        {"escape cancels", "type 1004 xy\nescape", IDCANCEL, ""},
                        {"no answer: closed as by escape", "", IDCANCEL, ""},
                        {"an unknown item is skipped", "press 4711\npress 1", IDOK, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestQuestion asked;
        // Starts as true so that an answerer that is not called fails the check below. The owner
        // is disabled only while the dialog runs, hence the look from inside the call.
        bool owner_enabled = true;
        SetTestAnswerer([&](const TestQuestion& q) {
            asked = q;
            owner_enabled = IsWindowEnabled(owner.m_hWnd);
            return row.answer;
        });
        Prompt prompt(&owner);
        EXPECT_EQ(prompt.DoModal(), row.result);
        EXPECT_EQ(prompt.typed, row.typed);
        EXPECT_EQ(asked.kind, TestQuestionKind::kDialog);
        EXPECT_EQ(asked.title, "Dialog");
        // An item is the control's id, a blank and its text; the edit field is still empty, so its
        // entry ends at the blank.
        EXPECT_EQ(asked.items,
                  (std::vector<std::string>{"1 OK", "2 Cancel", "1002 Generic Dialog", "1004 "}));
        EXPECT_FALSE(owner_enabled);
        EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    }
    // The lambda refers to locals of the loop that no longer exist. The next dialog runs with no
    // answerer, and its DoModal must still return.
    SetTestAnswerer({});
    Stubborn stubborn;
    EXPECT_EQ(stubborn.DoModal(), 0); // refused Escape: ends with neither OK nor Cancel
    owner.Detach();
}

// A dialog over the message template, whose buttons are OK, 1003 and 1000
// and no IDCANCEL: Escape and the close box still reach OnCancel.
class Counting : public CDialog {
public:
    Counting() : CDialog(MAKEINTRESOURCE(130)) {}
    void OnCancel() override {
        ++cancels;
        // The base call ends the dialog with IDCANCEL; the count shows that the way there led
        // through this override.
        CDialog::OnCancel();
    }
    int cancels = 0;
};

TEST_F(DialogTest, EscapeAndTheCloseBoxReachOnCancelWithoutACancelButton) {
    struct Row {
        const char* name;
        bool close_box;    // the close box is clicked before the steps
        const char* steps; // a press after Escape would end it with OK
    } const rows[] = {{"Escape", false, "escape\npress 1"}, {"the close box", true, "press 1"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetTestAnswerer([&](const TestQuestion&) {
            // Sent, so the close takes effect before the steps are returned. The "press 1" left
            // over must not change the result to IDOK.
            if (row.close_box)
                SendMessage(GetActiveWindow(), WM_CLOSE, 0, 0);
            return row.steps;
        });
        Counting dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.cancels, 1);
    }
    SetTestAnswerer({});
}

// A prompt whose initialisation puts the focus into its edit field.
class EditFirst : public CDialog {
public:
    EditFirst() : CDialog(MAKEINTRESOURCE(137)) {}
    BOOL OnInitDialog() override {
        // FALSE below tells the dialog manager that the focus is already placed; TRUE would let it
        // move to the first control.
        GotoDlgCtrl(GetDlgItemHwnd(1004));
        return FALSE;
    }
};

TEST_F(DialogTest, AShownModalDialogHasTheFocusOnAControl) {
    struct Row {
        const char* name;
        CDialog* dialog;
        int focus;
    };
    Counting message;
    EditFirst prompt;
    const Row rows[] = {{"the first control", &message, IDOK}, {"where the dialog put it", &prompt, 1004}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int focus = 0;
        SetTestAnswerer([&](const TestQuestion&) {
            // Read while the dialog is up, as its controls do not outlive DoModal. 0 stands for no
            // focus and matches no row.
            focus = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
            return "press 1";
        });
        EXPECT_EQ(row.dialog->DoModal(), IDOK);
        EXPECT_EQ(focus, row.focus);
    }
    SetTestAnswerer({});
}

// The widget on the screen at the centre of a control of a shown dialog.
QWidget* ShownAt(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The dialog's widget is found by its place: its top left corner must be where the client
    // origin lies on the screen. childAt wants coordinates within that widget, so with an origin
    // of (90, 40) a centre of (140, 60) is looked up at (50, 20). Null means that no visible child
    // is there.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        POINT o{0, 0};
        ClientToScreen(dialog, &o);
        if (widget->isVisible() && widget->geometry().topLeft() == QPoint(o.x, o.y))
            return widget->childAt(centre.x - o.x, centre.y - o.y);
    }
    return nullptr;
}

LRESULT HidingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG)
        return FALSE;
    // The dialog itself is not shown yet; showing it later must not bring these two back.
    ShowWindow(GetDlgItem(dialog, 1003), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, 1000), SW_HIDE);
    return TRUE;
}

TEST_F(DialogTest, ButtonsHiddenBeforeTheDialogIsShownAreNotOnTheScreen) {
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(130), nullptr, HidingDialogProc);
    ASSERT_NE(dlg, nullptr);
    ShowWindow(dlg, SW_SHOW);
    PumpUntilIdle();
    // OK was not hidden. Finding it proves that the lookup works, so null for the other two means
    // hidden and not a missed dialog.
    EXPECT_NE(ShownAt(dlg, GetDlgItem(dlg, IDOK)), nullptr);
    for (int id : {1003, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, id)));
        EXPECT_EQ(ShownAt(dlg, GetDlgItem(dlg, id)), nullptr) << "no empty box where the button was";
    }
    DestroyWindow(dlg);
}

TEST_F(DialogTest, TheMessageTemplateHasItsIconTextAndThreeButtons) {
    HWND dlg = CreateDialog(nullptr, MAKEINTRESOURCE(130), nullptr, NotingDialogProc);
    ASSERT_NE(dlg, nullptr);
    for (int id : {1001, 1002, IDOK, 1003, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_NE(GetDlgItem(dlg, id), nullptr);
    }
    const DWORD text = static_cast<DWORD>(GetWindowLong(GetDlgItem(dlg, 1002), GWL_STYLE));
    // Comparing with the full mask demands all three styles; a test for nonzero would pass with
    // one of them.
    EXPECT_EQ(text & (ES_MULTILINE | ES_READONLY | WS_VSCROLL), ES_MULTILINE | ES_READONLY | WS_VSCROLL);
    EXPECT_EQ(SendMessage(GetDlgItem(dlg, IDOK), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON,
              DLGC_DEFPUSHBUTTON);
    DestroyWindow(dlg);
}

} // namespace
} // namespace plat::testing
