/*
 * Checks how a tree of XI objects is built from definitions, changed and taken apart. A test
 * describes the tree with helpers such as ItfDef, FormDef and ButtonDef, which hang definitions
 * under a parent, and edits those definitions before Make turns them into live objects. It then
 * reads the results through the child arrays and by casting an object's data to the struct for its
 * type. Errors raised on the way collect in Errors(), which is compared with exact codes or
 * expected to be empty. Children are found by position with Child or by cid with xi_get_obj.
 */
#include <cstring>
#include <string>

#include "platform/ui/tool_tip.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/access.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xin/tips_mdi.h"

namespace xi_test {
namespace {

using ObjectTreeTest = XiLibTest;

// Position i among the children answers to the i-th definition added, which is why the types can
// be listed in order. The itf pointer leads to the root from the children and from the
// grandchildren alike, and the root's own itf is itself, so no climbing through parent is needed
// to reach the interface.
TEST_F(ObjectTreeTest, TreeHasTheDefinitionsShapeAndTheVirtualSizeHoldsIt) {
    XiObjDef* def = ItfDef();
    XiObjDef* form = FormDef(def, 10);
    // Rectangles are written top, left, bottom, right: the fields become three rows with tops 20,
    // 50 and 80, each from 10 to 110 across.
    for (int i = 0; i < 3; ++i)
        FieldDef(form, 11 + i, {20 + 30 * i, 10, 40 + 30 * i, 110});
    XiObjDef* box = ContainerDef(def, 20, {10, 200, 130, 300});
    for (int i = 0; i < 4; ++i)
        ButtonDef(box, 21 + i, kXiBtnRadio, "choice", {});
    LineDef(def, 30, {300, 5}, {300, 400});
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    ASSERT_EQ(itf->nbr_children, 3);
    EXPECT_EQ(itf->itf, itf);
    const int32_t types[] = {XIT_FORM, XIT_CONTAINER, XIT_LINE};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Child(itf, i)->type, types[i]);
        EXPECT_EQ(Child(itf, i)->parent, itf);
        EXPECT_EQ(Child(itf, i)->itf, itf);
    }
    XiObj* f = Child(itf, 0);
    ASSERT_EQ(f->nbr_children, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Child(f, i)->cid, 11 + i);
        EXPECT_EQ(Child(f, i)->itf, itf);
    }
    ASSERT_EQ(Child(itf, 1)->nbr_children, 4);
    EXPECT_EQ(Child(Child(itf, 1), 3)->cid, 24);
    // Lowest bottom 300 px, rightmost right 400 px, in form units.
    XiPoint edge{300, 400};
    // Converts the point in place. The virtual size is kept in form units, so the pixel values
    // could not be compared with it directly.
    XiPixelsToFu(itf, &edge, 1);
    const XiItfData* d = XiItfDataOf(itf);
    // Only a lower bound is required: the virtual size may be larger than the outermost object
    // needs, but never smaller.
    EXPECT_GE(d->virtual_height, edge.vertical);
    EXPECT_GE(d->virtual_width, edge.horizontal);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectTreeTest, EleventhChildGrowsTheArrayAndDeletingKeepsOrder) {
    XiObjDef* def = ItfDef();
    for (int i = 0; i < 11; ++i)
        RectDef(def, 100 + i, {i * 10, 0, i * 10 + 8, 50});
    XiObj* itf = Make(def);
    ASSERT_EQ(itf->nbr_children, 11);
    // Eleven children no longer fit in ten places, and the capacity is then 20 rather than 11, so
    // capacity and nbr_children must not be confused.
    EXPECT_EQ(XiObjChildCapacity(itf), 20);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(XiObjChildIndex(Child(itf, i)), i);
    // Removes cid 105. The five children after it, 106 to 110, each move down one place, so the
    // array stays dense and in order.
    EXPECT_EQ(xi_delete(Child(itf, 5)), 1);
    ASSERT_EQ(itf->nbr_children, 10);
    std::vector<int32_t> cids;
    for (int i = 0; i < 10; ++i)
        cids.push_back(Child(itf, i)->cid);
    EXPECT_EQ(cids, (std::vector<int32_t>{100, 101, 102, 103, 104, 106, 107, 108, 109, 110}));
    // Re-inserting at a position shifts the later children up.
    XiObj* last = Child(itf, 9);
    // Removing only detaches the object. It is not destroyed, so the same pointer can be added
    // again, here in front of cid 100.
    XiObjRemoveChild(last);
    XiObjAddChild(last, 0);
    EXPECT_EQ(Child(itf, 0)->cid, 110);
    EXPECT_EQ(Child(itf, 1)->cid, 100);
    XiObjRemoveChild(last);
    // The object is already detached, so this second removal reports 20001. As that is the only
    // error in the list, the earlier removals and the insertion reported nothing.
    XiObjRemoveChild(last);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{20001}));
    // Puts the object back under its parent, so that the test does not end with an object that is
    // missing from the tree.
    XiObjAddChild(last, -1);
}

