/*
 * Makes progress-window and status-bar statements from property definitions, runs them and checks
 * what they did to the windows, to the main frame and to the notes. Arguments are mostly
 * expressions naming script variables in the application's root context, so a test changes a
 * variable with Set and then runs a statement that reads it. The open statement answers with an
 * id, and OpenProgressBarList turns that id back into the window whose controls are read. That
 * list is static and outlives a single test, so windows have to be closed before the next test
 * counts them.
 */
#include "runtime/windows/actions/progress_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/message_queue.h"
#include "runtime/app/service_hooks.h"
#include "tests/runtime/windows/actions/statement_test_support.h"
#include "xin/main_frame.h"
#include "xin/window_ops.h"

namespace {

using namespace stmttest;

// The one registration function passed to the base covers the status-bar statements too, which the
// last test relies on.
class ProgressActionsTest : public StatementTest {
protected:
    ProgressActionsTest() : StatementTest(&RegisterProgressStatements) {}
    void SetUp() override {
        StatementTest::SetUp();
        const XiCvContext& root = application->GetRootContext();
        // The context belongs to the application, so the variables can be added only after the
        // base SetUp. They are members of the fixture, so a test starts with the values listed
        // below whatever an earlier test assigned.
        for (auto& [name, value] : variables)
            AddVariable(root, name, value);
    }
    void TearDown() override {
        // Closes what a test left open while the application still exists; otherwise a later test
        // would find old entries in the static list and its count and capacity checks would fail.
        CloseAllProgressBars();
        StatementTest::TearDown();
    }
    // Opens a progress window by the statement; its id.
    int32_t Open(std::vector<Prop> arguments = {}) {
        // Run hands its result argument to Execute and returns the same value, so the statement
        // writes the new id over this 0. A 0 that comes back therefore means that no window was
        // opened.
        const XiValue id =
            Run(Make(Composite(kXiKwProgressBarOpenStatement, std::move(arguments))), XiValue(0));
        // Lets the queued window messages run out, so that the tests read a window that has
        // settled.
        plat::PumpUntilIdle();
        return id.AsLongInt();
    }
    // The control must exist, as the result of Control is used unchecked. The tests below show 103
    // as the first line, 105 as the second, 104 as the position and 102 as the percentage.
    static std::string TextOf(XiCvProgressBarImp* progress, int32_t control) {
        XiString text;
        progress->GetWindow().Control(control)->GetText(text);
        return text.c_str();
    }
    static std::string TitleOf(XiCvProgressBarImp* progress) {
        // A null title becomes the empty text, because a std::string must not be built from a null
        // pointer.
        const char* title = XinWindowTitleGet(progress->GetWindow().GetNativeWindow());
        return title ? title : "";
    }
    // Assigns through a temporary copy, which works because copies of an XiValue refer to the same
    // stored value: the entry in variables and the script's variable both see the change.
    void Set(const char* name, const XiValue& value) { XiValue(Var(name)).AssignValue(value); }
    XiValue& Var(const char* name) {
        for (auto& [n, value] : variables)
            if (std::string(n) == name)
                return value;
        // ADD_FAILURE does not leave the function, so some reference must still be returned. With
        // a misspelt name, Set therefore overwrites the first variable, Id, besides failing the
        // test.
        ADD_FAILURE() << name;
        return variables.front().second;
    }
    // The script's variables: the id, the texts, numbers and the cancel flag.
    std::vector<std::pair<const char*, XiValue>> variables = {
        {"Id", XiValue(0)},        {"Title", XiValue("Copying")}, {"Line", XiValue("files")},
        {"Sub", XiValue("a.txt")}, {"Max", XiValue(200)},         {"Step", XiValue(0)},
        {"Pos", XiValue(0)},       {"NoCancel", XiValue(false)},  {"Name", XiValue("text")},
        {"Text", XiValue("")}};
};

TEST_F(ProgressActionsTest, OpenWithoutArgumentsGivesAnEmptyWindowWithCancelAtTheCorner) {
    const int32_t id = Open();
    ASSERT_NE(id, 0);
    XiCvProgressBarImp* progress = OpenProgressBarList::Find(id);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(TitleOf(progress), "");
    EXPECT_EQ(TextOf(progress, 103), "");
    EXPECT_EQ(TextOf(progress, 105), "");
    EXPECT_EQ(TextOf(progress, 104), "0");
    EXPECT_EQ(progress->GetRange(), 0);
    EXPECT_NE(progress->GetWindow().Control(106), nullptr);
    // A step of 1 is what a window has when no step was given; the next test relies on the same
    // default for a step of 0.
    EXPECT_EQ(progress->GetWindow().GetStep(), 1);
    const XiRect& placed = progress->GetWindow().GetInterface()->GetDefinitionRect();
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.left, 0);
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(ProgressActionsTest, OpenAppliesItsArguments) {
    struct Case {
        const char* name;
        bool noCancel;
        // wantStep differs from step only for 0, which leaves the default of 1 in place.
        int32_t step, wantStep;
    } cases[] = {
        {"step 5 is set", false, 5, 5},
        {"step 0 is not set", false, 0, 1},
        {"without Cancel", true, 3, 3},
    };
    // The windows of earlier rounds stay open until TearDown; each round looks up its own by the
    // id it was given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set("Step", XiValue(c.step));
        // The cancel argument says whether there is a Cancel button, so this variable holds the
        // opposite of its name: noCancel true stores false, and control 106 is then missing.
        Set("NoCancel", XiValue(!c.noCancel));
        const int32_t id = Open({Expr(kXiKwProgressTitle, "Title"), Expr(kXiKwProgressText, "Line"),
                                 Expr(kXiKwProgressSubText, "Sub"), Expr(kXiKwProgressMaximum, "Max"),
                                 Expr(kXiKwProgressStep, "Step"), Expr(kXiKwProgressCancel, "NoCancel"),
                                 Int(kXiKwProgressTop, 40), Int(kXiKwProgressLeft, 30)});
        XiCvProgressBarImp* progress = OpenProgressBarList::Find(id);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(TitleOf(progress), "Copying");
        EXPECT_EQ(TextOf(progress, 103), "files");
        EXPECT_EQ(TextOf(progress, 105), "a.txt");
        EXPECT_EQ(progress->GetRange(), 200);
        EXPECT_EQ(progress->GetWindow().GetStep(), c.wantStep);
        // Compares two truth values, so it checks both directions: the button is absent with
        // noCancel and present without it.
        EXPECT_EQ(progress->GetWindow().Control(106) == nullptr, c.noCancel);
        const XiRect& placed = progress->GetWindow().GetInterface()->GetDefinitionRect();
        EXPECT_EQ(placed.top, 40);
        EXPECT_EQ(placed.left, 30);
    }
}

