#pragma once

#include <cstdint>
#include <new>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/skip_list.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/index_match.h"
#include "db/core/range.h"
#include "db/core/table.h"

class XiDbDatabaseImp;
class XiExprContextImp;

// Keywords of a memory-table definition beyond the table base's.
enum XiDbMemoryTableKeyword : int32_t {
    kXiKwMemoryRecordValue = 2043, // a record of one value, or one value of a record
    kXiKwMemoryRecord = 2044,      // a record of several values
    kXiKwMemoryIgnoreCase = 2223,  // texts compare without regard to case
    kXiTableTypeMemory = 2078,     // the table type code
};

// One entry of an index list: its own copy of a record, the index whose
// list holds it and the table's case flag when it was made. A plain record
// owned by its list. A record given in the table's own shape (its fields in
// order, under their names) is kept compact, as one value per field in field
// order; any other row is kept as a row of its own shape. Fields are only
// ever appended to a table, so a compact record of fewer values than the
// table has fields lacks the later ones, as a row copy would. A compact
// record's values are never changed in place (an update gives it new value
// objects), so records may share them. A compact entry is one allocation
// with its values behind it (see New): a walk over the records reads the
// entry and its values without a second dependent load.
struct XiDbMemoryIndexEntry {
    // A row-form entry (count 0) or a compact one of count empty values.
    // REQUIRES: count >= 0.
    static XiDbMemoryIndexEntry* New(const XiDbIndex& ofIndex, uint8_t caseFlag, int32_t count);
    // A row-form entry of its own (a probe on the stack); it never holds values.
    XiDbMemoryIndexEntry(const XiDbIndex& ofIndex, uint8_t caseFlag)
        : index(ofIndex), caseSensitive(caseFlag) {}
    ~XiDbMemoryIndexEntry();
    XiDbMemoryIndexEntry(const XiDbMemoryIndexEntry&) = delete;
    XiDbMemoryIndexEntry& operator=(const XiDbMemoryIndexEntry&) = delete;
    // An entry on the heap is made by New: its storage goes back where New
    // took it from, as its count tells.
    static void operator delete(XiDbMemoryIndexEntry* entry, std::destroying_delete_t) noexcept;

    XiDbRow row; // the record in a shape of its own; empty when compact
    // Owned, the storage behind the entry: the compact record's values in field order.
    XiValue* values = nullptr;
    // The number of values; fixed by New, which sized the storage by it.
    int32_t count = 0;
    XiDbIndex index;
    uint8_t caseSensitive;

    bool IsCompact() const noexcept { return row.IsEmpty(); }
    // The value at the field position (row form: the row's column there);
    // null outside the record.
    const XiValue* ValueAt(int32_t position) const noexcept;
    // Position by position into the row; the row's surplus columns become
    // null (XiDbRowImp::CopyValuesFrom).
    void CopyInto(XiDbRowImp& out) const;
    // The record takes the row's values position by position; its surplus
    // values become null.
    void CopyFrom(const XiDbRowImp& source);

    // Over the index's parts in order: the rows' columns of the parts'
    // field names. A descending part turns the sign round.
    int32_t CompareToEntry(const XiDbMemoryIndexEntry& other) const;
    // The same against a key row whose column i is part i; a key row with
    // fewer columns compares equal on the parts it lacks.
    int32_t CompareToKey(const XiDbRowImp& key) const;

private:
    // The record's value of the part's field; null when it has none.
    const XiValue* ValueOfPart(const XiDbIndexFieldImp& part) const;
};

// A table whose records live only in memory: for every index (keys are
// indexes too) one ordered list of entries. Every list holds one entry per
// record, and no two entries of a list have equal key values, so each index,
// unique or not, admits each combination of its key values once. Texts are
// compared without regard to case unless the table is case-sensitive.
class XiDbMemoryTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbMemoryTableImp, XiDbTableImp)

