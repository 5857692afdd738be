#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/block_pool.h"
#include "core/object.h"
#include "core/values/value.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"

class XiDbKFS2TableImp;

// What a copy of a few columns of a record leaves for CompleteRowGroup.
enum class XiDbColumnCopy : uint8_t {
    kCompletable, // CompleteRowGroup may follow and write the rest from the same read
    kListedOnly,  // no completion follows: the read may take only what the listed columns need
};

// Whether the caller has just made the records' database current (its
// set selected): a copy made right after need not select it again.
enum class XiDbSetSelected : uint8_t { kNo, kJustBefore };

// Records: what flows between the pipes of an executing query, one at a
// time. A record answers the value of a column the query addresses by
// (row index, column index) and writes itself into the row group through
// which the caller sees the current row; the access row at position r of
// that group is the one that records of row index r fill.
//
// Records are shared through handles and report no errors: a column the
// record does not answer for gives an empty handle.
class XiDbRecordImp : public XiImp {
public:
    // The variable holding the column's value in this record; empty when the
    // column does not belong to this record.
    virtual XiHandle<XiVariableImp> GetVariable(const XiDbArrayPositionImp& position) = 0;
    // The column's value in this record (the one its variable holds); empty
    // when the column does not belong to this record. Records that keep
    // values without variables answer without making one.
    virtual XiValue GetValue(const XiDbArrayPositionImp& position);
    // Writes this record's values into the group's access row of its row index.
    virtual void CopyToRowGroup(XiDbRowGroupImp& group) = 0;
    // Writes at least the listed columns (indexes into the row of access row
    // rowIndex) into the group; after a kCompletable copy CompleteRowGroup
    // then writes the rest, as long as nothing was read in between. A test
    // of a few columns is so spared the decoding of the others. The default
    // writes the whole record here and leaves nothing to complete.
    virtual void CopyColumnsToRowGroup(XiDbRowGroupImp& group, int32_t rowIndex,
                                       const std::vector<int32_t>& columns, XiDbColumnCopy copy) {
        (void)rowIndex;
        (void)columns;
        (void)copy;
        CopyToRowGroup(group);
    }
    virtual void CompleteRowGroup(XiDbRowGroupImp& group) { (void)group; }
    // True when a stored record this one stands for was removed after its
    // address was listed: its place may hold another record by now, so it
    // is neither read nor handed out.
    virtual bool WasRemoved() { return false; }
};

using XiDbRecord = XiHandle<XiDbRecordImp>;

// The value of the column in the record; empty when the record does not
// answer for the column.
XiValue XiDbRecordValue(XiDbRecordImp& record, const XiDbArrayPositionImp& position);

// What the records of one list of a table share: the fields they convert
// when first asked for a value (the requested positions,
// XiDbArrayPositionImp, whose column index names one of the table's
// fields, in request order, repeats kept), the access row they fill and the
// engine's record stamp of the table's set when their addresses were
// listed. Made once for a list and shared, never changed, by every record
// made from it, so that a record costs no copy of these and stays small (a
// range keeps one per row it fetched).
class XiDbRecordColumnsImp : public XiImp {
    XI_TYPE_OWN(XiDbRecordColumnsImp)

public:
    // Holds the table while it lives (its records reach their table here).
    XiDbRecordColumnsImp(XiDbKFS2TableImp& table, const XiHandleArray& requested, int32_t rowIndex,
                         uint64_t listedStamp);

    int32_t GetCount() const noexcept { return static_cast<int32_t>(columns_.size()); }
    const int16_t* GetColumns() const noexcept { return columns_.data(); }
    XiDbKFS2TableImp& Table() const noexcept { return *table_; }
    int32_t GetRowIndex() const noexcept { return rowIndex_; }
    uint64_t GetListedStamp() const noexcept { return listedStamp_; }

private:
    XiHandle<XiDbKFS2TableImp> held_; // keeps table_ alive
    XiDbKFS2TableImp* table_;
    std::vector<int16_t> columns_; // field positions of the table
    int32_t rowIndex_;             // access row of the table in the query
    uint64_t listedStamp_;         // the set's record stamp when the addresses were listed
};

using XiDbRecordColumns = XiHandle<XiDbRecordColumnsImp>;

