/*
 * Implements the two queries that drive the passes over a report block: one walks a view row by
 * row, the other gives a single conditional pass. The row query copies values between row groups
 * and keeps the groups themselves, because the line's expressions read the current group. IsLast
 * runs an ordinary Fetch early and puts the rows back, so the next Fetch only hands out the row
 * already read.
 */
#include "report/doc/report_queries.h"

#include <cassert>

#include "core/expr/expr_binary.h"
#include "core/values/operator_tables.h"
#include "db/core/access_row.h"
#include "db/core/row.h"
#include "db/views/view.h"
#include "report/doc/open_section_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/query_scopes.h"
#include "report/doc/report.h"
#include "runtime/app/context.h"

XiRwQueryFilterImp::XiRwQueryFilterImp(const XiHandle<XiRwReportImp>& report, const XiExpr& filter,
                                       const XiHandle<XiDbViewImp>& source, const XiDbRowGroup& rows,
                                       const XiString& name, bool forceOutput, XiRwReportLineImp* owner)
    : source_(source), currentRows_(rows), name_(name), filter_(filter), forceOutput_(forceOutput),
      line_(owner), context_(XiMake<XiCvContextImp>()) {
    assert(rows.IsSet());
    // Without a source the context gets neither a row scope nor a parent, and Fetch finds no row.
    if (source_.IsEmpty())
        return;
    const XiDbRowGroup group = source_->GetRowGroup();
    if (group.IsSet() && group->GetAccessRowCount() > 0)
        context_->PushSingleRowScope(XiDbAccessRow(group->AccessRowAt(0)), XiDbView(source_), false,
                                     XiDbClient());
    // Under the query open around the line, so that its rows are seen
    // from here; else under the report's parent context.
    XiHandle<XiCvContextImp> parent;
    if (XiRwReportLineImp* enclosing = owner ? XiRwFindEnclosingQuery(*owner) : nullptr) {
        const auto* open = static_cast<XiRwReportQueryOpenImp*>(enclosing);
        if (enclosing->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()) &&
            open->GetCurrentQuery().HoldsKind<XiRwQueryFilterImp>())
            parent = static_cast<XiRwQueryFilterImp*>(open->GetCurrentQuery().Get())->GetContext();
    }
    if (parent.IsEmpty() && report.IsSet())
        report->GetParentContext(parent);
    if (parent.IsSet())
        context_->SetParent(parent);
}

void XiRwQueryFilterImp::ReleaseFromOwningLine() {
    if (line_ && line_->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()))
        static_cast<XiRwReportQueryOpenImp*>(line_)->ReleaseQuery();
}

bool XiRwQueryFilterImp::Qualifies(const XiHandle<XiRwReportConsumerImp>& consumer) {
    // A filter that gives no value rejects the row just as false does. The required children are
    // asked only for rows that pass the filter.
    if (filter_.IsSet()) {
        XiValue value;
        filter_->Evaluate(value, XiExprContext(context_));
        if (!value.IsSet() || !value.AsBoolean())
            return false;
    }
    if (line_ && line_->IsKindOf(XiRwReportQueryOpenImp::StaticTypeId()))
        return static_cast<XiRwReportQueryOpenImp*>(line_)->CheckRequiredChildren(consumer);
    return true;
}

XiRwQueryFilterImp::~XiRwQueryFilterImp() = default;

void XiRwQueryFilterImp::CopyRows(const XiDbRowGroup& from, const XiDbRowGroup& to) {
    to->CopyFrom(*from);
}

