/*
 * Finds, at run time, the variable that a text operand names. Recheck evaluates the operand,
 * passes the text to the installed parser and keeps the variable of the resulting node. Evaluate
 * and DependsOn call Recheck when no variable is held, and drop the variable once they have used
 * it, so that a later use follows the operand's current text. The type queries read the held
 * variable and otherwise answer with the run-time type.
 */
#include "core/expr/expr_convert.h"

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"

namespace {

XiExprTextParser& TextParser() {
    static XiExprTextParser parser = nullptr;
    return parser;
}

} // namespace

void SetExprTextParser(XiExprTextParser parser) {
    TextParser() = parser;
}

XiExprConvertToVariableImp::XiExprConvertToVariableImp(const XiExpr& operand)
    : XiExprUnaryImp(kXiOpConvertToVariable, operand), runTimeType_(new XiValueTypeImp(kXiExprTypeRunTime)) {
    resultTypeCode_ = kXiExprTypeRunTime;
    // With an empty error receiver and the operand's kept answer, construction reports nothing and
    // does not check the subtree again.
    lastCheck_ = CheckConversion(XiError(), true) ? 1 : 0;
}

int32_t XiExprConvertToVariableImp::GetTypeCode() const {
    if (variable_.IsEmpty() || variable_->GetValueHandle().IsEmpty())
        return kXiExprTypeRunTime;
    // Between a successful Recheck and the next Evaluate, a caller sees the type of the actual
    // variable here instead of the run-time code.
    return variable_->GetValueHandle()->GetTypeCode();
}

void XiExprConvertToVariableImp::GetType(XiValueType& out) const {
    if (variable_.IsSet() && variable_->GetValueHandle().IsSet())
        out = variable_->GetValueType();
    else
        out = runTimeType_;
}

void XiExprConvertToVariableImp::GetClassDef(XiHandle<XiValueObjectDefImp>& out) const {
    out.Reset();
    if (variable_.IsSet() && variable_->GetValueHandle().IsSet())
        out = variable_->GetValueType()->GetClassDef();
}

void XiExprConvertToVariableImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext&) {
    out = variable_;
}

bool XiExprConvertToVariableImp::IsAccessor() const {
    return true;
}

int32_t XiExprConvertToVariableImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                              const XiExprContext& lookup) {
    int32_t result = XiExprUnaryImp::DependsOn(list, context, lookup);
    if (result != 0)
        return result;
    if (variable_.IsEmpty())
        Recheck(context);
    // Recheck may have found nothing, so the handle is tested again before the list is searched.
    if (variable_.IsSet() && list.Contains(variable_))
        result = 2;
    variable_.Reset();
    return result;
}

bool XiExprConvertToVariableImp::ContainsConvertToVariable() const {
    return true;
}

bool XiExprConvertToVariableImp::TypeCheck(const XiError& errors) {
    lastCheck_ = CheckConversion(errors, false) ? 1 : 0;
    return lastCheck_ != 0;
}

bool XiExprConvertToVariableImp::CheckConversion(const XiError& errors, bool shallow) {
    if (operand_.IsEmpty() || !CheckOperand(operand_, errors, shallow))
        return false;
    const int32_t code = operand_->GetTypeCode();
    // An operand typed at run time is let through, since whether it yields a text shows only when
    // it is evaluated.
    if (code == kXiTypeString || code == kXiTypeVarString || code == kXiExprTypeRunTime)
        return true;
    if (errors.IsSet()) {
        XiValueType type;
        operand_->GetType(type);
        XiString typeName, message;
        GetTypeName(typeName, code, type);
        LookupString(message, kXiMsgNotConvertible, typeName);
        errors->Report(1, message);
    }
    return false;
}

void XiExprConvertToVariableImp::Simplify(XiExpr& out) {
    XiExpr operand;
    if (operand_.IsSet())
        operand_->Simplify(operand);
    out = XiExpr(new XiExprConvertToVariableImp(operand));
}

void XiExprConvertToVariableImp::Evaluate(XiValue& out, const XiExprContext& context) {
    out.Reset();
    // A variable left by an earlier Recheck is used as it is, so a Recheck followed by Evaluate
    // parses the text once.
    if (variable_.IsEmpty() && !Recheck(context))
        return;
    // The value has to be taken before the variable is released on the next line.
    out = variable_->GetValueHandle();
    variable_.Reset();
}

// The held variable is not carried over: the copy starts without one and looks the name up itself.
void XiExprConvertToVariableImp::Clone(XiExpr& out) const {
    XiExpr operand;
    if (operand_.IsSet())
        operand_->Clone(operand);
    out = XiExpr(new XiExprConvertToVariableImp(operand));
}

bool XiExprConvertToVariableImp::Recheck(const XiExprContext& context) {
    if (operand_.IsEmpty() || !operand_->Recheck(context))
        return false;
    XiValue name;
    operand_->Evaluate(name, context);
    const XiString text = name.IsSet() ? name.AsString() : XiString();
    XiExprTextParser parser = TextParser();
    if (!text.IsEmpty() && parser && context.IsSet()) {
        XiExpr parsed;
        parser(parsed, text, context);
        // A text that parses to another kind of node, or with an error, leaves variable_
        // untouched, so the result below can still be true from an earlier lookup.
        if (context->GetErrors()->GetCode() == 0 && parsed.HoldsKind<XiExprVariableImp>())
            parsed->GetVariable(variable_, context);
    }
    return variable_.IsSet();
}

void XiExprConvertToVariableImp::PartialEvaluate(XiExpr& out, const XiExprContext&,
                                                 const XiExprContext& evaluation) {
    // If the name leads to no variable, Evaluate leaves this empty and the literal is built around
    // an empty value.
    XiValue value;
    Evaluate(value, evaluation);
    out = XiExpr(new XiExprValueImp(value));
}
