/*
 * Gives the leaves of the expression tree their types, values and filter forms; the null order
 * passed to Evaluate plays no part in them. Column and constant nodes hand out the value object
 * they hold, while error and variable nodes produce a value on each call. In a filter a constant
 * becomes a copy, but a column of another query stays tied to its live value object.
 */
#include "report/expr/leaf_nodes.h"

#include <cassert>

#include "core/expr/expr_variable.h"

XiExpr XiRwLiteralOf(const XiValue& value) {
    assert(value.IsSet());
    return XiExpr(XiValue(new XiValueImp(*value)));
}

// ---------------------------------------------------------------------------
// Error node

XiValueType XiRwExprErrorImp::GetTypeHandle() {
    return XiValueType(new XiValueTypeImp(XiString(), kXiTypeBoolean, 0));
}

XiValue XiRwExprErrorImp::Evaluate(uint32_t) {
    return XiValue(true);
}

// An empty form spreads upwards: an operator node with such an operand returns an empty form as
// well.
XiExpr XiRwExprErrorImp::MakeFilterExpr(const XiString&) {
    return XiExpr();
}

// ---------------------------------------------------------------------------
// Column node

XiRwExprColumnImp::XiRwExprColumnImp(const XiHandle<XiDbColumnImp>& column, const XiString& queryName,
                                     uint16_t position)
    : XiRwExprImp(position), column_(column), queryName_(queryName) {
    // The other methods follow column_ without testing it, so the caller must pass a set handle.
    assert(column.IsSet());
}

uint32_t XiRwExprColumnImp::GetType() {
    return static_cast<uint32_t>(column_->GetValue()->GetTypeCode());
}

XiValueType XiRwExprColumnImp::GetTypeHandle() {
    return column_->GetValue()->GetType();
}

XiValue XiRwExprColumnImp::Evaluate(uint32_t) {
    return column_->GetValue();
}

XiExpr XiRwExprColumnImp::MakeFilterExpr(const XiString& queryName) {
    // For a column of query Q1, a filter on Q1 gets the variable and a filter on Q2 gets the
    // literal.
    if (queryName_.Equals(queryName))
        return XiExpr(XiMake<XiExprVariableImp>(column_->GetVariable(), XiExprVariableImp::kPlain));
    // Another query's field: a literal over the column's own value object,
    // so that the filter, made once when the report is prepared, compares
    // with the row that query stands on when this one opens. A copy would
    // keep the value of the moment of preparation (before any row).
    return XiExpr(column_->GetValue());
}

void XiRwExprColumnImp::CollectQueryNames(XiStringArray& out) {
    // A negative index means the name is absent, so two columns of one query add its name once.
    if (out.Find(queryName_) < 0)
        out.Append(queryName_);
}

// ---------------------------------------------------------------------------
// Value node

XiRwExprValueImp::XiRwExprValueImp(const XiValue& value, uint16_t position)
    : XiRwExprImp(position), value_(value) {
    assert(value.IsSet());
}

// A LongInt value object is made first and then marked null, so the type methods work on NULL too.
// Only this constructor sets isNull_; a null value given to the other one is not the NULL
// constant.
XiRwExprValueImp::XiRwExprValueImp(uint16_t position)
    : XiRwExprImp(position), value_(XiValue(int32_t{0})), isNull_(true) {
    value_->SetNull(true);
}

uint32_t XiRwExprValueImp::GetType() {
    return static_cast<uint32_t>(value_->GetTypeCode());
}

// A write through the returned handle would change the constant for later evaluations.
XiValue XiRwExprValueImp::Evaluate(uint32_t) {
    return value_;
}

XiExpr XiRwExprValueImp::MakeFilterExpr(const XiString&) {
    return XiRwLiteralOf(value_);
}

// ---------------------------------------------------------------------------
// Variable node

XiRwExprVariableImp::XiRwExprVariableImp(const XiExpr& expression, const XiExprContext& context,
                                         uint16_t position)
    : XiRwExprImp(position), expression_(expression), context_(context) {
    assert(expression.IsSet());
}

uint32_t XiRwExprVariableImp::GetType() {
    return static_cast<uint32_t>(expression_->GetTypeCode());
}

XiValueType XiRwExprVariableImp::GetTypeHandle() {
    XiValueType type;
    expression_->GetType(type);
    return type;
}

XiValue XiRwExprVariableImp::Evaluate(uint32_t) {
    XiValue value;
    expression_->Evaluate(value, context_);
    return value;
}

// The expression is cloned into an object of its own, while the new node is given this node's
// context_.
XiRwExprImp* XiRwExprVariableImp::Clone() {
    XiExpr copy;
    expression_->Clone(copy);
    return new XiRwExprVariableImp(copy, context_, GetPosition());
}

XiRwExpr XiRwExpr::MakeVariable(const XiExpr& expression, const XiExprContext& context, uint16_t position) {
    return XiRwExpr(new XiRwExprVariableImp(expression, context, position));
}
