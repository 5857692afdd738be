// Row statements of SQL tables: INSERT, UPDATE and DELETE texts with the
// values written as literals of the database's dialect.

#include "db/odbc/sql_table.h"

#include "core/message_text.h"
#include "core/values/value_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/sql_text.h"

namespace {

constexpr uint32_t kAllRowsDeleted = 8; // change kind of DeleteAll

} // namespace

XiDbAbstractSqlTableImp::XiDbAbstractSqlTableImp(const XiString& name, XiDbDatabaseImp* database)
    : XiDbTableImp(name, database) {
    InitTexts();
}

XiDbAbstractSqlTableImp::XiDbAbstractSqlTableImp(XiDbDatabaseImp* database) : XiDbTableImp(database) {
    InitTexts();
}

XiDbAbstractSqlTableImp::XiDbAbstractSqlTableImp(const XiDbTableImp& source) : XiDbTableImp(source) {
    InitTexts();
}

XiDbAbstractSqlTableImp::~XiDbAbstractSqlTableImp() = default;

// Run by all three constructors, so the quote character is cached before a name can be quoted. A
// table without a database falls back to the double quote.
void XiDbAbstractSqlTableImp::InitTexts() {
    quote_.Empty();
    quote_.AppendChar(GetDatabase() ? GetDatabase()->GetQuoteChar() : '"');
}

XiString XiDbAbstractSqlTableImp::Quoted(const XiString& name) const {
    XiString out;
    AppendQuoted(out, name);
    return out;
}

// Copies the name in runs rather than character by character: each run ends with the quote
// character found, which is then written once more. With " as quote character, a"b gives the run
// a" plus an extra ", then the tail b, so the result is "a""b".
void XiDbAbstractSqlTableImp::AppendQuoted(XiString& out, const XiString& name) const {
    const char q = quote_.IsEmpty() ? '"' : quote_[0];
    out.AppendChar(q);
    const char* text = name.c_str();
    const int32_t length = name.GetLength();
    int32_t from = 0;
    for (int32_t i = 0; i < length; ++i) {
        if (text[i] != q)
            continue;
        // The quote character is doubled inside the name.
        out.AppendBytes(text + from, i + 1 - from);
        out.AppendChar(q);
        from = i + 1;
    }
    out.AppendBytes(text + from, length - from);
    out.AppendChar(q);
}

XiString XiDbAbstractSqlTableImp::QualifiedName() const {
    XiString out;
    AppendQualifiedName(out);
    return out;
}

// Qualifier and name are quoted separately with the dot between them. Quoted in one piece, they
// would read as a single identifier that contains a dot.
void XiDbAbstractSqlTableImp::AppendQualifiedName(XiString& out) const {
    if (!SqlText().GetQualifier().IsEmpty()) {
        AppendQuoted(out, SqlText().GetQualifier());
        out.AppendChar('.');
    }
    AppendQuoted(out, GetName());
}

// The same two parts as QualifiedName but without quoting or doubling, so the result is not a form
// to put into a statement.
XiString XiDbAbstractSqlTableImp::PlainName() const {
    if (SqlText().GetQualifier().IsEmpty())
        return GetName();
    XiString out = SqlText().GetQualifier();
    out.AppendChar('.');
    out += GetName();
    return out;
}

// Lays the number's digits over the right end of out, whose length on entry fixes the width and
// whose leading characters serve as fill. For 42 over "00000", out is cut to "000" and becomes
// "00042".
void XiDbAlignLongIntOverFormat(const XiValueImp& value, XiString& out) {
    char digits[16];
    const int32_t written = XiNumberText(const_cast<XiValueImp&>(value), digits, sizeof digits);
    const int32_t count = written < 0 ? 0 : written; // a null shows no digits
    const int32_t width = out.GetLength();
    // With at least as many digits as places, only the last ones are kept: 12345 over a width of 3
    // starts at digit offset 2 and gives "345".
    if (count >= width) {
        out = XiString(digits + count - width, width);
        return;
    }
    out.Truncate(width - count);
    out.AppendBytes(digits, count);
}

