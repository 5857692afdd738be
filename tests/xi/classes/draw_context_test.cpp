#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/window.h"
#include "xi/lib/geometry.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"
#include "xin/event_core.h"
#include "xin/fonts.h"
#include "xin/geometry.h"
#include "xin/services/scroll_clipboard.h"

namespace xi_test {
namespace {

constexpr XiColor kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// An interface window with an open drawing, cleared to white, and a window
// object over it.
class DrawContextTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        XiObjDef* def = ItfDef();
        RectDef(def, 5, {0, 0, 200, 300}); // sizes the window to hold it
        itf = Make(def);
        ASSERT_NE(itf, nullptr);
        w = XiItfDataOf(itf)->window;
        window = XiMake<XiWindowImp>(w);
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        dc = XinWindowDrawContextGet(w, nullptr)->DC();
        Clear();
    }
    void TearDown() override {
        XinWindowDrawClose(w);
        ResourceTest::TearDown();
    }
    void Clear() {
        const plat::RECT all{0, 0, 400, 300};
        plat::FillRect(dc, &all, static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
    }
    void ScrollTo(int32_t h, int32_t v) {
        XiItfDataOf(itf)->offset_h = h;
        XiItfDataOf(itf)->offset_v = v;
    }
    XiColor At(int v, int h) const { return XinColorToNative(plat::GetPixel(dc, h, v)); }
    // The pixels of the window's top-left 120 x 80, row by row.
    std::vector<XiColor> Snapshot() const {
        std::vector<XiColor> pixels;
        for (int v = 0; v < 80; ++v)
            for (int h = 0; h < 120; ++h)
                pixels.push_back(At(v, h));
        return pixels;
    }
    XiFontHandle Font() {
        XiFontHandle font;
        XiFontGet(font, 3, 12, false, false, false);
        return font;
    }
    static XiPoint Pt(int32_t v, int32_t h) { return XiPoint{v, h}; }

    XiObj* itf = nullptr;
    XinWindow* w = nullptr;
    XiHandle<XiWindowImp> window;
    plat::HDC dc = nullptr;
};

TEST_F(DrawContextTest, InterfaceCoordinatesLessTheOriginOfItsConstruction) {
    XiFontHandle font = Font();
    XinWindowTextDraw(w, font->GetXinFont(), 10, 10, "Wx", -1);
    const std::vector<XiColor> expected = Snapshot();
    ASSERT_NE(expected, std::vector<XiColor>(expected.size(), kWhite)) << "the text shows";
    Clear();

    XiDrawContext before(window);
    ScrollTo(100, 40);
    XiDrawContext after(window);
    EXPECT_EQ(after.GetOriginX(), 100);
    EXPECT_EQ(after.GetOriginY(), 40);
    after.DrawText(font, Pt(50, 110), "Wx", -1);
    EXPECT_EQ(Snapshot(), expected);

    Clear();
    before.DrawText(font, Pt(10, 10), "Wx", -1); // built before the scroll: origin 0
    EXPECT_EQ(Snapshot(), expected);

    XiRect client;
    XinWindowClientRectGet(w, &client);
    EXPECT_EQ(after.GetClipRect(),
              (XiRect{client.top + 40, client.left + 100, client.bottom + 40, client.right + 100}));
    ScrollTo(0, 0);
}

TEST_F(DrawContextTest, ShapesTakeEveryPointToTheWindow) {
    const XiRect r{10, 10, 50, 70};
    const XiPoint a{10, 40}, b{30, 70};
    const XiPoint corners[] = {{10, 10}, {60, 30}, {20, 90}};
    const XiPoint shift{40, 100}; // the scroll origin, v then h
    auto moved = [&](const XiPoint& p) { return p.Add(shift); };
    struct Case {
        const char* name;
        std::function<void()> direct;
        std::function<void(XiDrawContext&)> scrolled;
    } const cases[] = {
        {"ellipse", [&] { XinWindowOvalDraw(w, &r); },
         [&](XiDrawContext& c) { c.DrawEllipse(r.AddPoint(shift)); }},
        {"arc", [&] { XinWindowArcDraw(w, &r, &a, &b); },
         [&](XiDrawContext& c) { c.DrawArc(r.AddPoint(shift), moved(a), moved(b)); }},
        {"pie", [&] { XinWindowPieDraw(w, &r, &a, &b); },
         [&](XiDrawContext& c) { c.DrawPie(r.AddPoint(shift), moved(a), moved(b)); }},
        {"polygon", [&] { XinWindowPolygonDraw(w, corners, 3); },
         [&](XiDrawContext& c) {
             c.DrawPolygon({moved(corners[0]), moved(corners[1]), moved(corners[2])});
         }},
    };
    const XiDrawPen pen = XiDrawPen{}.Set(kRed, kXiPenSolid, 1);
    const XiDrawBrush brush = XiDrawBrush{}.Set(kBlue, kXiBrushSolid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        XinWindowPenSet(w, &pen);
        XinWindowBrushSet(w, &brush);
        c.direct();
        const std::vector<XiColor> expected = Snapshot();
        ASSERT_NE(expected, std::vector<XiColor>(expected.size(), kWhite));
        Clear();
        ScrollTo(100, 40);
        XiDrawContext context(window);
        c.scrolled(context);
        ScrollTo(0, 0);
        EXPECT_EQ(Snapshot(), expected);
    }
}

TEST_F(DrawContextTest, ClipRectangleAndItsRemoval) {
    XiDrawContext context(window);
    context.SetClipRect(XiRect{0, 0, 1, 1});
    context.FillWindow(kRed);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(5, 5), kWhite) << "clipped away";
    EXPECT_EQ(context.GetClipRect(), (XiRect{0, 0, 1, 1}));

