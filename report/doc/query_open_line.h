#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "core/array.h"
#include "core/defs/property_def.h"
#include "core/message_text.h"
#include "core/string.h"
#include "db/core/sort_order.h"
#include "report/doc/report_line.h"
#include "report/expr/report_expression.h"

class XiDbRowGroupContextImp;
class XiDbRowGroupImp;
class XiDbTableImp;
class XiErrorGroupImp;
class XiResourceImp;
class XiRwQueryImp;

// The properties of a Query Open line, in the order of its property record.
enum ReportQueryProperty : int32_t {
    kRwQueryTableName = 0,
    kRwQueryIndexName = 1,
    kRwQueryQueryName = 2,
    kRwQueryFilterFlag = 3,
    kRwQuerySetName = 4,
    kRwQueryFilterString = 5,
    kRwQueryForceOutputFlag = 6,
    kRwQueryRequiredChildren = 7,
    kRwQueryStyleFlag = 8,
    kRwQueryGroupBy = 9,
    kRwQuerySortBy = 10,
    kRwQueryAggregates = 11,
    kRwQueryViewString = 12,
    kRwQueryStyleString = 13,
    kRwQueryTemplateName = 14,
    kRwQuerySuffix = 15,
    kRwQueryPrefix = 16,
    kRwQueryPropertyCount = 17,
};

// How a Query Open line builds the view it walks.
enum QueryStyle : int16_t {
    kRwStyleStandard = 0,  // one table in the order of one of its indexes
    kRwStyleAggregate = 1, // one table grouped, one row per group
    kRwStyleScript = 2,    // a view written out in the line's view text
    kRwStyleTemplate = 3,  // a copy of a view the project defines
};

// Message ids of the Query Open and Open Section lines.
enum : int32_t {
    kXiRwMsgNoDatabase = 809,
    kXiRwMsgNoTableName = 814,
    kXiRwMsgNoIndexName = 815,
    kXiRwMsgNoQueryName = 816,
    kXiRwMsgBadQueryName = 817,
    kXiRwMsgQueryOpen = 818,
    kXiRwMsgNoTable = 823,
    kXiRwMsgChildOpen = 824,
    kXiRwMsgNoChild = 825,
    kXiRwMsgChildNotDirect = 826,
    kXiRwMsgNoColumn = 827,
    kXiRwMsgNoArgument = 828,
    kXiRwMsgNoGroupBy = 829,
    kXiRwMsgNoAggregates = 830,
    kXiRwMsgNoIndex = 831,
    kXiRwMsgAggregateBraces = 833,
    kXiRwMsgAggregateParentheses = 834,
    kXiRwMsgAggregateFunction = 835,
    kXiRwMsgChildHasChildren = 836,
    kXiRwMsgOtherTable = 837,
    kXiRwMsgAggregatesDiffer = 838,
    kXiRwMsgNotAView = 839,
};

// A string of the binary report form: its bytes and a zero byte; reading
// stops at the zero byte or the end of the stream. False when the stream
// failed.
bool XiRwReadString(std::istream& in, XiString& out);
void XiRwWriteString(std::ostream& out, const XiString& text);
// Blanks (space, tab, line feed, carriage return) off both ends.
XiString XiRwTrimBlanks(const XiString& text);
// The pieces of a comma-separated list, trimmed, empty pieces left out.
void XiRwSplitNames(const XiString& text, XiStringArray& out);
// The view definition schema a Script query's view text is read against: a
// new tree at each call.
void XiRwGetViewDefinitionSchema(XiHandle<XiResCompositePropertyImp>& out);

class XiRwReportQueryOpenImp;

// Scans the lines after the one at from for the Query Open line of the name
// (exact case) directly inside the block that from opens; the scan ends
// with that block. 0 with found set; else the message id: 826 when the line
// sits deeper, 825 when the block has none.
int32_t XiRwFindDirectChild(const XiRwReportLineGroupImp& group, int32_t from, const XiString& name,
                            XiRwReportQueryOpenImp*& found);
// Inserts the line before the first entry that stands later in the group.
void XiRwInsertInLineOrder(XiPtrArray& lines, const XiRwReportLineGroupImp& group, XiRwReportLineImp* line);

