#pragma once

#include <cstdint>

#include "report/expr/report_expression.h"

// The aggregate functions of report expressions: nodes that keep running
// values over the rows of a report query. A report line restarts them with
// Reset and feeds them one row at a time with Accumulate; Evaluate reads the
// value reached so far and changes nothing. Min, Max, Total and Count hand
// out their running value object itself, so a value read earlier follows
// later Accumulate and Reset calls; a frozen constant keeps the value it was
// frozen with. A new node, a clone too, starts with its running values unset
// (null).
//
// States: unset (just built) -> Reset -> started (null for Min and Max, 0
// for the others) -> Accumulate* -> ... ; Reset may come at any time.
class XiRwExprIncrementalImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprIncrementalImp, XiRwExprImp)

public:
    uint32_t GetType() override { return type_; }
    // The operand's full type.
    XiValueType GetTypeHandle() override { return operand_->GetTypeHandle(); }
    bool IsDeferred() override { return operand_->IsDeferred(); }
    // A literal of the value reached when the filter is built.
    XiExpr MakeFilterExpr(const XiString& queryName) override;
    void CollectIncrementals(XiHandleArray& out) override;
    void CollectQueryNames(XiStringArray& out) override { operand_->CollectQueryNames(out); }

    const XiRwExpr& GetOperand() const noexcept { return operand_; }

protected:
    // REQUIRES: operand is set.
    XiRwExprIncrementalImp(uint32_t type, const XiRwExpr& operand, uint16_t position);

    // A clone of the operand, for the clones of the kinds.
    XiRwExpr CloneOperand() const;
    // Stores the running sum of the operand into sum: sum + operand under the
    // addition rules, through a node over sum kept from the first row on.
    void AddOperandTo(XiValue& sum, XiRwExpr& adder);

    uint32_t type_;    // the code GetType reports
    XiRwExpr operand_; // the expression aggregated; its columns decide the query
};

// The smallest value; a null never replaces a value.
class XiRwExprMinImp : public XiRwExprIncrementalImp {
    XI_TYPE_KIND(XiRwExprMinImp, XiRwExprIncrementalImp)

public:
    XiRwExprMinImp(const XiRwExpr& operand, uint16_t position);

    XiString GetFunctionName() override { return XiString("Min"); }
    XiValue Evaluate(uint32_t) override { return running_; }
    XiRwExprImp* Clone() override { return new XiRwExprMinImp(CloneOperand(), GetPosition()); }
    void Reset() override { running_->SetNull(true); }
    void Accumulate() override;

private:
    XiValue running_; // of the operand's full type
};

// The largest value; a null never replaces a value.
class XiRwExprMaxImp : public XiRwExprIncrementalImp {
    XI_TYPE_KIND(XiRwExprMaxImp, XiRwExprIncrementalImp)

public:
    XiRwExprMaxImp(const XiRwExpr& operand, uint16_t position);

    XiString GetFunctionName() override { return XiString("Max"); }
    XiValue Evaluate(uint32_t) override { return running_; }
    XiRwExprImp* Clone() override { return new XiRwExprMaxImp(CloneOperand(), GetPosition()); }
    void Reset() override { running_->SetNull(true); }
    void Accumulate() override;

private:
    XiValue running_; // of the operand's full type
};

// The running total under the addition rules: numbers add in the operand's
// type class (a null adds 0), texts concatenate after the text of the 0 that
// Reset stores.
class XiRwExprTotalImp : public XiRwExprIncrementalImp {
    XI_TYPE_KIND(XiRwExprTotalImp, XiRwExprIncrementalImp)

public:
    // type: the operand's type class.
    XiRwExprTotalImp(uint32_t type, const XiRwExpr& operand, uint16_t position);

    XiString GetFunctionName() override { return XiString("Total"); }
    XiValue Evaluate(uint32_t) override { return running_; }
    XiRwExprImp* Clone() override { return new XiRwExprTotalImp(type_, CloneOperand(), GetPosition()); }
    void Reset() override;
    void Accumulate() override { AddOperandTo(running_, adder_); }

private:
    XiValue running_; // of the node's type with the operand's decimals
    XiRwExpr adder_;  // running + operand, made on the first row
};

// The average over every row: the sum of the operand (a null adds 0) divided
// by the number of rows, a Double; null before the first row.
class XiRwExprAverageImp : public XiRwExprIncrementalImp {
    XI_TYPE_KIND(XiRwExprAverageImp, XiRwExprIncrementalImp)

public:
    XiRwExprAverageImp(const XiRwExpr& operand, uint16_t position);

    XiString GetFunctionName() override { return XiString("Average"); }
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override { return new XiRwExprAverageImp(CloneOperand(), GetPosition()); }
    void Reset() override;
    void Accumulate() override;

private:
    XiValue count_;    // rows taken: ShortInt, LongInt past 32,767 rows
    XiValue sum_;      // of the operand's type class and decimals
    XiRwExpr adder_;   // sum + operand, made on the first row
    int32_t rows_ = 0; // the count as a number
};

// The number of rows whose operand value is not null.
class XiRwExprCountImp : public XiRwExprIncrementalImp {
    XI_TYPE_KIND(XiRwExprCountImp, XiRwExprIncrementalImp)

public:
    // type: LongInt.
    XiRwExprCountImp(uint32_t type, const XiRwExpr& operand, uint16_t position);

    XiString GetFunctionName() override { return XiString("Count"); }
    // The count object itself: ShortInt, LongInt once past 32,767.
    XiValue Evaluate(uint32_t) override { return count_; }
    XiRwExprImp* Clone() override { return new XiRwExprCountImp(type_, CloneOperand(), GetPosition()); }
    void Reset() override;
    void Accumulate() override;

private:
    XiValue count_;    // ShortInt, LongInt past 32,767 rows
    int32_t rows_ = 0; // the count as a number
};
