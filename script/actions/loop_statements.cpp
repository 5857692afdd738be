/*
 * Implements the endless loop statement and the expression statement. The loop makes its body as a
 * statement group, Bind decides whether that group can run the repetition itself, and Execute
 * either hands over to it or repeats the body here. The expression statement evaluates for effect
 * only and offers both a compact form and a general path.
 */
#include "script/actions/loop_statements.h"

#include <typeinfo>

#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "script/model/variable_context.h"

namespace {

XiResActionImp* CreateWhile(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiResActionWhileImp(reader, context);
}

XiResActionImp* CreateDo(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionDoImp(reader);
}

} // namespace

XiResActionWhileImp::XiResActionWhileImp(XiResourceImp& reader, const XiResVariableContext& context) {
    MakeGroupAction(body_, reader, context);
}

// The plain-group flag is not copied, so a clone uses the general loop until it is bound itself.
XiResActionWhileImp::XiResActionWhileImp(const XiResActionWhileImp& other) : XiResActionImp(other) {
    if (other.body_.IsSet())
        other.body_->Clone(body_);
}

void XiResActionWhileImp::Bind(const XiResVariableContext& context) {
    if (body_.IsEmpty())
        return;
    body_->Bind(context);
    // A derived group may execute its own way, so only the plain class.
    const XiResActionImp& body = *body_;
    // typeid on the reference gives the dynamic type, so a class derived from the group compares
    // unequal and takes the general loop.
    plainGroupBody_ = typeid(body) == typeid(XiResActionGroupImp);
}

ExecuteStatus XiResActionWhileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (body_.IsEmpty())
        return kXiExecuteGoOn; // a loop without a body would never end
    // The cast rests on the exact type check in Bind, which holds because body_ is set only during
    // construction. The group's answer is returned as it is, so a break must already have been
    // turned into go-on inside these calls.
    if (plainGroupBody_) {
        auto* body = static_cast<XiResActionGroupImp*>(body_.Get());
        return body->IsPureLoop() ? body->ExecuteAsPureLoop(context, result)
                                  : body->ExecuteAsLoopBody(context, result);
    }
    // Go-on and continue both simply start the next run. If the body answers go-on, continue, then
    // break, it has run three times and the loop answers go-on, so a break ends only this loop and
    // not an enclosing one.
    for (;;) {
        const ExecuteStatus status = body_->Execute(context, result);
        if (status == kXiExecuteBreak)
            return kXiExecuteGoOn;
        if (status == kXiExecuteAbort || status == kXiExecuteReturn)
            return status;
    }
}

bool XiResActionWhileImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateWhile);
}

XiResActionDoImp::XiResActionDoImp(XiResourceImp& reader) {
    expression_.Read(reader);
}

XiResActionDoImp::XiResActionDoImp(const XiExpr& expression) {
    expression_.Set(expression);
}

void XiResActionDoImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(expression_, context);
}

ExecuteStatus XiResActionDoImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    return XiExecuteCompactFirst(*this, context, result);
}

XiCompactStatement XiResActionDoImp::GetCompactForm() noexcept {
    return XiCompactStatement{&expression_, XiCompactStatement::kDo};
}

ExecuteStatus XiResActionDoImp::ExecuteGeneral(const XiResVariableContext& context, const XiValue&) {
    if (expression_.IsEmpty())
        return kXiExecuteGoOn;
    // The value goes into a local, so the caller's result is left untouched.
    XiValue discarded;
    expression_.Evaluate(discarded, context, false);
    return kXiExecuteGoOn;
}

bool XiResActionDoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateDo);
}
