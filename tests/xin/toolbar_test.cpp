#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/platform/os/test_folder.h"
#include "tests/xin/xin_fixture.h"
#include "xin/image_cache.h"
#include "xin/menu.h"
#include "xin/toolbar.h"

namespace xin_test {
namespace {

namespace fs = std::filesystem;
using namespace plat;

// A 16 x 15 24-bit BMP file of one colour.
void WriteBmp(const fs::path& path, uint8_t r, uint8_t g, uint8_t b) {
    const int w = 16, h = 15, row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bytes(54 + static_cast<size_t>(row * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    bytes[26] = 1, bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bytes[54 + static_cast<size_t>(y * row + x * 3)];
            p[0] = b, p[1] = g, p[2] = r;
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class ToolbarTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        WriteBmp(folder / "red.bmp", 255, 0, 0);
        XinBarStateFolderSet(folder.path().c_str());
        XinImageCacheInit();
        images = folder.path().string() + "/";
    }
    void TearDown() override {
        for (XinToolbarDef* def : made)
            XinToolbarDestroy(def);
        XinBarStateFolderSet(nullptr);
        XinTest::TearDown();
    }
    XinToolbarDef* Make(const char* name, int32_t sides, int32_t side, int16_t hidden = 0) {
        XinToolbarDef* def = XinToolbarCreate(name, sides, side, 0, 0, hidden);
        if (def)
            made.push_back(def);
        return def;
    }
    int16_t Add(XinToolbarDef* def, int32_t command, uint32_t kind, uint16_t enabled = 1,
                uint16_t checked = 0, const char* image = "red.bmp") {
        return XinToolbarButtonAdd(def, command, kind, image, nullptr, images.c_str(), "tip", "status", 0,
                                   enabled, checked);
    }
    TestFolder folder{"toolbar-"};
    std::string images;
    std::vector<XinToolbarDef*> made;
};

TEST_F(ToolbarTest, CreationRefusesADuplicateNameKeepsSidesAndFloatsByPosition) {
    XinToolbarDef* first = Make("main", -1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->allowed_sides, 16);
    EXPECT_EQ(first->shown_at_start, 1);
    EXPECT_EQ(Make("main", 1, 1), nullptr);
    EXPECT_EQ(XinToolbarGet("main"), first);
    ASSERT_NE(Make("second", 1, 2), nullptr);
    ASSERT_NE(Make("third", 1, 0), nullptr);
    CXinToolBar* third = MainFrameToolbarGet("third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->position_number, 65002);
    EXPECT_TRUE(third->toolbar->IsFloating());
    RECT r;
    third->toolbar->GetWindowRect(&r);
    POINT at{r.left, r.top};
    ScreenToClient(frame->GetSafeHwnd(), &at);
    EXPECT_EQ(at.x, 150);
    EXPECT_EQ(at.y, 150);
    // The docked bars take their sides; the workspace takes the rest.
    RECT top, bottom, client;
    MainFrameToolbarGet("main")->toolbar->GetWindowRect(&top);
    MainFrameToolbarGet("second")->toolbar->GetWindowRect(&bottom);
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.top, top.bottom);
    EXPECT_EQ(client.bottom, bottom.top);
    // A hidden toolbar is hidden at once and carries no bar flag.
    XinToolbarDef* hidden = Make("hidden", 1, 1, 1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->bar_flag, 0);
    EXPECT_EQ(hidden->window_owned, 1);
    EXPECT_FALSE(MainFrameToolbarGet("hidden")->toolbar->IsWindowVisible());
}

TEST_F(ToolbarTest, ButtonsTakeTheirStylesAndRadioRunsCheckOne) {
    XinToolbarDef* def = Make("bar", 1, 1);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(Add(def, 10, 4, 1, 0, "missing.bmp"), 0);
    EXPECT_EQ(def->button_count, 0);
    EXPECT_EQ(Add(def, 11, 7), 0); // an unknown kind
    ASSERT_EQ(Add(def, 20, 5), 1);
    ASSERT_EQ(Add(def, 21, 5), 1);
    ASSERT_EQ(Add(def, 22, 5), 1);
    ASSERT_EQ(Add(def, 30, 4), 1);
    ASSERT_EQ(Add(def, 40, 5, 1, 1), 1);
    ASSERT_EQ(Add(def, 0, 12), 1);
    ASSERT_EQ(Add(def, 50, 6, 0), 1);
    EXPECT_EQ(def->button_count, 7);
    SECCustomToolBar* window = MainFrameToolbarGet("bar")->toolbar;
    EXPECT_EQ(window->GetButtonStyle(6), TBBS_DISABLED | TBBS_CHECKBOX);
    EXPECT_EQ(window->GetButtonStyle(5), TBBS_SEPARATOR);
    EXPECT_EQ(XinToolbarCommandExists(22), 1);
    EXPECT_EQ(XinToolbarCommandExists(99), 0);

    XinToolbarButtonCheck(20, 1);
    XinToolbarButtonCheck(22, 1);
    uint16_t want[] = {0, 0, 1, 0, 1, 0, 0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(def->buttons[i].state[2], want[i]);
    }
    EXPECT_NE(window->GetButtonStyle(2) & TBBS_CHECKED, 0u);
    EXPECT_EQ(window->GetButtonStyle(0) & TBBS_CHECKED, 0u);
    XinToolbarButtonEnable(30, 0);
    EXPECT_EQ(def->buttons[3].state[1], 0);
    EXPECT_NE(window->GetButtonStyle(3) & TBBS_DISABLED, 0u);
}

TEST_F(ToolbarTest, AClickSendsTheCommandAndCustomisingPosts64999) {
    XinToolbarDef* def = Make("bar", 1, 1);
    ASSERT_EQ(Add(def, 120, 4), 1);
    ASSERT_EQ(XinToolbarApply("bar"), 1);
    SECCustomToolBar* window = MainFrameToolbarGet("bar")->toolbar;
    PumpUntilIdle();
    RECT b = window->GetItemRect(0);
    HDC dc = GetDC(window->GetSafeHwnd());
    EXPECT_EQ(GetPixel(dc, b.left + 6, b.top + 6), RGB(255, 0, 0));
    ReleaseDC(window->GetSafeHwnd(), dc);
    Log().clear();
    ASSERT_TRUE(test::InjectClick(window->GetSafeHwnd(), b.left + 4, b.top + 4, MK_LBUTTON, false));
    PumpUntilIdle();
    XinToolbarCustomize();
    MSG msg;
    bool custom = false;
    while (PeekMessage(&msg, frame->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
        custom = custom || msg.wParam == 64999;
    EXPECT_TRUE(custom);
    bool command = false;
    for (const Seen& s : Log())
        command = command || s.event.type == XinEventMenuCommand;
    EXPECT_TRUE(command);
}

TEST_F(ToolbarTest, EachWindowShowsItsOwnStatesAndHidesForOthers) {
    XinToolbarDef* def = Make("edit", 1, 1, 1);
    ASSERT_EQ(Add(def, 70, 6), 1);
    CChildFrame* second = NewDocument();
    CChildFrame* plain = NewDocument();
    doc->GetCore()->XinWCoreToolbarsSet("edit\nnone");
    second->GetCore()->XinWCoreToolbarsSet("edit");
    ASSERT_EQ(doc->GetCore()->toolbars.size(), 1u);
    SECCustomToolBar* window = MainFrameToolbarGet("edit")->toolbar;

    MainFrameToolbarOwnerSet(doc->GetCore());
    XinToolbarButtonCheck(70, 1);
    MainFrameToolbarOwnerSet(second->GetCore());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(def->buttons[0].state[2], 0);
    MainFrameToolbarOwnerSet(plain->GetCore());
    EXPECT_FALSE(window->IsWindowVisible());
    MainFrameToolbarOwnerSet(doc->GetCore());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(def->buttons[0].state[2], 1);
}

TEST_F(ToolbarTest, SavedBarStateBringsAFloatedToolbarBack) {
    XinToolbarDef* def = Make("float", 1, 1);
    ASSERT_NE(def, nullptr);
    def->bar_flag = 1;
    SECCustomToolBar* window = MainFrameToolbarGet("float")->toolbar;
    window->FloatAt(POINT{200, 120});
    XinBarStateSave();
    window->SetBarStyle(CBRS_ALIGN_TOP);
    window->FloatAt(POINT{0, 0});
    window->SetBarStyle(CBRS_ALIGN_TOP);
    XinToolbarStateLoad();
    EXPECT_TRUE(window->IsFloating());
    EXPECT_EQ(window->FloatPoint().x, 200);
    EXPECT_EQ(window->FloatPoint().y, 120);
    EXPECT_TRUE(fs::exists(folder / "VUROZA.ini"));
}

TEST_F(ToolbarTest, StatusBarShowsTheLineAndASecondPaneOfTheTextsWidth) {
    CStatusBar* bar = MainFrameStatusBarCreate();
    ASSERT_NE(bar, nullptr);
    XinStatusBarTextSet("Ready now");
    EXPECT_EQ(bar->GetPaneText(0), "Ready now");
    frame->status_bar_wait_mode = true;
    MainFrameStatusPaneSet("Wait");
    EXPECT_GT(bar->GetPaneWidth(1), 0);
    EXPECT_EQ(bar->GetPaneText(1), "Wait");
    MainFrameStatusPaneSet("");
    EXPECT_TRUE(IsRectEmpty(&static_cast<const RECT&>(bar->GetItemRect(1))));
    RECT sb, client;
    bar->GetWindowRect(&sb);
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.bottom, sb.top);
    XinStatusBarShow(0);
    EXPECT_FALSE(bar->IsWindowVisible());
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

TEST_F(ToolbarTest, EnablingAMenuItemEnablesItsToolbarButton) {
    XinToolbarDef* def = Make("menu", 1, 1);
    ASSERT_EQ(Add(def, 501, 4), 1);
    XinWindowMenuItemEnable(DocRecord(), 501, 0);
    EXPECT_EQ(def->buttons[0].state[1], 0);
    EXPECT_NE(MainFrameToolbarGet("menu")->toolbar->GetButtonStyle(0) & TBBS_DISABLED, 0u);
    XinWindowMenuItemEnable(DocRecord(), 501, 1);
    EXPECT_EQ(def->buttons[0].state[1], 1);
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

TEST_F(ToolbarTest, TheNameShowCallShowsAKnownToolbarAndAnswersFalseForOthers) {
    XinToolbarDef* def = Make("tools", 1, 1, 1);
    ASSERT_NE(def, nullptr);
    CXinToolBar* bar = MainFrameToolbarGet("tools");
    ASSERT_FALSE(bar->toolbar->IsWindowVisible());
    EXPECT_FALSE(XinToolBarShow("none"));
    EXPECT_TRUE(XinToolBarShow("tools"));
    EXPECT_TRUE(bar->toolbar->IsWindowVisible());
}

TEST_F(ToolbarTest, AToolbarDraggedByItsEdgeFloatsAndDocksAgainNearASide) {
    XinToolbarDef* def = Make("main", -1, 1);
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(Add(def, 401, 4), 1);
    ASSERT_EQ(Add(def, 402, 4), 1);
    SECCustomToolBar* bar = MainFrameToolbarGet("main")->toolbar;
    RECT fr, client;
    frame->GetClientRect(&fr);
    DragWindow(bar->GetSafeHwnd(), POINT{1, 3}, POINT{200, 150}, frame->GetSafeHwnd());
    ASSERT_TRUE(bar->IsFloating());
    EXPECT_EQ(bar->FloatPoint().x, 199);
    EXPECT_EQ(bar->FloatPoint().y, 147);
    XinMdiClientGet()->GetWindowRect(&client);
    EXPECT_EQ(client.bottom - client.top, fr.bottom) << "a floating toolbar takes no side";
    // A press on a button is a click, not a drag.
    RECT button = bar->GetItemRect(0);
    DragWindow(bar->GetSafeHwnd(), POINT{button.left + 3, button.top + 3}, POINT{20, 20},
               frame->GetSafeHwnd());
    EXPECT_TRUE(bar->IsFloating());
    EXPECT_EQ(bar->FloatPoint().x, 199);
    DragWindow(bar->GetSafeHwnd(), POINT{1, 3}, POINT{fr.right / 2, fr.bottom - 4}, frame->GetSafeHwnd());
    EXPECT_FALSE(bar->IsFloating());
    EXPECT_EQ(bar->GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_BOTTOM);
}

} // namespace
} // namespace xin_test