// With rows A and B, the first fetch makes A current and the second saves A and makes B current.
// The third saves B, finds nothing and copies B back, so B stays current.
bool XiRwQueryFilterImp::Fetch(const XiHandle<XiRwReportConsumerImp>& consumer) {
    const bool isFirst = first_;
    if (savedRows_.IsEmpty())
        savedRows_ = XiDbRowGroup(new XiDbRowGroupImp(*currentRows_));
    if (!isFirst)
        CopyRows(currentRows_, savedRows_);
    // Comes after the save above, so savedRows_ holds the preceding row here too. The source has
    // already delivered this row and must not be moved again.
    if (aheadPending_) {
        CopyRows(aheadRows_, currentRows_);
        aheadPending_ = false;
        return true;
    }
    bool found = false;
    while (!found && source_.IsSet()) {
        bool delivered;
        if (first_) {
            delivered = source_->First(currentRows_);
            first_ = false;
        } else {
            // Goes on from the current rows and overwrites them, so rejected rows pass through
            // currentRows_ as well.
            delivered = source_->Next(currentRows_, currentRows_);
        }
        if (!delivered)
            break;
        found = Qualifies(consumer);
    }
    first_ = false;
    if (found)
        return true;
    if (isFirst) {
        // Rejected rows may have left their values here; they are nulled so that a forced pass
        // does not show them.
        for (int32_t i = 0; i < currentRows_->GetAccessRowCount(); ++i)
            if (const XiDbRow& row = currentRows_->AccessRowAt(i)->GetRow(); row.IsSet())
                row->ResetColumns();
        return forceOutput_;
    }
    CopyRows(savedRows_, currentRows_);
    return false;
}

bool XiRwQueryFilterImp::IsLast(const XiHandle<XiRwReportConsumerImp>& consumer) {
    if (aheadPending_)
        return false;
    // The rows to put back after reading ahead, made once per query.
    if (keptSaved_.IsEmpty()) {
        keptSaved_ = XiDbRowGroup(new XiDbRowGroupImp(*currentRows_));
        keptCurrent_ = XiDbRowGroup(new XiDbRowGroupImp(*currentRows_));
    }
    // Fetch writes to both groups: it saves the current row over savedRows_ and reads the next one
    // over currentRows_. Both are put aside first and put back afterwards, whether or not a row
    // was found.
    const XiDbRowGroup& keptSaved = keptSaved_;
    const XiDbRowGroup& keptCurrent = keptCurrent_;
    if (savedRows_.IsSet())
        CopyRows(savedRows_, keptSaved);
    CopyRows(currentRows_, keptCurrent);
    if (Fetch(consumer)) {
        aheadPending_ = true;
        if (aheadRows_.IsEmpty())
            aheadRows_ = XiDbRowGroup(new XiDbRowGroupImp(*currentRows_));
        CopyRows(currentRows_, aheadRows_);
    }
    if (savedRows_.IsSet())
        CopyRows(keptSaved, savedRows_);
    CopyRows(keptCurrent, currentRows_);
    return !aheadPending_;
}

XiExpr XiRwQueryFilterImp::GetFilterExpr() const {
    const XiExpr own = source_.IsSet() ? source_->GetFilter() : XiExpr();
    if (filter_.IsEmpty())
        return own;
    if (own.IsEmpty())
        return filter_;
    return XiExpr(new XiExprBinaryImp(kXiOpAnd, own, filter_));
}

XiRwQueryDummyImp::XiRwQueryDummyImp(XiRwReportLineImp* sectionLine, const XiRwExpr& condition, bool nested)
    : sectionLine_(sectionLine), nested_(nested) {
    condition_.Assign(condition, false);
}

bool XiRwQueryDummyImp::Fetch(const XiHandle<XiRwReportConsumerImp>& consumer) {
    if (done_)
        return false;
    // Set before the condition is evaluated, so a section whose condition fails is not tried again
    // at its close.
    done_ = true;
    if (condition_.IsSet()) {
        const XiValue value = condition_->Evaluate(kRwNullsFirst);
        if (!value.IsSet() || !value.AsBoolean())
            return false;
    }
    if (sectionLine_ && sectionLine_->IsKindOf(XiRwReportSectionOpenImp::StaticTypeId()))
        return static_cast<XiRwReportSectionOpenImp*>(sectionLine_)->CheckRequiredChildren(consumer);
    return true;
}
