#include "platform/gdi/gdi.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/static_draw.h"
#include "xin/drawing.h"

namespace xi_test {
namespace {

using StaticDrawTest = XiLibTest;

// Paints the interface through its window's paint event and reads a pixel
// of the window's backing store (XI coordinates, no scrolling here).
XiColor PaintedAt(XiObj* itf, int32_t v, int32_t h) {
    XinWindow* w = XiItfDataOf(itf)->window;
    XinEvent paint = XinEventMake(XinEventUpdate);
    xi_event(w, &paint);
    if (XinWindowDrawOpen(w) != 1)
        return 0xFFFFFFFFu;
    plat::HDC dc = XinWindowDrawContextGet(w, nullptr)->DC();
    const XiColor c = XinColorToNative(plat::GetPixel(dc, h, v));
    XinWindowDrawClose(w);
    return c;
}

TEST_F(StaticDrawTest, APushButtonsFaceStaysVisibleAgainstItsText) {
    struct Row {
        const char* name;
        XiColor text, face, expected;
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
        static_cast<XiBtnDef*>(b->type_def)->color9 = 0xFF0000;
        XiObj* itf = Make(def);
        XinWindow* w = XiItfDataOf(itf)->window;
        XinEvent paint = XinEventMake(XinEventUpdate);
        xi_event(w, &paint);
        ASSERT_EQ(XinWindowDrawOpen(w), 1);
        plat::HDC dc = XinWindowDrawContextGet(w, nullptr)->DC();
        int red = 0;
        for (int v = 10; v < 30; ++v) // the box: 20 pixels square at the left
            for (int h = 10; h < 30; ++h)
                red += XinColorToNative(plat::GetPixel(dc, h, v)) == 0xFF0000;
        XinWindowDrawClose(w);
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
    struct Row {
        const char* name;
        int32_t v, h;
        XiColor behind, painted;
    } rows[] = {{"inside the inner rect", 40, 40, 0x00FF00, 0x00FF00},
                {"inside the outer only", 80, 150, 0x0000FF, 0x0000FF},
                {"outside both: no background colour, nothing painted", 150, 250, 0, 0xFFFFFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(XiBackColorAt(itf, row.v, row.h), row.behind);
        EXPECT_EQ(PaintedAt(itf, row.v, row.h), row.painted);
    }
}

} // namespace
} // namespace xi_test