// A pipe's shared column list for its requested positions, made again only
// when positions were added since or the row index or the stamp differ.
// Pipes only ever append to their list of requested positions, so its count
// tells whether it changed.
class XiDbRecordColumnsCache {
public:
    // The columns of the requested positions over the table, for records
    // of the row index listed at the stamp; never empty. Every record a pipe
    // makes asks: the list made before serves inline.
    const XiDbRecordColumns& For(XiDbKFS2TableImp& table, const XiHandleArray& requested, int32_t rowIndex,
                                 uint64_t listedStamp) {
        if (columns_.IsSet() && madeFor_ == requested.GetCount() && columns_->GetRowIndex() == rowIndex &&
            columns_->GetListedStamp() == listedStamp && &columns_->Table() == &table)
            return columns_;
        return Remake(table, requested, rowIndex, listedStamp);
    }

private:
    const XiDbRecordColumns& Remake(XiDbKFS2TableImp& table, const XiHandleArray& requested, int32_t rowIndex,
                                    uint64_t listedStamp);

    XiDbRecordColumns columns_; // empty until the first For
    int32_t madeFor_ = -1;      // count of the requested list columns_ was made from
};

// One record of a table of the newer file database, read lazily. The values
// of the requested columns are made and converted all at once on the first
// question for this record's row index, so a later read of another record
// into the table's shared field buffers leaves them as they are.
// CopyToRowGroup writes every field as the record reads at that moment: it
// reads the record again, unless no record of the set has changed since
// the load kept a copy of what it read (small records only).
//
// A scan makes one record per row and a range keeps every one it fetched,
// so a record not yet loaded is small: what the load makes (values and the
// kept copy) is one block of its own.
//
// States: not loaded -> loaded (one way, on the first GetVariable of its row
// index).
class XiDbKFSRecordImp : public XiDbRecordImp {
    XI_TYPE_OWN(XiDbKFSRecordImp)
    XI_POOLED(XiDbKFSRecordImp, 400)

public:
    // One value per column of the list (shared, not copied), for the list's
    // row index; the address was listed at the list's stamp. Nothing is
    // read here. REQUIRES: columns set.
    XiDbKFSRecordImp(uint32_t recordNumber, const XiDbRecordColumns& columns);
    // One value per requested position (XiDbArrayPositionImp), in list order,
    // for the table's field at the position's column index; positions outside
    // the table's fields are left out. Nothing is read here; the address
    // counts as listed now.
    XiDbKFSRecordImp(XiDbKFS2TableImp& table, int32_t rowIndex, uint32_t recordNumber,
                     const XiHandleArray& requestedColumns);
    ~XiDbKFSRecordImp() override;
    XiDbKFSRecordImp(const XiDbKFSRecordImp&) = delete;
    XiDbKFSRecordImp& operator=(const XiDbKFSRecordImp&) = delete;

    // A new variable named after the field that holds the record's value
    // (the same value on every call).
    XiHandle<XiVariableImp> GetVariable(const XiDbArrayPositionImp& position) override;
    XiValue GetValue(const XiDbArrayPositionImp& position) override;
    void CopyToRowGroup(XiDbRowGroupImp& group) override;
    // Reads the record as CopyToRowGroup does and decodes only the listed
    // columns of its own access row; any other row index writes it whole.
    // kListedOnly reads the fields up to the last listed one (the others
    // are checked, and their buffers left empty). A record the engine keeps
    // in one piece per field is decoded where it lies (DecodeInPlaceAt) and
    // leaves the buffers as they were.
    void CopyColumnsToRowGroup(XiDbRowGroupImp& group, int32_t rowIndex, const std::vector<int32_t>& columns,
                               XiDbColumnCopy copy) override;
    // Decodes every column as the copy before read the record: from where
    // the engine keeps it, or from what the read left in the table's field
    // buffers. REQUIRES: nothing read into them since this record's
    // kCompletable CopyColumnsToRowGroup.
    void CompleteRowGroup(XiDbRowGroupImp& group) override;
    bool WasRemoved() override;

