#include "report/expr/operator_node.h"

#include <cassert>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_unary.h"
#include "core/values/operator_tables.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_utilities.h"

namespace {

// 32-bit integer arithmetic that wraps on overflow, as the report writer's
// integers always have, without undefined behaviour.
int32_t Wrap(uint32_t bits) noexcept {
    return static_cast<int32_t>(bits);
}

bool IsDateKind(uint32_t type) noexcept {
    return type == kXiTypeDateTime || type == kXiTypeDate || type == kXiTypeTime;
}

// The value in the date or time type of the code: a date, time or text of
// another kind converted (a text read by the current patterns).
XiValue AsDateKind(const XiValue& value, int32_t code) {
    if (value->GetTypeCode() == code)
        return value;
    XiValue converted(XiValueType(new XiValueTypeImp(code)));
    converted.AssignValue(value);
    return converted;
}

// left - right of two dates or times read in the code's type: Date gives
// the days between them, Time the milliseconds, DateTime the whole days
// (null when either is null or the span has no 32-bit count).
void StoreDateDifference(XiValue& result, int32_t code, const XiValue& left, const XiValue& right) {
    const XiValue a = AsDateKind(left, code);
    const XiValue b = AsDateKind(right, code);
    if (code != kXiTypeDateTime) {
        const uint32_t bits = static_cast<uint32_t>(a.AsLongInt()) - static_cast<uint32_t>(b.AsLongInt());
        result.AssignValue(XiValue(kXiLiteralType, static_cast<int32_t>(bits)));
        return;
    }
    if (a->IsNull() || b->IsNull())
        return;
    XiDateTime first, second;
    a.AsDateTime(first);
    b.AsDateTime(second);
    const XiDuration span = first->Difference(*second);
    if (span.IsSet())
        result.AssignValue(XiValue(kXiLiteralType, span->GetDays()));
}

// The number into the result: in place when the result is of the same
// type, else through the converting assignment.
void StoreNumber(XiValue& result, int32_t number) {
    if (!result->StoreLongInt(number))
        result.AssignValue(XiValue(kXiLiteralType, number));
}

void StoreNumber(XiValue& result, double number) {
    if (!result->StoreDouble(number))
        result.AssignValue(XiValue(kXiLiteralType, number));
}

void StoreTruth(XiValue& result, bool flag) {
    if (!result->StoreBoolean(flag))
        result.AssignValue(XiValue(kXiLiteralType, flag));
}

// The operand as a conversion to LongInt or Double reads it, in place
// where the value holds that number itself.
int32_t LongIntOf(const XiValue& value) {
    int32_t number = 0;
    return value.IsSet() && value->PeekLongInt(number) ? number : value.AsLongInt();
}

double DoubleOf(const XiValue& value) {
    double number = 0;
    return value.IsSet() && value->PeekDouble(number) ? number : value.AsDouble();
}

bool IsRealResult(uint32_t type) noexcept {
    return type == kXiTypeDouble || type == kXiTypeNumeric;
}

// The system operator of a report operator; 0 when it has none.
int32_t SystemOperator(uint32_t op) noexcept {
    switch (op) {
    case kRwOpAdd:
        return kXiOpAdd;
    case kRwOpSubtract:
        return kXiOpSubtract;
    case kRwOpMultiply:
        return kXiOpMultiply;
    case kRwOpDivide:
        return kXiOpDivide;
    case kRwOpNegate:
        return kXiOpNegate;
    case kRwOpEqual:
        return kXiOpEqual;
    case kRwOpNotEqual:
        return kXiOpNotEqual;
    case kRwOpLessEqual:
        return kXiOpLessEqual;
    case kRwOpGreaterEqual:
        return kXiOpGreaterEqual;
    case kRwOpLess:
        return kXiOpLess;
    case kRwOpGreater:
        return kXiOpGreater;
    case kRwOpNot:
        return kXiOpNot;
    case kRwOpAnd:
        return kXiOpAnd;
    case kRwOpOr:
        return kXiOpOr;
    case kRwOpLike:
        return kXiOpLike;
    default:
        return 0;
    }
}

// Whether the comparison op holds for the outcome c of a value comparison
// (-1, 0, 1, or 2 for a pair that cannot be compared).
bool ComparisonHolds(uint32_t op, int32_t c) noexcept {
    switch (op) {
    case kRwOpEqual:
        return c == 0;
    case kRwOpNotEqual:
        return c != 0;
    case kRwOpLessEqual:
        return c != 1;
    case kRwOpGreaterEqual:
        return c != -1;
    case kRwOpLess:
        return c == -1;
    default: // kRwOpGreater
        return c == 1;
    }
}

} // namespace

