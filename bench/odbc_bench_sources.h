#pragma once

// The data sources both ODBC benchmarks run against: SQLite on a file in a
// memory-backed folder, and PostgreSQL when QN_BENCH_PG names the data-source
// lines of a running server ("Servername=...\nPort=...\nDatabase=...").

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/db/odbc/odbc_test_support.h"

// Writes the driver and source files into a fresh folder, registers the ODBC
// kind with the SQLite driver under sqliteDialect, runs compare(label, dsn)
// for each source and removes the folder. Answers main's exit code.
// Makes a table of the benchmarks, unless it is there, in types every server
// takes (the dialects' own column types are not all PostgreSQL's), before a
// table check sees it. A server's table goes into the user's own schema,
// where the table check looks first. columns: "\"Name\" (...)".
inline void CreateBenchTable(const char* dsn, const char* nameAndColumns) {
    XiHandle<XiDbODBCDatabaseImp> bare = odbctest::FromDefinition("Name( B )");
    if (!bare->Open(XiString(dsn), XiString("qn"), XiString(), XiString()))
        std::exit(1);
    const bool server = std::string(dsn) != "lite";
    if (server)
        (void)bare->ExecuteStatement(XiString("CREATE SCHEMA IF NOT EXISTS qn"));
    const std::string create = std::string("CREATE TABLE IF NOT EXISTS ") + (server ? "qn." : "") + nameAndColumns;
    (void)bare->ExecuteStatement(XiString(create.c_str()));
    (void)bare->Close(false);
}

template <typename Compare> int RunOnOdbcSources(int32_t sqliteDialect, Compare compare) {
    using namespace odbctest;
    const char* shm =
        std::filesystem::exists("/dev/shm") ? "/dev/shm/qn-odbc-bench-XXXXXX" : "/tmp/qn-odbc-bench-XXXXXX";
    std::string pattern(shm);
    if (!mkdtemp(pattern.data()))
        return 1;
    const std::string folder = pattern;
    const std::string drivers = kDriverFolder;
    WriteFile(folder + "/odbcinst.ini", "[SQLite3]\nDriver=" + drivers +
                                            "/libsqlite3odbc.so\nDontDLClose=1\n\n"
                                            "[PostgreSQL]\nDriver=" +
                                            drivers + "/psqlodbca.so\nDontDLClose=1\n");
    std::string sources = "[lite]\nDriver=SQLite3\nDatabase=" + folder + "/bench.db\nSyncPragma=OFF\n\n";
    const char* pg = std::getenv("QN_BENCH_PG");
    if (pg)
        sources += std::string("[pg]\nDriver=PostgreSQL\n") + pg + "\n\n";
    WriteFile(folder + "/odbc.ini", sources);
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
    RegisterODBCDatabase(kXiDbTypeOdbc);
    // The SQLite driver speaks the texts of the dialect asked for, through a
    // settings file of the bench's own folder.
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    if (sqliteDialect != kXiDialectPervasive)
        MapDriver("sqlite3odbc.so", sqliteDialect);
    compare("SQLite", "lite");
    if (pg)
        compare("PostgreSQL", "pg");
    else
        std::printf("PostgreSQL: set QN_BENCH_PG to the data-source lines of a running server\n");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
