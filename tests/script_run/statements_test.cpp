/*
 * Checks the script statements by running small scripts and comparing the status, the variables
 * left behind and the message ids. Most tests go through StatementRunner, which loads, binds and
 * executes the text; table-driven ones make a new runner for each case so that no value carries
 * over. Errors of reading and binding are looked up in ErrorIds, notes of running in NoteIds. The
 * last tests reach into the compact forms of a bound group and add actions of their own, to change
 * an expression or report an error in the middle of a loop. Receivers and registries are
 * process-wide, so the order in which runners are made and receivers set matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_code.h"
#include "script/actions/array_size_change.h"
#include "script/actions/branch_statements.h"
#include "script/actions/loop_statements.h"
#include "script/model/action_errors.h"
#include "script/model/action_expression.h"
#include "script/model/action_group.h"
#include "tests/script/model/model_test_support.h"
#include "tests/script_run/statement_runner.h"

namespace {

using scriptrun::StatementRunner;

// Scripts over a global LongInt i (0), a LongInt r (null) and a LongInt n
// that stays null.
class StatementsTest : public ::testing::Test {
protected:
    // Null is set explicitly on r and n, so the tests do not depend on what a declaration without
    // a value holds. A later IsNull("r") then shows that no statement assigned it.
    void SetUp() override {
        run.Declare("i", kXiTypeLongInt, "0");
        run.Declare("r", kXiTypeLongInt);
        run.Declare("n", kXiTypeLongInt);
        XiValue(run.Value("r")).Get()->SetNull(true);
        XiValue(run.Value("n")).Get()->SetNull(true);
    }

    // A global "o" of a class with a member m, holding no object, so that
    // reading o.m fails at run time.
    void DeclareEmptyObject() {
        // The class is kept in the fixture because the object type below is made from its plain
        // pointer.
        point = XiMake<modeltest::TestScriptClass>("Point");
        point->AddMember("m", kXiTypeLongInt);
        auto o = XiMake<XiResVariableImp>(XiString("o"),
                                          XiValue(modeltest::ObjectType(point.Get()), XiNullValueTag()));
        o->SetDeclaredByClass(true);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(run.Global()->AddVariable(o, false));
    }
    // The cast relies on Load having returned true, since what it makes is a statement group.
    XiResActionGroupImp* Group() const { return static_cast<XiResActionGroupImp*>(run.Group().Get()); }

    int32_t Long(const char* name) const { return run.Value(name).AsLongInt(); }
    bool IsNull(const char* name) const { return run.Value(name)->IsNull(); }

    StatementRunner run;
    XiHandle<modeltest::TestScriptClass> point;
};

// Break and Continue jump when their condition is true, while Abort jumps when it is not. Null and
// a text count as not true, so Break(n) goes on with 0 but Abort(n) ends with 3.
TEST_F(StatementsTest, JumpStatementsAnswerByTheirCondition) {
    struct Case {
        const char* script;
        int32_t status;
    };
    const Case cases[] = {
        {"Break(1 == 1)", 1},    {"Break(1 == 2)", 0},    {"Break(n)", 0},
        {"Continue(i == 0)", 2}, {"Continue(i == 1)", 0}, {"Abort(1 == 1)", 0},
        {"Abort(1 == 2)", 3},    {"Abort(n)", 3},         {"Abort(\"text\")", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A runner of its own for each script keeps the errors and variables of one case out of
        // the next.
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        one.Declare("n", kXiTypeLongInt);
        XiValue(one.Value("n")).Get()->SetNull(true);
        EXPECT_EQ(one.LoadAndRun(c.script), c.status);
        EXPECT_EQ(one.ErrorIds(), "");
    }
}

// An unbound condition differs from a null one: Abort over null answers 3, but here Abort answers
// 0 and the group goes on to the assignment.
TEST_F(StatementsTest, AConditionThatDoesNotBindIsReportedAndNeverJumps) {
    ASSERT_TRUE(run.Load("Abort(nosuch == 1)\nContinue(nosuch)\nDo(r = 5)"));
    const std::string text = run.Errors()->GetErrorAt(0)->GetMessage().c_str();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("Error in line 1 of file ", 0), 0u) << text;
    // One error for each of the two jumps; the Do after them binds without any.
    EXPECT_EQ(run.ErrorIds(), "101/644 101/644");
    EXPECT_EQ(run.Run(), 0);
    // The second run shows that executing an unbound condition leaves nothing behind that would
    // make it jump later.
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Long("r"), 5);
}

TEST_F(StatementsTest, AGroupStopsAtTheFirstStatusAndClearsThePlainReceiverOnlyAtItsEnd) {
    auto plain = XiMake<XiErrorImp>();
    // Set after the fixture's runner was made, and not touched by the constructor of the second
    // runner below, so both scripts run with the same receiver.
    SetActionErrors(XiError(plain));
    (void)plain->Report(7, XiString("earlier"));
    // The Break ends the group with status 1 before its last statement, so r stays null and the
    // earlier report with code 7 remains.
    EXPECT_EQ(run.LoadAndRun("Do(i = 1) Break(i == 1) Do(r = 2)"), 1);
    EXPECT_EQ(Long("i"), 1);
    EXPECT_TRUE(IsNull("r"));
    EXPECT_EQ(plain->GetCode(), 7);

    StatementRunner whole;
    // Empty text still makes a group, hence 0 and not -1. With no statement to stop it, the group
    // reaches its end and clears the receiver.
    EXPECT_EQ(whole.LoadAndRun(""), 0);
    EXPECT_EQ(plain->GetCode(), 0);
}

// The script reads count before assigning it. If the 9 of the first run survived, the second run
// would put 9 into r where null is expected.
TEST_F(StatementsTest, LocalVariablesStartAfreshAtEveryRun) {
    ASSERT_TRUE(run.Load("Variable { Name(count) Type(LongInt) }\n"
                         "Do(r = count)\n"
                         "Do(count = 9)"));
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(IsNull("r"));
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(IsNull("r")) << "the local kept its value";
}

TEST_F(StatementsTest, ASecondVariableOfTheSameNameIsDropped) {
    ASSERT_TRUE(run.Load("Variable { Name(v) Type(LongInt) }\n"
                         "Variable { Name(v) Type(VarString) }\n"
                         "Do(v = 3)"));
    EXPECT_EQ(run.ErrorIds(), "101/635");
    EXPECT_EQ(run.Run(), 0);
    // The first declaration wins: v is still a LongInt, and the assignment runs against it.
    EXPECT_EQ(run.Value("v")->GetTypeCode(), kXiTypeLongInt);
}

// Status 1 ends the loop and becomes 0, whereas 3 and 4 leave the loop unchanged so that the
// statements around it stop too. If and Switch hand a Break on, which is why one inside them ends
// the loop.
TEST_F(StatementsTest, WhileMapsBreakToZeroAndPassesAbortAndReturnUp) {
    struct Case {
        const char* name;
        const char* script;
        int32_t status;
        int32_t i;
        int32_t r;
    };
    // In the continue case i runs from 1 to 7. The odd passes 1, 3 and 5 skip the count, 2, 4 and
    // 6 add to r, and Break(7 > 6) ends it with r at 3. An r of -1 marks scripts that never assign
    // it.
    const Case cases[] = {
        {"break", "While { Break(i >= 3) Do(i = i + 1) }", 0, 3, -1},
        {"continue skips the rest",
         "Do(r = 0) While { Do(i = i + 1) Break(i > 6) Continue(i % 2 == 1) Do(r = r + 1) }", 0, 7, 3},
        {"abort", "While { Do(i = i + 1) Abort(i < 2) }", 3, 2, -1},
        {"return", "While { Do(i = i + 1) Return(0) }", 4, 1, -1},
        {"break in a switch ends the loop",
         "While { Do(i = i + 1) Switch { Selector(i) Case { Value(4) Body { Break(1 == 1) } } } }", 0, 4, -1},
        {"break in an if ends the loop",
         "While { Do(i = i + 1) If { Condition(i == 2) Then { Break(1 == 1) } } }", 0, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        one.Declare("r", kXiTypeLongInt, "-1");
        EXPECT_EQ(one.LoadAndRun(c.script), c.status);
        EXPECT_EQ(one.ErrorIds(), "");
        EXPECT_EQ(one.Value("i").AsLongInt(), c.i);
        EXPECT_EQ(one.Value("r").AsLongInt(), c.r);
    }
}

// A loop in a function that calls itself from the loop's body, the body
// with a local of its own, and a Return from inside a loop: each call's
// loop keeps its own count (f(k) = 1 + f(0) + .. + f(k - 1) = 2^k), the
// Return ends the loop and the call, and a second run answers the same.
TEST_F(StatementsTest, LoopsInsideRecursiveCallsKeepTheirOwnPasses) {
    // f(0) breaks at once and returns 1, so f(1) is 2 and f(2) is 1 + 1 + 2 = 4. g returns the
    // first m whose square reaches k: for 10 that is 4, as 3 * 3 = 9 is too small. Its final
    // Return(0 - 1) is not reached.
    ASSERT_TRUE(run.Load(
        "Function { Name(f) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
        "Body { Variable { Name(s) Type(LongInt) } Variable { Name(m) Type(LongInt) } Do(s = 1) Do(m = 0) "
        "While { Variable { Name(t) Type(LongInt) } Break(m >= k) Do(t = f{ k(m) }) Do(s = s + t) Do(m++) } "
        "Return(s) } }\n"
        "Function { Name(g) Argument { Name(k) Type(LongInt) } Result { Type(LongInt) } "
        "Body { Variable { Name(m) Type(LongInt) } Do(m = 0) "
        "While { If { Condition(m * m >= k) Then { Return(m) } } Do(m++) } Return(0 - 1) } }\n"
        "Do(r = f{ k(5) }) Do(n = g{ k(10) })"));
    EXPECT_EQ(run.ErrorIds(), "");
    // The same binding is run twice, so a loop count or local left over from the first run would
    // change the second result.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(run.Value("r").AsLongInt(), 32);
        EXPECT_EQ(run.Value("n").AsLongInt(), 4);
    }
    EXPECT_EQ(run.NoteIds(), "");
}

// A null condition takes the Else branch, just like a false one. With no Then present a true
// condition does nothing and answers 0.
TEST_F(StatementsTest, IfRunsOneBranchAndAnswersItsStatus) {
    struct Case {
        const char* script;
        int32_t status;
        int32_t r;
    };
    // In the last case the Break inside Then ends the branch, so r stays 1 and never becomes 3,
    // and its status 1 becomes that of the If and of the whole group.
    const Case cases[] = {
        {"If { Condition(i == 0) Else { Do(r = 2) } }", 0, -1},
        {"If { Condition(i == 0) Then { Do(r = 1) } Else { Do(r = 2) } }", 0, 1},
        {"If { Condition(i == 1) Then { Do(r = 1) } Else { Do(r = 2) } }", 0, 2},
        {"If { Condition(n) Then { Do(r = 1) } Else { Do(r = 2) } }", 0, 2},
        {"If { Condition(i == 0) Then { Do(r = 1) Break(1 == 1) Do(r = 3) } }", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        one.Declare("r", kXiTypeLongInt, "-1");
        one.Declare("n", kXiTypeLongInt);
        XiValue(one.Value("n")).Get()->SetNull(true);
        EXPECT_EQ(one.LoadAndRun(c.script), c.status);
        EXPECT_EQ(one.ErrorIds(), "");
        EXPECT_EQ(one.Value("r").AsLongInt(), c.r);
    }
}

// Labels are tried in order, and trying stops at the first match. The label with an assignment in
// it makes each evaluation visible in i.
TEST_F(StatementsTest, SwitchRunsTheFirstMatchingCaseOnly) {
    struct Case {
        const char* name;
        const char* selector;
        int32_t r;
        int32_t tries; // evaluations of the counting label
    };
    // The second case's second label counts its evaluations.
    const char* script = "Switch { Selector(%s)\n"
                         "  Case { Value(1) Body { Do(r = 1) } }\n"
                         "  Case { Value(2) Value((i = i + 1) == 0) Body { Do(r = 2) } }\n"
                         "  Case { Value(2) Value(NULL) Body { Do(r = 3) } }\n"
                         "  Default { Do(r = 9) } }";
    // Selector 2 matches the first label of the second case, so i stays 0 and the third case,
    // which also has a 2, is not run. A null selector passes the counting label once, as 1 == 0 is
    // false and not null, and then meets Value(NULL).
    const Case cases[] = {
        {"first", "1", 1, 0},
        {"first of two that match; a later label is not evaluated", "2", 2, 0},
        {"null matches null", "n", 3, 1},
        {"no match runs the default", "7", 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        one.Declare("r", kXiTypeLongInt, "-1");
        one.Declare("n", kXiTypeLongInt);
        XiValue(one.Value("n")).Get()->SetNull(true);
        char text[512];
        // The script is itself the format, so a percent sign in it would have to be doubled. Text
        // beyond the buffer would be cut off, so it must stay below 512 characters.
        std::snprintf(text, sizeof text, script, c.selector);
        EXPECT_EQ(one.LoadAndRun(text), 0);
        EXPECT_EQ(one.ErrorIds(), "");
        EXPECT_EQ(one.Value("r").AsLongInt(), c.r);
        EXPECT_EQ(one.Value("i").AsLongInt(), c.tries);
    }
}

// i is 0 and the only label is 5. Had the body run, its Return would have given status 4.
TEST_F(StatementsTest, SwitchWithoutMatchOrDefaultAnswersZero) {
    EXPECT_EQ(run.LoadAndRun("Switch { Selector(i) Case { Value(5) Body { Return(0) } } }"), 0);
    EXPECT_EQ(run.ErrorIds(), "");
}

// Reading o.m fails only when the label is evaluated, so loading reports nothing. The failed label
// does not match, the body is skipped and the Switch still answers 0.
TEST_F(StatementsTest, ACaseReportsItsLabelErrorsWithItsPositionAsDoesItsCopy) {
    DeclareEmptyObject();
    ASSERT_TRUE(run.Load("Switch { Selector(i)\n Case { Value(o.m) Body { Do(r = 1) } } }"));
    ASSERT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    // A label's run-time error lands among the errors of reading and binding here, not among the
    // notes.
    ASSERT_EQ(run.ErrorIds(), "106/766");
    const std::string first = run.Errors()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_EQ(first.rfind("Error in line 2 of file ", 0), 0u) << first;
    EXPECT_TRUE(IsNull("r"));

    XiResAction group;
    // Despite its name, the handle receives the Switch, the first statement of the loaded group.
    Group()->GetStatement(group, 0);
    XiResAction copy;
    group->Clone(copy);
    // A copy comes unbound, so it needs its own Bind before it can evaluate the label.
    copy->Bind(run.Global());
    EXPECT_EQ(copy->Execute(run.Global(), XiValue()), 0);
    ASSERT_EQ(run.ErrorIds(), "106/766 106/766");
    // The whole texts are compared, so the copy must have kept the line and the file along with
    // the label.
    EXPECT_EQ(std::string(run.Errors()->GetErrorAt(1)->GetMessage().c_str()), first);
}

// The target and the number of sizes are checked in Load. A rejected statement still answers 0
// when run and leaves the grid at its two rows.
TEST_F(StatementsTest, ArraySizeChangeChecksItsTargetWhenBound) {
    struct Case {
        const char* name;
        const char* script;
        std::string errors;
    };
    const Case cases[] = {
        {"one size for two dimensions", "ArraySizeChange { Array(grid) Size(5) }", "101/684"},
        {"not an array", "ArraySizeChange { Array(i) Size(5) }", "101/683"},
        {"not a variable", "ArraySizeChange { Array(i + 1) Size(5) }", "101/644"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        ASSERT_TRUE(one.Load(
            ("Variable { Name(grid) Type(LongInt) Dimension(2) Dimension(2) }\n" + std::string(c.script))
                .c_str()));
        EXPECT_EQ(one.ErrorIds(), c.errors);
        EXPECT_EQ(one.Run(), 0);
        EXPECT_EQ(one.Value("grid")->GetElementCount(), 2);
    }
    StatementRunner shown;
    shown.Declare("i", kXiTypeLongInt, "0");
    ASSERT_TRUE(shown.Load("ArraySizeChange { Array(i + 1) Size(5) }"));
    // The text after the id is the offending expression, so the message tells which target was
    // meant.
    EXPECT_NE(std::string(shown.Errors()->GetErrorAt(0)->GetMessage().c_str()).find("#644 i + 1"),
              std::string::npos);
}

// Sizes are evaluated when the statement runs: i becomes 4 just before, so the grid grows from two
// by two to three by four. Indexes start at 0, so grid[2][3] is the last element, one that did not
// exist before.
TEST_F(StatementsTest, ArraySizeChangeResizesEachDimension) {
    ASSERT_TRUE(run.Load("Variable { Name(grid) Type(LongInt) Dimension(2) Dimension(2) }\n"
                         "Do(i = 4)\n"
                         "ArraySizeChange { Array(grid) Size(3) Size(i) }\n"
                         "Do(grid[2][3] = 7)\n"
                         "Do(r = grid[2][3])"));
    ASSERT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "");
    EXPECT_EQ(Long("r"), 7);
    const XiValue grid = run.Value("grid");
    ASSERT_EQ(grid->GetElementCount(), 3);
    // Only the first row is measured; the assignment to grid[2][3] covers the length of the last.
    EXPECT_EQ(grid->GetElement(0)->GetElementCount(), 4);
}

// i is 0, a value known only when the statement runs, so binding succeeds and the report arrives
// as a note. The group goes on afterwards, as r shows.
TEST_F(StatementsTest, ArraySizeChangeToSizeZeroIsReportedAndChangesNothing) {
    ASSERT_TRUE(run.Load("Variable { Name(list) Type(LongInt) Dimension(2) }\n"
                         "ArraySizeChange { Array(list) Size(i) }\n"
                         "Do(r = 1)"));
    ASSERT_EQ(run.ErrorIds(), "");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.NoteIds(), "101/685");
    const std::string note = run.Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_EQ(note.rfind("#685", 0), 0u) << "reported without a position: " << note;
    // The list keeps its two elements: the size is refused before anything is changed.
    EXPECT_EQ(run.Value("list")->GetElementCount(), 2);
    EXPECT_EQ(Long("r"), 1);
}

TEST_F(StatementsTest, ACopyOfAStatementIsUnboundUntilBound) {
    ASSERT_TRUE(run.Load("Variable { Name(list) Type(LongInt) Dimension(2) }\n"
                         "ArraySizeChange { Array(list) Size(3) }\n"
                         "Do(r = 4)"));
    XiResAction resize;
    XiResAction assign;
    // Index 0 is the ArraySizeChange, because the Variable declaration is not counted among the
    // group's statements.
    Group()->GetStatement(resize, 0);
    Group()->GetStatement(assign, 1);
    XiResAction resizeCopy;
    XiResAction assignCopy;
    resize->Clone(resizeCopy);
    assign->Clone(assignCopy);
    EXPECT_FALSE(static_cast<XiResActionArraySizeChangeImp*>(resizeCopy.Get())->IsValid());
    // Executing an unbound copy answers 0 and does nothing, so the status alone would not reveal a
    // missing Bind. That is why r is checked as well.
    EXPECT_EQ(assignCopy->Execute(run.Global(), XiValue()), 0);
    EXPECT_TRUE(IsNull("r")) << "an unbound copy ran its expression";
    assignCopy->Bind(run.Global());
    EXPECT_EQ(assignCopy->Execute(run.Global(), XiValue()), 0);
    EXPECT_EQ(Long("r"), 4);
    // The kind test accepts the exact class and its base but not a sibling statement.
    EXPECT_TRUE(resizeCopy.HoldsKind<XiResActionArraySizeChangeImp>());
    EXPECT_TRUE(resizeCopy.HoldsKind<XiResActionImp>());
    EXPECT_FALSE(resizeCopy.HoldsKind<XiResActionDoImp>());
}

// Only the unknown word is lost. The If keeps its condition and its branch, so i goes from 0 to 2
// and then, by the last statement, to 3.
TEST_F(StatementsTest, UnknownPropertiesAreReportedAndTheRestIsBuilt) {
    ASSERT_TRUE(run.Load("Do(r = 1)\nIf { Condition(i == 0) Other(3) Then { Do(i = 2) } }\nDo(i = i + 1)"));
    EXPECT_EQ(run.ErrorIds(), "101/601");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(Long("r"), 1);
    EXPECT_EQ(Long("i"), 3);
}

TEST_F(StatementsTest, RunTimeErrorsOfArgumentsReachTheNoteReceiverWithTheirPosition) {
    DeclareEmptyObject();
    ASSERT_TRUE(run.Load("Do(r = 1)\nDo(r = o.m)"));
    ASSERT_EQ(run.ErrorIds(), "");
    (void)run.Global()->GetErrors()->Report(55, XiString("pending"));
    // A failed expression does not stop the group. The error already pending in the scope has to
    // stay out of the note and still be there afterwards, with its code 55.
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(run.NoteIds(), "106/766");
    const std::string note = run.Notes()->GetErrorAt(0)->GetMessage().c_str();
    EXPECT_EQ(note.rfind("Error in line 2 of file ", 0), 0u) << note;
    EXPECT_EQ(run.Global()->GetErrors()->GetCode(), 55) << "the pending error was lost";
}

// Binds a statement's argument to another expression when it runs, as a
// statement that rebinds script while a loop runs would, and without
// compact code: the argument then runs only the general way.
class RebindingAction : public XiResActionImp {
public:
    // The target is held as a plain pointer, so the group that owns it must outlive this action.
    RebindingAction(ActionExpression* target, const XiExpr& expression, const XiResVariableContext& scope)
        : target_(target), expression_(expression), scope_(scope) {}
    // Ignores the scope it is called with and binds in the one given at construction, the scope of
    // the loop body.
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
        const bool compact = XiExprCode::IsEnabled();
        // Switched off before Set and Bind so that binding makes no compact code. The switch is
        // process-wide, so its old state is put back before returning.
        XiExprCode::SetEnabled(false);
        target_->Set(expression_);
        (void)target_->Bind(XiResScope(scope_), XiHandle<XiExprParserImp>());
        XiExprCode::SetEnabled(compact);
        return kXiExecuteGoOn;
    }
    // A copy rebinds the same expression as the original, not one of its own.
    void Clone(XiResAction& out) const override {
        out = XiMake<RebindingAction>(target_, expression_, scope_);
    }

private:
    ActionExpression* target_;
    XiExpr expression_;
    XiResVariableContext scope_;
};

// A loop body of pure statements, one of which is bound again in the third
// pass to another expression, without compact code: from then on that
// statement runs its new expression the general way.
TEST_F(StatementsTest, APureLoopRunsAStatementBoundAgainWhileItRunsAsItsNewForm) {
    // In the first case n counts the passes for i = 0 and 1 and is then bound over. The passes for
    // i = 2 to 5 append an x each, giving n = 2 and "xxxx". In the second the Break ends the loop
    // at i = 4 because t is still empty.
    struct Case {
        const char* name;
        size_t target;     // the body's statement bound again
        size_t expression; // the unused branch's statement whose expression it takes
        int32_t i, n;
        const char* t;
    };
    const Case cases[] = {
        {"ADoOverText", 3, 0, 6, 2, "xxxx"},
        {"TheBreakOverText", 0, 1, 4, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        one.Declare("n", kXiTypeLongInt, "0");
        one.Declare("t", kXiTypeVarString, "");
        // The last If never runs, as i is not negative. It only supplies expressions already bound
        // in the same scope, and the assignment i = i just gives the rebinding branch a body.
        ASSERT_TRUE(one.Load(
            "Break(i >= 6) If { Condition(i == 2) Then { Do(i = i) } } Do(i = i + 1) "
            "Do(n = n + 1) If { Condition(i < 0) Then { Do(t = t + \"x\") Break(i >= 4 && t == \"\") } }"));
        ASSERT_EQ(one.ErrorIds(), "");
        auto* body = static_cast<XiResActionGroupImp*>(one.Group().Get());
        ASSERT_TRUE(body->IsPureLoop());
        const std::vector<XiCompactStatement>& forms = body->GetCompactForms();
        // One form for each statement, in script order; the indexes in the table above count on
        // that.
        ASSERT_EQ(forms.size(), 5u);
        auto* unused = static_cast<XiResActionGroupImp*>(forms[4].branches[1]);
        auto* rebinding = static_cast<XiResActionGroupImp*>(forms[1].branches[1]);
        ActionExpression* target = forms[c.target].expression;
        const ActionExpression& source = *unused->GetCompactForms().at(c.expression).expression;
        // Compact code has to be present before the loop and absent after it. Otherwise the case
        // would pass without ever changing from one way of running to the other.
        ASSERT_TRUE(target->Code.IsSet());
        rebinding->Append(XiMake<RebindingAction>(target, source.Defined, body->GetScope()));

        // Runs the body as a loop directly, with no While around it. The Break that ends it is
        // answered as going on.
        EXPECT_EQ(body->ExecuteAsPureLoop(one.Global(), XiValue()), kXiExecuteGoOn);
        ASSERT_FALSE(target->Code.IsSet());
        EXPECT_EQ(one.Value("i").AsLongInt(), c.i);
        EXPECT_EQ(one.Value("n").AsLongInt(), c.n);
        EXPECT_EQ(std::string(one.Value("t").AsString().c_str()), c.t);
        EXPECT_EQ(one.NoteIds(), "");
    }
}

// Reports into the plain receiver of the actions when it runs.
class ReportingAction : public XiResActionImp {
public:
    // Goes on after reporting, so the statements behind it decide how the pass ends.
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
        (void)ActionPlainReceiver()->Report(77, XiString("reported"));
        return kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<ReportingAction>(); }
};

// A branch of a pure loop reports and then ends the pass by Continue or
// Break, before its own end would clear the report: the next pass that runs
// to its end clears it, where the loop goes on.
TEST_F(StatementsTest, APureLoopClearsAReportAtTheEndOfThePassesThatFollowIt) {
    // With at = 1 the first pass reports and continues, and the second runs to its end and clears
    // the code. With at = 4 the Continue does not apply and the Break ends the loop at once, so 77
    // is left.
    struct Case {
        const char* name;
        int32_t reportAt; // the pass (the value of i) whose branch reports
        int32_t left;     // the plain receiver's code after the loop
    };
    const Case cases[] = {
        {"ContinueInTheFirstPass", 1, 0},
        {"ContinueAfterAPassThatCleared", 2, 0},
        {"Break", 4, 77},
    };
    XiError before;
    // Kept because each case sets its own receiver and each runner's destructor empties it; it is
    // put back after the last case.
    GetActionErrors(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiError plain = XiMake<XiErrorImp>();
        SetActionErrors(plain);
        StatementRunner one;
        one.Declare("i", kXiTypeLongInt, "0");
        // Passing the pass number as a variable lets one script serve all cases.
        one.Declare("at", kXiTypeLongInt, std::to_string(c.reportAt).c_str());
        ASSERT_TRUE(one.Load("Do(i = i + 1) If { Condition(i == at) Then { Continue(i < 4) Break(i >= 4) } } "
                             "Break(i >= 4)"));
        ASSERT_EQ(one.ErrorIds(), "");
        auto* body = static_cast<XiResActionGroupImp*>(one.Group().Get());
        ASSERT_TRUE(body->IsPureLoop());
        // Placed first because the Continue or the Break ends the branch whenever it is entered,
        // so an action appended behind them would never run.
        static_cast<XiResActionGroupImp*>(body->GetCompactForms().at(1).branches[1])
            ->InsertFirst(XiMake<ReportingAction>());

        EXPECT_EQ(body->ExecuteAsPureLoop(one.Global(), XiValue()), kXiExecuteGoOn);
        EXPECT_EQ(one.Value("i").AsLongInt(), 4);
        EXPECT_EQ(plain->GetCode(), c.left);
    }
    SetActionErrors(before);
}

} // namespace
