// The statements on window rectangles, on the focus and pending changes
// of every open window, on moving the focus, and the machine identifier.

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

#include "actions/util/window_focus_actions.h"
#include "runtime/windows/interface.h"
#include "tests/actions/util/window_statement_fixture.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/system_services.h"

namespace {

using namespace windowstatements;

// The rectangle variables start at -1, a value that shows whether a statement wrote to them.
class WindowFocusActionsTest : public WindowStatementTest {
protected:
    // A window of three buttons, 50 -> 51 -> 52 -> 50, and the rectangle
    // variables T, L, B, R (all -1).
    XiHandle<XiCvWindowImp> OpenButtons(std::vector<Prop> more = {}) {
        std::vector<Prop> controls{Control(3115, 50, {Str(1065, "One")}),
                                   Control(3115, 51, {Str(1065, "Two")}),
                                   Control(3115, 52, {Str(1065, "Three")})};
        // The additional properties follow the buttons in the same definition, so a caller can
        // pass a setting of the window, such as Flag(1658), as well as a control.
        controls.insert(controls.end(), more.begin(), more.end());
        return Open(controls, {{"T", XiValue(int32_t{-1})},
                               {"L", XiValue(int32_t{-1})},
                               {"B", XiValue(int32_t{-1})},
                               {"R", XiValue(int32_t{-1})}});
    }
    // The sides in the order top, left, bottom, right, so the height is [2] - [0] and the width is
    // [3] - [1].
    static std::vector<int32_t> Rectangle(const XiCvContext& context) {
        std::vector<int32_t> out;
        for (const char* name : {"T", "L", "B", "R"})
            out.push_back(ValueOf(context, name).AsInt());
        return out;
    }
};

TEST_F(WindowFocusActionsTest, TheRectangleIsReadIntoTheGivenVariablesAndSetOnlyWhenComplete) {
    XiHandle<XiCvWindowImp> window = OpenButtons();
    const XiCvContext& context = window->GetContext();
    // Made and bound once, then run again after each change; every run has to read the window's
    // current place.
    const auto get =
        Make(Composite(3733, {Expr(1513, "T"), Expr(1514, "L"), Expr(1515, "B"), Expr(1516, "R")}), context);
    const auto set = [&](std::vector<Prop> sides) {
        Run(Make(Composite(3734, std::move(sides)), context), context);
    };

    set({Int(1513, 40), Int(1514, 60), Int(1515, 240), Int(1516, 360)});
    ASSERT_EQ(Run(get, context), kXiExecuteGoOn);
    // Only the differences are compared with what was set: 240 - 40 = 200 and 360 - 60 = 300. The
    // absolute sides serve as the reference for the steps below.
    const std::vector<int32_t> placed = Rectangle(context);
    EXPECT_EQ(placed[2] - placed[0], 200) << "the client area is as high as set";
    EXPECT_EQ(placed[3] - placed[1], 300) << "and as wide";

    // Three sides change nothing.
    set({Int(1513, 10), Int(1514, 10), Int(1515, 500)});
    // The variables are read afresh first; without this run they would hold the old sides even if
    // the window had moved.
    ASSERT_EQ(Run(get, context), kXiExecuteGoOn);
    EXPECT_EQ(Rectangle(context), placed);

    // Only top and right: the other variables are left alone.
    for (const char* name : {"T", "L", "B", "R"})
        XiValue(ValueOf(context, name)).AssignValue(XiValue(int32_t{-1}));
    // With the variables back at -1, the two sides that were not asked for must still show -1,
    // while T and R get the values of the earlier reading.
    ASSERT_EQ(Run(Make(Composite(3733, {Expr(1513, "T"), Expr(1516, "R")}), context), context),
              kXiExecuteGoOn);
    EXPECT_EQ(Rectangle(context), (std::vector<int32_t>{placed[0], -1, -1, placed[3]}));
    // Leaving out sides is not an error of the definition either: no reader reported anything.
    EXPECT_EQ(TakeReadMessages(), std::vector<std::string>{});
}

TEST_F(WindowFocusActionsTest, OutsideAWindowTheRectangleIsTheMainFrames) {
    XinWindow* frame = XinWindowMainFrameGet();
    ASSERT_NE(frame, nullptr);
    const XiCvContext root = application->GetRootContext();
    for (const char* name : {"T", "L", "B", "R"})
        AddVariable(root, name, XiValue(int32_t{-1}));
    const XiResAction get =
        Make(Composite(3733, {Expr(1513, "T"), Expr(1514, "L"), Expr(1515, "B"), Expr(1516, "R")}));
    std::vector<std::vector<int32_t>> read;
    // Sized twice, to 300 by 500 and then to 320 by 520. Agreement with the frame's client area
    // alone would also hold if setting did nothing; the growth of 20 between the rounds shows that
    // it took effect.
    for (int32_t grow : {0, 20}) {
        Run(Make(Composite(3734, {Int(1513, 0), Int(1514, 0), Int(1515, 300 + grow), Int(1516, 500 + grow)})),
            root);
        Run(get, root);
        read.push_back(Rectangle(root));
        XinRect client{};
        ASSERT_NE(XinWindowClientRectGet(frame, &client), nullptr);
        EXPECT_EQ(read.back()[2] - read.back()[0], client.bottom - client.top) << "the frame's client area";
        EXPECT_EQ(read.back()[3] - read.back()[1], client.right - client.left);
    }
    EXPECT_EQ((read[1][2] - read[1][0]) - (read[0][2] - read[0][0]), 20) << "the frame was sized";
    EXPECT_EQ((read[1][3] - read[1][1]) - (read[0][3] - read[0][1]), 20);
}

TEST_F(WindowFocusActionsTest, FocusNextTypesTheWindowsNavigationKey) {
    struct Case {
        const char* name;
        bool enterMoves; // the window's 1658
        int32_t from;    // the focus before
        bool answer;
        int32_t focus; // after
    } const cases[] = {
        {"Tab moves on", false, 50, true, 51},
        {"Tab from the last goes round to the first", false, 52, true, 50},
        // Enter on a button presses it instead of moving the focus: the key
        // sent was Enter, not Tab.
        {"Enter where Enter moves the focus", true, 50, false, 50},
    };
    // Each case opens its own window, since 1658 belongs to the definition, and closes it before
    // the next one starts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> window =
            OpenButtons(c.enterMoves ? std::vector<Prop>{Flag(1658)} : std::vector<Prop>{});
        XiObj* itf = window->GetCvInterface().GetCObject();
        // The focus is placed directly through the interface, so the starting point does not
        // depend on the statement under test.
        ASSERT_TRUE(xi_focus_set(xi_get_obj(itf, c.from), 0));
        // Answer hands in a receiver that is false, so a true answer has to come from the
        // statement.
        EXPECT_EQ(Answer(Make(Composite(3890), window->GetContext()), window->GetContext()), c.answer);
        EXPECT_EQ(FocusId(window), c.focus);
        ASSERT_TRUE(window->Close(true));
    }
    // No focusable control, and no window at all.
    XiHandle<XiCvWindowImp> empty = Open({Control(3000, 60, {Str(1065, "Only text")})}, {});
    EXPECT_FALSE(Answer(Make(Composite(3890), empty->GetContext()), empty->GetContext()));
    EXPECT_FALSE(Answer(Make(Composite(3890)), application->GetRootContext()));
}

