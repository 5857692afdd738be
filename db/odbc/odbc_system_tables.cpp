// The sequence and information tables at Open, the owner search, the
// server of a data source and the removal of an Access database.

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"
#include "db/odbc/odbc_statement.h"

using odbcdetail::ReadText;
using odbcdetail::Sql;
using odbcdetail::Statement;

namespace {

// EnsureSystemTables looks up the sequence and information tables by these names, creates a
// missing one when the system-table option is on, and puts the owner in front when the table lies
// in another schema. Changing a name here means that databases already in use no longer have their
// table found.
constexpr const char* kSequenceTable = "QuorvantelSequence";
constexpr const char* kInformationTable = "QuorvantelInformation";
constexpr const char* kPervasiveInformationTable = "QuorvantelInfo";

// Byte for byte.
bool SameText(const XiString& a, const XiString& b) {
    // Equal lengths are required first, so memcmp stays inside both texts, and a text with an
    // embedded zero is still compared in full.
    return a.GetLength() == b.GetLength() &&
           memcmp(a.c_str(), b.c_str(), static_cast<size_t>(a.GetLength())) == 0;
}

bool SameNoCase(const XiString& a, const XiString& b) {
    return a.CompareString(b, true) == 0;
}

// Keeps the list free of duplicates, in order of first arrival. FindTableOwner accepts a table
// only when exactly one owner is left, so a schema that turns up in two rows must count once.
void AddCandidate(std::vector<XiString>& candidates, const XiString& owner) {
    for (const XiString& c : candidates)
        if (SameText(c, owner))
            return;
    candidates.push_back(owner);
}

// The last component of a path text, after the later of '/' and '\'.
XiString LastComponent(const XiString& path) {
    // Stays -1 when there is no separator, so that the name starts at 0 and the whole text is
    // taken. In C:\data\a.mdb the last cut is 7 and the name starts at 8.
    int32_t cut = -1;
    for (int32_t i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i;
    return path.Mid(cut + 1, path.GetLength() - 1);
}

} // namespace

// --- System tables ------------------------------------------------------------

bool XiDbODBCDatabaseImp::EnsureSystemTables() {
    // Owners from an earlier run are forgotten; they are filled again only when a table turns up
    // in another schema.
    sequenceOwner_ = informationOwner_ = XiString();
    const XiString sequenceName(kSequenceTable);
    // The plain name is set before the search and stands unless another owner is found.
    SqlTableNames().SetSequenceTableName(sequenceName);
    XiString owner;
    switch (FindTableOwner(sequenceName, owner, XiString("table_name"))) {
    case XiDbOwnerSearch::kFailed:
        return false;
    case XiDbOwnerSearch::kNotFound:
        // Several readable owners arrive here too, see FindTableOwner. With the option off the
        // missing table is tolerated and the information table is still looked up.
        if (Options().GetSystemTableOption()) {
            XiString create("CREATE TABLE ");
            create += QuoteIdentifier(sequenceName);
            create += " (";
            create += QuoteIdentifier(XiString("table_name"));
            create += " ";
            create += XiDbSequenceTableEnding(dialect_);
            if (!ExecuteStatement(create))
                return false;
        }
        break;
    case XiDbOwnerSearch::kFound:
        // A table in the connection's own schema keeps its plain name. One found under SALES is
        // remembered with that owner and named SALES.QuorvantelSequence from here on.
        if (!owner.IsEmpty() && !SameText(owner, GetSchemaName())) {
            sequenceOwner_ = owner;
            SqlTableNames().SetSequenceTableName(owner + "." + sequenceName);
        }
        break;
    }

    const XiString informationName(dialect_ == kXiDialectPervasive ? kPervasiveInformationTable
                                                                   : kInformationTable);
    SqlTableNames().SetInformationTableName(informationName);
    // Must be emptied: for a MySQL table in the connection's own schema FindTableOwner leaves
    // owner alone, and the sequence table's owner would be taken for this one.
    owner = XiString();
    switch (FindTableOwner(informationName, owner, XiString("id"))) {
    case XiDbOwnerSearch::kFailed:
        return false;
    case XiDbOwnerSearch::kNotFound: {
        if (!Options().GetSystemTableOption())
            return true; // nothing made, no version read
        XiString create("CREATE TABLE ");
        create += QuoteIdentifier(informationName);
        create += " ( ";
        create += XiDbInformationTableEnding(dialect_);
        if (!ExecuteStatement(create))
            return false;
        break;
    }
    case XiDbOwnerSearch::kFound:
        if (!owner.IsEmpty() && !SameText(owner, GetSchemaName())) {
            informationOwner_ = owner;
            SqlTableNames().SetInformationTableName(owner + "." + informationName);
        }
        break;
    }
    // A table just created has no row yet; when a version is set, this call writes it.
    return ReadStoredVersion();
}

// Compares the version in row 1 of the information table with GetVersion(). Equal texts pass,
// different ones fail, and a missing version is written. It builds the table name from
// informationOwner_, so EnsureSystemTables has to settle that first.
bool XiDbODBCDatabaseImp::ReadStoredVersion() {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    const XiString informationName(dialect_ == kXiDialectPervasive ? kPervasiveInformationTable
                                                                   : kInformationTable);
    const XiString table = QuoteQualified(informationOwner_, informationName);
    Statement statement;
    if (!statement.Allocate(connection_->connection)) {
        ReportConnectionDiagnostic(*this, connection_->connection);
        return false;
    }
    XiString select("SELECT ");
    select += QuoteIdentifier(XiString("version"));
    select += " FROM ";
    select += table;
    select += " WHERE ";
    select += QuoteIdentifier(XiString("id"));
    select += " = 1";
    if (Options().IsDebug())
        LogLongText(select);
    if (api.Prepare(statement.Get(), Sql(select), SQL_NTS) != SQL_SUCCESS) {
        ReportStatementDiagnostic(*this, statement.Get());
        return false;
    }
    XiString read;
    bool haveVersion = false;
    if (SQL_SUCCEEDED(api.Execute(statement.Get())) && SQL_SUCCEEDED(api.Fetch(statement.Get()))) {
        bool null = false;
        // A null or empty version counts as none stored.
        haveVersion = ReadText(statement.Get(), 1, read, &null) && !null && !read.IsEmpty();
    }
    // The read cursor is let go before the INSERT below, as some drivers allow just one active
    // statement on a connection.
    statement.Free();
    // With 5 stored, a GetVersion() of 5 passes and 6 fails. An empty GetVersion() passes only
    // when nothing is stored. With nothing stored and a 6 to write, control goes on to the INSERT.
    if (haveVersion || GetVersion().IsEmpty()) {
        storedVersion_ = haveVersion ? read : XiString();
        if (!SameText(GetVersion(), storedVersion_))
            return Fail(kXiOdbcErrVersion, kXiMsgOtherVersion, GetFileName(), storedVersion_, GetVersion());
        return true;
    }
    XiString literal;
    // Doubles each quote so that the version stays one SQL literal: v'1 becomes v''1.
    for (int32_t i = 0; i < GetVersion().GetLength(); ++i) {
        if (GetVersion()[i] == '\'')
            literal += '\'';
        literal += GetVersion()[i];
    }
    // The statement names no columns, so the table must consist of id and version, in that order.
    XiString insert("INSERT INTO ");
    insert += table;
    insert += " VALUES( 1, '";
    insert += literal;
    insert += "' )";
    return ExecuteStatement(insert);
}

// --- Owner search ---------------------------------------------------------------

XiDbOwnerSearch XiDbODBCDatabaseImp::FindTableOwner(const XiString& tableName, XiString& owner,
                                                    const XiString& column) {
    // A copy, so the caller keeps its spelling; for DB2 QuorvantelSequence is looked up as
    // QUORVANTELSEQUENCE.
    XiString name = tableName;
    if (dialect_ == kXiDialectDb2)
        name.MakeUpper();
    std::vector<XiString> candidates;
    if (!CollectReadableSchemas(name, column, candidates))
        return XiDbOwnerSearch::kFailed;
    // No owner and several owners give the same answer, as nothing here could choose between two
    // schemas.
    if (candidates.size() != 1)
        return XiDbOwnerSearch::kNotFound;
    // For MySQL a match with the connection's own schema leaves owner as it was passed in, so
    // callers must pass it empty.
    if (dialect_ != kXiDialectMySql || !SameText(candidates[0], GetSchemaName()))
        owner = candidates[0];
    return XiDbOwnerSearch::kFound;
}

// Unlike FindTableOwner this hands over all the readable schemas, be it none or several. They are
// appended to what the array holds; on failure nothing is added.
bool XiDbODBCDatabaseImp::FindTableSchemas(const XiDbTableImp& table, XiStringArray& schemas) {
    XiString name = table.GetName();
    if (dialect_ == kXiDialectDb2)
        name.MakeUpper();
    const XiDbFieldImp* first = table.FieldAt(0);
    std::vector<XiString> candidates;
    if (!CollectReadableSchemas(name, first ? first->GetName() : XiString(), candidates))
        return false;
    for (const XiString& schema : candidates)
        schemas.Append(schema);
    return true;
}

// Works in two ways. Where the driver can list table privileges, the grants decide. For MySQL, and
// for drivers without that call, the tables of this name are listed and each owner is tried with a
// query. Finding no schema is still true, with the list empty.
bool XiDbODBCDatabaseImp::CollectReadableSchemas(const XiString& name, const XiString& column,
                                                 std::vector<XiString>& candidates) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    Statement statement;
    if (!statement.Allocate(connection_->connection)) {
        ReportConnectionDiagnostic(*this, connection_->connection);
        return false;
    }
    bool fallback = dialect_ == kXiDialectMySql;
    if (!fallback) {
        const SQLRETURN rc = api.TablePrivileges(statement.Get(), nullptr, 0, nullptr, 0, Sql(name), SQL_NTS);
        if (rc == SQL_SUCCESS) {
            while (api.Fetch(statement.Get()) == SQL_SUCCESS) {
                XiString schema, privilege, grantee;
                // In this result set column 2 is the schema, 5 the grantee and 6 the privilege. A
                // row whose schema or privilege cannot be read is passed over without ending the
                // search.
                if (!ReadText(statement.Get(), 2, schema) || !ReadText(statement.Get(), 6, privilege))
                    continue;
                if (!SameNoCase(privilege, XiString("select")))
                    continue;
                // A driver that names no grantee (an empty one) grants to
                // whoever can read the catalogue.
                if (!ReadText(statement.Get(), 5, grantee) || grantee.IsEmpty() ||
                    SameNoCase(grantee, GetSchemaName()))
                    AddCandidate(candidates, schema);
            }
        } else {
            XiString state, text;
            if (XiDbODBCReadDiagnostic(SQL_HANDLE_STMT, statement.Get(), state, text)) {
                // IM001 means that the driver lacks the function, HYC00 that the feature is not
                // implemented; both lead to the table listing. Another state is reported and ends
                // the search.
                if (strcmp(state.c_str(), "IM001") != 0 && strcmp(state.c_str(), "HYC00") != 0) {
                    ReportStatementDiagnostic(*this, statement.Get());
                    return false;
                }
                fallback = true;
            }
        }
    }
    if (fallback) {
        if (!statement.Allocate(connection_->connection)) {
            ReportConnectionDiagnostic(*this, connection_->connection);
            return false;
        }
        if (api.Tables(statement.Get(), nullptr, 0, nullptr, 0, Sql(name), SQL_NTS, nullptr, 0) !=
            SQL_SUCCESS) {
            ReportStatementDiagnostic(*this, statement.Get());
            return false;
        }
        std::vector<XiString> listed;
        while (api.Fetch(statement.Get()) == SQL_SUCCESS) {
            XiString schema;
            if (ReadText(statement.Get(), 2, schema))
                AddCandidate(listed, schema);
        }
        // Ends the catalogue cursor before the probes run statements of their own on this
        // connection.
        statement.Free();
        // Only the owners under which the table can really be read count.
        for (const XiString& candidate : listed) {
            // Builds SELECT * FROM owner.name WHERE c <> c. No value differs from itself, so no
            // rows come back, yet the engine must still accept the table, the column and the right
            // to read. A refused probe only drops that owner.
            XiString probe("SELECT * FROM ");
            probe += QuoteQualified(candidate, name);
            probe += " WHERE ";
            probe += QuoteIdentifier(column);
            probe += " <> ";
            probe += QuoteIdentifier(column);
            if (ExecuteStatement(probe))
                candidates.push_back(candidate);
        }
    }
    return true;
}

