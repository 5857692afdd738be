/*
 * Tests windows that are built from property lists, driving their event methods directly instead
 * of through a user. Most tests hand properties to Build, call methods such as Close, OnWindowKey
 * or OnCommand, and read the outcome from state that the fixture shares with its helpers:
 * readErrors and Messages for reports, answers, asked and buttons for dialogs, and GroupProbe for
 * the actions that ran. Because that state outlives a single call, several tests reset it midway
 * before they compare. Small subclasses replace one hook each, so that a refusal, a count or a
 * failure can be produced at will.
 */
#include "runtime/windows/window.h"

#include <gtest/gtest.h>

#include "runtime/windows/master_window.h"
#include "runtime/windows/opener.h"
#include "tests/runtime/app/fixed_state_controller.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace wintest;

// An interface whose focus moves to it or refuses to, as the test says.
class FocusInterface : public XiCvInterfaceImp {
    XI_TYPE_KIND(FocusInterface, XiCvInterfaceImp)

public:
    // Keeps the argument and answers with a preset result, so a test can check both what the
    // window asked for and how it takes a refusal.
    bool MoveFocus(int32_t argument) override {
        lastMove = argument;
        return moves;
    }
    bool moves = false;
    // Starts at -1, so the 7 found after CanClose shows that the call was really made.
    int32_t lastMove = -1;
};

// A menu bar definition of two items without ids of their own and one with id 7.
Prop MenuItem(const char* text, int32_t id = 0) {
    std::vector<Prop> children{Str(1065, text)};
    // Zero stands for "no id": property 1503 is then left out altogether, and the menu hands out a
    // number of its own.
    if (id != 0)
        children.push_back(Int(1503, id));
    return Composite(kXiKwCvMenuItem, children);
}

// Adds a main project to the window fixture, so that a menu bar named by a window's properties can
// be looked up.
class RuntimeWindowTest : public WindowTest {
protected:
    // The base set-up has to run first, because the lines after it use the fixture's application
    // and error group.
    void SetUp() override {
        WindowTest::SetUp();
        project = XiMake<TableProject>(XiError(errors));
        application->Projects().SetMainProject(project);
    }
    // Tests fill its resources before they build a window. A name without an entry, such as
    // "Nowhere", ends up as a reported miss and a window without a menu bar.
    XiHandle<TableProject> project;
};

