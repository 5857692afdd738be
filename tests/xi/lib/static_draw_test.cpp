/*
 * Checks how buttons, texts, rectangles, lines and backgrounds are painted, by reading pixels back
 * from a real window. A test builds an interface from definitions, paints it, and compares single
 * pixels or counts the pixels of one colour in an area. Points are given vertical first and
 * rectangles as top, left, bottom, right. Single pixels suit edges and faces, whose place is
 * exact, while counts suit text and marks, whose shape depends on the font. Colours and options
 * are set in the definition before Make.
 */
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/lib/preferences.h"
#include "xi/lib/static_draw.h"
#include "xin/drawing.h"
#include "xin/geometry.h"

namespace xi_test {
namespace {

using StaticDrawTest = XiLibTest;

// Paints the interface through its window's paint event and reads a pixel.
uint32_t PaintedAt(XiObj* itf, int32_t v, int32_t h) {
    Paint(itf);
    return PixelAt(itf, v, h);
}

int CountOf(const std::vector<uint32_t>& pixels, uint32_t c) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), c));
}

// A face in the same colour as the text would hide it, so another is used: 0x000080 on itself
// becomes the grey 0xC0C0C0, and when that grey is itself the shared colour, white is taken. A
// face that differs from the text is left as given.
TEST_F(StaticDrawTest, APushButtonsFaceStaysVisibleAgainstItsText) {
    struct Row {
        const char* name;
        uint32_t text, face, expected;
    } rows[] = {{"a face equal to the text colour: the classic grey", 0x000080, 0x000080, 0xC0C0C0},
                {"a grey face on grey text: white", 0xC0C0C0, 0xC0C0C0, 0xFFFFFF},
                {"a face of its own", 0x000000, 0x00FF00, 0x00FF00}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        XiObjDef* b = ButtonDef(def, 7, kXiBtnPush, "Go", {10, 10, 40, 110});
        auto* bd = static_cast<XiBtnDef*>(b->type_def);
        bd->colors[0] = row.text;
        bd->colors[1] = row.face;
        XiObj* itf = Make(def);
        // The point lies six pixels in from the button's top left corner, past the edges and well
        // away from the caption in the middle.
        EXPECT_EQ(PaintedAt(itf, 16, 16), row.expected);
        EXPECT_EQ(CountEvents(itf, kXiEventPaintDone), 1);
        xi_delete(itf);
    }
}

