// Opening ODBC tables against the data source: the table check, the schema
// search and the column mapping.

#include <cctype>
#include <vector>

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_statement.h"
#include "db/odbc/odbc_table.h"

using odbcdetail::ReadText;
using odbcdetail::Sql;
using odbcdetail::Statement;

namespace {

// Limit for a table name and a field name, and for a table name and a foreign key name taken
// together.
constexpr int32_t kPervasiveNameLimit = 20;
constexpr int32_t kPervasiveFieldLimit = 256;

// A schema argument: null with length 0 when empty.
SQLCHAR* SchemaArgument(const XiString& schema) {
    // In ODBC a null schema leaves the search open to any schema, while an empty string would ask
    // for tables that have none.
    return schema.IsEmpty() ? nullptr : Sql(schema);
}

// A type name cut at the first character that is neither a letter nor a
// blank, then at " identity".
XiString CutTypeName(const XiString& name, bool cutIdentity) {
    // "varchar(30)" stops at the bracket and gives "varchar"; "int4" gives "int". A name that
    // starts with another character gives an empty result.
    int32_t end = 0;
    while (end < name.GetLength() &&
           (std::isalpha(static_cast<unsigned char>(name[end])) || name[end] == ' '))
        ++end;
    XiString out = end > 0 ? name.Mid(0, end - 1) : XiString();
    if (cutIdentity) {
        XiString lower = out;
        lower.MakeLower();
        // The offset found in the lower-case copy also holds for out, since lowering does not move
        // the letters. "int identity" is found at 3, and characters 0 to 2 remain, "int".
        if (const char* at = lower.FindText(" identity"))
            out = out.Mid(0, static_cast<int32_t>(at - lower.c_str()) - 1);
        // At offset 0 there is nothing in front of " identity", and the cut above would have asked
        // for a last index of -1.
        if (lower.FindText(" identity") == lower.c_str())
            out = XiString();
    }
    return out;
}

// Whether the ODBC data type the driver reports is one that the field's
// value type is written as: drivers report synonyms of our own type names.
bool DataTypeFits(const XiValueTypeImp& type, int32_t dataType) {
    XiString format;
    switch (type.GetTypeCode()) {
    case kXiTypeString:
    case kXiTypeBoolean:
        return dataType == SQL_CHAR || dataType == SQL_WCHAR || dataType == SQL_VARCHAR;
    case kXiTypeVarString:
        return dataType == SQL_VARCHAR || dataType == SQL_LONGVARCHAR || dataType == SQL_WVARCHAR ||
               dataType == SQL_WLONGVARCHAR;
    case kXiTypeShortInt:
        return dataType == SQL_SMALLINT;
    case kXiTypeLongInt:
        // A long integer with a format of its own is expected in a character column, not in an
        // integer one.
        if (type.GetFormat(format) && !format.IsEmpty())
            return dataType == SQL_CHAR || dataType == SQL_VARCHAR;
        return dataType == SQL_INTEGER;
    case kXiTypeFloat:
        return dataType == SQL_REAL || dataType == SQL_FLOAT;
    case kXiTypeDouble:
        return dataType == SQL_DOUBLE || dataType == SQL_FLOAT;
    case kXiTypeNumeric:
        return dataType == SQL_NUMERIC || dataType == SQL_DECIMAL;
    // The codes of ODBC 3 and of ODBC 2 are both accepted, here and for dates and times, since
    // drivers may report either.
    case kXiTypeDateTime:
        return dataType == SQL_TYPE_TIMESTAMP || dataType == SQL_TIMESTAMP;
    case kXiTypeDate:
        return dataType == SQL_TYPE_DATE || dataType == SQL_DATE;
    case kXiTypeTime:
        return dataType == SQL_TYPE_TIME || dataType == SQL_TIME;
    case kXiTypeBinary:
        return dataType == SQL_LONGVARBINARY || dataType == SQL_VARBINARY || dataType == SQL_BINARY;
    // Other types can fit by name only, through the comparisons in CompareTable.
    default:
        return false;
    }
}

// One column as the catalogue reports it. dataType is 0 when it could not be read, and size is 0
// when the driver gives NULL.
struct CatalogColumn {
    XiString name;
    XiString typeName;
    int32_t dataType;
    int32_t size;
};

template <class... A> XiString Note(int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    return text;
}

} // namespace

