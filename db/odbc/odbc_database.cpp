// The ODBC database: construction, the binding, Open and Close, data-source
// registration and further connections.

#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_table.h"

#include <unistd.h>

#include <cassert>
#include <cstring>
#include <string>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "db/odbc/odbc_messages.h"
#include "platform/os/library.h"

namespace {

constexpr int32_t kTableKeyword = 2033; // a table of the definition

void MakeODBCDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                      int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new XiDbODBCDatabaseImp(reader, context, loadMode, name));
}

// ODBC declares its input texts as non-const SQLCHAR*, hence the cast. The pointer belongs to the
// XiString, so it is good only while that string lives unchanged, which holds for the arguments of
// a single call.
SQLCHAR* Sql(const XiString& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Keeps the statement log as it was when an Open began, whatever way the
// Open ends.
class StatementLogScope {
public:
    // Reads the flag once at construction. Connect may switch the log on halfway through, and the
    // destructor puts the saved value back on success and failure alike.
    explicit StatementLogScope(XiDbDatabaseImp& database)
        : database_(database), saved_(database.Options().IsDebug()) {}
    ~StatementLogScope() { database_.SetDebug(saved_); }
    StatementLogScope(const StatementLogScope&) = delete;
    StatementLogScope& operator=(const StatementLogScope&) = delete;

private:
    XiDbDatabaseImp& database_;
    bool saved_;
};

// The folder and file name of a data source name: what follows the last
// '/' or '\', and what precedes it ("\" when the separator comes first);
// without a separator the current directory is the folder.
void SplitDataSourcePath(const XiString& path, XiString& folder, XiString& file) {
    int32_t cut = -1;
    for (int32_t i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i;
    if (cut < 0) {
        file = path;
        if (!XinDirectoryGetCurrent(folder))
            folder = XiString();
        return;
    }
    // Mid takes the first and the last index, both included. For "/srv/data/orders" the cut is 9,
    // so the file is characters 10 to 15, "orders", and the folder characters 0 to 8, "/srv/data".
    file = path.Mid(cut + 1, path.GetLength() - 1);
    folder = cut == 0 ? XiString("\\") : path.Mid(0, cut - 1);
}

// A folder that names no root is taken from the current directory: one
// beginning with '.' follows the current directory and a backslash; any
// other follows the drive of a current directory that has one, else the
// current directory and a '/'.
XiString AbsoluteFolder(const XiString& folder) {
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    const int32_t n = folder.GetLength();
    const bool dotted = n > 0 && folder[0] == '.';
    if (!dotted && ((n > 1 && folder[1] == ':') || (n > 0 && isSeparator(folder[0])) ||
                    (n > 1 && isSeparator(folder[1]))))
        return folder;
    XiString current;
    if (!XinDirectoryGetCurrent(current))
        return folder;
    XiString out;
    if (dotted)
        out.Format("%s\\%s", current.c_str(), folder.c_str());
    else if (current.GetLength() > 1 && current[1] == ':')
        out.Format("%s%s", current.Mid(0, 1).c_str(), folder.c_str());
    else
        out.Format("%s/%s", current.c_str(), folder.c_str());
    return out;
}

// One NUL-terminated attribute after another.
void AppendAttribute(std::string& list, const XiString& attribute) {
    // The NUL is part of the list, so the result must be handled by its size and not as a C
    // string. An empty attribute would read as the end of the list, and each caller therefore
    // passes a "KEY=value" text.
    list.append(attribute.c_str(), static_cast<size_t>(attribute.GetLength()));
    list += '\0';
}

} // namespace

// --- Construction -----------------------------------------------------------

XiDbODBCDatabaseImp::XiDbODBCDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context)
    : XiDbDatabaseImp(name, context, kXiDbLoadProject), connection_(new XiDbODBCConnection()) {
    InitialiseFields();
}

XiDbODBCDatabaseImp::XiDbODBCDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode, const XiString& name)
    : XiDbDatabaseImp(XiString("database"), context, loadMode), connection_(new XiDbODBCConnection()) {
    // Holds a count on the object while it is still being built, because the tables made below
    // receive this. A handle taken and dropped meanwhile could otherwise bring the count to zero
    // inside the constructor. The DecRef at the end balances it.
    IncRef();
    InitialiseFields();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            if (reader.GetKeywordId() == kTableKeyword) {
                XiHandle<XiDbTableImp> table(
                    new XiDbODBCTableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
                (void)AddDefinedTable(reader, table);
            } else if (!ReadProperty(reader, context, loadMode)) {
                reader.ReportUnknownProperty();
            }
        }
    }
    FinishDefinition(context, name);
    DecRef();
}

