// Statements and transactions on the connection of an ODBC database.

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/odbc_messages.h"

bool XiDbODBCDatabaseImp::ExecuteStatement(const XiString& statement) {
    if (!IsOpen())
        return Fail(kXiOdbcErrConnection, kXiMsgDatabaseClosed);
    if (Options().IsDebug())
        LogLongText(statement);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHSTMT handle = SQL_NULL_HSTMT;
    if (api.AllocHandle(SQL_HANDLE_STMT, connection_->connection, &handle) != SQL_SUCCESS) {
        ReportConnectionDiagnostic(*this, connection_->connection);
        return false;
    }
    const SQLRETURN rc =
        api.ExecDirect(handle, reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement.c_str())), SQL_NTS);
    const bool ok = rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA;
    if (!ok)
        ReportStatementDiagnostic(*this, handle);
    (void)api.FreeHandle(SQL_HANDLE_STMT, handle);
    return ok;
}

bool XiDbODBCDatabaseImp::SetAutocommit(bool on) {
    if (dialect_ == kXiDialectAccess)
        return true; // Access ends its transactions with SQLTransact alone
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (XiDbODBCDriverManager::Api().SetConnectAttr(connection_->connection, SQL_ATTR_AUTOCOMMIT,
                                                    reinterpret_cast<SQLPOINTER>(value), 0) == SQL_SUCCESS)
        return true;
    ReportConnectionDiagnostic(*this, connection_->connection);
    return false;
}

bool XiDbODBCDatabaseImp::BeginEngineTransaction(bool bulk) {
    if (!IsOpen())
        return Fail(kXiOdbcErrConnection, kXiMsgDatabaseClosed);
    const int32_t levels = ChangeLog().GetEngineLevelCount();
    if (levels == 0) {
        if (!SetAutocommit(false))
            return false;
    } else {
        SetIsolationLevel(2);
    }
    if (bulk && levels > 0 && !IsEngineBulk()) {
        (void)XiDbDatabaseImp::BeginEngineTransaction(false);
        return Fail(kXiOdbcErrConnection, kXiMsgNestedTransaction);
    }
    return XiDbDatabaseImp::BeginEngineTransaction(bulk);
}

bool XiDbODBCDatabaseImp::RollbackConnection(bool lastLevel) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    bool ok = true;
    if (api.Transact(XiDbODBCDriverManager::GetEnvironment(), connection_->connection, SQL_ROLLBACK) !=
        SQL_SUCCESS) {
        ReportConnectionDiagnostic(*this, connection_->connection);
        ok = false;
    }
    SetIsolationLevel(1);
    // Autocommit comes back even when the driver refused the rollback:
    // left off, every later write would stay uncommitted.
    if (lastLevel && !SetAutocommit(true))
        ok = false;
    return ok;
}

bool XiDbODBCDatabaseImp::CommitEngineTransaction(bool notify) {
    const int32_t levels = ChangeLog().GetEngineLevelCount();
    if (levels == 0)
        return false;
    if (levels > 1)
        return XiDbDatabaseImp::CommitEngineTransaction(notify);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    if (api.Transact(XiDbODBCDriverManager::GetEnvironment(), connection_->connection, SQL_COMMIT) !=
        SQL_SUCCESS) {
        // The server kept nothing of the transaction: it is rolled back on
        // the connection and in the change log, so that the lists re-read
        // the tables and later writes are committed again.
        ReportConnectionDiagnostic(*this, connection_->connection);
        (void)RollbackConnection(true);
        (void)XiDbDatabaseImp::RollbackEngineTransaction();
        return false;
    }
    SetIsolationLevel(1);
    const bool ok = SetAutocommit(true);
    (void)XiDbDatabaseImp::CommitEngineTransaction(notify);
    return ok;
}

bool XiDbODBCDatabaseImp::RollbackEngineTransaction() {
    const int32_t levels = ChangeLog().GetEngineLevelCount();
    if (levels == 0)
        return false;
    const bool ok = RollbackConnection(levels == 1);
    // The change log is undone whatever the driver answered: the rows the
    // lists show must be read again either way.
    (void)XiDbDatabaseImp::RollbackEngineTransaction();
    return ok;
}
