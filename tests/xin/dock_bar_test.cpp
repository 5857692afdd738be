/*
 * Exercises dock bars: XI windows whose native view sits inside a CChildDock that is docked at a
 * side of the frame or floats. Bar creates such a window and BarOf goes from it to its bar; the
 * tests then click, drag, resize, hide, destroy or save it. Results are read from the bar, from
 * the logged events and from the MDI client, which loses the width of a bar docked at the left or
 * right and gets it back when the bar is hidden or destroyed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/dock_bar.h"
#include "xin/toolbar.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

class DockBarTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        XinWindowOpsInstall();
    }
    // Style 5 makes the kind XinKindDockBar. dock_sides is -1, all bits set, so a bar may dock at
    // any side unless a test narrows it. Null comes back when creation does not return 1, so
    // callers assert before they use the window.
    XinWindow* Bar(XiRect* rect, uint32_t side, uint32_t id = 300, bool maximized = false) {
        XinWindowDef def{};
        def.rect = rect;
        def.style = 5;
        def.id = id;
        def.dock_side = side;
        def.dock_sides = -1;
        def.visible = 1;
        def.enabled = 1;
        def.start_maximized = maximized ? 1 : 0;
        def.handler = LoggingHandler;
        def.back_color = 0xFFFFFF;
        def.title = "bar";
        XinWindow* w = nullptr;
        return XinWindowCreate(&w, &def) == 1 ? w : nullptr;
    }
    // Neither cast is checked, so w must come from Bar.
    static CChildDock* BarOf(XinWindow* w) {
        return static_cast<CChildDock*>(static_cast<CDockClient*>(w->native)->dock_bar);
    }
};

// An empty rectangle gives no size to use, so the floating bar becomes 300 wide, with and without
// start_maximized.
TEST_F(DockBarTest, AnEmptyFloatingBarTakesThreeHundredAndSidesPlaceTheRest) {
    XiRect empty{0, 0, 0, 0};
    XinWindow* unfitted = Bar(&empty, 0, 300, true);
    ASSERT_NE(unfitted, nullptr);
    EXPECT_EQ(unfitted->kind, XinKindDockBar);
    EXPECT_TRUE(BarOf(unfitted)->IsFloating());
    EXPECT_EQ(BarOf(unfitted)->m_szFloat.cx, 300);
    EXPECT_EQ(BarOf(unfitted)->m_szFloat.cy, 300);
    XiRect empty2{0, 0, 0, 0};
    XinWindow* fitted = Bar(&empty2, 0, 300);
    ASSERT_NE(fitted, nullptr);
    EXPECT_EQ(BarOf(fitted)->m_szFloat.cx, 300);
    // One id asked twice gives two ids.
    EXPECT_NE(BarOf(fitted)->GetDlgCtrlID(), BarOf(unfitted)->GetDlgCtrlID());
    // The second takes the first free id above the one asked.
    EXPECT_EQ(DockBarIdGet(BarOf(unfitted)), 300u);
    EXPECT_EQ(DockBarIdGet(BarOf(fitted)), 301u);

    // The sides are the bits 1, 2, 4 and 8. The value 3 is two bits at once and names no single
    // side; such a bar docks at the left.
    struct Case {
        uint32_t side;
        DWORD align;
    } cases[] = {{1, CBRS_ALIGN_TOP},
                 {2, CBRS_ALIGN_BOTTOM},
                 {4, CBRS_ALIGN_LEFT},
                 {8, CBRS_ALIGN_RIGHT},
                 {3, CBRS_ALIGN_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        XiRect r{0, 0, 80, 120};
        XinWindow* w = Bar(&r, c.side, 400);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(BarOf(w)->IsFloating());
        EXPECT_EQ(BarOf(w)->GetBarStyle() & CBRS_ALIGN_ANY, c.align);
        EXPECT_EQ(BarOf(w)->GetDockingSides(), CBRS_ALIGN_ANY);
        // The client fills the bar's inside and the XI window was told its size.
        RECT inside = BarOf(w)->GetInsideRect(), client;
        // Bars of earlier rounds stay docked, so the view is compared with the inside of its own
        // bar and not with fixed numbers.
        w->native->GetClientRect(&client);
        EXPECT_EQ(client.right, inside.right - inside.left);
        EXPECT_EQ(client.bottom, inside.bottom - inside.top);
    }
}

TEST_F(DockBarTest, SizeModesChangeTheirOwnSizes) {
    XiRect r{10, 10, 110, 210};
    XinWindow* w = Bar(&r, 0);
    ASSERT_NE(w, nullptr);
    CChildDock* bar = BarOf(w);
    const SIZE horz = bar->m_szHorz, vert = bar->m_szVert;
    DockBarSizeSet(bar, SIZE{50, 60}, 0, true);
    EXPECT_EQ(bar->m_szFloat.cx, 50);
    EXPECT_EQ(bar->m_szFloat.cy, 60);
    EXPECT_EQ(bar->m_szHorz.cy, horz.cy);
    EXPECT_EQ(bar->m_szVert.cx, vert.cx);
    bar->DockAt(CBRS_ALIGN_LEFT);
    DockBarSizeSet(bar, SIZE{70, 80}, 0, true);
    EXPECT_EQ(bar->m_szVert.cx, 70);
    EXPECT_EQ(bar->m_szFloat.cx, 50);
    DockBarSizeSet(bar, SIZE{90, 95}, 7, true);
    EXPECT_EQ(bar->m_szHorz.cy, 95);
    EXPECT_EQ(bar->m_szVert.cx, 90);
    EXPECT_EQ(bar->m_szFloat.cx, 90);
    RECT wr;
    // The bar is still docked at the left, so its window takes its width from m_szVert.cx, now 90.
    bar->GetWindowRect(&wr);
    EXPECT_EQ(wr.right - wr.left, 90);
}

TEST_F(DockBarTest, TheCloseBoxHidesTheBarAndTellsTheWindow) {
    XiRect r{0, 0, 100, 150};
    XinWindow* w = Bar(&r, 4);
    ASSERT_NE(w, nullptr);
    CChildDock* bar = BarOf(w);
    // The queue is emptied before the flag and the log are cleared, so what is found later comes
    // from the click.
    PumpUntilIdle();
    frame->full_repaint_pending = false;
    Log().clear();
    RECT box = bar->CloseBoxRect();
    ASSERT_TRUE(test::InjectClick(bar->GetSafeHwnd(), (box.left + box.right) / 2, (box.top + box.bottom) / 2,
                                  MK_LBUTTON, false));
    PumpUntilIdle();
    EXPECT_FALSE(bar->IsWindowVisible());
    bool hidden = false;
    for (const Seen& s : Log())
        hidden =
            hidden || (s.window == w && s.event.type == XinEventVisible && s.event.v.visibility.shown == 0);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(frame->full_repaint_pending);
    // The workspace takes the side back.
    RECT client;
    // The bar was docked at the left; with it hidden the workspace is as wide as the frame's
    // client area again.
    XinMdiClientGet()->GetWindowRect(&client);
    RECT fr;
    frame->GetClientRect(&fr);
    EXPECT_EQ(client.right - client.left, fr.right);
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

// The XI window's native part is a view inside the bar, so these operations have to reach the bar
// around it; otherwise an empty bar would keep its strip of the workspace.
TEST_F(DockBarTest, ShowTitleAndDestroyActOnTheWholeBar) {
    XiRect r{0, 0, 100, 150};
    XinWindow* w = Bar(&r, 8);
    ASSERT_NE(w, nullptr);
    CChildDock* bar = BarOf(w);
    ASSERT_EQ(frame->dock_bars.front(), bar);
    RECT client, fr;
    frame->GetClientRect(&fr);
    XinWindowVisibleSet(w, 0);
    EXPECT_FALSE(bar->IsWindowVisible());
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.right - client.left, fr.right);
    XinWindowVisibleSet(w, 1);
    EXPECT_TRUE(bar->IsWindowVisible());
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.right - client.left, fr.right - bar->m_szVert.cx);

    XinWindowTitleSet(w, "Tools");
    EXPECT_EQ(bar->GetWindowText(), "Tools");
    EXPECT_STREQ(XinWindowTitleGet(w), "Tools");

    // The handle is kept because bar must not be used after the destroy.
    HWND hwnd = bar->GetSafeHwnd();
    XinWindowDestroy(w);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(frame->dock_bars.empty());
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.right - client.left, fr.right);
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

TEST_F(DockBarTest, ACaptionDragFloatsTheBarOrDocksItNearASide) {
    XiRect r{0, 0, 100, 150};
    XinWindow* w = Bar(&r, 4);
    ASSERT_NE(w, nullptr);
    CChildDock* bar = BarOf(w);
    RECT fr;
    frame->GetClientRect(&fr);
    const POINT grab{10, 5}; // on the caption, off the close box
    // A click (and a double click) without a move leaves a docked bar docked.
    ASSERT_TRUE(test::InjectClick(bar->GetSafeHwnd(), grab.x, grab.y, MK_LBUTTON, true));
    PumpUntilIdle();
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_LEFT);
    struct Case {
        const char* name;
        POINT to;
        DWORD align; // 0: floats
    } cases[] = {{"to the middle", POINT{fr.right / 2, fr.bottom / 2}, 0},
                 {"near the top", POINT{fr.right / 2, 5}, CBRS_ALIGN_TOP},
                 {"near the right", POINT{fr.right - 5, fr.bottom / 2}, CBRS_ALIGN_RIGHT},
                 {"near the bottom", POINT{fr.right / 2, fr.bottom - 5}, CBRS_ALIGN_BOTTOM},
                 {"back to the middle", POINT{200, 150}, 0}};
    // The bar carries its placement from one round to the next, so the sequence covers docked to
    // floating, floating to docked and side to side.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->full_repaint_pending = false;
        DragWindow(bar->GetSafeHwnd(), grab, c.to, frame->GetSafeHwnd());
        EXPECT_EQ(bar->IsFloating(), c.align == 0);
        if (c.align) {
            EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, c.align);
        } else {
            // The outline's corner: the pointer less where the bar was grabbed.
            EXPECT_EQ(bar->FloatPoint().x, c.to.x - grab.x);
            // In the last case, let go at 200,150, x is 200 - 10 = 190 and y is 150 - 5 = 145.
            EXPECT_EQ(bar->FloatPoint().y, c.to.y - grab.y);
        }
        EXPECT_TRUE(frame->full_repaint_pending);
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // A bar that may dock only at the left floats when let go at the top.
    bar->EnableDocking(CBRS_ALIGN_LEFT);
    // The same point docked the bar at the top in the loop above, so the narrowed sides alone make
    // the difference.
    DragWindow(bar->GetSafeHwnd(), grab, POINT{fr.right / 2, 5}, frame->GetSafeHwnd());
    EXPECT_TRUE(bar->IsFloating());
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

TEST_F(DockBarTest, SavedBarStateBringsAFloatedBarBackAfterARestart) {
    const std::string dir = testing::TempDir() + "dockstate-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    XinBarStateFolderSet(dir.c_str());
    XiRect r{0, 0, 100, 150};
    XinWindow* kept = Bar(&r, 4, 300);
    XiRect r2{0, 0, 100, 150};
    XinWindow* passing = Bar(&r2, 4, 310);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(passing, nullptr);
    kept->bar_flag = 1;    // kept between runs
    passing->bar_flag = 0; // hidden before the state is saved
    // Neither the size nor the point matches the definition, so finding them again after the load
    // shows that they came from the saved state.
    BarOf(kept)->m_szFloat = SIZE{220, 180};
    BarOf(kept)->FloatAt(POINT{150, 100});
    XinBarStateSave();
    EXPECT_FALSE(BarOf(passing)->IsWindowVisible());

    // The next run makes the same bars again, docked as their definitions say.
    XinWindowDestroy(kept);
    XinWindowDestroy(passing);
    // The old bars must be gone before new ones are made: an id still in use would be moved up, as
    // 300 was to 301 in the first test, and the bars would not be the same again.
    PumpUntilIdle();
    XiRect r3{0, 0, 100, 150}, r4{0, 0, 100, 150};
    kept = Bar(&r3, 4, 300);
    passing = Bar(&r4, 4, 310);
    ASSERT_NE(kept, nullptr);
    // Starting docked shows that the floating seen below is the work of the load.
    ASSERT_FALSE(BarOf(kept)->IsFloating());
    // Both are listed: only the one saved visible is shown.
    XinWindow* listed[] = {kept, passing, nullptr};
    // The list ends with a null entry.
    XinDockingStateLoad(listed);
    CChildDock* bar = BarOf(kept);
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(bar->FloatPoint().x, 150);
    EXPECT_EQ(bar->FloatPoint().y, 100);
    EXPECT_EQ(bar->m_szFloat.cx, 220);
    EXPECT_EQ(bar->m_szFloat.cy, 180);
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_FALSE(BarOf(passing)->IsWindowVisible()) << "it was saved hidden";
    // The folder setting is global, so it is cleared for later tests before the folder is deleted.
    XinBarStateFolderSet(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace xin_test
