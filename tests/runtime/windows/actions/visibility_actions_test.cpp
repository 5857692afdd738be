/*
 * Checks the statements that hide, show and close windows by name, and how a master window passes
 * hiding, minimising and closing on to its detail windows. Statement makes and binds an action in
 * a context and Run executes it there, so the context decides which window counts as the calling
 * one. Plain windows come from Shown. MasterWith opens a master and runs a Detail statement in its
 * context for each name, with the definitions taken from the TableProject that SetUp installs.
 * Refusals to close are played by GroupProbe::status, which the can-close group of a window
 * returns.
 */
#include "runtime/windows/actions/visibility_actions.h"

#include <gtest/gtest.h>

#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/master_window.h"
#include "tests/core/message_match.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace wintest;

class VisibilityActionsTest : public WindowTest {
protected:
    static void SetUpTestSuite() {
        // The window statements are needed as well, because a master makes its detail actions
        // through the registered makers. The static keeps this to one registration per process.
        static const bool registered = RegisterWindowVisibilityStatements() && RegisterWindowStatements();
        ASSERT_TRUE(registered);
    }
    void SetUp() override {
        WindowTest::SetUp();
        project = XiMake<TableProject>(XiError(application->ErrorHandlers().GetCollectHandler()));
        application->Projects().SetMainProject(project);
        // Empty definitions are enough, as the tests look at names and window state. A test that
        // needs another detail window adds its definition before opening it.
        project->resources["Det"] = {kXiKwWindowStatement, {}};
        project->resources["Other"] = {kXiKwWindowStatement, {}};
    }
    // The statement of the property, made and bound in the context.
    XiResAction Statement(const Prop& property, const XiCvContext& context) {
        XiResource reader = PropertyReader(property, readErrors);
        XiResAction made;
        MakeAction(made, *reader, XiResVariableContext(context));
        EXPECT_TRUE(made.IsSet());
        if (made.IsSet())
            made->Bind(XiResVariableContext(context));
        return made;
    }
    // Runs it; its Boolean result.
    static bool Run(const XiResAction& statement, const XiCvContext& context) {
        const XiValue result(false);
        EXPECT_EQ(statement->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        return result.AsBoolean();
    }
    // Names need not be unique, and one test builds two windows called "Keep". The returned handle
    // lets a test ask about a window even after it was closed.
    XiHandle<XiCvWindowImp> Shown(const char* name) {
        XiHandle<XiCvWindowImp> window = Build({}, name);
        EXPECT_TRUE(window->Show());
        return window;
    }
    // A master window with the detail windows opened from it by the Detail statement.
    XiHandle<XiCvMasterWindowImp> MasterWith(std::vector<const char*> details) {
        // Without a definition the master has no detail actions of its own, so its details are
        // exactly those opened in the loop.
        auto master = XiMake<XiCvMasterWindowImp>(nullptr, XiString("M"), XiResAction());
        EXPECT_TRUE(master->Show());
        for (const char* name : details) {
            XiResource reader =
                PropertyReader(Composite(kXiKwDetailStatement, {Text(kXiKwWindowName, name)}), readErrors);
            // Running the statement in the master's context is what makes the new window a detail
            // of this master. In the context of a plain window it would have no master to attach
            // to.
            auto detail = XiMake<XiCvActionDetailImp>(*reader, XiResVariableContext(master->GetContext()));
            detail->Bind(XiResVariableContext(master->GetContext()));
            const XiValue result(false);
            detail->Execute(XiResVariableContext(master->GetContext()), result);
            EXPECT_TRUE(result.AsBoolean()) << name;
        }
        return master;
    }
    static XiHandle<XiWindowImp> Named(const char* name) { return XiWindowImp::FindByName(XiString(name)); }
    XiHandle<TableProject> project;
};

TEST_F(VisibilityActionsTest, HideAndShowWindowTurnTheSameWindowOffAndOn) {
    XiHandle<XiCvWindowImp> window = Shown("Tools");
    const XiCvContext& context = application->GetRootContext();
    // The statements spell the name in other cases than the window does, "TOOLS" and "tools" for
    // "Tools", so the match has to ignore case.
    Run(Statement(Text(kXiKwHideWindowStatement, "TOOLS"), context), context);
    EXPECT_FALSE(window->IsVisible());
    Run(Statement(Text(kXiKwShowWindowStatement, "tools"), context), context);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsClosed());
    EXPECT_EQ(Named("Tools").Get(), window.Get()) << "not opened again";
    Run(Statement(Text(kXiKwHideWindowStatement, "Missing"), context), context); // passed over
}

