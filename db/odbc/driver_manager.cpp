// The process-wide binding of the ODBC driver manager and its installer.

#include "db/odbc/driver_manager.h"

#include <cassert>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/odbc/odbc_messages.h"
#include "platform/os/library.h"

namespace {

struct DriverManagerState {
    void* core = nullptr;             // "odbc32"; null while not loaded
    int32_t coreReferences = 0;       // bound databases
    void* installer = nullptr;        // "odbccp32"; null while not loaded
    int32_t installerReferences = 0;  // bound databases
    bool installerIncomplete = false; // an installer entry point was missing
    SQLHENV environment = SQL_NULL_HENV;
    XiDbODBCEntryPoints api;
};

DriverManagerState& State() {
    static DriverManagerState state;
    return state;
}

template <class F> void Resolve(void* module, F& slot, const char* name) {
    slot = reinterpret_cast<F>(plat::GetProcAddress(module, name));
}

template <class F> bool ResolveRequired(void* module, F& slot, const char* name) {
    Resolve(module, slot, name);
    return slot != nullptr;
}

void ReportNoLibrary(XiDbDatabaseImp* database, const char* fileName) {
    if (!database)
        return;
    XiString text;
    LookupString(text, kXiMsgLibraryNotLoaded, fileName);
    database->ReportError(kXiOdbcErrLibrary, text);
}

void ResolveCore(void* m, XiDbODBCEntryPoints& a) {
    Resolve(m, a.AllocHandle, "SQLAllocHandle");
    Resolve(m, a.FreeHandle, "SQLFreeHandle");
    Resolve(m, a.SetEnvAttr, "SQLSetEnvAttr");
    Resolve(m, a.GetDiagRec, "SQLGetDiagRec");
    Resolve(m, a.DataSources, "SQLDataSources");
    Resolve(m, a.ExecDirect, "SQLExecDirect");
    Resolve(m, a.SetConnectAttr, "SQLSetConnectAttr");
    Resolve(m, a.Transact, "SQLTransact");
    Resolve(m, a.Prepare, "SQLPrepare");
    Resolve(m, a.Connect, "SQLConnect");
    Resolve(m, a.GetInfo, "SQLGetInfo");
    Resolve(m, a.Disconnect, "SQLDisconnect");
    Resolve(m, a.BindCol, "SQLBindCol");
    Resolve(m, a.Execute, "SQLExecute");
    Resolve(m, a.Tables, "SQLTables");
    Resolve(m, a.Statistics, "SQLStatistics");
    Resolve(m, a.ForeignKeys, "SQLForeignKeys");
    Resolve(m, a.PrimaryKeys, "SQLPrimaryKeys");
    Resolve(m, a.Fetch, "SQLFetch");
    Resolve(m, a.FetchScroll, "SQLFetchScroll");
    Resolve(m, a.GetData, "SQLGetData");
    Resolve(m, a.RowCount, "SQLRowCount");
    Resolve(m, a.SetStmtAttr, "SQLSetStmtAttr");
    Resolve(m, a.GetStmtAttr, "SQLGetStmtAttr");
    Resolve(m, a.Columns, "SQLColumns");
    Resolve(m, a.TablePrivileges, "SQLTablePrivileges");
    Resolve(m, a.GetFunctions, "SQLGetFunctions");
    Resolve(m, a.GetDiagField, "SQLGetDiagField");
    Resolve(m, a.BindParameter, "SQLBindParameter");
    Resolve(m, a.FreeStmt, "SQLFreeStmt");
}

bool ResolveInstaller(void* m, XiDbODBCEntryPoints& a) {
    return ResolveRequired(m, a.GetInstalledDrivers, "SQLGetInstalledDrivers") &&
           ResolveRequired(m, a.ConfigDataSource, "SQLConfigDataSource") &&
           ResolveRequired(m, a.WriteDSNToIni, "SQLWriteDSNToIni") &&
           ResolveRequired(m, a.WritePrivateProfileString, "SQLWritePrivateProfileString") &&
           ResolveRequired(m, a.GetPrivateProfileString, "SQLGetPrivateProfileString") &&
           ResolveRequired(m, a.SetConfigMode, "SQLSetConfigMode") &&
           ResolveRequired(m, a.RemoveDSNFromIni, "SQLRemoveDSNFromIni");
}

} // namespace

