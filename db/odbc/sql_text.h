#pragma once

#include <cstdint>

#include "core/expr/expr_context.h"
#include "core/string.h"
#include "core/values/value.h"

class XiDbDatabaseImp;

// Writes an equality node of a SELECT statement: a comparison between
// columns of two joined rows in the dialect's outer-join form, any other
// equality as the plain comparison. The SELECT builder implements it.
class XiDbSqlEqualityRenderer {
public:
    virtual ~XiDbSqlEqualityRenderer() = default;
    virtual void RenderEquality(XiString& out, const XiExpr& node, const XiExprTextInfo& info) = 0;
};

// The dialect code of an ODBC database; 0 for any other database (or none).
int32_t XiDbSqlDialectOf(const XiDbDatabaseImp* database);

// How the dialect's server reads a backslash in a text literal: as the
// start of an escape on MySQL, as itself elsewhere.
XiSqlBackslash XiDbSqlBackslashOf(int32_t dialect);

// The plain SQL form for expressions on the database: names in double
// quotes and the generic literals, whose texts the database's server reads
// back unchanged (its backslash rule).
XiExprTextInfo XiDbPlainSqlTextInfo(const XiDbDatabaseImp* database);

// A string literal: the text between single quotes with every single quote
// doubled, and every backslash doubled where the dialect reads backslash
// escapes (MySQL).
void XiDbAppendSqlString(XiString& out, const char* text, int32_t length, int32_t dialect);

// A DateTime, Date or Time value as the database's literal: the database's
// delimited pattern; a Time on SQL Server from 1980-01-01 plus the time; in
// single quotes except on Access.
void XiDbAppendSqlDateTime(XiString& out, const XiValueImp& value, const XiDbDatabaseImp& database);

// The text form of expressions for one database: SQL literals in the
// database's dialect, names in its quote character, equalities through the
// join context when there is one.
class XiDbSQLExprTextInfoImp : public XiExprTextInfoImp {
    XI_TYPE_KIND(XiDbSQLExprTextInfoImp, XiExprTextInfoImp)

public:
    // The database is held while the text info lives; the join context
    // (may be null) is not owned.
    XiDbSQLExprTextInfoImp(uint32_t form, const XiHandle<XiDbDatabaseImp>& database,
                           XiDbSqlEqualityRenderer* joinContext);
    ~XiDbSQLExprTextInfoImp() override;

    void FormatLiteral(XiString& out, const XiHandle<XiValueImp>& value) override;
    void RenderExpression(XiString& out, const XiExpr& expr) override;
    char GetQuoteChar() override;

private:
    XiHandle<XiDbDatabaseImp> database_;
    XiDbSqlEqualityRenderer* joinContext_;
};
