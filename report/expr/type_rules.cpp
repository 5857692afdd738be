/*
 * Decides the result type of an operator from its operand types and builds the matching expression
 * node. XiRwExprResultType first brings both types to a common one, by widening, by fitting text
 * to the other side and by promotion, then picks the result by operator, with separate rules for
 * dates. The builders make an error node when the types do not fit, and replace an operator over
 * constants by its value.
 */
#include "report/expr/type_rules.h"

#include <cassert>

#include "report/expr/aggregate_nodes.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/operator_node.h"
#include "report/expr/report_expression.h"
#include "report/expr/report_utilities.h"

namespace {

// The builders' messages.
constexpr const char* kIncompatibleTypes = "Incompatible types";
constexpr const char* kInvalidTypeForOperation = "Invalid type for operation";
constexpr const char* kInternalError = "Internal error";

constexpr uint32_t kText = kXiTypeVarString;
constexpr uint32_t kInteger = kXiTypeLongInt;
constexpr uint32_t kReal = kXiTypeDouble;
constexpr uint32_t kBoolean = kXiTypeBoolean;
constexpr uint32_t kNumeric = kXiTypeNumeric;

bool IsDateKind(uint32_t code) noexcept {
    return code == kXiTypeDateTime || code == kXiTypeDate || code == kXiTypeTime;
}

// The types that an addition turns into text beside a text.
bool JoinsText(uint32_t code) noexcept {
    return IsDateKind(code) || code == kInteger || code == kReal || code == kBoolean || code == kNumeric;
}

// Reduces a narrow type to the wide one that stands for it, so that the later steps need to name
// the wide codes alone. Unlike XiRwExprTypeClass, it leaves dates, times and other types as they
// are.
uint32_t Widen(uint32_t code) noexcept {
    switch (code) {
    case kXiTypeShortInt:
        return kInteger;
    case kXiTypeFloat:
        return kReal;
    case kXiTypeString:
        return kText;
    default:
        return code;
    }
}

// A text on one side meets the other side: in an addition the other side
// becomes text, in any other operator the text reads as the other side's
// date or time type.
void MeetText(uint32_t op, uint32_t& text, uint32_t& other) noexcept {
    // Acts when its first type is text, so the caller runs it again with the sides swapped. Once
    // the first run has changed a side, the second changes nothing: both are then text, or both
    // the same date type.
    if (text != kText)
        return;
    if (op == kRwOpAdd) {
        if (JoinsText(other))
            other = kText;
    } else if (IsDateKind(other)) {
        text = other;
    }
}

bool IsPair(uint32_t a, uint32_t b, uint32_t x, uint32_t y) noexcept {
    return (a == x && b == y) || (a == y && b == x);
}

// Both sides in one type where a wider one holds them.
void Promote(uint32_t& a, uint32_t& b) noexcept {
    // At most one of these rules applies, because after it both sides are equal and IsPair no
    // longer matches. A Date beside a Time has no rule and stays a mismatch.
    if (IsPair(a, b, kXiTypeDate, kXiTypeDateTime) || IsPair(a, b, kXiTypeTime, kXiTypeDateTime))
        a = b = kXiTypeDateTime;
    if (IsPair(a, b, kInteger, kReal))
        a = b = kReal;
    if (IsPair(a, b, kInteger, kNumeric))
        a = b = kNumeric;
    if (IsPair(a, b, kNumeric, kReal))
        a = b = kReal;
}

uint32_t DateResult(uint32_t op) noexcept {
    if (op == kRwOpSubtract)
        return kInteger;
    // The range test counts on the comparison codes from kRwOpEqual to kRwOpGreater being
    // consecutive.
    if ((op >= kRwOpEqual && op <= kRwOpGreater) || op == kRwOpLike)
        return kBoolean;
    return kRwInvalidType;
}

uint32_t SameTypeResult(uint32_t op, uint32_t type) {
    switch (op) {
    case kRwOpAdd:
        return type == kBoolean ? kRwInvalidType : type;
    case kRwOpSubtract:
    case kRwOpMultiply:
        return type == kText || type == kBoolean ? kRwInvalidType : type;
    // Division gives a real even for two integers, so LongInt / LongInt has the type Double.
    case kRwOpDivide:
        return type == kText || type == kBoolean ? kRwInvalidType : kReal;
    case kRwOpEqual:
    case kRwOpNotEqual:
        return kBoolean;
    case kRwOpLessEqual:
    case kRwOpGreaterEqual:
    case kRwOpLess:
    case kRwOpGreater:
    case kRwOpLike:
        return type == kBoolean ? kRwInvalidType : kBoolean;
    case kRwOpAnd:
    case kRwOpOr:
        return type == kBoolean ? kBoolean : kRwInvalidType;
    default:
        // The dialog shows nothing while the native layer is not set up; the code then goes on and
        // needs a type to return.
        XiRwFatalError(kInternalError);
        return kRwInvalidType;
    }
}

} // namespace

