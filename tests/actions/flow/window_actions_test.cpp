// The flow actions that talk to the user and act on windows, their focus,
// menus and colours, run against runtime windows over the offscreen frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actions/flow/arrange_actions.h"
#include "actions/flow/date_format_actions.h"
#include "actions/flow/flow_actions.h"
#include "actions/flow/window_look_actions.h"
#include "core/date_time.h"
#include "db/core/domain.h"
#include "db/fileeng/validation.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/simple_rules.h"
#include "db/rules/validation/template_rule.h"
#include "db/rules/validation/validation_kinds.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/menu.h"
#include "script/actions/registration.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/core/message_match.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/console_table.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/menu.h"
#include "xi/classes/text_pane.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/regional.h"

namespace {

using namespace wintest;
using xi_test::AddDef;
using xi_test::ButtonDef;
using xi_test::TypeDef;

// Type codes and properties of the actions under test.
constexpr XiResKeywordId kGroup = 1030, kBreak = 1019, kContinue = 1020, kReturn = 1035;
constexpr XiResKeywordId kEnable = 3013, kDisable = 3014, kSection = 3112, kNote = 3125, kExit = 3126;
constexpr XiResKeywordId kCloseWindow = 3128, kCancelWindow = 3184, kError = 3204, kAsk = 3205;
constexpr XiResKeywordId kSetFocus = 3220, kMoveFocus = 3221, kSetColor = 3275, kShowWinName = 3276;
constexpr XiResKeywordId kShowWinFile = 3277, kSetMenuBar = 3279, kAskString = 3381, kGetFocus = 3395;
constexpr XiResKeywordId kCloseByName = 3758;

// Defines one menu item, with its text under 1065 and its id under 1503. The id is what FindItem
// is asked for later, so a test that gives 7 here looks for 7 in the bar.
Prop MenuItem(const char* text, int32_t id) {
    return Composite(kXiKwCvMenuItem, {Str(1065, text), Int(1503, id)});
}

// Overrides nothing of XiControlImp, so tests with this control see the base class's own handling
// of enabling and focus.
class Plain : public XiControlImp {
    XI_TYPE_OWN(Plain)

public:
    explicit Plain(XiObjDef* def) : XiControlImp(def) {}
};

// A control that paints itself and may refuse to let the focus go.
class Guarded : public XiControlImp {
    XI_TYPE_OWN(Guarded)

public:
    explicit Guarded(XiObjDef* def) : XiControlImp(def) {}
    bool IsSelfDrawn() const override { return true; }
    // Consulted when MoveFocus would take the focus away: with mayLeave false the move is refused
    // and the focus stays. SetFocus and CancelWindow are expected to get past this answer.
    bool OnLoseFocus(XiFocusEvent&) override { return mayLeave; }
    bool OnGetFocus(const XiHandle<XiControlImp>&) override { return true; }
    bool mayLeave = true;
};

// Fills the self-drawn record by hand for Guarded's constructor. The enabled bit matters because a
// disabled control is refused the focus, and a guard that never holds the focus has nothing to
// refuse.
XiObjDef* GuardedDef(int32_t cid, XiRect rect) {
    XiObjDef* def = AddDef(nullptr, XIT_SELF_DRAWN, cid, nullptr);
    auto* words = TypeDef<XiSelfDrawnDef>(def);
    words->pixel_rect = rect;
    words->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = words;
    return def;
}

// A window whose close check answers as the test says.
class TestWindow : public XiCvWindowImp {
public:
    using XiCvWindowImp::XiCvWindowImp;
    // A forced close goes through even with mayClose false; an ordinary close gets mayClose as its
    // answer. A test can so keep a window open and let it go later.
    bool CanClose(bool force) override { return force || mayClose; }
    bool mayClose = true;
};

// A control that keeps the colours it is given.
class ColorRecorder : public XiControlImp {
    XI_TYPE_OWN(ColorRecorder)

public:
    // Keeps the calls in the order they come instead of the last colour of each part, so one
    // comparison covers order, repetition and values.
    void SetColor(int32_t part, XiColor color) override { set.emplace_back(part, color.Get()); }
    std::vector<std::pair<int32_t, uint32_t>> set;
};

class FlowWindowTest : public WindowTest {
protected:
    // The makers are cleared and then registered anew, and both registrations come before any
    // Make, which finds the action of a node through them.
    void SetUp() override {
        WindowTest::SetUp();
        ClearActionMakers();
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterFlowActions());
        notes = XiMake<XiErrorGroupImp>();
        SetActionNoteErrors(notes);
        // This flag belongs to the whole program. It is put to 0 here and again in TearDown, or an
        // Exit run by one test would still be seen by the next.
        XinQuitRequested = 0;
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
    }
    void TearDown() override {
        // The note receiver is set outside the fixture, so it is replaced by an empty one here;
        // otherwise actions run later would report into the group of a finished test.
        SetActionNoteErrors(XiError());
        ClearActionMakers();
        XinQuitRequested = 0;
        WindowTest::TearDown();
    }
    // The action of the node, made and bound in the context.
    XiResAction Make(const Prop& node, const XiCvContext& context) {
        XiResource reader = PropertyReader(node, readErrors);
        XiResAction action;
        MakeAction(action, *reader, XiResVariableContext(context));
        EXPECT_TRUE(action.IsSet());
        // Looks at all errors collected so far and stands before Bind. A test that provokes an
        // error on purpose therefore has to replace or empty readErrors before its next Make.
        EXPECT_EQ(MessagesOf(*readErrors), std::vector<std::string>{});
        if (action.IsSet())
            action->Bind(XiResVariableContext(context));
        return action;
    }
    // Binds in the root context, which has no window around it. The tests use this form together
    // with the shorter Run to see what an action answers without a window.
    XiResAction Make(const Prop& node) { return Make(node, application->GetRootContext()); }
    static ExecuteStatus Run(const XiResAction& action, const XiCvContext& context,
                             const XiValue& result = XiValue()) {
        return action->Execute(XiResVariableContext(context), result);
    }
    ExecuteStatus Run(const XiResAction& action, const XiValue& result = XiValue()) {
        return Run(action, application->GetRootContext(), result);
    }
    // A shown window of the name over an interface with the controls.
    XiHandle<TestWindow> Open(const char* name, const std::vector<XiHandle<XiControlImp>>& controls = {}) {
        auto itf = XiMake<XiCvInterfaceImp>();
        for (const XiHandle<XiControlImp>& control : controls)
            itf->AddChild(control);
        // The controls are in the interface before the window is built over it and shown, so they
        // are part of the window from the start.
        auto window = XiMake<TestWindow>(itf);
        window->SetName(XiString(name));
        EXPECT_TRUE(window->Show());
        return window;
    }
    // Reads the notes without clearing them, so a later call returns the earlier ones too and a
    // count that stays the same means that nothing was added.
    std::vector<std::string> Notes() const { return MessagesOf(*notes); }

    XiHandle<XiErrorGroupImp> notes; // the action note receiver
    XiHandle<TableProject> project;
};

// --- Messages and questions ------------------------------------------------------------

TEST_F(FlowWindowTest, NoteAndErrorShowTheirTextUnchanged) {
    // Both texts hold characters that a printf format would act on. They have to arrive as they
    // are, so an action must not hand its text on as a format.
    EXPECT_EQ(Run(Make(Str(kNote, "50% done"))), kXiExecuteGoOn);
    EXPECT_EQ(Run(Make(Str(kError, "%d %s"))), kXiExecuteGoOn);
    EXPECT_EQ(asked, (std::vector<std::string>{"50% done", "%d %s"}));
}