XiRwExprOperatorImp::XiRwExprOperatorImp(uint32_t resultType, uint32_t op, const XiRwExpr& left,
                                         const XiRwExpr& right, uint16_t position)
    : XiRwExprImp(position), resultType_(resultType), op_(op), left_(left), right_(right) {
    assert(left.IsSet());
}

bool XiRwExprOperatorImp::IsDeferred() {
    return left_->IsDeferred() || (right_.IsSet() && right_->IsDeferred());
}

XiValue XiRwExprOperatorImp::Evaluate(uint32_t nullOrder) {
    if (resultTypeHandle_.IsEmpty())
        resultTypeHandle_ = XiRwNewResultType(resultType_);
    XiValue result = result_.Take(resultTypeHandle_);
    switch (op_) {
    case kRwOpAdd:
    case kRwOpSubtract:
    case kRwOpMultiply:
    case kRwOpNegate:
        EvaluateArithmetic(result, nullOrder);
        break;
    case kRwOpDivide:
        EvaluateDivision(result, nullOrder);
        break;
    case kRwOpEqual:
    case kRwOpNotEqual:
    case kRwOpLessEqual:
    case kRwOpGreaterEqual:
    case kRwOpLess:
    case kRwOpGreater:
        EvaluateComparison(result, nullOrder);
        break;
    case kRwOpNot:
    case kRwOpAnd:
    case kRwOpOr:
        EvaluateLogic(result, nullOrder);
        break;
    case kRwOpLike:
        EvaluateLike(result, nullOrder);
        break;
    default:
        XiRwFatalError("Internal Error");
        break;
    }
    return result;
}

void XiRwExprOperatorImp::EvaluateArithmetic(XiValue& result, uint32_t nullOrder) {
    if (op_ == kRwOpNegate) {
        const XiValue operand = left_->Evaluate(nullOrder);
        if (resultType_ == kXiTypeLongInt)
            result.AssignValue(
                XiValue(kXiLiteralType, Wrap(0u - static_cast<uint32_t>(operand.AsLongInt()))));
        else if (IsRealResult(resultType_))
            result.AssignValue(XiValue(kXiLiteralType, -operand.AsDouble()));
        return;
    }
    // The right operand is evaluated before the left.
    const XiValue rv = right_->Evaluate(nullOrder);
    const XiValue lv = left_->Evaluate(nullOrder);
    if (op_ == kRwOpAdd && resultType_ == kXiTypeVarString) {
        result.AssignValue(XiValue(kXiLiteralType, lv.AsString() + rv.AsString()));
        return;
    }
    if (op_ == kRwOpSubtract && resultType_ == kXiTypeLongInt) {
        // A date or time beside a text or another date kind: the type rule
        // read both in the wider date kind, and so does the difference.
        const uint32_t lt = left_->GetType();
        const uint32_t rt = right_->GetType();
        if (IsDateKind(lt) || IsDateKind(rt)) {
            const bool dateTime = lt == kXiTypeDateTime || rt == kXiTypeDateTime;
            const bool date = lt == kXiTypeDate || rt == kXiTypeDate;
            StoreDateDifference(result,
                                dateTime ? kXiTypeDateTime
                                : date   ? kXiTypeDate
                                         : kXiTypeTime,
                                lv, rv);
            return;
        }
    }
    if (resultType_ == kXiTypeLongInt) {
        const uint32_t a = static_cast<uint32_t>(LongIntOf(lv));
        const uint32_t b = static_cast<uint32_t>(LongIntOf(rv));
        const uint32_t bits = op_ == kRwOpAdd ? a + b : op_ == kRwOpSubtract ? a - b : a * b;
        StoreNumber(result, Wrap(bits));
    } else if (IsRealResult(resultType_)) {
        const double a = DoubleOf(lv);
        const double b = DoubleOf(rv);
        StoreNumber(result, op_ == kRwOpAdd ? a + b : op_ == kRwOpSubtract ? a - b : a * b);
    }
}

