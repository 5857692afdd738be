#include <gtest/gtest.h>

#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

XiExpr a() {
    return Name("a");
}
XiExpr b() {
    return Name("b");
}
XiExpr c() {
    return Name("c");
}

TEST(ExprBinaryText, ScriptTextParenthesisesByPrecedence) {
    EXPECT_EQ(Text(Bin(kXiOpMultiply, a(), Bin(kXiOpAdd, b(), c()))), "a * ( b + c )");
    EXPECT_EQ(Text(Bin(kXiOpAdd, Bin(kXiOpMultiply, a(), b()), c())), "a * b + c");
    EXPECT_EQ(Text(Bin(kXiOpSubtract, a(), Bin(kXiOpSubtract, b(), c()))), "a - ( b - c )");
    EXPECT_EQ(Text(Bin(kXiOpSubtract, Bin(kXiOpSubtract, a(), b()), c())), "a - b - c");
    EXPECT_EQ(Text(Bin(kXiOpIndex, a(), b())), "a [ b ]");
    EXPECT_EQ(Text(Bin(kXiOpEqual, a(), Lit("x"))), "a == \"x\"");
    EXPECT_EQ(Text(Bin(kXiOpEqual, a(), b()), kXiTextQuery), "a = b");
    EXPECT_EQ(Text(Bin(kXiOpAdd, a(), b()), kXiTextEnglish), "a  plus  b");
}

TEST(ExprBinaryText, PostfixForm) {
    EXPECT_EQ(Text(Bin(kXiOpSubtract, a(), b()), kXiTextPostfix), "a b -");
    EXPECT_EQ(Text(Bin(kXiOpMultiply, a(), Bin(kXiOpAdd, b(), c())), kXiTextPostfix), "a b c + *");
    EXPECT_EQ(Text(Un(kXiOpNegate, a()), kXiTextPostfix), "a NEG");
}

TEST(ExprBinaryText, SqlPatternsGetAnEscapeClause) {
    EXPECT_EQ(Text(Bin(kXiOpLike, Name("name"), Lit("a_b*")), kXiTextSql), "name  LIKE  'a~_b%' ESCAPE '~'");
    EXPECT_EQ(Text(Bin(kXiOpLike, Name("name"), Lit("~a_b")), kXiTextSql), "name  LIKE  '~a|_b' ESCAPE '|'");
    EXPECT_EQ(Text(Bin(kXiOpExactly, Name("name"), Lit("a?c*")), kXiTextSql), "name  LIKE  'a_c%'");
    // A backslash passes on the character after it: an escaped star stays a
    // star, not a wildcard.
    EXPECT_EQ(Text(Bin(kXiOpLike, Name("name"), Lit("a\\*")), kXiTextSql), "name  LIKE  'a*'");
}

TEST(ExprBinaryText, EscapeCharacterWhenTheUsualFiveAreTaken) {
    // Every usual candidate occurs in the pattern: another free one is used.
    EXPECT_EQ(Text(Bin(kXiOpLike, Name("n"), Lit("~|@^#%")), kXiTextSql), "n  LIKE  '~|@^#!%' ESCAPE '!'");
    // No candidate is free: no escaping and no clause.
    const char* all = "~|@^#!$&+-/:;<=>`{}_";
    EXPECT_EQ(Text(Bin(kXiOpLike, Name("n"), Lit(all)), kXiTextSql), std::string("n  LIKE  '") + all + "'");
}

TEST(ExprBinaryText, SqlComparisonsWithNull) {
    XiExpr x = Name("x");
    EXPECT_EQ(Text(Bin(kXiOpEqual, x, NullLit()), kXiTextSql), "x IS NULL");
    EXPECT_EQ(Text(Bin(kXiOpNotEqual, NullLit(), x), kXiTextSql), "x IS NOT NULL");
    EXPECT_EQ(Text(Bin(kXiOpLess, x, NullLit()), kXiTextSql), "0!=0");
    EXPECT_EQ(Text(Bin(kXiOpAdd, x, NullLit()), kXiTextSql), "0!=0");
    EXPECT_EQ(Text(Bin(kXiOpAnd, NullLit(), x), kXiTextSql), "x");
    // In script text the null literal is written out.
    EXPECT_EQ(Text(Bin(kXiOpEqual, x, NullLit())), "x == NULL");
}

