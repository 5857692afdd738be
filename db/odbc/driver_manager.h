#pragma once

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>

#include "core/string.h"

class XiDbDatabaseImp;

// The entry points of the ODBC driver manager and of its installer library,
// looked up by name when each library is first loaded. The types are those
// of the published ODBC 3 functions (ANSI); nothing of either library is
// linked at build time.
struct XiDbODBCEntryPoints {
    // The driver manager, in lookup order.
    decltype(&::SQLAllocHandle) AllocHandle = nullptr;
    decltype(&::SQLFreeHandle) FreeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) SetEnvAttr = nullptr;
    decltype(&::SQLGetDiagRec) GetDiagRec = nullptr;
    decltype(&::SQLDataSources) DataSources = nullptr;
    decltype(&::SQLExecDirect) ExecDirect = nullptr;
    decltype(&::SQLSetConnectAttr) SetConnectAttr = nullptr;
    decltype(&::SQLTransact) Transact = nullptr;
    decltype(&::SQLPrepare) Prepare = nullptr;
    decltype(&::SQLConnect) Connect = nullptr;
    decltype(&::SQLGetInfo) GetInfo = nullptr;
    decltype(&::SQLDisconnect) Disconnect = nullptr;
    decltype(&::SQLBindCol) BindCol = nullptr;
    decltype(&::SQLExecute) Execute = nullptr;
    decltype(&::SQLTables) Tables = nullptr;
    decltype(&::SQLStatistics) Statistics = nullptr;
    decltype(&::SQLForeignKeys) ForeignKeys = nullptr;
    decltype(&::SQLPrimaryKeys) PrimaryKeys = nullptr;
    decltype(&::SQLFetch) Fetch = nullptr;
    decltype(&::SQLFetchScroll) FetchScroll = nullptr;
    decltype(&::SQLGetData) GetData = nullptr;
    decltype(&::SQLRowCount) RowCount = nullptr;
    decltype(&::SQLSetStmtAttr) SetStmtAttr = nullptr;
    decltype(&::SQLGetStmtAttr) GetStmtAttr = nullptr;
    decltype(&::SQLColumns) Columns = nullptr;
    decltype(&::SQLTablePrivileges) TablePrivileges = nullptr;
    decltype(&::SQLGetFunctions) GetFunctions = nullptr;
    decltype(&::SQLGetDiagField) GetDiagField = nullptr;
    decltype(&::SQLBindParameter) BindParameter = nullptr;
    decltype(&::SQLFreeStmt) FreeStmt = nullptr;

    // The installer. Data sources are registered through the driver's own
    // set-up routine when it has one, else written into the user's
    // data-source settings; the last five serve that and the reading of
    // data-source settings.
    decltype(&::SQLGetInstalledDrivers) GetInstalledDrivers = nullptr;
    decltype(&::SQLConfigDataSource) ConfigDataSource = nullptr;
    decltype(&::SQLWriteDSNToIni) WriteDSNToIni = nullptr;
    decltype(&::SQLWritePrivateProfileString) WritePrivateProfileString = nullptr;
    decltype(&::SQLGetPrivateProfileString) GetPrivateProfileString = nullptr;
    decltype(&::SQLSetConfigMode) SetConfigMode = nullptr;
    decltype(&::SQLRemoveDSNFromIni) RemoveDSNFromIni = nullptr;
};

// The process-wide binding of the ODBC libraries: each library is loaded on
// the first bind, counted once per bound database, and let go with its last
// reference; the one environment handle shared by every ODBC database goes
// with the driver manager's last reference. A failed load counts nothing,
// so the next attempt loads again. GUI thread only; nothing is locked.
//
// The library names "odbc32" and "odbccp32" are resolved through the
// platform's library-name mapping (RegisterODBCDatabase maps them to the
// system's unixODBC libraries unless a mapping is present).
class XiDbODBCDriverManager {
public:
    XiDbODBCDriverManager() = delete;

    // Loads the driver manager when it is not loaded and counts one
    // reference. A failed load reports 209/705 ("odbc32.dll") to the
    // database, when one is given.
    [[nodiscard]] static bool LoadCore(XiDbDatabaseImp* database);
    // The same for the installer ("odbccp32.dll"); an entry point missing
    // from it answers false without a report, now and at every later load.
    [[nodiscard]] static bool LoadInstaller(XiDbDatabaseImp* database);
    // Drop one reference; the last one lets the library go (the driver
    // manager's also frees the shared environment).
    static void ReleaseCore();
    static void ReleaseInstaller();

    // The entry points. REQUIRES: the library of the entry used is loaded.
    static const XiDbODBCEntryPoints& Api() noexcept;
    // The shared environment; null until an Open allocates it.
    static SQLHENV GetEnvironment() noexcept;
    static void SetEnvironment(SQLHENV environment) noexcept;

    static bool IsCoreLoaded() noexcept;
    static bool IsInstallerLoaded() noexcept;
    static int32_t GetCoreReferences() noexcept;
    static int32_t GetInstallerReferences() noexcept;
};

// The first diagnostic record of a handle: its state and message text;
// false (both texts empty) when the handle has none.
bool XiDbODBCReadDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, XiString& state, XiString& text);

// Writes the text to the debug log in lines of at most 1000 characters.
void LogLongText(const XiString& text);
