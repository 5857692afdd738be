/*
 * Ends a script routine and hands its value to the caller's result. The constructor reads the
 * value expression and remembers its place in the source, Bind resolves the expression, and
 * CheckReturn compares it with the declared result type, so it needs a bound value. Execute goes
 * through a helper shared with other statements, which can use the compact form; ExecuteGeneral is
 * the full path. Messages from both the check and the run pass through Report, which adds the
 * source place.
 */
#include "script/actions/return_statement.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/action_errors.h"
#include "script/model/class_def.h"
#include "script/model/script_messages.h"
#include "script/model/variable_context.h"

namespace {} // namespace

XiResActionReturnImp::XiResActionReturnImp(XiResourceImp& reader, const XiResVariableContext&) {
    reader.GetSourceReference(sourceReference_);
    value_.Read(reader);
}

XiResActionReturnImp::XiResActionReturnImp(const XiResActionReturnImp& other)
    : XiResActionImp(other), value_(other.value_), sourceReference_(other.sourceReference_) {}

void XiResActionReturnImp::Bind(const XiResVariableContext& context) {
    // An expression that cannot be bound is replaced by an empty one, so that running the
    // statement acts like a Return without a value.
    if (!value_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        value_.Set(XiExpr());
}

void XiResActionReturnImp::Report(const XiError& errors, int32_t code, int32_t id) {
    XiString message;
    LookupString(message, id);
    if (sourceReference_.IsSet()) {
        XiString placed;
        sourceReference_->FormatMessage(placed, message);
        message = placed;
    }
    // Run-time messages go out as notes and need no receiver, so ExecuteGeneral can pass an empty
    // one. Messages with another code are dropped when errors is empty.
    if (code == kXiErrRunTime)
        ReportActionNote(code, message);
    else if (errors.IsSet())
        errors->Report(code, message);
}

void XiResActionReturnImp::CheckReturn(const XiValueType& resultType, const XiError& errors) {
    if (!value_.IsEvaluable())
        return;
    if (resultType.IsEmpty()) {
        Report(errors, kXiErrContent, kXiMsgValueWithoutResult);
        return;
    }
    const bool valueIsObject = value_.Bound->GetTypeCode() == kXiTypeObject;
    const bool resultIsObject = resultType->GetTypeCode() == kXiTypeObject;
    // Only object against non-object counts as a difference here. A ShortInt value for a LongInt
    // result passes, and the assignment at run time deals with the types.
    if (valueIsObject != resultIsObject) {
        Report(errors, kXiErrContent, kXiMsgResultTypeDiffers);
        return;
    }
    if (!valueIsObject)
        return;
    XiHandle<XiValueObjectDefImp> classDef;
    value_.Bound->GetClassDef(classDef);
    const XiValueObjectDefImp* wanted = resultType->GetClassDefPointer();
    // A value whose class is not known is reported even if the result names no class. With a known
    // class, a result without a class accepts it, and otherwise the value's class must derive from
    // the wanted one.
    if (!classDef.IsSet() || (wanted && !classDef->IsDerivedFrom(wanted)))
        Report(errors, kXiErrContent, kXiMsgResultTypeDiffers);
}

ExecuteStatus XiResActionReturnImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    return XiExecuteCompactFirst(*this, context, result);
}

XiCompactStatement XiResActionReturnImp::GetCompactForm() noexcept {
    // Points into this statement, so the form must not outlive it.
    return XiCompactStatement{&value_, XiCompactStatement::kReturn};
}

ExecuteStatus XiResActionReturnImp::ExecuteGeneral(const XiResVariableContext& context,
                                                   const XiValue& result) {
    // A bare Return sets the result to null, so no earlier content is left in it.
    if (value_.IsEmpty()) {
        if (result.IsSet())
            result->SetNull(true);
        return kXiExecuteReturn;
    }
    XiValue value;
    // Calls in arithmetic into a LongInt result: the number is stored as
    // the assignment below would store it, without a value between.
    int32_t number = 0;
    if (result.IsSet() && result->GetTypeCode() == kXiTypeLongInt && value_.Calls.code.IsSet()) {
        // When no plain number comes back, the code goes on with what value holds and does not
        // evaluate again; a second evaluation would repeat the calls in the expression.
        if (value_.EvaluateNumber(number, value, XiExprContext(context))) {
            (void)result->StoreLongInt(number);
            return kXiExecuteReturn;
        }
    } else {
        value_.Evaluate(value, XiExprContext(context), true);
    }
    // A value that nobody can take is reported as a note, and the routine still returns. Without a
    // value the result stays as it is.
    if (value.IsSet() && result.IsEmpty()) {
        Report(XiError(), kXiErrRunTime, kXiMsgValueWithoutResult);
    } else if (value.IsSet()) {
        // An Object result takes only an initialised object. Anything else, say the number 5,
        // leaves it with an empty handle.
        if (result->GetTypeCode() == kXiTypeObject)
            result->SetObject(value->GetTypeCode() == kXiTypeObject && value->IsInitialised()
                                  ? value->GetObject()
                                  : XiHandle<XiValueObjectImp>());
        else
            result->Assign(value);
    }
    value_.Release();
    return kXiExecuteReturn;
}

void XiResActionReturnImp::Clone(XiResAction& out) const {
    out = XiResAction(new XiResActionReturnImp(*this));
}

XiResActionImp* XiResActionReturnImp::Create(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiResActionReturnImp(reader, context);
}

bool XiResActionReturnImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, Create);
}
