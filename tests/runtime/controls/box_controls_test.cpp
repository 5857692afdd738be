/*
 * Opens windows from small in-memory definitions and checks the controls that hold or group
 * others: layered boxes, groups and sections. A test builds its property tree, finds the controls
 * by id and drives them directly or through hook events. The focus tests steer a group's actions
 * through the static fields of GroupProbe, set before the actions run and read afterwards. Those
 * fields outlive a window, so the loops set them anew for each case.
 */
#include "runtime/controls/box_controls.h"

#include "runtime/controls/section.h"
#include "runtime/controls/slider_control.h"
#include "runtime/controls/text_controls.h"
#include "tests/runtime/controls/shown_controls_fixture.h"

namespace {

using namespace shown;

using BoxControlsTest = ShownControlsTest;

// Copies the text out, since the XiString it is read into ends with this function.
std::string TextShown(XiControlImp& control) {
    XiString text;
    control.GetText(text);
    return text.c_str();
}

TEST_F(BoxControlsTest, BoxesHoldTheirControlsAndASecondLayerStartsHidden) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(1898, 80,
                      {Composite(1885, {Control(3000, 81, {Expr(1065, "Caption")})}),
                       Composite(1884, {Control(3000, 82, {Str(1065, "Second")})})})},
             {{"Caption", XiValue("bound")}});
    auto* stack = Find<XiCvLayeredBoxesImp>(window, 80);
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetLayerCount(), 2);
    XiHandle<XiControlImp> first, second;
    stack->GetLayer(first, 0);
    stack->GetLayer(second, 1);
    ASSERT_TRUE(first.IsSet() && second.IsSet());
    EXPECT_TRUE(first->IsKindOf(XiCvBoxImp::StaticTypeId()));
    EXPECT_TRUE(first->IsShownItself());
    EXPECT_FALSE(second->IsShownItself());
    // Layer 0 comes from the 1885 composite and layer 1 from 1884, so the layers keep the
    // definition's order and the keyword alone decides the direction.
    EXPECT_TRUE(static_cast<XiBoxImp&>(*second).IsHorizontal()) << "1884";
    EXPECT_FALSE(static_cast<XiBoxImp&>(*first).IsHorizontal()) << "1885";
    // The controls in boxes hear the window's events; the boxes give no hook.
    auto* text = Find<XiCvTextImp>(window, 81);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TextShown(*text), "bound");
    Change(window, "Caption", XiValue("changed"));
    EXPECT_EQ(TextShown(*text), "changed");
    EXPECT_TRUE(MakeCvHook(*stack).IsEmpty());
    EXPECT_TRUE(MakeCvHook(*first).IsEmpty());
}

TEST_F(BoxControlsTest, AGroupMemberWithoutItsControlIsReportedAtEveryRefresh) {
    // The window defines 91 but not 999, so one of the two member entries finds no control. The
    // entry for 91 shows that a member that is found adds no report.
    XiHandle<XiCvWindowImp> window = Open(
        {Control(3000, 91, {Str(1065, "Member")}), Control(3035, 90, {Int(1569, 91), Int(1569, 999)})}, {});
    auto* group = Find<XiCvGroupImp>(window, 90);
    ASSERT_NE(group, nullptr);
    // Adds one for each error with code 101, so other read errors cannot disturb the count. The
    // error list keeps growing: 1 after opening, 2 after one more refresh.
    const auto reports = [&] {
        int32_t count = 0;
        for (int32_t i = 0; i < readErrors->GetErrorCount(); ++i)
            count += readErrors->GetErrorAt(i)->GetCode() == 101;
        return count;
    };
    EXPECT_EQ(reports(), 1) << "the refresh at opening";
    SendHookEvent(*group, [](XiCvHookImp& hook) { hook.Refresh(); });
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(StateOf(*group), "") << "a group writes no state";
}

