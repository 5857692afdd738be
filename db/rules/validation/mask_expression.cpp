/*
 * Binds a mask expression in a scope and evaluates it to text. BindIn does the binding for both
 * the class and the constant evaluator, and turns a reported error into an empty handle. Evaluate
 * keeps the bound form, which the two dependency questions then use.
 */
#include "db/rules/validation/mask_expression.h"

#include "script/model/expr_parser.h"
#include "script/model/variable_context.h"

namespace {

// Binds in the scope; empty when a name does not resolve.
XiExpr BindIn(const XiExpr& expression, const XiResScope& scope, const XiError& errors) {
    if (expression.IsEmpty() || scope.IsEmpty())
        return XiExpr();
    auto parser = XiMake<XiResExprParserImp>(scope, false);
    XiExpr bound;
    expression->Bind(bound, XiExprParser(parser));
    const XiError& found = parser->GetErrors();
    // An error object with code 0 counts as no error.
    if (found.IsSet() && found->GetCode() != 0) {
        if (errors.IsSet())
            found->ForwardTo(errors);
        return XiExpr();
    }
    return bound;
}

} // namespace

bool XiDbMaskExpression::Evaluate(XiString& out, const XiResScope& context, const XiError& errors) {
    XiExpr bound = BindIn(defined_, context, errors);
    if (bound.IsEmpty())
        return false;
    // Stored before evaluation, so the dependency questions can use it even when no value results.
    // After a failed binding the earlier bound form stays in place.
    bound_ = bound;
    XiValue value;
    bound_->Evaluate(value, XiExprContext(context));
    if (value.IsEmpty())
        return false;
    value->ToString(out);
    return true;
}

bool XiDbMaskExpression::RefersTo(const XiExprContext& context, const XiExprContext& object) const {
    if (bound_.IsEmpty() || context.IsEmpty())
        return false;
    return context->ExprRefersTo(object, bound_, XiHandleBase());
}

bool XiDbMaskExpression::IsDefinedIn(const XiExprContext& object) const {
    return bound_.IsSet() && bound_->IsDefinedIn(object);
}

XiValue XiDbEvaluateConstant(const XiExpr& expression, const XiError& errors) {
    XiResScope scope(new XiResVariableContextImp());
    XiExpr bound = BindIn(expression, scope, errors);
    if (bound.IsEmpty())
        return XiValue();
    XiValue value;
    bound->Evaluate(value, XiExprContext(scope));
    return value;
}
