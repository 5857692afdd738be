/*
 * Checks how script text becomes an expression tree, and how an action expression binds or reports
 * failure. Errors go to the fixture's group, where Codes() reads them back as pairs of error code
 * and message id.
 */
#include "script_test_util.h"

#include "script/reader/text_source_value.h"
#include "script/model/action_expression.h"
#include "core/expr/expr_identifier.h"

namespace {

using script_test::ScriptTest;
using script_test::Tree;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

TEST_F(ScriptTest, TextSourceValueIsUnbound) {
    XiResTextSource source(XiError(errors), XiString("a + 2 * 3"), XiMake<XiResScopeImp>());
    XiExpr value;
    source.ParseValue(value);
    // The scope is empty, yet the name a stays in the tree without an error, and 2 * 3 is not
    // folded.
    EXPECT_EQ(script_test::Tree(value), "+(a,*(2,3))");
    EXPECT_TRUE(Codes().empty());

    XiResTextSource empty(XiError(errors), XiString(""), XiResScope());
    // The variable still holds the previous tree, so this also shows that empty text resets the
    // result.
    empty.ParseValue(value);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ScriptTest, TextSourceExpressionIsBoundWithoutSubject) {
    XiResTextSource literal(XiError(errors), XiString("1 + 2"), XiMake<XiResScopeImp>());
    XiExpr bound;
    literal.ParseExpression(bound, 0, XiString(), false);
    ASSERT_TRUE(bound.IsSet());
    EXPECT_TRUE(bound->IsConstant());
    XiValue three;
    bound->Evaluate(three, XiMake<XiExprContextImp>(1u));
    EXPECT_EQ(three.AsLongInt(), 3);

    XiResTextSource withSubject(XiError(errors), XiString("> 5"), XiMake<XiResScopeImp>());
    XiExpr unbound;
    // The subject becomes the missing left operand, and Price raises no error although the scope
    // does not know it.
    withSubject.ParseExpression(unbound, 0, XiString("Price"), false);
    EXPECT_EQ(Tree(unbound), ">(Price,5)");
    EXPECT_TRUE(Codes().empty());

    // A name that no scope knows is reported through the receiver.
    XiResTextSource unknown(XiError(errors), XiString("nobody + 1"), XiMake<XiResScopeImp>());
    unknown.ParseExpression(bound, 0, XiString(), false);
    EXPECT_EQ(Codes(), (Pairs{{101, 644}}));
}

TEST_F(ScriptTest, ActionExpressionBinding) {
    ActionExpression absent;
    // An absent expression binds successfully unless a variable is required, as the next case
    // does.
    EXPECT_TRUE(absent.Bind(XiMake<XiResScopeImp>(), XiHandle<XiExprParserImp>()));
    EXPECT_TRUE(absent.IsEmpty());

    ActionExpression required;
    required.MustBeVariable = true;
    required.ErrorReceiver = errors;
    required.SourceReference = XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 12u, XiString());
    EXPECT_FALSE(required.Bind(XiMake<XiResScopeImp>(), XiHandle<XiExprParserImp>()));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].code, 101);
    // Line and file come from SourceReference; the %s marks are literal, left by the doubled
    // percent signs in IdStrings.
    EXPECT_EQ(Errors()[0].text, "Error in line 12 of file a.qnp: #743 %s|%s");

    errors->Clear();
    ActionExpression sum;
    sum.MustBeVariable = true;
    sum.ErrorReceiver = errors;
    // 1 + 2 is present but is no variable, so it fails with the same id as an absent expression.
    sum.Set(XiExpr(XiValue(int32_t(1))) + XiExpr(XiValue(int32_t(2))));
    EXPECT_FALSE(sum.Bind(XiMake<XiResScopeImp>(), XiHandle<XiExprParserImp>()));
    EXPECT_EQ(Codes(), (Pairs{{101, 743}}));

    ActionExpression copy(sum);
    EXPECT_TRUE(copy.Bound.SameObject(sum.Defined));
    EXPECT_FALSE(copy.Unresolved);
}

} // namespace
