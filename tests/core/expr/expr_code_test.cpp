#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/expr/expr_code.h"
#include "tests/core/expr/expr_test_support.h"

// The compact form against the tree's own evaluation: the same result and
// the same variables afterwards, or (where the compact form declines) no
// change at all, so that the general path can run after it.

using namespace exprtest;

namespace {

std::string Describe(const XiHandle<XiVariableImp>& variable) {
    const XiValue& value = variable->GetValueHandle();
    XiString text;
    value->ToString(text);
    return std::to_string(value->GetTypeCode()) + (value->IsNull() ? " null " : " set ") + text.c_str();
}

// A variable whose assignment goes its own way, as a bound column's or a
// hosted component's does.
class NotingVariable : public XiVariableImp {
public:
    NotingVariable() : XiVariableImp(XiString("n"), XiValueType(new XiValueTypeImp(kXiTypeLongInt))) {}
    void SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source) override {
        ++sets;
        XiVariableImp::SetValue(out, source);
    }
    int sets = 0;
};

// A variable node that evaluates its own way, without a type id of its own.
class OwnNode : public XiExprVariableImp {
public:
    explicit OwnNode(const XiHandle<XiVariableImp>& variable) : XiExprVariableImp(variable, kPlain) {}
    // Not of the base's pool: the node is larger.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }
    void Evaluate(XiValue& out, const XiExprContext&) override { out = XiValue(7); }
    int32_t padding = 0;
};

// a and b of a row, made twice: once for each path.
struct Operand {
    int32_t code;
    const char* text;    // null: a null value
    int32_t retype = -1; // the type code the value takes after binding; -1 none
};

// The value takes another type after the tree was typed over the first.
void Retype(const XiHandle<XiVariableImp>& variable, const Operand& operand) {
    if (operand.retype >= 0)
        variable->GetValueHandle()->SetType(XiValueType(new XiValueTypeImp(operand.retype)));
}

using Builder = std::function<XiExpr(const XiExpr& a, const XiExpr& b)>;

struct Row {
    const char* name;
    Operand a, b;
    Builder build;
    bool compact; // the compact form answers (else it declines)
};

XiHandle<XiVariableImp> Make(const Operand& operand) {
    return Variable("v", operand.code, operand.text);
}

constexpr Operand L(const char* text) {
    return Operand{kXiTypeLongInt, text};
}

constexpr Operand D(const char* text) {
    return Operand{kXiTypeDouble, text};
}

XiExpr B(int32_t op, const XiExpr& l, const XiExpr& r) {
    return Bin(op, l, r);
}

// Every comparison, in both outcomes over the three orders of a and b.
XiExpr Comparisons(const XiExpr& a, const XiExpr& b) {
    const XiExpr both = B(kXiOpAnd, B(kXiOpLessEqual, a, b), B(kXiOpGreaterEqual, a, b));
    const XiExpr apart =
        B(kXiOpAnd, B(kXiOpNotEqual, a, b), B(kXiOpOr, B(kXiOpLess, a, b), B(kXiOpGreater, b, a)));
    return B(kXiOpOr, B(kXiOpAnd, both, B(kXiOpEqual, a, b)), apart);
}

