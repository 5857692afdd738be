/*
 * Checks check boxes, radio buttons, push buttons and detail buttons by pressing them in windows
 * built from in-memory definitions and comparing the variables they are bound to. Values travel
 * both ways: a press writes the variable in the window's context, and ShowValue brings the
 * variable back into the checked state. Actions report through the static GroupProbe, whose
 * `during` callback lets a test look at things, or destroy them, in the middle of a press. Further
 * tests cover drops, master and detail windows, and controls bound to a column of a record.
 */
#include "runtime/controls/buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/database.h"
#include "platform/window/drag_drop.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/master_window.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/window_record.h"

namespace {

using namespace wintest;

// Puts the id in front of the other properties. The list is taken by value, so the caller's own
// vector stays as it was: Control(3115, 60, {Str(1065, "Push")}) gives a 3115 composite holding
// 1050=60 and then the text.
Prop Control(XiResKeywordId type, int32_t id, std::vector<Prop> properties) {
    properties.insert(properties.begin(), Int(1050, id));
    return Composite(type, std::move(properties));
}

// Fills the columns from position 0 on, so {1, 5} puts 1 into Id and 5 into Qty of an Items row.
// The list must not be longer than the row. The XiValue made from GetValue refers to the column's
// own value, which is why assigning to it changes the row.
void SetRow(const XiDbRow& row, std::vector<int32_t> values) {
    for (size_t i = 0; i < values.size(); ++i)
        XiValue(row->ColumnAt(static_cast<int32_t>(i))->GetValue()).AssignValue(XiValue(values[i]));
}

std::string TextOf(const XiValue& value) {
    return value.IsSet() ? value.AsString().c_str() : "<none>";
}

class ButtonsTest : public WindowTest {
protected:
    // The test framework calls this once for each suite, and BoundButtonsTest inherits it. The
    // static local keeps the registration to one per process all the same.
    static void SetUpTestSuite() {
        static const bool registered = (RegisterRuntimeButtons(), true);
        (void)registered;
    }
    void SetUp() override {
        // The base fixture goes first, because the project is built on its error list and handed
        // to its application.
        WindowTest::SetUp();
        project = XiMake<TableProject>(XiError(errors));
        application->Projects().SetMainProject(project);
    }
    XiHandle<TableProject> project;
};

TEST_F(ButtonsTest, ACheckBoxWritesItsValuesAndShowsTheVariable) {
    struct Case {
        const char* name;
        std::vector<Prop> values; // 3019 and 3020
        XiValue initial;
        bool shownChecked;   // after opening
        const char* written; // by a press
        bool checkedAfterPress;
    } cases[] = {
        {"no values: LongInt 1 and 0, checked for what is true", {}, XiValue(int32_t{7}), true, "0", false},
        {"no values, false", {}, XiValue(int32_t{0}), false, "1", true},
        {"Y and N given, variable Y", {Str(3019, "Y"), Str(3020, "N")}, XiValue("Y"), true, "N", false},
        {"Y and N given, variable N", {Str(3019, "Y"), Str(3020, "N")}, XiValue("N"), false, "Y", true},
        {"Y and N given, X leaves the state",
         {Str(3019, "Y"), Str(3020, "N")},
         XiValue("X"),
         false,
         "Y",
         true},
    };
    // Without values, 7 shows as checked because it is not zero, and the press that unchecks the
    // box writes 0. With Y and N given, X matches neither, so the box stays unchecked as it began;
    // the press then checks it and writes Y.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Prop> properties = c.values;
        properties.push_back(Expr(3495, "Flag"));
        XiHandle<XiCvWindowImp> window = Open({Control(3116, 10, properties)}, {{"Flag", c.initial}});
        auto* box = Find<XiCvCheckBoxImp>(window, 10);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsChecked(), c.shownChecked);
        box->ButtonPressed(XiHandle<XiControlImp>(box));
        EXPECT_EQ(box->IsChecked(), c.checkedAfterPress);
        EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Flag")), c.written);
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(ButtonsTest, ACheckBoxTypeFollowsTheVariableAndAnEmptyResultKeepsTheState) {
    // The variable keeps its type: a LongInt variable takes 1, not a text.
    XiHandle<XiCvWindowImp> window =
        Open({Control(3116, 10, {Expr(3495, "Flag"), Composite(3294)})}, {{"Flag", XiValue(int32_t{0})}});
    auto* box = Find<XiCvCheckBoxImp>(window, 10);
    ASSERT_NE(box, nullptr);
    box->ButtonPressed(XiHandle<XiControlImp>(box));
    // The type codes are compared because a LongInt 1 and a text "1" would look the same through
    // TextOf.
    EXPECT_EQ(ValueOf(window->GetContext(), "Flag")->GetTypeCode(), XiValue(int32_t{0})->GetTypeCode());
    EXPECT_EQ(GroupProbe::runs, 1) << "the actions run after the write";
    // A value expression that names nothing gives no value: the state stays.
    XiHandle<XiCvWindowImp> unbound = Open({Control(3116, 11, {Expr(3495, "Nowhere"), Flag(1506)})}, {}, "U");
    auto* lost = Find<XiCvCheckBoxImp>(unbound, 11);
    ASSERT_NE(lost, nullptr);
    // The box starts checked through 1506, so a missing value mistaken for false would uncheck it
    // here. The position of -1 below says that no column is bound.
    lost->ShowValue();
    EXPECT_TRUE(lost->IsChecked());
    EXPECT_EQ(lost->GetBoundPosition(), -1);
}

TEST_F(ButtonsTest, TheDefinitionsInitialStateIsWrittenIntoTheVariableOnTheFirstRefresh) {
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        std::vector<Prop> properties{Expr(3495, "Flag")};
        if (given)
            properties.push_back(Flag(1506));
        // Opening already does the first refresh. With 1506 the box starts checked and overwrites
        // the variable's 0 with 1; without it the box follows the variable, and both stay at 0.
        XiHandle<XiCvWindowImp> window =
            Open({Control(3116, 10, properties)}, {{"Flag", XiValue(int32_t{0})}});
        auto* box = Find<XiCvCheckBoxImp>(window, 10);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsChecked(), given);
        EXPECT_EQ(ValueOf(window->GetContext(), "Flag").AsLongInt(), given ? 1 : 0);
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(ButtonsTest, ARadioButtonChecksWritesTellsItsContainerThenRunsItsActions) {
    // The radio buttons stand for S, M and L. Only 22 also has a variable of its own and actions,
    // so its press must write two variables, Size through the container and Own directly, before
    // the actions run.
    const Prop container =
        Control(3114, 20,
                {Expr(3495, "Size"), Control(3124, 21, {Str(3019, "S"), Str(1065, "Small")}),
                 Control(3124, 22, {Str(3019, "M"), Expr(3495, "Own"), Composite(3294)}),
                 Control(3124, 23, {Str(3019, "L")})});
    XiHandle<XiCvWindowImp> window = Open({container}, {{"Size", XiValue("M")}, {"Own", XiValue("")}});
    auto* small = Find<XiCvRadioButtonImp>(window, 21);
    auto* medium = Find<XiCvRadioButtonImp>(window, 22);
    auto* large = Find<XiCvRadioButtonImp>(window, 23);
    auto* group = Find<XiCvButtonContainerImp>(window, 20);
    ASSERT_TRUE(small && medium && large && group);
    XiString text;
    small->GetText(text);
    EXPECT_STREQ(text.c_str(), "Small") << "a literal text is applied as the definition is read";
    EXPECT_TRUE(medium->IsChecked()) << "the container checks the radio button of its value";
    EXPECT_FALSE(small->IsChecked());

    // During the actions the variables already hold the choice.
    std::vector<std::string> seen;
    GroupProbe::during = [&] {
        seen.push_back(TextOf(ValueOf(window->GetContext(), "Size")) + "/" +
                       TextOf(ValueOf(window->GetContext(), "Own")));
    };
    medium->ButtonPressed(XiHandle<XiControlImp>(medium));
    medium->ButtonPressed(XiHandle<XiControlImp>(medium));
    EXPECT_EQ(seen, (std::vector<std::string>{"M/M", "M/M"})) << "pressed again, written and run again";
    large->ButtonPressed(XiHandle<XiControlImp>(large));
    EXPECT_TRUE(large->IsChecked());
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Size")), "L") << "through ChoiceMade";
    EXPECT_EQ(GroupProbe::runs, 2) << "only the radio button with actions runs any";

    // A value of no radio button leaves the checks; a null one unchecks all.
    XiValue(ValueOf(window->GetContext(), "Size")).AssignValue(XiValue("XL"));
    group->ShowValue();
    EXPECT_TRUE(large->IsChecked());
    XiValue(ValueOf(window->GetContext(), "Size"))->SetNull(true);
    group->ShowValue();
    EXPECT_FALSE(small->IsChecked() || medium->IsChecked() || large->IsChecked());
}

TEST_F(ButtonsTest, ARadioButtonWithItsOwnVariableFollowsItAndTheDefinitionsStateWins) {
    // Both radio buttons share Pick but stand in no container, so nothing unchecks one when the
    // other is checked. That is how both can show as checked at the same time.
    XiHandle<XiCvWindowImp> window =
        Open({Control(3124, 30, {Str(3019, "A"), Expr(3495, "Pick")}),
              Control(3124, 31, {Str(3019, "B"), Expr(3495, "Pick"), Flag(1506)})},
             {{"Pick", XiValue("A")}});
    auto* a = Find<XiCvRadioButtonImp>(window, 30);
    auto* b = Find<XiCvRadioButtonImp>(window, 31);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->IsChecked());
    EXPECT_TRUE(b->IsChecked()) << "1506 keeps the definition's state";
    EXPECT_EQ(TextOf(ValueOf(window->GetContext(), "Pick")), "A") << "and writes nothing";
    XiValue(ValueOf(window->GetContext(), "Pick")).AssignValue(XiValue("B"));
    a->ShowValue();
    EXPECT_FALSE(a->IsChecked());
    XiValue choice;
    b->GetChoiceValue(choice);
    EXPECT_EQ(TextOf(choice), "B");
}

