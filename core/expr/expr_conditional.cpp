/*
 * Implements the three-part conditional expression node: a condition and two branches, of which an
 * evaluation runs only one. CheckTypes derives the node's result type from the parts, and Evaluate
 * relies on that stored type to create its result. The constructor runs the check silently, so a
 * new node already has a type; replacing a part through SetChild or Bind leaves the stored type as
 * it was until TypeCheck or Recheck runs again. Simplify, Clone and PartialEvaluate build new
 * nodes from processed parts, and the tree queries ask the parts and combine their answers.
 */
#include "core/expr/expr_conditional.h"

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/operator_tables.h"

namespace {

// The result type of two branches.
int32_t BranchResultType(int32_t a, int32_t b) {
    // Numeric branches meet in LongInt or Double: LongInt with LongInt stays LongInt, while
    // LongInt with Double gives Double whichever side the Double is on.
    const int32_t pa = NumericPromote(a);
    const int32_t pb = NumericPromote(b);
    if (pa != kXiTypeUnknown && pb != kXiTypeUnknown)
        return pa == kXiTypeDouble || pb == kXiTypeDouble ? kXiTypeDouble : kXiTypeLongInt;
    // Text on one side makes the whole text, provided the other side's type is known: text with
    // LongInt gives VarString, text with an unknown type falls through and ends as unknown.
    if ((XiIsTextCode(a) && b != kXiTypeUnknown) || (XiIsTextCode(b) && a != kXiTypeUnknown))
        return kXiTypeVarString;
    if (a == b)
        return a;
    return kXiTypeUnknown;
}

} // namespace

XiExprTernaryImp::XiExprTernaryImp(int32_t operatorCode, const XiExpr& condition, const XiExpr& thenBranch,
                                   const XiExpr& elseBranch)
    : operatorCode_(operatorCode), condition_(condition), then_(thenBranch), else_(elseBranch) {
    // The empty error object keeps a mismatch silent here; it shows only as an unknown type code
    // and a 0 in lastCheck_. The parts must be set before this line, since the check reads them.
    lastCheck_ = CheckTypes(XiError(), true) ? 1 : 0;
}

// The members go in the order else-branch, then-branch, condition.
XiExprTernaryImp::~XiExprTernaryImp() {
    ReleaseOperand(condition_);
    ReleaseOperand(then_);
    ReleaseOperand(else_);
}

int32_t XiExprTernaryImp::GetTypeCode() const {
    return resultTypeCode_;
}

void XiExprTernaryImp::GetChild(XiExpr& out, int32_t index) const {
    switch (index) {
    case 0:
        out = condition_;
        return;
    case 1:
        out = then_;
        return;
    case 2:
        out = else_;
        return;
    default:
        // An index outside 0 to 2 empties the output, so a handle the caller reuses doesn't keep
        // an earlier child.
        out.Reset();
        return;
    }
}

int32_t XiExprTernaryImp::GetOperatorCode() const {
    return operatorCode_;
}

bool XiExprTernaryImp::IsDefinedIn(const XiExprContext& context) {
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet() && (*part)->IsDefinedIn(context))
            return true;
    }
    return false;
}

bool XiExprTernaryImp::RefersTo(const XiExprContext& context) {
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet() && (*part)->RefersTo(context))
            return true;
    }
    return false;
}

// The answer is the highest one of the parts, 0 when none depends on the list. There is no early
// exit as in RefersTo, because a later part may answer higher: answers 0, 2 and 1 give 2.
int32_t XiExprTernaryImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                    const XiExprContext& lookup) {
    int32_t most = 0;
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsEmpty())
            continue;
        const int32_t answer = (*part)->DependsOn(list, context, lookup);
        if (answer > most)
            most = answer;
    }
    return most;
}

bool XiExprTernaryImp::Equals(const XiExpr& other) const {
    // The kind test must come before the cast below, which checks nothing itself.
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const auto* theirs = static_cast<const XiExprTernaryImp*>(other.Get());
    if (theirs->operatorCode_ != operatorCode_)
        return false;
    const XiExpr* mine[] = {&condition_, &then_, &else_};
    const XiExpr* others[] = {&theirs->condition_, &theirs->then_, &theirs->else_};
    for (int i = 0; i < 3; ++i) {
        // Two missing parts count as equal, one missing part against a present one does not; the
        // handles are tested before either is dereferenced.
        if (mine[i]->IsEmpty() || others[i]->IsEmpty()) {
            if (mine[i]->IsEmpty() != others[i]->IsEmpty())
                return false;
            continue;
        }
        if (!(*mine[i])->Equals(*others[i]))
            return false;
    }
    return true;
}

