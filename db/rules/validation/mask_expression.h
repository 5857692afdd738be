#pragma once

#include "core/defs/scope.h"
#include "core/error.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value.h"

// The expression that gives a template's or picture's mask: read with the
// rule, bound and evaluated in the owner's context when the rule is
// prepared, and asked about its dependencies.
class XiDbMaskExpression {
public:
    void Set(const XiExpr& expression) {
        defined_ = expression;
        bound_ = expression;
    }
    bool IsEmpty() const noexcept { return defined_.IsEmpty(); }

    // Binds the expression in the context and evaluates it there; false
    // (out unchanged) when it is empty or does not bind. Binding errors go
    // to the receiver.
    bool Evaluate(XiString& out, const XiResScope& context, const XiError& errors);
    bool RefersTo(const XiExprContext& context, const XiExprContext& object) const;
    bool IsDefinedIn(const XiExprContext& object) const;

private:
    XiExpr defined_; // as read
    XiExpr bound_;   // after the last successful binding
};

// Evaluates an expression that needs no names (a constant) in a new empty
// scope; an empty handle when it does not bind.
XiValue XiDbEvaluateConstant(const XiExpr& expression, const XiError& errors);
