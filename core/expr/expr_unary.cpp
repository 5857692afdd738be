/*
 * Types, simplifies, evaluates and renders an operator applied to one operand. The constructor
 * types the node from the answer its operand kept, while TypeCheck goes down into the operand
 * again. Evaluate works in the result type that the last check left, except that an operand
 * containing a convert-to-variable node has its type taken anew first. Simplify hands out new
 * nodes or literals and leaves the operand in place, whereas Bind and SetChild replace the operand
 * and announce it through XiExprShape::Changed.
 */
#include "core/expr/expr_unary.h"

#include <cstring>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/operator_tables.h"

namespace {

// 32-bit two's complement arithmetic without signed overflow.
int32_t WrapNegate(int32_t a) {
    // Unsigned subtraction wraps, so the smallest number, -2147483648, negates to itself: 0 -
    // 0x80000000 is 0x80000000 again.
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// The opposite of a comparison, for NOT moved inwards.
int32_t OppositeComparison(int32_t code) {
    switch (code) {
    case kXiOpLessEqual:
        return kXiOpGreater;
    case kXiOpGreaterEqual:
        return kXiOpLess;
    case kXiOpLess:
        return kXiOpGreaterEqual;
    case kXiOpGreater:
        return kXiOpLessEqual;
    case kXiOpEqual:
        return kXiOpNotEqual;
    default:
        return kXiOpEqual;
    }
}

// Adds delta (+1 or -1) to the value object itself, by the result type.
void Step(XiValue& value, int32_t resultType, int32_t delta) {
    // A LongInt is first stored in place, and a new value is assigned only when there is no value
    // object or it refuses the number. At 2147483647 a step of +1 wraps to -2147483648. Result
    // types other than LongInt and Double leave the value untouched.
    if (resultType == kXiTypeLongInt) {
        const int32_t number = XiWrapAdd(value.AsLongInt(), delta);
        if (value.IsSet() && value->StoreLongInt(number))
            return;
        value.AssignValue(XiValue(number));
    } else if (resultType == kXiTypeDouble)
        value.AssignValue(XiValue(value.AsDouble() + delta));
}

} // namespace

XiExprUnaryImp::XiExprUnaryImp(int32_t operatorCode, const XiExpr& operand)
    : operatorCode_(operatorCode), operand_(operand) {
    // Shallow, so a chain of n unary nodes built from the inside out costs one step per node
    // instead of a walk down the whole chain at each level.
    lastCheck_ = CheckTypes(XiError(), true) ? 1 : 0;
}

int32_t XiExprUnaryImp::GetTypeCode() const {
    return resultTypeCode_;
}

void XiExprUnaryImp::GetChild(XiExpr& out, int32_t index) const {
    // An index other than 0 gives empty; SimplifyOver depends on this when it asks a node for a
    // second child that it may not have.
    if (index == 0)
        out = operand_;
    else
        out.Reset();
}

int32_t XiExprUnaryImp::GetOperatorCode() const {
    return operatorCode_;
}

bool XiExprUnaryImp::IsDefinedIn(const XiExprContext& context) {
    return operand_.IsSet() && operand_->IsDefinedIn(context);
}

bool XiExprUnaryImp::RefersTo(const XiExprContext& context) {
    return operand_.IsSet() && operand_->RefersTo(context);
}

int32_t XiExprUnaryImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                  const XiExprContext& lookup) {
    return operand_.IsSet() ? operand_->DependsOn(list, context, lookup) : 0;
}

bool XiExprUnaryImp::Equals(const XiExpr& other) const {
    // The kind test also lets derived nodes through; comparing the operator codes then tells them
    // apart.
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const auto* unary = static_cast<const XiExprUnaryImp*>(other.Get());
    if (unary->operatorCode_ != operatorCode_)
        return false;
    if (operand_.IsEmpty() || unary->operand_.IsEmpty())
        return operand_.IsEmpty() && unary->operand_.IsEmpty();
    return operand_->Equals(unary->operand_);
}

bool XiExprUnaryImp::ContainsConvertToVariable() const {
    return operand_.IsEmpty() || operand_->ContainsConvertToVariable();
}

bool XiExprUnaryImp::SetChild(int32_t index, const XiExpr& node) {
    if (index != 0 || node.IsEmpty())
        return false;
    // The result type and the kept check answer still describe the old operand until TypeCheck
    // runs again.
    operand_ = node;
    XiExprShape::Changed();
    return true;
}

