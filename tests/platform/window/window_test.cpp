/*
 * Checks the window calls against Win32 behaviour: style words, ownership, margins, coordinates,
 * the order of creation and destruction messages, show states and hit testing. The tests build
 * small window trees with the fixture's Frame and Child, then read the result back through queries
 * or through the message log that the logging window procedure fills. That log is shared by the
 * whole program, so a test that checks message order clears it just before the call it watches.
 * Frame is borderless, at (100, 50) and 400 x 300 in size, and many expected coordinates build on
 * those numbers.
 */
#include "platform/window/window.h"

#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

TEST_F(WindowTest, StyleWordReadsBackAndChildrenStackInCreationOrder) {
    HWND frame = Frame();
    // In Win32 values the literal is WS_CHILD, WS_CLIPSIBLINGS and WS_THICKFRAME: 0x40000000 +
    // 0x04000000 + 0x00040000. It must read back bit for bit, so creation may neither drop a bit
    // nor add one such as WS_VISIBLE.
    HWND child = CreateWindowEx(0, kLogClass, "", 0x44040000, 0, 0, 50, 50, frame, nullptr, nullptr, nullptr);
    HWND second = Child(frame, 60, 0, 50, 50);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(child, GWL_STYLE)), 0x44040000u);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), child);
    EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), second);
    EXPECT_EQ(GetParent(child), frame);
    // GA_PARENT follows the window tree, where a top-level window hangs below the desktop;
    // GetParent would answer with an owner instead.
    EXPECT_EQ(GetAncestor(frame, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(IsChild(frame, child));
}

TEST_F(WindowTest, OwnerUserDataAndIdWords) {
    HWND owner = Frame();
    HWND popup = CreateWindowEx(0, kLogClass, "p", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetParent(popup), owner); // a top-level window answers its owner
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    int record = 0;
    SetWindowLongPtr(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&record));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongPtr(popup, GWLP_USERDATA)), &record);
    // The id travels in the menu argument of CreateWindowEx, which a child window uses as its
    // control id.
    HWND child = Child(owner, 0, 0, 5, 5, kLogClass, 0, 4711);
    EXPECT_EQ(GetDlgCtrlID(child), 4711);
    EXPECT_EQ(GetDlgItem(owner, 4711), child);
    // Style 0 means an overlapped window, which gains a caption unasked. WS_CAPTION spans two
    // bits, so the masked value is compared with the whole mask; a nonzero test would accept a
    // bare border.
    HWND overlapped = CreateWindowEx(0, kLogClass, "o", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindowLong(overlapped, GWL_STYLE) & WS_CAPTION, static_cast<LONG>(WS_CAPTION));
}

