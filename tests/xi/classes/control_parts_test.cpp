/*
 * Exercises a control's parts (rectangles, colours, help text, cells, fonts, child walks, layout
 * and a list option) before and after its C object exists. Controls are built over definition
 * records and hung under the fixture's interface; CreateIt then turns the tree into objects.
 * Before that step a call edits the definition record, afterwards it reaches the object or the
 * list manager, and a call made in the wrong state adds a code to the shared Errors() list. Tests
 * therefore compare that list as well as the values, and clear it between phases where an error
 * was expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/xi/classes/interface_fixture.h"
#include "xi/classes/control.h"
#include "xi/classes/interface.h"
#include "xi/classes/list_hook.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/list_events.h"
#include "xi/lib/object_setters.h"

namespace xi_test {
namespace {

// Adds no overrides, so calls such as GetRect, SetColor and RequestCells run the base class's own
// code.
class PartControl : public XiControlImp {
    XI_TYPE_OWN(PartControl)

public:
    explicit PartControl(XiObjDef* def) : XiControlImp(def) {}
};

// A layout box as the interface sees one: it records what it was asked and
// reports the sizes it was given.
class FakeBox : public XiControlImp {
public:
    // These three overrides make the class pass for the library's layout box, which is how the
    // interface's layout picks it out. IsKindOf matches the box type exactly and does not ask the
    // base, so it answers false even for the control type it derives from.
    static XiTypeId StaticTypeId() noexcept { return XiBoxTypeId(); }
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }
    bool IsKindOf(XiTypeId type) const noexcept override { return type == StaticTypeId(); }

    explicit FakeBox(XiObjDef* def, XiLayoutSizes sizes) : XiControlImp(def), sizes_(sizes) {}
    // Writes the given sizes through the reference that GetLayoutSizes returns; the interface
    // reads them there when it combines its boxes.
    void MeasureLayout(const XiHandle<XiWindowImp>&) override {
        ++measured;
        GetLayoutSizes() = sizes_;
    }
    // Keeps each rectangle it is handed, in order, so a test can check both how often the box was
    // arranged and where it was put.
    void ArrangeLayout(const XiRect& rect, bool) override {
        arranged.push_back(rect);
        SetLayoutRect(rect);
    }
    // Counts the call without passing it to the base, so a stored rectangle is not applied to any
    // object here.
    void ApplyStoredRect() override { ++applied; }

    int measured = 0, applied = 0;
    std::vector<XiRect> arranged;

private:
    // In the order preferred, minimum, maximum, each as width then height. A maximum of 0 means no
    // limit, as the layout test below shows.
    XiLayoutSizes sizes_;
};

// Copies the text into a std::string because the XiString it was read into ends with this
// function.
std::string Help(const XiControlImp& c) {
    XiString s;
    c.GetHelpText(s);
    return s.c_str();
}

std::string Tip(const XiControlImp& c) {
    XiString s;
    c.GetToolTip(s);
    return s.c_str();
}

class ControlPartsTest : public InterfaceTreeTest {
protected:
    // Puts the control under the interface and also returns a handle, so a test can go on using it
    // after the tree takes it. Arguments after the definition go to the control's constructor, as
    // FakeBox needs for its sizes.
    template <class T = PartControl, class... A> XiHandle<T> Add(XiObjDef* def, A... args) {
        auto c = XiMake<T>(def, args...);
        itf->AddChild(XiHandle<XiControlImp>(c.Get()));
        return c;
    }
    // A list (id 10) with a column of each heading (ids 20 on), created with
    // three rows (ids 100 to 102); list is its control. The list's object,
    // null when the creation failed.
    XiObj* CreateListWithThreeRows(std::initializer_list<const char*> headings, XiHandle<PartControl>& list) {
        XiObjDef* def = AddDef(nullptr, XIT_LIST, 10, nullptr);
        auto* ld = TypeDef<XiListDef>(def);
        ld->attrib = kXiAttrVisible | kXiAttrEnabled;
        ld->pixel_rect = XiRect{10, 10, 110, 200};
        def->type_def = ld;
        // Orders count from 1 and ids follow from them as 19 + order: the headings "a" and "b"
        // become columns 20 and 21 with orders 1 and 2.
        uint16_t order = 1;
        for (const char* heading : headings) {
            xi_add_column_def(def, 19 + order, kXiAttrVisible | kXiAttrEnabled, order, 8, 20, heading);
            ++order;
        }
        list = Add(def);
        CreateIt();
        XiObj* obj = list->GetCObject();
        // Rows can be inserted only into a created list. After a failed creation the null object
        // is returned as it is, and callers assert on it before going on.
        if (obj)
            for (int32_t r = 0; r < 3; ++r)
                xi_insert_row(obj, 100 + r, 0);
        return obj;
    }
    // A row object of the list for the row, as the list hands one out.
    static XiObj RowObject(XiObj* list, int32_t row) {
        // The object is returned by value and belongs to the caller, not to the list. A control
        // attached to it holds a pointer to the caller's local, so that local must stay alive
        // while it is attached. Its row number travels in extra; the remaining fields are zero.
        XiObj object{};
        object.itf = list->itf;
        object.parent = list;
        object.type = XIT_ROW;
        object.extra = row;
        return object;
    }
};

// Each case below gives a name, an action, a check and the error code expected, with 0 for none.
// The cases share the same four controls and build on one another: the text's back colour set to
// 0x00FF00 in one case must still be there after the next case tries a part that a text lacks.
TEST_F(ControlPartsTest, BeforeCreationRectanglesColoursAndTextsGoToTheDefinitionByType) {
    auto button = Add(ButtonDef(nullptr, 2, kXiBtnPush, "b", {}));
    auto line = Add(LineDef(nullptr, 3, {}, {}));
    auto form = Add(FormDef(nullptr, 4));
    auto text = Add(TextDef(nullptr, 5, "t", {}));
    auto* b = static_cast<XiBtnDef*>(button->GetDefinition()->type_def);
    b->rect = {8, 16, 24, 96};
    auto* l = static_cast<XiLineDef*>(line->GetDefinition()->type_def);
    // The first point lies below and to the right of the second, so the rectangle has to sort
    // them: top is the smaller of 40 and 10, left the smaller of 90 and 20, which gives {10, 20,
    // 40, 90}.
    l->point1 = {40, 90};
    l->point2 = {10, 20};
    auto* t = static_cast<XiTextDef*>(text->GetDefinition()->type_def);
    // Returns what GetDefinedRect left in a fresh rectangle; for the form that is a null one,
    // together with an error code.
    auto defined = [](const XiHandle<PartControl>& c) {
        XiRect r;
        c->GetDefinedRect(r);
        return r;
    };

    RunStateCases({
        {"a button's defined rectangle is its form-unit one", [] {},
         [&] {
             return defined(button) == XiRect{8, 16, 24, 96};
         },
         0},
        {"a line's is spanned by its two points", [] {},
         [&] {
             return defined(line) == XiRect{10, 20, 40, 90};
         },
         0},
        {"a form has none", [] {}, [&] { return defined(form).IsNull(); }, kXiErrNoDefinedRect},
        {"a button's face colour", [&] { button->SetColor(1, XiColor(0x123456)); },
         [&] { return b->colors[1] == 0x123456u; }, 0},
        {"a button's colour 9", [&] { button->SetColor(9, XiColor(0x111111)); },
         [&] { return b->color9 == 0x111111u; }, 0},
        {"a text's back colour", [&] { text->SetColor(1, XiColor(0x00FF00)); },
         [&] { return t->back_color == 0x00FF00u; }, 0},
        {"a part a text does not have is ignored", [&] { text->SetColor(5, XiColor(0x0000FF)); },
         [&] { return t->fore_color == 0u && t->back_color == 0x00FF00u; }, 0},
        {"a form has no colours", [&] { form->SetColor(0, XiColor(1)); }, [] { return true; },
         kXiErrNoColorToSet},
        {"help text and tool tip are the record's two texts",
         [&] { form->SetHelpText("help"), form->SetToolTip("tip"); },
         [&] { return Help(*form) == "help" && Tip(*form) == "tip"; }, 0},
        {"the cells of what is not created", [&] { button->RequestCells(); }, [] { return true; },
         kXiErrCellsNotCreated},
        {"no focus before creation", [] {}, [&] { return !button->MoveFocus(0); }, 0},
        {"no place among created children yet", [] {}, [&] { return button->GetIndexInParent() == -1; }, 0},
    });
}

// Follows two siblings across creation. The button shows that a created child no longer has a
// defined rectangle, and the text shows that tip, colour and rectangle now go to the object.
TEST_F(ControlPartsTest, OnceCreatedTheObjectTakesThePartsAndOnlyTheInterfaceHasADefinedRectangle) {
    auto first = Add(ButtonDef(nullptr, 2, kXiBtnPush, "a", {10, 10, 30, 80}));
    auto second = Add(TextDef(nullptr, 3, "t", {40, 10, 60, 80}));
    second->SetToolTip("before");
    CreateIt();
    XiObj* obj = second->GetCObject();

    XiRect r;
    first->GetDefinedRect(r);
    EXPECT_TRUE(r.IsNull());
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrNoDefinedRect});
    // The refusal just checked has to go, or the empty-list checks further down would fail on it.
    Errors().clear();
    itf->GetDefinedRect(r);
    EXPECT_FALSE(r.IsNull()) << "the client area in form units";
    EXPECT_TRUE(Errors().empty());

    EXPECT_EQ(Tip(*second), "before") << "the definition's tip went with creation";
    second->SetToolTip("after");
    EXPECT_STREQ(obj->help, "after");
    second->SetColor(0, XiColor(0x0000FF));
    EXPECT_EQ(static_cast<XiTextData*>(obj->data)->fore_color, 0x0000FFu);
    second->SetRect({50, 20, 70, 90}, false);
    second->GetRect(r);
    EXPECT_EQ(r, (XiRect{50, 20, 70, 90}));
    // The index counts from 0 in the order of adding: the button is 0, this text 1.
    EXPECT_EQ(second->GetIndexInParent(), 1);
    // The same call on a control not yet created reports kXiErrCellsNotCreated. Here the object
    // exists but has no cells, and the request passes without an error.
    second->RequestCells();
    EXPECT_TRUE(Errors().empty());
}

// Once created, a list, one of its columns or rows, or a cell has the list
// manager forget what its owner said, so that it is asked again; a cell of
// a special kind has no owner data and keeps its text.
TEST_F(ControlPartsTest, RequestingCellsMakesTheListForgetTheirTexts) {
    XiHandle<PartControl> list;
    XiObj* obj = CreateListWithThreeRows({"a", "b"}, list);
    ASSERT_NE(obj, nullptr);
    LM lm = XiListLm(obj);
    // Run again before each case, since the case before it has erased some of the six cells.
    const auto fill = [&] {
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 2; ++c)
                lm_set_text(lm, "kept", r, c, 0);
    };
    const auto kept = [&](int32_t r, int32_t c) {
        // With no buffer given, the text comes back as a pointer, which is null or points to
        // something other than "kept" once the list manager has forgotten the cell.
        const char* text = lm_get_text(lm, nullptr, 0, r, c, 0);
        return text && std::string(text) == "kept";
    };
    XiObj row = RowObject(obj, 1);
    // One control without a definition serves every target but the list; the loop attaches it to
    // the column, row or cell in turn.
    auto row_control = XiMake<PartControl>(nullptr);
    struct Case {
        const char* name;
        XiObj* target;
        std::vector<std::pair<int32_t, int32_t>> forgotten;
    } cases[] = {
        {"the list: every shown cell", obj, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {"a column", obj->children[1], {{0, 1}, {1, 1}, {2, 1}}},
        {"a row", &row, {{1, 0}, {1, 1}}},
        {"a cell", XiListCell(obj, 2, 0, 0), {{2, 0}}},
        {"a cell of a special kind", XiListCell(obj, 2, 0, 1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill();
        // The list already has a control of its own from its creation, so that one is asked; the
        // other targets go through the shared control.
        XiControlImp* control = c.target == obj ? list.Get() : row_control.Get();
        if (control == row_control.Get())
            row_control->AttachCObject(c.target);
        control->RequestCells();
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 2; ++col) {
                // All six cells are checked, not just those named in the case, so forgetting too
                // much fails too. For the column, (0,1), (1,1) and (2,1) must be gone while column
                // 0 still reads "kept".
                const bool gone = std::find(c.forgotten.begin(), c.forgotten.end(), std::make_pair(r, col)) !=
                                  c.forgotten.end();
                EXPECT_EQ(kept(r, col), !gone) << r << "," << col;
            }
    }
    // The targets belong to the list or are locals of this test, so the shared control lets go of
    // its last one before it ends.
    row_control->AttachCObject(nullptr);
    EXPECT_TRUE(Errors().empty());
}

// A row object has no colour of its own: the colour goes to its row in the
// list manager, which draws the row's text in it; other rows keep theirs.
TEST_F(ControlPartsTest, ARowsColourReachesItsRowInTheList) {
    XiHandle<PartControl> list;
    XiObj* obj = CreateListWithThreeRows({"a"}, list);
    ASSERT_NE(obj, nullptr);
    LM lm = XiListLm(obj);
    XiObj row = RowObject(obj, 1);
    auto row_control = XiMake<PartControl>(nullptr);
    row_control->AttachCObject(&row);
    row_control->SetColor(0, XiColor(0x0000FF));
    // The row object's extra is 1, so the colour lands on the middle row; the rows on both sides
    // still read 0.
    EXPECT_EQ(lm_get_row_color(lm, 1), 0x0000FFu);
    EXPECT_EQ(lm_get_row_color(lm, 0), 0u);
    EXPECT_EQ(lm_get_row_color(lm, 2), 0u);
    row_control->AttachCObject(nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ControlPartsTest, TheTreeIsWalkedDepthFirstInChildOrder) {
    auto form = Add(FormDef(nullptr, 2));
    // Not made with Add, which would hang it directly under the interface; it has to be a
    // grandchild for the depth checks.
    auto field = XiMake<PartControl>(FieldDef(nullptr, 3, {}));
    form->AddChild(XiHandle<XiControlImp>(field.Get()));
    auto text = Add(TextDef(nullptr, 4, "t", {}));

    XiHandleArray all(10);
    itf->CollectSubtree(all);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < all.GetCount(); ++i)
        ids.push_back(all.AtAs<XiControlImp>(i)->GetId());
    // The interface (1) comes first, then its last child, the text (4), then the form (2) followed
    // at once by its own child, the field (3).
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 4, 2, 3})) << "itself, then the children last first";

    EXPECT_TRUE(itf->HasDescendant(XiHandle<XiControlImp>(field.Get())));
    EXPECT_TRUE(form->HasDescendant(XiHandle<XiControlImp>(field.Get())));
    EXPECT_FALSE(form->HasDescendant(XiHandle<XiControlImp>(text.Get())));
    EXPECT_FALSE(field->HasDescendant(XiHandle<XiControlImp>(field.Get()))) << "not its own descendant";

    XiHandle<XiControlImp> found;
    itf->FindByIdDeep(found, 3);
    EXPECT_EQ(found.Get(), field.Get());
    // The handle still holds the field from the search before, so the null result also shows that
    // a failed search clears it.
    itf->FindByInnerId(found, 3);
    EXPECT_TRUE(found.IsNull()) << "the base owns no native control";
    // The form is passed in, yet the field names itself as the target.
    field->GetFocusTarget(found, XiHandle<XiControlImp>(form.Get()));
    EXPECT_EQ(found.Get(), field.Get());
}

// The search starts at the field and climbs through the form to the interface. With no font on
// that path it gives the library default, compared here by handle identity.
TEST_F(ControlPartsTest, TheEffectiveFontIsTheNearestOneUpTheTreeElseTheDefault) {
    auto form = Add(FormDef(nullptr, 2));
    auto field = XiMake<PartControl>(FieldDef(nullptr, 3, {}));
    form->AddChild(XiHandle<XiControlImp>(field.Get()));
    XiFontHandle fallback, big, effective;
    XiFontGetDefault(fallback);
    field->GetEffectiveFont(effective);
    EXPECT_EQ(effective.Get(), fallback.Get()) << "no font up to the root";

    XiFontGet(big, 3, 20, true, false, false);
    // Written straight into the interface's definition record, which is possible only before
    // CreateIt, as creation frees the definitions.
    static_cast<XiItfDef*>(itf->GetDefinition()->type_def)->font = big;
    field->GetEffectiveFont(effective);
    EXPECT_EQ(effective.Get(), big.Get()) << "the interface's, past a form that has none";
    CreateIt();
    field->GetEffectiveFont(effective);
    // After creation the test asks just for some font, not for a particular one.
    EXPECT_TRUE(effective.IsSet());
}

TEST_F(ControlPartsTest, TheInterfaceLaysOutOnlyTheBoxesNoOtherBoxHolds) {
    // The boxes' own rectangles place their sizes: the limits grow by the
    // box's top and left.
    auto upper =
        Add<FakeBox>(RectDef(nullptr, 2, {10, 20, 50, 120}), XiLayoutSizes{100, 40, 60, 20, 300, 80});
    auto lower = Add<FakeBox>(RectDef(nullptr, 3, {60, 5, 90, 50}), XiLayoutSizes{30, 30, 10, 10, 0, 200});
    auto held = Add<FakeBox>(RectDef(nullptr, 4, {}), XiLayoutSizes{900, 900, 900, 900, 900, 900});
    // Marks the box as held by another, which takes it out of the interface's own layout. Its
    // sizes of 900 would show up in the totals below if it were still counted.
    held->SetInLayoutBox(true);
    // Not a box, so its 500 by 500 rectangle must leave the measured sizes alone; the later steps
    // use it to set off a new layout.
    auto plain = Add(TextDef(nullptr, 5, "t", {0, 0, 500, 500}));
    CreateIt();

    itf->MeasureLayout(XiHandle<XiWindowImp>());
    // Rectangles run top, left, bottom, right. Preferred width is the larger of 100 + 20 and 30 +
    // 5, so 120; preferred height the larger of 40 + 10 and 30 + 60, so 90. The height limit is
    // the larger of 80 + 10 and 200 + 60, so 260.
    const XiLayoutSizes& s = itf->GetLayoutSizes();
    EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.preferred_height, s.minimum_width, s.minimum_height,
                                    s.maximum_width, s.maximum_height}),
              (std::vector<int32_t>{120, 90, 80, 70, 0, 260}))
        << "a box without a width limit leaves the interface without one";
    EXPECT_EQ(held->measured, 0);

    // Each box keeps its top and left and takes bottom 300 and right 400 from the interface, then
    // has its stored rectangle applied once, hence the sum of 2.
    itf->ArrangeLayout({0, 0, 300, 400}, false);
    ASSERT_EQ(upper->arranged.size(), 1u);
    EXPECT_EQ(upper->arranged[0], (XiRect{10, 20, 300, 400})) << "its own corner, stretched to the size";
    EXPECT_EQ(lower->arranged[0], (XiRect{60, 5, 300, 400}));
    EXPECT_EQ(upper->applied + lower->applied, 2);
    EXPECT_TRUE(held->arranged.empty());

    // Showing or hiding a created control lays the interface out again,
    // unless layout is deferred: then once, on resuming.
    itf->DeferLayout();
    // Two changes while deferred leave the count at 1, from the explicit measure above; resuming
    // adds one for both, and the next change outside the deferral adds its own.
    plain->SetShown(false);
    plain->SetShown(true);
    EXPECT_EQ(upper->measured, 1);
    itf->ResumeLayout();
    EXPECT_EQ(upper->measured, 2);
    plain->SetShown(false);
    EXPECT_EQ(upper->measured, 3);
}

TEST_F(ControlPartsTest, TheListOptionIsReadAndSetBeforeCreationOnly) {
    // Built over an interface's definition. Reading the option gives false without reporting an
    // error, which the empty-list check further down confirms.
    auto notList = XiMake<XiListBaseImp>(ItfDef());
    EXPECT_FALSE(notList->GetFlag1615()) << "a definition that is not a list's";
    XiObjDef* def = AddDef(nullptr, XIT_LIST, 6, nullptr);
    def->type_def = TypeDef<XiListDef>(def);
    auto list = XiMake<XiListBaseImp>(def);
    list->SetFlag1615(true);
    EXPECT_TRUE(list->GetFlag1615());
    EXPECT_EQ(static_cast<XiListDef*>(def->type_def)->follow_window, 1);
    EXPECT_TRUE(list->IsKindOf(XiListBaseImp::StaticTypeId()) &&
                !list->IsKindOf(XiColumnBaseImp::StaticTypeId()));
    EXPECT_TRUE(Errors().empty());

    // Once created (any created object stands in for the list's here) the
    // option is closed.
    auto text = Add(TextDef(nullptr, 5, "t", {}));
    CreateIt();
    // Made without a definition, so the attached object alone decides its state.
    auto created = XiMake<XiListBaseImp>();
    created->AttachCObject(text->GetCObject());
    created->SetFlag1615(true);
    EXPECT_FALSE(created->GetFlag1615());
    // Both calls are refused, each with its own code and in call order: the set first, then the
    // read, which answers false.
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrListFlagSet, kXiErrListFlagRead}));
    created->SetDetached(true); // the text's own control answers for the object
}

} // namespace
} // namespace xi_test
