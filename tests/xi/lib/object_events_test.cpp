#include <string>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/focus.h"
#include "xi/text/field.h"

namespace xi_test {
namespace {

using ObjectEventsTest = XiLibTest;

XinEvent Mouse(uint32_t type, int32_t v, int32_t h) {
    XinEvent e = XinEventMake(type);
    e.v.mouse.v = v;
    e.v.mouse.h = h;
    return e;
}

XinEvent Key(uint16_t key) {
    XinEvent e = XinEventMake(XinEventCharacter);
    e.v.key.key = key;
    return e;
}

TEST_F(ObjectEventsTest, AClickedFieldTakesTheFocusAndTheTypedKeys) {
    XiObjDef* def = ItfDef();
    FieldDef(def, 5, {20, 10, 40, 150});
    FieldDef(def, 6, {60, 10, 80, 150});
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    XiObj* first = Child(itf, 0);
    XiObj* second = Child(itf, 1);
    STX_RECORD* stx = static_cast<XiFieldData*>(first->data)->stx;
    ASSERT_NE(stx, nullptr);
    const XiRect box = stx->rect;
    XinEvent down = Mouse(XinEventMouseDown, (box.top + box.bottom) / 2, box.left + 5);
    XinEvent up = Mouse(XinEventMouseUp, down.v.mouse.v, down.v.mouse.h);
    xi_event(w, &down);
    xi_event(w, &up);
    EXPECT_EQ(XiItfDataOf(itf)->focus, first);
    EXPECT_TRUE(stx->focused);
    for (uint16_t c : {'a', 'b', 'c'}) {
        XinEvent k = Key(c);
        xi_event(w, &k);
    }
    XinEvent back = Key(8);
    xi_event(w, &back);
    EXPECT_STREQ(stx_get_text(stx, nullptr, 0), "ab");
    XinEvent paint = XinEventMake(XinEventUpdate);
    xi_event(w, &paint);
    // A click on the other field moves the focus there.
    STX_RECORD* other = static_cast<XiFieldData*>(second->data)->stx;
    XinEvent down2 =
        Mouse(XinEventMouseDown, (other->rect.top + other->rect.bottom) / 2, other->rect.left + 5);
    XinEvent up2 = Mouse(XinEventMouseUp, down2.v.mouse.v, down2.v.mouse.h);
    xi_event(w, &down2);
    xi_event(w, &up2);
    EXPECT_EQ(XiItfDataOf(itf)->focus, second);
    EXPECT_FALSE(stx->focused);
    EXPECT_TRUE(other->focused);
    xi_delete(second); // the focus field: its editor goes, the interface takes the focus
    EXPECT_EQ(XiItfDataOf(itf)->focus, itf);
    EXPECT_TRUE(Errors().empty());
}

// The field's editor speaks to the interface: each key it may take arrives
// first as event 0 (the callback may change or refuse it), each change of
// the text as event 2, a double click as event 1.
TEST_F(ObjectEventsTest, TheFieldEditorReportsKeysChangesAndDoubleClicksToTheInterface) {
    XiObjDef* def = ItfDef();
    FieldDef(def, 5, {20, 10, 40, 150});
    XiObj* itf = Make(def);
    XinWindow* w = XiItfDataOf(itf)->window;
    XiObj* field = Child(itf, 0);
    STX_RECORD* stx = static_cast<XiFieldData*>(field->data)->stx;
    ASSERT_NE(stx, nullptr);
    ASSERT_TRUE(xi_focus_set(field, 0));
    // 'x' is refused, 'a' becomes 'b'; everything else passes unchanged.
    Reaction() = [](XiObj*, XiEvent* e) {
        if (e->type != 0)
            return;
        if (e->v.key.key == 'x')
            e->refused = 1;
        else if (e->v.key.key == 'a')
            e->v.key.key = 'b';
    };
    Events().clear();
    for (uint16_t c : {'a', 'x', 'c'}) {
        XinEvent k = Key(c);
        xi_event(w, &k);
    }
    Reaction() = nullptr;
    EXPECT_STREQ(stx_get_text(stx, nullptr, 0), "bc");
    EXPECT_EQ(CountEvents(itf, 0), 3);
    EXPECT_EQ(CountEvents(itf, kXiEventFieldChanged), 2); // the refused key changed nothing
    for (const SeenEvent& e : Events()) {
        if (e.type == 0 || e.type == kXiEventFieldChanged) {
            EXPECT_EQ(e.obj, field);
        }
    }

    Events().clear();
    const XiRect box = stx->rect;
    XinEvent twice = Mouse(XinEventMouseDouble, (box.top + box.bottom) / 2, box.left + 5);
    xi_event(w, &twice);
    EXPECT_EQ(CountEvents(itf, 1), 1);
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace xi_test
