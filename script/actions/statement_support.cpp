#include "script/actions/statement_support.h"

bool XiBindStatementArgument(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.Bind(context, XiHandle<XiExprParserImp>()))
        return true;
    argument.Set(XiExpr());
    return false;
}

bool XiEvaluateCondition(ActionExpression& argument, const XiResVariableContext& context) {
    XiValue value;
    argument.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}