TEST_F(ButtonsTest, AButtonIsTheActiveControlWhileItsActionsRunWhateverTheyAnswer) {
    for (const ExecuteStatus status : {kXiExecuteGoOn, kXiExecuteAbort}) {
        SCOPED_TRACE(status);
        GroupProbe::status = status;
        XiHandle<XiCvWindowImp> window = Open({Control(3115, 40, {Composite(3294), Str(1065, "Go")})}, {});
        auto* button = Find<XiCvButtonImp>(window, 40);
        ASSERT_NE(button, nullptr);
        XiCvInterfaceImp& itf = window->GetCvInterface();
        XiControlImp* during = nullptr;
        // The active control can be seen only from inside the actions, since it is empty again
        // once the press is over. Running the test with an abort as well shows that the clearing
        // does not depend on how the actions end.
        GroupProbe::during = [&] { during = itf.GetActiveControl().Get(); };
        button->ButtonPressed(XiHandle<XiControlImp>(button));
        EXPECT_EQ(during, button);
        EXPECT_TRUE(itf.GetActiveControl().IsEmpty());
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(ButtonsTest, ActionsThatCloseAndDropTheButtonsWindowLeaveThePressSafe) {
    for (const XiResKeywordId type : {XiResKeywordId{3115}, XiResKeywordId{3116}, XiResKeywordId{3124}}) {
        SCOPED_TRACE(type);
        XiHandle<XiCvWindowImp> window =
            Open({Control(type, 50, {Composite(3294), Expr(3495, "V")})}, {{"V", XiValue(int32_t{0})}});
        XiControlImp* control = Find<XiControlImp>(window, 50);
        ASSERT_NE(control, nullptr);
        // Closes the window, drops the test's handle to it and pumps the messages while the
        // control's own OnSelect is still on the stack. Whatever the press does after its actions
        // must therefore not count on the window being there.
        GroupProbe::during = [&] {
            EXPECT_TRUE(window->Close(true));
            window.Reset();
            XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
            plat::PumpUntilIdle();
        };
        // The window is gone when this returns, so `control` must not be used afterwards. Only the
        // probe's counter is looked at.
        control->OnSelect(XiHandle<XiControlImp>(control));
        EXPECT_EQ(GroupProbe::runs, 1);
        GroupProbe::runs = 0;
        // The callback refers to this pass's `window`, which ends with the loop body, so it is
        // taken away before the next window opens.
        GroupProbe::during = nullptr;
    }
}

TEST_F(ButtonsTest, StateNodesCarryTheTypeTheIdTheTextAndTheCheckedMark) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3115, 60, {Str(1065, "Push")}), Control(3116, 61, {Str(1065, "Box"), Flag(1506)}),
              Control(3124, 62, {Str(1065, "Dot")}), Control(3197, 63, {Str(1065, "More"), Flag(1506)})},
             {});
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
    std::vector<std::string> nodes;
    for (int32_t id : {60, 61, 62, 63}) {
        XiControlImp* control = Find<XiControlImp>(window, id);
        ASSERT_NE(control, nullptr) << id;
        // All four controls write into the same builder, so the root's children come in the order
        // of the ids, 60 to 63.
        SendHookEvent(*control, [&](XiCvHookImp& hook) { hook.WriteState(builder); });
    }
    const XiResNode& root = builder.Root();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiResNode node;
        root->GetChild(node, i);
        // Prints a node as its keyword and its children in braces. A child without a text appears
        // as its bare number, as 1506 does, so the checked mark differs visibly from a child that
        // carries a value.
        std::string shown = std::to_string(node->GetProperty()->GetId()) + "{";
        for (int32_t j = 0; j < node->GetChildCount(); ++j) {
            XiResNode child;
            node->GetChild(child, j);
            XiString text;
            child->GetValueText(text);
            shown += std::to_string(child->GetProperty()->GetId()) + (text.IsEmpty() ? "" : "=") +
                     text.c_str() + " ";
        }
        nodes.push_back(shown + "}");
    }
    // The last string begins with 3116 although control 63 was defined as 3197: a detail button
    // writes its state as a check box does.
    EXPECT_EQ(nodes, (std::vector<std::string>{
                         R"(3115{1050=60 1065="Push" })", R"(3116{1050=61 1065="Box" 1506 })",
                         R"(3124{1050=62 1065="Dot" })", R"(3116{1050=63 1065="More" 1506 })"}));
}

