// Evaluation of the binary operators: integer, floating-point, text, date and
// time arithmetic, comparison under the context's null mode, pattern matching,
// short-circuit logic, indexing, member access and the four assignments.
// Integer arithmetic is 32-bit two's complement with wrap-around.

#include <cassert>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "core/date_time.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_services.h"
#include "core/expr/expr_type_rules.h"
#include "core/expr/expr_variable.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/values/operator_tables.h"
#include "core/values/value_storage.h"
#include "core/values/variable.h"

namespace {

// The text that AsString gives of a String or VarString value (the empty
// text for a null one), where the value keeps it; null for any other value.
const char* PlainText(const XiValue& value) {
    if (value.IsEmpty())
        return nullptr;
    const char* text = value->GetText();
    if (!text)
        return nullptr;
    return value->IsNull() ? "" : text;
}

// The VarString value of a variable with the plain assignment: a text
// joined onto it grows where it stands, as converting the joined text into
// it would store it (a VarString takes a text whole). Null for any other
// variable or value.
XiValueImp* GrowableText(const XiHandle<XiVariableImp>& variable) {
    if (variable.IsEmpty() || !variable->HasPlainAccess())
        return nullptr;
    XiValueImp* value = variable->GetValueHandle().Get();
    return value && value->GetTypeCode() == kXiTypeVarString ? value : nullptr;
}

// Appends the tail's text (as AsString gives it) to the text, which holds
// the text before it: the join of the two assigned to it.
void AppendText(XiValueImp& text, const XiValue& tail) {
    const char* own = text.IsNull() ? "" : text.GetText();
    const char* chars = PlainText(tail);
    XiString made;
    int32_t length;
    if (chars) {
        length = static_cast<int32_t>(std::strlen(chars));
    } else {
        tail.AsString(made);
        chars = made.c_str();
        length = made.GetLength();
    }
    (void)text.StoreJoinedText(own, text.LengthOfText(own), chars, length);
}

// A plain variable or a literal: evaluating it changes nothing.
bool IsLeaf(const XiExpr& operand) {
    if (operand.IsEmpty())
        return false;
    // The usual text is a variable: asked first, since a class test that
    // fails compares the classes' names.
    const XiExprImp& node = *operand.Get();
    if (typeid(node) == typeid(XiExprVariableImp))
        return static_cast<const XiExprVariableImp&>(node).GetKind() == XiExprVariableImp::kPlain;
    return typeid(node) == typeid(XiExprValueImp);
}

// The Double read of a value, as AsDouble gives it, in place for the
// LongInt and Double numbers.
double DoubleOf(const XiValue& value) {
    double number;
    return value.IsSet() && value->PeekDouble(number) ? number : value.AsDouble();
}

int32_t WrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The kind of arithmetic for a result type: its numeric promotion, or the
// code itself for texts and dates.
int32_t ArithmeticKind(int32_t resultCode) {
    const int32_t promoted = NumericPromote(resultCode);
    return promoted == kXiTypeUnknown ? resultCode : promoted;
}

int32_t NullModeOf(const XiExprContext& context) {
    return context.IsSet() ? static_cast<int32_t>(context->GetKind()) : kXiNullsFirst;
}

XiDateTime DateTimeOf(const XiValue& value) {
    XiDateTime dateTime;
    value.AsDateTime(dateTime);
    if (dateTime.IsEmpty())
        dateTime = XiDateTime(new XiDateTimeImp());
    return dateTime;
}

// Reports that two dates lie more days apart than a LongInt counts.
void ReportDaySpanTooLarge(const XiExprContext& context, const XiValue& left, const XiValue& right) {
    if (context.IsEmpty())
        return;
    XiString message;
    LookupMessage(message, kXiMsgDaySpanTooLarge, left.AsString(), right.AsString());
    context->GetErrors()->Report(1, message);
}

// The date moved by a number of days, as a value of the date's own kind.
XiValue MoveByDays(const XiValue& date, int32_t days) {
    const XiDateTime moved = DateTimeOf(date)->Add(XiDurationImp(days));
    return XiValue(moved);
}

// The time of day plus a number of milliseconds.
int32_t MovedMilliseconds(const XiValue& time, int32_t milliseconds) {
    return XiWrapAdd(DateTimeOf(time)->GetMillisecondOfDay(), milliseconds);
}

// Sets the time of day of a stored Time value in place: a copy of a
// date-time would carry an hour past 23 into the date, and the moved time
// does not wrap at midnight.
void SetStoredTime(XiValue& stored, int32_t milliseconds) {
    if (stored.IsEmpty())
        return;
    XiDateTime time = stored->GetDateTime();
    if (time.IsSet())
        time->SetMillisecondOfDay(milliseconds);
}

// The type code of the value a compound assignment's target holds.
// A Boolean result takes the flag in place; any other is assigned from it.
void StoreBoolean(XiValue& result, bool flag) {
    if (result.IsSet() && result->StoreBoolean(flag))
        return;
    result.AssignValue(XiValue(flag));
}

int32_t TargetTypeCode(const XiHandle<XiVariableImp>& target) {
    const XiValueType type = target->GetValueType();
    return type.IsSet() ? type->GetTypeCode() : static_cast<int32_t>(kXiTypeUnknown);
}

// A shift or bitwise operator (plain or compound) on two numbers.
int32_t BitwiseResult(int32_t operatorCode, int32_t l, int32_t r) {
    switch (operatorCode) {
    case kXiOpShiftLeft:
    case kXiOpShiftLeftAssign:
        // Only the count's low five bits count: a count of 33 shifts by 1.
        return static_cast<int32_t>(static_cast<uint32_t>(l) << (r & 31));
    case kXiOpShiftRight:
    case kXiOpShiftRightAssign:
        return l >> (r & 31); // arithmetic: the sign bit is copied
    case kXiOpBitAnd:
    case kXiOpBitAndAssign:
        return l & r;
    case kXiOpBitXor:
    case kXiOpBitXorAssign:
        return l ^ r;
    default:
        return l | r;
    }
}

} // namespace

