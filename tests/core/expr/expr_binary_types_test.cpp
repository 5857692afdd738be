/*
 * Builds small operator trees from literals, variables and names and checks the type each tree
 * answers before it is run. A type code of kXiTypeUnknown stands for a refused combination, and
 * TypeCheck then returns false and reports to the receiver it is given. Building a node can also
 * change its children, as when a text beside a Date becomes a Date. The cases move from plain
 * operators to indexing, NULL, assignment, member access and operands typed at run time.
 */
#include <gtest/gtest.h>

#include "core/date_time.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

// Makes an operand of the wanted type code. Codes without a literal of their own here, such as
// Float, Numeric and String, fall to the default and take a new value made from the code.
XiExpr Typed(int32_t code) {
    switch (code) {
    case kXiTypeShortInt:
        return LitShort(1);
    case kXiTypeLongInt:
        return Lit(1);
    case kXiTypeDouble:
        return Lit(1.5);
    case kXiTypeBoolean:
        return Lit(true);
    case kXiTypeVarString:
        return Lit("ab");
    case kXiTypeDate:
        // The three date kinds differ only in the parts given: a Date has -1 in its last four
        // parts, a Time has 0 in its first three, and a DateTime fills both groups.
        return XiExpr(XiValue(XiDateTime(new XiDateTimeImp(2024, 5, 6, -1, -1, -1, -1))));
    case kXiTypeTime:
        return XiExpr(XiValue(XiDateTime(new XiDateTimeImp(0, 0, 0, 10, 0, 0, 0))));
    case kXiTypeDateTime:
        return XiExpr(XiValue(XiDateTime(new XiDateTimeImp(2024, 5, 6, 10, 0, 0, 0))));
    default:
        return XiExpr(XiNewValueOfCode(code));
    }
}

// One row of the operator table. An expected type of kXiTypeUnknown also means that TypeCheck has
// to refuse the node, so no separate flag is kept.
struct TypeCase {
    int32_t op;
    int32_t left;
    int32_t right;
    int32_t expected;
};

TEST(ExprBinaryTypes, OperatorRules) {
    // Operand order and operator both matter. Two LongInts divide to a Double but leave a LongInt
    // remainder; Date minus Date is a LongInt, while Date plus Date is refused.
    const TypeCase cases[] = {
        {kXiOpDivide, kXiTypeLongInt, kXiTypeLongInt, kXiTypeDouble},
        {kXiOpRemainder, kXiTypeLongInt, kXiTypeLongInt, kXiTypeLongInt},
        {kXiOpRemainder, kXiTypeDouble, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpShiftLeft, kXiTypeFloat, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpAdd, kXiTypeShortInt, kXiTypeBoolean, kXiTypeLongInt},
        {kXiOpAdd, kXiTypeFloat, kXiTypeLongInt, kXiTypeDouble},
        {kXiOpMultiply, kXiTypeNumeric, kXiTypeShortInt, kXiTypeDouble},
        {kXiOpAdd, kXiTypeVarString, kXiTypeLongInt, kXiTypeVarString},
        {kXiOpAdd, kXiTypeLongInt, kXiTypeVarString, kXiTypeVarString},
        {kXiOpAdd, kXiTypeDate, kXiTypeLongInt, kXiTypeDate},
        {kXiOpAdd, kXiTypeLongInt, kXiTypeDateTime, kXiTypeDateTime},
        {kXiOpAdd, kXiTypeDate, kXiTypeDate, kXiTypeUnknown},
        {kXiOpSubtract, kXiTypeDate, kXiTypeDate, kXiTypeLongInt},
        {kXiOpSubtract, kXiTypeTime, kXiTypeTime, kXiTypeLongInt},
        {kXiOpSubtract, kXiTypeDate, kXiTypeTime, kXiTypeLongInt},
        {kXiOpSubtract, kXiTypeDate, kXiTypeLongInt, kXiTypeDate},
        {kXiOpSubtract, kXiTypeVarString, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpLess, kXiTypeShortInt, kXiTypeDouble, kXiTypeBoolean},
        {kXiOpEqual, kXiTypeBoolean, kXiTypeLongInt, kXiTypeBoolean},
        {kXiOpEqual, kXiTypeDate, kXiTypeDateTime, kXiTypeBoolean},
        {kXiOpEqual, kXiTypeTime, kXiTypeDateTime, kXiTypeUnknown},
        {kXiOpEqual, kXiTypeVarString, kXiTypeString, kXiTypeBoolean},
        {kXiOpLike, kXiTypeVarString, kXiTypeVarString, kXiTypeBoolean},
        {kXiOpLike, kXiTypeVarString, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpAnd, kXiTypeBoolean, kXiTypeBoolean, kXiTypeBoolean},
        {kXiOpAnd, kXiTypeBoolean, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpOr, kXiTypeLongInt, kXiTypeLongInt, kXiTypeUnknown},
        {kXiOpValueAssign, kXiTypeLongInt, kXiTypeVarString, kXiTypeBoolean},
        {kXiOpAssign, kXiTypeLongInt, kXiTypeLongInt, kXiTypeUnknown}, // a literal is no place
        {kXiOpConditional, kXiTypeLongInt, kXiTypeLongInt, kXiTypeUnknown},
    };
    for (const TypeCase& c : cases) {
        XiExpr node = Bin(c.op, Typed(c.left), Typed(c.right));
        EXPECT_EQ(node->GetTypeCode(), c.expected) << "op " << c.op << " on " << c.left << ", " << c.right;
        // The receiver is an empty handle, so the verdict has to come from the return value alone.
        // For Double % LongInt the row expects kXiTypeUnknown, which makes the right side false.
        EXPECT_EQ(node->TypeCheck(XiError()), c.expected != kXiTypeUnknown) << "op " << c.op;
    }
}