TEST_F(VisibilityActionsTest, WindowsVisibleSetActsOnTheNamedWindowsOrOnTheCallingOne) {
    XiHandle<XiCvWindowImp> a = Shown("A"), b = Shown("B"), c = Shown("C");
    // The flag lives in the context of window C, so the statements have to be run there. False
    // means hide.
    AddVariable(c->GetContext(), "On", XiValue(false));
    // The unknown name stands between A and B to show that it does not stop the list: B is hidden
    // too. C runs the statement but is not named, and so stays visible.
    Run(Statement(Composite(kXiKwWindowsVisibleSetStatement,
                            {Text(kXiKwVisibleSetWindow, "A"), Text(kXiKwVisibleSetWindow, "Nowhere"),
                             Text(kXiKwVisibleSetWindow, "B"), Expr(kXiKwVisibleSetFlag, "On")}),
                  c->GetContext()),
        c->GetContext());
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    EXPECT_TRUE(c->IsVisible());
    Run(Statement(Composite(kXiKwWindowsVisibleSetStatement, {Expr(kXiKwVisibleSetFlag, "On")}),
                  c->GetContext()),
        c->GetContext());
    EXPECT_FALSE(c->IsVisible()) << "naming none, the calling window";
}

TEST_F(VisibilityActionsTest, AllWindowsCloseExceptKeepsEveryWindowOfTheNames) {
    // In the first case both names mean the same windows once case is ignored. Both windows called
    // "Keep" stay, and "Drop" and "Other" close.
    struct Case {
        const char* name;
        std::vector<Prop> except;
        std::vector<std::string> open; // afterwards
    } cases[] = {
        {"one name twice, a name of two windows",
         {Str(kXiKwExceptWindow, "Keep"), Str(kXiKwExceptWindow, "KEEP")},
         {"Keep", "Keep"}},
        {"no names", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XiHandle<XiCvWindowImp>> windows{Shown("Keep"), Shown("Drop"), Shown("Keep"),
                                                     Shown("Other")};
        const XiCvContext& context = application->GetRootContext();
        EXPECT_TRUE(
            Run(Statement(Composite(kXiKwAllWindowsCloseExceptStatement, c.except), context), context));
        // Collected in the order in which the windows were built, which is the order the table
        // uses.
        std::vector<std::string> open;
        for (const auto& window : windows)
            if (!window->IsClosed())
                open.push_back(window->GetName().c_str());
        EXPECT_EQ(open, c.open);
    }
    // A window that refuses makes the answer false.
    XiHandle<XiCvWindowImp> stubborn = Build({Composite(kXiKwCanCloseGroup)}, "Stubborn");
    ASSERT_TRUE(stubborn->Show());
    // The can-close group returns this status when the window is asked, and an abort counts as a
    // refusal.
    GroupProbe::status = kXiExecuteAbort;
    const XiCvContext& context = application->GetRootContext();
    EXPECT_FALSE(Run(Statement(Composite(kXiKwAllWindowsCloseExceptStatement, {}), context), context));
    // The status is static and outlives the test body. Left at abort, it would make later closes
    // of windows with such a group refuse as well.
    GroupProbe::status = kXiExecuteGoOn;
}

TEST_F(VisibilityActionsTest, CloseDetailClosesTheMastersDetailOfTheName) {
    XiHandle<XiCvMasterWindowImp> master = MasterWith({"Det", "Other"});
    ASSERT_EQ(master->GetDetailCount(), 2);
    // The handle is taken before the statement runs, so the closed window can still be asked for
    // its state without another lookup by name.
    XiHandle<XiWindowImp> det = Named("Det");
    Run(Statement(Text(kXiKwCloseDetailStatement, "det"), master->GetContext()), master->GetContext());
    EXPECT_TRUE(det->IsClosed());
    EXPECT_FALSE(Named("Other")->IsClosed());
    // In a plain window nothing happens.
    XiHandle<XiCvWindowImp> plain = Shown("Plain");
    // "Other" is an open detail of the master, but the statement now runs in the context of a
    // plain window, which has no details to search.
    Run(Statement(Text(kXiKwCloseDetailStatement, "Other"), plain->GetContext()), plain->GetContext());
    EXPECT_FALSE(Named("Other")->IsClosed());
}

TEST_F(VisibilityActionsTest, TheDetailsHideAndShowWithTheirMasterAndItsMinimising) {
    XiHandle<XiCvMasterWindowImp> master = MasterWith({"Det", "Other"});
    XiHandle<XiWindowImp> det = Named("Det"), other = Named("Other");
    const XiCvContext& context = application->GetRootContext();
    // Only the master is named. Its two details follow it when it is hidden, and again when it is
    // shown.
    Run(Statement(Text(kXiKwHideWindowStatement, "M"), context), context);
    EXPECT_FALSE(det->IsVisible() || other->IsVisible() || master->IsVisible());
    Run(Statement(Text(kXiKwShowWindowStatement, "M"), context), context);
    EXPECT_TRUE(det->IsVisible() && other->IsVisible());

    other->Show(false); // hidden before the minimising
    // The size event is handed to the master directly, so no native minimising is needed. The
    // master compares the flag with its last state: true hides the details, the following false
    // shows them, and a second false changes nothing.
    XiSizeEvent size;
    size.minimized = true;
    master->OnSize(size);
    EXPECT_FALSE(det->IsVisible() || other->IsVisible());
    size.minimized = false;
    master->OnSize(size);
    EXPECT_TRUE(det->IsVisible() && other->IsVisible()) << "restoring shows them all";
    master->OnSize(size);
    EXPECT_TRUE(det->IsVisible()) << "no change of state, nothing to do";
}

TEST_F(VisibilityActionsTest, ClosingAMasterClosesItsDetailsUnlessOneRefuses) {
    // The definition must be in the project before MasterWith runs, because the detail statement
    // looks it up when it opens the window.
    project->resources["Stubborn"] = {kXiKwWindowStatement, {Composite(kXiKwCanCloseGroup)}};
    XiHandle<XiCvMasterWindowImp> master = MasterWith({"Det", "Stubborn"});
    XiHandle<XiWindowImp> det = Named("Det"), stubborn = Named("Stubborn");
    GroupProbe::status = kXiExecuteAbort; // the stubborn detail refuses
    answers = {"0"};                      // the master's own question would agree
    // A close without force depends on every detail. "Det" has no objection, yet it stays open
    // too, because the refusal of one keeps the whole group together.
    EXPECT_FALSE(master->Close(false));
    EXPECT_FALSE(master->IsClosed() || det->IsClosed() || stubborn->IsClosed()) << "both stay open";
    EXPECT_EQ(master->GetDetailCount(), 2);

    // A detail closed on its own leaves the list; closing the master closes the rest.
    ASSERT_TRUE(det->Close(true));
    EXPECT_EQ(master->GetDetailCount(), 1);
    // The status is still abort here, so the stubborn detail would refuse if its answer counted.
    // Force closes it all the same.
    ASSERT_TRUE(master->Close(true));
    EXPECT_TRUE(stubborn->IsClosed()) << "with force the details close too";
    GroupProbe::status = kXiExecuteGoOn;
}

TEST_F(VisibilityActionsTest, AMasterOpensItsDetailActionsAndASingleDetailReplacesTheVisibleOne) {
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single);
        std::vector<Prop> properties{Composite(3018, {Text(kXiKwWindowName, "Det")}),
                                     Composite(3018, {Text(kXiKwWindowName, "Other")})};
        // The flag makes the master a single-detail one. It is left out in the first round, where
        // both details stay open.
        if (single)
            properties.push_back(Flag(3162));
        XiResource definition = Definition(properties, readErrors);
        auto master = XiMake<XiCvMasterWindowImp>(definition.Get(), XiString("M"), XiResAction());
        EXPECT_EQ(readErrors->GetErrorCount(), 0) << "both properties are the master's";
        EXPECT_EQ(master->GetDetailActionCount(), 2);
        answers = {"0"}; // the first detail agrees to close
        // Showing the master runs its detail actions in order, "Det" and then "Other". With the
        // single flag, opening "Other" closes "Det", so one detail is left instead of two.
        ASSERT_TRUE(master->Show());
        EXPECT_EQ(master->GetDetailCount(), single ? 1 : 2);
        XiHandle<XiCvWindowImp> other;
        master->FindDetail(other, XiString("OTHER"));
        EXPECT_TRUE(other.IsSet()) << "the last one opened stays";
        // Closes the windows of this round, so the next one starts without an open "Det" or
        // "Other".
        ASSERT_TRUE(master->Close(true));
    }
}