void XiExprBinaryImp::Evaluate(XiValue& out, const XiExprContext& context) {
    out.Reset();
    if (ContainsConvertToVariable()) {
        if (!Recheck(context) || resultTypeCode_ == kXiExprTypeRunTime)
            return;
    }
    if (resultTypeCode_ == kXiExprTypeRunTime)
        return;
    XiValue result;
    // A member access gives a found member's own value: it makes its fresh
    // result only on the paths that yield one.
    const bool member = operatorCode_ == kXiOpMember && left_.IsSet() && right_.IsSet();
    if (resultTypeCode_ != kXiTypeObject && !member)
        result = FreshResult();
    if (left_.IsEmpty() || right_.IsEmpty()) {
        out = std::move(result);
        return;
    }
    switch (operatorCode_) {
    case kXiOpIndex:
        EvaluateIndex(result, context);
        break;
    case kXiOpMember:
        EvaluateMember(result, context);
        break;
    case kXiOpMultiply:
    case kXiOpMultiplyAssign:
        EvaluateTimes(context, result, operatorCode_ == kXiOpMultiplyAssign);
        break;
    case kXiOpDivide:
    case kXiOpDivideAssign:
        EvaluateDivide(context, result, operatorCode_ == kXiOpDivideAssign);
        break;
    case kXiOpRemainder:
    case kXiOpRemainderAssign:
        EvaluateRemainder(context, result, operatorCode_ == kXiOpRemainderAssign);
        break;
    case kXiOpAdd:
    case kXiOpAddAssign:
        EvaluatePlus(context, result, operatorCode_ == kXiOpAddAssign);
        break;
    case kXiOpSubtract:
    case kXiOpSubtractAssign:
        EvaluateMinus(context, result, operatorCode_ == kXiOpSubtractAssign);
        break;
    case kXiOpShiftLeft:
    case kXiOpShiftRight:
    case kXiOpBitAnd:
    case kXiOpBitXor:
    case kXiOpBitOr:
        EvaluateBitwise(context, result, false);
        break;
    case kXiOpShiftLeftAssign:
    case kXiOpShiftRightAssign:
    case kXiOpBitAndAssign:
    case kXiOpBitXorAssign:
    case kXiOpBitOrAssign:
        EvaluateBitwise(context, result, true);
        break;
    case kXiOpLessEqual:
    case kXiOpGreaterEqual:
    case kXiOpLess:
    case kXiOpGreater:
    case kXiOpEqual:
    case kXiOpNotEqual:
        EvaluateComparison(context, result);
        break;
    case kXiOpLike:
    case kXiOpExactly:
        EvaluatePattern(context, result);
        break;
    case kXiOpAnd:
    case kXiOpOr:
        EvaluateLogic(context, result);
        break;
    case kXiOpAssign:
        EvaluateAssign(context, result);
        break;
    case kXiOpValueAssign:
        EvaluateValueAssign(context, result);
        break;
    default:
        break; // not a binary operator: the fresh value
    }
    out = std::move(result);
}

