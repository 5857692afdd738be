/*
 * Reads small scripts into actions and checks what the sound, browser, debugger and error
 * statements do when run. Schema() ties each statement name to its numeric code, Statement() reads
 * a text with it and hands over the first action, and Call() executes that action. The tests check
 * the reading stage through readErrors and the running stage through notes, the results and the
 * recorded beeps and openings.
 */
#include "actions/util/event_actions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/window/shell.h"
#include "runtime/app/error_receivers.h"
#include "tests/actions/util/util_test_support.h"

namespace {

XiHandle<XiResCompositePropertyImp> Schema() {
    // The lambda runs on the first call and its group is then shared by all tests of this file, so
    // a property added by one test would be seen by those after it.
    static XiHandle<XiResCompositePropertyImp> schema = [] {
        auto group = utiltest::GroupSchema({
            {"Beep", 3451, {{"Unknown", 9999}}},
            {"SoundStop", 3601, {{"Unknown", 9999}}},
            {"BrowserNavigate", 3868, {}},
            {"UserEventPost", 3853, {{"Event", 3579}, {"Text", 3854}}},
            {"Debugger", 3834, {{"Unknown", 9999}}},
            {"DebuggerResourceOpen", 3867, {}},
            {"DebugStackChange", 3837, {}},
            {"EndOfBlock", 1837, {{"Unknown", 9999}}},
            {"ErrorsDisplayAlwaysGet", 3846, {{"Unknown", 9999}}},
            {"ErrorTextGet", 3892, {{"Unknown", 9999}}},
        });
        // These two take one value of a fixed kind instead of a braced group: DebuggerContinue(2)
        // hands over an integer, DebugVariablesExpand(Person) a bare name.
        group->AddProperty(dbtest::Simple("DebuggerContinue", 3835, kXiKindInteger), 1);
        group->AddProperty(dbtest::Simple("DebugVariablesExpand", 3838, kXiKindName), 1);
        auto sound = dbtest::Group("SoundPlay", 3600);
        sound->AddProperty(dbtest::Simple("File", 3058, kXiKindString), 1);
        sound->AddProperty(dbtest::Simple("Loop", 3078, kXiKindBoolean), 1);
        group->AddProperty(XiResProperty(sound), 1);
        return group;
    }();
    return schema;
}

class EventActionsTest : public utiltest::UtilActionsTest {
protected:
    // A text with several statements loses all but the first here; the debugger test calls Group()
    // itself for that reason.
    XiResAction Statement(const std::string& text) { return First(Group(text, Schema())); }
};

TEST_F(EventActionsTest, BeepAndDocumentOpening) {
    // Comparing with the count before the call keeps beeps of earlier tests out of the result.
    const int beeps = plat::test::BeepCount();
    (void)Call(Statement("Beep { }"));
    EXPECT_EQ(plat::test::BeepCount(), beeps + 1);

    // The whole text reaches the desktop's opener as one target, blanks and
    // shell characters included: nothing is run through a command line.
    std::ofstream("a b;$(x).txt") << "x";
    // The variable shows that the argument is evaluated as an expression; the second call passes a
    // literal.
    Declare("doc", kXiTypeVarString, XiValue("a b;$(x).txt"));
    (void)Call(Statement("BrowserNavigate(doc)"));
    EXPECT_NE(plat::test::LastShellOpen().find("a b;$(x).txt"), std::string::npos)
        << plat::test::LastShellOpen();
    (void)Call(Statement("BrowserNavigate(\"https://example.org/?q=1&r=2\")"));
    EXPECT_EQ(plat::test::LastShellOpen(), "https://example.org/?q=1&r=2");
}

TEST_F(EventActionsTest, SoundFilesAreLookedUpWhenReadAndPlayNothingHere) {
    std::ofstream("ding.wav") << "RIFF";
    // The file name is a plain text: an expression text is not evaluated.
    XiResAction found = Statement("SoundPlay { File(\"ding.wav\") Loop(TRUE) }");
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
    // A missing file is reported while reading, yet the action is still built: the loop below
    // needs it set and runs it too.
    XiResAction missing = Statement("SoundPlay { File(\"gone.wav\") }");
    ASSERT_EQ(readErrors->GetErrorCount(), 1);
    EXPECT_NE(Messages(*readErrors)[0].find("#602"), std::string::npos) << Messages(*readErrors)[0];
    for (const XiResAction& action : {found, missing, Statement("SoundStop { }")}) {
        ASSERT_TRUE(action.IsSet());
        EXPECT_EQ(action->GetResultTypeCode(), kXiTypeUnknown);
        (void)Call(action);
    }
    EXPECT_EQ(notes->GetErrorCount(), 0);
}

TEST_F(EventActionsTest, DebuggerStatementsLoadBindAndDoNothing) {
    // DebugStackChange(level + 1) computes from this variable and must not write to it, so it
    // still holds 3 after the run.
    Declare("level", kXiTypeLongInt, XiValue(int32_t{3}));
    XiHandle<XiDbTableImp> table = runtimetest::MemoryTable("People", {"Id"});
    // The pushed row scope makes Person a row that DebugVariablesExpand can bind to. Without it
    // the name would be reported like NoSuchRow below.
    Root().PushRowScope(runtimetest::GroupOf("Person", *table), XiDbView(), XiDbClient(), XiError(),
                        XiResAction());
    XiResAction group = Group("Debugger { } DebuggerContinue(2) DebuggerResourceOpen(\"main\") "
                              "DebugStackChange(level + 1) DebugVariablesExpand(Person) EndOfBlock { }",
                              Schema());
    EXPECT_EQ(Messages(*readErrors), std::vector<std::string>());
    (void)Call(group);
    EXPECT_EQ(Value("level").AsInt(), 3);
    EXPECT_EQ(notes->GetErrorCount(), 0);
    // A row that does not exist is still reported when bound.
    Group("DebugVariablesExpand(NoSuchRow)", Schema());
    const std::vector<std::string> messages = Messages(*readErrors);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("#2029"), std::string::npos) << messages[0];
}

TEST_F(EventActionsTest, ErrorStatementsReadTheActionsErrorReceiver) {
    // The action error receiver outlives the test, so the old one is put back at the end. An
    // ASSERT added in between could return early and leave later tests with this test's receiver.
    XiError saved;
    GetActionErrors(saved);
    // Both actions are built before a receiver is set and called again after each change, which
    // shows that they look the receiver up when they run.
    XiResAction text = Statement("ErrorTextGet { }");
    XiResAction shown = Statement("ErrorsDisplayAlwaysGet { }");
    EXPECT_EQ(text->GetResultTypeCode(), kXiTypeVarString);
    EXPECT_EQ(shown->GetResultTypeCode(), kXiTypeBoolean);

    auto log = XiMake<XiErrorImp>();
    SetActionErrors(XiError(log));
    (void)log->Report(101, XiString("the file is missing"));
    EXPECT_STREQ(Call(text).AsString().c_str(), "the file is missing");
    EXPECT_FALSE(Call(shown).AsBoolean()) << "errors go to a log, not to notes";
    log->Clear();
    EXPECT_STREQ(Call(text).AsString().c_str(), "");

    SetActionErrors(XiError(XiMake<XiCvErrorNoteImp>()));
    EXPECT_TRUE(Call(shown).AsBoolean());
    // Without a result receiver nothing is asked.
    EXPECT_EQ(shown->Execute(RootScope(), XiValue()), kXiExecuteGoOn);
    SetActionErrors(saved);
}

} // namespace
