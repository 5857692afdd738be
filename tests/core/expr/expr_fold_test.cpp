// Folding two literals: Simplify takes a short way for two numbers; whatever
// way it takes, the folded literal must be the one that a node made over
// copies of the operands gives when it is evaluated in a fresh context.

#include <gtest/gtest.h>

#include <climits>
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
