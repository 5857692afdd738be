#include "script/model/action_expression.h"

#include <utility>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/action_errors.h"

ActionExpression::ActionExpression(const ActionExpression& other)
    : Defined(other.Defined), Bound(other.Defined), ErrorReceiver(other.ErrorReceiver),
      SourceReference(other.SourceReference), MustBeVariable(other.MustBeVariable) {}

void ActionExpression::Read(XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    MustBeVariable = current.IsSet() && current->GetProperty()->IsExpressionB();
    Set(reader.GetValue());
    ErrorReceiver = reader.GetErrors();
    reader.GetSourceReference(SourceReference);
}

void ActionExpression::Set(const XiExpr& expression) {
    Defined = expression;
    Bound = expression;
    Checked = false;
    Code.Clear();
}

bool ActionExpression::IsEvaluable() const {
    // A checked expression's types cannot have changed since binding.
    return Bound.IsSet() && (Checked || Bound->TypeCheck(XiError()));
}

void ActionExpression::Release() {
    if (Bound.IsSet())
        Bound->Release();
}

int32_t ActionExpression::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                    const XiExprContext& lookup) const {
    return list.DependencyOf(Bound, context, lookup);
}

void ActionExpression::ReportError(const XiString& message) {
    if (ErrorReceiver.IsEmpty())
        return;
    if (SourceReference.IsEmpty()) {
        ErrorReceiver->Report(101, message);
        return;
    }
    XiString placed;
    SourceReference->FormatMessage(placed, message);
    ErrorReceiver->Report(101, placed);
}

bool ActionExpression::Bind(const XiResScope& context, const XiHandle<XiExprParserImp>& resolver) {
    if (Defined.IsEmpty()) {
        if (!MustBeVariable)
            return true;
        XiString text;
        LookupString(text, 743);
        ReportError(text);
        return false;
    }
    Unresolved = false;
    Checked = false;
    Code.Clear();
    XiHandle<XiExprParserImp> parser = resolver;
    if (parser.IsEmpty())
        parser = XiMake<XiResExprParserImp>(context, false);

    XiExpr simplified;
    Defined->Simplify(simplified);
    Bound.Reset();
    if (simplified.IsSet())
        simplified->Bind(Bound, parser);

    const XiError& resolveErrors = parser->GetErrors();
    if (Bound.IsSet() && resolveErrors->GetCode() == 0 && context.IsSet()) {
        const XiError& contextErrors = context->GetErrors();
        contextErrors->Clear();
        Bound->Prepare(XiExprContext(context));
        // Reported here with the expression's position, and only here: an
        // error left in the context would be reported again, without
        // position, when an evaluation puts it aside and back.
        if (contextErrors->GetCode() != 0) {
            ReportError(contextErrors->GetMessage());
            contextErrors->Clear();
        }
    }
    if (Bound.IsEmpty() || resolveErrors->GetCode() != 0) {
        if (resolveErrors->GetCode() != 0) {
            Unresolved = true;
            ReportError(resolveErrors->GetMessage());
        }
        return false;
    }
    if (MustBeVariable && !Bound->IsAccessor()) {
        XiString text;
        LookupString(text, 743);
        ReportError(text);
        return false;
    }
    XiError fresh = XiMake<XiErrorImp>();
    if (Bound->TypeCheck(fresh)) {
        Checked = !Bound->ContainsConvertToVariable();
        if (Checked)
            (void)Code.Compile(Bound);
        return true;
    }
    if (fresh->GetCode() != 0)
        ReportError(fresh->GetMessage());
    return false;
}

namespace {

// A null VarString: what an argument whose names did not resolve evaluates to.
XiValue NullText() {
    XiValue value(XiMake<XiValueTypeImp>(kXiTypeVarString));
    value->SetNull(true);
    return value;
}

} // namespace

XiValue& ActionExpression::Evaluate(XiValue& out, const XiExprContext& context, bool keepReferences) {
    out.Reset();
    if (Unresolved) {
        out = NullText();
        return out;
    }
    if (Bound.IsEmpty() || (!Checked && !IsEvaluable()))
        return out;
    const XiError errors = context.IsSet() ? context->GetErrors() : XiError();
    // An error pending in the context is put aside, so that the evaluation's
    // own errors can be told from it, and restored afterwards.
    int32_t pendingCode = 0;
    XiString pendingMessage;
    if (errors.IsSet() && errors->GetCode() != 0) {
        pendingCode = errors->GetCode();
        pendingMessage = errors->GetMessage();
        errors->Clear();
    }
    XiValue value;
    Bound->Evaluate(value, context);
    if (!keepReferences)
        Bound->Release();
    if (errors.IsSet() && errors->GetCode() != 0) {
        XiString placed = errors->GetMessage();
        if (SourceReference.IsSet())
            SourceReference->FormatMessage(placed, errors->GetMessage());
        ReportActionNote(kXiErrRunTime, placed);
        errors->Clear();
    }
    if (pendingCode != 0)
        (void)errors->Report(pendingCode, pendingMessage);
    out = std::move(value);
    return out;
}

bool ActionExpression::EvaluateInto(const XiExprContext& context, const XiValue& target) {
    XiValue value;
    Evaluate(value, context, false);
    if (value.IsEmpty())
        return false;
    if (target.IsSet())
        target->Assign(value);
    return true;
}
