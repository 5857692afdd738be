/*
 * Builds dialogs from templates and checks their controls, focus, keys and results. The two
 * modeless tests run no message loop: they pass hand-made key messages straight to IsDialogMessage
 * and then compare what the shared dialog procedure noted. The modal test enters DoModal with a
 * dialog that posts its own closing click.
 */
#include "platform/dialog.h"

#include "tests/platform/draw_fixture.h"

namespace plat::testing {
namespace {

using DialogTest = DrawTest;

// One list for the whole process, as a plain dialog procedure has no object to keep it in. Entries
// outlive a test, so a test clears it before relying on its contents.
std::vector<std::pair<UINT, WPARAM>>& Seen() {
    static std::vector<std::pair<UINT, WPARAM>> seen;
    return seen;
}

// For WM_COMMAND only the low word, the control's id, is kept, so the notification code does not
// matter to comparisons. Answering TRUE to WM_INITDIALOG leaves the first focus to the dialog
// manager, which the abort dialog's test relies on.
LRESULT NotingDialogProc(HWND, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG || message == WM_COMMAND) {
        Seen().emplace_back(message, message == WM_COMMAND ? LOWORD(wparam) : 0);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

MSG Key(HWND hwnd, int vk) {
    return MSG{hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1, 0, {}};
}

TEST_F(DialogTest, TheAbortDialogIsModelessAndTakesItsKeysThroughIsDialogMessage) {
    Seen().clear();
    HWND owner = Frame();
    HWND dlg = CreateDialog(nullptr, "printabort", owner, NotingDialogProc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(Seen(), (std::vector<std::pair<UINT, WPARAM>>{{WM_INITDIALOG, 0}}));
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 101)), "Printing...");
    HWND cancel = GetDlgItem(dlg, IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(GetFocus(), cancel); // the first tab stop
    MSG escape = Key(cancel, VK_ESCAPE);
    EXPECT_TRUE(IsDialogMessage(dlg, &escape));
    EXPECT_EQ(Seen().back(), (std::pair<UINT, WPARAM>{WM_COMMAND, IDCANCEL}));
    // The owner is neither the dialog nor one of its children, so its key is left for ordinary
    // dispatch.
    MSG other = Key(owner, VK_ESCAPE);
    EXPECT_FALSE(IsDialogMessage(dlg, &other));
    EXPECT_EQ(CreateDialog(nullptr, "NOSUCH", owner, NotingDialogProc), nullptr);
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
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 2003), GWL_STYLE) & SS_TYPEMASK, SS_BLACKFRAME);
    // In dialog units this is 239 - 7 = 232 wide. MapDialogRect turns it into pixels in place, and
    // comparing widths keeps the dialog's screen position out of it.
    RECT frame, ok, du{7, 7, 239, 69};
    GetWindowRect(GetDlgItem(dlg, 2003), &frame);
    GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
    ASSERT_TRUE(MapDialogRect(dlg, &du));
    EXPECT_EQ(frame.right - frame.left, du.right - du.left);
    EXPECT_GT(ok.top, frame.bottom);
    // Return is the default button's; Tab moves between the two buttons.
    Seen().clear();
    ShowWindow(dlg, SW_SHOW);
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
        // Read while the window still exists; the test looks at this copy after DoModal has
        // returned.
        text = GetWindowTextString(GetDlgItemHwnd(6699));
        // Posted, not sent, so the click waits in the queue until initialisation is over and the
        // modal loop picks it up. Without it DoModal would wait for a user.
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItemHwnd(IDOK)));
        return TRUE;
    }
    std::string text;
};

TEST_F(DialogTest, AModalDialogEndsWithTheButtonChosen) {
    About about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(about.text, "Version 1.0");
    // The object outlives its window and must no longer hold the handle.
    EXPECT_EQ(about.m_hWnd, nullptr);
}

} // namespace
} // namespace plat::testing
