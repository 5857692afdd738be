/*
 * Runs drop-down list statements against the fixture's People table and checks the list window
 * that each run opens. Definition faults and key binding are read straight off the built
 * statement, while the other tests execute it under a caller window and then search the open
 * windows for the result. Messages go to the fixture's shared error group, and open windows are
 * found by walking a global list. A test therefore has to reset the errors or close its window
 * before the next case looks.
 */
#include "runtime/windows/actions/drop_down_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/core/table.h"
#include "runtime/lists/list.h"
#include "tests/core/message_match.h"
#include "tests/runtime/windows/people_fixture.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/text.h"

namespace {

using namespace wintest;

class DropDownListTest : public PeopleWindowTest {
protected:
    // The function-local static keeps registration to one call per process, even when gtest
    // repeats the suite and this runs again.
    static void SetUpTestSuite() {
        static const bool registered = RegisterDropDownStatement();
        ASSERT_TRUE(registered);
    }
    // The downcast is unchecked, so it holds only while the statement id passed here creates a
    // XiCvActionDropDownListImp. The returned handle is built while `made` still holds the action.
    XiHandle<XiCvActionDropDownListImp> Statement(std::vector<Prop> properties, const XiCvContext& context) {
        XiResAction made = MakeStatement(kXiKwDropDownListStatement, std::move(properties), context);
        return XiHandle<XiCvActionDropDownListImp>(static_cast<XiCvActionDropDownListImp*>(made.Get()));
    }
    // The window of frame kind 2 that a run opened; null when none.
    static XiCvWindowImp* DropDownWindow() {
        // The walk's handle is gone on return, so callers get a plain pointer that does not keep
        // the window alive. With several drop-downs open, the first one in the walk wins.
        XiHandle<XiWindowImp> window;
        for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
            auto* cv = dynamic_cast<XiCvWindowImp*>(window.Get());
            if (cv && cv->GetCvInterface().GetFrameKind() == kXiDropDownFrameKind)
                return cv;
        }
        return nullptr;
    }
    // Looks at direct children only and returns the first list, or null when there is none.
    static XiCvListImp* ListOf(XiCvWindowImp& window) {
        XiCvInterfaceImp& interface = window.GetCvInterface();
        for (int32_t i = 0; i < interface.GetChildCount(); ++i) {
            // A fresh handle on each turn means a child that could not be fetched stays unset
            // instead of repeating the previous one.
            XiHandle<XiControlImp> child;
            interface.GetChild(child, i);
            if (child.IsSet() && child->IsKindOf(XiCvListImp::StaticTypeId()))
                return static_cast<XiCvListImp*>(child.Get());
        }
        return nullptr;
    }
    // Reads whatever group `readErrors` points to at the time of the call, so it reflects just the
    // statements built since that group was installed.
    bool ReadMentions(const char* id) const {
        for (const std::string& m : MessagesOf(*readErrors))
            if (MentionsMessage(m, id))
                return true;
        return false;
    }
};

// A fault does not have to cost the statement its view: where People resolves, the view is
// expected beside the error. It is missing only when no table is named or the name is unknown.
TEST_F(DropDownListTest, DefinitionFaults) {
    const XiCvContext& root = application->GetRootContext();
    struct Case {
        const char* name;
        std::vector<Prop> properties;
        const char* message;
        bool hasView;
    } cases[] = {
        {"second data source",
         {Text(kXiKwDropDownTable, "People"), Text(kXiKwDropDownTable, "People")},
         "3050",
         true},
        {"no data source", {Flag(kXiKwDropDownNoHeading)}, "3053", false},
        {"unknown table", {Text(kXiKwDropDownTable, "Nobody")}, "is not a valid value of property", false},
        {"two keys for one key column",
         {Text(kXiKwDropDownTable, "People"),
          Composite(kXiKwDropDownKeys, {Expr(kXiKwDropDownKey, "a"), Expr(kXiKwDropDownKey, "b")})},
         "3254",
         true},
        {"two search columns",
         {Text(kXiKwDropDownTable, "People"),
          Composite(kXiKwDropDownSearchColumn,
                    {Int(kXiKwDropDownSearchById, 1), Int(kXiKwDropDownSearchByIndex, 2)})},
         "672",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the statement is built. Otherwise a message left by an earlier case
        // could satisfy this one.
        readErrors = XiMake<XiErrorGroupImp>();
        auto statement = Statement(c.properties, root);
        EXPECT_TRUE(ReadMentions(c.message)) << ::testing::PrintToString(MessagesOf(*readErrors));
        EXPECT_EQ(statement->GetView().IsSet(), c.hasView);
    }
}

TEST_F(DropDownListTest, OpensAListWindowOverTheActiveControlAndChoosingRunsTheSelectAction) {
    XiHandle<XiCvWindowImp> caller = Build({}, "Caller");
    ASSERT_TRUE(caller->Show());
    XiCvInterfaceImp& interface = caller->GetCvInterface();
    const XiCvContext& context = interface.GetContext();
    // The variable has to exist before the statement is built, because the key expression "pick"
    // is bound against this context. An unresolved name would leave a key count of 0 instead of 1.
    AddVariable(context, "pick", XiValue(int32_t{2}));
    auto statement = Statement({Text(kXiKwDropDownTable, "People"), Composite(kXiKwDropDownSelectAction, {}),
                                Composite(kXiKwDropDownKeys, {Expr(kXiKwDropDownKey, "pick")})},
                               context);
    ASSERT_EQ(statement->GetKeyCount(), 1);

    // Without an active control (a menu command) the window opens at the caller's origin.
    ASSERT_EQ(statement->Execute(XiResVariableContext(context), XiValue()), kXiExecuteGoOn);
    XiCvWindowImp* window = DropDownWindow();
    ASSERT_NE(window, nullptr);
    XiCvInterfaceImp& dropped = window->GetCvInterface();
    EXPECT_EQ(dropped.GetWindowType(), kXiDropDownWindowType);
    EXPECT_TRUE(dropped.IsAnchored());
    XiCvListImp* list = ListOf(*window);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->Choice().HasDropDownMark());
    EXPECT_TRUE(list->Choice().HasSelectAction());
    EXPECT_EQ(list->Choice().GetInitialKeyCount(), 1);
    EXPECT_TRUE(list->Selection().IsCreated());

    // The counter is static and carries over from earlier runs, so the test compares the
    // difference and not the absolute number.
    const int before = GroupProbe::runs;
    // Holds the window object past its closing, so that IsClosed can still be asked after the
    // pump.
    XiHandle<XiCvWindowImp> keep(window);
    EXPECT_TRUE(list->Choose(1));
    // Checked before any message is pumped: the select action must have run by the time Choose
    // returns. The closing is checked only after the queue has drained.
    EXPECT_EQ(GroupProbe::runs, before + 1);
    plat::PumpUntilIdle();
    EXPECT_TRUE(keep->IsClosed()) << "the drop-down closes after a choice";
}