// --- The table's side -----------------------------------------------------------

bool XiDbODBCTableImp::Open() {
    if (opened_)
        return true;
    XiDbODBCDatabaseImp* database = Database();
    if (!database || !database->IsOpen())
        return false;
    if (connection_ == SQL_NULL_HDBC)
        connection_ = database->GetConnection().connection;
    SetPatterns(database->GetDateFormat(), database->GetTimeFormat(), database->GetDateTimeFormat());
    XiString quote;
    quote.AppendChar(database->GetQuoteChar());
    SetQuoteText(quote);
    // After this a key is numbered either by the server or from the sequence table: SQL Server
    // keeps the identity and loses the sequential numbering, and other dialects lose the identity.
    // InsertPhysical relies on it.
    if (XiDbKeyImp* key = PrimaryKey(); key && key->IsIdentity()) {
        if (database->GetDialect() == kXiDialectSqlServer)
            key->SetSequential(false);
        else
            (void)key->SetIdentity(false);
    }
    // The check comes before the column mapping because it may create the table or set the
    // qualifier that MapColumns searches with.
    if (database->IsTableCheckOn() && !database->CheckTable(*this))
        return false;
    // A failed mapping leaves opened_ at 0, so the next call tries again from the start.
    opened_ = MapColumns() ? 1 : 0;
    return opened_ != 0;
}

// Gives the fields the ordinal of their column in the data source, matched by name. Columns
// without a field are passed over; a field without a column makes the opening fail.
bool XiDbODBCTableImp::MapColumns() {
    XiDbODBCDatabaseImp* database = Database();
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    const SQLHDBC connection = database->GetConnection().connection;
    Statement statement;
    if (!statement.Allocate(connection))
        return false;
    XiString name = GetName();
    // MySQL has databases where others have schemas: its columns are asked
    // for without one (the connection's database holds the table).
    XiString schema =
        SqlText().GetQualifier().IsEmpty() ? database->GetSchemaName() : SqlText().GetQualifier();
    if (database->GetDialect() == kXiDialectMySql)
        schema.Empty();
    if (api.Columns(statement.Get(), nullptr, 0, SchemaArgument(schema),
                    static_cast<SQLSMALLINT>(schema.GetLength()), Sql(name), SQL_NTS, nullptr,
                    0) != SQL_SUCCESS) {
        // The call with the table's own schema did not succeed, so the schemas found for the table
        // are tried in turn until one call does.
        statement.Free();
        XiStringArray schemas(10);
        (void)database->FindTableSchemas(*this, schemas);
        bool found = false;
        for (int32_t i = 0; i < schemas.GetCount() && !found; ++i) {
            if (!statement.Allocate(connection))
                return false;
            found = api.Columns(statement.Get(), nullptr, 0, Sql(schemas.At(i)),
                                static_cast<SQLSMALLINT>(schemas.At(i).GetLength()), Sql(name), SQL_NTS,
                                nullptr, 0) == SQL_SUCCESS;
        }
        if (!found)
            return false;
    }
    while (SQL_SUCCEEDED(api.Fetch(statement.Get()))) {
        XiString column;
        SQLINTEGER ordinal = 0;
        SQLLEN length = 0;
        // In the result of SQLColumns, column 4 is the name and column 17 the ordinal position,
        // which counts from 1.
        if (!ReadText(statement.Get(), 4, column) ||
            !SQL_SUCCEEDED(api.GetData(statement.Get(), 17, SQL_C_LONG, &ordinal, sizeof ordinal, &length)))
            return false;
        const int32_t position = FindFieldIndex(column);
        if (position >= 0)
            FieldAt(position)->SetBackEndColumn(ordinal);
    }
    // A negative number marks a field that no row of the catalogue named.
    for (int32_t i = 0; i < GetFieldCount(); ++i)
        if (FieldAt(i)->GetBackEndColumn() < 0)
            return false;
    return true;
}

// --- The database's side ----------------------------------------------------------

