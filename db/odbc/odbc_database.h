#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/odbc/driver_manager.h"
#include "db/odbc/sql_dialect.h"

class XiDbContextImp;
class XiDbFieldImp;
class XiDbODBCTableImp;

// The per-database record of the ODBC binding: the connection handle and
// whether this database holds a reference to each library.
struct XiDbODBCConnection {
    SQLHDBC connection = SQL_NULL_HDBC; // null while not connected
    uint8_t coreBound = 0;              // one reference to the driver manager
    uint8_t installerBound = 0;         // one reference to the installer
};

// The answer of an owner search: one owner qualifies, none or several do,
// or the search itself failed (the failure is reported).
enum class XiDbOwnerSearch { kFound, kNotFound, kFailed };

// A project database of kind 2 whose tables live in an ODBC data source.
//
// Open (the open protocol's OpenStorage: data source, user, password,
// catalog, create flag) binds the driver manager, connects, finds the SQL
// dialect from the driver, ensures the sequence and information tables,
// compares the stored schema version and opens every table; every failure
// after the connect ends the connection again, so a failed Open leaves the
// database closed and unconnected. Close (CloseStorage) closes the tables,
// rolls an open transaction back, disconnects and lets the binding go.
//
// The dialect is 0 until detected or fixed by SetDialect; a fixed dialect
// that the driver contradicts refuses the Open, and a detected one is
// forgotten at Close.
//
// Transactions: a project's levels reach the connection only when a row
// change asks for them (the base's deferred levels); the first engine level
// switches autocommit off, the outermost commit or rollback ends the
// transaction with SQLTransact and switches autocommit on again. A commit
// the server refuses is rolled back, so that autocommit is never left off.
class XiDbODBCDatabaseImp : public XiDbDatabaseImp {
    XI_TYPE_OWN(XiDbODBCDatabaseImp)

public:
    // A database outside any definition.
    XiDbODBCDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context);
    // Built from a definition node; a non-empty name replaces the defined
    // one.
    XiDbODBCDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                        const XiString& name);
    // Closes an open database, then lets the binding go.
    ~XiDbODBCDatabaseImp() override;

    static XiTypeId TypeId() noexcept { return StaticTypeId(); }

    // --- The engine's operations ------------------------------------------

    int32_t GetDatabaseType() const override { return kXiDbTypeOdbc; }
    int32_t GetDriverKind() const override { return dialect_; }
    XiString GetDateLiteralFormat(int32_t typeCode, int32_t delimiters) const override;
    char GetQuoteChar() const override { return quote_; }
    // Stores the code; a code other than 0 also fixes it.
    void SetDialect(int32_t code) override;
    // Whether the server orders nulls below every value (by its driver).
    bool NullsFirst() const override { return orderRules_.nullsLow; }
    bool Reopen() override { return true; }
    [[nodiscard]] bool SaveAs(const XiString& path) override;
    bool CopyDatabase(const XiString& from, const XiString& to) override;
    bool MoveDatabase(const XiString& from, const XiString& to) override;
    // The "Server" setting of the data source: the user's data sources
    // first, then the system's; none reports 210/2217 and answers empty.
    XiString GetServerName() const override;
    // Access only: removes the data source named after the path text's last
    // component and deletes the file its DBQ setting names.
    bool DeleteDatabase(const XiString& path) override;
    // Empties the table and lists the names of the machine's data sources
    // into its first column; false only when the driver manager cannot be
    // loaded.
    bool ListTables(const XiHandleBase& argument) override;
    // Closes the database and removes the data source named after the last
    // part of its path; false on SQL Server and Oracle, whose data sources
    // are not the project's.
    bool Unregister() override;
    // Converts this (old-schema, open) database's tables to the plan's new
    // schema: every table is checked first (a refusal changes nothing,
    // 210 with 2165 or 2170), then converted in table order; the new
    // version is written last.
    bool ExecuteConversion(const XiHandleBase& plan, const XiHandle<XiDbDatabaseImp>& newDatabase,
                           const XiHandleBase& progress) override;
    // Runs the text on the connection; SQL_NO_DATA counts as success.
    bool ExecuteStatement(const XiString& statement) override;
    [[nodiscard]] bool OpenStorage(const XiString& dataSource, const XiString& user, const XiString& password,
                                   const XiString& catalog, bool create) override;
    bool CloseStorage() override;
    bool BeginEngineTransaction(bool bulk) override;
    bool CommitEngineTransaction(bool notify) override;
    bool RollbackEngineTransaction() override;

    // --- Connection ---------------------------------------------------------

    // Binds the libraries once per database; true at once when bound.
    bool BindDriverManager();
    bool BindInstaller();
    // Lets each bound library go.
    void UnbindDriverManager();
    // The first diagnostic record of the handle as 206 with the driver's
    // text (and to the debug log while the statement log is on); nothing
    // when the handle has none.
    static void ReportConnectionDiagnostic(XiDbODBCDatabaseImp& database, SQLHDBC connection);
    static void ReportStatementDiagnostic(XiDbODBCDatabaseImp& database, SQLHSTMT statement);
    // Transaction isolation 0 read uncommitted, 1 read committed, 2
    // repeatable read, 3 serializable; any other level does nothing.
    void SetIsolationLevel(int32_t level);
    // A further connection to the data source with the user and password
    // of the last Open; failures report 210 with the driver's text.
    [[nodiscard]] bool OpenExtraConnection(SQLHDBC& out);
    // Ranges hand their further connection back when they end, and the next
    // range that needs one takes it instead of connecting again (a connect
    // costs the server a new process). At most one is kept; it is idle (no
    // statement, autocommit on, as a fresh one) and ends with the
    // database's own connection. Take answers false when none is kept.
    // The epoch names the opening a connection belongs to: one handed back
    // from another opening, or with keep false, is disconnected.
    bool TakeKeptConnection(SQLHDBC& out);
    void ReleaseExtraConnection(SQLHDBC connection, uint32_t epoch, bool keep);
    uint32_t GetConnectionEpoch() const noexcept { return connectionEpoch_; }
    bool HoldsKeptConnection() const noexcept { return keptConnection_ != SQL_NULL_HDBC; }

    // The one owner (schema) under which the connected user can read the
    // table; the owner is written only when found. The column is any column
    // of the table, used to probe candidates where the driver cannot list
    // privileges.
    XiDbOwnerSearch FindTableOwner(const XiString& table, XiString& owner, const XiString& column);

    // Looks the table up in the data source (its owner's schema, the
    // user's, any readable one), compares its columns with the fields,
    // fixes the table's owner, and creates it when it is nowhere.
    bool CheckTable(XiDbODBCTableImp& table);
    // Appends the schemas in which a table of the name is readable; false
    // only when the connection failed.
    bool FindTableSchemas(const XiDbTableImp& table, XiStringArray& schemas);

    // The identifier between two quote characters, an inner one doubled.
    XiString QuoteIdentifier(const XiString& name) const;
    // The quoted name, after the quoted owner and "." when there is one.
    XiString QuoteQualified(const XiString& owner, const XiString& name) const;

    // --- State --------------------------------------------------------------

    int32_t GetDialect() const noexcept { return dialect_; }
    bool IsDialectFixed() const noexcept { return dialectFixed_ != 0; }
    void SetEngineInterface(bool flag) noexcept { engineInterface_ = flag ? 1 : 0; }
    bool UsesEngineInterface() const noexcept { return engineInterface_ != 0; }
    XiString GetTimeFormat() const { return timeFormat_; }
    XiString GetDateFormat() const { return dateFormat_; }
    XiString GetDateTimeFormat() const { return dateTimeFormat_; }
    bool UsesOwnConnections() const noexcept { return ownConnections_ != 0; }
    bool CanGetDataOnBoundColumns() const noexcept { return dataOnBoundColumns_ != 0; }
    // How the server orders the rows of a SELECT (set from the driver at
    // Open); ranges compare and search by it.
    const XiDbSqlOrderRules& GetOrderRules() const noexcept { return orderRules_; }
    void SetOrderRules(const XiDbSqlOrderRules& rules) noexcept { orderRules_ = rules; }
    XiDbODBCConnection& GetConnection() noexcept { return *connection_; }
    const XiDbODBCConnection& GetConnection() const noexcept { return *connection_; }
    // The version read from the information table at the last Open.
    const XiString& GetStoredVersion() const noexcept { return storedVersion_; }
    XiString GetStoredVersionText() const override { return storedVersion_; }
    // The owners under which the system tables were found (empty: the
    // connected user's or none).
    const XiString& GetSequenceTableOwner() const noexcept { return sequenceOwner_; }
    const XiString& GetInformationTableOwner() const noexcept { return informationOwner_; }

    // The column type after a field's name in CREATE and ALTER TABLE.
    XiString GetColumnTypeText(const XiDbFieldImp& field, XiString* baseName) const;
    XiString GetSqlServerTypeParts(const XiValueTypeImp& type, int32_t& length, int32_t& precision,
                                   int32_t& scale) const;

