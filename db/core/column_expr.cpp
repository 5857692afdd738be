/*
 * Lets an expression read one row column live: each operation asks the shared variable for its
 * value, type or name when called and caches nothing, so later changes to the row show through.
 */
#include "db/core/column_expr.h"

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_services.h"

XiDbColumnExprImp::XiDbColumnExprImp(const XiHandle<XiVariableImp>& variable) : variable_(variable) {
    assert(variable.IsSet());
}

XiExpr XiDbColumnExprImp::Of(const XiDbColumnImp& column) {
    return XiExpr(new XiDbColumnExprImp(column.GetVariable()));
}

int32_t XiDbColumnExprImp::GetTypeCode() const {
    // The code follows the value object held at this moment; without one the type is unknown.
    const XiHandle<XiValueImp>& value = variable_->GetValueHandle();
    return value.IsSet() ? value->GetTypeCode() : int32_t(kXiTypeUnknown);
}

void XiDbColumnExprImp::GetType(XiValueType& out) const {
    out = variable_->GetValueType();
}

void XiDbColumnExprImp::RenderText(XiString& out, const XiExprTextInfo&) {
    out = variable_->GetName();
}

void XiDbColumnExprImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext&) {
    out = variable_;
}

bool XiDbColumnExprImp::IsDefinedIn(const XiExprContext& context) {
    XiHandle<XiVariableImp> found;
    GetExprServices().LookupVariable(found, context, variable_->GetName());
    // An equal name is not enough: another row's context can hold a variable of the same name, so
    // object identity decides.
    return found.SameObject(variable_);
}

bool XiDbColumnExprImp::Equals(const XiExpr& other) const {
    // The kind test must come first, because the cast relies on it.
    return other.HoldsKind<XiDbColumnExprImp>() &&
           static_cast<XiDbColumnExprImp*>(other.Get())->variable_.SameObject(variable_);
}

bool XiDbColumnExprImp::TypeCheck(const XiError&) {
    return variable_->GetValueHandle().IsSet();
}

void XiDbColumnExprImp::Evaluate(XiValue& out, const XiExprContext&) {
    out = variable_->GetValueHandle();
}

bool XiDbColumnExprImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return XiWriteTextRecord(output, kXiRecordIdentifier, variable_->GetName());
}

void XiDbColumnExprImp::Clone(XiExpr& out) const {
    // The clone shares the variable, so both nodes read the same column.
    out = XiExpr(new XiDbColumnExprImp(variable_));
}
