// The ODBC table: its statements, counting, reading a record, closing.

#include "db/odbc/odbc_table.h"

#include "core/blob.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_range.h"

namespace {

constexpr uint32_t kRowDeleted = 4; // change kind of a record gone

// ODBC declares its input texts without const, and the cast only fits that signature. The pointer
// belongs to text, so it must not be kept beyond the text's life or a change to it.
SQLCHAR* Sql(const XiString& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

} // namespace

XiDbODBCTableImp::XiDbODBCTableImp(const XiString& name, XiDbODBCDatabaseImp* database)
    : XiDbAbstractSqlTableImp(name, database) {
    InitTexts();
}

XiDbODBCTableImp::XiDbODBCTableImp(XiResourceImp& reader, XiDbODBCDatabaseImp* database,
                                   const XiHandle<XiExprContextImp>& context)
    : XiDbAbstractSqlTableImp(database) {
    // Must come before the definition is read: InitTexts clears binaryField_, and would wipe a
    // flag set by a binary field that the definition brings in.
    InitTexts();
    ReadDefinitionNode(reader, database, context);
}

XiDbODBCTableImp::XiDbODBCTableImp(const XiDbTableImp& source) : XiDbAbstractSqlTableImp(source) {
    InitTexts();
    // InitTexts has just cleared the flag, and fields copied by the base constructor do not pass
    // through this class's AddField, so it is worked out again from the fields.
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        if (FieldAt(i)->ValueType().IsSet() && FieldAt(i)->ValueType()->GetTypeCode() == kXiTypeBinary)
            binaryField_ = 1;
}

// A table being destroyed has no listeners left to tell: it only lets its
// connection go, as Close does.
XiDbODBCTableImp::~XiDbODBCTableImp() {
    // Prepared inserts live on the connection and go first. The connection itself belongs to the
    // database, so it is forgotten here and not disconnected.
    DropPreparedInserts();
    opened_ = 0;
    connection_ = SQL_NULL_HDBC;
}

// Run by all three constructors, so a new table, a copy included, starts closed and without a
// connection. The quote character is the database's, or a double quote for a table without one.
void XiDbODBCTableImp::InitTexts() {
    SetBooleanLiterals(XiString("'T'"), XiString("'F'"));
    SetPatterns(XiString("YYYY-MM-DD"), XiString(), XiString());
    connection_ = SQL_NULL_HDBC;
    opened_ = 0;
    binaryField_ = 0;
    XiString quote;
    quote.AppendChar(GetDatabase() ? GetDatabase()->GetQuoteChar() : '"');
    SetQuoteText(quote);
}

XiDbODBCDatabaseImp* XiDbODBCTableImp::Database() const {
    return static_cast<XiDbODBCDatabaseImp*>(GetDatabase());
}

// The database alone decides; opened_ is not consulted.
bool XiDbODBCTableImp::IsOpen() const {
    return GetDatabase() && GetDatabase()->IsOpen();
}

bool XiDbODBCTableImp::AddField(const XiDbField& field, bool checkDuplicates) {
    if (!XiDbAbstractSqlTableImp::AddField(field, checkDuplicates))
        return false;
    // Set only once the base class has taken the field, so a refused one leaves no trace.
    // RunWithBinaries uses the flag to skip the search for binary values in tables that have none.
    if (field->ValueType().IsSet() && field->ValueType()->GetTypeCode() == kXiTypeBinary)
        binaryField_ = 1;
    return true;
}

// Leaves out empty when there are no arguments or no row group. The join form is written into the
// caller's arguments, and that has to happen before the range is built from them.
void XiDbODBCTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                   const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out.Reset();
    if (arguments.IsEmpty() || arguments->rowGroup.IsEmpty())
        return;
    // The outer-join form of the dialect; the others write links in WHERE.
    switch (Database() ? Database()->GetDialect() : 0) {
    case kXiDialectInformix:
        arguments->SetOuterKeyword();
        break;
    case kXiDialectAsa7:
    case kXiDialectAsa8:
        arguments->SetLeftOuterJoin();
        break;
    case kXiDialectPervasive:
    case kXiDialectSqlServer:
    case kXiDialectDb2:
    case kXiDialectAccess:
    case kXiDialectMySql:
        arguments->SetLeftJoin();
        break;
    default:
        break;
    }
    // Access needs this on top of the left join chosen above.
    if (Database() && Database()->GetDialect() == kXiDialectAccess)
        arguments->SetAggregateOrder();
    out = XiHandle<XiDbRangeImp>(new XiDbODBCTableRangeImp(*this, arguments));
}