bool XiExprTernaryImp::ContainsConvertToVariable() const {
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet() && (*part)->ContainsConvertToVariable())
            return true;
    }
    return false;
}

bool XiExprTernaryImp::SetChild(int32_t index, const XiExpr& node) {
    // An empty node is refused, so this call can't remove a part. XiExprShape is told only after a
    // real replacement, not for a refused node or index.
    if (node.IsEmpty())
        return false;
    switch (index) {
    case 0:
        condition_ = node;
        XiExprShape::Changed();
        return true;
    case 1:
        then_ = node;
        XiExprShape::Changed();
        return true;
    case 2:
        else_ = node;
        XiExprShape::Changed();
        return true;
    default:
        return false;
    }
}

void XiExprTernaryImp::Prepare(const XiExprContext& context) {
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet())
            (*part)->Prepare(context);
    }
}

bool XiExprTernaryImp::TypeCheck(const XiError& errors) {
    lastCheck_ = CheckTypes(errors, false) ? 1 : 0;
    return lastCheck_ != 0;
}

bool XiExprTernaryImp::CheckTypes(const XiError& errors, bool shallow) {
    // Clearing the type first means that each failing exit below leaves it unknown instead of
    // keeping the result of an earlier check.
    resultTypeCode_ = kXiTypeUnknown;
    if (condition_.IsEmpty() || then_.IsEmpty() || else_.IsEmpty())
        return false;
    if (!CheckOperand(condition_, errors, shallow) || !CheckOperand(then_, errors, shallow) ||
        !CheckOperand(else_, errors, shallow))
        return false;
    // One part whose type is known only at run time defers the decision for the whole node. This
    // has to precede the Boolean test, which would otherwise refuse a condition of run-time type.
    if (condition_->GetTypeCode() == kXiExprTypeRunTime || then_->GetTypeCode() == kXiExprTypeRunTime ||
        else_->GetTypeCode() == kXiExprTypeRunTime) {
        resultTypeCode_ = kXiExprTypeRunTime;
        return true;
    }
    if (condition_->GetTypeCode() != kXiTypeBoolean) {
        if (errors.IsSet()) {
            XiString message;
            LookupString(message, kXiMsgConditionNotBoolean);
            errors->Report(1, message);
        }
        return false;
    }
    resultTypeCode_ = BranchResultType(then_->GetTypeCode(), else_->GetTypeCode());
    if (resultTypeCode_ != kXiTypeUnknown)
        return true;
    if (errors.IsSet()) {
        XiString thenName, elseName, message;
        XiExprTypeName(thenName, then_);
        XiExprTypeName(elseName, else_);
        LookupString(message, kXiMsgBranchTypes, thenName, elseName);
        errors->Report(1, message);
    }
    return false;
}

void XiExprTernaryImp::Bind(XiExpr& out, const XiExprParser& parser) {
    if (parser.IsSet())
        parser->NotifyBind(Self());
    // The pointers are to the members themselves, so the assignment below replaces the node's own
    // part.
    for (XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsEmpty())
            continue;
        XiExpr bound;
        (*part)->Bind(bound, parser);
        // A part may bind to a different node; getting the same node back is no change and is not
        // announced.
        if (bound.IsSet() && bound.Get() != part->Get()) {
            *part = bound;
            XiExprShape::Changed();
        }
    }
    out = Self();
}

void XiExprTernaryImp::Simplify(XiExpr& out) {
    XiExpr c, t, e;
    if (condition_.IsSet())
        condition_->Simplify(c);
    // The choice is made early only if the condition simplified to a literal and the whole node
    // passes its type check. With mismatched branches the conditional is kept, so the mismatch
    // isn't hidden by dropping one of them.
    if (c.IsSet() && c->IsKindOf(XiExprValueImp::StaticTypeId()) && TypeCheck(XiError())) {
        XiValue value;
        c->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
        const XiExpr& chosen = value.IsSet() && value.AsBoolean() ? then_ : else_;
        if (chosen.IsSet())
            chosen->Simplify(out);
        else
            out.Reset();
        return;
    }
    if (then_.IsSet())
        then_->Simplify(t);
    if (else_.IsSet())
        else_->Simplify(e);
    out = XiExpr(new XiExprTernaryImp(operatorCode_, c, t, e));
}

void XiExprTernaryImp::Evaluate(XiValue& out, const XiExprContext& context) {
    out.Reset();
    // With such a part the types may depend on the context, so they are derived again before the
    // result is created. If a part can't be rechecked, or the type is still a run-time one, the
    // output stays empty.
    if (ContainsConvertToVariable()) {
        if (!Recheck(context) || resultTypeCode_ == kXiExprTypeRunTime)
            return;
    }
    // The result takes the common type before the branch value is assigned: for branches 1 and 2.5
    // it starts as Double even when the condition picks 1.
    XiValue result = XiNewValueOfCode(resultTypeCode_);
    const bool condition = XiEvaluateOperand(condition_, context).AsBoolean();
    result.AssignValue(XiEvaluateOperand(condition ? then_ : else_, context));
    out = result;
}

