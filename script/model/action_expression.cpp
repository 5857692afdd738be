#include "script/model/action_expression.h"

#include <cassert>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "script/model/action_errors.h"
#include "script/model/expr_function.h"
#include "script/model/flat_function.h"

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
    ++Changes;
    Defined = expression;
    Bound = expression;
    Checked = false;
    Code.Clear();
    Calls.Clear();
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
        LookupString(text, kXiMsgVariableRequired);
        ReportError(text);
        return false;
    }
    ++Changes;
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
        LookupString(text, kXiMsgVariableRequired);
        ReportError(text);
        return false;
    }
    XiError fresh = XiMake<XiErrorImp>();
    if (Bound->TypeCheck(fresh)) {
        Checked = !Bound->ContainsConvertToVariable();
        if (Checked && !Code.Compile(Bound))
            CompileCalls();
        return true;
    }
    if (fresh->GetCode() != 0)
        ReportError(fresh->GetMessage());
    return false;
}

namespace {

template <class Node> bool IsClass(const XiExprImp& node) {
    return typeid(node) == typeid(Node);
}

bool CollectOperandCalls(XiExprImp& node, bool leftFirst, std::vector<XiExprImp*>& calls, bool& variables);

// The calls under node in the order its general evaluation makes them;
// false where node is not LongInt arithmetic over calls, literals and plain
// variables. The four operators evaluate their right operand first when
// both are LongInt. A variable is evaluated after every call (variables is
// set once one is met in that order): the compact form reads it after the
// calls, where the general evaluation reads it too.
bool CollectCalls(XiExprImp& node, std::vector<XiExprImp*>& calls, bool& variables) {
    if (node.GetTypeCode() != kXiTypeLongInt)
        return false;
    if (IsClass<XiExprFunctionImp>(node)) {
        calls.push_back(&node);
        return !variables;
    }
    if (IsClass<XiExprValueImp>(node))
        return true;
    if (IsClass<XiExprVariableImp>(node)) {
        variables = true;
        return static_cast<const XiExprVariableImp&>(node).GetKind() == XiExprVariableImp::kPlain;
    }
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    const int32_t op = node.GetOperatorCode();
    if (op != kXiOpAdd && op != kXiOpSubtract && op != kXiOpMultiply && op != kXiOpRemainder)
        return false;
    return CollectOperandCalls(node, false, calls, variables);
}

// The calls under a binary node's two operands, the left one's first where
// leftFirst is set.
bool CollectOperandCalls(XiExprImp& node, bool leftFirst, std::vector<XiExprImp*>& calls, bool& variables) {
    XiExpr left, right;
    node.GetChild(left, 0);
    node.GetChild(right, 1);
    if (left.IsEmpty() || right.IsEmpty())
        return false;
    XiExprImp& first = leftFirst ? *left.Get() : *right.Get();
    XiExprImp& second = leftFirst ? *right.Get() : *left.Get();
    return CollectCalls(first, calls, variables) && CollectCalls(second, calls, variables);
}

// The calls under a comparison of two LongInt operands, which its general
// evaluation computes left first; false for any other node.
bool CollectComparisonCalls(XiExprImp& node, std::vector<XiExprImp*>& calls, bool& variables) {
    const int32_t op = node.GetOperatorCode();
    return node.GetTypeCode() == kXiTypeBoolean && IsClass<XiExprBinaryImp>(node) && op >= kXiOpLessEqual &&
           op <= kXiOpNotEqual && CollectOperandCalls(node, true, calls, variables);
}

} // namespace

void ActionExpression::CompileCalls() {
    Calls.Clear();
    if (Bound.IsEmpty() || !IsClass<XiExprBinaryImp>(*Bound.Get()))
        return;
    // A lone call hands out its own result: only an operator over calls,
    // or the assignment of calls to a plain variable (which the general
    // evaluation finds before the source, doing nothing else).
    XiExprImp* source = Bound.Get();
    if (Bound->GetOperatorCode() == kXiOpAssign) {
        XiExpr target, from;
        Bound->GetChild(target, 0);
        Bound->GetChild(from, 1);
        if (target.IsEmpty() || from.IsEmpty() || !IsClass<XiExprVariableImp>(*target.Get()) ||
            static_cast<const XiExprVariableImp&>(*target.Get()).GetKind() != XiExprVariableImp::kPlain ||
            Bound->GetTypeCode() != kXiTypeLongInt)
            return;
        Calls.target = target.Get();
        source = from.Get();
    }
    bool variables = false;
    const bool collected = Bound->GetTypeCode() == kXiTypeBoolean
                               ? CollectComparisonCalls(*source, Calls.calls, variables)
                               : CollectCalls(*source, Calls.calls, variables);
    if (!collected || Calls.calls.empty()) {
        Calls.Clear();
        return;
    }
    Calls.values.resize(Calls.calls.size());
    std::vector<XiExprCode::Operand> operands;
    for (size_t i = 0; i < Calls.calls.size(); ++i)
        operands.push_back(XiExprCode::Operand{Calls.calls[i], &Calls.values[i]});
    if (!Calls.code.Compile(Bound, operands)) {
        Calls.Clear();
        return;
    }
    Calls.flatFirst = static_cast<const XiExprFunctionImp*>(Calls.calls.front())->MayCallFlat();
}

