// The statements on the running window, on every window and on the way
// action errors are shown (handle family), and on window sizes, order and
// icons (size family).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/app/error_receivers.h"
#include "runtime/windows/actions/window_handle_actions.h"
#include "runtime/windows/actions/window_size_actions.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "tests/runtime/windows/actions/statement_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

using namespace wintest;

// A receiver that keeps every message it is given.
using Shown = stmttest::Kept;

// A window that refuses to close while it is told to.
class RefusingWindow : public XiCvWindowImp {
public:
    RefusingWindow()
        : XiCvWindowImp(nullptr, XiHandle<XiWindowImp>(), XiString("Refusing"), XiResAction(),
                        XiResAction()) {}
    // Counts the question before deciding, so refused attempts count too. Once refuse is false the
    // base class decides.
    bool CanClose(bool force) override {
        ++asked;
        return !refuse && XiCvWindowImp::CanClose(force);
    }
    bool refuse = true;
    int asked = 0;
};

// Works on the process-wide statement makers and error receivers: set-up saves both receivers and
// puts a recorder in place of the note receiver, and tear-down puts them back, so that one test's
// choice does not reach the next.
class WindowStateActionsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Makers left by earlier code are removed first, so the registrations below start from an
        // empty set.
        ClearActionMakers();
        ASSERT_TRUE(RegisterWindowHandleStatements() && RegisterWindowSizeStatements());
        GetActionErrors(savedErrors);
        GetActionNoteErrors(savedNote);
        note = XiMake<Shown>();
        SetActionNoteErrors(note);
    }
    void TearDown() override {
        // The receivers are restored while the base fixture's application still exists; the base
        // tear-down comes last for that reason.
        SetActionErrors(savedErrors);
        SetActionNoteErrors(savedNote);
        ClearActionMakers();
        WindowTest::TearDown();
    }
    // The statement that the creator of the code makes from the property.
    XiResAction Make(const Prop& property) {
        // Errors found while reading go to readErrors, so a test that wants them by themselves
        // must put in a new group before it calls Make.
        XiResource reader = PropertyReader(property, readErrors);
        XiResAction action;
        MakeAction(action, *reader, XiResVariableContext(application->GetRootContext()));
        EXPECT_TRUE(action.IsSet());
        return action;
    }
    // Runs it in the context into a result of the type; the result.
    static XiValue Run(const XiResAction& action, const XiCvContext& context, const XiValue& result) {
        // The statement is bound to the same context it then runs in. The result passed in fixes
        // the type and the starting value, and Execute fills it in place; callers start from a
        // value that differs from the expected one, so an untouched result shows up as a failure.
        action->Bind(XiResVariableContext(context));
        EXPECT_EQ(action->Execute(XiResVariableContext(context), result), kXiExecuteGoOn);
        return result;
    }
    XiHandle<XiCvWindowImp> Open(const char* name) {
        XiHandle<XiCvWindowImp> window = Build({}, name);
        EXPECT_TRUE(window->Show());
        return window;
    }

    // Takes what the statements show to the user; an empty list means nothing was shown.
    XiHandle<Shown> note;
    XiError savedErrors, savedNote;
};

TEST_F(WindowStateActionsTest, ErrorDisplayShowsTheHeldErrorEachTimeAndNothingWithoutOne) {
    const XiResAction display = Make(Flag(kXiKwErrorDisplay));
    // With the flag false, a reported error is held by the receiver until the display statement
    // asks for it.
    const XiResAction keep = Make(Flag(kXiKwErrorsDisplayAlways, false));
    const XiCvContext& root = application->GetRootContext();
    Run(keep, root, XiValue());
    Run(display, root, XiValue());
    EXPECT_TRUE(note->messages.empty()) << "nothing held";

    XiError errors;
    GetActionErrors(errors);
    ASSERT_TRUE(errors.IsSet());
    errors->Report(106, XiString("bad value"));
    EXPECT_TRUE(note->messages.empty()) << "kept, not shown";
    // Run twice on purpose: showing does not use up the held error, so the same text arrives two
    // times.
    Run(display, root, XiValue());
    Run(display, root, XiValue());
    EXPECT_EQ(note->messages, (std::vector<std::string>{"106 bad value", "106 bad value"}));

    // Showing at once replaces the receiver; the held error goes with the old one.
    Run(Make(Flag(kXiKwErrorsDisplayAlways, true)), root, XiValue());
    // Fetched again because the handle from above still refers to the receiver that was replaced.
    // Code 0 on the new one shows that error 106 was not carried over.
    GetActionErrors(errors);
    EXPECT_TRUE(errors->IsKindOf(XiCvErrorNoteImp::StaticTypeId()));
    EXPECT_EQ(errors->GetCode(), 0);
}

