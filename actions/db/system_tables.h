#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/string.h"
#include "db/core/memory_table.h"

class XiDbDatabaseImp;

// The system tables through which a project reads its own databases'
// schemas, its resources and the server's connections: memory tables,
// hidden, that fill themselves once when first read (a range or a record
// lookup) and refuse every change that comes through the table interface
// (214 with message 2145). Only their own filling, their class-wide
// updates and the three internal writes change rows.
//
// Columns are made by DefineColumns from unnamed domains of their own
// (VarString, ShortInt, Boolean), keyed by a first key "Primary"; every
// column except Resources' refuses null.
//
// States: empty and unfilled after construction; filled from the first
// Refresh on, for the table's whole life (later schema changes do not show,
// except the three DatabaseSchemas cells that RefreshDatabaseRow keeps).
class XiCvSystemTableImp : public XiDbMemoryTableImp {
    XI_TYPE_KIND(XiCvSystemTableImp, XiDbMemoryTableImp)

public:
    XiCvSystemTableImp(const char* name, XiDbDatabaseImp* database);
    ~XiCvSystemTableImp() override = default;

    // Fill first, then the memory table's range.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // Refused: 214/2145, no row removed.
    [[nodiscard]] bool DeleteAll() override;
    // Fill first, then the memory table's lookup.
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    bool FindRecordAlt(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                       const XiHandleBase& extra) override;
    // Refused (214/2145, false) unless one of the internal writes runs.
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

    // Loads the rows once: the databases of the application's further
    // context, then those of its root context, each with a name.
    virtual void Refresh();
    // Builds the table's fields and key.
    virtual void DefineColumns() = 0;
    // Adds the rows that describe one database; nothing in the base.
    virtual void AddDatabaseRows(XiDbDatabaseImp& database) { (void)database; }

    // The table's own record changes: accepted through the table interface
    // (integrity processing, change log) while they run.
    [[nodiscard]] bool InsertInternal(XiDbRowImp& row, bool keepGivenKey);
    [[nodiscard]] bool UpdateInternal(const XiDbRowImp& oldRow, XiDbRowImp& newRow);
    [[nodiscard]] bool DeleteInternal(const XiDbRowImp& row, const XiHandleBase& client);

    bool IsFilled() const noexcept { return filled_; }

    // One column of a system table.
    struct Column {
        const char* name;
        int32_t typeCode; // kXiTypeVarString, kXiTypeShortInt or kXiTypeBoolean
    };

protected:
    // Makes the columns in order and the key "Primary" over the first
    // keyParts columns; with clearAllowNull no column takes null.
    void MakeColumns(const Column* columns, int32_t count, int32_t keyParts, bool clearAllowNull = true);
    // The same with the key over the columns at the positions.
    void MakeColumns(const Column* columns, int32_t count, const int32_t* keyColumns, int32_t keyParts,
                     bool clearAllowNull = true);
    // Every field refuses null.
    void ClearAllowNull();
    void MarkFilled() noexcept { filled_ = true; }
    // Stores the row with the memory table's own insert: no guard, no
    // integrity processing, no change log, no notice. A refusal (208/2045)
    // goes to the error receiver and the fill goes on.
    void Store(XiDbRowImp& row) { (void)XiDbMemoryTableImp::InsertPhysical(row, false); }
    // Replaces the stored row of the key of before by after with the memory
    // table's own update and, only when it was stored, tells the clients
    // (one kind-2 notice).
    void ReplaceAndNotify(const XiDbRowImp& before, XiDbRowImp& after);
    // The stored row whose one-column key holds the text, changed by change
    // (a row to modify, with the stored values) and stored back as
    // ReplaceAndNotify does. Nothing is loaded.
    template <class Change> void ChangeStoredRow(int32_t keyColumn, const XiString& key, Change&& change);

private:
    bool Refused();
    // The stored row of the key the row holds (memory table's own lookup,
    // no fill); false when none.
    bool ReadStored(XiDbRowImp& row);

    bool filled_ = false;        // the rows were loaded; never cleared
    bool internalWrite_ = false; // set during the internal writes
};

// Cell setters of the rows the system tables build.
namespace systable {
void SetText(XiDbRowImp& row, int32_t column, const XiString& text);
void SetNumber(XiDbRowImp& row, int32_t column, int32_t number);
void SetFlag(XiDbRowImp& row, int32_t column, bool flag);
int32_t NumberOf(const XiDbRowImp& row, int32_t column);

// Builds a system table's records as values in field order, without a row:
// each cell holds what the setter above would leave in a row's column. Cells
// set to what another record of the build had there share its value object
// (a memory table never changes a stored value in place). Cells never set
// hold a new value of the field's type.
class RecordBuilder {
public:
    explicit RecordBuilder(const XiDbTableImp& table);
    void SetText(int32_t column, const XiString& text);
    void SetNumber(int32_t column, int32_t number);
    void SetFlag(int32_t column, bool flag);
    // The record's values, one per field, for the memory table to take over.
    XiValue* Make();

private:
    enum Kind : uint8_t { kUnset, kText, kNumber, kFlag };
    struct Cell {
        XiValue value;      // the cell's current value object
        XiString text;      // what a text cell was last set to
        int32_t number = 0; // what a number or flag cell was last set to
        uint8_t kind = kUnset;
        // The values made for the column so far, by what they were set to;
        // a text key points into the text kept beside its value.
        std::unordered_map<std::string_view, std::pair<XiString, XiValue>> texts;
        std::unordered_map<int32_t, XiValue> numbers;
    };
    XiValue NewValue(int32_t column) const;

