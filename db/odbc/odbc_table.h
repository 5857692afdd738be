#pragma once

#include <cstdint>
#include <vector>

#include "core/defs/resource_reader.h"
#include "db/odbc/driver_manager.h"
#include "db/odbc/odbc_field.h"
#include "db/odbc/sql_table.h"

class XiDbCvtFieldImp;
class XiDbCvtTableImp;
class XiDbODBCDatabaseImp;
class XiDbSqlServerAdminSession;
class XiExprContextImp;

// The table of an ODBC database. The real table lives in the data source:
// opening checks it against the definition (or creates it) and maps each
// field to its column; the row statements of the SQL base run on the
// database's connection, Binary values bound as parameters; reads bind the
// result columns to the fields' buffers. Statements live for one operation.
//
// Primary keys are numbered by the dialect: an Identity key by the server
// on SQL Server, every other Sequential key through the sequence table,
// whose number is drawn in a short transaction of its own when none is
// open.
class XiDbODBCTableImp : public XiDbAbstractSqlTableImp {
    XI_TYPE_KIND(XiDbODBCTableImp, XiDbAbstractSqlTableImp)

public:
    XiDbODBCTableImp(const XiString& name, XiDbODBCDatabaseImp* database);
    XiDbODBCTableImp(XiResourceImp& reader, XiDbODBCDatabaseImp* database,
                     const XiHandle<XiExprContextImp>& context);
    // The copy takes its Binary flag from its fields.
    explicit XiDbODBCTableImp(const XiDbTableImp& source);
    ~XiDbODBCTableImp() override;

    static XiTypeId TypeId() noexcept { return StaticTypeId(); }

    // --- The table's operations ----------------------------------------------

    bool IsOpen() const override;
    [[nodiscard]] bool AddField(const XiDbField& field, bool checkDuplicates) override;
    // Sets the dialect's outer-join options on the arguments and makes the
    // ODBC range over them.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    int32_t GetRecordCount() override;
    // CREATE TABLE (or the definition's own creation statement) and the
    // indexes; a failing index drops the table again.
    bool CreateStorage() override;
    // Makes the table ready: patterns and quote from the database, key
    // numbering by dialect, the table check when it is on, the columns
    // mapped. Once it succeeded it answers true at once.
    [[nodiscard]] bool Open() override;
    [[nodiscard]] bool Close() override;
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    bool FindRecordAlt(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return false;
    }
    bool EngineKeepsReferences() const override;
    bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;

    bool ExecuteStatement(const XiString& statement) override;
    bool ExecuteInsert(const XiString& statement, XiDbRowImp& row, bool keepGivenKey) override;
    bool ExecuteUpdate(const XiString& statement, const XiDbRowImp& oldRow,
                       const XiDbRowImp& newRow) override;

    // Reads the record whose key parts hold the key row's values; with the
    // notify flag a missing record is told to the clients as deleted.
    bool ReadRecord(const XiHandleArray& keyParts, const XiDbRowImp& keyRow, XiDbRowImp& out, bool notify);

    // --- Statements ----------------------------------------------------------

    // Allocates and prepares a statement: on the table's connection with a
    // keyset cursor, or on the given connection forward-only where the
    // database gives ranges connections of their own. quiet: a failure is
    // only answered, not reported (the caller tries elsewhere first).
    bool PrepareStatement(const XiString& text, SQLHSTMT& out, SQLHDBC connection, bool quiet = false);
    void ReportStatementError(SQLHSTMT statement);
    void ReportConnectionError();
    static void FreeStatement(SQLHSTMT statement);
    bool HasBinaryField() const noexcept { return binaryField_ != 0; }
    bool SupportsFetchScroll() const;

    // --- DDL -----------------------------------------------------------------

