// ODBC databases against real PostgreSQL and MariaDB servers that the test
// run starts once (see odbc_servers.py): driver detection, owners in
// schemas, system tables found under another owner, the catalog, the
// isolation level and transactions on a server.

#include <algorithm>
#include <functional>
#include <map>

#include "db/odbc/odbc_table.h"
#include "tests/db/odbc/odbc_range_reading.h"
#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

// Each line is split at its first equals sign, so a value may itself contain one: "pg=ok" gives
// the key "pg" with the value "ok". Lines without the sign are skipped and a repeated key keeps
// its last value. When the file cannot be read, the loop ends at once and the map is empty, which
// SetUp takes as a server that is not there.
std::map<std::string, std::string> ServerState() {
    std::map<std::string, std::string> state;
    std::ifstream in(std::string(QN_ODBC_SERVERS) + "/servers.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            state[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return state;
}

// A database name of the running test, so that tests running side by side
// on one server do not meet.
std::string TestDatabaseName() {
    // current_test_info() is null outside a running test, so this may be called only from a test
    // body or from SetUp and TearDown.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // PostgreSQL folds unquoted names to lower case. The name stands unquoted in CREATE DATABASE
    // but literally in the data source, so without this step the two would differ. The parameter
    // is unsigned char because tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // The hash is taken over the whole name before it is cut, so two tests whose names share their
    // first 40 characters still get different databases, barring a collision of the hash.
    const size_t hash = std::hash<std::string>()(name) % 100000;
    // The result has at most 3 + 40 + 1 + 5 = 49 characters, or 51 with the "_2" that the MariaDB
    // tests append. That stays below the identifier limits of PostgreSQL (63 bytes) and MariaDB
    // (64 characters); a longer name would be cut or refused.
    return "qn_" + name.substr(0, 40) + "_" + std::to_string(hash);
}

// Common ground of the two server fixtures. The derived SetUp chooses the database name and writes
// the data sources, and Administer then works through them, so a data source has to be in the
// user's ini file before its name is passed here.
class ServerTest : public OdbcTest {
protected:
    // Runs statements on the server's administration data source.
    bool Administer(const char* adminDsn, const std::vector<std::string>& statements) {
        // A connection separate from the one under test: it is opened for these statements and
        // closed again, so session settings made here do not reach the database that a test opens
        // later.
        XiHandle<XiDbODBCDatabaseImp> admin = NewDatabase();
        // The tests check which system tables an open finds or makes, so this administrative open
        // is kept out of that.
        admin->Options().SetSystemTableOption(false);
        // Failures are reported with ADD_FAILURE and a return value because the ASSERT macros of
        // googletest can only be used in functions that return void. The caller decides whether to
        // stop.
        if (!admin->Open(XiString(adminDsn), XiString("qn"), XiString(), XiString())) {
            ADD_FAILURE() << Error(*admin);
            return false;
        }
        bool ok = true;
        // A failing statement does not end the loop. The later ones still run, so that in a
        // clean-up one refused DROP does not keep the next from being tried, but the result is
        // false as soon as one has failed.
        for (const std::string& statement : statements) {
            if (!admin->ExecuteStatement(XiString(statement.c_str()))) {
                ADD_FAILURE() << statement << ": " << Error(*admin);
                ok = false;
            }
        }
        (void)admin->Close(false);
        return ok;
    }
    // Empty until the derived SetUp fills it. It goes into the data sources as well as into the
    // SQL, so it must not change during a test.
    std::string database;
};

// Gives each test a PostgreSQL database of its own. SetUp makes it through the data source
// pgadmin, which points at the database "postgres", and the tests reach it through pg, pgcursor or
// pgwide; TearDown drops it again.
class PostgresTest : public ServerTest {
protected:
    // The order matters: the checks come before the reads of the port, the ini file is written
    // before Administer opens pgadmin from it, and pg, pgcursor and pgwide can connect only once
    // CREATE DATABASE has run.
    void SetUp() override {
        OdbcTest::SetUp();
        const auto state = ServerState();
        // count() is asked first because at() throws for a missing key, as when servers.txt could
        // not be read and the map is empty.
        ODBC_REQUIRE(state.count("pg") && state.at("pg") == "ok", "PostgreSQL server of the test run");
        ODBC_REQUIRE(HaveDriver("psqlodbca.so"), "PostgreSQL ODBC driver");
        database = TestDatabaseName();
        const std::string port = state.at("pg_port");
        // Builds one section of the ini file. The text in more must bring its own line ends; the
        // final newline leaves a blank line before the next section.
        auto source = [&](const char* dsn, const std::string& db, const char* more = "") {
            return std::string("[") + dsn + "]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=" + port +
                   "\nDatabase=" + db + "\n" + more + "\n";
        };
        // pgcursor: the driver reads a forward-only result through a cursor
        // on the server, a few rows at a time, in a transaction of its own.
        // pgwide: the Unicode driver named by its file, not by a driver
        // entry of the set-up.
        WriteFile(UserIni(),
                  OdbcEnvironment::UserDataSources() + source("pgadmin", "postgres") +
                      source("pg", database) + source("pgcursor", database, "UseDeclareFetch=1\nFetch=16\n") +
                      "[pgwide]\nDriver=" + kDriverFolder + "/psqlodbcw.so\nServername=127.0.0.1\nPort=" +
                      port + "\nDatabase=" + database + "\n\n");
        // A run that was broken off may have left the database behind, so it is dropped first.
        // PostgreSQL refuses to drop a database that still has sessions; WITH (FORCE) ends them.
        // Neither statement can run inside a transaction block or be aimed at the connected
        // database, hence the separate data source and no BeginTransaction in Administer.
        created = Administer("pgadmin", {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)",
                                         "CREATE DATABASE " + database});
        ASSERT_TRUE(created);
    }
    // googletest calls TearDown even after a fatal failure in SetUp, so the flag tells whether
    // there is a database to drop. The base class is torn down last, the reverse of SetUp, because
    // Administer still needs what it set up.
    void TearDown() override {
        if (created)
            (void)Administer("pgadmin", {"DROP DATABASE IF EXISTS " + database + " WITH (FORCE)"});
        OdbcTest::TearDown();
    }
    // The ledger's table made on the server, in the server's types; the
    // database over it, not yet open (empty when the table cannot be made).
    XiHandle<XiDbODBCDatabaseImp> LedgerDatabase() {
        // The names are quoted because PostgreSQL would otherwise fold them to lower case, and the
        // quoted names in the generated statements would not match them.
        if (!Administer("pg", {"CREATE TABLE \"Ledger\" (\"K\" INTEGER PRIMARY KEY,"
                               " \"Amount\" DOUBLE PRECISION, \"Label\" VARCHAR(12), \"Code\" VARCHAR(4),"
                               " \"Day\" DATE, \"Tag\" SMALLINT)"}))
            return XiHandle<XiDbODBCDatabaseImp>();
        XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(kLedger);
        // The columns have types chosen for the server rather than ones generated from the
        // definition, so the table check is switched off before the caller opens the database. The
        // caller also picks the data source, pg or pgcursor.
        db->SetTableCheck(false);
        return db;
    }
    // Set only when both the DROP and the CREATE in SetUp have succeeded.
    bool created = false;
};