TEST_F(ButtonsTest, ADetailButtonOpensByItsActionsClosesByNameAndHidesItsWindow) {
    XiHandle<XiCvWindowImp> master =
        Open({Control(3197, 70, {Text(3196, "Detail"), Composite(3294), Expr(3495, "Open")})},
             {{"Open", XiValue(int32_t{0})}}, "Master");
    auto* button = Find<XiCvDetailButtonImp>(master, 70);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(master->GetCvInterface().DetailButtons().GetCount(), 1);
    XiHandle<XiCvWindowImp> detail;
    // The button opens nothing by itself; the window named "Detail" comes into being in its
    // actions. Keeping the handle outside the callback lets the test still ask the window whether
    // it is closed after the button has closed it.
    GroupProbe::during = [&] {
        detail = Build({}, "Detail");
        ASSERT_TRUE(detail->Show());
    };
    button->ButtonPressed(XiHandle<XiControlImp>(button));
    ASSERT_TRUE(detail.IsSet()) << "checking runs the actions";
    EXPECT_EQ(ValueOf(master->GetContext(), "Open").AsLongInt(), 1);
    button->ApplyVisibility(false);
    EXPECT_FALSE(detail->IsVisible());
    button->ApplyVisibility(true);
    EXPECT_TRUE(detail->IsVisible());
    // Without the callback a later check still runs the actions, but they open no further window.
    GroupProbe::during = nullptr;
    button->ButtonPressed(XiHandle<XiControlImp>(button));
    EXPECT_TRUE(detail->IsClosed()) << "unchecking closes the window of the name";
    EXPECT_EQ(GroupProbe::runs, 1) << "and runs no actions";
    EXPECT_EQ(ValueOf(master->GetContext(), "Open").AsLongInt(), 0);
    // The third press checks the button and runs the actions, which no longer open a window. The
    // fourth unchecks it and runs none, so the count goes from 1 to 2 and not to 3.
    button->ButtonPressed(XiHandle<XiControlImp>(button));
    button->ButtonPressed(XiHandle<XiControlImp>(button)); // no window of the name: nothing to close
    EXPECT_EQ(GroupProbe::runs, 2);
}

