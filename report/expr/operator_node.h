#pragma once

#include <cstdint>

#include "report/expr/report_expression.h"
#include "report/expr/spare_value.h"

// The node of every arithmetic, comparison and logical operator, with one
// operand (negation, logical not) or two. The builders (XiRwExpr::MakeUnary,
// XiRwExpr::MakeBinary) make it and fix its result type; evaluation computes
// in that type: text concatenation, wrapping 32-bit integer arithmetic or
// double arithmetic, comparisons under the null ordering, and logic that
// evaluates its right operand only when it decides. Each evaluation answers
// a result value of its own: a new one, or the one it answered last when
// nobody but the node holds that any more. The node owns its operands and
// clones nothing.
class XiRwExprOperatorImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprOperatorImp, XiRwExprImp)

public:
    // REQUIRES: left is set; right is empty exactly for negation and not.
    XiRwExprOperatorImp(uint32_t resultType, uint32_t op, const XiRwExpr& left, const XiRwExpr& right,
                        uint16_t position);

    uint32_t GetType() override { return resultType_; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(resultType_); }
    bool IsDeferred() override;
    // Division by zero, an operand without a usable conversion and a result
    // type without a computation leave the result null. A difference of
    // dates or times reads both sides in the wider date kind (a text as
    // that kind): days between dates, milliseconds between times, whole
    // days between date-times.
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
    void Reset() override;
    void Accumulate() override;
    // A constant beside a column takes the column's type first; an operand
    // without a system form leaves the whole without one.
    XiExpr MakeFilterExpr(const XiString& queryName) override;
    // Without a deferred operand a constant of the value; else the operator
    // built again over the frozen operands, at position 0.
    XiRwExpr Freeze() override;
    void CollectIncrementals(XiHandleArray& out) override;
    void CollectQueryNames(XiStringArray& out) override;

    uint32_t GetOperator() const noexcept { return op_; }
    const XiRwExpr& GetLeft() const noexcept { return left_; }
    const XiRwExpr& GetRight() const noexcept { return right_; }

private:
    // The steps of Evaluate by the kind of operator; each stores into result.
    void EvaluateArithmetic(XiValue& result, uint32_t nullOrder);
    void EvaluateDivision(XiValue& result, uint32_t nullOrder);
    void EvaluateComparison(XiValue& result, uint32_t nullOrder);
    void EvaluateLogic(XiValue& result, uint32_t nullOrder);
    void EvaluateLike(XiValue& result, uint32_t nullOrder);
    // A flag stored into the result: a Boolean result takes it as it is, a
    // result of another type the number 0 or 1.
    static void StoreFlag(XiValue& result, bool flag);

    uint32_t resultType_; // chosen by the builder
    uint32_t op_;         // ReportExprOperator
    XiRwExpr left_;       // the first or only operand
    XiRwExpr right_;      // empty for one operand
    // The type of every result, made at the first evaluation: results are
    // made for each row, and nobody changes the type of a value it did not
    // make.
    XiValueType resultTypeHandle_;
    XiRwSpareValue result_; // the last result, to serve again
};
