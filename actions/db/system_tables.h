#pragma once

#include <cstdint>

#include "core/string.h"
#include "db/core/memory_table.h"

class XiDbDatabaseImp;

// The system tables through which a project reads its own databases'
// schemas: memory tables, hidden, that fill themselves once when first
// read and refuse every change that comes through the table interface
// (214 with message 2145); only their own filling writes. Their columns
// and rows are built by the kinds that describe the schemas; until then a
// table has no columns and stays empty.
class XiCvSystemTableImp : public XiDbMemoryTableImp {
    XI_TYPE_KIND(XiCvSystemTableImp, XiDbMemoryTableImp)

public:
    XiCvSystemTableImp(const char* name, XiDbDatabaseImp* database);
    ~XiCvSystemTableImp() override = default;

    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    bool DeleteAll() override;
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    bool FindRecordAlt(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                       const XiHandleBase& extra) override;
    bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    bool DeletePhysical(const XiDbRowImp& row) override;

    // Loads the rows once.
    virtual void Refresh();
    // Builds the table's fields and key.
    virtual void DefineColumns() = 0;
    // Adds the rows that describe one database; nothing in the base.
    virtual void AddDatabaseRows(XiDbDatabaseImp& database) { (void)database; }

    bool IsFilled() const noexcept { return filled_; }

protected:
    // While one of the table's own writes runs, the table accepts it.
    class InternalWrite {
    public:
        explicit InternalWrite(XiCvSystemTableImp& table) : table_(table) { table_.internalWrite_ = true; }
        ~InternalWrite() { table_.internalWrite_ = false; }
        InternalWrite(const InternalWrite&) = delete;
        InternalWrite& operator=(const InternalWrite&) = delete;

    private:
        XiCvSystemTableImp& table_;
    };

private:
    bool Refused();

    bool filled_ = false;        // the rows were loaded; never cleared
    bool internalWrite_ = false; // set during the table's own writes
};

// The system database "QNSystem" holds seven tables, "QNServerSystem" the
// Connections table; each kind is its own class under its table name.
#define QN_SYSTEM_TABLE(Class)                                                                               \
    class Class : public XiCvSystemTableImp {                                                                \
        XI_TYPE_KIND(Class, XiCvSystemTableImp)                                                              \
                                                                                                             \
    public:                                                                                                  \
        explicit Class(XiDbDatabaseImp* database);                                                           \
        void DefineColumns() override {}                                                                     \
    };
QN_SYSTEM_TABLE(XiCvSchemasTableImp)
QN_SYSTEM_TABLE(XiCvTablesTableImp)
QN_SYSTEM_TABLE(XiCvFieldsTableImp)
QN_SYSTEM_TABLE(XiCvKeysTableImp)
QN_SYSTEM_TABLE(XiCvIndexesTableImp)
QN_SYSTEM_TABLE(XiCvForeignKeysTableImp)
QN_SYSTEM_TABLE(XiCvResourcesTableImp)
QN_SYSTEM_TABLE(XiCvConnectionsTableImp)
#undef QN_SYSTEM_TABLE

// Adds the system tables of a system database: the seven of "QNSystem",
// or Connections for the server's.
void AddSystemTables(XiDbDatabaseImp& database, bool server);
// Installs AddSystemTables as the root context's system-table maker.
void RegisterSystemTables();
