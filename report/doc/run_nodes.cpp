/*
 * Supplies report expressions with values taken from the current run: the consumer's page number,
 * date or time, a query's name, and the filter text or last-row test of a query. A query node
 * resolves its name to a Query Open line once, at construction; the filter and last-row nodes
 * reach that line through the query node they hold. Evaluation then asks the line for its running
 * query, so the same expression can answer differently before, during and after the query is open.
 * For use inside a filter, each node evaluates at once and hands over the result as a literal.
 */
#include "report/doc/run_nodes.h"

#include <cassert>

#include "db/views/view.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/doc/report_queries.h"
#include "runtime/lists/selection_view.h"
#include "report/doc/report_consumer.h"
#include "report/expr/leaf_nodes.h"
#include "report/expr/report_utilities.h"
#include "report/doc/line_group.h"
#include "report/doc/report_line.h"

namespace {
constexpr const char* kInternalError = "Internal Error";
} // namespace

// ---------------------------------------------------------------------------
// Consumer node

XiRwExprConsumerImp::XiRwExprConsumerImp(uint32_t item, const XiHandle<XiRwReportConsumerImp>& consumer,
                                         uint16_t position)
    : XiRwExprImp(position), consumer_(consumer.Get()), item_(item) {}

uint32_t XiRwExprConsumerImp::GetType() {
    switch (item_) {
    case kRwConsumerPage:
        return kXiTypeShortInt;
    case kRwConsumerDate:
        return kXiTypeDate;
    case kRwConsumerTime:
        return kXiTypeTime;
    default:
        XiRwFatalError(kInternalError);
        return kRwInvalidType;
    }
}

XiValueType XiRwExprConsumerImp::GetTypeHandle() {
    const uint32_t type = GetType();
    // An invalid type becomes an empty handle, so no type object is ever built around the marker
    // value.
    return type == kRwInvalidType ? XiValueType()
                                  : XiValueType(new XiValueTypeImp(static_cast<int32_t>(type)));
}

XiValue XiRwExprConsumerImp::Evaluate(uint32_t) {
    XiValue value;
    // Without a consumer the value stays unset and the item is not looked at; MakeFilterExpr turns
    // that unset value into an empty expression.
    if (!consumer_)
        return value;
    switch (item_) {
    case kRwConsumerPage:
        consumer_->GetPageNumber(value);
        break;
    case kRwConsumerDate:
        consumer_->GetDate(value);
        break;
    case kRwConsumerTime:
        consumer_->GetTime(value);
        break;
    default:
        XiRwFatalError(kInternalError);
        break;
    }
    return value;
}

XiRwExprImp* XiRwExprConsumerImp::Clone() {
    return new XiRwExprConsumerImp(item_, XiHandle<XiRwReportConsumerImp>(consumer_), GetPosition());
}

XiExpr XiRwExprConsumerImp::MakeFilterExpr(const XiString&) {
    // The value is fixed at this moment: a filter built while the page number is 3 keeps comparing
    // with 3 on later pages. Evaluate ignores its argument, so the null order passed has no
    // effect.
    const XiValue value = Evaluate(kRwNullsFirst);
    return value.IsSet() ? XiRwLiteralOf(value) : XiExpr();
}

// ---------------------------------------------------------------------------
// Query node

XiRwExprQueryImp::XiRwExprQueryImp(const XiString& queryName, const XiHandle<XiRwReportImp>& report,
                                   uint16_t position)
    : XiRwExprImp(position), queryName_(queryName), line_(nullptr) {
    // The line is already null from the initializer, so an empty report leaves a node that has a
    // name but no line.
    if (report.IsEmpty())
        return;
    const XiRwReportLineGroupImp& group = report->Lines();
    XiString name;
    for (int32_t i = 0; i < group.GetLineCount(); ++i) {
        XiRwReportLineImp* line = group.LineAt(i);
        if (line->GetKind() != kRwLineQueryOpen)
            continue;
        line->GetQueryName(name);
        if (name.Equals(queryName)) {
            line_ = line;
            return;
        }
    }
}

// Clone comes through here with the line already found, so a copy does not search again, and a
// null line stays null.
XiRwExprQueryImp::XiRwExprQueryImp(const XiString& queryName, XiRwReportLineImp* line, uint16_t position)
    : XiRwExprImp(position), queryName_(queryName), line_(line) {}

XiValue XiRwExprQueryImp::Evaluate(uint32_t) {
    return XiValue(new XiValueImp(queryName_));
}