bool XiDbODBCTableImp::EngineKeepsReferences() const {
    const int32_t dialect = Database() ? Database()->GetDialect() : 0;
    return dialect == kXiDialectSybase5 || dialect == kXiDialectAsa7 || dialect == kXiDialectAsa8;
}

// Always succeeds. Listeners are told only when the database's open state has its close mode set,
// and connection_ is dropped after that without ending the connection, which other tables may
// share.
bool XiDbODBCTableImp::Close() {
    // Before the database ends the connection they belong to.
    DropPreparedInserts();
    opened_ = 0;
    if (GetDatabase() && GetDatabase()->OpenState().GetCloseMode())
        NotifyClosed();
    connection_ = SQL_NULL_HDBC;
    return true;
}

// --- Diagnostics and statements -------------------------------------------------

void XiDbODBCTableImp::ReportClosed() {
    // The error is set on the table and on its database, so a caller finds it on either.
    XiString text;
    LookupString(text, kXiMsgDatabaseClosed);
    ReportError(kXiOdbcErrConnection, text);
    if (GetDatabase())
        GetDatabase()->ReportError(kXiOdbcErrConnection, text);
}

// Does nothing when the handle holds no diagnostic. With tableOnly the database's own error stays
// as it was; statement errors reach both, connection errors only the table.
void XiDbODBCTableImp::ReportDiagnostic(SQLSMALLINT type, SQLHANDLE handle, bool tableOnly) {
    XiString state, text;
    if (!XiDbODBCReadDiagnostic(type, handle, state, text))
        return;
    ReportError(kXiOdbcErrDriver, text);
    if (!tableOnly && GetDatabase())
        GetDatabase()->ReportError(kXiOdbcErrDriver, text);
    if (GetDatabase() && GetDatabase()->Options().IsDebug())
        LogLongText(text);
}

// Has to run before FreeStatement, since the diagnostic goes away with the handle.
void XiDbODBCTableImp::ReportStatementError(SQLHSTMT statement) {
    ReportDiagnostic(SQL_HANDLE_STMT, statement, false);
}

void XiDbODBCTableImp::ReportConnectionError() {
    ReportDiagnostic(SQL_HANDLE_DBC, connection_, true);
}

void XiDbODBCTableImp::FreeStatement(SQLHSTMT statement) {
    (void)XiDbODBCDriverManager::Api().FreeHandle(SQL_HANDLE_STMT, statement);
}

// On true the caller owns out and must release it with FreeStatement; on false out is null and
// nothing is left to free. With quiet set, failures are not reported, which suits a caller that
// only tries a statement.
bool XiDbODBCTableImp::PrepareStatement(const XiString& text, SQLHSTMT& out, SQLHDBC connection, bool quiet) {
    out = SQL_NULL_HSTMT;
    if (!Open()) {
        if (!quiet)
            ReportClosed();
        return false;
    }
    XiDbODBCDatabaseImp* database = Database();
    if (database->Options().IsDebug())
        LogLongText(text);
    SQLHDBC on = connection_;
    SQLULEN cursor = SQL_CURSOR_KEYSET_DRIVEN;
    // The caller's connection is used only when the database works with connections of its own,
    // and then with a forward-only cursor. Otherwise the statement runs on connection_ with a
    // keyset cursor. The type is set before Prepare because ODBC refuses to change it on a
    // prepared statement.
    if (connection != SQL_NULL_HDBC && database->UsesOwnConnections()) {
        on = connection;
        cursor = SQL_CURSOR_FORWARD_ONLY;
    }
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    if (api.AllocHandle(SQL_HANDLE_STMT, on, &out) != SQL_SUCCESS) {
        out = SQL_NULL_HSTMT;
        if (!quiet)
            ReportConnectionError();
        return false;
    }
    (void)api.SetStmtAttr(out, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0);
    if (api.Prepare(out, Sql(text), SQL_NTS) == SQL_SUCCESS)
        return true;
    // Prepare may return something other than plain success and still leave a usable statement.
    // State 01S02 says that the driver put another option value in place of the requested one,
    // such as a different cursor type, and is accepted, as is a result without a diagnostic. Other
    // states count as failure.
    XiString state, message;
    if (!XiDbODBCReadDiagnostic(SQL_HANDLE_STMT, out, state, message) || state.Compare("01S02", true) == 0)
        return true;
    if (quiet) {
        FreeStatement(out);
        out = SQL_NULL_HSTMT;
        return false;
    }
    // The message was already fetched above, so it is reported directly and not through
    // ReportStatementError.
    ReportError(kXiOdbcErrDriver, message);
    database->ReportError(kXiOdbcErrDriver, message);
    if (database->Options().IsDebug())
        LogLongText(message);
    FreeStatement(out);
    out = SQL_NULL_HSTMT;
    return false;
}

