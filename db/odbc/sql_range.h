#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/odbc/sql_table.h"

// The base of ranges over SQL tables: it writes the range's one SELECT
// statement from the arguments, keeps its text, fixes the order the rows
// come in (the arguments' order, else the grouping, else the table's first
// index), and prepares the result row of a grouped or aggregate query. The
// engine's range runs the statement and moves over its rows through the
// four operations at the end.
//
// A filter that cannot be written as SQL makes the range fail: it runs no
// statement and delivers no rows, rather than every row of the table.
class XiDbAbstractSqlTableRangeImp : public XiDbRangeImp {
    XI_TYPE_KIND(XiDbAbstractSqlTableRangeImp, XiDbRangeImp)

public:
    ~XiDbAbstractSqlTableRangeImp() override;

    void GetSortOrder(XiDbSortOrder& out) const override { out = sortOrder_; }
    void GetResultRow(XiHandle<XiDbRowImp>& out) const override { out = resultRow_; }
    bool HasFailed() const override { return queryFailed_ != 0; }
    // Table storage, the SELECT text, the statement prepared (run at the
    // first move).
    void Open(const XiDbRangeArguments& arguments) override;
    // Counts by moving over every row; -1 with quick, or when the
    // statement cannot run.
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return true; }

    // The SELECT text for the arguments; sets the range's order and remakes
    // the result fields and the result row. The arguments' own order is
    // left as it was.
    XiString BuildQueryText(const XiDbRangeArguments& arguments);
    const XiString& GetQueryText() const noexcept { return queryText_; }

    // --- The engine's part ---------------------------------------------------

    // Runs the prepared statement once and binds the result columns.
    virtual bool ExecuteAndBind() = 0;
    virtual void CloseStatement() = 0;
    // Prepares the statement of the text.
    virtual void ExecuteQuery(const XiString& text) = 0;
    // A binding for one result column of a grouped or aggregate query.
    virtual std::unique_ptr<XiDbAbstractSqlField> MakeResultField(const XiHandle<XiValueTypeImp>& type) = 0;

protected:
    explicit XiDbAbstractSqlTableRangeImp(XiDbAbstractSqlTableImp& table);

    bool IsAggregateQuery() const noexcept { return !resultFields_.empty(); }
    XiDbAbstractSqlTableImp* Table() const noexcept { return table_; }
    const XiDbRowGroup& RowGroup() const noexcept { return rowGroup_; }
    const XiDbRow& ResultRow() const noexcept { return resultRow_; }
    std::vector<std::unique_ptr<XiDbAbstractSqlField>>& ResultFields() noexcept { return resultFields_; }
    void SetQueryFailed() noexcept { queryFailed_ = 1; }

private:
    XiDbSortOrder sortOrder_;
    XiDbAbstractSqlTableImp* table_; // not counted: the table makes its ranges
    std::vector<std::unique_ptr<XiDbAbstractSqlField>> resultFields_;
    XiString queryText_;
    XiDbRow resultRow_;
    XiDbRowGroup rowGroup_;
    uint8_t queryFailed_ = 0;
    uint8_t hasAggregates_ = 0;
};
