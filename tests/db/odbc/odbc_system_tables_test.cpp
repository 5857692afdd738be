// The sequence and information tables on a real SQLite data source, the
// stored schema version, the server setting of a data source, registering a
// data source and removing an Access database.

#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

using Lines = std::vector<std::string>;

// For each dialect the same data source is opened three times: on an empty file, where the tables
// and the version row are made, then with both present, where the version is read, and last by a
// project of another version.
TEST_F(OdbcTest, SystemTablesAreMadeInTheDialectsTextsAndTheVersionIsCompared) {
    struct Case {
        int32_t dialect;
        Lines firstOpen;  // the statements of the first Open
        Lines secondOpen; // those of the next, which finds both tables
    };
    // The dialects differ in quoting, column types and the name of the information table. Dialect
    // 10 looks for each table with a SELECT whose condition compares a column with itself by <>,
    // which no row can meet, so it only tells whether the table is there. Dialect 6 shows no such
    // statement, and its second Open logs just the reading of the version.
    const Case cases[] = {
        {10,
         {"CREATE TABLE `QuorvantelSequence` (`table_name` LONG VARCHAR, `last_seq` INTEGER )",
          "CREATE TABLE `QuorvantelInformation` ( `id` INTEGER, `version` LONG VARCHAR )",
          "SELECT `version` FROM `QuorvantelInformation` WHERE `id` = 1",
          "INSERT INTO `QuorvantelInformation` VALUES( 1, '3' )"},
         {"SELECT * FROM `QuorvantelSequence` WHERE `table_name` <> `table_name`",
          "SELECT * FROM `QuorvantelInformation` WHERE `id` <> `id`",
          "SELECT `version` FROM `QuorvantelInformation` WHERE `id` = 1"}},
        {6,
         {"CREATE TABLE \"QuorvantelSequence\" (\"table_name\" CHAR(40), \"last_seq\" INTEGER )",
          "CREATE TABLE \"QuorvantelInfo\" ( \"id\" INTEGER, \"version\" VARCHAR(40) )",
          "SELECT \"version\" FROM \"QuorvantelInfo\" WHERE \"id\" = 1",
          "INSERT INTO \"QuorvantelInfo\" VALUES( 1, '3' )"},
         {"SELECT \"version\" FROM \"QuorvantelInfo\" WHERE \"id\" = 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        // Both dialects call the sequence table QuorvantelSequence, so the table left by the first
        // case would be found by the second and its CREATE would be missing from the log.
        std::filesystem::remove(Folder() + "/lite.db");
        ClearDriverSettings();
        MapSqlite(c.dialect);
        XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( Sales ) Version( \"3\" )");
        ASSERT_TRUE(db.IsSet());
        // The log must be on before Open, or the statements compared below would not be recorded.
        // TakeLog then drops whatever was there before.
        db->SetDebug(true);
        TakeLog();
        ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
        EXPECT_EQ(TakeLog(), c.firstOpen);
        EXPECT_STREQ(db->GetStoredVersion().c_str(), ""); // the row was only written
        EXPECT_STREQ(db->GetSequenceTableName().c_str(), "QuorvantelSequence");
        EXPECT_TRUE(db->Close(false));

        // The same object is opened again on the file it has just filled. The stored version,
        // empty after the first Open, now comes back as "3".
        ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
        EXPECT_EQ(TakeLog(), c.secondOpen);
        EXPECT_STREQ(db->GetStoredVersion().c_str(), "3");
        EXPECT_TRUE(db->Close(false));

        // A project of another version is refused and left closed.
        XiHandle<XiDbODBCDatabaseImp> newer = FromDefinition("Name( Sales ) Version( \"4\" )");
        // The stored '3' is compared with the project's '4'. By then a connection was needed to
        // read the row, so the checks below make sure that the refused Open has given it up.
        EXPECT_FALSE(newer->Open(XiString("lite"), XiString("qn"), XiString(), XiString()));
        EXPECT_EQ(Error(*newer), "212: version of lite is '3', not '4'");
        EXPECT_FALSE(newer->IsOpen());
        EXPECT_EQ(newer->GetConnection().connection, static_cast<SQLHDBC>(nullptr));
    }
}

// The cases run in order and are not independent: the second works on the tables left by the
// first. Two connections are used, db for the Open under test and setUp for preparing the data and
// looking at the result.
TEST_F(OdbcTest, VersionRowAndSystemTableOptionCases) {
    struct Case {
        const char* name;
        const char* definition;
        const char* before; // statements run on the data source first; may be empty
        const char* error;  // empty: opens
        // Left empty when there are none; group_concat over no rows gives NULL, which is compared
        // as "<null>".
        const char* tables; // the system tables afterwards
        // "<error>" stands for a count that fails because the information table does not exist.
        const char* rows;   // rows of the information table afterwards
    };
    // Makes the information table before the Open under test, which then finds it without a row.
    // As the project has no version either, the row count stays 0.
    const char* const makeInfo =
        "CREATE TABLE \"QuorvantelInfo\" ( \"id\" INTEGER, \"version\" VARCHAR(40) )";
    const Case cases[] = {
        {"no version, no row: nothing written", "Name( S )", makeInfo, "",
         "QuorvantelInfo,QuorvantelSequence", "0"},
        {"no version, a stored one (on the tables of the case before)", "Name( S )",
         "INSERT INTO QuorvantelInfo VALUES (1, '3')", "212: version of lite is '3', not ''",
         "QuorvantelInfo,QuorvantelSequence", "1"},
        {"tables not to be made", "Name( S ) SystemTables( FALSE ) Version( \"2\" )", "", "", "", "<error>"},
        {"a version with a quote", "Name( S ) Version( \"it's 2\" )", "", "",
         "QuorvantelInfo,QuorvantelSequence", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case names steer the test. The file is kept only for the name containing "stored",
        // and the check of the quoted version further down looks for "quote", so renaming a case
        // can change what it tests.
        if (std::string(c.name).find("stored") == std::string::npos)
            std::filesystem::remove(Folder() + "/lite.db");
        ClearDriverSettings();
        XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(c.definition);
        XiHandle<XiDbODBCDatabaseImp> setUp = NewDatabase();
        // Without this the preparing connection would make the system tables itself, and the case
        // that expects none could not hold.
        setUp->Options().SetSystemTableOption(false);
        ASSERT_TRUE(setUp->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*setUp);
        if (*c.before) {
            ASSERT_TRUE(setUp->ExecuteStatement(XiString(c.before))) << Error(*setUp);
        }
        const bool opened = db->Open(XiString("lite"), XiString("qn"), XiString(), XiString());
        EXPECT_EQ(opened, *c.error == 0);
        if (*c.error) {
            EXPECT_EQ(Error(*db), c.error);
        }
        // The result is read through setUp because db has no connection when its Open was refused.
        SQLHDBC connection = setUp->GetConnection().connection;
        // Sorted by name, so the expected text has QuorvantelInfo before QuorvantelSequence.
        EXPECT_EQ(QueryText(connection, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                        "WHERE type = 'table' ORDER BY name)"),
                  *c.tables ? c.tables : "<null>");
        EXPECT_EQ(QueryText(connection, "SELECT count(*) FROM QuorvantelInfo"), c.rows);
        // The version is written into the INSERT as a quoted SQL text, so its quote has to be
        // doubled there. Reading back it's 2 with a single quote shows that the value was stored
        // unchanged.
        if (opened && std::string(c.name).find("quote") != std::string::npos) {
            EXPECT_EQ(QueryText(connection, "SELECT version FROM QuorvantelInfo"), "it's 2");
        }
        (void)db->Close(false);
        EXPECT_TRUE(setUp->Close(false));
    }
}

TEST_F(OdbcTest, AnEarlierDriverMessageDoesNotEndTheOpen) {
    // SQL Server's cursor attribute is refused by the SQLite driver; its
    // message stays in the receiver while Open goes on to make the tables.
    MapSqlite(4);
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( S ) Version( \"1\" )");
    ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
    // Open returned true and yet code 206 is still in the receiver. Success must be told from the
    // result of Open, not from an empty receiver.
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 206) << Error(*db);
    // The version row is written after the tables are made, so finding it shows that Open ran to
    // its end despite the message.
    EXPECT_EQ(QueryText(db->GetConnection().connection, "SELECT version FROM QuorvantelInformation"), "1");
    EXPECT_TRUE(db->Close(false));
}

// The statements of an Open are logged when either the definition asks for it or the log was
// already on. Afterwards the log must be in the state it had before.
TEST_F(OdbcTest, LogAtOpenLogsTheOpenOnly) {
    struct Case {
        const char* definition;
        bool logOn;      // the statement log before Open
        bool loggedOpen; // the Open's statements were logged
    };
    const Case cases[] = {
        {"Name( S ) OpenDebug( TRUE )", false, true},
        {"Name( S )", false, false},
        {"Name( S )", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.definition << " log " << c.logOn);
        // On a new file each Open has tables to make, so there are statements to log. An empty log
        // then means that logging was off.
        std::filesystem::remove(Folder() + "/lite.db");
        XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(c.definition);
        db->SetDebug(c.logOn);
        TakeLog();
        ASSERT_TRUE(db->Open(XiString("lite"), XiString("qn"), XiString(), XiString())) << Error(*db);
        EXPECT_EQ(TakeLog().empty(), !c.loggedOpen);
        // With OpenDebug the log was off before and the Open was logged, so this is where a log
        // left on after Open would show.
        EXPECT_EQ(db->Options().IsDebug(), c.logOn);
        EXPECT_TRUE(db->Close(false));
    }
}

TEST_F(OdbcTest, ServerOfTheDataSourceFromTheUsersSettingsThenTheSystems) {
    struct Case {
        const char* dsn;
        const char* server;
        int32_t code;
    };
    const Case cases[] = {
        {"lite", "alpha", 0},       // the user's
        {"both", "gamma", 0},       // the user's before the system's
        {"system_only", "beta", 0}, // the system's
        {"noserver", "", 210},      // no such setting
        {"nowhere", "", 210},       // no such data source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        const bool opened = db->Open(XiString(c.dsn), XiString("qn"), XiString(), XiString());
        // "noserver" opens like the others and lacks only the server setting; "nowhere" is the one
        // that cannot connect.
        EXPECT_EQ(opened, std::string(c.dsn) != "nowhere") << Error(*db);
        // Drops what Open may have left, so that the code read below comes from GetServerName
        // alone. For "nowhere" a 210 could otherwise stem from the failed connect.
        db->GetErrorReceiver()->Clear();
        EXPECT_STREQ(db->GetServerName().c_str(), c.server);
        EXPECT_EQ(db->GetErrorReceiver()->GetCode(), c.code);
        if (c.code) {
            EXPECT_EQ(Error(*db), "210: There is no server to connect to.");
        }
        (void)db->Close(false);
    }
}

// Create takes the last part of the path as the name of the data source and the rest as its
// folder: for <folder>/made/shop the section is [shop], DefaultDir is <folder>/made, and DBQ and
// DatabaseFile hold the whole path.
TEST_F(OdbcTest, CreatingRegistersTheDataSourceWithoutThePassword) {
    std::filesystem::create_directories(Folder() + "/made");
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( Shop )");
    db->SetDialect(6);
    // Not "sales", which other tests need missing.
    const std::string dsn = UnusedDataSourceName("shop");
    const std::string source = Folder() + "/made/" + dsn;
    const bool created =
        db->Create(XiString(source.c_str()), XiString("clerk"), XiString("secret"), XiString());
    EXPECT_TRUE(created) << Error(*db);
    const std::string ini = ReadFile(UserIni());
    // Ends the test if the section is missing, since substr would throw when given npos as its
    // start.
    ASSERT_NE(ini.find("[" + dsn + "]"), std::string::npos) << ini;
    // Runs from the section's heading to the end of the file, so the lines looked for may stand in
    // any order.
    const std::string section = ini.substr(ini.find("[" + dsn + "]"));
    for (const std::string& line : std::vector<std::string>{
             "Driver=Pervasive ODBC Client Interface", "DBQ=" + source, "DefaultDir=" + Folder() + "/made",
             "DatabaseName=Shop", "DatabaseFile=" + source, "UID=clerk"})
        EXPECT_NE(section.find(line), std::string::npos) << line << " in\n" << section;
    // The whole file is searched, not just the new section, both for the key and for the
    // password's own text.
    EXPECT_EQ(ini.find("PWD"), std::string::npos);
    EXPECT_EQ(ini.find("secret"), std::string::npos);
    (void)db->Close(false);

    // Dialects without a driver name to register under cannot create.
    struct Refused {
        int32_t dialect;
    };
    for (Refused r : {Refused{10}, Refused{5}}) {
        SCOPED_TRACE(r.dialect);
        XiHandle<XiDbODBCDatabaseImp> other = FromDefinition("Name( Shop )");
        other->SetDialect(r.dialect);
        EXPECT_FALSE(other->Create(XiString((Folder() + "/made/other").c_str()), XiString("clerk"),
                                   XiString(), XiString()));
        // The driver manager's text of the failed connect.
        EXPECT_EQ(other->GetErrorReceiver()->GetCode(), 210);
        EXPECT_NE(std::string(other->GetErrorReceiver()->GetMessage().c_str()).find("[Driver Manager]"),
                  std::string::npos)
            << Error(*other);
    }
}

// Dialect 4 comes first because it must leave everything in place; dialect 2 then deletes the same
// file. In the other order the first case would find nothing left to keep.
TEST_F(OdbcTest, DeletingAnAccessDatabaseRemovesOnlyTheFileItsDataSourceNames) {
    std::filesystem::create_directories(Folder() + "/data");
    WriteFile(Folder() + "/data/real.mdb", "the database");
    WriteFile(Folder() + "/sales.mdb", "a file of the same name in the current directory");
    struct Case {
        int32_t dialect;
        bool deleted;
    };
    for (Case c : {Case{4, false}, Case{2, true}}) {
        SCOPED_TRACE(c.dialect);
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->SetDialect(c.dialect);
        // The data source "sales" does not exist: the Open fails, the path
        // text stays.
        EXPECT_FALSE(db->Open(XiString("sales"), XiString("qn"), XiString(), XiString()));
        // The argument plays no part. What is deleted follows from the name given to Open: "sales"
        // leads to the data source sales.mdb, and that one's settings name data/real.mdb.
        EXPECT_EQ(db->DeleteDatabase(XiString("ignored")), c.deleted);
        EXPECT_EQ(std::filesystem::exists(Folder() + "/data/real.mdb"), !c.deleted);
        // This file bears the name derived from "sales" but is not the one the data source points
        // to, so it must survive in both cases.
        EXPECT_TRUE(std::filesystem::exists(Folder() + "/sales.mdb"));
        // The data source's section goes together with its file, and both stay when the dialect
        // does not delete.
        EXPECT_EQ(ReadFile(UserIni()).find("[sales.mdb]") == std::string::npos, c.deleted);
    }
}

// The Access set-up through an installer that records its calls.
class RecordedInstallerTest : public OdbcTest {
protected:
    void SetUp() override {
        OdbcTest::SetUp();
        // Has to come before the load, which goes by this name.
        plat::SetLibraryPath("odbccp32", QN_RECORDING_INSTALLER);
        void* installer = plat::LoadLibraryA("odbccp32");
        ASSERT_NE(installer, nullptr) << plat::LastLibraryError();
        // The exports are looked up by name and cast by hand, so the compiler cannot notice when a
        // signature here no longer fits the library's.
        calls =
            reinterpret_cast<const char* (*)()>(plat::GetProcAddress(installer, "QnRecordedInstallerCalls"));
        clear = reinterpret_cast<void (*)()>(plat::GetProcAddress(installer, "QnClearInstallerCalls"));
        // A missing export gives a null pointer. Stopping here keeps the tests from calling
        // through it.
        ASSERT_TRUE(calls && clear);
        // The library is not unloaded between tests, so calls recorded by an earlier one could
        // still be there.
        clear();
    }
    void TearDown() override {
        // Tests that run later in the same process get the usual installer back.
        plat::SetLibraryPath("odbccp32", "libodbcinst.so.2");
        OdbcTest::TearDown();
    }
    const char* (*calls)() = nullptr;
    void (*clear)() = nullptr;
};

// A path is split at its last separator, of either kind, and ".mdb" is added. "sales" has no
// folder and takes the current one; ".\db\sales" gives the folder <current>\.\db, and the file is
// joined to it with a forward slash, as <current>\.\db/sales.mdb.
TEST_F(RecordedInstallerTest, AccessDataSourcesAreRegisteredWithTheirFileAndFolder) {
    const std::string f = Folder();
    const std::string common = "config 1 Microsoft Access Driver (*.mdb) DSN=sales.mdb|";
    struct Case {
        std::string source;
        bool fileExists;
        std::string folder; // DefaultDir
        std::string path;   // DBQ and DatabaseFile
    };
    const Case cases[] = {
        {f + "/sales", false, f, f + "/sales.mdb"},
        {"sales", false, f, f + "/sales.mdb"},
        {".\\db\\sales", false, f + "\\.\\db", f + "\\.\\db/sales.mdb"},
        {f + "/sales", true, f, f + "/sales.mdb"},
    };
    MapSqlite(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // All cases share one folder, and whether the file exists decides how many requests are
        // made, so each case sets this up anew.
        std::filesystem::remove(f + "/sales.mdb");
        if (c.fileExists)
            WriteFile(f + "/sales.mdb", "");
        clear();
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->SetDialect(2);
        // The registered data source "sales.mdb" of the set-up connects to
        // the SQLite driver, counted as Access here.
        EXPECT_TRUE(db->Create(XiString(c.source.c_str()), XiString(), XiString("secret"), XiString()))
            << Error(*db);
        // The user is empty, hence "UID=". The password "secret" was given to Create but has no
        // place here, and as the whole text is compared, its appearance would fail the test.
        const std::string attributes = "DBQ=" + c.path + "|DefaultDir=" + c.folder +
                                       "|DatabaseName=db|DatabaseFile=" + c.path + "|UID=|FIL=MS Access;";
        std::string expected;
        // A missing file takes two requests, first one that carries CREATE_DB and then the plain
        // registration. For an existing file the registration is the only one.
        if (!c.fileExists)
            expected += common + attributes + "|CREATE_DB=\"" + c.path + "\" General\n";
        expected += common + attributes + "\n";
        // One side is a std::string, so the texts are compared and not the pointers.
        EXPECT_EQ(calls(), expected);
        (void)db->Close(false);
    }
}

// Create checks the complete path before it turns to the installer. Whether a quote is refused
// depends on the file: it matters only where CREATE_DB will enclose the path in quotes. Line
// breaks are refused with or without an existing file.
TEST_F(RecordedInstallerTest, APathThatWouldAddOrChangeAttributesIsRefusedBeforeTheInstallerIsAsked) {
    const std::string f = Folder();
    struct Case {
        const char* name;
        std::string source;
        bool fileExists;
        bool refused;
    };
    const Case cases[] = {
        // The quote would end CREATE_DB's path and leave the rest as options.
        {"quote, file to be created", f + "/sa\" General ENCRYPT \"les", false, true},
        // A line break would start a further key of the data source.
        {"line break", f + "/sales\nPWD=x", true, true},
        {"carriage return", f + "/sales\rUID=root", false, true},
        // An existing file needs no CREATE_DB: the quote is plain text in DBQ.
        {"quote, file exists", f + "/sa\"les", true, false},
        {"spaces and parentheses", f + "/my sales (2)", false, false},
    };
    MapSqlite(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same ".mdb" that Create adds, so the file prepared here is the one it will look for.
        const std::string file = c.source + ".mdb";
        std::filesystem::remove(file);
        if (c.fileExists)
            WriteFile(file, "");
        clear();
        XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
        db->SetDialect(2);
        // The result is checked only for refused paths. An accepted one is judged by what the
        // installer was asked, because the connect that follows cannot succeed here.
        const bool made = db->Create(XiString(c.source.c_str()), XiString(), XiString(), XiString());
        // Copied into a string of its own, so the checks work on the requests as they stood right
        // after Create.
        const std::string asked = calls();
        if (c.refused) {
            EXPECT_FALSE(made);
            EXPECT_EQ(asked, "") << "nothing registered";
            EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 210);
            // The message has to name the file in full, with the characters that led to the
            // refusal.
            EXPECT_NE(Error(*db).find(file), std::string::npos) << Error(*db);
        } else {
            // Registered as given; no data source of that name connects here.
            EXPECT_NE(asked.find("DBQ=" + file + "|"), std::string::npos) << asked;
            // CREATE_DB must be there exactly when the file was missing: for "quote, file exists"
            // it is absent, for "spaces and parentheses" it is present with the path unchanged.
            EXPECT_EQ(asked.find("CREATE_DB=\"" + file + "\" General\n") != std::string::npos, !c.fileExists)
                << asked;
        }
        (void)db->Close(false);
        // The folder outlives the case, and a file left in it could change what later tests find.
        std::filesystem::remove(file);
    }
}

// Runs on the plain fixture, so the recording installer is not in place. With no Access set-up to
// register sales.mdb, the connect finds no data source, and that is the message Create reports.
TEST_F(OdbcTest, AccessFileCreationFailsWithoutTheDriversSetUp) {
    // The file that earlier tests of the same process may have left.
    std::filesystem::remove(Folder() + "/sales.mdb");
    MapSqlite(2);
    XiHandle<XiDbODBCDatabaseImp> db = NewDatabase();
    db->SetDialect(2);
    EXPECT_FALSE(db->Create(XiString("sales"), XiString(), XiString(), XiString()));
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 210);
    EXPECT_NE(std::string(db->GetErrorReceiver()->GetMessage().c_str()).find("Data source name not found"),
              std::string::npos)
        << Error(*db);
    // The failed Create must not leave a file behind, which a later Create would take for an
    // existing database.
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/sales.mdb"));
}

} // namespace