const Row kRows[] = {
    {"AddWraps", L("2147483647"), L("1"), [](auto& a, auto& b) { return B(kXiOpAdd, a, b); }, true},
    {"SubtractWraps", L("-2147483648"), L("1"), [](auto& a, auto& b) { return B(kXiOpSubtract, a, b); },
     true},
    {"MultiplyWraps", L("65536"), L("65537"), [](auto& a, auto& b) { return B(kXiOpMultiply, a, b); }, true},
    {"MinTimesMinusOne", L("-2147483648"), L("-1"), [](auto& a, auto& b) { return B(kXiOpMultiply, a, b); },
     true},
    {"RemainderKeepsTheSign", L("-7"), L("3"), [](auto& a, auto& b) { return B(kXiOpRemainder, a, b); },
     true},
    {"MinModuloMinusOne", L("-2147483648"), L("-1"), [](auto& a, auto& b) { return B(kXiOpRemainder, a, b); },
     true},
    {"RemainderByZeroDeclines", L("7"), L("0"), [](auto& a, auto& b) { return B(kXiOpRemainder, a, b); },
     false},
    {"ShiftCountsFiveBits", L("3"), L("33"), [](auto& a, auto& b) { return B(kXiOpShiftLeft, a, b); }, true},
    {"ShiftRightKeepsTheSign", L("-8"), L("1"), [](auto& a, auto& b) { return B(kXiOpShiftRight, a, b); },
     true},
    {"Bitwise", L("12"), L("10"),
     [](auto& a, auto& b) {
         return B(kXiOpBitOr, B(kXiOpBitAnd, a, b), B(kXiOpBitXor, a, Un(kXiOpComplement, b)));
     },
     true},
    {"NegateMin", L("-2147483648"), L("0"),
     [](auto& a, auto& b) { return B(kXiOpAdd, Un(kXiOpNegate, a), b); }, true},
    {"ArithmeticWithLiterals", L("5"), L("9"),
     [](auto& a, auto& b) { return B(kXiOpAdd, a, B(kXiOpRemainder, B(kXiOpMultiply, b, Lit(3)), Lit(7))); },
     true},
    {"ComparisonsOfEqualNumbers", L("4"), L("4"), Comparisons, true},
    {"ComparisonsOfLessNumbers", L("3"), L("4"), Comparisons, true},
    {"ComparisonsOfGreaterNumbers", L("-3"), L("-4"), Comparisons, true},
    {"NotOfAComparison", L("1"), L("2"), [](auto& a, auto& b) { return Un(kXiOpNot, B(kXiOpLess, a, b)); },
     true},
    // The right side is not evaluated, so its remainder by zero is not met.
    {"AndSkipsTheRight", L("0"), L("0"),
     [](auto& a, auto& b) {
         return B(kXiOpAnd, B(kXiOpGreater, a, Lit(0)), B(kXiOpEqual, B(kXiOpRemainder, a, b), Lit(0)));
     },
     true},
    {"AndMeetsTheRight", L("1"), L("0"),
     [](auto& a, auto& b) {
         return B(kXiOpAnd, B(kXiOpGreater, a, Lit(0)), B(kXiOpEqual, B(kXiOpRemainder, a, b), Lit(0)));
     },
     false},
    {"OrSkipsTheRight", L("1"), L("0"),
     [](auto& a, auto& b) {
         return B(kXiOpOr, B(kXiOpGreater, a, Lit(0)), B(kXiOpEqual, B(kXiOpRemainder, a, b), Lit(0)));
     },
     true},
    {"AssignStoresInPlace", L("1"), L("41"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpAdd, b, Lit(1))); }, true},
    {"AssignIntoANullTarget", L(nullptr), L("3"), [](auto& a, auto& b) { return B(kXiOpAssign, a, b); },
     true},
    {"AssignToARetypedDoubleDeclines",
     {kXiTypeLongInt, "1", kXiTypeDouble},
     L("3"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, b); },
     false},
    {"AssignToARetypedShortIntDeclines",
     {kXiTypeLongInt, "1", kXiTypeShortInt},
     L("70000"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, b); },
     false},
    {"ReadOfARetypedDoubleDeclines",
     {kXiTypeLongInt, "2", kXiTypeDouble},
     L("1"),
     [](auto& a, auto& b) { return B(kXiOpAssign, b, B(kXiOpAdd, a, Lit(1))); },
     false},
    {"NullOperandDeclines", L("1"), L(nullptr),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpAdd, b, Lit(1))); }, false},
    {"SubtractAssignWraps", L("-2147483648"), L("1"),
     [](auto& a, auto& b) { return B(kXiOpSubtractAssign, a, b); }, true},
    {"AddAssign", L("40"), L("2"), [](auto& a, auto& b) { return B(kXiOpAddAssign, a, b); }, true},
    {"MultiplyAssign", L("-3"), L("7"), [](auto& a, auto& b) { return B(kXiOpMultiplyAssign, a, b); }, true},
    {"RemainderAssignByZeroDeclines", L("5"), L("0"),
     [](auto& a, auto& b) { return B(kXiOpRemainderAssign, a, b); }, false},
    {"CompoundOnANullTargetDeclines", L(nullptr), L("2"),
     [](auto& a, auto& b) { return B(kXiOpAddAssign, a, b); }, false},
    {"PostIncrementAtMax", L("2147483647"), L("0"), [](auto& a, auto&) { return Un(kXiOpPostIncrement, a); },
     true},
    {"PreIncrement", L("5"), L("0"), [](auto& a, auto&) { return Un(kXiOpPreIncrement, a); }, true},
    {"PostDecrementAtMin", L("-2147483648"), L("0"), [](auto& a, auto&) { return Un(kXiOpPostDecrement, a); },
     true},
    {"PreDecrement", L("0"), L("0"), [](auto& a, auto&) { return Un(kXiOpPreDecrement, a); }, true},
    {"IncrementOfNullDeclines", L(nullptr), L("0"), [](auto& a, auto&) { return Un(kXiOpPostIncrement, a); },
     false},
    // `d = d op e` runs as `d op= e`: the same number, and the same
    // refusals where the general way reports or converts.
    {"DoubleSelfUpdate", D("1.5"), D("2.25"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpSubtract, a, B(kXiOpMultiply, b, Lit(2)))); },
     true},
    {"DoubleSelfUpdateByALongInt", D("3000000000.5"), L("7"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpDivide, a, b)); }, true},
    {"DoubleSelfUpdateByZeroDeclines", D("1.5"), D("0"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpDivide, a, b)); }, false},
    {"DoubleSelfUpdateOfANullDeclines", D(nullptr), D("2"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpAdd, a, b)); }, false},
    {"DoubleUpdateOfAnotherVariable", D("4"), D("0.5"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpAdd, b, a)); }, true},
    // Each operator of a Double store, with and without a fused step
    // before it.
    {"DoubleSelfUpdateBySums", D("3000000000.5"), D("-4.25"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpAdd, a, B(kXiOpDivide, b, Lit(4)))); }, true},
    {"DoubleSelfProduct", D("2.5"), D("1.5"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpMultiply, a, B(kXiOpAdd, b, Lit(1)))); }, true},
    {"DoubleSelfQuotientByAComputedZeroDeclines", D("2.5"), D("-1"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpDivide, a, B(kXiOpAdd, b, Lit(1)))); }, false},
    {"DoubleAddAssign", D("1.25"), L("2"), [](auto& a, auto& b) { return B(kXiOpAddAssign, a, b); }, true},
    {"DoubleSubtractAssign", D("1.25"), D("0.5"),
     [](auto& a, auto& b) { return B(kXiOpSubtractAssign, a, b); }, true},
    {"DoubleMultiplyAssign", D("1.5"), D("-4"), [](auto& a, auto& b) { return B(kXiOpMultiplyAssign, a, b); },
     true},
    {"DoubleDivideAssign", D("3"), D("8"), [](auto& a, auto& b) { return B(kXiOpDivideAssign, a, b); }, true},
    {"DoubleDivideAssignByZeroDeclines", D("3"), L("0"),
     [](auto& a, auto& b) { return B(kXiOpDivideAssign, a, b); }, false},
    {"DoubleAssignOfAProduct", D("3"), D("8"),
     [](auto& a, auto& b) { return B(kXiOpAssign, a, B(kXiOpMultiply, b, Lit(0.25))); }, true},
    // A LongInt literal that a short Double code reads first, as its number:
    // stored, combined into its target past the LongInt range and past
    // 2^53, into a negative zero, a quotient by a literal 0, a null target,
    // and compared with Double numbers at and beside its own.
    {"DoubleAssignOfALongIntLiteral", D("3"), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, Lit(-2147483647 - 1)); }, true},
    {"DoubleSelfUpdateByALiteralPastTheLongIntRange", D("5000000000.5"), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, B(kXiOpAdd, a, Lit(3))); }, true},
    {"DoubleSelfUpdateByALiteralPast2To53", D("9007199254740992"), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, B(kXiOpAdd, a, Lit(1))); }, true},
    {"DoubleNegativeZeroTimesALiteral", D("-0.0"), D("0"),
     [](auto& a, auto&) { return B(kXiOpMultiplyAssign, a, Lit(2147483647)); }, true},
    {"DoubleNegativeZeroMinusALiteralZero", D("-0.0"), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, B(kXiOpSubtract, a, Lit(0))); }, true},
    {"DoubleSelfQuotientByALiteralZeroDeclines", D("2.5"), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, B(kXiOpDivide, a, Lit(0))); }, false},
    {"DoubleSelfUpdateOfANullByALiteralDeclines", D(nullptr), D("0"),
     [](auto& a, auto&) { return B(kXiOpAssign, a, B(kXiOpAdd, a, Lit(1))); }, false},
    {"LongIntLiteralBelowADouble", D("2147483647.5"), D("0"),
     [](auto& a, auto&) { return B(kXiOpLess, Lit(2147483647), a); }, true},
    {"LongIntLiteralEqualToADouble", D("-2147483648"), D("0"),
     [](auto& a, auto&) { return B(kXiOpGreaterEqual, Lit(-2147483647 - 1), a); }, true},
    {"LongIntLiteralAgainstANullDoubleDeclines", D(nullptr), D("0"),
     [](auto& a, auto&) { return B(kXiOpNotEqual, Lit(1), a); }, false},
};