// Writes one value in the form its type needs. The null test comes first, so a null of whatever
// type becomes the bare word NULL and never a quoted text.
void XiDbAbstractSqlTableImp::AppendLiteral(XiString& out, const XiValueImp& value) const {
    if (value.IsNull()) {
        out += "NULL";
        return;
    }
    const int32_t dialect = XiDbSqlDialectOf(GetDatabase());
    XiString text;
    const_cast<XiValueImp&>(value).ToString(text);
    switch (value.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeVarString:
        XiDbAppendSqlString(out, text.c_str(), text.GetLength(), dialect);
        return;
    case kXiTypeLongInt: {
        XiString shown;
        // A long integer that has a format is written as a string literal of its formatted text;
        // without one, its plain digits go out unquoted.
        if (XiDbLongIntOverFormat(value, shown)) {
            XiDbAppendSqlString(out, shown.c_str(), shown.GetLength(), dialect);
            return;
        }
        out += text;
        return;
    }
    case kXiTypeBoolean:
        out += XiValue(XiHandle<XiValueImp>(const_cast<XiValueImp*>(&value))).AsBoolean() ? trueLiteral_
                                                                                          : falseLiteral_;
        return;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        // The date writer takes the database by reference, so a table without one writes the
        // value's text as an ordinary string literal.
        if (GetDatabase()) {
            XiDbAppendSqlDateTime(out, value, *GetDatabase());
            return;
        }
        XiDbAppendSqlString(out, text.c_str(), text.GetLength(), dialect);
        return;
    case kXiTypeBinary:
        // ODBC reads a bare question mark as a parameter marker. The bytes are not in the text,
        // and whoever executes the statement has to bind them, in the order of the markers.
        out.AppendChar('?');
        return;
    default:
        out += text;
        return;
    }
}

// Writes one column=literal term per index part, joined by AND. Values are found by the part's
// field position, so the row's columns must stand in the order of the table's fields.
void XiDbAbstractSqlTableImp::AppendKeyCondition(XiString& out, const XiHandleArray& parts,
                                                 const XiDbRowImp& row) const {
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        const XiDbIndexFieldImp* part = parts.AtAs<XiDbIndexFieldImp>(i);
        if (i > 0)
            out += " AND ";
        out += Quoted(part->GetField()->GetName());
        out.AppendChar('=');
        const XiDbColumnImp* column = row.ColumnAtOrNull(part->GetFieldPosition());
        if (column)
            AppendLiteral(out, *column->GetValue());
        else
            out += "NULL";
    }
}

// Position of the identity key's field, which an INSERT omits so that the database assigns the
// value. The result -1 equals no loop index, so nothing is left out.
int32_t XiDbAbstractSqlTableImp::LeftOutPosition(bool keepGivenKey) const {
    const XiDbKeyImp* key = PrimaryKey();
    if (keepGivenKey || !key || !key->IsIdentity() || key->GetPartCount() == 0)
        return -1;
    return key->PartAt(0)->GetFieldPosition();
}

XiString XiDbAbstractSqlTableImp::InsertHead(int32_t leftOut) const {
    XiString text;
    AppendInsertHead(text, leftOut);
    return text;
}

// Stops right after the opening parenthesis of VALUES; the caller adds the values and the closing
// one. It must use the same leftOut for both lists, or names and values shift against each other.
void XiDbAbstractSqlTableImp::AppendInsertHead(XiString& text, int32_t leftOut) const {
    text += "INSERT INTO ";
    AppendQualifiedName(text);
    text += " (";
    // A flag decides about the comma because field 0 may be the one left out; testing i > 0 would
    // then start the list with a comma.
    bool first = true;
    for (int32_t i = 0; i < GetFieldCount(); ++i) {
        if (i == leftOut)
            continue;
        if (!first)
            text.AppendChar(',');
        first = false;
        AppendQuoted(text, FieldAt(i)->GetName());
    }
    text += ") VALUES (";
}

// With fields Id (identity) and Name and keepGivenKey false, leftOut is 0 and the text is INSERT
// INTO "T" ("Name") VALUES ('x'). The names come from the table's fields and the values from the
// row's columns, so both must agree in number and order.
XiString XiDbAbstractSqlTableImp::InsertText(const XiDbRowImp& row, bool keepGivenKey) const {
    const int32_t leftOut = LeftOutPosition(keepGivenKey);
    XiString text = InsertHead(leftOut);
    bool first = true;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        if (i == leftOut)
            continue;
        if (!first)
            text.AppendChar(',');
        first = false;
        AppendLiteral(text, *row.ColumnAt(i)->GetValue());
    }
    text.AppendChar(')');
    return text;
}

// Has three outcomes: false when no index can name the row, true with an empty out when no column
// changed, and true with a statement. Callers must check for the empty text before executing.
bool XiDbAbstractSqlTableImp::UpdateText(XiString& out, const XiDbRowImp& oldRow,
                                         const XiDbRowImp& newRow) const {
    out.Empty();
    if (GetIndexCount() == 0)
        return false;
    XiString set;
    // Only positions present in both rows are compared; extra columns of the longer row are
    // ignored.
    const int32_t count =
        newRow.GetColumnCount() < oldRow.GetColumnCount() ? newRow.GetColumnCount() : oldRow.GetColumnCount();
    // A whole record names its columns by the table's fields: the row of an
    // access row carries the row's name in front of each column's name.
    const bool wholeRecord = newRow.GetColumnCount() == GetFieldCount();
    for (int32_t i = 0; i < count; ++i) {
        const XiValue& now = newRow.ColumnAt(i)->GetValue();
        if (now->Compare(oldRow.ColumnAt(i)->GetValue(), kXiNullsFirst) == 0)
            continue;
        if (!set.IsEmpty())
            set.AppendChar(',');
        set += Quoted(wholeRecord ? FieldAt(i)->GetName() : newRow.ColumnAt(i)->GetName());
        set.AppendChar('=');
        AppendLiteral(set, *now);
    }
    if (set.IsEmpty())
        return true;
    XiDbIndex index;
    GetIndex(index, 0);
    out = "UPDATE ";
    out += QualifiedName();
    out += " SET ";
    out += set;
    out += " WHERE ";
    // The condition takes the old row because the stored record still has the old key. Changing Id
    // from 5 to 7 gives SET "Id"=7 WHERE "Id"=5.
    AppendKeyCondition(out, index->GetParts(), oldRow);
    return true;
}

