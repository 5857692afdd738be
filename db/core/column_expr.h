#pragma once

#include "core/object.h"
#include "core/string.h"
#include "db/core/row.h"
#include "core/expr/expr_node.h"

// An expression node bound to the variable of one row column: evaluating it
// reads the column's current value, so an expression built over rows (a
// foreign key's match, a client's key filter) follows later changes of those
// rows. The node holds the variable, not the row.
class XiDbColumnExprImp : public XiExprImp {
    XI_TYPE_KIND(XiDbColumnExprImp, XiExprImp)

public:
    explicit XiDbColumnExprImp(const XiHandle<XiVariableImp>& variable);
    ~XiDbColumnExprImp() override = default;

    // The node over the column's variable.
    static XiExpr Of(const XiDbColumnImp& column);

    int32_t GetTypeCode() const override;
    void GetType(XiValueType& out) const override;
    // The column's name in every form.
    void RenderText(XiString& out, const XiExprTextInfo& info) override;
    void GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) override;
    bool IsAccessor() const override { return true; }
    // True where the context's variable of the column's name is this very
    // variable: in its own row's context, so that a filter over that row (a
    // foreign key's match read through SQL) names the column instead of
    // taking its value.
    bool IsDefinedIn(const XiExprContext& context) override;
    // Another column node over the same variable.
    bool Equals(const XiExpr& other) const override;
    bool TypeCheck(const XiError& errors) override;
    // The variable's own value object.
    void Evaluate(XiValue& out, const XiExprContext& context) override;
    // The identifier record of the name.
    bool WriteBinary(const XiHandle<XiResOutputImp>& output) override;
    // Keeps the variable: the node exists to read it later.
    void Release() override {}
    void Clone(XiExpr& out) const override;

    const XiHandle<XiVariableImp>& GetBoundVariable() const noexcept { return variable_; }

private:
    XiHandle<XiVariableImp> variable_; // the column's variable, never empty
};