TEST_F(WindowFocusActionsTest, ThePendingChangesGroupsRunOnlyInWindowsWithUnsavedChanges) {
    const XiResAction check = Make(Composite(3769));
    Run(check, application->GetRootContext());
    EXPECT_EQ(GroupProbe::runs, 0) << "no window open";

    auto items = runtimetest::MemoryTable("Items", {"Id", "Qty"});
    XiHandle<XiCvWindowImp> clean = Open({Composite(kXiKwPendingChangesGroup)}, {}, "Clean");
    XiHandle<XiCvWindowImp> changed = Open({Composite(kXiKwPendingChangesGroup)}, {}, "Changed");
    XiHandle<XiCvWindowImp> without = Open({}, {}, "Without");
    std::vector<XiDbRowGroup> groups;
    // Every window gets a row group of its own over the same table, in the order of the list, so
    // groups[1] belongs to changed and groups[2] to without.
    for (const auto& window : {clean, changed, without}) {
        groups.push_back(runtimetest::GroupOf("Items", *items));
        window->GetContext()->PushRowScope(groups.back(), XiDbView(), XiDbClient(), XiError(), XiResAction());
    }
    Run(check, application->GetRootContext());
    EXPECT_EQ(GroupProbe::runs, 0) << "nothing unsaved";

    // Changes a value in two of the three windows. Of these only changed has a group to run, and
    // clean has a group but no change, so exactly one run is expected.
    for (const XiDbRowGroup& group : {groups[1], groups[2]})
        XiValue(group->GetFirstRow()->ColumnAt(1)->GetValue()).AssignValue(XiValue(int32_t{7}));
    Run(check, application->GetRootContext());
    // This has to be an ASSERT: the next line reads the last element of ranIn, which must not be
    // empty.
    ASSERT_EQ(GroupProbe::runs, 1) << "the window without a group is passed over";
    EXPECT_EQ(GroupProbe::ranIn.back(), changed->GetContext().Get());
    for (const auto& window : {clean, changed, without})
        ASSERT_TRUE(window->Close(true)); // before the table goes
}