XiValue XiExprBinaryImp::FreshResult() {
    // Held only here: the caller of the last evaluation has let it go.
    if (spare_.IsSet() && spare_->GetRefCount() == 1 &&
        spare_->GetType().Get() == XiSharedValueTypePointer(resultTypeCode_) &&
        (spare_->ResetToFresh() || spare_->ResetTextToFresh()))
        return spare_;
    XiValue fresh = XiNewValueOfCode(resultTypeCode_);
    const int32_t code = resultTypeCode_;
    if (XiValueStorageOf(code) == XiValueStorage::kInline || code == kXiTypeVarString)
        spare_ = fresh;
    return fresh;
}

void XiExprBinaryImp::StoreResult(XiValue& result, const XiValue& value,
                                  const XiHandle<XiVariableImp>& target, bool compound) {
    if (!compound) {
        result.AssignValue(value);
        return;
    }
    XiValue stored;
    target->SetValue(stored, value);
    result = stored;
}

namespace {

// The own value of a compound assignment's target whose assignment is the
// plain one: a number of the value's own type is stored into it in place,
// as assigning a value of the number would store it. Null for any other.
XiValueImp* PlainTarget(const XiHandle<XiVariableImp>& target) {
    return target.IsSet() && target->HasPlainAccess() ? target->GetValueHandle().Get() : nullptr;
}

} // namespace

void XiExprBinaryImp::StoreLongInt(XiValue& result, int32_t number, const XiHandle<XiVariableImp>& target,
                                   bool compound) {
    // A fresh LongInt result, or a LongInt target, takes the number in
    // place, without a value made only to be assigned.
    if (!compound) {
        if (result.IsSet() && result->StoreLongInt(number))
            return;
    } else if (XiValueImp* own = PlainTarget(target); own && own->StoreLongInt(number)) {
        result = target->GetValueHandle();
        return;
    }
    StoreResult(result, XiValue(number), target, compound);
}

void XiExprBinaryImp::StoreDouble(XiValue& result, double number, const XiHandle<XiVariableImp>& target,
                                  bool compound) {
    // A fresh Double result or a Double target takes the number in place,
    // as a LongInt one does.
    if (!compound) {
        if (result.IsSet() && result->StoreDouble(number))
            return;
    } else if (XiValueImp* own = PlainTarget(target); own && own->StoreDouble(number)) {
        result = target->GetValueHandle();
        return;
    }
    StoreResult(result, XiValue(number), target, compound);
}

void XiExprBinaryImp::EvaluateIndex(XiValue& result, const XiExprContext& context) {
    const int32_t index = XiEvaluateOperand(right_, context).AsLongInt();
    const XiValue array = XiEvaluateOperand(left_, context);
    XiValue element = array->GetElement(index);
    if (element.IsEmpty()) {
        ReportTo(context, 106, kXiMsgIndexOutside);
        return;
    }
    result = element;
}

void XiExprBinaryImp::EvaluateMember(XiValue& result, const XiExprContext& context) {
    // Every path but a found member yields the fresh result, as other
    // operators do.
    const auto fresh = [&] {
        if (resultTypeCode_ != kXiTypeObject)
            result = FreshResult();
    };
    const XiValue value = XiEvaluateOperand(left_, context);
    XiString leftText;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty()) {
        fresh();
        XiString message;
        left_->ToTextAs(leftText, kXiTextScript);
        LookupString(message, kXiMsgNoObject, leftText);
        if (context.IsSet())
            context->GetErrors()->Report(106, message);
        return;
    }
    XiString name, message;
    if (object->GetScriptRefs() == 0 && !object->IsInDestructor()) {
        fresh();
        MemberNameText(name);
        left_->ToTextAs(leftText, kXiTextScript);
        LookupString(message, kXiMsgObjectGone, name, leftText);
        if (context.IsSet())
            context->GetErrors()->Report(106, message);
        return;
    }
    if (right_->IsKindOf(XiExprIdentifierImp::StaticTypeId())) {
        XiHandle<XiVariableImp> member;
        FindMemberVariable(member, object);
        if (member.IsEmpty()) {
            fresh();
            MemberNameText(name);
            left_->ToTextAs(leftText, kXiTextScript);
            LookupString(message, kXiMsgMemberNotSuited, name, leftText);
            if (context.IsSet())
                context->GetErrors()->Report(106, message);
            return;
        }
        member->GetValue(result);
        return;
    }
    // A method call runs in the object's scope.
    fresh();
    XiExprContext scope;
    GetExprServices().MemberCallContext(scope, *object, context);
    XiValue yielded;
    right_->Evaluate(yielded, scope);
    if (yielded.IsEmpty())
        return;
    if (result.IsEmpty())
        result = yielded;
    else
        result.AssignValue(yielded);
}