    // Names written bare into a statement (constraint names): only letters,
    // digits and "_" pass, so that a name cannot end the clause.
    static XiString BareName(const XiString& name);
    XiString PrimaryKeyClause() const;
    XiString ForeignKeyClause(const XiDbForeignKeyImp& foreignKey) const;
    XiString CreateIndexStatement(const XiDbIndexImp& index) const;
    // The ALTER statements that turn this (old) table into the item's new
    // one: indexes and foreign keys dropped, columns dropped, renamed and
    // added, the table renamed, foreign keys and indexes made again. Runs
    // step by step; the first failing statement ends it (false).
    bool AlterWithStatements(const XiDbCvtTableImp& item);
    // Whether this dialect's statements can carry the item out; false with
    // a message (empty when none says more) before anything changes.
    bool CheckConversion(const XiDbCvtTableImp& item, XiString& message);
    // Carries the item out: rename, drop, drop of a rebuilt table or view
    // (made again by the new schema's opening), or the ALTER statements.
    bool ApplyConversion(const XiDbCvtTableImp& item, const XiString& user, const XiString& password);
    // SQL Server's changes through its administration objects (when the
    // platform can reach them): rename, removal, and a changed table's
    // three passes; failures of the objects report their description (206).
    [[nodiscard]] bool RenameWithDmo(const XiDbCvtTableImp& item, const XiString& user,
                                     const XiString& password);
    [[nodiscard]] bool DropWithDmo(const XiString& user, const XiString& password);
    bool AlterWithDmo(const XiDbCvtTableImp& item, const XiString& user, const XiString& password);
    // The steps of AlterWithDmo over one administration session (a pass
    // holds the session, the table's object and whether the open alter
    // changed anything).
    struct DmoPass;
    bool AlterColumnsWithDmo(DmoPass& pass, const XiDbCvtTableImp& item,
                             std::vector<const XiDbCvtFieldImp*>& converted);
    bool AddColumnWithDmo(DmoPass& pass, const XiDbCvtFieldImp& entry);
    [[nodiscard]] bool StoreConvertedWithDmo(DmoPass& pass,
                                             const std::vector<const XiDbCvtFieldImp*>& converted);
    [[nodiscard]] bool RemoveAndRenameWithDmo(DmoPass& pass, const XiDbCvtTableImp& item);
    [[nodiscard]] bool DropReferringKeysWithDmo(DmoPass& pass);
    bool AddKeysAndIndexesWithDmo(DmoPass& pass, const XiDbCvtTableImp& item);
    // Reports the session's last error, if any; answers false.
    bool DmoFailed(XiDbSqlServerAdminSession& session);
    // Removes every index of this table that holds the field (the primary
    // key commits the pass so far); the removed ones are listed.
    [[nodiscard]] bool DropIndexesOfColumn(XiDbSqlServerAdminSession& session, const XiDbFieldImp* field,
                                           int32_t table, std::vector<XiDbIndex>& out);
    // Puts the listed indexes back with SQL statements.
    bool RecreateIndexes(const std::vector<XiDbIndex>& indexes);
    // The table's name for the administration objects: owner "." name
    // without quotes, or the name.
    XiString SqlServerName() const;
    // An INSERT that writes a given value into the server's identity
    // column: wrapped on SQL Server, unchanged elsewhere.
    XiString WrapIdentityInsert(const XiString& text) const;

    // --- Columns -------------------------------------------------------------

    // Gives every field its column number in the data source; true when all
    // have one.
    bool MapColumns();
    void CollectTableFields(XiDbODBCFieldList& list) const;
    void CollectRowFields(XiDbODBCFieldList& list, const XiDbRowImp& row) const;
    void BindColumns(SQLHSTMT statement, XiDbODBCFieldList& list, int32_t firstColumn);
    bool ReadRow(SQLHSTMT statement, XiDbRowImp& row, XiDbODBCFieldList& list, int32_t firstColumn);

    SQLHDBC GetConnectionHandle() const noexcept { return connection_; }
    // Prepared inserts kept (rows of one shape of literals share one).
    int32_t GetPreparedInsertCount() const noexcept { return static_cast<int32_t>(preparedInserts_.size()); }
    bool IsStorageOpen() const noexcept { return opened_ != 0; }

private:
    void InitTexts();
    XiDbODBCDatabaseImp* Database() const;
    // SQL Server's schema changes need its administration objects, which
    // this platform lacks: 210 to the table, false.
    bool RefuseWithoutAdministration();
    bool ConnectAdmin(XiDbSqlServerAdminSession& session, const XiString& user, const XiString& password,
                      int32_t& server, int32_t& database);
    // 210/2122 to the table and the database.
    void ReportClosed();
    // The driver's text of the handle's first record as 206 to the table
    // (and the database unless tableOnly).
    void ReportDiagnostic(SQLSMALLINT type, SQLHANDLE handle, bool tableOnly);
    // Runs the prepared statement and reads column 1 as a number.
    enum class NumberRead { kRead, kNone, kFailed };
    NumberRead ReadNumber(const XiString& text, int32_t& out, bool strictExecute);
    // The highest key + 1, or 1; false when the statement failed.
    bool NextFromMax(const XiDbFieldImp& keyField, int32_t& out);
    // Steps of the sequence numbering; false when a statement failed.
    bool NumberFromSequence(XiDbRowImp& row, bool keepGivenKey);
    // Binds the Binary values: of the row, or of the new row where it
    // differs from the old one.
    bool BindBinaryValues(SQLHSTMT statement, const XiDbRowImp& row, const XiDbRowImp* oldRow,
                          std::vector<SQLLEN>& lengths);
    bool RunWithBinaries(const XiString& text, const XiDbRowImp& row, const XiDbRowImp* oldRow);

