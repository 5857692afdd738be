/*
 * Runs flow statements parsed from text in a test application and checks the status they return,
 * the variables they write and the quit flag. Schema defines the accepted statements; Group parses
 * a text with it, makes the runtime group and binds it in the root context, where Run then
 * executes it. Declare and Value write and read root variables around a run. A dialog takes its
 * reply from answers and leaves what it was asked in buttons. Action makers and XinQuitRequested
 * are global, so they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actions/flow/flow_actions.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/script_variable.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "xin/app.h"
#include "xin/xin.h"

namespace {

using dbtest::AddSimple;

using dbtest::Simple;

// Statements of the tests: the runtime group and the flow actions, with the
// built-in statements inside them.
XiHandle<XiResCompositePropertyImp> Schema() {
    // Built on the first call and shared by the tests after that, so no test may change it.
    static XiHandle<XiResCompositePropertyImp> root = [] {
        auto group = XiMake<XiResCompositePropertyImp>(XiString("Group"), 1030);
        group->SetRepeatable(true);
        auto exit = XiMake<XiResCompositePropertyImp>(XiString("Exit"), 3126);
        exit->SetRepeatable(true);
        exit->AddProperty(Simple("Force", 3053, kXiKindBoolean), 1);
        exit->AddProperty(Simple("RunCloseAction", 3392, kXiKindBoolean), 1);
        group->AddProperty(XiResProperty(exit), 1);
        group->AddProperty(Simple("ExecuteResource", 3337, kXiKindName), 1);
        auto file = XiMake<XiResCompositePropertyImp>(XiString("GetFileName"), 3293);
        file->SetRepeatable(true);
        AddSimple(*file,
                  {{"Target", 3495, kXiKindExpression},
                   {"Filter", 3309, kXiKindExpression},
                   {"Open", 3292, kXiKindBoolean}},
                  dbtest::kSharedOrdinal);
        group->AddProperty(XiResProperty(file), 1);
        auto color = XiMake<XiResCompositePropertyImp>(XiString("DialogColor"), 3976);
        color->SetRepeatable(true);
        color->AddProperty(Simple("Start", 3974, kXiKindExpression), 1);
        color->AddProperty(Simple("Target", 3975, kXiKindExpression), 1);
        group->AddProperty(XiResProperty(color), 1);
        group->AddProperty(Simple("Continue", 1020, kXiKindExpression), 1);
        group->AddProperty(Simple("SetTaskWindowTitle", 3284, kXiKindExpression), 1);
        auto nested = XiMake<XiResCompositePropertyImp>(XiString("Group"), 1030);
        nested->SetRepeatable(true);
        // A nested group takes in the outer group's own list, which in turn holds the nested
        // group, so groups can stand inside groups to any depth.
        nested->AddInclude(XiResProperty(group), 0);
        group->AddProperty(XiResProperty(nested), 1);
        return group;
    }();
    return root;
}

class FlowActionsTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Clears makers that earlier tests may have left, so the registrations below start from an
        // empty table.
        ClearActionMakers();
        ASSERT_TRUE(RegisterScriptStatements());
        ASSERT_TRUE(RegisterFlowActions());
        XinQuitRequested = 0;
    }
    void TearDown() override {
        ClearActionMakers();
        // The group creator is held apart from the makers and needs its own reset, or later tests
        // would go on making groups with it.
        SetGroupActionCreator(nullptr);
        XinQuitRequested = 0;
        RuntimeTest::TearDown();
    }
    // The group of the text, bound in the root context.
    XiResAction Group(const char* text) {
        // Read errors fail the test here with their messages, so callers need no check of their
        // own. The group comes back already bound and can go straight to Run.
        auto reader = dbtest::ReaderOf(text, Schema(), XiMake<XiResVariableContextImp>(), errors);
        XiResAction group;
        MakeGroupAction(group, *reader, XiResVariableContext(application->GetRootContext()));
        EXPECT_TRUE(group.IsSet());
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            ADD_FAILURE() << errors->GetErrorAt(i)->GetMessage().c_str();
        if (group.IsSet())
            group->Bind(XiResVariableContext(application->GetRootContext()));
        return group;
    }
    ExecuteStatus Run(const XiResAction& action) {
        return action->Execute(XiResVariableContext(application->GetRootContext()), XiValue());
    }
    void Declare(const char* name, int32_t type, const XiValue& value) {
        auto variable = XiMake<XiResVariableImp>(XiString(name), XiMake<XiValueTypeImp>(type));
        // The temporary value is built on the variable's own handle, so the assignment lands in
        // the variable and not in a copy.
        XiValue(variable->GetValueHandle()).AssignValue(value);
        ASSERT_TRUE(Root().AddVariable(variable, false));
    }
    XiValue Value(const char* name) {
        XiHandle<XiVariableImp> variable;
        Root().LookupVariable(variable, XiString(name));
        // An unknown name gives an empty value instead of a failure.
        return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
    }
    XiHandle<XiErrorGroupImp> errors = XiMake<XiErrorGroupImp>(0);
};

TEST_F(FlowActionsTest, TheGroupIsTheRuntimesWithAContextOfItsOwnAndPassesStatusesOn) {
    XiResAction outer =
        Group("Group { Exit { Force(TRUE) RunCloseAction(FALSE) } } SetTaskWindowTitle(\"x\")");
    // The casts show that both the outer group and the one nested in it are made as the runtime's
    // group type.
    ASSERT_NE(dynamic_cast<XiCvActionGroupImp*>(outer.Get()), nullptr);
    XiResAction inner;
    static_cast<XiCvActionGroupImp*>(outer.Get())->GetStatement(inner, 0);
    ASSERT_NE(dynamic_cast<XiCvActionGroupImp*>(inner.Get()), nullptr);
    // The inner group's context hangs under the outer one's, itself under the root.
    EXPECT_EQ(static_cast<XiCvActionGroupImp*>(inner.Get())->GetContext()->GetParentPointer(),
              static_cast<XiCvActionGroupImp*>(outer.Get())->GetContext());
    EXPECT_EQ(static_cast<XiCvActionGroupImp*>(outer.Get())->GetContext()->GetParentPointer(), &Root());
    // The inner abort ends both groups.
    EXPECT_EQ(Run(outer), kXiExecuteAbort);
}

TEST_F(FlowActionsTest, ExitAbortsWhenTheApplicationMayCloseAndGoesOnWhenNot) {
    // The status reads the other way round from what one might expect: abort means that the exit
    // succeeded and the script must stop, go-on means that the program stays.
    XiResAction exit = Group("Exit { Force(TRUE) RunCloseAction(FALSE) }");
    EXPECT_EQ(Run(exit), kXiExecuteAbort);
    EXPECT_NE(XinQuitRequested, 0);
    // Cleared so that the check after the refused exit does not see the flag of this run.
    XinQuitRequested = 0;

    // A close action that refuses keeps the program.
    class Refuse : public XiResActionImp {
        XI_TYPE_KIND(Refuse, XiResActionImp)

    public:
        ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
            return kXiExecuteAbort;
        }
        void Clone(XiResAction& out) const override { out = XiMake<Refuse>(); }
    };
    // Stays in force for the rest of the test, so the last exit passes only because
    // RunCloseAction(FALSE) skips it.
    application->Definition().SetCloseAction(XiMake<Refuse>());
    // With no properties the close action is run. Its abort refuses the exit, and Exit turns that
    // into go-on for the script.
    XiResAction refused = Group("Exit { }");
    EXPECT_EQ(Run(refused), kXiExecuteGoOn);
    EXPECT_EQ(XinQuitRequested, 0);
    // Without the close action it may.
    XiResAction bypass = Group("Exit { RunCloseAction(FALSE) }");
    EXPECT_EQ(Run(bypass), kXiExecuteAbort);
}

TEST_F(FlowActionsTest, ExecuteResourceWithoutTheResourceGoesOn) {
    XiResAction run = Group("ExecuteResource(Missing)");
    EXPECT_EQ(Run(run), kXiExecuteGoOn); // no project: nothing to run, nothing stops
}

TEST_F(FlowActionsTest, GetFileNameOffersTheFilterAndStoresTheChoice) {
    // A filter with offered filled in must reach the dialog unchanged. For the others, type only
    // has to occur somewhere in the dialog's filter: "*.txt" and ".csv" are looked for as txt and
    // csv, "*.html" with its star and dot.
    struct Case {
        const char* filter;
        const char* offered; // the dialog's filter as the platform builds it
        std::string type;
    } cases[] = {
        {"\"*.txt\"", "", "txt"},
        {"\"Text|*.txt|All|*.*\"", "Text|*.txt|All|*.*", ""},
        {"\".csv\"", "", "csv"},
        {"\"*.html\"", "", "*.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Path still exists from the case before, holding the chosen file, and has to go before it
        // is declared again.
        Root().RemoveVariable(XiString("Path"));
        Declare("Path", kXiTypeVarString, XiValue("/data/report.txt"));
        answers = {"/chosen/new.txt"};
        const std::string text = std::string("GetFileName { Target(Path) Filter(") + c.filter + ") }";
        XiResAction action = Group(text.c_str());
        EXPECT_EQ(Run(action), kXiExecuteGoOn);
        // The dialog's request lies in buttons in a fixed order: filter, directory, file name,
        // mode. The old value /data/report.txt is split into /data and report.txt for the second
        // and third.
        ASSERT_FALSE(buttons.empty());
        if (*c.offered)
            EXPECT_EQ(buttons[0], c.offered);
        else
            EXPECT_NE(buttons[0].find(c.type), std::string::npos) << buttons[0];
        std::string directory = buttons[1];
        // Makes the comparison independent of which slash the directory is written with.
        std::replace(directory.begin(), directory.end(), '\\', '/');
        EXPECT_EQ(directory, "/data");
        EXPECT_EQ(buttons[2], "report.txt");
        EXPECT_EQ(buttons[3], "save"); // without property 3292
        EXPECT_STREQ(Value("Path").AsString().c_str(), "/chosen/new.txt");
    }
    // Cancelled: the target keeps its value.
    answers = {""};
    // Path holds /chosen/new.txt from the last case of the loop, which is the value that must
    // survive. The statement also shows that Filter may be left out.
    XiResAction open = Group("GetFileName { Target(Path) Open(TRUE) }");
    EXPECT_EQ(Run(open), kXiExecuteGoOn);
    EXPECT_EQ(buttons[3], "open");
    EXPECT_STREQ(Value("Path").AsString().c_str(), "/chosen/new.txt");
}

TEST_F(FlowActionsTest, DialogColorStoresBlackAsItsOwnValue) {
    // The 7 differs from the expected result, so finding 16777216 afterwards proves that Target
    // was written.
    Declare("Colour", kXiTypeLongInt, XiValue(int32_t{7}));
    answers = {"000000"};
    XiResAction action = Group("DialogColor { Start(16777216) Target(Colour) }");
    EXPECT_EQ(Run(action), kXiExecuteGoOn);
    // The answer 000000 is stored as 0x1000000, which is 16777216, and not as 0, so a chosen black
    // can be told from a plain zero.
    EXPECT_EQ(Value("Colour").AsLongInt(), 0x1000000);
}

} // namespace
