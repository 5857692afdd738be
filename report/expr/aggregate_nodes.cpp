#include "report/expr/aggregate_nodes.h"

#include <cassert>
#include <cstdint>
#include <limits>

#include "report/expr/leaf_nodes.h"
#include "report/expr/type_rules.h"

namespace {

// A new value of the type, null whatever the type's initial state says: the
// unset running value of a new aggregate.
XiValue UnsetValueOf(const XiValueType& type) {
    XiValue value(type);
    value->SetNull(true);
    return value;
}

// A new value of a type with an empty name, the code and the decimals.
XiValue UnsetValueOf(uint32_t typeCode, int32_t decimals) {
    return UnsetValueOf(
        XiValueType(new XiValueTypeImp(XiString(), static_cast<int32_t>(typeCode), decimals)));
}

// Stores a row count into its value object: ShortInt while it fits, beyond
// that the same object re-typed to LongInt, so that holders of the object
// see the count go on instead of wrapping.
void StoreCount(XiValue count, int32_t rows) {
    const int32_t code = rows > std::numeric_limits<int16_t>::max() ? kXiTypeLongInt : kXiTypeShortInt;
    if (count->GetTypeCode() != code)
        count->SetType(XiValueType(new XiValueTypeImp(code)));
    count.AssignValue(XiValue(kXiLiteralType, rows));
}

// One more row, without passing the largest 32-bit count.
int32_t NextCount(int32_t rows) noexcept {
    return rows < std::numeric_limits<int32_t>::max() ? rows + 1 : rows;
}

} // namespace

// ---------------------------------------------------------------------------
// The common base

XiRwExprIncrementalImp::XiRwExprIncrementalImp(uint32_t type, const XiRwExpr& operand, uint16_t position)
    : XiRwExprImp(position), type_(type), operand_(operand) {
    assert(operand.IsSet());
}

XiExpr XiRwExprIncrementalImp::MakeFilterExpr(const XiString&) {
    return XiRwLiteralOf(Evaluate(kRwNullsFirst));
}

void XiRwExprIncrementalImp::CollectIncrementals(XiHandleArray& out) {
    out.Append(XiRwExpr(this));
    operand_->CollectIncrementals(out);
}

XiRwExpr XiRwExprIncrementalImp::CloneOperand() const {
    return XiRwExpr(operand_->Clone());
}

void XiRwExprIncrementalImp::AddOperandTo(XiValue& sum, XiRwExpr& adder) {
    // The sum node reads sum in place, so it serves every later row; a
    // folded constant (an operand without columns) holds one row's sum only.
    XiRwExpr node = adder;
    if (node.IsEmpty()) {
        node = XiRwExpr::MakeValue(sum, 0).MakeBinary(kRwOpAdd, operand_, 0);
        if (!node->IsConstant())
            adder = node;
    }
    const XiValue next = node->Evaluate(kRwNullsFirst);
    // A number into a Double sum in place, as the assignment would store it.
    double number = 0;
    if (next.IsSet() && sum.IsSet() && next->PeekDouble(number) && sum->StoreDouble(number))
        return;
    sum.AssignValue(next);
}

// ---------------------------------------------------------------------------
// Min and Max

XiRwExprMinImp::XiRwExprMinImp(const XiRwExpr& operand, uint16_t position)
    : XiRwExprIncrementalImp(operand->GetType(), operand, position),
      running_(UnsetValueOf(operand->GetTypeHandle())) {}

void XiRwExprMinImp::Accumulate() {
    // Nulls sort last, so a null never replaces a value and a null running
    // value gives way to the first one.
    const XiValue v = operand_->Evaluate(kRwNullsLast);
    if (running_->Compare(v, kRwNullsLast) == 1)
        running_.AssignValue(operand_->Evaluate(kRwNullsLast));
}

XiRwExprMaxImp::XiRwExprMaxImp(const XiRwExpr& operand, uint16_t position)
    : XiRwExprIncrementalImp(operand->GetType(), operand, position),
      running_(UnsetValueOf(operand->GetTypeHandle())) {}

void XiRwExprMaxImp::Accumulate() {
    const XiValue v = operand_->Evaluate(kRwNullsFirst);
    if (running_->Compare(v, kRwNullsFirst) == -1)
        running_.AssignValue(operand_->Evaluate(kRwNullsFirst));
}

// ---------------------------------------------------------------------------
// Total

XiRwExprTotalImp::XiRwExprTotalImp(uint32_t type, const XiRwExpr& operand, uint16_t position)
    : XiRwExprIncrementalImp(type, operand, position),
      running_(UnsetValueOf(type, operand->GetTypeHandle()->GetDecimals())) {}

void XiRwExprTotalImp::Reset() {
    running_.AssignValue(XiValue(kXiLiteralType, int32_t{0}));
}

// ---------------------------------------------------------------------------
// Average

XiRwExprAverageImp::XiRwExprAverageImp(const XiRwExpr& operand, uint16_t position)
    : XiRwExprIncrementalImp(operand->GetType(), operand, position), count_(UnsetValueOf(kXiTypeShortInt, 0)),
      sum_(UnsetValueOf(XiRwExprTypeClass(operand->GetType()), operand->GetTypeHandle()->GetDecimals())) {}

XiValue XiRwExprAverageImp::Evaluate(uint32_t nullOrder) {
    // Both operands are constants: the division folds at once, a Double, null
    // while no row has been taken.
    const XiRwExpr average =
        XiRwExpr::MakeValue(sum_, 0).MakeBinary(kRwOpDivide, XiRwExpr::MakeValue(count_, 0), 0);
    return average->Evaluate(nullOrder);
}

void XiRwExprAverageImp::Reset() {
    sum_.AssignValue(XiValue(kXiLiteralType, int32_t{0}));
    rows_ = 0;
    StoreCount(count_, rows_);
}

void XiRwExprAverageImp::Accumulate() {
    // Every row counts, whatever the operand's value; a null adds 0.
    rows_ = NextCount(rows_);
    StoreCount(count_, rows_);
    AddOperandTo(sum_, adder_);
}

// ---------------------------------------------------------------------------
// Count

XiRwExprCountImp::XiRwExprCountImp(uint32_t type, const XiRwExpr& operand, uint16_t position)
    : XiRwExprIncrementalImp(type, operand, position), count_(UnsetValueOf(kXiTypeShortInt, 0)) {}

void XiRwExprCountImp::Reset() {
    rows_ = 0;
    StoreCount(count_, rows_);
}

void XiRwExprCountImp::Accumulate() {
    if (operand_->Evaluate(kRwNullsFirst)->IsNull())
        return;
    rows_ = NextCount(rows_);
    StoreCount(count_, rows_);
}
