/*
 * Exercises the xi_ access functions for attributes, texts, selections, ids and rectangles, and
 * the font and text area helpers beside them. Each test first completes a tree of definitions,
 * then has Make build the objects and looks them up by cid. A call on an object of the wrong type
 * reports an error id instead of stopping the test, and Errors() lists these ids in order, so an
 * exact comparison also proves that the calls before it were quiet.
 */
#include <cstring>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/focus.h"
#include "xi/text/field.h"

namespace xi_test {
namespace {

using AccessTest = XiLibTest;

// Defines a group by the cids of its members. Only the numbers are stored, so a member may be
// defined after the group, as field 5 is in the search test, or not at all, as in the attribute
// test.
XiObjDef* GroupDef(XiObjDef* parent, int32_t cid, std::initializer_list<int32_t> members) {
    XiObjDef* def = AddDef(parent, XIT_GROUP, cid, nullptr);
    auto* gd = TypeDef<XiGroupDef>(def);
    gd->count = static_cast<int32_t>(members.size());
    // The array is allocated with def as its parent and has one slot for each member.
    gd->cids = static_cast<int32_t*>(XiTreeAlloc(sizeof(int32_t) * members.size(), def));
    int32_t i = 0;
    for (int32_t m : members)
        gd->cids[i++] = m;
    def->type_def = gd;
    return def;
}

TEST_F(AccessTest, AttributeWordsByType) {
    XiObjDef* def = ItfDef();
    ContainerDef(def, 20, {100, 10, 140, 200});
    GroupDef(def, 30, {5});
    TextDef(def, 40, "Label", {10, 10, 30, 100});
    XiObj* itf = Make(def);
    struct Row {
        const char* name;
        XiObj* obj;
        uint32_t attrib;
    } rows[] = {{"container", xi_get_obj(itf, 20), 65},
                {"interface", itf, 65},
                {"group", xi_get_obj(itf, 30), 0},
                {"text", xi_get_obj(itf, 40), kXiAttrVisible | kXiAttrEnabled}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.obj, nullptr);
        EXPECT_EQ(xi_get_attrib(row.obj), row.attrib);
    }
    xi_set_attrib(xi_get_obj(itf, 20), 0);
    // Exactly one id: setting a container's attributes is refused, and the four reads above, the
    // group's included, reported nothing.
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrSetAttrib});
    // An object made by hand with nothing but a type set. For type 99 the getter answers 0 and
    // reports an error.
    XiObj fake{};
    fake.type = 99;
    EXPECT_EQ(xi_get_attrib(&fake), 0u);
    EXPECT_EQ(Errors().back(), kXiErrGetAttrib);
}

TEST_F(AccessTest, TextCopiesAreBoundedByTheBufferAndASizeOfZeroCopiesNothing) {
    XiObjDef* def = ItfDef();
    TextDef(def, 40, "0123456789", {10, 10, 30, 100});
    XiObj* itf = Make(def);
    XiObj* text = xi_get_obj(itf, 40);
    struct Row {
        const char* name;
        int32_t size;
        const char* copied;
    } rows[] = {{"size 5: four characters and a zero", 5, "0123"},
                {"size 1: only the zero", 1, ""},
                {"size 0: nothing", 0, "untouched"},
                {"a large buffer: all of it", 64, "0123456789"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char buffer[64];
        // The known content tells a buffer that was never written, as with size 0, from one that
        // got an empty string, as with size 1.
        std::strcpy(buffer, "untouched");
        // The size limits only the copy and counts the closing zero, so size 5 leaves room for
        // "0123". The returned pointer gives the whole text whatever the size.
        const char* whole = xi_get_text(text, buffer, row.size);
        EXPECT_STREQ(whole, "0123456789");
        EXPECT_STREQ(buffer, row.copied);
    }
    xi_set_text(text, "new");
    // With no buffer and size 0 the call serves purely to read the text through its result.
    EXPECT_STREQ(xi_get_text(text, nullptr, 0), "new");
    // A row has no text to get or set through these calls: the getter answers null, and each of
    // the two reports an id of its own.
    XiObj row_obj{};
    row_obj.type = XIT_ROW;
    EXPECT_EQ(xi_get_text(&row_obj, nullptr, 0), nullptr);
    xi_set_text(&row_obj, "x");
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrGetTextRow, kXiErrSetTextRow}));
}

TEST_F(AccessTest, SelectionsBelongToTheFocusFieldAndAButtonHasNone) {
    XiObjDef* def = ItfDef();
    ButtonDef(def, 7, kXiBtnPush, "Go", {10, 10, 40, 90});
    FieldDef(def, 5, {60, 10, 80, 150});
    XiObj* itf = Make(def);
    XiObj* button = xi_get_obj(itf, 7);
    XiObj* field = xi_get_obj(itf, 5);
    // The button, defined first, has the focus from the start, which leaves the field without it
    // for the first reading.
    ASSERT_EQ(xi_get_focus(itf), button);
    xi_set_text(field, "hello world");
    // Neither value can be mistaken for an answer, so the zeros below must have been written by
    // the call.
    int32_t start = -1, stop = -1;
    xi_get_sel(field, &start, &stop);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(stop, 0);
    EXPECT_TRUE(Errors().empty()) << "a field without the focus answers (0, 0) quietly";
    xi_get_sel(button, &start, &stop);
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrGetSel});
    xi_set_sel(field, 2, 5); // takes the focus without events
    EXPECT_EQ(xi_get_focus(itf), field);
    xi_get_sel(field, &start, &stop);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(stop, 5);
    // The earlier xi_get_sel error is still in the list, hence the look at the last id only.
    xi_set_sel(button, 0, 1);
    EXPECT_EQ(Errors().back(), kXiErrSetSel);
}