bool XiDbODBCTableImp::ExecuteStatement(const XiString& statement) {
    if (GetDatabase() && GetDatabase()->Options().IsDebug())
        LogLongText(statement);
    // Open() is not called here, so a table that has no connection yet takes the database's.
    if (connection_ == SQL_NULL_HDBC && Database())
        connection_ = Database()->GetConnection().connection;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (api.AllocHandle(SQL_HANDLE_STMT, connection_, &handle) != SQL_SUCCESS) {
        ReportConnectionError();
        return false;
    }
    const SQLRETURN rc = api.ExecDirect(handle, Sql(statement), SQL_NTS);
    // A warning is reported as well, though the result below still counts it as success.
    if (rc != SQL_SUCCESS)
        ReportStatementError(handle);
    FreeStatement(handle);
    // SQL_NO_DATA is success here: an UPDATE or DELETE that matches no row has still run.
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
}

// Binds the binary values to the statement's markers, numbered by the values bound and not by
// column. With binaries in columns 1 and 3 they become parameters 1 and 2; if column 1 is
// unchanged in an update, column 3 becomes parameter 1. The statement text must have its markers
// by the same rule.
bool XiDbODBCTableImp::BindBinaryValues(SQLHSTMT statement, const XiDbRowImp& row, const XiDbRowImp* oldRow,
                                        std::vector<SQLLEN>& lengths) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLUSMALLINT parameter = 1;
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        const XiValue& value = row.ColumnAt(i)->GetValue();
        // A null binary takes no marker, so it must be written into the statement text itself.
        if (value->GetTypeCode() != kXiTypeBinary || value->IsNull())
            continue;
        // In an update, a value equal to the old one is left out, and so is a column that the old
        // row does not have.
        if (oldRow && (i >= oldRow->GetColumnCount() ||
                       value->Compare(oldRow->ColumnAt(i)->GetValue(), kXiNullsFirst) == 0))
            continue;
        // Sized once for the largest possible number of parameters. The driver keeps the addresses
        // of these elements until Execute, so the vector must not grow after the first bind.
        if (lengths.empty())
            lengths.assign(static_cast<size_t>(row.GetColumnCount()), 0);
        XiHandle<XiBlobImp> blob = value->GetBlob();
        const SQLLEN count = blob.IsSet() ? static_cast<SQLLEN>(blob->GetSize()) : 0;
        static uint8_t empty = 0;
        // The driver reads the data only at Execute, so the row has to keep its blobs unchanged
        // until then. A blob without data points at a static byte, which gives the driver a valid
        // address with length 0.
        void* data = blob.IsSet() && blob->GetData() ? blob->GetData() : &empty;
        lengths[parameter - 1] = count;
        if (api.BindParameter(statement, parameter, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                              static_cast<SQLULEN>(count), 0, data, count,
                              &lengths[parameter - 1]) != SQL_SUCCESS) {
            ReportStatementError(statement);
            return false;
        }
        ++parameter;
    }
    return true;
}

