/*
 * Drives an MDI frame through its client window's messages and reads back what a user would see:
 * the window list, the menu bar, document positions and caption colours. Each test starts from one
 * frame with two documents, the second active because it was created last. The fixture's menu bar
 * stays detached until a test hands it over with WM_MDISETMENU. The final test adds a workbook
 * frame of its own and follows its menu as a worksheet comes and goes.
 */
#include "platform/window/mdi.h"
#include "platform/window/menu.h"
#include "platform/ui/mfc_frame.h"
#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

class MdiMenuTest : public WindowTest {
protected:
    // Builds the menus and both documents but leaves the frame without a menu, so that a test can
    // watch the bar being attached. The handle of the MDI client is read last and is the target of
    // the WM_MDI messages the tests send. The ASSERT lines return from SetUp at once on failure,
    // before the later members are set.
    void SetUp() override {
        WindowTest::SetUp();
        frame = new CMDIFrameWnd;
        RECT big{0, 0, 800, 600};
        ASSERT_TRUE(frame->Create(nullptr, "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, big));
        bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 101, "&Open");
        window = CreatePopupMenu();
        AppendMenu(window, MF_STRING, 57650, "&Cascade");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
        AppendMenu(bar, MF_POPUP, reinterpret_cast<uintptr_t>(window), "&Window");
        RECT r{0, 0, 200, 150};
        a = new CMDIChildWnd;
        b = new CMDIChildWnd;
        ASSERT_TRUE(a->Create(nullptr, "one", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
        ASSERT_TRUE(b->Create(nullptr, "two", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
        client = frame->m_hWndMDIClient;
    }
    // Asks the client instead of remembering a document, so the answer follows every activation
    // made during a test.
    HWND Active() const { return reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }

    CMDIFrameWnd* frame = nullptr;
    CMDIChildWnd* a = nullptr;
    CMDIChildWnd* b = nullptr;
    HWND client = nullptr;
    HMENU bar = nullptr;
    HMENU window = nullptr;
};

TEST_F(MdiMenuTest, SetMenuListsTheDocumentsFromTheFirstId) {
    // WM_MDISETMENU returns the menu the frame had before. SetUp gave it none, hence 0.
    EXPECT_EQ(
        SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window)),
        0);
    EXPECT_EQ(GetMenu(frame->m_hWnd), bar);
    ASSERT_EQ(GetMenuItemCount(window), 4); // Cascade, separator, two documents
    EXPECT_EQ(GetMenuItemID(window, 1), 0u);
    EXPECT_EQ(GetMenuItemID(window, 2), 0xFF00u);
    EXPECT_EQ(GetMenuItemID(window, 3), 0xFF01u);
    EXPECT_EQ(GetMenuText(window, 2, MF_BYPOSITION), "&1 one");
    // The state is compared as a whole, so the item must be checked and carry no other flag, such
    // as greyed.
    EXPECT_EQ(GetMenuState(window, 3, MF_BYPOSITION), MF_CHECKED); // "two" is active
    // Choosing "&1 one" activates it; the check follows.
    SendMessage(frame->m_hWnd, WM_COMMAND, 0xFF00, 0);
    EXPECT_EQ(Active(), a->m_hWnd);
    EXPECT_EQ(GetMenuState(window, 2, MF_BYPOSITION), MF_CHECKED);
    // Closing one leaves one item, with ids still from the first.
    a->MDIDestroy();
    // The list is renumbered as well as shortened: Cascade and the separator stay, and "two" moves
    // from "&2" with id 0xFF01 to "&1" with id 0xFF00.
    ASSERT_EQ(GetMenuItemCount(window), 3);
    EXPECT_EQ(GetMenuItemID(window, 2), 0xFF00u);
    EXPECT_EQ(GetMenuText(window, 2, MF_BYPOSITION), "&1 two");
    // A new window menu takes the list; the old one loses it.
    HMENU other = CreatePopupMenu();
    // A zero wParam leaves the frame's bar alone and changes just the window menu. The old menu
    // loses its separator along with the document, leaving Cascade. The new one was empty, so it
    // gets the single document and no separator, which also makes a count of 1.
    SendMessage(client, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(other));
    EXPECT_EQ(GetMenuItemCount(window), 1);
    EXPECT_EQ(GetMenuItemCount(other), 1);
    // This popup was never put into the bar, so destroying the bar would not free it.
    DestroyMenu(other);
}

TEST_F(MdiMenuTest, MaximizedDocumentPutsItsSystemMenuFirstUntilRestored) {
    SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window));
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b->m_hWnd), 0);
    // Three entries are the document's system menu, File and Window. The inserted popup is the
    // very handle GetSystemMenu returns, not a copy, and restoring must take it out again or File
    // would stay at position 1.
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b->m_hWnd, FALSE));
    EXPECT_EQ(GetMenuText(bar, 1, MF_BYPOSITION), "&File");
    EXPECT_EQ(GetMenuItemID(GetSystemMenu(b->m_hWnd, FALSE), 0), static_cast<UINT>(SC_RESTORE));
    SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b->m_hWnd), 0);
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuText(bar, 0, MF_BYPOSITION), "&File");
    // Maximising through the window itself does the same.
    b->MDIMaximize();
    EXPECT_EQ(GetSubMenu(bar, 0), GetSystemMenu(b->m_hWnd, FALSE));
    b->MDIRestore();
    EXPECT_EQ(GetMenuText(bar, 0, MF_BYPOSITION), "&File");
}