TEST_F(ButtonsTest, AMastersDetailButtonsFollowTheDetailsRegistration) {
    XiResource definition = Definition(
        {Control(3197, 71, {Text(3196, "Detail")}), Control(3197, 72, {Text(3196, "Else")})}, readErrors);
    auto master = XiMake<XiCvMasterWindowImp>(definition.Get(), XiString("Master"), XiResAction());
    ASSERT_TRUE(master->Show());
    auto* mine = Find<XiCvDetailButtonImp>(master, 71);
    auto* other = Find<XiCvDetailButtonImp>(master, 72);
    ASSERT_TRUE(mine && other);
    auto detail = XiMake<XiCvDetailWindowImp>(nullptr, XiHandle<XiWindowImp>(master), XiString("DETAIL"),
                                              XiResAction(), XiResAction());
    // Registration alone checks the button: the detail is not shown until after the two checks
    // below. "DETAIL" matches 71's "Detail" but not 72's "Else".
    master->AddDetail(detail.Get());
    EXPECT_TRUE(mine->IsChecked()) << "names match ignoring case";
    EXPECT_FALSE(other->IsChecked());
    ASSERT_TRUE(detail->Show());
    ASSERT_TRUE(detail->Close(true));
    EXPECT_FALSE(mine->IsChecked()) << "a detail that closes unchecks its buttons";
    EXPECT_EQ(master->GetDetailCount(), 0);
}

