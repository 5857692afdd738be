#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/string.h"

class XiDbDatabaseImp;
class XiDbTableImp;

// The tables of a database in the order they were added, each held by
// handle. Owned by the database, reached through XiDbDatabaseImp::Tables();
// only the database adds and removes (AddTable, RemoveTable).
class XiDbDatabaseTables {
public:
    XiDbDatabaseTables() = default;
    XiDbDatabaseTables(const XiDbDatabaseTables&) = delete;
    XiDbDatabaseTables& operator=(const XiDbDatabaseTables&) = delete;

    int32_t GetCount() const noexcept { return list_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiDbTableImp* At(int32_t index) const noexcept;
    // The position of the table of that name (case ignored), or -1.
    int32_t FindIndex(const XiString& name) const;
    XiHandleArrayConstIterator GetIterator() const noexcept { return XiHandleArrayConstIterator(list_); }

private:
    friend class XiDbDatabaseImp; // adds and removes

    XiHandleArray list_{10}; // XiDbTableImp
};