    context.SetClipRect(XiRect{});
    context.FillWindow(kBlue);
    EXPECT_EQ(At(5, 5), kBlue);
    EXPECT_EQ(At(150, 250), kBlue);
}

// A hold begins the window's drawing for the calls made while it lives and
// ends it after; it leaves a drawing someone else opened, before it or while
// it lived, as it finds it.
TEST_F(DrawContextTest, AHoldSharesOneDrawingAndEndsOnlyItsOwn) {
    XinWindowDrawClose(w);
    XIDC* xidc = XinWindowDrawContextGet(w, nullptr);
    ASSERT_NE(xidc, nullptr);
    ASSERT_FALSE(xidc->IsDrawing());
    XiDrawContext context(window);
    {
        const XiDrawHold hold(context);
        ASSERT_TRUE(xidc->IsDrawing());
        const plat::HDC begun = xidc->DC();
        context.SetClipRect(XiRect{0, 0, 2, 2});
        context.FillWindow(kRed);
        EXPECT_EQ(xidc->DC(), begun) << "the calls share the hold's drawing";
        EXPECT_EQ(xidc->Nesting(), 1);
        context.SetClipRect(XiRect{});
    }
    EXPECT_FALSE(xidc->IsDrawing());

    ASSERT_EQ(XinWindowDrawOpen(w), 1);
    dc = xidc->DC();
    EXPECT_EQ(At(1, 1), kRed);
    EXPECT_EQ(At(5, 5), kWhite) << "drawn through the hold's clip";
    { const XiDrawHold inside(context); }
    EXPECT_TRUE(xidc->IsDrawing()) << "an open drawing stays open";
    EXPECT_EQ(xidc->DC(), dc);

    XinWindowDrawClose(w);
    {
        const XiDrawHold hold(context);
        ASSERT_EQ(XinWindowDrawOpen(w), 1); // ends the hold's drawing, as a paint does
    }
    EXPECT_TRUE(xidc->IsDrawing()) << "the drawing opened meanwhile is not the hold's";
    dc = xidc->DC();
}

TEST_F(DrawContextTest, PlainFramesOnePerPixelOfThePenWidth) {
    XiDrawContext context(window);
    context.SetPen(XiDrawPen().Set(kRed, kXiPenSolid, 3));
    context.SetBrush(XiDrawBrush().Set(kWhite, kXiBrushHollow));
    context.Draw3DRect(XiRect{10, 10, 30, 40}, XiDrawContext::kXiFramePlain, 0u);
    for (int v : {10, 11, 12})
        EXPECT_EQ(At(v, 25), kRed) << "frame row " << v;
    EXPECT_EQ(At(13, 25), kWhite);
    EXPECT_EQ(At(20, 25), kWhite) << "the inside is left";
    for (int h : {37, 38, 39})
        EXPECT_EQ(At(20, h), kRed) << "frame column " << h;
    EXPECT_EQ(At(20, 40), kWhite);
    EXPECT_EQ(context.GetDrawTools().pen.width, 3) << "the pen is given back";

    Clear();
    context.Draw3DRect(XiRect{10, 10, 10, 40}, XiDrawContext::kXiFramePlain, 0u);
    context.Draw3DRect(XiRect{10, 40, 30, 40}, XiDrawContext::kXiFramePlain, 0u);
    EXPECT_EQ(Snapshot(), std::vector<XiColor>(120 * 80, kWhite)) << "an empty rectangle draws nothing";
}