// The first two cases reach the driver by different routes, an entry in the driver set-up and a
// path to the library, and both must be recognised with no setting made. The third maps the ANSI
// driver's file to 0 and must be refused with nothing left open.
TEST_F(PostgresTest, BothDriversAreKnownByDefaultAndASettingKeepsOneOut) {
    struct Case {
        const char* name;
        const char* dsn;
        const char* keptOut; // the driver file name the settings map to no dialect
        const char* error;   // empty: opens with dialect 6
    };
    const Case cases[] = {
        {"ANSI driver by its entry", "pg", nullptr, ""},
        {"Unicode driver by its file", "pgwide", nullptr, ""},
        {"driver kept out", "pg", "psqlodbca.so", "210: unknown driver psqlodbca.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing comes first in every round, so that a mapping made for one case cannot decide
        // the next. The mapping itself has to be in place before Open, which looks at the driver.
        ClearDriverSettings();
        if (c.keptOut)
            MapDriver(c.keptOut, 0);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        const bool opened = db->Open(XiString(c.dsn), XiString("qn"), XiString(), XiString());
        // An empty error text marks a case that must open. For the others the connection handle
        // must be null as well, which shows that the refused open did not keep the connection it
        // needed to learn the driver's name.
        if (*c.error) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(Error(*db), c.error);
            EXPECT_FALSE(db->IsOpen());
            EXPECT_EQ(db->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
            continue;
        }
        ASSERT_TRUE(opened) << Error(*db);
        EXPECT_EQ(db->GetDialect(), kXiDialectPervasive);
        EXPECT_EQ(db->GetQuoteChar(), '"');
        EXPECT_TRUE(db->Close(false));
    }
    // The last case leaves its mapping in force when the loop ends, so the settings are cleared
    // once more.
    ClearDriverSettings();
}

// A table is found only when exactly one schema offers it. Twin lies in s1 and s2, so the search
// does not choose between them and answers as it does for Nowhere, which does not exist.
TEST_F(PostgresTest, OwnerSearchFindsTheOneSchemaThatCanBeRead) {
    ASSERT_TRUE(
        Administer("pg", {"CREATE SCHEMA s1", "CREATE SCHEMA s2", "CREATE TABLE s1.\"Twin\" (c INTEGER)",
                          "CREATE TABLE s2.\"Twin\" (c INTEGER)", "CREATE TABLE s1.\"Single\" (c INTEGER)"}));
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    struct Case {
        const char* table;
        XiDbOwnerSearch answer;
        const char* owner;
    };
    // QuorvantelSequence is not among the statements above: it is there because the database has
    // been opened, and it lies in public, where an unqualified CREATE TABLE puts it by default.
    const Case cases[] = {
        {"Twin", XiDbOwnerSearch::kNotFound, "-"},
        {"Single", XiDbOwnerSearch::kFound, "s1"},
        {"QuorvantelSequence", XiDbOwnerSearch::kFound, "public"},
        {"Nowhere", XiDbOwnerSearch::kNotFound, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // The dash is a marker that no schema here is called. Finding it again after the call
        // proves that an unsuccessful search leaves the caller's owner untouched.
        XiString owner("-");
        EXPECT_EQ(db->FindTableOwner(XiString(c.table), owner, XiString("c")), c.answer);
        EXPECT_STREQ(owner.c_str(), c.owner);
    }
    EXPECT_TRUE(db->Close(false));
}

// Both system tables already exist in dbo and hold version 5, the same as in the definition. Open
// must therefore use them where they are instead of making new ones in public.
TEST_F(PostgresTest, SystemTablesUnderAnotherOwnerAreNamedByOwnerAndName) {
    ASSERT_TRUE(
        Administer("pg", {"CREATE SCHEMA dbo",
                          "CREATE TABLE dbo.\"QuorvantelSequence\" (\"table_name\" CHAR(40), "
                          "\"last_seq\" INTEGER)",
                          "CREATE TABLE dbo.\"QuorvantelInfo\" (\"id\" INTEGER, \"version\" VARCHAR(40))",
                          "INSERT INTO dbo.\"QuorvantelInfo\" VALUES (1, '5')"}));
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( S ) Version( \"5\" )");
    db->SetDebug(true);
    // Takes away whatever has been logged so far, so that the next TakeLog returns just the
    // statements of Open.
    TakeLog();
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // One SELECT is the whole log: no CREATE TABLE, because the tables were found, and no INSERT,
    // because a version was already stored. Owner and table are quoted one by one; as a single
    // quoted name, "dbo.QuorvantelInfo" would mean a table with a dot in its name.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{
                             "SELECT \"version\" FROM \"dbo\".\"QuorvantelInfo\" WHERE \"id\" = 1"});
    EXPECT_STREQ(db->GetStoredVersion().c_str(), "5");
    EXPECT_STREQ(db->GetSequenceTableName().c_str(), "dbo.QuorvantelSequence");
    EXPECT_STREQ(db->SqlTableNames().GetInformationTableName().c_str(), "dbo.QuorvantelInfo");
    EXPECT_TRUE(db->Close(false));
}

