/*
 * Checks the functions that build interface definitions in code and the ones that go the other
 * way, describing live objects as definitions again. The tests build a tree under an interface
 * definition, turn it into objects with Make where live state matters, then look objects up by id
 * and compare. Errors that the library reports collect in a shared list, which the tests expect to
 * be empty or to hold exactly the one error provoked. Definitions returned by xi_get_def belong to
 * the caller, who frees them with xi_def_free after the last read. Rectangles and points put the
 * vertical value first.
 */
#include <functional>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/geometry.h"
#include "xi/lib/list_events.h"

namespace xi_test {
namespace {

using DefBuildersTest = XiLibTest;

// Top 8, left 8, bottom 24, right 80: an ordinary rectangle, so that a rejected call fails for its
// parent and not for its size.
const XiRect kRect{8, 8, 24, 80};

// Each row makes one misplaced call and expects a null result, one specific error and an unchanged
// parent.
TEST_F(DefBuildersTest, AMisplacedNodeIsReportedAndNothingIsBuilt) {
    // This tree is never turned into objects by Make, so it is handed to Keep instead.
    XiObjDef* itf = Keep(xi_create_itf_def(1, LoggingCallback, nullptr, nullptr, 0));
    XiObjDef* form = xi_add_form_def(itf, 2, 2);
    XiObjDef* list = xi_add_list_def(itf, 3, 0, 0, 40, 65, 0, 0, 0, 0, 0, 3);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(list, nullptr);
    const XiPoint a{0, 0}, b{0, 40};
    // Names the form, an existing id, so the group under a form fails for its parent alone; the
    // row with a count of 0 passes the same array and fails for the count.
    const int32_t one[] = {2};
    // The builders are wrapped in std::function because some of them capture the points or the
    // member array. Two rows share an error: a self-drawn area reports the rectangle's parent
    // error. The last row breaks two rules at once and shows that the buffer size is tested before
    // the parent.
    struct Row {
        const char* name;
        XiObjDef* parent;
        std::function<XiObjDef*(XiObjDef*)> build;
        int32_t error;
    } rows[] = {
        {"form under a form", form, [](XiObjDef* p) { return xi_add_form_def(p, 9, 9); }, kXiErrFormParent},
        {"line under a form", form, [&](XiObjDef* p) { return xi_add_line_def(p, 9, &a, &b, 65, 0, 0, 0); },
         kXiErrLineParent},
        {"list under a form", form,
         [](XiObjDef* p) { return xi_add_list_def(p, 9, 0, 0, 10, 65, 0, 0, 0, 0, 0, 9); }, kXiErrListParent},
        {"column under the interface", itf,
         [](XiObjDef* p) { return xi_add_column_def(p, 9, 65, 10, 80, 20, "H"); }, kXiErrColumnParent},
        {"field under the interface", itf,
         [](XiObjDef* p) { return xi_add_field_def(p, 9, 0, 0, 80, 65, 9, 20, 0, 0, 0, 0, 0); },
         kXiErrFieldParent},
        {"container under a form", form,
         [](XiObjDef* p) { return xi_add_container_def(p, 9, &kRect, 0, 9, 0); }, kXiErrContainerParent},
        {"button under a form", form, [](XiObjDef* p) { return xi_add_button_def(p, 9, &kRect, 65, "B", 9); },
         kXiErrButtonParent},
        {"text under a list", list, [](XiObjDef* p) { return xi_add_text_def(p, 9, &kRect, 65, "T"); },
         kXiErrTextParent},
        {"rect under a form", form, [](XiObjDef* p) { return xi_add_rect_def(p, 9, &kRect, 65, 0, 0); },
         kXiErrRectParent},
        {"self-drawn under a list", list, [](XiObjDef* p) { return xi_add_self_drawn_def(p, 9, &kRect, 65); },
         kXiErrRectParent},
        {"group under a form", form, [&](XiObjDef* p) { return xi_add_group_def(p, 9, 1, one); },
         kXiErrGroupParent},
        {"group of no members", itf, [&](XiObjDef* p) { return xi_add_group_def(p, 9, 0, one); },
         kXiErrGroupEmpty},
        {"field buffer size 0, even under a wrong parent", itf,
         [](XiObjDef* p) { return xi_add_field_def(p, 9, 0, 0, 80, 65, 9, 0, 0, 0, 0, 0, 0); },
         kXiErrFieldBufSize},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so the comparison below also catches a second error from the same
        // call.
        Errors().clear();
        // The count is taken before the call; a rejected node must not stay attached to its
        // parent.
        const int16_t before = row.parent->nbr_children;
        EXPECT_EQ(row.build(row.parent), nullptr);
        EXPECT_EQ(Errors(), std::vector<int32_t>{row.error});
        EXPECT_EQ(row.parent->nbr_children, before);
    }
}

TEST_F(DefBuildersTest, ABuiltTreeMakesItsObjects) {
    XiObjDef* def = xi_create_itf_def(1, LoggingCallback, nullptr, const_cast<char*>("Built"), 77);
    XiObjDef* form = xi_add_form_def(def, 2, 2);
    for (int32_t i = 0; i < 11; ++i) // the eleventh child grows the array past ten slots
        ASSERT_NE(xi_add_field_def(form, 10 + i, 8 + 24 * i, 8, 80, 65, 10 + i, 20, 0, 0, 0, 0, 0), nullptr);
    ASSERT_NE(xi_add_button_def(def, 30, nullptr, 65, "OK", 30), nullptr);
    // Group members are named by id and may sit deeper in the tree: these two are fields of the
    // form, while the group hangs under the interface.
    const int32_t members[] = {10, 11};
    ASSERT_NE(xi_add_group_def(def, 40, 2, members), nullptr);
    ASSERT_EQ(form->nbr_children, 11);
    // Ids start at 10, so the eleventh child, at index 10, carries id 20; finding it there shows
    // that growing the array kept the order.
    EXPECT_EQ(form->children[10]->cid, 20);
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    EXPECT_EQ(itf->app_data, 77u);
    XiObj* field = xi_get_obj(itf, 20);
    ASSERT_NE(field, nullptr);
    XiRect r{};
    xi_get_rect(field, &r);
    // Vertical 8 + 24 * 10 = 248, horizontal 8, in form units. XiFuToPixels converts the point in
    // place, after which its horizontal part must equal the left edge of the live field.
    XiPoint at{8 + 24 * 10, 8};
    XiFuToPixels(itf, &at, 1);
    EXPECT_EQ(r.left, at.horizontal);
    int32_t count = 0;
    xi_get_obj_members(xi_get_obj(itf, 40), &count);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(xi_get_text(itf, nullptr, 0), "Built");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DefBuildersTest, DefinitionRectangles) {
    XiObjDef* def = Keep(xi_create_itf_def(1, LoggingCallback, nullptr, nullptr, 0));
    auto* id = static_cast<XiItfDef*>(def->type_def);
    id->pixel_units = 1; // rectangles in pixels: the arithmetic shows plainly
    XiObjDef* flat = xi_add_button_def(def, 2, nullptr, 65, "Flat", 2);
    // Top and bottom are both 10, so the button has no height of its own and the minimum has to
    // come from the preference.
    static_cast<XiBtnDef*>(flat->type_def)->pixel_rect = {10, 20, 10, 60};
    for (int32_t i = 0; i < 3; ++i) {
        XiObjDef* b = xi_add_button_def(def, 3 + i, nullptr, 65, "B", 3 + i);
        // Three buttons, each 20 high and 30 apart, with bottoms at 50, 80 and 110 and a right
        // edge of 140. The last one sets the extent expected of the whole interface.
        static_cast<XiBtnDef*>(b->type_def)->pixel_rect = {30 + 30 * i, 40, 50 + 30 * i, 140};
    }
    const int32_t member[] = {2};
    XiObjDef* group = xi_add_group_def(def, 9, 1, member);
    XiRect r{};
    xi_get_def_rect(flat, &r);
    EXPECT_EQ(r.bottom - r.top, 12) << "a zero-height button gets preference 46";
    // A group only names members and has no rectangle, so the answer is null.
    EXPECT_EQ(xi_get_def_rect(group, &r), nullptr);
    // The interface was created without a rectangle, so its size comes from its children: from the
    // corner (0, 0) to the largest bottom and right.
    xi_get_def_rect(def, &r);
    EXPECT_EQ(r.top, 0) << "from the corner";
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 140) << "no margins in pixels";
    EXPECT_EQ(r.bottom, 110);
    id->pixel_units = 0; // form units: the margins of preferences 38 and 39 are added
    XiRect fu{};
    xi_get_def_rect(def, &fu);
    XiFontHandle font;
    XiFontGetDefault(font);
    // The margins are kept in form units, so they are converted with the default font before being
    // added to 110 and 140. The children's numbers themselves are the same in both modes.
    XiPoint margin{static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginV)),
                   static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginH))};
    XiFuToPixelsWithFont(font.Get(), &margin, 1);
    EXPECT_EQ(fu.bottom, 110 + margin.vertical);
    EXPECT_EQ(fu.right, 140 + margin.horizontal);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DefBuildersTest, OneDefaultButtonPerInterfaceAndDefinitionsOfLiveObjects) {
    XiObjDef* def = ItfDef();
    ButtonDef(def, 2, kXiBtnPush, "One", {10, 10, 30, 90});
    XiObjDef* box = ContainerDef(def, 3, {40, 10, 80, 200});
    // The second button sits inside a container while the first hangs directly under the
    // interface, so the test shows that the default is unique across the whole interface and not
    // per parent.
    ButtonDef(box, 4, kXiBtnPush, "Two", {0, 0, 0, 0});
    TextDef(def, 5, "Caption", {90, 10, 110, 120});
    XiObj* itf = Make(def);
    XiObj* one = xi_get_obj(itf, 2);
    XiObj* two = xi_get_obj(itf, 4);
    EXPECT_EQ(xi_button_set_default(one, 1), 1);
    EXPECT_EQ(xi_button_set_default(two, 1), 1);
    EXPECT_EQ(static_cast<XiBtnData*>(one->data)->default_button, 0);
    EXPECT_EQ(static_cast<XiBtnData*>(two->data)->default_button, 1);
    // Neither a text object nor null can become the default; both calls return 0 instead of
    // reporting an error.
    EXPECT_EQ(xi_button_set_default(xi_get_obj(itf, 5), 1), 0);
    EXPECT_EQ(xi_button_set_default(nullptr, 1), 0);

    // The description is a new definition built from the live object, so its rectangle is compared
    // with the object's current one and the caller frees it.
    XiObjDef* again = xi_get_def(xi_get_obj(itf, 5));
    ASSERT_NE(again, nullptr);
    auto* td = static_cast<XiTextDef*>(again->type_def);
    EXPECT_STREQ(td->text, "Caption");
    XiRect r{};
    xi_get_def_rect(again, &r);
    XiRect live{};
    xi_get_rect(xi_get_obj(itf, 5), &live);
    EXPECT_EQ(r.top, live.top);
    EXPECT_EQ(r.right, live.right);
    xi_def_free(again);
    EXPECT_EQ(xi_get_def(box ? xi_get_obj(itf, 3) : nullptr), nullptr) << "containers are not described";
}

