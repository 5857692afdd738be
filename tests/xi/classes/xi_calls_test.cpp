/*
 * Draws through the xi_calls functions into a real window and reads single pixels back to check
 * colours and edges. The fixture opens one drawing in SetUp, keeps its device context for At, and
 * closes it in TearDown, so the drawing calls and the pixel reads share one surface. The caret
 * test uses the same open drawing as a baseline: a nesting count above 1 would mean a caret call
 * had left a drawing open.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/xi_calls.h"
#include "xin/drawing.h"

namespace xi_test {
namespace {

constexpr XiColor kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// An interface window with an open drawing, cleared to white, whose 3-D
// colours are red (light), green (face) and blue (shadow).
class XiCallsDrawingTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        xi_set_pref(kXiPrefHighlight, kRed);
        xi_set_pref(kXiPrefFace, kGreen);
        xi_set_pref(kXiPrefShadow, kBlue);
        XiObjDef* def = ItfDef();
        // XiRect runs top, left, bottom, right, so this is 200 high and 300 wide, the same area
        // the white fill below covers as 300 by 200.
        RectDef(def, 5, {0, 0, 200, 300}); // gives the window its size
        itf = Make(def);
        w = XiItfDataOf(itf)->window;
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        const plat::RECT all{0, 0, 300, 200};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    void TearDown() override {
        XinWindowDrawClose(w);
        XiLibTest::TearDown();
    }
    // Takes row before column, as XiRect does, while GetPixel wants x first. GetPixel also returns
    // red in the low byte, whereas kRed is 0xFF0000, hence the conversion before comparing.
    XiColor At(int v, int h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }

    XiObj* itf = nullptr;
    XinWindow* w = nullptr;
    plat::HDC dc = nullptr;
};

TEST_F(XiCallsDrawingTest, ASunkenDiamondIsDarkAboveAndARaisedOneLight) {
    struct Row {
        const char* name;
        bool sunken;
        XiColor upper, lower;
        int32_t left; // of the square
    } const rows[] = {{"raised", false, kRed, kBlue, 10}, {"sunken", true, kBlue, kRed, 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An 11-pixel square centred on (15, left + 5).
        const XiRect r{10, row.left, 21, row.left + 11};
        xi_draw_3d_diamond(w, &r, row.sunken, 1);
        EXPECT_EQ(At(10, row.left + 5), row.upper) << "the top corner";
        EXPECT_EQ(At(15, row.left), row.upper) << "the left corner";
        EXPECT_EQ(At(20, row.left + 5), row.lower) << "the bottom corner";
        EXPECT_EQ(At(15, row.left + 5), kGreen) << "the one pass is filled";
    }
}

TEST_F(XiCallsDrawingTest, AFrameIsOneRectanglePerPixelOfWidthWithTheCurrentTools) {
    const XiDrawPen pen{1, kXiPenSolid, kRed};
    const XiDrawBrush hollow{kXiBrushHollow, kWhite};
    XinWindowPenSet(w, &pen);
    XinWindowBrushSet(w, &hollow);
    const XiRect r{30, 30, 50, 60};
    xi_draw_rect_frame(w, &r, 2);
    EXPECT_EQ(At(30, 30), kRed);
    EXPECT_EQ(At(31, 31), kRed);
    EXPECT_EQ(At(49, 59), kRed);
    EXPECT_EQ(At(48, 58), kRed);
    EXPECT_EQ(At(32, 32), kWhite) << "two rings only, the inside left alone";

    const XiRect thin{70, 30, 72, 60};
    // Five rings do not fit in two rows: one pixel in from each side, 70..72 has already shrunk to
    // 71..71.
    xi_draw_rect_frame(w, &thin, 5);
    EXPECT_EQ(At(70, 40), kRed);
    xi_draw_rect_frame(w, &r, 0);
}

TEST_F(XiCallsDrawingTest, CaretSuspensionsNestAndOpenNoDrawing) {
    XiItfData* d = XiItfDataOf(itf);
    XiCaretOn(w, 20, 20, 14, nullptr);
    xi_caret_suspend(w);
    xi_caret_suspend(w);
    EXPECT_EQ(d->caret.suspend, 2);
    xi_caret_resume(w);
    EXPECT_EQ(d->caret.suspend, 1) << "still hidden for the outer suspension";
    xi_caret_resume(w);
    xi_caret_resume(w); // one too many changes nothing
    EXPECT_EQ(d->caret.suspend, 0);
    EXPECT_EQ(d->caret.on, 1) << "the caret itself stays on";
    EXPECT_EQ(XinWindowDrawContextGet(w, nullptr)->Nesting(), 1) << "only the fixture's drawing is open";

    // Starts at a value other than 0, so the check below proves that txt_event wrote it even
    // without a text object.
    uint16_t changed = 7;
    XinEvent e = XinEventMake(XinEventCharacter);
    EXPECT_EQ(txt_event(nullptr, &e, false, &changed), 0);
    EXPECT_EQ(changed, 0);
}

} // namespace
} // namespace xi_test