TEST_F(PostgresTest, OpenSetsReadCommittedOverTheServersDefault) {
    // Serializable is chosen because PostgreSQL normally starts with read committed, and the
    // checks below would then pass even if Open set nothing. The database default applies to
    // sessions started afterwards, so it has to be changed before the open.
    ASSERT_TRUE(Administer(
        "pg", {"ALTER DATABASE " + database + " SET default_transaction_isolation = 'serializable'"}));
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    SQLHDBC connection = db->GetConnection().connection;
    // The level is checked twice: as the ODBC driver reports it and as the server's own session
    // sees it. A value merely remembered by the driver would fail the second check.
    EXPECT_EQ(ConnectAttribute(connection, SQL_ATTR_TXN_ISOLATION),
              static_cast<SQLULEN>(SQL_TXN_READ_COMMITTED));
    EXPECT_EQ(QueryText(connection, "SHOW transaction_isolation"), "read committed");
    EXPECT_TRUE(db->Close(false));
}

// The foreign key is deferred, so the server checks it at COMMIT and not at the INSERT. That is
// what lets the statement with the missing parent 42 succeed and makes the commit itself fail.
TEST_F(PostgresTest, CommitIsSeenByOthersOnlyAtTheOutermostLevelAndARefusedOneRollsBack) {
    ASSERT_TRUE(
        Administer("pg", {"CREATE TABLE parent (id INTEGER PRIMARY KEY)",
                          "CREATE TABLE child (pid INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY "
                          "DEFERRED)",
                          "CREATE TABLE t (a INTEGER)"}));
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    XiHandle<ProbeTable> table(new ProbeTable("t", db.Get()));
    ASSERT_TRUE(db->AddTable(XiHandle<XiDbTableImp>(table.Get())));
    // A second session that looks on from outside. It can count only committed rows, so its
    // answers show when the server really committed. The test owns the handle and frees it before
    // closing the database.
    SQLHDBC other = SQL_NULL_HDBC;
    ASSERT_TRUE(db->OpenExtraConnection(other)) << Error(*db);
    // Besides writing the row, this logs a change for the probe table, so that the end of the
    // transaction has something to tell it. An ASSERT in here leaves only the lambda, not the
    // test.
    auto write = [&](const char* sql) {
        ASSERT_TRUE(db->InTransaction(true));
        ASSERT_TRUE(db->ExecuteStatement(XiString(sql))) << Error(*db);
        db->LogChange(new XiDbChangeEntry(kXiDbChangeInsert, XiHandle<XiDbTableImp>(table.Get()), XiDbRow(),
                                          XiDbRow(), XiHandleBase()));
    };

    // Two levels with one row each. The first EndTransaction closes only the inner level, so the
    // other session still counts 0; the second commits on the server and both rows appear
    // together.
    ASSERT_TRUE(db->BeginTransaction(false));
    write("INSERT INTO t VALUES (1)");
    ASSERT_TRUE(db->BeginTransaction(false));
    write("INSERT INTO t VALUES (2)");
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "0");
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "2");

    // Drops the notices of the successful commit, so that told holds only what the refused one
    // causes.
    table->told.clear();
    ASSERT_TRUE(db->BeginTransaction(false));
    write("INSERT INTO t VALUES (3)");
    write("INSERT INTO child VALUES (42)");
    // The commit is refused because child refers to a parent 42 that does not exist. Row 3 goes
    // with it although its own INSERT was valid, which is why the count below stays at 2.
    EXPECT_FALSE(db->EndTransaction(true));
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 206);
    // The connection must be back in autocommit after the failure. The INSERT of row 4 depends on
    // it: it runs outside a transaction and is seen at once by the other session, giving 2 + 1 =
    // 3.
    EXPECT_EQ(ConnectAttribute(db->GetConnection().connection, SQL_ATTR_AUTOCOMMIT),
              static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON));
    // The probe table gets a single kXiDbChangeTable notice in place of the insert that was
    // logged, since the inserted row no longer exists.
    EXPECT_EQ(table->told, std::vector<uint32_t>{kXiDbChangeTable});
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "2");
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (4)")));
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "3");
    FreeConnection(other);
    EXPECT_TRUE(db->Close(false));
}