// A detail closed by itself runs its close-return actions once, in its own
// context, and leaves its master; one whose master goes first is left
// without master, and its own end no longer touches the master.
TEST_F(ButtonsTest, ADetailRunsItsCloseReturnActionsOnceAndOutlivesItsMasterAlone) {
    auto master = XiMake<XiCvMasterWindowImp>(nullptr, XiString("Master"), XiResAction());
    ASSERT_TRUE(master->Show());
    const XiResAction closeReturn(XiMake<ProbeGroup>());
    auto detail = XiMake<XiCvDetailWindowImp>(nullptr, XiHandle<XiWindowImp>(master), XiString("D1"),
                                              XiResAction(), closeReturn);
    master->AddDetail(detail.Get());
    ASSERT_TRUE(detail->Show());
    // Cleared after the detail is shown, so the counter and the list of contexts hold only what
    // closing it runs.
    GroupProbe::runs = 0;
    GroupProbe::ranIn.clear();
    ASSERT_TRUE(detail->Close(true));
    EXPECT_EQ(GroupProbe::runs, 1) << "the close-return actions, once";
    EXPECT_EQ(GroupProbe::ranIn, (std::vector<XiResVariableContextImp*>{detail->GetContext().Get()}))
        << "in the detail's own context";
    EXPECT_EQ(master->GetDetailCount(), 0);
    EXPECT_TRUE(detail->GetMaster().IsEmpty());

    auto second = XiMake<XiCvDetailWindowImp>(nullptr, XiHandle<XiWindowImp>(master), XiString("D2"),
                                              XiResAction(), XiResAction());
    master->AddDetail(second.Get());
    ASSERT_TRUE(second->Show());
    // Called directly, so the master's object survives its own teardown and can still be asked for
    // its details.
    master->OnDestroy(); // the master's native window goes while the detail is still there
    EXPECT_EQ(master->GetDetailCount(), 0);
    EXPECT_TRUE(second->GetMaster().IsEmpty()) << "the detail no longer names its master";
    // A third detail gives the list something to lose. If closing the detached one still reached
    // the master, the count of 1 below could not be relied on to hold.
    auto other = XiMake<XiCvDetailWindowImp>(nullptr, XiHandle<XiWindowImp>(master), XiString("D3"),
                                             XiResAction(), XiResAction());
    master->AddDetail(other.Get());
    ASSERT_TRUE(second->Close(true));
    EXPECT_EQ(master->GetDetailCount(), 1) << "a detached detail's end leaves the master's list alone";
    // D3 is not closed in this test, so the test takes it off the master's list itself.
    master->RemoveDetail(other.Get());
}