// Prepares, binds, executes and frees in one go. A null oldRow means an insert, where each binary
// value that is not null is bound.
bool XiDbODBCTableImp::RunWithBinaries(const XiString& text, const XiDbRowImp& row,
                                       const XiDbRowImp* oldRow) {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!PrepareStatement(text, statement, SQL_NULL_HDBC))
        return false;
    // Lives here and not in BindBinaryValues, because the bound lengths are read during Execute.
    std::vector<SQLLEN> lengths;
    if (binaryField_ && !BindBinaryValues(statement, row, oldRow, lengths)) {
        FreeStatement(statement);
        return false;
    }
    const SQLRETURN rc = XiDbODBCDriverManager::Api().Execute(statement);
    if (rc == SQL_SUCCESS_WITH_INFO) {
        // The row was written; the driver's note goes to the log only.
        XiString state, message;
        if (XiDbODBCReadDiagnostic(SQL_HANDLE_STMT, statement, state, message))
            LogLongText(message);
    } else if (rc != SQL_SUCCESS) {
        ReportStatementError(statement);
    }
    FreeStatement(statement);
    // Unlike ExecuteStatement, SQL_NO_DATA is a failure here: an update that matched no row has
    // not stored the record.
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

bool XiDbODBCTableImp::ExecuteInsert(const XiString& statement, XiDbRowImp& row, bool keepGivenKey) {
    // With a key supplied by the caller, the statement is first wrapped so that the engine accepts
    // the given value.
    return RunWithBinaries(keepGivenKey ? WrapIdentityInsert(statement) : statement, row, nullptr);
}

bool XiDbODBCTableImp::ExecuteUpdate(const XiString& statement, const XiDbRowImp& oldRow,
                                     const XiDbRowImp& newRow) {
    return RunWithBinaries(statement, newRow, &oldRow);
}

// Asks the driver through connection_, which must be set by then. A query that fails counts as no
// support.
bool XiDbODBCTableImp::SupportsFetchScroll() const {
    SQLUSMALLINT supported = SQL_FALSE;
    if (XiDbODBCDriverManager::Api().GetFunctions(connection_, SQL_API_SQLFETCHSCROLL, &supported) !=
        SQL_SUCCESS)
        return false;
    return supported == SQL_TRUE;
}

// --- Counting and reading ---------------------------------------------------------

int32_t XiDbODBCTableImp::GetRecordCount() {
    if (!Open()) {
        ReportClosed();
        return -1;
    }
    XiString text("SELECT COUNT(*) FROM ");
    text += QualifiedName();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!PrepareStatement(text, statement, SQL_NULL_HDBC))
        return -1;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLINTEGER count = -1;
    SQLLEN length = 0;
    // Each call runs only if the one before it succeeded, so the diagnostic reported below belongs
    // to the step that failed. The count is read as 32 bits; one above 2147483647 does not fit.
    if (api.Execute(statement) != SQL_SUCCESS || api.Fetch(statement) != SQL_SUCCESS ||
        api.GetData(statement, 1, SQL_C_LONG, &count, sizeof count, &length) != SQL_SUCCESS) {
        ReportStatementError(statement);
        // Set again, as GetData may have written to count before it failed.
        count = -1;
    }
    FreeStatement(statement);
    return count;
}

bool XiDbODBCTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                  const XiHandleBase&) {
    // An empty index finds nothing, and a missing record is not announced to listeners.
    return index.IsSet() && ReadRecord(index->GetParts(), key, out, false);
}