// A close can be refused by a table and leave the connection standing, so it is ended here if it
// is still there. The libraries go last, since disconnecting calls through their entry points;
// after a completed close the unbinding finds both flags 0 and does nothing.
XiDbODBCDatabaseImp::~XiDbODBCDatabaseImp() {
    CloseOnDestroy();
    if (connection_->connection != SQL_NULL_HDBC)
        EndConnection();
    UnbindDriverManager();
}

void XiDbODBCDatabaseImp::InitialiseFields() {
    dateFormat_ = XiString("YYYY-MM-DD");
    SqlTableNames().SetSequenceTableName(XiString("QuorvantelSequence"));
    // Data sources compare texts without regard to case unless told.
    SetCaseSensitive(false);
}

void RegisterODBCDatabase(int32_t code) {
    if (!plat::MappedLibraryPath("odbc32"))
        plat::SetLibraryPath("odbc32", "libodbc.so.2");
    if (!plat::MappedLibraryPath("odbccp32"))
        plat::SetLibraryPath("odbccp32", "libodbcinst.so.2");
    RegisterDatabaseType(code, MakeODBCDatabase);
}

// --- Simple engine operations ----------------------------------------------

XiString XiDbODBCDatabaseImp::GetDateLiteralFormat(int32_t typeCode, int32_t delimiters) const {
    return XiDbSqlDateLiteralFormat(dialect_, typeCode, delimiters != 0);
}

// Fixing has two effects: CloseStorage no longer forgets the code, and ApplyDriverDialect refuses
// a driver of another dialect.
void XiDbODBCDatabaseImp::SetDialect(int32_t code) {
    dialect_ = code;
    if (code != kXiDialectUnknown)
        dialectFixed_ = 1;
}

bool XiDbODBCDatabaseImp::SaveAs(const XiString&) {
    return false;
}

bool XiDbODBCDatabaseImp::CopyDatabase(const XiString&, const XiString&) {
    return false;
}

bool XiDbODBCDatabaseImp::MoveDatabase(const XiString&, const XiString&) {
    return false;
}

XiString XiDbODBCDatabaseImp::GetColumnTypeText(const XiDbFieldImp& field, XiString* baseName) const {
    // A field without a value type gives an empty text, and baseName is then left as the caller
    // set it.
    const XiHandle<XiValueTypeImp>& type = field.ValueType();
    return type.IsSet() ? XiDbSqlColumnType(dialect_, *type, baseName) : XiString();
}

XiString XiDbODBCDatabaseImp::GetSqlServerTypeParts(const XiValueTypeImp& type, int32_t& length,
                                                    int32_t& precision, int32_t& scale) const {
    return XiDbSqlServerTypeParts(dialect_, type, length, precision, scale);
}

// Doubling keeps an inner quote character from ending the identifier early: with the quote
// character ", the name a"b becomes "a""b".
XiString XiDbODBCDatabaseImp::QuoteIdentifier(const XiString& name) const {
    XiString out;
    out += quote_;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        if (name[i] == quote_)
            out += quote_;
        out += name[i];
    }
    out += quote_;
    return out;
}

XiString XiDbODBCDatabaseImp::QuoteQualified(const XiString& owner, const XiString& name) const {
    // Owner and name are quoted separately, so a dot inside either stays part of it: dbo and a.b
    // give "dbo"."a.b". Quoting the joined text would make one identifier of both.
    if (owner.IsEmpty())
        return QuoteIdentifier(name);
    XiString out = QuoteIdentifier(owner);
    out += '.';
    out += QuoteIdentifier(name);
    return out;
}

// --- Binding and diagnostics ------------------------------------------------

bool XiDbODBCDatabaseImp::BindDriverManager() {
    if (connection_->coreBound)
        return true;
    if (!XiDbODBCDriverManager::LoadCore(this))
        return false;
    // Set only after a successful load, so a failed one leaves no reference for
    // UnbindDriverManager to release. The flag also limits this database to one reference however
    // often it is opened.
    connection_->coreBound = 1;
    return true;
}