TEST_F(ProgressActionsTest, TheStatementsDriveTheWindowOfTheirId) {
    const int32_t id = Open({Expr(kXiKwProgressMaximum, "Max")});
    Set("Id", XiValue(id));
    XiCvProgressBarImp* progress = OpenProgressBarList::Find(id);
    ASSERT_NE(progress, nullptr);

    // The maximum is 200, so position 50 must show as 50 * 100 / 200 = 25 percent.
    Set("Pos", XiValue(50));
    Run(Make(Composite(kXiKwProgressBarPositionSetStatement,
                       {Expr(kXiKwProgressId, "Id"), Expr(kXiKwProgressPosition, "Pos")})));
    EXPECT_EQ(TextOf(progress, 104), "50");
    EXPECT_EQ(TextOf(progress, 102), "25%");
    // Pos still holds 50 here, so the 0 below comes from leaving the argument out and not from the
    // variable.
    Run(Make(Composite(kXiKwProgressBarPositionSetStatement, {Expr(kXiKwProgressId, "Id")})));
    EXPECT_EQ(TextOf(progress, 104), "0") << "no position is 0";

    // Only the second line is given: only that line changes.
    Run(Make(Composite(kXiKwProgressBarSetStatement,
                       {Expr(kXiKwProgressId, "Id"), Expr(kXiKwProgressTitle, "Title")})));
    Run(Make(Composite(kXiKwProgressBarSetStatement,
                       {Expr(kXiKwProgressId, "Id"), Expr(kXiKwProgressSubText, "Sub")})));
    // The title was set by the statement before the last one, so an argument left out keeps the
    // old text instead of clearing it.
    EXPECT_EQ(TitleOf(progress), "Copying");
    EXPECT_EQ(TextOf(progress, 103), "");
    EXPECT_EQ(TextOf(progress, 105), "a.txt");
    Run(Make(Composite(kXiKwProgressBarSetStatement,
                       {Expr(kXiKwProgressId, "Id"), Expr(kXiKwProgressText, "Line")})));
    EXPECT_EQ(TextOf(progress, 103), "files");

    // One bound statement is run twice. Each run starts from the opposite of the expected answer,
    // so a statement that wrote nothing would fail the check.
    const XiResAction cancelled = Make(Expr(kXiKwProgressBarCancelledStatement, "Id"));
    EXPECT_FALSE(Run(cancelled, XiValue(true)).AsBoolean());
    XiHandle<XiControlImp> cancel(progress->GetWindow().Control(106));
    // Calls the selection handler directly in place of a click. Cancel sets the flag but leaves
    // the window in the list, since the close statement below still finds the id and adds no note.
    progress->GetWindow().OnSelect(cancel);
    EXPECT_TRUE(Run(cancelled, XiValue(false)).AsBoolean());

    // This handle keeps the window object alive past the close, so that IsClosed can still be
    // asked.
    XiHandle<XiCvBarWindowImp> window(&progress->GetWindow());
    Run(Make(Expr(kXiKwProgressBarCloseStatement, "Id")));
    plat::PumpUntilIdle();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_FALSE(OpenProgressBarList::Contains(id));
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(ProgressActionsTest, AnIdOfNoOpenWindowIsReportedAndChangesNothing) {
    // This window stays open as a witness: the failing statements below must leave it in the list.
    const int32_t kept = Open();
    const int32_t closed = Open();
    Set("Id", XiValue(closed));
    Run(Make(Expr(kXiKwProgressBarCloseStatement, "Id")));
    ASSERT_TRUE(TakeNotes().empty());
    struct Case {
        const char* name;
        Prop statement;
        // The expected notes in Kept's form, code then text. The 106 is the error code and not the
        // Cancel control; 3117 is the text StatementIds gives for that message.
        std::vector<std::string> notes;
    } cases[] = {
        {"a second close", Expr(kXiKwProgressBarCloseStatement, "Id"), {"106 3117"}},
        {"position",
         Composite(kXiKwProgressBarPositionSetStatement, {Expr(kXiKwProgressId, "Id")}),
         {"106 3117"}},
        {"texts", Composite(kXiKwProgressBarSetStatement, {Expr(kXiKwProgressId, "Id")}), {"106 3117"}},
        {"cancelled", Expr(kXiKwProgressBarCancelledStatement, "Id"), {"106 3117"}},
        {"no id: nothing", Composite(kXiKwProgressBarPositionSetStatement, {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer starts as true, so the cancelled statement must write false even when its id
        // names no window.
        const XiValue answer = Run(Make(c.statement), XiValue(true));
        if (c.statement.id == kXiKwProgressBarCancelledStatement) {
            EXPECT_FALSE(answer.AsBoolean());
        }
        // TakeNotes empties the receiver, so each case is compared with its own notes only.
        EXPECT_EQ(TakeNotes(), c.notes);
    }
    Set("Id", XiValue(kept + closed + 100)); // never handed out
    EXPECT_FALSE(Run(Make(Expr(kXiKwProgressBarCancelledStatement, "Id")), XiValue(true)).AsBoolean());
    EXPECT_EQ(TakeNotes(), (std::vector<std::string>{"106 3117"}));
    EXPECT_TRUE(OpenProgressBarList::Contains(kept));
    EXPECT_EQ(OpenProgressBarList::GetCount(), 1);
}

TEST_F(ProgressActionsTest, AnIdThatIsNoLongIntIsReportedWhenBound) {
    // A second handle to the group that Make reports into. Binding errors arrive there, not at the
    // note receiver.
    XiHandle<XiErrorGroupImp> bindErrors = readErrors;
    (void)Make(Expr(kXiKwProgressBarCloseStatement, "Name"));
    ASSERT_GT(bindErrors->GetErrorCount(), 0);
    const XiErrorImp& last = *bindErrors->GetErrorAt(bindErrors->GetErrorCount() - 1);
    EXPECT_EQ(last.GetCode(), 101);
    EXPECT_NE(std::string(last.GetMessage().c_str()).find("3035"), std::string::npos);
    (void)Make(Expr(kXiKwProgressBarCloseStatement, "Id"));
    // Comparing addresses shows that the last entry is still the same object, so binding with the
    // numeric Id added no error.
    EXPECT_EQ(bindErrors->GetErrorAt(bindErrors->GetErrorCount() - 1), &last) << "a LongInt id is fine";
}

TEST_F(ProgressActionsTest, TheOpenListGrowsByTwentyAndFreesItsStorageWhenEmpty) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(Open({Flag(kXiKwProgressCancel, false)}));
    EXPECT_EQ(OpenProgressBarList::GetCapacity(), 20);
    // The 21st window no longer fits into 20 places, so the capacity goes from 20 to 40; the loop
    // after it checks that the earlier ids survived the growth.
    ids.push_back(Open({Flag(kXiKwProgressCancel, false)}));
    EXPECT_EQ(OpenProgressBarList::GetCapacity(), 40);
    for (int32_t id : ids)
        ASSERT_TRUE(OpenProgressBarList::Contains(id)) << id;
    for (int32_t id : ids) {
        Set("Id", XiValue(id));
        Run(Make(Expr(kXiKwProgressBarCloseStatement, "Id")));
    }
    // The 21 closes have emptied the list without a pump in this test, so the statement itself
    // takes the entry out.
    EXPECT_EQ(OpenProgressBarList::GetCapacity(), 0);
    const int32_t next = Open();
    EXPECT_EQ(OpenProgressBarList::GetCapacity(), 20);
    for (int32_t id : ids)
        EXPECT_NE(next, id) << "ids are not reused";
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(ProgressActionsTest, TheRuntimesEndClosesTheWindowsLeftOpen) {
    const int32_t id = Open();
    // Taken before the hook runs, because afterwards the id can no longer be looked up.
    XiHandle<XiCvBarWindowImp> window(&OpenProgressBarList::Find(id)->GetWindow());
    ASSERT_NE(GetServiceHooks().releaseWindowGlobals, nullptr);
    GetServiceHooks().releaseWindowGlobals();
    plat::PumpUntilIdle();
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(OpenProgressBarList::GetCount(), 0);
    EXPECT_EQ(OpenProgressBarList::GetCapacity(), 0);
}

TEST_F(ProgressActionsTest, StatusBarTextsShowOnlyUnderTheStatusBarOption) {
    XinFrameBase* frame = XinMainFrameGet();
    ASSERT_NE(frame, nullptr);
    // The frame is shared beyond this test, so its option is saved here and put back at the end.
    // The checks in the loop are EXPECTs, which do not return early and so cannot skip that.
    const bool savedOption = frame->status_bar_wait_mode;
    struct Case {
        const char* name;
        bool option;
        std::vector<std::pair<XiResKeywordId, const char*>> steps; // the statement and its text
        // shown is compared with the frame's status_line, defaultText with its status_text; the
        // option decides only whether the line follows.
        const char* shown;
        const char* defaultText;
    } cases[] = {
        {"a moment's text, then the default again",
         true,
         {{kXiKwStatusBarSetStatement, "Ready"}, {kXiKwStatusBarShowStatement, "Busy"}},
         "Busy",
         "Ready"},
        {"clear brings the default back",
         true,
         {{kXiKwStatusBarSetStatement, "Ready"},
          {kXiKwStatusBarShowStatement, "Busy"},
          {kXiKwStatusBarClearStatement, nullptr}},
         "Ready",
         "Ready"},
        {"without the option nothing shows", false, {{kXiKwStatusBarShowStatement, "Busy"}}, "", ""},
        {"without the option the default is kept", false, {{kXiKwStatusBarSetStatement, "Kept"}}, "", "Kept"},
        {"a set without text changes nothing", true, {{kXiKwStatusBarSetStatement, nullptr}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->status_bar_wait_mode = c.option;
        // Both texts are blanked so that a case cannot pass on what the one before it left behind.
        frame->status_line.clear();
        frame->status_text.clear();
        for (const auto& [code, text] : c.steps) {
            // A null text means that the argument is left out of the statement altogether, which
            // differs from giving an empty one; the variable is then set but not read.
            Set("Text", XiValue(text ? text : ""));
            if (code == kXiKwStatusBarClearStatement)
                Run(Make(Composite(code)));
            else
                Run(Make(Composite(code, text ? std::vector<Prop>{Expr(kXiKwStatusText, "Text")}
                                              : std::vector<Prop>{})));
        }
        EXPECT_EQ(frame->status_line, c.shown);
        EXPECT_EQ(frame->status_text, c.defaultText);
    }
    frame->status_bar_wait_mode = savedOption;
}

} // namespace
