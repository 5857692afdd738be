#pragma once

#include <cstdint>

#include "core/array.h"
#include "db/core/foreign_key.h"

class XiDbTableImp;

// The foreign keys of a table: its own (each owned by handle, names
// distinct), those of other tables that refer to it (accepted by their own
// tables), and every foreign key that points here as owner or referenced
// table, kept without count so that the table's end can let go of them.
// Owned by the table, reached through XiDbTableImp::ForeignKeys(); the
// table adds and removes its own keys, the foreign keys tie and untie
// themselves.
class XiDbTableForeignKeys {
public:
    XiDbTableForeignKeys() = default;
    XiDbTableForeignKeys(const XiDbTableForeignKeys&) = delete;
    XiDbTableForeignKeys& operator=(const XiDbTableForeignKeys&) = delete;

    // The table's own foreign keys.
    int32_t GetCount() const noexcept { return own_.GetCount(); }
    // The foreign keys of other tables that refer to this one.
    int32_t GetReferencingCount() const noexcept { return referencing_.GetCount(); }
    XiHandleArrayConstIterator GetReferencingIterator() const noexcept {
        return XiHandleArrayConstIterator(referencing_);
    }
    // Takes that foreign-key object out of the referencing keys, if there.
    void RemoveReferencing(const XiDbForeignKeyImp* foreignKey);
    // Keeps (once) and drops a foreign key that points at the table as its
    // owner or its referenced table; the foreign key calls them.
    void Tie(XiDbForeignKeyImp* foreignKey);
    void Untie(const XiDbForeignKeyImp* foreignKey);

private:
    friend class XiDbTableImp; // adds, removes and walks

    XiHandleArray own_{10};         // own XiDbForeignKeyImp
    XiHandleArray referencing_{10}; // XiDbForeignKeyImp of tables referring here
    XiPtrArray tied_{10};           // XiDbForeignKeyImp pointing here; not counted
};
