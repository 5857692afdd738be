/*
 * Implements the conditional jumps Break, Continue and Abort on one shared base. The derived
 * classes differ only in the status and the truth value they give the base, which reads, binds and
 * tests the condition.
 */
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
    return XiExecuteCompactFirst(*this, context, result);
}

// The form points at this object's own condition, so it must not outlive the statement.
XiCompactStatement XiResActionJumpImp::GetCompactForm() noexcept {
    return XiCompactStatement{&condition_, XiCompactStatement::kJump, onTrue_, status_};
}

// A missing or unevaluable condition is sorted out first; otherwise Abort, which jumps on false,
// could take it for a false one. With a false condition Abort compares false == false and answers
// its status, while Break compares false == true and goes on.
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