// The text holds two 'e' bytes, at offsets 3 and 9. Occurrence 2 therefore puts the marker before
// offset 9, giving "Save and &exit", while occurrence 3 finds nothing and leaves the text as it
// was. Occurrence 0 asks for no marker, and 'E' does not match 'e'.
TEST_F(ObjectTreeTest, MnemonicMarkerGoesBeforeTheChosenOccurrence) {
    struct Row {
        const char* name;
        int32_t kind;
        const char* text;
        uint8_t mnemonic;
        uint16_t occurrence;
        const char* expected;
    } const rows[] = {
        {"second e", kXiBtnPush, "Save and exit", 'e', 2, "Save and &exit"},
        {"first", kXiBtnCheck, "Save and exit", 'S', 1, "&Save and exit"},
        {"occurrence 0", kXiBtnPush, "Save and exit", 'e', 0, "Save and exit"},
        {"past the last", kXiBtnRadio, "Save and exit", 'e', 3, "Save and exit"},
        {"bytes exact", kXiBtnPush, "Save and exit", 'E', 1, "Save and exit"},
        {"kind without marker", kXiBtnRadio2, "Save and exit", 'e', 2, "Save and exit"},
    };
    XiObjDef* def = ItfDef();
    for (const Row& row : rows) {
        // The buttons share cid 0, so they can only be told apart by position, which follows the
        // order of the rows.
        XiObjDef* b = ButtonDef(def, 0, row.kind, row.text, {0, 0, 20, 80});
        static_cast<XiBtnDef*>(b->type_def)->mnemonic = row.mnemonic;
        static_cast<XiBtnDef*>(b->type_def)->mnemonic_occurrence = row.occurrence;
    }
    XiObj* itf = Make(def);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(static_cast<XiBtnData*>(Child(itf, static_cast<int>(i))->data)->text, rows[i].expected);
    }
}

// A button whose top equals its bottom gets its height from preference 46, which is 12 by default:
// 0 becomes 0 to 12, and 30 becomes 30 to 42. A real height such as 30 to 50 is kept. The width is
// not filled in, so the empty rectangle still has right 0.
TEST_F(ObjectTreeTest, ButtonPlacementOutsideAContainer) {
    XiObjDef* def = ItfDef();
    ButtonDef(def, 1, kXiBtnPush, "zero", {});
    ButtonDef(def, 2, kXiBtnPush, "flat", {30, 40, 30, 120});
    ButtonDef(def, 3, kXiBtnPush, "given", {30, 40, 50, 120});
    XiObj* itf = Make(def);
    auto rect = [&](int i) { return static_cast<XiBtnData*>(Child(itf, i)->data)->rect; };
    EXPECT_EQ(rect(0).top, 0);
    EXPECT_EQ(rect(0).bottom, 12) << "top equals bottom: preference 46 high";
    EXPECT_EQ(rect(0).right, 0);
    EXPECT_EQ(rect(1).bottom, 42);
    EXPECT_EQ(rect(2).bottom, 50);
    EXPECT_EQ(static_cast<XiBtnData*>(Child(itf, 2)->data)->window, nullptr) << "drawn by XI";
}

