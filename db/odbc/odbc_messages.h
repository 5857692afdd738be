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
    kXiOdbcMsgEnvironment = 2026,           // no argument
    kXiOdbcMsgOtherDialect = 2118,          // no argument
    kXiOdbcMsgManySchemas = 2135,           // table name
    kXiOdbcMsgLongTableName = 2154,         // table name, limit
    kXiOdbcMsgLongFieldName = 2156,         // field name, table name, limit
    kXiOdbcMsgLongKeyName = 2157,           // foreign-key name, table name, limit
    kXiOdbcMsgNotInOwner = 2163,            // table name, owner name
    kXiOdbcMsgBlankSchema = 2164,           // table name, schema name
    kXiOdbcMsgTypeDiffers = 2204,           // database, schema, table, field, expected type, found type
    kXiOdbcMsgLengthDiffers = 2205,         // database, schema, table, field, field length, column size
    kXiOdbcMsgNoColumn = 2206,              // database, schema, table, field
    kXiOdbcMsgNoUser = 2148,                // no argument
    kXiOdbcMsgTableNotOpened = 2162,        // table name
    kXiOdbcMsgUnknownDriver = 2179,         // driver file name
    kXiOdbcMsgCatalog = 2196,               // catalog name
    kXiOdbcMsgNoServer = 2217,              // no argument
    kXiOdbcMsgConversionRefused = 2165,     // no argument
    kXiOdbcMsgChangedFieldNoOld = 2167,     // no argument
    kXiOdbcMsgChangedField = 2168,          // old field name, table name
    kXiOdbcMsgFieldAfterAdded = 2169,       // added field name, table name
    kXiOdbcMsgConversionRefusedWith = 2170, // the refused table's message
};