bool XiDbODBCDatabaseImp::BindInstaller() {
    if (connection_->installerBound)
        return true;
    if (!XiDbODBCDriverManager::LoadInstaller(this))
        return false;
    connection_->installerBound = 1;
    return true;
}

void XiDbODBCDatabaseImp::UnbindDriverManager() {
    // The two libraries are tested separately because the installer is bound only when a data
    // source is created or its driver file is looked up. Clearing each flag makes a second call
    // harmless to the reference counts.
    if (connection_->coreBound) {
        connection_->coreBound = 0;
        XiDbODBCDriverManager::ReleaseCore();
    }
    if (connection_->installerBound) {
        connection_->installerBound = 0;
        XiDbODBCDriverManager::ReleaseInstaller();
    }
}

namespace {

void ReportDiagnostic(XiDbODBCDatabaseImp& database, SQLSMALLINT type, SQLHANDLE handle, int32_t code) {
    XiString state, text;
    if (!XiDbODBCReadDiagnostic(type, handle, state, text))
        return;
    database.ReportError(code, text);
    if (database.Options().IsDebug())
        LogLongText(text);
}

// ODBC requires the disconnect before the handle is freed. Both results are dropped because the
// connection is being given up anyway.
void DisconnectExtra(SQLHDBC connection) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    (void)api.Disconnect(connection);
    (void)api.FreeHandle(SQL_HANDLE_DBC, connection);
}

} // namespace

void XiDbODBCDatabaseImp::ReportConnectionDiagnostic(XiDbODBCDatabaseImp& database, SQLHDBC connection) {
    ReportDiagnostic(database, SQL_HANDLE_DBC, connection, kXiOdbcErrDriver);
}

void XiDbODBCDatabaseImp::ReportStatementDiagnostic(XiDbODBCDatabaseImp& database, SQLHSTMT statement) {
    ReportDiagnostic(database, SQL_HANDLE_STMT, statement, kXiOdbcErrDriver);
}

bool XiDbODBCDatabaseImp::FailWithText(int32_t code, const XiString& text) {
    ReportError(code, text);
    return false;
}

// --- Connection -------------------------------------------------------------

void XiDbODBCDatabaseImp::FreeConnectionHandle() {
    // Used directly for a handle that was allocated but never connected; a connected one goes
    // through EndConnection, which disconnects first. The null left behind makes repeated calls do
    // nothing.
    if (connection_->connection == SQL_NULL_HDBC)
        return;
    (void)XiDbODBCDriverManager::Api().FreeHandle(SQL_HANDLE_DBC, connection_->connection);
    connection_->connection = SQL_NULL_HDBC;
}

void XiDbODBCDatabaseImp::EndConnection() {
    // Counting up marks connections still held by ranges as belonging to a past opening. One taken
    // at epoch 3 and handed back after this step finds epoch 4, so ReleaseExtraConnection
    // disconnects it and does not keep it for the next opening.
    ++connectionEpoch_;
    if (keptConnection_ != SQL_NULL_HDBC) {
        SQLHDBC kept = keptConnection_;
        keptConnection_ = SQL_NULL_HDBC;
        DisconnectExtra(kept);
    }
    if (connection_->connection != SQL_NULL_HDBC)
        (void)XiDbODBCDriverManager::Api().Disconnect(connection_->connection);
    FreeConnectionHandle();
}

void XiDbODBCDatabaseImp::SetIsolationLevel(int32_t level) {
    static const SQLULEN kLevels[] = {SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED,
                                      SQL_TXN_REPEATABLE_READ, SQL_TXN_SERIALIZABLE};
    // The level is an index into kLevels, so the range test must come before its use; 1 selects
    // SQL_TXN_READ_COMMITTED. The attribute is an integer carried in the pointer argument itself,
    // not the address of one. A refusal by the driver is ignored.
    if (level < 0 || level > 3 || connection_->connection == SQL_NULL_HDBC)
        return;
    (void)XiDbODBCDriverManager::Api().SetConnectAttr(connection_->connection, SQL_ATTR_TXN_ISOLATION,
                                                      reinterpret_cast<SQLPOINTER>(kLevels[level]), 0);
}

