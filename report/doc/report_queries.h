#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "report/doc/report_query.h"
#include "report/expr/report_expression.h"

class XiCvContextImp;
class XiDbViewImp;
class XiRwReportImp;
class XiRwReportLineImp;

// The query of a Query Open line: walks the rows of a view into the line's
// row group, skipping rows its own filter rejects, and can look one row
// ahead for last(). A row qualifies when the filter holds and the line's
// required children each have a row for it. The query has its own run
// context, in which the view's first access row is visible, linked under
// the context of the query open around the line, else under the report's
// parent context.
// Without any row, forceOutput still gives one pass with null columns.
// The owning line is held by a plain pointer: the report owns its lines.
class XiRwQueryFilterImp : public XiRwQueryImp {
    XI_TYPE_KIND(XiRwQueryFilterImp, XiRwQueryImp)

public:
    // An empty filter keeps every row. rows holds the current row; it is
    // the group the line's expressions read.
    XiRwQueryFilterImp(const XiHandle<XiRwReportImp>& report, const XiExpr& filter,
                       const XiHandle<XiDbViewImp>& source, const XiDbRowGroup& rows, const XiString& name,
                       bool forceOutput, XiRwReportLineImp* owner);
    ~XiRwQueryFilterImp() override;

    // The next row into the current rows. No row on the first fetch nulls
    // the columns (and answers forceOutput); on a later fetch the last row
    // stays current.
    [[nodiscard]] bool Fetch(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    // True when the current row is the last: reads the next row ahead and
    // keeps it for the next fetch, the current row unchanged. Asking again
    // before that fetch reads nothing more.
    bool IsLast(const XiHandle<XiRwReportConsumerImp>& consumer);
    // The view's own filter and the query's, joined by and; either alone;
    // empty without both.
    XiExpr GetFilterExpr() const;
    // The query has run out: its Query Open line lets it go.
    void ReleaseFromOwningLine() override;

    const XiString& GetName() const noexcept { return name_; }
    XiRwReportLineImp* GetLine() const noexcept { return line_; }
    const XiHandle<XiCvContextImp>& GetContext() const noexcept { return context_; }

private:
    // The filter holds for the current row and the line's required children
    // have rows for it.
    bool Qualifies(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Copies every access row's values of from into to.
    static void CopyRows(const XiDbRowGroup& from, const XiDbRowGroup& to);

    bool first_ = true;
    XiHandle<XiDbViewImp> source_;
    XiDbRowGroup currentRows_;
    XiDbRowGroup savedRows_; // the row before the current fetch; made on first use
    XiString name_;
    XiExpr filter_; // empty: no filter
    bool forceOutput_;
    XiRwReportLineImp* line_; // not counted
    XiHandle<XiCvContextImp> context_;
    bool aheadPending_ = false;
    XiDbRowGroup aheadRows_; // the row read ahead by IsLast; made on first use
    XiDbRowGroup keptSaved_, keptCurrent_; // IsLast's copies of the rows it restores; made on first use
};

// The query of an Open Section line: one pass, or none when the section's
// condition is false or one of its required children has no row. A nested section counts as a nesting level, a plain
// one does not. The line is held by a plain pointer: the report owns it.
class XiRwQueryDummyImp : public XiRwQueryImp {
    XI_TYPE_KIND(XiRwQueryDummyImp, XiRwQueryImp)

public:
    // An empty condition always gives its pass. The condition is kept, not
    // cloned.
    XiRwQueryDummyImp(XiRwReportLineImp* sectionLine, const XiRwExpr& condition, bool nested);

    // True once, when the condition holds and the section's required
    // children have rows; false ever after.
    [[nodiscard]] bool Fetch(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    // A single pass is always its own last.
    bool IsLast(const XiHandle<XiRwReportConsumerImp>&) const { return true; }
    bool IsNestingLevel() const override { return nested_; }
    XiRwReportLineImp* GetLine() const noexcept { return sectionLine_; }

private:
    bool done_ = false;
    XiRwReportLineImp* sectionLine_; // not counted
    XiRwExpr condition_;             // may be empty
    bool nested_;
};
