#include "actions/db/system_tables.h"

#include "core/message_text.h"
#include "db/core/database.h"
#include "runtime/app/context.h"

namespace {

// A system table refuses a change through the table interface.
constexpr int32_t kErrSystemTableWrite = 214;
constexpr XiStringId kMsgSystemTableWrite = 2145;

} // namespace

XiCvSystemTableImp::XiCvSystemTableImp(const char* name, XiDbDatabaseImp* database)
    : XiDbMemoryTableImp(XiString(name), database, false) {
    SetHidden(true);
}

void XiCvSystemTableImp::Refresh() {
    if (filled_)
        return;
    filled_ = true;
    InternalWrite writing(*this);
    (void)writing;
}

bool XiCvSystemTableImp::Refused() {
    if (internalWrite_)
        return false;
    XiString message;
    LookupString(message, kMsgSystemTableWrite);
    ReportError(kErrSystemTableWrite, message);
    return true;
}

void XiCvSystemTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                     const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    Refresh();
    XiDbMemoryTableImp::CreateRange(out, arguments);
}

bool XiCvSystemTableImp::DeleteAll() {
    (void)Refused();
    return false;
}

bool XiCvSystemTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                    const XiHandleBase& extra) {
    Refresh();
    return XiDbMemoryTableImp::FindRecord(index, key, out, extra);
}

bool XiCvSystemTableImp::FindRecordAlt(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                       const XiHandleBase& extra) {
    Refresh();
    return XiDbMemoryTableImp::FindRecordAlt(index, key, out, extra);
}

bool XiCvSystemTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    return !Refused() && XiDbMemoryTableImp::InsertPhysical(row, keepGivenKey);
}

bool XiCvSystemTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    return !Refused() && XiDbMemoryTableImp::UpdatePhysical(oldRow, newRow);
}

bool XiCvSystemTableImp::DeletePhysical(const XiDbRowImp& row) {
    return !Refused() && XiDbMemoryTableImp::DeletePhysical(row);
}

XiCvSchemasTableImp::XiCvSchemasTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseSchemas", database) {}
XiCvTablesTableImp::XiCvTablesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseTables", database) {}
XiCvFieldsTableImp::XiCvFieldsTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseFields", database) {}
XiCvKeysTableImp::XiCvKeysTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabasePrimaryKeys", database) {}
XiCvIndexesTableImp::XiCvIndexesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseIndexes", database) {}
XiCvForeignKeysTableImp::XiCvForeignKeysTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("DatabaseForeignKeys", database) {}
XiCvResourcesTableImp::XiCvResourcesTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("Resources", database) {}
XiCvConnectionsTableImp::XiCvConnectionsTableImp(XiDbDatabaseImp* database)
    : XiCvSystemTableImp("Connections", database) {}

void AddSystemTables(XiDbDatabaseImp& database, bool server) {
    if (server) {
        (void)database.AddTable(XiMake<XiCvConnectionsTableImp>(&database));
        return;
    }
    (void)database.AddTable(XiMake<XiCvSchemasTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvTablesTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvFieldsTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvKeysTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvIndexesTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvForeignKeysTableImp>(&database));
    (void)database.AddTable(XiMake<XiCvResourcesTableImp>(&database));
}

void RegisterSystemTables() {
    XiCvContextHooks hooks = GetContextHooks();
    hooks.addSystemTables = AddSystemTables;
    (void)SetContextHooks(hooks);
}