// The MariaDB counterpart, reached through a socket file instead of a port. It makes two databases
// per test, because the catalog test needs a second one to switch to; both must exist before
// created becomes true.
class MariaDbTest : public ServerTest {
protected:
    void SetUp() override {
        OdbcTest::SetUp();
        const auto state = ServerState();
        ODBC_REQUIRE(state.count("my") && state.at("my") == "ok", "MariaDB server of the test run");
        ODBC_REQUIRE(HaveDriver("libmaodbc.so"), "MariaDB ODBC driver");
        database = TestDatabaseName();
        auto source = [&](const char* dsn, const std::string& db) {
            return std::string("[") + dsn + "]\nDriver=MariaDB\nSocket=" + state.at("my_socket") +
                   "\nDatabase=" + db + "\n\n";
        };
        WriteFile(UserIni(),
                  OdbcEnvironment::UserDataSources() + source("myadmin", "mysql") + source("my", database));
        // my names the first database only. The one ending in "_2" has no data source of its own
        // and is reached by passing it to Open as the catalog.
        created = Administer("myadmin", {"DROP DATABASE IF EXISTS " + database, "CREATE DATABASE " + database,
                                         "DROP DATABASE IF EXISTS " + database + "_2",
                                         "CREATE DATABASE " + database + "_2"});
        ASSERT_TRUE(created);
    }
    void TearDown() override {
        if (created)
            (void)Administer("myadmin", {"DROP DATABASE IF EXISTS " + database,
                                         "DROP DATABASE IF EXISTS " + database + "_2"});
        OdbcTest::TearDown();
    }
    bool created = false;
};

// Goes through three opens on one database: the first makes the system tables and stores version
// 3, the second finds them and reads the version back, and the third, with a definition of version
// 4, is refused.
TEST_F(MariaDbTest, SystemTablesInBackQuotesAndTheStoredVersion) {
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( S ) Version( \"3\" )");
    db->SetDebug(true);
    TakeLog();
    ASSERT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // Tests running beside this one make the same tables in their own
    // databases on this server; the owner search lists those too, probes
    // each and rejects it (a SELECT and the driver's refusal in the log), for
    // either system table.
    // Those lines depend on what runs beside, so they are left out here.
    std::vector<std::string> log = TakeLog();
    // rfind with position 0 tests whether the line starts with the text. The expected version
    // query begins with SELECT and the column name, not with SELECT *, so the filter does not
    // remove it.
    std::erase_if(log, [](const std::string& line) {
        return line.rfind("SELECT * FROM `QuorvantelSequence` WHERE", 0) == 0 ||
               line.rfind("SELECT * FROM `QuorvantelInformation` WHERE", 0) == 0 ||
               line.rfind("[ma-", 0) == 0;
    });
    // The order shows how a fresh database is handled: both tables are made, the version is read
    // and no row is found, and only then is the definition's version inserted.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "CREATE TABLE `QuorvantelSequence` (`table_name` LONG VARCHAR, `last_seq` INTEGER )",
                       "CREATE TABLE `QuorvantelInformation` ( `id` INTEGER, `version` LONG VARCHAR )",
                       "SELECT `version` FROM `QuorvantelInformation` WHERE `id` = 1",
                       "INSERT INTO `QuorvantelInformation` VALUES( 1, '3' )"}));
    // The MariaDB driver is known without a setting.
    EXPECT_EQ(db->GetDialect(), kXiDialectMySql);
    EXPECT_EQ(db->GetQuoteChar(), '`');
    EXPECT_TRUE(db->Close(false));

    // Found again through the catalogue and a probe, the version read.
    ASSERT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    EXPECT_STREQ(db->GetStoredVersion().c_str(), "3");
    EXPECT_STREQ(db->GetSequenceTableName().c_str(), "QuorvantelSequence");
    EXPECT_TRUE(db->Close(false));

    // The stored 3 does not match the 4 asked for, so Open must fail rather than overwrite the
    // version. The "my" in the message is the name of the data source.
    XiHandle<XiDbODBCDatabaseImp> newer = FromDefinition("Name( S ) Version( \"4\" )");
    EXPECT_FALSE(newer->Open(XiString("my"), XiString("qn"), XiString(), XiString()));
    EXPECT_EQ(Error(*newer), "212: version of my is '3', not '4'");
}

