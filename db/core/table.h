#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/client.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/processing.h"
#include "db/core/record_class.h"
#include "db/core/row.h"
#include "db/core/set.h"
#include "db/core/table_foreign_keys.h"
#include "db/core/table_global_name.h"
#include "db/core/table_processing.h"
#include "db/core/table_sql_text.h"
#include "db/core/table_switches.h"

class XiDbDatabaseImp;
class XiDbRangeImp;
class XiDbRangeArgumentsImp;
class XiExprContextImp;

struct XiDbClientRegistration;

// Keywords of a table definition that the table base reads.
enum XiDbTableKeyword : int32_t {
    kXiKwTableName = 2011,
    kXiKwTableField = 2026,
    kXiKwTableIndex = 2030,
    kXiKwTableKey = 2041,
    kXiKwTableForeignKey = 2042,
    kXiKwTableHidden = 2206,
    kXiKwTableGlobalName = 2207,
    kXiKwTableQualifier = 2209,
    kXiKwTableViewText = 2219,
    kXiKwTablePostChange = 2222,
};

// The base of every table of the system. It holds the schema (fields, keys,
// indexes, own foreign keys, the foreign keys of other tables that refer to
// it, sets), its error receiver and switches, the owning database (a plain
// pointer) and the client registrations, and defines the interface that each
// engine's table fills in.
//
// Invariants: each field's position is its index in the field list; names
// are distinct (case ignored) within each of the lists of fields, keys,
// indexes and own foreign keys; the first key, and only it, is primary; every
// key has its own index in the index list. A foreign key in the list of
// referencing keys refers to this table and was accepted by its own table.
//
// A refused add reports to the table's error receiver (a code and a message
// text) and changes nothing.
class XiDbTableImp : public XiImp {
    XI_TYPE_OWN(XiDbTableImp)

public:
    explicit XiDbTableImp(XiDbDatabaseImp* database);
    XiDbTableImp(const XiString& name, XiDbDatabaseImp* database);
    // The copy: the source's name and Hidden flag, its database, integrity
    // checks and post-change processing (shared) and sets; copies of its
    // fields, keys, indexes and own foreign keys. No global name, qualifier,
    // view text, clients or referencing keys.
    explicit XiDbTableImp(const XiDbTableImp& source);
    // Lets go of every schema tie to other tables: own foreign keys leave
    // their referenced tables and lose this owner, foreign keys that refer
    // here lose their referenced table.
    ~XiDbTableImp() override;

    XiDbTableImp& operator=(const XiDbTableImp&) = delete;

    // --- The interface of every table kind ---------------------------------

