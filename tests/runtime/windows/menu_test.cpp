/*
 * Builds menus, popups, tool bars and enable rules from property lists held in memory, then checks
 * what was read, which actions a command runs and how items change state. A definition goes
 * through a reader into a menu object, problems met on the way are collected in readErrors, and
 * the finished menu is inspected through its native record. Action groups in the definitions are
 * replaced by ones that append a tag to a shared static log, so a test can tell which group ran
 * and in what order. The fixture installs the runtime's hooks before each test and puts the former
 * ones back afterwards. Rules come in two steps: a menu is bound to a context, and its items
 * change when the rules are applied.
 */
#include "runtime/windows/menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/app/start.h"
#include "runtime/windows/rules.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "tests/xi/classes/resource_fixture.h"
#include "xin/image_cache.h"
#include "xin/menu.h"
#include "xin/small.h"
#include "xin/toolbar.h"

namespace {

using namespace wintest;

// An action group that logs the tag its definition gives (its first
// child's integer), so that a test sees which of several groups ran.
struct TagLog {
    // Static, so it outlives a test and is shared by all the groups; SetUp empties it, and tests
    // that run several steps empty it again between them.
    static inline std::vector<int32_t> ran;
};

// Stands in for a real action group. It carries nothing but its tag, which is why a clone made
// from the tag alone is complete.
class TaggedGroup : public XiResActionImp {
    XI_TYPE_KIND(TaggedGroup, XiResActionImp)

public:
    explicit TaggedGroup(int32_t tag) : tag_(tag) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        TagLog::ran.push_back(tag_);
        // Answering "go on" leaves a sequence of actions running, so the log would also show a
        // second group if one were executed.
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<TaggedGroup>(tag_); }

private:
    int32_t tag_;
};

// Creator installed by SetUp for action groups met in a definition. It must consume its composite
// from the reader, because the menu goes on reading the following properties from the same place.
// The caller gets a plain new pointer.
XiResActionImp* MakeTaggedGroup(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    int32_t tag = 0;
    // The checks run left to right: the kind is asked for only when there is a current property,
    // and the reader moves on only from a composite. If one of them fails the tag stays 0.
    if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite &&
        reader.NextInOrder()) {
        tag = reader.GetInteger();
        // What remains of the composite is passed over before the reader moves on, so further
        // children would not be taken for properties of the enclosing item.
        reader.SkipRest();
        (void)reader.NextInOrder();
    }
    return new TaggedGroup(tag);
}

// Gives an action composite in the shape MakeTaggedGroup expects: the tag is the first child's
// integer. Actions(2) therefore logs 2 when it is executed.
Prop Actions(int32_t tag) {
    return Composite(kXiKwCommandActions, {Int(1, tag)});
}

// A menu item with a text, an explicit id when not 0, and more properties.
Prop Item(const char* text, int32_t id = 0, std::vector<Prop> more = {}) {
    // The text comes first, then the id, then the extra properties in the order given. With id 0
    // no id property is written at all, which leaves the menu to choose one.
    std::vector<Prop> children{Str(kXiKwItemText, text)};
    if (id != 0)
        children.push_back(Int(kXiKwCommandId, id));
    for (Prop& p : more)
        children.push_back(std::move(p));
    // The result can itself be listed among the properties of a submenu, as Item("New", ...) is
    // below.
    return Composite(kXiKwCvMenuItem, children);
}

// Fixture for tests that need a main project, tagged action groups and the runtime's window hooks.
class MenuTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        project = XiMake<TableProject>(XiError(errors));
        // Windows built by a test find named resources such as "Bar" through the main project, so
        // it must be set before a test fills project->resources.
        application->Projects().SetMainProject(project);
        SetGroupActionCreator(&MakeTaggedGroup);
        TagLog::ran.clear();
        // The setter hands back the hooks it replaces. Setting empty hooks and then the returned
        // ones again is a way of reading the present hooks without changing them in the end.
        savedStart = SetStartHooks(XiCvStartHooks{});
        (void)SetStartHooks(savedStart);
        // The copies of both hook sets are taken before the registration below, so that TearDown
        // can undo what it installs.
        savedApplication = CurrentApplicationHooks();
        RegisterRuntimeWindows();
    }
    // The order matters: the hook that clears the current menu is called while the hooks of this
    // test are still installed. A dispatched menu is held as the current one and would otherwise
    // live on into the next test.
    void TearDown() override {
        CurrentApplicationHooks().clearCurrentMenu();
        (void)SetStartHooks(savedStart);
        (void)SetApplicationHooks(savedApplication);
        // The fixture's own handle to the project is given up before the base class takes down the
        // application.
        project.Reset();
        WindowTest::TearDown();
    }
    // Reads a menu bar named "Bar" from the properties, with messages going to readErrors.
    // "MenuBar" is the name that messages use for the definition: an unknown property 4999 at the
    // top gives "not valid in MenuBar". Items without an id are numbered from
    // kXiFirstMenuCommandId.
    XiHandle<XiCvMenuImp> Menu(const std::vector<Prop>& properties, const XiCvContext& context = {}) {
        XiResource reader = Definition(properties, readErrors, "MenuBar");
        return XiMake<XiCvMenuImp>(XiString("Bar"), *reader, context, kXiFirstMenuCommandId);
    }
    std::vector<std::string> ReadMessages() const { return MessagesOf(*readErrors); }

    // Tests add their menu bar definitions to its resources, keyed by the name a window refers to.
    XiHandle<TableProject> project;
    XiCvStartHooks savedStart;
    XiCvApplicationHooks savedApplication;
};

