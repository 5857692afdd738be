// The database engines, apart from the rest of the registration: the ODBC
// headers and the platform's window types cannot meet in one file.

#include "db/core/database_registry.h"
#include "db/core/memory_table.h"
#include "db/core/unresolved.h"
#include "db/fileeng/dbase/dbase_database.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs_database.h"
#include "db/odbc/odbc_database.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/views/view.h"

void RegisterDatabaseEngines();

// In this order, with the file database's range over query plans, the
// views that contexts define and the memory tables that schemas and window
// definitions declare.
void RegisterDatabaseEngines() {
    RegisterPlainDatabase(kXiDbTypePlain);
    RegisterUnresolvedDatabase(kXiDbTypeUnresolved);
    RegisterKFSDatabase(kXiDbTypeFileOld);
    RegisterKFS2Database(kXiDbTypeFile);
    RegisterODBCDatabase(kXiDbTypeOdbc);
    RegisterDBaseDatabase(kXiDbTypeDBase);
    XiDbRegisterKFS2TableRange();
    XiDbViewImp::RegisterWithContexts();
    XiDbMemoryTableImp::Register(kXiTableTypeMemory);
}