bool XiDbODBCDatabaseImp::CompareTable(const XiDbTableImp& table, const XiString& schema,
                                       const XiString& tableName, XiStringArray* failures,
                                       XiStringArray* lengths, bool& failed) {
    // The return value tells whether the catalogue could be read, and failed tells whether the
    // table differs, so a table that does not fit still returns true. Differences go to the lists,
    // or to the log where a list is null.
    failed = false;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    Statement statement;
    if (!statement.Allocate(connection_->connection)) {
        ReportConnectionDiagnostic(*this, connection_->connection);
        return false;
    }
    if (api.Columns(statement.Get(), nullptr, 0, SchemaArgument(schema),
                    static_cast<SQLSMALLINT>(schema.GetLength()), Sql(tableName), SQL_NTS, nullptr,
                    0) != SQL_SUCCESS) {
        ReportStatementDiagnostic(*this, statement.Get());
        return false;
    }
    std::vector<CatalogColumn> columns;
    while (SQL_SUCCEEDED(api.Fetch(statement.Get()))) {
        CatalogColumn column{XiString(), XiString(), 0, 0};
        SQLSMALLINT dataType = 0;
        SQLINTEGER size = 0;
        SQLLEN l1 = 0, l2 = 0;
        // A row whose name, type name or size cannot be read is left out, so its field counts as
        // missing.
        if (!ReadText(statement.Get(), 4, column.name) || !ReadText(statement.Get(), 6, column.typeName) ||
            !SQL_SUCCEEDED(api.GetData(statement.Get(), 7, SQL_C_LONG, &size, sizeof size, &l1)))
            continue;
        // Without a readable data type the field can still fit by its type name.
        if (!SQL_SUCCEEDED(api.GetData(statement.Get(), 5, SQL_C_SHORT, &dataType, sizeof dataType, &l2)))
            dataType = 0;
        column.typeName = CutTypeName(column.typeName, true);
        column.dataType = dataType;
        column.size = l1 == SQL_NULL_DATA ? 0 : size;
        columns.push_back(column);
    }
    statement.Free();
    const XiString database = GetName();
    auto note = [&](XiStringArray* list, const XiString& text) {
        if (list)
            list->Append(text);
        else
            LogLongText(text);
    };
    for (int32_t i = 0; i < table.GetFieldCount(); ++i) {
        const XiDbFieldImp* field = table.FieldAt(i);
        const CatalogColumn* found = nullptr;
        for (const CatalogColumn& column : columns)
            if (column.name.CompareString(field->GetName(), true) == 0) {
                found = &column;
                break;
            }
        if (!found) {
            note(failures, Note(kXiOdbcMsgNoColumn, database, schema, tableName, field->GetName()));
            failed = true;
        } else {
            XiString baseName;
            const XiString typeText = GetColumnTypeText(*field, &baseName);
            const XiString expected = CutTypeName(typeText.Mid(1, typeText.GetLength() - 1), false);
            // One agreement is enough: the expected name, the base name or the data type. An
            // expected "integer" against a driver's "int" differs by name but fits a long integer
            // through SQL_INTEGER.
            const bool matches =
                expected.CompareString(found->typeName, true) == 0 ||
                (!baseName.IsEmpty() && baseName.CompareString(found->typeName, true) == 0) ||
                (field->ValueType().IsSet() && DataTypeFits(*field->ValueType(), found->dataType));
            if (!matches) {
                note(failures, Note(kXiOdbcMsgTypeDiffers, database, schema, tableName, field->GetName(),
                                    expected, found->typeName));
                failed = true;
            } else if (field->ValueType()->GetTypeCode() == kXiTypeString &&
                       field->ValueType()->GetLength() != found->size) {
                // A different length is noted but does not make the table unfit.
                note(lengths, Note(kXiOdbcMsgLengthDiffers, database, schema, tableName, field->GetName(),
                                   field->ValueType()->GetLength(), found->size));
            }
        }
        // With a list the first misfit settles the candidate. Without one the loop goes on, so
        // that the log names the remaining differences as well.
        if (failed && failures)
            break;
    }
    return true;
}

