#pragma once

#include <cstdint>
#include <memory>

#include "core/block_pool.h"
#include "core/object.h"
#include "db/core/row.h"

class XiDbTableImp;

// Kinds of change, one bit each; a client registration's mask combines them.
enum XiDbChangeKind : uint32_t {
    kXiDbChangeInsert = 1,  // after row: the inserted record
    kXiDbChangeUpdate = 2,  // before and after rows
    kXiDbChangeDelete = 4,  // before row: the deleted record
    kXiDbChangeTable = 8,   // the table changed as a whole; rows without values or empty
    kXiDbChangeClosed = 16, // the table was closed; no rows
};

// The observer through which tables tell lists, trees, graphs, views and
// other clients of changes. Every operation does nothing here.
class XiDbClientImp : public XiImp {
    XI_TYPE_OWN(XiDbClientImp)

public:
    ~XiDbClientImp() override = default;

    virtual void OnInsert(XiDbTableImp& table, const XiDbRowImp& row);
    virtual void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);
    virtual void OnDelete(XiDbTableImp& table, const XiDbRowImp& row);
    // The table base passes false.
    virtual void OnRefresh(XiDbTableImp& table, bool flag);
    virtual void OnClose();
    // Called before a registration's filter is evaluated for a change: the
    // client brings its current values up to date.
    virtual void RefreshCurrent();

protected:
    XiDbClientImp() = default;
};

using XiDbClient = XiHandle<XiDbClientImp>;

struct XiDbKeptLayout;

// A change entry's own copy of a row, taken when the change is logged. Only
// what the copy is made of is kept: the class with each column's name, info
// and position (its layout), and each value. The row itself is built on the
// first ask, so a change that no reader looks at (no client to tell, no
// undo) never pays for a row's object, scope, variables and columns. Copies
// of rows of one shape logged one after another share one layout, so each
// keeps little more than its values. Reads like a row handle.
//
// Numbers, Booleans and texts are kept as their bare data in one block per
// row (a number's bytes, a text up to its end); the row built from them holds
// what a copy of each value assigned into the row's column would hold. Other
// values (dates, arrays, objects, blobs) are kept as copies of the values.
class XiDbKeptRow {
public:
    // No row.
    XiDbKeptRow() noexcept = default;
    // A copy of the row's structure and values; null or an empty handle: no row.
    explicit XiDbKeptRow(const XiDbRowImp* row);
    // The same with only the columns whose bit is set in the mask (columns
    // from position 64 on, and any the row's class does not declare, are
    // always kept); the others are not copied and read as nulls under their
    // declared names and types. For copies that serve an undo, which needs
    // only what finds the record.
    XiDbKeptRow(const XiDbRowImp* row, uint64_t keptValues);
    // A copy of the row whose values are the given objects, value i for
    // column i, held and never changed (a table's own stored values, the
    // same as the row's): nothing is copied but the structure.
    XiDbKeptRow(const XiDbRowImp* row, const XiValue* sharedValues);
    ~XiDbKeptRow();
    XiDbKeptRow(const XiDbKeptRow&) = delete;
    XiDbKeptRow& operator=(const XiDbKeptRow&) = delete;

    bool IsSet() const noexcept { return layout_ != nullptr; }
    bool IsEmpty() const noexcept { return !IsSet(); }
    // The row, built on the first call and the same object after; null
    // without a row.
    XiDbRowImp* Get() const;
    // REQUIRES: IsSet().
    XiDbRowImp& operator*() const { return *Get(); }
    XiDbRowImp* operator->() const { return Get(); }

private:
    // Takes the row's layout (values kept as data where they can be, or all
    // as held value objects) and makes room for its kept values; false (and
    // no row) for a row without class.
    bool Start(const XiDbRowImp& row, uint64_t keptValues, bool asData);
    // Bytes a row needs beyond its slots and flags: its kept texts with their ends.
    size_t TextBytesOf(const XiDbRowImp& row) const;
    // The kept value k: its slot of 8 bytes (a number's data, a text's place
    // in the block, or a held value object) and its null flag.
    uint8_t* SlotAt(int32_t k) const noexcept { return block_ + 8 * static_cast<size_t>(k); }
    XiValue& HeldAt(int32_t k) const noexcept { return *reinterpret_cast<XiValue*>(SlotAt(k)); }
    uint8_t& NullAt(int32_t k) const noexcept { return block_[8 * static_cast<size_t>(keptCount_) + k]; }
    // Sets the value from kept value k's data, as assigning a copy of the
    // value it was kept from would.
    void LoadInto(int32_t k, XiValueImp& value) const;

    static constexpr size_t kInlineBytes = 16;

    XiDbKeptLayout* layout_ = nullptr; // shared and counted; null: no row
    int32_t keptCount_ = 0;            // the layout's kept columns
    // The block of the kept values: for each kept column a slot of 8 bytes,
    // then a null flag byte each, then the texts. Rows of up to 16 bytes (an
    // undo copy's single key number) keep it in inline_; others take it from
    // a pool of its size class, or the heap past 512 bytes. A long
    // transaction keeps one block per change until its end: taken from the
    // general heap in pieces, they would be cut from the free space that a
    // driver reuses for each statement and slow every one of its allocations.
    uint8_t* block_ = nullptr;
    uint32_t blockSize_ = 0; // bytes asked for block_ when it is not inline_
    alignas(8) mutable uint8_t inline_[kInlineBytes];
    mutable XiDbRow row_; // built from the above on the first Get
};

// One change: its kind, the table and the entry's own copies of the rows
// before and after (later changes of the caller's rows do not reach it), and
// for a delete the client that made it. A plain record owned by whoever
// holds it: a database's change lists or the caller of NotifyChange.
struct XiDbChangeEntry {
    // A transaction logs one entry per row change: they come from a pool.
    XI_POOLED(XiDbChangeEntry, 500)

    // Copies each given row (structure and values); an empty row stays empty.
    XiDbChangeEntry(uint32_t kind, const XiHandle<XiDbTableImp>& table, const XiDbRow& before,
                    const XiDbRow& after, const XiHandleBase& extra);
    // The same from plain rows (null: no row), for rows the caller owns.
    XiDbChangeEntry(uint32_t kind, const XiHandle<XiDbTableImp>& table, const XiDbRowImp* before,
                    const XiDbRowImp* after, const XiHandleBase& extra);
    // An entry kept only for the undo (undoOnly set): the row after keeps
    // the values of the columns in the mask only (XiDbKeptRow).
    XiDbChangeEntry(uint32_t kind, const XiHandle<XiDbTableImp>& table, const XiDbRowImp* before,
                    const XiDbRowImp* after, uint64_t keptAfter);
    // A delivered entry without row before whose row after shares the
    // values given (XiDbKeptRow).
    XiDbChangeEntry(uint32_t kind, const XiHandle<XiDbTableImp>& table, const XiDbRowImp* after,
                    const XiValue* sharedAfter);
    XiDbChangeEntry(const XiDbChangeEntry&) = delete;
    XiDbChangeEntry& operator=(const XiDbChangeEntry&) = delete;

    uint32_t kind;                // XiDbChangeKind
    XiHandle<XiDbTableImp> table; // the changed table
    XiDbKeptRow before;           // may be empty
    XiDbKeptRow after;            // may be empty
    XiHandleBase extra;           // a delete's own client; empty otherwise
    // Logged only so that a rollback can take the change back (a bulk
    // transaction on an engine without its own undo): never delivered.
    uint8_t undoOnly = 0;
};
