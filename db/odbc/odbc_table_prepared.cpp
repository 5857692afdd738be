// Inserts of an ODBC table through prepared statements. The statement is
// the INSERT the literal form writes, with a marker in place of each value
// that a parameter carries exactly as its literal would: the bytes of a
// quoted text (texts, LongInts over a format) and the digits of a bare
// number; every other literal (NULL, flags, dates, numerics) stays in the
// text. Rows whose texts agree share one prepared statement, so a table
// that is filled row after row parses its INSERT once.

#include <cassert>
#include <cstring>

#include "core/values/value_text.h"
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
// it; false leaves its literal in the text. scratch holds texts that are
// made on the way (a LongInt over a format, wide number forms). The bytes
// are those ToString gives, which the literal form quotes.
bool ToParameter(const XiValueImp& value, Parameter& out, XiString& scratch) {
    if (value.IsNull())
        return false;
    switch (value.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString: {
        // A text's form is its buffer up to the first zero.
        const char* text = value.GetText();
        out.SetText(text ? text : "", text ? std::strlen(text) : 0, false, SQL_VARCHAR);
        return true;
    }
    case kXiTypeLongInt:
        // Over a format the literal is a quoted text.
        if (XiDbLongIntOverFormat(value, scratch)) {
            const size_t count = static_cast<size_t>(scratch.GetLength());
            out.SetText(scratch.c_str(), count, std::memchr(scratch.c_str(), 0, count) != nullptr,
                        SQL_VARCHAR);
            return true;
        }
        out.cType = SQL_C_SLONG;
        out.sqlType = SQL_INTEGER;
        (void)value.PeekLongInt(out.number);
        out.length = sizeof out.number;
        return true;
    case kXiTypeFloat:
    case kXiTypeDouble: {
        // The literal's own digits (the type's precision), not the full
        // double, written straight into the parameter where they fit.
        const int32_t length = XiNumberText(const_cast<XiValueImp&>(value), out.shortText,
                                            static_cast<int32_t>(Parameter::kShortText - 1));
        if (length >= 0) {
            out.shortText[length] = '\0';
            out.size = static_cast<size_t>(length);
            out.cType = SQL_C_CHAR;
            out.sqlType = SQL_DOUBLE;
            out.counted = false;
            return true;
        }
        const_cast<XiValueImp&>(value).ToString(scratch);
        out.SetText(scratch.c_str(), static_cast<size_t>(scratch.GetLength()), false, SQL_DOUBLE);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void XiDbODBCTableImp::InsertParameter::SetText(const char* bytes, size_t count, bool zeroInside,
                                                SQLSMALLINT type) {
    cType = SQL_C_CHAR;
    sqlType = type;
    counted = zeroInside;
    size = count;
    char* room = shortText;
    if (count >= kShortText) {
        if (longText.size() <= count)
            longText.resize(count + 1);
        room = longText.data();
    }
    std::memcpy(room, bytes, count);
    room[count] = '\0';
}

bool XiDbODBCTableImp::UsesPreparedInsert(bool keepGivenKey) {
    XiDbODBCDatabaseImp* database = Database();
    if (!database || binaryField_ || database->Options().IsDebug() || connection_ == SQL_NULL_HDBC)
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

bool XiDbODBCTableImp::InsertHeadUnchanged() const {
    const size_t fields = static_cast<size_t>(GetFieldCount());
    if (insertHeadNames_.size() != fields + 3)
        return false;
    // The kept copies share their bodies with the names, so a name that was
    // set or changed since has another body.
    if (insertHeadNames_[0].c_str() != GetQuoteText().c_str() ||
        insertHeadNames_[1].c_str() != SqlText().GetQualifier().c_str() ||
        insertHeadNames_[2].c_str() != GetName().c_str())
        return false;
    for (size_t i = 0; i < fields; ++i)
        if (insertHeadNames_[i + 3].c_str() != FieldAt(static_cast<int32_t>(i))->GetName().c_str())
            return false;
    return true;
}

void XiDbODBCTableImp::RememberInsertHead() {
    insertHeadNames_.clear();
    insertHeadNames_.push_back(GetQuoteText());
    insertHeadNames_.push_back(SqlText().GetQualifier());
    insertHeadNames_.push_back(GetName());
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        insertHeadNames_.push_back(FieldAt(i)->GetName());
    for (PreparedInsert& kept : preparedInserts_)
        kept.markersOnly = false;
}

size_t XiDbODBCTableImp::FindMarkersOnlyInsert(int32_t columns, int32_t leftOut) const {
    for (size_t at = preparedInserts_.size(); at-- > 0;) {
        const PreparedInsert& kept = preparedInserts_[at];
        if (kept.markersOnly && kept.columns == columns && kept.leftOut == leftOut)
            return at;
    }
    return preparedInserts_.size();
}

bool XiDbODBCTableImp::RunPreparedInsert(XiDbRowImp& row, bool keepGivenKey) {
    const int32_t leftOut = LeftOutPosition(keepGivenKey);
    const int32_t columns = row.GetColumnCount();
    bool literals = false;
    const size_t used = MarkInsertParameters(row, leftOut, literals);

    // A row of markers alone has the text of the head and the column count:
    // while the table's names are those the kept text was made with, its
    // statement is found without writing the text again.
    const bool headUnchanged = InsertHeadUnchanged();
    size_t at =
        !literals && headUnchanged ? FindMarkersOnlyInsert(columns, leftOut) : preparedInserts_.size();
    if (at == preparedInserts_.size()) {
        if (!headUnchanged)
            RememberInsertHead();
        WriteInsertText(row, leftOut);
        if (!KeepPreparedInsert(insertText_, at))
            return false;
        PreparedInsert& found = preparedInserts_[at];
        found.markersOnly = !literals;
        found.columns = columns;
        found.leftOut = leftOut;
    }
    at = MakeNewestInsert(at);
    PreparedInsert& prepared = preparedInserts_[at];
    const SQLHSTMT statement = prepared.statement;

    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    const bool bound = BindInsertParameters(prepared, used);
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

size_t XiDbODBCTableImp::MarkInsertParameters(const XiDbRowImp& row, int32_t leftOut, bool& literals) {
    const int32_t columns = row.GetColumnCount();
    // The parameters and buffers are the table's own, reused row after row.
    insertMarked_.resize(static_cast<size_t>(columns > 0 ? columns : 0));
    size_t used = 0;
    for (int32_t i = 0; i < columns; ++i) {
        if (i == leftOut)
            continue;
        const XiValueImp& value = *row.ColumnAt(i)->GetValue();
        if (used == insertParameters_.size())
            insertParameters_.emplace_back();
        const bool marked = ToParameter(value, insertParameters_[used], insertScratch_);
        insertMarked_[static_cast<size_t>(i)] = marked;
        if (marked)
            ++used;
        else
            literals = true;
    }
    return used;
}

void XiDbODBCTableImp::WriteInsertText(const XiDbRowImp& row, int32_t leftOut) {
    const int32_t columns = row.GetColumnCount();
    assert(insertMarked_.size() == static_cast<size_t>(columns > 0 ? columns : 0));
    XiString& text = insertText_;
    text.Truncate(0);
    AppendInsertHead(text, leftOut);
    bool first = true;
    for (int32_t i = 0; i < columns; ++i) {
        if (i == leftOut)
            continue;
        if (!first)
            text.AppendChar(',');
        first = false;
        if (insertMarked_[static_cast<size_t>(i)])
            text.AppendChar('?');
        else
            AppendLiteral(text, *row.ColumnAt(i)->GetValue());
    }
    text.AppendChar(')');
}

bool XiDbODBCTableImp::KeepPreparedInsert(const XiString& text, size_t& at) {
    // The kept statement of this text, or a new one (the oldest let go).
    at = 0;
    while (at < preparedInserts_.size() && !preparedInserts_[at].text.Equals(text))
        ++at;
    if (at < preparedInserts_.size())
        return true;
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
    return true;
}

size_t XiDbODBCTableImp::MakeNewestInsert(size_t at) {
    assert(at < preparedInserts_.size());
    if (at + 1 == preparedInserts_.size())
        return at;
    PreparedInsert used = std::move(preparedInserts_[at]);
    preparedInserts_.erase(preparedInserts_.begin() + static_cast<std::ptrdiff_t>(at));
    preparedInserts_.push_back(std::move(used));
    return preparedInserts_.size() - 1;
}

bool XiDbODBCTableImp::BindInsertParameters(PreparedInsert& prepared, size_t used) {
    assert(used <= insertParameters_.size());
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    bool bound = true;
    prepared.bound.resize(used);
    for (size_t k = 0; k < used && bound; ++k) {
        Parameter& p = insertParameters_[k];
        BoundMarker marker{p.cType, p.sqlType, 10, &p.number, sizeof p.number, &p.length};
        if (p.cType == SQL_C_CHAR) {
            // A text without a zero inside is passed zero-terminated: a
            // driver then reads it in place, where a counted text is first
            // copied to add the terminator.
            p.length = p.counted ? static_cast<SQLLEN>(p.size) : SQL_NTS;
            marker.data = const_cast<char*>(p.Text());
            marker.size = p.size == 0 ? 1 : p.size;
            marker.room = static_cast<SQLLEN>(p.size);
        }
        if (prepared.bound[k] == marker)
            continue;
        bound = SQL_SUCCEEDED(api.BindParameter(prepared.statement, static_cast<SQLUSMALLINT>(k + 1),
                                                SQL_PARAM_INPUT, marker.cType, marker.sqlType, marker.size, 0,
                                                marker.data, marker.room, marker.indicator));
        // A refused binding leaves the driver's state unknown: bind afresh.
        prepared.bound[k] = bound ? marker : BoundMarker();
    }
    return bound;
}