// For a compound assignment, the left operand's variable (false when there
// is none to assign to); nothing for a plain operator.
bool XiExprBinaryImp::CompoundTarget(const XiExprContext& context, bool compound,
                                     XiHandle<XiVariableImp>& target) {
    if (!compound)
        return true;
    left_->GetOrCreateVariable(target, context);
    return target.IsSet();
}

// The right operand first, then the left one: the target's value for a
// compound assignment, else the left operand's.
void XiExprBinaryImp::RightThenLeft(const XiExprContext& context, bool compound,
                                    const XiHandle<XiVariableImp>& target, XiValue& left, XiValue& right) {
    right = XiEvaluateOperand(right_, context);
    if (compound)
        target->GetValue(left);
    else
        left = XiEvaluateOperand(left_, context);
}

void XiExprBinaryImp::EvaluateTimes(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    XiValue left, right;
    RightThenLeft(context, compound, target, left, right);
    if (left.IsEmpty())
        return;
    const int32_t kind = NumericPromote(resultTypeCode_);
    if (kind == kXiTypeLongInt)
        StoreLongInt(result, WrapMultiply(left.AsLongInt(), right.AsLongInt()), target, compound);
    else if (kind == kXiTypeDouble)
        StoreDouble(result, DoubleOf(left) * DoubleOf(right), target, compound);
}

void XiExprBinaryImp::EvaluateDivide(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    XiValue left, right;
    RightThenLeft(context, compound, target, left, right);
    const double divisor = DoubleOf(right);
    if (divisor == 0.0) {
        ReportTo(context, 1, kXiMsgDivisionByZero);
        return;
    }
    if (left.IsEmpty())
        return;
    // The quotient is a Double; "/=" stores it converted into the target's
    // type, so a LongInt target truncates it and one outside its range
    // (INT_MIN /= -1 among them) fails the conversion and becomes null.
    StoreDouble(result, DoubleOf(left) / divisor, target, compound);
}

void XiExprBinaryImp::EvaluateRemainder(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    XiValue left, right;
    RightThenLeft(context, compound, target, left, right);
    const int32_t divisor = right.AsLongInt();
    if (divisor == 0) {
        ReportTo(context, 1, kXiMsgDivisionByZero);
        return;
    }
    if (left.IsEmpty())
        return;
    // Any number modulo -1 is 0; the division itself would overflow for INT_MIN.
    const int32_t remainder = divisor == -1 ? 0 : left.AsLongInt() % divisor;
    StoreLongInt(result, remainder, target, compound);
}

void XiExprBinaryImp::EvaluatePlus(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    const int32_t kind = ArithmeticKind(resultTypeCode_);
    const bool dateOnLeft = XiIsDateCode(compound ? TargetTypeCode(target) : left_->GetTypeCode());
    // Dates on the left go first; otherwise the right operand does.
    XiValue left, right;
    if (compound) {
        RightThenLeft(context, compound, target, left, right);
    } else if (XiIsDateCode(kind) && dateOnLeft) {
        left = XiEvaluateOperand(left_, context);
        right = XiEvaluateOperand(right_, context);
    } else {
        right = XiEvaluateOperand(right_, context);
        left = XiEvaluateOperand(left_, context);
    }
    if (left.IsEmpty())
        return;
    switch (kind) {
    case kXiTypeString:
    case kXiTypeVarString: {
        // "+=" onto a text variable appends where the text stands; the
        // result is the variable's value, as the assignment gives it.
        XiValueImp* own = compound ? GrowableText(target) : nullptr;
        if (own && own == left.Get()) {
            AppendText(*own, right);
            result = left;
            return;
        }
        // Two texts join straight into a VarString result, without a string
        // made of each and of the whole.
        const char* leftChars = PlainText(left);
        const char* rightChars = PlainText(right);
        if (!compound && leftChars && rightChars && result.IsSet() &&
            result->StoreJoinedText(leftChars, left->LengthOfText(leftChars), rightChars,
                                    static_cast<int32_t>(std::strlen(rightChars))))
            return;
        const XiString rightText = right.AsString();
        XiString text = left.AsString();
        text.Append(rightText);
        StoreResult(result, XiValue(text), target, compound);
        return;
    }
    case kXiTypeLongInt:
        StoreLongInt(result, XiWrapAdd(left.AsLongInt(), right.AsLongInt()), target, compound);
        return;
    case kXiTypeDouble:
        StoreDouble(result, DoubleOf(left) + DoubleOf(right), target, compound);
        return;
    case kXiTypeDate:
    case kXiTypeDateTime:
        if (dateOnLeft)
            StoreResult(result, MoveByDays(left, right.AsLongInt()), target, compound);
        else
            StoreResult(result, MoveByDays(right, left.AsLongInt()), target, compound);
        return;
    case kXiTypeTime: {
        const XiValue& time = dateOnLeft ? left : right;
        const int32_t ms = MovedMilliseconds(time, (dateOnLeft ? right : left).AsLongInt());
        StoreResult(result, time, target, compound);
        SetStoredTime(result, ms);
        return;
    }
    default:
        return;
    }
}