namespace {

// Allocates a connection handle on the shared environment; a refusal
// reports the environment's diagnostic as 210.
bool AllocateConnection(XiDbODBCDatabaseImp& database, SQLHDBC& out) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    out = SQL_NULL_HDBC;
    // Connect creates the environment before the first allocation. A failed allocation yields no
    // connection handle to question, so the diagnostic has to come from the environment.
    SQLHENV environment = XiDbODBCDriverManager::GetEnvironment();
    if (api.AllocHandle(SQL_HANDLE_DBC, environment, &out) == SQL_SUCCESS)
        return true;
    out = SQL_NULL_HDBC;
    XiString state, text;
    if (XiDbODBCReadDiagnostic(SQL_HANDLE_ENV, environment, state, text)) {
        database.ReportError(kXiOdbcErrConnection, text);
        if (database.Options().IsDebug())
            LogLongText(text);
    }
    return false;
}

// SQL_SUCCESS_WITH_INFO is a working connection with a message attached, as when a server
// announces the database it has switched to. Treating it as a failure would refuse usable data
// sources.
bool Connected(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLRETURN ConnectTo(SQLHDBC connection, const XiString& dsn, const XiString& user, const XiString& password) {
    return XiDbODBCDriverManager::Api().Connect(connection, Sql(dsn), SQL_NTS, Sql(user), SQL_NTS,
                                                Sql(password), SQL_NTS);
}

} // namespace

// Connects with the file name, the schema name and the password stored by Connect, so it needs an
// Open that got that far. On success the caller owns the handle and gives it back through
// ReleaseExtraConnection; on failure out is null.
bool XiDbODBCDatabaseImp::OpenExtraConnection(SQLHDBC& out) {
    if (!AllocateConnection(*this, out))
        return false;
    if (Connected(ConnectTo(out, GetFileName(), GetSchemaName(), password_)))
        return true;
    // The diagnostic records belong to the handle and vanish with it, so the text is read before
    // the handle is freed. The error is reported even if no record was found, then with an empty
    // text.
    XiString state, text;
    (void)XiDbODBCReadDiagnostic(SQL_HANDLE_DBC, out, state, text);
    (void)XiDbODBCDriverManager::Api().FreeHandle(SQL_HANDLE_DBC, out);
    out = SQL_NULL_HDBC;
    return FailWithText(kXiOdbcErrConnection, text);
}

bool XiDbODBCDatabaseImp::TakeKeptConnection(SQLHDBC& out) {
    // Ownership moves to the caller: with the member cleared, a second range cannot receive the
    // same connection, and EndConnection no longer ends it.
    out = keptConnection_;
    keptConnection_ = SQL_NULL_HDBC;
    return out != SQL_NULL_HDBC;
}

void XiDbODBCDatabaseImp::ReleaseExtraConnection(SQLHDBC connection, uint32_t epoch, bool keep) {
    if (connection == SQL_NULL_HDBC)
        return;
    // A connection is handed back once: the kept one was taken by a range.
    assert(connection != keptConnection_);
    // All conditions must hold for the connection to be kept. If one fails, such as a second range
    // ending while one connection is already kept, it is disconnected at once, so that every
    // handle passed in is either stored or freed.
    if (keep && epoch == connectionEpoch_ && IsOpen() && connection_->connection != SQL_NULL_HDBC &&
        keptConnection_ == SQL_NULL_HDBC) {
        keptConnection_ = connection;
        return;
    }
    DisconnectExtra(connection);
}

bool XiDbODBCDatabaseImp::OpenStorage(const XiString& dataSource, const XiString& user,
                                      const XiString& password, const XiString& catalog, bool create) {
    // Declared first so that it is destroyed last, after the clean-up below, and the log setting
    // returns to its former value on each way out.
    StatementLogScope logScope(*this);
    // A connection kept by a Close that a table refused is ended first.
    if (connection_->connection != SQL_NULL_HDBC)
        EndConnection();
    if (Connect(dataSource, user, password, catalog, create))
        return true;
    // Connect can fail before it has a handle, after freeing it, or with a live connection, so the
    // handle decides whether there is something to end.
    if (connection_->connection != SQL_NULL_HDBC)
        EndConnection();
    // Connect raises the open flag before its last steps, so a failure in those would otherwise
    // leave a database that claims to be open without a connection.
    ClearOpenFlag();
    return false;
}

