#pragma once

#include <cstdint>

#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "core/values/value.h"
#include "db/core/row.h"
#include "report/expr/report_expression.h"

// The leaves of a report expression tree: the error node standing in place
// of a tree whose building failed, the column node reading a column of a
// report query's current row, and the value node holding a constant.

// A parse error or an invalid operation. Its type is Boolean and its value
// true; it has no system form.
class XiRwExprErrorImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprErrorImp, XiRwExprImp)

public:
    XiRwExprErrorImp(uint16_t position, const XiString& message) : XiRwExprImp(position), message_(message) {}

    uint32_t GetType() override { return kXiTypeBoolean; }
    XiValueType GetTypeHandle() override;
    XiString GetErrorText() override { return message_; }
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override { return new XiRwExprErrorImp(GetPosition(), message_); }
    XiExpr MakeFilterExpr(const XiString& queryName) override;

private:
    XiString message_; // the text shown to the user
};

// A column of the current row of a report query. The node shares the column
// object with the row, so its value follows the query from row to row.
class XiRwExprColumnImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprColumnImp, XiRwExprImp)

public:
    // REQUIRES: column is set.
    XiRwExprColumnImp(const XiHandle<XiDbColumnImp>& column, const XiString& queryName, uint16_t position);

    // The type of the column's current value.
    uint32_t GetType() override;
    XiValueType GetTypeHandle() override;
    bool IsColumn() override { return true; }
    XiHandle<XiDbColumnImp> GetColumn() override { return column_; }
    // The column's current value object itself.
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override { return new XiRwExprColumnImp(column_, queryName_, GetPosition()); }
    // For the column's own query a variable naming the column, so that the
    // filter reads each row it tests; for any other query a literal over the
    // column's value object, which shows the row that query stands on.
    XiExpr MakeFilterExpr(const XiString& queryName) override;
    void CollectQueryNames(XiStringArray& out) override;

    const XiString& GetQueryName() const noexcept { return queryName_; }

private:
    XiHandle<XiDbColumnImp> column_; // shared with the query's row; never empty
    XiString queryName_;             // the report query the column belongs to
};

// A constant. Its value object is shared with whoever gave it, and Evaluate
// hands out that same object.
class XiRwExprValueImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprValueImp, XiRwExprImp)

public:
    // REQUIRES: value is set.
    XiRwExprValueImp(const XiValue& value, uint16_t position);
    // The constant written NULL: a null LongInt 0.
    explicit XiRwExprValueImp(uint16_t position);

    uint32_t GetType() override;
    XiValueType GetTypeHandle() override { return value_->GetType(); }
    bool IsConstant() override { return true; }
    bool IsNullConstant() override { return isNull_; }
    XiValue Evaluate(uint32_t nullOrder) override;
    // The clone is never the NULL constant, though it holds the same value.
    XiRwExprImp* Clone() override { return new XiRwExprValueImp(value_, GetPosition()); }
    // A literal of a copy of the value: a filter keeps the value it was
    // built with even when the object is shared with a running aggregate.
    XiExpr MakeFilterExpr(const XiString& queryName) override;

private:
    XiValue value_;       // never empty
    bool isNull_ = false; // only the constant written NULL
};

// A script variable bound in a context of the project or of the run.
class XiRwExprVariableImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprVariableImp, XiRwExprImp)

public:
    // REQUIRES: expression is set.
    XiRwExprVariableImp(const XiExpr& expression, const XiExprContext& context, uint16_t position);

    uint32_t GetType() override;
    XiValueType GetTypeHandle() override;
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
    // The bound expression itself, which the filter evaluates row by row.
    XiExpr MakeFilterExpr(const XiString&) override { return expression_; }

private:
    XiExpr expression_;     // the bound system expression naming the variable
    XiExprContext context_; // where it is evaluated
};

// A literal system expression of a copy of the value (the value's type
// shared), so that later changes of the value object leave it as it is.
XiExpr XiRwLiteralOf(const XiValue& value);