TEST_F(MariaDbTest, CatalogIsUsedAsAQuotedName) {
    struct Case {
        std::string catalog;
        std::string error; // empty: opens
    };
    // The third name contains a back quote, the character that ends a quoted name in MariaDB.
    // Unless it is escaped, the rest would be read as SQL of its own; taken as one name it is
    // simply a catalog that does not exist, and the message repeats it unchanged.
    const Case cases[] = {
        {database + "_2", ""},
        {"no_such_catalog", "210: no catalog no_such_catalog"},
        {"a`b; DROP DATABASE " + database, "210: no catalog a`b; DROP DATABASE " + database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.catalog);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        const bool opened = db->Open(XiString("my"), XiString("qn"), XiString(), XiString(c.catalog.c_str()));
        EXPECT_EQ(opened, c.error.empty()) << Error(*db);
        if (!opened) {
            EXPECT_EQ(Error(*db), c.error);
            continue;
        }
        // The data source names the first database, so getting the "_2" name back from the server
        // proves that the catalog argument took precedence.
        EXPECT_EQ(QueryText(db->GetConnection().connection, "SELECT DATABASE()"), c.catalog);
        EXPECT_TRUE(db->Close(false));
    }
    // The database named inside the refused catalog is still there.
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    EXPECT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(MariaDbTest, OpenSetsReadCommittedAndTransactionsEndOnTheServer) {
    // InnoDB is named explicitly because the test needs a transactional engine; in a table without
    // transactions the rows would be visible at once and could not be rolled back.
    ASSERT_TRUE(Administer("my", {"CREATE TABLE t (a INTEGER) ENGINE=InnoDB"}));
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    SQLHDBC connection = db->GetConnection().connection;
    EXPECT_EQ(ConnectAttribute(connection, SQL_ATTR_TXN_ISOLATION),
              static_cast<SQLULEN>(SQL_TXN_READ_COMMITTED));
    EXPECT_EQ(QueryText(connection, "SELECT @@tx_isolation"), "READ-COMMITTED");
    SQLHDBC other = SQL_NULL_HDBC;
    ASSERT_TRUE(db->OpenExtraConnection(other)) << Error(*db);

    // Row 1 is written and then aborted. The other session must not see it before the abort, and
    // the last query of the test shows that it never arrived.
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(db->InTransaction(true));
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (1)")));
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "0");
    EXPECT_TRUE(db->AbortTransaction());
    // A nested level asks for repeatable read; the end of the whole
    // transaction returns to read committed.
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(db->InTransaction(true));
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (2)")));
    // The inner level raises the isolation level on the same connection. Ending it commits nothing
    // yet, so the other session still counts 0 until the outer EndTransaction.
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_EQ(ConnectAttribute(connection, SQL_ATTR_TXN_ISOLATION),
              static_cast<SQLULEN>(SQL_TXN_REPEATABLE_READ));
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(QueryText(other, "SELECT count(*) FROM t"), "0");
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(ConnectAttribute(connection, SQL_ATTR_TXN_ISOLATION),
              static_cast<SQLULEN>(SQL_TXN_READ_COMMITTED));
    EXPECT_EQ(ConnectAttribute(connection, SQL_ATTR_AUTOCOMMIT), static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON));
    // The values are listed instead of counted: "2" tells that the second row was committed and
    // the first was not, where a count of 1 would fit either. coalesce turns the null that
    // group_concat gives for an empty table into an empty text.
    EXPECT_EQ(QueryText(other, "SELECT coalesce(group_concat(a), '') FROM t"), "2");
    FreeConnection(other);
    EXPECT_TRUE(db->Close(false));
}

} // namespace

namespace {

using namespace odbctest;

// A table over one LongInt column c, keyed by it, made without definition.
XiHandle<XiDbODBCTableImp> TableOverC(const char* name, XiDbODBCDatabaseImp& db) {
    // The field is added to the table before the key that refers to it. The table comes back
    // unopened and is not added to the database's tables, so the caller opens it directly.
    XiHandle<XiDbODBCTableImp> table(new XiDbODBCTableImp(XiString(name), &db));
    XiDbField field = XiMake<XiDbFieldImp>(XiString("c"), XiMake<XiValueTypeImp>(kXiTypeLongInt));
    EXPECT_TRUE(table->AddField(field, true));
    auto key = XiMake<XiDbKeyImp>(XiString("k"), false);
    key->AddField(XiMake<XiDbIndexFieldImp>(field, false));
    EXPECT_TRUE(table->AddKey(XiDbKey(key)));
    return table;
}

// FindTable can leave its handle empty. The placeholder text then makes the comparison fail with
// something readable instead of dereferencing a null pointer.
std::string TableError(const XiDbTableImp* table) {
    return table ? std::to_string(table->GetErrorReceiver()->GetCode()) + ": " +
                       table->GetErrorReceiver()->GetMessage().c_str()
                 : "<no table>";
}

// The user has no schema of his own: the driver lists the table of "public"
// for it, and the table must be named by the schema that holds it.
TEST_F(PostgresTest, ATableOfThePublicSchemaIsNamedByIt) {
    ASSERT_TRUE(
        Administer("pg", {"CREATE TABLE \"Plain\" (\"c\" INTEGER)", "INSERT INTO \"Plain\" VALUES (1)"}));
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(
        "Name( S ) Table{ Name( Plain ) Field{ Name( c ) DataType( LongInt ) } Key{ Part( c ) } }");
    db->SetDebug(true);
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    XiDbTable plain;
    db->FindTable(plain, XiString("Plain"));
    ASSERT_TRUE(plain.IsSet());
    EXPECT_STREQ(plain->SqlText().GetQualifier().c_str(), "public");
    // Empties the log of what Open wrote, so that only the statement of GetRecordCount is
    // compared.
    TakeLog();
    EXPECT_EQ(plain->GetRecordCount(), 1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"SELECT COUNT(*) FROM \"public\".\"Plain\""});
    EXPECT_TRUE(db->Close(false));
}