// Inline: both runs of the calls make them.
[[gnu::always_inline]] inline bool ActionExpression::MakeCalls(const XiExprContext& context,
                                                               XiErrorImp* errors, size_t& made,
                                                               int32_t& number,
                                                               const XiResVariableContext* runtime) {
    const size_t count = Calls.calls.size();
    bool numbers = true;
    while (numbers && made < count) {
        XiValue& value = Calls.values[made];
        // Collected as function nodes of that very class: no virtual call.
        auto* call = static_cast<XiExprFunctionImp*>(Calls.calls[made]);
        if (!runtime || !call->EvaluateScriptCall(value, *runtime))
            call->XiExprFunctionImp::Evaluate(value, context);
        ++made;
        // (A call that hands out nothing ran nothing: the general way
        // asks it again.)
        int32_t result = 0;
        numbers = value.IsSet() && value->PeekLongInt(result) && !(errors && errors->GetCode() != 0);
    }
    return numbers && Calls.code.Run(number);
}

// Inline: both runs of the calls make them, and the call would cost more
// than the loop most of them run once.
[[gnu::always_inline]] inline size_t ActionExpression::RunFlatCalls(const XiResVariableContext& runtime,
                                                                    const XiErrorImp* errors) {
    const size_t count = Calls.calls.size();
    size_t made = 0;
    while (made < count) {
        // Nothing in a flat form reports, but its focus checks might: the
        // run then ends, as MakeCalls ends it (the caller checks after the
        // last call).
        if (made > 0 && errors && errors->GetCode() != 0)
            break;
        // Collected as function nodes of that very class: no virtual call.
        if (!static_cast<XiExprFunctionImp*>(Calls.calls[made])->ScriptCall(Calls.values[made], runtime))
            break;
        ++made;
    }
    return made;
}

void ActionExpression::ResumeCalls(size_t made, XiValue& out, const XiExprContext& context) {
    for (size_t i = 0; i < made; ++i)
        static_cast<XiExprFunctionImp*>(Calls.calls[i])->Preset(std::move(Calls.values[i]));
    Bound->Evaluate(out, context);
    // The evaluation takes every preset, as it makes the calls in the
    // same order; none is left for a later one all the same.
    for (size_t i = 0; i < made; ++i)
        static_cast<XiExprFunctionImp*>(Calls.calls[i])->Preset(XiValue());
    for (XiValue& value : Calls.values)
        value.Reset();
    Calls.running = false;
}

bool ActionExpression::EvaluateCalls(XiValue& out, const XiExprContext& context, int32_t* numberOut,
                                     bool* numbered) {
    // Run again from inside one of its calls: the general way alone.
    if (Calls.running || Calls.code.GetRoot() != Bound.Get())
        return false;
    Calls.running = true;
    // The context holds its error collection for its life.
    XiErrorImp* errors = context.IsSet() ? context->GetErrors().Get() : nullptr;
    size_t made = 0;
    int32_t number = 0;
    if (!MakeCalls(context, errors, made, number)) {
        ResumeCalls(made, out, context);
        return true;
    }
    if (Calls.target) {
        // What the assignment hands out: the variable's value, stored into.
        out = static_cast<const XiExprVariableImp*>(Calls.target)->GetVariableHandle()->GetValueHandle();
    } else if (numberOut && Calls.code.GetTypeCode() == kXiTypeLongInt) {
        *numberOut = number;
        *numbered = true;
    } else {
        // What the operator node hands out: a fresh value of its type, a
        // LongInt number or a comparison's flag.
        const int32_t code = Calls.code.GetTypeCode();
        XiValue& result = Calls.result;
        if (result.IsEmpty() || result->GetRefCount() != 1 || result->GetTypeCode() != code ||
            !result->ResetToFresh())
            result = XiNewValueOfCode(code);
        if (code == kXiTypeBoolean)
            (void)result->StoreBoolean(number != 0);
        else
            (void)result->StoreLongInt(number);
        out = result;
    }
    for (XiValue& value : Calls.values)
        value.Reset();
    Calls.running = false;
    return true;
}

