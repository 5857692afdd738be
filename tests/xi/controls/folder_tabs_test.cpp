/*
 * Checks a folder tab control three ways: its measure without a window, its construction from
 * definition text, and its live strip inside a created interface. Text goes through a small schema
 * into a node from which the control builds its tabs and pages, with problems collected as error
 * ids. Live tests give the tabs their texts first and create the interface afterwards, because ids
 * are handed out then and the strip is looked up by id. The pages are layers of one stack, so
 * showing one hides the others, and hiding a tab removes it from the strip without deleting it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/folder_tabs.h"
#include "xi/controls/layer_box.h"
#include "xi/controls/line.h"
#include "xi/controls/res_box.h"
#include "xi/controls/res_interface.h"
#include "xi/lib/interface.h"
#include "xin/controls/tab_control.h"

namespace xi_test {
namespace {

constexpr XiResKeywordId kTabsType = 1614;

// A page whose measure is fixed.
class SizedPage : public XiSelfDrawnImp {
    XI_TYPE_KIND(SizedPage, XiSelfDrawnImp)

public:
    SizedPage(int32_t id, XiLayoutSizes sizes) : XiSelfDrawnImp(id, XiRect{}), sizes_(sizes) {}
    // Writes the fixed sizes over whatever was there, so the numbers expected of the tabs depend
    // on no font or window.
    void MeasureLayout(const XiHandle<XiWindowImp>&) override { GetLayoutSizes() = sizes_; }
    // Keeps the rectangle exactly as handed over, with no limits applied, so a test can read back
    // where the tabs put the page.
    void ArrangeLayout(const XiRect& rect, bool) override { SetLayoutRect(rect); }

private:
    XiLayoutSizes sizes_;
};

class FolderTabsTest : public ControlsTest {
protected:
    // The box and line makers must be registered before any text is read, or the VBox and Line
    // inside a tab could not be turned into controls.
    void SetUp() override {
        ControlsTest::SetUp();
        RegisterResBoxes();
        RegisterResLine();
        resItf = XiMake<XiResInterfaceImp>();
    }
    // The registries outlive the fixture object, so they are cleared here to keep one test's
    // makers from reaching the next. The reading interface is released before the base fixture
    // takes down what lies beneath it.
    void TearDown() override {
        ClearResMakeInfoRegistries();
        resItf.Reset();
        ControlsTest::TearDown();
    }
    // Describes just enough syntax for these tests. Junk and the Odd position are known to the
    // schema but not to the control, so they get past the reader and exercise the control's own
    // error reports. Each nested group has to be added to its parent for the reader to accept it
    // there.
    static XiHandle<XiResCompositePropertyImp> Schema() {
        auto vbox = Group("VBox", kXiTypeVerticalBox);
        auto line = Group("Line", kXiTypeLine);
        Add(line, Simple("Id", 1050, kXiKindInteger));
        Add(vbox, line);
        auto tab = Group("Tab", kXiKwFolderTab);
        AddSimple(tab, {{"Id", 1050, kXiKindInteger},
                        {"Text", 1065, kXiKindString},
                        {"Disabled", 1504, kXiKindBoolean},
                        {"Bitmap", 1704, kXiKindString},
                        {"Second", 1762, kXiKindString},
                        {"Tip", 1765, kXiKindString},
                        {"Ignored", 1616, kXiKindInteger},
                        {"Junk", 1999, kXiKindInteger}});
        Add(tab, vbox);
        auto tabs = Group("Tabs", kTabsType);
        Add(tabs, Simple("Id", 1050, kXiKindInteger));
        Add(tabs,
            Keywords("Position", kXiKwTabPosition,
                     {{"Top", 1513}, {"Left", 1514}, {"Bottom", 1515}, {"Right", 1516}, {"Odd", 1998}}));
        Add(tabs, Simple("MultiRow", kXiKwMultiRow, kXiKindBoolean));
        Add(tabs, Simple("Junk", 1999, kXiKindInteger));
        Add(tabs, tab);
        auto root = Group("Root", 1);
        Add(root, tabs);
        return root;
    }
    // Reads the first node of the text and builds the tabs from it, with resItf as the interface
    // that receives the pages. Problems met on the way end up in the fixture's errors.
    XiHandle<XiResFolderTabsImp> Read(const std::string& text) {
        XiResource node = First(text, Schema());
        return XiMake<XiResFolderTabsImp>(*node, resItf);
    }
    // Folder tabs at (10, 10, 130, 210) with tabs of the texts, created in
    // the fixture's interface.
    XiHandle<XiFolderTabsImp> Created(std::initializer_list<const char*> texts) {
        // Id 0 asks for one to be assigned at creation, so the handle's id is only useful after
        // CreateWith.
        auto tabs = XiMake<XiFolderTabsImp>(0, XiRect{});
        tabs->SetPixelRect(XiRect{10, 10, 130, 210});
        for (const char* text : texts)
            tabs->AddTab()->SetText(XiString(text));
        CreateWith({tabs});
        return tabs;
    }
    // Needs a created interface, since the C object is followed without a check.
    XinWindow* Native() const { return XiItfDataOf(itf->GetCObject())->window; }
    // Looks the strip up by the control's id, so it can be found only once that id has been
    // assigned.
    CXinTabControl* Strip(const XiFolderTabsImp& tabs) const {
        return XinTabControlFind(Native(), tabs.GetId());
    }
    // Ids in strip order, hidden tabs left out. With no tab set the loop condition fails at once
    // and the list is empty.
    static std::vector<int32_t> ShownIds(const XiFolderTabsImp& tabs) {
        std::vector<int32_t> ids;
        const XinTabControlDef* set = tabs.GetTabSet();
        for (int32_t i = 0; set && i < set->tab_count; ++i)
            ids.push_back(set->tabs[i]->tab_id);
        return ids;
    }

    XiHandle<XiResInterfaceImp> resItf;
};

// Adds 8 to each width and 28 to each height of the pages: a preferred 200 x 100 page gives 208 x
// 128. A maximum of 0 means no limit and has to stay 0; adding the border would turn it into a
// limit of 8 x 28. The last row's 300 x 200 becomes 308 x 228.
TEST_F(FolderTabsTest, MeasuresEightByTwentyEightRoundItsPages) {
    struct Case {
        const char* name;
        bool pages;
        XiLayoutSizes page;
        XiLayoutSizes want;
    } const cases[] = {
        {"without pages", false, {}, {8, 28, 8, 28, 0, 0}},
        {"pages without limit", true, {200, 100, 150, 60, 0, 0}, {208, 128, 158, 88, 0, 0}},
        {"limited pages", true, {200, 100, 150, 60, 300, 200}, {208, 128, 158, 88, 308, 228}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tabs = XiMake<XiFolderTabsImp>(0, XiRect{});
        if (c.pages)
            tabs->SetPages(XiMake<SizedPage>(0, c.page));
        // No interface has been created here, so the measure has to come from the pages alone.
        tabs->MeasureLayout(window);
        const XiLayoutSizes& s = tabs->GetLayoutSizes();
        EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.preferred_height, s.minimum_width,
                                        s.minimum_height, s.maximum_width, s.maximum_height}),
                  (std::vector<int32_t>{c.want.preferred_width, c.want.preferred_height, c.want.minimum_width,
                                        c.want.minimum_height, c.want.maximum_width, c.want.maximum_height}));
        if (c.pages) {
            EXPECT_TRUE(tabs->GetPages()->IsInLayoutBox()) << "the pages never follow the window themselves";
        }
    }
}

// Right is given first so that each result shows what the second keyword did. Top must bring 3
// down to 0, which a mere default could not prove, and the unknown keyword must leave 3 in place
// and report 602.
TEST_F(FolderTabsTest, ThePositionKeywordsAndABadOne) {
    struct Case {
        const char* keyword;
        uint32_t position;
        std::vector<int32_t> errors;
    } const cases[] = {
        {"Top", 0, {}}, {"Bottom", 1, {}}, {"Left", 2, {}}, {"Right", 3, {}}, {"Odd", 3, {602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        errors->Clear();
        auto tabs = Read(std::string("Tabs{Position(Right) Position(") + c.keyword + ")}");
        EXPECT_EQ(tabs->GetTabPosition(), c.position);
        EXPECT_EQ(IdsOf(errors), c.errors);
    }
}

TEST_F(FolderTabsTest, TabsAndTheirPagesComeFromTheDefinition) {
    // The first tab holds only accepted properties, Ignored among them, which is read without a
    // report. The second holds the bad bitmap and an unknown property, and the control itself ends
    // with another unknown one, so the errors come in that order: 602, 618, 618.
    auto tabs =
        Read("Tabs{Id(4) MultiRow(true) Tab{Id(7) Text(\"One\") Tip(\"tip\") Second(\"help\") Ignored(1) "
             "VBox{Line{Id(21)}}} Tab{Text(\"Two\") Disabled(true) Bitmap(\"missing.bmp\") Junk(1) "
             "VBox{Line{Id(22)}}} Junk(2)}");
    EXPECT_TRUE(tabs->IsMultiRow());
    EXPECT_EQ(tabs->GetId(), 4);
    ASSERT_EQ(tabs->GetTabCount(), 2);
    XiFolderTabsTabImp* one = tabs->GetTab(0);
    XiFolderTabsTabImp* two = tabs->GetTab(1);
    XiString text;
    one->GetText(text);
    EXPECT_STREQ(text.c_str(), "One");
    EXPECT_STREQ(one->GetTipText().c_str(), "tip");
    EXPECT_STREQ(one->GetSecondText().c_str(), "help");
    EXPECT_EQ(one->GetId(), 7);
    EXPECT_STREQ(one->GetRecord()->tooltip, "tip");
    EXPECT_TRUE(one->IsEnabled());
    EXPECT_FALSE(two->IsEnabled());
    EXPECT_EQ(two->GetRecord()->enabled, 0);
    // A missing bitmap is a bad value; unknown properties are reported.
    EXPECT_EQ(IdsOf(errors), (std::vector<int32_t>{602, 618, 618}));

    // Both pages are layers of one stack, a child of the reading interface;
    // the second page starts hidden.
    ASSERT_NE(one->GetPage(), nullptr);
    // The kind is asserted first because the static_cast below checks nothing itself.
    ASSERT_TRUE(tabs->GetPages().HoldsKind<XiLayeredBoxesImp>());
    auto& stack = static_cast<XiLayeredBoxesImp&>(*tabs->GetPages());
    EXPECT_EQ(stack.GetLayerCount(), 2);
    EXPECT_TRUE(one->GetPage()->IsShownItself());
    EXPECT_FALSE(two->GetPage()->IsShownItself());
    // Called on the disabled tab: being disabled does not keep its page from being shown from
    // code.
    two->ShowPage();
    EXPECT_FALSE(one->GetPage()->IsShownItself()) << "showing one page hides the others";

    // The tab answers for its id; a control on a page is not searched.
    XiHandle<XiControlImp> found;
    tabs->FindById(found, 7);
    EXPECT_EQ(found.Get(), one);
    // The handle still holds the tab from the search before, so an empty result also proves that a
    // failed search clears its output.
    tabs->FindById(found, 21);
    EXPECT_TRUE(found.IsEmpty());
    tabs->FindById(found, 4);
    EXPECT_EQ(found.Get(), tabs.Get());
    tabs->FindByInnerId(found, 7);
    EXPECT_TRUE(found.IsEmpty());
}

// Follows one strip through selecting, hiding, showing again and adding. Hiding the selected tab
// leaves the choice of the next one to the strip, so the test only requires that it is a different
// tab and compares later steps with that value.
TEST_F(FolderTabsTest, TheStripFollowsTheShownTabsAndKeepsTheSelection) {
    auto tabs = Created({"One", "Two", "Three"});
    ASSERT_GT(tabs->GetId(), 0);
    CXinTabControl* strip = Strip(*tabs);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_GT(tabs->GetTab(i)->GetId(), 0) << "every tab got an id before the strip was made";
    // Ids are copied now because a hidden tab has no record to read them from, and because ids,
    // not positions, identify tabs while the strip changes.
    const int32_t one = tabs->GetTab(0)->GetId(), two = tabs->GetTab(1)->GetId(),
                  three = tabs->GetTab(2)->GetId();
    EXPECT_EQ(strip->CurrentGet(), one);

    tabs->SelectTab(9999);
    EXPECT_EQ(strip->CurrentGet(), one) << "an id no tab has selects nothing";
    tabs->SelectTab(two);
    EXPECT_EQ(strip->CurrentGet(), two);

    tabs->GetTab(1)->SetShown(false);
    EXPECT_EQ(strip->Count(), 2);
    EXPECT_EQ(ShownIds(*tabs), (std::vector<int32_t>{one, three}));
    // The record belongs to the strip's set, so a hidden tab has none; code that reads GetRecord
    // must allow for null.
    EXPECT_EQ(tabs->GetTab(1)->GetRecord(), nullptr);
    const int32_t after = strip->CurrentGet();
    EXPECT_NE(after, two);
    tabs->GetTab(1)->SetShown(true);
    EXPECT_EQ(strip->Count(), 3);
    EXPECT_EQ(strip->CurrentGet(), after) << "showing it again leaves the selection where the strip had it";
    tabs->SelectTab(three);
    tabs->GetTab(0)->SetShown(false);
    EXPECT_EQ(strip->CurrentGet(), three) << "a selection that is still shown stays";

    // A tab added now takes a fresh id at once and appears with its text.
    XiHandle<XiFolderTabsTabImp> late = tabs->AddTab();
    // The interface already exists, so there is no later moment of creation at which this tab
    // could get its id.
    EXPECT_GT(late->GetId(), 0);
    late->SetText(XiString("Late"));
    // Four tabs exist and the first is still hidden, which leaves three in the strip.
    EXPECT_EQ(strip->Count(), 3);
    EXPECT_EQ(ShownIds(*tabs), (std::vector<int32_t>{two, three, late->GetId()}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FolderTabsTest, ThePagesSitInTheStripsDisplayArea) {
    auto tabs = XiMake<XiFolderTabsImp>(0, XiRect{});
    tabs->SetPixelRect(XiRect{10, 10, 130, 210});
    XiHandle<XiFolderTabsTabImp> one = tabs->AddTab(), two = tabs->AddTab();
    one->SetText(XiString("One"));
    two->SetText(XiString("Two"));
    itf->AddChild(tabs);
    // Pages need the interface as their parent, so the tabs are added to it first and the pages
    // are attached before creation. The later CreateWith gets an empty list because adding these
    // controls again would make them children twice.
    one->CreatePage(XiHandle<XiControlImp>(itf));
    ASSERT_NE(one->GetPage(), nullptr);
    EXPECT_EQ(one->GetPage()->GetId(), -1);
    XiHandle<XiControlImp> recorder = XiMake<SizedPage>(0, XiLayoutSizes{});
    itf->AddChild(recorder);
    two->SetPage(recorder, XiHandle<XiControlImp>(itf));
    CreateWith({});
    // Painting is called directly, so the page's rectangle can be read without waiting for a paint
    // message. The area passed in covers the whole control.
    tabs->OnPaint(XiRect{0, 0, 500, 500});
    // SizedPage stores what it is given, so this is the display area itself. The bounds are loose
    // because the height of the tabs depends on the font.
    const XiRect& page = recorder->GetLayoutRect();
    EXPECT_GT(page.top, 10) << "below the tabs";
    EXPECT_GE(page.left, 10);
    EXPECT_LE(page.bottom, 130);
    EXPECT_LE(page.right, 210);
    EXPECT_GT(page.bottom, page.top);
    XiRect r;
    tabs->GetRect(r);
    EXPECT_EQ(r.top, 10) << "a control never arranged keeps its place";
    EXPECT_EQ(r.right, 210);

    // Hiding the control hides the pages; showing it shows the page shown before.
    tabs->SetShown(false);
    EXPECT_FALSE(one->GetPage()->IsVisible());
    tabs->SetShown(true);
    EXPECT_TRUE(one->GetPage()->IsVisible());
    // Both pages were hidden together with the control. Only the layer that was on top returns,
    // otherwise the two pages would overlap.
    EXPECT_FALSE(recorder->IsVisible());
}

} // namespace
} // namespace xi_test
