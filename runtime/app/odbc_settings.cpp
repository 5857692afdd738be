/*
 * Checks the database's type id before casting down to the ODBC class, so other databases stay
 * untouched.
 */
#include "runtime/app/odbc_settings.h"

#include "db/odbc/odbc_database.h"

bool XiCvIsOdbcDatabase(const XiDbDatabaseImp& database) {
    return database.IsKindOf(XiDbODBCDatabaseImp::StaticTypeId());
}

void XiCvUseEngineInterface(XiDbDatabaseImp& database) {
    if (XiCvIsOdbcDatabase(database))
        static_cast<XiDbODBCDatabaseImp&>(database).SetEngineInterface(true);
}