TEST_F(BoxControlsTest, AGroupsLeaveActionsAndLeaveClauseDecideWhetherTheFocusMoves) {
    struct Case {
        const char* name;
        ExecuteStatus status;
        int result; // what the actions set; -1 leaves the true receiver
        bool canLeave;
        int runs; // leave actions, then the clause's
    } cases[] = {
        {"ending normally: the clause runs too", kXiExecuteGoOn, -1, true, 2},
        {"a return with true: the clause runs too", kXiExecuteReturn, 1, true, 2},
        {"a return with false keeps the focus", kXiExecuteReturn, 0, false, 1},
        {"an abort keeps the focus", kXiExecuteAbort, -1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window = Open(
            {Control(3035, 92, {Composite(3267), Composite(3810, {Composite(3294), Expr(3495, "Move")})})},
            {{"Move", XiValue(int32_t{0})}});
        auto* group = Find<XiCvGroupImp>(window, 92);
        ASSERT_NE(group, nullptr);
        // The counter runs on across windows, so each case starts it at zero. A 2 then means that
        // the leave actions and the clause's actions ran, a 1 that the leave actions ended the
        // matter before the clause.
        GroupProbe::runs = 0;
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        XiFocusEvent record;
        // Move starts at 0, so a 7 read from it later can only have come from the clause. It stays
        // 0 when the leave actions refuse.
        record.argument = 7;
        EXPECT_EQ(group->CanLeaveFocus(record), c.canLeave);
        EXPECT_EQ(GroupProbe::runs, c.runs);
        EXPECT_EQ(ValueOf(window->GetContext(), "Move").AsLongInt(), c.runs == 2 ? 7 : 0)
            << "the clause's variable takes the move code before its actions";
        // Put back before closing, so that a case's abort or false return cannot reach anything
        // that runs while the window closes.
        GroupProbe::status = kXiExecuteGoOn;
        GroupProbe::result = -1;
        ASSERT_TRUE(window->Close(true));
    }
    XiHandle<XiCvWindowImp> plain = Open({Control(3035, 93, {}), Control(3035, 94, {Composite(3110)})}, {});
    auto* none = Find<XiCvGroupImp>(plain, 93);
    auto* kept = Find<XiCvGroupImp>(plain, 94);
    ASSERT_TRUE(none && kept);
    // Group 93 has neither leave nor return actions, so nothing can object and both questions are
    // answered with true.
    EXPECT_TRUE(none->CanLeaveFocus(XiFocusEvent{}));
    EXPECT_TRUE(none->FocusKept());
    GroupProbe::status = kXiExecuteReturn;
    GroupProbe::result = 0;
    EXPECT_FALSE(kept->FocusKept()) << "the return actions veto";
}

TEST_F(BoxControlsTest, TheFocusWalkAsksTheGroupOfTheControlItLeaves) {
    // Only 71 is a member of group 70. Moving from 71 to 72 therefore leaves the group, while the
    // way back does not.
    XiHandle<XiCvWindowImp> window =
        Open({Control(3122, 71, {Expr(3495, "A")}), Control(3122, 72, {Expr(3495, "B")}),
              Control(3035, 70, {Int(1569, 71), Composite(3267)})},
             {{"A", XiValue(int32_t{1})}, {"B", XiValue(int32_t{2})}});
    XiHandle<XiControlImp> first, second, focus;
    window->GetCvInterface().FindById(first, 71);
    window->GetCvInterface().FindById(second, 72);
    ASSERT_TRUE(first.IsSet() && second.IsSet());
    const struct {
        const char* name;
        ExecuteStatus status;
        bool moves;
    } cases[] = {{"the leave actions let it go", kXiExecuteGoOn, true},
                 {"an abort keeps the focus in the group", kXiExecuteAbort, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends with the focus on 72, so it is brought back to 71 with a probe that
        // lets everything go. The counter is cleared only after the pump, which keeps late focus
        // messages out of the count.
        GroupProbe::status = kXiExecuteGoOn;
        first->SetFocus();
        plat::PumpUntilIdle();
        GroupProbe::runs = 0;
        GroupProbe::status = c.status;
        EXPECT_EQ(second->MoveFocus(0), c.moves);
        plat::PumpUntilIdle();
        EXPECT_EQ(GroupProbe::runs, 1);
        window->GetCvInterface().GetFocusControl(focus);
        EXPECT_EQ(focus.Get(), c.moves ? second.Get() : first.Get());
    }
    GroupProbe::status = kXiExecuteGoOn;
}

TEST_F(BoxControlsTest, ASectionPassesNoEventToFieldsSlidersOrControlsHeldElsewhere) {
    XiHandle<XiCvWindowImp> window =
        Open({Composite(3112, {Text(3024, "Top"), Int(3025, 1), Control(3000, 95, {Str(1065, "In")}),
                               Control(3021, 96, {Control(3122, 97, {Expr(3495, "N")})})})},
             {{"N", XiValue(int32_t{3})}});
    XiHandle<XiCvSectionBase> found;
    // The section's text is "Top" and the search is for "top": the lookup ignores case.
    window->GetCvInterface().FindSection(found, XiString("top"));
    ASSERT_TRUE(found.IsSet());
    auto* section = static_cast<XiCvSectionImp*>(found.Get());
    auto* text = Find<XiCvTextImp>(window, 95);
    auto* slider = Find<XiCvSliderImp>(window, 96);
    ASSERT_TRUE(text && slider);
    // The two children are the text 95 and the slider 96; the field 97 belongs to the slider and
    // is not counted.
    ASSERT_EQ(section->GetChildCount(), 2);
    // The window's state lists the section's text once: the interface holds it.
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("State"), -1));
    window->GetCvInterface().WriteState(builder);
    int32_t texts = 0;
    for (int32_t i = 0; i < builder.Root()->GetChildCount(); ++i) {
        XiResNode node;
        builder.Root()->GetChild(node, i);
        // Compares the whole node, so each match adds one. A total of 2 would mean that the
        // section had written the text as well as the interface.
        texts += NodeText(node) == R"(3000{1050=95 1065="In"})";
    }
    EXPECT_EQ(texts, 1);
    EXPECT_FALSE(section->PassesTo(*text)) << "held by the interface";
    EXPECT_EQ(StateOf(*section), "");

    // A section outside the interface's tree passes the state on to its
    // text, not to its slider or the slider's field.
    XiResource reader = Definition(
        {Control(3000, 98, {Str(1065, "Alone")}), Control(3021, 99, {Control(3122, 100, {Expr(3495, "N")})})},
        readErrors);
    auto loose = XiMake<XiCvInterfaceImp>();
    // Constructing the section already reads its children from the definition, so they can be
    // counted without any window being opened.
    auto alone = XiMake<XiCvSectionImp>(*reader, *loose);
    ASSERT_EQ(alone->GetChildCount(), 2);
    EXPECT_EQ(StateOf(*alone), R"(3000{1050=98 1065="Alone"})");
}

} // namespace