TEST_F(FlowWindowTest, AskRunsTheGroupOfThePressedButtonAndPassesItsStatusOn) {
    // Each reply group ends with a status of its own, which Ask passes on.
    const auto ask = [](std::vector<const char*> labels) {
        // The labels go under 3198, 3199 and 3200 by their index, the replies under 3201 and 3202.
        // The first reply answers Continue and the second runs an Exit; the third button is left
        // without a reply, so pressing it gives GoOn.
        std::vector<Prop> children{Str(3054, "Sure?")};
        for (size_t i = 0; i < labels.size(); ++i)
            children.push_back(Str(static_cast<XiResKeywordId>(3198 + i), labels[i]));
        children.push_back(Composite(3201, {Flag(kContinue)}));
        children.push_back(Composite(3202, {Composite(kExit, {Flag(3053), Flag(3392, false)})}));
        return Composite(kAsk, children);
    };
    struct Case {
        const char* name;
        std::vector<const char*> labels;
        const char* answer;
        ExecuteStatus status;
        std::vector<std::string> offered; // the buttons shown, empty when nothing was asked
    } cases[] = {
        {"the second button runs the second reply, whose Exit aborts",
         {"Yes", "No", ""},
         "2",
         kXiExecuteAbort,
         {"Yes", "No", ""}},
        {"a closed dialog counts as the first button",
         {"Yes", "No", ""},
         "",
         kXiExecuteContinue,
         {"Yes", "No", ""}},
        {"the third button has no reply", {"A", "B", "C"}, "3", kXiExecuteGoOn, {"A", "B", "C"}},
        {"three empty labels ask nothing", {"", "", ""}, "1", kXiExecuteGoOn, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        buttons.clear();
        answers = {c.answer};
        // The Exit of the first case sets this flag, so it goes back to 0 before each case. The
        // last check in the loop then ties a set flag to the case that ends in Abort.
        XinQuitRequested = 0;
        EXPECT_EQ(Run(Make(ask(c.labels))), c.status);
        EXPECT_EQ(buttons, c.offered);
        EXPECT_EQ(asked.size(), c.offered.empty() ? 0u : 1u);
        EXPECT_EQ(XinQuitRequested != 0, c.status == kXiExecuteAbort);
    }
    // A copy has replies of its own that run the same way.
    XiResAction original = Make(ask({"Yes", "No", ""}));
    XiResAction copy;
    original->Clone(copy);
    copy->Bind(XiResVariableContext(application->GetRootContext()));
    // The original goes before the copy runs, so a copy that merely pointed at the original's
    // replies would be found out. The empty answer picks the first reply, which gives Continue.
    original.Reset();
    answers = {""};
    EXPECT_EQ(Run(copy), kXiExecuteContinue);
}

TEST_F(FlowWindowTest, AskStringStartsWithTheTextCutToTheDisplayWidthAndStoresWhatWasConfirmed) {
    const XiCvContext& root = application->GetRootContext();
    auto narrow = XiMake<XiValueTypeImp>(kXiTypeVarString);
    // The variable may hold 40 characters and shows 5. Its "abcdefgh" therefore opens the prompt
    // as "abcde", and escape has to leave all eight characters, because the cut is for showing
    // alone.
    narrow->SetLength(40);
    narrow->SetDisplayWidth(5);
    XiValue text(narrow);
    text.AssignValue(XiValue("abcdefgh"));
    AddVariable(root, "Text", text);
    AddVariable(root, "Count", XiValue(int32_t{7}));

    struct Case {
        const char* name;
        const char* target;
        const char* answer;
        const char* shown; // the edit's text when the prompt opened
        bool confirmed;
        std::string after;
    } cases[] = {
        {"cancelled: the eight characters stay", "Text", "escape", "1004 abcde", false, "abcdefgh"},
        {"confirmed: the edited text", "Text", "type 1004 xyz\nreturn", "1004 abcde", true, "xyz"},
        {"a number variable gets the number", "Count", "type 1004 42\nreturn", "1004 7", true, "42"},
    };
    // The cases share their variables. The cancelled first case leaves Text whole, so the second
    // opens with "abcde" again before it stores "xyz".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = {c.answer};
        buttons.clear();
        const XiValue result(true);
        EXPECT_EQ(Run(Make(Composite(kAskString, {Str(3054, "Name?"), Expr(3495, c.target)})), result),
                  kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.confirmed);
        EXPECT_NE(std::find(buttons.begin(), buttons.end(), c.shown), buttons.end())
            << "prompt opened with " << c.shown;
        EXPECT_STREQ(ValueOf(root, c.target).AsString().c_str(), c.after.c_str());
    }
    // The typed "42" was converted to the type of the variable: the value went from 7 to 42 and
    // Count is still a long.
    EXPECT_EQ(ValueOf(root, "Count")->GetType()->GetTypeCode(), kXiTypeLongInt);
    // Without a target nothing is asked.
    asked.clear();
    const XiValue result(true);
    EXPECT_EQ(Run(Make(Composite(kAskString, {Str(3054, "Name?")})), result), kXiExecuteGoOn);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_TRUE(asked.empty());
}

