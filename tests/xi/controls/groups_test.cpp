/*
 * Checks controls that stand for others: a group, a section, a button container, and a slider
 * joining a number field to a scroll bar. A group keeps member ids and looks the controls up
 * through its parent, whereas a section passes its enabled and visible state on to its members.
 * The slider owns its two parts, so their events reach it and it keeps text and position in step.
 * Some tests use bare objects, others a created interface, since several calls behave differently
 * once the live object exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/classes/interface_fixture.h"
#include "tests/xi/classes/test_controls.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/controls/button_container.h"
#include "xi/controls/control_group.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/section.h"
#include "xi/controls/slider.h"

namespace xi_test {
namespace {

// --- control group

TEST(ControlGroup, ListsMembersByIdAndFindsThemUnderItsParent) {
    // The interface is the group's parent and thus the place where member ids are looked up. It
    // also holds a control with id -1, the value GetMemberId returns for a bad index; a lookup
    // that passed this on unchecked would wrongly find that control.
    auto itf = XiMake<TestInterface>();
    auto five = XiMake<TestControl>(5);
    auto seven = XiMake<TestControl>(7);
    auto minusOne = XiMake<TestControl>(-1);
    auto group = XiMake<XiGroupImp>(9);
    for (const XiHandle<XiControlImp>& c :
         {XiHandle<XiControlImp>(five.Get()), XiHandle<XiControlImp>(seven.Get()),
          XiHandle<XiControlImp>(minusOne.Get()), XiHandle<XiControlImp>(group.Get())})
        itf->Add(c);

    XiHandle<XiControlImp> out;
    EXPECT_EQ(group->GetChildCount(), 0) << "a new group is empty";
    group->GetChild(out, 0);
    EXPECT_TRUE(out.IsNull());

    group->AddChild(XiHandle<XiControlImp>(five.Get()));
    group->AddChild(XiHandle<XiControlImp>(seven.Get()));
    // An id with no control behind it. It counts as a member and keeps its index, but GetChild
    // gives null for it, so callers must allow for null even inside the range.
    group->AddMemberId(11);
    EXPECT_EQ(group->GetChildCount(), 3);
    struct Row {
        int32_t index;
        XiControlImp* found;
        int32_t id;
    } const rows[] = {
        {0, five.Get(), 5}, {1, seven.Get(), 7}, {2, nullptr, 11}, {3, nullptr, -1}, {-1, nullptr, -1},
    };
    for (const Row& row : rows) {
        group->GetChild(out, row.index);
        EXPECT_EQ(out.Get(), row.found) << "index " << row.index << " (past the end never finds id -1)";
        EXPECT_EQ(group->GetMemberId(row.index), row.id) << "index " << row.index;
    }

    group->FindById(out, 5);
    EXPECT_TRUE(out.IsNull()) << "members are not searched";
    group->FindById(out, 9);
    EXPECT_EQ(out.Get(), group.Get());
    // The handle still holds the group from the search above, so a null here shows that the output
    // is cleared when nothing matches.
    group->FindByInnerId(out, 9);
    EXPECT_TRUE(out.IsNull());

    XiGroupImp orphan(3);
    orphan.AddMemberId(5);
    orphan.GetChild(out, 0);
    EXPECT_TRUE(out.IsNull()) << "without a parent nothing is found";
}

// Ids of 0 and below count as unset and take 1, the first free one; 6 is kept.
TEST(ControlGroup, OnlyAGroupWithoutAPositiveIdTakesTheNextFreeOne) {
    struct Row {
        int32_t id, after;
    } const rows[] = {{0, 1}, {-4, 1}, {6, 6}};
    for (const Row& row : rows) {
        // A new list for each row, so that 1 is free again. With a shared list the second row
        // would get a higher id.
        XiIdListImp ids(1);
        XiGroupImp group(row.id);
        group.AddMemberId(3);
        group.AssignIds(ids);
        EXPECT_EQ(group.GetId(), row.after) << row.id;
        EXPECT_EQ(group.GetMemberId(0), 3) << "members are not touched";
    }
}

// --- section

TEST(Section, EnablesAndShowsEveryMemberTogether) {
    auto a = XiMake<TestControl>(1);
    auto b = XiMake<TestControl>(2);
    auto section = XiMake<XiSectionImp>(3);
    // The visible attribute and IsVisible are separate for a section: the first concerns its own
    // rectangle, the second the state it passes to its members. Don't use one to answer for the
    // other.
    EXPECT_FALSE(section->HasAttributes(kXiAttrVisible)) << "its own rectangle is never shown";
    EXPECT_TRUE(section->IsVisible());
    // Disabled before it joins, so the first pass of the loop has to change it, while a is already
    // enabled.
    b->SetEnabled(false);
    section->AddChild(XiHandle<XiControlImp>(a.Get()));
    section->AddChild(XiHandle<XiControlImp>(b.Get()));
    EXPECT_EQ(section->GetChildCount(), 2);
    XiHandle<XiControlImp> out;
    section->GetChild(out, 1);
    EXPECT_EQ(out.Get(), b.Get());
    section->GetChild(out, 2);
    EXPECT_TRUE(out.IsNull());

    // Three passes cover a member that starts out of step, switching all off, and switching all on
    // again.
    for (bool on : {true, false, true}) {
        section->SetEnabled(on);
        EXPECT_EQ(section->IsEnabled(), on);
        EXPECT_EQ(a->IsEnabled(), on);
        EXPECT_EQ(b->IsEnabled(), on) << "whatever the member's state before";
    }
    section->ApplyVisibility(false);
    EXPECT_FALSE(section->IsVisible());
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    section->ApplyVisibility(true);
    EXPECT_TRUE(a->IsVisible());
}

// --- slider

// A field that keeps its text and hands its events to its owner.
class FakeField : public XiControlImp {
    XI_TYPE_OWN(FakeField)

public:
    // Id 0 is enough here, since the slider is given the field by handle and not by id.
    FakeField() : XiControlImp(OwnDefinition(0)) {}
    void SetText(const XiString& text) override { text_ = text.c_str(); }
    void GetText(XiString& out) const override { out = XiString(text_.c_str()); }
    // Public so that a test can put text in place without raising a change event, then raise the
    // event itself.
    std::string text_;
};

// Parsing skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit, so "  -17x" gives -17. Text without a number gives 0, and values beyond 32 bits
// stop at the nearest limit: 2147483648 becomes 2147483647.
TEST(Slider, ReadsTheFieldsLeadingNumberHeldTo32Bits) {
    struct Row {
        const char* text;
        int32_t number;
    } const rows[] = {
        {"250", 250},
        {"abc", 0},
        {"", 0},
        {"  -17x", -17},
        {"+8", 8},
        {"99999999999999999999999", 2147483647},
        {"-99999999999999999999999", -2147483647 - 1},
        {"2147483648", 2147483647},
    };
    for (const Row& row : rows)
        EXPECT_EQ(XiLeadingNumber(row.text), row.number) << row.text;

    auto slider = XiMake<XiSliderImp>(4);
    EXPECT_EQ(slider->GetValue(), 0) << "neither part";
    auto field = XiMake<FakeField>();
    // Makes the slider the field's owner, the link by which the field's events reach it.
    slider->SetField(XiHandle<XiControlImp>(field.Get()));
    field->text_ = "42 apples";
    EXPECT_EQ(slider->GetValue(), 42) << "without a scroll bar the field's number";
    slider->SetValue(7);
    EXPECT_EQ(field->text_, "7");
    XiHandle<XiControlImp> owner;
    field->GetOwner(owner);
    EXPECT_EQ(owner.Get(), slider.Get());
}

class SliderTest : public InterfaceTreeTest {
protected:
    // The bar is a child of the interface and must be added before creation to get a live object
    // with a position. The parts are attached before SetRange, because setting the range also
    // writes the bar's position into the field.
    void SetUp() override {
        InterfaceTreeTest::SetUp();
        itf->AddChild(XiHandle<XiControlImp>(bar.Get()));
        CreateIt();
        slider->SetField(XiHandle<XiControlImp>(field.Get()));
        slider->SetScrollBar(bar);
        slider->SetRange(0, 100);
    }
    // The slider goes first since it refers to both parts. All three handles are released before
    // the base fixture takes down the interface.
    void TearDown() override {
        slider.Reset();
        field.Reset();
        bar.Reset();
        InterfaceTreeTest::TearDown();
    }
    XiHandle<XiScrollBarImp> bar = XiMake<XiScrollBarImp>(5, XiRect{8, 8, 24, 200}, true);
    XiHandle<XiSliderImp> slider = XiMake<XiSliderImp>(6);
    XiHandle<FakeField> field = XiMake<FakeField>();
};

// A change moves the bar to the typed number held to 0..100 but leaves the text alone, so a user
// can pass through values that are out of range. Only on losing the focus is the text corrected,
// and only if its number is out of range: "250" becomes "100", while "abc" counts as 0, which is
// in range, and stays.
TEST_F(SliderTest, TypingMovesTheBarAndLeavingTheFieldPutsTheNumberInRange) {
    EXPECT_EQ(field->text_, "0") << "the range shows the bar's position";
    struct Row {
        const char* typed;
        int32_t position;
        const char* left;
    } const rows[] = {
        {"250", 100, "100"},
        {"-3", 0, "0"},
        {"abc", 0, "abc"},
        {"55", 55, "55"},
        {"99999999999999", 100, "100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        field->text_ = row.typed;
        // Sent to the field, not the slider, so the row also covers the way through the owner.
        field->OnChange(XiHandle<XiControlImp>(field.Get()));
        EXPECT_EQ(bar->GetPosition(), row.position);
        EXPECT_EQ(slider->GetValue(), row.position);
        EXPECT_EQ(field->text_, row.typed) << "the text stays as typed";
        XiFocusEvent leave;
        leave.control = XiHandle<XiControlImp>(field.Get());
        EXPECT_TRUE(field->OnLoseFocus(leave));
        EXPECT_EQ(field->text_, row.left);
    }
}

// Starting from 40, one page on moves the bar by 10 and the field shows 50. False means the event
// was dealt with; a code the slider does not know as scrolling comes back true, for others to
// handle.
TEST_F(SliderTest, TheBarsScrollEventsShowItsPositionInTheField) {
    bar->SetPosition(40);
    XiNotifyEvent record;
    record.code = 7;
    record.action = 4; // a page on
    EXPECT_FALSE(bar->OnTabChange(record)) << "the slider answers for the bar";
    EXPECT_EQ(field->text_, "50");
    record.code = 13;
    EXPECT_TRUE(slider->OnTabChange(record)) << "not from a scroll bar";

    // Values set from code are held to the range as well, so 500 ends at 100.
    slider->SetValue(500);
    EXPECT_EQ(bar->GetPosition(), 100);
    slider->ApplyVisibility(false);
    EXPECT_FALSE(field->IsVisible());
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(slider->IsVisible());
}

class CreatedGroupTest : public InterfaceTreeTest {};

// One member joins before creation and one after, because the second has to be added to the live
// group object as well. Both are then found through the interface by id.
TEST_F(CreatedGroupTest, ACreatedGroupAddsMembersToItsObjectAndFindsThemInTheInterface) {
    auto five = XiMake<TestControl>(5);
    auto seven = XiMake<TestControl>(7);
    auto group = XiMake<XiGroupImp>(0);
    for (const XiHandle<XiControlImp>& c :
         {XiHandle<XiControlImp>(five.Get()), XiHandle<XiControlImp>(seven.Get()),
          XiHandle<XiControlImp>(group.Get())})
        itf->AddChild(c);
    group->AddChild(XiHandle<XiControlImp>(five.Get()));
    CreateIt();
    ASSERT_NE(group->GetCObject(), nullptr);
    EXPECT_EQ(group->GetCObject()->type, XIT_GROUP);
    EXPECT_GT(group->GetId(), 0) << "a group without id got one when ids were handed out";
    // A group has no control definition, so code that handles controls in general must expect null
    // here.
    EXPECT_EQ(group->GetDefinition(), nullptr);

    group->AddChild(XiHandle<XiControlImp>(seven.Get()));
    EXPECT_EQ(group->GetChildCount(), 2);
    XiHandle<XiControlImp> out;
    group->GetChild(out, 1);
    EXPECT_EQ(out.Get(), seven.Get());
}

class ContainerButton : public XiControlImp {
    XI_TYPE_OWN(ContainerButton)

public:
    // A real radio button definition, so that the container is tested with buttons that become
    // live controls.
    explicit ContainerButton(int32_t id) : XiControlImp(ButtonDef(nullptr, id, kXiBtnRadio, "r", {})) {}
};

TEST_F(CreatedGroupTest, ACreatedContainerKeepsItsLayoutAndDisablesEachButton) {
    auto container = XiMake<XiButtonContainerImp>(20, XiRect{0, 0, 40, 200}, 1);
    itf->AddChild(XiHandle<XiControlImp>(container.Get()));
    std::vector<XiHandle<ContainerButton>> buttons;
    for (int32_t id : {21, 22, 23}) {
        buttons.push_back(XiMake<ContainerButton>(id));
        container->AddChild(XiHandle<XiControlImp>(buttons.back().Get()));
    }
    CreateIt();
    ASSERT_TRUE(container->IsCreated());
    // The layout setters are reported once the container exists, as its buttons have been placed
    // by then. Their conditions are plain true, so these rows test the report alone. Disabling is
    // still allowed and must reach all three buttons, with no error.
    RunStateCases({
        {"orientation", [&] { container->SetOrientation(0); }, [] { return true; },
         kXiErrContainerOrientation},
        {"button height", [&] { container->SetItemHeight(3); }, [] { return true; },
         kXiErrContainerItemHeight},
        {"button width", [&] { container->SetItemWidth(3); }, [] { return true; }, kXiErrContainerItemWidth},
        {"packing", [&] { container->SetPacked(true); }, [] { return true; }, kXiErrContainerPacked},
        {"disabling reaches every button", [&] { container->SetEnabled(false); },
         [&] {
             for (const auto& b : buttons) {
                 if (b->IsEnabled())
                     return false;
             }
             return true;
         },
         0},
    });
    // Releases the test's own handles to the buttons before the fixture takes down the interface.
    buttons.clear();
}

// Joining has to apply the section's present state, not just later changes; otherwise b would stay
// visible inside a hidden section until the next change.
TEST_F(CreatedGroupTest, AMemberJoiningAHiddenCreatedSectionIsHiddenAtOnce) {
    auto a = XiMake<TestControl>(11);
    auto b = XiMake<TestControl>(12);
    auto section = XiMake<XiSectionImp>(13);
    for (const XiHandle<XiControlImp>& c : {XiHandle<XiControlImp>(a.Get()), XiHandle<XiControlImp>(b.Get()),
                                            XiHandle<XiControlImp>(section.Get())})
        itf->AddChild(c);
    section->AddChild(XiHandle<XiControlImp>(a.Get()));
    CreateIt();
    // Member a is listed by both the interface and the section, and creation must not take that
    // for a duplicate id.
    EXPECT_TRUE(Errors().empty()) << "a member's id counts once";
    section->ApplyVisibility(false);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    section->AddChild(XiHandle<XiControlImp>(b.Get()));
    EXPECT_FALSE(b->IsVisible()) << "hidden through its container-shown flag";
    // Member b's own shown flag was not touched, so showing the section is enough to bring it
    // back.
    section->ApplyVisibility(true);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
}

} // namespace
} // namespace xi_test