TEST(ExprCode, AgreesWithTheTreeOrDeclinesUntouched) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const auto fastA = Make(row.a), fastB = Make(row.b);
        const auto slowA = Make(row.a), slowB = Make(row.b);
        const XiExpr fast = row.build(Var(fastA), Var(fastB));
        const XiExpr slow = row.build(Var(slowA), Var(slowB));
        XiExprCode code;
        ASSERT_TRUE(code.Compile(fast)) << "no compact form";
        for (const auto& variable : {fastA, slowA})
            Retype(variable, row.a);
        for (const auto& variable : {fastB, slowB})
            Retype(variable, row.b);
        const XiExprContext slowContext = Context();
        const XiValue general = Eval(slow, slowContext);

        const std::string beforeA = Describe(fastA), beforeB = Describe(fastB);
        int32_t number = 0;
        const bool ran = code.Run(number);
        EXPECT_EQ(ran, row.compact);
        if (ran) {
            ASSERT_TRUE(general.IsSet());
            EXPECT_FALSE(general->IsNull());
            // (A Double code answers 0: its result is in its target.)
            if (code.GetTypeCode() == kXiTypeBoolean) {
                EXPECT_EQ(number != 0, general.AsBoolean());
            } else if (code.GetTypeCode() != kXiTypeDouble) {
                EXPECT_EQ(number, general.AsLongInt());
            }
        } else {
            // Untouched, and the general path then does what it does alone.
            EXPECT_EQ(Describe(fastA), beforeA);
            EXPECT_EQ(Describe(fastB), beforeB);
            (void)Eval(fast, Context());
        }
        EXPECT_EQ(Describe(fastA), Describe(slowA));
        EXPECT_EQ(Describe(fastB), Describe(slowB));
    }
}