    // The steps of AlterWithStatements, in its order; each false at the
    // first failing statement. AlterHead is "ALTER TABLE" and the table's
    // name as it stands.
    XiString AlterHead() const;
    [[nodiscard]] bool DropIndexesForAlter(int32_t dialect);
    [[nodiscard]] bool DropForeignKeysForAlter(int32_t dialect);
    [[nodiscard]] bool DropAndRenameColumns(const XiHandleArray& items, int32_t dialect);
    [[nodiscard]] bool AddColumns(const XiDbTableImp& newTable, const XiHandleArray& items,
                                  const XiDbODBCDatabaseImp& database);
    [[nodiscard]] bool RenameForAlter(const XiDbTableImp& newTable, int32_t dialect);
    [[nodiscard]] bool AddForeignKeysForAlter(const XiDbTableImp& newTable);
    [[nodiscard]] bool AddIndexesForAlter(const XiDbTableImp& newTable);

    // Inserts through prepared statements (odbc_table_prepared.cpp): the
    // INSERT with a marker for each text and number, its other literals in
    // the text, prepared once per text and kept while the connection keeps
    // prepared statements over commits. Not used for Binary fields, for the
    // identity wrap or while the statement log is on (the log shows each
    // row's literal text).
    bool UsesPreparedInsert(bool keepGivenKey);
    bool RunPreparedInsert(XiDbRowImp& row, bool keepGivenKey);
    // Frees the kept statements; the connection must still stand.
    void DropPreparedInserts();
    // What a marker was last bound to: the driver reads the buffers at each
    // execution, so a marker whose binding would be the same is left bound.
    struct BoundMarker {
        SQLSMALLINT cType = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLPOINTER data = nullptr;
        SQLLEN room = 0;
        SQLLEN* indicator = nullptr;
        bool operator==(const BoundMarker&) const = default;
    };
    struct PreparedInsert {
        XiString text;
        SQLHSTMT statement = SQL_NULL_HSTMT;
        std::vector<BoundMarker> bound; // by marker, as bound on the statement
        // The text is the head of the remembered names with a marker for
        // each of columns row columns, leftOut left out.
        bool markersOnly = false;
        int32_t columns = 0;
        int32_t leftOut = -1;
    };
    // Whether the quote, owner, table and field names are those the kept
    // texts were written with.
    bool InsertHeadUnchanged() const;
    // Remembers the current names; no kept text counts as markers only.
    void RememberInsertHead();
    // The kept markers-only statement of that shape, or the count of kept.
    size_t FindMarkersOnlyInsert(int32_t columns, int32_t leftOut) const;
    // The steps of RunPreparedInsert. Fills the parameters of the row's
    // values that go through markers and notes which do; literals is set
    // when a value stays in the text. Returns the count of markers.
    size_t MarkInsertParameters(const XiDbRowImp& row, int32_t leftOut, bool& literals);
    // The INSERT of the marked row into insertText_.
    void WriteInsertText(const XiDbRowImp& row, int32_t leftOut);
    // Finds or prepares the statement of the text; false when the driver
    // refused it (reported).
    [[nodiscard]] bool KeepPreparedInsert(const XiString& text, size_t& at);
    // Moves the kept statement at to the end (the newest); its new place.
    size_t MakeNewestInsert(size_t at);
    // Binds the markers whose binding changed; false when one was refused.
    [[nodiscard]] bool BindInsertParameters(PreparedInsert& prepared, size_t used);

public:
    // One value carried by a marker of a prepared insert. Its text lives in
    // the parameter itself while it is short, else in a buffer that only
    // grows, so that a row of the usual sizes copies a few bytes and
    // allocates nothing.
    struct InsertParameter {
        static constexpr size_t kShortText = 64;

        // SQL_C_CHAR of the bytes and a zero behind them.
        void SetText(const char* bytes, size_t count, bool zeroInside, SQLSMALLINT type);
        // The text's bytes, zero-terminated.
        const char* Text() const noexcept { return size < kShortText ? shortText : longText.data(); }

        SQLSMALLINT cType = SQL_C_CHAR;
        SQLSMALLINT sqlType = SQL_VARCHAR;
        bool counted = false;            // the text holds a zero: passed with its length
        SQLINTEGER number = 0;           // SQL_C_SLONG
        SQLLEN length = 0;               // the indicator
        size_t size = 0;                 // SQL_C_CHAR: bytes of the text
        std::vector<char> longText;      // a text of kShortText bytes or more, and its zero
        char shortText[kShortText] = {}; // a shorter text and its zero
    };

private:
    SQLHDBC connection_ = SQL_NULL_HDBC;
    uint8_t opened_ = 0;
    uint8_t binaryField_ = 0;
    std::vector<PreparedInsert> preparedInserts_;   // by text, the most recently used last
    SQLHDBC preparedOn_ = SQL_NULL_HDBC;            // the connection they were prepared on
    int8_t keepsPrepared_ = -1;                     // the connection keeps them over commits; -1 not asked
    XiString insertText_;                           // the text of the insert being made
    XiString insertScratch_;                        // a value's text on its way into a parameter
    std::vector<InsertParameter> insertParameters_; // reused row after row
    std::vector<uint8_t> insertMarked_;             // by row column: its value goes through a marker
    std::vector<XiString> insertHeadNames_;         // quote, owner, table, fields: shared copies
};
