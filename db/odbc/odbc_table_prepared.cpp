// Inserts of an ODBC table through prepared statements. The statement is
// the INSERT the literal form writes, with a marker in place of each value
// that a parameter carries exactly as its literal would: the bytes of a
// quoted text (texts, LongInts over a format) and the digits of a bare
// number; every other literal (NULL, flags, dates, numerics) stays in the
// text. Rows whose texts agree share one prepared statement, so a table
// that is filled row after row parses its INSERT once.

#include <string>

#include "db/core/database.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_statement.h"
#include "db/odbc/odbc_table.h"

namespace {

// Prepared texts kept per table: rows whose NULLs, flags or dates differ
// have texts of their own.
constexpr size_t kKeptInserts = 8;

using Parameter = XiDbODBCTableImp::InsertParameter;

// Whether the value goes through a marker, and the parameter that carries
// it; false leaves its literal in the text. scratch holds number texts.
bool ToParameter(const XiValueImp& value, Parameter& out, XiString& scratch) {
    out.cType = SQL_C_CHAR;
    out.sqlType = SQL_VARCHAR;
    if (value.IsNull())
        return false;
    switch (value.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString: {
        const_cast<XiValueImp&>(value).ToString(scratch);
        out.bytes.assign(scratch.c_str(), static_cast<size_t>(scratch.GetLength()));
        return true;
    }
    case kXiTypeLongInt: {
        // Over a format the literal is a quoted text.
        XiString shown;
        if (XiDbLongIntOverFormat(value, shown)) {
            out.bytes.assign(shown.c_str(), static_cast<size_t>(shown.GetLength()));
            return true;
        }
        out.cType = SQL_C_SLONG;
        out.sqlType = SQL_INTEGER;
        out.number = XiValue(XiHandle<XiValueImp>(const_cast<XiValueImp*>(&value))).AsLongInt();
        out.length = sizeof out.number;
        return true;
    }
    case kXiTypeFloat:
    case kXiTypeDouble: {
        // The literal's own digits (the type's precision), not the full double.
        const_cast<XiValueImp&>(value).ToString(scratch);
        out.sqlType = SQL_DOUBLE;
        out.bytes.assign(scratch.c_str(), static_cast<size_t>(scratch.GetLength()));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool XiDbODBCTableImp::UsesPreparedInsert(bool keepGivenKey) {
    XiDbODBCDatabaseImp* database = Database();
    if (!database || binaryField_ || database->IsDebug() || connection_ == SQL_NULL_HDBC)
        return false;
    // A given key for SQL Server's identity column goes with its wrap.
    const XiDbKeyImp* key = PrimaryKey();
    if (keepGivenKey && key && key->IsIdentity() && database->GetDialect() == kXiDialectSqlServer)
        return false;
    if (preparedOn_ != connection_) {
        DropPreparedInserts();
        preparedOn_ = connection_;
        keepsPrepared_ = -1;
    }
    if (keepsPrepared_ < 0) {
        // A driver that deletes prepared statements at a commit or a
        // rollback would need them made again after every transaction.
        const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
        SQLUSMALLINT commit = 0, rollback = 0;
        keepsPrepared_ =
            api.GetInfo(connection_, SQL_CURSOR_COMMIT_BEHAVIOR, &commit, sizeof commit, nullptr) == SQL_SUCCESS &&
                    api.GetInfo(connection_, SQL_CURSOR_ROLLBACK_BEHAVIOR, &rollback, sizeof rollback, nullptr) ==
                        SQL_SUCCESS &&
                    commit == SQL_CB_PRESERVE && rollback == SQL_CB_PRESERVE
                ? 1
                : 0;
    }
    return keepsPrepared_ == 1;
}

void XiDbODBCTableImp::DropPreparedInserts() {
    for (PreparedInsert& kept : preparedInserts_)
        FreeStatement(kept.statement);
    preparedInserts_.clear();
}

bool XiDbODBCTableImp::RunPreparedInsert(XiDbRowImp& row, bool keepGivenKey) {
    const int32_t leftOut = LeftOutPosition(keepGivenKey);
    // The text and the parameters are built in buffers the table keeps, so a
    // table filled row after row allocates nothing per row for them.
    XiString& text = insertText_;
    text.Truncate(0);
    AppendInsertHead(text, leftOut);
    size_t used = 0;
    bool first = true;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        if (i == leftOut)
            continue;
        if (!first)
            text.AppendChar(',');
        first = false;
        const XiValueImp& value = *row.ColumnAt(i)->GetValue();
        if (used == insertParameters_.size())
            insertParameters_.emplace_back();
        if (ToParameter(value, insertParameters_[used], insertScratch_)) {
            ++used;
            text.AppendChar('?');
        } else {
            AppendLiteral(text, value);
        }
    }
    text.AppendChar(')');

    // The kept statement of this text, or a new one (the oldest let go).
    size_t at = 0;
    while (at < preparedInserts_.size() && !preparedInserts_[at].text.Equals(text))
        ++at;
    if (at == preparedInserts_.size()) {
        PreparedInsert made;
        made.text = text;
        if (!PrepareStatement(text, made.statement, SQL_NULL_HDBC))
            return false;
        if (preparedInserts_.size() == kKeptInserts) {
            FreeStatement(preparedInserts_.front().statement);
            preparedInserts_.erase(preparedInserts_.begin());
        }
        preparedInserts_.push_back(std::move(made));
        at = preparedInserts_.size() - 1;
    } else if (at + 1 != preparedInserts_.size()) {
        PreparedInsert used = std::move(preparedInserts_[at]);
        preparedInserts_.erase(preparedInserts_.begin() + static_cast<std::ptrdiff_t>(at));
        preparedInserts_.push_back(std::move(used));
        at = preparedInserts_.size() - 1;
    }
    PreparedInsert& prepared = preparedInserts_[at];
    const SQLHSTMT statement = prepared.statement;

    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    bool bound = true;
    prepared.bound.resize(used);
    for (size_t k = 0; k < used && bound; ++k) {
        Parameter& p = insertParameters_[k];
        BoundMarker marker{p.cType, p.sqlType, 10, &p.number, sizeof p.number, &p.length};
        if (p.cType == SQL_C_CHAR) {
            p.length = static_cast<SQLLEN>(p.bytes.size());
            marker.data = p.bytes.data();
            marker.size = p.bytes.empty() ? 1 : p.bytes.size();
            marker.room = p.length;
        }
        if (prepared.bound[k] == marker)
            continue;
        bound = SQL_SUCCEEDED(api.BindParameter(statement, static_cast<SQLUSMALLINT>(k + 1), SQL_PARAM_INPUT,
                                                marker.cType, marker.sqlType, marker.size, 0, marker.data,
                                                marker.room, marker.indicator));
        // A refused binding leaves the driver's state unknown: bind afresh.
        prepared.bound[k] = bound ? marker : BoundMarker();
    }
    const SQLRETURN rc = bound ? api.Execute(statement) : SQL_ERROR;
    if (rc == SQL_SUCCESS_WITH_INFO) {
        // The row was written; the driver's note goes to the log only.
        XiString state, message;
        if (XiDbODBCReadDiagnostic(SQL_HANDLE_STMT, statement, state, message))
            LogLongText(message);
    }
    const bool written = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
    if (!written) {
        ReportStatementError(statement);
        // A statement that failed is made afresh next time.
        FreeStatement(statement);
        preparedInserts_.erase(preparedInserts_.begin() + static_cast<std::ptrdiff_t>(at));
        return false;
    }
    // The bindings stay: they point into the table's own parameter buffers,
    // which outlive its statements, and every execution first binds each
    // marker whose buffer, type or size is not the one bound.
    return true;
}