TEST(ExprBinaryText, SqlLiterals) {
    EXPECT_EQ(Text(Bin(kXiOpEqual, Name("x"), Lit("it's")), kXiTextSql), "x = 'it''s'");
    EXPECT_EQ(Text(Bin(kXiOpEqual, Name("x"), Lit(true)), kXiTextSql), "x = 'T'");
}

TEST(ExprBinaryText, NullableColumnAgainstConstant) {
    XiHandle<XiVariableImp> nullable = Variable("x", kXiTypeLongInt);
    XiHandle<XiVariableImp> required = Variable("y", kXiTypeLongInt);
    required->GetValueHandle()->GetType()->SetInitiallyNull(false);
    struct Case {
        int32_t op;
        bool columnLeft;
        bool wrapped;
    } cases[] = {
        {kXiOpLess, true, true},          {kXiOpLessEqual, true, true},     {kXiOpNotEqual, true, true},
        {kXiOpGreater, true, false},      {kXiOpGreaterEqual, true, false}, {kXiOpGreater, false, true},
        {kXiOpGreaterEqual, false, true}, {kXiOpNotEqual, false, true},     {kXiOpLess, false, false},
    };
    for (const Case& cs : cases) {
        XiExpr node = cs.columnLeft ? Bin(cs.op, Var(nullable), Lit(5)) : Bin(cs.op, Lit(5), Var(nullable));
        const std::string text = Text(node, kXiTextSql);
        XiString op;
        GetOperatorText(op, kXiTextSql, cs.op);
        const std::string plain =
            cs.columnLeft ? "x " + std::string(op.c_str()) + " 5" : "5 " + std::string(op.c_str()) + " x";
        EXPECT_EQ(text, cs.wrapped ? " ( " + plain + " OR x IS NULL ) " : plain)
            << cs.op << " " << cs.columnLeft;
    }
    EXPECT_EQ(Text(Bin(kXiOpLess, Var(required), Lit(5)), kXiTextSql), "y < 5");
    EXPECT_EQ(Text(Bin(kXiOpLess, Var(nullable), Lit(5))), "x < 5");
}

TEST(ExprBinaryText, ConditionalForms) {
    XiExpr node = Cond(Bin(kXiOpLess, a(), b()), Lit(1), Lit(2));
    EXPECT_EQ(Text(node), "a < b ? 1 : 2");
    EXPECT_EQ(Text(node, kXiTextSql), "CASE WHEN (a < b) THEN (1) ELSE (2) END");
    EXPECT_EQ(Text(node, kXiTextEnglish), " if a  less than  b then 1 else 2");
    EXPECT_EQ(Text(node, kXiTextPostfix), "a b < 1 2 ?:");
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt);
    XiExpr assigning = Cond(Lit(true), Bin(kXiOpAssign, Var(x), Lit(1)), Bin(kXiOpAssign, Var(x), Lit(2)));
    EXPECT_EQ(Text(assigning), "TRUE ? (x = 1 ) : ( x = 2 )");
}

TEST(ExprBinaryText, UnaryForms) {
    EXPECT_EQ(Text(Un(kXiOpNot, Bin(kXiOpLess, a(), b()))), "! ( a < b )");
    EXPECT_EQ(Text(Un(kXiOpNot, a())), "! a");
    EXPECT_EQ(Text(Un(kXiOpNegate, Bin(kXiOpAdd, a(), b()))), "- ( a + b )");
    EXPECT_EQ(Text(Un(kXiOpNot, a()), kXiTextSql), "NOT  a");
}

} // namespace