// Menu rules need a settled menu bar. A window that names none tries to copy the application's,
// and as none is set here the rule is dropped with 3097. A window that names a missing bar counts
// as settled: no copy is tried and the rule is kept.
TEST_F(RuntimeWindowTest, MenuPropertiesNeedAWindowThatMayHaveAMenuBar) {
    project->resources["Bar"] = {kXiKindMenuBar, {MenuItem("Open"), MenuItem("Fixed", 7), MenuItem("Close")}};
    struct Case {
        const char* what;
        int32_t type, frame; // the interface's window type and frame kind
        std::vector<Prop> properties;
        std::vector<std::string> reported;
        int32_t rules;
        bool menuBar;
    };
    // Where a list holds 3011 it comes first, so the bar is settled by the time the rules are
    // read. An enable rule for the unknown id 8 is reported but still kept, hence one message and
    // one rule in that case.
    const Case cases[] = {
        {"type 2 refuses an enable rule", 2, 0, {Composite(3013, {Int(3003, 7)})}, {"101 3125"}, 0, false},
        {"type 2 refuses a menu bar", 2, 0, {Text(3011, "Bar")}, {"101 3125"}, 0, false},
        {"a frame kind refuses a menu action",
         1,
         2,
         {Composite(3015, {Int(3003, 7)})},
         {"101 3125"},
         0,
         false},
        {"no application menu bar to copy", 0, 0, {Composite(3013, {Int(3003, 7)})}, {"101 3097"}, 0, false},
        {"a missing menu bar is settled: no copy",
         0,
         0,
         {Text(3011, "Nowhere"), Composite(3013, {Int(3003, 7)})},
         {},
         1,
         false},
        {"type 4 with its own menu bar",
         4,
         1,
         {Text(3011, "Bar"), Composite(3013, {Int(3003, 7)}), Composite(3014, {Int(3003, 7), Int(3004, 2)})},
         {},
         2,
         true},
        {"an enable rule naming no item",
         0,
         0,
         {Text(3011, "Bar"), Composite(3013, {Int(3003, 8)})},
         {"101 \"8\" is not a valid value of property number 3003."},
         1,
         true},
        {"no menu bar asked for",
         0,
         0,
         {Flag(3012), Composite(3013, {Int(3003, 7)})},
         {"101 3097"},
         0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new group for each case, so that the comparison sees only the messages of that case.
        readErrors = XiMake<XiErrorGroupImp>();
        auto interface = XiMake<XiCvInterfaceImp>();
        // Window type and frame kind decide whether menu properties are accepted, so they are set
        // before any property is read. That is why the window is put together by hand here and not
        // with Build.
        interface->SetWindowType(c.type);
        interface->SetFrameKind(c.frame);
        XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>(interface);
        XiResource reader = Definition(c.properties, readErrors);
        // ReadProperty returns true for a refused property as well. The refusal shows only in the
        // error group, and reading goes on with the next property.
        while (reader->NextInOrder())
            EXPECT_TRUE(window->ReadProperty(*reader));
        EXPECT_EQ(MessagesOf(*readErrors), c.reported);
        EXPECT_EQ(window->GetChangeRuleCount(), c.rules);
        EXPECT_EQ(window->GetMenuBar().IsSet(), c.menuBar);
    }
}

TEST_F(RuntimeWindowTest, AWindowWhoseMenuBarIsMissingGetsNoneNotEvenTheApplications) {
    XiResource barReader = Definition({MenuItem("Quit")}, readErrors);
    // The application gets its menu bar before either window is built. Otherwise the first window
    // could end up without one simply because there was nothing to copy.
    application->SetMenuBar(
        XiMake<XiCvMenuImp>(XiString("AppBar"), *barReader, XiCvContext(), kXiFirstMenuCommandId));
    XiHandle<XiCvWindowImp> missing = Build({Text(3011, "Nowhere")});
    EXPECT_EQ(Messages(), std::vector<std::string>{"103 628 Nowhere"}) << "the project reported the miss";
    // The window counts as having its own menu bar although the lookup failed. This is what keeps
    // EnsureMenuBar from falling back to the application's.
    EXPECT_TRUE(missing->HasOwnMenuBar());
    missing->EnsureMenuBar();
    EXPECT_TRUE(missing->GetMenuBar().IsEmpty());

    XiHandle<XiCvWindowImp> plain = Build({});
    plain->EnsureMenuBar();
    ASSERT_TRUE(plain->GetMenuBar().IsSet()) << "a copy of the application's";
    // Compares the objects and not their contents: items are enabled bar by bar, so a shared
    // object would carry one window's changes into the application's menu.
    EXPECT_NE(plain->GetMenuBar().Get(), application->GetMenuBar().Get());
}

// In test mode the suite's four commands follow the window's own items, so the bar grows from one
// item to five. While recording, the result is 1, 1, 0, 1, 0: Open is left alone, End and Pause
// are on, Begin and Resume are off.
TEST_F(RuntimeWindowTest, AWindowsOwnMenuBarGetsTheTestSuitesCommandsSetForTheRecordersState) {
    project->resources["Bar"] = {kXiKindMenuBar, {MenuItem("Open", 7)}};
    XiResource testReader = Definition({MenuItem("End", 32183), MenuItem("Begin", 32184),
                                        MenuItem("Pause", 32186), MenuItem("Resume", 32187)},
                                       readErrors);
    application->TestSuite().SetMenuBar(
        XiMake<XiCvMenuImp>(XiString("Suite"), *testReader, XiCvContext(), kXiFirstMenuCommandId));
    struct Case {
        const char* name;
        bool testMode;
        int32_t state;            // -1: no test controller
        std::vector<int> enabled; // Open, End, Begin, Pause, Resume
    } const cases[] = {
        {"not in test mode", false, -1, {1}},
        {"test mode, no controller yet", true, -1, {1, 1, 1, 1, 1}},
        {"idle", true, kXiTestIdle, {1, 0, 1, 0, 0}},
        {"recording", true, kXiTestRecording, {1, 1, 0, 1, 0}},
        {"playing back", true, kXiTestPlayingBack, {1, 0, 1, 0, 0}},
    };
    // The window hands its menu bar to the controller, which sets the
    // commands; this one sets them as the recorder does.
    struct MenuSettingController : runtimetest::FixedStateController {
        // The state is read when the window hands over its bar, so a test has to set it before it
        // builds the window.
        void UpdateMenuCommands(const XiHandle<XiWindowImp>&, XiMenuImp& menuBar) override {
            XiCvApplyRecordingCommands(menuBar, state);
        }
    };
    // The setter takes a plain function, which a static member of a local struct can supply.
    struct Maker {
        static void Make(XiCvTestController& out) { out = XiMake<MenuSettingController>(); }
    };
    // The maker is shared beyond this test, so the previous one is kept and put back at the end,
    // where test mode is switched off too.
    const XiCvTestControllerMaker previous = SetTestControllerMaker(&Maker::Make);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        application->StartState().SetTestMode(k.testMode);
        // Nothing in the loop takes a controller away again, so the cases that expect none come
        // before those that reach one through Of. Mode and state are both set before Build, which
        // is when the commands get their settings.
        if (k.state >= 0)
            runtimetest::FixedStateControllerScope::Of(*application).state = k.state;
        XiHandle<XiCvWindowImp> window = Build({Text(3011, "Bar")});
        const XiHandle<XiCvMenuImp>& bar = window->GetMenuBar();
        ASSERT_TRUE(bar.IsSet());
        std::vector<int> enabled;
        for (int32_t i = 0; i < bar->GetItemCount(); ++i)
            enabled.push_back(bar->GetMenu()->items[i].enabled);
        EXPECT_EQ(enabled, k.enabled);
    }
    // Paused, and a state past playing back, which changes nothing.
    XiHandle<XiCvWindowImp> window = Build({Text(3011, "Bar")});
    XiCvMenuImp& bar = *window->GetMenuBar();
    // Reads the live menu at every call, so the same lambda serves after each change of state.
    const auto enabledNow = [&] {
        std::vector<int> enabled;
        for (int32_t i = 0; i < bar.GetItemCount(); ++i)
            enabled.push_back(bar.GetMenu()->items[i].enabled);
        return enabled;
    };
    // When paused only Resume is on among the suite's commands. Begin is off as well, unlike in
    // the idle state.
    XiCvApplyRecordingCommands(bar, kXiTestPaused);
    EXPECT_EQ(enabledNow(), (std::vector<int>{1, 0, 0, 0, 1}));
    XiCvApplyRecordingCommands(bar, kXiTestPlayingBack + 1);
    EXPECT_EQ(enabledNow(), (std::vector<int>{1, 0, 0, 0, 1}));
    application->StartState().SetTestMode(false);
    (void)SetTestControllerMaker(previous);
}