TEST_F(MenuTest, ReadingAMenuDefinitionMakesItemsRulesActionsAndGroups) {
    // One definition with the messages and the counts it must give. The messages are compared as a
    // whole list, in order, so an empty list also demands that reading was silent.
    struct Case {
        const char* what;
        std::vector<Prop> properties;
        std::vector<std::string> reported;
        int32_t items, rules, actions, groups;
    };
    const Case cases[] = {
        {"constant texts are set now and make no rule", {Item("Open"), Item("Shut", 9)}, {}, 2, 0, 0, 0},
        {"a label, a check mark and a disabled state from variables make rules",
         {Composite(kXiKwCvMenuItem, {Expr(kXiKwItemText, "t"), Expr(kXiKwItemCheckExpression, "t"),
                                      Expr(kXiKwItemDisableExpression, "t"), Expr(kXiKwItemHelp, "t")})},
         {},
         1,
         4,
         0,
         0},
        {"a separator and a submenu with its own items",
         {Flag(kXiKwSeparator),
          Composite(kXiKwCvSubMenu, {Str(kXiKwItemText, "File"), Item("New", 0, {Actions(1)})})},
         {},
         2,
         0,
         1,
         0},
        {"two items' actions for one id: reported once, both kept",
         {Item("One", 7, {Actions(1)}), Item("Two", 7, {Actions(2)}), Item("Three", 8, {Actions(3)})},
         {"101 3082 7"},
         3,
         0,
         3,
         0},
        {"groups gather the ids of their items",
         {Item("A", 5, {Int(kXiKwItemGroup, 40)}), Item("B", 6, {Int(kXiKwItemGroup, 40)}),
          Item("C", 0, {Int(kXiKwItemGroup, 41)})},
         {},
         3,
         0,
         0,
         2},
        {"a no-record rule for a command the menu lacks keeps the id",
         {Item("A", 5), Composite(kXiKwNoRecordRule, {Int(kXiKwRuleCommand, 99), Text(kXiKwRuleTable, "T")})},
         {"101 \"99\" is not a valid value of property number 3003."},
         1,
         1,
         0,
         0},
        {"unknown properties are reported and skipped",
         {Int(4999, 1), Item("A", 0, {Int(4998, 2)})},
         {"101 Property number 4999 is not valid in MenuBar.",
          "101 Property number 4998 is not valid in number 3009."},
         1,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new group for each case keeps the messages of one definition out of the comparison for
        // the next. It must be in place before Menu(), which hands it to the reader.
        readErrors = XiMake<XiErrorGroupImp>();
        const XiHandle<XiCvMenuImp> menu = Menu(c.properties);
        EXPECT_EQ(ReadMessages(), c.reported);
        // Counts the entries of the top level. The separator and submenu case gives 2, although
        // the submenu holds an item of its own.
        EXPECT_EQ(menu->GetItemCount(), c.items);
        // One item can make several rules: text, check mark, disabled state and help given as
        // expressions make 4. A no-record rule counts as well, even when its command is missing
        // from the menu.
        EXPECT_EQ(menu->GetChangeRuleCount(), c.rules);
        // Actions inside submenus are included, so the submenu case gives 1, and two groups under
        // the same command id count as two.
        EXPECT_EQ(menu->GetMenuActionCount(), c.actions);
        // Items that name the same group share it: the numbers 40, 40 and 41 make 2 groups.
        EXPECT_EQ(menu->GetMenuGroupCount(), c.groups);
    }
}

// Looks at the native record directly after reading, with no rules applied, so everything checked
// here comes from constant properties.
TEST_F(MenuTest, ItemsTakeTheirTextsAndIdsAndGroupsListTheirCommands) {
    const XiHandle<XiCvMenuImp> menu = Menu(
        {Item("Open", 0, {Int(kXiKwItemGroup, 40)}), Item("Fixed", 7, {Int(kXiKwItemGroup, 40)}),
         Composite(kXiKwCvMenuItem, {Str(kXiKwItemText, "Off"), Flag(kXiKwItemDisableExpression, true)})});
    const XinMenu* native = menu->GetMenu();
    ASSERT_EQ(native->count, 3);
    EXPECT_STREQ(native->items[0].text, "Open");
    // The item has no id of its own and takes the first free one, the kXiFirstMenuCommandId that
    // Menu() passes. The second item keeps its explicit 7.
    EXPECT_EQ(native->items[0].tag, 32768);
    EXPECT_EQ(native->items[1].tag, 7);
    EXPECT_EQ(native->items[2].enabled, 0) << "a constant disable expression is applied now";
    const XiCvMenuGroupImp* group = menu->FindGroup(40);
    // Asserted rather than expected, since the lines below go through the pointer.
    ASSERT_NE(group, nullptr);
    // The first item joined with the id it had then; -1 past the end.
    EXPECT_EQ(group->GetAt(0), 32768);
    EXPECT_EQ(group->GetAt(1), 7);
    EXPECT_EQ(group->GetAt(2), -1);
    EXPECT_EQ(group->GetAt(-1), -1);
}

// Each button kind is read from its own property, and the kind in the native record must match.
// The pictures are real image files written for the test.
TEST_F(MenuTest, ToolBarButtonsOfTheThreeKindsAndOneWithoutIdThatIsNotAdded) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("menu_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string tile = (dir / "tile.bmp").string();
    xi_test::WriteTestImage(tile);
    // The image cache is set up before the menu reads its button pictures, and is freed at the end
    // after the tool bars are gone.
    XinImageCacheInit();
    const auto picture = [&] { return Str(kXiKwButtonBitmap, tile.c_str()); };
    const XiHandle<XiCvMenuImp> menu =
        Menu({Item("Open", 7, {Actions(1)}),
              Composite(kXiKwToolBarGroup, {Str(kXiKwToolBarName, "Tools"),
                                            Composite(kXiKwButton4, {picture(), Int(kXiKwCommandId, 7)}),
                                            Composite(kXiKwButton5, {picture(), Actions(2)}),
                                            Composite(kXiKwButton6, {picture()}),
                                            Composite(kXiKwButton4, {picture(), Int(kXiKwCommandId, 0)})})});
    // The single message belongs to the last button, whose command id is 0. The button without any
    // id property gives no message, because it receives a fresh id.
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"101 760"});
    XinToolbarDef* tools = XinToolbarGet("Tools");
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->button_count, 3) << "the button without id is left out";
    EXPECT_EQ(tools->buttons[0].kind, 4u);
    EXPECT_EQ(tools->buttons[1].kind, 5u);
    EXPECT_EQ(tools->buttons[2].kind, 6u);
    EXPECT_EQ(tools->buttons[0].command, 7u);
    // Neither button names a command: one brings actions and the other just a picture, yet both
    // are numbered and the numbers differ.
    EXPECT_NE(tools->buttons[1].command, tools->buttons[2].command) << "fresh ids that nothing shares";

    // The button that names the item's command runs the item's actions; the
    // one with actions of its own runs those.
    EXPECT_TRUE(menu->DispatchCommand(7, XiCvContext()));
    EXPECT_TRUE(menu->DispatchCommand(static_cast<int32_t>(tools->buttons[1].command), XiCvContext()));
    // A fresh id without actions has nothing to run, so the dispatch reports false and adds
    // nothing to the log, which ends as 1, 2.
    EXPECT_FALSE(menu->DispatchCommand(static_cast<int32_t>(tools->buttons[2].command), XiCvContext()));
    EXPECT_EQ(TagLog::ran, (std::vector<int32_t>{1, 2}));
    // Cleaning up goes from user to used: tool bars, then the image cache, then the picture files.
    menu->DestroyToolBars();
    XinImageCacheFree();
    std::filesystem::remove_all(dir);
}

