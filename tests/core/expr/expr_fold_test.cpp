// Folding two literals: Simplify takes a short way for two numbers; whatever
// way it takes, the folded literal must be the one that a node made over
// copies of the operands gives when it is evaluated in a fresh context.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

// The fold as a node over copies of the two literals, typed and evaluated in
// a fresh context of kind 1; empty when that node refuses the pair.
XiValue FoldedByNode(int32_t op, const XiExpr& left, const XiExpr& right) {
    XiExpr leftCopy, rightCopy;
    left->Clone(leftCopy);
    right->Clone(rightCopy);
    XiExpr node(new XiExprBinaryImp(op, leftCopy, rightCopy));
    XiValue value;
    if (node->LastTypeCheck())
        node->Evaluate(value, Context(1));
    return value;
}

XiExpr NullOf(int32_t code) {
    XiValue value = XiNewValueOfCode(code);
    value->SetNull(true);
    return XiExpr(value);
}

struct Operand {
    const char* name;
    XiExpr expr;
};

std::vector<Operand> Operands() {
    return {
        {"7", Lit(7)},
        {"-3", Lit(-3)},
        {"0", Lit(0)},
        {"-1", Lit(-1)},
        {"INT_MAX", Lit(INT_MAX)},
        {"INT_MIN", Lit(INT_MIN)},
        {"literal 40", XiExpr(XiValue(kXiLiteralType, 40))},
        {"2.5", Lit(2.5)},
        {"0.0", Lit(0.0)},
        {"-1e300", Lit(-1e300)},
        {"literal 1.5", XiExpr(XiValue(kXiLiteralType, 1.5))},
        {"null LongInt", NullOf(kXiTypeLongInt)},
        {"null Double", NullOf(kXiTypeDouble)},
        {"NULL", NullLit()},
        {"'12'", Lit("12")},
        {"true", Lit(true)},
        {"short 4", LitShort(4)},
        {"numeric 2.25", LitOf(kXiTypeNumeric, "2.25")},
    };
}

std::string Describe(const XiValue& value) {
    if (value.IsEmpty())
        return "(none)";
    XiString text;
    value->ToString(text);
    return std::to_string(value->GetTypeCode()) + (value->IsNull() ? " null " : " ") + text.c_str();
}

TEST(ExprFold, ShortFoldGivesTheNodesValueForEveryOperatorAndOperandPair) {
    const std::vector<Operand> operands = Operands();
    for (int32_t op = kXiOpMultiply; op < kXiOpAssign; ++op) {
        for (const Operand& left : operands) {
            for (const Operand& right : operands) {
                SCOPED_TRACE(std::string(left.name) + " op " + std::to_string(op) + " " + right.name);
                const XiValue expected = FoldedByNode(op, left.expr, right.expr);
                XiExpr folded;
                Bin(op, left.expr, right.expr)->Simplify(folded);
                ASSERT_TRUE(folded.IsSet());
                if (expected.IsEmpty()) {
                    // Refused pairs stay operator nodes, except that AND and OR
                    // decide by a literal side.
                    if (op != kXiOpAnd && op != kXiOpOr) {
                        EXPECT_FALSE(folded->IsConstant());
                    }
                    continue;
                }
                ASSERT_TRUE(folded->IsConstant());
                const XiValue value = Eval(folded);
                ASSERT_TRUE(value.IsSet());
                EXPECT_EQ(Describe(value), Describe(expected));
                // The same shared type object, so typing and storing agree.
                EXPECT_EQ(value->GetType().Get(), expected->GetType().Get());
                if (!value->IsNull() && !expected->IsNull() && value->GetTypeCode() == kXiTypeDouble) {
                    EXPECT_EQ(value.AsDouble(), expected.AsDouble());
                }
            }
        }
    }
}

// The value's type object when it is one of the per-code shared ones, else null.
const XiValueTypeImp* SharedTypeOf(const XiValue& value) {
    const XiValueTypeImp* type = value->GetType().Get();
    const int32_t code = value->GetTypeCode();
    return type == XiSharedValueTypePointer(code) || type == XiLiteralValueType(code).Get() ? type : nullptr;
}

