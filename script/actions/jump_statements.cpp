#include "script/actions/jump_statements.h"

#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"
#include "script/model/variable_context.h"

namespace {

template <class Statement> XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext&) {
    return new Statement(reader);
}

} // namespace

XiResActionJumpImp::XiResActionJumpImp(ExecuteStatus status, bool onTrue, XiResourceImp& reader)
    : status_(status), onTrue_(onTrue) {
    condition_.Read(reader);
}

void XiResActionJumpImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(condition_, context);
}

ExecuteStatus XiResActionJumpImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocusInline(context);
    ExecuteStatus status = kXiExecuteGoOn;
    if (XiRunCompactStatement(XiResActionJumpImp::GetCompactForm(), context, result, status))
        return status;
    return XiResActionJumpImp::ExecuteGeneral(context, result);
}

XiCompactStatement XiResActionJumpImp::GetCompactForm() noexcept {
    XiCompactStatement form;
    form.expression = &condition_;
    form.kind = XiCompactStatement::kJump;
    form.onTrue = onTrue_;
    form.jump = status_;
    return form;
}

ExecuteStatus XiResActionJumpImp::ExecuteGeneral(const XiResVariableContext& context, const XiValue&) {
    if (condition_.IsEmpty() || !condition_.IsEvaluable())
        return kXiExecuteGoOn;
    return XiEvaluateCondition(condition_, context) == onTrue_ ? status_ : kXiExecuteGoOn;
}

bool XiResActionBreakImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiResActionBreakImp>);
}

bool XiResActionContinueImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiResActionContinueImp>);
}

bool XiResActionAbortImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create<XiResActionAbortImp>);
}