TEST_F(DefBuildersTest, FieldsListsAndColumnsAreDescribedFromTheirLiveState) {
    XiRect rect{0, 0, 400, 300};
    XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
    static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
    XiObjDef* form = xi_add_form_def(def, 2, 0);
    XiObjDef* field =
        xi_add_field_def(form, 5, 10, 10, 120, 0x41, 6, 40, 0x000080, 0xFFFF00, 0x808080, 0xC0C0C0, 0xFF0000);
    // The builder has no arguments for these settings, so they are written into the type
    // definition before Make reads it.
    auto* fd = static_cast<XiFieldDef*>(field->type_def);
    fd->has_button = 1;
    fd->button_kind = 1;
    fd->auto_tab = 1;
    fd->enter_in_field = 1;
    fd->word = 0x1234;
    XiObjDef* list = xi_add_list_def(def, 10, 60, 10, 100, 0x41, 0x000080, 0xFFFFFF, 0, 0, 0, 11);
    auto* ld = static_cast<XiListDef*>(list->type_def);
    ld->single_select = 1;
    ld->drag_rows = 1; // not described
    ld->row_frame_color = 0x00FF00;
    XiObjDef* column = xi_add_column_def(list, 20, 0x41, 1, 5, 30, "Name");
    static_cast<XiColumnDef*>(column->type_def)->look[2] = 7;
    xi_add_column_def(list, 21, 0x41, 2, 3, 10, "Age");
    XiObj* itf = Make(def);
    XiObj* list_obj = xi_get_obj(itf, 10);
    // Changed after the objects exist: the description has to show this heading and the one fixed
    // column, which the definition never contained.
    xi_set_text(list_obj->children[0], "Full name");
    xi_set_fixed_columns(list_obj, 1);

    XiObjDef* f = xi_get_def(xi_get_obj(itf, 5));
    ASSERT_NE(f, nullptr);
    const auto* got = static_cast<const XiFieldDef*>(f->type_def);
    EXPECT_EQ(got->buf_size, 40);
    EXPECT_EQ(got->back_color, 0xFFFF00u);
    EXPECT_EQ(got->fore_color, 0x000080u);
    EXPECT_EQ(got->active_back_color, 0xFFFF00u) << "the back colour again";
    EXPECT_EQ(got->active_fore_color, 0xFF0000u);
    EXPECT_EQ(got->has_button, 1);
    EXPECT_EQ(got->button_kind, 1u);
    EXPECT_EQ(got->auto_tab, 1);
    EXPECT_EQ(got->enter_in_field, 1);
    EXPECT_EQ(got->word, 0x1234u);
    EXPECT_EQ(got->next_cid, 6);
    // Freed only now, because got points into it.
    xi_def_free(f);

    XiObjDef* l = xi_get_def(list_obj);
    ASSERT_NE(l, nullptr);
    const auto* lgot = static_cast<const XiListDef*>(l->type_def);
    EXPECT_EQ(lgot->single_select, 1);
    EXPECT_EQ(lgot->drag_rows, 0);
    EXPECT_EQ(lgot->row_frame_color, 0x00FF00u);
    EXPECT_EQ(lgot->fixed_columns, 1);
    EXPECT_EQ(lgot->next_cid, 11);
    ASSERT_EQ(l->nbr_children, 2);
    // The columns were added with orders 1 and 2 but are described as 0 and 10: their sequence is
    // kept, not the numbers. The second column's look entry was never set and stays 0.
    struct Row {
        const char* heading;
        uint16_t order, width, buf_size, look2;
    } rows[] = {{"Full name", 0, 5, 30, 7}, {"Age", 10, 3, 10, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(rows[i].heading);
        const auto* c = static_cast<const XiColumnDef*>(l->children[i]->type_def);
        EXPECT_STREQ(c->heading, rows[i].heading) << "the live heading";
        EXPECT_EQ(c->order, rows[i].order);
        EXPECT_EQ(c->width, rows[i].width) << "characters: the interface uses pixels";
        // The pixel width is taken from the list manager's live column, next to the width in
        // characters.
        EXPECT_EQ(c->pix_width, lm_get_column_width(XiListLm(list_obj), i));
        EXPECT_EQ(c->buf_size, rows[i].buf_size);
        EXPECT_EQ(c->look[2], rows[i].look2);
    }
    // The description makes the list again.
    xi_delete(list_obj);
    // The old list must be gone before the new one is made with the same id, or the lookup below
    // could find the wrong object. From here on list_obj must not be used.
    ASSERT_EQ(xi_get_obj(itf, 10), nullptr);
    xi_create(itf, l);
    // The definition is freed before the new list is examined, so the checks also show that the
    // list does not depend on it.
    xi_def_free(l);
    XiObj* again = xi_get_obj(itf, 10);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->nbr_children, 2);
    EXPECT_STREQ(xi_get_text(again->children[0], nullptr, 0), "Full name");
    EXPECT_EQ(xi_get_fixed_columns(again), 1);
    EXPECT_EQ(static_cast<XiListData*>(again->data)->next_cid, 11);
    EXPECT_TRUE(Errors().empty());
}