TEST_F(WindowStateActionsTest, CloseAllStopsAtTheFirstWindowThatRefuses) {
    // The opening order First, Refusing, Third is also the order in which the windows are asked,
    // which is what lets the test tell a stop from a skip.
    XiHandle<XiCvWindowImp> first = Open("First");
    auto second = XiMake<RefusingWindow>();
    ASSERT_TRUE(second->Show());
    XiHandle<XiCvWindowImp> third = Open("Third");
    answers = {"0", "0", "0"};
    // Starts at true, so the false below must have been written by the statement.
    const XiValue result =
        Run(Make(Flag(kXiKwCloseAllWindows)), application->GetRootContext(), XiValue(true));
    EXPECT_FALSE(result.AsBoolean());
    EXPECT_TRUE(first->IsClosed());
    EXPECT_FALSE(second->IsClosed());
    // Exactly one question: the refusal ends the run, and the window is not asked a second time.
    EXPECT_EQ(second->asked, 1);
    EXPECT_FALSE(third->IsClosed()) << "never asked";

    // The second run meets a closed First and two open windows. Its result starts at false, so
    // true proves that the statement answered.
    second->refuse = false;
    EXPECT_TRUE(
        Run(Make(Flag(kXiKwCloseAllWindows)), application->GetRootContext(), XiValue(false)).AsBoolean());
    EXPECT_TRUE(second->IsClosed());
    EXPECT_TRUE(third->IsClosed());
}

TEST_F(WindowStateActionsTest, NativeWindowGetAnswersTheRunningWindowsIdElseTheMainFrames) {
    const XiResAction get = Make(Flag(kXiKwNativeWindowGet));
    // The root context has no running window, so the main frame's id is the answer.
    const XiValue outside = Run(get, application->GetRootContext(), XiValue(int32_t{0}));
    EXPECT_EQ(outside.AsLong(), XinWindowGetNativeHandle(XinWindowMainFrameGet()));
    XiHandle<XiCvWindowImp> window = Open("Shown");
    const XiValue inside = Run(get, window->GetContext(), XiValue(int32_t{0}));
    EXPECT_GT(inside.AsLong(), 0);
    EXPECT_EQ(inside.AsLong(), XinWindowGetNativeHandle(window->GetNativeWindow()));
    // Without a window the id is -1, which stays apart from the positive id of a real one checked
    // above.
    EXPECT_EQ(XinWindowGetNativeHandle(nullptr), -1);
}

TEST_F(WindowStateActionsTest, PixelSizeGivesTheClientAreaOfAnOpenWindowElseZero) {
    const XiResAction height = Make(Flag(kXiKwWindowPixelHeight));
    const XiResAction width = Make(Flag(kXiKwWindowPixelWidth));
    // The start value -1 is neither 0 nor a possible size, so both the zero and the real sizes
    // must come from the statement.
    EXPECT_EQ(Run(width, application->GetRootContext(), XiValue(int32_t{-1})).AsLong(), 0) << "no window";
    XiHandle<XiCvWindowImp> window = Open("Sized");
    // Right and bottom can stand for width and height because the client rectangle starts at 0, 0.
    const XiRect client = window->GetPixelRect();
    ASSERT_GT(client.right, 0);
    ASSERT_GT(client.bottom, 0);
    EXPECT_EQ(Run(width, window->GetContext(), XiValue(int32_t{-1})).AsLong(), client.right);
    EXPECT_EQ(Run(height, window->GetContext(), XiValue(int32_t{-1})).AsLong(), client.bottom);
    // The context is taken while the window is open, so that the statement can run in it after the
    // close and find a closed window there.
    const XiCvContext context = window->GetContext();
    answers = {"0"};
    ASSERT_TRUE(window->Close(false));
    EXPECT_EQ(Run(width, context, XiValue(int32_t{-1})).AsLong(), 0) << "a closed window";
}

