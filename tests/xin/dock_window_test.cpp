#include <gtest/gtest.h>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/dock_window.h"
#include "xin/geometry.h"
#include "xin/menu.h"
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
    RECT MdiRect() const {
        RECT r;
        XinMdiClientGet()->GetWindowRect(&r);
        return r;
    }
    static RECT ClientOf(XinWindow* w) {
        RECT r;
        w->native->GetClientRect(&r);
        return r;
    }
};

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
        const XinEvent* last_size = nullptr;
        for (const Seen& s : Log())
            if (s.window == w && s.event.type == XinEventResize)
                last_size = &s.event;
        ASSERT_NE(last_size, nullptr);
        EXPECT_EQ(last_size->v.size.width, client.right);
        EXPECT_EQ(last_size->v.size.height, client.bottom);
        // A docked view takes its side from the workspace; a floating one does not.
        RECT mdi = MdiRect();
        const bool full = mdi.right - mdi.left == fr.right && mdi.bottom - mdi.top == fr.bottom;
        EXPECT_EQ(full, c.align == 0);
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
    EXPECT_EQ(MdiRect().right - MdiRect().left, fr.right - left_bar->m_szVert.cx);
}

TEST_F(DockWindowTest, TheDocumentKeepsTheMenuAndGoesWithTheView) {
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    file->enabled = 1;
    XinMenuItem* open = XinMenuItemCreate("&Open", nullptr);
    open->tag = 101;
    open->enabled = 1;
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
    EXPECT_EQ(w->uses_frame_menu, 0u);
    ASSERT_NE(XinWindowMenuItemFind(w, 101), nullptr);
    EXPECT_NE(doc->GetDefaultMenu(), nullptr);
    XinWindowMenuItemEnable(w, 101, 0);
    EXPECT_EQ(XinWindowMenuItemIsEnabled(w, 101), 0);

    // Closing the document while the application runs and may_close is 0 is refused.
    doc->may_close = 0;
    CWnd* dock_frame = w->native->GetParent();
    dock_frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w->native->GetSafeHwnd()));
    // Allowed, the XI window hears of the close and every piece goes.
    doc->may_close = 1;
    Log().clear();
    HWND bar = XinDockFrameBarOf(w)->GetSafeHwnd(), view = w->native->GetSafeHwnd();
    dock_frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(Types(w).empty() ? -1 : static_cast<int>(Types(w).front()), XinEventCloseButton);
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(IsWindow(bar));
}

} // namespace
} // namespace xin_test