[[gnu::always_inline]] inline void ActionExpression::FinishCalls(const XiValue* result, int32_t number,
                                                                 size_t flat, ExecuteStatus& status) {
    // A Do hands its value to no one: an assignment has stored, an
    // operator's number goes nowhere.
    if (result)
        (void)(*result)->StoreLongInt(number);
    // The flat calls' values are the form's own, kept for the next run.
    for (size_t i = flat; i < Calls.values.size(); ++i)
        Calls.values[i].Reset();
    Calls.running = false;
    status = result ? kXiExecuteReturn : kXiExecuteGoOn;
}

[[gnu::always_inline]] inline void ActionExpression::RunCallsFrom(const XiResVariableContext& context,
                                                                  XiErrorImp* errors, const XiValue* result,
                                                                  size_t flat, ExecuteStatus& status) {
    const XiExprContext runtime(context);
    size_t made = flat;
    int32_t number = 0;
    // (No error was pending before the first call.)
    if (!(flat > 0 && errors && errors->GetCode() != 0) &&
        MakeCalls(runtime, errors, made, number, &context)) {
        FinishCalls(result, number, flat, status);
        return;
    }
    XiValue value;
    ResumeCalls(made, value, runtime);
    if (errors && errors->GetCode() != 0)
        ReportLeftErrors(errors);
    status = kXiExecuteGoOn;
    if (result) {
        // The Return's own general end: the value assigned, references let go.
        if (value.IsSet())
            (*result)->Assign(value);
        Release();
        status = kXiExecuteReturn;
    }
}

// Out of line: the run where every call is flat stays small.
[[gnu::noinline]] void ActionExpression::FinishCallsStatement(const XiResVariableContext& context,
                                                              XiErrorImp* errors, const XiValue* result,
                                                              size_t flat, ExecuteStatus& status) {
    RunCallsFrom(context, errors, result, flat, status);
}

bool ActionExpression::RunCallsStatement(const XiResVariableContext& context, const XiValue* result,
                                         ExecuteStatus& status) {
    // What Evaluate would take the general way before any call: an
    // unbound or unchecked argument, a run from inside one of the calls, a
    // Return that stores anything but a number into a LongInt result.
    if (Unresolved || !Checked || Calls.running || Calls.code.GetRoot() != Bound.Get())
        return false;
    if (result && (result->IsEmpty() || (*result)->GetTypeCode() != kXiTypeLongInt || Calls.target ||
                   Calls.code.GetTypeCode() != kXiTypeLongInt))
        return false;
    XiErrorImp* errors = context.IsSet() ? context->GetErrors().Get() : nullptr;
    // A pending error is put aside and back by the general way.
    if (errors && errors->GetCode() != 0)
        return false;
    Calls.running = true;
    size_t flat = 0;
    if (Calls.flatFirst) {
        flat = RunFlatCalls(context, errors);
        int32_t number = 0;
        if (flat == Calls.calls.size() && !(errors && errors->GetCode() != 0) && Calls.code.Run(number)) {
            // Every call ran flat: their values are the form's own, kept.
            FinishCalls(result, number, flat, status);
            return true;
        }
        FinishCallsStatement(context, errors, result, flat, status);
        return true;
    }
    RunCallsFrom(context, errors, result, 0, status);
    return true;
}

bool ActionExpression::RunCallsCondition(const XiResVariableContext& context, int32_t& flag) {
    // What the condition's general evaluation would take its own way before
    // any call, as for RunCallsStatement.
    if (!HasCallsCondition() || Calls.running)
        return false;
    XiErrorImp* errors = context.IsSet() ? context->GetErrors().Get() : nullptr;
    if (errors && errors->GetCode() != 0)
        return false;
    size_t flat = 0;
    if (!RunFlatCondition(context, errors, flag, flat))
        FinishCallsCondition(context, errors, flat, flag);
    return true;
}

// Out of line: its two callers share one copy of the flat calls' loop,
// which the statements' run of the calls also inlines.
[[gnu::noinline]] bool ActionExpression::RunFlatCondition(const XiResVariableContext& context, XiErrorImp* errors,
                                                          int32_t& flag, size_t& made) {
    Calls.running = true;
    made = Calls.flatFirst ? RunFlatCalls(context, errors) : 0;
    if (made == Calls.calls.size() && !(errors && errors->GetCode() != 0) && Calls.code.Run(flag)) {
        // Every call ran flat: their values are the form's own, kept.
        Calls.running = false;
        return true;
    }
    return false;
}

