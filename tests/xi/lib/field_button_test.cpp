/*
 * Checks the placing of a field's button in pixels, then works such a button, and the one in a
 * list's corner, with whole mouse gestures or a key and counts the activations. Play sends a
 * gesture's events through xi_event, and Activations counts the button events logged for one
 * object. As it counts the whole log, the gesture tests clear Events() after building the
 * interface and before playing, and give each gesture an interface of its own.
 */
#include <gtest/gtest.h>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/focus.h"
#include "xi/lib/list_events.h"
#include "xi/lib/object_events.h"
#include "xi/text/field.h"

namespace {

TEST(FieldButtonRectTest, TheButtonStandsOnTheCharacterGridOrInsideTheField) {
    // A character cell 8 pixels wide and 16 high, a field at 0, 80 wide.
    struct Row {
        const char* name;
        bool inside, text_moves;
        int32_t button_width, spacing;
        // The expected edges follow from the arguments: with the field ending at 80, a spacing of
        // 5 puts the button at 85, and the default width of 13 ends it at 98. A width of 3 becomes
        // 6 and ends it at 91. Zero for width or spacing asks for the default.
        int32_t button_left, button_right, text_left;
    } rows[] = {{"outside, default width: 13 wide from 91 (gap 2, step 16)", false, false, 0, 0, 91, 104, 0},
                {"inside, the text moves past it", true, true, 0, 0, 0, 13, 16},
                {"inside, the text stays", true, false, 0, 0, 0, 13, 0},
                {"outside with a spacing of 5", false, false, 0, 5, 85, 98, 0},
                {"a width below 6 is raised to 6", false, false, 3, 5, 85, 91, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The call may move field.left, to 16 in the second row, so every row needs a fresh
        // rectangle.
        XiRect field{0, 0, 20, 80};
        XiRect button{};
        XiFieldButtonRect(8, 16, 20, row.inside, row.text_moves, row.button_width, row.spacing, &field,
                          &button);
        EXPECT_EQ(button.left, row.button_left);
        EXPECT_EQ(button.right, row.button_right);
        EXPECT_EQ(button.top, 0);
        EXPECT_EQ(button.bottom, 20);
        EXPECT_EQ(field.left, row.text_left);
        EXPECT_EQ(field.right, 80);
    }
}

} // namespace

namespace xi_test {
namespace {

using SmallButtonTest = XiLibTest;

struct Gesture {
    const char* name;
    bool release_inside, back_inside;
    int activations;
};

const Gesture kGestures[] = {
    {"a click", true, false, 1},
    {"dragged out and released outside", false, false, 0},
    {"dragged out and back before the release", false, true, 1},
};

// Presses at in, moves out, maybe back, releases; through the event road.
void Play(XinWindow* w, const Gesture& g, XiPoint in, XiPoint out) {
    XinEvent down = MouseEvent(XinEventMouseDown, in.vertical, in.horizontal);
    xi_event(w, &down);
    XinEvent away = MouseEvent(XinEventMouseMove, out.vertical, out.horizontal);
    xi_event(w, &away);
    // The plain click also moves out first and then releases at in with no move back, so the place
    // of the release itself has to decide. The second gesture releases at out; the third moves
    // back and releases at in.
    const XiPoint end = g.release_inside || g.back_inside ? in : out;
    if (g.back_inside) {
        XinEvent back = MouseEvent(XinEventMouseMove, in.vertical, in.horizontal);
        xi_event(w, &back);
    }
    XinEvent up = MouseEvent(XinEventMouseUp, end.vertical, end.horizontal);
    xi_event(w, &up);
}

int Activations(XiObj* obj) {
    int n = 0;
    for (const SeenEvent& e : Events())
        n += e.type == kXiEventButton && e.obj == obj;
    return n;
}

TEST_F(SmallButtonTest, AFieldsButtonActivatesOnAReleaseInsideAndTakesTheFocus) {
    for (const Gesture& g : kGestures) {
        SCOPED_TRACE(g.name);
        XiObjDef* def = ItfDef();
        XiObjDef* form = FormDef(def, 2);
        auto* fd = static_cast<XiFieldDef*>(FieldDef(form, 5, {10, 10, 30, 150})->type_def);
        fd->has_button = 1;
        fd->button_kind = 1;
        FieldDef(form, 6, {40, 10, 60, 150});
        XiObj* itf = Make(def);
        XiObj* field = xi_get_obj(itf, 5);
        // The first field has the focus from the start, so it is moved to the other one; otherwise
        // the check that an activation takes the focus would pass without any change.
        xi_focus_set(xi_get_obj(itf, 6), 3);
        const XiRect& b = static_cast<XiFieldData*>(field->data)->stx->button_rect;
        ASSERT_GT(b.right, b.left);
        Events().clear();
        Play(XiItfDataOf(itf)->window, g, {(b.top + b.bottom) / 2, (b.left + b.right) / 2}, {100, 300});
        EXPECT_EQ(Activations(field), g.activations);
        // A gesture that ends outside must leave the focus on field 6.
        EXPECT_EQ(xi_get_focus(itf) == field, g.activations == 1);
        EXPECT_EQ(static_cast<XiFieldData*>(field->data)->button_pressed, 0);
        xi_delete(itf);
    }
}

TEST_F(SmallButtonTest, TheButtonKeyActivatesAFieldsButton) {
    XiObjDef* def = ItfDef();
    auto* fd = static_cast<XiFieldDef*>(FieldDef(FormDef(def, 2), 5, {10, 10, 30, 150})->type_def);
    fd->has_button = 1;
    fd->button_kind = 1;
    XiObj* itf = Make(def);
    XiObj* field = xi_get_obj(itf, 5);
    ASSERT_EQ(xi_get_focus(itf), field);
    plat::PumpUntilIdle(); // arrow keys wait while a repaint is pending
    XinEvent alt_down = CharEvent(302, 0, 1);
    xi_event(XiItfDataOf(itf)->window, &alt_down);
    XinEvent plain_down = CharEvent(302);
    xi_event(XiItfDataOf(itf)->window, &plain_down);
    // Both keys have been handled by now: a plain arrow that activated too would give 2.
    EXPECT_EQ(Activations(field), 1) << "alt with the down arrow only";
}

TEST_F(SmallButtonTest, AListsCornerButtonActivatesForTheList) {
    for (const Gesture& g : kGestures) {
        SCOPED_TRACE(g.name);
        XiRect rect{0, 0, 400, 300};
        XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        XiObjDef* list_def = xi_add_list_def(def, 10, 40, 10, 100, 65, 0, 0, 0, 0, 0, 10);
        xi_add_column_def(list_def, 20, 65, 1, 5, 20, "a");
        XiObj* itf = Make(def);
        XiObj* list = xi_get_obj(itf, 10);
        auto* l = static_cast<XiListData*>(list->data);
        // The press at 48, 208 is the centre of this rectangle, (40 + 56) / 2 and (200 + 216) / 2,
        // while the move to 150, 20 leaves it.
        l->button_rect = {40, 200, 56, 216}; // where the list's layout puts it
        Events().clear();
        Play(XiItfDataOf(itf)->window, g, {48, 208}, {150, 20});
        EXPECT_EQ(Activations(list), g.activations);
        EXPECT_EQ(l->button_pressed, 0);
        EXPECT_EQ(l->button_captured, 0);
        xi_delete(itf);
    }
}

} // namespace
} // namespace xi_test