void XiExprBinaryImp::EvaluateMinus(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    const int32_t kind = ArithmeticKind(resultTypeCode_);
    const int32_t leftCode = compound ? TargetTypeCode(target) : left_->GetTypeCode();
    XiValue left, right;
    if (compound) {
        RightThenLeft(context, compound, target, left, right);
    } else if (XiIsDateCode(leftCode)) {
        left = XiEvaluateOperand(left_, context);
        right = XiEvaluateOperand(right_, context);
    } else {
        right = XiEvaluateOperand(right_, context);
        left = XiEvaluateOperand(left_, context);
    }
    if (left.IsEmpty())
        return;
    switch (kind) {
    case kXiTypeLongInt:
        if (leftCode == kXiTypeDate || leftCode == kXiTypeDateTime) {
            // Whole days between the dates; the times do not count. Dates
            // of far years can lie more days apart than a LongInt counts:
            // refused, never wrapped into a wrong count.
            const int64_t days = DateTimeOf(left)->GetWideDayNumber() - DateTimeOf(right)->GetWideDayNumber();
            if (days > INT32_MAX || days < INT32_MIN) {
                ReportDaySpanTooLarge(context, left, right);
                return;
            }
            StoreResult(result, XiValue(static_cast<int32_t>(days)), target, compound);
        } else if (leftCode == kXiTypeTime) {
            const int32_t ms = WrapSubtract(DateTimeOf(left)->GetMillisecondOfDay(),
                                            DateTimeOf(right)->GetMillisecondOfDay());
            StoreResult(result, XiValue(ms), target, compound);
        } else {
            StoreLongInt(result, WrapSubtract(left.AsLongInt(), right.AsLongInt()), target, compound);
        }
        return;
    case kXiTypeDouble:
        StoreDouble(result, DoubleOf(left) - DoubleOf(right), target, compound);
        return;
    case kXiTypeDate:
    case kXiTypeDateTime:
        StoreResult(result, MoveByDays(left, WrapSubtract(0, right.AsLongInt())), target, compound);
        return;
    case kXiTypeTime: {
        const int32_t ms = MovedMilliseconds(left, WrapSubtract(0, right.AsLongInt()));
        StoreResult(result, left, target, compound);
        SetStoredTime(result, ms);
        return;
    }
    default:
        return;
    }
}

void XiExprBinaryImp::EvaluateBitwise(const XiExprContext& context, XiValue& result, bool compound) {
    XiHandle<XiVariableImp> target;
    if (!CompoundTarget(context, compound, target))
        return;
    XiValue left, right;
    RightThenLeft(context, compound, target, left, right);
    const int32_t r = right.AsLongInt();
    if (left.IsEmpty())
        return;
    const int32_t value = BitwiseResult(operatorCode_, left.AsLongInt(), r);
    StoreResult(result, XiValue(value), target, compound);
}

void XiExprBinaryImp::EvaluateComparison(const XiExprContext& context, XiValue& result) {
    const XiValue left = XiEvaluateOperand(left_, context);
    const XiValue right = XiEvaluateOperand(right_, context);
    // Two LongInt numbers (neither null) order as their comparison would.
    int32_t a = 0, b = 0;
    const int32_t c = left->PeekLongInt(a) && right->PeekLongInt(b)
                          ? (a < b ? -1 : (a > b ? 1 : 0))
                          : left->Compare(right, NullModeOf(context));
    if (c == kXiNotComparable)
        return;
    const bool flag = XiComparisonHolds(operatorCode_, c);
    StoreBoolean(result, flag);
}