TEST(ExprBinaryTypes, RefusalIsReportedOncePerReceiver) {
    XiHandle<XiErrorGroupImp> errors = Errors();
    XiExpr node = Bin(kXiOpRemainder, Lit(7.5), Lit(2));
    EXPECT_FALSE(node->TypeCheck(errors));
    ASSERT_EQ(errors->GetErrorCount(), 1);
    // The error code is 1, although the message text comes from string 638; the two numbers are
    // not the same thing.
    EXPECT_EQ(errors->GetCode(), 1);
    XiString expected;
    // The expected text is built from the same string table with both type names and the
    // operator's sign, so the test holds for whatever wording the table has.
    LookupString(expected, 638, "Double", "LongInt", "%");
    EXPECT_STREQ(errors->GetMessage().c_str(), expected.c_str());

    // A receiver that holds an error already gets no second report.
    EXPECT_FALSE(Bin(kXiOpAnd, Lit(true), Lit(1))->TypeCheck(errors));
    EXPECT_EQ(errors->GetErrorCount(), 1);

    // A new receiver is needed here, because the first one holds an error and would take no second
    // report.
    XiHandle<XiErrorGroupImp> fresh = Errors();
    EXPECT_FALSE(Bin(kXiOpIndex, Lit(1), Lit(0))->TypeCheck(fresh));
    LookupString(expected, 638, "LongInt", "LongInt", "[]");
    EXPECT_STREQ(fresh->GetMessage().c_str(), expected.c_str());
}