// A comparison with a Double side, over each operator and order of the
// numbers, LongInt against Double both ways, a side computed: the flag the
// tree answers; a null or NaN side leaves it to the tree.
TEST(ExprCode, ComparesDoublesAsTheTree) {
    const int32_t ops[] = {kXiOpLess,         kXiOpLessEqual, kXiOpGreater,
                           kXiOpGreaterEqual, kXiOpEqual,     kXiOpNotEqual};
    const struct Pair {
        Operand a, b;
        bool compact;
    } pairs[] = {
        {D("2.5"), D("2.5"), true},       {D("-1.5"), D("3000000000.5"), true},
        {D("3000000000"), D("-2"), true}, {L("3"), D("3"), true},
        {D("2.75"), L("3"), true},        {L("-4"), D("-4.5"), true},
        {D(nullptr), D("1"), false},      {L("1"), D(nullptr), false},
        {D("nan"), D("1"), false},        {D("1"), D("nan"), false},
    };
    for (const Pair& pair : pairs) {
        for (const int32_t op : ops) {
            // Computed: the right side (and the left one), or the left side alone.
            for (const int computed : {0, 1, 2}) {
                SCOPED_TRACE(std::string(pair.a.text ? pair.a.text : "null") + " op " + std::to_string(op) +
                             " " + (pair.b.text ? pair.b.text : "null") + " computed " +
                             std::to_string(computed));
                const auto a = Make(pair.a), b = Make(pair.b);
                // "nan" reads as a NaN, not as a null.
                if (pair.a.text && std::string(pair.a.text) == "nan") {
                    ASSERT_TRUE(std::isnan(XiValue(a->GetValueHandle()).AsDouble()));
                }
                if (pair.b.text && std::string(pair.b.text) == "nan") {
                    ASSERT_TRUE(std::isnan(XiValue(b->GetValueHandle()).AsDouble()));
                }
                const XiExpr right =
                    computed == 1 ? B(kXiOpMultiply, B(kXiOpAdd, Var(b), Lit(0.5)), Lit(2.0)) : Var(b);
                const XiExpr tree = B(op, computed ? B(kXiOpSubtract, Var(a), Lit(1.0)) : Var(a), right);
                XiExprCode code;
                ASSERT_TRUE(code.Compile(tree));
                int32_t flag = -1;
                const bool ran = code.Run(flag);
                EXPECT_EQ(ran, pair.compact);
                if (!ran)
                    continue;
                const XiValue general = Eval(tree, Context());
                ASSERT_TRUE(general.IsSet());
                EXPECT_EQ(flag != 0, general.AsBoolean());
            }
        }
    }
}

