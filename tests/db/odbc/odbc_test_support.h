#pragma once

// What the ODBC tests share: a private unixODBC set-up in a temporary folder
// (drivers in its odbcinst.ini, user data sources in its own odbc.ini,
// system ones beside odbcinst.ini), message texts that show their
// arguments, the debug log caught in memory, a table that records what it is
// told, and direct reads over a connection.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/core/client.h"
#include "db/core/database_registry.h"
#include "db/core/table.h"
#include "db/odbc/odbc_database.h"
#include "db/odbc/sql_dialect.h"
#include "db/odbc/sql_text.h"
#include "platform/os/library.h"
#include "platform/os/registry.h"
#include "tests/db/core/db_test_support.h"

namespace odbctest {

inline const char* kDriverFolder = "/usr/lib/x86_64-linux-gnu/odbc";

// Whether a missing server or driver fails the test instead of skipping it.
inline bool MustHaveEverything() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

#define ODBC_REQUIRE(condition, what)                                                                        \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            if (odbctest::MustHaveEverything())                                                              \
                FAIL() << "missing: " << (what);                                                             \
            GTEST_SKIP() << "missing: " << (what);                                                           \
        }                                                                                                    \
    } while (0)

inline bool HaveDriver(const char* file) {
    return std::filesystem::exists(std::string(kDriverFolder) + "/" + file);
}

// Writes odbcinst.ini and odbc.ini into the folder and points unixODBC at
// them: the data source "lite" over the SQLite ODBC driver, its database
// lite.db in the folder. Check HaveDriver("libsqlite3odbc.so") first.
inline void UseLiteDataSource(const std::string& folder) {
    std::ofstream(folder + "/odbcinst.ini") << "[SQLite3]\nDriver=" << kDriverFolder
                                            << "/libsqlite3odbc.so\nDontDLClose=1\n";
    std::ofstream(folder + "/odbc.ini") << "[lite]\nDriver=SQLite3\nDatabase=" << folder
                                        << "/lite.db\nSyncPragma=OFF\n";
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
}

// Texts of the message ids the tests read, with their arguments visible.
class TestTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 705:
            return XiString("cannot load %s");
        case 2101:
            return XiString("version of %s is '%s', not '%s'");
        case 2162:
            return XiString("table %s not opened");
        case 2179:
            return XiString("unknown driver %s");
        case 2135:
            return XiString("table %s in several schemas");
        case 2163:
            return XiString("table %s not in %s");
        case 2204:
            return XiString("type of %s.%s.%s.%s: expected %s, found %s");
        case 2205:
            return XiString("length of %s.%s.%s.%s: field %s, column %s");
        case 2206:
            return XiString("no column %s.%s.%s.%s");
        case 2196:
            return XiString("no catalog %s");
        case 2165:
            return XiString("conversion refused");
        case 2168:
            return XiString("field %s of %s changed");
        case 2169:
            return XiString("field %s of %s added before others");
        case 2170:
            return XiString("conversion refused: %s");
        default:
            return XiString();
        }
    }
};

inline std::string& Folder() {
    static std::string folder;
    return folder;
}

inline std::string UserIni() {
    return Folder() + "/user-odbc.ini";
}

inline std::string SystemIni() {
    return Folder() + "/odbc.ini";
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Maps a driver file name to a dialect code in the user's settings, the way
// an installation adds a driver (code 0 keeps the driver out). The
// settings live in the set-up's own folder (XDG_CONFIG_HOME).
inline void MapDriver(const char* driverFile, int32_t dialect) {
    plat::SettingsKey root, key;
    ASSERT_TRUE(plat::SettingsRootKey(plat::kSettingsCurrentUser, root));
    ASSERT_TRUE(plat::SettingsCreate(root, kXiDbDriverSettingsKey, key));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(dialect) >> (8 * i)) & 0xFF);
    ASSERT_TRUE(plat::SettingsSet(key, driverFile, plat::kSettingsNumber, bytes));
}

// Back to the drivers known by default.
inline void ClearDriverSettings() {
    std::error_code ignored;
    std::filesystem::remove(plat::SettingsFilePath(), ignored);
}

// A data source name that no test of this process has looked up. The driver
// manager answers from what it read of the settings files (a name's entries,
// or that the name is missing) for some seconds, whatever the files say
// meanwhile, and nothing outside it can make it read them again: a test that
// registers a data source takes a name of its own, so that neither a later
// test, nor the same test run again, finds it there or missing.
inline std::string UnusedDataSourceName(const char* stem) {
    static int made = 0;
    return std::string(stem) + "_" + std::to_string(++made);
}

// The debug log's lines.
inline std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void CatchLog(const XiString& line) {
    LogLines().emplace_back(line.c_str());
}

