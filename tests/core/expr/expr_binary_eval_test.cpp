/*
 * Binary expressions are built from small helpers such as Bin, Lit and Var, evaluated with Eval,
 * and checked for value, type and null state. Where an operator writes, the variable is read
 * afterwards as well; where it can fail, the error is read from the context passed to Eval. Three
 * expression nodes defined here supply what literals cannot: one changes a variable while it is
 * evaluated, one yields no value, and one counts its evaluations. The tests go from arithmetic and
 * texts through dates, comparisons and logic to indexing, assignment and object members.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/date_time.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

struct IntCase {
    int32_t op;
    int32_t left;
    int32_t right;
    int32_t expected;
};

// The remainder takes the sign of the left side: 7 and -2 give 1, -7 and 2 give -1. A shift by 33
// uses 33 & 31 = 1, so 1 becomes 2. INT_MAX * 2 is 4294967294, which wraps to -2. Several of
// these, such as INT_MIN with -1, are undefined for plain int in C++, so the evaluator cannot
// simply apply the operator to two ints.
TEST(ExprBinaryEval, IntegerArithmeticWrapsAndShiftsByLowFiveBits) {
    const IntCase cases[] = {
        {kXiOpRemainder, 7, -2, 1},       {kXiOpRemainder, -7, 2, -1},
        {kXiOpRemainder, INT_MIN, -1, 0}, {kXiOpShiftLeft, 1, 33, 2},
        {kXiOpShiftRight, -8, 1, -4},     {kXiOpShiftLeft, 1, 31, INT_MIN},
        {kXiOpAdd, INT_MAX, 1, INT_MIN},  {kXiOpSubtract, INT_MIN, 1, INT_MAX},
        {kXiOpMultiply, INT_MAX, 2, -2},  {kXiOpMultiply, INT_MIN, -1, INT_MIN},
        {kXiOpBitAnd, 12, 10, 8},         {kXiOpBitXor, 12, 10, 6},
        {kXiOpBitOr, 12, 10, 14},
    };
    for (const IntCase& c : cases) {
        XiValue value = Eval(Bin(c.op, Lit(c.left), Lit(c.right)));
        ASSERT_TRUE(value.IsSet());
        // Checked separately because AsLongInt converts, and a Double result could pass the value
        // check.
        EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt) << c.op;
        EXPECT_EQ(value.AsLongInt(), c.expected) << "op " << c.op << " " << c.left << ", " << c.right;
    }
}

// Two integers give 3.5 and not 3. INT_MIN / -1 is 2147483648, which no 32-bit integer holds but a
// Double does; the sum with one Double operand doesn't wrap for the same reason.
TEST(ExprBinaryEval, DivisionIsFloatingPoint) {
    EXPECT_DOUBLE_EQ(Eval(Bin(kXiOpDivide, Lit(7), Lit(2))).AsDouble(), 3.5);
    EXPECT_DOUBLE_EQ(Eval(Bin(kXiOpDivide, Lit(INT_MIN), Lit(-1))).AsDouble(), 2147483648.0);
    EXPECT_DOUBLE_EQ(Eval(Bin(kXiOpAdd, Lit(2147483647.0), Lit(1))).AsDouble(), 2147483648.0);
}

TEST(ExprBinaryEval, DivisionByZeroReportsAndYieldsNull) {
    for (int32_t op : {kXiOpDivide, kXiOpRemainder}) {
        // A new context for each operator, so that an error left by the division cannot stand in
        // for one missing from the remainder.
        XiExprContext context = Context();
        XiValue value = Eval(Bin(op, Lit(5), Lit(0)), context);
        // The result is a value that is null, not an empty handle, so callers can go on using it.
        ASSERT_TRUE(value.IsSet());
        EXPECT_TRUE(value->IsNull());
        EXPECT_EQ(context->GetErrors()->GetCode(), 1);
        EXPECT_EQ(std::string(context->GetErrors()->GetMessage().c_str()), MessageText(649));
    }
}

// Each step works on what the one before stored: 10 + 5 = 15, 15 * 2 = 30, 30 << 1 = 60, 60 % 7 =
// 4.
TEST(ExprBinaryEval, CompoundAssignmentsStoreInTheVariable) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "10");
    XiExprContext context = Context();
    EXPECT_EQ(Eval(Bin(kXiOpAddAssign, Var(x), Lit(5)), context).AsLongInt(), 15);
    EXPECT_EQ(Eval(Bin(kXiOpMultiplyAssign, Var(x), Lit(2)), context).AsLongInt(), 30);
    EXPECT_EQ(Eval(Bin(kXiOpShiftLeftAssign, Var(x), Lit(1)), context).AsLongInt(), 60);
    EXPECT_EQ(Eval(Bin(kXiOpRemainderAssign, Var(x), Lit(7)), context).AsLongInt(), 4);
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 4);

    // x /= 0 reports and leaves x as it was.
    Eval(Bin(kXiOpDivideAssign, Var(x), Lit(0)), context);
    EXPECT_EQ(context->GetErrors()->GetCode(), 1);
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 4);

    // The stored value keeps the variable's type.
    Eval(Bin(kXiOpDivideAssign, Var(x), Lit(2)), context);
    // 4 / 2 is computed as a Double, but the variable must still be a LongInt afterwards.
    EXPECT_EQ(x->GetValueHandle()->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 2);
}

TEST(ExprBinaryEval, IntMinModuloMinusOneInCompoundForm) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt);
    x->GetValueHandle()->Assign(XiValue(INT_MIN));
    EXPECT_EQ(Eval(Bin(kXiOpRemainderAssign, Var(x), Lit(-1))).AsLongInt(), 0);
}

// The quotient of "/=" is a Double converted into the target's type: a
// LongInt target truncates it, and a quotient outside its range fails the
// conversion and leaves the variable null instead of wrapping.
TEST(ExprBinaryEval, DivideAssignConvertsTheQuotientIntoTheTarget) {
    // When null is true the field expected is not looked at.
    struct Case {
        const char* name;
        int32_t start;
        XiExpr divisor;
        bool null;
        int32_t expected;
    };
    // -7 / 2 is -3.5 and is cut towards zero to -3. 2000000000 / 0.5 is 4000000000, and INT_MIN /
    // -1 is 2147483648, one more than the largest LongInt.
    const Case cases[] = {
        {"-7 /= 2 truncates", -7, Lit(2), false, -3},
        {"7 /= 0.5", 7, Lit(0.5), false, 14},
        {"2000000000 /= 0.5 is out of range", 2000000000, Lit(0.5), true, 0},
        {"INT_MIN /= -1 is out of range", INT_MIN, Lit(-1), true, 0},
        {"INT_MIN /= 1 stays", INT_MIN, Lit(1), false, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt);
        x->GetValueHandle()->Assign(XiValue(c.start));
        XiExprContext context = Context();
        XiValue result = Eval(Bin(kXiOpDivideAssign, Var(x), c.divisor), context);
        XiValue stored(x->GetValueHandle());
        EXPECT_EQ(stored->GetTypeCode(), kXiTypeLongInt);
        EXPECT_EQ(stored->IsNull(), c.null);
        ASSERT_TRUE(result.IsSet());
        EXPECT_EQ(result->IsNull(), c.null);
        if (!c.null) {
            EXPECT_EQ(stored.AsLongInt(), c.expected);
            EXPECT_EQ(result.AsLongInt(), c.expected);
        }
        // The failed conversion shows only as null. Plain assignment differs:
        // AssignmentConvertsAndReportsLostValues expects an error for a lost value.
        EXPECT_EQ(context->GetErrors()->GetCode(), 0);
    }
}

// One text operand is enough to make "+" a join, on either side; the number is turned into text
// first.
TEST(ExprBinaryEval, TextConcatenation) {
    EXPECT_EQ(Str(Eval(Bin(kXiOpAdd, Lit("ab"), Lit(1)))), "ab1");
    EXPECT_EQ(Str(Eval(Bin(kXiOpAdd, Lit(1), Lit("ab")))), "1ab");
    XiHandle<XiVariableImp> s = Variable("s", kXiTypeVarString, "x");
    Eval(Bin(kXiOpAddAssign, Var(s), Lit("yz")));
    EXPECT_EQ(Str(s->GetValueHandle()), "xyz");
}

// A text variable of the type code; a String type gets the length.
XiHandle<XiVariableImp> TextVariable(int32_t code, const char* text, int32_t length = 0) {
    // A null text pointer makes the value null, which is not the same as the empty text "". A
    // length of 0 leaves the type's length as it is.
    XiValueType type(new XiValueTypeImp(code));
    if (length > 0)
        type->SetLength(length);
    XiHandle<XiVariableImp> variable(new XiVariableImp(XiString("t"), type));
    if (text)
        XiValue(variable->GetValueHandle()).AssignValue(XiValue(text));
    else
        variable->GetValueHandle()->SetNull(true);
    return variable;
}

// Texts are joined and matched where their values keep them; what comes
// out is what the texts' own string forms give.
TEST(ExprBinaryEval, TextsOfVariablesJoinAndMatchAsTheirStringsDo) {
    const std::string longer(40, 'x'); // past the values' inline buffer
    struct Case {
        const char* name;
        int32_t leftCode;
        const char* left; // null: a null value
        int32_t rightCode;
        const char* right;
        // Null in the long case, because its result is built at run time from the forty
        // characters.
        const char* joined;
        const char* pattern; // matched against the left text
        bool like;
    } cases[] = {
        {"short", kXiTypeVarString, "ab", kXiTypeVarString, "cd", "abcd", "A*", true},
        {"long", kXiTypeVarString, longer.c_str(), kXiTypeVarString, "!", nullptr, "x*x", true},
        {"empty", kXiTypeVarString, "", kXiTypeVarString, "cd", "cd", "*", true},
        {"null left", kXiTypeVarString, nullptr, kXiTypeVarString, "cd", "cd", "", true},
        {"null right", kXiTypeVarString, "ab", kXiTypeVarString, nullptr, "ab", "?", false},
        {"fixed length", kXiTypeString, "abc", kXiTypeVarString, "d", "abcd", "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The String variable has length 8 but holds three characters; the expected "abcd" shows
        // that no padding gets into the join.
        XiHandle<XiVariableImp> left = TextVariable(c.leftCode, c.left, c.leftCode == kXiTypeString ? 8 : 0);
        XiHandle<XiVariableImp> right = TextVariable(c.rightCode, c.right);
        const std::string expected = c.joined ? c.joined : longer + "!";
        XiExpr join = Bin(kXiOpAdd, Var(left), Var(right));
        XiValue first = Eval(join);
        EXPECT_EQ(Str(first), expected);
        // Holds for the null operands too: in a join a null counts as an empty text, so the result
        // is never null here.
        EXPECT_FALSE(first->IsNull());
        // A second evaluation leaves the first result, still held, alone.
        XiValue(right->GetValueHandle()).AssignValue(XiValue("zz"));
        // Evaluates the same expression object again. If a node handed out a buffer that it
        // reuses, first would now change along with it.
        XiValue second = Eval(join);
        EXPECT_EQ(Str(first), expected);
        EXPECT_EQ(Str(second), Str(XiValue(left->GetValueHandle())) + "zz");
        // The null left text matches the empty pattern, so matching treats null as an empty text
        // as well.
        EXPECT_EQ(Eval(Bin(kXiOpLike, Var(left), Lit(c.pattern))).AsBoolean(), c.like);
    }
}

// A text joined with itself into its own variable, across the size of the
// values' inline buffer.
TEST(ExprBinaryEval, ATextJoinedWithItselfIntoItself) {
    // The lengths go from 10 to 20, 40 and 80. The target is also both operands, so writing into
    // it before both have been read would spoil the result.
    XiHandle<XiVariableImp> t = TextVariable(kXiTypeVarString, "abcdefghij");
    std::string expected = "abcdefghij";
    XiExpr doubling = Bin(kXiOpAssign, Var(t), Bin(kXiOpAdd, Var(t), Var(t)));
    for (int i = 0; i < 3; ++i) {
        Eval(doubling);
        expected += expected;
        EXPECT_EQ(Str(t->GetValueHandle()), expected);
    }
}

// A text that, as a call may, changes a variable before it gives its value.
class ChangingText : public XiExprImp {
    XI_TYPE_KIND(ChangingText, XiExprImp)

public:
    explicit ChangingText(const XiHandle<XiVariableImp>& changed) : changed_(changed) {}
    int32_t GetTypeCode() const override { return kXiTypeVarString; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "f()"; }
    bool Equals(const XiExpr&) const override { return false; }
    bool TypeCheck(const XiError&) override { return true; }
    // The variable is changed before the value is given, so a pattern read after this call would
    // already be "zz*".
    void Evaluate(XiValue& out, const XiExprContext&) override {
        XiValue(changed_->GetValueHandle()).AssignValue(XiValue("zz*"));
        out = XiValue("abc");
    }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    // The clone refers to the same variable, so evaluating a clone has the same effect.
    void Clone(XiExpr& out) const override { out = XiExpr(new ChangingText(changed_)); }

private:
    XiHandle<XiVariableImp> changed_;
};

// The pattern is evaluated first and its text taken at once: a text whose
// evaluation changes the pattern's variable is matched with the pattern as
// it was.
TEST(ExprBinaryEval, APatternIsTakenBeforeTheTextIsEvaluated) {
    // In the first match "abc" meets the pattern as it was, "ab*", and the evaluation then stores
    // "zz*". The second match takes "zz*" and fails, which shows that the pattern is read again
    // for each evaluation.
    XiHandle<XiVariableImp> pattern = TextVariable(kXiTypeVarString, "ab*");
    EXPECT_TRUE(Eval(Bin(kXiOpLike, XiExpr(new ChangingText(pattern)), Var(pattern))).AsBoolean());
    EXPECT_EQ(Str(pattern->GetValueHandle()), "zz*");
    EXPECT_FALSE(Eval(Bin(kXiOpLike, XiExpr(new ChangingText(pattern)), Var(pattern))).AsBoolean());
}

// The time parts of -1 stand for no time, so the value is a Date, as the type checked in
// DateArithmetic shows.
XiValue DateValue(int32_t year, int32_t month, int32_t day) {
    return XiValue(XiDateTime(new XiDateTimeImp(year, month, day, -1, -1, -1, -1)));
}

// The date parts of 0 stand for no date, which gives a Time.
XiValue TimeValue(int32_t hour, int32_t minute, int32_t second, int32_t ms) {
    return XiValue(XiDateTime(new XiDateTimeImp(0, 0, 0, hour, minute, second, ms)));
}

// Goes through AsDateTime, which hands out a normalised copy; an hour of 24 has to be read from
// the value itself.
XiDateTime DateTimeOf(const XiValue& value) {
    XiDateTime out;
    value.AsDateTime(out);
    return out;
}

// A number added to a date counts days, on either side of the plus. 2024 is a leap year, so the
// day before 1 March is the 29th, and the span from 1 March 2023 is 366 days. The difference of
// two dates is a LongInt, not a date.
TEST(ExprBinaryEval, DateArithmetic) {
    XiValue next = Eval(Bin(kXiOpAdd, XiExpr(DateValue(2023, 12, 31)), Lit(1)));
    ASSERT_EQ(next->GetTypeCode(), kXiTypeDate);
    XiDateTime d = DateTimeOf(next);
    EXPECT_EQ(d->GetYear(), 2024);
    EXPECT_EQ(d->GetMonth(), 1);
    EXPECT_EQ(d->GetDay(), 1);

    XiValue before = Eval(Bin(kXiOpAdd, Lit(-1), XiExpr(DateValue(2024, 3, 1))));
    EXPECT_EQ(before->GetTypeCode(), kXiTypeDate);
    EXPECT_EQ(DateTimeOf(before)->GetDay(), 29);

    XiValue back = Eval(Bin(kXiOpSubtract, XiExpr(DateValue(2024, 3, 1)), Lit(1)));
    EXPECT_EQ(DateTimeOf(back)->GetMonth(), 2);
    EXPECT_EQ(DateTimeOf(back)->GetDay(), 29);

    XiValue days = Eval(Bin(kXiOpSubtract, XiExpr(DateValue(2024, 3, 1)), XiExpr(DateValue(2023, 3, 1))));
    EXPECT_EQ(days->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(days.AsLongInt(), 366);
}

TEST(ExprBinaryEval, TimeArithmeticInMillisecondsWithoutWrap) {
    XiValue later = Eval(Bin(kXiOpAdd, XiExpr(TimeValue(10, 0, 0, 0)), Lit(1000)));
    ASSERT_EQ(later->GetTypeCode(), kXiTypeTime);
    EXPECT_EQ(DateTimeOf(later)->GetSecond(), 1);

    // 23:59:59 plus 2000 ms is 24:00:01; the hour runs on past midnight instead of starting again
    // at 0.
    XiValue past = Eval(Bin(kXiOpAdd, XiExpr(TimeValue(23, 59, 59, 0)), Lit(2000)));
    XiDateTime t = past->GetDateTime(); // the value's own, not a (normalising) copy
    EXPECT_EQ(t->GetHour(), 24);
    EXPECT_EQ(t->GetMinute(), 0);
    EXPECT_EQ(t->GetSecond(), 1);

    // The difference of two times is a LongInt in milliseconds: one second and 500 ms give 1500.
    XiValue span = Eval(Bin(kXiOpSubtract, XiExpr(TimeValue(10, 0, 1, 500)), XiExpr(TimeValue(10, 0, 0, 0))));
    EXPECT_EQ(span->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(span.AsLongInt(), 1500);
}

// In mode 1 two nulls are equal and null is less than any number; in mode 0 a comparison with null
// is itself a null Boolean.
TEST(ExprBinaryEval, ComparisonsFollowTheContextsNullMode) {
    XiValue kind1 = Eval(Bin(kXiOpEqual, NullLit(), NullLit()), Context(1));
    EXPECT_FALSE(kind1->IsNull());
    EXPECT_TRUE(kind1.AsBoolean());
    EXPECT_TRUE(Eval(Bin(kXiOpLess, NullLit(), Lit(1)), Context(1)).AsBoolean());

    XiValue kind0 = Eval(Bin(kXiOpEqual, NullLit(), NullLit()), Context(0));
    EXPECT_EQ(kind0->GetTypeCode(), kXiTypeBoolean);
    EXPECT_TRUE(kind0->IsNull());
    EXPECT_TRUE(Eval(Bin(kXiOpLess, NullLit(), Lit(1)), Context(0))->IsNull());

    // Nulls last: null is greater than any value.
    EXPECT_TRUE(Eval(Bin(kXiOpGreater, NullLit(), Lit(1)), Context(2)).AsBoolean());
}

TEST(ExprBinaryEval, ComparisonOperators) {
    struct Case {
        int32_t op;
        int32_t left;
        int32_t right;
        bool expected;
    } cases[] = {
        {kXiOpLessEqual, 2, 2, true},     {kXiOpLessEqual, 3, 2, false}, {kXiOpGreaterEqual, 2, 2, true},
        {kXiOpGreaterEqual, 1, 2, false}, {kXiOpLess, 1, 2, true},       {kXiOpGreater, 1, 2, false},
        {kXiOpEqual, 2, 2, true},         {kXiOpNotEqual, 2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(Bin(c.op, Lit(c.left), Lit(c.right))).AsBoolean(), c.expected) << c.op;
    // The short is compared as a Double. If 1.5 were cut to an integer instead, 1 < 1 would be
    // false.
    EXPECT_TRUE(Eval(Bin(kXiOpLess, LitShort(1), Lit(1.5))).AsBoolean());
}

// Typed, yet yields no value when evaluated (as a failed member access does).
class NoValueNode : public XiExprImp {
    XI_TYPE_KIND(NoValueNode, XiExprImp)

public:
    explicit NoValueNode(int32_t code) : code_(code) {}
    // The declared type lets the enclosing node choose its operation before it finds out that no
    // value comes.
    int32_t GetTypeCode() const override { return code_; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "novalue"; }
    bool Equals(const XiExpr&) const override { return false; }
    bool TypeCheck(const XiError&) override { return true; }
    // Leaves the handle empty, which is not the same as a null value: there is no object to ask
    // IsNull.
    void Evaluate(XiValue& out, const XiExprContext&) override { out.Reset(); }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    void Clone(XiExpr& out) const override { out = XiExpr(new NoValueNode(code_)); }

private:
    int32_t code_;
};

XiExpr NoValue(int32_t code) {
    return XiExpr(new NoValueNode(code));
}

// Each operator has to check for the empty handle before it uses the operand, and then go on as
// with null. In arithmetic that equals 0, in joins and matches the empty text, and in logic false.
TEST(ExprBinaryEval, OperandWithoutValueCountsAsNull) {
    XiValue equal = Eval(Bin(kXiOpEqual, NoValue(kXiTypeLongInt), NullLit()), Context(1));
    ASSERT_TRUE(equal.IsSet());
    EXPECT_TRUE(equal.AsBoolean());
    EXPECT_TRUE(Eval(Bin(kXiOpEqual, NoValue(kXiTypeLongInt), Lit(1)), Context(0))->IsNull());
    EXPECT_TRUE(Eval(Bin(kXiOpLess, NoValue(kXiTypeLongInt), Lit(1)), Context(1)).AsBoolean());
    // The expected side puts a literal 0 in place of the missing operand, so subtraction gives -2
    // and the shift 0.
    for (int32_t op : {kXiOpAdd, kXiOpSubtract, kXiOpMultiply, kXiOpShiftLeft, kXiOpBitOr})
        EXPECT_EQ(Eval(Bin(op, NoValue(kXiTypeLongInt), Lit(2))).AsLongInt(),
                  Eval(Bin(op, Lit(0), Lit(2))).AsLongInt());
    EXPECT_EQ(Str(Eval(Bin(kXiOpAdd, Lit("a"), NoValue(kXiTypeVarString)))), "a");
    EXPECT_TRUE(Eval(Bin(kXiOpLike, NoValue(kXiTypeVarString), Lit("*"))).AsBoolean());
    EXPECT_FALSE(Eval(Bin(kXiOpAnd, NoValue(kXiTypeBoolean), Lit(true))).AsBoolean());
    XiExprContext context = Context();
    Eval(Bin(kXiOpIndex, NoValue(kXiTypeArray), Lit(0)), context);
    // An array without a value has no elements, so even index 0 is reported as an error.
    EXPECT_EQ(context->GetErrors()->GetCode(), 106);
    EXPECT_TRUE(Eval(Un(kXiOpNegate, NoValue(kXiTypeLongInt))).IsSet());
    // The branch chosen yields nothing, but the conditional turns that into a null value; an empty
    // handle could not be asked IsNull here.
    EXPECT_TRUE(Eval(Cond(Lit(true), NoValue(kXiTypeLongInt), Lit(1)))->IsNull());
}

// kXiOpLike ignores case and kXiOpExactly does not. A question mark stands for exactly one
// character, so "a?" leaves the c of "abc" over, and the percent sign is an ordinary character.
TEST(ExprBinaryEval, PatternMatching) {
    struct Case {
        int32_t op;
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {kXiOpLike, "Abc", "a*", true},    {kXiOpExactly, "Abc", "a*", false},
        {kXiOpExactly, "Abc", "A*", true}, {kXiOpLike, "abc", "a?", false},
        {kXiOpLike, "abc", "a?c", true},   {kXiOpLike, "", "*", true},
        {kXiOpLike, "a%b", "a%b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(Bin(c.op, Lit(c.text), Lit(c.pattern))).AsBoolean(), c.expected)
            << c.text << " " << c.pattern;
}

// Counts its evaluations: stands for a call with a side effect.
class CountingNode : public XiExprImp {
    XI_TYPE_KIND(CountingNode, XiExprImp)

public:
    // The counter belongs to the caller and must outlive this node and its clones, which all add
    // to the same number.
    explicit CountingNode(int* count) : count_(count) {}
    int32_t GetTypeCode() const override { return kXiTypeBoolean; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "f()"; }
    bool Equals(const XiExpr&) const override { return false; }
    bool TypeCheck(const XiError&) override { return true; }
    void Evaluate(XiValue& out, const XiExprContext&) override {
        ++*count_;
        out = XiValue(true);
    }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    void Clone(XiExpr& out) const override { out = XiExpr(new CountingNode(count_)); }

private:
    int* count_;
};

// The right side is not evaluated when the left side decides, so the count stays 0 after the first
// two. The other two need it once each, which makes 2.
TEST(ExprBinaryEval, LogicShortCircuits) {
    int calls = 0;
    XiExpr f(new CountingNode(&calls));
    EXPECT_FALSE(Eval(Bin(kXiOpAnd, Lit(false), f)).AsBoolean());
    EXPECT_TRUE(Eval(Bin(kXiOpOr, Lit(true), f)).AsBoolean());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Eval(Bin(kXiOpAnd, Lit(true), f)).AsBoolean());
    EXPECT_TRUE(Eval(Bin(kXiOpOr, Lit(false), f)).AsBoolean());
    EXPECT_EQ(calls, 2);
}

XiHandle<XiVariableImp> ArrayVariable(const char* name, int32_t count) {
    XiValueType type(new XiValueTypeImp(kXiTypeArray));
    type->SetElementType(XiValueType(new XiValueTypeImp(kXiTypeLongInt)));
    type->SetLength(count);
    XiHandle<XiVariableImp> variable(new XiVariableImp(XiString(name), type));
    // Each element gets ten times its index, so the value read shows which element was reached.
    for (int32_t i = 0; i < count; ++i)
        variable->GetValueHandle()->GetElement(i)->Assign(XiValue(i * 10));
    return variable;
}

// Indexes start at 0, so index 2 is the last of three elements and holds 20.
TEST(ExprBinaryEval, IndexGivesTheElementItself) {
    XiHandle<XiVariableImp> arr = ArrayVariable("arr", 3);
    XiExpr element = Bin(kXiOpIndex, Var(arr), Lit(2));
    EXPECT_EQ(element->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(Eval(element).AsLongInt(), 20);

    XiHandle<XiVariableImp> through;
    element->GetVariable(through, Context());
    ASSERT_TRUE(through.IsSet());
    XiValue stored;
    // The variable obtained from the index expression stands for the element, not for a copy:
    // setting 99 here changes the array.
    through->SetValue(stored, XiValue(99));
    EXPECT_EQ(XiValue(arr->GetValueHandle()->GetElement(2)).AsLongInt(), 99);

    // Assignment through the index writes the element.
    Eval(Bin(kXiOpAssign, Bin(kXiOpIndex, Var(arr), Lit(0)), Lit(7)));
    EXPECT_EQ(XiValue(arr->GetValueHandle()->GetElement(0)).AsLongInt(), 7);

    // Index 3 is the first one past the end and the likeliest slip in a range check; a negative
    // index must not be counted from the end.
    for (int32_t index : {3, 5, -1}) {
        XiExprContext context = Context();
        XiValue value = Eval(Bin(kXiOpIndex, Var(arr), Lit(index)), context);
        EXPECT_TRUE(value->IsNull());
        EXPECT_EQ(context->GetErrors()->GetCode(), 106);
        EXPECT_EQ(std::string(context->GetErrors()->GetMessage().c_str()), MessageText(650));
    }
}

TEST(ExprBinaryEval, AssignmentConvertsAndReportsLostValues) {
    XiHandle<XiVariableImp> s = Variable("s", kXiTypeVarString);
    XiValue result = Eval(Bin(kXiOpAssign, Var(s), Lit(42)));
    EXPECT_EQ(Str(s->GetValueHandle()), "42");
    // Compares addresses: an assignment yields the variable's own value, not a copy of it.
    EXPECT_EQ(result.Get(), s->GetValueHandle().Get());

    // 99999999999 is more than a LongInt holds. The variable loses its old 5 and becomes null, and
    // the loss is reported.
    XiHandle<XiVariableImp> n = Variable("n", kXiTypeLongInt, "5");
    XiExprContext context = Context();
    Eval(Bin(kXiOpAssign, Var(n), Lit("99999999999")), context);
    EXPECT_TRUE(n->GetValueHandle()->IsNull());
    EXPECT_EQ(context->GetErrors()->GetCode(), 1);
    EXPECT_EQ(std::string(context->GetErrors()->GetMessage().c_str()), MessageText(709));

    // A right side without a value assigns null.
    XiHandle<XiVariableImp> m = Variable("m", kXiTypeLongInt, "5");
    // The unknown name evaluates to nothing, so the old 5 is replaced by null and not kept.
    Eval(Bin(kXiOpAssign, Var(m), Name("nosuch")));
    EXPECT_TRUE(m->GetValueHandle()->IsNull());
}

TEST(ExprBinaryEval, MemberAccessErrors) {
    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("m", kXiTypeLongInt);
    XiHandle<XiVariableImp> obj = ObjectVariable("obj", cls.Get());
    XiHandle<XiVariableImp> member;
    obj->GetValueHandle()->GetObject()->LookupMember(member, XiString("m"));
    member->GetValueHandle()->Assign(XiValue(8));

    XiExpr access = Bin(kXiOpMember, Var(obj), Name("m"));
    EXPECT_EQ(access->GetTypeCode(), kXiTypeLongInt);
    XiValue value = Eval(access);
    EXPECT_EQ(value.AsLongInt(), 8);
    // Member access gives the value inside the object itself, so a successful read copies nothing.
    EXPECT_EQ(value.Get(), member->GetValueHandle().Get());

    XiExprContext unknown = Context();
    Eval(Bin(kXiOpMember, Var(obj), Name("nosuch")), unknown);
    EXPECT_EQ(unknown->GetErrors()->GetCode(), 106);
    XiString expected;
    // The expected message is looked up with the same arguments, the member before the object, so
    // the test doesn't depend on the wording.
    LookupString(expected, 769, "nosuch", "obj");
    EXPECT_STREQ(unknown->GetErrors()->GetMessage().c_str(), expected.c_str());

    // The variable knows its class but holds no object. The type of "m" can therefore still be
    // found, while reading it has to fail.
    XiValueType type(new XiValueTypeImp(kXiTypeObject));
    type->SetClassDef(XiHandle<XiValueObjectDefImp>(cls));
    XiHandle<XiVariableImp> empty(new XiVariableImp(XiString("none"), type));
    empty->GetValueHandle()->SetObject(XiHandle<XiValueObjectImp>());
    XiExprContext noObject = Context();
    // A failed access yields a null value of the member's type, not the member's own.
    XiValue none = Eval(Bin(kXiOpMember, Var(empty), Name("m")), noObject);
    ASSERT_TRUE(none.IsSet());
    EXPECT_TRUE(none->IsNull());
    EXPECT_EQ(none->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(noObject->GetErrors()->GetCode(), 106);
    LookupString(expected, 766, "none");
    EXPECT_STREQ(noObject->GetErrors()->GetMessage().c_str(), expected.c_str());

    // An object that no script variable refers to any more.
    obj->GetValueHandle()->GetObject()->SetScriptRefs(0);
    XiExprContext released = Context();
    XiValue gone = Eval(access, released);
    ASSERT_TRUE(gone.IsSet());
    // The null has to be a separate value; setting the member's own value to null would destroy
    // the 8 checked below.
    EXPECT_NE(gone.Get(), member->GetValueHandle().Get());
    EXPECT_TRUE(gone->IsNull());
    EXPECT_EQ(gone->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(XiValue(member->GetValueHandle()).AsLongInt(), 8);
    LookupString(expected, 775, "m", "obj");
    EXPECT_STREQ(released->GetErrors()->GetMessage().c_str(), expected.c_str());
}

TEST(ExprBinaryEval, AssignmentToUnknownMemberIsReportedAndDropped) {
    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("m", kXiTypeLongInt);
    XiHandle<XiVariableImp> obj = ObjectVariable("obj", cls.Get());
    XiExprContext context = Context();
    XiHandle<XiVariableImp> detached;
    // An unknown member still gives the assignment a variable to write to, so it can run to its
    // end. That variable is not part of the object.
    Bin(kXiOpMember, Var(obj), Name("nosuch"))->GetOrCreateVariable(detached, context);
    ASSERT_TRUE(detached.IsSet());
    EXPECT_EQ(detached->GetValueType()->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(context->GetErrors()->GetCode(), 106);

    Eval(Bin(kXiOpAssign, Bin(kXiOpMember, Var(obj), Name("nosuch")), Lit(3)));
    XiHandle<XiVariableImp> found;
    obj->GetValueHandle()->GetObject()->LookupMember(found, XiString("nosuch"));
    // The assignment must not add the member to the object.
    EXPECT_TRUE(found.IsEmpty());
}

// Plain assignment gives the target an object of its own with the same member values. Value
// assignment makes both variables refer to one object and moves the script reference counts along.
TEST(ExprBinaryEval, ObjectAssignmentCopiesAndValueAssignShares) {
    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("m", kXiTypeLongInt);
    XiHandle<XiVariableImp> a = ObjectVariable("a", cls.Get());
    XiHandle<XiVariableImp> b = ObjectVariable("b", cls.Get());
    XiHandle<XiVariableImp> bm;
    b->GetValueHandle()->GetObject()->LookupMember(bm, XiString("m"));
    bm->GetValueHandle()->Assign(XiValue(5));

    XiExpr copy = Bin(kXiOpAssign, Var(a), Var(b));
    EXPECT_EQ(copy->GetTypeCode(), kXiTypeObject);
    Eval(copy);
    XiHandle<XiValueObjectImp> aObject = a->GetValueHandle()->GetObject();
    ASSERT_TRUE(aObject.IsSet());
    EXPECT_NE(aObject.Get(), b->GetValueHandle()->GetObject().Get());
    XiHandle<XiVariableImp> am;
    aObject->LookupMember(am, XiString("m"));
    EXPECT_EQ(XiValue(am->GetValueHandle()).AsLongInt(), 5);

    XiHandle<XiVariableImp> c = ObjectVariable("c", cls.Get());
    // Held here so that its count can still be read after the variable has let go of it.
    XiHandle<XiValueObjectImp> old = c->GetValueHandle()->GetObject();
    XiHandle<XiValueObjectImp> shared = b->GetValueHandle()->GetObject();
    XiExpr share = Bin(kXiOpValueAssign, Var(c), Var(b));
    EXPECT_EQ(share->GetTypeCode(), kXiTypeBoolean);
    EXPECT_TRUE(Eval(share).AsBoolean());
    EXPECT_EQ(c->GetValueHandle()->GetObject().Get(), shared.Get());
    // Two references now, from b and c; the object that c held before is down to 0.
    EXPECT_EQ(shared->GetScriptRefs(), 2);
    EXPECT_EQ(old->GetScriptRefs(), 0);
    // The result tells whether anything changed. c already refers to this object, so the answer is
    // false and the count must stay at 2.
    EXPECT_FALSE(Eval(share).AsBoolean());
    EXPECT_EQ(shared->GetScriptRefs(), 2);
}

} // namespace
