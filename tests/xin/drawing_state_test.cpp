/*
 * Draws through an XIDC into a small memory bitmap and reads single pixels back, which shows how
 * pens, brushes, clip and nesting carry over from one begin to the next. The fixture owns the
 * device context and its white ground; each drawing test declares its own XIDC and lends it that
 * context with BeginWithDC, ending it with End. The count behind AnyDrawing is shared by the XIDC
 * objects, so a test has to leave none drawing. The last test needs no context and builds
 * accelerator tables from a list.
 */
#include "platform/gdi/gdi.h"
#include "tests/xin/xin_fixture.h"
#include "xin/drawing_state.h"
#include "xin/menu_accelerator.h"
#include "xin/small.h"

namespace xin_test {
namespace {

using namespace plat;

class DrawingStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(40, 40, 1, 32, nullptr);
        // The previously selected bitmap is kept because TearDown must select it again: GDI does
        // not delete a bitmap that is still selected into a context.
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 40, 40};
        // A bitmap created without bits has undefined contents. White differs from the red, green,
        // blue and black expected below, so a pixel that was never drawn cannot pass.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A horizontal line at y through the state's current pen.
    void Line(XIDC& xidc, int y) {
        MoveToEx(xidc.DC(), 2, y, nullptr);
        // LineTo leaves out its end point, so the line covers x 2 to 29; the tests read x 10, well
        // inside.
        LineTo(xidc.DC(), 30, y);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(DrawingStateTest, ToolsSetWhileIdleAreSelectedByTheNextBegin) {
    XIDC xidc;
    // There is no context yet, so the pen can only be remembered here. Its colour is written
    // 0xRRGGBB, unlike COLORREF with red in the low byte: 0xFF0000 reads back as RGB(255, 0, 0).
    xidc.PenSet(XiDrawPen{1, 1, 0xFF0000}, true);
    xidc.BeginWithDC(dc);
    Line(xidc, 5);
    EXPECT_EQ(GetPixel(dc, 10, 5), RGB(255, 0, 0));
    // Set between begin and end, a pen takes effect at once, without a new begin. This colour
    // value draws black.
    xidc.PenSet(XiDrawPen{1, 1, 0x80000000u}, true);
    Line(xidc, 8);
    EXPECT_EQ(GetPixel(dc, 10, 8), RGB(0, 0, 0));
    xidc.PenSet(XiDrawPen{1, 3, 0x00FF00}, true); // pattern 3 draws solid
    Line(xidc, 11);
    EXPECT_EQ(GetPixel(dc, 10, 11), RGB(0, 255, 0));
    xidc.End(false);
}

TEST_F(DrawingStateTest, HollowPenIsTwoWideAndNestedBeginsKeepTheContext) {
    XIDC xidc;
    xidc.PenSet(XiDrawPen{1, 0, 0}, true);
    // None of the values passed in is 2, so PenSet itself changes the width it stores.
    EXPECT_EQ(xidc.Pen().width, 2);
    xidc.BeginWithDC(dc);
    xidc.BeginWithDC(dc);
    xidc.End(false);
    EXPECT_TRUE(xidc.IsDrawing());
    EXPECT_EQ(xidc.DC(), dc);
    xidc.End(false);
    EXPECT_FALSE(xidc.IsDrawing());
    // XinWindowDrawBegin refuses a state already in use.
    xidc.BeginWithDC(dc);
    CWnd any;
    // A real window handle is borrowed so that the begin below has nothing to refuse but the state
    // in use.
    any.m_hWnd = GetDesktopWindow();
    EXPECT_EQ(XinWindowDrawBegin(&any, &xidc), 0);
    // The refused begin must not count as a level, or the end after it would leave the state
    // drawing.
    EXPECT_EQ(xidc.Nesting(), 1);
    xidc.End(true);
    // The handle is not this object's own, so it is taken out before the destructor of the CWnd
    // runs.
    any.m_hWnd = nullptr;
}

TEST_F(DrawingStateTest, AnyDrawingHoldsWhileSomeStateDraws) {
    ASSERT_FALSE(XIDC::AnyDrawing());
    {
        XIDC first, second;
        first.BeginWithDC(dc);
        first.BeginWithDC(dc); // nested: still one drawing
        second.BeginWithDC(dc);
        EXPECT_TRUE(XIDC::AnyDrawing());
        // With true, one End closes both levels of first: once second has ended as well, nothing
        // draws any more, although first was begun twice and ended once.
        first.End(true);
        EXPECT_TRUE(XIDC::AnyDrawing()) << "the second still draws";
        second.End(false);
        EXPECT_FALSE(XIDC::AnyDrawing());
        second.End(false); // an end too many changes nothing
        EXPECT_FALSE(XIDC::AnyDrawing());
        // The destructor has to take this open drawing out of the shared count, which the check
        // after the block reads.
        first.BeginWithDC(dc); // destroyed while drawing
    }
    EXPECT_FALSE(XIDC::AnyDrawing());
}

TEST_F(DrawingStateTest, ClipComesBackInRectOrderAndSurvivesToTheNextBegin) {
    XIDC xidc;
    // XiRect holds top, left, bottom, right, while RECT starts with left: {10, 20, 30, 40} comes
    // back as left 20, top 10, right 40, bottom 30.
    XiRect clip{10, 20, 30, 40};
    EXPECT_EQ(xidc.ClipSet(&clip), 0); // idle: nothing
    xidc.BeginWithDC(dc);
    EXPECT_EQ(xidc.ClipSet(&clip), 1);
    RECT got;
    xidc.ClipGet(&got);
    EXPECT_EQ(got.left, 20);
    EXPECT_EQ(got.top, 10);
    EXPECT_EQ(got.right, 40);
    EXPECT_EQ(got.bottom, 30);
    xidc.End(false);
    xidc.BeginWithDC(dc);
    RECT box;
    // The box is read from the context itself. Without the remembered clip it would be the whole
    // bitmap, with left 0 and bottom 40.
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.bottom, 30);
    xidc.RasterModeSet(3);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    xidc.End(false);
}

// Each begin selects the current tools again, however often a drawing is
// begun and ended with them unchanged; a pattern brush gives way to the
// plain brush at the next begin.
TEST_F(DrawingStateTest, EveryBeginSelectsTheCurrentToolsAgain) {
    HDC pattern_dc = CreateCompatibleDC(nullptr);
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ pattern_old = SelectObject(pattern_dc, pattern);
    RECT cell{0, 0, 8, 8};
    FillRect(pattern_dc, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The bitmap is released from its context before it is used as a brush pattern.
    SelectObject(pattern_dc, pattern_old);
    DeleteDC(pattern_dc);

    XIDC xidc;
    xidc.PenSet(XiDrawPen{1, 1, 0x0000FF}, true);
    xidc.BrushSet(XiDrawBrush{1, 0xFF0000}, true);
    const struct Case {
        const char* name;
        bool patterned;
        int y;
        COLORREF line, fill;
    } cases[] = {
        {"first begin", false, 4, RGB(0, 0, 255), RGB(255, 0, 0)},
        {"again", false, 14, RGB(0, 0, 255), RGB(255, 0, 0)},
        {"pattern brush in the drawing", true, 24, RGB(0, 0, 255), RGB(0, 0, 0)},
        {"after the pattern", false, 34, RGB(0, 0, 255), RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xidc.BeginWithDC(dc);
        if (c.patterned)
            xidc.PatternBrushSet(pattern, true);
        // The bottom edge is excluded, so the figure covers rows y - 3 to y + 3: for y 14, rows 11
        // to 17. Its first row shows the pen and row y the brush.
        Rectangle(xidc.DC(), 2, c.y - 3, 30, c.y + 4);
        EXPECT_EQ(GetPixel(dc, 10, c.y - 3), c.line);
        EXPECT_EQ(GetPixel(dc, 10, c.y), c.fill);
        xidc.End(false);
        EXPECT_FALSE(xidc.IsDrawing());
    }
    DeleteObject(pattern);
}

TEST(MenuAcceleratorTest, OnlyActiveEntriesMakeATableInListOrder) {
    CXinMenuAcceleratorListImp list;
    list.Add(XiHandle<CXinMenuAcceleratorImp>(new CXinMenuAcceleratorImp(100, 0, 'A', 0x09)));
    list.Add(XiHandle<CXinMenuAcceleratorImp>(new CXinMenuAcceleratorImp(101, 0, 'B', 0x09)));
    // With no active entry the result is null, not an empty table.
    EXPECT_EQ(list.TableCreate(), nullptr);
    XinAcceleratorEnable(&list, 101, true);
    list.Add(XiHandle<CXinMenuAcceleratorImp>(new CXinMenuAcceleratorImp(102, 1, 'B', 0x09)));
    HACCEL table = list.TableCreate();
    ASSERT_NE(table, nullptr);
    // There is room for four, so an inactive entry 100 slipping in would show as a count of 3.
    // Entries 101 and 102 share the same key and both are kept.
    ACCEL entries[4];
    ASSERT_EQ(CopyAcceleratorTable(table, entries, 4), 2);
    EXPECT_EQ(entries[0].cmd, 101);
    EXPECT_EQ(entries[1].cmd, 102);
    DestroyAcceleratorTable(table);
    CXinMenuAcceleratorListImp empty;
    EXPECT_EQ(empty.TableCreate(), nullptr);
}

} // namespace
} // namespace xin_test
