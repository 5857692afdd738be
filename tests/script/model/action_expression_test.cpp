/*
 * Checks how a statement's argument is taken in, bound to a scope and evaluated. Set gives it an
 * expression directly, while Read takes one from the reader's current property together with the
 * reader's error receiver. Bind resolves names and reports unknown ones to that receiver;
 * evaluation then uses the bound form. An argument with names that is not yet bound evaluates to
 * an empty value, one whose binding failed to a null text.
 */
#include <gtest/gtest.h>

#include "core/defs/resource_reader.h"
#include "script/model/action_errors.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"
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
    // Only zero or not zero counts here: x is in the changed list, while y below is not and gives
    // 0.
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
    // Read carries this flag over into MustBeVariable, and the text "total" arrives as an
    // identifier expression.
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
    // No binding has taken place yet, so both handles share one expression object.
    EXPECT_EQ(written.Bound.Get(), written.Defined.Get());
    EXPECT_EQ(written.ErrorReceiver.Get(), errors.Get());

    ASSERT_TRUE(reader.Next());
    ActionExpression count;
    count.Read(reader);
    EXPECT_FALSE(count.MustBeVariable);
    // A constant has no names to resolve, so it can be evaluated straight after Read, without
    // Bind.
    ASSERT_TRUE(count.IsEvaluable());
    XiValue value;
    count.Bound->Evaluate(value, Context());
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 4);
    EXPECT_EQ(errors->GetCode(), 0);
}

// An argument "nosuch + 1" read from a property that stands in line 7 of
// a.qnp, as the script reader delivers it.
struct ArgumentFixture {
    ArgumentFixture() {
        root = defstest::NodeOf(defstest::Composite("Root", -1));
        XiResNode arg = defstest::AddNode(root, defstest::Prop("Arg", 1, kXiKindExpression));
        EXPECT_TRUE(arg->SetExpression(Bin(kXiOpAdd, Name("nosuch"), Lit(1))));
        arg->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 7, XiString()));
        errors = XiMake<XiErrorGroupImp>(0);
        notes = XiMake<XiErrorGroupImp>(0);
        // Run-time notes go to a sink outside the fixture, so the destructor has to take notes out
        // again.
        SetActionNoteErrors(XiError(notes));
        // The reader ends with the constructor; argument keeps the receiver it got in Read, so
        // Bind can still report to errors.
        XiResourceImp reader(root, XiError(errors));
        EXPECT_TRUE(reader.Next());
        argument.Read(reader);
    }
    ~ArgumentFixture() { SetActionNoteErrors(XiError()); }

    XiResNode root;
    XiHandle<XiErrorGroupImp> errors;
    XiHandle<XiErrorGroupImp> notes;
    ActionExpression argument;
};

TEST(ActionExpressionEvaluation, AnUnknownNameIsReportedWithItsPlaceAndEvaluatesToANullText) {
    ArgumentFixture f;
    XiResVariableContext scope = XiMake<XiResVariableContextImp>();
    EXPECT_FALSE(f.argument.Bind(scope, XiHandle<XiExprParserImp>()));
    // One unknown name gives one report, though the addition around it depends on that name as
    // well.
    ASSERT_EQ(f.errors->GetErrorCount(), 1);
    EXPECT_EQ(f.errors->GetErrorAt(0)->GetCode(), 101);
    const std::string text = f.errors->GetErrorAt(0)->GetMessage().c_str();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Error in line 7 of file a.qnp: ", 0), 0u) << text;
    EXPECT_TRUE(f.argument.Unresolved);

    XiValue value;
    f.argument.Evaluate(value, scope, false);
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value->GetTypeCode(), kXiTypeVarString);
    EXPECT_TRUE(value->IsNull());
    EXPECT_EQ(f.notes->GetErrorCount(), 0) << "nothing is reported at run time";
}

TEST(ActionExpressionEvaluation, EvaluateIntoConvertsIntoTheTargetsType) {
    XiExprContext context = Context();
    ActionExpression text;
    text.Set(Lit("12"));
    XiValue target(XiMake<XiValueTypeImp>(kXiTypeLongInt));
    EXPECT_TRUE(text.EvaluateInto(context, target));
    EXPECT_EQ(target->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(target.AsLongInt(), 12);

    ActionExpression absent;
    XiValue untouched(int32_t(5));
    EXPECT_FALSE(absent.EvaluateInto(context, untouched));
    EXPECT_EQ(untouched.AsLongInt(), 5);

    // A copy of an argument with names is unbound: it gives nothing until bound.
    ActionExpression named;
    named.Set(Bin(kXiOpAdd, Name("x"), Lit(1)));
    ActionExpression copy(named);
    XiValue value;
    EXPECT_TRUE(copy.Evaluate(value, context, false).IsEmpty());
    ActionExpression literal;
    // Without names there is nothing to bind, so the copy gives 2 + 1 = 3 at once.
    literal.Set(Bin(kXiOpAdd, Lit(2), Lit(1)));
    ActionExpression literalCopy(literal);
    EXPECT_EQ(literalCopy.Evaluate(value, context, false).AsLongInt(), 3);
}

} // namespace