TEST_F(MdiMenuTest, NextTwiceReturnsToTheFirstAndTileSetsFullWidths) {
    HWND first = Active();
    // With a zero wParam the step starts from the active document. Two documents form a ring of
    // two, so the first step must change the active one and the second must come back.
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_NE(Active(), first);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), first);

    RECT area, ra, rb;
    GetClientRect(client, &area);
    SendMessage(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    GetWindowRect(a->m_hWnd, &ra);
    GetWindowRect(b->m_hWnd, &rb);
    // A client rectangle starts at 0, so area.right is the full width. Horizontal tiling stacks
    // the documents at full width with different tops; vertical tiling sets them side by side at
    // full height, each with half the width by integer division.
    EXPECT_EQ(ra.right - ra.left, area.right);
    EXPECT_EQ(rb.right - rb.left, area.right);
    EXPECT_NE(ra.top, rb.top);
    SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    GetWindowRect(a->m_hWnd, &ra);
    GetWindowRect(b->m_hWnd, &rb);
    EXPECT_EQ(ra.bottom - ra.top, area.bottom);
    EXPECT_EQ(ra.right - ra.left, area.right / 2);
    EXPECT_NE(ra.left, rb.left);
}

TEST_F(MdiMenuTest, OnlyTheActiveDocumentShowsTheActiveCaption) {
    // In an MDI program the active document's caption loses its active colour when the frame is
    // inactive, so the frame is activated before any pixel is read.
    SetActiveWindow(frame->m_hWnd);
    PumpUntilIdle();
    // A point of the caption bar clear of its text and buttons.
    auto caption = [](CMDIChildWnd* w) {
        HDC dc = GetWindowDC(w->m_hWnd);
        // A window DC counts from the window's outer corner, so skipping the frame's height and
        // two more rows lands inside the caption.
        const COLORREF c = GetPixel(dc, 90, GetSystemMetrics(SM_CYFRAME) + 2);
        ReleaseDC(w->m_hWnd, dc);
        return c;
    };
    const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION), inactive = GetSysColor(COLOR_INACTIVECAPTION);
    ASSERT_EQ(Active(), b->m_hWnd);
    EXPECT_EQ(caption(b), active);
    EXPECT_EQ(caption(a), inactive);
    SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a->m_hWnd), 0);
    // Lets both captions repaint; the pixels read next would otherwise still show the old colours.
    PumpUntilIdle();
    EXPECT_EQ(caption(a), active);
    EXPECT_EQ(caption(b), inactive);
}