bool XiDbODBCDatabaseImp::CheckTable(XiDbODBCTableImp& table) {
    XiString name = table.GetName();
    XiString owner = table.SqlText().GetQualifier();
    // DB2 keeps unquoted names in upper case, and the catalogue lists them that way. Only these
    // copies change; the table keeps its own spelling.
    if (dialect_ == kXiDialectDb2) {
        name.MakeUpper();
        owner.MakeUpper();
    }
    if (!IsOpen())
        return Fail(kXiOdbcErrConnection, kXiMsgDatabaseClosed);
    if (dialect_ == kXiDialectPervasive && !CheckPervasiveLimits(table, name))
        return false;
    // A table with an owner is looked for only there; without one the schemas are searched, and
    // that path may also create the table.
    if (!owner.IsEmpty())
        return CheckTableInOwner(table, name, owner);
    return CheckTableInSchemas(table, name);
}

bool XiDbODBCDatabaseImp::CheckPervasiveLimits(const XiDbODBCTableImp& table, const XiString& name) {
    if (name.GetLength() > kPervasiveNameLimit)
        return Fail(kXiOdbcErrDriver, kXiOdbcMsgLongTableName, name, kPervasiveNameLimit);
    if (table.GetFieldCount() > kPervasiveFieldLimit)
        return Fail(kXiOdbcErrDriver, kXiMsgTooManyFields, name, kPervasiveFieldLimit);
    for (int32_t i = 0; i < table.GetFieldCount(); ++i)
        if (table.FieldAt(i)->GetName().GetLength() > kPervasiveNameLimit)
            return Fail(kXiOdbcErrDriver, kXiOdbcMsgLongFieldName, table.FieldAt(i)->GetName(), name,
                        kPervasiveNameLimit);
    XiHandleArrayConstIterator it = table.GetForeignKeyIterator();
    for (bool more = it.First(); more; more = it.Next()) {
        const XiString& key = it.CurrentAs<XiDbForeignKeyImp>()->GetName();
        // The two names share the limit: with "Orders", 6 characters, a key name of 14 passes and
        // one of 15 is refused.
        if (name.GetLength() + key.GetLength() > kPervasiveNameLimit)
            return Fail(kXiOdbcErrDriver, kXiOdbcMsgLongKeyName, key, name, kPervasiveNameLimit);
    }
    return true;
}

// Returns false for the callers to pass on. A null handle means that the allocation failed, so the
// diagnostic is read from the connection. Clearing the open flag treats an unreadable catalogue as
// a failure of the database, unlike a table that is missing or does not fit.
bool XiDbODBCDatabaseImp::CatalogueFailed(SQLHSTMT statement) {
    if (statement == SQL_NULL_HSTMT)
        ReportConnectionDiagnostic(*this, connection_->connection);
    else
        ReportStatementDiagnostic(*this, statement);
    ClearOpenFlag();
    return false;
}

// A fetched row is the whole proof: the columns are not compared here, and a missing table is
// reported on the table, not created.
bool XiDbODBCDatabaseImp::CheckTableInOwner(XiDbODBCTableImp& table, const XiString& name,
                                            const XiString& owner) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    Statement statement;
    if (!statement.Allocate(connection_->connection))
        return CatalogueFailed(SQL_NULL_HSTMT);
    if (api.Tables(statement.Get(), nullptr, 0, Sql(owner), static_cast<SQLSMALLINT>(owner.GetLength()),
                   Sql(name), SQL_NTS, nullptr, 0) != SQL_SUCCESS)
        return CatalogueFailed(statement.Get());
    const bool found = SQL_SUCCEEDED(api.Fetch(statement.Get()));
    statement.Free();
    if (!found) {
        XiString text;
        LookupString(text, kXiOdbcMsgNotInOwner, name, owner);
        table.ReportError(kXiOdbcErrConnection, text);
    }
    return found;
}