bool XiDbODBCDatabaseImp::Connect(const XiString& dataSource, const XiString& user, const XiString& password,
                                  const XiString& catalog, bool create) {
    // Checked before anything is loaded or allocated. Only a dialect already set to Access or
    // Pervasive allows an empty user; while the dialect is unknown, an empty user is refused even
    // if the driver would turn out to be one of these.
    if (user.IsEmpty() && dialect_ != kXiDialectAccess && dialect_ != kXiDialectPervasive)
        return Fail(kXiOdbcErrConnection, kXiOdbcMsgNoUser);
    if (!BindDriverManager())
        return false;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    // One environment serves all the databases, so only the first Open to get here creates it. The
    // ODBC version must be set before a connection handle is allocated on it. SetEnvironment comes
    // last, so an environment that refused the version is freed and never shared.
    if (XiDbODBCDriverManager::GetEnvironment() == SQL_NULL_HENV) {
        SQLHENV environment = SQL_NULL_HENV;
        if (api.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment) != SQL_SUCCESS)
            return Fail(kXiOdbcErrConnection, kXiOdbcMsgEnvironment);
        if (api.SetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                           0) != SQL_SUCCESS) {
            (void)api.FreeHandle(SQL_HANDLE_ENV, environment);
            return Fail(kXiOdbcErrConnection, kXiOdbcMsgEnvironment);
        }
        XiDbODBCDriverManager::SetEnvironment(environment);
    }
    if (!AllocateConnection(*this, connection_->connection))
        return false;

    if (!Connected(ConnectTo(connection_->connection, dataSource, user, password))) {
        // The text is read now because later calls on the handle replace its records.
        // CreateDataSource receives it and reports it when it cannot help, so the user sees why
        // the first connect failed.
        XiString state, connectMessage;
        (void)XiDbODBCReadDiagnostic(SQL_HANDLE_DBC, connection_->connection, state, connectMessage);
        // Creating a data source needs a driver name, which is chosen by the dialect, so with an
        // unknown dialect the connect failure is final.
        if (!create || dialect_ == kXiDialectUnknown) {
            FreeConnectionHandle();
            return FailWithText(kXiOdbcErrConnection, connectMessage);
        }
        if (!CreateDataSource(dataSource, user, password, connectMessage)) {
            FreeConnectionHandle();
            return false;
        }
    }

    // The answer is a bit mask and only the SQL_GD_BOUND bit, 8, matters here: 11 (1+2+8) sets the
    // flag to 1, 3 (1+2) sets it to 0. If the driver refuses the question, the flag keeps its
    // former value and the Open goes on.
    SQLUINTEGER extensions = 0;
    if (api.GetInfo(connection_->connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                    nullptr) != SQL_SUCCESS)
        ReportConnectionDiagnostic(*this, connection_->connection);
    else
        dataOnBoundColumns_ = (extensions & SQL_GD_BOUND) != 0 ? 1 : 0;

    // The driver's file name, however long the driver makes it.
    XiString driverFile;
    {
        SQLSMALLINT length = 0;
        // Zeroed so that a refused call leaves an empty name, not whatever was on the stack.
        char buffer[1000] = {0};
        if (api.GetInfo(connection_->connection, SQL_DRIVER_NAME, buffer, sizeof buffer, &length) !=
            SQL_SUCCESS)
            ReportConnectionDiagnostic(*this, connection_->connection);
        driverFile = XiString(buffer);
    }
    // Must precede the first statement: it sets quote_, which the USE below is built with, and the
    // dialect that the following branches test.
    if (!ApplyDriverDialect(driverFile, dataSource))
        return false;

    // From here on a failure returns with the flag set and the connection live; OpenStorage undoes
    // both.
    SetOpenFlag();
    if (Options().GetOpenDebugOption())
        SetDebug(true);

    if (!catalog.IsEmpty() && (dialect_ == kXiDialectSqlServer || dialect_ == kXiDialectMySql)) {
        // The catalog is quoted as an identifier, so with the quote character " the catalog sales
        // gives USE "sales". For other dialects a catalog is ignored without an error.
        XiString use("USE ");
        use += QuoteIdentifier(catalog);
        if (!ExecuteStatement(use))
            return Fail(kXiOdbcErrConnection, kXiOdbcMsgCatalog, catalog);
    }
    SetIsolationLevel(1);
    if (dialect_ == kXiDialectSybase5 || dialect_ == kXiDialectAsa7 || dialect_ == kXiDialectAsa8) {
        (void)ExecuteStatement(XiString("SET OPTION ROW_COUNTS='ON'"));
    } else if (dialect_ == kXiDialectSqlServer) {
        // The SQL Server driver's attribute that keeps cursors open over
        // commit and rollback.
        constexpr SQLINTEGER kPreserveCursors = 1204;
        if (api.SetConnectAttr(connection_->connection, kPreserveCursors, reinterpret_cast<SQLPOINTER>(1),
                               0) != SQL_SUCCESS)
            ReportConnectionDiagnostic(*this, connection_->connection);
    }
    // Comes before the tables are opened, and its failure ends the Open.
    if (!EnsureSystemTables())
        return false;
    // OpenExtraConnection reads this member, so it is set before the tables open.
    password_ = password;

    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        XiDbTableImp* table = Tables().At(i);
        if (table->Open())
            continue;
        // The most specific error wins: the table's own, else one already reported on the
        // database, else a general message with the table's name. The first table that refuses
        // ends the Open.
        if (table->GetErrorReceiver()->GetCode() != 0)
            ReportError(table->GetErrorReceiver()->GetCode(), table->GetErrorReceiver()->GetMessage());
        else if (GetErrorReceiver()->GetCode() == 0)
            Fail(kXiOdbcErrConnection, kXiOdbcMsgTableNotOpened, table->GetName());
        return false;
    }
    return true;
}

