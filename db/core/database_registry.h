#pragma once

#include <cstdint>

#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/database.h"
#include "script/model/action_factory.h"

class XiDbContextImp;
class XiDbTableImp;

// The two process-wide registries through which databases and the tables of
// a database definition are made by type code. Both are filled once at
// start-up, read while projects run and emptied at exit; lookups walk them
// in registration order, so of two registrations under one code the first
// wins. GUI thread only.

// Makes a database (out, definition reader, context, load mode, name); the
// out handle stays empty when it fails.
using XiDbDatabaseCreator = void (*)(XiDbDatabase& out, XiResourceImp& reader,
                                     const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                                     const XiString& name);
// Makes a table from the reader's current property (out, reader, database,
// context).
using XiDbTableCreator = void (*)(XiHandle<XiDbTableImp>& out, XiResourceImp& reader,
                                  const XiDbDatabase& database, const XiHandle<XiDbContextImp>& context);

// One entry of the database-type registry.
class MakeDatabaseInfoImp : public XiImp {
    XI_TYPE_OWN(MakeDatabaseInfoImp)

public:
    MakeDatabaseInfoImp(int32_t code, XiDbDatabaseCreator creator) : code_(code), creator_(creator) {
        assert(creator);
    }

    int32_t GetCode() const noexcept { return code_; }
    // Calls the creator; the out handle holds what it made.
    void Make(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
              int32_t loadMode, const XiString& name) const;

private:
    int32_t code_;                // XiDbDatabaseType
    XiDbDatabaseCreator creator_; // never null
};

// One entry of the table-type registry: the keyword id of a table
// definition property (the entry's type code) and the creator of its table
// kind.
class MakeTableInfoImp : public XiMakeInfoImp {
    XI_TYPE_KIND(MakeTableInfoImp, XiMakeInfoImp)

public:
    // REQUIRES: creator is not null.
    MakeTableInfoImp(int32_t typeId, XiDbTableCreator creator) : XiMakeInfoImp(typeId), creator_(creator) {
        assert(creator);
    }

    int32_t GetTypeId() const noexcept { return GetTypeCode(); }
    XiDbTableCreator GetCreator() const noexcept { return creator_; }

private:
    XiDbTableCreator creator_; // never null
};

// Appends an entry; duplicates are not refused (the first one wins).
void RegisterDatabaseType(int32_t code, XiDbDatabaseCreator creator);
void RegisterTableType(int32_t typeId, XiDbTableCreator creator);
// The database made by the first creator registered under the code; empty
// for an unregistered code (nothing is reported here).
void CreateDatabase(XiDbDatabase& out, int32_t code, XiResourceImp& reader,
                    const XiHandle<XiDbContextImp>& context, int32_t loadMode, const XiString& name);
// The first table-type entry of the keyword id; null when none.
const MakeTableInfoImp* FindTableType(int32_t typeId);
int32_t GetDatabaseTypeCount();
// The code of the entry at the index, in registration order; -1 outside.
int32_t GetDatabaseTypeCodeAt(int32_t index);
int32_t GetTableTypeCount();
// Release every entry (at exit).
void ClearDatabaseTypes();
void ClearTableTypes();

// The plain database (type code 0): the definition-built base itself.
void MakePlainDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                       int32_t loadMode, const XiString& name);
void RegisterPlainDatabase(int32_t code);
