#pragma once

#include <cstdint>

// Error codes and message ids of the ODBC databases. The texts come from the
// project's string table.

enum XiDbODBCErrorCode : int32_t {
    kXiOdbcErrDriver = 206,     // the driver's text of a diagnostic record
    kXiOdbcErrLibrary = 209,    // a library of the driver manager cannot be loaded
    kXiOdbcErrConnection = 210, // refused or failed at connection level
    kXiOdbcErrVersion = 212,    // the stored schema version differs
};

enum XiDbODBCMessageId : int32_t {
    kXiOdbcMsgNoLibrary = 705,       // library file name
    kXiOdbcMsgEnvironment = 2026,    // no argument
    kXiOdbcMsgNestedBegin = 2094,    // no argument
    kXiOdbcMsgOtherVersion = 2101,   // data source, stored version, project version
    kXiOdbcMsgOtherDialect = 2118,   // no argument
    kXiOdbcMsgClosed = 2122,         // no argument
    kXiOdbcMsgNoUser = 2148,         // no argument
    kXiOdbcMsgTableNotOpened = 2162, // table name
    kXiOdbcMsgUnknownDriver = 2179,  // driver file name
    kXiOdbcMsgCatalog = 2196,        // catalog name
    kXiOdbcMsgNoServer = 2217,       // no argument
};