TEST_F(ButtonsTest, AButtonTakesDropsOnlyInsideItsRectangleAndWithDropInformation) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3115, 45,
                      {Str(1065, "Target"), Composite(3687, {Composite(3689, {Text(3008, "Nowhere")})})}),
              Control(3115, 46, {Str(1065, "Plain")})},
             {});
    auto* target = Find<XiCvButtonImp>(window, 45);
    auto* plain = Find<XiCvButtonImp>(window, 46);
    ASSERT_TRUE(target && plain);
    ASSERT_TRUE(target->GetDropInfo().IsSet());
    EXPECT_EQ(target->GetDropInfo()->GetEntryCount(), 1);
    XiRect rect;
    // The test points are derived from the button's own rectangle, so they hold for any layout.
    // The right and bottom edges count as inside: with right at 110, a point at 110 is handled and
    // one at 111 is not.
    target->GetRect(rect);
    const std::vector<uint8_t> foreign{3, 0, 0, 0, 'a', 'b', 'c'};
    struct Case {
        const char* name;
        XiCvButtonImp* button;
        XiPoint point;
        bool handled;
    } cases[] = {
        {"the top-left corner, bounds included", target, XiPoint().Set(rect.left, rect.top), true},
        {"the bottom-right corner", target, XiPoint().Set(rect.right, rect.bottom), true},
        {"just outside", target, XiPoint().Set(rect.right + 1, rect.top), false},
        {"no drop information", plain, XiPoint().Set(rect.left, rect.top), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiCvDropRecord record;
        record.point = c.point;
        record.data = foreign.data();
        record.size = static_cast<int64_t>(foreign.size());
        // Starts as true so that a change can be seen. A handled call overwrites it with the drop
        // information's refusal, while an unhandled call leaves it alone; that is why the expected
        // value is the opposite of `handled`.
        record.accept = true;
        EXPECT_EQ(c.button->CanDrop(record), c.handled);
        EXPECT_EQ(record.accept, !c.handled) << "handled: the drop information's answer (foreign data: no)";
        EXPECT_EQ(c.button->Drop(record), c.handled);
    }
}

// Rows dragged from a table Orders(Id, Name) onto a project window reach
// the button whose drop information takes that shape, through the window's
// drop target: over the button the drag is accepted and the drop runs its
// actions; elsewhere nothing takes it.
TEST_F(ButtonsTest, RowsDraggedOntoTheWindowReachTheButtonsDropInformation) {
    XiDbDatabase work(new XiDbDatabaseImp(XiString("Work")));
    ASSERT_TRUE(work->AddTable(runtimetest::MemoryTable("Orders", {"Id", "Name"})));
    application->GetRootContext()->AddDatabase(work);
    XiHandle<XiCvWindowImp> window =
        Open({Control(3115, 45,
                      {Str(1065, "Target"), Int(1727, 10), Int(1728, 10), Int(1729, 40), Int(1730, 110),
                       Composite(3687, {Composite(3689, {Text(3008, "Orders"), Composite(3415)})})}),
              Control(3115, 46,
                      {Str(1065, "Plain"), Int(1727, 50), Int(1728, 10), Int(1729, 80), Int(1730, 110)})},
             {});
    auto* target = Find<XiCvButtonImp>(window, 45);
    auto* plain = Find<XiCvButtonImp>(window, 46);
    ASSERT_TRUE(target && plain);
    XiRect on, off;
    target->GetRect(on);
    plain->GetRect(off);
    // The drag runner below is a lambda without captures, so what it uses from this function has
    // to be static.
    static plat::HWND hwnd;
    hwnd = window->GetNativeWindow()->native->GetSafeHwnd();
    struct Case {
        const char* name;
        XiRect rect;
        bool accepted;
        int runs;
    } cases[] = {
        {"over the button with the drop information", on, true, 1},
        {"over a button without", off, false, 0},
    };
    // This table is a different object from the Orders table in the Work database. The two agree
    // in name and columns, and that is enough for the button's drop information to take the row.
    auto source = runtimetest::MemoryTable("Orders", {"Id", "Name"});
    XiCvDragRows drag(source);
    XiHandle<XiDbRowImp> row(new XiDbRowImp(*source));
    drag.AddRow(*row);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupProbe::runs = 0;
        // Declared first and assigned afterwards, because the initializer of a static local would
        // run only in the first pass and the second case would reuse the first button's point.
        static plat::POINT at;
        static plat::DWORD over;
        at = plat::POINT{(c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2};
        // Takes the place of the drag loop within DoDragDrop and plays enter, over and drop at one
        // point. The drop is sent even when the drag over was refused, so the second case shows
        // that the window runs no actions for it, not merely that no drop arrived.
        plat::test::SetDragRunner([](const plat::DragData& data, plat::DWORD) -> plat::DWORD {
            using plat::detail::DragPhase;
            const QMimeData* mime = data.Mime();
            plat::test::InjectDrag(hwnd, DragPhase::kEnter, at.x, at.y, mime, plat::MK_LBUTTON, 0);
            over = plat::test::InjectDrag(hwnd, DragPhase::kOver, at.x, at.y, mime, plat::MK_LBUTTON, 0);
            plat::test::InjectDrag(hwnd, DragPhase::kDrop, at.x, at.y, mime, plat::MK_LBUTTON, 0);
            return over;
        });
        (void)drag.DoDragDrop();
        // The runner is set for the whole test platform and not for this window, so it is removed
        // after each drag.
        plat::test::SetDragRunner(nullptr);
        EXPECT_EQ(over != plat::DROPEFFECT_NONE, c.accepted);
        EXPECT_EQ(GroupProbe::runs, c.runs) << "the drop actions";
    }
    ASSERT_TRUE(window->Close(true));
}