// Names the row by index 0, as UpdateText does, and returns false with an empty out when the table
// has no index.
bool XiDbAbstractSqlTableImp::DeleteText(XiString& out, const XiDbRowImp& row) const {
    out.Empty();
    if (GetIndexCount() == 0)
        return false;
    XiDbIndex index;
    GetIndex(index, 0);
    out = "DELETE FROM ";
    out += QualifiedName();
    out += " WHERE ";
    AppendKeyCondition(out, index->GetParts(), row);
    return true;
}

void XiDbAbstractSqlTableImp::ReportNoIndex() {
    XiString text;
    text.Format("table %s has no index to name a row by", GetName().c_str());
    ReportError(kXiOdbcErrDriver, text);
}

// Needs no index, since the statement has no WHERE. Listeners are notified and the database is
// marked changed only after the statement succeeded.
bool XiDbAbstractSqlTableImp::DeleteAll() {
    XiString text("DELETE FROM ");
    text += QualifiedName();
    if (!ExecuteStatement(text))
        return false;
    XiDbChangeEntry entry(kAllRowsDeleted, XiHandle<XiDbTableImp>(this), nullptr, nullptr, XiHandleBase());
    NotifyChange(entry);
    if (GetDatabase())
        GetDatabase()->SetChanged(true);
    return true;
}

// The result of Open is dropped, so success or failure is that of the INSERT alone.
bool XiDbAbstractSqlTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    (void)Open();
    return ExecuteInsert(InsertText(row, keepGivenKey), row, keepGivenKey);
}

bool XiDbAbstractSqlTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    (void)Open();
    XiString text;
    if (!UpdateText(text, oldRow, newRow)) {
        ReportNoIndex();
        return false;
    }
    // Nothing changed, so the update counts as done without a statement being sent.
    if (text.IsEmpty())
        return true;
    return ExecuteUpdate(text, oldRow, newRow);
}

bool XiDbAbstractSqlTableImp::DeletePhysical(const XiDbRowImp& row) {
    (void)Open();
    XiString text;
    if (!DeleteText(text, row)) {
        ReportNoIndex();
        return false;
    }
    return ExecuteStatement(text);
}

// Runs the text alone and leaves the row as it is, so a key assigned by the database is not
// written back here.
bool XiDbAbstractSqlTableImp::ExecuteInsert(const XiString& statement, XiDbRowImp&, bool) {
    return ExecuteStatement(statement);
}

bool XiDbAbstractSqlTableImp::ExecuteUpdate(const XiString& statement, const XiDbRowImp&, const XiDbRowImp&) {
    return ExecuteStatement(statement);
}

// Opens the tables that the foreign keys refer to. preparing_ is set meanwhile: if opening one of
// them leads back to this table, the second entry reports the cycle and fails instead of recursing
// without end.
bool XiDbAbstractSqlTableImp::PrepareReferencedTables() {
    if (preparing_) {
        XiString text;
        LookupString(text, kXiMsgForeignKeyCycle, GetName());
        ReportError(kXiOdbcErrDriver, text);
        return false;
    }
    preparing_ = 1;
    XiDbDatabaseImp* database = GetDatabase();
    if (database && database->HasReferenceOption() && XiDbSqlDialectOf(database) == 4) {
        // Each way out after the flag was set must clear it, or the next call would report a cycle
        // that does not exist.
        preparing_ = 0;
        return true;
    }
    XiHandleArrayConstIterator it = GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next()) {
        XiDbTableImp* referenced = it.CurrentAs<XiDbForeignKeyImp>()->ReferencedTable();
        // A key that refers to its own table is passed over, as opening it from here could look
        // like a cycle. A key without a referenced table is no failure either.
        if (!referenced || referenced == this)
            continue;
        // The first table that fails to open ends the loop; those opened before it are not closed
        // again here.
        if (!referenced->Open()) {
            preparing_ = 0;
            return false;
        }
    }
    preparing_ = 0;
    return true;
}