TEST(ExprBinaryTypes, IndexNeedsAnArrayAndAnIntegerIndex) {
    XiValueType type(new XiValueTypeImp(kXiTypeArray));
    // The array's element type is what an index expression has to answer, so Double is expected
    // below and not the array's own code.
    type->SetElementType(XiValueType(new XiValueTypeImp(kXiTypeDouble)));
    type->SetLength(2);
    XiExpr arr = Var(XiHandle<XiVariableImp>(new XiVariableImp(XiString("arr"), type)));
    XiExpr byInt = Bin(kXiOpIndex, arr, LitShort(1));
    EXPECT_EQ(byInt->GetTypeCode(), kXiTypeDouble);
    XiValueType element;
    byInt->GetType(element);
    // Compares addresses: the node hands out the array's own element type object, not an equal
    // copy.
    EXPECT_EQ(element.Get(), type->GetElementType().Get());
    // A Double index is refused even when its value is whole, as 1.0 is; Numeric is refused
    // likewise.
    EXPECT_EQ(Bin(kXiOpIndex, arr, Lit(1.0))->GetTypeCode(), kXiTypeUnknown);
    EXPECT_EQ(Bin(kXiOpIndex, arr, Typed(kXiTypeNumeric))->GetTypeCode(), kXiTypeUnknown);
}

// The NULL literal by itself answers VarString, yet a comparison with it is accepted beside each
// of these types. Equal has it on the right and Less on the left, so both positions are covered.
TEST(ExprBinaryTypes, NullLiteralTakesTheOtherSidesType) {
    for (int32_t code : {kXiTypeLongInt, kXiTypeDate, kXiTypeTime, kXiTypeVarString, kXiTypeBoolean}) {
        EXPECT_EQ(Bin(kXiOpEqual, Typed(code), NullLit())->GetTypeCode(), kXiTypeBoolean) << code;
        EXPECT_EQ(Bin(kXiOpLess, NullLit(), Typed(code))->GetTypeCode(), kXiTypeBoolean) << code;
    }
}

TEST(ExprBinaryTypes, DateComparedWithTextComparesDates) {
    XiExpr date = Typed(kXiTypeDate);
    // The text names the same day that Typed builds, 2024-5-6, so the comparison must come out
    // true once both sides are dates.
    XiExpr node = Bin(kXiOpEqual, date, Lit("2024/05/06"));
    EXPECT_EQ(node->GetTypeCode(), kXiTypeBoolean);
    XiExpr right;
    // Child 0 is the left operand and child 1 the right. Asking the node for its child shows the
    // replaced operand, not the text literal passed in.
    node->GetChild(right, 1);
    EXPECT_EQ(right->GetTypeCode(), kXiTypeDate);
    EXPECT_TRUE(Eval(node).AsBoolean());

    // The text on the left is replaced as well; the NULL literal is left alone.
    XiExpr reversed = Bin(kXiOpLess, Lit("2024/05/01"), date);
    XiExpr left;
    reversed->GetChild(left, 0);
    EXPECT_EQ(left->GetTypeCode(), kXiTypeDate);
    EXPECT_TRUE(Eval(reversed).AsBoolean());
    XiExpr withNull = Bin(kXiOpEqual, date, NullLit());
    withNull->GetChild(right, 1);
    EXPECT_EQ(right->GetTypeCode(), kXiTypeVarString);

    // A text compared with a number stays a text.
    XiExpr number = Bin(kXiOpEqual, Lit(5), Lit("5"));
    number->GetChild(right, 1);
    EXPECT_EQ(right->GetTypeCode(), kXiTypeVarString);
}