private:
    void InitialiseFields();
    // One Open after the binding; the caller restores the statement log.
    bool Connect(const XiString& dataSource, const XiString& user, const XiString& password,
                 const XiString& catalog, bool create);
    // Registers a data source for the dialect's driver and connects to it;
    // the connect message is the text of the failed first connect.
    [[nodiscard]] bool CreateDataSource(const XiString& dataSource, const XiString& user,
                                        const XiString& password, const XiString& connectMessage);
    [[nodiscard]] bool RegisterDataSource(const char* driver, const XiString& dsn,
                                          const std::string& attributes);
    // Sets the dialect of the driver that answered the connection, found by
    // its reported name or by the file the data source's set-up names.
    bool ApplyDriverDialect(const XiString& driverFile, const XiString& dataSource);
    // The driver file of the data source's set-up; empty when none is named.
    XiString DriverFileOf(const XiString& dataSource);
    bool EnsureSystemTables();
    // The schemas under which the connected user can read a table of the
    // name: by the privileges the driver lists, else every schema that
    // lists it and answers a probe over the column; false when a catalogue
    // call failed (reported).
    bool CollectReadableSchemas(const XiString& name, const XiString& column, std::vector<XiString>& out);
    // One comparison of the table with the schema's columns; the notes go
    // to the log at once, or wait in the lists (then the first failing
    // field ends the comparison).
    bool CompareTable(const XiDbTableImp& table, const XiString& schema, const XiString& tableName,
                      XiStringArray* failures, XiStringArray* lengths, bool& failed);
    // The steps of CheckTable: the Pervasive driver's name and count limits;
    // the table under its own owner; else under the user's schema or the
    // one readable schema that holds it.
    bool CheckPervasiveLimits(const XiDbODBCTableImp& table, const XiString& name);
    bool CheckTableInOwner(XiDbODBCTableImp& table, const XiString& name, const XiString& owner);
    bool CheckTableInSchemas(XiDbODBCTableImp& table, const XiString& name);
    bool CheckTableInOwnSchema(XiDbODBCTableImp& table, const XiString& name, const XiString& schema,
                               const XiString& listedSchema);
    bool CheckTableInReadableSchemas(XiDbODBCTableImp& table, const XiString& name, const XiString& schema);
    // Reports the failed catalogue call (a null statement: the allocation)
    // and leaves the database closed; always false.
    bool CatalogueFailed(SQLHSTMT statement);
    bool ReadStoredVersion();
    // Disconnects and frees the connection handle, and a kept further one.
    void EndConnection();
    void FreeConnectionHandle();
    template <class... A> bool Fail(int32_t code, int32_t messageId, const A&... args);
    bool FailWithText(int32_t code, const XiString& text);
    // The part of a rollback on the connection: SQLTransact and the
    // connection's modes; false when the driver refused a step.
    [[nodiscard]] bool RollbackConnection(bool lastLevel);
    [[nodiscard]] bool SetAutocommit(bool on);
    // Reads the value of a setting of a data source from the user's or the
    // system's settings; false when the section or the key is missing.
    bool ReadDataSourceSetting(const XiString& dsn, const char* key, UWORD mode, XiString& out) const;

    std::unique_ptr<XiDbODBCConnection> connection_; // never null
    int32_t dialect_ = kXiDialectUnknown;            // XiDbSqlDialect
    uint8_t dialectFixed_ = 0;                       // set by SetDialect; survives Close
    uint8_t engineInterface_ = 0;                    // Pervasive: the engine interface driver
    uint8_t ownConnections_ = 1;                     // each range opens a connection of its own
    uint8_t dataOnBoundColumns_ = 0;                 // SQLGetData allowed on bound columns
    XiDbSqlOrderRules orderRules_{false, true};      // the server's order of texts and nulls
    XiString timeFormat_;                            // literal patterns, set by the dialect
    XiString dateFormat_;
    XiString dateTimeFormat_;
    XiString password_;                      // of the last successful Open; for further connections
    SQLHDBC keptConnection_ = SQL_NULL_HDBC; // a range's further connection, idle, for the next range
    uint32_t connectionEpoch_ = 0;           // counts the ends of the database's connection
    char quote_ = '"';                       // identifier quote character
    XiString storedVersion_;                 // read from the information table
    XiString sequenceOwner_;                 // owner of the sequence table when not the user's
    XiString informationOwner_;
};

template <class... A> bool XiDbODBCDatabaseImp::Fail(int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    ReportError(code, text);
    return false;
}

// Registers the creator of ODBC databases under the code (2) and maps the
// library names "odbc32" and "odbccp32" to the system's unixODBC libraries
// unless the installation mapped them already.
void RegisterODBCDatabase(int32_t code);
