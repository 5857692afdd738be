/*
 * Puts two ways of reaching the same value side by side: a short store into an existing value
 * object, and a general conversion or comparison. In most tests the two results are turned into
 * text that shows type code, null state, initialised state, length and content, so a difference in
 * any of these fails even when the printed content matches. Variables and results are reached
 * through shared handles, so some tests also check which object a result is and what becomes of it
 * once it is held or dropped. A variable class with its own store override serves as the general
 * side for compound assignments and shows that overrides are still called.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/expr/expr_type_rules.h"
#include "tests/core/expr/expr_test_support.h"

// Numbers and flags stored in place, and result values used again, against
// the general paths they stand for.

using namespace exprtest;

namespace {

// What a reader can see of a value.
std::string Describe(const XiValue& value) {
    // The empty handle is answered first because the lines below dereference it. An empty handle
    // and a null value therefore read differently, "empty" against a text with " null".
    if (value.IsEmpty())
        return "empty";
    XiString text;
    value->ToString(text);
    // Length and initialised state are part of the text so that two values with the same
    // characters can still differ. A VarString holding "abc" reads "1 set init 4 abc": type code
    // 1, not null, initialised, length 4 for three characters.
    return std::to_string(value->GetTypeCode()) + (value->IsNull() ? " null" : " set") +
           (value->IsInitialised() ? " init " : " uninit ") + std::to_string(value->GetLength()) + " " +
           text.c_str();
}

// A LongInt source, or a null one.
XiValue LongSource(int32_t n, bool null) {
    // The number is assigned before the null flag is set, so a null source here is a value that
    // was given a number first and then marked null, as in the case with 5.
    XiValue value = XiNewValueOfCode(kXiTypeLongInt);
    value.AssignValue(XiValue(n));
    if (null)
        value->SetNull(true);
    return value;
}

// The rows hold no expected results, since the converting assignment supplies them. They cover the
// int32_t limits, a null source, 70000 going into a ShortInt, which is beyond 16 bits, and targets
// of another kind: Double, VarString and Boolean.
TEST(InPlace, AssignmentAgreesWithTheConvertingAssignment) {
    struct Case {
        int32_t target;
        int32_t number;
        bool null;
    } cases[] = {
        {kXiTypeLongInt, 42, false},   {kXiTypeLongInt, INT_MIN, false}, {kXiTypeLongInt, INT_MAX, false},
        {kXiTypeLongInt, 5, true},     {kXiTypeShortInt, 70000, false},  {kXiTypeDouble, -3, false},
        {kXiTypeVarString, 12, false}, {kXiTypeBoolean, 0, false},
    };
    for (const Case& c : cases) {
        const XiValue source = LongSource(c.number, c.null);
        // Both targets start as new values of the same type code, so a difference afterwards can
        // only come from the way the source was stored.
        XiValue fast = XiNewValueOfCode(c.target);
        XiValue general = XiNewValueOfCode(c.target);
        fast->Assign(source);
        ConvertValue(source, general);
        EXPECT_EQ(Describe(fast), Describe(general)) << c.target << " " << c.number << " " << c.null;
    }
}

TEST(InPlace, FlagsAgreeWithAssigningABoolean) {
    // Both flags are tried on a target that starts null and on one that does not, because the
    // direct store must leave the same null state behind as the assignment, not just the same
    // flag.
    for (bool flag : {true, false}) {
        for (bool startNull : {true, false}) {
            XiValue fast = XiNewValueOfCode(kXiTypeBoolean);
            XiValue general = XiNewValueOfCode(kXiTypeBoolean);
            fast->SetNull(startNull);
            general->SetNull(startNull);
            ASSERT_TRUE(fast->StoreBoolean(flag));
            general.AssignValue(XiValue(flag));
            EXPECT_EQ(Describe(fast), Describe(general)) << flag << startNull;
        }
    }
    // StoreBoolean reports through its return value whether it applied. A LongInt target answers
    // false, so a caller has to check the answer before it counts the flag as stored.
    EXPECT_FALSE(XiNewValueOfCode(kXiTypeLongInt)->StoreBoolean(true));
}

// A value that has held 7 must be indistinguishable from a new one after the reset, including its
// null and initialised state; otherwise a result used again would show traces of its earlier use.
TEST(InPlace, AResetValueIsLikeANewOne) {
    for (int32_t code :
         {kXiTypeLongInt, kXiTypeShortInt, kXiTypeBoolean, kXiTypeDouble, kXiTypeFloat, kXiTypeNumeric}) {
        XiValue used = XiNewValueOfCode(code);
        used.AssignValue(XiValue(7));
        ASSERT_TRUE(used->ResetToFresh());
        EXPECT_EQ(Describe(used), Describe(XiNewValueOfCode(code))) << code;
    }
    XiValue text = XiNewValueOfCode(kXiTypeVarString);
    text.AssignValue(XiValue("abc"));
    // A VarString refuses this reset and keeps its content: the text still reads "abc" afterwards.
    // ResetTextToFresh is the counterpart that accepts it.
    EXPECT_FALSE(text->ResetToFresh());
    EXPECT_EQ(Describe(text), "1 set init 4 abc");
}

// The three texts are an empty one, a short one and one too long for the inline buffer, so the
// reset is tried with the characters held in different places.
TEST(InPlace, AResetTextIsLikeANewOne) {
    for (const char* text : {"", "abc", "a text longer than the inline buffer of a value"}) {
        XiValue used = XiNewValueOfCode(kXiTypeVarString);
        used.AssignValue(XiValue(text));
        ASSERT_TRUE(used->ResetTextToFresh());
        EXPECT_EQ(Describe(used), Describe(XiNewValueOfCode(kXiTypeVarString))) << text;
    }
    XiValue number = XiNewValueOfCode(kXiTypeLongInt);
    number.AssignValue(XiValue(7));
    // The refusal must leave the number alone, which is why 7 is read back after the call.
    EXPECT_FALSE(number->ResetTextToFresh());
    EXPECT_EQ(number.AsLongInt(), 7);
}

// The INT_MIN and INT_MAX rows matter for a comparison done by subtraction: INT_MIN - INT_MAX does
// not fit into 32 bits, and its wrapped sign would give the wrong order. The last row has equal
// numbers with a null on the left, so the null flag has to count.
TEST(InPlace, ComparisonsOfNumbersAgreeWithTheGeneralComparison) {
    struct Case {
        int32_t left;
        int32_t right;
        bool leftNull;
    } cases[] = {
        {1, 2, false},  {2, 1, false}, {3, 3, false}, {INT_MIN, INT_MAX, false}, {INT_MAX, INT_MIN, false},
        {-1, 0, false}, {4, 4, true},
    };
    const int32_t operators[] = {kXiOpLess,         kXiOpLessEqual, kXiOpGreater,
                                 kXiOpGreaterEqual, kXiOpEqual,     kXiOpNotEqual};
    for (const Case& c : cases) {
        for (int32_t op : operators) {
            const XiValue left = LongSource(c.left, c.leftNull);
            const XiValue right = LongSource(c.right, false);
            // Through the node, with LongInt operands...
            const XiValue fast = Eval(Bin(op, XiExpr(left), XiExpr(right)));
            // ...and with the right operand a Double of the same number,
            // which takes the general comparison.
            const XiValue general = Eval(Bin(op, XiExpr(left), Lit(static_cast<double>(c.right))));
            // A double represents all 32-bit integers exactly, so turning the right operand into a
            // Double does not change its number. A mismatch therefore points at the comparison
            // path and not at rounding.
            EXPECT_EQ(Describe(fast), Describe(general)) << op << " " << c.left << " " << c.right;
        }
    }
}

// Evaluating the same node again in the same context may use an earlier result object again, but
// not while somebody still holds it. The results from x = 1 are kept here while x becomes 5, and
// both sets are read afterwards.
TEST(InPlace, AHeldResultIsNotTakenByTheNextEvaluation) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "1");
    const XiExprContext context = Context();
    const XiExpr sum = Bin(kXiOpAdd, Var(x), Lit(10));
    const XiExpr less = Bin(kXiOpLess, Var(x), Lit(2));
    const XiValue first = Eval(sum, context);
    const XiValue firstFlag = Eval(less, context);
    x->GetValueHandle()->Assign(XiValue(5));
    const XiValue second = Eval(sum, context);
    const XiValue secondFlag = Eval(less, context);
    EXPECT_FALSE(first.SameObject(second));
    // The held sum must still be 1 + 10 = 11 although the second evaluation gave 5 + 10 = 15. The
    // flags follow the same pattern: 1 < 2 stays true while 5 < 2 is false.
    EXPECT_EQ(first.AsLongInt(), 11);
    EXPECT_EQ(second.AsLongInt(), 15);
    EXPECT_TRUE(firstFlag.AsBoolean());
    EXPECT_FALSE(secondFlag.AsBoolean());
    // A result changed and let go: the next one starts as a new value.
    {
        // The handle ends with the block, so nobody here holds this result when the next
        // evaluation starts. The null flag set on it must not show up there.
        XiValue dropped = Eval(sum, context);
        dropped->SetNull(true);
    }
    EXPECT_EQ(Describe(Eval(sum, context)), Describe(second));
}

// Only the variable is compared, and the value of the expression is dropped, because a
// post-decrement yields the old number and would need another expectation.
TEST(InPlace, IncrementsAgreeWithAssigningTheNumber) {
    for (int32_t start : {0, 41, INT_MAX, INT_MIN}) {
        for (int32_t op : {kXiOpPreIncrement, kXiOpPostDecrement}) {
            XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "0");
            x->GetValueHandle()->Assign(XiValue(start));
            (void)Eval(Un(op, Var(x)), Context());
            // Plain int addition past INT_MAX is undefined in C++, so the expectation goes through
            // XiWrapAdd. The start values INT_MAX and INT_MIN exercise this at both ends, while 41
            // simply becomes 42 or 40.
            const int32_t expected = op == kXiOpPreIncrement ? XiWrapAdd(start, 1) : XiWrapAdd(start, -1);
            EXPECT_EQ(Describe(x->GetValueHandle()), Describe(LongSource(expected, false))) << start << op;
        }
    }
}

// A variable whose stores the test counts: its assignment is not the plain one.
class CountingVariable : public XiVariableImp {
public:
    using XiVariableImp::XiVariableImp;
    // The base class still does the storing, so the variable ends up with the same content as a
    // plain one and differs only in having an override that must be called.
    void SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source) override {
        ++stores;
        XiVariableImp::SetValue(out, source);
    }
    int stores = 0;
};

// The value a target of the code holds after the converting assignment of
// the text, as the general join and its assignment store it.
XiValue AssignedText(const XiValueType& type, const std::string& text) {
    // The value is made from the caller's type object and not from a bare type code, so a length
    // set on that type takes part in the conversion.
    XiValue value(type);
    ConvertValue(XiValue(text.c_str()), value);
    return value;
}

// The test keeps a plain std::string as a model of the target and compares the variable with it
// after each round. The rows vary the start (empty, null, 30 characters) and the tail (text,
// number, the target itself), and one uses a type of fixed length.
TEST(InPlace, TextsJoinedOntoAVariableAgreeWithTheConvertingAssignment) {
    // The LongStart row keeps only a pointer into this string, so it must outlive the table.
    const std::string longText(30, 'q');
    struct Case {
        const char* name;
        int32_t code;      // the target's type; String of length 5
        const char* start; // null: a null value
        const char* tail;  // the literal appended; null: the target itself, "7": the number
    } cases[] = {
        {"Letters", kXiTypeVarString, "", "x"},
        {"OntoNull", kXiTypeVarString, nullptr, "ab"},
        {"LongStart", kXiTypeVarString, longText.c_str(), "yz"},
        {"Number", kXiTypeVarString, "n", "7"},
        {"Itself", kXiTypeVarString, "ab", nullptr},
        {"FixedLength", kXiTypeString, "ab", "x"},
    };
    for (const Case& c : cases) {
        // t += x; t = t + x; t = t + x + "-"; t = t + "-" + x.
        for (int form = 0; form < 4; ++form) {
            SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(form));
            // A new type object is made for each form because SetLength changes the object itself,
            // and both the variable and the expected value refer to it.
            XiValueType type(new XiValueTypeImp(c.code));
            if (c.code == kXiTypeString)
                type->SetLength(5);
            XiHandle<XiVariableImp> t(new XiVariableImp(XiString("t"), type));
            if (c.start)
                t->GetValueHandle()->Assign(XiValue(c.start));
            else
                t->GetValueHandle()->SetNull(true);
            const bool number = c.tail && std::string(c.tail) == "7";
            // With a null tail the variable is both target and appended operand, so the join reads
            // the text that it is extending.
            const XiExpr tail = !c.tail ? Var(t) : number ? Lit(7) : Lit(c.tail);
            // The array is indexed by form. Entry 0 only keeps the indexes aligned, since form 0
            // uses the compound operator with the tail directly.
            const XiExpr joins[] = {tail, Bin(kXiOpAdd, Var(t), tail),
                                    Bin(kXiOpAdd, Bin(kXiOpAdd, Var(t), tail), Lit("-")),
                                    Bin(kXiOpAdd, Bin(kXiOpAdd, Var(t), Lit("-")), tail)};
            const XiExpr expr =
                form == 0 ? Bin(kXiOpAddAssign, Var(t), tail) : Bin(kXiOpAssign, Var(t), joins[form]);
            const XiExprContext context = Context();
            std::string expected = c.start ? c.start : "";
            // Enough rounds to outgrow the inline buffer and the grown ones.
            for (int round = 0; round < 10; ++round) {
                // The characters are written past the value's own methods, so a text length
                // remembered from the previous join would be out of date. In the Letters row with
                // form 0 this round must give "rawx".
                if (round == 6 && c.code == kXiTypeVarString) {
                    // Written raw, shorter than before: the next join reads it anew.
                    std::strcpy(static_cast<char*>(t->GetValueHandle()->DataPointer()), "raw");
                    expected = "raw";
                }
                // The old text has to be copied before the evaluation, since that changes it. When
                // the target is its own tail, "ab" becomes "abab" in forms 0 and 1, "abab-" in
                // form 2 and "ab-ab" in form 3.
                const std::string before = Str(t->GetValueHandle());
                const std::string added = !c.tail ? before : c.tail;
                expected += form == 2 ? added + "-" : form == 3 ? "-" + added : added;
                const XiValue result = Eval(expr, context);
                const XiValue want = AssignedText(type, expected);
                EXPECT_EQ(Describe(t->GetValueHandle()), Describe(want)) << round;
                // The assignment yields the variable's own value object and not a copy, whichever
                // way the join was stored.
                EXPECT_TRUE(result.SameObject(t->GetValueHandle())) << round;
                expected = Str(want); // a fixed length cuts it
            }
        }
    }
}

// A compound assignment stores in place into a variable of the plain
// assignment; into one of its own assignment it goes the general way. Both
// must end alike, with the same result, for every operator and type.
TEST(InPlace, CompoundAssignmentsAgreeWithTheGeneralStore) {
    struct Target {
        int32_t code;
        const char* start; // null: a null value
    } targets[] = {
        {kXiTypeLongInt, "7"},    {kXiTypeLongInt, "2147483647"}, {kXiTypeLongInt, nullptr},
        {kXiTypeDouble, "2.5"},   {kXiTypeDouble, nullptr},       {kXiTypeShortInt, "32767"},
        {kXiTypeNumeric, "1.25"}, {kXiTypeFloat, "0.5"},          {kXiTypeVarString, "ab"},
    };
    const int32_t operators[] = {kXiOpAddAssign, kXiOpSubtractAssign, kXiOpMultiplyAssign, kXiOpDivideAssign,
                                 kXiOpRemainderAssign};
    // The right operands are picked for their edge cases: 0 as a divisor, a fraction against
    // integer targets, a text holding a number, and NULL.
    const XiExpr rights[] = {Lit(3), Lit(0), Lit(-1.5), Lit("4"), NullLit()};
    for (const Target& target : targets) {
        for (int32_t op : operators) {
            for (const XiExpr& right : rights) {
                XiValueType type(new XiValueTypeImp(target.code));
                XiHandle<XiVariableImp> plain(new XiVariableImp(XiString("p"), type));
                // The override in this class is what sends the store the general way. Both
                // variables share one type object and get the same start, so the route is the only
                // difference between them.
                XiHandle<XiVariableImp> general(new CountingVariable(XiString("g"), type));
                for (const XiHandle<XiVariableImp>& v : {plain, general}) {
                    if (target.start)
                        v->GetValueHandle()->Assign(XiValue(target.start));
                    else
                        v->GetValueHandle()->SetNull(true);
                }
                const XiExpr fast = Bin(op, Var(plain), right);
                if (fast->GetTypeCode() == kXiTypeUnknown)
                    continue; // refused by the type rules
                // Each side gets its own context so that the errors it raises are kept apart;
                // their codes are compared below along with the stored values and results.
                const XiExprContext fastContext = Context(), generalContext = Context();
                const XiValue fastResult = Eval(fast, fastContext);
                const XiValue generalResult = Eval(Bin(op, Var(general), right), generalContext);
                const std::string trace = std::to_string(target.code) + " " +
                                          (target.start ? target.start : "null") + " op " +
                                          std::to_string(op) + " " + Text(right);
                EXPECT_EQ(Describe(plain->GetValueHandle()), Describe(general->GetValueHandle())) << trace;
                EXPECT_EQ(Describe(fastResult), Describe(generalResult)) << trace;
                EXPECT_EQ(fastContext->GetErrors()->GetCode(), generalContext->GetErrors()->GetCode())
                    << trace;
            }
        }
    }
}

// Unary operators store their number or flag into the fresh result in
// place: it must read as the converting assignment of that number leaves it.
TEST(InPlace, UnaryResultsAgreeWithAssigningTheirNumber) {
    XiHandle<XiVariableImp> unset = Variable("u", kXiTypeLongInt);
    unset->GetValueHandle()->SetNull(true);
    // The number is given without its type. Negating INT_MIN gives INT_MIN again because the
    // positive number does not fit, a null operand gives a set 0, and ~6 is -7 in two's
    // complement.
    struct Case {
        const char* name;
        int32_t op;
        XiExpr operand;
        XiValue number; // what the operator computes
    } cases[] = {
        {"NegatedLongInt", kXiOpNegate, Lit(5), XiValue(-5)},
        {"NegatedMinimum", kXiOpNegate, Lit(INT_MIN), XiValue(INT_MIN)},
        {"NegatedNull", kXiOpNegate, Var(unset), XiValue(0)},
        {"NegatedShortInt", kXiOpNegate, LitShort(3), XiValue(-3)},
        {"NegatedDouble", kXiOpNegate, Lit(2.5), XiValue(-2.5)},
        {"NegatedNumeric", kXiOpNegate, LitOf(kXiTypeNumeric, "1.5"), XiValue(-2.0)},
        {"PlusDouble", kXiOpUnaryPlus, Lit(-0.25), XiValue(-0.25)},
        {"Not", kXiOpNot, Lit(true), XiValue(false)},
        {"Complement", kXiOpComplement, Lit(6), XiValue(-7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiExpr node = Un(c.op, c.operand);
        // The expected value takes its type from the node, so a row does not fix the result type;
        // it fixes what the number looks like once converted to that type.
        XiValue want = XiNewValueOfCode(node->GetTypeCode());
        want.AssignValue(c.number);
        EXPECT_EQ(Describe(Eval(node)), Describe(want));
    }
}

TEST(InPlace, ATextVariableOfItsOwnAssignmentIsStoredThroughIt) {
    XiHandle<CountingVariable> t(
        new CountingVariable(XiString("t"), XiValueType(new XiValueTypeImp(kXiTypeVarString))));
    // A second handle to the same object: this one has the base type used for building nodes,
    // while t keeps access to the counter.
    const XiHandle<XiVariableImp> variable(t.Get());
    const XiExprContext context = Context();
    (void)Eval(Bin(kXiOpAddAssign, Var(variable), Lit("ab")), context);
    (void)Eval(Bin(kXiOpAssign, Var(variable), Bin(kXiOpAdd, Var(variable), Lit("c"))), context);
    // One store for the += and one for the assignment of a join. A short join that wrote the
    // characters directly would still give "abc" but leave the count too low.
    EXPECT_EQ(t->stores, 2);
    EXPECT_EQ(Str(t->GetValueHandle()), "abc");
}

} // namespace