XiExpr XiRwExprQueryImp::MakeFilterExpr(const XiString&) {
    return XiRwLiteralOf(Evaluate(kRwNullsFirst));
}

// ---------------------------------------------------------------------------
// filter(q) and last(q)

XiRwExprQueryFunctionImp::XiRwExprQueryFunctionImp(const XiRwExpr& queryNode,
                                                   const XiHandle<XiRwReportConsumerImp>& consumer,
                                                   uint16_t position)
    : XiRwExprImp(position), consumer_(consumer.Get()) {
    // This kind test is what makes the unchecked cast in QueryLine valid; any other node is
    // dropped and QueryLine then answers null.
    if (queryNode.HoldsKind<XiRwExprQueryImp>())
        queryNode_ = queryNode;
}

XiRwReportLineImp* XiRwExprQueryFunctionImp::QueryLine() const {
    return queryNode_.IsSet() ? static_cast<XiRwExprQueryImp*>(queryNode_.Get())->GetLine() : nullptr;
}

XiExpr XiRwExprQueryFunctionImp::MakeFilterExpr(const XiString&) {
    // No unset check is needed here, since the Evaluate overrides of both derived nodes return a
    // value object on every path.
    return XiRwLiteralOf(Evaluate(kRwNullsFirst));
}

namespace {

// The running query of a Query Open line; null while it is not open.
XiRwQueryFilterImp* RunningQuery(XiRwReportLineImp* line) {
    // The kind is tested before the cast because a query node can be built with any line, or none.
    if (!line || !line->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()))
        return nullptr;
    const XiHandle<XiRwQueryImp>& query = static_cast<XiRwReportQueryOpenImp*>(line)->GetCurrentQuery();
    // A current query of another kind also counts as not running. The pointer is not counted, so
    // callers use it at once and do not keep it.
    return query.HoldsKind<XiRwQueryFilterImp>() ? static_cast<XiRwQueryFilterImp*>(query.Get()) : nullptr;
}

XiString EnglishText(const XiExpr& expression) {
    XiString text;
    if (expression.IsSet())
        expression->ToTextAs(text, kXiTextEnglish);
    return text;
}

} // namespace

XiValue XiRwExprFilterStringImp::Evaluate(uint32_t) {
    XiRwReportLineImp* line = QueryLine();
    if (!line || !line->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()))
        return XiValue(new XiValueImp(XiString()));
    // While the query runs, its own filter is the whole answer; neither the line's condition nor
    // the views are consulted.
    if (XiRwQueryFilterImp* running = RunningQuery(line))
        return XiValue(new XiValueImp(EnglishText(running->GetFilterExpr())));
    // Not open: the condition written on the line, or the list selection's.
    auto* open = static_cast<XiRwReportQueryOpenImp*>(line);
    XiExpr filter = open->MakeFilterExpression(XiHandle<XiRwReportConsumerImp>(Consumer()));
    if (XiRwReportImp* report = line->GetReport()) {
        XiString name;
        line->GetQueryName(name);
        XiHandle<XiDbViewImp> reportView, lineView;
        report->FindView(reportView, name);
        report->FindQueryView(lineView, name);
        // Only a list selection view can change the filter. With condition A on the line and
        // filter B on the query's view, the result is B; if that view has no filter, A stays. With
        // no condition on the line, the report view's filter is taken, even when the query's view
        // has one.
        if (reportView.HoldsKind<XiCvListSelectionViewImp>()) {
            if (filter.IsEmpty())
                filter = reportView->GetFilter();
            else if (lineView.IsSet() && lineView->GetFilter().IsSet())
                filter = lineView->GetFilter();
        }
    }
    return XiValue(new XiValueImp(EnglishText(filter)));
}

XiRwExprImp* XiRwExprFilterStringImp::Clone() {
    return new XiRwExprFilterStringImp(CloneQueryNode(), XiHandle<XiRwReportConsumerImp>(Consumer()),
                                       GetPosition());
}

XiValue XiRwExprLastImp::Evaluate(uint32_t) {
    XiRwQueryFilterImp* running = RunningQuery(QueryLine());
    // The test short-circuits, so a query that is not running gives false without IsLast being
    // called.
    return XiValue(new XiValueImp(running && running->IsLast(XiHandle<XiRwReportConsumerImp>(Consumer()))));
}

XiRwExprImp* XiRwExprLastImp::Clone() {
    return new XiRwExprLastImp(CloneQueryNode(), XiHandle<XiRwReportConsumerImp>(Consumer()), GetPosition());
}