TEST_F(ButtonsTest, AnUnknownPropertyIsReportedAndTheRestStillRead) {
    // The unknown 4321 stands before the text, so the text can only arrive if reading goes on
    // after the report. The error count is checked as a minimum, which leaves room for other
    // reports.
    XiHandle<XiCvWindowImp> window = Open({Control(3116, 80, {Int(4321, 1), Str(1065, "After")})}, {});
    auto* box = Find<XiCvCheckBoxImp>(window, 80);
    ASSERT_NE(box, nullptr);
    XiString text;
    box->GetText(text);
    EXPECT_STREQ(text.c_str(), "After");
    EXPECT_GE(readErrors->GetErrorCount(), 1);
}

// A window whose context shows one record "Shown" of Items(Id, Qty) with
// the values; the table belongs to the database when one is given.
struct RecordWindow {
    // Kept beside the record so that further rows of the same table can be built once the window
    // is open.
    XiHandle<XiDbTableImp> items;
    XiDbAccessRow shown;
};

class BoundButtonsTest : public ButtonsTest {
protected:
    XiHandle<XiCvWindowImp> OpenOverRecord(const std::vector<Prop>& controls, std::vector<int32_t> values,
                                           XiDbDatabaseImp* database = nullptr) {
        record.items = runtimetest::MemoryTable("Items", {"Id", "Qty"}, database);
        XiDbRowGroup group = runtimetest::GroupOf("Shown", *record.items);
        record.shown = XiDbAccessRow(group->AccessRowAt(0));
        SetRow(record.shown->GetRow(), values);
        record.shown->KeepSavedRow();
        // Built without being shown, because showing brings the first refresh and names such as
        // Shown.Qty must resolve by then. The record's scope is therefore pushed onto the context
        // between Build and Show.
        XiHandle<XiCvWindowImp> window = Build(controls);
        window->GetContext()->PushRowScope(group, XiDbView(), XiDbClient(), XiError(), XiResAction());
        EXPECT_TRUE(window->Show());
        return window;
    }
    // Makes a separate row of Items with Id 1 and the given Qty. An unset `qty` stands for null,
    // so the column is set to null explicitly instead of keeping whatever a new row holds.
    XiDbRow Row(const XiValue& qty) {
        XiDbRow row(new XiDbRowImp(*record.items));
        XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t{1}));
        if (qty.IsSet())
            XiValue(row->ColumnAt(1)->GetValue()).AssignValue(qty);
        else
            XiValue(row->ColumnAt(1)->GetValue())->SetNull(true);
        return row;
    }
    RecordWindow record;
};