// Covers how ids are given out and which rules survive a bad command id. The bar has one item with
// its own id between two without, so the gap in the numbering becomes visible.
TEST_F(RuntimeWindowTest, MenuCommandIdsStartAt32768AndTextRulesNeedAnItem) {
    project->resources["Bar"] = {kXiKindMenuBar, {MenuItem("Open"), MenuItem("Fixed", 7), MenuItem("Close")}};
    XiHandle<XiCvWindowImp> window =
        Build({Text(3011, "Bar"), Composite(3006, {Int(3003, 7), Expr(3000, "t"), Expr(3597, "u")}),
               Composite(3006, {Int(3003, 99), Expr(3000, "t")}),
               Composite(3015, {Int(3003, 7), Composite(kXiKwActions)}),
               Composite(3015, {Composite(kXiKwActions)})});
    const XiHandle<XiCvMenuImp>& bar = window->GetMenuBar();
    ASSERT_TRUE(bar.IsSet());
    ASSERT_EQ(bar->GetItemCount(), 3);
    EXPECT_EQ(bar->GetMenu()->items[0].tag, 32768);
    EXPECT_EQ(bar->GetMenu()->items[1].tag, 7);
    // An item takes the next id before it reads its own, so the explicit id
    // leaves 32769 used up.
    EXPECT_EQ(bar->GetMenu()->items[2].tag, 32770);
    EXPECT_EQ(MessagesOf(*readErrors).size(), 1u) << "the unknown command 99 reported as an invalid value";
    // The first 3006 holds two texts for command 7 and gives two rules. The second names command
    // 99, which no item has, and adds none. An enable rule differs here: it is kept even when its
    // id is unknown.
    ASSERT_EQ(window->GetChangeRuleCount(), 2) << "one rule per text of the valid command";
    EXPECT_EQ(window->GetMenuActionCount(), 2) << "a menu action without a command id is kept with -1";
}

