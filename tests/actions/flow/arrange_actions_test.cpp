/*
 * Reads flow statements from text and checks them in two ways: by running them and looking at what
 * they record or return, and by inspecting the action object as it stands after parsing. Schema
 * gives the parser the statements it accepts, with the property numbers the actions look for. Help
 * and the unshown popup are checked through Run, while First fetches an action without executing
 * it. Read errors gather in readErrors, so a test that provokes one clears it before going on.
 */
#include <string>

#include "actions/flow/arrange_actions.h"
#include "tests/actions/flow/system_actions_fixture.h"

namespace {

using dbtest::AddSimple;
using dbtest::Keywords;
using dbtest::Simple;

class ArrangeActionsTest : public flowtest::SystemActionsTest {
protected:
    // The static local is filled on the first call and the same handle is returned afterwards, so
    // the tests share one definition and must not alter it.
    XiHandle<XiResCompositePropertyImp> Schema() override {
        static XiHandle<XiResCompositePropertyImp> root = [] {
            auto group = dbtest::Group("Group", 1030);
            auto help = dbtest::Group("Help", 3647);
            AddSimple(*help,
                      {{"File", 3058, kXiKindExpression},
                       {"Keyword", 3656, kXiKindExpression},
                       {"Context", 3657, kXiKindExpression},
                       {"HelpOnHelp", 3658, kXiKindBoolean}},
                      dbtest::kSharedOrdinal);
            group->AddProperty(XiResProperty(help), 1);
            // Odd is listed so that TileWindow(Odd) parses: 3000 is neither direction, and the
            // keyword test expects an error for it.
            group->AddProperty(
                Keywords("TileWindow", 3481, {{"Horizontal", 3483}, {"Vertical", 3484}, {"Odd", 3000}}), 1);
            group->AddProperty(Keywords("ApplicationStateSet", 3954,
                                        {{"Maximized", 3653}, {"Minimized", 3654}, {"Normal", 3655}}),
                               1);
            group->AddProperty(Simple("CascadeWindow", 3478, kXiKindNone), 1);
            group->AddProperty(Simple("WaitCursor", 3889, kXiKindNone), 1);
            auto calendar = dbtest::Group("Calendar", 3486);
            AddSimple(*calendar,
                      {{"Target", 3495, kXiKindExpression},
                       {"Left", 1513, kXiKindInteger},
                       {"Top", 1514, kXiKindInteger},
                       {"AtFocus", 3209, kXiKindNone}},
                      dbtest::kSharedOrdinal);
            group->AddProperty(XiResProperty(calendar), 1);
            return group;
        }();
        return root;
    }
    // The statement's first action, unbound and not run.
    template <class Action> Action* First(const std::string& text) {
        // The returned pointer is borrowed from statement and is good only until the next First
        // call. A first statement of another type gives null, which callers must check.
        held = Group(text);
        static_cast<XiResActionGroupImp*>(held.Get())->GetStatement(statement, 0);
        return dynamic_cast<Action*>(statement.Get());
    }
    XiResAction held, statement;
};

TEST_F(ArrangeActionsTest, HelpTakesItsCommandFromThePropertiesGiven) {
    // With Topic at 42, a recorded number of 42 shows that Context was evaluated as an expression.
    Declare("Topic", kXiTypeLongInt, XiValue(int32_t{42}));
    // The expected command follows a fixed precedence, not the order in the text: HelpOnHelp(TRUE)
    // gives 4, else Keyword gives 261, else Context gives 1, else File alone gives 11. A losing
    // Context leaves number at 0.
    struct Case {
        const char* name;
        const char* properties;
        uint32_t command;
        int32_t number;
        const char* keyword;
        const char* file;
    } cases[] = {
        {"contents", "File(\"app.hlp\")", 11, 0, "", "app.hlp"},
        {"a topic", "File(\"app.hlp\") Context(Topic)", 1, 42, "", "app.hlp"},
        {"a keyword wins over a topic", "File(\"app.hlp\") Context(Topic) Keyword(\"print\")", 261, 0,
         "print", "app.hlp"},
        {"a keyword before a topic", "Keyword(\"print\") Context(Topic) File(\"app.hlp\")", 261, 0, "print",
         "app.hlp"},
        {"help on help needs no file", "HelpOnHelp(TRUE) File(Missing)", 4, 0, "", ""},
        {"help on help false changes nothing", "File(\"b.hlp\") HelpOnHelp(FALSE)", 11, 0, "", "b.hlp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("Help { ") + c.properties + " }");
        const XiCvActionHelpImp::Call& call = XiCvActionHelpImp::LastHelpCall();
        EXPECT_EQ(call.command, c.command);
        EXPECT_EQ(call.number, c.number);
        EXPECT_EQ(call.keyword, c.keyword);
        EXPECT_EQ(call.file, c.file);
    }
    readErrors->Clear(); // the unknown name Missing of the help-on-help case
    // Without a help file and help on help, nothing is called.
    Run("Help { File(\"first.hlp\") }");
    // A call made here would replace the record, so finding first.hlp still in it shows that
    // Context without a file calls nothing.
    Run("Help { Context(Topic) }");
    EXPECT_EQ(XiCvActionHelpImp::LastHelpCall().file, "first.hlp");
}

TEST_F(ArrangeActionsTest, KeywordsOfTheNodeChooseTheDirectionAndTheState) {
    // An unknown direction falls back to argument 0, the same as Vertical, so only the error count
    // tells the two apart.
    struct Case {
        const char* text;
        int32_t argument;
        bool reported;
    } cases[] = {
        {"TileWindow(Horizontal)", 1, false},
        {"TileWindow(Vertical)", 0, false},
        {"TileWindow(Odd)", 0, true},
        {"ApplicationStateSet(Maximized)", 2, false},
        {"ApplicationStateSet(Minimized)", 1, false},
        {"ApplicationStateSet(Normal)", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, the error of TileWindow(Odd) would also count against the
        // ApplicationStateSet cases after it.
        readErrors->Clear();
        auto* action = First<XiCvActionArrangeImp>(c.text);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->argument, c.argument);
        EXPECT_EQ(readErrors->GetErrorCount() > 0, c.reported);
        // Without a main frame and child windows nothing happens, and the script goes on.
        EXPECT_EQ(action->Execute(XiResVariableContext(application->GetRootContext()), XiValue()),
                  kXiExecuteGoOn);
    }
    readErrors->Clear();
    EXPECT_EQ(Run("CascadeWindow()"), kXiExecuteGoOn);
    EXPECT_EQ(Run("WaitCursor()"), kXiExecuteGoOn);
}

TEST_F(ArrangeActionsTest, TheCalendarOutsideAWindowGivesFalseWithoutShowing) {
    Declare("Day", kXiTypeDateTime, XiValue("2009-03-15"));
    // Queued so that a popup, if one were shown, would use it up.
    answers = {"2010-01-02"};
    // Starts as true, so the false checked below must have been written by the run; const does not
    // stop that write.
    const XiValue result(true);
    Run("Calendar { Target(Day) Left(10) Top(4) }", result);
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_EQ(answers.size(), 1u); // the popup was not asked
    // This statement is parsed but not executed. The negative Top shows that offsets keep their
    // sign.
    auto* calendar = First<XiCvActionCalendarImp>("Calendar { Target(Day) Left(12) Top(-3) AtFocus() }");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->left, 12);
    EXPECT_EQ(calendar->top, -3);
    EXPECT_TRUE(calendar->atFocusControl);
    EXPECT_EQ(calendar->popupX, 0); // never placed outside a window
}

} // namespace
