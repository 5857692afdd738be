#include "script/model/construct_statement.h"

#include "script/model/class_def.h"
#include "script/model/variable_context.h"

XiResActionConstructImp::XiResActionConstructImp(const XiExpr& expression, const XiValueType& classType)
    : classType_(classType) {
    expression_.Set(expression);
}

XiResActionConstructImp::XiResActionConstructImp(const XiResActionConstructImp& other)
    : XiResActionImp(other), expression_(other.expression_), classType_(other.classType_) {}

void XiResActionConstructImp::Bind(const XiResVariableContext& context) {
    if (!expression_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        expression_.Set(XiExpr());
}

ExecuteStatus XiResActionConstructImp::Execute(const XiResVariableContext&, const XiValue&) {
    if (expression_.IsEmpty() || classType_.IsEmpty())
        return kXiExecuteGoOn;
    XiValueObjectDefImp* classDef = classType_->GetClassDefPointer();
    if (!classDef || !classDef->IsKindOf(XiResClassDefImp::StaticTypeId()))
        return kXiExecuteGoOn;
    const XiResVariableContext& thisScope = static_cast<XiResClassDefImp*>(classDef)->GetThisScope();
    XiValue ignored;
    expression_.Evaluate(ignored, XiExprContext(thisScope), false);
    return kXiExecuteGoOn;
}

void XiResActionConstructImp::Clone(XiResAction& out) const {
    out = XiResAction(new XiResActionConstructImp(*this));
}
