#pragma once

#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

// Helpers that the built-in statements share.

// Binds the argument with a resolver of its own over the context; an
// argument that does not bind is emptied, so that the statement behaves as if
// it were absent. Answers whether it bound.
bool XiBindStatementArgument(ActionExpression& argument, const XiResVariableContext& context);
// The argument's value (references released) read as a Boolean: no value, a
// null value or one without a conversion to Boolean counts as false.
bool XiEvaluateCondition(ActionExpression& argument, const XiResVariableContext& context);