// --- Data-source settings ---------------------------------------------------------

bool XiDbODBCDatabaseImp::ReadDataSourceSetting(const XiString& dsn, const char* key, UWORD mode,
                                                XiString& out) const {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // A marker that no setting holds: the answer for a missing key.
    static const char kMissing[] = "\x01";
    (void)api.SetConfigMode(mode);
    bool found = false;
    // Tries 1000, 4000, 16000 bytes and so on up to 1024000; a text that does not fit even then
    // counts as not found.
    for (int size = 1000; size <= (1 << 20); size *= 4) {
        std::unique_ptr<char[]> buffer(new char[size]());
        const int length =
            api.GetPrivateProfileString(dsn.c_str(), key, kMissing, buffer.get(), size, "odbc.ini");
        // A result that fills the buffer may be cut short: with 1000 bytes, a length of 999 or
        // more leads to the next size.
        if (length >= size - 1)
            continue;
        // A null key asks for the names of all keys and needs at least one; a named key with an
        // empty value is still found.
        found = length >= 0 && strcmp(buffer.get(), kMissing) != 0 && (key || length > 0);
        if (found)
            out = XiString(buffer.get());
        // Leaves the loop and not the method, so that the configuration mode is always set back
        // below.
        break;
    }
    (void)api.SetConfigMode(ODBC_BOTH_DSN);
    return found;
}

