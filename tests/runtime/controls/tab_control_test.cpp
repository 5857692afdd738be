/*
 * Tests folder tabs whose selection and bound variable follow each other. Opening selects the
 * first marked tab and writes its value to the variable; a change of the variable selects the
 * first tab with that value; selecting a tab runs its actions first and writes its value after
 * them. Further cases cover positions, the question asked before a change, and write protection of
 * a bound record. Since opening already overwrites the variable, tests over the four tabs start
 * from tab 12 and value B, whatever value they pass in.
 */
#include "runtime/controls/tab_control.h"

#include "db/core/database.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

// Both inserts go to the front, so the later one ends up first: the id, then the text, then the
// given properties.
Prop Tab(int32_t id, const char* text, std::vector<Prop> more) {
    more.insert(more.begin(), Str(1065, text));
    more.insert(more.begin(), Int(1050, id));
    return Composite(1769, std::move(more));
}

class RuntimeFolderTabsTest : public ShownControlsTest {
protected:
    // Tabs 11 "A", 12 "B" (selected at refresh, with actions), 13 "B"
    // (also marked), 14 without value; the variable Pick.
    XiHandle<XiCvWindowImp> OpenTabs(const XiValue& pick) {
        return Open({Control(1770, 10,
                             {Expr(3495, "Pick"), Tab(11, "One", {Str(3599, "A")}),
                              Tab(12, "Two", {Str(3599, "B"), Flag(1616), Composite(3294)}),
                              Tab(13, "Three", {Str(3599, "B"), Flag(1616)}), Tab(14, "Four", {})})},
                    {{"Pick", pick}});
    }
    XiCvFolderTabsImp* Tabs(const XiHandle<XiCvWindowImp>& window) {
        return Find<XiCvFolderTabsImp>(window, 10);
    }
    XiHandle<XiDbTableImp> items; // outlives the windows over it
};

TEST_F(RuntimeFolderTabsTest, TheRefreshSelectsTheFirstMarkedTabAndWritesItsValue) {
    // Pick starts as A, so finding B afterwards shows that the refresh wrote the variable rather
    // than taking its tab from it.
    XiHandle<XiCvWindowImp> window = OpenTabs(XiValue("A"));
    XiCvFolderTabsImp* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetTabCount(), 4);
    EXPECT_EQ(tabs->GetSelectedTabId(), 12) << "only the first of the two marked tabs";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "B");
    EXPECT_EQ(StateOf(*tabs), "3713{1050=10 1616=12}");
    for (int32_t i = 0; i < tabs->GetTabCount(); ++i)
        EXPECT_NE(tabs->GetCvTab(i)->GetPage(), nullptr) << "every tab has a page, an empty one at least";
}

TEST_F(RuntimeFolderTabsTest, FolderTabsWithoutTabsWriteOnlyTheirIdAndRefreshQuietly) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(1770, 30, {Expr(3495, "Pick")})}, {{"Pick", XiValue("A")}});
    auto* tabs = Find<XiCvFolderTabsImp>(window, 30);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(StateOf(*tabs), "3713{1050=30}");
    EXPECT_FALSE(tabs->SelectTabByPosition(1));
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "A");
}

TEST_F(RuntimeFolderTabsTest, AVariableChangeSelectsTheFirstTabOfThatValue) {
    // The cases run in order in one window, each from the tab the one before left, so Z has to
    // leave 12 selected.
    struct Case {
        const char* name;
        XiValue value;
        int32_t selected;
    } cases[] = {
        {"A: the first tab", XiValue("A"), 11},
        {"B: the first of two tabs of that value", XiValue("B"), 12},
        {"a value of no tab changes nothing", XiValue("Z"), 12},
    };
    XiHandle<XiCvWindowImp> window = OpenTabs(XiValue("A"));
    XiCvFolderTabsImp* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    // Starts on tab 13 so that A has to move the selection to 11, and B then goes to 12 and not
    // back to 13.
    ASSERT_TRUE(tabs->SelectTabByPosition(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Change(window, "Pick", c.value);
        EXPECT_EQ(tabs->GetSelectedTabId(), c.selected);
    }
    XiHandle<XiVariableImp> pick;
    window->GetContext()->LookupVariable(pick, XiString("Pick"));
    XiValue held;
    pick->GetValue(held);
    held->SetNull(true);
    XiHandleArray changes(1);
    changes.Append(pick);
    tabs->ObjectChanged(changes);
    EXPECT_EQ(tabs->GetSelectedTabId(), 12) << "a null value changes nothing";
}

TEST_F(RuntimeFolderTabsTest, SelectingATabRunsItsActionsBeforeTheVariableChanges) {
    XiHandle<XiCvWindowImp> window = OpenTabs(XiValue("A"));
    XiCvFolderTabsImp* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    // The refresh has left B in Pick; going to tab 11 first makes the previous tab's value, A,
    // differ from the one tab 12 writes.
    tabs->TabSelected(11);
    ASSERT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "A");
    std::string seen;
    GroupProbe::runs = 0;
    // Reads Pick while the actions run; were it written first, this would see B.
    GroupProbe::during = [&] { seen = TextOf(ValueOf(window->GetContext(), "Pick")); };
    tabs->TabSelected(12);
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_EQ(seen, "A") << "the actions see the previous tab's value";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "B");
    tabs->TabSelected(14);
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "B") << "a tab without value writes nothing";
}

