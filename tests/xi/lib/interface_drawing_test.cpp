/*
 * Draws into a real window and reads single pixels back to check frames, fills and the scroll
 * offset; a separate test covers the text shown for passwords. The fixture keeps one drawing open
 * from SetUp to TearDown, and the tests paint and read through that same device context. Positions
 * are given as vertical, then horizontal, while the GDI calls take them the other way round.
 */
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/drawing.h"
#include "xi/lib/geometry.h"
#include "xin/drawing.h"

namespace xi_test {
namespace {

using namespace plat;

constexpr XiColor kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// An interface window with an open drawing, cleared to white.
class InterfaceDrawingTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        XiObjDef* def = ItfDef();
        RectDef(def, 5, {0, 0, 200, 300});
        itf = Make(def);
        w = XiItfDataOf(itf)->window;
        // The device context exists only within an open drawing, so opening comes before fetching
        // it and clearing.
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        Clear();
    }
    void TearDown() override {
        // The drawing is closed before the base fixture is torn down, while its window is still
        // there.
        XinWindowDrawClose(w);
        XiLibTest::TearDown();
    }
    void Clear() {
        // A RECT is left, top, right, bottom, so this is 300 wide and 200 high.
        const RECT all{0, 0, 300, 200};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // The pixel as an XiColor (0xRRGGBB).
    XiColor At(int v, int h) const { return XinColorToNative(GetPixel(dc, h, v)); }

    XiObj* itf = nullptr;
    XinWindow* w = nullptr;
    HDC dc = nullptr;
};

TEST_F(InterfaceDrawingTest, RaisedAndSunkenFramesSwapTheirEdges) {
    struct Row {
        const char* name;
        bool sunken;
        XiColor top_left, bottom_right;
    } const rows[] = {{"raised", false, kRed, kBlue}, {"sunken", true, kBlue, kRed}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Clear();
        // Bottom and right are exclusive: the last row painted is 19 and the last column 29, and
        // row 20 must still be white.
        const XiRect r{10, 10, 20, 30};
        XiDraw3DRect(w, &r, row.sunken, 1, kRed, kGreen, kBlue, true);
        EXPECT_EQ(At(10, 10), row.top_left);
        EXPECT_EQ(At(15, 10), row.top_left);
        EXPECT_EQ(At(19, 29), row.bottom_right);
        EXPECT_EQ(At(19, 15), row.bottom_right);
        EXPECT_EQ(At(15, 20), kGreen) << "filled inside";
        EXPECT_EQ(At(20, 30), 0xFFFFFFu) << "nothing outside";
    }
}

TEST_F(InterfaceDrawingTest, DottedFrameSetsEverySecondPixel) {
    // Along both edges the dots fall on every even distance from the corner: 40 and 42 are set, 41
    // is not.
    const XiRect r{40, 40, 50, 60};
    XiDrawDottedRect(w, &r, kRed);
    EXPECT_EQ(At(40, 40), kRed);
    EXPECT_EQ(At(40, 41), 0xFFFFFFu);
    EXPECT_EQ(At(40, 42), kRed);
    EXPECT_EQ(At(42, 40), kRed);
    EXPECT_EQ(At(45, 50), 0xFFFFFFu) << "the inside is left alone";
}

TEST_F(InterfaceDrawingTest, DrawingFollowsTheScrollOffset) {
    XiItfData* d = XiItfDataOf(itf);
    d->scrollable = 1;
    // With an offset of 30 the rectangle at 100 to 110 appears at 70 to 80, so row 75 is green and
    // row 105, where it would be unscrolled, stays white.
    d->offset_v = 30;
    const XiRect r{100, 100, 110, 110};
    XiFillRect(w, &r, kGreen);
    EXPECT_EQ(At(75, 105), kGreen);
    EXPECT_EQ(At(105, 105), 0xFFFFFFu);
    d->scrollable = 0;
    d->offset_v = 0;
}

TEST(TextForDisplayTest, PasswordsShowOneCharacterEach) {
    // Preferences belong to no interface, so they are reset before the test and again after it to
    // keep the password character from reaching other tests.
    XiPrefsReset();
    EXPECT_STREQ(XiTextForDisplay("secret", kXiAttrPassword), "######");
    EXPECT_STREQ(XiTextForDisplay("secret", 0), "secret");
    xi_set_pref(kXiPrefPasswordChar, '*');
    EXPECT_STREQ(XiTextForDisplay("abc", kXiAttrPassword | kXiAttrVisible), "***");
    EXPECT_STREQ(XiTextForDisplay("", kXiAttrPassword), "");
    // Text is cut at 255 characters, so 400 come back as 255.
    const std::string long_text(400, 'x');
    EXPECT_EQ(std::string(XiTextForDisplay(long_text.c_str(), 0)).size(), 255u);
    XiPrefsReset();
}

} // namespace
} // namespace xi_test