void XiExprBinaryImp::EvaluatePattern(const XiExprContext& context, XiValue& result) {
    const int mode = operatorCode_ == kXiOpLike ? 1 : 0;
    const XiValue patternValue = XiEvaluateOperand(right_, context);
    // The pattern's text is taken before the text is evaluated, which may
    // change it (a call), unless the text is a plain variable or a literal:
    // then both are matched where their values keep them.
    if (IsLeaf(left_)) {
        const XiValue textValue = XiEvaluateOperand(left_, context);
        const char* patternChars = PlainText(patternValue);
        const char* textChars = PlainText(textValue);
        if (patternChars && textChars) {
            StoreBoolean(result, XiString::MatchWildcardText(textChars, patternChars, mode));
            return;
        }
        StoreBoolean(result, textValue.AsString().MatchWildcard(patternValue.AsString(), mode));
        return;
    }
    const XiString pattern = patternValue.AsString();
    const XiString text = XiEvaluateOperand(left_, context).AsString();
    StoreBoolean(result, text.MatchWildcard(pattern, mode));
}

void XiExprBinaryImp::EvaluateLogic(const XiExprContext& context, XiValue& result) {
    const bool isAnd = operatorCode_ == kXiOpAnd;
    bool flag = XiEvaluateOperand(left_, context).AsBoolean();
    // AND looks at the right only when the left is true, OR only when it is false.
    if (flag == isAnd)
        flag = XiEvaluateOperand(right_, context).AsBoolean();
    StoreBoolean(result, flag);
}

void XiExprBinaryImp::EvaluateAssign(const XiExprContext& context, XiValue& result) {
    XiHandle<XiVariableImp> target;
    left_->GetOrCreateVariable(target, context);
    if (target.IsEmpty())
        return;
    if (resultTypeCode_ == kXiTypeObject) {
        EvaluateObjectAssign(context, result, target);
        return;
    }
    // t = t + x appends to t where it stands. The right operand of this
    // very class only: a class deriving from it may evaluate its own way.
    XiValue source;
    const XiExprImp& right = *right_.Get();
    if (typeid(right) == typeid(XiExprBinaryImp) &&
        static_cast<XiExprBinaryImp&>(*right_.Get()).AppendOnto(target, context, source)) {
        if (source.IsEmpty()) {
            result = target->GetValueHandle();
            return;
        }
    } else {
        source = XiEvaluateOperand(right_, context);
    }
    XiValue stored;
    target->SetValue(stored, source);
    if (stored.IsEmpty())
        return;
    result = stored;
    // A value lost (or made) in conversion is reported.
    if (stored->IsNull() != source->IsNull())
        ReportTo(context, 1, kXiMsgAssignNotConvertible);
}

bool XiExprBinaryImp::AppendOnto(const XiHandle<XiVariableImp>& target, const XiExprContext& context,
                                 XiValue& joined) {
    if (ContainsConvertToVariable())
        return false;
    // The right operands of the joins down to the variable, the outermost
    // first: t + a + b is (t + a) + b.
    constexpr int32_t kMaxTails = 8;
    const XiExpr* tails[kMaxTails];
    int32_t count = 0;
    const XiExprBinaryImp* join = this;
    for (;;) {
        if (join->operatorCode_ != kXiOpAdd || join->resultTypeCode_ != kXiTypeVarString ||
            join->left_.IsEmpty() || join->right_.IsEmpty() || count == kMaxTails)
            return false;
        tails[count++] = &join->right_;
        const XiExprImp& left = *join->left_.Get();
        if (typeid(left) != typeid(XiExprBinaryImp))
            break;
        join = static_cast<const XiExprBinaryImp*>(&left);
    }
    const XiExpr& start = join->left_;
    const XiExprImp& left = *start.Get();
    if (typeid(left) != typeid(XiExprVariableImp))
        return false;
    const auto& variable = static_cast<const XiExprVariableImp&>(left);
    if (variable.GetKind() != XiExprVariableImp::kPlain ||
        variable.GetVariableHandle().Get() != target.Get() || !GrowableText(target))
        return false;
    // The joins' order: each right operand first, the outermost first, then
    // the variable's text as it stands after them.
    XiValue values[kMaxTails];
    for (int32_t i = 0; i < count; ++i)
        values[i] = XiEvaluateOperand(*tails[i], context);
    XiValueImp* own = GrowableText(target);
    // A later part that is the variable's own value must read the text
    // before the earlier parts were appended: joined aside.
    for (int32_t i = 0; own && i < count - 1; ++i) {
        if (values[i].Get() == own)
            own = nullptr;
    }
    if (own) {
        for (int32_t i = count - 1; i >= 0; --i)
            AppendText(*own, values[i]);
        return true;
    }
    // Joined as the operators join, for the caller to assign.
    XiString text = XiEvaluateOperand(start, context).AsString();
    for (int32_t i = count - 1; i >= 0; --i)
        text.Append(values[i].AsString());
    joined = XiValue(text);
    return true;
}