TEST_F(RuntimeFolderTabsTest, SelectTabByPositionCountsFromOneAndSelectsOnlyAnotherTab) {
    XiHandle<XiCvWindowImp> window = OpenTabs(XiValue("A"));
    XiCvFolderTabsImp* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    // Four tabs allow positions 1 to 4, so 0 and 5 answer false and leave tab 12. Position 2 is
    // the tab already selected and still answers true.
    struct Case {
        int32_t position;
        bool answer;
        int32_t selected;
    } cases[] = {{0, false, 12}, {5, false, 12}, {2, true, 12}, {1, true, 11}, {4, true, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(tabs->SelectTabByPosition(c.position), c.answer);
        EXPECT_EQ(tabs->GetSelectedTabId(), c.selected);
    }
    // Selecting the second tab runs its actions once; asking for it again
    // while it is selected selects nothing and runs nothing.
    ASSERT_TRUE(tabs->SelectTabByPosition(2));
    const int runs = GroupProbe::runs;
    EXPECT_TRUE(tabs->SelectTabByPosition(2));
    EXPECT_EQ(GroupProbe::runs, runs);
    EXPECT_EQ(tabs->GetSelectedTabId(), 12);
}

TEST_F(RuntimeFolderTabsTest, TheTabChangeQuestionIsAnsweredByTheFocusEditsCommit) {
    XiHandle<XiCvWindowImp> window = OpenTabs(XiValue("A"));
    XiCvFolderTabsImp* tabs = Tabs(window);
    ASSERT_NE(tabs, nullptr);
    XiNotifyEvent question;
    question.changing = true;
    question.tab_id = 11;
    // Set to true beforehand, so the false found after the call must have been written by the
    // handler.
    question.answer = true;
    EXPECT_TRUE(tabs->OnTabChange(question));
    EXPECT_FALSE(question.answer) << "nothing to commit: the change may go on";
    XiNotifyEvent notice;
    notice.tab_id = 11;
    // The notice, unlike the question, does select: Pick held B since the refresh and now takes
    // tab 11's A.
    EXPECT_TRUE(tabs->OnTabChange(notice));
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "A");
}

TEST_F(RuntimeFolderTabsTest, AFieldOfAWriteProtectedRecordKeepsTheTabsDisabled) {
    XiDbDatabase shop(new XiDbDatabaseImp(XiString("Shop")));
    shop->SetWriteProtected(true);
    items = runtimetest::MemoryTable("Items", {"Id", "Qty"}, shop.Get());
    XiDbRowGroup group = runtimetest::GroupOf("Shown", *items);
    // Built but not yet shown, because the variable and the row scope must be in the context
    // before Show, for the names Plain and Shown.Qty to be found.
    XiHandle<XiCvWindowImp> window =
        Build({Control(1770, 20, {Expr(3495, "Shown.Qty"), Tab(21, "One", {Int(3599, 1)})}),
               Control(1770, 30, {Expr(3495, "Plain"), Tab(31, "One", {Int(3599, 1)})})});
    AddVariable(window->GetContext(), "Plain", XiValue(int32_t{0}));
    window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
    ASSERT_TRUE(window->Show());
    auto* bound = Find<XiCvFolderTabsImp>(window, 20);
    auto* plain = Find<XiCvFolderTabsImp>(window, 30);
    ASSERT_TRUE(bound && plain);
    bound->Enable(true);
    EXPECT_FALSE(bound->IsEnabled()) << "Enable cannot lift the protection";
    EXPECT_TRUE(plain->IsEnabled()) << "a plain name never disables";
    // Lifting the protection is followed by a new binding, after which the tabs are enabled
    // without another Enable call; from then on Enable(false) works as usual.
    shop->SetWriteProtected(false);
    window->GetCvInterface().UpdateBinding();
    EXPECT_TRUE(bound->IsEnabled());
    bound->Enable(false);
    EXPECT_FALSE(bound->IsEnabled());
}

} // namespace