// The short LongInt shapes over each operator: two leaves, an arithmetic
// step followed by another step, and an arithmetic step stored, the store
// into one of its own leaves or into another variable. The same result and
// variables as the tree's, or (a remainder by 0) untouched.
TEST(ExprCode, RunsEachOperatorOfTheShortShapesAsTheTree) {
    const std::vector<int32_t> arithmetic = {kXiOpAdd, kXiOpSubtract, kXiOpMultiply, kXiOpRemainder};
    const std::vector<int32_t> any = {kXiOpAdd,       kXiOpSubtract,     kXiOpMultiply, kXiOpRemainder,
                                      kXiOpLessEqual, kXiOpGreaterEqual, kXiOpLess,     kXiOpGreater,
                                      kXiOpEqual,     kXiOpNotEqual};
    const std::vector<int32_t> none = {kXiOpNone};
    const char* const pairs[][2] = {{"7", "3"},          {"-8", "3"},           {"4", "4"},
                                    {"2147483647", "1"}, {"-2147483648", "-1"}, {"5", "0"},
                                    {"-3", "2147483647"}};
    using Build =
        std::function<XiExpr(int32_t op, int32_t next, const XiExpr& a, const XiExpr& b, const XiExpr& c)>;
    const struct Shape {
        const char* name;
        const std::vector<int32_t>& ops;
        const std::vector<int32_t>& nexts; // the operators after op
        int divisor;                       // which of the pair is op's right side
        Build build;
    } shapes[] = {
        {"Pair", any, none, 1, [](int32_t op, int32_t, auto& a, auto& b, auto&) { return B(op, a, b); }},
        {"Chain", arithmetic, any, 1,
         [](int32_t op, int32_t next, auto& a, auto& b, auto&) { return B(next, B(op, a, b), Lit(3)); }},
        {"StoreIntoALeaf", arithmetic, none, 1,
         [](int32_t op, int32_t, auto& a, auto& b, auto&) { return B(kXiOpAssign, a, B(op, a, b)); }},
        {"StoreIntoAnother", arithmetic, none, 0,
         [](int32_t op, int32_t, auto& a, auto& b, auto& c) { return B(kXiOpAssign, c, B(op, b, a)); }},
    };
    for (const Shape& shape : shapes) {
        for (const int32_t op : shape.ops) {
            for (const int32_t next : shape.nexts) {
                for (const auto& pair : pairs) {
                    SCOPED_TRACE(std::string(shape.name) + " " + pair[0] + " op " + std::to_string(op) + " " +
                                 pair[1] + " next " + std::to_string(next));
                    const auto fastA = Make(L(pair[0])), fastB = Make(L(pair[1])), fastC = Make(L("9"));
                    const auto slowA = Make(L(pair[0])), slowB = Make(L(pair[1])), slowC = Make(L("9"));
                    const XiExpr fast = shape.build(op, next, Var(fastA), Var(fastB), Var(fastC));
                    const XiExpr slow = shape.build(op, next, Var(slowA), Var(slowB), Var(slowC));
                    XiExprCode code;
                    ASSERT_TRUE(code.Compile(fast));
                    int32_t number = 0;
                    const bool ran = code.Run(number);
                    const bool byZero = std::string(pair[shape.divisor]) == "0" && op == kXiOpRemainder;
                    EXPECT_EQ(ran, !byZero);
                    const XiValue general = Eval(slow, Context());
                    if (ran) {
                        ASSERT_TRUE(general.IsSet());
                        if (code.GetTypeCode() == kXiTypeBoolean)
                            EXPECT_EQ(number != 0, general.AsBoolean());
                        else
                            EXPECT_EQ(number, general.AsLongInt());
                    } else {
                        (void)Eval(fast, Context());
                    }
                    EXPECT_EQ(Describe(fastA), Describe(slowA));
                    EXPECT_EQ(Describe(fastB), Describe(slowB));
                    EXPECT_EQ(Describe(fastC), Describe(slowC));
                }
            }
        }
    }
}

