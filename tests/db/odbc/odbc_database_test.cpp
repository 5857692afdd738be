// Connecting an ODBC database over the real driver manager and the SQLite
// driver: the binding, the checks before and after the connect, the
// dialect found from the driver, Close, further connections and the debug
// log.

#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

TEST_F(OdbcTest, UserIsRequiredExceptOnAccessAndPervasiveBeforeAnyOdbcCall) {
    struct Case {
        int32_t dialect;
        bool refused;
    };
    const Case cases[] = {{0, true},  {1, true}, {2, false}, {3, true}, {4, true}, {5, true},
                          {6, false}, {7, true}, {8, true},  {9, true}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->SetDialect(c.dialect);
        const bool opened = db->Open(XiString("lite"), XiString(), XiString(), XiString());
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(Error(*db), "210: The data source needs a user name.");
            EXPECT_FALSE(XiDbODBCDriverManager::IsCoreLoaded());
            EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 0);
        } else {
            // Access is refused only by the driver, which is the SQLite one.
            EXPECT_EQ(opened, c.dialect == 6) << Error(*db);
            EXPECT_NE(Error(*db), "210: The data source needs a user name.");
        }
    }
}

TEST_F(OdbcTest, MissingDriverManagerReports209AndCountsNothing) {
    plat::SetLibraryPath("odbc32", (Folder() + "/no-such-libodbc.so").c_str());
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    db->SetDialect(6);
    EXPECT_FALSE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString()));
    EXPECT_EQ(Error(*db), "209: cannot load odbc32.dll");
    EXPECT_FALSE(XiDbODBCDriverManager::IsCoreLoaded());
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 0);
    EXPECT_FALSE(db->GetConnection().coreBound);
    // The next Open loads again.
    plat::SetLibraryPath("odbc32", "libodbc.so.2");
    EXPECT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(OdbcTest, DatabasesShareOneLoadAndTheLastCloseFreesTheEnvironment) {
    XiHandle<XiDbODBCDatabaseImp> first = NewDatabase();
    XiHandle<XiDbODBCDatabaseImp> second = NewDatabase();
    ASSERT_TRUE(first->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*first);
    const SQLHENV environment = XiDbODBCDriverManager::GetEnvironment();
    ASSERT_NE(environment, static_cast<SQLHENV>(nullptr));
    ASSERT_TRUE(second->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*second);
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 2);
    EXPECT_EQ(XiDbODBCDriverManager::GetEnvironment(), environment);

    EXPECT_TRUE(first->Close(false));
    EXPECT_TRUE(XiDbODBCDriverManager::IsCoreLoaded());
    EXPECT_EQ(XiDbODBCDriverManager::GetEnvironment(), environment);
    EXPECT_EQ(first->GetConnection().connection, static_cast<SQLHDBC>(nullptr));

    EXPECT_TRUE(second->Close(false));
    EXPECT_FALSE(XiDbODBCDriverManager::IsCoreLoaded());
    EXPECT_EQ(XiDbODBCDriverManager::GetEnvironment(), static_cast<SQLHENV>(nullptr));
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 0);

    // Opened again: loaded again, with an environment of its own.
    ASSERT_TRUE(first->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*first);
    EXPECT_NE(XiDbODBCDriverManager::GetEnvironment(), static_cast<SQLHENV>(nullptr));
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 1);
    EXPECT_TRUE(first->Close(false));
}

