/*
 * Maps type codes to creator functions through two lists, one for databases and one for tables.
 * CreateDatabase looks up an entry and has it run its creator, while FindTableType only hands the
 * entry back and makes no table. Lookups see just what was registered before them, and nothing
 * here locks the lists.
 */
#include "db/core/database_registry.h"

#include "core/array.h"
#include "db/core/db_context.h"

namespace {

// Built on the first call, so a registration that runs during static initialization still finds a
// constructed list.
XiHandleArray& DatabaseTypes() {
    static XiHandleArray entries(10);
    return entries;
}

XiHandleArray& TableTypes() {
    static XiHandleArray entries(10);
    return entries;
}

} // namespace

void MakeDatabaseInfoImp::Make(XiDbDatabase& out, XiResourceImp& reader,
                               const XiHandle<XiDbContextImp>& context, int32_t loadMode,
                               const XiString& name) const {
    // The creator fills a fresh handle, so whatever out held before is replaced even when the
    // creator makes nothing.
    XiDbDatabase made;
    XiHandle<XiDbContextImp> own(context);
    creator_(made, reader, own, loadMode, name);
    out = made;
}

void RegisterDatabaseType(int32_t code, XiDbDatabaseCreator creator) {
    DatabaseTypes().Append(XiMake<MakeDatabaseInfoImp>(code, creator));
}

void RegisterTableType(int32_t typeId, XiDbTableCreator creator) {
    TableTypes().Append(XiMake<MakeTableInfoImp>(typeId, creator));
}

void CreateDatabase(XiDbDatabase& out, int32_t code, XiResourceImp& reader,
                    const XiHandle<XiDbContextImp>& context, int32_t loadMode, const XiString& name) {
    const XiHandleArray& entries = DatabaseTypes();
    for (int32_t i = 0; i < entries.GetCount(); ++i) {
        const MakeDatabaseInfoImp* entry = entries.AtAs<MakeDatabaseInfoImp>(i);
        if (entry->GetCode() == code) {
            entry->Make(out, reader, context, loadMode, name);
            return;
        }
    }
    out.Reset();
}

// The list keeps ownership of the entry: the pointer must not be used after ClearTableTypes.
const MakeTableInfoImp* FindTableType(int32_t typeId) {
    const XiHandleArray& entries = TableTypes();
    for (int32_t i = 0; i < entries.GetCount(); ++i)
        if (entries.AtAs<MakeTableInfoImp>(i)->GetTypeId() == typeId)
            return entries.AtAs<MakeTableInfoImp>(i);
    return nullptr;
}

int32_t GetDatabaseTypeCount() {
    return DatabaseTypes().GetCount();
}

// With two entries, indexes 0 and 1 give codes and 2 gives -1.
int32_t GetDatabaseTypeCodeAt(int32_t index) {
    const XiHandleArray& entries = DatabaseTypes();
    if (index < 0 || index >= entries.GetCount())
        return -1;
    return entries.AtAs<MakeDatabaseInfoImp>(index)->GetCode();
}

int32_t GetTableTypeCount() {
    return TableTypes().GetCount();
}

void ClearDatabaseTypes() {
    DatabaseTypes().RemoveAll();
}

void ClearTableTypes() {
    TableTypes().RemoveAll();
}

void MakePlainDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                       int32_t loadMode, const XiString& name) {
    out = XiMake<XiDbDatabaseImp>(reader, context, loadMode, name);
}

// The creator is not passed the code it was found under.
void RegisterPlainDatabase(int32_t code) {
    RegisterDatabaseType(code, MakePlainDatabase);
}