TEST_F(FlowWindowTest, SectionShowsTheNamedSectionOfTheWindowWhateverItsCase) {
    auto itf = XiMake<XiCvInterfaceImp>();
    const char* names[] = {"Main", "Detail", "Other"};
    // Main and Detail share number 1, Other has number 2. Showing a section hides the one with the
    // same number: "DETAIL" gives hidden and shown for the first two, "missing" leaves that as it
    // is, and "main" turns it round.
    const int32_t numbers[] = {1, 1, 2};
    XiHandle<XiCvSectionBase> sections[3];
    for (int i = 0; i < 3; ++i) {
        sections[i] = XiMake<XiCvSectionBase>();
        sections[i]->SetSectionName(XiString(names[i]));
        sections[i]->SetSectionNumber(numbers[i]);
        itf->AddSection(sections[i]);
    }
    const XiCvContext& context = itf->GetContext();
    struct Case {
        const char* name;
        bool answer;
        const char* shown; // per section, in order
    } cases[] = {{"DETAIL", true, "010"}, {"missing", false, "010"}, {"main", true, "100"}};
    sections[1]->SetShown(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so a receiver the action did not write
        // fails the check. Other tests below start their receivers the same way.
        const XiValue result(!c.answer);
        EXPECT_EQ(Run(Make(Text(kSection, c.name), context), context, result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.answer);
        std::string shown;
        for (const auto& section : sections)
            shown += section->IsVisible() ? '1' : '0';
        // Compares the two sections that share a number. Other has a number of its own and stays
        // out of the comparison.
        EXPECT_EQ(shown.substr(0, 2), std::string(c.shown).substr(0, 2));
    }
    const XiValue result(true);
    Run(Make(Text(kSection, "Main")), result);
    EXPECT_FALSE(result.AsBoolean()) << "no window";
}

// --- Closing windows --------------------------------------------------------------------

TEST_F(FlowWindowTest, CloseWindowByNameClosesTheWindowsOfTheNameWhateverTheirCase) {
    struct Case {
        const char* name;
        bool all;
        bool firstRefuses;
        int stillOpen; // of the three windows of the name
    } cases[] = {
        {"all of them", true, false, 0},
        {"only the first in the list", false, false, 2},
        {"only the first, also when it refuses", false, true, 3},
        {"all but the one that refuses", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiHandle<TestWindow>> windows;
        for (const char* name : {"Orders", "orders", "ORDERS"})
            windows.push_back(Open(name));
        XiHandle<TestWindow> other = Open("Other");
        // The first of the name in the window list.
        XiHandle<XiWindowImp> first;
        // Looks for the first of the three in the window list, ignoring case, because the action
        // goes by that list and not by the order in which the windows were opened. Windows of this
        // name all come from Open, so the cast to TestWindow below holds.
        for (bool more = XiWindowImp::FirstWindow(first); more; more = XiWindowImp::NextWindow(first))
            if (first->GetName().CompareString(XiString("orders"), true) == 0)
                break;
        ASSERT_TRUE(first.IsSet());
        static_cast<TestWindow*>(first.Get())->mayClose = !c.firstRefuses;
        EXPECT_EQ(Run(Make(Composite(kCloseByName, {Text(3024, "orders"), Flag(3485, c.all)}))),
                  kXiExecuteGoOn);
        int open = 0;
        for (const auto& window : windows)
            open += window->IsClosed() ? 0 : 1;
        // With all given, a refusal does not end the walk: two of three close and 1 stays. Without
        // it the action is done after the first window, even when that one refuses, so 3 stay open
        // instead of the next one being tried.
        EXPECT_EQ(open, c.stillOpen);
        EXPECT_FALSE(other->IsClosed());
        // A window that refused is made willing again before CloseAll, and the pump lets the
        // closing finish, so the next case does not meet windows of this name left over from this
        // one.
        for (const auto& window : windows)
            window->mayClose = true;
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
    }
}

TEST_F(FlowWindowTest, CloseWindowAnswersWhetherItsWindowClosedAndTheGroupGoesOn) {
    XiHandle<TestWindow> window = Open("W");
    const XiCvContext& context = window->GetContext();
    // The node's properties are passed over; the group goes on behind it.
    const Prop group = Composite(kGroup, {Composite(kCloseWindow, {Int(4444, 1)}), Flag(kContinue)});
    window->mayClose = false;
    // The receiver starts as true because the refused close has to write false. The status comes
    // from the Continue behind CloseWindow, so a refusal is told by the answer and does not end
    // the group.
    const XiValue refused(true);
    EXPECT_EQ(Run(Make(group, context), context, refused), kXiExecuteContinue) << "the next action ran";
    EXPECT_FALSE(refused.AsBoolean());
    EXPECT_FALSE(window->IsClosed());
    window->mayClose = true;
    const XiValue closed(false);
    EXPECT_EQ(Run(Make(Prop{kCloseWindow}, context), context, closed), kXiExecuteGoOn);
    EXPECT_TRUE(closed.AsBoolean());
    EXPECT_TRUE(window->IsClosed());
    const XiValue none(true);
    EXPECT_EQ(Run(Make(Prop{kCloseWindow}), none), kXiExecuteGoOn);
    EXPECT_FALSE(none.AsBoolean()) << "no window";
}

TEST_F(FlowWindowTest, CancelWindowClosesWithoutAskingAndAlwaysAborts) {
    auto guarded = XiMake<Guarded>(GuardedDef(5, {40, 10, 80, 80}));
    XiHandle<TestWindow> window = Open("W", {XiHandle<XiControlImp>(guarded)});
    // The focus goes in while the control would still let it leave. Then both refusals are
    // switched on, the control's and the window's, and CancelWindow has to get past the two of
    // them.
    ASSERT_TRUE(guarded->MoveFocus(0));
    guarded->mayLeave = false;
    window->mayClose = false;
    const XiCvContext& context = window->GetContext();
    // The group holds a Continue behind CancelWindow. Abort as its status shows that the group
    // ended at CancelWindow and did not reach it.
    EXPECT_EQ(Run(Make(Composite(kGroup, {Prop{kCancelWindow}, Flag(kContinue)}), context), context),
              kXiExecuteAbort);
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(Run(Make(Prop{kCancelWindow})), kXiExecuteAbort) << "without a window too";
}

// --- Focus --------------------------------------------------------------------------------

class FocusTest : public FlowWindowTest {
protected:
    // Ids 2, 3 and 4 are buttons in one row, with 4 disabled before the window is shown, and 5 is
    // the guarded control below them. The tests name their targets by these ids.
    void SetUp() override {
        FlowWindowTest::SetUp();
        first = XiMake<Plain>(ButtonDef(nullptr, 2, kXiBtnPush, "a", {10, 10, 30, 80}));
        second = XiMake<Plain>(ButtonDef(nullptr, 3, kXiBtnPush, "b", {10, 90, 30, 160}));
        disabled = XiMake<Plain>(ButtonDef(nullptr, 4, kXiBtnPush, "c", {10, 170, 30, 240}));
        guarded = XiMake<Guarded>(GuardedDef(5, {40, 10, 80, 80}));
        disabled->SetEnabled(false);
        window = Open("W", {XiHandle<XiControlImp>(first), XiHandle<XiControlImp>(second),
                            XiHandle<XiControlImp>(disabled), XiHandle<XiControlImp>(guarded)});
    }
    void TearDown() override {
        // The window and the controls are let go before the base teardown. As members they would
        // otherwise be held until the fixture itself is destroyed, after that teardown.
        window.Reset();
        first.Reset();
        second.Reset();
        disabled.Reset();
        guarded.Reset();
        FlowWindowTest::TearDown();
    }
    // Returns the focused control as a bare pointer. It outlives the local handle because the
    // members of the fixture hold the window and its controls.
    XiControlImp* Focus() const {
        XiHandle<XiControlImp> focus;
        window->GetCvInterface().GetFocusControl(focus);
        return focus.Get();
    }
    const XiCvContext& Context() const { return window->GetContext(); }
    XiHandle<Plain> first, second, disabled;
    XiHandle<Guarded> guarded;
    XiHandle<TestWindow> window;
};

TEST_F(FocusTest, MoveFocusAnswersWhetherTheFocusMoved) {
    ASSERT_TRUE(first->MoveFocus(0));
    struct Case {
        const char* name;
        int32_t target;
        bool guardRefuses;
        bool answer;
        int32_t focusAfter;
    } cases[] = {
        {"to the focused control", 2, false, true, 2},
        {"to another control", 3, false, true, 3},
        {"to a disabled control", 4, false, false, 3},
        {"to the guarded control", 5, false, true, 5},
        {"away from a control that refuses", 2, true, false, 5},
        {"to a control the window lacks", 99, false, false, 5},
    };
    // The cases form one run: each starts with the focus where the one before left it, so it goes
    // 2, 3, 3, 5, 5, 5. The guard can refuse in the fifth case because the fourth put the focus on
    // it; a changed order needs new expected ids.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guarded->mayLeave = !c.guardRefuses;
        const XiValue result(!c.answer);
        EXPECT_EQ(Run(Make(Int(kMoveFocus, c.target), Context()), Context(), result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.answer);
        ASSERT_NE(Focus(), nullptr);
        EXPECT_EQ(Focus()->GetId(), c.focusAfter);
    }
    // One note for six cases. A disabled target and a refusing control are answered with false and
    // leave no note; the missing id is the case that reports, and its 99 stands in the text.
    EXPECT_EQ(Notes(), std::vector<std::string>{"101 3002 99"});
}

TEST_F(FocusTest, SetFocusMovesPastALeaveCheckAndReportsAMissingControl) {
    ASSERT_TRUE(guarded->MoveFocus(0));
    guarded->mayLeave = false;
    // The guarded control refuses, yet the focus has to arrive at 3, where MoveFocus would have
    // stayed on 5. The status Continue comes from the action behind SetFocus, so the group went
    // on.
    EXPECT_EQ(Run(Make(Composite(kGroup, {Int(kSetFocus, 3), Flag(kContinue)}), Context()), Context()),
              kXiExecuteContinue);
    EXPECT_EQ(Focus(), second.Get());
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Run(Make(Composite(kGroup, {Int(kSetFocus, 77), Flag(kContinue)}), Context()), Context()),
              kXiExecuteContinue)
        << "the following actions run";
    EXPECT_EQ(Focus(), second.Get());
    EXPECT_EQ(Notes(), std::vector<std::string>{"101 3002 77"});
}

// A list column that makes a control over the cell record it is asked for.
class CellOf : public XiControlImp {
    XI_TYPE_OWN(CellOf)

public:
    explicit CellOf(XiObj* record) { AttachCObject(record); }
    // The record belongs to whoever passed it in, here a local of the test. The control lets go of
    // it before the base class is destroyed.
    ~CellOf() override { AttachCObject(nullptr); }
};

class Column : public XiColumnBaseImp {
public:
    void MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) override { out = XiMake<CellOf>(cell); }
};

class ListOf : public XiControlImp {
    XI_TYPE_OWN(ListOf)

public:
    int32_t GetChildCount() const override { return 1; }
    // An index other than 0 empties out, so the caller does not go on with a control left in the
    // handle from before.
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        if (index == 0)
            out = column;
        else
            out.Reset();
    }
    XiHandle<XiControlImp> column = XiMake<Column>();
};