void XiExprBinaryImp::EvaluateObjectAssign(const XiExprContext& context, XiValue& result,
                                           const XiHandle<XiVariableImp>& target) {
    XiValue current;
    target->GetValue(current);
    if (current.IsEmpty())
        return;
    XiHandle<XiValueObjectImp> old;
    if (current->IsInitialised())
        old = current->GetObject();
    XiValue source;
    if (right_.IsSet())
        right_->Evaluate(source, context);
    if (source.IsSet() && source->IsInitialised() && !source->IsNull()) {
        // The copy constructor clones the object; the clone is then filled
        // from the source object in the target's scope.
        XiValue copy(new XiValueImp(*source.Get()));
        XiHandle<XiValueObjectImp> object = copy->GetObject();
        if (object.IsSet()) {
            XiHandle<XiValueObjectDefImp> targetClass = current->GetType().IsSet()
                                                            ? current->GetType()->GetClassDef()
                                                            : XiHandle<XiValueObjectDefImp>();
            GetExprServices().CopyConstruct(*object, old.Get(), targetClass, source);
        }
        current->SetObject(object);
        result = copy;
    } else {
        current->SetObject(XiHandle<XiValueObjectImp>());
    }
    if (old.IsSet())
        old->ReleaseScriptReference();
}

void XiExprBinaryImp::EvaluateValueAssign(const XiExprContext& context, XiValue& result) {
    XiValue right, left;
    if (right_.IsSet())
        right_->Evaluate(right, context);
    if (left_.IsSet())
        left_->Evaluate(left, context);
    const bool unchanged = right.IsEmpty() || left.IsEmpty() ||
                           (left->IsInitialised() && left->GetObject().Get() == right->GetObject().Get());
    if (unchanged) {
        result.AssignValue(XiValue(false));
        return;
    }
    XiHandle<XiValueObjectImp> old;
    if (left->IsInitialised())
        old = left->GetObject();
    XiHandle<XiValueObjectImp> object = right->GetObject();
    if (object.IsSet())
        object->SetScriptRefs(object->GetScriptRefs() + 1);
    left->SetObject(object);
    if (old.IsSet())
        old->ReleaseScriptReference();
    result.AssignValue(XiValue(true));
}

