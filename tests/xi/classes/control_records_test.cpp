/*
 * Tests how a control stands over a definition record, and how that record gives way to a C object
 * on creation. Controls made separately are joined by AddChild, which also links their definitions
 * into one tree owned by its root; Create then builds the objects and frees the definitions. The
 * first tests read and write the raw records beside the controls to show where a call lands. Later
 * ones check ids, parents, refusals and ownership, with the shared Errors() list recording each
 * call made in the wrong state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/xi/classes/interface_fixture.h"
#include "xi/classes/control.h"
#include "xi/classes/interface.h"
#include "xi/lib/access.h"

namespace xi_test {
namespace {

// A control over a definition record, as a kind's constructor makes one.
class RecordControl : public XiControlImp {
    XI_TYPE_OWN(RecordControl)

public:
    explicit RecordControl(XiObjDef* def) : XiControlImp(def) {}
    // Answers the empty rectangle in every state, so the tests here compare texts, ids, attributes
    // and definition fields instead.
    void GetRect(XiRect& out) const override { out = {}; }
};

using ControlRecordsTest = XiLibTest;

// Gives an empty string when the control has no text to read, as a form does; the error is then
// left in the list for the caller to check.
std::string TextOf(const XiControlImp& control) {
    XiString text;
    control.GetText(text);
    return text.c_str();
}

TEST_F(ControlRecordsTest, BeforeCreationTheDefinitionIsReadAndEditedByType) {
    auto c = [](XiObjDef* d) { return XiMake<RecordControl>(d); };
    // The root owns the definition tree; the children's definitions join it.
    auto root = c(ItfDef());
    // The definitions start with no parent. The raw pointers stay usable beside the controls, so a
    // check can look at the record itself after a call on its control.
    XiObjDef* form = FormDef(nullptr, 2);
    XiObjDef* field = FieldDef(nullptr, 3, {});
    XiObjDef* box = ContainerDef(nullptr, 4, {0, 0, 30, 400});
    XiObjDef* button = ButtonDef(nullptr, 5, kXiBtnPush, "OK", {});
    XiObjDef* line = LineDef(nullptr, 6, {5, 5}, {5, 50});
    XiObjDef* text = TextDef(nullptr, 7, "Name", {});
    auto formC = c(form), fieldC = c(field), boxC = c(box), buttonC = c(button), lineC = c(line),
         textC = c(text);
    for (auto* child : {formC.Get(), boxC.Get(), buttonC.Get(), lineC.Get(), textC.Get()})
        root->AddChild(XiHandle<XiControlImp>(child));
    // Placed under the form, so the root counts five child definitions and not six.
    formC->AddChild(fieldC);
    EXPECT_EQ(button->app_data, reinterpret_cast<uintptr_t>(buttonC.Get()))
        << "the definition names its control";
    EXPECT_EQ(root->GetDefinition()->nbr_children, 5);
    EXPECT_EQ(button->parent, root->GetDefinition());

    // Each case names an action, a check and the expected error code, 0 for none. Which field a
    // call reaches depends on the type: a field has a position but no bottom, so SetDefTop writes
    // pos_v while SetDefBottom is refused. For the attribute bits, 0x41 with 0x40 cleared leaves
    // 0x1.
    RunStateCases({
        {"text of a button goes into the definition", [&] { buttonC->SetText("Cancel"); },
         [&] { return TextOf(*buttonC) == "Cancel"; }, 0},
        {"a container has no text to set", [&] { boxC->SetText("x"); }, [] { return true; },
         kXiErrNoTextToSet},
        {"a form has no text to read", [] {}, [&] { return TextOf(*formC).empty(); }, kXiErrNoTextWord},
        {"a form has no attribute word", [] {}, [&] { return formC->GetAttributes() == 0; },
         kXiErrNoAttributeWord},
        {"nor one to set", [&] { formC->SetAttributes(65); }, [] { return true; }, kXiErrNoAttributeToSet},
        {"attribute bits of a text",
         [&] { textC->SetAttributes(0x41), textC->SetAttributeBits(0x40, false); },
         [&] { return static_cast<XiTextDef*>(text->type_def)->attrib == 0x1 && textC->HasAttributes(1); },
         0},
        {"a field's top is its position's first word", [&] { fieldC->SetDefTop(24); },
         [&] { return static_cast<XiFieldDef*>(field->type_def)->pos_v == 24; }, 0},
        {"a field has no bottom", [&] { fieldC->SetDefBottom(9); }, [] { return true; },
         kXiErrNoDefinitionWord},
        {"a field has no pixel right", [&] { fieldC->SetPixelRight(9); }, [] { return true; },
         kXiErrNoPixelWord},
        {"a line's pixel right is its second point's", [&] { lineC->SetPixelRight(77); },
         [&] { return static_cast<XiLineDef*>(line->type_def)->pixel_point2.horizontal == 77; }, 0},
        {"a container's left", [&] { boxC->SetDefLeft(16); },
         [&] { return static_cast<XiContainerDef*>(box->type_def)->rect.left == 16; }, 0},
        {"the id is the definition's", [&] { buttonC->SetId(55); },
         [&] { return button->cid == 55 && buttonC->GetId() == 55; }, 0},
    });
    // The whole table ran on definitions alone; no edit created an object.
    EXPECT_FALSE(buttonC->IsCreated());
}

TEST_F(ControlRecordsTest, ChildrenThatOutliveARootNeverCreatedKeepTheirOwnDefinitions) {
    auto c = [](XiObjDef* d) { return XiMake<RecordControl>(d); };
    auto root = c(ItfDef());
    XiObjDef* form = FormDef(nullptr, 2);
    XiObjDef* field = FieldDef(nullptr, 3, {});
    XiObjDef* button = ButtonDef(nullptr, 5, kXiBtnPush, "OK", {});
    auto formC = c(form), fieldC = c(field), buttonC = c(button);
    auto gone = c(TextDef(nullptr, 7, "Name", {}));
    // The control that will die is put between the two that survive, so the root's end must free
    // one child definition and release its neighbours on both sides.
    for (auto* child : {formC.Get(), gone.Get(), buttonC.Get()})
        root->AddChild(XiHandle<XiControlImp>(child));
    formC->AddChild(fieldC);
    gone.Reset(); // held by the root alone: it goes with the root
    // Drops the last reference to a root that was never created. Its own definition goes, but
    // those of children still held elsewhere must be cut loose first, not freed with it.
    root.Reset();
    // Each survivor reads and writes its own definition, the field still
    // below its form; none names a parent that is gone.
    buttonC->SetText("Later");
    EXPECT_EQ(TextOf(*buttonC), "Later");
    EXPECT_EQ(buttonC->GetId(), 5);
    // The link upwards is cleared twice over, in the definition record and in the control; a
    // pointer left in either would name freed memory.
    EXPECT_EQ(button->parent, nullptr);
    EXPECT_FALSE(buttonC->GetParent().IsSet());
    EXPECT_EQ(form->parent, nullptr);
    // Only the tie to the dead root is cut: the form is still alive, so the field keeps it as
    // parent in both the record and the control.
    EXPECT_EQ(field->parent, form);
    fieldC->SetDefTop(24);
    EXPECT_EQ(static_cast<XiFieldDef*>(field->type_def)->pos_v, 24);
    EXPECT_EQ(fieldC->GetParent().Get(), formC.Get());
    // The handles go last: the leak and address checkers see every tree
    // freed once, by its own root.
}

// Here the tree is built from definitions directly and the control is bound by hand, which shows
// the effect of AttachCObject without the interface's Create.
TEST_F(ControlRecordsTest, OnceCreatedTheObjectAnswersAndTheDefinitionWordsAreClosed) {
    XiObjDef* def = ItfDef();
    XiObjDef* button = ButtonDef(def, 5, kXiBtnPush, "OK", {10, 10, 30, 80});
    // Has to come before Make: the control writes its address into the definition's app_data, and
    // creation carries that value over to the object, as the assertion below shows.
    auto buttonC = XiMake<RecordControl>(button);
    XiObj* itf = Make(def);
    ASSERT_NE(itf, nullptr);
    XiObj* obj = Child(itf, 0);
    ASSERT_EQ(obj->app_data, reinterpret_cast<uintptr_t>(buttonC.Get()));
    // From here the control answers from the object: it counts as created, has no definition any
    // more, and still reports id 5.
    buttonC->AttachCObject(obj);
    EXPECT_TRUE(buttonC->IsCreated());
    EXPECT_EQ(buttonC->GetDefinition(), nullptr);
    EXPECT_EQ(buttonC->GetId(), 5);
    buttonC->SetText("Go");
    EXPECT_EQ(TextOf(*buttonC), "Go");
    buttonC->SetAttributeBits(1, false);
    EXPECT_FALSE(buttonC->HasAttributes(1));
    EXPECT_EQ(xi_get_attrib(obj) & 1, 0u);

    Errors().clear();
    // Definition and pixel positions can be set only before creation, and each setter reports its
    // own code.
    buttonC->SetDefTop(3);
    buttonC->SetPixelTop(3);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrDefinitionCreated, kXiErrPixelCreated}));
}

// The created path: an interface over a definition tree built by AddChild.
class ControlTreeTest : public InterfaceTreeTest {
protected:
    // The control starts out loose, with a definition that has no parent; Add or Create has to
    // place it.
    XiHandle<RecordControl> Button(int32_t id, XiRect rect) {
        return XiMake<RecordControl>(ButtonDef(nullptr, id, kXiBtnPush, "b", rect));
    }
    void Add(const XiHandle<RecordControl>& child) { itf->AddChild(XiHandle<XiControlImp>(child.Get())); }
};

TEST_F(ControlTreeTest, CreationRegistersExplicitIdsHandsOutTheOthersAndBindsTheTree) {
    auto zero = Button(0, {10, 10, 30, 80}), five = Button(5, {40, 10, 60, 80}),
         negative = Button(-3, {70, 10, 90, 80});
    for (const auto& b : {zero, five, negative})
        Add(b);
    // An id of 0 asks for a free one, so the interface takes part in the numbering too. The button
    // with -3 is treated the same way, while 5 is kept.
    itf->SetId(0);
    // The empty handle means no parent: the interface is the root of what is created. The ids then
    // come out as 1 for the interface, 2 for the first button, 5 kept, and 3 for the last.
    ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
    EXPECT_TRUE(itf->IsCreated());
    EXPECT_EQ(itf->GetDefinition(), nullptr) << "the definitions are freed once created";
    // Ids are taken in tree order, the interface first, passing over 5.
    EXPECT_EQ((std::vector<int32_t>{itf->GetId(), zero->GetId(), five->GetId(), negative->GetId()}),
              (std::vector<int32_t>{1, 2, 5, 3}));
    EXPECT_TRUE(zero->IsCreated() && five->IsCreated() && negative->IsCreated());
    ASSERT_EQ(itf->GetChildCount(), 3);
    XiHandle<XiControlImp> child;
    itf->GetChild(child, 1);
    EXPECT_EQ(child.Get(), five.Get());
    itf->GetChild(child, 3);
    EXPECT_TRUE(child.IsNull()) << "the index equal to the count";
    EXPECT_EQ(five->GetParent().Get(), itf.Get());
    XiHandle<XiInterfaceImp> found;
    five->GetInterface(found);
    EXPECT_EQ(found.Get(), itf.Get());
    EXPECT_TRUE(itf->Create(XiHandle<XiControlImp>())) << "a second Create does nothing";

    Errors().clear();
    five->SetDefTop(3);
    five->SetPixelTop(3);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{kXiErrDefinitionCreated, kXiErrPixelCreated}));
    five->SetText("Go");
    EXPECT_EQ(TextOf(*five), "Go");
    five->SetAttributeBits(kXiAttrEnabled, false);
    EXPECT_EQ(xi_get_attrib(five->GetCObject()) & kXiAttrEnabled, 0u);

    // A child added now is created at once; Remove deletes its object.
    auto late = Button(0, {100, 10, 120, 80});
    Add(late);
    EXPECT_TRUE(late->IsCreated());
    EXPECT_EQ(itf->GetChildCount(), 4);
    // The local handle keeps the control alive after its removal, so the test can still ask it and
    // find that it no longer has an object.
    late->Remove();
    EXPECT_EQ(itf->GetChildCount(), 3);
    EXPECT_FALSE(late->IsCreated());
}

TEST_F(ControlTreeTest, ADuplicateIdCreatesNothingAndTheTreeIsFreedOnceAtTheRoot) {
    // Both ask for id 7. An explicit id is not replaced by a free one, so the clash makes the
    // whole creation fail and not just the second button.
    auto first = Button(7, {}), second = Button(7, {});
    Add(first);
    Add(second);
    EXPECT_FALSE(itf->Create(XiHandle<XiControlImp>()));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrDuplicateId});
    EXPECT_FALSE(itf->IsCreated() || first->IsCreated() || second->IsCreated());
    // Since the definitions survive a failed Create, the tree remains in its state before
    // creation, still owned by the root.
    EXPECT_NE(itf->GetDefinition(), nullptr) << "the definition is kept";
    // The handles go first and the interface last: the leak and address
    // checkers see the tree freed once, by the root.
}

// Two refusals: adding a created child to a parent that is not created, and creating a child under
// such a parent. After each, the controls must be as they were.
TEST_F(ControlTreeTest, WrongStateTreeOperationsAreReportedAndChangeNothing) {
    auto button = Button(3, {10, 10, 30, 80});
    Add(button);
    ASSERT_TRUE(itf->Create(XiHandle<XiControlImp>()));
    Errors().clear();

    auto loose = XiMake<RecordControl>(FormDef(nullptr, 9));
    loose->AddChild(XiHandle<XiControlImp>(button.Get()));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrAddCreatedChild})
        << "a created child under a control not created";
    // The refused child was not half moved: the new parent did not gain it and the interface did
    // not lose it.
    EXPECT_EQ(loose->GetChildCount(), 0);
    EXPECT_EQ(button->GetParent().Get(), itf.Get());

    Errors().clear();
    auto orphan = Button(0, {});
    EXPECT_FALSE(orphan->Create(XiHandle<XiControlImp>(loose.Get())));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrParentNotCreated});
    EXPECT_FALSE(orphan->IsCreated());
}

TEST_F(ControlRecordsTest, VisibilityFollowsBothTheControlAndItsContainer) {
    auto text = XiMake<RecordControl>(TextDef(nullptr, 7, "t", {}));
    // Reads the visible bit that the two settings produce together; it is on only when the control
    // and its container are both shown.
    auto shown = [&] { return text->HasAttributes(kXiAttrVisible); };
    text->SetContainerShown(false);
    EXPECT_FALSE(shown());
    // Now both settings hide the control. Showing the container again lifts one of them, so the
    // bit stays off until SetShown(true) lifts the other.
    text->SetShown(false);
    text->SetContainerShown(true);
    EXPECT_FALSE(shown()) << "its own wish still hides it";
    EXPECT_FALSE(text->IsVisible());
    text->SetShown(true);
    EXPECT_TRUE(shown() && text->IsVisible());
}

} // namespace
} // namespace xi_test