TEST_F(WindowFocusActionsTest, EveryWindowTakesOverItsFocusFieldsPendingText) {
    XiHandle<XiCvWindowImp> first =
        Open({Control(3122, 10, {Expr(3495, "N")})}, {{"N", XiValue("old")}}, "First");
    XiHandle<XiCvWindowImp> second =
        Open({Control(3122, 10, {Expr(3495, "N")})}, {{"N", XiValue("old")}}, "Second");
    // The keys a and b go to the focused field of each window and are left pending there.
    for (const auto& window : {first, second}) {
        auto* field = Find<XiCvFieldImp>(window, 10);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(xi_focus_set(field->GetCObject(), 0));
        for (const char c : std::string("ab"))
            Type(window, static_cast<uint16_t>(c));
    }
    EXPECT_STRNE(TextOf(ValueOf(first->GetContext(), "N")).c_str(), "ab") << "typed text is not stored yet";
    // One run in the root context has to reach both windows, though neither is named.
    Run(Make(Composite(3768)), application->GetRootContext());
    // Looks for the typed text inside the value instead of comparing the whole, so it does not
    // matter whether typing replaced the old text or was added to it.
    for (const auto& window : {first, second})
        EXPECT_NE(TextOf(ValueOf(window->GetContext(), "N")).find("ab"), std::string::npos);
}

TEST_F(WindowFocusActionsTest, TheMachineIdIsStableDerivedAndEmptyWithoutASystemId) {
    // The process id in the name keeps test processes that run at the same time from sharing the
    // file.
    const std::filesystem::path file =
        std::filesystem::path(testing::TempDir()) / ("machine-id-" + std::to_string(::getpid()));
    const char* systemId = "0123456789abcdef0123456789abcdef";
    std::ofstream(file) << systemId << "\n";
    xin_test::MachineIdFileSet(file.c_str());
    const XiResAction id = Make(Composite(3815));
    const auto answer = [&] {
        XiValue result("");
        EXPECT_EQ(Run(id, application->GetRootContext(), result), kXiExecuteGoOn);
        return std::string(result.AsString().c_str());
    };
    const std::string first = answer();
    // 38 characters are 32 digits, 4 dashes and 2 braces. With the brace at 0, groups of 8, 4, 4,
    // 4 and 12 digits put the dashes at 9, 14, 19 and 24. The length is asserted because the lines
    // below index into the text.
    ASSERT_EQ(first.size(), 38u);
    EXPECT_EQ(first.front(), '{');
    EXPECT_EQ(first.back(), '}');
    for (size_t dash : {9u, 14u, 19u, 24u})
        EXPECT_EQ(first[dash], '-') << dash;
    EXPECT_EQ(answer(), first) << "the same on every call";
    EXPECT_NE(first, std::string(XinMachineIdGet())) << "not the system's id itself";
    // Braces and dashes are dropped and letters lowered, so the system's id would be found even if
    // it had only been reformatted.
    std::string digits;
    for (const char c : first)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(digits.find(systemId), std::string::npos);
    // Another machine, another id; no system id, no id.
    EXPECT_NE(std::string(XiApplicationMachineId("{00000000-0000-0000-0000-000000000001}").c_str()), first);
    // Points at a file that does not exist; the statement still goes on and delivers an empty
    // text.
    xin_test::MachineIdFileSet((file.string() + "-missing").c_str());
    EXPECT_EQ(answer(), "");
    // The path outlives this test, so it is set to the system's file before the temporary one is
    // removed.
    xin_test::MachineIdFileSet("/etc/machine-id");
    std::filesystem::remove(file);
}

} // namespace