TEST_F(PostgresTest, TablesAreFoundInTheirSchemasAndComparedByTheirDataTypes) {
    // Roles belong to the whole server and outlast the test's database, so bob may remain from an
    // earlier run and is dropped before he is made again. He is granted both schemas and both Twin
    // tables, because a Twin he could read in just one schema would not be ambiguous.
    ASSERT_TRUE(Administer("pg", {"CREATE SCHEMA s1", "CREATE SCHEMA s2",
                                  "CREATE TABLE s1.\"Single\" (\"c\" INTEGER, \"t\" CHAR(10))",
                                  "CREATE TABLE s1.\"Twin\" (c INTEGER)",
                                  "CREATE TABLE s2.\"Twin\" (c INTEGER)", "DROP ROLE IF EXISTS bob",
                                  "CREATE ROLE bob LOGIN", "GRANT USAGE ON SCHEMA s1, s2 TO bob",
                                  "GRANT SELECT ON s1.\"Twin\", s2.\"Twin\" TO bob"}));
    // Found only in s1: the owner becomes s1 although the server names the
    // types int4 and bpchar.
    XiHandle<XiDbODBCDatabaseImp> db =
        FromDefinition("Name( S ) Table{ Name( Single ) Field{ Name( c ) DataType( LongInt ) }"
                       " Field{ Name( t ) DataType( String ) Length( 10 ) } Key{ Part( c ) } }");
    db->SetDebug(true);
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    XiDbTable single;
    db->FindTable(single, XiString("Single"));
    ASSERT_TRUE(single.IsSet());
    EXPECT_STREQ(single->SqlText().GetQualifier().c_str(), "s1");
    TakeLog();
    EXPECT_EQ(single->GetRecordCount(), 0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"SELECT COUNT(*) FROM \"s1\".\"Single\""});
    EXPECT_TRUE(db->Close(false));

    // An owner that does not hold the table: 2163 on the table, nothing made.
    db = FromDefinition(
        "Name( S ) Table{ Name( Ghost ) Qualifier( \"s2\" ) Field{ Name( c ) DataType( LongInt ) }"
        " Key{ Part( c ) } }");
    // The owner given in the definition is binding: s2 exists but has no Ghost, and Open fails
    // instead of looking in other schemas or creating the table.
    EXPECT_FALSE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString()));
    XiDbTable ghost;
    db->FindTable(ghost, XiString("Ghost"));
    EXPECT_EQ(TableError(ghost.Get()), "210: table Ghost not in s2");

    // Readable by bob in two schemas: 2135, the table is not opened.
    XiHandle<XiDbODBCDatabaseImp> bobs = NewDatabase();
    // bob has been granted only the reading of the two Twin tables, so his open is done without
    // the system tables.
    bobs->Options().SetSystemTableOption(false);
    ASSERT_TRUE(bobs->Open(XiString("pg"), XiString("bob"), XiString(), XiString())) << Error(*bobs);
    // The table is built by hand because the database was opened without a definition. Its own
    // Open then starts the owner search, and the error is read from the database.
    XiHandle<XiDbODBCTableImp> twin = TableOverC("Twin", *bobs);
    EXPECT_FALSE(twin->Open());
    EXPECT_EQ(Error(*bobs), "210: table Twin in several schemas");
    EXPECT_TRUE(bobs->Close(false));
}

} // namespace