    // What CopyToRowGroup and WasRemoved of a record not loaded yet do, for
    // the record at the address listed with the columns, without making
    // one: a walk that only hands its records out need not keep an object
    // per row. The copy answers true when it decoded the record where the
    // engine keeps it, which reads nothing that could find the set damaged.
    // REQUIRES: the columns' table is the group's at their row index; with
    // kJustBefore, its database made current since the last engine call.
    static bool CopyUnloadedToRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& columns,
                                       XiDbRowGroupImp& group,
                                       XiDbSetSelected selected = XiDbSetSelected::kNo);
    static bool WasRemovedAt(uint32_t recordNumber, const XiDbRecordColumnsImp& columns);
    // What CopyColumnsToRowGroup and CompleteRowGroup of a record not
    // loaded yet do, for the record at the address listed with the columns
    // list (whose row index the listed columns are of), without making one:
    // a filter that tests records where they lie makes a record only for
    // one it hands on. REQUIRES as for CopyUnloadedToRowGroup.
    static void CopyUnloadedColumnsToRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                              XiDbRowGroupImp& group, const std::vector<int32_t>& columns,
                                              XiDbColumnCopy copy,
                                              XiDbSetSelected selected = XiDbSetSelected::kNo);
    static void CompleteUnloadedRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                         XiDbRowGroupImp& group,
                                         XiDbSetSelected selected = XiDbSetSelected::kNo);
    // The number a LongInt value of the column would hold once
    // CopyUnloadedColumnsToRowGroup of that column alone had written it
    // into a row of rowColumns columns, read from the record where the
    // engine keeps it, with no value written: true only for a column of a
    // field planned as a plain LongInt that holds a number (not null),
    // where that copy would have decoded the record where it lies. A false
    // answer reads nothing that the copy would not read again (the caller
    // takes the copy then). REQUIRES as for CopyUnloadedToRowGroup.
    static bool PeekLongIntAt(uint32_t recordNumber, const XiDbRecordColumnsImp& list, int32_t column,
                              int32_t rowColumns, int32_t& out,
                              XiDbSetSelected selected = XiDbSetSelected::kNo);

    uint32_t GetRecordNumber() const noexcept { return recordNumber_; }
    int32_t GetRowIndex() const noexcept { return columns_->GetRowIndex(); }
    bool IsLoaded() const noexcept { return loaded_ != nullptr; }
    // True while CopyToRowGroup would write the kept copy of the load
    // instead of reading the record again.
    bool HoldsUnchangedCopy();

private:
    static constexpr int32_t kKeptBytes = 96;

    // One converted value: the table's field and the value (of the field's
    // type) that holds it.
    struct Value {
        XiHandle<XiValueImp> value; // never empty once made
        int32_t field = -1;
    };
    // What the load made, in one block: the values follow it.
    struct Loaded {
        // What the load read, valid while the set's record stamp is
        // keptStamp (0: nothing kept) and the table has keptFields field
        // buffers.
        uint64_t keptStamp = 0;
        int32_t keptFields = 0;
        int32_t valueCount = 0; // values made (fields gone since are left out)
        uint8_t kept[kKeptBytes];
        Value* Values() noexcept { return reinterpret_cast<Value*>(this + 1); }
    };
    static_assert(sizeof(Loaded) % alignof(Value) == 0);

    void Load();
    // The size of the block of the load: the record's column list never
    // changes, so the block is freed with the size it was made with.
    size_t LoadBytes() const noexcept;
    // Makes the block of the load with the values of the columns (fields of
    // the table), all at once.
    void MakeValues();
    // The kept value of the column, loading first; null when none.
    const Value* FindValue(const XiDbArrayPositionImp& position);
    // Reads the record into the table's field buffers (those of the fields
    // below fieldLimit; the others are left empty); false when the table
    // has no open storage, the record was removed since it was listed (the
    // buffers are emptied then) or the engine refuses.
    bool ReadIntoBuffers(int32_t fieldLimit = INT32_MAX) {
        return ReadIntoBuffersAt(recordNumber_, *columns_, fieldLimit);
    }
    static bool ReadIntoBuffersAt(uint32_t recordNumber, const XiDbRecordColumnsImp& columns,
                                  int32_t fieldLimit);
    // Decodes the record into the row from where the engine keeps it, with
    // no copy into the table's field buffers (which keep what they held):
    // every field, or only the listed columns (those beyond the row or the
    // table's fields are passed over). False, with nothing written, where the
    // record is to be read into the buffers instead: the table has no open
    // storage, the record was removed since it was listed, or the engine
    // keeps it in several chunks or pieces or finds it damaged (the read
    // into the buffers then reports it as before).
    static bool DecodeInPlaceAt(uint32_t recordNumber, const XiDbRecordColumnsImp& list, XiDbRowImp& row,
                                const std::vector<int32_t>* columns,
                                XiDbSetSelected selected = XiDbSetSelected::kNo);
    // Keeps the field buffers' bytes (a u16 count and the bytes per field)
    // while they fit kKeptBytes.
    void KeepBuffers();
    // The copy into the row of a record that has kept nothing of a load.
    static bool CopyUnloadedToRow(uint32_t recordNumber, const XiDbRecordColumnsImp& columns, XiDbRowImp& row,
                                  XiDbSetSelected selected = XiDbSetSelected::kNo);
    // The copy of the listed columns into the row of a record that has
    // kept nothing of a load.
    static void CopyUnloadedColumnsToRow(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                         XiDbRowImp& row, const std::vector<int32_t>& columns,
                                         XiDbColumnCopy copy, XiDbSetSelected selected);
    // Puts the kept bytes back into the field buffers; false when they may
    // no longer be what the record reads.
    bool RestoreBuffers();

    // The table, whose field buffers all its records share, is held by the
    // column list: a record stays small and costs no count of its own.
    XiDbKFS2TableImp* Table() const noexcept { return &columns_->Table(); }

    uint32_t recordNumber_;     // the engine's address of the record
    XiDbRecordColumns columns_; // what the load converts, the table, the row index and stamp; never empty
    Loaded* loaded_ = nullptr;  // owned; null until the load
};