TEST_F(WindowStateActionsTest, FrontByNameIgnoresCaseShowsAHiddenWindowAndAnswersWhetherFound) {
    XiHandle<XiCvWindowImp> window = Open("Ledger");
    // Hidden but not closed: the window can still be found by name, and bringing it to the front
    // has to make it visible again.
    window->Show(false);
    ASSERT_FALSE(window->IsVisible());
    EXPECT_TRUE(
        Run(Make(Text(kXiKwWindowFrontByName, "LEDGER")), application->GetRootContext(), XiValue(false))
            .AsBoolean());
    EXPECT_TRUE(window->IsVisible());
    // Starts at true, so an unknown name has to write false. The empty message list below shows
    // that this is an answer and not an error.
    EXPECT_FALSE(
        Run(Make(Text(kXiKwWindowFrontByName, "Journal")), application->GetRootContext(), XiValue(true))
            .AsBoolean());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(WindowStateActionsTest, IconStatementsReadTheirPlacesAndOneWithoutPlaceIsReported) {
    // The reported texts come from reading the property, before the statement runs; window and
    // frame tell which places the statement took from it.
    struct Case {
        const char* what;
        Prop property;
        std::vector<std::string> reported;
        bool window, frame;
    };
    // Reading goes on after an error. The case with property 4999 reports it and still sets the
    // window's icon, while the first case has a file but no place, so 3273 is reported and both
    // flags stay false.
    const Case cases[] = {
        {"neither place",
         Composite(kXiKwWindowIconSet, {Str(kXiKwIconFile, "a.ico")}),
         {"101 3273"},
         false,
         false},
        {"the frame only",
         Composite(kXiKwWindowIconSet, {Str(kXiKwIconFile, "a.ico"), Flag(kXiKwIconInFrame)}),
         {},
         false,
         true},
        {"both",
         Composite(kXiKwWindowIconSet, {Flag(kXiKwIconOfWindow), Flag(kXiKwIconInFrame)}),
         {},
         true,
         true},
        {"an unknown property",
         Composite(kXiKwWindowIconSet, {Flag(kXiKwIconOfWindow), Int(4999, 1)}),
         {"101 Property number 4999 is not valid in number 3962."},
         true,
         false},
        {"the title-bar form sets both", Str(kXiKwWindowTitleBarIconSet, "a.ico"), {}, true, true},
    };
    XiHandle<XiCvWindowImp> window = Open("Iconic");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new group for each case; otherwise the errors of earlier cases would be compared too.
        readErrors = XiMake<XiErrorGroupImp>();
        const XiResAction action = Make(c.property);
        EXPECT_EQ(MessagesOf(*readErrors), c.reported);
        // Must hold before the cast below, which does not check the type itself.
        ASSERT_TRUE(action->IsKindOf(XiCvActionWindowIconSetImp::StaticTypeId()));
        const auto& icon = static_cast<const XiCvActionWindowIconSetImp&>(*action);
        EXPECT_EQ(icon.SetsWindowIcon(), c.window);
        EXPECT_EQ(icon.SetsFrameIcon(), c.frame);
        Run(action, window->GetContext(), XiValue());          // a missing file gives the application's icon
        Run(action, application->GetRootContext(), XiValue()); // outside a window: nothing
    }
    EXPECT_TRUE(Messages().empty());
}

} // namespace
