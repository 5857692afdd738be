#pragma once

#include <cstdint>

#include "core/defs/scope.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/expr/expr_code.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value.h"
#include "script/model/action.h"
#include "script/model/expr_parser.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// One argument expression of an action: read from a property of the action's
// definition, bound once against the definition-time scope, and reporting its
// own errors with the property's position. A plain record embedded by value
// in its action.
struct ActionExpression {
    // All four handles empty, both flags false.
    ActionExpression() = default;
    // A copy is unbound again: Defined and Bound both take the source's Defined.
    ActionExpression(const ActionExpression& other);
    ActionExpression& operator=(const ActionExpression&) = delete;
    ~ActionExpression() = default;

    // Fills the record from the reader's current property: its value as an
    // expression, whether its definition requires a variable, the reader's
    // error receiver and the property's source reference.
    void Read(XiResourceImp& reader);
    // Defined and Bound both become the expression (empty empties the argument).
    void Set(const XiExpr& expression);
    bool IsEmpty() const noexcept { return Bound.IsEmpty(); }
    // True when Bound is set and type-checks with no error receiver (checked
    // when it was bound, for a Checked expression).
    bool IsEvaluable() const;
    // Simplifies the defined expression and resolves its names into Bound;
    // with no resolver given one is made over the context. False (reported
    // through the error receiver) when a required variable is missing or is
    // not designated, a name does not resolve or the types do not fit.
    bool Bind(const XiResScope& context, const XiHandle<XiExprParserImp>& resolver);
    // Code 101 to the error receiver, the message placed by the source
    // reference when there is one; nothing without a receiver.
    void ReportError(const XiString& message);
    // The value of Bound in the run-time context, into out (which may come
    // back empty: no argument, or types that no longer fit). An argument
    // whose names did not resolve gives a null VarString. Errors that the
    // evaluation leaves in the context go to the action note receiver with
    // code 106 and the argument's position; an error pending in the context
    // before the evaluation is pending again after it. Unless references are
    // kept, Release follows the evaluation.
    XiValue& Evaluate(XiValue& out, const XiExprContext& context, bool keepReferences);
    // As Evaluate with references kept, for a caller that stores a LongInt
    // number: where Bound is arithmetic over calls (see Calls) whose rest
    // runs compactly, the number into number and true, out empty; there
    // Bound holds nothing to release. Otherwise false, out as Evaluate
    // leaves it.
    bool EvaluateNumber(int32_t& number, XiValue& out, const XiExprContext& context);
    // The compact form's run of Bound, when it has one: the number (a flag
    // 0 or 1) into out and true, with what Evaluate would leave behind. False
    // when Bound must be evaluated the general way: no compact form, an
    // error pending in the context (the general path reports it again), or
    // values the compact form does not take.
    [[gnu::always_inline]] bool RunCompact(int32_t& out, XiExprContextImp* context) {
        if (!Code.IsSet() || Code.GetRoot() != Bound.Get())
            return false;
        if (context && context->HasPendingError())
            return false;
        return Code.Run(out);
    }
    // Evaluates (references released) and deep-assigns the value into the
    // target, which keeps its type; false when there is no value.
    bool EvaluateInto(const XiExprContext& context, const XiValue& target);
    // Drops the object references that variables below Bound hold.
    void Release();
    // 0 without Bound; else Bound's answer for the changed variables.
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) const;

    XiExpr Defined;                      // as read from the definition; binding leaves it
    XiExpr Bound;                        // simplified and name-resolved
    XiError ErrorReceiver;               // where definition-time errors go
    XiResErrorReference SourceReference; // where the property stands; may be empty
    bool Unresolved = false;             // name resolution reported an error
    bool MustBeVariable = false;         // the property requires a variable
    // Bound type-checked when it was bound and holds no convert-to-variable
    // node, so its types cannot change between evaluations: evaluation then
    // does not check it again.
    bool Checked = false;
    // The compact form of a checked Bound; empty when it has none. A copy
    // starts empty, as its Bound is unbound.
    XiExprCode Code;

    // Numbers of calls (`fib{ n(n - 1) } + fib{ n(n - 2) }`, `s = s + f{}`):
    // a checked Bound of LongInt arithmetic over calls, literals and plain
    // variables, its assignment to a plain variable, or a comparison of two
    // such operands (`f{ v(c) } > 8`, left first), has its calls made in
    // the order the general evaluation makes them, and the rest computed
    // by a compact form reading their results. Literals read nothing the
    // calls could change, and a variable is taken only where the general
    // evaluation reads it after every call, so only the calls' order
    // matters.
    // Where the results or the rest are not what the compact form takes,
    // the general evaluation runs, given the results of the calls already
    // made instead of making them again. Empty in a copy.
    struct CallOperands {
        CallOperands() = default;
        CallOperands(const CallOperands&) noexcept {}
        CallOperands& operator=(const CallOperands&) noexcept {
            Clear();
            return *this;
        }
        void Clear() noexcept {
            code.Clear();
            calls.clear();
            values.clear();
            target = nullptr;
            flatFirst = false;
        }
        XiExprCode code;
        std::vector<XiExprImp*> calls; // in the order of the general evaluation
        // Their results while a run lasts: the code's slots. A call made
        // through its flat form leaves the form's own value, kept after
        // the run; any other is let go when the run ends.
        std::vector<XiValue> values;
        XiValue result; // the last value handed out, used again once let go
        // An assignment's plain variable: the value handed out is its own.
        const XiExprImp* target = nullptr;
        bool running = false;
        // The first call may run flat (see XiExprFunctionImp::MayCallFlat):
        // else the flat calls are not tried.
        bool flatFirst = false;
    };
    CallOperands Calls;

    // Counts the changes of any argument's Bound and Code (Set, Bind): what
    // a statement list concluded from them holds while the count stays.
    static inline uint64_t Changes = 0;

    void CompileCalls();
    // False, nothing done, where the general evaluation must run alone.
    // With number given, an operator's result that the compact form
    // computed goes there instead of into out, and numbered is set.
    bool EvaluateCalls(XiValue& out, const XiExprContext& context, int32_t* number = nullptr,
                       bool* numbered = nullptr);
    // The whole run of a Do (result null) or of a Return into a LongInt
    // result of calls in arithmetic, as the statement's general way runs it
    // with no error pending: true with the statement's status; false,
    // nothing done, where the statement's general way must run.
    bool RunCallsStatement(const XiResVariableContext& context, const XiValue* result, ExecuteStatus& status);
    // The run of a condition that compares numbers of calls (`f{ v(c) } >
    // 8`), as the condition's general evaluation and conversion run it
    // with no error pending: true with the flag (1 or 0); false, nothing
    // done, where the general way must run.
    bool RunCallsCondition(const XiResVariableContext& context, int32_t& flag);
    // Whether RunCallsCondition takes the condition (before any call):
    // unchanged while Changes stays.
    bool HasCallsCondition() const noexcept {
        return !Unresolved && Checked && Calls.code.IsSet() && Calls.code.GetRoot() == Bound.Get() &&
               Calls.code.GetTypeCode() == kXiTypeBoolean;
    }
    // RunCallsCondition where nothing but compact code and flat forms may
    // run (a loop's pass): only where every call is one that
    // XiFlatFunction::RunsQuietly finds and no error is pending, true with
    // the flag where each call ran flat and the comparison's code took
    // their numbers. Else false: made 0 and nothing done, or the number of
    // flat calls made before the next gave way, whose run
    // FinishCallsCondition then ends as RunCallsCondition would (the calls
    // running). REQUIRES: HasCallsCondition().
    bool RunQuietCondition(const XiResVariableContext& context, int32_t& flag, size_t& made);
    // Whether RunCallsStatement may take the expression as a Do's (before
    // any call): unchanged while Changes stays.
    bool HasCallsStatement() const noexcept {
        return !Unresolved && Checked && Calls.code.IsSet() && Calls.code.GetRoot() == Bound.Get();
    }
    // RunCallsStatement of a Do where nothing but compact code and flat
    // forms may run (a loop's pass), as RunQuietCondition runs a condition:
    // true where each call ran flat and the code took their numbers. Else
    // false: made 0 and nothing done, or the number of flat calls made
    // before the next gave way, whose run FinishCallsStatement (no result)
    // then ends (the calls running).
    bool RunQuietStatement(const XiResVariableContext& context, size_t& made);
    // Whether the calls may run where nothing but compact code and flat
    // forms may: none running, the first flat, each one that
    // XiFlatFunction::RunsQuietly finds, and no error pending.
    bool CallsRunQuietly(const XiResVariableContext& context) const;
    // The start of RunCallsCondition's run once nothing stands in its way:
    // the calls running, as many made flat as take that way (made), true
    // with the flag where all did and the comparison's code took their
    // numbers (the calls' run then ended).
    bool RunFlatCondition(const XiResVariableContext& context, XiErrorImp* errors, int32_t& flag, size_t& made);
    // RunCallsCondition after the flat calls (see FinishCallsStatement).
    void FinishCallsCondition(const XiResVariableContext& context, XiErrorImp* errors, size_t flat,
                              int32_t& flag);
    // The calls from the first made in order through their functions'
    // flat forms while each takes that way, each number kept in the slot's
    // value, one of the form's own that stays for the next run; the number
    // of calls made, the run ending after a call that left an error in
    // errors (which the caller checks after the last one). REQUIRES:
    // Calls.running, no call made yet.
    size_t RunFlatCalls(const XiResVariableContext& runtime, const XiErrorImp* errors);
    // The calls from made on made in order while each hands out a LongInt
    // number and leaves no error, then the compact form: true with its
    // number, made the calls made. With runtime given (the statements' own context,
    // the same object as context), a call of a script function is made
    // without the general evaluation's dispatch. REQUIRES: Calls.running.
    bool MakeCalls(const XiExprContext& context, XiErrorImp* errors, size_t& made, int32_t& number,
                   const XiResVariableContext* runtime = nullptr);
    // RunCallsStatement's end where the compact form gave the number: the
    // result stored, the values of calls from flat on let go.
    void FinishCalls(const XiValue* result, int32_t number, size_t flat, ExecuteStatus& status);
    // RunCallsStatement after the flat calls: the calls from flat on made,
    // or the general evaluation given the calls made (RunCallsFrom out of
    // line); errors is the context's collection.
    void FinishCallsStatement(const XiResVariableContext& context, XiErrorImp* errors, const XiValue* result,
                              size_t flat, ExecuteStatus& status);
    void RunCallsFrom(const XiResVariableContext& context, XiErrorImp* errors, const XiValue* result,
                      size_t flat, ExecuteStatus& status);
    // The general evaluation into out after MakeCalls declined, given the
    // results of the made calls; the run of the calls ends.
    void ResumeCalls(size_t made, XiValue& out, const XiExprContext& context);
    // The errors an evaluation left in the context, as action notes with
    // the argument's position; the context's collection cleared.
    // REQUIRES: an error is left (a code other than 0).
    void ReportLeftErrors(XiErrorImp* errors);
    // Evaluate's body; true where the number went into number (see
    // EvaluateNumber), never without number.
    bool EvaluateWith(XiValue& out, const XiExprContext& context, bool keepReferences, int32_t* number);
};