// A record held in memory (a result of aggregation): a private copy of a row,
// standing for row index 0. Later changes of the row it was made from do not
// reach it.
class XiDbMemoryRecordImp : public XiDbRecordImp {
    XI_TYPE_OWN(XiDbMemoryRecordImp)
    XI_POOLED(XiDbMemoryRecordImp, 200)

public:
    explicit XiDbMemoryRecordImp(const XiDbRowImp& row);

    // Row index 0 only: the variable of the row's column at the column index.
    XiHandle<XiVariableImp> GetVariable(const XiDbArrayPositionImp& position) override;
    // The group's first access row takes the values; its dependents re-read.
    void CopyToRowGroup(XiDbRowGroupImp& group) override;

    // The record's own row; the aggregate pipe updates its group's totals in it.
    XiDbRowImp& GetRow() const noexcept { return *row_; }

private:
    XiDbRow row_; // private copy, never empty
};

// The record standing for the missing side of an outer join at one row index.
class XiDbNullRecordImp : public XiDbRecordImp {
    XI_TYPE_OWN(XiDbNullRecordImp)
    XI_POOLED(XiDbNullRecordImp, 50)

public:
    explicit XiDbNullRecordImp(int32_t rowIndex) noexcept : rowIndex_(rowIndex) {}

    // For its row index: a new unnamed ShortInt variable whose value is unset,
    // a new one on every call (consumers only compare and copy it).
    XiHandle<XiVariableImp> GetVariable(const XiDbArrayPositionImp& position) override;
    // Every column of the access row's row becomes null.
    void CopyToRowGroup(XiDbRowGroupImp& group) override;

private:
    int32_t rowIndex_;
};

// The pair of records of the two inputs of a join: the left (outer) record,
// then the right (inner) one; either may itself be a merge or a null record.
class XiDbMergeRecordImp : public XiDbRecordImp {
    XI_TYPE_OWN(XiDbMergeRecordImp)
    XI_POOLED(XiDbMergeRecordImp, 200)

public:
    // REQUIRES: both records set.
    XiDbMergeRecordImp(const XiDbRecord& left, const XiDbRecord& right);

    // The left part's answer, else the right part's.
    XiHandle<XiVariableImp> GetVariable(const XiDbArrayPositionImp& position) override;
    XiValue GetValue(const XiDbArrayPositionImp& position) override;
    // The left part, then the right part.
    void CopyToRowGroup(XiDbRowGroupImp& group) override;
    bool WasRemoved() override;

    const XiDbRecord& GetLeft() const noexcept { return left_; }
    const XiDbRecord& GetRight() const noexcept { return right_; }

private:
    XiDbRecord left_;
    XiDbRecord right_;
};