class UpdatingFrame : public SECWorkbookWnd {
public:
    // Handles command 101 itself and returns TRUE to say so. Other ids go on to the base class,
    // which keeps its normal updating for them.
    BOOL OnUpdateCmdUI(CCmdUI* ui) override {
        if (ui->m_nID == 101) {
            ui->Enable(FALSE);
            ui->SetText("&Open...");
            return TRUE;
        }
        return SECWorkbookWnd::OnUpdateCmdUI(ui);
    }
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        // Counts the notice and still passes it on, so the frame's own handling is unchanged.
        if (message == kWorkbookMenuChanged) {
            ++changed;
        }
        return SECWorkbookWnd::WindowProc(message, wparam, lparam);
    }
    int changed = 0;
};

TEST_F(MdiMenuTest, DocumentsShowTheirMenusAndTheFrameUpdatesItems) {
    auto* book = new UpdatingFrame;
    RECT big{0, 0, 800, 600};
    ASSERT_TRUE(book->Create(nullptr, "book", WS_OVERLAPPEDWINDOW | WS_VISIBLE, big));
    HMENU plain = CreateMenu();
    HMENU plain_file = CreatePopupMenu();
    AppendMenu(plain_file, MF_STRING, 101, "&Open");
    AppendMenu(plain, MF_POPUP, reinterpret_cast<uintptr_t>(plain_file), "&File");
    book->m_hMenuDefault = plain;
    // With no document given, the frame falls back to m_hMenuDefault, which therefore has to be
    // set first.
    book->OnUpdateFrameMenu(nullptr);
    EXPECT_EQ(GetMenu(book->m_hWnd), plain);
    EXPECT_EQ(book->GetWindowMenuPopup(bar), window); // 57650 is the framework's Cascade
    // As in MFC, the window popup is recognised by the command ids it holds. This bar has just
    // 101, outside the window commands, so there is no match.
    EXPECT_EQ(book->GetWindowMenuPopup(plain), nullptr);
    HMENU with_window = CreateMenu();
    HMENU win = CreatePopupMenu();
    AppendMenu(win, MF_STRING, AFX_IDM_WINDOW_FIRST + 1, "&Cascade");
    AppendMenu(with_window, MF_POPUP, reinterpret_cast<uintptr_t>(win), "&Window");
    EXPECT_EQ(book->GetWindowMenuPopup(with_window), win);

    // An active worksheet shows its shared menu with the window list; the
    // client tells the frame.
    auto* sheet = new SECWorksheetWnd;
    // Must be set before Create: creating the sheet activates it, and the frame takes over its
    // shared menu at that moment.
    sheet->m_hMenuShared = with_window;
    RECT r{0, 0, 200, 150};
    ASSERT_TRUE(sheet->Create(nullptr, "sheet", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, book));
    EXPECT_EQ(GetMenu(book->m_hWnd), with_window);
    EXPECT_EQ(GetMenuItemCount(win), 3); // Cascade, separator, "&1 sheet"
    EXPECT_GT(book->changed, 0);
    // The last document gone, the frame's own menu is back.
    sheet->MDIDestroy();
    EXPECT_EQ(GetMenu(book->m_hWnd), plain);
    EXPECT_EQ(GetMenuItemCount(win), 1);

    // An opening popup asks the frame about each command.
    SendMessage(book->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(plain_file), 0);
    EXPECT_EQ(GetMenuState(plain_file, 101, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_EQ(GetMenuText(plain_file, 101, MF_BYCOMMAND), "&Open...");

    SetAppString(101, "Opens a file\nOpen");
    std::string text;
    book->GetMessageString(101, text);
    EXPECT_EQ(text, "Opens a file");
    book->GetMessageString(102, text);
    EXPECT_EQ(text, "");
    SetAppString(101, nullptr);
    book->DestroyWindow();
    // A window destroys the menu attached to it, and by now that was the default one. The shared
    // menu was detached when the sheet closed, so it is freed here together with its popup.
    DestroyMenu(with_window);
}

} // namespace
} // namespace plat::testing