TEST_F(WindowTest, RegisterClassRefusesDuplicatesAndUnknownClassesFail) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "testlog"; // names compare without case
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The class exists here, so the refusal comes from WS_CHILD without a parent.
    EXPECT_EQ(CreateWindowEx(0, kLogClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

struct MarginCase {
    const char* name;
    DWORD style;
    DWORD ex_style;
    int client_cx, client_cy; // of a 200 x 100 window
};

TEST_F(WindowTest, NonClientMarginsFollowTheStyleBits) {
    // Margins count on both sides: a border takes 1 pixel per side (200 - 2 = 198), a thick frame
    // 4, a caption frame 3 plus 19 for the title at the top, a client edge 2. They add up when
    // combined: 4 + 2 per side leaves 188 x 88. A scroll bar takes 17 on one side only, hence 183
    // x 83.
    const MarginCase cases[] = {
        {"plain child", 0, 0, 200, 100},
        {"border", WS_BORDER, 0, 198, 98},
        {"thick frame", WS_THICKFRAME, 0, 192, 92},
        {"caption", WS_CAPTION, 0, 194, 100 - 6 - 19},
        {"client edge", 0, WS_EX_CLIENTEDGE, 196, 96},
        {"thick frame and client edge", WS_THICKFRAME, WS_EX_CLIENTEDGE, 188, 88},
        {"own scroll bars", WS_VSCROLL | WS_HSCROLL, 0, 183, 83},
    };
    HWND frame = Frame();
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowEx(c.ex_style, kLogClass, "", WS_CHILD | c.style, 10, 20, 200, 100, frame,
                                nullptr, nullptr, nullptr);
        RECT r;
        GetClientRect(w, &r);
        EXPECT_EQ(r.right, c.client_cx);
        EXPECT_EQ(r.bottom, c.client_cy);
        // AdjustWindowRectEx must be the inverse of the client size: growing the expected client
        // area by the same style bits has to give back 200 x 100. The scroll bar case is held to
        // this too, so here the bars count in the adjustment.
        RECT adjusted{0, 0, c.client_cx, c.client_cy};
        AdjustWindowRectEx(&adjusted, WS_CHILD | c.style, FALSE, c.ex_style);
        EXPECT_EQ(adjusted.right - adjusted.left, 200);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
    }
}

TEST_F(WindowTest, RectanglesAndPointMapping) {
    HWND frame = CreateWindowEx(0, kLogClass, "", WS_POPUP | WS_BORDER, 100, 50, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    HWND child = Child(frame, 10, 20, 100, 100, kLogClass, WS_THICKFRAME);
    RECT wr;
    GetWindowRect(child, &wr);
    // A child's position counts from its parent's client area, so the frame's 1 pixel border comes
    // in: 100 + 1 + 10 = 111 and 50 + 1 + 20 = 71.
    EXPECT_EQ(wr.left, 100 + 1 + 10);
    EXPECT_EQ(wr.top, 50 + 1 + 20);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // The client origin lies a further 4 pixels inside, past the child's own thick frame.
    EXPECT_EQ(p.x, 111 + 4);
    EXPECT_EQ(p.y, 71 + 4);
    POINT pts[2] = {{0, 0}, {5, 6}};
    MapWindowPoints(child, frame, pts, 2);
    // The child's client origin is (115, 75) on screen and the frame's is (101, 51), so mapping
    // adds (14, 24): (0, 0) becomes (14, 24) and (5, 6) becomes (19, 30).
    EXPECT_EQ(pts[0].x, 14);
    EXPECT_EQ(pts[1].y, 30);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyLast) {
    HWND frame = Frame();
    HWND child = Child(frame, 0, 0, 10, 10);
    HWND grandchild = Child(child, 0, 0, 5, 5);
    HWND owned = CreateWindowEx(0, kLogClass, "", WS_POPUP, 0, 0, 5, 5, frame, nullptr, nullptr, nullptr);
    // Drops the creation messages, so that the log holds just what DestroyWindow causes.
    Log().clear();
    ASSERT_TRUE(DestroyWindow(frame));
    std::vector<std::pair<HWND, UINT>> seen;
    for (const Logged& l : Log()) {
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) {
            seen.emplace_back(l.hwnd, l.message);
        }
    }
    // An owned window goes completely before its owner gets WM_DESTROY. In the tree below,
    // WM_DESTROY travels down from the parent while its children still exist, and WM_NCDESTROY
    // comes back up, so a parent's is the last message of its subtree.
    std::vector<std::pair<HWND, UINT>> want = {
        {owned, WM_DESTROY},      {owned, WM_NCDESTROY},      {frame, WM_DESTROY},   {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {frame, WM_NCDESTROY}};
    EXPECT_EQ(seen, want);
    for (HWND h : {frame, child, grandchild, owned}) {
        EXPECT_FALSE(IsWindow(h));
    }
    EXPECT_FALSE(DestroyWindow(frame));
    HWND again = Frame();
    EXPECT_NE(again, frame); // handles are never reused
    EXPECT_NE(again, child);
}

TEST_F(WindowTest, AWindowLookedUpJustBeforeItsDestructionIsGoneAfterIt) {
    HWND frame = Frame();
    HWND child = Child(frame, 0, 0, 10, 10);
    RECT r{};
    // Makes the child the most recently looked-up window, so a lookup that remembers its last
    // answer would be caught returning a dead window.
    ASSERT_TRUE(GetClientRect(child, &r)); // the last window asked for
    ASSERT_TRUE(DestroyWindow(child));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(GetClientRect(child, &r));
    EXPECT_TRUE(IsWindow(frame));
}

// Answers WM_CREATE with -1, which makes CreateWindowEx give up and return null; other messages
// get default handling.
LRESULT FailCreate(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        return -1;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST_F(WindowTest, CreationSendsCreateSizeMoveAndAFailedCreateLeavesNoWindow) {
    HWND frame = Frame();
    Log().clear();
    HWND child = Child(frame, 5, 6, 30, 40);
    std::vector<UINT> order;
    // A null handle would make Of return messages of every window; with the child given, the wide
    // id range just lets the filter below pick the four of interest.
    for (const Logged& l : Of(child, 0, 0xFFFF)) {
        if (l.message == WM_NCCREATE || l.message == WM_CREATE || l.message == WM_SIZE ||
            l.message == WM_MOVE) {
            order.push_back(l.message);
        }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    auto size = Of(child, WM_SIZE, WM_SIZE);
    ASSERT_FALSE(size.empty());
    // WM_SIZE carries the client size, width in the low word and height in the high word; without
    // margins that equals the 30 x 40 asked for.
    EXPECT_EQ(size[0].lparam, MAKELPARAM(30, 40));

    WNDCLASS wc;
    wc.lpfnWndProc = FailCreate;
    wc.lpszClassName = "TestFailCreate";
    RegisterClass(&wc);
    EXPECT_EQ(CreateWindowEx(0, "TestFailCreate", "", WS_CHILD, 0, 0, 5, 5, frame, nullptr, nullptr, nullptr),
              nullptr);
    // The failed window must also be unlinked from its parent, leaving the first child without a
    // sibling.
    EXPECT_EQ(GetWindow(frame, GW_CHILD), child);
    EXPECT_EQ(GetWindow(child, GW_HWNDNEXT), nullptr);
}

TEST_F(WindowTest, ShowPlacementAndTexts) {
    HWND frame = Frame();
    HWND child = CreateWindowEx(0, kLogClass, "", WS_CHILD | WS_CAPTION | WS_THICKFRAME, 10, 10, 100, 80,
                                frame, nullptr, nullptr, nullptr);
    EXPECT_FALSE(IsWindowVisible(child));
    // ShowWindow returns whether the window was visible before, not whether the call worked, so
    // false is right for a child created without WS_VISIBLE.
    EXPECT_FALSE(ShowWindow(child, SW_SHOWMAXIMIZED));
    EXPECT_TRUE(IsZoomed(child));
    RECT c;
    GetClientRect(child, &c);
    EXPECT_EQ(c.right, 400); // a maximised child's client area fills its parent's
    EXPECT_EQ(c.bottom, 300);
    WINDOWPLACEMENT wp;
    GetWindowPlacement(child, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    // The normal position keeps the place from before maximising, which SW_RESTORE then goes back
    // to.
    EXPECT_EQ(wp.rcNormalPosition.left, 10);
    ShowWindow(child, SW_RESTORE);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 100);
    ShowWindow(frame, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(child)); // a hidden parent hides its children

    std::string long_title(150, 'x');
    SetWindowText(frame, long_title.c_str());
    char buf[100];
    // The 100 byte buffer takes 99 characters and the terminator, and the count leaves out the
    // terminator. The length query still reports the full 150.
    EXPECT_EQ(GetWindowText(frame, buf, sizeof buf), 99);
    EXPECT_EQ(GetWindowTextLength(frame), 150);
    EXPECT_EQ(GetWindowTextString(frame), long_title);
}

TEST_F(WindowTest, WindowFromPointPassesOverDisabledChildren) {
    HWND frame = Frame();
    HWND child = Child(frame, 10, 10, 50, 50);
    // The child covers x 110 to 160 and y 60 to 110 on screen, so (115, 65) hits it; (5, 5) lies
    // outside the frame and finds no window, not the desktop.
    EXPECT_EQ(WindowFromPoint(POINT{115, 65}), child);
    EnableWindow(child, FALSE);
    EXPECT_EQ(WindowFromPoint(POINT{115, 65}), frame);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
}

} // namespace
} // namespace plat::testing
