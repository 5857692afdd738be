/*
 * Follows a docking view through its placements: in a CFrameBar docked at a side, in a floating
 * CFrameBar, and in a CChildDock2, a document window of the MDI client. The view and its CDockDoc
 * live on when the holder around them changes, while the old bar or document window is destroyed.
 * Sizing, titles, dragging, closing, menus and saved state are tried against these placements. The
 * MDI client's size shows how much room docked views take. Handles are copied before a step that
 * destroys a window, because its object cannot be asked afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/window/input.h"
#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/dock_window.h"
#include "xin/geometry.h"
#include "xin/menu.h"
#include "xin/toolbar.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

class DockWindowTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        XinWindowOpsInstall();
    }
    // Style 4 makes the kind XinKindDockWindow. dock_sides limits later docking but not the first
    // placement: side 2 or 8 still docks at the bottom or right. Null means that creation did not
    // return 1. The caller may destroy menu once this has returned.
    XinWindow* Dock(XiRect* rect, uint32_t side, bool visible = true, XinMenu* menu = nullptr) {
        XinWindowDef def{};
        def.rect = rect;
        def.style = 4;
        def.dock_side = side;
        def.dock_sides = 5; // top and left
        def.visible = visible ? 1 : 0;
        def.enabled = 1;
        def.title_bar = 1;
        def.handler = LoggingHandler;
        def.back_color = 0xFFFFFF;
        def.title = "view";
        def.menu = menu;
        XinWindow* w = nullptr;
        return XinWindowCreate(&w, &def) == 1 ? w : nullptr;
    }
    // The result is in screen coordinates; the tests use its width and height, which shrink by
    // what docked views take.
    RECT MdiRect() const {
        RECT r;
        XinMdiClientGet()->GetWindowRect(&r);
        return r;
    }
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    static RECT ClientOf(XinWindow* w) {
        RECT r;
        w->native->GetClientRect(&r);
        return r;
    }
};

// Side 3 names no single side, and here it floats the view, unlike a dock bar, which goes to the
// left.
TEST_F(DockWindowTest, SidesDockTheViewAndOtherValuesFloatIt) {
    RECT fr;
    frame->GetClientRect(&fr);
    struct Case {
        uint32_t side;
        DWORD align; // 0: floats
    } cases[] = {{1, CBRS_ALIGN_TOP},
                 {2, CBRS_ALIGN_BOTTOM},
                 {4, CBRS_ALIGN_LEFT},
                 {8, CBRS_ALIGN_RIGHT},
                 {0, 0},
                 {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Log().clear();
        XiRect r{40, 30, 140, 230};
        XinWindow* w = Dock(&r, c.side);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind, XinKindDockWindow);
        ASSERT_FALSE(Types(w).empty());
        EXPECT_EQ(Types(w).front(), static_cast<uint32_t>(XinEventCreate));
        CFrameBar* bar = XinDockFrameBarOf(w);
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsWindowVisible());
        EXPECT_EQ(bar->GetDockingSides(), CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
        EXPECT_EQ(bar->IsFloating(), c.align == 0);
        if (c.align)
            EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, c.align);
        else
            EXPECT_EQ(bar->FloatPoint().x, r.left); // the fitted rectangle's corner
        // The view fills the bar's inside, and the XI window was told that size.
        RECT inside = bar->GetInsideRect(), client = ClientOf(w);
        EXPECT_EQ(client.right, inside.right - inside.left);
        EXPECT_EQ(client.bottom, inside.bottom - inside.top);
        // The log may hold more than one resize, and the last one has to match the final size. The
        // pointer goes into the log, so the log must not change before the checks below.
        const XinEvent* last_size = nullptr;
        for (const Seen& s : Log())
            if (s.window == w && s.event.type == XinEventResize)
                last_size = &s.event;
        ASSERT_NE(last_size, nullptr);
        EXPECT_EQ(last_size->v.size.width, client.right);
        EXPECT_EQ(last_size->v.size.height, client.bottom);
        // A docked view takes its side from the workspace; a floating one does not.
        RECT mdi = MdiRect();
        // A view at the top or bottom takes height and one at the left or right takes width, so
        // both are compared.
        const bool full = mdi.right - mdi.left == fr.right && mdi.bottom - mdi.top == fr.bottom;
        EXPECT_EQ(full, c.align == 0);
        // The view is removed in each round, or the next one would be measured against a workspace
        // already reduced.
        XinWindowDestroy(w);
        PumpUntilIdle();
    }
    RECT mdi = MdiRect();
    EXPECT_EQ(mdi.right - mdi.left, fr.right);
    EXPECT_EQ(mdi.bottom - mdi.top, fr.bottom);
}

TEST_F(DockWindowTest, RectShowHideAndTitleActOnTheFrameBar) {
    XiRect r{20, 20, 120, 220};
    XinWindow* floating = Dock(&r, 0);
    ASSERT_NE(floating, nullptr);
    CFrameBar* bar = XinDockFrameBarOf(floating);
    // A floating view gets the asked size as its client area.
    XinRect wanted{0, 0, 150, 260};
    // XinRect names the vertical edge before the horizontal one: 150 is the bottom and 260 the
    // right, so the client area becomes 260 wide and 150 high.
    XinWindowRectSet(floating, &wanted);
    RECT client = ClientOf(floating);
    EXPECT_EQ(client.right, 260);
    EXPECT_EQ(client.bottom, 150);
    EXPECT_EQ(floating->dock_sized, 1u);

    // A docked one only changes its bar's size across its side.
    XiRect r2{0, 0, 100, 120};
    XinWindow* left = Dock(&r2, 4);
    ASSERT_NE(left, nullptr);
    CFrameBar* left_bar = XinDockFrameBarOf(left);
    const SIZE floating_size = left_bar->m_szFloat;
    XinRect narrow{0, 0, 50, 80};
    // Docked at the left, the bar takes the 80 as its width, while the stored floating size stays
    // as it was.
    XinWindowRectSet(left, &narrow);
    EXPECT_EQ(ClientOf(left).right, 80);
    EXPECT_EQ(left_bar->m_szFloat.cx, floating_size.cx);

    XinWindowTitleSet(floating, "Explorer");
    EXPECT_EQ(bar->GetWindowText(), "Explorer");
    EXPECT_STREQ(XinWindowTitleGet(floating), "Explorer");

    RECT fr;
    frame->GetClientRect(&fr);
    XinWindowVisibleSet(left, 0);
    EXPECT_FALSE(left_bar->IsWindowVisible());
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right);
    XinWindowVisibleSet(left, 1);
    EXPECT_TRUE(left_bar->IsWindowVisible());
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right - left_bar->m_szVert.cx);

    // Created invisible: the bar stays hidden and the workspace whole.
    XiRect r3{0, 0, 100, 120};
    XinWindow* hidden = Dock(&r3, 8, false);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(XinDockFrameBarOf(hidden)->IsWindowVisible());
    // The width is still reduced by the left bar alone: the hidden one at the right takes nothing.
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right - left_bar->m_szVert.cx);
}

TEST_F(DockWindowTest, TheDocumentKeepsTheMenuAndGoesWithTheView) {
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    file->enabled = 1;
    XinMenuItem* open = XinMenuItemCreate("&Open", nullptr);
    open->tag = 101;
    open->enabled = 1;
    // The items and later the menu are destroyed by the caller, yet item 101 is still found
    // through the window, so the window's menu does not depend on these objects staying alive.
    XinMenuItemSubInsert(file, 0, open);
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemDestroy(open);
    XinMenuItemDestroy(file);

    XiRect r{0, 0, 100, 120};
    XinWindow* w = Dock(&r, 1, true, menu);
    XinMenuDestroy(menu);
    ASSERT_NE(w, nullptr);
    CDockDoc* doc = XinDockDocOf(w);
    ASSERT_NE(doc, nullptr);
    // This is 0 because the window has a menu of its own, kept by its document.
    EXPECT_EQ(w->uses_frame_menu, 0u);
    ASSERT_NE(XinWindowMenuItemFind(w, 101), nullptr);
    EXPECT_NE(doc->GetDefaultMenu(), nullptr);
    XinWindowMenuItemEnable(w, 101, 0);
    EXPECT_EQ(XinWindowMenuItemIsEnabled(w, 101), 0);

    // Closing the document while the application runs and may_close is 0 is refused.
    doc->may_close = 0;
    CWnd* dock_frame = w->native->GetParent();
    // SendMessage returns after the message has been handled, so the refusal can be checked at
    // once.
    dock_frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w->native->GetSafeHwnd()));
    // Allowed, the XI window hears of the close and every piece goes.
    doc->may_close = 1;
    Log().clear();
    // Both handles are read while the view exists; the window objects cannot be asked for them
    // after the close.
    HWND bar = XinDockFrameBarOf(w)->GetSafeHwnd(), view = w->native->GetSafeHwnd();
    dock_frame->SendMessage(WM_CLOSE, 0, 0);
    // -1 stands for an empty log, so a missing event fails the check instead of reading the front
    // of an empty list.
    EXPECT_EQ(Types(w).empty() ? -1 : static_cast<int>(Types(w).front()), XinEventCloseButton);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(IsWindow(bar));
}

// Three views cover three saved states: moved floats in its bar, closed is hidden, and document
// floats as a document window. All are then created again docked and visible, so a different
// placement afterwards must come from the load.
TEST_F(DockWindowTest, SavedStateBringsDockingViewsBackToTheirPlacesAfterARestart) {
    const std::string dir = testing::TempDir() + "viewstate-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    XinBarStateFolderSet(dir.c_str());
    XiRect r{0, 0, 100, 120}, r2{0, 0, 100, 120};
    XinWindow* moved = Dock(&r, 4);
    XinWindow* closed = Dock(&r2, 1);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(closed, nullptr);
    XiRect r6{0, 0, 100, 120};
    XinWindow* document = Dock(&r6, 8);
    ASSERT_NE(document, nullptr);
    XinDockFrameBarOf(moved)->m_szFloat = SIZE{260, 190};
    XinDockFrameBarOf(moved)->FloatAt(POINT{120, 90});
    XinWindowVisibleSet(closed, 0);
    CFrameBar* document_bar = XinDockFrameBarOf(document);
    CChildDock2* floating =
        dynamic_cast<CChildDock2*>(document_bar->m_pTemplate->FloatAsDocument(document_bar));
    ASSERT_NE(floating, nullptr);
    RECT outer;
    floating->GetWindowRect(&outer);
    // The corner goes to 50,40 in the MDI client's coordinates and the outer size is kept.
    floating->MoveWindow(RECT{50, 40, 50 + outer.right - outer.left, 40 + outer.bottom - outer.top}, TRUE);
    XinBarStateSave();

    // The next run makes the same views in the same order, placed as their
    // definitions say; loading with both listed puts them back.
    XinWindowDestroy(moved);
    XinWindowDestroy(closed);
    XinWindowDestroy(document);
    PumpUntilIdle();
    XiRect r3{0, 0, 100, 120}, r4{0, 0, 100, 120}, r7{0, 0, 100, 120};
    moved = Dock(&r3, 4);
    closed = Dock(&r4, 1);
    document = Dock(&r7, 8);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(closed, nullptr);
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(XinDockFrameBarOf(moved)->IsFloating());
    // closed is left out of the list; although it was just created visible, it is hidden after the
    // load.
    XinWindow* listed[] = {moved, document, nullptr};
    XinDockingStateLoad(listed);
    CFrameBar* bar = XinDockFrameBarOf(moved);
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(bar->FloatPoint().x, 120);
    EXPECT_EQ(bar->FloatPoint().y, 90);
    EXPECT_EQ(bar->m_szFloat.cx, 260);
    EXPECT_EQ(bar->m_szFloat.cy, 190);
    EXPECT_TRUE(bar->IsWindowVisible());
    RECT inside = bar->GetInsideRect();
    EXPECT_EQ(ClientOf(moved).right, inside.right - inside.left); // the view follows its bar
    EXPECT_FALSE(XinDockFrameBarOf(closed)->IsWindowVisible()) << "it was saved hidden";
    // The view that floated as a document does so again, where it was.
    ASSERT_NE(XinDockDocumentOf(document), nullptr);
    RECT back;
    XinDockDocumentOf(document)->GetWindowRect(&back);
    POINT corner{back.left, back.top};
    // GetWindowRect gives screen coordinates, while the window was placed relative to the MDI
    // client.
    ScreenToClient(XinMdiClientGet()->GetSafeHwnd(), &corner);
    EXPECT_EQ(corner.x, 50);
    EXPECT_EQ(corner.y, 40);
    EXPECT_EQ(back.right - back.left, outer.right - outer.left);
    EXPECT_TRUE(XinDockDocumentOf(document)->IsWindowVisible());

    // A view gone before the next save leaves no place behind for a later one.
    XinWindowDestroy(closed);
    PumpUntilIdle();
    // This save runs without closed. The view made next docks at the same side, and an entry left
    // over from closed could hide it.
    XinBarStateSave();
    XiRect r5{0, 0, 100, 120};
    XinWindow* later = Dock(&r5, 1);
    ASSERT_NE(later, nullptr);
    XinWindow* listed_later[] = {later, nullptr};
    XinDockingStateLoad(listed_later);
    EXPECT_TRUE(XinDockFrameBarOf(later)->IsWindowVisible());
    EXPECT_FALSE(XinDockFrameBarOf(later)->IsFloating());
    XinBarStateFolderSet(nullptr);
    std::filesystem::remove_all(dir);
}

// The first point of a window whose hit-test answers hit, in screen coordinates.
bool HitPoint(HWND hwnd, int hit, POINT* out) {
    // Returns false and leaves out untouched when nothing matches. Only the top 40 rows are tried,
    // starting 30 pixels in from the left edge. Callers turn the point into client coordinates
    // before they click or drag with it.
    RECT wr;
    GetWindowRect(hwnd, &wr);
    for (int y = wr.top; y < wr.top + 40; ++y)
        for (int x = wr.left + 30; x < wr.right; ++x)
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MakePointLParam(x, y)) == hit) {
                *out = POINT{x, y};
                return true;
            }
    return false;
}

// One view goes from a docked bar to a document window and back to a bar. The steps build on one
// another: the size and title set while it is a document are what the last checks expect of the
// new bar.
TEST_F(DockWindowTest, TheViewFloatsAsADocumentAndDocksAgainFromIt) {
    RECT fr;
    frame->GetClientRect(&fr);
    XiRect r{0, 0, 100, 120};
    XinWindow* w = Dock(&r, 4);
    ASSERT_NE(w, nullptr);
    CFrameBar* bar = XinDockFrameBarOf(w);
    ASSERT_NE(bar, nullptr);
    // The double click destroys this bar, so its handle is kept to check that.
    HWND bar_hwnd = bar->GetSafeHwnd();
    const RECT view_before = ClientOf(w);

    // A double click on the bar's caption: the view becomes a document window.
    ASSERT_TRUE(test::InjectClick(bar_hwnd, 30, CFrameBar::kCaption / 2, MK_LBUTTON, true));
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(bar_hwnd));
    EXPECT_EQ(XinDockFrameBarOf(w), nullptr);
    CChildDock2* document = XinDockDocumentOf(w);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(frame->MDIGetActive(), document);
    EXPECT_EQ(XinMdiChildRecord(document), w);
    EXPECT_EQ(ClientOf(w).right, view_before.right);
    EXPECT_EQ(ClientOf(w).bottom, view_before.bottom);
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right); // the side is given back
    EXPECT_EQ(document->GetWindowText(), "view");
    EXPECT_STREQ(XinWindowTitleGet(w), "view");
    // The view is not made anew; the document still has the same one.
    EXPECT_EQ(XinDockDocOf(w)->GetFirstView(), w->native);

    // The window operations act on the document window now.
    XinWindowTitleSet(w, "Explorer");
    EXPECT_EQ(document->GetWindowText(), "Explorer");
    XinRect wanted{30, 40, 130, 240};
    XinWindowRectSet(w, &wanted);
    // The width is 240 - 40 = 200 and the height 130 - 30 = 100. The rectangle describes the
    // client area and not the outer window, so the view's own origin is expected at 40,30.
    EXPECT_EQ(ClientOf(w).right, 200);
    EXPECT_EQ(ClientOf(w).bottom, 100);
    POINT origin{0, 0};
    ClientToScreen(w->native->GetSafeHwnd(), &origin);
    ScreenToClient(XinMdiClientGet()->GetSafeHwnd(), &origin);
    EXPECT_EQ(origin.x, 40);
    EXPECT_EQ(origin.y, 30);
    XinWindowVisibleSet(w, 0);
    EXPECT_FALSE(document->IsWindowVisible());
    XinWindowVisibleSet(w, 1);
    EXPECT_TRUE(document->IsWindowVisible());

    // Dragged by its caption and let go in the middle, it only moves.
    POINT caption;
    ASSERT_TRUE(HitPoint(document->GetSafeHwnd(), HTCAPTION, &caption));
    ScreenToClient(document->GetSafeHwnd(), &caption);
    RECT outer_before;
    document->GetWindowRect(&outer_before);
    // The target is given in the document window's own coordinates, so 60 and 70 are the distance
    // moved.
    DragWindow(document->GetSafeHwnd(), caption, POINT{caption.x + 60, caption.y + 70},
               document->GetSafeHwnd());
    EXPECT_EQ(XinDockDocumentOf(w), document);
    RECT outer_after;
    document->GetWindowRect(&outer_after);
    EXPECT_EQ(outer_after.left - outer_before.left, 60);
    EXPECT_EQ(outer_after.top - outer_before.top, 70);

    // Let go near the left side (allowed): back into a bar docked there,
    // the view keeping its size; near the right side (not allowed) nothing docks.
    HWND document_hwnd = document->GetSafeHwnd();
    ASSERT_TRUE(HitPoint(document_hwnd, HTCAPTION, &caption));
    ScreenToClient(document_hwnd, &caption);
    // dock_sides has no bit 8, so a drop 5 pixels from the right edge leaves the view a document
    // window.
    DragWindow(document_hwnd, caption, POINT{fr.right - 5, 200}, frame->GetSafeHwnd());
    ASSERT_EQ(XinDockDocumentOf(w), document);
    ASSERT_TRUE(HitPoint(document_hwnd, HTCAPTION, &caption));
    ScreenToClient(document_hwnd, &caption);
    DragWindow(document_hwnd, caption, POINT{5, 200}, frame->GetSafeHwnd());
    EXPECT_FALSE(IsWindow(document_hwnd));
    CFrameBar* again = XinDockFrameBarOf(w);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsFloating());
    EXPECT_EQ(again->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
    EXPECT_EQ(again->GetDockingSides(), CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT);
    EXPECT_EQ(again->GetWindowText(), "Explorer");
    // 200 is the width set by XinWindowRectSet above, not the one the first bar gave the view.
    EXPECT_EQ(ClientOf(w).right, 200);
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right - again->m_szVert.cx);
    EXPECT_EQ(frame->MDIGetActive(), doc) << "the remaining document takes over from the one docked back";
}

TEST_F(DockWindowTest, AViewFloatingAsADocumentShowsItsMenuAndClosesWithIt) {
    XinMainWindowSetup = {1, 0}; // the menu gets its window list, so the frame shows it
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&Tools", nullptr);
    file->enabled = 1;
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemDestroy(file);
    XiRect r{0, 0, 100, 120};
    XinWindow* w = Dock(&r, 0, true, menu);
    XinMenuDestroy(menu);
    ASSERT_NE(w, nullptr);
    CFrameBar* bar = XinDockFrameBarOf(w);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(test::InjectClick(bar->GetSafeHwnd(), 30, CFrameBar::kCaption / 2, MK_LBUTTON, true));
    PumpUntilIdle();
    CChildDock2* document = XinDockDocumentOf(w);
    ASSERT_NE(document, nullptr);
    CDockDoc* doc = XinDockDocOf(w);
    // While the document window is active, the frame shows the menu kept by the view's CDockDoc.
    EXPECT_EQ(GetMenu(frame->GetSafeHwnd()), doc->GetDefaultMenu());

    // The close button: refused while may_close is 0, else the XI window
    // hears of it and the view, its document window and document go.
    HWND document_hwnd = document->GetSafeHwnd(), view = w->native->GetSafeHwnd();
    doc->may_close = 0;
    document->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(view));
    doc->may_close = 1;
    Log().clear();
    POINT close;
    // The close button is found by hit-testing and then clicked, so this goes through mouse input,
    // unlike the WM_CLOSE sent before.
    ASSERT_TRUE(HitPoint(document_hwnd, HTCLOSE, &close));
    ScreenToClient(document_hwnd, &close);
    ASSERT_TRUE(test::InjectClick(document_hwnd, close.x, close.y, MK_LBUTTON, false));
    PumpUntilIdle();
    EXPECT_EQ(Types(w).empty() ? -1 : static_cast<int>(Types(w).front()), XinEventCloseButton);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(IsWindow(document_hwnd));
    // The setup is global, so it is reset for the tests after this one.
    XinMainWindowSetup = {};
}

} // namespace
} // namespace xin_test
