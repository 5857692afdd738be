#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/block_pool.h"
#include "core/object.h"
#include "db/core/change_arena.h"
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
    // only what finds the record. With an arena the block of the kept
    // values comes from it (see XiDbChangeEntry::MakeLogged).
    XiDbKeptRow(const XiDbRowImp* row, uint64_t keptValues, XiDbChangeArena* arena = nullptr) {
        if (row)
            CopyFrom(*row, keptValues, arena);
    }
    // A copy of the row whose values are the given objects, value i for
    // column i, held and never changed (a table's own stored values, the
    // same as the row's): nothing is copied but the structure.
    XiDbKeptRow(const XiDbRowImp* row, const XiValue* sharedValues, XiDbChangeArena* arena = nullptr) {
        if (row)
            ShareFrom(*row, sharedValues, arena);
    }
    ~XiDbKeptRow() {
        if (layout_)
            Release();
    }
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
    // Starts loading the value objects the copy holds, whose counts its
    // release reads: a copy is often the last holder of a record's values,
    // long out of the caches. Nothing changes.
    void PrefetchHeld() const noexcept;

private:
    // The constructors' work: a row without class keeps nothing.
    void CopyFrom(const XiDbRowImp& row, uint64_t keptValues, XiDbChangeArena* arena);
    void ShareFrom(const XiDbRowImp& row, const XiValue* sharedValues, XiDbChangeArena* arena);
    // Takes the row's layout (values kept as data where they can be, or all
    // as held value objects) and makes room for its kept values, in the
    // arena when one is given; false (and no row) for a row without class.
    bool Start(const XiDbRowImp& row, uint64_t keptValues, bool asData, XiDbChangeArena* arena);
    // Bytes a row needs beyond its slots and flags: its kept texts with their ends.
    size_t TextBytesOf(const XiDbRowImp& row) const;
    // The destructor's work for a row that is set.
    void Release() noexcept;
    // The kept value k: its slot of 8 bytes (a number's data, a text's place
    // in the block, or a held value object) and its null flag.
    uint8_t* SlotAt(int32_t k) const noexcept { return block_ + 8 * static_cast<size_t>(k); }
    XiValue& HeldAt(int32_t k) const noexcept { return *reinterpret_cast<XiValue*>(SlotAt(k)); }
    uint8_t& NullAt(int32_t k) const noexcept { return block_[8 * static_cast<size_t>(keptCount_) + k]; }
    // Sets the value from kept value k's data, as assigning a copy of the
    // value it was kept from would.
    void LoadInto(int32_t k, XiValueImp& value) const;

    XiDbKeptLayout* layout_ = nullptr; // shared and counted; null: no row
    int32_t keptCount_ = 0;            // the layout's kept columns
    // Bytes asked for block_ from the pools or the heap; 0 when it lies in
    // an arena (not freed here) or there is none.
    uint32_t blockSize_ = 0;
    // The block of the kept values: for each kept column a slot of 8 bytes,
    // then a null flag byte each, then the texts; null without kept
    // columns. Taken from an arena, or else from a pool of its size class
    // (the heap past 512 bytes). A long transaction keeps one block per
    // change until its end: taken from the general heap in pieces, they
    // would be cut from the free space that a driver reuses for each
    // statement and slow every one of its allocations.
    uint8_t* block_ = nullptr;
    mutable XiDbRow row_; // built from the above on the first Get
};

// One change: its kind, the table and the entry's own copies of the rows
// before and after (later changes of the caller's rows do not reach it), and
// for a delete the client that made it. A plain record owned by whoever
// holds it: a database's change lists or the caller of NotifyChange.
// Whether a logged entry is delivered to the table's clients at the end of
// its transaction or serves only an undo.
enum class XiDbEntryUse : uint8_t { kDelivered, kUndoOnly };

struct XiDbChangeEntry {
    // Entries made with new come from a pool, as the few made outside a log
    // do; a database's log makes its own in its arena (MakeLogged).
    static void* operator new(size_t size);
    // Destroys the entry and gives its memory back where it came from (an
    // entry in an arena: nothing to give back).
    static void operator delete(XiDbChangeEntry* entry, std::destroying_delete_t) noexcept;
    // Only for the memory of an entry whose construction did not finish.
    static void operator delete(void* block, size_t size) noexcept;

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
    // An entry of one row, an insert's row after or a delete's row before,
    // that shares the values given (XiDbKeptRow); the other row stays empty.
    // REQUIRES: exactly one of before and after is set.
    XiDbChangeEntry(uint32_t kind, const XiHandle<XiDbTableImp>& table, const XiDbRowImp* before,
                    const XiDbRowImp* after, const XiValue* shared, XiDbEntryUse use);
    XiDbChangeEntry(const XiDbChangeEntry&) = delete;
    XiDbChangeEntry& operator=(const XiDbChangeEntry&) = delete;

    // Starts loading what destroying the entry reads (see
    // XiDbKeptRow::PrefetchHeld), for a log that destroys its entries one
    // after another. Nothing changes.
    void PrefetchForDestroy() const noexcept {
        before.PrefetchHeld();
        after.PrefetchHeld();
    }

    // An entry made with the arguments of one of the constructors, in the
    // arena together with its rows' blocks, for a database's log: it may be
    // deleted as any entry, and its memory goes back when the arena is
    // reset. REQUIRES: the arena outlives the entry and is not reset before
    // the entry is deleted.
    template <class... A> static XiDbChangeEntry* MakeLogged(XiDbChangeArena& arena, A&&... args) {
        return ::new (arena.Allocate(sizeof(XiDbChangeEntry))) XiDbChangeEntry(&arena, args...);
    }

    uint32_t kind; // XiDbChangeKind
    // Logged only so that a rollback can take the change back (a bulk
    // transaction on an engine without its own undo): never delivered.
    uint8_t undoOnly = 0;
    uint8_t inArena = 0;          // made by MakeLogged
    XiHandle<XiDbTableImp> table; // the changed table
    XiDbKeptRow before;           // may be empty
    XiDbKeptRow after;            // may be empty
    XiHandleBase extra;           // a delete's own client; empty otherwise

private:
    // The constructors of the same arguments, with the rows' blocks from the arena.
    XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind, const XiHandle<XiDbTableImp>& table,
                    const XiDbRowImp* before, const XiDbRowImp* after, const XiHandleBase& extra);
    XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind, const XiHandle<XiDbTableImp>& table,
                    const XiDbRowImp* before, const XiDbRowImp* after, uint64_t keptAfter);
    XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind, const XiHandle<XiDbTableImp>& table,
                    const XiDbRowImp* before, const XiDbRowImp* after, const XiValue* shared,
                    XiDbEntryUse use);
    static XiBlockPool*& PoolSlot() noexcept;
};