// A Query Open line: the lines up to its Query Close run once for each row
// of its query, and expressions in them read the row under the query name.
// The line holds its 17 properties in one record over a schema that every
// Query Open line shares; the view, the row group and the query are run
// state that no file stores.
//
// The line belongs to its group (plain pointer back); requiredChildren are
// plain pointers to lines of the same group, valid while the line list is
// unchanged. GUI thread only.
class XiRwReportQueryOpenImp : public XiRwReportLineImp {
    XI_TYPE_KIND(XiRwReportQueryOpenImp, XiRwReportLineImp)

public:
    // Default properties: FilterFlag true, every text empty.
    explicit XiRwReportQueryOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner);
    // The same, then the properties of the definition node at the reader,
    // and the table and index resolved; what cannot be found is reported
    // with code 109 to the reader's errors and the line keeps what it read.
    XiRwReportQueryOpenImp(const XiHandle<XiRwReportLineGroupImp>& owner, XiResourceImp& reader);
    // The properties copied into a record of its own; no run state.
    XiRwReportQueryOpenImp(const XiRwReportQueryOpenImp& other);
    ~XiRwReportQueryOpenImp() override;

    // ---- The line's virtual operations ----
    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer,
                               const XiHandle<XiCvContextImp>& context) override;
    [[nodiscard]] bool Step(const XiHandle<XiRwReportConsumerImp>& consumer) override;
    void GetQueryName(XiString& out) const override;
    // The record of the row group's first access row; empty without one.
    void GetQuery(XiHandleBase& out) const override;
    void Clone(XiHandle<XiRwReportLineImp>& out) const override;
    void GetView(XiHandle<XiDbViewImp>& out) const override;
    [[nodiscard]] bool ReadBinary(std::istream& in) override;
    [[nodiscard]] bool WriteBinary(std::ostream& out) const override;
    [[nodiscard]] bool WriteText(XiResNodeBuilder& builder) const override;

    // The expression context of the view's row group, in which the row's
    // columns are variables; empty before a view is made.
    void GetOwnContext(XiHandle<XiDbRowGroupContextImp>& out) const;

    // ---- Reading ----
    // One property of the definition node; false for a keyword the line
    // does not take.
    bool ReadProperty(XiResourceImp& reader);

    // ---- Views ----
    // The view of the line's style; empty with the error text set when it
    // cannot be made. Sets the row group (and for Standard the pending sort
    // order).
    XiHandle<XiDbViewImp> MakeView(const XiHandle<XiRwReportConsumerImp>& consumer,
                                   const XiHandle<XiCvContextImp>& context);
    // The view written in ViewString; empty when blank, or with the error
    // text set (and the parser's errors in errors) when it cannot be read.
    XiHandle<XiDbViewImp> MakeScriptView(const XiHandle<XiCvContextImp>& context,
                                         const XiHandle<XiErrorGroupImp>& errors);
    // A copy of the project view named TemplateName under Prefix and Suffix;
    // empty, without a message, when the context knows no such view.
    XiHandle<XiDbViewImp> MakeTemplateView(const XiHandle<XiCvContextImp>& context);
    // One "{ function ( argument ) result }" text: the function
    // code, result name and argument; false with the error text set. When
    // from and to are both set and differ, from is replaced by to in the
    // argument.
    [[nodiscard]] bool ParseAggregate(const XiString& aggregate, int32_t& function, XiString& result,
                                          XiString& argument, XiString& errorText, const XiString& from,
                                          const XiString& to) const;

    // ---- The run ----
    // A new query over the view for one pass (the flag is not used); empty
    // without a view.
    XiHandle<XiRwQueryImp> MakeQuery(const XiHandle<XiRwReportConsumerImp>& consumer, bool flag);
    // True when every required child yields a row for the current row.
    bool CheckRequiredChildren(const XiHandle<XiRwReportConsumerImp>& consumer);
    // As a required child: opens a query of its own and tells whether it
    // has a first row.
    bool OpenAsRequiredChild(const XiHandle<XiRwReportConsumerImp>& consumer);
    // FilterString as a database filter for this query; empty when it is
    // blank or does not parse.
    XiExpr MakeFilterExpression(const XiHandle<XiRwReportConsumerImp>& consumer);
    // The query has no further row: the line lets it go.
    void ReleaseQuery();
    // The query of the current pass; empty outside one.
    const XiHandle<XiRwQueryImp>& GetCurrentQuery() const noexcept { return query_; }
    const XiHandle<XiDbRowGroupImp>& GetRowGroup() const noexcept { return rowGroup_; }
    const XiDbSortOrder& GetPendingSortOrder() const noexcept { return pendingSortOrder_; }
    const XiPtrArray& GetRequiredChildren() const noexcept { return requiredChildren_; }

    // ---- Property access ----
    XiString GetText(int32_t property) const;
    void SetText(int32_t property, const XiString& text);
    bool GetFlag(int32_t property) const;
    void SetFlag(int32_t property, bool flag);
    int16_t GetStyle() const;
    void SetStyle(int16_t style);

    // Empties the shared schema; the next line made builds it again.
    static void ReleaseSchema();

private:
    void MakeRecord();
    // Finds the table of TableName through the report's parent context:
    // the database named before the first point, the first database for a
    // leading point, the default database without one. Sets noDatabase when
    // the database part names none.
    XiDbTableImp* ResolveTable(bool& noDatabase) const;
    // Tells the user of a SortBy that the line's style does not use (only an
    // Aggregate query sorts by it), so that a file read does not silently
    // print in another order than it asks for.
    void WarnOfUnusedSortBy() const;
    // The error text from a string-table message.
    template <class... A>
    void Fail(int32_t id, const A&... args) {
        XiString text;
        LookupString(text, id, args...);
        SetErrorText(text);
    }
    // The text parsed as an expression of this line and turned into a filter
    // for the query; empty with error set to the parser's message when it
    // does not parse.
    XiExpr ParseFilter(const XiHandle<XiRwReportConsumerImp>& consumer, const XiString& text,
                       XiString* error);
    XiHandle<XiDbViewImp> MakeAggregateView(XiDbTableImp& table, const XiString& queryName,
                                            const XiHandle<XiCvContextImp>& context);
    // Resolves each name of the list as a column of the group into an
    // ascending order; false with the error text set. retryByRow: a name
    // with a point that does not resolve is tried again under the group's
    // first access row.
    bool MakeOrder(const XiString& list, const XiDbRowGroupImp& group, bool retryByRow, XiDbSortOrder& out);
    // Steps 9 and 10 of the preparation: the required children, in line order.
    bool ResolveRequiredChildren();

    XiHandle<XiDbRowGroupImp> rowGroup_;
    XiHandle<XiDbViewImp> view_;
    XiString filterText_; // parsed by MakeQuery when set; Prepare empties it
    XiDbSortOrder pendingSortOrder_;
    XiHandle<XiRwQueryImp> query_;
    XiStringArray requiredChildNames_{10};
    XiPtrArray requiredChildren_{10}; // XiRwReportQueryOpenImp of the same group; not counted
};