TEST_F(FocusTest, GetFocusAnswersTheFocusedControlsIdAndForACellItsColumns) {
    const auto focusId = [&]() {
        // Puts a short of -5 into the receiver, an id that no control here has. An id or a null
        // found afterwards was therefore written by the action.
        const XiValue result(int16_t{-5});
        EXPECT_EQ(Run(Make(Prop{kGetFocus}, Context()), Context(), result), kXiExecuteGoOn);
        return result;
    };
    ASSERT_TRUE(second->MoveFocus(0));
    XiValue id = focusId();
    EXPECT_FALSE(id->IsNull());
    EXPECT_EQ(id.AsInt(), 3);
    EXPECT_EQ(id->GetType()->GetTypeCode(), kXiTypeShortInt);

    // An edited cell of the list's column 12 stands for its column.
    auto list = XiMake<ListOf>();
    // The records are wired by hand: the list has one column with cid 12, the cell names the list
    // as its parent and column 0, and app_data leads back to the ListOf control. The expected
    // answer is the 12 of the column at that index, not the 40 of the list.
    XiObj columnObj{};
    columnObj.cid = 12;
    XiObj* columns[] = {&columnObj};
    XiObj listObj{};
    listObj.cid = 40;
    listObj.type = XIT_LIST;
    listObj.nbr_children = 1;
    listObj.children = columns;
    listObj.app_data = reinterpret_cast<uintptr_t>(list.Get());
    XiObj cell{};
    cell.type = XIT_CELL;
    cell.parent = &listObj;
    cell.column = 0;
    XiItfData* data = XiItfDataOf(window->GetCvInterface().GetCObject());
    // The old focus is kept and put back after the run, because the cell is a local of this test.
    // With its address left in place the window would point at a record that ends before the
    // fixture is taken down.
    XiObj* const kept = data->focus;
    data->focus = &cell;
    id = focusId();
    data->focus = kept;
    EXPECT_EQ(id.AsInt(), 12);

    // Nothing focused, or no window: null; no result handle: nothing at all.
    data->focus = window->GetCvInterface().GetCObject();
    // A focus on the record of the interface itself counts as no control focused, so the answer is
    // null and not an id.
    EXPECT_TRUE(focusId()->IsNull());
    data->focus = kept;
    const XiValue outside(int16_t{-5});
    EXPECT_EQ(Run(Make(Prop{kGetFocus}), outside), kXiExecuteGoOn);
    EXPECT_TRUE(outside->IsNull());
    EXPECT_EQ(Run(Make(Prop{kGetFocus}, Context()), Context()), kXiExecuteGoOn);
}

// --- Enable, colours, menu bar, titles ---------------------------------------------------------

TEST_F(FlowWindowTest, DisableAndEnableSwitchControlsAndTheMainFramesMenuItems) {
    auto target = XiMake<Plain>(ButtonDef(nullptr, 6, kXiBtnPush, "t", {10, 10, 30, 80}));
    XiHandle<TestWindow> window = Open("W", {XiHandle<XiControlImp>(target)});
    const XiCvContext& context = window->GetContext();
    // Controls are listed under 3004 and menu items under 3003. One statement can carry both
    // kinds, as the Disable further down does.
    EXPECT_EQ(Run(Make(Composite(kDisable, {Int(3004, 6)}), context), context), kXiExecuteGoOn);
    EXPECT_FALSE(target->IsEnabled());
    EXPECT_EQ(Run(Make(Composite(kEnable, {Int(3004, 6)}), context), context), kXiExecuteGoOn);
    EXPECT_TRUE(target->IsEnabled());

    // Outside any window the rule acts on the main frame, whose menu bar is the application's.
    XiResource barReader =
        Definition({Composite(kXiKwCvMenuItem, {Str(1065, "Open"), Int(1503, 7)})}, readErrors);
    auto bar = XiMake<XiCvMenuImp>(XiString("Bar"), *barReader, application->GetRootContext(), 32768);
    application->SetMenuBar(XiHandleBase(bar));
    ASSERT_TRUE(bar->FindItem(7).IsSet());
    // Made and run in the root context, the statement looks at the main frame. Id 7 is found in
    // the bar set on the application above, while id 6 names a button of an open window and must
    // not reach it.
    EXPECT_EQ(Run(Make(Composite(kDisable, {Int(3003, 7), Int(3004, 6)}))), kXiExecuteGoOn);
    EXPECT_FALSE(bar->FindItem(7)->GetRecord()->enabled);
    EXPECT_TRUE(target->IsEnabled()) << "the window's control is not the main frame's";
    EXPECT_EQ(Run(Make(Composite(kEnable, {Int(3003, 7)}))), kXiExecuteGoOn);
    EXPECT_TRUE(bar->FindItem(7)->GetRecord()->enabled);
}

TEST_F(FlowWindowTest, ItemsEnableSetSwitchesByItsExpressionEachTimeItRunsAndACloneTheSame) {
    const XiCvContext& root = application->GetRootContext();
    AddVariable(root, "On", XiValue(false));
    auto target = XiMake<Plain>(ButtonDef(nullptr, 6, kXiBtnPush, "t", {10, 10, 30, 80}));
    XiHandle<TestWindow> window = Open("W", {XiHandle<XiControlImp>(target)});
    const XiCvContext& context = window->GetContext();
    XiResAction action = Make(Composite(3808, {Expr(3022, "On"), Int(3004, 6)}), context);
    ASSERT_TRUE(action.IsSet());
    XiResAction copy;
    action->Clone(copy);
    copy->Bind(context);
    // The expression is evaluated at each run: one bound action follows the variable from false to
    // true and back without being made again.
    for (const bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        XiValue(ValueOf(root, "On")).AssignValue(XiValue(on));
        EXPECT_EQ(Run(action, context), kXiExecuteGoOn);
        EXPECT_EQ(target->IsEnabled(), on);
        // Switches the control to the opposite first. Without this the copy could do nothing and
        // the check below would still pass on the original's work.
        target->SetEnabled(!on);
        EXPECT_EQ(Run(copy, context), kXiExecuteGoOn);
        EXPECT_EQ(target->IsEnabled(), on) << "the clone";
    }
}