// Each row builds one faulty definition under a holder of its own and creates it under an
// interface that was made without errors. The fault is reported through Errors(), and creation may
// still hand back an object, so a caller can't take a non-null result as proof that the definition
// was right.
TEST_F(ObjectTreeTest, DefinitionErrorsAreReportedAfterTheObjectIsComplete) {
    struct Row {
        const char* name;
        int32_t expected;
        XiObjDef* (*build)(XiObjDef* itf);
    } const rows[] = {
        {"mixed kinds", 20013,
         [](XiObjDef* itf) {
             XiObjDef* c = ContainerDef(itf, 5, {0, 0, 40, 200});
             ButtonDef(c, 6, kXiBtnCheck, "a", {});
             ButtonDef(c, 7, kXiBtnRadio, "b", {});
             return c;
         }},
        {"text in a container", 20012,
         [](XiObjDef* itf) {
             XiObjDef* c = ContainerDef(itf, 5, {0, 0, 40, 200});
             TextDef(c, 6, "no", {});
             return c;
         }},
        {"cell", 20016, [](XiObjDef* itf) { return AddDef(itf, XIT_CELL, 5, nullptr); }},
        {"row", 20016, [](XiObjDef* itf) { return AddDef(itf, XIT_ROW, 5, nullptr); }},
        {"out of range", 20016, [](XiObjDef* itf) { return AddDef(itf, 14, 5, nullptr); }},
        {"rect with children", 20050,
         [](XiObjDef* itf) {
             XiObjDef* r = RectDef(itf, 5, {0, 0, 10, 10});
             RectDef(r, 6, {0, 0, 5, 5});
             return r;
         }},
        {"line with children", 20051,
         [](XiObjDef* itf) {
             XiObjDef* l = LineDef(itf, 5, {0, 0}, {0, 10});
             RectDef(l, 6, {0, 0, 5, 5});
             return l;
         }},
        {"button with children", 20052,
         [](XiObjDef* itf) {
             XiObjDef* b = ButtonDef(itf, 5, kXiBtnPush, "b", {0, 0, 10, 10});
             RectDef(b, 6, {0, 0, 5, 5});
             return b;
         }},
        {"text with children", 20055,
         [](XiObjDef* itf) {
             XiObjDef* t = TextDef(itf, 5, "t", {0, 0, 10, 10});
             RectDef(t, 6, {0, 0, 5, 5});
             return t;
         }},
    };
    XiObj* itf = Make(ItfDef());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Codes pile up in the list, so without this a row would also see the errors of the rows
        // before it.
        Errors().clear();
        XiObjDef* holder = Keep(ItfDef());
        XiObjDef* child = row.build(holder);
        // Only the faulty part is created, with the live interface as its parent. The holder
        // merely keeps the definitions together and is not made into an object.
        XiObj* made_obj = xi_create(itf, child);
        EXPECT_EQ(Errors(), (std::vector<int32_t>{row.expected}));
        // The result may be null, so it is tested before its type is read.
        if (made_obj && made_obj->type == XIT_RECT) {
            EXPECT_EQ(made_obj->nbr_children, 0) << "the children are not created";
        }
    }
}

TEST_F(ObjectTreeTest, DeletingAFormReleasesWhatNestedFormsHold) {
    XiObjDef* def = ItfDef();
    XiObjDef* outer = FormDef(def, 10);
    XiObjDef* inner = FormDef(outer, 11);
    XiObjDef* text = TextDef(inner, 12, "deep", {10, 10, 30, 100});
    // The text and the button ask for a font with the same values. They end up sharing one counted
    // font, which makes its reference count a measure of how many objects still hold it.
    XiFontGet(static_cast<XiTextDef*>(text->type_def)->font, 2, 17, true, false, false);
    XiObjDef* box = ContainerDef(inner, 13, {40, 10, 70, 200});
    XiObjDef* b = ButtonDef(box, 14, kXiBtnPush, "deeper", {});
    XiFontGet(static_cast<XiBtnDef*>(b->type_def)->font, 2, 17, true, false, false);
    XiObj* itf = Make(def);
    // The definitions hold references too. They must go before the count is read, or it would
    // include them as well as the live objects. Clearing defs then drops the pointer to the freed
    // definition.
    XiDefFree(def);
    defs.clear();
    XiFontHandle held;
    XiFontFind(held, 2, 17, true, false, false);
    ASSERT_TRUE(held.IsSet());
    EXPECT_EQ(held->GetRefCount(), 3) << "the text, the button and this handle";
    // Deletes the outer form only. The text sits two levels below it and the button three, so the
    // count falls from 3 to 1 only if the deletion reaches all the way down.
    EXPECT_EQ(xi_delete(Child(itf, 0)), 1);
    EXPECT_EQ(itf->nbr_children, 0);
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_TRUE(Errors().empty());
}

