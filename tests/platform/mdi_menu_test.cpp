/*
 * Drives the MDI client of a real frame window with two documents by sending it WM_MDI messages,
 * then reads the menus, the active document and the window rectangles to see what changed. The
 * fixture builds the menus but does not attach them, so a test that looks at a menu sends
 * WM_MDISETMENU first. The documents start out with equal rectangles, and the second one made,
 * "two", starts active.
 */
#include "platform/mdi.h"
#include "platform/menu.h"
#include "platform/mfc_frame.h"
#include "tests/platform/window_fixture.h"

namespace plat::testing {
namespace {

class MdiMenuTest : public WindowTest {
protected:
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
        // The order of creation matters: the last document made becomes the active one, which the
        // check mark on "two" relies on. The title given here is also the text that the window
        // menu lists.
        ASSERT_TRUE(a->Create(nullptr, "one", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
        ASSERT_TRUE(b->Create(nullptr, "two", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, r, frame));
        client = frame->m_hWndMDIClient;
    }
    HWND Active() const { return reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }

    CMDIFrameWnd* frame = nullptr;
    CMDIChildWnd* a = nullptr;
    CMDIChildWnd* b = nullptr;
    HWND client = nullptr;
    HMENU bar = nullptr;
    HMENU window = nullptr;
};

TEST_F(MdiMenuTest, SetMenuListsTheDocumentsFromTheFirstId) {
    // The reply to WM_MDISETMENU is the frame's former menu, which is 0 here because the frame was
    // created without one.
    EXPECT_EQ(SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window)),
              0);
    EXPECT_EQ(GetMenu(frame->m_hWnd), bar);
    ASSERT_EQ(GetMenuItemCount(window), 4); // Cascade, separator, two documents
    EXPECT_EQ(GetMenuItemID(window, 1), 0u);
    EXPECT_EQ(GetMenuItemID(window, 2), 0xFF00u);
    EXPECT_EQ(GetMenuItemID(window, 3), 0xFF01u);
    EXPECT_EQ(GetMenuText(window, 2, MF_BYPOSITION), "&1 one");
    EXPECT_EQ(GetMenuState(window, 3, MF_BYPOSITION), MF_CHECKED); // "two" is active
    // Choosing "&1 one" activates it; the check follows.
    SendMessage(frame->m_hWnd, WM_COMMAND, 0xFF00, 0);
    EXPECT_EQ(Active(), a->m_hWnd);
    EXPECT_EQ(GetMenuState(window, 2, MF_BYPOSITION), MF_CHECKED);
    // Closing one leaves one item, with ids still from the first.
    a->MDIDestroy();
    // Cascade and the separator stay, and "two" moves up from id 0xFF01 to 0xFF00 with its number
    // changed from 2 to 1.
    ASSERT_EQ(GetMenuItemCount(window), 3);
    EXPECT_EQ(GetMenuItemID(window, 2), 0xFF00u);
    EXPECT_EQ(GetMenuText(window, 2, MF_BYPOSITION), "&1 two");
    // A new window menu takes the list; the old one loses it.
    HMENU other = CreatePopupMenu();
    SendMessage(client, WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(other));
    // Only Cascade is left, so the separator goes together with the list. The new menu was empty
    // and gets the one document without a separator before it.
    EXPECT_EQ(GetMenuItemCount(window), 1);
    EXPECT_EQ(GetMenuItemCount(other), 1);
    DestroyMenu(other);
}

TEST_F(MdiMenuTest, MaximizedDocumentPutsItsSystemMenuFirstUntilRestored) {
    SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(window));
    SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b->m_hWnd), 0);
    // The system menu comes in at position 0 and pushes File to 1 and Window to 2, so code that
    // finds bar entries by position must allow for the shift.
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
    // With two documents, one step must reach the other and a second step must come back,
    // whichever was active at first.
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_NE(Active(), first);
    SendMessage(client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(Active(), first);

    RECT area, ra, rb;
    GetClientRect(client, &area);
    SendMessage(client, WM_MDITILE, MDITILE_HORIZONTAL, 0);
    GetWindowRect(a->m_hWnd, &ra);
    GetWindowRect(b->m_hWnd, &rb);
    // GetWindowRect answers in screen coordinates and GetClientRect starts at 0, so widths are
    // compared by difference and area.right is the full width of the client.
    EXPECT_EQ(ra.right - ra.left, area.right);
    EXPECT_EQ(rb.right - rb.left, area.right);
    EXPECT_NE(ra.top, rb.top);
    SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
    GetWindowRect(a->m_hWnd, &ra);
    GetWindowRect(b->m_hWnd, &rb);
    EXPECT_EQ(ra.bottom - ra.top, area.bottom);
    // Side by side, two documents each get half the width and the full height. Which one stands on
    // the left is left open.
    EXPECT_EQ(ra.right - ra.left, area.right / 2);
    EXPECT_NE(ra.left, rb.left);
}

} // namespace
} // namespace plat::testing