bool XiDbODBCDriverManager::LoadCore(XiDbDatabaseImp* database) {
    DriverManagerState& s = State();
    if (s.core) {
        ++s.coreReferences;
        return true;
    }
    void* module = plat::LoadLibraryA("odbc32");
    if (!module) {
        ReportNoLibrary(database, "odbc32.dll");
        return false;
    }
    s.core = module;
    ResolveCore(module, s.api);
    ++s.coreReferences;
    return true;
}

bool XiDbODBCDriverManager::LoadInstaller(XiDbDatabaseImp* database) {
    DriverManagerState& s = State();
    if (s.installer) {
        if (s.installerIncomplete)
            return false;
        ++s.installerReferences;
        return true;
    }
    void* module = plat::LoadLibraryA("odbccp32");
    if (!module) {
        ReportNoLibrary(database, "odbccp32.dll");
        return false;
    }
    s.installer = module;
    s.installerIncomplete = !ResolveInstaller(module, s.api);
    if (s.installerIncomplete)
        return false;
    ++s.installerReferences;
    return true;
}

void XiDbODBCDriverManager::ReleaseCore() {
    DriverManagerState& s = State();
    assert(s.coreReferences > 0);
    if (--s.coreReferences != 0 || !s.core)
        return;
    if (s.environment != SQL_NULL_HENV)
        (void)s.api.FreeHandle(SQL_HANDLE_ENV, s.environment);
    s.environment = SQL_NULL_HENV;
    // The platform keeps every library loaded for the life of the process;
    // the next bind looks the library and its entry points up afresh.
    s.core = nullptr;
}

void XiDbODBCDriverManager::ReleaseInstaller() {
    DriverManagerState& s = State();
    assert(s.installerReferences > 0);
    if (--s.installerReferences == 0) {
        s.installer = nullptr;
        s.installerIncomplete = false;
    }
}

const XiDbODBCEntryPoints& XiDbODBCDriverManager::Api() noexcept {
    return State().api;
}

SQLHENV XiDbODBCDriverManager::GetEnvironment() noexcept {
    return State().environment;
}

void XiDbODBCDriverManager::SetEnvironment(SQLHENV environment) noexcept {
    State().environment = environment;
}

bool XiDbODBCDriverManager::IsCoreLoaded() noexcept {
    return State().core != nullptr;
}

bool XiDbODBCDriverManager::IsInstallerLoaded() noexcept {
    return State().installer != nullptr;
}

int32_t XiDbODBCDriverManager::GetCoreReferences() noexcept {
    return State().coreReferences;
}

int32_t XiDbODBCDriverManager::GetInstallerReferences() noexcept {
    return State().installerReferences;
}

bool XiDbODBCReadDiagnostic(SQLSMALLINT handleType, SQLHANDLE handle, XiString& state, XiString& text) {
    SQLCHAR stateBuffer[6] = {0};
    SQLCHAR message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    state = XiString();
    text = XiString();
    const SQLRETURN rc = XiDbODBCDriverManager::Api().GetDiagRec(handleType, handle, 1, stateBuffer, &native,
                                                                 message, sizeof message, &length);
    // SQL_NO_DATA: no record; an error answer has none to read either.
    if (!SQL_SUCCEEDED(rc))
        return false;
    state = XiString(reinterpret_cast<const char*>(stateBuffer));
    text = XiString(reinterpret_cast<const char*>(message));
    return true;
}

void LogLongText(const XiString& text) {
    constexpr int32_t kPiece = 1000;
    for (int32_t first = 0; first < text.GetLength(); first += kPiece) {
        XiString piece = text.Mid(first, first + kPiece - 1);
        XinDebugLog("%s", piece.c_str());
    }
}