TEST_F(StaticDrawTest, ACheckedCheckBoxShowsItsMark) {
    struct Row {
        const char* name;
        uint16_t checked;
        bool marked;
    } rows[] = {{"checked", 1, true}, {"unchecked", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        XiObjDef* b = ButtonDef(def, 7, kXiBtnCheck, nullptr, {10, 10, 34, 150});
        static_cast<XiBtnDef*>(b->type_def)->checked = row.checked;
        // Gives the mark a colour that nothing else in the box uses, so counting that colour finds
        // the mark alone.
        static_cast<XiBtnDef*>(b->type_def)->color9 = 0xFF0000;
        XiObj* itf = Make(def);
        XinWindow* w = XiItfDataOf(itf)->window;
        XinEvent paint = XinEventMake(XinEventUpdate);
        xi_event(w, &paint);
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        // The context is only used between opening and closing the drawing. Note that GetPixel
        // below takes the horizontal position first, unlike the rest of this code.
        plat::HDC dc = XinWindowDrawContextGet(w, nullptr)->DC();
        int red = 0;
        for (int v = 10; v < 30; ++v) // the box: 20 pixels square at the left
            for (int h = 10; h < 30; ++h)
                red += XinColorToNative(plat::GetPixel(dc, h, v)) == 0xFF0000;
        XinWindowDrawClose(w);
        // The exact shape of the mark is left open: more than 10 of the 400 pixels scanned must be
        // in its colour, and an unchecked box must stay at or below that.
        EXPECT_EQ(red > 10, row.marked) << red;
        xi_delete(itf);
    }
}

TEST_F(StaticDrawTest, RectsAndTheBackgroundBehindThem) {
    XiObjDef* def = ItfDef();
    // The inner rect comes first among the children: it is still painted on top.
    XiObjDef* inner = RectDef(def, 6, {30, 30, 60, 80});
    static_cast<XiRectDef*>(inner->type_def)->back_color = 0x00FF00;
    XiObjDef* outer = RectDef(def, 5, {10, 10, 100, 200});
    static_cast<XiRectDef*>(outer->type_def)->back_color = 0x0000FF;
    XiObj* itf = Make(def);
    // The background lookup and the painting must agree where rectangles overlap: (40, 40) lies in
    // both, and the inner one wins in each. They differ outside both, where the lookup answers 0
    // for no colour while the window itself stays white.
    struct Row {
        const char* name;
        int32_t v, h;
        uint32_t behind, painted;
    } rows[] = {{"inside the inner rect", 40, 40, 0x00FF00, 0x00FF00},
                {"inside the outer only", 80, 150, 0x0000FF, 0x0000FF},
                {"outside both: no background colour, nothing painted", 150, 250, 0, 0xFFFFFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XiBackColorAt(itf, row.v, row.h), row.behind);
        EXPECT_EQ(PaintedAt(itf, row.v, row.h), row.painted);
    }
}

// The tabs meet at 90 and 170 across and end at 30 down. The checked one therefore has its black
// edge in column 169 and its shadow in 168, and column 89 belongs to the unchecked tab on its
// left, which leaves out its own black edge there.
TEST_F(StaticDrawTest, TabsStandUpWhenCheckedAndSitOnABaselineOtherwise) {
    XiObjDef* def = ItfDef();
    // Three tabs side by side; the middle one is checked.
    for (int i = 0; i < 3; ++i) {
        XiObjDef* t = ButtonDef(def, 10 + i, kXiBtnRadio2, "MMMM", {10, 10 + 80 * i, 30, 90 + 80 * i});
        static_cast<XiBtnDef*>(t->type_def)->checked = i == 1;
    }
    XiObj* itf = Make(def);
    Paint(itf);
    struct Row {
        const char* name;
        int32_t v, h;
        uint32_t expected;
    } rows[] = {
        {"an unchecked tab's top 4 pixels are face", 11, 40, 0xC0C0C0},
        {"an unchecked tab's top edge 4 pixels lower", 14, 40, 0xFFFFFF},
        {"the checked tab's top edge at its top", 10, 120, 0xFFFFFF},
        {"an unchecked tab's baseline (one pixel below its rectangle)", 30, 40, 0xFFFFFF},
        {"the checked tab has no baseline", 30, 120, 0xC0C0C0},
        {"its right edge in the shadow colour", 20, 168, 0x808080},
        {"the checked tab's outer right edge in black", 20, 169, 0x000000},
        {"no black edge before a checked neighbour", 20, 89, 0xC0C0C0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelAt(itf, row.v, row.h), row.expected);
    }
}

TEST_F(StaticDrawTest, ACheckedTabsTextIsBoldEvenWhenItsFontIsNot) {
    XiObjDef* def = ItfDef();
    for (int i = 0; i < 2; ++i) {
        XiObjDef* t = ButtonDef(def, 10 + i, kXiBtnRadio2, "MMMM", {10, 10 + 100 * i, 40, 110 + 100 * i});
        static_cast<XiBtnDef*>(t->type_def)->checked = i == 0;
    }
    XiObj* itf = Make(def);
    Paint(itf);
    // The same text on the same face; the checked tab's strokes are thicker.
    const int checked = CountOf(Pixels(itf, {14, 12, 40, 108}), 0x000000);
    // The area is 40 - 18 = 22 rows high, so the black edge running down it adds 22 pixels that
    // are not text.
    const int unchecked = CountOf(Pixels(itf, {18, 112, 40, 208}), 0x000000) - 22; // less its black edge
    // Makes sure there is text at all, since the comparison after it would also hold if the
    // unchecked tab had none.
    EXPECT_GT(unchecked, 10);
    EXPECT_GT(checked, unchecked + 10) << checked << " " << unchecked;
}

TEST_F(StaticDrawTest, RectOptionsDrawTheirThreeDimensionalRings) {
    struct Row {
        const char* name;
        uint32_t option;
        uint32_t corner, inner_corner, inside;
    } rows[] = {
        {"1 sunken", 1, 0x808080, 0x00FF00, 0x00FF00},
        {"2 raised", 2, 0xFFFFFF, 0x00FF00, 0x00FF00},
        {"3 raised ring round a sunken one", 3, 0xFFFFFF, 0x808080, 0x00FF00},
        {"4 sunken ring round a raised one", 4, 0x808080, 0xFFFFFF, 0x00FF00},
        {"6 without a themed frame: as 2", 6, 0xFFFFFF, 0x00FF00, 0x00FF00},
        {"0 framed in the fore colour", 0, 0x000000, 0x00FF00, 0x00FF00},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        auto* rd = static_cast<XiRectDef*>(RectDef(def, 5, {10, 10, 60, 110})->type_def);
        rd->back_color = 0x00FF00;
        rd->option = row.option;
        XiObj* itf = Make(def);
        Paint(itf);
        // The three points step inwards: the outer ring, the ring one pixel inside it, and the
        // middle of the rectangle. Options with a single ring already show the fill colour at the
        // second point.
        EXPECT_EQ(PixelAt(itf, 10, 10), row.corner);
        EXPECT_EQ(PixelAt(itf, 11, 11), row.inner_corner);
        EXPECT_EQ(PixelAt(itf, 35, 60), row.inside);
        xi_delete(itf);
    }
}

TEST_F(StaticDrawTest, LinesAreThreeDimensionalWithTheThreeDimensionalLook) {
    struct Row {
        const char* name;
        intptr_t look;
        uint16_t option;
        uint32_t on, below;
    } rows[] = {
        {"raised: shadow over highlight", 1, 0, 0x808080, 0xFFFFFF},
        {"sunken: highlight over shadow", 1, 1, 0xFFFFFF, 0x808080},
        {"flat: one black pixel", 0, 0, 0x000000, 0xFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the interface is made, so that creation and painting both work with the same
        // look.
        xi_set_pref(kXiPref3DLook, row.look);
        XiObjDef* def = ItfDef();
        static_cast<XiLineDef*>(LineDef(def, 5, {50, 10}, {50, 200})->type_def)->option = row.option;
        XiObj* itf = Make(def);
        Paint(itf);
        // The line is defined on row 50. With the 3D look it takes a second row, 51, and the
        // option swaps the two colours, while the flat line leaves row 51 as background.
        EXPECT_EQ(PixelAt(itf, 50, 100), row.on);
        EXPECT_EQ(PixelAt(itf, 51, 100), row.below);
        xi_delete(itf);
    }
}

TEST_F(StaticDrawTest, TheBackgroundIsPaintedAroundOpaqueObjectsOnly) {
    XiObjDef* def = ItfDef();
    static_cast<XiItfDef*>(def->type_def)->back_color = 0x0000FF;
    // A self-drawn area covers the background; its owner paints it.
    XiObjDef* area = AddDef(def, XIT_SELF_DRAWN, 5, nullptr);
    // The area was added without type data, so its data is made here and attached by hand below.
    auto* sd = TypeDef<XiSelfDrawnDef>(area);
    sd->pixel_rect = {10, 10, 30, 60}; // the window fits its objects: a client area of 72 by 40
    sd->attrib = kXiAttrVisible | kXiAttrEnabled;
    area->type_def = sd;
    XiObj* itf = Make(def);
    struct Row {
        const char* name;
        int32_t v, h;
        uint32_t expected;
    } rows[] = {{"under the area: left alone", 20, 30, 0xFFFFFF},
                {"above it", 5, 30, 0x0000FF},
                {"beside it, in its rows", 20, 66, 0x0000FF},
                {"below it", 35, 30, 0x0000FF},
                {"below and right of it", 35, 66, 0x0000FF}};
    Paint(itf);
    for (const Row& row : rows) {
        // White under the area shows that neither the background nor anything else was painted
        // there. The other points surround it above, beside and below, so a background that
        // skipped whole rows or columns would be caught.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelAt(itf, row.v, row.h), row.expected);
    }
}

TEST_F(StaticDrawTest, ATextShowsTheFocusOfTheButtonItLabels) {
    struct Row {
        const char* name;
        uint32_t text_attrib;
        bool focus_on_button;
        bool black, grey;
    } rows[] = {
        {"its button has the focus: text and dotted frame", kXiAttrVisible | kXiAttrEnabled, true, true,
         false},
        {"disabled: the disabled text colour", kXiAttrVisible, false, false, true},
    };
    int black_with_focus = 0, black_without = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        // The label is placed beside its check box, right of the box.
        XiObjDef* text = TextDef(def, 4, "Name", {10, 10, 30, 200});
        static_cast<XiTextDef*>(text->type_def)->attrib = row.text_attrib;
        XiObjDef* button = ButtonDef(def, 5, kXiBtnCheck, nullptr, {40, 10, 60, 130});
        // The link makes the text give up its own rectangle and take its place beside the box,
        // which is why the pixels are read around the button's rectangle and not the text's.
        static_cast<XiTextDef*>(text->type_def)->label_of_def = button;
        ButtonDef(def, 6, kXiBtnPush, "Other", {100, 10, 130, 110});
        XiObj* itf = Make(def);
        // The focus is put on the other button when it is not wanted here, so that the labelled
        // one can't have it by default.
        xi_focus_set(xi_get_obj(itf, row.focus_on_button ? 5 : 6), 3);
        Paint(itf);
        // The area starts at 28, where the label begins (10 + 18), so the check box's own black
        // pixels are not counted. The margin of four rows above and below takes in the frame.
        const std::vector<uint32_t> px = Pixels(itf, {36, 28, 64, 132});
        EXPECT_EQ(CountOf(px, 0x000000) > 0, row.black);
        EXPECT_EQ(CountOf(px, 0x808080) > 0, row.grey);
        // Keeps the count from the row with the focus. The disabled row is grey and can't serve
        // for comparison, so an enabled text without the focus is painted below.
        black_with_focus = row.focus_on_button ? CountOf(px, 0x000000) : black_with_focus;
        xi_delete(itf);
    }
    // The same text without the focus on its button has no frame.
    XiObjDef* def = ItfDef();
    XiObjDef* text = TextDef(def, 4, "Name", {10, 10, 30, 200});
    static_cast<XiTextDef*>(text->type_def)->label_of_def =
        ButtonDef(def, 5, kXiBtnCheck, nullptr, {40, 10, 60, 130});
    ButtonDef(def, 6, kXiBtnPush, "Other", {100, 10, 130, 110});
    XiObj* itf = Make(def);
    xi_focus_set(xi_get_obj(itf, 6), 3);
    Paint(itf);
    black_without = CountOf(Pixels(itf, {36, 28, 64, 132}), 0x000000);
    // The text is the same in both, so the extra black pixels are those of the dotted frame.
    EXPECT_GT(black_with_focus, black_without + 20);
}

// A field's prompt is a right-aligned text that ends at its rectangle's
// right edge: every letter shows, the last one too, as it does left-aligned.
TEST_F(StaticDrawTest, ARightAlignedTextShowsItsLastLetterWhole) {
    constexpr uint32_t kRightAligned = 16; // the text attribute
    // Indexed by the bool: entry 0 is the left-aligned count and entry 1 the right-aligned one.
    int32_t black[2] = {0, 0};
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right-aligned" : "left-aligned");
        XiObjDef* def = ItfDef();
        XiObjDef* text = TextDef(def, 4, "Name", {10, 10, 30, 60});
        if (right)
            static_cast<XiTextDef*>(text->type_def)->attrib |= kRightAligned;
        XiObj* itf = Make(def);
        Paint(itf);
        // The area reaches ten pixels past the rectangle on both sides, so strokes that run over
        // an edge are counted too. Equal totals then mean that no letter was cut.
        black[right] = CountOf(Pixels(itf, {10, 0, 30, 70}), 0x000000);
        if (right) {
            // Columns 58 and 59 are the last two inside the right edge at 60.
            EXPECT_GT(CountOf(Pixels(itf, {10, 58, 30, 60}), 0x000000), 0) << "the last letter's right edge";
        }
        xi_delete(itf);
    }
    // Guards the equality below, which would also hold if neither text had been drawn.
    EXPECT_GT(black[0], 20);
    EXPECT_EQ(black[1], black[0]);
}

