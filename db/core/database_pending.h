#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/string.h"

class XiDbDatabaseImp;
class XiDbForeignKeyImp;

// A foreign key whose referenced table was not read yet when its definition
// was: the database binds it (or reports it) once the whole definition has
// been read.
struct XiDbPendingReference {
    XiHandle<XiDbForeignKeyImp> foreignKey; // never empty
    XiString tableName;                     // the referenced table as written
    XiResErrorReference source;             // where the foreign key stands
    XiError errorReference;                 // reports placed at the property
};

// The references of a database that wait for their table, in the order
// they were added. Owned by the database, reached through
// XiDbDatabaseImp::PendingReferences(); the database adds, binds and
// reports them (AddPendingReference, BindPendingReferences, ...).
class XiDbPendingReferences {
public:
    XiDbPendingReferences() = default;
    XiDbPendingReferences(const XiDbPendingReferences&) = delete;
    XiDbPendingReferences& operator=(const XiDbPendingReferences&) = delete;

    int32_t GetCount() const noexcept { return list_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    const XiDbPendingReference& At(int32_t index) const noexcept {
        assert(index >= 0 && index < list_.GetCount());
        return *static_cast<const XiDbPendingReference*>(list_.At(index));
    }

private:
    friend class XiDbDatabaseImp; // adds, binds, reports and drops

    XiPtrArray list_{10}; // owned XiDbPendingReference records
};