TEST_F(OdbcTest, DriverDecidesTheDialectUnlessFixedOtherwise) {
    struct Case {
        const char* name;
        int32_t mapped;    // the settings count the SQLite driver as this dialect (0: keep it out); -1: none
        int32_t fixed;     // SetDialect before Open
        const char* error; // empty: opens
        int32_t dialect;   // while open
        bool ownConnections;
        char quote;
    };
    const Case cases[] = {
        {"driver kept out by the settings", 0, 0, "210: unknown driver sqlite3odbc.so", 0, true, '"'},
        {"driver known by default", -1, 0, "", 6, true, '"'},
        {"fixed Access, found SQL Server", 4, 2,
         "210: The data source is of another kind than the database was made for.", 2, true, '"'},
        {"found SQL Server", 4, 0, "", 4, false, '"'},
        {"fixed SQL Server", 4, 4, "", 4, true, '"'},
        {"found MySQL", 10, 0, "", 10, true, '`'},
        {"found Pervasive", 6, 0, "", 6, true, '"'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Folder() + "/lite.db");
        ClearDriverSettings();
        if (c.mapped >= 0)
            MapSqlite(c.mapped);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->SetDialect(c.fixed);
        const bool opened = db->Open(XiString("lite"), XiString("qn"), XiString(), XiString());
        EXPECT_EQ(db->GetDialect(), c.dialect);
        EXPECT_EQ(db->UsesOwnConnections(), c.ownConnections);
        EXPECT_EQ(db->GetQuoteChar(), c.quote);
        if (*c.error) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(Error(*db), c.error);
            EXPECT_FALSE(db->IsOpen());
            EXPECT_EQ(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
            continue;
        }
        ASSERT_TRUE(opened) << Error(*db);
        EXPECT_TRUE(db->IsOpen());
        EXPECT_NE(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
        EXPECT_TRUE(db->Close(false));
        // A detected dialect is found again at the next Open; a fixed one
        // stays, and the shared-connection choice stays as made.
        EXPECT_EQ(db->GetDialect(), c.fixed);
        EXPECT_EQ(db->UsesOwnConnections(), c.ownConnections);
    }
}

TEST_F(OdbcTest, PatternsFollowTheDetectedDialect) {
    struct Case {
        int32_t dialect;
        const char* time;
        const char* date;
        const char* dateTime;
    };
    const Case cases[] = {
        {6, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss"},
        {3, "", "YYYY-MM-DD", ""},
        {5, "HH:mm", "MM-DD-YYYY", "MM-DD-YYYY HH:mm"},
        {8, "HH:mm:ss", "YYYY-MM-DD", "YYYY-MM-DD HH:mm:ss.SSS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        ClearDriverSettings();
        MapSqlite(c.dialect);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->Options().SetSystemTableOption(false);
        // Informix and Oracle give the system tables no column types the
        // SQLite driver takes, so they are not made here.
        ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
        EXPECT_STREQ(db->GetTimeFormat().c_str(), c.time);
        EXPECT_STREQ(db->GetDateFormat().c_str(), c.date);
        EXPECT_STREQ(db->GetDateTimeFormat().c_str(), c.dateTime);
        EXPECT_TRUE(db->Close(false));
    }
}

TEST_F(OdbcTest, ConnectFailureReportsTheDriverManagersText) {
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    EXPECT_FALSE(db->Open(XiString("no_such_source"), XiString("qn"), XiString(), XiString()));
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 210);
    EXPECT_NE(std::string(db->GetErrorReceiver()->GetMessage().c_str()).find("Data source name not found"),
              std::string::npos)
        << Error(*db);
    EXPECT_EQ(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
    // The binding stays until Close or destruction.
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 1);
    db = XiHandle<XiDbODBCDatabaseImp>();
    EXPECT_EQ(XiDbODBCDriverManager::GetCoreReferences(), 0);
}

TEST_F(OdbcTest, TablesOpenAtTheEndAndCloseFirst) {
    struct Case {
        const char* name;
        bool opens;
        int32_t tableError; // reported by the table when it cannot open
        const char* error;
    };
    const Case cases[] = {
        {"opens", true, 0, ""},
        {"fails silently", false, 0, "210: table orders not opened"},
        {"fails with its own error", false, 207, "207: cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        XiHandle<ProbeTable> table(new ProbeTable("orders", db.Get()));
        table->opens = c.opens;
        if (c.tableError)
            table->ReportError(c.tableError, XiString("cannot open"));
        ASSERT_TRUE(db->AddTable(XiHandle<XiDbTableImp>(table.Get())));
        const bool opened = db->Open(XiString("lite"), XiString("qn"), XiString(), XiString());
        if (*c.error) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(Error(*db), c.error);
            EXPECT_EQ(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
            continue;
        }
        ASSERT_TRUE(opened) << Error(*db);
        // A table that cannot close keeps the connection.
        table->closes = false;
        table->closeError = 211;
        EXPECT_FALSE(db->Close(false));
        EXPECT_EQ(Error(*db), "211: cannot close");
        EXPECT_NE(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
        table->closes = true;
        EXPECT_TRUE(db->CloseStorage());
        EXPECT_EQ(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
    }
}

TEST_F(OdbcTest, ExtraConnectionReachesTheSameDataSource) {
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString("pw"), XiString())) << Error(*db);
    ASSERT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE t (a INTEGER)")));
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (7)")));
    SQLHDBC extra = static_cast<SQLHDBC>(nullptr);
    ASSERT_TRUE(db->OpenExtraConnection(extra)) << Error(*db);
    EXPECT_EQ(QueryText(extra, "SELECT a FROM t"), "7");
    FreeConnection(extra);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(OdbcTest, LongTextsGoToTheDebugLogInPiecesOf1000) {
    struct Case {
        int32_t length;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {{2500, {1000, 1000, 500}}, {1000, {1000}}, {1, {1}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        LogLines().clear();
        std::string text;
        for (int32_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        LogLongText(XiString(text.c_str()));
        ASSERT_EQ(LogLines().size(), c.pieces.size());
        std::string joined;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(LogLines()[i].size(), c.pieces[i]);
            joined += LogLines()[i];
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(OdbcTest, StatementLogShowsStatementsAndDriverMessages) {
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    LogLines().clear();
    EXPECT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE t (a INTEGER)")));
    EXPECT_TRUE(LogLines().empty());
    db->SetDebug(true);
    EXPECT_FALSE(db->ExecuteStatement(XiString("SELECT * FROM missing_table")));
    ASSERT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[0], "SELECT * FROM missing_table");
    EXPECT_EQ(LogLines()[1], db->GetErrorReceiver()->GetMessage().c_str());
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 206);
    EXPECT_NE(LogLines()[1].find("missing_table"), std::string::npos);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(OdbcTest, StatementsNeedAnOpenDatabase) {
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    EXPECT_FALSE(db->ExecuteStatement(XiString("SELECT 1")));
    EXPECT_EQ(Error(*db), "210: The database is closed.");
    EXPECT_FALSE(XiDbODBCDriverManager::IsCoreLoaded());
}

} // namespace