TEST_F(FlowWindowTest, ConsolesAreNumberedKeptWrittenAndClosedThroughTheirTable) {
    const XiCvContext& root = application->GetRootContext();
    AddVariable(root, "N", XiValue(int32_t{0}));
    XiResAction open = Make(Composite(
        3401, {Int(1513, 10), Int(1514, 10), Int(1515, 110), Int(1516, 210), Str(3061, "Log"), Flag(3068)}));
    std::vector<int32_t> numbers;
    for (int i = 0; i < 21; ++i) { // past the first twenty the table grows, earlier numbers stay valid
        const XiValue number(int32_t{-1});
        EXPECT_EQ(Run(open, number), kXiExecuteGoOn);
        numbers.push_back(number.AsLongInt());
    }
    // Each number is compared with all earlier ones, so one handed out twice is found. Asking the
    // table again here, after all 21 were opened, shows that growing did not lose the early ones.
    for (size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(numbers[i], 0);
        EXPECT_TRUE(XiCvConsoleTable::Contains(numbers[i]));
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(numbers[i], numbers[j]);
    }
    // Fetched while the console is open. Its number is refused after the close, but the test still
    // has to ask whether this window has a text pane.
    XinWindow* first = XiCvConsoleTable::Find(numbers[0]);
    ASSERT_NE(first, nullptr);
    // The statements below read their console number from N when they run, so this picks the first
    // console. N keeps the number after the close, which is how the refusal is reached with the
    // same print action.
    XiValue(ValueOf(root, "N")).AssignValue(XiValue(numbers[0]));
    XiResAction print = Make(Composite(3400, {Expr(3398, "N"), Str(3022, "a line")}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Run(print), kXiExecuteGoOn);
    ASSERT_NE(TextPaneGet(first), nullptr);
    EXPECT_EQ(TextPaneGet(first)->lines.size(), 5u) << "no line is dropped";
    EXPECT_EQ(Run(Make(Expr(3507, "N"))), kXiExecuteGoOn);
    EXPECT_TRUE(Notes().empty());

    // A closed console's number is refused from then on, and its window is gone.
    EXPECT_EQ(Run(Make(Expr(3399, "N"))), kXiExecuteGoOn);
    EXPECT_FALSE(XiCvConsoleTable::Contains(numbers[0]));
    EXPECT_EQ(TextPaneGet(first), nullptr);
    // Printing to a closed console still gives GoOn. The failure shows as a note and not in the
    // status, so a group would carry on.
    EXPECT_EQ(Run(print), kXiExecuteGoOn);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_TRUE(HoldsMessage(Notes()[0], 3070)) << Notes()[0];

    XinWindow* last = XiCvConsoleTable::Find(numbers.back());
    XiCvConsoleTable::CloseAll();
    EXPECT_EQ(XiCvConsoleTable::GetCount(), 0);
    EXPECT_EQ(TextPaneGet(last), nullptr) << "a hidden console goes at the end too";
}

TEST_F(FlowWindowTest, SetColorSetsEachGivenColourPartInOrderAndACloneTheSame) {
    auto itf = XiMake<ParentInterface>();
    auto recorder = XiMake<TreeControl<ColorRecorder>>(5);
    itf->Add(XiHandle<XiControlImp>(recorder));
    const XiCvContext& context = itf->GetContext();
    // The two tables run side by side: the keyword at an index sets the part at the same index.
    // 1752 stands sixth and sets part 8, so the parts come as 0 to 4, then 8, 5, 6, 7, 10 and 11.
    // Each colour is 0x1000 plus its index, so part 8 gets 0x1005 and a swapped pair would show.
    const XiResKeywordId keywords[] = {1525, 1526, 1527, 1528, 1529, 1752, 1530, 1531, 1532, 1785, 1786};
    const int32_t parts[] = {0, 1, 2, 3, 4, 8, 5, 6, 7, 10, 11};
    std::vector<Prop> all{Int(1050, 5)};
    std::vector<std::pair<int32_t, uint32_t>> expected;
    for (int i = 0; i < 11; ++i) {
        all.push_back(Int(keywords[i], 0x1000 + i));
        expected.emplace_back(parts[i], 0x1000u + static_cast<uint32_t>(i));
    }
    XiResAction action = Make(Composite(kSetColor, all), context);
    EXPECT_EQ(Run(action, context), kXiExecuteGoOn);
    EXPECT_EQ(recorder->set, expected);

    // Emptied so that the colours compared next come from the clone alone.
    recorder->set.clear();
    XiResAction copy;
    action->Clone(copy);
    copy->Bind(XiResVariableContext(context));
    EXPECT_EQ(Run(copy, context), kXiExecuteGoOn);
    EXPECT_EQ(recorder->set, expected) << "the clone sets the same eleven";

    recorder->set.clear();
    // One colour given makes one call. A keyword that is left out does not reach the control, so
    // it cannot reset a part to some default.
    EXPECT_EQ(Run(Make(Composite(kSetColor, {Int(1050, 5), Int(1752, 0x7F00)}), context), context),
              kXiExecuteGoOn);
    EXPECT_EQ(recorder->set, (std::vector<std::pair<int32_t, uint32_t>>{{8, 0x7F00u}}));

    EXPECT_EQ(Run(Make(Composite(kSetColor, {Int(1050, 9), Int(1525, 1)}), context), context),
              kXiExecuteGoOn);
    EXPECT_EQ(Notes(), std::vector<std::string>{"101 3002 9"});
}

TEST_F(FlowWindowTest, SetMenuBarReplacesTheApplicationsBarOnlyWithAMenuBarResource) {
    // A resource is a type code with its properties. "Bar" is a menu bar with one item. "Other" is
    // found by its name and turned down for its type, while "Nope" is not found at all, hence the
    // two different messages below.
    project->resources["Bar"] = {3010, {MenuItem("Open", 7)}};
    project->resources["Other"] = {3113, {}}; // a window
    XiResource oldReader = Definition({MenuItem("Quit", 9)}, readErrors);
    auto old = XiMake<XiCvMenuImp>(XiString("Old"), *oldReader, application->GetRootContext(), 32768);
    application->SetMenuBar(XiHandleBase(old));
    struct Case {
        const char* name;
        bool answer;
        std::vector<std::string> reported;
    } cases[] = {
        {"Nope", false, {"103 628 Nope"}},
        {"Other", false, {"101 708 Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver for each case, so the messages compared below are those of this case.
        errors = XiMake<XiErrorGroupImp>();
        application->SetErrorHandler(errors);
        const XiValue result(true);
        EXPECT_EQ(Run(Make(Text(kSetMenuBar, c.name)), result), kXiExecuteGoOn);
        EXPECT_EQ(result.AsBoolean(), c.answer);
        EXPECT_EQ(Messages(), c.reported);
        EXPECT_TRUE(application->GetMenuBar().SameObject(old)) << "the bar stays";
        EXPECT_EQ(old->GetItemCount(), 1);
    }
    const XiValue result(false);
    EXPECT_EQ(Run(Make(Text(kSetMenuBar, "Bar")), result), kXiExecuteGoOn);
    EXPECT_TRUE(result.AsBoolean());
    // The test still holds the old bar, so its count can be read after the application has changed
    // to the new one. It had one item before.
    EXPECT_EQ(old->GetItemCount(), 0) << "the old bar is emptied";
    const XiHandleBase& now = application->GetMenuBar();
    ASSERT_TRUE(now.IsSet() && now.Get()->IsKindOf(XiCvMenuImp::StaticTypeId()));
    EXPECT_TRUE(static_cast<XiCvMenuImp*>(now.Get())->FindItem(7).IsSet());
}

TEST_F(FlowWindowTest, ShowWinNameAndShowWinFileSwitchTheTitleSuffix) {
    struct Case {
        bool name, file;
        const char* suffix; // the project keeps no file text: the name form
    } cases[] = {{false, false, ""},
                 {true, false, " [Orders]"},
                 {false, true, " [Orders]"},
                 {true, true, " [Orders]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.name) + std::to_string(c.file));
        // The switches stay set on the application, so every case sets both of them. Either one
        // alone brings the suffix, and both together bring it once and not twice.
        EXPECT_EQ(Run(Make(Flag(kShowWinName, c.name))), kXiExecuteGoOn);
        EXPECT_EQ(Run(Make(Flag(kShowWinFile, c.file))), kXiExecuteGoOn);
        XiString suffix;
        application->GetQualifiedName(suffix, XiString("Orders"));
        EXPECT_STREQ(suffix.c_str(), c.suffix);
    }
}

// --- Dates, domains and regional formats ------------------------------------------------

constexpr XiResKeywordId kDomainAdjust = 3091, kAdjustDate = 3446;

// Parts that set a value come before parts that add: year 2000 set and one year added gives 2001.
// With months given and no days, the day is held to the month: January 31 plus a month is February
// 31, cut to 29 in 2024. In the other cases it carries: with 0 days given the same date becomes
// March 2, and February 29 moved to 2023 becomes March 1.
TEST_F(FlowWindowTest, AdjustDateSetsPartsThenAddsThemAndKeepsTheDayInTheMonth) {
    struct Case {
        const char* name;
        int32_t start[7]; // year, month, day, hour, minute, second, millisecond
        std::vector<Prop> parts;
        int32_t expected[7];
    } cases[] = {
        {"a month on January 31 of a leap year",
         {2024, 1, 31, 10, 0, 0, 0},
         {Int(3441, 1)},
         {2024, 2, 29, 10, 0, 0, 0}},
        {"with days given no clamping: February 31 carries",
         {2024, 1, 31, 10, 0, 0, 0},
         {Int(3441, 1), Int(3440, 0)},
         {2024, 3, 2, 10, 0, 0, 0}},
        {"thirteen months reach February of the next year",
         {2023, 1, 31, 0, 0, 0, 0},
         {Int(3441, 13)},
         {2024, 2, 29, 0, 0, 0, 0}},
        {"day 31 set in April with no months",
         {2024, 4, 10, 0, 0, 0, 0},
         {Int(3443, 31), Int(3441, 0)},
         {2024, 4, 30, 0, 0, 0, 0}},
        {"a quarter second over a minute",
         {2024, 1, 1, 10, 0, 59, 900},
         {Str(4009, "0.25")},
         {2024, 1, 1, 10, 1, 0, 150}},
        {"minus one and a half seconds",
         {2024, 1, 1, 10, 0, 0, 0},
         {Str(4009, "-1.5")},
         {2024, 1, 1, 9, 59, 58, 500}},
        {"2.3 seconds are 2300 milliseconds",
         {2024, 1, 1, 10, 0, 0, 0},
         {Str(4009, "2.3")},
         {2024, 1, 1, 10, 0, 2, 300}},
        {"a second set with its fraction",
         {2024, 1, 1, 10, 0, 0, 0},
         {Str(4012, "7.005")},
         {2024, 1, 1, 10, 0, 7, 5}},
        {"February 29 moved to a common year",
         {2024, 2, 29, 0, 0, 0, 0},
         {Int(3445, 2023)},
         {2023, 3, 1, 0, 0, 0, 0}},
        {"set before add",
         {2024, 6, 1, 0, 0, 0, 0},
         {Int(3442, 1), Int(3445, 2000)},
         {2001, 6, 1, 0, 0, 0, 0}},
        {"hours and minutes carry",
         {2024, 12, 31, 23, 30, 0, 0},
         {Int(4011, 1), Int(4010, 45)},
         {2025, 1, 1, 1, 15, 0, 0}},
    };
    const XiCvContext& root = application->GetRootContext();
    // Seconds come as text with a fraction and carry upwards: 59.900 plus 0.25 is 60.150, which is
    // the next minute and 150 milliseconds. 2.3 and 7.005 have no exact binary form, so a
    // conversion that cuts instead of rounding could lose a millisecond.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is taken away and added anew, so a case starts from its own date and not
        // from the one the case before produced.
        root->RemoveVariable(XiString("When"));
        const int32_t* v = c.start;
        AddVariable(root, "When", XiValue(XiMake<XiDateTimeImp>(v[0], v[1], v[2], v[3], v[4], v[5], v[6])));
        std::vector<Prop> node = c.parts;
        node.push_back(Expr(3495, "When"));
        EXPECT_EQ(Run(Make(Composite(kAdjustDate, node))), kXiExecuteGoOn);
        XiHandle<XiDateTimeImp> after;
        ValueOf(root, "When").AsDateTime(after);
        const int32_t got[7] = {after->GetYear(),       after->GetMonth(),  after->GetDay(),
                                after->GetHour(),       after->GetMinute(), after->GetSecond(),
                                after->GetMillisecond()};
        EXPECT_EQ(std::vector<int32_t>(got, got + 7), std::vector<int32_t>(c.expected, c.expected + 7));
    }
    // A part that does not bind is left out; without a target nothing happens.
    root->RemoveVariable(XiString("When"));
    AddVariable(root, "When", XiValue(XiMake<XiDateTimeImp>(2024, 1, 31, 0, 0, 0, 0)));
    // Made step by step instead of through Make, since an error is wanted here: 3441 names a
    // variable that does not exist. January 31 plus the one day is February 1; a month added as
    // well would have ended in March.
    XiResource reader = PropertyReader(
        Composite(kAdjustDate, {Expr(3441, "NoSuchVariable"), Int(3440, 1), Expr(3495, "When")}), readErrors);
    XiResAction partly;
    MakeAction(partly, *reader, XiResVariableContext(root));
    ASSERT_TRUE(partly.IsSet());
    partly->Bind(XiResVariableContext(root));
    EXPECT_FALSE(readErrors->GetErrorCount() == 0) << "the unbound part is reported";
    EXPECT_EQ(Run(partly), kXiExecuteGoOn);
    XiHandle<XiDateTimeImp> after;
    ValueOf(root, "When").AsDateTime(after);
    EXPECT_EQ(after->GetMonth(), 2) << "the day added, the months left out";
    EXPECT_EQ(after->GetDay(), 1);
    // Make expects that no error was collected, so the group with the one just provoked is
    // replaced before the next action is made.
    readErrors = XiMake<XiErrorGroupImp>();
    EXPECT_EQ(Run(Make(Composite(kAdjustDate, {Int(3441, 1)}))), kXiExecuteGoOn);
}

// The text of the missing-domain message, showing its id and the name.
class DomainTexts : public XiStringSet {
public:
    // Other ids get an empty text. The %s takes the name as the statement gave it, which is why
    // the notes below end in "nosuch" and "sales.nosuch".
    XiString Answer(XiStringId id) override { return XiString(id == 646 ? "646 %s" : ""); }
};

class DomainAdjustTest : public FlowWindowTest {
protected:
    // Two domains are called price, one in the work database and one in sales, so a test can see
    // which of them a name reaches. One domain holds numbers and the other text, since rules are
    // kept or dropped by type.
    void SetUp() override {
        FlowWindowTest::SetUp();
        XiStringTableAppend(new DomainTexts);
        XiDbRegisterValidationKinds(); // domains format their values through their rules
        const XiCvContext& root = application->GetRootContext();
        root->GetWorkDatabase(work);
        ASSERT_TRUE(work.IsSet());
        price = XiMake<XiDbDomainImp>(XiString("price"), kXiTypeLongInt, 0);
        label = XiMake<XiDbDomainImp>(XiString("label"), 20);
        ASSERT_TRUE(work->AddDomain(price));
        ASSERT_TRUE(work->AddDomain(label));
        sales = XiDbDatabase(new XiDbDatabaseImp(XiString("sales")));
        root->AddDatabase(sales);
        salesPrice = XiMake<XiDbDomainImp>(XiString("price"), kXiTypeLongInt, 0);
        ASSERT_TRUE(sales->AddDomain(salesPrice));
    }
    void TearDown() override {
        // The databases are released while the application still exists, and the kinds registered
        // in SetUp are cleared so that they do not stay for later tests.
        application->GetRootContext()->ReleaseDatabases();
        ClearValidationMakers();
        FlowWindowTest::TearDown();
    }
    ExecuteStatus Adjust(const char* name, std::vector<Prop> properties) {
        // The list is taken by value, so the domain's name is put in front of this copy and the
        // caller's own list is not changed.
        properties.insert(properties.begin(), Str(2011, name));
        return Run(Make(Composite(kDomainAdjust, properties)));
    }
    // The pointer is borrowed from the domain and null when it has no rule. Adjust can replace the
    // rule, so the tests ask again after each call, and they check the kind with IsKindOf before
    // casting further.
    static XiDbValidateDefImp* Rules(const XiDbDomainImp& domain) {
        return static_cast<XiDbValidateDefImp*>(domain.GetValidateDef().Get());
    }
    XiDbDatabase work, sales;
    XiDbDomain price, label, salesPrice;
};

TEST_F(DomainAdjustTest, WhatIsNotGivenFallsBackAndAPictureMakesAPictureDomain) {
    // These four values are set away from what is expected after the call. The Adjust below gives
    // a picture and nothing else, so a value it failed to put back would show.
    price->SetDisplayWidth(4);
    price->SetNumber(30);
    price->SetGeneralFormat(true);
    price->SetInitialValue(XiValue(int32_t{5}));
    EXPECT_EQ(Adjust("price", {Str(2068, "ZZ9.99")}), kXiExecuteGoOn);
    EXPECT_EQ(price->GetDisplayWidth(), XiValueTypeImp::DefaultDisplayWidth(kXiTypeLongInt, 0))
        << "automatic";
    EXPECT_EQ(price->GetNumber(), 0) << "field width";
    EXPECT_FALSE(price->GetGeneralFormat());
    EXPECT_TRUE(price->GetDefaultValue().IsEmpty());
    ASSERT_NE(Rules(*price), nullptr);
    ASSERT_TRUE(Rules(*price)->IsKindOf(XiDbValidateDefPictureImp::StaticTypeId()));
    EXPECT_STREQ(static_cast<XiDbValidateDefPictureImp*>(Rules(*price))->GetPictureText().c_str(), "ZZ9.99");
    EXPECT_TRUE(price->GetPictureFlag());
    XiString shown;
    price->FormatValue(shown, XiValue(int32_t{5}));
    // The picture has three places before the point. The two Z places turn blank for a 5, which
    // gives two blanks and then 5.00.
    EXPECT_STREQ(shown.c_str(), "  5.00") << "the domain formats through its new rule";

    // Given attributes are taken; the picture flag given false stays false.
    EXPECT_EQ(Adjust("price", {Int(2198, 9), Int(2081, 24), Flag(2015), Flag(2106, false), Str(2068, "Z9"),
                               Int(2170, 7)}),
              kXiExecuteGoOn);
    EXPECT_EQ(price->GetDisplayWidth(), 9);
    EXPECT_EQ(price->GetNumber(), 24);
    EXPECT_TRUE(price->GetGeneralFormat());
    // The picture alone had turned this flag on above. Here 2106 is given as false and wins over
    // the picture "Z9" in the same call.
    EXPECT_FALSE(price->GetPictureFlag());
    ASSERT_TRUE(price->GetDefaultValue().IsSet());
    EXPECT_EQ(price->GetDefaultValue().AsInt(), 7);
    EXPECT_TRUE(salesPrice->GetValidateDef().IsEmpty()) << "the other database's domain of the name";
}

TEST_F(DomainAdjustTest, RulesThatDoNotFitTheTypeAreLeftOutAndTheOthersGrouped) {
    // Characters on a number domain are dropped; the range is kept with its bounds.
    EXPECT_EQ(Adjust("price", {Composite(2065, {Flag(2017)}),
                               Composite(2066, {Int(2024, 1), Int(2025, 10), Flag(2216)})}),
              kXiExecuteGoOn);
    // One rule is left, so the domain gets the range itself without a group around it. The dropped
    // character rule does not make the statement fail. The value 12 lies above the upper bound 10
    // and is refused.
    ASSERT_NE(Rules(*price), nullptr);
    ASSERT_TRUE(Rules(*price)->IsKindOf(XiDbValidateDefRangeImp::StaticTypeId()));
    auto* range = static_cast<XiDbValidateDefRangeImp*>(Rules(*price));
    EXPECT_EQ(range->GetLower().AsInt(), 1);
    EXPECT_EQ(range->GetUpper().AsInt(), 10);
    EXPECT_FALSE(range->CheckValue(XiValue(int32_t{12}))) << "strict";

    // Characters, upper case and a template on a text domain: a group, the template first.
    EXPECT_EQ(Adjust("label", {Composite(2065, {Flag(2017), Flag(2018)}), Int(2190, 1), Str(2067, "999-99")}),
              kXiExecuteGoOn);
    ASSERT_NE(Rules(*label), nullptr);
    ASSERT_TRUE(Rules(*label)->IsKindOf(XiDbValidateDefGroupImp::TypeId()));
    auto* group = static_cast<XiDbValidateDefGroupImp*>(Rules(*label));
    // The rules were given as characters, conversion and template, but the group holds template,
    // characters and conversion. The action sets this order, whatever the order of the properties.
    ASSERT_EQ(group->GetCount(), 3);
    EXPECT_TRUE(group->MemberAt(0)->IsKindOf(XiDbValidateDefTemplateImp::StaticTypeId()));
    EXPECT_TRUE(group->MemberAt(1)->IsKindOf(XiDbValidateDefCharImp::StaticTypeId()));
    EXPECT_TRUE(group->MemberAt(2)->IsKindOf(XiDbValidateDefCharConvertImp::StaticTypeId()));
    EXPECT_FALSE(label->GetPictureFlag());

    // A conversion other than 1 and 2, and a range on a text domain, make no rule.
    EXPECT_EQ(Adjust("label", {Int(2190, 3), Composite(2066, {Int(2024, 1)})}), kXiExecuteGoOn);
    // The group from the call before is gone although nothing took its place: each Adjust sets the
    // rule anew from what it is given and does not add to the old one.
    EXPECT_TRUE(label->GetValidateDef().IsEmpty());
}

TEST_F(DomainAdjustTest, ADatabaseNameBeforeThePointPicksTheDatabaseAndAMissIsReported) {
    // The part before the point names the database and the part behind it the domain. Width 3 has
    // to arrive at the price in sales and leave the price in the work database alone.
    EXPECT_EQ(Adjust("sales.price", {Int(2198, 3)}), kXiExecuteGoOn);
    EXPECT_EQ(salesPrice->GetDisplayWidth(), 3);
    EXPECT_NE(price->GetDisplayWidth(), 3);
    EXPECT_TRUE(Notes().empty());

    price->SetDisplayWidth(4);
    EXPECT_EQ(Adjust("nosuch", {Int(2198, 3)}), kXiExecuteGoOn);
    EXPECT_EQ(Adjust("sales.nosuch", {Int(2198, 3)}), kXiExecuteGoOn);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"106 646 nosuch", "106 646 sales.nosuch"}));
    EXPECT_EQ(price->GetDisplayWidth(), 4) << "nothing changed";
    EXPECT_EQ(Adjust("", {Int(2198, 3)}), kXiExecuteGoOn) << "an empty name does nothing";
    // Still the two notes from before, so an empty name is passed over silently and not reported
    // as a missing domain.
    EXPECT_EQ(Notes().size(), 2u);
}

