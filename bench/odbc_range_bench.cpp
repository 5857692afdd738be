// Rows per second read by a range over an ODBC table (forward-only and
// scrollable), against the same SELECT text run directly with SQLBindCol and
// a bare SQLFetch loop on the same driver. 100,000 rows of four columns;
// SQLite on a file in a memory-backed folder, PostgreSQL too when
// QN_BENCH_PG names a data source line ("Servername=...\nPort=...\n
// Database=...") of a running server. Median of five runs each. One run,
// not a Google Benchmark program. Each way is read on a database just
// opened, and forward-only also a second time on the same open database.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/odbc_bench_sources.h"
#include "db/odbc/odbc_range.h"
#include "db/odbc/odbc_table.h"
#include "tests/db/odbc/odbc_test_support.h"

// The drivers keep what they allocate while connecting; a leak check at exit
// says nothing about the measurement, and its slow unwinder would distort it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using namespace odbctest;
constexpr int kRows = 100000;
const char* kSchema = "Name( B ) Table{ Name( Wide ) Field{ Name( K ) DataType( LongInt ) }"
                      " Field{ Name( Name ) DataType( String ) Length( 20 ) }"
                      " Field{ Name( Amount ) DataType( Double ) } Field{ Name( Count ) DataType( LongInt ) }"
                      " Key{ Part( K ) } }";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

XiHandle<XiDbODBCDatabaseImp> OpenDatabase(const char* dsn) {
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition(kSchema);
    if (!db->Open(XiString(dsn), XiString("qn"), XiString(), XiString())) {
        std::fprintf(stderr, "open %s failed: %s\n", dsn, db->GetErrorReceiver()->GetMessage().c_str());
        std::exit(1);
    }
    return db;
}

void Fill(const char* dsn) {
    CreateBenchTable(dsn, "\"Wide\" (\"K\" INTEGER PRIMARY KEY, \"Name\" CHAR(20), \"Amount\" DOUBLE PRECISION,"
                          " \"Count\" INTEGER)");
    XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
    (void)db->ExecuteStatement(XiString("DELETE FROM \"Wide\""));
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHDBC connection = db->GetConnection().connection;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    (void)api.AllocHandle(SQL_HANDLE_STMT, connection, &statement);
    (void)api.SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLCHAR text[] = "INSERT INTO \"Wide\" (\"K\",\"Name\",\"Amount\",\"Count\") VALUES (?,?,?,?)";
    (void)api.Prepare(statement, text, SQL_NTS);
    SQLINTEGER key = 0, count = 0;
    char name[21] = "some name";
    double amount = 0;
    SQLLEN nameLength = SQL_NTS;
    (void)api.BindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key, 0, nullptr);
    (void)api.BindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, 21,
                            &nameLength);
    (void)api.BindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &amount, 0,
                            nullptr);
    (void)api.BindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &count, 0, nullptr);
    for (int i = 0; i < kRows; ++i) {
        key = i;
        count = i % 97;
        amount = i * 0.5;
        if (!SQL_SUCCEEDED(api.Execute(statement)))
            std::exit(1);
    }
    (void)api.Transact(XiDbODBCDriverManager::GetEnvironment(), connection, SQL_COMMIT);
    (void)api.SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                             0);
    (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
    (void)db->Close(false);
}

// Rows per second through the range as a view reads it; the SELECT text
// goes to out. reads: how many times the range is read on one open
// database, only the last one timed (a view reads its table again and
// again; a first reading pays for what a database sets up once).
double ThroughRange(const char* dsn, bool forwardOnly, std::string& text, int reads) {
    XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
    XiDbTable table;
    db->FindTable(table, XiString("Wide"));
    auto group = XiMake<XiDbRowGroupImp>(*table);
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(XiValue(true)), group);
    arguments->SetForwardOnly(forwardOnly);
    double seconds = 0;
    for (int read = 0; read < reads; ++read) {
        const auto start = std::chrono::steady_clock::now();
        XiDbRange range;
        table->CreateRange(range, arguments);
        int rows = 0;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            ++rows;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rows != kRows) {
            std::fprintf(stderr, "range read %d rows: %s\n", rows,
                         table->GetErrorReceiver()->GetMessage().c_str());
            std::exit(1);
        }
        text = static_cast<XiDbAbstractSqlTableRangeImp*>(range.Get())->GetQueryText().c_str();
    }
    (void)db->Close(false);
    return kRows / seconds;
}

// Rows per second of the same text with bound columns and SQLFetch, read
// as often as the range, the last time timed.
double BareLoop(const char* dsn, const std::string& text, int reads) {
    XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    double seconds = 0;
    for (int read = 0; read < reads; ++read) {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        (void)api.AllocHandle(SQL_HANDLE_STMT, db->GetConnection().connection, &statement);
        const auto start = std::chrono::steady_clock::now();
        SQLINTEGER key = 0, count = 0;
        char name[21];
        double amount = 0;
        SQLLEN lengths[4] = {};
        (void)api.BindCol(statement, 1, SQL_C_LONG, &key, 0, &lengths[0]);
        (void)api.BindCol(statement, 2, SQL_C_CHAR, name, sizeof name, &lengths[1]);
        (void)api.BindCol(statement, 3, SQL_C_DOUBLE, &amount, 0, &lengths[2]);
        (void)api.BindCol(statement, 4, SQL_C_LONG, &count, 0, &lengths[3]);
        if (!SQL_SUCCEEDED(api.ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                          SQL_NTS)))
            std::exit(1);
        int rows = 0;
        while (SQL_SUCCEEDED(api.Fetch(statement)))
            ++rows;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
        if (rows != kRows)
            std::exit(1);
    }
    (void)db->Close(false);
    return kRows / seconds;
}

void Compare(const char* label, const char* dsn) {
    Fill(dsn);
    struct Way {
        bool forwardOnly;
        int reads;
        const char* name;
    };
    const Way ways[] = {{true, 1, "forward-only"}, {true, 2, "forward-only, read again"}, {false, 1, "scrollable"}};
    for (const Way& way : ways) {
        std::vector<double> range, bare;
        std::string text;
        for (int run = 0; run < 5; ++run) {
            range.push_back(ThroughRange(dsn, way.forwardOnly, text, way.reads));
            bare.push_back(BareLoop(dsn, text, way.reads));
        }
        const double r = Median(range), b = Median(bare);
        std::printf("%-10s %-25s range %10.0f rows/s   bare loop %10.0f rows/s   ratio %.2f\n", label, way.name,
                    r, b, r / b);
    }
}

} // namespace

int main() {
    return RunOnOdbcSources(6, [](const char* label, const char* dsn) { Compare(label, dsn); });
}
