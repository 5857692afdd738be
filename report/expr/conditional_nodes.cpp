#include "report/expr/conditional_nodes.h"

#include <cassert>
#include <cstring>

#include "core/expr/expr_conditional.h"
#include "core/values/operator_tables.h"
#include "db/core/row.h"
#include "report/expr/leaf_nodes.h"

namespace {

bool IsDateKind(uint32_t code) noexcept {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

bool EitherIs(uint32_t t, uint32_t e, uint32_t code) noexcept {
    return t == code || e == code;
}

bool IsDeferredPart(const XiRwExpr& part) {
    return part.IsSet() && part->IsDeferred();
}

// The number as AsInt reads it, in place where the value holds a LongInt.
int32_t IntOf(const XiValue& value) {
    int32_t number = 0;
    return value.IsSet() && value->PeekLongInt(number) ? number : value.AsInt();
}

XiRwExpr CloneOf(const XiRwExpr& part) {
    XiRwExpr clone;
    return clone.Assign(part, true);
}

} // namespace

// ---------------------------------------------------------------------------
// Conditional

XiRwExprConditionalImp::XiRwExprConditionalImp(const XiRwExpr& condition, const XiRwExpr& thenPart,
                                               const XiRwExpr& elsePart, uint16_t position)
    : XiRwExprImp(position), condition_(condition), then_(thenPart), else_(elsePart),
      resultType_(ResultTypeOf(thenPart, elsePart)) {
    assert(condition.IsSet() && thenPart.IsSet());
}

uint32_t XiRwExprConditionalImp::ResultTypeOf(const XiRwExpr& thenPart, const XiRwExpr& elsePart) {
    if (elsePart.IsEmpty())
        return kXiTypeString;
    const uint32_t t = thenPart->GetType();
    const uint32_t e = elsePart->GetType();
    if (EitherIs(t, e, kXiTypeString) || EitherIs(t, e, kXiTypeVarString))
        return kXiTypeString;
    if (IsDateKind(t) || IsDateKind(e))
        return t == e ? t : static_cast<uint32_t>(kXiTypeString);
    // The widest number kind of the two, then Boolean.
    for (uint32_t code :
         {kXiTypeDouble, kXiTypeFloat, kXiTypeNumeric, kXiTypeLongInt, kXiTypeShortInt, kXiTypeBoolean}) {
        if (EitherIs(t, e, code))
            return code;
    }
    // Both of the types without a meaning here (Array, Object, Binary, Unknown).
    return kXiTypeUnknown;
}

bool XiRwExprConditionalImp::IsDeferred() {
    return condition_->IsDeferred() || then_->IsDeferred() || IsDeferredPart(else_);
}

XiValue XiRwExprConditionalImp::Evaluate(uint32_t nullOrder) {
    const XiValue test = condition_->Evaluate(nullOrder);
    // Only a Boolean is taken as a truth value; every other condition must
    // read exactly "TRUE" (numbers included).
    const bool holds = condition_->GetType() == kXiTypeBoolean ? test.AsBoolean() : test.AsString() == "TRUE";
    if (holds)
        return then_->Evaluate(nullOrder);
    if (else_.IsEmpty())
        return XiValue(XiString());
    return else_->Evaluate(nullOrder);
}

XiRwExprImp* XiRwExprConditionalImp::Clone() {
    return new XiRwExprConditionalImp(CloneOf(condition_), CloneOf(then_), CloneOf(else_), GetPosition());
}

void XiRwExprConditionalImp::Reset() {
    condition_->Reset();
    then_->Reset();
    if (else_.IsSet())
        else_->Reset();
}

void XiRwExprConditionalImp::Accumulate() {
    condition_->Accumulate();
    then_->Accumulate();
    if (else_.IsSet())
        else_->Accumulate();
}

void XiRwExprConditionalImp::CollectIncrementals(XiHandleArray& out) {
    condition_->CollectIncrementals(out);
    then_->CollectIncrementals(out);
    else_.CollectIncrementals(out);
}

void XiRwExprConditionalImp::CollectQueryNames(XiStringArray& out) {
    condition_->CollectQueryNames(out);
    then_->CollectQueryNames(out);
    else_.CollectQueryNames(out);
}

XiRwExpr XiRwExprConditionalImp::Freeze() {
    if (!IsDeferred())
        return XiRwFrozenValueOf(Evaluate(kRwNullsFirst));
    const XiRwExpr elsePart = else_.IsSet() ? else_->Freeze() : XiRwExpr();
    return XiRwExpr(new XiRwExprConditionalImp(condition_->Freeze(), then_->Freeze(), elsePart, 0));
}

XiExpr XiRwExprConditionalImp::MakeFilterExpr(const XiString& queryName) {
    XiRwExpr parts[3] = {condition_, then_, else_};
    // The first column among the parts gives the type of the constants.
    for (const XiRwExpr& part : parts) {
        if (part.IsEmpty() || !part->IsColumn())
            continue;
        const uint32_t type = static_cast<uint32_t>(part->GetColumn()->GetDataType());
        for (XiRwExpr& other : parts) {
            if (other.IsSet() && !other->IsColumn())
                other = other.CoerceConstant(type);
        }
        break;
    }
    const XiExpr condition = parts[0]->MakeFilterExpr(queryName);
    const XiExpr thenForm = parts[1]->MakeFilterExpr(queryName);
    const XiExpr elseForm = parts[2].IsSet() ? parts[2]->MakeFilterExpr(queryName) : XiExpr();
    // A part without a system form leaves the whole without one.
    if (condition.IsEmpty() || thenForm.IsEmpty() || (parts[2].IsSet() && elseForm.IsEmpty()))
        return XiExpr();
    return XiExpr(XiMake<XiExprTernaryImp>(kXiOpConditional, condition, thenForm, elseForm));
}

// ---------------------------------------------------------------------------
// Substring

XiRwExprSubstringImp::XiRwExprSubstringImp(const XiRwExpr& text, const XiRwExpr& start, const XiRwExpr& end,
                                           uint16_t position)
    : XiRwExprImp(position), text_(text), start_(start), end_(end) {
    assert(text.IsSet() && start.IsSet() && end.IsSet());
}

XiValueType XiRwExprSubstringImp::GetTypeHandle() {
    return XiValueType(new XiValueTypeImp(XiString(), kXiTypeVarString, 0));
}

bool XiRwExprSubstringImp::IsDeferred() {
    return text_->IsDeferred() || start_->IsDeferred() || end_->IsDeferred();
}

XiValue XiRwExprSubstringImp::Evaluate(uint32_t nullOrder) {
    // A text value is cut where it lies; only another type is made a text
    // first, so that a field of every row costs no copy of its own.
    const XiValue source = text_->Evaluate(nullOrder);
    XiString made;
    const char* text = nullptr;
    if (source.IsSet() && !source->IsNull() &&
        (source->GetTypeCode() == kXiTypeString || source->GetTypeCode() == kXiTypeVarString))
        text = source->GetText();
    if (!text) {
        made = source.AsString();
        text = made.c_str();
    }
    const auto textLength = static_cast<int32_t>(std::strlen(text));
    int32_t first = IntOf(start_->Evaluate(nullOrder));
    int32_t last = IntOf(end_->Evaluate(nullOrder));
    // Both ends included; a start before the text reads from its beginning
    // and an end past it stops at its last character.
    if (first < 0)
        first = 0;
    if (last > textLength - 1)
        last = textLength - 1;
    const int32_t length = last < first ? 0 : last - first + 1;
    const char* cut = length > 0 ? text + first : "";
    if (resultType_.IsEmpty())
        resultType_ = GetTypeHandle();
    XiValue result = result_.Take(resultType_);
    // Stored straight into the result; the assignment of a copy is the way
    // for a result of another type.
    if (!result->StoreJoinedText(cut, length, "", 0))
        result.AssignValue(XiValue(kXiLiteralType, XiString(cut, length)));
    return result;
}

XiRwExprImp* XiRwExprSubstringImp::Clone() {
    return new XiRwExprSubstringImp(CloneOf(text_), CloneOf(start_), CloneOf(end_), GetPosition());
}

void XiRwExprSubstringImp::Reset() {
    text_->Reset();
    start_->Reset();
    end_->Reset();
}

void XiRwExprSubstringImp::Accumulate() {
    text_->Accumulate();
    start_->Accumulate();
    end_->Accumulate();
}

void XiRwExprSubstringImp::CollectIncrementals(XiHandleArray& out) {
    text_->CollectIncrementals(out);
    start_->CollectIncrementals(out);
    end_->CollectIncrementals(out);
}

void XiRwExprSubstringImp::CollectQueryNames(XiStringArray& out) {
    text_->CollectQueryNames(out);
    start_->CollectQueryNames(out);
    end_->CollectQueryNames(out);
}

XiRwExpr XiRwExprSubstringImp::Freeze() {
    if (!IsDeferred())
        return XiRwExpr::MakeValue(Evaluate(kRwNullsFirst), 0);
    return XiRwExpr(new XiRwExprSubstringImp(text_->Freeze(), start_->Freeze(), end_->Freeze(), 0));
}