void XiExprUnaryImp::Prepare(const XiExprContext& context) {
    if (operand_.IsSet())
        operand_->Prepare(context);
}

bool XiExprUnaryImp::TypeCheck(const XiError& errors) {
    lastCheck_ = CheckTypes(errors, false) ? 1 : 0;
    return lastCheck_ != 0;
}

bool XiExprUnaryImp::CheckTypes(const XiError& errors, bool shallow) {
    // Starting from Unknown keeps a failed check from leaving the type of an earlier one behind.
    resultTypeCode_ = kXiTypeUnknown;
    if (operand_.IsEmpty() || !CheckOperand(operand_, errors, shallow))
        return false;
    const int32_t t = operand_->GetTypeCode();
    // An operand with the run-time code passes under any operator, and the node takes the code
    // over.
    if (t == kXiExprTypeRunTime) {
        resultTypeCode_ = kXiExprTypeRunTime;
        return true;
    }
    switch (operatorCode_) {
    case kXiOpPostIncrement:
    case kXiOpPostDecrement:
    case kXiOpPreIncrement:
    case kXiOpPreDecrement:
    case kXiOpUnaryPlus:
    case kXiOpNegate:
        // An Unknown from NumericPromote is what makes the check fail below.
        resultTypeCode_ = NumericPromote(t);
        break;
    case kXiOpNot:
        resultTypeCode_ = t == kXiTypeBoolean ? kXiTypeBoolean : kXiTypeUnknown;
        break;
    case kXiOpComplement:
        // An operand that promotes to Double is refused, because the complement is computed on
        // 32-bit integers.
        resultTypeCode_ = NumericPromote(t) == kXiTypeLongInt ? kXiTypeLongInt : kXiTypeUnknown;
        break;
    default:
        break;
    }
    if (resultTypeCode_ != kXiTypeUnknown)
        return true;
    // The texts are looked up only when there is somewhere to report; the constructor and Simplify
    // pass an empty XiError to get the answer silently.
    if (errors.IsSet()) {
        XiValueType type;
        operand_->GetType(type);
        XiString typeName, opText, closeText, message;
        GetTypeName(typeName, t, type);
        GetOperatorText(opText, kXiTextScript, operatorCode_);
        GetOperatorCloseText(closeText, kXiTextScript, operatorCode_);
        opText.Append(closeText);
        LookupString(message, kXiMsgUnaryOperatorType, typeName, opText);
        errors->Report(1, message);
    }
    return false;
}

void XiExprUnaryImp::Bind(XiExpr& out, const XiExprParser& parser) {
    if (parser.IsSet())
        parser->NotifyBind(Self());
    if (operand_.IsSet()) {
        XiExpr bound;
        operand_->Bind(bound, parser);
        // Binding may hand back the same node, so the tree counts as changed only when another
        // node takes its place.
        if (bound.IsSet() && bound.Get() != operand_.Get()) {
            operand_ = bound;
            XiExprShape::Changed();
        }
    }
    out = Self();
}

// With - - - 5 the run holds three nodes: the operand 5 is simplified first, then the innermost
// node gives -5, the middle one 5 and the outermost -5.
void XiExprUnaryImp::Simplify(XiExpr& out) {
    // Mostly a node over an operand of another kind: no run to collect.
    if (operand_.IsEmpty() || operand_->ClassId() != StaticTypeId()) {
        XiExpr s;
        if (operand_.IsSet())
            operand_->Simplify(s);
        SimplifyOver(s, true, out);
        return;
    }
    // A run of unary operators (a long row of signs) is folded in a loop
    // from its innermost node outwards, each node once: no recursion over
    // the run, and no type check of the whole run at every level.
    std::vector<XiExprUnaryImp*> run{this};
    for (;;) {
        const XiExpr& next = run.back()->operand_;
        // ClassId compares the exact class, so a derived node ends the run and is simplified
        // through its own virtual call.
        if (next.IsEmpty() || next->ClassId() != StaticTypeId())
            break;
        run.push_back(static_cast<XiExprUnaryImp*>(next.Get()));
    }
    XiExpr s;
    if (run.back()->operand_.IsSet())
        run.back()->operand_->Simplify(s);
    // The innermost node checks its operand afresh; each node above it
    // takes the answer that the node below has just given.
    bool innermost = true;
    for (auto node = run.rbegin(); node != run.rend(); ++node) {
        XiExpr folded;
        (*node)->SimplifyOver(s, innermost, folded);
        s = std::move(folded);
        innermost = false;
    }
    out = std::move(s);
}