TEST_F(BoundButtonsTest, AChangedRowReachesTheControlBoundToItsField) {
    const XiValue null;
    struct Case {
        const char* name;
        int32_t edited;        // the control's value
        XiValue before, after; // the column in the old and the new row
        bool answer;
        int32_t editedAfter;
        const char* oldRowAfter;
    } cases[] = {
        {"both null: nothing touched", 3, null, null, false, 3, "<null>"},
        {"unchanged by the user: takes the new value", 0, XiValue(int32_t{0}), XiValue(int32_t{1}), false, 1,
         "1"},
        {"already the new value", 1, XiValue(int32_t{0}), XiValue(int32_t{1}), false, 1, "1"},
        {"an edit equal to neither: the user is told", 5, XiValue(int32_t{0}), XiValue(int32_t{1}), true, 5,
         "1"},
        {"old and new equal", 5, XiValue(int32_t{1}), XiValue(int32_t{1}), false, 5, "1"},
    };
    // The column's value is weighed against the old and the new one. With 0 changing to 1, an
    // untouched 0 becomes 1, whereas an edited 5 equals neither, so it stays and the answer is
    // true. In both cases the old row ends up holding 1. When old and new are both 1 nothing has
    // changed, so even the 5 raises no question.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window =
            OpenOverRecord({Control(3116, 90, {Expr(3495, "Shown.Qty")})}, {1, 0});
        auto* box = Find<XiCvCheckBoxImp>(window, 90);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->GetBoundPosition(), 1) << "the field's column in the record's row";
        // Written after the window has opened on a Qty of 0, so a value other than 0 stands for an
        // edit made since then.
        SetRow(record.shown->GetRow(), {1, c.edited});
        XiDbRow oldRow = Row(c.before), newRow = Row(c.after);
        EXPECT_EQ(box->RowChanged(record.shown->GetRow(), oldRow, newRow), c.answer);
        EXPECT_EQ(record.shown->GetRow()->ColumnAt(1)->GetValue().AsLongInt(), c.editedAfter);
        const XiValue& oldQty = oldRow->ColumnAt(1)->GetValue();
        // A null column still holds a value that is set, which TextOf does not tell apart from
        // others, so null is given its own text here.
        EXPECT_EQ(oldQty->IsNull() ? std::string("<null>") : TextOf(oldQty), c.oldRowAfter);
        if (c.edited == 0 && c.editedAfter == 1) {
            EXPECT_TRUE(box->IsChecked()) << "shown again";
        }
        // Rows of another record are not the control's.
        XiDbRow other = Row(XiValue(int32_t{5}));
        // `other` has Id 1 just like the record, so the control must tell the rows apart by the
        // row object and not by its key.
        EXPECT_FALSE(box->RowChanged(other, Row(XiValue(int32_t{7})), Row(XiValue(int32_t{8}))));
        ASSERT_TRUE(window->Close(true));
    }
}

TEST_F(BoundButtonsTest, ControlsOverAWriteProtectedDatabaseStayDisabledUntilItIsLifted) {
    XiDbDatabase shop(new XiDbDatabaseImp(XiString("Shop")));
    shop->SetWriteProtected(true);
    // This box names no field at all. It is put into container 102, which is bound to the
    // protected column, to show that the container passes its protection on.
    const Prop unboundBox = Control(3116, 103, {Str(1065, "Unbound")});
    XiHandle<XiCvWindowImp> window =
        OpenOverRecord({Control(3124, 100, {Expr(3495, "Shown.Qty"), Int(3019, 1)}),
                        Control(3116, 101, {Expr(3495, "Shown.Qty")}),
                        Control(3114, 102, {Expr(3495, "Shown.Qty"), unboundBox}),
                        Control(3116, 104, {Expr(3495, "Plain")})},
                       {1, 1}, shop.Get());
    auto* radio = Find<XiCvRadioButtonImp>(window, 100);
    auto* box = Find<XiCvCheckBoxImp>(window, 101);
    auto* group = Find<XiCvButtonContainerImp>(window, 102);
    auto* inGroup = Find<XiCvCheckBoxImp>(window, 103);
    ASSERT_TRUE(radio && box && group && inGroup);
    // Enabling has no visible effect while the database is protected, but the request is
    // remembered: once the protection is lifted, the controls become enabled without being asked
    // again.
    radio->Enable(true);
    box->Enable(true);
    for (XiControlImp* control : std::vector<XiControlImp*>{radio, box, inGroup})
        EXPECT_FALSE(control->IsEnabled()) << control->GetId();
    EXPECT_FALSE(group->IsEditable());
    // Qty is 1 in the record and the radio button's value is 1 too, so it is checked although it
    // is disabled.
    EXPECT_TRUE(radio->IsChecked()) << "the data still show";
    shop->SetWriteProtected(false);
    // Lifting the protection changes only the database; this call makes the controls work out
    // their state again.
    window->GetCvInterface().UpdateBinding();
    for (XiControlImp* control : std::vector<XiControlImp*>{radio, box, inGroup})
        EXPECT_TRUE(control->IsEnabled()) << control->GetId() << " without another Enable";
    // A control's own setting and the protection are separate conditions, and both must allow it.
    // With the protection gone, the control's own setting still disables it.
    radio->Enable(false);
    EXPECT_FALSE(radio->IsEnabled());
}

} // namespace
