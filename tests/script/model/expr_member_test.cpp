/*
 * Tests how names of class members are bound and evaluated. Binding in a class scope yields a node
 * that holds the member's index and no instance; evaluation then climbs from the running scope to
 * find one. The tests therefore bind against the scope of the class and evaluate against scopes of
 * its instances, which InstanceScope makes.
 */
#include <gtest/gtest.h>

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "script/model/expr_member.h"
#include "script/model/expr_parser.h"
#include "tests/script/model/model_test_support.h"

using namespace modeltest;

namespace {

// Returns whatever node the name became. An unresolved name stays an identifier node, and the
// reason is in the parser's errors, which are handed out before the parser goes away.
XiExpr Resolved(const XiResScope& scope, const char* name, XiError* errors = nullptr) {
    auto parser = XiMake<XiResExprParserImp>(scope, false);
    XiExpr out;
    XiExpr(new XiExprIdentifierImp(XiString(name)))->Bind(out, parser);
    if (errors)
        *errors = parser->GetErrors();
    return out;
}

// An instance's members set to the value; a scope chain of the instance.
XiResVariableContext InstanceScope(TestScriptClass* cls, int32_t x) {
    XiHandle<XiValueObjectImp> object;
    cls->CreateInstance(object);
    auto* instance = static_cast<TestScriptObject*>(object.Get());
    XiHandle<XiVariableImp> member;
    // This is the instance's own variable, so setting it leaves the class and its other instances
    // alone.
    instance->LookupMember(member, XiString("x"));
    XiValue(member->GetValueHandle()).AssignValue(XiValue(x));
    return instance->GetMemberContext();
}

TEST(MemberNodeTest, NamesOfAClassScopeBecomeMemberNodes) {
    auto point = XiMake<TestScriptClass>("Point");
    point->AddMember("x", kXiTypeLongInt);
    point->AddMember("y", kXiTypeDouble);
    XiResVariableContext members;
    point->GetMemberContext(members);
    // Stands for the scope of a method: empty itself, it finds x one level up in the class.
    XiResVariableContext method = XiMake<XiResVariableContextImp>();
    method->SetParent(members);

    XiExpr x = Resolved(method, "x");
    ASSERT_TRUE(x.HoldsKind<XiExprMemberImp>());
    // Members are numbered from 0 in the order they were added.
    EXPECT_EQ(static_cast<XiExprMemberImp*>(x.Get())->GetIndex(), 0);
    EXPECT_EQ(x->GetTypeCode(), kXiTypeLongInt);
    XiString sql;
    x->ToTextAs(sql, kXiTextSql);
    EXPECT_EQ(std::string(sql.c_str()), "x");
    // Names match without regard to case, so X gives the same member.
    EXPECT_TRUE(x->Equals(Resolved(method, "X")));
    EXPECT_FALSE(x->Equals(Resolved(method, "y")));

    // Evaluated, it reads the instance of the innermost scope of its class.
    XiResVariableContext outerInstance = InstanceScope(point.Get(), 1);
    XiResVariableContext innerInstance = InstanceScope(point.Get(), 2);
    // The chain runs from running to innerInstance, where x is 2, and on to outerInstance, where x
    // is 1. Reading 2 proves that the nearest instance wins.
    innerInstance->SetParent(outerInstance);
    XiResVariableContext running = XiMake<XiResVariableContextImp>();
    running->SetParent(innerInstance);
    XiValue value;
    x->Evaluate(value, running);
    ASSERT_TRUE(value.IsSet());
    EXPECT_EQ(value.AsLongInt(), 2);
    // The value is the member's own: writing through it reaches the instance.
    value.AssignValue(XiValue(int32_t(7)));
    XiHandle<XiVariableImp> written;
    innerInstance->LookupVariable(written, XiString("x"));
    EXPECT_EQ(XiValue(written->GetValueHandle()).AsLongInt(), 7);

    // Outside any scope of the class there is no instance.
    x->Evaluate(value, XiMake<XiResVariableContextImp>());
    EXPECT_TRUE(value.IsEmpty());
    XiExpr literal;
    // With an instance in reach, partial evaluation can replace the member by its present value.
    x->PartialEvaluate(literal, running, running);
    EXPECT_TRUE(literal->IsConstant());
}

TEST(MemberNodeTest, VariableAndMemberNodesAreNeverEqual) {
    auto point = XiMake<TestScriptClass>("Point");
    point->AddMember("x", kXiTypeLongInt);
    XiResVariableContext members;
    point->GetMemberContext(members);
    XiResVariableContext global = XiMake<XiResVariableContextImp>();
    XiHandle<XiResVariableImp> plain = Declared("x", kXiTypeLongInt);
    ASSERT_TRUE(global->AddVariable(plain, false));
    XiExpr variable = Resolved(global, "x");
    ASSERT_TRUE(variable.HoldsKind<XiExprVariableImp>());
    XiExpr member = Resolved(members, "x");
    ASSERT_TRUE(member.HoldsKind<XiExprMemberImp>());
    // Asked both ways, because each node answers with its own comparison.
    EXPECT_FALSE(variable->Equals(member));
    EXPECT_FALSE(member->Equals(variable));
    // Two variables of one name give equal nodes.
    XiResVariableContext other = XiMake<XiResVariableContextImp>();
    ASSERT_TRUE(other->AddVariable(Declared("x", kXiTypeLongInt), false));
    EXPECT_TRUE(variable->Equals(Resolved(other, "x")));
}

TEST(MemberNodeTest, AnEmptyScopeChainNamesNothing) {
    ClearStringTable();
    XiStringTableAppend(new IdStrings);
    XiError errors;
    XiExpr out = Resolved(XiResScope(), "x", &errors);
    EXPECT_TRUE(out.HoldsKind<XiExprIdentifierImp>());
    // The code only tells that an error was reported; which message it was stands in the text, as
    // 644.
    EXPECT_EQ(errors->GetCode(), 1);
    EXPECT_EQ(std::string(errors->GetMessage().c_str()).substr(0, 4), "#644");
    ClearStringTable();
}

} // namespace