// What Execute of a statement with a compact form does: the focus check,
// then the compact form, and where that declines the statement's general
// way. Statement names the class whose own forms run (no virtual call).
template <class Statement>
ExecuteStatus XiExecuteCompactFirst(Statement& statement, const XiResVariableContext& context,
                                    const XiValue& result);

// Runs a statement's compact form (see XiCompactStatement) in its run-time
// context: true, with what the statement's Execute would answer, where the
// form answered; false, nothing done, where the statement runs its general
// way. The caller has made the statement's focus check.
[[gnu::always_inline]] inline bool XiRunCompactStatement(const XiCompactStatement& form,
                                                         const XiResVariableContext& context,
                                                         const XiValue& result, ExecuteStatus& status) {
    int32_t number = 0;
    ActionExpression& expression = *form.expression;
    // The most frequent kind is asked first.
    if (form.kind == XiCompactStatement::kDo) {
        if (!expression.RunCompact(number, context.Get()))
            return expression.Calls.code.IsSet() && expression.RunCallsStatement(context, nullptr, status);
        status = kXiExecuteGoOn;
        return true;
    }
    switch (form.kind) {
    case XiCompactStatement::kJump:
        // A number is left to the condition's general conversion.
        if (expression.Code.GetTypeCode() != kXiTypeBoolean ||
            !expression.RunCompact(number, context.Get())) {
            if (!expression.Calls.code.IsSet() || !expression.RunCallsCondition(context, number))
                return false;
        }
        status = (number != 0) == form.onTrue ? form.jump : kXiExecuteGoOn;
        return true;
    case XiCompactStatement::kBranch: {
        if (expression.Code.GetTypeCode() != kXiTypeBoolean ||
            !expression.RunCompact(number, context.Get())) {
            if (!expression.Calls.code.IsSet() || !expression.RunCallsCondition(context, number))
                return false;
        }
        XiResActionImp* branch = form.branches[number != 0 ? 1 : 0];
        status = branch ? branch->Execute(context, result) : kXiExecuteGoOn;
        return true;
    }
    case XiCompactStatement::kReturn:
        // A pure LongInt value goes straight into a LongInt result, as the
        // general assignment would store it; the general way computes the
        // pure value again.
        if (!expression.Code.IsSet() && expression.Calls.code.IsSet())
            return expression.RunCallsStatement(context, &result, status);
        if (result.IsEmpty() || expression.Code.GetTypeCode() != kXiTypeLongInt ||
            expression.Code.HasSideEffect() || !expression.RunCompact(number, context.Get()) ||
            !result->StoreLongInt(number))
            return false;
        status = kXiExecuteReturn;
        return true;
    default:
        return false;
    }
}

template <class Statement>
ExecuteStatus XiExecuteCompactFirst(Statement& statement, const XiResVariableContext& context,
                                    const XiValue& result) {
    XiValidateFocusInline(context);
    ExecuteStatus status = kXiExecuteGoOn;
    if (XiRunCompactStatement(statement.Statement::GetCompactForm(), context, result, status))
        return status;
    return statement.Statement::ExecuteGeneral(context, result);
}