// In line: both runs are a loop pass's hot path.
[[gnu::always_inline]] inline bool
ActionExpression::CallsRunQuietly(const XiResVariableContext& context) const {
    if (Calls.running || !Calls.flatFirst)
        return false;
    for (const XiExprImp* call : Calls.calls) {
        if (!XiFlatFunction::RunsQuietly(static_cast<const XiExprFunctionImp&>(*call)))
            return false;
    }
    const XiErrorImp* errors = context->GetErrors().Get();
    return !(errors && errors->GetCode() != 0);
}

bool ActionExpression::RunQuietCondition(const XiResVariableContext& context, int32_t& flag, size_t& made) {
    made = 0;
    if (!CallsRunQuietly(context))
        return false;
    XiErrorImp* errors = context->GetErrors().Get();
    if (RunFlatCondition(context, errors, flag, made))
        return true;
    if (made == 0)
        Calls.running = false;
    return false;
}

bool ActionExpression::RunQuietStatement(const XiResVariableContext& context, size_t& made) {
    made = 0;
    if (!HasCallsStatement() || !CallsRunQuietly(context))
        return false;
    XiErrorImp* errors = context->GetErrors().Get();
    Calls.running = true;
    made = RunFlatCalls(context, errors);
    int32_t number = 0;
    if (made == Calls.calls.size() && !(errors && errors->GetCode() != 0) && Calls.code.Run(number)) {
        ExecuteStatus status = kXiExecuteGoOn;
        FinishCalls(nullptr, number, made, status);
        return true;
    }
    if (made == 0)
        Calls.running = false;
    return false;
}

[[gnu::noinline]] void ActionExpression::FinishCallsCondition(const XiResVariableContext& context,
                                                              XiErrorImp* errors, size_t flat,
                                                              int32_t& flag) {
    const XiExprContext runtime(context);
    size_t made = flat;
    if (!(flat > 0 && errors && errors->GetCode() != 0) && MakeCalls(runtime, errors, made, flag, &context)) {
        for (size_t i = flat; i < Calls.values.size(); ++i)
            Calls.values[i].Reset();
        Calls.running = false;
        return;
    }
    // The condition's general end: the value's flag, a null or missing one
    // false, after the errors the evaluation left.
    XiValue value;
    ResumeCalls(made, value, runtime);
    if (errors && errors->GetCode() != 0)
        ReportLeftErrors(errors);
    flag = value.IsSet() && !value->IsNull() && value.AsBoolean() ? 1 : 0;
}

[[gnu::noinline]] void ActionExpression::ReportLeftErrors(XiErrorImp* errors) {
    assert(errors && errors->GetCode() != 0);
    XiString placed = errors->GetMessage();
    if (SourceReference.IsSet())
        SourceReference->FormatMessage(placed, errors->GetMessage());
    ReportActionNote(kXiErrRunTime, placed);
    errors->Clear();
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
    EvaluateWith(out, context, keepReferences, nullptr);
    return out;
}

bool ActionExpression::EvaluateNumber(int32_t& number, XiValue& out, const XiExprContext& context) {
    return EvaluateWith(out, context, true, &number);
}

bool ActionExpression::EvaluateWith(XiValue& out, const XiExprContext& context, bool keepReferences,
                                    int32_t* number) {
    out.Reset();
    if (Unresolved) {
        out = NullText();
        return false;
    }
    if (Bound.IsEmpty() || (!Checked && !IsEvaluable()))
        return false;
    XiErrorImp* errors = context.IsSet() ? context->GetErrors().Get() : nullptr;
    // An error pending in the context is put aside, so that the evaluation's
    // own errors can be told from it, and restored afterwards.
    int32_t pendingCode = 0;
    XiString pendingMessage;
    if (errors && errors->GetCode() != 0) {
        pendingCode = errors->GetCode();
        pendingMessage = errors->GetMessage();
        errors->Clear();
    }
    XiValue value;
    bool numbered = false;
    if (!Calls.code.IsSet() || !EvaluateCalls(value, context, number, &numbered))
        Bound->Evaluate(value, context);
    // A form over calls has only LongInt calls, literals, operators and a
    // plain variable: none of them lets anything go.
    if (!keepReferences && Calls.code.GetRoot() != Bound.Get())
        Bound->Release();
    if (errors && errors->GetCode() != 0)
        ReportLeftErrors(errors);
    if (pendingCode != 0)
        (void)errors->Report(pendingCode, pendingMessage);
    out = std::move(value);
    return numbered;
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