XiString XiDbODBCDatabaseImp::DriverFileOf(const XiString& dataSource) {
    if (!connection_->installerBound) {
        // Unlike BindInstaller, this passes no database to LoadInstaller, and a failed load merely
        // gives an empty answer. The flag is the same one, so UnbindDriverManager releases this
        // reference too.
        if (!XiDbODBCDriverManager::LoadInstaller(nullptr))
            return XiString();
        connection_->installerBound = 1;
    }
    XiString driver;
    if (!ReadDataSourceSetting(dataSource, "Driver", ODBC_BOTH_DSN, driver) || driver.IsEmpty())
        return XiString();
    // The setting holds either a file or a name. A value such as /usr/lib/libdrv.so is the answer
    // itself; one such as PostgreSQL names a section of odbcinst.ini, whose own Driver entry gives
    // the file.
    if (strchr(driver.c_str(), '/'))
        return driver;
    // A driver by its name in the driver manager's list of drivers.
    char buffer[4096] = {0};
    const int length = XiDbODBCDriverManager::Api().GetPrivateProfileString(
        driver.c_str(), "Driver", "", buffer, sizeof buffer, "odbcinst.ini");
    // A length of 4095 fills the buffer and may be a cut-off path, so it counts as not found; the
    // longest path accepted has 4094 characters.
    return length > 0 && length < static_cast<int>(sizeof buffer) - 1 ? XiString(buffer) : XiString();
}

bool XiDbODBCDatabaseImp::ApplyDriverDialect(const XiString& driverFile, const XiString& dataSource) {
    XiDbSqlDriverDialect found{};
    // The set-up's file is only asked for when the reported name is not
    // enough, as reading it loads the installer library.
    if (!XiDbFindDriverDialect(driverFile, XiString(), found) &&
        !XiDbFindDriverDialect(driverFile, DriverFileOf(dataSource), found))
        return Fail(kXiOdbcErrConnection, kXiOdbcMsgUnknownDriver, driverFile);
    // Applies to any dialect already set. The check stands before the assignments, so a
    // contradicting driver changes none of the settings below.
    if (dialect_ != kXiDialectUnknown && dialect_ != found.code)
        return Fail(kXiOdbcErrConnection, kXiOdbcMsgOtherDialect);
    // Must be read before the next line overwrites dialect_, as the shared-connection decision
    // further down depends on it.
    const bool wasUnknown = dialect_ == kXiDialectUnknown;
    dialect_ = found.code;
    // A missing pattern leaves the format as it was, for instance the YYYY-MM-DD that
    // InitialiseFields gave the dates.
    if (found.timePattern)
        timeFormat_ = XiString(found.timePattern);
    if (found.datePattern)
        dateFormat_ = XiString(found.datePattern);
    if (found.dateTimePattern)
        dateTimeFormat_ = XiString(found.dateTimePattern);
    quote_ = found.quote;
    orderRules_ = XiDbSqlOrderRulesOf(driverFile, dialect_);
    // Ranges stop using connections of their own only when the dialect was detected in this Open.
    // If it was set beforehand, ownConnections_ stays as it is, even for such a driver.
    if (found.sharesConnection && wasUnknown)
        ownConnections_ = 0;
    return true;
}

