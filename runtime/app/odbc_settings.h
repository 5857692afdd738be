#pragma once

class XiDbDatabaseImp;

// The ODBC database's part of a definition's settings. Kept apart because
// the ODBC headers cannot meet the window layer's in one file.

// True for an ODBC database.
bool XiCvIsOdbcDatabase(const XiDbDatabaseImp& database);
// Marks an ODBC database for the engine-interface driver; nothing for
// another database.
void XiCvUseEngineInterface(XiDbDatabaseImp& database);