    // The field of that name (case ignored); empty when none.
    virtual void FindField(XiDbField& out, const XiString& name) const;
    virtual bool IsOpen() const { return true; }
    // The database's case flag; false without database.
    virtual bool IsCaseSensitive() const;
    // The database's second engine switch; false without database.
    virtual bool GetEngineSwitch() const;
    // True for SQL, newer file-database, unresolved and server-held tables.
    virtual bool IsExtendedKind() const { return false; }
    // The table answers searches through its engine; false here.
    virtual bool SupportsSearch() const { return false; }
    virtual bool IsAvailable() const { return true; }
    // Also hands the receiver to the integrity checks.
    virtual void SetErrorReceiver(const XiError& receiver);
    // Appends the field and sets its position. Refused: a field that already
    // belongs to a table (207/2041), with check-duplicates a second field of
    // the name (200/2042).
    [[nodiscard]] virtual bool AddField(const XiDbField& field, bool checkDuplicates);
    // Refused: a second index of the name (207/2043).
    [[nodiscard]] virtual bool AddIndex(const XiDbIndex& index);
    // Binds the integrity checks, then the post-change processing.
    virtual void BindProcessing();
    // A new range of the table's kind over the arguments.
    virtual void CreateRange(XiHandle<XiDbRangeImp>& out,
                             const XiHandle<XiDbRangeArgumentsImp>& arguments) = 0;
    virtual int32_t GetRecordCount() { return 0; }
    [[nodiscard]] virtual bool CreateStorage() { return false; }
    [[nodiscard]] virtual bool Open() { return false; }
    [[nodiscard]] virtual bool Close() { return false; }
    [[nodiscard]] virtual bool DeleteAll() { return false; }
    // Looks the record up by the index and copies it into the out row.
    virtual bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                            const XiHandleBase& extra);
    virtual bool FindRecordAlt(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                               const XiHandleBase& extra);
    // A client following one record: told of updates, deletes, whole-table
    // changes and closing of the record whose primary key equals the row's.
    virtual void AddRowClient(const XiDbClient& client, const XiDbRowImp& row);
    // A client told of the kinds in the mask; with a filter only of records
    // for which it is true (evaluated over the row's columns).
    virtual void AddClient(const XiDbClient& client, const XiDbRow& row, const XiExpr& filter,
                           uint32_t kinds);
    virtual void SetClientFilter(const XiDbClientImp* client, const XiExpr& filter);
    // Removes every registration of that client object. During a delivery
    // the client is no longer told of anything.
    virtual void RemoveClient(const XiDbClientImp* client);
    // Delivers the change to the registrations, the most recent first. A
    // registration added while a change is delivered hears of the next one.
    virtual void NotifyChange(const XiDbChangeEntry& entry);
    // A rolled-back entry: kind 8 clears the refresh-pending flag; on a
    // table that undoes from the log, a record change is taken back through
    // the table's own physical operations (an insert deleted, an update
    // written back, a deleted record stored again with its key).
    virtual void EndChange(const XiDbChangeEntry& entry);
    // True when a rollback takes this table's changes back from the logged
    // entries (its engine keeps no undo of its own): a bulk transaction then
    // still logs every change, for the undo only.
    virtual bool UndoesFromLog() const { return false; }
    // The values the physical insert just made stored from the row, shared
    // and never changed in place, one per column of the row; null when the
    // table keeps none such. Asked once, right after the insert.
    virtual const XiValue* TakeStoredValues(const XiDbRowImp& row) {
        (void)row;
        return nullptr;
    }
    // Tells the clients at once that the table changed as a whole.
    virtual void NotifyRefresh();
    virtual void MarkChanged();
    // While true, the table base carries out no referential actions itself.
    virtual bool EngineKeepsReferences() const { return false; }
    // The reference checks of record changes.
    virtual bool CheckReferences(const XiDbRowImp& row, bool isInsert);
    // The engine's physical changes.
    [[nodiscard]] virtual bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey);
    [[nodiscard]] virtual bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow);
    [[nodiscard]] virtual bool DeletePhysical(const XiDbRowImp& row);
    // The database's write-protect flag; false without database.
    virtual bool IsWriteProtected() const;

    // --- Record changes ----------------------------------------------------
    //
    // Every change of a record goes through these three, whatever the
    // engine. A write-protected table answers true and changes nothing. A
    // table of a database changes records only inside a transaction (a
    // memory table inside any level, other tables inside an engine level,
    // into which open levels are promoted here); outside one the change is
    // refused (204/2059, or the database's own pending error). Then the
    // integrity checks, the reference checks and referential rules, the
    // engine's physical change, the post-change processing; the change is
    // logged with the database for the clients (in bulk mode one whole-table
    // entry per table and transaction). A refused change reports to the
    // table's receiver and answers false, and leaves every table as it was:
    // what its integrity checks and referential actions changed is taken
    // back.

    // With keep-given-key a Sequential or Identity key value the row holds
    // stays instead of being numbered. The engine may write a new number
    // into the row.
    [[nodiscard]] bool InsertRecord(XiDbRowImp& row, bool keepGivenKey);
    // The old row identifies the stored record; the new row holds the values.
    [[nodiscard]] bool UpdateRecord(const XiDbRowImp& oldRow, XiDbRowImp& newRow);
    // The client (may be empty) is not told of its own delete.
    [[nodiscard]] bool DeleteRecord(const XiDbRowImp& row, const XiHandleBase& client);
    // Every part of every key holds a value; else 204/2123 (key name).
    bool CheckKeysNotNull(const XiDbRowImp& row);
    // The referential actions of the tables that refer to this one, when a
    // primary-key value changes. A restrict with child records reports 204
    // with the key's text, rolls the transaction back and answers false.
    bool CascadeKeyUpdate(const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    bool CascadeDelete(const XiDbRowImp& row);
    // The delete rules of the sets the table takes part in (restrict:
    // 204/2056 with the set's name and a rollback).
    bool ApplySetRules(const XiDbRowImp& row);
    // True when no per-record entry is to be logged: no database, or bulk
    // mode (which logs one whole-table entry per table and transaction).
    bool LogTableChange();
    // Logs a record change: one entry per change, or in bulk mode the
    // whole-table entry (plus the change for the undo when the table needs it).
    // shared: the table's stored values of the change's one row, an
    // insert's row after (TakeStoredValues) or a delete's row before, one
    // per column of that row, held and never changed in place.
    void LogChangeOf(uint32_t kind, const XiDbRowImp* before, const XiDbRowImp* after,
                     const XiHandleBase& extra, const XiValue* shared = nullptr);
    // One bit per column position (below 64) that some index has a part on.
    uint64_t IndexedColumns() const;
    // Tells the clients at once that the table was closed.
    void NotifyClosed();

    // --- Definition --------------------------------------------------------

    // Reads the reader's current property of a table definition into the
    // table. True when the property belongs to tables, also when the object
    // it describes was refused (the refusal is then reported on the
    // property); false for a property unknown to tables and to the
    // integrity-check reader (the caller reports it).
    bool ReadDefinition(XiResourceImp& reader, XiDbDatabaseImp* database,
                        const XiHandle<XiExprContextImp>& context);

    // --- Schema ------------------------------------------------------------

    // Sets the name, and the global name too while that is empty.
    void SetName(const XiString& name);
    const XiString& GetName() const noexcept { return name_; }
    // The global name and the process-wide list of them.
    XiDbTableGlobalName& GlobalName() noexcept { return globalName_; }
    const XiDbTableGlobalName& GlobalName() const noexcept { return globalName_; }
    void SetDatabase(XiDbDatabaseImp* database) noexcept { database_ = database; }
    XiDbDatabaseImp* GetDatabase() const noexcept { return database_; }

    // The first key must be primary, every later one alternate (207/2039); a
    // second key of the name is refused (207/2040); the key's own index must
    // be accepted by AddIndex, else the key is not added.
    [[nodiscard]] bool AddKey(const XiDbKey& key);
    // Refused: a second foreign key of the name (207/2044), or one whose own
    // validation refuses it (reported by the foreign key). A refused key is
    // no longer registered with, nor points to, its referenced table.
    [[nodiscard]] bool AddForeignKey(const XiDbForeignKey& foreignKey);
    // False, without report, for a second set of the name.
    [[nodiscard]] bool AddSet(const XiHandle<XiDbSetImp>& set);
    // Appends to the referencing keys without test; the foreign key calls it
    // when it is resolved.
    void AddReferencingForeignKey(const XiDbForeignKey& foreignKey);
    // Takes that foreign-key object out of the own foreign keys, if there; it
    // then holds neither its referenced table nor this table.
    void RemoveForeignKey(const XiDbForeignKeyImp* foreignKey);

    // The first key; empty when the table has none.
    void GetPrimaryKey(XiDbKey& out) const;
    XiDbKeyImp* PrimaryKey() const noexcept { return keys_.GetCount() ? keys_.AtAs<XiDbKeyImp>(0) : nullptr; }
    // REQUIRES: 0 <= position < GetIndexCount().
    void GetIndex(XiDbIndex& out, int32_t position) const;
    XiHandleArrayIterator GetFieldIterator() noexcept { return XiHandleArrayIterator(fields_); }
    XiHandleArrayConstIterator GetFieldConstIterator() const noexcept {
        return XiHandleArrayConstIterator(fields_);
    }
    XiHandleArrayConstIterator GetKeyIterator() const noexcept { return XiHandleArrayConstIterator(keys_); }
    XiHandleArrayConstIterator GetIndexIterator() const noexcept {
        return XiHandleArrayConstIterator(indexes_);
    }
    XiHandleArrayConstIterator GetForeignKeyIterator() const noexcept {
        return XiHandleArrayConstIterator(foreignKeys_.own_);
    }
    // The own foreign keys, those that refer here, those tied here.
    XiDbTableForeignKeys& ForeignKeys() noexcept { return foreignKeys_; }
    const XiDbTableForeignKeys& ForeignKeys() const noexcept { return foreignKeys_; }
    XiHandleArrayConstIterator GetSetIterator() const noexcept { return XiHandleArrayConstIterator(sets_); }
    int32_t GetFieldCount() const noexcept { return fields_.GetCount(); }
    int32_t GetKeyCount() const noexcept { return keys_.GetCount(); }
    int32_t GetIndexCount() const noexcept { return indexes_.GetCount(); }
    // The field at the position, or null outside the field list.
    XiDbFieldImp* FieldAt(int32_t position) const noexcept {
        return position >= 0 && position < fields_.GetCount() ? fields_.AtAs<XiDbFieldImp>(position)
                                                              : nullptr;
    }
    // The position of the field of that name (case ignored), or -1.
    int32_t FindFieldIndex(const XiString& name) const;
    // FindField, else the first field whose global name equals the name with
    // case; else empty.
    void FindFieldByAnyName(XiDbField& out, const XiString& name) const;
    // The key, index or own foreign key of that name (case ignored); empty
    // when none.
    void FindKey(XiDbKey& out, const XiString& name) const;
    void FindIndex(XiDbIndex& out, const XiString& name) const;
    void FindForeignKey(XiDbForeignKey& out, const XiString& name) const;
    // The table's set of that name (names compare as names do); empty when none.
    void FindSet(XiHandle<XiDbSetImp>& out, const XiString& name) const;

    // --- Bookkeeping -------------------------------------------------------

    void ReportError(int32_t code, const XiString& message) { errors_->Report(code, message); }
    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    // The record class of the table's rows, made on first use: named after
    // the table, one declaration per field.
    void GetRowDescriptor(XiHandle<XiDbRecordClassImp>& out);
    // The row class made so far; null before the first GetRowDescriptor.
    const XiDbRecordClassImp* PeekRowDescriptor() const noexcept { return rowDescriptor_.Get(); }
    // The item of the integrity checks that the argument names; empty
    // without checks.
    void GetIntegrityCheck(XiHandleBase& out, const XiHandleBase& argument) const;
    // Switches the integrity checks and the post-change processing.
    void EnableProcessing(bool flag);
    void MakeDatabaseCurrent();

    // The integrity checks and the post-change processing.
    XiDbTableProcessing& Processing() noexcept { return processing_; }
    const XiDbTableProcessing& Processing() const noexcept { return processing_; }
    void SetPostChangeProcessing(const XiHandle<XiDbPostChangeProcessingImp>& processing) {
        processing_.SetPostChangeProcessing(processing);
    }
    static void SetPostChangeProcessingCreator(XiDbPostChangeProcessingCreator creator) {
        XiDbTableProcessing::SetPostChangeProcessingCreator(creator);
    }

    // The reference checks, the automatic numbering, the refresh entry.
    XiDbTableSwitches& Switches() noexcept { return switches_; }
    const XiDbTableSwitches& Switches() const noexcept { return switches_; }
    void SetRefreshPending(bool flag) noexcept { switches_.refreshPending_ = flag ? 1 : 0; }
    bool IsHidden() const noexcept { return hidden_ != 0; }
    void SetHidden(bool flag) noexcept { hidden_ = flag ? 1 : 0; }
    // The SQL qualifier and view text, the restriction of the views.
    XiDbTableSqlText& SqlText() noexcept { return sqlText_; }
    const XiDbTableSqlText& SqlText() const noexcept { return sqlText_; }
    void SetQualifier(const XiString& text) { sqlText_.SetQualifier(text); }
    int32_t GetClientCount() const noexcept;

    // Takes this table's global name out of the process-wide list, when it
    // is there.
    void ReleaseGlobalName();

protected:
    // What every table kind's constructor does around ReadDefinition: holds
    // the table, expects a composite and reads each of its properties,
    // reporting the unknown ones.
    void ReadDefinitionNode(XiResourceImp& reader, XiDbDatabaseImp* database,
                            const XiHandle<XiExprContextImp>& context);
    // The same loop for kinds with properties of their own: readProperty
    // reads the reader's current property and answers false for one it does
    // not know, which is then reported.
    template <typename ReadProperty>
    void ReadEachProperty(XiResourceImp& reader, ReadProperty&& readProperty) {
        IncRef();
        if (reader.ExpectComposite()) {
            while (reader.NextInOrder())
                if (!readProperty())
                    reader.ReportUnknownProperty();
        }
        DecRef();
    }

private:
    bool ReadTableProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                           const XiHandle<XiExprContextImp>& context);
    // The table's error on the reader's property, then the receiver cleared.
    void ReportRefusal(XiResourceImp& reader);
    void ReadGlobalName(XiResourceImp& reader, XiDbDatabaseImp* database);
    void ReadPostChange(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context);
    template <class... A> bool Refuse(int32_t code, int32_t messageId, const A&... args);
    // Steps 1 and 2 of every change: 1 go on, 0 skip (write-protected, the
    // change answers true), -1 refused (reported).
    int32_t AdmitChange();
    bool HasIntegrityChecks() const noexcept { return processing_.HasIntegrityChecks(); }
    bool HasPostChange() const noexcept { return processing_.HasPostChange(); }
    // Hands a new entry of the change to the database's log.
    void LogRecordChange(uint32_t kind, const XiDbRowImp* before, const XiDbRowImp* after,
                         const XiHandleBase& extra, const XiValue* shared = nullptr);
    // Rolls the database's current transaction back (restrict rules).
    void RollBackCurrent();
    // Walks the foreign keys that refer to this table for the parent row,
    // each under its rule (the key's delete or update rule). Under Restrict a
    // referencing record reports the key's text, rolls the transaction back
    // and ends the walk with false; under any other rule act(key, child
    // table, rule, record) is called for each referencing record.
    template <class Act>
    bool WalkReferencing(const XiDbRowImp& parentRow, int32_t (XiDbForeignKeyImp::*ruleOf)() const noexcept,
                         Act act);
    // Drops the registrations marked removed; not while delivering.
    void PurgeRemovedClients();

    XiString name_;
    XiDbTableGlobalName globalName_;
    XiError errors_;             // the table's own receiver, never empty
    XiDbTableSwitches switches_; // reference checks, numbering, refresh entry
    uint8_t hidden_ = 0;
    XiDbTableSqlText sqlText_;                   // qualifier, view text, restriction
    XiHandleArray fields_{10};                   // XiDbFieldImp
    XiHandleArray keys_{10};                     // XiDbKeyImp, the first one primary
    XiHandleArray indexes_{10};                  // XiDbIndexImp
    XiDbTableForeignKeys foreignKeys_;           // own, referencing and tied foreign keys
    XiHandleArray sets_{10};                     // XiDbSetImp
    XiPtrArray registrations_{10};               // owned XiDbClientRegistration
    XiDbTableProcessing processing_;             // integrity checks and post-change processing
    XiDbDatabaseImp* database_;                  // the owning database; not counted; may be null
    XiHandle<XiDbRecordClassImp> rowDescriptor_; // made on first use
    int32_t delivering_ = 0;                     // depth of NotifyChange calls under way
};

using XiDbTable = XiHandle<XiDbTableImp>;
