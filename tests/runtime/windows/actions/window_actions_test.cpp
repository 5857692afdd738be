/*
 * Tests the statements that open windows by name: the plain window, the master window and the
 * detail window of a master. Make reads a statement directly from its properties, and Run binds
 * and executes it in the given context. The window definitions come from a TableProject, which
 * counts its lookups so that a test can tell a new opening from showing a window that is already
 * open. Reading errors go into readErrors, while errors from binding and running go through the
 * application's collection and are read with Messages. Copy definitions are replaced by TestCopy
 * through a maker that SetUp installs and TearDown takes out again.
 */
#include "runtime/windows/actions/window_actions.h"

#include <gtest/gtest.h>

#include "runtime/windows/master_window.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/window_ops.h"

namespace {

using namespace wintest;

// A copy definition that copies, or not, as the test says.
class TestCopy : public XiCvDefineCopy {
public:
    explicit TestCopy(bool copies) : copies_(copies) {}
    // A clone carries the same flag, so a copied statement behaves like its source. The caller
    // takes over the new object.
    XiCvDefineCopy* Clone() const override { return new TestCopy(copies_); }
    void Execute(const XiCvContext& source, const XiCvContext& target, bool& copied) override {
        ++runs;
        lastSource = source.Get();
        lastTarget = target.Get();
        // The flag is raised but not lowered, so a definition that copies nothing leaves the
        // answer of an earlier one as it was.
        if (copies_)
            copied = true;
    }
    // The record is static because the tests never hold the objects themselves: the maker hands
    // them to the statement. The context pointers are kept for comparing addresses.
    static inline int runs = 0;
    static inline XiCvContextImp* lastSource = nullptr;
    static inline XiCvContextImp* lastTarget = nullptr;

private:
    bool copies_;
};

XiCvDefineCopy* MakeTestCopy(XiResKeywordId kind, XiResourceImp& reader, const XiResVariableContext&) {
    reader.ReportUnknownProperty(); // passes over the composite's contents
    // A row copy becomes a definition that reports a copy, and any other kind one that reports
    // none. The tests choose between the two by the keyword they write.
    return new TestCopy(kind == kXiKwCopyRow);
}

// A window whose showing fails, and a Window statement that makes it.
class UnshowableWindow : public XiCvWindowImp {
public:
    using XiCvWindowImp::XiCvWindowImp;
    // Fails without reporting an error, which leaves the report to the statement.
    bool Show() override { return false; }
};

class UnshowableStatement : public XiCvActionWindowImp {
public:
    using XiCvActionWindowImp::XiCvActionWindowImp;
    // Overrides just the step that makes the window, so the lookup, the showing and the error
    // handling of the real statement still run. The window gets the statement as its action; the
    // owner and the definition are not used.
    void CreateWindow(XiHandle<XiCvWindowImp>& out, const XiHandle<XiWindowImp>&, XiResourceImp&) override {
        out = XiMake<UnshowableWindow>(XiResAction(this));
    }
};

class WindowActionsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The project reports into the application's collection, as the
        // start-up opens it.
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
        // "Win" and "Other" are plain windows and "Master" is a master window, so a test can also
        // ask for a name of the wrong kind.
        project->resources["Win"] = {kXiKwWindowStatement, {}};
        project->resources["Other"] = {kXiKwWindowStatement, {}};
        project->resources["Master"] = {kXiKwMasterWindowStatement, {}};
        // The counter is static and would otherwise carry over from the test before.
        TestCopy::runs = 0;
        // The maker is a global setting. The old one is kept so that TearDown can put it back for
        // other tests.
        previousMaker = SetCopyDefinitionMaker(&MakeTestCopy);
    }
    void TearDown() override {
        SetCopyDefinitionMaker(previousMaker);
        WindowTest::TearDown();
    }
    // Constructs the statement class directly instead of going through the registered makers, so
    // these tests need no registration. The statement is read but not yet bound.
    template <class Statement = XiCvActionWindowImp>
    XiHandle<Statement> Make(const std::vector<Prop>& properties,
                             XiResKeywordId code = kXiKwWindowStatement) {
        XiResource reader = PropertyReader(Composite(code, properties), readErrors);
        return XiMake<Statement>(*reader, XiResVariableContext(application->GetRootContext()));
    }
    // Runs the statement in the context; its Boolean result.
    static bool Run(XiCvActionWindowImp& statement, const XiCvContext& context) {
        // Binding is part of every run, so one statement can be run again or in another context.
        // The result starts as false, and a true must come from the statement.
        statement.Bind(XiResVariableContext(context));
        const XiValue result(false);
        EXPECT_EQ(statement.Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    static int WindowsNamed(const char* name) {
        int count = 0;
        XiHandle<XiWindowImp> w;
        // Goes through all windows and counts the open ones of the name. The comparison ignores
        // case, so "win" also counts "Win", and closed windows that are still listed are left out.
        for (bool more = XiWindowImp::FirstWindow(w); more; more = XiWindowImp::NextWindow(w))
            count += w->GetName().CompareString(XiString(name), true) == 0 && !w->IsClosed() ? 1 : 0;
        return count;
    }
    XiHandle<TableProject> project;
    XiCvCopyDefinitionMaker previousMaker = nullptr;
};

TEST_F(WindowActionsTest, AStatementWithoutNameOrNameExpressionIsReported) {
    // Either a name or a name expression is enough; with neither, 101 with message 3288 is
    // reported. An unknown property is reported together with the number of the statement it was
    // found in.
    struct Case {
        std::vector<Prop> properties;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {{}, {"101 3288"}},
        {{Text(kXiKwWindowName, "Win")}, {}},
        {{Expr(kXiKwWindowNameExpression, "name")}, {}},
        {{Text(kXiKwWindowName, "Win"), Int(4444, 1)},
         {"101 Property number 4444 is not valid in number @."}},
    };
    // The statement's own keyword stands for "@".
    const auto expected = [](const std::vector<std::string>& reported, XiResKeywordId statement) {
        // Puts the number of the statement in place of the "@", so one table serves both
        // statements. Texts without the sign pass through unchanged.
        std::vector<std::string> out;
        for (std::string text : reported) {
            if (const size_t at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, std::to_string(statement));
            out.push_back(text);
        }
        return out;
    };
    for (const Case& c : cases) {
        // The reader is given this group when Make creates it, so the new group has to be in place
        // before the call. It keeps the messages of one case out of the next.
        readErrors = XiMake<XiErrorGroupImp>();
        Make(c.properties);
        EXPECT_EQ(MessagesOf(*readErrors), expected(c.reported, kXiKwWindowStatement));
        readErrors = XiMake<XiErrorGroupImp>();
        Make<XiCvActionDetailImp>(c.properties, kXiKwDetailStatement);
        EXPECT_EQ(MessagesOf(*readErrors), expected(c.reported, kXiKwDetailStatement))
            << "the Detail statement reads the same";
    }
}

TEST_F(WindowActionsTest, RunTwiceTheSecondRunShowsTheSameWindow) {
    XiHandle<XiCvActionWindowImp> statement = Make({Text(kXiKwWindowName, "Win")});
    const XiCvContext& root = application->GetRootContext();
    ASSERT_TRUE(Run(*statement, root));
    EXPECT_EQ(WindowsNamed("win"), 1);
    // The first run looks the definition up once. The second finds the open window by its name, so
    // both the count of windows and the count of lookups must still be 1.
    EXPECT_EQ(project->lookups, 1);
    EXPECT_STREQ(statement->GetResolvedName().c_str(), "Win");
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("WIN"));
    ASSERT_TRUE(window.IsSet());
    EXPECT_TRUE(window->IsCreated());
    EXPECT_TRUE(window->IsKindOf(XiCvWindowImp::StaticTypeId()));

    EXPECT_TRUE(Run(*statement, root));
    EXPECT_EQ(WindowsNamed("Win"), 1) << "no second window of the name";
    EXPECT_EQ(project->lookups, 1) << "the open window is shown, not looked up again";
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(WindowActionsTest, TheNameExpressionNamesTheWindowAndTheNameIsKept) {
    XiHandle<XiCvActionWindowImp> statement = Make({Expr(kXiKwWindowNameExpression, "which")});
    const XiCvContext& root = application->GetRootContext();
    // The variable is added after the statement was read, so the expression cannot be evaluated
    // before the statement is bound or run.
    AddVariable(root, "which", XiValue("Other"));
    ASSERT_TRUE(Run(*statement, root));
    EXPECT_EQ(WindowsNamed("Other"), 1);
    // The statement was given no plain name. After the run it holds the text that the expression
    // gave.
    EXPECT_STREQ(statement->GetWindowName().c_str(), "Other");
}

TEST_F(WindowActionsTest, AWindowThatCannotBeFoundIsReportedAndNotShown) {
    XiHandle<XiCvActionWindowImp> statement = Make({Text(kXiKwWindowName, "Nope")});
    answers = {"1"};
    EXPECT_FALSE(Run(*statement, application->GetRootContext()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"103 628 Nope"}) << "shown at the flush";
    // The definition exists this time but is of the wrong kind, which gives another error than a
    // name that is not found.
    statement = Make({Text(kXiKwWindowName, "Master")});
    EXPECT_FALSE(Run(*statement, application->GetRootContext())) << "a master window is no plain window";
    // The message for "Nope" is still in the list, so the new one is looked for at its end.
    EXPECT_EQ(Messages().back(), "101 708 Master");
}

TEST_F(WindowActionsTest, CopiesIntoAPlainWindowAreReportedAndTheAcceptActionsRunWhereTheWindowWasOpened) {
    for (const bool copies : {true, false}) {
        SCOPED_TRACE(copies);
        errors->Clear();
        GroupProbe::ranIn.clear();
        // "Win" is still open from the first round and would just be shown again. Closing it makes
        // the second round open a new window.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        // With the row keyword TestCopy reports a copy, and the run ends with 106 and message
        // 3083. With the field keyword it reports none, and no message appears.
        XiHandle<XiCvActionWindowImp> statement =
            Make({Text(kXiKwWindowName, "Win"), Composite(copies ? kXiKwCopyRow : kXiKwCopyField),
                  Composite(kXiKwAcceptActions)});
        ASSERT_EQ(statement->GetCopyDefinitionCount(), 1);
        const XiCvContext& root = application->GetRootContext();
        EXPECT_TRUE(Run(*statement, root)) << "the window opens all the same";
        EXPECT_EQ(TestCopy::lastSource, root.Get());
        XiHandle<XiWindowImp> window;
        XiCvFindWindowByName(window, XiString("Win"));
        ASSERT_TRUE(window.IsSet());
        // The source of a copy is the context the statement runs in, and the target is the context
        // of the window it opened. The target can therefore exist only after the window was made.
        EXPECT_EQ(TestCopy::lastTarget, static_cast<XiCvWindowImp&>(*window).GetContext().Get());
        EXPECT_EQ(Messages(), copies ? std::vector<std::string>{"106 3083"} : std::vector<std::string>{});

        EXPECT_EQ(statement->GetCallerContext().Get(), root.Get()) << "set on both paths";
        GroupProbe::runs = 0;
        // The actions must run in the context the window was opened from, here the root, and not
        // in that of the window itself.
        EXPECT_TRUE(statement->RunAcceptActions());
        ASSERT_EQ(GroupProbe::ranIn.size(), 1u);
        EXPECT_EQ(GroupProbe::ranIn[0], root.Get());
    }
}

// Without a maker of its own the statement reads the runtime's copy
// definitions; they run once the window exists.
TEST_F(WindowActionsTest, WithoutAMakerTheRuntimesCopyDefinitionsAreRead) {
    // TearDown puts the earlier maker back, so this setting does not reach other tests.
    SetCopyDefinitionMaker(nullptr);
    XiHandle<XiCvActionWindowImp> statement =
        Make({Text(kXiKwWindowName, "Win"),
              Composite(kXiKwCopyRow, {Text(kXiKwCopySource, "Here"), Text(kXiKwCopyTarget, "There")})});
    EXPECT_EQ(statement->GetCopyDefinitionCount(), 1);
    EXPECT_TRUE(Run(*statement, application->GetRootContext())) << "the window opens all the same";
}

TEST_F(WindowActionsTest, TheAcceptActionsRefuseOnAbortOrAFalseReturn) {
    // Going on accepts whatever the result is, and an abort refuses. After a return the result
    // decides: 0 refuses, while 1 and -1 both count as true.
    struct Case {
        ExecuteStatus status;
        int result;
        bool accepted;
    };
    XiHandle<XiCvActionWindowImp> statement =
        Make({Text(kXiKwWindowName, "Win"), Composite(kXiKwAcceptActions)});
    for (const Case& c :
         {Case{kXiExecuteGoOn, 0, true}, Case{kXiExecuteAbort, -1, false}, Case{kXiExecuteReturn, 0, false},
          Case{kXiExecuteReturn, 1, true}, Case{kXiExecuteReturn, -1, true}}) {
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        // The statement is never run here, so the accept actions do not depend on an open window.
        EXPECT_EQ(statement->RunAcceptActions(), c.accepted) << c.status << " " << c.result;
    }
    EXPECT_TRUE(Make({Text(kXiKwWindowName, "Win")})->RunAcceptActions()) << "without accept actions";
}

TEST_F(WindowActionsTest, AFailedShowIsReportedUnlessTheWindowReportedItself) {
    XiHandle<UnshowableStatement> statement = Make<UnshowableStatement>({Text(kXiKwWindowName, "Win")});
    EXPECT_FALSE(Run(*statement, application->GetRootContext()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"106 3128"});

    errors->Clear();
    // The mark is set before the run and not by a window during it. Since each open starts by
    // clearing it, the failure is reported again and an old mark cannot swallow it.
    statement->MarkErrorsReported();
    EXPECT_FALSE(Run(*statement, application->GetRootContext()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"106 3128"}) << "the flag is cleared before each open";
}

TEST_F(WindowActionsTest, ADetailNeedsAMasterWindow) {
    XiHandle<XiCvActionDetailImp> detail =
        Make<XiCvActionDetailImp>({Text(kXiKwWindowName, "Win")}, kXiKwDetailStatement);
    // The complaint comes from binding alone; the statement is not executed. It waits in the
    // application's collection until the flush passes it on.
    detail->Bind(XiResVariableContext(application->GetRootContext()));
    ASSERT_TRUE(application->FlushCollectedErrors());
    EXPECT_EQ(Messages(), std::vector<std::string>{"101 3031"});

    errors->Clear();
    // The master is never shown. Its context alone is enough for the binding to accept the detail.
    auto master = XiMake<XiCvMasterWindowImp>(nullptr, XiString("M"), XiResAction());
    detail->Bind(XiResVariableContext(master->GetContext()));
    ASSERT_TRUE(application->FlushCollectedErrors());
    EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(WindowActionsTest, ADetailFoundOnlyInTheSecondProjectOpensWithoutTheFirstMiss) {
    // The main project has no "Det", so the lookup misses there and goes on to this second
    // project. Each project is asked once.
    auto second = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
    second->resources["Det"] = {kXiKwWindowStatement, {}};
    application->TestSuite().SetProject(second);
    auto master = XiMake<XiCvMasterWindowImp>(nullptr, XiString("M"), XiResAction());
    XiHandle<XiCvActionDetailImp> detail =
        Make<XiCvActionDetailImp>({Text(kXiKwWindowName, "Det")}, kXiKwDetailStatement);
    EXPECT_TRUE(Run(*detail, master->GetContext()));
    EXPECT_EQ(project->lookups, 1);
    EXPECT_EQ(second->lookups, 1);
    EXPECT_EQ(Messages(), std::vector<std::string>{}) << "the first project's miss is not shown";
    EXPECT_EQ(master->GetDetailCount(), 1);
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Det"));
    ASSERT_TRUE(window.IsSet());
    // The definition is that of a plain window. It becomes a detail window because of the
    // statement that opened it.
    EXPECT_TRUE(window->IsKindOf(XiCvDetailWindowImp::StaticTypeId()));

    // Outside a master nothing is made.
    XiHandle<XiCvActionDetailImp> outside =
        Make<XiCvActionDetailImp>({Text(kXiKwWindowName, "Win")}, kXiKwDetailStatement);
    EXPECT_FALSE(Run(*outside, application->GetRootContext()));
}

// A master whose detail actions open a detail comes to the front after
// them: it is the active window, not the detail it just opened.
TEST_F(WindowActionsTest, AnOpenedMasterComesInFrontOfTheDetailsItsActionsOpened) {
    // Starts from an empty set of makers, so the detail action of the master can be made only by
    // the class registered on the next line.
    ClearActionMakers();
    ASSERT_TRUE(XiCvActionDetailImp::Register(kXiKwDetailStatement)); // what the master makes of 3018
    XiResource definition = Definition({Composite(3018, {Text(kXiKwWindowName, "Win")})}, readErrors);
    auto master = XiMake<XiCvMasterWindowImp>(definition.Get(), XiString("Master"), XiResAction());
    ASSERT_EQ(master->GetDetailActionCount(), 1);
    // Showing runs the detail action, which opens "Win" and could leave it active. The master has
    // to activate itself after its actions for the check on the native window to hold.
    ASSERT_TRUE(master->Show());
    ASSERT_EQ(master->GetDetailCount(), 1) << "the detail action opened its window";
    XiHandle<XiWindowImp> detail;
    XiCvFindWindowByName(detail, XiString("Win"));
    ASSERT_TRUE(detail.IsSet());
    EXPECT_EQ(XinWindowGetActive(), master->GetNativeWindow());
    EXPECT_NE(XinWindowGetActive(), detail->GetNativeWindow());
    EXPECT_TRUE(master->Close(true));
    // The makers are shared by the whole process, so none of this test's registrations is left
    // behind.
    ClearActionMakers();
}

TEST_F(WindowActionsTest, AMasterWindowStatementOpensAMasterWindowOfItsOwnKind) {
    XiHandle<XiCvActionMasterWindowImp> statement =
        Make<XiCvActionMasterWindowImp>({Text(kXiKwWindowName, "Master")}, kXiKwMasterWindowStatement);
    // Running from the context of an ordinary window gives the statement a window that could serve
    // as owner. The master must still come out without one.
    auto opener = XiMake<XiCvWindowImp>();
    EXPECT_TRUE(Run(*statement, opener->GetContext()));
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Master"));
    ASSERT_TRUE(window.IsSet());
    EXPECT_TRUE(window->IsKindOf(XiCvMasterWindowImp::StaticTypeId()));
    EXPECT_TRUE(static_cast<XiCvWindowImp&>(*window).GetOwner().IsEmpty()) << "a master has no owner";
    EXPECT_FALSE(
        Run(*Make<XiCvActionMasterWindowImp>({Text(kXiKwWindowName, "Win")}, kXiKwMasterWindowStatement),
            application->GetRootContext()))
        << "a plain window definition is no master";
}

TEST_F(WindowActionsTest, TheStatementsRegisterUnderTheirCodes) {
    ASSERT_TRUE(RegisterWindowStatements());
    struct Case {
        XiResKeywordId code;
        XiTypeId type;
    };
    // The factory has to choose the class by the code alone, since the three statements get the
    // same properties.
    for (const Case& c : {Case{kXiKwWindowStatement, XiCvActionWindowImp::StaticTypeId()},
                          Case{kXiKwMasterWindowStatement, XiCvActionMasterWindowImp::StaticTypeId()},
                          Case{kXiKwDetailStatement, XiCvActionDetailImp::StaticTypeId()}}) {
        XiResource reader = PropertyReader(Composite(c.code, {Text(kXiKwWindowName, "Win")}), readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(application->GetRootContext()));
        ASSERT_TRUE(made.IsSet()) << c.code;
        EXPECT_EQ(made->ClassId(), c.type);
        EXPECT_TRUE(made->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()));
        XiResAction copy;
        // The master and detail statements derive from the plain window statement. The copy must
        // keep the exact class, or a cloned detail would turn into a plain window statement.
        made->Clone(copy);
        EXPECT_EQ(copy->ClassId(), c.type);
    }
}

} // namespace