TEST_F(VisibilityActionsTest, AcceptSelIsForOwnedAndDetailWindowsOnly) {
    XiHandle<XiCvWindowImp> plain = Shown("Plain");
    // Cleared so that the count below covers just what making and binding the statement reports.
    errors->Clear();
    XiResAction accept = Statement(Composite(kXiKwAcceptSelStatement), plain->GetContext());
    ASSERT_EQ(errors->GetErrorCount(), 1);
    EXPECT_EQ(errors->GetErrorAt(0)->GetCode(), 101);
    EXPECT_TRUE(HoldsMessage(errors->GetErrorAt(0)->GetMessage().c_str(), 3058));
    EXPECT_TRUE(Run(accept, plain->GetContext())) << "the statement still runs";

    XiHandle<XiCvMasterWindowImp> master = MasterWith({"Det"});
    // The lookup by name gives the general window class. The cast is needed to reach the script
    // context of the window.
    auto* detail = dynamic_cast<XiCvWindowImp*>(Named("Det").Get());
    ASSERT_NE(detail, nullptr);
    errors->Clear();
    XiResAction inDetail = Statement(Composite(kXiKwAcceptSelStatement), detail->GetContext());
    EXPECT_EQ(errors->GetErrorCount(), 0);
    EXPECT_TRUE(Run(inDetail, detail->GetContext()));
    // The same bound action is executed in the root context. It takes its window from the context
    // of the execution and not from the one it was bound in.
    EXPECT_FALSE(Run(inDetail, application->GetRootContext())) << "no window, no acceptance";
}

} // namespace