namespace {

// Rows of mixed case and a null (in a table made on the server, with the
// text a plain VARCHAR), read through a range ordered by the text:
// the range's comparison agrees with the server's order in every step, and
// the binary search finds each text.
void SearchMixedCase(XiDbODBCDatabaseImp& db, const std::vector<const char*>& mustFind) {
    XiDbTable found;
    db.FindTable(found, XiString("Words"));
    ASSERT_TRUE(found.IsSet());
    XiDbTableImp& words = *found;
    ASSERT_TRUE(db.BeginTransaction(false));
    // Three spellings of abc test whether case counts, and the null pointer stands for the null. K
    // is i + 1, so the row with the null has K = 3.
    const char* texts[] = {"ABC", "abc", nullptr, "abd", "Abc", "b"};
    for (int32_t i = 0; i < 6; ++i) {
        XiDbRowImp row(words);
        XiValue(row.ColumnAt(0)->GetValue()).AssignValue(XiValue(i + 1));
        if (texts[i])
            XiValue(row.ColumnAt(1)->GetValue()).AssignValue(XiValue(texts[i]));
        else
            XiValue(row.ColumnAt(1)->GetValue())->SetNull(true);
        ASSERT_TRUE(words.InsertRecord(row, true)) << words.GetErrorReceiver()->GetMessage().c_str();
    }
    ASSERT_TRUE(db.EndTransaction(true));
    // The rows went in through prepared inserts (one with the null, one
    // without), which the server keeps over the commit.
    EXPECT_EQ(static_cast<XiDbODBCTableImp&>(words).GetPreparedInsertCount(), 2);
    // Both directions are needed because the place of the null changes with them: PostgreSQL puts
    // nulls last in ascending and first in descending order, MariaDB the other way round.
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        auto group = XiMake<XiDbRowGroupImp>(words);
        // The constant true as the condition lets every row into the range.
        auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(XiValue(true)), group);
        // Position (0, 1) is the first table of the group and its second column, W, the same one
        // that is written above with ColumnAt(1).
        arguments->sortOrder = XiMake<XiDbSortOrderImp>();
        (void)arguments->sortOrder->AddOrderColumn(
            XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 1), descending));
        XiDbRange range;
        words.CreateRange(range, arguments);
        ASSERT_TRUE(range.IsSet());
        XiDbRowGroupImp previous(*group);
        int32_t rows = 0;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group), ++rows) {
            // The first row has none before it to compare with. A result of 1 would put the
            // earlier row after the later one, against the server's order; 0 is allowed because
            // spellings that differ only in case may count as equal.
            if (rows > 0) {
                EXPECT_NE(range->CompareKeys(previous, *group), 1) << rows;
            }
            // The row is copied because MoveNext reads the next one into the same group; keeping
            // only a reference would compare each row with itself.
            previous.CopyFrom(*group);
        }
        EXPECT_EQ(rows, 6);
        for (const char* text : mustFind) {
            // Only W is filled in, the column the range is ordered by; the search does not need K.
            XiDbRowImp key(words);
            XiValue(key.ColumnAt(1)->GetValue()).AssignValue(XiValue(text));
            EXPECT_TRUE(range->FindRecord(key, *group)) << text;
            // Case is ignored because under a collation that treats the spellings as equal, a
            // search for "abc" may rightly stop at "ABC" or "Abc".
            EXPECT_STRCASEEQ(group->GetFirstRow()->ColumnAt(1)->GetValue().AsString().c_str(), text);
        }
    }
}

// Used for both servers. SearchMixedCase relies on the order of the fields: K is column 0 and W is
// column 1.
const char* kWords = "Name( S ) Table{ Name( Words ) Field{ Name( K ) DataType( LongInt ) }"
                     " Field{ Name( W ) DataType( VarString ) Length( 20 ) } Key{ Part( K ) } }";

} // namespace

TEST_F(PostgresTest, FindKeyFollowsTheServersOrderOfCaseAndNulls) {
    ASSERT_TRUE(Administer("pg", {"CREATE TABLE \"Words\" (\"K\" INTEGER PRIMARY KEY, \"W\" VARCHAR(20))"}));
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(kWords);
    db->SetTableCheck(false);
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // PostgreSQL tells the three spellings apart, so each of them must be found by the binary
    // search.
    SearchMixedCase(*db, {"abc", "ABC", "Abc", "b"});
    EXPECT_TRUE(db->Close(false));
}

TEST_F(MariaDbTest, FindKeyFollowsTheServersOrderOfCaseAndNulls) {
    ASSERT_TRUE(Administer("my", {"CREATE TABLE `Words` (`K` INTEGER PRIMARY KEY, `W` VARCHAR(20))"}));
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(kWords);
    db->SetTableCheck(false);
    ASSERT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // MariaDB's usual collations ignore case, so the spellings of abc tie and one of them is
    // enough here.
    SearchMixedCase(*db, {"abc", "abd", "b"});
    EXPECT_TRUE(db->Close(false));
}