public:
    // A work table of the database (may be null).
    XiDbMemoryTableImp(const XiString& name, XiDbDatabaseImp* database, bool ignoreCase);
    // Read from a definition node: case-sensitive unless 2223 says
    // otherwise; defined records (2043, 2044) are inserted as read.
    XiDbMemoryTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                       const XiHandle<XiExprContextImp>& context);
    // An empty copy of the table's definition, without integrity checks and
    // post-change processing; no record is copied.
    explicit XiDbMemoryTableImp(const XiDbTableImp& source);
    ~XiDbMemoryTableImp() override;

    bool IsCaseSensitive() const override { return caseSensitive_ != 0; }
    bool GetEngineSwitch() const override { return false; }
    // The base's test; an accepted index gets its empty list.
    [[nodiscard]] bool AddIndex(const XiDbIndex& index) override;
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // The number of entries of the first index list; 0 without index.
    int32_t GetRecordCount() override;
    bool CreateStorage() override { return true; }
    [[nodiscard]] bool Open() override { return true; }
    [[nodiscard]] bool Close() override { return true; }
    // Empties every list and tells the clients at once (kind 8).
    bool DeleteAll() override;
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    bool FindRecordAlt(const XiDbIndex&, const XiDbRowImp&, XiDbRowImp&, const XiHandleBase&) override {
        return false;
    }
    // A memory table never marks its database changed.
    void MarkChanged() override {}
    // Nothing but the lists holds the records: an abort takes the changes
    // back from the log.
    bool UndoesFromLog() const override { return true; }
    // The compact record the last InsertPhysical stored from the row (its
    // first list's), for a change entry to share; null for any other row,
    // after any other change and when values of its kinds would not be the
    // entry's own copies.
    const XiValue* TakeStoredValues(const XiDbRowImp& row) override;
    // Lends stored values to the next insert of the row: the record stored
    // from it takes lent[i] itself for field i instead of a copy of the
    // row's column, where lent[i] is set and holds the very bytes of that
    // column, both being non-null texts of plain text types (VarString
    // without format or validation, whose copies no reader tells apart).
    // A caller moving records out of another memory table so hands their
    // stored values on. REQUIRES: lent has GetFieldCount() entries (empty
    // handles where none), each value is never changed afterwards, and the
    // array lives until the insert. The insert, any other change, or a null
    // lent ends the loan.
    void LendValues(const XiDbRowImp& row, const XiValue* lent) noexcept {
        lentTo_ = lent ? &row : nullptr;
        lent_ = lent;
    }
    // Numbers a Sequential or Identity primary key (max + 1) unless kept;
    // a key present in any list is refused (208/2045).
    bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    // Every index examined, every conflict reported (208/2045, 209/2050);
    // nothing changes unless all pass.
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    // A record missing from any list is refused (209/2050).
    bool DeletePhysical(const XiDbRowImp& row) override;
    bool IsWriteProtected() const override { return false; }

    // One property of a definition; false for one it does not know.
    bool ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                      const XiHandle<XiExprContextImp>& context);
    // The key row of the record for the index: one column per part.
    void MakeKeyRow(XiDbRow& out, const XiDbRowImp& row, const XiDbIndexImp& index) const;
    // The list of the index of that name (case ignored); null when none.
    XiSkipList* GetIndexList(const XiString& indexName) const;
    // Destroys every entry of every list; the lists stay.
    void ClearIndexLists();

    // Registers MakeMemoryTable as the creator of the table type.
    static void Register(int32_t typeCode);

protected:
    // Inserts a record read from a definition or a file into the table,
    // inside a level of its own when the table has a database.
    [[nodiscard]] bool InsertLoadedRecord(XiDbRowImp& row, bool bulk);
    // The memory table's own insert of a record given as one value per field
    // in field order (an array of GetFieldCount() values, taken over; values
    // may be shared with other records and must not change afterwards): no
    // numbering, a taken key refused (208/2045) and the values dropped.
    [[nodiscard]] bool InsertValues(XiValue* values);

