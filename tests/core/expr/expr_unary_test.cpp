/*
 * Checks unary and conditional nodes through what a caller can observe: type codes, reported
 * errors, evaluated values, simplified trees, texts and binary records. Tests about side effects
 * keep the variable's handle and read its stored value afterwards, which shows both that an
 * increment was written back and that an unchosen branch did not run. Expected error texts are
 * built with the same lookup the nodes' messages are compared to, so the tests do not depend on
 * the wording.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

// No evaluation takes place: the type follows from the operator and the operand's type, and a
// refused operand shows as kXiTypeUnknown. Arithmetic widens, so a 16-bit operand gives LongInt
// and a Numeric one Double. Not refuses an integer, while complement accepts a Boolean and gives
// LongInt.
TEST(ExprUnary, TypeRules) {
    struct Case {
        int32_t op;
        XiExpr operand;
        int32_t expected;
    } cases[] = {
        {kXiOpNegate, LitShort(3), kXiTypeLongInt},
        {kXiOpNegate, LitOf(kXiTypeNumeric, "1.5"), kXiTypeDouble},
        {kXiOpNegate, Lit("ab"), kXiTypeUnknown},
        {kXiOpNot, Lit(1), kXiTypeUnknown},
        {kXiOpNot, Lit(true), kXiTypeBoolean},
        {kXiOpComplement, Lit(true), kXiTypeLongInt},
        {kXiOpComplement, Lit(1.5), kXiTypeUnknown},
        {kXiOpUnaryPlus, Lit(1.5), kXiTypeDouble},
        {kXiOpPreIncrement, LitShort(1), kXiTypeLongInt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Un(c.op, c.operand)->GetTypeCode(), c.expected) << c.op;
}

TEST(ExprUnary, RefusalReports637WithTypeAndOperator) {
    XiHandle<XiErrorGroupImp> errors = Errors();
    EXPECT_FALSE(Un(kXiOpNegate, Lit("ab"))->TypeCheck(errors));
    XiString expected;
    // The message takes the operand's type name and the operator's sign, in that order.
    LookupString(expected, 637, "VarString", "-");
    // The group's code is 1 and not the message id; 637 shows only through the text.
    EXPECT_EQ(errors->GetCode(), 1);
    EXPECT_STREQ(errors->GetMessage().c_str(), expected.c_str());
    // Construction reports nothing, and the node keeps no type handle.
    XiExpr node = Un(kXiOpNot, Lit(true));
    // GetType leaves the handle empty although the type is known: TypeRules expects kXiTypeBoolean
    // from GetTypeCode for this same node.
    XiValueType type;
    node->GetType(type);
    EXPECT_TRUE(type.IsEmpty());
}

TEST(ExprUnary, Evaluation) {
    EXPECT_EQ(Eval(Un(kXiOpNegate, Lit(5))).AsLongInt(), -5);
    // 2147483648 does not fit into 32 bits, so the result wraps to INT_MIN again. Plain signed
    // negation of this value is undefined in C++, so the evaluation must not rely on it.
    EXPECT_EQ(Eval(Un(kXiOpNegate, Lit(INT_MIN))).AsLongInt(), INT_MIN);
    EXPECT_DOUBLE_EQ(Eval(Un(kXiOpNegate, Lit(2.5))).AsDouble(), -2.5);
    // Complement flips every bit, and 32 set bits read as -1.
    EXPECT_EQ(Eval(Un(kXiOpComplement, Lit(0))).AsLongInt(), -1);
    EXPECT_FALSE(Eval(Un(kXiOpNot, Lit(true))).AsBoolean());
    EXPECT_EQ(Eval(Un(kXiOpNot, Lit(false)))->GetTypeCode(), kXiTypeBoolean);
}

TEST(ExprUnary, IncrementsWriteBackIntoTheVariable) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "5");
    // The post form gives the value from before the step, 5, while the variable moves on to 6.
    // That takes a separate value object, which the handle comparison checks.
    XiValue post = Eval(Un(kXiOpPostIncrement, Var(x)));
    EXPECT_EQ(post.AsLongInt(), 5);
    EXPECT_NE(post.Get(), x->GetValueHandle().Get());
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 6);

    XiValue pre = Eval(Un(kXiOpPreIncrement, Var(x)));
    EXPECT_EQ(pre.AsLongInt(), 7);
    // The pre form makes no copy: the result is the variable's own value object, already stepped
    // from 6 to 7.
    EXPECT_EQ(pre.Get(), x->GetValueHandle().Get());

    // The results are dropped, since only the stores matter here: 7 goes to 6, then to 5.
    Eval(Un(kXiOpPreDecrement, Var(x)));
    Eval(Un(kXiOpPostDecrement, Var(x)));
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 5);

    // A ShortInt variable keeps its type; the 32-bit edge wraps.
    XiHandle<XiVariableImp> s = Variable("s", kXiTypeShortInt, "9");
    // The increment as an expression has type LongInt, but storing must not change the variable's
    // type: 9 becomes 10 and stays ShortInt.
    Eval(Un(kXiOpPreIncrement, Var(s)));
    EXPECT_EQ(s->GetValueHandle()->GetTypeCode(), kXiTypeShortInt);
    EXPECT_EQ(XiValue(s->GetValueHandle()).AsLongInt(), 10);
    XiHandle<XiVariableImp> big = Variable("big", kXiTypeLongInt);
    big->GetValueHandle()->Assign(XiValue(INT_MAX));
    // One above INT_MAX wraps to INT_MIN. The post-decrement then returns that INT_MIN and stores
    // one below it, which wraps back to INT_MAX.
    EXPECT_EQ(Eval(Un(kXiOpPreIncrement, Var(big))).AsLongInt(), INT_MIN);
    EXPECT_EQ(Eval(Un(kXiOpPostDecrement, Var(big))).AsLongInt(), INT_MIN);
    EXPECT_EQ(XiValue(big->GetValueHandle()).AsLongInt(), INT_MAX);

    XiHandle<XiVariableImp> d = Variable("d", kXiTypeDouble, "1.5");
    // The step is a whole 1 for a Double too, and the fraction is kept.
    Eval(Un(kXiOpPostIncrement, Var(d)));
    EXPECT_DOUBLE_EQ(XiValue(d->GetValueHandle()).AsDouble(), 2.5);
}

TEST(ExprUnary, SimplifyFoldsAndMovesNotInwards) {
    XiExpr out;
    Un(kXiOpNegate, Lit(3))->Simplify(out);
    // Has to hold before the evaluation below means anything: an unfolded tree would also evaluate
    // to -3.
    ASSERT_TRUE(out->IsConstant());
    EXPECT_EQ(Eval(out).AsLongInt(), -3);

    Un(kXiOpNot, Lit(true))->Simplify(out);
    ASSERT_TRUE(out->IsConstant());
    EXPECT_FALSE(Eval(out).AsBoolean());

    // The names have no values, so nothing can fold. The Not disappears by turning the comparison
    // into its opposite.
    Un(kXiOpNot, Bin(kXiOpLess, Name("a"), Name("b")))->Simplify(out);
    EXPECT_EQ(out->GetOperatorCode(), kXiOpGreaterEqual);
    EXPECT_EQ(Text(out), "a >= b");

    // Operator under the Not first, expected result second. Less is covered just above, which
    // completes the six comparisons.
    const int32_t opposite[][2] = {{kXiOpLessEqual, kXiOpGreater},
                                   {kXiOpGreaterEqual, kXiOpLess},
                                   {kXiOpGreater, kXiOpLessEqual},
                                   {kXiOpEqual, kXiOpNotEqual},
                                   {kXiOpNotEqual, kXiOpEqual}};
    for (const auto& pair : opposite) {
        Un(kXiOpNot, Bin(pair[0], Name("a"), Name("b")))->Simplify(out);
        EXPECT_EQ(out->GetOperatorCode(), pair[1]);
    }

    // Not over And becomes Or with both sides negated. The comparison absorbs its Not and turns
    // into !=, while the bare name has no opposite and keeps it.
    Un(kXiOpNot, Bin(kXiOpAnd, Name("a"), Bin(kXiOpEqual, Name("b"), Name("c"))))->Simplify(out);
    EXPECT_EQ(Text(out), "! a || b != c");

    XiExpr a = Name("a");
    // Two Nots cancel, leaving the bare identifier without a wrapper.
    Un(kXiOpNot, Un(kXiOpNot, a))->Simplify(out);
    EXPECT_TRUE(out->Equals(a));
    EXPECT_TRUE(out->IsKindOf(XiExprIdentifierImp::StaticTypeId()));
}

TEST(ExprUnary, OperandAccess) {
    XiExpr node = Un(kXiOpNegate, Name("a"));
    XiExpr child;
    // A unary node has only child 0; asking for another gives an empty handle.
    node->GetChild(child, 1);
    EXPECT_TRUE(child.IsEmpty());
    // An empty operand and an index past 0 are both refused. The text below shows that the one
    // accepted call took effect.
    EXPECT_FALSE(node->SetChild(0, XiExpr()));
    EXPECT_FALSE(node->SetChild(1, Name("b")));
    EXPECT_TRUE(node->SetChild(0, Name("b")));
    EXPECT_EQ(Text(node), "- b");

    XiStringArray from(2), to(2);
    // The arrays pair up by position, so "b" is replaced by "c". Rename changes the node in place.
    from.Append(XiString("b"));
    to.Append(XiString("c"));
    node->Rename(from, to);
    EXPECT_EQ(Text(node), "- c");

    // Equality goes by operator and operand, since these nodes are built separately and share no
    // objects.
    EXPECT_TRUE(Un(kXiOpNegate, Name("a"))->Equals(Un(kXiOpNegate, Name("a"))));
    EXPECT_FALSE(Un(kXiOpNegate, Name("a"))->Equals(Un(kXiOpUnaryPlus, Name("a"))));
    // The operator is recorded ahead of its operand. The last five bytes are the literal, a 3 and
    // then the number 1 with its low byte first.
    EXPECT_EQ(Record(Un(kXiOpNegate, Lit(1))), (std::vector<uint8_t>{7, 8, 3, 1, 0, 0, 0}));
}

// The branches are merged into one type: LongInt with Double gives Double, and text with a number
// gives VarString. Two Booleans give LongInt, not Boolean. Date with Time has no common type and
// gives kXiTypeUnknown.
TEST(ExprConditional, TypeRules) {
    struct Case {
        XiExpr thenBranch;
        XiExpr elseBranch;
        int32_t expected;
    } cases[] = {
        {Lit(1), Lit(2.5), kXiTypeDouble},
        {Lit(1), Lit(2), kXiTypeLongInt},
        {Lit(true), Lit(false), kXiTypeLongInt},
        {Lit("a"), Lit(2), kXiTypeVarString},
        {LitOf(kXiTypeDate, "2024/01/02"), LitOf(kXiTypeTime, "10:00:00.000"), kXiTypeUnknown},
        {LitOf(kXiTypeDate, "2024/01/02"), LitOf(kXiTypeDate, "2024/01/03"), kXiTypeDate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cond(Lit(true), c.thenBranch, c.elseBranch)->GetTypeCode(), c.expected);

    XiHandle<XiErrorGroupImp> errors = Errors();
    // The branches agree here, so the integer condition is the only thing to refuse.
    EXPECT_FALSE(Cond(Lit(1), Lit(1), Lit(2))->TypeCheck(errors));
    EXPECT_STREQ(errors->GetMessage().c_str(), MessageText(639).c_str());
    // A second group keeps this message apart from the one above.
    XiHandle<XiErrorGroupImp> branches = Errors();
    EXPECT_FALSE(
        Cond(Lit(true), LitOf(kXiTypeDate, "2024/01/02"), LitOf(kXiTypeTime, "10:00"))->TypeCheck(branches));
    XiString expected;
    // The arguments are the type names of the branches, the true branch first.
    LookupString(expected, 640, "Date", "Time");
    EXPECT_STREQ(branches->GetMessage().c_str(), expected.c_str());
}

TEST(ExprConditional, EvaluatesOnlyTheChosenBranch) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "1");
    // The increment in the other branch acts as a probe: had it been evaluated, x would read 2 and
    // not 1.
    XiExpr node = Cond(Lit(true), Lit(10), Un(kXiOpPreIncrement, Var(x)));
    EXPECT_EQ(Eval(node).AsLongInt(), 10);
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 1);
    XiExpr other = Cond(Lit(false), Un(kXiOpPreIncrement, Var(x)), Lit(2.5));
    XiValue value = Eval(other);
    EXPECT_EQ(value->GetTypeCode(), kXiTypeDouble);
    EXPECT_DOUBLE_EQ(value.AsDouble(), 2.5);
    EXPECT_EQ(XiValue(x->GetValueHandle()).AsLongInt(), 1);
}

TEST(ExprConditional, SimplifyKeepsOnlyTheChosenBranch) {
    XiExpr out;
    XiHandle<XiVariableImp> a = Variable("a", kXiTypeLongInt, "1");
    // The constant condition removes the conditional, and the branch that is kept is simplified as
    // well: 2 * 3 becomes 6. The variable stays a variable even though it holds 1.
    Cond(Lit(true), Bin(kXiOpAdd, Var(a), Bin(kXiOpMultiply, Lit(2), Lit(3))), Lit(0))->Simplify(out);
    EXPECT_FALSE(out->IsKindOf(XiExprTernaryImp::StaticTypeId()));
    EXPECT_EQ(Text(out), "a + 6");
    Cond(Lit(false), Lit(1), Un(kXiOpNegate, Lit(4)))->Simplify(out);
    ASSERT_TRUE(out->IsConstant());
    EXPECT_EQ(Eval(out).AsLongInt(), -4);
    // An unresolved name as condition decides nothing, so both branches have to stay.
    Cond(Name("c"), Lit(1), Lit(2))->Simplify(out);
    EXPECT_TRUE(out->IsKindOf(XiExprTernaryImp::StaticTypeId()));

    XiExpr node = Cond(Name("c"), Lit(1), Lit(2));
    // After the operator come the condition, the true branch and the false branch, in that order:
    // the name c, then the literals 1 and 2.
    EXPECT_EQ(Record(node), (std::vector<uint8_t>{9, 31, 0, 1, 0, 'c', 3, 1, 0, 0, 0, 3, 2, 0, 0, 0}));
    XiExpr clone;
    node->Clone(clone);
    // A clone has the same content but is a node of its own.
    EXPECT_TRUE(clone->Equals(node));
    EXPECT_NE(clone.Get(), node.Get());
}

} // namespace