// A saved layout keeps the width a live column describes and gives it back to
// the column: no column comes back narrower, and none vanishes.
TEST_F(DefBuildersTest, ADescribedColumnWidthGivesTheColumnBackAtLeastAsWide) {
    XiRect rect{0, 0, 400, 300};
    XiObjDef* def = xi_create_itf_def(1, LoggingCallback, &rect, nullptr, 0);
    XiObjDef* list = xi_add_list_def(def, 10, 60, 10, 100, 0x41, 0x000080, 0xFFFFFF, 0, 0, 0, 11);
    xi_add_column_def(list, 20, 0x41, 1, 80, 30, "Name");
    XiObj* itf = Make(def);
    XiObj* column = xi_get_obj(itf, 10)->children[0];
    LM lm = XiListLm(xi_get_obj(itf, 10));
    const int32_t cw = XiCharWidth(itf);
    // One pixel less than a character must still be a real width, so a character has to be wider
    // than one pixel.
    ASSERT_GT(cw, 1);
    // The pixel widths lie just below, just above and exactly on a unit boundary, where rounding
    // down would lose pixels or give zero.
    const struct {
        const char* name;
        bool pixel_units;
        int32_t pixels;
    } cases[] = {
        {"form units, one pixel", false, 1},
        {"form units, less than a character", false, cw - 1},
        {"form units, a character and a pixel", false, cw + 1},
        {"form units, ten characters", false, 10 * cw},
        {"characters, less than a character", true, cw - 1},
        {"characters, two and a half", true, 2 * cw + cw / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Switching the unit on the live interface lets one column serve both ways of describing a
        // width.
        XiItfDataOf(itf)->pixel_units = c.pixel_units ? 1 : 0;
        xi_column_set_pixel_width(column, c.pixels);
        ASSERT_EQ(lm_get_column_width(lm, 0), c.pixels);
        XiObjDef* saved = xi_get_def(column);
        ASSERT_NE(saved, nullptr);
        const int32_t width = static_cast<const XiColumnDef*>(saved->type_def)->width;
        xi_def_free(saved);
        EXPECT_GT(width, 0) << "a narrow column keeps a width";
        // Moves the column away from the tested width first, so that setting the saved width has
        // to do the work; otherwise a call without effect would pass.
        xi_column_set_pixel_width(column, 200);
        xi_column_set_width(column, width);
        const int32_t restored = lm_get_column_width(lm, 0);
        EXPECT_GE(restored, c.pixels);
        // Rounding up may add less than one unit. With characters of 8 pixels, 20 pixels are saved
        // as 3 characters and come back as 24, under the limit of 28. A form unit is an eighth of
        // a character across, and the extra pixel allows for its own rounding.
        EXPECT_LT(restored, c.pixels + (c.pixel_units ? cw : cw / 8 + 1)) << "at most one unit wider";
    }
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace xi_test