bool XiExprTernaryImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return WriteTree(output, Self());
}

int32_t XiExprTernaryImp::WriteOwnRecord(const XiHandle<XiResOutputImp>& output) {
    if (output.IsEmpty() || condition_.IsEmpty() || then_.IsEmpty() || else_.IsEmpty())
        return -1;
    const uint8_t code = static_cast<uint8_t>(operatorCode_);
    // The operator code is written as one byte. The return value 3 matches the parts GetChild
    // gives for indexes 0 to 2; -1 reports an incomplete node or a failed write.
    return output->WriteExprToken(kXiRecordTernary, 1, &code) ? 3 : -1;
}

void XiExprTernaryImp::Release() {
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet())
            (*part)->Release();
    }
}

void XiExprTernaryImp::Clone(XiExpr& out) const {
    XiExpr c, t, e;
    if (condition_.IsSet())
        condition_->Clone(c);
    if (then_.IsSet())
        then_->Clone(t);
    if (else_.IsSet())
        else_->Clone(e);
    out = XiExpr(new XiExprTernaryImp(operatorCode_, c, t, e));
}

bool XiExprTernaryImp::Recheck(const XiExprContext& context) {
    // The parts go first because this node's type is computed from theirs. True means that the
    // parts were rechecked; a mismatch between them shows only in the stored type.
    for (const XiExpr* part : {&condition_, &then_, &else_}) {
        if (part->IsSet() && !(*part)->Recheck(context))
            return false;
    }
    TypeCheck(XiError());
    return true;
}

void XiExprTernaryImp::PartialEvaluate(XiExpr& out, const XiExprContext& keep,
                                       const XiExprContext& evaluation) {
    XiExpr c, t, e;
    if (condition_.IsSet())
        condition_->PartialEvaluate(c, keep, evaluation);
    if (then_.IsSet())
        then_->PartialEvaluate(t, keep, evaluation);
    if (else_.IsSet())
        else_->PartialEvaluate(e, keep, evaluation);
    // The constructor derives the type anew from the evaluated parts, and this node keeps its own
    // parts unchanged.
    out = XiExpr(new XiExprTernaryImp(operatorCode_, c, t, e));
}

void XiExprTernaryImp::RenderText(XiString& out, const XiExprTextInfo& info) {
    const uint32_t form = info.IsSet() ? info->GetForm() : static_cast<uint32_t>(kXiTextScript);
    XiString parts[3];
    const XiExpr* nodes[] = {&condition_, &then_, &else_};
    for (int i = 0; i < 3; ++i) {
        if (nodes[i]->IsSet())
            (*nodes[i])->ToText(parts[i], info);
    }
    // Postfix needs no brackets, as the order alone fixes the grouping: a, b and c give "a b c
    // ?:". The SQL form brackets each part itself, so both return before the precedence step.
    if (form == kXiTextPostfix) {
        out = parts[0];
        out.AppendChar(' ');
        out.Append(parts[1]);
        out.AppendChar(' ');
        out.Append(parts[2]);
        out.AppendText(" ?:");
        return;
    }
    if (form == kXiTextSql) {
        out = "CASE WHEN (";
        out.Append(parts[0]);
        out.AppendText(") THEN (");
        out.Append(parts[1]);
        out.AppendText(") ELSE (");
        out.Append(parts[2]);
        out.AppendText(") END");
        return;
    }
    // An assignment as a part binds more loosely than the conditional.
    for (int i = 0; i < 3; ++i) {
        const int32_t inner = nodes[i]->IsSet() ? (*nodes[i])->GetOperatorCode() : 0;
        if (ComparePrecedence(operatorCode_, inner) != -1)
            continue;
        // The space after the opening bracket is left out for the middle part only: x becomes "(x
        // )" there and "( x )" in the other two.
        XiString wrapped(i == 1 ? "(" : "( ");
        wrapped.Append(parts[i]);
        wrapped.AppendText(" )");
        parts[i] = wrapped;
    }
    // This form comes after the bracketing, so its parts carry the same brackets as in the script
    // form.
    if (form == kXiTextEnglish) {
        out = " if ";
        out.Append(parts[0]);
        out.AppendText(" then ");
        out.Append(parts[1]);
        out.AppendText(" else ");
        out.Append(parts[2]);
        return;
    }
    out = parts[0];
    out.AppendText(" ? ");
    out.Append(parts[1]);
    out.AppendText(" : ");
    out.Append(parts[2]);
}