void XiRwExprOperatorImp::EvaluateDivision(XiValue& result, uint32_t nullOrder) {
    const double divisor = right_->Evaluate(nullOrder).AsDouble();
    // A zero divisor leaves the null result; the dividend is not evaluated.
    if (divisor == 0.0)
        return;
    StoreNumber(result, left_->Evaluate(nullOrder).AsDouble() / divisor);
}

void XiRwExprOperatorImp::EvaluateComparison(XiValue& result, uint32_t nullOrder) {
    const XiValue lv = left_->Evaluate(nullOrder);
    const XiValue rv = right_->Evaluate(nullOrder);
    const int32_t c = lv->Compare(rv, static_cast<int32_t>(nullOrder));
    StoreTruth(result, ComparisonHolds(op_, c));
}

void XiRwExprOperatorImp::EvaluateLogic(XiValue& result, uint32_t nullOrder) {
    const bool left = left_->Evaluate(nullOrder).AsLongInt() != 0;
    if (op_ == kRwOpNot) {
        StoreFlag(result, !left);
        return;
    }
    // And looks at the right only when the left is true, or only when it is false.
    const bool decided = op_ == kRwOpAnd ? !left : left;
    StoreFlag(result, decided ? left : right_->Evaluate(nullOrder).AsLongInt() != 0);
}

void XiRwExprOperatorImp::EvaluateLike(XiValue& result, uint32_t nullOrder) {
    // The system's own pattern test, the one the filter form becomes.
    const XiString text = left_->Evaluate(nullOrder).AsString();
    const XiString pattern = right_->Evaluate(nullOrder).AsString();
    StoreFlag(result, text.MatchWildcard(pattern, 1));
}

void XiRwExprOperatorImp::StoreFlag(XiValue& result, bool flag) {
    // The value layer converts no Boolean into a real or Numeric number.
    if (result->GetTypeCode() == kXiTypeBoolean)
        StoreTruth(result, flag);
    else
        StoreNumber(result, int32_t{flag ? 1 : 0});
}

XiRwExprImp* XiRwExprOperatorImp::Clone() {
    XiRwExpr right;
    right.Assign(right_, true);
    return new XiRwExprOperatorImp(resultType_, op_, XiRwExpr(left_->Clone()), right, GetPosition());
}

void XiRwExprOperatorImp::Reset() {
    left_->Reset();
    if (right_.IsSet())
        right_->Reset();
}

void XiRwExprOperatorImp::Accumulate() {
    left_->Accumulate();
    if (right_.IsSet())
        right_->Accumulate();
}

void XiRwExprOperatorImp::CollectIncrementals(XiHandleArray& out) {
    left_->CollectIncrementals(out);
    right_.CollectIncrementals(out);
}

void XiRwExprOperatorImp::CollectQueryNames(XiStringArray& out) {
    left_->CollectQueryNames(out);
    right_.CollectQueryNames(out);
}

XiExpr XiRwExprOperatorImp::MakeFilterExpr(const XiString& queryName) {
    const int32_t code = SystemOperator(op_);
    if (code == 0)
        return XiExpr();
    if (right_.IsEmpty()) {
        const XiExpr operand = left_->MakeFilterExpr(queryName);
        if (operand.IsEmpty())
            return XiExpr();
        return XiExpr(XiMake<XiExprUnaryImp>(code, operand));
    }
    // A constant compared with a column is given the column's type first.
    XiRwExpr left = left_;
    XiRwExpr right = right_;
    if (left->IsConstant() && right->IsColumn())
        left = left.CoerceConstant(static_cast<uint32_t>(right->GetColumn()->GetDataType()));
    else if (left->IsColumn() && right->IsConstant())
        right = right.CoerceConstant(static_cast<uint32_t>(left->GetColumn()->GetDataType()));
    const XiExpr rightForm = right->MakeFilterExpr(queryName);
    const XiExpr leftForm = left->MakeFilterExpr(queryName);
    if (leftForm.IsEmpty() || rightForm.IsEmpty())
        return XiExpr();
    return XiExpr(XiMake<XiExprBinaryImp>(code, leftForm, rightForm));
}

XiRwExpr XiRwExprOperatorImp::Freeze() {
    if (!IsDeferred())
        return XiRwExpr::MakeValue(Evaluate(kRwNullsFirst), 0);
    if (right_.IsEmpty())
        return left_->Freeze().MakeUnary(op_, 0);
    const XiRwExpr right = right_->Freeze();
    const XiRwExpr left = left_->Freeze();
    return left.MakeBinary(op_, right, 0);
}