// Both passes close the window successfully. They differ in whether the user is asked and whether
// the close-return actions run.
TEST_F(RuntimeWindowTest, AForcedCloseNeverAsksAndSkipsTheCloseReturnActions) {
    XiHandle<XiCvWindowImp> owner = Build({}, "Owner");
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force);
        // The forced pass comes first and must leave both at nothing, and the second pass counts
        // from zero again.
        GroupProbe::runs = 0;
        asked.clear();
        XiResource actions = PropertyReader(Composite(3160), readErrors);
        XiResAction closeReturn;
        MakeGroupAction(closeReturn, *actions, XiResVariableContext());
        XiHandle<XiCvWindowImp> window = Build({}, "Child", XiHandle<XiWindowImp>(owner), {}, closeReturn);
        ASSERT_TRUE(window->Close(force));
        EXPECT_EQ(window->IsCloseForced(), force);
        EXPECT_EQ(asked.empty(), force);
        // The run count is read only after both Close and OnDestroy, so it would catch actions
        // started by either of them.
        window->OnDestroy();
        EXPECT_EQ(GroupProbe::runs, force ? 0 : 1);
        if (!force) {
            // ranIn is not cleared between the passes, so a size of one also confirms that the
            // forced pass added no entry.
            ASSERT_EQ(GroupProbe::ranIn.size(), 1u);
            EXPECT_EQ(GroupProbe::ranIn[0], owner->GetContext().Get()) << "in the owner's context";
        }
    }
}

TEST_F(RuntimeWindowTest, ARefusedFocusMoveAsksYesOrNoWithTheApplicationsText) {
    application->Definition().SetCloseConfirmText(XiString("Really close?"));
    auto interface = XiMake<FocusInterface>();
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>(XiHandle<XiCvInterfaceImp>(interface));
    // An answer is the number of the button to press: "2" is No and refuses the close, "1" is Yes
    // and allows it.
    answers = {"2"};
    EXPECT_FALSE(window->CanClose(false));
    // CanClose tries to move the focus before it asks anything. Only the refusal, moves being
    // false, leads to the question.
    EXPECT_EQ(interface->lastMove, 7);
    EXPECT_EQ(asked, std::vector<std::string>{"Really close?"});
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], "Yes");
    EXPECT_EQ(buttons[1], "No");
    answers = {"1"};
    EXPECT_TRUE(window->CanClose(false));

    // When the focus moves, the interface's close actions decide and nobody is asked.
    asked.clear();
    interface->moves = true;
    XiResource group = PropertyReader(Composite(kXiKwCanCloseGroup), readErrors);
    ASSERT_TRUE(interface->ReadProperty(*group));
    // The status the actions end with becomes the answer: abort keeps the window open, go on lets
    // it close.
    GroupProbe::status = kXiExecuteAbort;
    EXPECT_FALSE(window->CanClose(false));
    GroupProbe::status = kXiExecuteGoOn;
    EXPECT_TRUE(window->CanClose(false));
    EXPECT_TRUE(asked.empty());
}

// Two handlers share id 5, and the walk stops at the first. Its variable receives the text and its
// actions run once, while the second handler's variable stays as it was. An id without a handler,
// here 9, makes PostUserEvent return false.
TEST_F(RuntimeWindowTest, AUserEventGoesToTheFirstHandlerOfItsIdOnly) {
    // The text expression is just the name of a variable, which the handler uses as the place to
    // store the event's text. The variables therefore have to exist in the window's context before
    // an event is posted.
    const auto handler = [](int32_t id, const char* variable) {
        return Composite(
            kXiKwUserEventHandler,
            {Int(kXiKwUserEventId, id), Expr(kXiKwUserEventText, variable), Composite(kXiKwActions)});
    };
    XiHandle<XiCvWindowImp> window = Build({handler(5, "first"), handler(5, "second"), handler(6, "other")});
    const XiCvContext& context = window->GetContext();
    AddVariable(context, "first", XiValue(""));
    AddVariable(context, "second", XiValue(""));
    AddVariable(context, "other", XiValue(""));
    window->OnOpen();
    EXPECT_FALSE(window->PostUserEvent(9, XiString("none")));
    EXPECT_TRUE(window->PostUserEvent(5, XiString("hello")));
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_STREQ(ValueOf(context, "first").AsString().c_str(), "hello");
    EXPECT_STREQ(ValueOf(context, "second").AsString().c_str(), "");
}

// A control whose binding reports an error to the application, as a
// control with a faulty definition does.
class FaultyControl : public XiControlImp {
    XI_TYPE_OWN(FaultyControl)

public:
    // Defined below the hook class, because it constructs one and needs the complete type.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
};

// A hook that fails while its names are bound. BindNames returns nothing, so the error report is
// the only sign of trouble that the window can go by.
class FaultyHook : public XiCvHookImp {
    XI_TYPE_KIND(FaultyHook, XiCvHookImp)

public:
    using XiCvHookImp::XiCvHookImp;
    void BindNames(const XiHandle<XiResVariableContextImp>&) override {
        XiCvApplication::Get()->ReportError(101, XiString("bad binding"));
    }
};