// Both items carry id 7, and both action groups are kept when the menu is read. The log must
// nevertheless hold just the 1 of the first.
TEST_F(MenuTest, DispatchRunsTheFirstActionOfAnIdAndHoldsTheMenuUntilTheNext) {
    XiHandle<XiCvMenuImp> menu = Menu({Item("One", 7, {Actions(1)}), Item("Two", 7, {Actions(2)})});
    EXPECT_FALSE(menu->DispatchCommand(8, XiCvContext())) << "an unknown id";
    EXPECT_TRUE(XiCvCurrentMenu().IsEmpty()) << "only a dispatch that runs holds its menu";
    EXPECT_TRUE(menu->DispatchCommand(7, application->GetRootContext()));
    EXPECT_EQ(TagLog::ran, std::vector<int32_t>{1});
    // Dispatching links the menu's context below the one passed in, so the parent can be checked
    // once the command has run.
    EXPECT_EQ(menu->GetContext()->GetParentContext(), application->GetRootContext().Get())
        << "the menu's context runs under the dispatching one";

    // The menu outlives the last handle of its owner while it is current.
    XiCvMenuImp* held = menu.Get();
    menu.Reset();
    EXPECT_EQ(XiCvCurrentMenu().Get(), held);
    const XiCvApplicationHooks hooks = CurrentApplicationHooks();
    ASSERT_NE(hooks.clearCurrentMenu, nullptr);
    // The hook drops the last handle to the menu, so held must not be used after this call.
    hooks.clearCurrentMenu();
    EXPECT_TRUE(XiCvCurrentMenu().IsEmpty());
}