XiString XiDbODBCDatabaseImp::GetServerName() const {
    auto* self = const_cast<XiDbODBCDatabaseImp*>(this);
    XiString server, keys;
    if (self->BindInstaller()) {
        const XiString& dsn = GetFileName();
        // The user's data source first; the system's only when the user has
        // none of that name.
        const UWORD mode =
            ReadDataSourceSetting(dsn, nullptr, ODBC_USER_DSN, keys) ? ODBC_USER_DSN : ODBC_SYSTEM_DSN;
        // An entry that is present but empty returns an empty text without an error; a missing one
        // goes on to the report.
        if (ReadDataSourceSetting(dsn, "Server", mode, server))
            return server;
    }
    XiString text;
    LookupString(text, kXiOdbcMsgNoServer);
    self->ReportError(kXiOdbcErrConnection, text);
    return XiString();
}

// Works for Access only and ignores its argument: the name comes from the working path. With its
// extension it also serves as the data source name, so sales is looked up as sales.mdb.
bool XiDbODBCDatabaseImp::DeleteDatabase(const XiString&) {
    if (dialect_ != kXiDialectAccess)
        return false;
    XiString file = LastComponent(OpenState().GetWorkingPath());
    if (!file.FindText("."))
        file += ".mdb";
    if (!BindInstaller())
        return false;
    // The file to delete is the one the data source names, wherever the
    // current directory is.
    XiString databaseFile;
    // Has to be read before the data source is removed, because the path is stored in it.
    if (!ReadDataSourceSetting(file, "DBQ", ODBC_BOTH_DSN, databaseFile) || databaseFile.IsEmpty())
        return false;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // The installer expects its attributes to end in two zero bytes. A std::string can hold them,
    // and both are appended explicitly.
    std::string attributes("DSN=");
    attributes += file.c_str();
    attributes += '\0';
    attributes += '\0';
    const char* driver = XiDbSqlRegistrationDriver(kXiDialectAccess, false);
    // The entry is removed directly only when the driver's setup refuses; if both fail, the file
    // is kept.
    if (!api.ConfigDataSource(nullptr, ODBC_REMOVE_DSN, driver, attributes.c_str()) &&
        !api.RemoveDSNFromIni(file.c_str()))
        return false;
    // The data source is already gone here, so false can also mean that only the file stayed
    // behind.
    return std::remove(databaseFile.c_str()) == 0;
}