void XiExprUnaryImp::SimplifyOver(const XiExpr& s, bool checkOperand, XiExpr& out) {
    // A literal is folded by evaluating a throwaway node over it. If the check fails, the operator
    // stays in the tree, where a later TypeCheck can still report it.
    if (s.IsSet() && s->IsKindOf(XiExprValueImp::StaticTypeId()) && CheckOverOperand(checkOperand)) {
        XiExpr folded(new XiExprUnaryImp(operatorCode_, s));
        XiValue value;
        folded->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
        out = XiExpr(value);
        return;
    }
    if (operatorCode_ == kXiOpNot && s.IsSet()) {
        const int32_t inner = s->GetOperatorCode();
        XiExpr a, b;
        s->GetChild(a, 0);
        s->GetChild(b, 1);
        // NOT NOT a becomes a.
        if (inner == kXiOpNot && a.IsSet()) {
            out = a;
            return;
        }
        // NOT (a <= b) becomes a > b. The range test needs the comparison codes to lie together
        // from kXiOpLessEqual to kXiOpNotEqual.
        if (inner >= kXiOpLessEqual && inner <= kXiOpNotEqual && a.IsSet() && b.IsSet()) {
            out = XiExpr(new XiExprBinaryImp(OppositeComparison(inner), a, b));
            return;
        }
        if ((inner == kXiOpAnd || inner == kXiOpOr) && a.IsSet() && b.IsSet()) {
            // De Morgan's rule: AND and OR change places and each side is negated. The negated
            // sides are simplified in turn, so NOT (a < b AND NOT c) ends as a >= b OR c.
            XiExpr notA, notB;
            XiExpr(new XiExprUnaryImp(kXiOpNot, a))->Simplify(notA);
            XiExpr(new XiExprUnaryImp(kXiOpNot, b))->Simplify(notB);
            out = XiExpr(new XiExprBinaryImp(inner == kXiOpAnd ? kXiOpOr : kXiOpAnd, notA, notB));
            return;
        }
    }
    out = XiExpr(new XiExprUnaryImp(operatorCode_, s));
}

bool XiExprUnaryImp::CheckOverOperand(bool checkOperand) {
    if (checkOperand)
        return TypeCheck(XiError());
    // Must refresh lastCheck_ as the deep branch does, since the next node outwards in a run reads
    // it through LastTypeCheck.
    lastCheck_ = CheckTypes(XiError(), true) ? 1 : 0;
    return lastCheck_ != 0;
}

namespace {

// The fresh result takes the number or flag in place where it is of the
// number's own type, as assigning a value of it would store it.
void StoreLongInt(XiValue& result, int32_t number) {
    if (result.IsEmpty() || !result->StoreLongInt(number))
        result.AssignValue(XiValue(number));
}
void StoreDouble(XiValue& result, double number) {
    if (result.IsEmpty() || !result->StoreDouble(number))
        result.AssignValue(XiValue(number));
}
void StoreBoolean(XiValue& result, bool flag) {
    if (result.IsEmpty() || !result->StoreBoolean(flag))
        result.AssignValue(XiValue(flag));
}

} // namespace

void XiExprUnaryImp::Evaluate(XiValue& out, const XiExprContext& context) {
    out.Reset();
    // The operand's type may have changed since the last check, so it is taken again before a
    // result of that type is made. If the recheck fails or the type is still the run-time code,
    // out stays empty.
    if (ContainsConvertToVariable()) {
        if (!Recheck(context) || resultTypeCode_ == kXiExprTypeRunTime)
            return;
    }
    XiValue result = XiNewValueOfCode(resultTypeCode_);
    const int32_t type = resultTypeCode_;
    switch (operatorCode_) {
    case kXiOpUnaryPlus:
    // The number goes into the fresh result, so the operand's own value does not change.
    case kXiOpNegate: {
        const XiValue v = XiEvaluateOperand(operand_, context);
        const bool negate = operatorCode_ == kXiOpNegate;
        if (type == kXiTypeLongInt)
            StoreLongInt(result, negate ? WrapNegate(v.AsLongInt()) : v.AsLongInt());
        else if (type == kXiTypeDouble)
            StoreDouble(result, negate ? -v.AsDouble() : v.AsDouble());
        break;
    }
    case kXiOpPreIncrement:
    case kXiOpPreDecrement:
        if (type == kXiTypeLongInt || type == kXiTypeDouble) {
            // The result becomes the operand's own value object, so the step changes the variable
            // and the stepped value is what the caller gets.
            result = XiEvaluateOperand(operand_, context);
            Step(result, type, operatorCode_ == kXiOpPreIncrement ? 1 : -1);
        }
        break;
    case kXiOpPostIncrement:
    case kXiOpPostDecrement:
        if (type == kXiTypeLongInt || type == kXiTypeDouble) {
            XiValue v = XiEvaluateOperand(operand_, context);
            // The old number must reach the fresh result before the operand's object is stepped.
            // With i at 5, i++ yields 5 and leaves 6 in i; in the other order it would yield 6.
            result.AssignValue(v);
            Step(v, type, operatorCode_ == kXiOpPostIncrement ? 1 : -1);
        }
        break;
    case kXiOpNot:
        StoreBoolean(result, !XiEvaluateOperand(operand_, context).AsBoolean());
        break;
    case kXiOpComplement:
        StoreLongInt(result, static_cast<int32_t>(~XiEvaluateOperand(operand_, context).AsLongInt()));
        break;
    default:
        break;
    }
    out = result;
}