bool XiDbODBCDatabaseImp::CheckTableInSchemas(XiDbODBCTableImp& table, const XiString& name) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    Statement statement;
    if (!statement.Allocate(connection_->connection))
        return CatalogueFailed(SQL_NULL_HSTMT);
    const XiString schema = GetSchemaName();
    if (api.Tables(statement.Get(), nullptr, 0, SchemaArgument(schema),
                   static_cast<SQLSMALLINT>(schema.GetLength()), Sql(name), SQL_NTS, nullptr,
                   0) != SQL_SUCCESS) {
        XiString state, text;
        if (XiDbODBCReadDiagnostic(SQL_HANDLE_STMT, statement.Get(), state, text)) {
            // HYC00 is ODBC's state for an optional feature the driver does not have, here the
            // schema argument. The search is then repeated without a schema; another state counts
            // as a failure.
            if (state.Compare("HYC00", false) != 0)
                return CatalogueFailed(statement.Get());
            if (!statement.Allocate(connection_->connection))
                return CatalogueFailed(SQL_NULL_HSTMT);
            if (api.Tables(statement.Get(), nullptr, 0, nullptr, 0, Sql(name), SQL_NTS, nullptr, 0) !=
                SQL_SUCCESS)
                return CatalogueFailed(statement.Get());
            const bool exists = SQL_SUCCEEDED(api.Fetch(statement.Get()));
            statement.Free();
            // On this path no columns are compared: an existing table is accepted and a missing
            // one is created.
            return exists ? true : table.CreateStorage();
        }
    }
    const bool inOwnSchema = SQL_SUCCEEDED(api.Fetch(statement.Get()));
    // A driver without schemas names none: the table then needs no owner.
    XiString listedSchema;
    // Read before Free ends the result; column 2 of SQLTables names the schema.
    if (inOwnSchema)
        (void)ReadText(statement.Get(), 2, listedSchema);
    statement.Free();
    if (inOwnSchema)
        return CheckTableInOwnSchema(table, name, schema, listedSchema);
    return CheckTableInReadableSchemas(table, name, schema);
}

bool XiDbODBCDatabaseImp::CheckTableInOwnSchema(XiDbODBCTableImp& table, const XiString& name,
                                                const XiString& schema, const XiString& listedSchema) {
    // PostgreSQL's driver answers for the user's schema with the table
    // of the same name in "public" when the user has no schema of his
    // own: the table is then named by the schema that holds it, else
    // every statement would name a table that does not exist.
    const XiString& holder = listedSchema.IsEmpty() ? schema : listedSchema;
    bool failed = false;
    // An unreadable catalogue clears the open flag; a table that does not fit only makes the check
    // fail, with its differences in the log.
    if (!CompareTable(table, holder, name, nullptr, nullptr, failed)) {
        ClearOpenFlag();
        return false;
    }
    if (failed)
        return false;
    // MySQL tables stay unqualified, and so does a table for which the driver lists no schema.
    if (dialect_ != kXiDialectMySql && !listedSchema.IsEmpty())
        table.SetQualifier(listedSchema);
    return true;
}

// Compares the table in the schemas where it was found: one fitting schema is taken, several are
// refused as ambiguous, and with none the table is created.
bool XiDbODBCDatabaseImp::CheckTableInReadableSchemas(XiDbODBCTableImp& table, const XiString& name,
                                                      const XiString& schema) {
    XiStringArray candidates(10);
    if (!FindTableSchemas(table, candidates)) {
        ClearOpenFlag();
        return false;
    }
    XiStringArray failures(10);
    XiStringArray lengths(10);
    // The counter moves only past a candidate that stays: RemoveAt brings the next one to the same
    // index.
    for (int32_t i = 0; i < candidates.GetCount();) {
        bool failed = false;
        if (!CompareTable(table, candidates.At(i), name, &failures, &lengths, failed)) {
            ClearOpenFlag();
            return false;
        }
        if (failed) {
            candidates.RemoveAt(i);
            lengths.RemoveAll();
        } else {
            ++i;
        }
    }
    if (candidates.GetCount() > 1)
        return Fail(kXiOdbcErrConnection, kXiOdbcMsgManySchemas, name);
    if (candidates.GetCount() == 0) {
        // The collected differences are logged before the table is created, since they tell why
        // existing tables of that name were not taken.
        for (int32_t i = 0; i < failures.GetCount(); ++i)
            LogLongText(failures.At(i));
        return table.CreateStorage();
    }
    const XiString found = candidates.At(0);
    if (found.FindText(" "))
        return Fail(kXiOdbcErrConnection, kXiOdbcMsgBlankSchema, name, found);
    // On MySQL the connection's own schema is left out of the name; a different one is added.
    if (dialect_ != kXiDialectMySql || found.CompareString(schema, false) != 0)
        table.SetQualifier(found);
    for (int32_t i = 0; i < lengths.GetCount(); ++i)
        LogLongText(lengths.At(i));
    return true;
}