// Made once per run of the tests: the folder, the drivers and the data
// sources that the tests name. Under ctest each test has a process of its
// own; run as one process, the tests share the set-up and the driver
// manager, and each starts on fresh files.
class OdbcEnvironment : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/qn-odbc-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder() = pattern;
        const std::string drivers = std::string(kDriverFolder);
        WriteFile(Folder() + "/odbcinst.ini", "[SQLite3]\nDriver=" + drivers +
                                                  "/libsqlite3odbc.so\nDontDLClose=1\n\n"
                                                  "[Pervasive ODBC Client Interface]\nDriver=" +
                                                  drivers +
                                                  "/libsqlite3odbc.so\nDontDLClose=1\n\n"
                                                  "[Microsoft Access Driver (*.mdb)]\nDriver=" +
                                                  drivers +
                                                  "/libsqlite3odbc.so\nDontDLClose=1\n\n"
                                                  "[PostgreSQL]\nDriver=" +
                                                  drivers +
                                                  "/psqlodbca.so\nDontDLClose=1\n\n"
                                                  "[MariaDB]\nDriver=" +
                                                  drivers + "/libmaodbc.so\nDontDLClose=1\n");
        WriteFile(UserIni(), UserDataSources());
        WriteFile(SystemIni(), "[system_only]\nDriver=SQLite3\nDatabase=" + Folder() +
                                   "/system.db\nServer=beta\n\n"
                                   "[both]\nDriver=SQLite3\nDatabase=" +
                                   Folder() + "/both.db\nServer=delta\n");
        setenv("ODBCSYSINI", Folder().c_str(), 1);
        setenv("ODBCINI", UserIni().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Folder() + "/config").c_str(), 1);
        XiStringTableAppend(new TestTexts());
        RegisterODBCDatabase(kXiDbTypeOdbc);
    }
    void TearDown() override {
        ClearStringTable();
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    }

    static std::string UserDataSources() {
        const std::string f = Folder();
        return "[lite]\nDriver=SQLite3\nDatabase=" + f +
               "/lite.db\nServer=alpha\nSyncPragma=OFF\n\n"
               "[litefk]\nDriver=SQLite3\nDatabase=" +
               f +
               "/lite.db\nFKSupport=1\nSyncPragma=OFF\n\n"
               "[both]\nDriver=SQLite3\nDatabase=" +
               f +
               "/both.db\nServer=gamma\n\n"
               "[noserver]\nDriver=SQLite3\nDatabase=" +
               f +
               "/noserver.db\n\n"
               "[sales.mdb]\nDriver=Microsoft Access Driver (*.mdb)\nDBQ=" +
               f + "/data/real.mdb\n\n";
    }
};

// An access row that follows a parent row under a link condition (the
// condition is set once the row is in its group, as it names the row's own
// columns).
class LinkedRow : public XiDbAccessRowImp {
public:
    LinkedRow(const char* name, XiDbTableImp& table, XiDbAccessRowImp* parent)
        : XiDbAccessRowImp(XiString(name), table), parent_(parent) {}
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override {
        out = XiHandle<XiDbAccessRowImp>(parent_);
    }
    void GetCondition(XiExpr& out) override { out = condition; }
    bool DependsOn(const XiDbAccessRowImp* row) const override {
        return row == parent_ || (parent_ && parent_->DependsOn(row));
    }

    XiExpr condition;

private:
    XiDbAccessRowImp* parent_;
};

// A table that opens and closes as told and records the kinds of the
// changes it is told of.
class ProbeTable : public XiDbTableImp {
    XI_TYPE_KIND(ProbeTable, XiDbTableImp)

public:
    ProbeTable(const char* name, XiDbDatabaseImp* database) : XiDbTableImp(XiString(name), database) {}
    bool Open() override { return opens; }
    bool Close() override {
        if (!closes && closeError)
            ReportError(closeError, XiString("cannot close"));
        return closes;
    }
    void NotifyChange(const XiDbChangeEntry& entry) override { told.push_back(entry.kind); }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>&) override {
        out = XiHandle<XiDbRangeImp>();
    }

    bool opens = true;
    bool closes = true;
    int32_t closeError = 0;
    std::vector<uint32_t> told;
};

// The fixture of the SQLite tests: a fresh database file, the debug log
// caught, the driver settings cleared.
class OdbcTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove(Folder() + "/lite.db");
        WriteFile(UserIni(), OdbcEnvironment::UserDataSources());
        ClearDriverSettings();
        LogLines().clear();
        XinSetDebugLogSink(CatchLog);
        ASSERT_EQ(chdir(Folder().c_str()), 0);
    }
    void TearDown() override {
        XinSetDebugLogSink(nullptr);
        ClearDriverSettings();
    }

    static XiHandle<XiDbODBCDatabaseImp> NewDatabase() {
        return XiHandle<XiDbODBCDatabaseImp>(
            new XiDbODBCDatabaseImp(XiString("db"), XiHandle<XiDbContextImp>()));
    }
    // The SQLite driver counted as a driver of the dialect.
    static void MapSqlite(int32_t dialect) { MapDriver("sqlite3odbc.so", dialect); }

    static std::string Error(const XiDbDatabaseImp& db) {
        return std::to_string(db.GetErrorReceiver()->GetCode()) + ": " +
               db.GetErrorReceiver()->GetMessage().c_str();
    }
};