private:
    friend class XiDbMemoryTableRangeImp;

    void EndLoan() noexcept {
        lentTo_ = nullptr;
        lent_ = nullptr;
    }
    XiSkipList* ListAt(int32_t index) const noexcept { return static_cast<XiSkipList*>(lists_.At(index)); }
    void AddList() { lists_.Append(new XiSkipList(16)); }
    void ReadRecord(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context, bool several);
    // InsertPhysical's storing, under a loan of LendValues.
    [[nodiscard]] bool InsertStoring(XiDbRowImp& row, bool keepGivenKey);
    // Automatic numbering of InsertPhysical.
    void NumberKey(XiDbRowImp& row, bool keepGivenKey);
    // The first part of the index the first list is ordered by; null when none.
    const XiDbIndexFieldImp* FirstPartOfFirstList() const;
    bool HasKeyOf(int32_t list, const XiDbRowImp& row) const;
    XiDbMemoryIndexEntry* FindEntryOf(int32_t list, const XiDbRowImp& row) const;
    // A compact copy of the row may take the values of sharing, an entry
    // stored from the same row just before (see NewEntry).
    XiDbMemoryIndexEntry* InsertEntryOf(int32_t list, const XiDbRowImp& row,
                                        const XiDbMemoryIndexEntry* sharing = nullptr);
    // The row holds the table's fields in order under their names, or is a
    // row over the table's own row class.
    bool HasOwnShape(const XiDbRowImp& row) const;
    // No two field names are the same without regard to case (checked once
    // per field added).
    bool FieldNamesDistinct() const;
    // A new entry of the index's list holding its own copy of the row:
    // compact in the table's own shape, else a row copy.
    // With sharing, a compact entry of the row's values made from this very
    // row, the new compact entry holds the same value objects: a record's
    // entries in the several lists then keep one copy of its values.
    XiDbMemoryIndexEntry* NewEntry(const XiDbRowImp& row, const XiDbIndex& index,
                                   const XiDbMemoryIndexEntry* sharing = nullptr) const;
    // Stores a new entry in the list; null (nothing stored) when the list
    // holds its key already.
    XiDbMemoryIndexEntry* InsertCopy(XiSkipList& list, const XiDbRowImp& row, const XiDbIndex& index,
                                     const XiDbMemoryIndexEntry* sharing = nullptr) const;
    // Notes the entry just stored from the row for TakeStoredValues.
    void KeepJustStored(const XiDbMemoryIndexEntry* entry, const XiDbRowImp& row);
    void RemoveEntryOf(int32_t list, const XiDbRowImp& row);

    uint8_t caseSensitive_ = 1;
    const XiDbMemoryIndexEntry* justStored_ = nullptr; // see TakeStoredValues; not owned
    const XiDbRowImp* justStoredFrom_ = nullptr;       // the row it was stored from; not owned
    const XiDbRowImp* lentTo_ = nullptr;               // see LendValues; not owned
    const XiValue* lent_ = nullptr;                    // its values by field; not owned
    mutable uint8_t namesDistinct_ = 1;                // of the first namesChecked_ fields
    mutable int32_t namesChecked_ = 0;
    XiPtrArray lists_{10}; // owned XiSkipList of owned XiDbMemoryIndexEntry; list i for index i
};

// The cursor of a memory table: walks the list of the index that best fits
// its filter, between the bounds of the match, testing the rest of the
// filter on each record. It walks the live list: changes of the table show
// at once. It holds the table by plain pointer and must not outlive it.
class XiDbMemoryTableRangeImp : public XiDbRangeImp {
    XI_TYPE_OWN(XiDbMemoryTableRangeImp)

public:
    XiDbMemoryTableRangeImp(XiDbMemoryTableImp& table, const XiDbRangeArguments& arguments);
    ~XiDbMemoryTableRangeImp() override;

    // Empty without match or when the walk goes backwards.
    void GetSortOrder(XiDbSortOrder& out) const override;
    void Open(const XiDbRangeArguments& arguments) override;
    // Without bounds and filter the list's count; else -1 when quick, or a
    // walk that counts.
    int32_t GetRecordCount(bool quick) override;
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override;
    bool MoveNext(XiDbRowGroupImp& out) override;
    // The stored values of the record just delivered, in field order, and
    // their number; null when the walk stands on none (or on a removed one)
    // or the record is kept as a row. Valid while the walk stands there and
    // the table does not change; the values never change (see LendValues).
    const XiValue* CurrentValues(int32_t& count) const noexcept;
    // With keysOnly set, a delivery of a compact record of the row's width
    // copies into the group's row only the columns of the walk's index (what
    // a move after a removed record goes on from), as long as no remaining
    // filter reads the row; the caller reads the record through
    // CurrentValues. Every other delivery fills the whole row.
    void SetKeysOnly(bool keysOnly) noexcept { keysOnly_ = keysOnly ? 1 : 0; }

private:
    void SeekStart();
    // Copies the entry's record into the group's current row.
    void Take(const XiDbMemoryIndexEntry& entry);
    bool IsWithinEnd() const;
    bool PassesFilter() const;
    // Takes candidates from the iterator on, stepping in the walk's
    // direction, until one passes; false at the end or beyond the bounds.
    bool Deliver(XiDbRowGroupImp& out, bool stepFirst);
    // Sets the iterator before the first entry: the walk has ended.
    void StandBeforeFirst();
    XiDbRow MakeValueRow(const XiHandleArray& values) const;
    XiSkipList* List() const;

    XiDbMemoryTableImp* table_; // not counted
    XiDbRowGroup rowGroup_;
    XiDbRow current_;                 // the group's first row
    XiDbIndexMatch* match_ = nullptr; // owned
    uint8_t endCheck_ = 0;
    uint8_t backward_ = 0;
    uint8_t caseSensitive_ = 1;
    uint8_t keysOnly_ = 0;                   // see SetKeysOnly
    XiSkipListIterator* iterator_ = nullptr; // owned; over the match's index list
};

// The creator of table type 2078.
void MakeMemoryTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader, const XiDbDatabase& database,
                     const XiHandle<XiDbContextImp>& context);