    const XiDbTableImp& table_; // the system table; not counted
    std::vector<Cell> cells_;   // one per field
};

} // namespace systable

template <class Change>
void XiCvSystemTableImp::ChangeStoredRow(int32_t keyColumn, const XiString& key, Change&& change) {
    XiDbRowImp before(*this);
    systable::SetText(before, keyColumn, key);
    (void)ReadStored(before);
    XiDbRowImp after(before);
    after.CopyValuesFrom(before);
    change(after);
    ReplaceAndNotify(before, after);
}

// The most recent table of a class that keeps one, as a process-wide plain
// pointer (not counted): set when a table is made, cleared when that table
// goes. A member of the table it points to.
template <class Table> class XiCvMostRecent {
public:
    explicit XiCvMostRecent(Table* table) noexcept : table_(table) { latest_ = table; }
    ~XiCvMostRecent() {
        if (latest_ == table_)
            latest_ = nullptr;
    }
    XiCvMostRecent(const XiCvMostRecent&) = delete;
    XiCvMostRecent& operator=(const XiCvMostRecent&) = delete;

    static Table* Get() noexcept { return latest_; }

private:
    Table* table_;                          // the table this member belongs to
    static inline Table* latest_ = nullptr; // the most recent table made, while it lives
};

// DatabaseSchemas: one row per database. The class keeps a process-wide
// plain pointer to the most recent table, cleared when that table goes.
class XiCvSchemasTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvSchemasTableImp, XiCvSystemTableImp)

public:
    explicit XiCvSchemasTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;

    // Brings FileName, Open and Default of the database's row up to date in
    // the current table once it is filled, and tells the clients. Nothing
    // without a filled table, a database of that name or its row.
    static void RefreshDatabaseRow(const XiString& databaseName);
    static XiCvSchemasTableImp* Current() noexcept { return XiCvMostRecent<XiCvSchemasTableImp>::Get(); }

private:
    XiCvMostRecent<XiCvSchemasTableImp> recent_{this};
};

// DatabaseTables: one row per table of each database.
class XiCvTablesTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvTablesTableImp, XiCvSystemTableImp)

public:
    explicit XiCvTablesTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;
};

// DatabaseFields: one row per field of each table.
class XiCvFieldsTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvFieldsTableImp, XiCvSystemTableImp)

public:
    explicit XiCvFieldsTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;
    // The display width a field of the domain shows: its explicit width, or
    // 8 times the validation's width, else 8 times the type's width.
    static int32_t WidthOf(const XiValueTypeImp& type);
};

// DatabasePrimaryKeys: one row per part of each table's first key.
class XiCvKeysTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvKeysTableImp, XiCvSystemTableImp)

public:
    explicit XiCvKeysTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;
};

// DatabaseIndexes: one row per part of each index but one named exactly
// "Primary".
class XiCvIndexesTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvIndexesTableImp, XiCvSystemTableImp)

public:
    explicit XiCvIndexesTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;
};

// DatabaseForeignKeys: one row per part of each resolved foreign key.
class XiCvForeignKeysTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvForeignKeysTableImp, XiCvSystemTableImp)

public:
    explicit XiCvForeignKeysTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void AddDatabaseRows(XiDbDatabaseImp& database) override;
};

// Resources: the names of the main project's resources.
class XiCvResourcesTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvResourcesTableImp, XiCvSystemTableImp)

public:
    explicit XiCvResourcesTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    void Refresh() override;
};

// Connections ("QNServerSystem"): the applications of the table
// "Application" of the database "AppServer", each with a connection count.
// The class keeps a process-wide plain pointer to the most recent table;
// its class-wide operations do nothing without one.
class XiCvConnectionsTableImp : public XiCvSystemTableImp {
    XI_TYPE_KIND(XiCvConnectionsTableImp, XiCvSystemTableImp)

public:
    explicit XiCvConnectionsTableImp(XiDbDatabaseImp* database);
    void DefineColumns() override;
    // Loads from "AppServer" (exactly so named, opened with "qnas/qnas",
    // with a table "Application"); stays unfilled when any of it fails.
    void Refresh() override;

    // The application's count up or down by one; nothing is loaded.
    static void ConnectionOpened(const XiString& applicationName);
    static void ConnectionClosed(const XiString& applicationName);
    // Brings the rows in line with "Application": rows whose application
    // went are deleted, new applications get a row of count 0.
    static void Synchronise();
    static XiCvConnectionsTableImp* Current() noexcept {
        return XiCvMostRecent<XiCvConnectionsTableImp>::Get();
    }

private:
    static void ChangeCount(const XiString& applicationName, int32_t step);

    XiCvMostRecent<XiCvConnectionsTableImp> recent_{this};
};

// Adds the system tables of a system database: the seven of "QNSystem",
// or Connections for the server's.
void AddSystemTables(XiDbDatabaseImp& database, bool server);
// Installs AddSystemTables as the root context's system-table maker and
// RefreshDatabaseRow as the application's refresher of database rows.
void RegisterSystemTables();
