#include "script/model/dll_function_call.h"

#include <cassert>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_node.h"
#include "core/message_text.h"
#include "script/model/dll_declaration.h"
#include "script/model/expr_parser.h"
#include "script/model/script_messages.h"
#include "script/model/script_variable.h"
#include "script/model/variable_context.h"

namespace {

constexpr int32_t kCodeBinding = 1;

void ReportToContext(const XiResVariableContext& context, XiStringId id, const XiString& name) {
    XiString message;
    LookupString(message, id, name);
    context->GetErrors()->Report(kCodeBinding, message);
}

XiExprImp* ArgumentAt(const XiHandleArray& arguments, int32_t i) {
    return i < arguments.GetCount() ? arguments.AtAs<XiExprImp>(i) : nullptr;
}

} // namespace

XiResActionDllFunctionImp::XiResActionDllFunctionImp(XiResourceImp& callReader, const XiValueType& resultType,
                                                     const XiResVariableContext& parameters,
                                                     const XiResFunctionDef& function, int32_t argumentCount)
    : parameters_(parameters), argumentCount_(argumentCount), function_(function) {
    SetResultType(resultType);
    if (function.HoldsKind<XiResDllFunctionDefImp>())
        dllFunction_ = static_cast<XiResDllFunctionDefImp*>(function.Get());
    while (callReader.Next()) {
        const int32_t position = callReader.GetKeywordId();
        if (position < 1)
            continue;
        while (arguments_.GetCount() < position)
            arguments_.Append(XiHandleBase());
        arguments_.At(position - 1) = callReader.GetValue();
    }
}

XiResActionDllFunctionImp::XiResActionDllFunctionImp(const XiResActionDllFunctionImp& other)
    : XiResActionImp(other), parameters_(other.parameters_), argumentCount_(other.argumentCount_),
      function_(other.function_), dllFunction_(other.dllFunction_) {
    for (int32_t i = 0; i < other.arguments_.GetCount(); ++i) {
        XiExpr copy;
        if (XiExprImp* argument = ArgumentAt(other.arguments_, i))
            argument->Clone(copy);
        arguments_.Append(copy);
    }
}

void XiResActionDllFunctionImp::Bind(const XiResVariableContext& context) {
    assert(context.IsSet());
    auto parser = XiMake<XiResExprParserImp>(XiResScope(context), false);
    for (int32_t i = 0; i < arguments_.GetCount(); ++i) {
        XiExpr argument(ArgumentAt(arguments_, i));
        if (argument.IsEmpty())
            continue;
        parser->GetErrors()->Clear();
        XiExpr bound;
        argument->Bind(bound, XiExprParser(parser));
        arguments_.At(i) = bound;
        if (parser->GetErrors()->GetCode() != 0) {
            parser->GetErrors()->ForwardTo(context->GetErrors());
            return;
        }
        if (bound.IsEmpty())
            continue;
        XiExpr copy;
        bound->CopyHandle(copy);
        if (copy.IsSet()) {
            arguments_.At(i) = copy;
            bound = copy;
        }
        bound->TypeCheck(context->GetErrors());
        XiHandle<XiVariableImp> parameter;
        if (i < argumentCount_ && parameters_.IsSet())
            parameters_->GetVariable(parameter, i);
        if (parameter.IsSet())
            CheckReferenceArgument(*parameter, bound, context);
    }
}

void XiResActionDllFunctionImp::CheckReferenceArgument(XiVariableImp& parameter, const XiExpr& argument,
                                                       const XiResVariableContext& context) {
    if (!parameter.IsKindOf(XiResVariableImp::StaticTypeId()) ||
        !static_cast<XiResVariableImp&>(parameter).IsReferenceVariable() ||
        parameter.GetValueHandle().IsEmpty())
        return;
    const int32_t own = parameter.GetValueHandle()->GetTypeCode();
    const int32_t given = argument->GetTypeCode();
    const bool agrees = own == given || (own == kXiTypeVarString && given == kXiTypeString);
    if (!agrees)
        ReportToContext(context, kXiMsgReferenceTypeDiffers, parameter.GetName());
    else if (!argument->IsAccessor())
        ReportToContext(context, kXiMsgReferenceNeedsVariable, parameter.GetName());
}

void XiResActionDllFunctionImp::PassArgument(int32_t position, XiVariableImp& parameter,
                                             const XiResVariableContext& context) {
    auto& variable = static_cast<XiResVariableImp&>(parameter);
    XiExprImp* argument = ArgumentAt(arguments_, position);
    if (!argument || !argument->TypeCheck(XiError())) {
        variable.ResetToInitialValue();
        return;
    }
    XiValue value;
    argument->Evaluate(value, XiExprContext(context));
    if (value.IsEmpty()) {
        variable.ResetToInitialValue();
        return;
    }
    if (variable.IsReferenceVariable()) {
        variable.SetValueHandle(value);
        return;
    }
    XiValue ignored;
    variable.SetValue(ignored, value);
}

ExecuteStatus XiResActionDllFunctionImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    // The parameters' own values: a by-reference parameter shares the
    // caller's value only for the length of this call, so that a later call
    // that leaves it out resets the parameter and not the caller's variable.
    std::vector<XiHandle<XiVariableImp>> parameters;
    std::vector<XiValue> ownValues;
    for (int32_t i = 0; i < argumentCount_ && parameters_.IsSet(); ++i) {
        XiHandle<XiVariableImp> parameter;
        parameters_->GetVariable(parameter, i);
        if (parameter.IsEmpty() || !parameter->IsKindOf(XiResVariableImp::StaticTypeId()))
            continue;
        ownValues.push_back(parameter->GetValueHandle());
        parameters.push_back(parameter);
        PassArgument(i, *parameter, context);
    }
    if (dllFunction_)
        dllFunction_->Call(parameters_, result);
    for (size_t i = 0; i < parameters.size(); ++i)
        parameters[i]->SetValueHandle(ownValues[i]);
    for (int32_t i = 0; i < argumentCount_ && i < arguments_.GetCount(); ++i) {
        if (XiExprImp* argument = ArgumentAt(arguments_, i))
            argument->Release();
    }
    return kXiExecuteGoOn;
}
