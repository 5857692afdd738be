// SQL text of expressions and the literals of values, by dialect.

#include "db/odbc/sql_text.h"

#include "core/date_time.h"
#include "core/expr/expr_node.h"
#include "db/core/database.h"
#include "db/odbc/odbc_database.h"

// Turns values and expression nodes into SQL text that depends on the target database. The text
// info's literal formatting sends strings and date kinds to the two append helpers, which work by
// the dialect code found here and add to the text they are given. Expression rendering passes the
// text info itself on, so nodes are written with the same database and join context. The cast
// relies on the kind test before it, which also turns a null database into the unknown dialect.
int32_t XiDbSqlDialectOf(const XiDbDatabaseImp* database) {
    if (!database || !database->IsKindOf(XiDbODBCDatabaseImp::TypeId()))
        return kXiDialectUnknown;
    return static_cast<const XiDbODBCDatabaseImp*>(database)->GetDialect();
}

XiSqlBackslash XiDbSqlBackslashOf(int32_t dialect) {
    return dialect == kXiDialectMySql ? XiSqlBackslash::kEscape : XiSqlBackslash::kLiteral;
}

// The database may be null: the dialect is then unknown and backslashes stay literal.
XiExprTextInfo XiDbPlainSqlTextInfo(const XiDbDatabaseImp* database) {
    const XiSqlBackslash backslashes = XiDbSqlBackslashOf(XiDbSqlDialectOf(database));
    return XiExprTextInfo(new XiExprTextInfoImp(kXiTextSql, true, backslashes));
}

// For example, O'Brien becomes 'O''Brien' in every dialect, while a\b becomes 'a\\b' on MySQL and
// 'a\b' elsewhere.
void XiDbAppendSqlString(XiString& out, const char* text, int32_t length, int32_t dialect) {
    XiAppendSqlStringLiteral(out, text, length, XiDbSqlBackslashOf(dialect));
}

void XiDbAppendSqlDateTime(XiString& out, const XiValueImp& value, const XiDbDatabaseImp& database) {
    const int32_t dialect = XiDbSqlDialectOf(&database);
    XiHandle<XiDateTimeImp> dateTime = value.GetDateTime();
    // A value that yields no date object is written from a default-constructed one, so the calls
    // below have an object to work on.
    if (dateTime.IsEmpty())
        dateTime = XiMake<XiDateTimeImp>();
    if (value.GetTypeCode() == kXiTypeTime && dialect == kXiDialectSqlServer) {
        // The date goes into a new object, leaving the one the value returned unchanged: 13:45:10
        // becomes 1980-01-01 13:45:10.
        auto fixed = XiMake<XiDateTimeImp>();
        fixed->SetYear(1980);
        fixed->SetMonth(1);
        fixed->SetDay(1);
        fixed->SetHour(dateTime->GetHour());
        fixed->SetMinute(dateTime->GetMinute());
        fixed->SetSecond(dateTime->GetSecond());
        fixed->SetMillisecond(dateTime->GetMillisecond());
        dateTime = fixed;
    }
    // The pattern follows the value's own type, so a Time still gets the Time pattern after a date
    // was added.
    const XiString pattern = database.GetDateLiteralFormat(value.GetTypeCode(), 1);
    XiString text;
    dateTime->Format(text, pattern.c_str());
    if (dialect == kXiDialectAccess) {
        out += text;
        return;
    }
    out.AppendChar('\'');
    out += text;
    out.AppendChar('\'');
}

XiDbSQLExprTextInfoImp::XiDbSQLExprTextInfoImp(uint32_t form, const XiHandle<XiDbDatabaseImp>& database,
                                               XiDbSqlEqualityRenderer* joinContext)
    : XiExprTextInfoImp(form, true), database_(database), joinContext_(joinContext) {}

XiDbSQLExprTextInfoImp::~XiDbSQLExprTextInfoImp() = default;

void XiDbSQLExprTextInfoImp::FormatLiteral(XiString& out, const XiHandle<XiValueImp>& value) {
    const bool sql = GetForm() == kXiTextSql;
    if (value.IsEmpty() || value->IsNull() || !sql) {
        XiExprTextInfoImp::FormatLiteral(out, value);
        return;
    }
    // The helpers below append, so old content must go first.
    out.Empty();
    switch (value->GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString: {
        XiString text;
        value->ToString(text);
        XiDbAppendSqlString(out, text.c_str(), text.GetLength(), XiDbSqlDialectOf(database_.Get()));
        return;
    }
    case kXiTypeBoolean:
        out = XiValue(value).AsBoolean() ? "'T'" : "'F'";
        return;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        // Without a database there is no pattern to ask for, so the base class writes the literal.
        if (database_.IsSet()) {
            XiDbAppendSqlDateTime(out, *value, *database_);
            return;
        }
        XiExprTextInfoImp::FormatLiteral(out, value);
        return;
    default:
        value->ToString(out);
        return;
    }
}

void XiDbSQLExprTextInfoImp::RenderExpression(XiString& out, const XiExpr& expr) {
    out.Empty();
    if (expr.IsEmpty())
        return;
    const int32_t code = expr->GetOperatorCode();
    if (code == 45) { // ConvertToVariable leaves no trace in SQL
        XiExpr operand;
        expr->GetChild(operand, 0);
        if (operand.IsSet())
            operand->RenderText(out, XiExprTextInfo(this));
        return;
    }
    // Without a join context, an equality is rendered like any other node below.
    if (code == 22 && joinContext_) {
        joinContext_->RenderEquality(out, expr, XiExprTextInfo(this));
        return;
    }
    expr->RenderText(out, XiExprTextInfo(this));
}

char XiDbSQLExprTextInfoImp::GetQuoteChar() {
    return database_.IsSet() ? database_->GetQuoteChar() : '"';
}