TEST_F(DrawContextTest, SunkenAndRaisedFramesTakeTheToolsAsColours) {
    struct Case {
        int32_t mode;
        XiColor topLeft, bottomRight;
    } const cases[] = {{XiDrawContext::kXiFrameSunken, kBlue, kRed},
                       {XiDrawContext::kXiFrameRaised, kRed, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Clear();
        XiDrawContext context(window);
        context.SetPen(XiDrawPen().Set(kBlue, kXiPenSolid, 1));        // shadow
        context.SetBrush(XiDrawBrush().Set(0x00FF00u, kXiBrushSolid)); // face
        context.Draw3DRect(XiRect{10, 10, 30, 40}, c.mode, kRed);      // light
        EXPECT_EQ(At(10, 20), c.topLeft);
        EXPECT_EQ(At(20, 10), c.topLeft);
        EXPECT_EQ(At(29, 20), c.bottomRight);
        EXPECT_EQ(At(20, 39), c.bottomRight);
        EXPECT_EQ(At(20, 20), 0x00FF00u);
    }
}

TEST_F(DrawContextTest, LineToContinuesFromTheEndOfALine) {
    XiDrawContext context(window);
    context.SetPen(XiDrawPen().Set(kRed, kXiPenSolid, 1));
    context.DrawLine(Pt(10, 10), Pt(10, 50), 0);
    context.LineTo(Pt(40, 50));
    EXPECT_EQ(At(10, 30), kRed);
    EXPECT_EQ(At(25, 50), kRed) << "the second segment starts where the first ended";
    EXPECT_EQ(At(25, 10), kWhite);
}

TEST_F(DrawContextTest, TextAlignmentsGoToTheNativeCodes) {
    XiFontHandle font = Font();
    const XiRect r{5, 5, 60, 110};
    const char* text = "Some words that wrap in the box";
    struct Case {
        int32_t alignment, native;
    } const cases[] = {{0, 3}, {1, 5}, {2, 4}, {3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        Clear();
        XinWindowTextRectDraw(w, font->GetXinFont(), &r, c.native, 1, text, -1);
        const std::vector<XiColor> expected = Snapshot();
        Clear();
        XiDrawContext(window).DrawTextInRect(font, r, c.alignment, 1, text, -1);
        EXPECT_EQ(Snapshot(), expected);
    }
}

TEST_F(DrawContextTest, RotatedTextAtAngleZeroIsPlainText) {
    XiFontHandle font = Font();
    XiDrawContext context(window);
    context.DrawText(font, Pt(30, 10), "Turn", -1);
    const std::vector<XiColor> plain = Snapshot();
    Clear();
    context.DrawTextRotated(font, Pt(30, 10), 0, "Turn", -1);
    EXPECT_EQ(Snapshot(), plain);
    Clear();
    context.DrawTextRotated(font, Pt(30, 10), 90, "Turn", -1);
    EXPECT_NE(Snapshot(), plain);
}

TEST_F(DrawContextTest, MeasuringNeedsAFontMappedToAWindow) {
    XiFontHandle font;
    XiFontGet(font, 2, 17, true, false, false); // a font no test has mapped
    XiDrawContext context(window);
    const char* text = "A text long enough to need several lines in a narrow box";
    XiRect rect{0, 0, 10, 150};
    EXPECT_FALSE(context.MeasureTextInRect(font, rect, 3, 0, text, -1));
    EXPECT_EQ(rect, (XiRect{0, 0, 10, 150})) << "left as it was";
    EXPECT_EQ(Errors(), std::vector<int32_t>{20097});

    ASSERT_TRUE(context.SetFont(font));
    EXPECT_TRUE(context.MeasureTextInRect(font, rect, 3, 0, text, -1));
    EXPECT_GT(rect.bottom, 30) << "grown to fit the wrapped lines";
    EXPECT_LE(rect.right, 150);
}

TEST_F(DrawContextTest, NeedsPaintTestsTheRectangleInWindowCoordinatesEdgesIncluded) {
    ScrollTo(100, 40);
    XiDrawContext context(window);
    auto* owner = dynamic_cast<XinWCoreOwner*>(w->native);
    ASSERT_NE(owner, nullptr);
    plat::RECT& paint = owner->GetCore()->paint_rect;
    struct Case {
        const char* name;
        XiRect rect; // interface coordinates
        bool needs;
    } const cases[] = {
        {"inside", {60, 120, 70, 130}, true},
        {"touching the corner", {90, 150, 100, 160}, true},
        {"outside after the origin", {0, 0, 5, 5}, false},
        {"beyond", {91, 151, 100, 160}, false},
    };
    paint = plat::RECT{10, 10, 50, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(context.NeedsPaint(c.rect), c.needs);
    }
    paint = plat::RECT{0, 0, 0, 0};
    for (const Case& c : cases)
        EXPECT_TRUE(context.NeedsPaint(c.rect)) << c.name << ": no paint in progress";
    ScrollTo(0, 0);
}

TEST_F(DrawContextTest, WithoutAWindowNothingIsDrawnAndNothingBreaks) {
    XiFontHandle font = Font();
    XiHandle<XiBitmapImp> bitmap = XiMake<XiBitmapImp>(XiString("tile.bmp"), Dir(), 0);
    bitmap->Load();
    for (XiDrawContext context : {XiDrawContext(), XiDrawContext(XiMake<XiWindowImp>(nullptr))}) {
        EXPECT_EQ(context.GetXinWindow(), nullptr);
        context.SetPen(XiDrawPen().Set(kRed, kXiPenSolid, 2));
        context.SetClipRect(XiRect{0, 0, 5, 5});
        EXPECT_TRUE(context.GetClipRect().IsNull());
        EXPECT_FALSE(context.SetFont(font));
        context.DrawLine(Pt(0, 0), Pt(10, 10), 0);
        context.DrawLine(Pt(0, 0), Pt(10, 10), 1);
        context.Draw3DRect(XiRect{0, 0, 10, 10}, XiDrawContext::kXiFrameRaised, kRed);
        context.Draw3DDiamond(XiRect{0, 0, 9, 9}, true);
        context.DrawPolygon({Pt(0, 0), Pt(5, 5), Pt(0, 5)});
        context.DrawBitmap(*bitmap, XiRect{0, 0, 20, 20});
        context.FillWindow(kRed);
        context.DrawText(font, Pt(10, 10), "x", -1);
        context.DrawTextInRect(font, XiRect{0, 0, 20, 20}, 3, 0, "x", -1);
        context.ScrollRect(XiRect{0, 0, 20, 20}, 1, 1);
        context.Update();
    }
    EXPECT_EQ(Snapshot(), std::vector<XiColor>(120 * 80, kWhite));
}

// Bitmaps drawn through a context ---------------------------------------

using BitmapDrawTest = DrawContextTest;

TEST_F(BitmapDrawTest, PlacementAndMarginsOfTheDrawnPicture) {
    const XiRect r{0, 0, 40, 40};
    struct Case {
        const char* name;
        int32_t placement;
        bool map3D;
        XiColor margin;
    } const cases[] = {
        {"placement 7 draws as 0", 7, false, 0x000000u},
        {"map-3-D without background fills with the button face", 0, true, XinColorSystemGet(2)},
        {"stretched covers the rectangle", XiBitmapImp::kXiPlaceStretch, false, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        XiHandle<XiBitmapImp> bitmap = XiMake<XiBitmapImp>(XiString("tile.bmp"), Dir(), c.placement);
        bitmap->SetMap3DColors(c.map3D);
        XiDrawContext(window).DrawBitmap(*bitmap, r);
        EXPECT_EQ(At(30, 30), kWhite) << "nothing drawn before Load";
        bitmap->Load();
        ASSERT_NE(bitmap->GetImage(), nullptr);
        EXPECT_EQ(bitmap->GetPlacement(), c.placement);
        XiDrawContext(window).DrawBitmap(*bitmap, r);
        EXPECT_EQ(At(2, 2), kRed) << "the picture's left half";
        EXPECT_EQ(At(30, 30), c.margin);
    }
}

TEST_F(BitmapDrawTest, OptionsSetAfterLoadShowAtTheNextPaint) {
    XiHandle<XiBitmapImp> bitmap = XiMake<XiBitmapImp>(XiString("tile.bmp"), Dir(), 0);
    bitmap->SetBackgroundColor(kBlue);
    bitmap->Load();
    XiDrawContext(window).DrawBitmap(*bitmap, XiRect{0, 0, 40, 40});
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(30, 30), kBlue);

    Clear();
    bitmap->SetTransparentColor(kRed);
    bitmap->SetBackgroundColor(0x00FF00u);
    XiDrawContext(window).DrawBitmap(*bitmap, XiRect{0, 0, 40, 40});
    EXPECT_NE(At(2, 2), kRed) << "the transparent colour is not drawn";
    EXPECT_EQ(At(2, 12), kWhite) << "the picture's right half";
    EXPECT_EQ(At(30, 30), 0x00FF00u);
    EXPECT_EQ(bitmap->GetBackgroundColor(), 0x00FF00u);
}

} // namespace
} // namespace xi_test