TEST_F(AccessTest, TheSearchByIdPassesGroupsAndWarnsOfThemWhenAsked) {
    XiObjDef* def = ItfDef();
    // The group is defined before the field, so it is child 0 of the interface and the field is
    // child 1, the object that the lookups below must find.
    GroupDef(def, 30, {5});
    FieldDef(def, 5, {60, 10, 80, 150});
    XiObj* itf = Make(def);
    XiObj* group = xi_get_obj(itf, 30);
    EXPECT_EQ(group->type, XIT_GROUP);
    EXPECT_EQ(xi_get_obj(group, 5), nullptr) << "members are not children";
    EXPECT_EQ(xi_get_obj(itf, 5), Child(itf, 1));
    EXPECT_TRUE(Errors().empty());
    // The preference adds a warning when the id sought is also listed in a group. The object found
    // stays the same.
    xi_set_pref(kXiPrefGetObjWarning, 1);
    EXPECT_EQ(xi_get_obj(itf, 5), Child(itf, 1));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrGetObjCid});
    int32_t count = 0;
    // The stored cids are turned into objects here. After 99 is added the group lists two cids,
    // but the count stays 1 because no object has that id.
    XiObj** members = xi_get_obj_members(group, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(members[0], Child(itf, 1));
    xi_group_add_member(group, 99); // not in the tree: not a member object
    members = xi_get_obj_members(group, &count);
    EXPECT_EQ(count, 1);
}

TEST_F(AccessTest, NewRectanglesByType) {
    XiObjDef* def = ItfDef();
    TextDef(def, 40, "Label", {10, 10, 30, 100});
    LineDef(def, 41, {50, 10}, {50, 200});
    FormDef(def, 42);
    XiObj* itf = Make(def);
    // For the line this reads as two points, (60, 20) and (90, 150), vertical first. Reading the
    // rectangle back must give the same four numbers as for the text.
    const XiRect to{60, 20, 90, 150};
    struct Row {
        const char* name;
        int32_t cid;
        XiRect expected;
    } rows[] = {{"a text takes it", 40, to}, {"a line: its two points", 41, to}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XiObj* obj = xi_get_obj(itf, row.cid);
        xi_set_rect(obj, &to, 1);
        XiRect r{};
        xi_get_rect(obj, &r);
        EXPECT_EQ(r.top, row.expected.top);
        EXPECT_EQ(r.left, row.expected.left);
        EXPECT_EQ(r.bottom, row.expected.bottom);
        EXPECT_EQ(r.right, row.expected.right);
    }
    // Checked before the refused calls, so that both ids in the last comparison come from them.
    EXPECT_TRUE(Errors().empty());
    // A form refuses a new rectangle, and so does the interface through xi_set_rect_only. Both
    // report the same id.
    xi_set_rect(xi_get_obj(itf, 42), &to, 0);
    xi_set_rect_only(itf, &to);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrSetRect, kXiErrSetRect}));
}

TEST_F(AccessTest, ObjectFontsAndFieldTextAreas) {
    XiObjDef* def = ItfDef();
    XiObjDef* text = TextDef(def, 40, "Label", {10, 10, 30, 100});
    // The font is set in the definition before Make runs; size 14 and bold are then expected from
    // the object built from it.
    XiFontGet(static_cast<XiTextDef*>(text->type_def)->font, 2, 14, true, false, false);
    LineDef(def, 41, {50, 10}, {50, 200});
    XiObjDef* form = FormDef(def, 42);
    struct Side {
        int32_t cid;
        uint16_t left;
    } sides[] = {{43, 0}, {44, 1}};
    for (const Side& side : sides) {
        // The flag also spaces the fields: the one with 0 spans 60 to 80 from top to bottom, the
        // one with 1 spans 90 to 110, so they do not overlap.
        auto* fd = static_cast<XiFieldDef*>(
            FieldDef(form, side.cid, {60 + 30 * side.left, 10, 80 + 30 * side.left, 150})->type_def);
        fd->has_button = 1;
        fd->button_left = side.left;
        fd->button_kind = 1;
    }
    XiObj* itf = Make(def);

    XiFontHandle font;
    XiObjFontGet(font, xi_get_obj(itf, 40));
    ASSERT_TRUE(font.IsSet());
    EXPECT_EQ(font->GetSize(), 14);
    EXPECT_TRUE(font->IsBold());
    // The handle still holds the label's font, so finding it empty shows that the call clears it
    // for an object without one.
    XiObjFontGet(font, xi_get_obj(itf, 41));
    EXPECT_TRUE(font.IsEmpty()) << "a line has no font";

    // The text area: beside a right-hand button, from a left-hand one on.
    for (const Side& side : sides) {
        SCOPED_TRACE(side.left ? "left-hand button" : "right-hand button");
        XiObj* field = xi_get_obj(itf, side.cid);
        // The field's own text record supplies the button and text rectangles that the result is
        // measured against.
        const STX_RECORD* stx = static_cast<const XiFieldData*>(field->data)->stx;
        XiRect r{};
        XiFieldTextRect(field, &r);
        // A left-hand button lies inside the area, which starts at the button's left edge. A
        // right-hand one lies outside it.
        EXPECT_EQ(r.left, side.left ? stx->button_rect.left : stx->text_rect.left);
        EXPECT_EQ(r.right, stx->text_rect.right);
        // The button limits the right edge only when it is on the right; for the other side
        // r.right is compared with itself.
        EXPECT_LE(r.right, side.left ? r.right : stx->button_rect.left);
    }
    XiRect line{}, as_field{};
    XiFieldTextRect(xi_get_obj(itf, 41), &as_field);
    xi_get_rect(xi_get_obj(itf, 41), &line);
    EXPECT_EQ(as_field.right, line.right) << "other types: their rectangle";
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace xi_test