TEST_F(DomainAdjustTest, AllowedTextsComeFromAnArray) {
    auto element = XiMake<XiValueTypeImp>(kXiTypeVarString);
    auto arrayType = XiMake<XiValueTypeImp>(XiString(), kXiTypeArray, 0);
    arrayType->SetElementType(element);
    arrayType->SetLength(2);
    XiValue texts(arrayType);
    texts->ResizeArray(2, false);
    // The XiValue wraps the handle of the element and writes through it into the array, so the
    // temporary may end with the line.
    XiValue(texts->GetElement(0)).AssignValue(XiValue("Yes"));
    XiValue(texts->GetElement(1)).AssignValue(XiValue("No"));
    AddVariable(application->GetRootContext(), "Answers", texts);
    EXPECT_EQ(Adjust("label", {Expr(2112, "Answers")}), kXiExecuteGoOn);
    ASSERT_NE(Rules(*label), nullptr);
    ASSERT_TRUE(Rules(*label)->IsKindOf(XiDbValidateDefStringImp::StaticTypeId()));
    // The allowed text is "Yes" and "yes" passes, so upper and lower case do not count. "maybe"
    // matches neither element.
    EXPECT_TRUE(Rules(*label)->CheckValue(XiValue("yes")));
    EXPECT_FALSE(Rules(*label)->CheckValue(XiValue("maybe")));
    // A text that is no array makes no rule.
    EXPECT_EQ(Adjust("label", {Str(2112, "Yes")}), kXiExecuteGoOn);
    EXPECT_TRUE(label->GetValidateDef().IsEmpty());
}

