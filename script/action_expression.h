#pragma once

#include "core/defs/stream.h"
#include "core/error.h"
#include "core/string.h"
#include "script/expr_node.h"
#include "script/expr_parser.h"
#include "script/variable_context.h"

// One argument expression of an action: read from a property of the action's
// definition, bound once against the definition-time scope, and reporting its
// own errors with the property's position. A plain record embedded by value
// in its action.
struct ActionExpression {
    // All four handles empty, both flags false.
    ActionExpression() = default;
    // A copy is unbound again: Defined and Bound both take the source's Defined.
    ActionExpression(const ActionExpression& other);
    ActionExpression& operator=(const ActionExpression&) = delete;
    ~ActionExpression() = default;

    // Defined and Bound both become the expression (empty empties the argument).
    void Set(const XiExpr& expression);
    bool IsEmpty() const noexcept { return Bound.IsEmpty(); }
    // Simplifies the defined expression and resolves its names into Bound;
    // with no resolver given one is made over the context. False (reported
    // through the error receiver) when a required variable is missing or is
    // not designated, a name does not resolve or the types do not fit.
    bool Bind(const XiResVariableContext& context, const XiHandle<XiExprParserImp>& resolver);
    // Code 101 to the error receiver, the message placed by the source
    // reference when there is one; nothing without a receiver.
    void ReportError(const XiString& message);

    XiExpr Defined;                      // as read from the definition; binding leaves it
    XiExpr Bound;                        // simplified and name-resolved
    XiError ErrorReceiver;               // where definition-time errors go
    XiResErrorReference SourceReference; // where the property stands; may be empty
    bool Unresolved = false;             // name resolution reported an error
    bool MustBeVariable = false;         // the property requires a variable
};
