// The ODBC engine for the recorder's tests over an SQLite suite database.

#include "db/core/database.h"
#include "db/odbc/odbc_database.h"

namespace testrectest {

void RegisterOdbcEngine() {
    RegisterODBCDatabase(kXiDbTypeOdbc);
}

} // namespace testrectest