// Reads the record with the given key into out. The column list, the field list and the reading of
// the row depend on each other: all three go by whether out has as many columns as the table has
// fields.
bool XiDbODBCTableImp::ReadRecord(const XiHandleArray& keyParts, const XiDbRowImp& keyRow, XiDbRowImp& out,
                                  bool notify) {
    if (!Open()) {
        ReportClosed();
        return false;
    }
    XiString text("SELECT ");
    // CollectRowFields makes the same comparison. With * the columns come in the order of the
    // stored table, so fields are placed by their back-end number; with a list of names they come
    // in the order of out.
    if (GetFieldCount() == out.GetColumnCount()) {
        text.AppendChar('*');
    } else {
        for (int32_t i = 0; i < out.GetColumnCount(); ++i) {
            if (i > 0)
                text += ", ";
            text += Quoted(out.ColumnAt(i)->GetName());
        }
    }
    text += " FROM ";
    text += QualifiedName();
    text += " WHERE ";
    AppendKeyCondition(text, keyParts, keyRow);
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!PrepareStatement(text, statement, SQL_NULL_HDBC))
        return false;
    XiDbODBCFieldList fields;
    CollectRowFields(fields, out);
    // Columns are bound before the statement runs, so that Fetch can deliver into the fields.
    BindColumns(statement, fields, 1);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    bool found = false;
    const SQLRETURN executed = api.Execute(statement);
    if (executed == SQL_SUCCESS) {
        const SQLRETURN fetched = api.Fetch(statement);
        if (fetched == SQL_SUCCESS || fetched == SQL_SUCCESS_WITH_INFO)
            found = true;
        else if (fetched == SQL_ERROR)
            ReportStatementError(statement);
    } else {
        ReportStatementError(statement);
    }
    bool result = false;
    // A row that was fetched but could not be read gives false without a notice, since the record
    // does exist.
    if (found) {
        result = ReadRow(statement, out, fields, 1);
    } else if (notify) {
        // There is no row to show any more, so the notice carries the key row that was searched
        // for.
        XiDbChangeEntry entry(kRowDeleted, XiHandle<XiDbTableImp>(this), &keyRow, nullptr, XiHandleBase());
        NotifyChange(entry);
    }
    // The fields are bound to the statement, so they are released while it still exists; it is
    // freed afterwards.
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        fields.At(i)->Unbind(statement);
    FreeStatement(statement);
    return result;
}

// --- Columns ------------------------------------------------------------------

void XiDbODBCTableImp::CollectTableFields(XiDbODBCFieldList& list) const {
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        list.Append(new XiDbODBCField(FieldAt(i)->ValueType(), Database(), FieldAt(i)->GetBackEndColumn()));
}

// A row with as many columns as the table has fields is taken to be in field order, without
// comparing names.
void XiDbODBCTableImp::CollectRowFields(XiDbODBCFieldList& list, const XiDbRowImp& row) const {
    if (row.GetColumnCount() == GetFieldCount()) {
        CollectTableFields(list);
        return;
    }
    for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
        // A column that the table does not know takes its type from the row's own value. The
        // number -1 makes BindColumns and ReadRow go by position.
        const XiDbFieldImp* field = FieldAt(FindFieldIndex(row.ColumnAt(i)->GetName()));
        list.Append(new XiDbODBCField(field ? field->ValueType() : row.ColumnAt(i)->GetValue()->GetType(),
                                      Database(), -1));
    }
}

// An empty list is filled with the table's fields. A column that cannot be bound is reported and
// the others are still bound.
void XiDbODBCTableImp::BindColumns(SQLHSTMT statement, XiDbODBCFieldList& list, int32_t firstColumn) {
    if (list.GetCount() == 0)
        CollectTableFields(list);
    // The first entry decides for the whole list, so numbered and unnumbered fields must not be
    // mixed.
    const bool byNumber = list.GetCount() > 0 && list.At(0)->GetColumnNumber() >= 0;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        // Back-end numbers count from 1: with firstColumn 4, number 2 is result column 5. By
        // position, the entry at index 2 is column 6.
        const int32_t column = byNumber ? firstColumn + list.At(i)->GetColumnNumber() - 1 : firstColumn + i;
        if (!list.At(i)->Bind(statement, column))
            ReportStatementError(statement);
    }
}

// Takes the values over from the fetched row. It must be given the same list and firstColumn as
// BindColumns, or values land in the wrong columns.
bool XiDbODBCTableImp::ReadRow(SQLHSTMT statement, XiDbRowImp& row, XiDbODBCFieldList& list,
                               int32_t firstColumn) {
    const bool byNumber = list.GetCount() > 0 && list.At(0)->GetColumnNumber() >= 0;
    // Stops at the shorter of list and row. The list index also picks the row's column; only the
    // result column follows the back-end number.
    for (int32_t i = 0; i < list.GetCount() && i < row.GetColumnCount(); ++i) {
        const int32_t column = byNumber ? firstColumn + list.At(i)->GetColumnNumber() - 1 : firstColumn + i;
        if (!list.At(i)->ReadValue(statement, column, row.ColumnAt(i)->GetValue())) {
            ReportStatementError(statement);
            // Columns before the failing one already hold new values, so the row is not to be used
            // after false.
            return false;
        }
    }
    return true;
}