void FaultyControl::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Only a request for this one hook type gets the faulty hook. Other types go to the base
    // class, so the control otherwise behaves normally.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<FaultyHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

// A statement that opened a window and hears that it reported its errors.
class Opener : public XiCvWindowOpenerImp {
    XI_TYPE_KIND(Opener, XiCvWindowOpenerImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        return kXiExecuteGoOn;
    }
    // A clone starts unmarked. The test looks at marked through the handle it passed in, so the
    // mark has to reach that very object.
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<Opener>(); }
    void MarkErrorsReported() override { marked = true; }
    bool RunAcceptActions() override { return true; }
    const ViewListReference& GetViews() const override { return views; }
    bool marked = false;
    // A member because GetViews returns a reference, which must stay valid as long as the opener
    // does.
    ViewListReference views;
};

// OnOpen creates the control's hook and binds its names, the binding reports an error, and the
// window then closes itself and informs the opener it got through its interface. Nothing in the
// test calls Close.
TEST_F(RuntimeWindowTest, AWindowWhoseBindingReportsErrorsClosesAndTellsItsOpener) {
    auto opener = XiMake<Opener>();
    auto interface = XiMake<ParentInterface>(XiResAction(opener), XiString("W"));
    interface->Add(XiMake<FaultyControl>());
    XiHandle<XiCvWindowImp> window = XiMake<XiCvWindowImp>(XiHandle<XiCvInterfaceImp>(interface));
    // Set before OnOpen, because the dialog comes up during that call and needs its answer there.
    answers = {"1"}; // the error dialog: Continue
    window->OnOpen();
    EXPECT_TRUE(opener->marked);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(Messages(), std::vector<std::string>{"101 bad binding"})
        << "shown once, through the dialog handler";
}

// A focusable control that counts the context menus asked of it and offers
// one when told to.
class MenuControl : public XiControlImp {
    XI_TYPE_KIND(MenuControl, XiControlImp)

public:
    explicit MenuControl(XiObjDef* def) : XiControlImp(def) {}
    // Counts the request even when no menu is offered, so "asked, but nothing to show" can be told
    // apart from "never asked".
    bool OnContextMenu() override {
        ++asked;
        return offers;
    }
    int asked = 0;
    bool offers = true;
};

// A window opened over an interface with one focusable control.
struct OpenedControl {
    XiHandle<XiCvInterfaceImp> itf;
    XiHandle<MenuControl> control;
    XiHandle<XiCvWindowImp> window;
};
OpenedControl OpenWithControl(const XiRect& rect) {
    // The window stays empty at first: the control has to be in the interface before a window is
    // made over it and shown.
    OpenedControl opened{XiMake<XiCvInterfaceImp>(),
                         XiMake<MenuControl>(xi_test::ButtonDef(nullptr, 3, kXiBtnPush, "b", rect)),
                         {}};
    opened.itf->AddChild(opened.control);
    opened.window = XiMake<XiCvWindowImp>(opened.itf);
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot stand
    // in a function that returns one. A failed Show is recorded and the caller goes on.
    EXPECT_TRUE(opened.window->Show());
    return opened;
}