// The regional letters are turned into another set: yyyy-MM-dd becomes YYYY-MM-DD, the long names
// dddd and MMMM become Ww and Nn, and the tt of a 12-hour time becomes AM.
TEST_F(FlowWindowTest, SystemFormatGetReadsTheRegionalPatternsInTheSystemsLetters) {
    struct Case {
        XiResKeywordId code;
        const char* regional[3]; // time, short date, currency
        const char* answer;
    } cases[] = {
        {4000, {"h:mm:ss tt", "yyyy-MM-dd", "EUR"}, "YYYY-MM-DD"},
        {4000, {"h:mm:ss tt", "dddd, MMMM dd, yyyy", "EUR"}, "Ww, Nn DD, YYYY"},
        {4001, {"h:mm:ss tt", "d/M/yyyy", "EUR"}, "hh:mm:ss AM"},
        {3188, {"HH:mm", "d/M/yyyy", "EUR"}, "EUR"},
        {3188, {nullptr, nullptr, nullptr}, "$"},
        {4000, {nullptr, nullptr, nullptr}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + c.answer);
        // Sets the three patterns for this case, where nullptr means that the setting is missing.
        // The currency then falls back to "$" and the date to an empty text.
        xin_test::RegionalValuesSet(c.regional[0], c.regional[1], c.regional[2]);
        // Starts as "-", so the empty answer of the last case has to be written by the action.
        const XiValue result("-");
        XiResAction action = Make(Prop{c.code});
        EXPECT_EQ(Run(action, result), kXiExecuteGoOn);
        EXPECT_STREQ(result.AsString().c_str(), c.answer);
        EXPECT_EQ(action->GetResultTypeCode(), kXiTypeVarString);
    }
    // DependsOn tells a change of the setting since the last run.
    xin_test::RegionalValuesSet("HH:mm", "yyyy-MM-dd", nullptr);
    XiResAction action = Make(Prop{4000});
    const XiValue result("-");
    EXPECT_EQ(Run(action, result), kXiExecuteGoOn);
    const XiExprContext context(application->GetRootContext());
    // The action keeps the text of its last run and compares it with the setting: 0 while the date
    // pattern is the same, 2 once it reads d/M/yyyy. The copy has not run, so it has nothing kept
    // that could match.
    EXPECT_EQ(action->DependsOn(XiChangedVariableList(), context, context), 0);
    xin_test::RegionalValuesSet("HH:mm", "d/M/yyyy", nullptr);
    EXPECT_EQ(action->DependsOn(XiChangedVariableList(), context, context), 2);
    XiResAction copy;
    action->Clone(copy);
    EXPECT_EQ(copy->DependsOn(XiChangedVariableList(), context, context), 2) << "a copy starts with no text";
    // The regional values are set outside the fixture, so they are put back to missing here and do
    // not reach into later tests.
    xin_test::RegionalValuesSet(nullptr, nullptr, nullptr);
}

} // namespace