// The two pointers are treated differently when their object goes: focus falls back to the
// interface and so stays usable, while mouse_obj becomes null and has to be tested before use.
TEST_F(ObjectTreeTest, DeletingTheFocusMakesTheInterfaceTheFocus) {
    XiObjDef* def = ItfDef();
    RectDef(def, 5, {0, 0, 10, 10});
    XiObj* itf = Make(def);
    XiItfData* d = XiItfDataOf(itf);
    d->focus = Child(itf, 0);
    d->mouse_obj = Child(itf, 0);
    xi_delete(Child(itf, 0));
    EXPECT_EQ(d->focus, itf);
    EXPECT_EQ(d->mouse_obj, nullptr);
}

TEST_F(ObjectTreeTest, LabelLinksWhicheverIsCreatedSecond) {
    XiObjDef* def = ItfDef();
    XiObjDef* label = TextDef(def, 5, "Remember me", {});
    XiObjDef* check = ButtonDef(def, 6, kXiBtnCheck, "", {100, 10, 120, 160});
    // The link is given from the text's side only. The text is made first, when no button exists
    // yet, so it keeps the definition pointer until the button's creation turns it into links both
    // ways.
    static_cast<XiBtnDef*>(check->type_def)->label_obj = nullptr;
    static_cast<XiTextDef*>(label->type_def)->label_of_def = check;
    XiObj* itf = Make(def);
    XiObj* text = Child(itf, 0);
    XiObj* button = Child(itf, 1);
    auto* bd = static_cast<XiBtnData*>(button->data);
    auto* td = static_cast<XiTextData*>(text->data);
    EXPECT_EQ(td->button_def, nullptr) << "the link to the definition is resolved";
    EXPECT_EQ(bd->label_obj, text);
    EXPECT_EQ(td->button_obj, button);
    // The box: 13 wide at the left end, centred vertically; the label the rest less 18.
    EXPECT_EQ(bd->rect.left, 10);
    EXPECT_EQ(bd->rect.right, 23);
    EXPECT_EQ(bd->rect.top, 103);
    EXPECT_EQ(bd->rect.bottom, 116);
    EXPECT_EQ(bd->hit_rect.right, 28);
    EXPECT_EQ(td->rect.left, 28);
    EXPECT_EQ(td->rect.right, 160);
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

using ButtonCreationTest = XiLibTest;

// The buttons are given empty rectangles, so their places come from the container's layout. With
// no_gap set they are marked packed and stand in one row at an even pitch, each starting where the
// one before it ends.
TEST_F(ButtonCreationTest, ContainerButtonsTakeTheirLayoutCells) {
    XiObjDef* def = ItfDef();
    XiObjDef* box = ContainerDef(def, 10, {10, 10, 40, 400});
    static_cast<XiContainerDef*>(box->type_def)->no_gap = 1;
    for (int i = 0; i < 3; ++i)
        ButtonDef(box, 11 + i, kXiBtnPush, "Button", {});
    XiObj* itf = Make(def);
    XiObj* c = Child(itf, 0);
    ASSERT_EQ(c->nbr_children, 3);
    std::vector<XiRect> cells;
    for (int i = 0; i < 3; ++i) {
        auto* b = static_cast<XiBtnData*>(Child(c, i)->data);
        EXPECT_EQ(b->packed, 1);
        cells.push_back(b->rect);
    }
    EXPECT_EQ(cells[0].top, 10);
    EXPECT_EQ(cells[0].left, 10);
    EXPECT_GT(cells[1].left, cells[0].left);
    EXPECT_EQ(cells[2].left - cells[1].left, cells[1].left - cells[0].left);
    EXPECT_EQ(cells[1].left, cells[0].right) << "packed buttons touch";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ButtonCreationTest, NativeButtonsGetWindowsOfTheirKind) {
    XiObjDef* def = ItfDef();
    XiObjDef* check = ButtonDef(def, 5, kXiBtnCheck, "Check", {10, 10, 30, 100});
    auto* cd = static_cast<XiBtnDef*>(check->type_def);
    cd->native_mode = 2;
    cd->checked = 1;
    XiObjDef* push = ButtonDef(def, 6, kXiBtnPush, "Off", {40, 10, 60, 100});
    // Mode 0 leaves the choice to the preference, so this button gets a native window although its
    // definition does not ask for one.
    static_cast<XiBtnDef*>(push->type_def)->native_mode = 0; // preference 35 is 1
    static_cast<XiBtnDef*>(push->type_def)->attrib = kXiAttrVisible;
    XiObj* itf = Make(def);
    auto* c = static_cast<XiBtnData*>(Child(itf, 0)->data);
    auto* p = static_cast<XiBtnData*>(Child(itf, 1)->data);
    ASSERT_NE(c->window, nullptr);
    ASSERT_NE(p->window, nullptr);
    EXPECT_EQ(c->window->kind, XinKindCheckBox);
    EXPECT_EQ(p->window->kind, XinKindButton);
    EXPECT_EQ(c->window->native->SendMessage(plat::BM_GETCHECK, 0, 0), 1) << "starts checked";
    EXPECT_FALSE(plat::IsWindowEnabled(p->window->native->GetSafeHwnd())) << "without attribute 1";
    xi_delete(Child(itf, 1));
    // Lets the messages left by the deletion be handled before the tree is looked at again.
    plat::PumpUntilIdle();
    EXPECT_EQ(itf->nbr_children, 1);
}

// An object with a help text has a tool tip in its interface's window while
// it is shown: made, hidden, shown again and deleted, the tip comes and goes.
// An empty help text, a hidden object and an interface have none.
TEST_F(ObjectTreeTest, ATipFollowsItsObjectBeingShownAndDeleted) {
    XiObjDef* def = ItfDef();
    def->help = const_cast<char*>("the interface");
    XiObjDef* shown = TextDef(def, 5, "shown", {10, 10, 30, 100});
    shown->help = const_cast<char*>("a shown text");
    XiObjDef* empty = TextDef(def, 6, "empty help", {40, 10, 60, 100});
    empty->help = const_cast<char*>("");
    XiObjDef* hidden = RectDef(def, 7, {70, 10, 90, 100});
    hidden->help = const_cast<char*>("a hidden rectangle");
    // Without kXiAttrVisible the rectangle starts hidden, so its help text must not count yet.
    static_cast<XiRectDef*>(hidden->type_def)->attrib = kXiAttrEnabled;
    plat::CToolTipCtrl* control = nullptr;
    XiObj* itf = Make(def);
    XinWindowTooltipGet(XiItfDataOf(itf)->window, &control);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetToolCount(), 1) << "the shown text's tip alone";

    XiObj* text = xi_get_obj(itf, 5);
    // The attributes are replaced as a whole, not merged: passing kXiAttrEnabled alone clears the
    // visible bit, and showing the text again takes both bits.
    xi_set_attrib(text, kXiAttrEnabled);
    EXPECT_EQ(control->GetToolCount(), 0) << "hidden";
    xi_set_attrib(text, kXiAttrVisible | kXiAttrEnabled);
    EXPECT_EQ(control->GetToolCount(), 1) << "shown again";
    xi_set_attrib(xi_get_obj(itf, 7), kXiAttrVisible | kXiAttrEnabled);
    EXPECT_EQ(control->GetToolCount(), 2) << "the rectangle shown";

    xi_delete(text);
    EXPECT_EQ(control->GetToolCount(), 1) << "a deleted object takes its tip with it";
    // This object had an empty help text and so no tip. Deleting it must leave the rectangle's tip
    // alone.
    xi_delete(xi_get_obj(itf, 6));
    EXPECT_EQ(control->GetToolCount(), 1);
}

} // namespace
} // namespace xi_test