TEST_F(DropDownListTest, ListSettingsFollowTheBoxAndTheColumns) {
    XiHandle<XiCvWindowImp> caller = Build({}, "Caller");
    ASSERT_TRUE(caller->Show());
    XiCvInterfaceImp& interface = caller->GetCvInterface();
    const XiCvContext& context = interface.GetContext();
    // The field serves all three cases, so each one sets its box state again before executing the
    // statement.
    auto field = XiMake<XiTextImp>(41, XiRect{10, 20, 30, 120}, XiString("field"));
    interface.SetActiveControl(field);
    struct Case {
        const char* name;
        bool inBox;
        bool multiLineColumn;
    } cases[] = {
        {"plain control", false, false},
        {"control in a box", true, false},
        {"a multi-line column", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field->SetInLayoutBox(c.inBox);
        // The 7 given here is the number FindColumnObject is asked for below, which ties the
        // column shown to this definition.
        std::vector<Prop> column = {Int(1050, 7)};
        if (c.multiLineColumn)
            column.push_back(Flag(1666));
        auto statement =
            Statement({Text(kXiKwDropDownTable, "People"), Composite(kXiKwDropDownColumn, column)}, context);
        ASSERT_EQ(statement->GetColumnCount(), 1);
        ASSERT_EQ(statement->Execute(XiResVariableContext(context), XiValue()), kXiExecuteGoOn);
        XiCvWindowImp* window = DropDownWindow();
        ASSERT_NE(window, nullptr);
        XiCvListImp* list = ListOf(*window);
        XiCvInterfaceImp& dropped = window->GetCvInterface();
        // Gathers over all children, so the unboxed cases fail if even one child is a box. In the
        // boxed case the list must still be a direct child, since ListOf does not descend.
        bool boxed = false;
        for (int32_t i = 0; i < dropped.GetChildCount(); ++i) {
            XiHandle<XiControlImp> child;
            dropped.GetChild(child, i);
            boxed = boxed || (child.IsSet() && child->IsKindOf(XiBoxImp::StaticTypeId()));
        }
        EXPECT_EQ(boxed, c.inBox) << "a box lays the list out";
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->IsCreated()) << "shown at once";
        EXPECT_TRUE(list->IsInLayoutBox() == c.inBox);
        EXPECT_EQ(list->Columns().GetColumnObjectCount(), 1);
        XiHandle<XiCvColumnImp> shown;
        list->FindColumnObject(shown, 7);
        ASSERT_TRUE(shown.IsSet());
        // Closing and pumping before the next case matters: DropDownWindow returns the first
        // match, and a leftover window would be examined in place of the new one.
        XiHandle<XiCvWindowImp>(window)->Close(true);
        plat::PumpUntilIdle();
    }
}

// Both statements list one key expression. The name found in the root context counts as 1 and the
// unknown one gives 0, yet the statement is still built.
TEST_F(DropDownListTest, AKeyThatDoesNotBindDropsEveryKey) {
    const XiCvContext& root = application->GetRootContext();
    AddVariable(root, "known", XiValue(int32_t{1}));
    auto statement = Statement(
        {Text(kXiKwDropDownTable, "People"), Composite(kXiKwDropDownKeys, {Expr(kXiKwDropDownKey, "known")})},
        root);
    EXPECT_EQ(statement->GetKeyCount(), 1);
    auto broken = Statement({Text(kXiKwDropDownTable, "People"),
                             Composite(kXiKwDropDownKeys, {Expr(kXiKwDropDownKey, "unknownName")})},
                            root);
    EXPECT_EQ(broken->GetKeyCount(), 0) << "the list opens without an initial selection";
}

} // namespace