bool XiDbODBCDatabaseImp::CloseStorage() {
    bool failed = false;
    // Each table is asked to close even after one has refused, so the errors of all of them reach
    // the database. With a refusal the connection, the binding and the open flag stay as they are,
    // and the close can be tried again.
    for (int32_t i = 0; i < Tables().GetCount(); ++i) {
        XiDbTableImp* table = Tables().At(i);
        if (table->Close())
            continue;
        if (table->GetErrorReceiver()->GetCode() != 0)
            (void)table->GetErrorReceiver()->ForwardTo(GetErrorReceiver());
        failed = true;
    }
    if (failed)
        return false;
    // Every open level goes: a connection left in a transaction would keep
    // its changes undecided until the driver's disconnect.
    while (InTransaction(false) && AbortTransaction()) {
    }
    // The order matters: the rollback above needs the connection, and the disconnect needs the
    // library that UnbindDriverManager lets go.
    EndConnection();
    UnbindDriverManager();
    ClearOpenFlag();
    // A detected dialect must not bind the next Open, which may meet another driver;
    // ApplyDriverDialect would refuse it as a contradiction.
    if (!dialectFixed_)
        dialect_ = kXiDialectUnknown;
    return true;
}

// --- Creating a data source ---------------------------------------------------

bool XiDbODBCDatabaseImp::CreateDataSource(const XiString& dataSource, const XiString& user,
                                           const XiString& password, const XiString& connectMessage) {
    // No driver name means that data sources of this dialect are not registered here. The text of
    // the failed connect is reported, since that is the user's actual problem.
    const char* driver = XiDbSqlRegistrationDriver(dialect_, engineInterface_ != 0);
    if (!driver)
        return FailWithText(kXiOdbcErrConnection, connectMessage);
    if (!BindInstaller())
        return false;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();

    // The installed drivers, one NUL-terminated name after the other, the
    // list ended by an empty name; the buffer grows until the list fits.
    bool installed = false;
    // The sizes run 4000, 8000, 16000, 32000, 64000, 65535. WORD has 16 bits, so doubling a size
    // above 32767 would wrap round to a smaller one; the last step is therefore the largest value
    // it can hold.
    for (WORD size = 4000;; size = size > 32767 ? 65535 : static_cast<WORD>(size * 2)) {
        std::unique_ptr<char[]> names(new char[size]());
        WORD used = 0;
        if (!api.GetInstalledDrivers(names.get(), size, &used))
            break;
        // A list that fills the buffer to its last byte may have been cut, so it is fetched again
        // with more room. At 65535 no larger buffer is possible and the list is searched as it
        // stands.
        if (used + 1 >= size && size != 65535)
            continue;
        for (const char* name = names.get(); *name && name < names.get() + size; name += strlen(name) + 1)
            installed = installed || strcmp(name, driver) == 0;
        break;
    }
    if (!installed)
        return FailWithText(kXiOdbcErrConnection, connectMessage);

    XiString folder, file;
    SplitDataSourcePath(dataSource, folder, file);
    folder = AbsoluteFolder(folder);
    // Only a name without a dot gets the extension: orders becomes orders.mdb. This happens before
    // the path is built, so the extended name also becomes the data source's name in the DSN
    // attribute.
    if (dialect_ == kXiDialectAccess && !file.FindText("."))
        file += ".mdb";
    XiString path;
    path.Format("%s/%s", folder.c_str(), file.c_str());
    // The installer keeps each attribute as one line of the data-source
    // settings, and the Access set-up reads CREATE_DB's path up to the next
    // quote; neither has an escape. A path holding a line break, or the
    // quote where the file is to be created, would add or change attributes:
    // it is refused before anything is registered.
    const bool creating = dialect_ == kXiDialectAccess && access(path.c_str(), F_OK) != 0;
    const bool quoteInside = quote_ != 0 && std::strchr(path.c_str(), quote_) != nullptr;
    if (std::strpbrk(path.c_str(), "\r\n") || (creating && quoteInside))
        return Fail(kXiOdbcErrConnection, kXiMsgDataSourcePathUnfit, path);

    // The password goes to SQLConnect only: a registered data source is
    // readable by every program of the user.
    std::string attributes;
    XiString text;
    text.Format("DSN=%s", file.c_str());
    AppendAttribute(attributes, text);
    text.Format("DBQ=%s", path.c_str());
    AppendAttribute(attributes, text);
    text.Format("DefaultDir=%s", folder.c_str());
    AppendAttribute(attributes, text);
    text.Format("DatabaseName=%s", GetName().c_str());
    AppendAttribute(attributes, text);
    text.Format("DatabaseFile=%s", path.c_str());
    AppendAttribute(attributes, text);
    text.Format("UID=%s", user.c_str());
    AppendAttribute(attributes, text);
    if (dialect_ == kXiDialectAccess)
        AppendAttribute(attributes, XiString("FIL=MS Access;"));

    if (creating) {
        // CREATE_DB goes into a copy, so the registration that follows uses the plain list: it
        // does not ask for the file a second time, and the fallback in RegisterDataSource does not
        // write the request into the settings as if it were an attribute.
        std::string withCreate = attributes;
        text.Format("CREATE_DB=%c%s%c General", quote_, path.c_str(), quote_);
        AppendAttribute(withCreate, text);
        withCreate += '\0';
        if (!api.ConfigDataSource(nullptr, ODBC_ADD_DSN, driver, withCreate.c_str()))
            return FailWithText(kXiOdbcErrConnection, connectMessage);
    }
    if (!RegisterDataSource(driver, file, attributes))
        return FailWithText(kXiOdbcErrConnection, connectMessage);
    // Connects by the name just registered, which is the file part and not the whole dataSource
    // text. The handle is the one Connect allocated, and Connect frees it if this fails.
    if (Connected(ConnectTo(connection_->connection, file, user, password)))
        return true;
    ReportConnectionDiagnostic(*this, connection_->connection);
    return false;
}