TEST_F(PostgresTest, AKeptConnectionReadsWhatAFreshOneReads) {
    XiHandle<XiDbODBCDatabaseImp> db = LedgerDatabase();
    ASSERT_TRUE(db.IsSet());
    // Read through the server's cursors: a range left in the middle of its
    // rows has a cursor and a transaction open until its statement goes.
    ASSERT_TRUE(db->Open(XiString("pgcursor"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // A precondition of the check: without connections of its own for ranges there would be no
    // kept connection to look at or to end.
    ASSERT_TRUE(db->UsesOwnConnections());
    // The function passed in ends the kept connection from the server's side. The name filter on
    // the current database keeps the sessions of tests running beside this one out of the counts.
    CheckKeptConnectionReadsAsFresh(*db, [&] {
        // The only other session of the test's database is the kept
        // connection; it is idle, in no transaction.
        const char* others =
            "FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()";
        SQLHDBC own = db->GetConnection().connection;
        // A session the database ended a moment ago is listed until its
        // server process has gone, which takes longer on a loaded machine.
        for (int i = 0; i < 500 && QueryText(own, (std::string("SELECT count(*) ") + others).c_str()) != "1";
             ++i)
            usleep(10000);
        // PostgreSQL reports a session with an open transaction as "idle in transaction", so a
        // count of 1 for plain "idle" proves that the cursor's transaction was ended before the
        // connection was kept.
        EXPECT_EQ(QueryText(own, (std::string("SELECT count(*) ") + others + " AND state = 'idle'").c_str()),
                  "1");
        EXPECT_EQ(QueryText(own, (std::string("SELECT count(*) ") + others).c_str()), "1");
        EXPECT_EQ(QueryText(own, (std::string("SELECT pg_terminate_backend(pid) ") + others).c_str()), "1");
        // pg_terminate_backend only sends the signal and returns, so this waits for the session to
        // leave the list before the reading goes on.
        for (int i = 0; i < 100 && QueryText(own, (std::string("SELECT count(*) ") + others).c_str()) != "0";
             ++i)
            usleep(10000);
    });
}

// MariaDB's driver prepares on the server: a kept connection the server
// ended fails already at the next range's preparation.
TEST_F(MariaDbTest, AKeptConnectionReadsWhatAFreshOneReads) {
    ASSERT_TRUE(Administer("my", {"CREATE TABLE `Ledger` (`K` INTEGER PRIMARY KEY, `Amount` DOUBLE,"
                                  " `Label` VARCHAR(12), `Code` VARCHAR(4), `Day` DATE, `Tag` SMALLINT)"}));
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(kLedger);
    db->SetTableCheck(false);
    ASSERT_TRUE(db->Open(XiString("my"), XiString("qn"), XiString(), XiString())) << Error(*db);
    ASSERT_TRUE(db->UsesOwnConnections());
    CheckKeptConnectionReadsAsFresh(*db, [&] {
        // Picks out the kept connection: the same database, but not the session that asks.
        const char* others =
            "FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID()";
        SQLHDBC own = db->GetConnection().connection;
        EXPECT_EQ(QueryText(own, (std::string("SELECT count(*) ") + others).c_str()), "1");
        const std::string id = QueryText(own, (std::string("SELECT ID ") + others).c_str());
        EXPECT_EQ(QueryText(own, ("KILL CONNECTION " + id).c_str()), "<none>");
        // The server ends the session in its own time: the next range must
        // meet a session already gone, not one going while it reads.
        for (int i = 0; i < 1000 && QueryText(own, (std::string("SELECT count(*) ") + others).c_str()) != "0";
             ++i)
            usleep(10000);
        EXPECT_EQ(QueryText(own, (std::string("SELECT count(*) ") + others).c_str()), "0");
    });
}

TEST_F(PostgresTest, ScrollingAfterAForwardRunLandsOnTheRowsNamed) {
    XiHandle<XiDbODBCDatabaseImp> db = LedgerDatabase();
    ASSERT_TRUE(db.IsSet());
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    CheckScrollingAfterForwardRuns(*db);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(PostgresTest, ManyRowsReachTheViewAsWrittenEitherWay) {
    XiHandle<XiDbODBCDatabaseImp> db = LedgerDatabase();
    ASSERT_TRUE(db.IsSet());
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // The forward-only range reads on a connection of its own.
    ASSERT_TRUE(db->UsesOwnConnections());
    // 150 rows are written and read back.
    CheckLedgerReadsBack(*db, 150);
    EXPECT_TRUE(db->Close(false));
}

TEST_F(PostgresTest, TextLiteralsOfThePlainSqlFormComeBackUnchanged) {
    ASSERT_TRUE(Administer("pg", {"CREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(80))"}));
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("pg"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // The statement tells the server to read the session's bytes as Windows-1252; otherwise
    // characters beyond ASCII would be taken in another encoding and come back changed.
    ExpectTextsComeBackUnchanged(*db, "SET client_encoding TO 'WIN1252'");
    EXPECT_TRUE(db->Close(false));
}

TEST_F(MariaDbTest, TextLiteralsOfThePlainSqlFormComeBackUnchanged) {
    // The extra data source is added to the existing text of the ini file, since my and myadmin
    // must stay: TearDown still drops the databases through myadmin.
    ASSERT_TRUE(Administer("my", {"CREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(80))"}));
    // The driver speaks the server's latin1, which is Windows-1252.
    WriteFile(UserIni(), ReadFile(UserIni()) +
                             "[my1252]\nDriver=MariaDB\nSocket=" + ServerState().at("my_socket") +
                             "\nDatabase=" + database + "\nCHARSET=latin1\n\n");
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    ASSERT_TRUE(db->Open(XiString("my1252"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // No SET statement is passed here, unlike in the PostgreSQL test, because the character set is
    // already fixed by the CHARSET entry of the data source.
    ExpectTextsComeBackUnchanged(*db);
    EXPECT_TRUE(db->Close(false));
}
