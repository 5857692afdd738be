/*
 * Checks the conversions between form units, pixels and window positions, and the scrolling,
 * relayout and caret that rest on them. A form unit is an eighth of the character cell, so each
 * result depends on the interface's font. Scroll tests set the position in form units (pos_v) or
 * the offset in pixels (offset_v) directly in XiItfData and then send events or translate points.
 * Where both are used they have to agree.
 */
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/geometry.h"
#include "xi/lib/object_setters.h"
#include "xi/text/field.h"
#include "xin/geometry.h"

namespace xi_test {
namespace {

// An interface record with a given character cell and no window.
struct CellItf {
    // The record is its own interface, and its pointers lead to its own members. A copy would
    // still point into the original, so use it where it was made.
    CellItf(int32_t width, int32_t height) {
        obj.type = XIT_ITF;
        obj.itf = &obj;
        obj.data = &data;
        data.char_width = width;
        data.char_height = height;
    }
    XiObj obj{};
    XiItfData data{};
};

TEST(FormUnitTest, ConversionsUseTheCharacterCell) {
    // The cell is 7 wide and 20 high: 16 down gives 16 * 20 / 8 = 40 and 24 across gives 24 * 7 /
    // 8 = 21. For -15 the exact value is -37.5, which becomes -37. 30000 gives 75000, and less
    // 65536 that leaves 9464.
    CellItf cell(7, 20);
    struct Row {
        const char* name;
        XiPoint in;
        bool to_pixels;
        XiPoint out;
    } const rows[] = {
        {"form units to pixels", {16, 24}, true, {40, 21}},
        {"pixels to form units", {40, 21}, false, {16, 24}},
        {"negative truncates toward zero", {-15, -23}, true, {-37, -20}},
        {"cut to 16 bits", {30000, 0}, true, {9464, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiPoint p = row.in;
        if (row.to_pixels)
            XiFuToPixels(&cell.obj, &p, 1);
        else
            XiPixelsToFu(&cell.obj, &p, 1);
        EXPECT_EQ(p.vertical, row.out.vertical);
        EXPECT_EQ(p.horizontal, row.out.horizontal);
    }
}

TEST(FormUnitTest, RoundingGoesHalfAwayFromZeroToMultiplesOfEight) {
    // 12 lies halfway between 8 and 16 and goes to 16, and -12 goes to -16; 11 is nearer to 8, and
    // 3 falls to 0.
    const int32_t cases[][2] = {{12, 16}, {-12, -16}, {11, 8}, {4, 8}, {3, 0}, {-3, 0}, {-4, -8}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(XiRoundFu(c[0]), c[1]) << c[0];
}

TEST(FormUnitTest, RectangleRoutines) {
    XiRect a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{};
    EXPECT_TRUE(XiRectIntersect(&out, &a, &b));
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.right, 10);
    const XiRect far{30, 30, 40, 40};
    EXPECT_FALSE(XiRectIntersect(&out, &a, &far));
    const XiPoint edge{10, 5}, inside{9, 9};
    EXPECT_FALSE(XiPointInRect(&a, &edge)) << "the bottom edge is outside";
    EXPECT_TRUE(XiPointInRect(&a, &inside));
    // Growing changes the rectangle in place, so it comes after the checks that need its edges at
    // 0 and 10.
    XiRectGrow(&a, 2);
    EXPECT_EQ(a.top, -2);
    EXPECT_EQ(a.right, 12);
}

class ScrollTest : public XiLibTest {
protected:
    // The view is 150 high and the object inside 2000, so there is plenty to scroll vertically.
    XiObj* Scrollable() {
        XiObjDef* def = ItfDef();
        auto* id = static_cast<XiItfDef*>(def->type_def);
        id->scrollable = 1;
        id->v_scroll_bar = 1;
        XiRect rect{0, 0, 150, 300};
        id->rect = &rect;
        RectDef(def, 5, {0, 0, 2000, 200});
        XiObj* itf = Make(def);
        // The rectangle is a local, so the definition must not keep pointing to it after the
        // return.
        id->rect = nullptr;
        return itf;
    }
    XinEvent BarEvent(int32_t id, int32_t action, uint16_t thumb) {
        XinEvent e = XinEventMake(XinEventControl);
        e.v.control.id = static_cast<uint16_t>(id);
        e.v.control.action = action;
        e.v.control.position = thumb;
        return e;
    }
};

// Positions are held between 0 and virtual minus visible, here 200 - 120 = 80. A line is 8 units,
// so 40 becomes 48, and the thumb at 37 goes to the nearest multiple of 8, which is 40.
TEST_F(ScrollTest, BarActionsMoveThePositionWithinTheVirtualSize) {
    XiObj* itf = Scrollable();
    XiItfData* d = XiItfDataOf(itf);
    ASSERT_TRUE(d->scrollable);
    ASSERT_NE(d->v_bar, nullptr);
    struct Row {
        const char* name;
        int32_t action, thumb, start, expected;
    } const rows[] = {
        {"page down stops at virtual - visible", 4, 0, 100, 80},
        {"line down", 2, 0, 40, 48},
        {"line up at the top", 1, 0, 0, 0},
        {"page up", 3, 0, 50, 0},
        {"thumb to the grid", 5, 37, 0, 40},
        {"none", 6, 0, 16, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, so that the limit doesn't depend on the real window or on the
        // row before.
        d->virtual_height = 200;
        d->visible_height = 120;
        d->pos_v = row.start;
        // The pixel offset is derived from the start position, so both describe the same place
        // before the event arrives.
        XiPoint px{row.start, 0};
        XiFuToPixels(itf, &px, 1);
        d->offset_v = px.vertical;
        Events().clear();
        XinEvent e = BarEvent(32000, row.action, static_cast<uint16_t>(row.thumb));
        EXPECT_EQ(XiItfScrollEvent(d->window, &e), 1);
        EXPECT_EQ(d->pos_v, row.expected);
        XiPoint now{row.expected, 0};
        XiFuToPixels(itf, &now, 1);
        EXPECT_EQ(d->offset_v, now.vertical);
        // A real move logs two scroll events; an action that leaves the position as it was logs
        // none.
        EXPECT_EQ(CountEvents(itf, kXiEventScroll), row.expected == row.start ? 0 : 2);
    }
}

TEST_F(ScrollTest, TranslationMovesOnlyPointsInTheScrollRegion) {
    XiObj* itf = Scrollable();
    XiItfData* d = XiItfDataOf(itf);
    d->origin_v = 20;
    d->origin_h = 10;
    d->offset_v = 100;
    d->offset_h = 30;
    // The scroll region starts at 20 down and 10 across. 150, 50 lies within it and moves by the
    // offsets 100 and 30 to 50, 20. 10, 50 is above the region and 150, 5 is left of it, so both
    // stay.
    struct Row {
        XiPoint xi, window;
    } const rows[] = {{{150, 50}, {50, 20}}, {{10, 50}, {10, 50}}, {{150, 5}, {150, 5}}};
    for (const Row& row : rows) {
        XiPoint p = row.xi;
        XiToWindowPoint(d->window, &p);
        EXPECT_EQ(p.vertical, row.window.vertical);
        EXPECT_EQ(p.horizontal, row.window.horizontal);
    }
    XiPoint back{50, 20};
    XiToXiPoint(d->window, &back);
    EXPECT_EQ(back.vertical, 150);
    EXPECT_EQ(back.horizontal, 50);
}

TEST_F(ScrollTest, UpAndDownKeysWaitForThePaintAfterAnInvalidation) {
    XiObj* itf = Scrollable();
    XinWindow* w = XiItfDataOf(itf)->window;
    XinEvent paint = XinEventMake(XinEventUpdate);
    // A first paint clears whatever invalidation creating the window left, so the first key below
    // starts from a known state.
    XiItfScrollEvent(w, &paint);
    XinEvent up = XinEventMake(XinEventCharacter);
    up.v.key.key = XinKeyUp;
    XinEvent letter = XinEventMake(XinEventCharacter);
    letter.v.key.key = 'a';
    EXPECT_EQ(XiItfScrollEvent(w, &up), 1);
    XiInvalidate(w, nullptr);
    // Answer 0 holds the key back until the paint; a letter still passes, and the next paint lets
    // the arrow through again.
    EXPECT_EQ(XiItfScrollEvent(w, &up), 0);
    EXPECT_EQ(XiItfScrollEvent(w, &letter), 1);
    XiItfScrollEvent(w, &paint);
    EXPECT_EQ(XiItfScrollEvent(w, &up), 1);
}

using RelayoutTest = XiLibTest;

TEST_F(RelayoutTest, InterfaceFontChangeRecomputesPixelGeometry) {
    XiObjDef* def = ItfDef();
    XiObjDef* b = ButtonDef(def, 5, kXiBtnPush, "ok", {});
    // The rectangles are written straight into the definitions in form units, since those are what
    // a new font has to convert again.
    static_cast<XiBtnDef*>(b->type_def)->rect = {8, 8, 24, 80};
    XiObjDef* r = RectDef(def, 6, {});
    static_cast<XiRectDef*>(r->type_def)->rect = {32, 16, 48, 64};
    XiObjDef* field = FieldDef(def, 7, {});
    static_cast<XiFieldDef*>(field->type_def)->rect = {64, 8, 72, 120};
    XiObj* itf = Make(def);
    // Saved before the font change, because the relayout updates the field's data in place.
    const int32_t field_height = static_cast<XiFieldData*>(Child(itf, 2)->data)->rect.bottom -
                                 static_cast<XiFieldData*>(Child(itf, 2)->data)->rect.top;
    XiFontHandle big;
    XiFontGet(big, 3, 20, false, false, false);
    xi_font_set(itf, big);
    const XiItfData* d = XiItfDataOf(itf);
    EXPECT_EQ(d->char_height, XiFontCharHeight(big.Get()));
    // The expected pixels are converted with the interface's new cell, so the check holds for any
    // font size.
    XiRect expected{8, 8, 24, 80};
    XiFuToPixelsRect(itf, &expected);
    const XiRect got = static_cast<XiBtnData*>(Child(itf, 0)->data)->rect;
    EXPECT_EQ(got.bottom, expected.bottom);
    EXPECT_EQ(got.right, expected.right);
    XiRect rect_expected{32, 16, 48, 64};
    XiFuToPixelsRect(itf, &rect_expected);
    EXPECT_EQ(static_cast<XiRectData*>(Child(itf, 1)->data)->rect.bottom, rect_expected.bottom);
    EXPECT_EQ(CountEvents(itf, kXiEventMoved), 1) << "the rect hears it moved";
    auto* f = static_cast<XiFieldData*>(Child(itf, 2)->data);
    EXPECT_GT(f->rect.bottom - f->rect.top, field_height) << "the field takes the larger font";
    EXPECT_EQ(f->stx->font.Get(), big.Get());
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

TEST_F(ScrollTest, FocusedObjectScrollsIntoViewWithItsMargin) {
    XiObj* itf = Scrollable();
    XiItfData* d = XiItfDataOf(itf);
    // This second definition is just a place to build the rectangle's definition; the object
    // itself is created directly in the running interface.
    XiObjDef* below = Keep(ItfDef());
    XiObj* target = xi_create(itf, RectDef(below, 9, {400, 10, 420, 60}));
    ASSERT_NE(target, nullptr);
    d->pos_v = 0;
    d->offset_v = 0;
    Events().clear();
    XiObjScrollIntoView(target);
    XiRect client{};
    XinWindowClientRectGet(d->window, &client);
    // The object's rectangle doesn't include the scrolling, so it is translated to the window
    // before being compared with the client area.
    XiRect r = static_cast<XiRectData*>(target->data)->rect;
    XiToWindowRect(d->window, &r);
    EXPECT_GT(d->pos_v, 0);
    EXPECT_LE(r.bottom, client.bottom) << "now visible";
    EXPECT_GE(r.top, 0);
    EXPECT_EQ(CountEvents(itf, kXiEventScroll), 2);
    // Scrolling to a form or the interface itself does nothing.
    const int32_t pos = d->pos_v;
    XiObjScrollIntoView(itf);
    EXPECT_EQ(d->pos_v, pos);
}

TEST_F(ScrollTest, CaretIsHiddenWhileDrawingAndShownAtItsTranslatedPlace) {
    XiObj* itf = Scrollable();
    XiItfData* d = XiItfDataOf(itf);
    d->offset_v = 16;
    // (h, v) is the caret's bottom: 100 scrolled by 16 is 84, the top 72.
    XiCaretOn(d->window, 30, 100, 12, nullptr);
    EXPECT_EQ(d->caret.on, 1);
    EXPECT_EQ(d->window->caret_v, 72);
    XiDrawBegin(d->window);
    EXPECT_EQ(d->caret.suspend, 1);
    XiCaretOn(d->window, 40, 110, 12, nullptr); // remembered, not shown while suspended
    EXPECT_EQ(d->window->caret_h, 30);
    // Ending the drawing shows the caret at the place remembered meanwhile: 40 across, and for the
    // top 110 - 16 - 12 = 82.
    XiDrawEnd(d->window);
    EXPECT_EQ(d->caret.suspend, 0);
    EXPECT_EQ(d->window->caret_h, 40);
    EXPECT_EQ(d->window->caret_v, 82);
    XiCaretOff(d->window);
    EXPECT_EQ(d->caret.on, 0);
    d->offset_v = 0;
}

} // namespace
} // namespace xi_test
