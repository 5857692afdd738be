/*
 * Checks that controls can be built from resource text. Each test parses a short text against one
 * schema made in memory, hands the resulting node to a reader class or to the object registry, and
 * then compares the control's state and the message ids gathered in the fixture's error group.
 * Readers match properties by number, so the numbers in the schema, not the names, tie a text to
 * the code under test. Bad input is reported and reading goes on, which is why many rows expect
 * both a message and a usable control.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/xi/classes/resource_fixture.h"
#include "tests/xi/classes/test_controls.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/button_container.h"
#include "xi/controls/control_group.h"
#include "xi/controls/icon.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/res_interface.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/section.h"
#include "xi/controls/slider.h"
#include "xi/controls/text.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/xi_obj.h"

namespace xi_test {
namespace {

// Expected when a property is known but its keyword is not, as with Odd.
constexpr int32_t kMsgInvalidValue = 602;
// Expected when the schema accepts a property that the reader has no case for, as with Junk.
constexpr int32_t kMsgUnknownProperty = 618;

// A button over a definition of the given kind, as the button kinds make
// them; it reads its id.
class ItemButton : public XiControlImp {
    XI_TYPE_OWN(ItemButton)

public:
    // The definition must exist before the base class is built. The loop then walks the node's
    // properties, takes 1050 as the id and passes over others without a message.
    ItemButton(XiResourceImp& node, int32_t kind) : XiControlImp(Definition(kind)) {
        if (node.ExpectComposite()) {
            while (node.Next()) {
                if (node.GetKeywordId() == 1050)
                    SetId(node.GetInteger());
            }
        }
    }

private:
    // Static because it runs while the base class is being initialised, when there is no object
    // yet. The builder takes no kind, so it is written into the definition afterwards. Buttons
    // start visible and enabled, so a test that turns either off sees a real change.
    static XiObjDef* Definition(int32_t kind) {
        XiObjDef* def = xi_add_button_def(nullptr, 0, nullptr, kXiAttrVisible | kXiAttrEnabled, "", 0);
        static_cast<XiBtnDef*>(def->type_def)->kind = kind;
        return def;
    }
};

// The maker's signature has no room for a button kind, so the kind is a template argument and each
// instantiation is a separate function to register. Parent and interface are not used.
template <int32_t Kind>
XiHandle<XiImp>& MakeButton(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase&,
                            const XiHandle<XiResInterfaceImp>&) {
    out = XiHandle<XiImp>(new ItemButton(node, Kind));
    return out;
}

// The names appear in the test texts and the numbers are what the readers see. A new property
// needs its number here before a text can use it.
XiHandle<XiResCompositePropertyImp> ControlsSchema() {
    // Properties shared by most groups. Junk has a number no reader handles, so it passes the
    // parser and ends as an unknown property in the reader.
    auto common = [](const XiHandle<XiResCompositePropertyImp>& g) {
        AddSimple(g, {{"Id", 1050, kXiKindInteger},
                      {"Hidden", 1510, kXiKindBoolean},
                      {"Disabled", 1504, kXiKindBoolean},
                      {"Junk", 1999, kXiKindInteger}});
    };
    auto rect = Group("Rect", 1620);
    common(rect);
    // Odd, like Junk, is valid for the schema and unknown to the reader; it recurs in each
    // Orientation list.
    Add(rect, Keywords("Style", 1551, {{"Plain", 1558}, {"Raised", 1559}, {"Double", 1683}, {"Odd", 1998}}));
    Add(rect, Simple("Margin", 1595, kXiKindInteger));

    auto icon = Group("Icon", 1631);
    common(icon);
    Add(icon, Simple("IconId", 1570, kXiKindInteger));

    auto bar = Group("ScrollBar", 1604);
    common(bar);
    // The same numbers have other names in the container below: 1541 is Horizontal here and
    // Vertical there. Each reader gives them its own meaning.
    Add(bar, Keywords("Orientation", 1540, {{"Horizontal", 1541}, {"Vertical", 1542}, {"Odd", 1998}}));
    AddSimple(bar, {{"Page", 1596, kXiKindInteger},
                    {"Line", 1597, kXiKindInteger},
                    {"Max", 1598, kXiKindInteger},
                    {"Min", 1599, kXiKindInteger}});
    // The id inside this group belongs to the range text, not to the bar.
    auto range = Group("RangeText", 1065);
    Add(range, Simple("Id", 1050, kXiKindInteger));
    Add(bar, range);

    auto container = Group("Container", 1630);
    common(container);
    Add(container,
        Keywords(
            "Orientation", 1540,
            {{"Vertical", 1541}, {"Horizontal", 1542}, {"Columns", 1718}, {"Rows", 1719}, {"Odd", 1998}}));
    AddSimple(container, {{"Packed", 1717, kXiKindBoolean},
                          {"Height", 1720, kXiKindInteger},
                          {"Width", 1721, kXiKindInteger}});
    // Other is the one button group without a registered maker, so the container has to report it.
    for (auto [name, id] : {std::pair{"Push", 1625}, {"Radio", 1634}, {"Check", 1626}, {"Other", 1640}}) {
        auto button = Group(name, id);
        Add(button, Simple("Id", 1050, kXiKindInteger));
        Add(container, button);
    }

    // Leaves out the common properties except Hidden, which is there to show that the slider's
    // reader does not handle it.
    auto slider = Group("Slider", 1650);
    Add(slider, Simple("Id", 1050, kXiKindInteger));
    Add(slider, Simple("Hidden", 1510, kXiKindBoolean));
    // The bar group is used twice, here and under the root, so a change to it affects both.
    Add(slider, bar);

    auto group = Group("Group", 1660);
    common(group);
    // Member is 1569 in a group and 1571 in a section, although the texts spell it alike.
    Add(group, Simple("Member", 1569, kXiKindInteger));

    auto section = Group("Section", 1661);
    common(section);
    Add(section, Simple("Member", 1571, kXiKindInteger));

    auto root = Group("Root", 1);
    Add(root, slider);
    Add(root, group);
    Add(root, section);
    Add(root, rect);
    Add(root, icon);
    Add(root, bar);
    Add(root, container);
    return root;
}

class ControlReadersTest : public ResourceTest {
protected:
    // The container's reader finds its buttons through these makers, so they must be registered
    // before a container text is read.
    void SetUp() override {
        ResourceTest::SetUp();
        RegisterButtonItemMaker(1625, MakeButton<kXiBtnPush>);
        RegisterButtonItemMaker(1634, MakeButton<kXiBtnRadio>);
        RegisterButtonItemMaker(1626, MakeButton<kXiBtnCheck>);
    }
    // The registries are shared by all tests and outlive the fixture. Clearing them here also
    // drops the makers a single test has added.
    void TearDown() override {
        ClearResMakeInfoRegistries();
        ResourceTest::TearDown();
    }
    XiResource Read(const std::string& text) { return First(text, ControlsSchema()); }
};

TEST_F(ControlReadersTest, ARectangleReadsItsStyleAndMarginAndReportsAStyleItDoesNotKnow) {
    // What a text leaves out keeps its default, style 1 and margin 4. An unknown style keeps the
    // default as well: Style(Odd) gives 1 and one message.
    struct Row {
        const char* text;
        int32_t style, margin;
        std::vector<int32_t> reported;
    } const rows[] = {
        {"Rect{Style(Plain) Margin(7)}", 0, 7, {}},
        {"Rect{Style(Double)}", 3, 4, {}},
        {"Rect{Style(Odd)}", 1, 4, {kMsgInvalidValue}},
        {"Rect{Junk(3) Margin(2)}", 1, 2, {kMsgUnknownProperty}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A fresh group for each row, so a message from one row is not counted in the next.
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = Read(row.text);
        auto rect = XiMake<XiResRectangleImp>(*reader);
        EXPECT_EQ(rect->GetStyle(), row.style);
        EXPECT_EQ(rect->GetMargin(), row.margin);
        EXPECT_EQ(IdsOf(errors), row.reported);
    }
}

TEST_F(ControlReadersTest, AnIconReadsItsIdAndHiddenFlagAndItsCreatorIsRegistered) {
    // Without IconId the id is 0, and without Hidden the icon is visible.
    struct Row {
        const char* text;
        uint32_t icon;
        bool visible;
    } const rows[] = {
        {"Icon{IconId(120) Hidden(true)}", 120, false},
        {"Icon{Hidden(false)}", 0, true},
        {"Icon{Id(4) IconId(3)}", 3, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        XiResource reader = Read(row.text);
        auto icon = XiMake<XiResIconImp>(*reader);
        EXPECT_EQ(icon->GetIconId(), row.icon);
        EXPECT_EQ(icon->IsVisible(), row.visible);
    }
    // The group is not renewed in the loop, so this one check covers all three rows.
    EXPECT_TRUE(IdsOf(errors).empty());

    // These makers are not part of SetUp; without them the registry could not build the two types
    // below.
    RegisterIconMaker();
    RegisterScrollBarMaker();
    XiResource reader = Read("Icon{IconId(9)}");
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, kXiTypeIcon, *reader, XiHandle<XiImp>(),
                                 XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet());
    // The cast below is unchecked, so the type is asserted first.
    ASSERT_TRUE(made->IsKindOf(XiIconImp::StaticTypeId()));
    EXPECT_EQ(static_cast<XiIconImp*>(made.Get())->GetIconId(), 9u);

    // Page stands before Min and Max, so setting the range afterwards must not replace the 3 with
    // a step derived from 5 to 50.
    reader = Read("ScrollBar{Orientation(Vertical) Page(3) Line(2) Min(5) Max(50)}");
    XiResObjectRegistry().Create(made, kXiTypeScrollBar, *reader, XiHandle<XiImp>(),
                                 XiHandle<XiResInterfaceImp>());
    ASSERT_TRUE(made.IsSet() && made->IsKindOf(XiScrollBarImp::StaticTypeId()));
    const auto* bar = static_cast<XiScrollBarImp*>(made.Get());
    EXPECT_FALSE(bar->IsHorizontal());
    EXPECT_EQ(bar->GetPageStep(), 3) << "a given page step survives the range";
    EXPECT_EQ(bar->GetLineStep(), 2);
    EXPECT_EQ(bar->GetMinimum(), 5);
    EXPECT_EQ(bar->GetMaximum(), 50);
    EXPECT_TRUE(bar->GetRangeText().IsEmpty());

    EXPECT_TRUE(IdsOf(errors).empty());
}

TEST_F(ControlReadersTest, AContainerKeepsButtonsOfOneStyleInOrderAndDropsAnother) {
    // The first button fixes the style: after a Push, the Check is dropped with a message. In the
    // third row Junk and Other each cause one message and Radio 7 is still kept. In the last row a
    // bad orientation does not stop the button after it from being read.
    struct Row {
        const char* text;
        std::vector<int32_t> children;
        std::vector<int32_t> reported;
    } const rows[] = {
        {"Container{Push{Id(1)} Check{Id(2)}}", {1}, {kXiMsgMixedButtons}},
        {"Container{Radio{Id(3)} Radio{Id(4)} Radio{Id(5)}}", {3, 4, 5}, {}},
        {"Container{Junk(1) Other{Id(6)} Radio{Id(7)}}", {7}, {kMsgUnknownProperty, kMsgUnknownProperty}},
        {"Container{Orientation(Odd) Push{Id(8)}}", {8}, {kMsgInvalidValue}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        errors = XiMake<XiErrorGroupImp>(0);
        XiResource reader = Read(row.text);
        auto container = XiMake<XiResButtonContainerImp>(*reader, XiHandle<XiImp>());
        std::vector<int32_t> ids;
        XiHandle<XiControlImp> child;
        for (int32_t i = 0; i < container->GetChildCount(); ++i) {
            container->GetChild(child, i);
            ids.push_back(child->GetId());
        }
        EXPECT_EQ(ids, row.children);
        EXPECT_EQ(IdsOf(errors), row.reported);
    }
}

TEST_F(ControlReadersTest, AContainerReadsItsLayoutAndPassesShowingAndEnablingToItsButtons) {
    XiResource reader = Read("Container{Orientation(Rows) Packed(true) Height(20) Width(60) "
                             "Radio{Id(1)} Radio{Id(2)}}");
    auto container = XiMake<XiResButtonContainerImp>(*reader, XiHandle<XiImp>());
    const auto* d = static_cast<const XiContainerDef*>(container->GetDefinition()->type_def);
    // Rows is keyword 1719 and is stored as orientation 3.
    EXPECT_EQ(d->orientation, 3u);
    EXPECT_EQ(d->no_gap, 1);
    EXPECT_EQ(d->given_height, 20);
    EXPECT_EQ(d->given_width, 60);
    EXPECT_EQ(container->GetFocusKind(), kXiFocusContainer);

    // The buttons were made enabled and visible, so both calls have something to change.
    container->SetEnabled(false);
    container->SetShown(false);
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < 2; ++i) {
        container->GetChild(child, i);
        EXPECT_FALSE(child->IsEnabled()) << i;
        EXPECT_FALSE(child->IsVisible()) << i;
    }
    EXPECT_TRUE(container->IsVisible()) << "its own flags are left";
    // The container's own flag and those of its buttons are set by separate calls. Only showing is
    // restored here; the buttons stay disabled.
    container->SetContainerShown(true);
    container->SetShown(true);
    container->GetChild(child, 0);
    EXPECT_TRUE(child->IsVisible());
}

// A parent that keeps what it is given.
class LabelParent : public XiControlImp {
    XI_TYPE_OWN(LabelParent)

public:
    LabelParent() : XiControlImp(OwnDefinition(0)) {}
    // Records the child instead of inserting it, so the test can inspect what the slider passes on
    // without an interface.
    void AddChild(const XiHandle<XiControlImp>& child) override { added.push_back(child); }
    std::vector<XiHandle<XiControlImp>> added;
};

TEST_F(ControlReadersTest, ASliderBuildsItsScrollBarAndGivesItToTheLabelParent) {
    auto parent = XiMake<LabelParent>();
    // The limits stand in the nested bar, and the slider must answer with them as its own.
    XiResource reader = Read("Slider{Id(4) ScrollBar{Min(10) Max(20)} Hidden(true)}");
    auto slider = XiMake<XiResSliderImp>(*reader, XiHandle<XiControlImp>(parent.Get()));
    EXPECT_EQ(slider->GetId(), 4);
    EXPECT_EQ(slider->GetMinimum(), 10);
    EXPECT_EQ(slider->GetMaximum(), 20);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{kMsgUnknownProperty}) << "the control reader is not asked";
    XiHandle<XiControlImp> owner;
    // Must hold before the first entry is used below.
    ASSERT_EQ(parent->added.size(), 1u);
    parent->added[0]->GetOwner(owner);
    EXPECT_EQ(owner.Get(), slider.Get()) << "the slider hears its bar";
}

TEST_F(ControlReadersTest, AGroupKeepsItsMemberIdsAndASectionOnlyTheControlsTheInterfaceHas) {
    // The id stands between the two members to show that their order in the list does not depend
    // on what comes between them.
    XiResource reader = Read("Group{Member(5) Id(9) Member(7) Junk(1)}");
    auto group = XiMake<XiResGroupImp>(*reader);
    EXPECT_EQ(group->GetId(), 9);
    ASSERT_EQ(group->GetChildCount(), 2);
    EXPECT_EQ(group->GetMemberId(0), 5);
    // A group stores bare numbers and needs no interface, so neither id has to belong to an
    // existing control.
    EXPECT_EQ(group->GetMemberId(1), 7);
    EXPECT_EQ(group->GetMemberReferences().GetCount(), 2);
    EXPECT_EQ(IdsOf(errors), std::vector<int32_t>{kMsgUnknownProperty});

    // Drops the message Junk caused above, so the empty check at the end speaks for the section
    // alone.
    errors = XiMake<XiErrorGroupImp>(0);
    auto itf = XiMake<TestInterface>();
    auto five = XiMake<TestControl>(5);
    // The section looks its members up while it is being constructed, so the control has to be in
    // the interface by then.
    itf->Add(XiHandle<XiControlImp>(five.Get()));
    reader = Read("Section{Member(5) Member(6) Disabled(true)}");
    auto section = XiMake<XiResSectionImp>(*reader, *itf);
    ASSERT_EQ(section->GetChildCount(), 1) << "an id the interface does not have adds none";
    XiHandle<XiControlImp> member;
    section->GetChild(member, 0);
    EXPECT_EQ(member.Get(), five.Get());
    EXPECT_FALSE(five->IsEnabled()) << "the common reader disabled the section and so its member";
    // The missing id 6 is skipped without a message.
    EXPECT_TRUE(IdsOf(errors).empty());
}

} // namespace
} // namespace xi_test
