#pragma once

#include <cstdint>

#include "core/block_pool.h"
#include "core/expr/expr_node.h"
#include "script/model/class_def.h"

// A member variable of a script class, held by its class and its index in the
// class's member scope. Which instance it means is decided at evaluation:
// the innermost scope of the evaluation context's chain whose owner class is
// this class holds the instance's members, so one bound expression inside a
// method works for every object of the class. The class definition must
// outlive the node (classes live as long as the project's scopes); the node
// holds no counted reference. Nodes come from a pool.
class XiExprMemberImp : public XiExprImp {
    XI_TYPE_KIND(XiExprMemberImp, XiExprImp)
    XI_POOLED(XiExprMemberImp, 100)

public:
    // REQUIRES: owner is set and its member scope has a variable at index.
    XiExprMemberImp(const XiResClassDef& owner, int32_t index);
    ~XiExprMemberImp() override = default;

    // The declared member's type code and type.
    int32_t GetTypeCode() const override;
    void GetType(XiValueType& out) const override;
    // The member's name in every form, unquoted.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    // The instance's member variable in the context; empty outside any scope
    // of the class.
    void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;
    bool IsAccessor() const override;
    bool IsDefinedIn(const XiExprContext& context) override;
    // The context declares the member's declaration itself.
    bool RefersTo(const XiExprContext& context) override;
    // 2 when a listed variable shares the instance member's value object.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    // Another member node of the same declaration.
    bool Equals(const XiExpr& other) const override;
    bool TypeCheck(const XiError& errors) override;
    // The instance member's own value object; empty outside the class.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // Record 0 with the member's name.
    bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    void Clone(XiExpr& out) const override;
    // Always a literal of the value in the evaluation context.
    void PartialEvaluate(XiExpr& out, const XiExprContext& keep, const XiExprContext& evaluation) override;

    int32_t GetIndex() const noexcept { return index_; }
    XiResClassDefImp* GetOwner() const noexcept { return owner_; }

private:
    XiResClassDefImp* owner_;    // the class whose member this is; not counted
    int32_t index_;              // position in the class's member scope
    XiVariableImp* declaration_; // the member scope's variable at index; not counted
};
