#pragma once

// Statement helpers of the ODBC database's own catalogue reads.

#include "core/string.h"
#include "db/odbc/driver_manager.h"

namespace odbcdetail {

inline SQLCHAR* Sql(const XiString& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// A statement handle freed on every way out.
class Statement {
public:
    Statement() = default;
    ~Statement() { Free(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Allocate(SQLHDBC connection) {
        Free();
        return XiDbODBCDriverManager::Api().AllocHandle(SQL_HANDLE_STMT, connection, &handle_) == SQL_SUCCESS;
    }
    void Free() {
        if (handle_ != SQL_NULL_HSTMT)
            (void)XiDbODBCDriverManager::Api().FreeHandle(SQL_HANDLE_STMT, handle_);
        handle_ = SQL_NULL_HSTMT;
    }
    SQLHSTMT Get() const noexcept { return handle_; }

private:
    SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// Reads a column of the current row as text, however long; false when the
// driver refuses. A null column reads as the empty text with null set.
inline bool ReadText(SQLHSTMT statement, SQLUSMALLINT column, XiString& out, bool* null = nullptr) {
    out = XiString();
    if (null)
        *null = false;
    char buffer[500];
    for (;;) {
        SQLLEN indicator = 0;
        buffer[0] = 0;
        const SQLRETURN rc = XiDbODBCDriverManager::Api().GetData(statement, column, SQL_C_CHAR, buffer,
                                                                  sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            return false;
        if (indicator == SQL_NULL_DATA) {
            if (null)
                *null = true;
            return true;
        }
        out += buffer;
        if (rc == SQL_SUCCESS)
            return true;
        // Truncated: the rest follows in the next call.
    }
}

} // namespace odbcdetail
