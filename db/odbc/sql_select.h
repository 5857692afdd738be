#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "core/string.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/odbc/sql_text.h"

class XiDbAccessRowImp;
class XiDbAggregateImp;
class XiDbAggregateListImp;
class XiDbDatabaseImp;

// Writes the one SELECT statement of a range over an SQL table: the select
// list of the access rows (or the grouping columns and aggregates), the FROM
// list with the joined rows in the form the dialect's flags choose, the
// filter as WHERE clause, the no-records conditions, the IN sub-selects of
// search rows, GROUP BY and ORDER BY.
//
// Parts of the filter that name no column of the access rows (script
// variables, members, array elements) are evaluated when the builder is
// made and written as literals; a Boolean column or variable standing alone
// as a condition becomes a comparison with TRUE or FALSE. Access rows over
// tables of other databases, or over tables that are no SQL tables, are left
// out. A builder serves one statement: make it, call BuildSelect once.
//
// Every identifier is written between the database's quote characters with
// an inner quote character doubled; every value goes through the dialect's
// literal writer (the SQL text options).
class XiDbSqlSelectBuilder : public XiDbSqlEqualityRenderer {
public:
    // Copies what it needs of the arguments and prepares the filter and the
    // aggregates' expressions. Reports nothing.
    explicit XiDbSqlSelectBuilder(const XiDbRangeArgumentsImp& arguments);
    ~XiDbSqlSelectBuilder() override;

    XiDbSqlSelectBuilder(const XiDbSqlSelectBuilder&) = delete;
    XiDbSqlSelectBuilder& operator=(const XiDbSqlSelectBuilder&) = delete;

    // The whole statement, without a terminating semicolon. A filter that
    // cannot be written as SQL is reported (106/686 to the action notes)
    // and leaves FilterFailed true.
    XiString BuildSelect();
    // True after BuildSelect when the filter could not be written: running
    // the statement would deliver rows the filter excludes.
    bool FilterFailed() const noexcept { return filterFailed_ != 0; }

    // One equality of the statement's texts: plain with a join flag, else
    // in the dialect's outer-join operator when it links a row the filter
    // leaves unconstrained.
    void RenderEquality(XiString& out, const XiExpr& node, const XiExprTextInfo& info) override;

    // The FROM text of row k and the rows joined beneath it, nested with
    // LEFT [OUTER] JOIN ... ON.
    XiString JoinFromText(int32_t k);
    // The same in the OUTER keyword form.
    XiString OuterKeywordFromText(int32_t k);

private:
    XiDbDatabaseImp* QueryDatabase() const;
    // Row r's table lies in the query's database and is an SQL table.
    bool TakesPart(int32_t r) const;
    // A non-search row that takes part and follows row k.
    bool IsChildOf(int32_t j, int32_t k) const;
    bool NamesRow(const XiExpr& e, int32_t r) const;
    // The highest-index row the expression names; -1 when none.
    int32_t HighestRowNamed(const XiExpr& e) const;
    bool RefersToAccessRow(const XiExpr& e) const;
    void MarkReferencedRows(const XiExpr& e);
    XiExpr PrepareExpression(const XiExpr& e);
    XiExpr SplitSearchConditions(const XiExpr& e);
    void AddSearchCondition(int32_t row, const XiExpr& e);
    static XiExpr CompareWithBoolean(const XiExpr& e, bool value);
    XiExpr Evaluated(const XiExpr& e) const;
    // Pads a value compared with a formatted column to the format's length.
    void PadToFormat(const XiExpr& node, int32_t column, int32_t constant) const;

    XiString Quoted(const XiString& name) const;
    XiString ColumnReference(int32_t row, int32_t column) const;
    XiString ColumnReference(const XiDbArrayPositionImp& position) const;
    // Owner and table, then the row's name when it differs or an owner is
    // given (alwaysAliasWithOwner false: only when the name differs).
    XiString TableText(int32_t r, bool aliasWithOwner) const;
    XiExprTextInfo SqlOptions(XiDbDatabaseImp* database);
    XiString AggregateText(int32_t index, const XiExprTextInfo& options) const;
    XiString SelectList();
    XiString OrderItem(const XiDbOrderColumnImp& column);
    // The steps of BuildSelect after the select list, in its order. where
    // is the filter's text when known; AppendFilter tells whether it wrote
    // a WHERE, and the later steps add to it.
    void AppendFrom(XiString& out);
    bool AppendFilter(XiString& out, XiString& where);
    void AppendNoRecords(XiString& out, bool& whereWritten);
    void AppendSearchConditions(XiString& out, bool& whereWritten);
    void AppendGroupBy(XiString& out);
    void AppendOrderBy(XiString& out);

    XiDbRowGroup rowGroup_;
    XiExpr filter_;
    XiDbSortOrder sortOrder_;
    XiDbSortOrder grouping_;
    XiHandle<XiDbAggregateListImp> aggregates_;
    std::vector<XiExpr> aggregateExpressions_; // prepared, one per aggregate
    uint8_t upperPatterns_ = 0;
    uint8_t outerKeyword_ = 0;
    uint8_t leftJoin_ = 0;
    uint8_t leftOuterJoin_ = 0;
    uint8_t aggregateOrder_ = 0;
    uint8_t filterFailed_ = 0;
    std::vector<uint8_t> unreferenced_; // one per access row
    std::vector<XiExpr> searchConditions_;
    XiString quote_;
    XiHandleArray noRecords_{10};
};
