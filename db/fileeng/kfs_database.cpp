// The older file database: its definition reader and registration; every
// other step is the newer kind's.

#include "db/fileeng/kfs_database.h"

#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs_set.h"
#include "db/fileeng/kfs_table.h"

namespace {

constexpr int32_t kTableKeyword = 2033;
constexpr int32_t kSetKeyword = 2064;

void MakeKFSDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                     int32_t loadMode, const XiString& name) {
    out = XiDbDatabase(new XiDbKFSDatabaseImp(reader, context, loadMode, name));
}

} // namespace

XiDbKFSDatabaseImp::XiDbKFSDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context)
    : XiDbKFS2DatabaseImp(name, context, kXiDbLoadProject) {}

XiDbKFSDatabaseImp::XiDbKFSDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                       int32_t loadMode, const XiString& name)
    : XiDbKFS2DatabaseImp(XiString("database"), context, loadMode) {
    // The object holds a reference to itself while it is being built: the tables receive this
    // pointer, and a handle made and dropped on the way could otherwise bring the count to zero.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadKfsProperty(reader, context, loadMode))
                reader.ReportUnknownProperty();
    }
    // The caller's name is passed on only after the whole definition, with its own name, has been
    // read.
    FinishDefinition(context, name);
    DecRef();
}

bool XiDbKFSDatabaseImp::ReadKfsProperty(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                                         int32_t loadMode) {
    // Tables and sets are caught before the shared reader sees them. True means that the keyword
    // was taken, whatever became of the table or set.
    if (reader.GetKeywordId() == kTableKeyword) {
        XiHandle<XiDbTableImp> table(
            new XiDbKFSTableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
        (void)AddDefinedTable(reader, table);
        return true;
    }
    // The set looks up its owner and member by name in this database at once, so both tables must
    // be defined ahead of it.
    if (reader.GetKeywordId() == kSetKeyword) {
        XiHandle<XiDbSetImp> set(new XiDbKFSSetImp(reader, *this));
        (void)AddSet(set);
        return true;
    }
    return ReadProperty(reader, context, loadMode);
}

bool XiDbKFSDatabaseImp::IsOwnTable(const XiDbTableImp& table) const {
    return table.IsKindOf(XiDbKFSTableImp::StaticTypeId());
}

void RegisterKFSDatabase(int32_t code) {
    RegisterDatabaseType(code, MakeKFSDatabase);
}