XiExprUnaryImp::~XiExprUnaryImp() {
    ReleaseOperand(operand_);
}

bool XiExprUnaryImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return WriteTree(output, Self());
}

// Writes the operator byte alone; the operand's record comes from the tree walk that WriteBinary
// starts. An empty output, an empty operand or a failed write gives -1.
int32_t XiExprUnaryImp::WriteOwnRecord(const XiHandle<XiResOutputImp>& output) {
    if (output.IsEmpty() || operand_.IsEmpty())
        return -1;
    const uint8_t code = static_cast<uint8_t>(operatorCode_);
    return output->WriteExprToken(kXiRecordUnary, 1, &code) ? 1 : -1;
}

void XiExprUnaryImp::Release() {
    if (operand_.IsSet())
        operand_->Release();
}

void XiExprUnaryImp::Clone(XiExpr& out) const {
    XiExpr operand;
    if (operand_.IsSet())
        operand_->Clone(operand);
    // The kept answer and type are not copied: the constructor derives them from the cloned
    // operand, which must therefore exist first.
    out = XiExpr(new XiExprUnaryImp(operatorCode_, operand));
}

bool XiExprUnaryImp::Recheck(const XiExprContext& context) {
    if (operand_.IsEmpty())
        return true;
    if (!operand_->Recheck(context))
        return false;
    // Read only after the operand's own recheck, which may change its type code.
    resultTypeCode_ = operand_->GetTypeCode();
    return true;
}

void XiExprUnaryImp::PartialEvaluate(XiExpr& out, const XiExprContext& keep,
                                     const XiExprContext& evaluation) {
    XiExpr operand;
    if (operand_.IsSet())
        operand_->PartialEvaluate(operand, keep, evaluation);
    // The operator stays in the tree even when the operand has become a literal; folding it is
    // left to Simplify.
    out = XiExpr(new XiExprUnaryImp(operatorCode_, operand));
}

void XiExprUnaryImp::RenderText(XiString& out, const XiExprTextInfo& info) {
    XiString operand;
    if (operand_.IsSet())
        operand_->ToText(operand, info);
    const uint32_t form = info.IsSet() ? info->GetForm() : static_cast<uint32_t>(kXiTextScript);
    XiString opText;
    GetOperatorText(opText, static_cast<int32_t>(form), operatorCode_);
    if (form == kXiTextPostfix) {
        out = operand;
        out.AppendChar(' ');
        // In postfix a bare minus could not be told from subtraction, so negating a is written as
        // a NEG.
        if (std::strcmp(opText.c_str(), "-") == 0)
            out.AppendText("NEG");
        else
            out.Append(opText);
        return;
    }
    const int32_t inner = operand_.IsSet() ? operand_->GetOperatorCode() : 0;
    out = opText;
    // The space keeps neighbouring signs apart: a negation over a negation must not come out as
    // the decrement operator.
    out.AppendChar(' ');
    // Brackets preserve the grouping when the operand's operator binds less tightly: negating a +
    // b needs - ( a + b ), since without them the text would read as (-a) + b.
    if (ComparePrecedence(operatorCode_, inner) == -1) {
        out.AppendText("( ");
        out.Append(operand);
        out.AppendText(" )");
    } else {
        out.Append(operand);
    }
}