namespace {

constexpr XiResKeywordId kCalendar = 3486;

// The screen point of the window's form-unit point, as the popup is placed.
XiPoint ScreenPointOf(XiCvInterfaceImp& itf, int32_t left, int32_t top) {
    XiPoint point;
    point.vertical = top;
    point.horizontal = left;
    // Two steps in a fixed order: form units become pixels of the window, and those become pixels
    // of the screen. The translation rewrites the one point in place.
    point = itf.FormUnitsToPixels(point);
    XinWindowPointsTranslate(itf.GetWindowHandle(), XinWindowTaskGet(), &point, 1);
    return point;
}

} // namespace

TEST_F(FocusTest, CalendarStartsOnTheTargetsDateAndStoresThePickAtMidnight) {
    const XiCvContext& root = application->GetRootContext();
    AddVariable(root, "Day", XiValue(XiMake<XiDateTimeImp>(2009, 3, 15, 10, 30, 0, 0)));
    XiResAction calendar =
        Make(Composite(kCalendar, {Expr(3495, "Day"), Int(1513, 10), Int(1514, 4)}), Context());
    // The cast to the concrete action gives access to popupX and popupY, which are compared here
    // before the action has run.
    auto* action = dynamic_cast<XiCvActionCalendarImp*>(calendar.Get());
    ASSERT_NE(action, nullptr);
    // Placed when bound, in screen pixels of the form-unit point.
    const XiPoint expected = ScreenPointOf(window->GetCvInterface(), 10, 4);
    EXPECT_EQ(action->popupX, expected.horizontal);
    EXPECT_EQ(action->popupY, expected.vertical);
    // Checks that the left value counts at all: if 10 and 0 gave the same pixel, the comparison of
    // popupX could not notice a left that was ignored.
    EXPECT_NE(ScreenPointOf(window->GetCvInterface(), 10, 4).horizontal,
              ScreenPointOf(window->GetCvInterface(), 0, 4).horizontal);

    answers = {"2010-01-02"};
    buttons.clear();
    const XiValue picked(false);
    EXPECT_EQ(Run(calendar, Context(), picked), kXiExecuteGoOn);
    EXPECT_TRUE(picked.AsBoolean());
    EXPECT_EQ(buttons, std::vector<std::string>{"2009-03-15"}); // the start date
    XiHandle<XiDateTimeImp> after;
    ValueOf(root, "Day").AsDateTime(after);
    // The pick replaces the time as well as the date: 10:30 on the old day becomes 0:00 on January
    // 2, 2010.
    EXPECT_EQ(std::vector<int32_t>({after->GetYear(), after->GetMonth(), after->GetDay(), after->GetHour(),
                                    after->GetMinute(), after->GetMillisecond()}),
              std::vector<int32_t>({2010, 1, 2, 0, 0, 0}));

    // Closed without a pick: false, the date kept.
    answers = {""};
    const XiValue closed(true);
    EXPECT_EQ(Run(calendar, Context(), closed), kXiExecuteGoOn);
    EXPECT_FALSE(closed.AsBoolean());
    ValueOf(root, "Day").AsDateTime(after);
    // The same action ran a second time, and the year is still that of the first pick, so closing
    // the popup wrote nothing into the variable.
    EXPECT_EQ(after->GetYear(), 2010);
}

TEST_F(FocusTest, CalendarAtTheFocusControlNeedsOne) {
    const XiCvContext& root = application->GetRootContext();
    AddVariable(root, "Day", XiValue(XiMake<XiDateTimeImp>(2009, 3, 15, 0, 0, 0, 0)));
    XiResAction calendar = Make(Composite(kCalendar, {Expr(3495, "Day"), Prop{3209}}), Context());
    auto* action = dynamic_cast<XiCvActionCalendarImp*>(calendar.Get());
    ASSERT_NE(action, nullptr);
    // Puts the focus on a known control before the run, because the corner expected below is
    // worked out from the rectangle of this one.
    ASSERT_TRUE(first->MoveFocus(0));
    XiRect rect;
    first->GetRect(rect);
    XiPoint corner;
    corner.vertical = rect.bottom;
    corner.horizontal = rect.left;
    // Turns the corner into screen pixels in place. The rectangle is already in pixels of the
    // window, so no step from form units is needed here.
    XinWindowPointsTranslate(window->GetCvInterface().GetWindowHandle(), XinWindowTaskGet(), &corner, 1);
    answers = {"2011-05-06"};
    const XiValue picked(false);
    EXPECT_EQ(Run(calendar, Context(), picked), kXiExecuteGoOn);
    EXPECT_TRUE(picked.AsBoolean());
    EXPECT_EQ(action->popupX, corner.horizontal); // below the focused control's bottom-left corner
    EXPECT_EQ(action->popupY, corner.vertical);
    // A window where nothing has the focus: false, nothing shown.
    XiHandle<TestWindow> empty = Open("Empty");
    // This window has no controls, so nothing in it can hold the focus. A date stands ready in
    // answers, and the list of buttons staying empty shows that the popup was not opened to take
    // it.
    XiResAction there = Make(Composite(kCalendar, {Expr(3495, "Day"), Prop{3209}}), empty->GetContext());
    answers = {"2011-05-06"};
    buttons.clear();
    const XiValue none(true);
    EXPECT_EQ(Run(there, empty->GetContext(), none), kXiExecuteGoOn);
    EXPECT_FALSE(none.AsBoolean()) << "nothing has the focus";
    EXPECT_TRUE(buttons.empty());
    (void)empty->Close(true);
    // Outside any window: false.
    const XiValue outside(true);
    // The action was bound in the window but is run in the root context. The context of the run
    // decides, so the answer is false although the window is still open.
    EXPECT_EQ(Run(calendar, root, outside), kXiExecuteGoOn);
    EXPECT_FALSE(outside.AsBoolean());
}