TEST_F(StaticDrawTest, AListsCornerButtonShowsAPlusSignOrItsPressedLook) {
    XiObjDef* def = ItfDef();
    RectDef(def, 5, {0, 0, 100, 100}); // room for the button in the window
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    struct Row {
        const char* name;
        bool pressed;
        uint32_t inner_corner, plus_centre;
    } rows[] = {{"up: raised", false, 0xFFFFFF, 0x000000}, {"pressed: sunken", true, 0x808080, 0x000000}};
    ASSERT_EQ(XinWindowDrawOpen(w), 1); // drawing outside a paint is kept while the drawing is open
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiListButtonDraw(w, {20, 20, 42, 42}, row.pressed, nullptr);
        EXPECT_EQ(PixelAt(itf, 20, 30), 0x000000u) << "the black frame";
        EXPECT_EQ(PixelAt(itf, 21, 21), row.inner_corner);
        // The button is 22 pixels square, so its middle is 20 + 11 = 31. In the pressed look the
        // sign is looked for one row lower, at 32.
        EXPECT_EQ(PixelAt(itf, 31 + (row.pressed ? 1 : 0), 31), row.plus_centre);
    }
    XinWindowDrawClose(w);
}

// A tab is redrawn through a paint whatever its option says, a push button only with option 5, and
// a check box not even then. The question is asked without any painting, so only the decision is
// checked.
TEST_F(StaticDrawTest, TabsAndButtonsWithOptionFiveRedrawThroughThePaint) {
    struct Row {
        const char* name;
        int32_t kind;
        uint16_t option5;
        bool deferred;
    } rows[] = {{"a tab", kXiBtnRadio2, 0, true},
                {"a push button with option 5", kXiBtnPush, 1, true},
                {"a plain push button", kXiBtnPush, 0, false},
                {"a check box with option 5", kXiBtnCheck, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObjDef* def = ItfDef();
        static_cast<XiBtnDef*>(ButtonDef(def, 7, row.kind, "Go", {10, 10, 40, 110})->type_def)->draw_option5 =
            row.option5;
        XiObj* itf = Make(def);
        XiObj* b = xi_get_obj(itf, 7);
        auto* bd = static_cast<XiBtnData*>(b->data);
        EXPECT_EQ(XiButtonRedrawDeferred(b, bd, bd->rect), row.deferred);
        xi_delete(itf);
    }
}

// A paint of part of the window: what it covers of a button, its outer
// ring included, is drawn as a paint of the whole window draws it, and
// nothing outside it changes.
TEST_F(StaticDrawTest, APaintOfPartOfTheWindowDrawsWhatItCoversOfAButton) {
    XiObjDef* def = ItfDef();
    ButtonDef(def, 7, kXiBtnPush, "Go", {10, 10, 40, 110});
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    // Five pixels more than the button on each side, to take in the outer ring and some plain
    // window around it.
    const XiRect around{5, 5, 45, 115};
    // The first paint after the creation paints the whole window.
    const XinRect everything{0, 0, 300, 300};
    XinWindowRectInvalidate(w, &everything);
    XinWindowUpdate(w);
    // This is the reference that the partial paints are compared with, so it must be read before
    // the window is wiped for the first row.
    const std::vector<uint32_t> whole = Pixels(itf, around);
    struct Row {
        const char* name;
        XinRect painted;
    } rows[] = {{"the button's lower right corner", {30, 90, 60, 140}},
                {"the row above the button: its outer ring", {5, 0, 10, 200}},
                {"beside the button", {10, 150, 40, 200}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        const plat::RECT all{0, 0, 300, 300};
        // Wipes the window to white, so that afterwards whatever is not white was drawn by the
        // partial paint alone.
        plat::FillRect(XinWindowDrawContextGet(w, nullptr)->DC(), &all,
                       static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH)));
        XinWindowDrawClose(w);
        XinWindowRectInvalidate(w, &row.painted);
        XinWindowUpdate(w);
        const std::vector<uint32_t> now = Pixels(itf, around);
        const int32_t width = around.right - around.left;
        int differing = 0;
        for (int32_t v = around.top; v < around.bottom; ++v) {
            for (int32_t h = around.left; h < around.right; ++h) {
                // Pixels come row by row from the area's top left corner. The area is 110 wide, so
                // the button's corner (10, 10) is at 5 * 110 + 5 = 555.
                const size_t i = static_cast<size_t>((v - around.top) * width + (h - around.left));
                // The bottom and right bounds are exclusive. For the first row, rows 30 to 44 and
                // columns 90 to 114 must match the full paint and the rest must be white. The last
                // row lies right of the area, so there all of it must be white.
                const bool inside = v >= row.painted.top && v < row.painted.bottom && h >= row.painted.left &&
                                    h < row.painted.right;
                differing += now[i] != (inside ? whole[i] : 0xFFFFFFu);
            }
        }
        EXPECT_EQ(differing, 0);
    }
    xi_delete(itf);
}

} // namespace
} // namespace xi_test
