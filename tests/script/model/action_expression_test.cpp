#include <gtest/gtest.h>

#include "core/defs/resource_reader.h"
#include "script/model/action_expression.h"
#include "tests/core/defs/defs_test_support.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

TEST(ActionExpressionRecord, EvaluableAndDependence) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "1");
    XiHandle<XiVariableImp> y = Variable("y", kXiTypeLongInt, "2");
    XiChangedVariableList changed;
    changed.Append(x);
    XiExprContext context = Context();

    ActionExpression absent;
    EXPECT_FALSE(absent.IsEvaluable());
    EXPECT_EQ(absent.DependsOn(changed, context, context), 0);

    ActionExpression usesX;
    usesX.Set(Bin(kXiOpAdd, Lit(1), Var(x)));
    EXPECT_TRUE(usesX.IsEvaluable());
    EXPECT_NE(usesX.DependsOn(changed, context, context), 0);

    ActionExpression usesY;
    usesY.Set(Bin(kXiOpAdd, Lit(1), Var(y)));
    EXPECT_EQ(usesY.DependsOn(changed, context, context), 0);

    // An identifier nobody resolved does not type-check, so it is not evaluable.
    ActionExpression unresolved;
    unresolved.Set(Bin(kXiOpAdd, Lit(1), Name("z")));
    EXPECT_FALSE(unresolved.IsEvaluable());
}

TEST(ActionExpressionRecord, ReadTakesTheCurrentProperty) {
    XiResNode root = defstest::NodeOf(defstest::Composite("Root", -1));
    auto target = XiMake<XiResPropertyImp>(XiString("Target"), 1, kXiKindName);
    target->SetExpressionB(true);
    defstest::AddValue(root, target, XiValue("total"));
    defstest::AddValue(root, defstest::Prop("Count", 2, kXiKindLong), XiValue(int32_t(4)));
    XiError errors = XiMake<XiErrorImp>();
    XiResourceImp reader(root, errors);

    ASSERT_TRUE(reader.Next());
    ActionExpression written;
    written.Read(reader);
    EXPECT_TRUE(written.MustBeVariable);
    ASSERT_TRUE(written.Defined.HoldsKind<XiExprIdentifierImp>());
    EXPECT_EQ(written.Bound.Get(), written.Defined.Get());
    EXPECT_EQ(written.ErrorReceiver.Get(), errors.Get());

    ASSERT_TRUE(reader.Next());
    ActionExpression count;
    count.Read(reader);
    EXPECT_FALSE(count.MustBeVariable);
    ASSERT_TRUE(count.IsEvaluable());
    XiValue value;
    count.Bound->Evaluate(value, Context());
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 4);
    EXPECT_EQ(errors->GetCode(), 0);
}

} // namespace
