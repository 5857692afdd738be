#include <gtest/gtest.h>

#include "core/expr/expr_services.h"
#include "tests/core/expr/expr_test_support.h"

using namespace exprtest;

namespace {

// A call whose evaluation is counted and which must never be touched by folding.
class CallNode : public XiExprImp {
    XI_TYPE_KIND(CallNode, XiExprImp)

public:
    explicit CallNode(int* count) : count_(count) {}
    int32_t GetTypeCode() const override { return kXiTypeBoolean; }
    void RenderText(XiString& out, const XiExprTextInfo&) override { out = "f ( x )"; }
    bool Equals(const XiExpr&) const override { return false; }
    bool TypeCheck(const XiError&) override { return true; }
    void Evaluate(XiValue& out, const XiExprContext&) override {
        ++*count_;
        out = XiValue(true);
    }
    bool WriteBinary(const XiHandle<XiResOutputImp>&) override { return false; }
    void Clone(XiExpr& out) const override { out = XiExpr(new CallNode(count_)); }

private:
    int* count_;
};

XiExpr Simplified(const XiExpr& expr) {
    XiExpr out;
    expr->Simplify(out);
    return out;
}

TEST(ExprBinary, SimplifyFoldsConstants) {
    XiExpr six = Simplified(Bin(kXiOpMultiply, Lit(2), Lit(3)));
    ASSERT_TRUE(six->IsConstant());
    EXPECT_EQ(Eval(six).AsLongInt(), 6);

    XiExpr nested = Simplified(Bin(kXiOpAdd, Name("a"), Bin(kXiOpSubtract, Lit(10), Lit(4))));
    EXPECT_EQ(Text(nested), "a + 6");
    // Operands that do not fit are not folded.
    XiExpr refused = Simplified(Bin(kXiOpLike, Lit(1), Lit("a")));
    EXPECT_FALSE(refused->IsConstant());
    // The original is left as it was.
    XiExpr original = Bin(kXiOpAdd, Lit(1), Lit(2));
    Simplified(original);
    EXPECT_EQ(original->GetOperatorCode(), kXiOpAdd);
}

TEST(ExprBinary, SimplifyDecidesLogicByALiteralSide) {
    int calls = 0;
    XiExpr call(new CallNode(&calls));
    XiExpr x = Name("x");

    XiExpr falseAnd = Simplified(Bin(kXiOpAnd, Lit(false), call));
    ASSERT_TRUE(falseAnd->IsConstant());
    EXPECT_FALSE(Eval(falseAnd).AsBoolean());
    XiExpr orTrue = Simplified(Bin(kXiOpOr, x, Lit(true)));
    ASSERT_TRUE(orTrue->IsConstant());
    EXPECT_TRUE(Eval(orTrue).AsBoolean());
    EXPECT_TRUE(Simplified(Bin(kXiOpAnd, Lit(true), x))->Equals(x));
    EXPECT_TRUE(Simplified(Bin(kXiOpOr, Lit(false), x))->Equals(x));
    EXPECT_TRUE(Simplified(Bin(kXiOpAnd, x, Lit(true)))->Equals(x));
    XiExpr andFalse = Simplified(Bin(kXiOpAnd, x, Lit(false)));
    ASSERT_TRUE(andFalse->IsConstant());
    EXPECT_FALSE(Eval(andFalse).AsBoolean());
    EXPECT_EQ(calls, 0);
}

TEST(ExprBinary, CloneAndPartialEvaluateMakeNewNodes) {
    XiExpr node = Bin(kXiOpAdd, Name("a"), Lit(2));
    XiExpr clone;
    node->Clone(clone);
    EXPECT_NE(clone.Get(), node.Get());
    EXPECT_TRUE(clone->Equals(node));
    XiExpr leftOfClone, leftOfNode;
    clone->GetChild(leftOfClone, 0);
    node->GetChild(leftOfNode, 0);
    EXPECT_NE(leftOfClone.Get(), leftOfNode.Get());

    XiExpr partial;
    node->PartialEvaluate(partial, Context(), Context());
    EXPECT_TRUE(partial->Equals(node));
    EXPECT_NE(partial.Get(), node.Get());
}

TEST(ExprBinary, AccessorsAndVariables) {
    EXPECT_TRUE(Bin(kXiOpIndex, Name("a"), Lit(1))->IsAccessor());
    EXPECT_TRUE(Bin(kXiOpMember, Name("a"), Name("b"))->IsAccessor());
    EXPECT_FALSE(Bin(kXiOpAdd, Name("a"), Name("b"))->IsAccessor());

    XiHandle<TestClass> cls(new TestClass("Customer"));
    cls->AddMember("m", kXiTypeLongInt);
    XiHandle<XiVariableImp> obj = ObjectVariable("obj", cls.Get());
    XiHandle<XiVariableImp> found;
    Bin(kXiOpMember, Var(obj), Name("m"))->GetVariable(found, Context());
    XiHandle<XiVariableImp> member;
    obj->GetValueHandle()->GetObject()->LookupMember(member, XiString("m"));
    EXPECT_EQ(found.Get(), member.Get());
    Bin(kXiOpMember, Var(obj), Bin(kXiOpAdd, Lit(1), Lit(2)))->GetVariable(found, Context());
    EXPECT_TRUE(found.IsEmpty());

    // Assignment through a member writes the member.
    Eval(Bin(kXiOpAssign, Bin(kXiOpMember, Var(obj), Name("m")), Lit(12)));
    EXPECT_EQ(XiValue(member->GetValueHandle()).AsLongInt(), 12);
}

// A COM class: declares its members in a scope of its own.
class ComClass : public TestClass {
public:
    ComClass() : TestClass("Sheet") {}
    bool IsKindOf(XiTypeId type) const noexcept override {
        return type == XiResCOMClassDefTypeId() || TestClass::IsKindOf(type);
    }
};

class ComServices : public XiExprServices {
public:
    void FindDeclaredMember(XiHandle<XiVariableImp>& out, XiValueObjectDefImp& classDef,
                            const XiString& name) override {
        out.Reset();
        if (classDef.IsKindOf(XiResCOMClassDefTypeId()) && name.Equals(XiString("Cells")))
            out = Variable("Cells", kXiTypeLongInt);
    }
    void SetOwnerObject(XiVariableImp&, XiValueObjectImp& object) override { owner = &object; }
    XiValueObjectImp* owner = nullptr;
};

TEST(ExprBinary, ComMembersAreMadeOnFirstAccess) {
    ComServices services;
    SetExprServices(&services);
    XiHandle<ComClass> cls(new ComClass());
    XiHandle<XiVariableImp> sheet = ObjectVariable("sheet", cls.Get());
    XiHandle<XiValueObjectImp> object = sheet->GetValueHandle()->GetObject();
    XiExpr cells = Bin(kXiOpMember, Var(sheet), Name("Cells"));
    XiExprContext context = Context();
    Eval(Bin(kXiOpAssign, cells, Lit(4)), context);
    EXPECT_EQ(context->GetErrors()->GetCode(), 0);
    XiHandle<XiVariableImp> made;
    object->LookupMember(made, XiString("Cells"));
    ASSERT_TRUE(made.IsSet());
    EXPECT_EQ(XiValue(made->GetValueHandle()).AsLongInt(), 4);
    EXPECT_EQ(services.owner, object.Get());
    // The second access finds the member made by the first.
    EXPECT_EQ(Eval(cells).Get(), made->GetValueHandle().Get());
    Eval(Bin(kXiOpMember, Var(sheet), Name("Rows")), context);
    EXPECT_EQ(context->GetErrors()->GetCode(), 106);
    SetExprServices(nullptr);
}

TEST(ExprBinary, RecheckRetypes) {
    XiHandle<XiVariableImp> x = Variable("x", kXiTypeLongInt, "1");
    XiExpr node = Bin(kXiOpAdd, Var(x), Lit(1));
    EXPECT_EQ(node->GetTypeCode(), kXiTypeLongInt);
    node->SetChild(1, Lit(1.5));
    EXPECT_EQ(node->GetTypeCode(), kXiTypeLongInt); // not retyped by SetChild
    EXPECT_TRUE(node->Recheck(Context()));
    EXPECT_EQ(node->GetTypeCode(), kXiTypeDouble);
}

} // namespace
