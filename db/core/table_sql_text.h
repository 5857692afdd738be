#pragma once

#include "core/expr/expr_node.h"
#include "core/string.h"

// What a table's definition says of its place in a SQL database and of the
// rows its views may show: the schema qualifier, the text of a SQL view made
// instead of a table, and a condition every view of the table keeps to.
// Owned by the table, reached through XiDbTableImp::SqlText(); a copy of
// the table starts without them.
class XiDbTableSqlText {
public:
    XiDbTableSqlText() = default;
    XiDbTableSqlText(const XiDbTableSqlText&) = delete;
    XiDbTableSqlText& operator=(const XiDbTableSqlText&) = delete;

    // The SQL schema qualifier; empty when none.
    const XiString& GetQualifier() const noexcept { return qualifier_; }
    void SetQualifier(const XiString& text) { qualifier_ = text; }
    // The SQL view created instead of a table; empty when none.
    const XiString& GetViewText() const noexcept { return viewText_; }
    void SetViewText(const XiString& text) { viewText_ = text; }
    // A condition every view of the table keeps to, naming columns by the
    // table's name; empty when the table has none.
    const XiExpr& GetRestriction() const noexcept { return restriction_; }
    void SetRestriction(const XiExpr& condition) { restriction_ = condition; }

private:
    XiString qualifier_; // SQL schema qualifier
    XiString viewText_;  // SQL view created instead of a table
    XiExpr restriction_; // ANDed into the fixed filter of every view; may be empty
};
