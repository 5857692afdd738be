#include "script/actions/statement_support.h"

bool XiBindStatementArgument(ActionExpression& argument, const XiResVariableContext& context) {
    if (argument.Bind(context, XiHandle<XiExprParserImp>()))
        return true;
    argument.Set(XiExpr());
    return false;
}

bool XiEvaluateCondition(ActionExpression& argument, const XiResVariableContext& context) {
    // A Boolean compact form gives the flag itself; a number is left to the
    // general conversion.
    int32_t flag = 0;
    if (argument.Code.GetTypeCode() == kXiTypeBoolean && argument.RunCompact(flag, context.Get()))
        return flag != 0;
    XiValue value;
    argument.Evaluate(value, context, false);
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}