// An accepted assignment answers the type of its target, not that of the value: a LongInt put into
// a text variable gives VarString, and ShortInt += LongInt stays ShortInt.
TEST(ExprBinaryTypes, AssignmentRules) {
    XiHandle<XiVariableImp> s = Variable("s", kXiTypeVarString);
    EXPECT_EQ(Bin(kXiOpAssign, Var(s), Lit(3))->GetTypeCode(), kXiTypeVarString);
    XiHandle<XiVariableImp> n = Variable("n", kXiTypeShortInt);
    EXPECT_EQ(Bin(kXiOpAddAssign, Var(n), Lit(3))->GetTypeCode(), kXiTypeShortInt);
    EXPECT_EQ(Bin(kXiOpAddAssign, Var(n), Typed(kXiTypeDate))->GetTypeCode(), kXiTypeUnknown);
    EXPECT_EQ(Bin(kXiOpRemainderAssign, Var(n), Lit(2.0))->GetTypeCode(), kXiTypeUnknown);
    XiHandle<XiVariableImp> d = Variable("d", kXiTypeDate);
    EXPECT_EQ(Bin(kXiOpAddAssign, Var(d), Lit(2))->GetTypeCode(), kXiTypeDate);
    // Date minus Date is accepted as a plain operator and gives a LongInt, but the compound form
    // on a Date variable is refused.
    EXPECT_EQ(Bin(kXiOpSubtractAssign, Var(d), Typed(kXiTypeDate))->GetTypeCode(), kXiTypeUnknown);

    XiHandle<TestClass> customer(new TestClass("Customer"));
    XiHandle<TestClass> order(new TestClass("Order"));
    XiExpr a = Var(ObjectVariable("a", customer.Get()));
    // Objects of the same class can be assigned, and so can NULL; an object of the other class is
    // refused.
    EXPECT_EQ(Bin(kXiOpAssign, a, Var(ObjectVariable("b", customer.Get())))->GetTypeCode(), kXiTypeObject);
    EXPECT_EQ(Bin(kXiOpAssign, a, NullLit())->GetTypeCode(), kXiTypeObject);
    EXPECT_EQ(Bin(kXiOpAssign, a, Var(ObjectVariable("o", order.Get())))->GetTypeCode(), kXiTypeUnknown);
}

TEST(ExprBinaryTypes, MemberAccess) {
    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("age", kXiTypeShortInt);
    XiExpr obj = Var(ObjectVariable("obj", cls.Get()));
    // The right side is a bare name that is looked up in the class of the left side, so the node
    // takes the member's type.
    XiExpr known = Bin(kXiOpMember, obj, Name("age"));
    EXPECT_EQ(known->GetTypeCode(), kXiTypeShortInt);

    XiHandle<XiErrorGroupImp> errors = Errors();
    XiExpr unknown = Bin(kXiOpMember, obj, Name("nosuch"));
    // A member the class lacks does not fail the check. TypeCheck still returns true and the node
    // answers VarString, but message 654 goes to the receiver, so a caller has to look there to
    // learn of it.
    EXPECT_TRUE(unknown->TypeCheck(errors));
    EXPECT_EQ(unknown->GetTypeCode(), kXiTypeVarString);
    XiString expected;
    LookupString(expected, 654, "nosuch", "Customer");
    EXPECT_STREQ(errors->GetMessage().c_str(), expected.c_str());

    EXPECT_EQ(Bin(kXiOpMember, Lit(1), Name("age"))->GetTypeCode(), kXiTypeUnknown);
}

// A node whose type is known only at run time.
class RunTimeNode : public XiExprImp {
    XI_TYPE_KIND(RunTimeNode, XiExprImp)

public:
    // This code is what the operator nodes below have to pass on as their own.
    int32_t GetTypeCode() const override { return kXiExprTypeRunTime; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "dyn"; }
    bool Equals(const XiExpr&) const override { return false; }
    // Accepts whatever receiver it gets, so this operand itself never causes a refusal.
    bool TypeCheck(const XiError&) override { return true; }
    void Evaluate(XiValue& out, const XiExprContext&) override { out.Reset(); }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    void Clone(XiExpr& out) const override { out = XiExpr(new RunTimeNode()); }
};

// One run-time operand is enough, on either side and under a unary operator too. The fixed
// operand's type does not change the answer: a text beside And, a LongInt to the left of Like.
TEST(ExprBinaryTypes, RunTimeOperandTypesTheWholeNodeAtRunTime) {
    XiExpr dyn(new RunTimeNode());
    EXPECT_EQ(Bin(kXiOpAnd, dyn, Lit("x"))->GetTypeCode(), kXiExprTypeRunTime);
    EXPECT_EQ(Bin(kXiOpLike, Lit(1), dyn)->GetTypeCode(), kXiExprTypeRunTime);
    EXPECT_EQ(Un(kXiOpNot, dyn)->GetTypeCode(), kXiExprTypeRunTime);
}

} // namespace