// The key travels from the window to the control that has the focus. All three must hold for the
// key to be consumed: it is the menu key, the focus is on the control, and the control offers a
// menu.
TEST_F(RuntimeWindowTest, TheContextMenuKeyAsksTheFocusControlForItsMenu) {
    const OpenedControl opened = OpenWithControl({10, 10, 30, 80});
    const XiHandle<XiCvInterfaceImp>& itf = opened.itf;
    const XiHandle<MenuControl>& control = opened.control;
    const XiHandle<XiCvWindowImp>& window = opened.window;
    // Taken from the application's definition, so the case with another key, one higher, differs
    // from it whatever key is configured.
    const int32_t menuKey = application->Definition().GetContextMenuKey();
    struct Case {
        const char* name;
        bool focusOnControl, offers;
        int32_t key;
        int asked;
        bool consumed;
    } const cases[] = {
        {"the menu key, a menu offered", true, true, menuKey, 1, true},
        {"the menu key, no menu", true, false, menuKey, 1, false},
        {"another key", true, true, menuKey + 1, 0, false},
        {"the focus on the window, which names no menu", false, true, menuKey, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The focus is set in every case, because the cases before leave it on the control.
        if (k.focusOnControl)
            itf->SetFocusTo(control);
        else
            ASSERT_TRUE(itf->MoveFocus(0));
        control->asked = 0;
        control->offers = k.offers;
        XiKeyEvent key;
        key.key = k.key;
        const bool passedOn = window->OnWindowKey(key);
        EXPECT_EQ(control->asked, k.asked);
        // The return value is checked only where a menu was offered. In the other cases just the
        // number of requests matters.
        if (k.consumed) {
            EXPECT_FALSE(passedOn) << "an offered menu consumes the key";
        }
    }
}

// The child takes its place while it is built. It needs both an owner and the property, as either
// one alone leaves it unanchored.
TEST_F(RuntimeWindowTest, AWindowPlacedAtItsOwnersFocusControlTakesThatControlsRectangle) {
    const OpenedControl opened = OpenWithControl({40, 10, 60, 90});
    const XiHandle<XiCvInterfaceImp>& ownerItf = opened.itf;
    const XiHandle<MenuControl>& field = opened.control;
    const XiHandle<XiCvWindowImp>& owner = opened.window;
    // The focus has to be on the control before the child is built, since that is when the owner's
    // focus control is looked up.
    ownerItf->SetFocusTo(field);
    XiRect expected;
    field->GetRect(expected);
    // Changes the rectangle in place, from the owner's coordinates to those of the task window. It
    // moves but keeps its size: 60 minus 40 gives a height of 20 before and after.
    XinWindowRectTranslate(owner->GetNativeWindow(), XinWindowTaskGet(), &expected);
    ASSERT_EQ(expected.bottom - expected.top, 20);
    // Guards the test itself. If the owner lay at the origin, an untranslated rectangle would
    // match too and the comparison below would prove nothing.
    EXPECT_NE(expected.top, 40) << "the owner lies away from the task window's origin";

    struct Case {
        const char* name;
        bool owned, withProperty;
        bool placed;
    } const cases[] = {
        {"owned, asked to be placed", true, true, true},
        {"not asked", true, false, false},
        {"asked, but without owner", false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<Prop> properties;
        if (k.withProperty)
            properties.push_back(Flag(kXiKwPlaceAtOwnerFocus));
        XiHandle<XiCvWindowImp> child =
            Build(properties, "Child", k.owned ? XiHandle<XiWindowImp>(owner) : XiHandle<XiWindowImp>());
        const XiCvInterfaceImp& itf = child->GetCvInterface();
        EXPECT_EQ(itf.IsAnchored(), k.placed);
        if (k.placed) {
            const XiRect& at = itf.GetDefinitionRect();
            EXPECT_EQ((std::vector<int32_t>{at.top, at.left, at.bottom, at.right}),
                      (std::vector<int32_t>{expected.top, expected.left, expected.bottom, expected.right}))
                << "in the task window's coordinates";
        }
    }
}

// A window that counts the refreshes of its menu rules.
class MenuCountingWindow : public XiCvWindowImp {
public:
    using XiCvWindowImp::XiCvWindowImp;
    // Does not call the base class, so no rule is applied and only the number of requests is seen.
    void RefreshMenus() override { ++refreshes; }
    int refreshes = 0;
};

// Changes are reported to the interface, which has to pass them on to its window. An empty list
// must not cause a refresh, and one changed variable causes exactly one.
TEST_F(RuntimeWindowTest, ChangedObjectsRefreshTheWindowsMenuRules) {
    auto itf = XiMake<XiCvInterfaceImp>();
    auto window = XiMake<MenuCountingWindow>(XiHandle<XiCvInterfaceImp>(itf));
    ASSERT_TRUE(window->Show());
    AddVariable(itf->GetContext(), "t", XiValue("First"));
    XiHandle<XiVariableImp> t;
    itf->GetContext()->LookupVariable(t, XiString("t"));
    struct Case {
        const char* name;
        bool withVariable;
        int refreshes;
    } const cases[] = {{"nothing changed", false, 0}, {"a variable changed", true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Showing the window or an earlier case may already have counted, so each case starts from
        // zero.
        window->refreshes = 0;
        XiHandleArray changes(10);
        if (k.withVariable)
            changes.Append(t);
        itf->ObjectChanged(changes);
        EXPECT_EQ(window->refreshes, k.refreshes);
    }
}

// A popup takes the next command whether or not it has an action for it, and is then done. The
// command after that goes to the menu bar again.
TEST_F(RuntimeWindowTest, ACommandWhileAPopupIsSetGoesToThePopupOnly) {
    project->resources["Bar"] = {kXiKindMenuBar, {MenuItem("Open", 7)}};
    XiHandle<XiCvWindowImp> window =
        Build({Text(3011, "Bar"), Composite(3015, {Int(3003, 7), Composite(kXiKwActions)})});
    window->SetMenuFlag(true);
    window->OnOpen();
    ASSERT_EQ(window->GetMenuBar()->GetMenuActionCount(), 1) << "the window's actions join its menu bar";
    XiResource popupReader = Definition({MenuItem("Other")}, readErrors);
    // Items without an id are numbered from 40000 here, well away from the bar's command 7.
    auto popup = XiMake<XiCvMenuImp>(XiString("Popup"), *popupReader, window->GetContext(), 40000);
    window->SetPopupMenu(popup);
    EXPECT_EQ(popup->GetMenuActionCount(), 1) << "the window's actions offered to the popup too";
    GroupProbe::runs = 0;
    XiCommandEvent command;
    // The window's action for 7 was offered to the popup as well, so a tag that no action has is
    // needed to see that the command is not handed on.
    command.tag = 12345;
    window->OnCommand(command);
    EXPECT_EQ(GroupProbe::runs, 0) << "the popup has no action for it, and nobody else is asked";
    command.tag = 7;
    window->OnCommand(command);
    EXPECT_EQ(GroupProbe::runs, 1) << "the next command goes to the menu bar again";
}

} // namespace

namespace {

using namespace wintest;

// The window's actions may drop the last handle to it; the window holds
// itself while they run (AddressSanitizer catches the use after free
// otherwise).
TEST_F(RuntimeWindowTest, ActionsThatDropTheLastHandleToTheirWindowLeaveItAliveForTheCall) {
    // Both handlers answer the same key, so the window must go on with its list of handlers after
    // the first one has released it.
    XiHandle<XiCvWindowImp> window = Build(
        {Composite(kXiKwKeyHandler, {Composite(kXiKwKeyList, {Int(kXiKwKeyCode, 27),
                                                              Keyword(kXiKwKeyModifiers, kXiKwKeyPlain)}),
                                     Composite(kXiKwActions)}),
         Composite(kXiKwKeyHandler, {Composite(kXiKwKeyList, {Int(kXiKwKeyCode, 27),
                                                              Keyword(kXiKwKeyModifiers, kXiKwKeyPlain)}),
                                     Composite(kXiKwActions)}),
         Composite(kXiKwMoveActions)});
    // A plain pointer, because the handle is already empty when the second handler runs and could
    // not be used for the call.
    XiCvWindowImp* raw = window.Get();
    GroupProbe::status = kXiExecuteAbort; // the first handler refuses, so the walk goes on
    // Runs twice. The first time it closes the window and drops the handle, the second time it
    // finds the handle empty and does nothing. It refers to the test's local handle, so it must
    // not run after the test has ended.
    GroupProbe::during = [&] {
        if (window.IsSet()) {
            (void)window->Close(true);
            window.Reset();
        }
    };
    XiKeyEvent escape;
    escape.key = 27;
    EXPECT_TRUE(raw->OnWindowKey(escape));
    EXPECT_EQ(GroupProbe::runs, 2);
}

// The same danger at the other end of a window's life: the handle goes away inside OnDestroy, and
// that call still has to finish its work on the window.
TEST_F(RuntimeWindowTest, CloseReturnActionsThatReleaseTheWindowLeaveItAliveForTheDestruction) {
    XiHandle<XiCvWindowImp> owner = Build({}, "Owner");
    XiResource actions = PropertyReader(Composite(3160), readErrors);
    XiResAction closeReturn;
    MakeGroupAction(closeReturn, *actions, XiResVariableContext());
    XiHandle<XiCvWindowImp> window = Build({}, "Child", XiHandle<XiWindowImp>(owner), {}, closeReturn);
    XiCvWindowImp* raw = window.Get();
    GroupProbe::during = [&] { window.Reset(); };
    // Not forced, because a forced close would skip the close-return actions. The window has to
    // survive this call, as the pointer is used once more for OnDestroy.
    ASSERT_TRUE(raw->Close(false));
    raw->OnDestroy();
    EXPECT_EQ(GroupProbe::runs, 1);
}

} // namespace

namespace {

using namespace wintest;

// The frame's own properties go through the definition-built window's reader.
TEST_F(RuntimeWindowTest, TheFramePropertiesReachTheDefinitionBuiltReader) {
    struct Case {
        std::vector<Prop> properties;
        int32_t top, bottom, styleFlags, styleDefault;
    };
    // The first two rows hold the same properties in opposite order. 1513 sets top and bottom to
    // 10 and 1515 then moves the bottom to 50, so only that order gives 10 and 50. The last two
    // rows use the same keyword, but only 1773 changes the style flags.
    const Case cases[] = {
        {{Int(1513, 10), Int(1515, 50)}, 10, 50, -1, 4},
        {{Int(1515, 50), Int(1513, 10)}, 10, 10, -1, 4}, // 1513 sets both: the bottom is lost
        {{Keyword(1774, 1777)}, 0, 0, -1, 4},
        {{Keyword(1773, 1777)}, 0, 0, 16, 4},
    };
    for (const Case& c : cases) {
        XiHandle<XiCvWindowImp> window = Build(c.properties);
        const XiCvInterfaceImp& interface = window->GetCvInterface();
        EXPECT_EQ(interface.GetDefinitionRect().top, c.top);
        EXPECT_EQ(interface.GetDefinitionRect().bottom, c.bottom);
        EXPECT_EQ(interface.Options().GetStyleFlags(), c.styleFlags);
        EXPECT_EQ(interface.Options().GetStyleDefault(), c.styleDefault);
    }
    EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});
}

TEST_F(RuntimeWindowTest, AMenuCommandIsSetInEveryOpenWindowAndTheApplicationsMenuBar) {
    project->resources["Bar"] = {kXiKindMenuBar, {MenuItem("Open", 7), MenuItem("Close", 8)}};
    XiResource barReader = Definition({MenuItem("Open", 7)}, readErrors);
    // Held in a local handle, so the application's own bar can be inspected after the call that
    // has to reach it as well.
    const auto applicationBar =
        XiMake<XiCvMenuImp>(XiString("AppBar"), *barReader, XiCvContext(), kXiFirstMenuCommandId);
    application->SetMenuBar(applicationBar);
    // The first window's disable rule applies when it opens.
    XiHandle<XiCvWindowImp> first = Build({Text(3011, "Bar"), Composite(3014, {Int(3003, 8)})}, "First");
    XiHandle<XiCvWindowImp> second = Build({Text(3011, "Bar")}, "Second");
    // Both windows are shown before the command is changed, because the change is meant for open
    // windows.
    ASSERT_TRUE(first->Show());
    ASSERT_TRUE(second->Show());
    // Item 8 starts out disabled in the first window only. In the second it is enabled, which
    // makes it the witness that changing command 7 leaves other items alone.
    EXPECT_EQ(first->GetMenuBar()->GetMenu()->items[1].enabled, 0);
    EXPECT_EQ(second->GetMenuBar()->GetMenu()->items[1].enabled, 1);
    EnableMenuCommandInAllWindows(7, false);
    for (const XiHandle<XiCvWindowImp>& window : {first, second}) {
        const XinMenu* menu = window->GetMenuBar()->GetMenu();
        EXPECT_EQ(menu->items[0].enabled, 0) << window->GetName().c_str();
    }
    EXPECT_EQ(second->GetMenuBar()->GetMenu()->items[1].enabled, 1) << "only the command given";
    EXPECT_EQ(applicationBar->GetMenu()->items[0].enabled, 0);
    EnableMenuCommandInAllWindows(7, true);
    EXPECT_EQ(first->GetMenuBar()->GetMenu()->items[0].enabled, 1);
}

} // namespace

namespace {

using namespace wintest;

// The count goes 2, 2, 3: one run each for size and move while open, none for the size event after
// the close, and one more for the move event, which does not look at whether the window is closed.
TEST_F(RuntimeWindowTest, ResizeActionsRunWhileTheWindowIsOpenAndMoveActionsAlways) {
    XiHandle<XiCvWindowImp> window = Build({Composite(kXiKwResizeActions), Composite(kXiKwMoveActions)});
    XiSizeEvent size{};
    XiMoveEvent move{};
    window->OnSize(size);
    window->OnMove(move);
    EXPECT_EQ(GroupProbe::runs, 2);
    ASSERT_TRUE(window->Close(true));
    window->OnSize(size);
    EXPECT_EQ(GroupProbe::runs, 2) << "not once closed";
    window->OnMove(move);
    EXPECT_EQ(GroupProbe::runs, 3);
    ASSERT_EQ(GroupProbe::ranIn.size(), 3u);
    // These actions run in the window's own context, whereas close-return actions run in the
    // owner's.
    EXPECT_EQ(GroupProbe::ranIn[0], window->GetContext().Get());
}

} // namespace