// Three menus with one command each: the window's bar has 7, the application's bar 8 and the popup
// 9. Their tags 1, 2 and 3 show which menu answered.
TEST_F(MenuTest, ACommandGoesToThePopupThenTheWindowMenuBarThenTheApplications) {
    project->resources["Bar"] = {kXiKindMenuBar, {Item("Window's", 7, {Actions(1)})}};
    XiHandle<XiCvMenuImp> applicationBar = Menu({Item("Application's", 8, {Actions(2)})});
    application->SetMenuBar(applicationBar);
    XiHandle<XiCvWindowImp> window = Build({Text(kXiKwMenuBarName, "Bar")});
    window->SetMenuFlag(true);
    // The window is opened by a direct call and never shown; commands are likewise handed straight
    // to OnCommand.
    window->OnOpen();
    XiResource popupReader = Definition({Item("Popup's", 9, {Actions(3)})}, readErrors);
    // The 40000 is where numbering would start for items without an id; the popup's item names 9
    // and does not use it.
    const auto popup = XiMake<XiCvPopupMenuImp>(*popupReader, window->GetContext(), 40000);
    struct Step {
        int32_t command;
        bool withPopup;
        std::vector<int32_t> ran;
    };
    // The step with command 7 and a popup is the telling one: the window's bar could run it, but
    // the popup lacks it and the search goes no further. Command 10 is known to neither bar and
    // runs nothing.
    const Step steps[] = {
        {9, true, {3}},  {7, true, {}},   // a set popup takes the command, whatever it is
        {7, false, {1}}, {8, false, {2}}, // the application's bar after the window's
        {10, false, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        TagLog::ran.clear();
        // An empty handle takes the popup away again, so each step starts from a known state
        // whatever the step before it set.
        window->SetPopupMenu(step.withPopup ? XiHandle<XiCvMenuImp>(popup) : XiHandle<XiCvMenuImp>());
        XiCommandEvent command;
        command.tag = step.command;
        window->OnCommand(command);
        EXPECT_EQ(TagLog::ran, step.ran);
    }
}

// After the merge the first menu has 1 + 2 items and the one rule that came with the other menu,
// and it can run the other's command itself.
TEST_F(MenuTest, MergedCommandsDispatchFromTheMenuTheyJoined) {
    XiHandle<XiCvMenuImp> mine = Menu({Item("Mine", 7, {Actions(1), Int(kXiKwItemGroup, 40)})});
    XiHandle<XiCvMenuImp> other = Menu({Item("Other", 8, {Actions(2), Int(kXiKwItemGroup, 40)}),
                                        Composite(kXiKwCvMenuItem, {Expr(kXiKwItemText, "t")})});
    mine->Merge(*other);
    EXPECT_EQ(mine->GetItemCount(), 3);
    EXPECT_EQ(mine->GetChangeRuleCount(), 1);
    EXPECT_TRUE(mine->DispatchCommand(8, XiCvContext()));
    EXPECT_EQ(TagLog::ran, std::vector<int32_t>{2});
    const XiCvMenuGroupImp* group = mine->FindGroup(40);
    ASSERT_NE(group, nullptr);
    // Both menus define group 40. Merging joins them into one instead of adding a second: command
    // 7 stays first and 8 follows at position 1.
    EXPECT_EQ(group->GetCount(), 2);
    EXPECT_EQ(group->GetAt(1), 8);
}

// One item follows variables for its text, check mark and disabled state, the other for its help
// text alone. The variables are changed between two applications to show that the expressions are
// evaluated anew.
TEST_F(MenuTest, RuleTextsChecksAndStatesFollowTheVariablesAtEachApplication) {
    XiHandle<XiCvWindowImp> window = Build({});
    const XiCvContext& context = window->GetContext();
    AddVariable(context, "label", XiValue("First"));
    AddVariable(context, "on", XiValue(false));
    const XiHandle<XiCvMenuImp> menu =
        Menu({Composite(kXiKwCvMenuItem,
                        {Int(kXiKwCommandId, 7), Expr(kXiKwItemText, "label"),
                         Expr(kXiKwItemCheckExpression, "on"), Expr(kXiKwItemDisableExpression, "on")}),
              Composite(kXiKwCvMenuItem,
                        {Int(kXiKwCommandId, 8), Str(kXiKwItemText, "Fixed"), Expr(kXiKwItemHelp, "label")})},
             context);
    EXPECT_TRUE(ReadMessages().empty());
    // Three rules come from the first item and one from the second; constant ids and texts make
    // none.
    ASSERT_EQ(menu->GetChangeRuleCount(), 4);
    // Binding must come before applying, since it ties the expressions to the context that holds
    // "label" and "on".
    menu->Bind(context);
    const XinMenu* items = menu->GetMenu();
    menu->ApplyRules();
    EXPECT_STREQ(items->items[0].text, "First");
    EXPECT_EQ(items->items[0].checked, 0);
    // The property states when to disable, so the native flag is its opposite: "on" false gives
    // enabled 1, and true gives enabled 0 further down.
    EXPECT_EQ(items->items[0].enabled, 1);
    EXPECT_STREQ(items->items[1].text, "Fixed") << "a second-text rule leaves the text";
    EXPECT_STREQ(items->items[1].help_text, "First");

    XiValue label = ValueOf(context, "label");
    // The assignment reaches the variable in the context, not a private copy: the next ApplyRules
    // shows "Second". The menu is not bound again.
    label.AssignValue(XiValue("Second"));
    XiValue on = ValueOf(context, "on");
    on.AssignValue(XiValue(true));
    menu->ApplyRules();
    EXPECT_STREQ(items->items[0].text, "Second");
    EXPECT_EQ(items->items[0].checked, 1);
    EXPECT_EQ(items->items[0].enabled, 0);
}

// Reads a single rule on its own, against the menu bar of a shown window, and applies it by hand.
TEST_F(MenuTest, AnEnableRuleUsesTheConditionReadLastAndNamesOnlyCommandsTheBarHas) {
    project->resources["Bar"] = {kXiKindMenuBar, {Item("Open", 7), Item("Shut", 8)}};
    XiHandle<XiCvWindowImp> window = Build({Text(kXiKwMenuBarName, "Bar")});
    AddVariable(window->GetContext(), "yes", XiValue(true));
    AddVariable(window->GetContext(), "no", XiValue(false));
    // Showing comes first because the rule takes the window's menu bar when it is constructed, and
    // the last check needs a native window.
    ASSERT_TRUE(window->Show());
    XiResource reader = PropertyReader(
        Composite(1, {Expr(kXiKwRuleCondition, "yes"), Int(kXiKwRuleCommand, 7), Int(kXiKwRuleCommand, 99),
                      Expr(kXiKwRuleConditionAlt, "no"), Int(kXiKwRuleControl, 3), Int(4999, 0)}),
        readErrors);
    XiCvExprEnableImp rule(*reader, window->GetMenuBar().Get());
    // The unknown command and the unknown property are reported in the order they stand, and
    // reading continues after each. The "number 1" in the text is the number of the composite that
    // holds them.
    EXPECT_EQ(ReadMessages(),
              (std::vector<std::string>{"101 \"99\" is not a valid value of property number 3003.",
                                        "101 Property number 4999 is not valid in number 1."}));
    // The two targets are command 7 and control 3. Commands are checked against the bar, while the
    // control is accepted without a message.
    ASSERT_EQ(rule.GetTargetCount(), 2) << "command 99 makes no target";
    rule.Bind(window->GetContext());
    rule.Apply(*window, window->GetContext());
    EXPECT_EQ(window->GetMenuBar()->GetMenu()->items[0].enabled, 0) << "the later condition, false";
    EXPECT_EQ(window->GetMenuBar()->GetMenu()->items[1].enabled, 1);
    // The native window is asked by command id, so the rule has to update the shown menu as well
    // as the record.
    EXPECT_EQ(XinWindowMenuItemIsEnabled(window->GetNativeWindow(), 7), 0) << "the native menu follows";
}

// Two windows built from the same definition have menus of their own, so a change to one can be
// told from a change to both.
TEST_F(MenuTest, AGroupTheApplicationDefinesChangesEveryWindowElseTheTargetsOwn) {
    project->resources["Bar"] = {
        kXiKindMenuBar,
        {Item("Open", 7, {Int(kXiKwItemGroup, 40)}), Item("Shut", 8, {Int(kXiKwItemGroup, 41)})}};
    XiHandle<XiCvWindowImp> first = Build({Text(kXiKwMenuBarName, "Bar")}, "First");
    XiHandle<XiCvWindowImp> second = Build({Text(kXiKwMenuBarName, "Bar")}, "Second");
    ASSERT_TRUE(first->Show());
    ASSERT_TRUE(second->Show());
    // No command is added to this group. What changes in both windows is the item whose command id
    // is 8, although that item itself belongs to group 41.
    application->AddMenuGroup(XiMake<XiCvMenuGroupImp>(8), 8);
    // Group 40 is the window menu's own; 8 is the application's, set as a command everywhere.
    XiCvEnableMenuGroupImp(40).Apply(*first, false);
    EXPECT_EQ(first->GetMenuBar()->GetMenu()->items[0].enabled, 0);
    EXPECT_EQ(second->GetMenuBar()->GetMenu()->items[0].enabled, 1) << "only the target's own group";
    XiCvEnableMenuGroupImp(8).Apply(*first, false);
    EXPECT_EQ(first->GetMenuBar()->GetMenu()->items[1].enabled, 0);
    EXPECT_EQ(second->GetMenuBar()->GetMenu()->items[1].enabled, 0);
    XiCvEnableMenuGroupImp(99).Apply(*first, false); // no group of that id anywhere: nothing
}

// A popup has a value to assign and actions of its own, in addition to the items and rules of a
// menu.
TEST_F(MenuTest, APopupAssignsItsValueRunsItsActionsAndAppliesItsRulesToItsItems) {
    XiHandle<XiCvWindowImp> window = Build({});
    AddVariable(window->GetContext(), "chosen", XiValue(int32_t{0}));
    AddVariable(window->GetContext(), "label", XiValue("Live"));
    XiResource reader =
        Definition({Expr(kXiKwPopupValue, "chosen"), Composite(kXiKwPopupActions, {Int(1, 5)}),
                    Composite(kXiKwCvMenuItem, {Int(kXiKwCommandId, 9), Expr(kXiKwItemText, "label")})},
                   readErrors);
    const auto popup = XiMake<XiCvPopupMenuImp>(*reader, window->GetContext(), 40000);
    EXPECT_TRUE(ReadMessages().empty());
    popup->Bind(window->GetContext());
    // The number passed to Run ends up in the "chosen" variable as it is. It need not be an item's
    // id: 42 is stored although the only item is 9.
    popup->Run(42);
    EXPECT_EQ(ValueOf(window->GetContext(), "chosen").AsLong(), 42);
    EXPECT_EQ(TagLog::ran, std::vector<int32_t>{5});
    EXPECT_STRNE(popup->GetMenu()->items[0].text, "Live") << "rules wait for ApplyRules";
    popup->ApplyRules();
    EXPECT_STREQ(popup->GetMenu()->items[0].text, "Live");

    XiHandle<XiCvMenuImp> copy;
    // The copy comes back through a handle to the base type, so its kind is checked to show that
    // it is still a popup. Its rule comes along with it.
    popup->Clone(copy);
    ASSERT_TRUE(copy->IsKindOf(XiCvPopupMenuImp::StaticTypeId()));
    EXPECT_EQ(copy->GetChangeRuleCount(), 1);
    EXPECT_NE(copy->GetContext().Get(), popup->GetContext().Get()) << "a copy has a context of its own";
}

// Uses a database on disk with one empty table. One rule names that table and the other a table
// the database does not have.
TEST_F(MenuTest, ANoRecordRuleFollowsARealFileTableThatStartsEmpty) {
    RegisterKFS2Database(kXiDbTypeFile);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("menu_rows_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop = runtimetest::NewFileDatabase(
        *application,
        "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
        "Key { Part( Id ) } }",
        fileengtest::FileDatabaseSchema(), dir / "shop", dbErrors);
    ASSERT_TRUE(shop.IsSet());
    // Adding the database to the root context lets the window's rules find it by the qualified
    // name "Shop.Items".
    application->GetRootContext()->AddDatabase(shop);

    project->resources["Bar"] = {
        kXiKindMenuBar,
        {Item("Edit", 7), Item("Other", 8),
         Composite(kXiKwNoRecordRule, {Int(kXiKwRuleCommand, 7), Text(kXiKwRuleTable, "Shop.Items")}),
         Composite(kXiKwNoRecordRule, {Int(kXiKwRuleCommand, 8), Text(kXiKwRuleTable, "Shop.Nowhere")})}};
    XiHandle<XiCvWindowImp> window = Build({Text(kXiKwMenuBarName, "Bar")});
    // Showing the window already applies the rules, as both items are disabled without a call to
    // RefreshMenus.
    ASSERT_TRUE(window->Show());
    const XinMenu* items = window->GetMenuBar()->GetMenu();
    EXPECT_EQ(items->items[0].enabled, 0) << "no record yet";
    EXPECT_EQ(items->items[1].enabled, 0) << "a missing table disables";

    XiDbTable found;
    shop->FindTable(found, XiString("Items"));
    ASSERT_TRUE(found.IsSet());
    // Stays valid as long as found holds the table.
    XiDbTableImp* table = found.Get();
    XiDbRow row = dbtest::RowOf(*table, {"1"});
    // The insertion is wrapped in a transaction that is ended before the refresh, so the rule
    // looks at the table after the record has been stored.
    ASSERT_TRUE(shop->BeginTransaction(false));
    ASSERT_TRUE(table->InsertRecord(*row, false));
    ASSERT_TRUE(shop->EndTransaction(true));
    // Applies the rules again, and item 7 changes from 0 to 1. The items pointer taken earlier
    // still shows the live record.
    window->RefreshMenus();
    EXPECT_EQ(items->items[0].enabled, 1) << "enabled once the table holds a record";
    EXPECT_EQ(items->items[1].enabled, 0);
    // The missing table is no error for the database: it shows in the disabled item and leaves
    // this group empty.
    EXPECT_TRUE(dbErrors->GetErrorCount() == 0);

    // The window, whose rules look at the table, closes first, then the databases, and the files
    // are removed last.
    window->Close(true);
    application->GetRootContext()->CloseDatabases();
    std::filesystem::remove_all(dir);
}

// An interface that records, whenever the focus is moved to it, whether the
// control that held the focus was still enabled.
class FocusOwner : public XiCvInterfaceImp {
    XI_TYPE_KIND(FocusOwner, XiCvInterfaceImp)

public:
    bool MoveFocus(int32_t argument) override {
        XiHandle<XiControlImp> focus;
        GetFocusControl(focus);
        // Noted before the base class moves the focus; afterwards the former focus control could
        // no longer be asked for. Without any focus control the entry is false.
        movedWhileEnabled.push_back(focus.IsSet() && focus->IsEnabled());
        return XiCvInterfaceImp::MoveFocus(argument);
    }
    std::vector<bool> movedWhileEnabled;
};

// A control from a native definition, created with its interface.
class DefinedControl : public XiControlImp {
    XI_TYPE_KIND(DefinedControl, XiControlImp)

public:
    // Makes the constructor that takes a native definition available to XiMake.
    explicit DefinedControl(XiObjDef* def) : XiControlImp(def) {}
};

TEST_F(MenuTest, DisablingTheFocusControlMovesTheFocusAwayFirstAndEnablingDoesNot) {
    // Two buttons, 3 and 4, are added to the interface before the window is shown, so that they
    // are created with it. Button 3 gets the focus.
    auto interface = XiMake<FocusOwner>();
    auto field = XiMake<DefinedControl>(xi_test::ButtonDef(nullptr, 3, kXiBtnPush, "f", {10, 10, 30, 80}));
    auto other = XiMake<DefinedControl>(xi_test::ButtonDef(nullptr, 4, kXiBtnPush, "o", {40, 10, 60, 80}));
    interface->AddChild(field);
    interface->AddChild(other);
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>(XiHandle<XiCvInterfaceImp>(interface));
    ASSERT_TRUE(window->Show());
    ASSERT_TRUE(field->IsCreated());
    interface->SetFocusTo(field);
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    ASSERT_EQ(focus.Get(), field.Get());
    // Showing the window and setting the focus may have moved it already, so counting starts from
    // here.
    interface->movedWhileEnabled.clear();

    XiCvEnableControlImp(4).Apply(*window, false);
    EXPECT_TRUE(interface->movedWhileEnabled.empty()) << "another control's focus stays where it is";
    EXPECT_FALSE(other->IsEnabled());
    XiCvEnableControlImp(3).Apply(*window, false);
    // One entry, and it is true: the focus moved once, while button 3 was still enabled. Button 4
    // is already disabled at this point, so the move is made even with no other enabled button
    // left.
    EXPECT_EQ(interface->movedWhileEnabled, std::vector<bool>{true})
        << "moved before the control is disabled";
    EXPECT_FALSE(field->IsEnabled());
    XiCvEnableControlImp(3).Apply(*window, true);
    EXPECT_EQ(interface->movedWhileEnabled.size(), 1u) << "enabling does not move it";
    EXPECT_TRUE(field->IsEnabled());
    XiCvEnableControlImp(99).Apply(*window, false); // no such control: nothing
    EXPECT_EQ(interface->movedWhileEnabled.size(), 1u);
}

// Goes through the start hooks alone, as the application's start does, with handles of the base
// type instead of menu classes.
TEST_F(MenuTest, TheStartMakesTheApplicationMenuBarAttachesItToTheMainFrameAndDispatchesItsCommands) {
    XinWindow* frame = XinWindowMainFrameGet();
    ASSERT_NE(frame, nullptr);
    const XiCvStartHooks& start = GetStartHooks();
    // The hooks come from the registration in SetUp; calling an empty one below would crash, hence
    // the assertion.
    ASSERT_TRUE(start.makeMenuBar && start.attachMenuBar && start.makePopupMenu && start.reserveCommandId &&
                start.mergeMenuBar);
    XiResource reader =
        Definition({Item("Quit", 0, {Actions(1)}), Item("Help", 0, {Actions(2)})}, readErrors);
    XiHandleBase bar;
    start.makeMenuBar(bar, XiString("AppBar"), *reader, application->GetRootContext(), kXiFirstMenuCommandId);
    ASSERT_TRUE(bar.IsSet());
    XiResource testReader = Definition({Item("Record", 0, {Actions(3)})}, readErrors);
    XiHandleBase testBar;
    // Numbering starts 100 higher, which keeps the ids of the second bar apart from those of the
    // first. "Quit" and "Help" take 32768 and 32769, "Record" takes 32868.
    start.makeMenuBar(testBar, XiString("TestBar"), *testReader, application->GetRootContext(),
                      kXiFirstMenuCommandId + 100);
    // Merging precedes attaching, so the frame receives the full bar of three items.
    start.mergeMenuBar(bar, testBar);
    start.attachMenuBar(bar, application->GetRootContext());
    application->SetMenuBar(bar);
    EXPECT_TRUE(ReadMessages().empty());

    const XinMenu* shown = XinWindowMenuGetRecord(frame);
    ASSERT_NE(shown, nullptr) << "the main frame shows the menu bar";
    ASSERT_EQ(shown->count, 3);
    EXPECT_STREQ(shown->items[0].text, "Quit");
    EXPECT_STREQ(shown->items[2].text, "Record");

    // A main-frame command goes to the application's menu bar.
    XiCommandEvent command;
    // The tags are taken from the shown record, so the test sends the ids the frame itself would
    // send: first "Help", then "Record", which log 2 and 3.
    command.tag = shown->items[1].tag;
    application->OnEvent(command);
    command.tag = shown->items[2].tag;
    application->OnEvent(command);
    EXPECT_EQ(TagLog::ran, (std::vector<int32_t>{2, 3}));

    // A popup of the start continues after an id the bar reserves.
    const int32_t first = start.reserveCommandId(bar);
    EXPECT_GT(first, shown->items[1].tag);
    XiResource popupReader = Definition({Item("Pick", 0, {Actions(4)})}, readErrors);
    XiHandleBase popup;
    start.makePopupMenu(popup, *popupReader, application->GetRootContext(), first + 1);
    ASSERT_TRUE(popup.IsSet() && popup.Get()->IsKindOf(XiCvPopupMenuImp::StaticTypeId()));
    // The cast relies on the kind check just above. The popup's item has no id of its own and gets
    // exactly the start value passed in.
    EXPECT_EQ(static_cast<XiCvMenuImp*>(popup.Get())->GetMenu()->items[0].tag, first + 1);
}

} // namespace