TEST(ExprFold, LiteralsThatKeepTheirPayloadFoldAsTheirValuesDo) {
    // A reader's literal keeps its number until its value is asked for; a
    // fold over it must give what the fold over the value it stands for
    // gives, with or without the value made.
    struct Payload {
        const char* name;
        std::function<XiExpr()> keeping; // a literal that keeps the payload
        std::function<XiValue()> value;  // the value it stands for
    };
    const auto keeping = [](auto payload) {
        return [payload] { return XiExpr(new XiExprValueImp(kXiLiteralType, payload)); };
    };
    const auto valueOf = [](auto payload) { return [payload] { return XiValue(kXiLiteralType, payload); }; };
    const Payload payloads[] = {
        {"7", keeping(int32_t(7)), valueOf(int32_t(7))},
        {"0", keeping(int32_t(0)), valueOf(int32_t(0))},
        {"-1", keeping(int32_t(-1)), valueOf(int32_t(-1))},
        {"INT_MIN", keeping(int32_t(INT_MIN)), valueOf(int32_t(INT_MIN))},
        {"2.5", keeping(2.5), valueOf(2.5)},
        {"0.0", keeping(0.0), valueOf(0.0)},
        {"-1e300", keeping(-1e300), valueOf(-1e300)},
        {"true", keeping(true), valueOf(true)},
        {"'12'", keeping(XiString("12")), valueOf(XiString("12"))},
    };
    const auto made = [](const XiExpr& literal) {
        (void)static_cast<const XiExprValueImp*>(literal.Get())->GetValue();
        return literal;
    };
    for (int32_t op = kXiOpMultiply; op < kXiOpAssign; ++op) {
        for (const Payload& left : payloads) {
            for (const Payload& right : payloads) {
                SCOPED_TRACE(std::string(left.name) + " op " + std::to_string(op) + " " + right.name);
                XiExpr expected;
                Bin(op, XiExpr(left.value()), XiExpr(right.value()))->Simplify(expected);
                ASSERT_TRUE(expected.IsSet());
                const XiExpr pairs[][2] = {
                    {left.keeping(), right.keeping()},
                    {XiExpr(left.value()), right.keeping()},
                    {left.keeping(), made(right.keeping())},
                };
                for (const auto& pair : pairs) {
                    XiExpr folded;
                    Bin(op, pair[0], pair[1])->Simplify(folded);
                    ASSERT_TRUE(folded.IsSet());
                    ASSERT_EQ(folded->IsConstant(), expected->IsConstant());
                    if (!expected->IsConstant())
                        continue;
                    const XiValue value = Eval(folded);
                    const XiValue wanted = Eval(expected);
                    ASSERT_EQ(value.IsSet(), wanted.IsSet());
                    if (wanted.IsEmpty())
                        continue;
                    EXPECT_EQ(Describe(value), Describe(wanted));
                    // One of the shared type objects of the code, or each a type
                    // of its own (AND and OR make their flag anew).
                    EXPECT_EQ(SharedTypeOf(value), SharedTypeOf(wanted));
                    if (!value->IsNull() && value->GetTypeCode() == kXiTypeDouble) {
                        EXPECT_EQ(value.AsDouble(), wanted.AsDouble());
                    }
                }
            }
        }
    }
}

TEST(ExprFold, NestedNumbersFoldToOneLiteral) {
    // As a #define such as WIDE(x) ((x) * 2 + BASE) expands.
    XiExpr folded;
    Bin(kXiOpAdd, Bin(kXiOpMultiply, Lit(3), Lit(2)), Lit(100))->Simplify(folded);
    ASSERT_TRUE(folded->IsConstant());
    EXPECT_EQ(Eval(folded).AsLongInt(), 106);
    Bin(kXiOpGreater, Bin(kXiOpDivide, Lit(7), Lit(2)), Lit(3.4))->Simplify(folded);
    ASSERT_TRUE(folded->IsConstant());
    EXPECT_TRUE(Eval(folded).AsBoolean());
}

TEST(ExprFold, ZeroDivisorIsReportedToTheSinkAndFoldsToNull) {
    const struct {
        const char* name;
        int32_t op;
        XiExpr left, right;
        int32_t typeCode;
    } cases[] = {
        {"7 / 0", kXiOpDivide, Lit(7), Lit(0), kXiTypeDouble},
        {"2.5 / 0.0", kXiOpDivide, Lit(2.5), Lit(0.0), kXiTypeDouble},
        {"7 / null", kXiOpDivide, Lit(7), NullOf(kXiTypeLongInt), kXiTypeDouble},
        {"7 % 0", kXiOpRemainder, Lit(7), Lit(0), kXiTypeLongInt},
    };
    const XiError before = XiErrorSink();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiError sink(new XiErrorImp());
        SetErrorSink(sink);
        XiExpr folded;
        Bin(c.op, c.left, c.right)->Simplify(folded);
        SetErrorSink(before);
        EXPECT_EQ(sink->GetCode(), 1);
        ASSERT_TRUE(folded->IsConstant());
        const XiValue value = Eval(folded);
        EXPECT_EQ(value->GetTypeCode(), c.typeCode);
        EXPECT_TRUE(value->IsNull());
    }
}

} // namespace