uint32_t XiRwExprTypeClass(uint32_t typeCode) noexcept {
    switch (typeCode) {
    case kXiTypeString:
    case kXiTypeVarString:
        return kText;
    case kXiTypeShortInt:
    case kXiTypeLongInt:
        return kInteger;
    case kXiTypeFloat:
    case kXiTypeDouble:
        return kReal;
    case kXiTypeBoolean:
        return kBoolean;
    case kXiTypeNumeric:
        return kNumeric;
    default:
        return kRwInvalidType;
    }
}

uint32_t XiRwExprResultType(uint32_t op, uint32_t a, uint32_t b) {
    // Widening comes first because the steps after it compare wide codes. ShortInt * Float becomes
    // LongInt and Double, then Double on both sides, and gives Double. Text + Date becomes text on
    // both sides and gives text, while text = Date compares two Dates and gives Boolean.
    a = Widen(a);
    b = Widen(b);
    MeetText(op, a, b);
    MeetText(op, b, a);
    Promote(a, b);
    if (a != b)
        return kRwInvalidType;
    if (IsDateKind(a))
        return DateResult(op);
    return SameTypeResult(op, a);
}

// ---------------------------------------------------------------------------
// The builders

XiRwExpr XiRwExpr::MakeUnary(uint32_t op, uint16_t position) const {
    assert(IsSet());
    const uint32_t t = XiRwExprTypeClass(Get()->GetType());
    // A type without a class, such as a date, is accepted for counting alone; the count is a
    // LongInt whatever its operand is.
    if (t == kRwInvalidType && op != kRwOpCount)
        return MakeError(position, XiString(kIncompatibleTypes));
    switch (op) {
    case kRwOpNegate:
    case kRwOpNot: {
        // The node is built even over a constant: it does the calculation once, here, and a plain
        // value takes its place.
        XiRwExpr node(new XiRwExprOperatorImp(t, op, *this, XiRwExpr(), position));
        if (Get()->IsConstant())
            return MakeValue(node->Evaluate(kRwNullsFirst), position);
        return node;
    }
    case kRwOpMin:
        return XiRwExpr(new XiRwExprMinImp(*this, position));
    case kRwOpMax:
        return XiRwExpr(new XiRwExprMaxImp(*this, position));
    case kRwOpTotal:
        return XiRwExpr(new XiRwExprTotalImp(t, *this, position));
    case kRwOpCount:
        return XiRwExpr(new XiRwExprCountImp(kXiTypeLongInt, *this, position));
    case kRwOpAverage:
        return XiRwExpr(new XiRwExprAverageImp(*this, position));
    default:
        XiRwFatalError(kInternalError);
        return MakeError(position, XiString());
    }
}

XiRwExpr XiRwExpr::MakeBinary(uint32_t op, const XiRwExpr& right, uint16_t position) const {
    assert(IsSet() && right.IsSet());
    XiRwExprImp& l = *Get();
    XiRwExprImp& r = *right;
    // NULL takes on the type of the other operand.
    uint32_t result;
    // Two NULLs give Boolean for every operator, without asking the rules. With one NULL the other
    // type is passed twice: NULL / LongInt is judged as LongInt / LongInt and gives Double.
    if (l.IsNullConstant() && r.IsNullConstant())
        result = kXiTypeBoolean;
    else if (l.IsNullConstant())
        result = XiRwExprResultType(op, r.GetType(), r.GetType());
    else if (r.IsNullConstant())
        result = XiRwExprResultType(op, l.GetType(), l.GetType());
    else
        result = XiRwExprResultType(op, l.GetType(), r.GetType());
    if (result == kRwInvalidType)
        return MakeError(position, XiString(kInvalidTypeForOperation));
    XiRwExpr node(new XiRwExprOperatorImp(result, op, *this, right, position));
    if (l.IsConstant() && r.IsConstant())
        return MakeValue(node->Evaluate(kRwNullsFirst), position);
    return node;
}