// Runs a statement on a connection and answers the first column of its
// first row as text; "<error>" when it fails, "<none>" without a row.
inline std::string QueryText(SQLHDBC connection, const char* sql) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (api.AllocHandle(SQL_HANDLE_STMT, connection, &statement) != SQL_SUCCESS)
        return "<error>";
    std::string result = "<error>";
    if (SQL_SUCCEEDED(
            api.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS))) {
        result = "<none>";
        if (SQL_SUCCEEDED(api.Fetch(statement))) {
            char buffer[512] = {0};
            SQLLEN indicator = 0;
            api.GetData(statement, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
            result = indicator == SQL_NULL_DATA ? "<null>" : buffer;
        }
    }
    api.FreeHandle(SQL_HANDLE_STMT, statement);
    return result;
}

// A connection attribute read through the loaded driver manager itself.
inline SQLULEN ConnectAttribute(SQLHDBC connection, SQLINTEGER attribute) {
    using Get = SQLRETURN (*)(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER, SQLINTEGER*);
    auto get = reinterpret_cast<Get>(plat::GetProcAddress(plat::LoadLibraryA("odbc32"), "SQLGetConnectAttr"));
    SQLULEN value = 0;
    if (!get || !SQL_SUCCEEDED(get(connection, attribute, &value, 0, nullptr)))
        return static_cast<SQLULEN>(-1);
    return value;
}

inline void FreeConnection(SQLHDBC connection) {
    XiDbODBCDriverManager::Api().Disconnect(connection);
    XiDbODBCDriverManager::Api().FreeHandle(SQL_HANDLE_DBC, connection);
}

// Texts that a literal must carry to the server byte for byte.
struct AwkwardText {
    const char* name;
    const char* text;
};
inline constexpr AwkwardText kAwkwardTexts[] = {
    {"plain", "plain text"},
    {"backslash", "C:\\new\\table\\"},
    {"quote", "it's 'quoted'"},
    {"double quote", "say \"hi\""},
    {"line ends", "one\ntwo\r\nthree"},
    {"tab", "a\tb"},
    {"control characters", "bell\x07 esc\x1b del\x7f"},
    {"Windows-1252 high bytes", "caf\xe9 \x80 \xff"},
    {"all at once", "\\'\"\n\t\x01\xe9"},
};

// Writes every awkward text through the plain SQL form's literal into the
// table t (k INTEGER, v a text column of at least 40 characters) of the
// open database and reads it back over the database's connection. A
// server whose database holds UTF-8 refuses single high bytes whatever the
// literal: carry1252 (when given) makes the connection speak Windows-1252.
inline void ExpectTextsComeBackUnchanged(XiDbODBCDatabaseImp& db, const char* carry1252 = nullptr) {
    if (carry1252) {
        ASSERT_TRUE(db.ExecuteStatement(XiString(carry1252))) << db.GetErrorReceiver()->GetMessage().c_str();
    }
    const XiExprTextInfo info = XiDbPlainSqlTextInfo(&db);
    int k = 0;
    for (const AwkwardText& c : kAwkwardTexts) {
        SCOPED_TRACE(c.name);
        XiString literal;
        info->FormatLiteral(literal, XiValue(c.text));
        const std::string key = std::to_string(++k);
        const std::string insert = "INSERT INTO t (k, v) VALUES (" + key + ", " + literal.c_str() + ")";
        ASSERT_TRUE(db.ExecuteStatement(XiString(insert.c_str())))
            << insert << ": " << db.GetErrorReceiver()->GetMessage().c_str();
        EXPECT_EQ(QueryText(db.GetConnection().connection, ("SELECT v FROM t WHERE k = " + key).c_str()),
                  c.text);
    }
}

} // namespace odbctest

namespace odbctest {

// An ODBC database read from definition text through the registry (type 2).
inline XiHandle<XiDbODBCDatabaseImp> FromDefinition(const char* text) {
    auto errors = XiMake<XiErrorGroupImp>(0);
    auto definitions = XiMake<XiResVariableContextImp>();
    XiResource reader = dbtest::ReaderOf(text, dbtest::DatabaseSchema(), definitions, errors);
    XiDbDatabase made;
    CreateDatabase(made, kXiDbTypeOdbc, *reader, XiHandle<XiDbContextImp>(), kXiDbLoadProject, XiString());
    EXPECT_EQ(errors->GetErrorCount(), 0);
    // The registered creator of type 2 makes an ODBC database.
    EXPECT_TRUE(made.IsSet() && made->IsKindOf(XiDbODBCDatabaseImp::TypeId()));
    EXPECT_EQ(made.IsSet() ? made->GetDatabaseType() : -1, kXiDbTypeOdbc);
    return XiHandle<XiDbODBCDatabaseImp>(static_cast<XiDbODBCDatabaseImp*>(made.Get()));
}

// The statements and texts written to the debug log since the last clear.
inline std::vector<std::string> TakeLog() {
    std::vector<std::string> lines;
    lines.swap(LogLines());
    return lines;
}

} // namespace odbctest