namespace {

// The LongInt read of a value, as AsLongInt gives it.
int32_t LongIntOf(const XiValue& value) {
    int32_t number;
    return value->PeekLongInt(number) ? number : value.AsLongInt();
}

// A literal operand of the plain class holding a LongInt or Double number,
// read as the fold reads it: from its value, or from the payload of a literal
// that keeps one, so that a fold makes no value object for its operands.
class NumberOperand {
public:
    // False for any other operand.
    bool Read(const XiExpr& operand) {
        if (operand.IsEmpty() || operand->ClassId() != XiExprValueImp::StaticTypeId())
            return false;
        node_ = static_cast<const XiExprValueImp*>(operand.Get());
        if (node_->PeekNumberPayload(code_, longInt_, number_))
            return true;
        const XiValue& value = node_->GetValue();
        if (value.IsEmpty())
            return false;
        code_ = value->GetTypeCode();
        if (code_ != kXiTypeLongInt && code_ != kXiTypeDouble)
            return false;
        // A value's reads as AsDouble and LongIntOf give them.
        number_ = value.AsDouble();
        if (code_ == kXiTypeLongInt)
            longInt_ = LongIntOf(value);
        return true;
    }
    int32_t Code() const { return code_; }
    double AsDouble() const { return number_; }
    // REQUIRES: a LongInt operand.
    int32_t AsLongInt() const {
        assert(code_ == kXiTypeLongInt);
        return longInt_;
    }
    // The literal's value object (made now for a literal that keeps a payload).
    const XiValue& Value() const { return node_->GetValue(); }

private:
    const XiExprValueImp* node_ = nullptr; // the literal read
    int32_t code_ = kXiTypeUnknown;        // kXiTypeLongInt or kXiTypeDouble
    int32_t longInt_ = 0;                  // the number, for a LongInt
    double number_ = 0.0;                  // the number as AsDouble reads it
};

// The result type the type rules give two LongInt or Double operands; Unknown
// where they refuse the pair or the fold is left to the general path.
int32_t NumberFoldType(int32_t operatorCode, bool anyDouble) {
    switch (operatorCode) {
    case kXiOpMultiply:
    case kXiOpAdd:
    case kXiOpSubtract:
        return anyDouble ? kXiTypeDouble : kXiTypeLongInt;
    case kXiOpDivide:
        return kXiTypeDouble;
    case kXiOpRemainder:
    case kXiOpShiftLeft:
    case kXiOpShiftRight:
    case kXiOpBitAnd:
    case kXiOpBitXor:
    case kXiOpBitOr:
        return anyDouble ? kXiTypeUnknown : kXiTypeLongInt;
    case kXiOpLessEqual:
    case kXiOpGreaterEqual:
    case kXiOpLess:
    case kXiOpGreater:
    case kXiOpEqual:
    case kXiOpNotEqual:
        return kXiTypeBoolean;
    default:
        return kXiTypeUnknown;
    }
}

} // namespace

// Each arm stores its number exactly as the matching arm of Evaluate does
// for a plain (not compound) operator, so both paths give one value.
bool XiExprBinaryImp::FoldNumbers(XiExpr& out, int32_t operatorCode, const XiExpr& leftOperand,
                                  const XiExpr& rightOperand) {
    NumberOperand leftNumber, rightNumber;
    if (!leftNumber.Read(leftOperand) || !rightNumber.Read(rightOperand))
        return false;
    const NumberOperand* left = &leftNumber;
    const NumberOperand* right = &rightNumber;
    const bool anyDouble = left->Code() == kXiTypeDouble || right->Code() == kXiTypeDouble;
    const int32_t code = NumberFoldType(operatorCode, anyDouble);
    if (code == kXiTypeUnknown)
        return false;
    if ((operatorCode == kXiOpDivide && right->AsDouble() == 0.0) ||
        (operatorCode == kXiOpRemainder && right->AsLongInt() == 0))
        return false;
    const XiHandle<XiVariableImp> none;
    XiValue result = XiNewValueOfCode(code);
    switch (operatorCode) {
    case kXiOpMultiply:
        if (code == kXiTypeLongInt)
            StoreLongInt(result, WrapMultiply(left->AsLongInt(), right->AsLongInt()), none, false);
        else
            StoreResult(result, XiValue(left->AsDouble() * right->AsDouble()), none, false);
        break;
    case kXiOpAdd:
        if (code == kXiTypeLongInt)
            StoreLongInt(result, XiWrapAdd(left->AsLongInt(), right->AsLongInt()), none, false);
        else
            StoreResult(result, XiValue(left->AsDouble() + right->AsDouble()), none, false);
        break;
    case kXiOpSubtract:
        if (code == kXiTypeLongInt)
            StoreLongInt(result, WrapSubtract(left->AsLongInt(), right->AsLongInt()), none, false);
        else
            StoreResult(result, XiValue(left->AsDouble() - right->AsDouble()), none, false);
        break;
    case kXiOpDivide:
        StoreResult(result, XiValue(left->AsDouble() / right->AsDouble()), none, false);
        break;
    case kXiOpRemainder: {
        const int32_t divisor = right->AsLongInt();
        StoreResult(result, XiValue(divisor == -1 ? 0 : left->AsLongInt() % divisor), none, false);
        break;
    }
    case kXiOpShiftLeft:
    case kXiOpShiftRight:
    case kXiOpBitAnd:
    case kXiOpBitXor:
    case kXiOpBitOr:
        StoreResult(result, XiValue(BitwiseResult(operatorCode, left->AsLongInt(), right->AsLongInt())), none,
                    false);
        break;
    default: {
        const int32_t c = left->Value()->Compare(right->Value(), kXiNullsFirst);
        if (c != kXiNotComparable)
            result.AssignValue(XiValue(XiComparisonHolds(operatorCode, c)));
        break;
    }
    }
    out = XiExpr(result);
    return true;
}