bool XiDbODBCDatabaseImp::RegisterDataSource(const char* driver, const XiString& dsn,
                                             const std::string& attributes) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    std::string list = attributes;
    // The installer expects an empty string at the end of the list, hence a second NUL after that
    // of the last attribute. It is added to a copy, because the loop below walks the attributes by
    // their size.
    list += '\0';
    if (api.ConfigDataSource(nullptr, ODBC_ADD_DSN, driver, list.c_str()))
        return true;
    // Drivers without a set-up routine: the data source goes into the
    // user's data-source settings, attribute by attribute.
    (void)api.SetConfigMode(ODBC_USER_DSN);
    bool written = api.WriteDSNToIni(dsn.c_str(), driver);
    // Steps from one NUL-terminated attribute to the next, up to the size of the text, and stops
    // at the first write that fails.
    for (const char* a = attributes.c_str(); written && a < attributes.c_str() + attributes.size();
         a += strlen(a) + 1) {
        // Splits at the first '=', so a value may contain further ones: DBQ=/srv/a=b.mdb gives the
        // key DBQ and the value /srv/a=b.mdb. DSN is skipped because it is already the name of the
        // section being written.
        const char* equals = strchr(a, '=');
        if (!equals || strncmp(a, "DSN=", 4) == 0)
            continue;
        XiString key(a, static_cast<int32_t>(equals - a));
        written = api.WritePrivateProfileString(dsn.c_str(), key.c_str(), equals + 1, "odbc.ini");
    }
    (void)api.SetConfigMode(ODBC_BOTH_DSN);
    // The configuration mode set above holds for later installer calls as well, so it is put back
    // to both kinds of data source before returning, even when a write failed.
    return written;
}
