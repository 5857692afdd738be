#pragma once

#include <cstdint>

#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "report/expr/report_expression.h"

class XiRwReportConsumerImp;
class XiRwReportImp;
class XiRwReportLineImp;

// Nodes of a report expression whose values come from the run rather than
// from operands: the page number, date and time of the consumer; a report
// query by name; the filter text and the last-row test of a query; a script
// variable. The consumer and the Query Open line are held by plain pointers:
// the report owns its lines and the consumer outlives the expressions
// compiled for its run, and counted handles would tie the report, its lines
// and their expressions into a cycle that is never freed.

// Items of the consumer node.
enum : uint32_t {
    kRwConsumerPage = 5,
    kRwConsumerDate = 6,
    kRwConsumerTime = 7,
};

// The page number, date or time of the run; deferred, so a frozen template
// keeps it live until the line that shows it is drawn.
class XiRwExprConsumerImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprConsumerImp, XiRwExprImp)

public:
    XiRwExprConsumerImp(uint32_t item, const XiHandle<XiRwReportConsumerImp>& consumer, uint16_t position);

    // ShortInt, Date or Time by the item; another item is an internal error.
    uint32_t GetType() override;
    XiValueType GetTypeHandle() override;
    bool IsDeferred() override { return true; }
    // The page number as a new value each time; the consumer's own date and
    // time objects, taken once for the run.
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
    XiRwExpr Freeze() override { return XiRwExpr(this); }
    XiExpr MakeFilterExpr(const XiString& queryName) override;

private:
    XiRwReportConsumerImp* consumer_; // not counted
    uint32_t item_;
};

// The name of a report query and the Query Open line that bears it.
class XiRwExprQueryImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprQueryImp, XiRwExprImp)

public:
    // Finds the first Query Open line of the report whose query name is the
    // name exactly; none leaves the line null.
    XiRwExprQueryImp(const XiString& queryName, const XiHandle<XiRwReportImp>& report, uint16_t position);
    XiRwExprQueryImp(const XiString& queryName, XiRwReportLineImp* line, uint16_t position);

    uint32_t GetType() override { return kXiTypeString; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(kXiTypeString); }
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override { return new XiRwExprQueryImp(queryName_, line_, GetPosition()); }
    XiExpr MakeFilterExpr(const XiString& queryName) override;

    // The found Query Open line; null when the report has none of the name.
    XiRwReportLineImp* GetLine() const noexcept { return line_; }
    const XiString& GetQueryName() const noexcept { return queryName_; }

private:
    XiString queryName_;
    XiRwReportLineImp* line_; // not counted; the report owns its lines
};

// The base of filter(q) and last(q): a query node and the run's consumer.
class XiRwExprQueryFunctionImp : public XiRwExprImp {
    XI_TYPE_KIND(XiRwExprQueryFunctionImp, XiRwExprImp)

public:
    // Keeps the query node when it is one (not a copy); else none.
    XiRwExprQueryFunctionImp(const XiRwExpr& queryNode, const XiHandle<XiRwReportConsumerImp>& consumer,
                             uint16_t position);

    bool IsDeferred() override { return true; }
    XiExpr MakeFilterExpr(const XiString& queryName) override;

protected:
    // The Query Open line of the query node; null without one.
    XiRwReportLineImp* QueryLine() const;
    XiRwExpr CloneQueryNode() const {
        return queryNode_.IsSet() ? XiRwExpr(queryNode_->Clone()) : XiRwExpr();
    }
    XiRwReportConsumerImp* Consumer() const noexcept { return consumer_; }

private:
    XiRwExpr queryNode_;              // an XiRwExprQueryImp, or empty
    XiRwReportConsumerImp* consumer_; // not counted
};

// filter(q): the English text of the condition that selects q's rows.
class XiRwExprFilterStringImp : public XiRwExprQueryFunctionImp {
    XI_TYPE_KIND(XiRwExprFilterStringImp, XiRwExprQueryFunctionImp)

public:
    using XiRwExprQueryFunctionImp::XiRwExprQueryFunctionImp;

    uint32_t GetType() override { return kXiTypeString; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(kXiTypeString); }
    XiString GetFunctionName() override { return XiString("Filter"); }
    // A new VarString; the empty text while the query's line offers no filter.
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
};

// last(q): true on the last row of q, false on the others and while q is
// not open.
class XiRwExprLastImp : public XiRwExprQueryFunctionImp {
    XI_TYPE_KIND(XiRwExprLastImp, XiRwExprQueryFunctionImp)

public:
    using XiRwExprQueryFunctionImp::XiRwExprQueryFunctionImp;

    uint32_t GetType() override { return kXiTypeBoolean; }
    XiValueType GetTypeHandle() override { return XiRwNewResultType(kXiTypeBoolean); }
    XiString GetFunctionName() override { return XiString("Last"); }
    XiValue Evaluate(uint32_t nullOrder) override;
    XiRwExprImp* Clone() override;
};