TEST(ExprCode, TakesOnlyWhatItCanAnswer) {
    const auto a = Variable("a", kXiTypeLongInt, "1");
    const auto d = Variable("d", kXiTypeDouble, "1");
    const auto t = Variable("t", kXiTypeVarString, "x");
    struct Case {
        const char* name;
        XiExpr expr;
    } cases[] = {
        {"Division", Bin(kXiOpDivide, Var(a), Lit(2))},
        {"DoubleOperand", Bin(kXiOpAdd, Var(a), Var(d))},
        {"Text", Bin(kXiOpAdd, Var(t), Var(t))},
        {"DivideAssign", Bin(kXiOpDivideAssign, Var(a), Lit(2))},
        {"AssignmentInsideAnOperand", Bin(kXiOpAdd, Bin(kXiOpAssign, Var(a), Lit(2)), Lit(1))},
        {"IncrementInsideAnOperand", Bin(kXiOpAdd, Un(kXiOpPostIncrement, Var(a)), Lit(1))},
        {"Conditional", Cond(Bin(kXiOpLess, Var(a), Lit(2)), Lit(1), Lit(2))},
        {"Unbound", Bin(kXiOpAdd, Name("x"), Lit(1))},
        {"ANodeOfADerivedClass", Bin(kXiOpAdd, XiExpr(new OwnNode(a)), Lit(1))},
    };
    for (const Case& c : cases) {
        XiExprCode code;
        EXPECT_FALSE(code.Compile(c.expr)) << c.name;
        EXPECT_FALSE(code.IsSet()) << c.name;
    }
}

TEST(ExprCode, StoresOnlyThroughThePlainAssignment) {
    XiHandle<NotingVariable> noting(new NotingVariable());
    const XiHandle<XiVariableImp> variable(noting.Get());
    const auto b = Variable("b", kXiTypeLongInt, "5");
    // The trees outlive their codes.
    const XiExpr assignment = Bin(kXiOpAssign, Var(variable), Var(b));
    const XiExpr sum = Bin(kXiOpAdd, Var(variable), Lit(1));
    const XiExpr step = Un(kXiOpPreIncrement, Var(variable));
    const XiExpr assignmentOfASum = Bin(kXiOpAssign, Var(variable), Bin(kXiOpAdd, Var(b), Lit(1)));
    XiExprCode assign, assignSum;
    ASSERT_TRUE(assign.Compile(assignment));
    ASSERT_TRUE(assignSum.Compile(assignmentOfASum));
    int32_t number = 0;
    EXPECT_FALSE(assign.Run(number));
    EXPECT_FALSE(assignSum.Run(number));
    EXPECT_EQ(noting->sets, 0);
    // Its node reads the value and increments it in place without its
    // access, and so does the compact form.
    XiValue value = variable->GetValueHandle();
    value.AssignValue(XiValue(5));
    XiExprCode read;
    ASSERT_TRUE(read.Compile(sum));
    EXPECT_TRUE(read.Run(number));
    EXPECT_EQ(number, 6);
    XiExprCode increment;
    ASSERT_TRUE(increment.Compile(step));
    EXPECT_TRUE(increment.Run(number));
    EXPECT_EQ(number, 6);
    EXPECT_EQ(XiValue(variable->GetValueHandle()).AsLongInt(), 6);
    EXPECT_EQ(noting->sets, 0);
}

} // namespace
