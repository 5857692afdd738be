// Rows per second of inserts into an ODBC table through InsertRecord, in one
// transaction, against a bare loop over the same driver that prepares one
// INSERT with markers and binds and executes it per row. SQLite on a file in
// a memory-backed folder; PostgreSQL too when QN_BENCH_PG names a data
// source line ("Servername=...\nPort=...\nDatabase=...") of a running
// server. Median of five runs each. One run, not a Google Benchmark program.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/odbc_bench_sources.h"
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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ends the run unless the table holds exactly the rows both sides write:
// keys 0 … kRows-1, each with Amount = K * 0.5 and the name "name".
void CheckRows(XiDbODBCDatabaseImp& db, const char* side) {
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHSTMT statement = SQL_NULL_HSTMT;
    (void)api.AllocHandle(SQL_HANDLE_STMT, db.GetConnection().connection, &statement);
    SQLCHAR text[] = "SELECT COUNT(*), SUM(\"K\"), SUM(\"Amount\"), MIN(\"Name\"), MAX(\"Name\") FROM \"Rows\"";
    SQLBIGINT count = 0, keys = 0;
    double amounts = 0;
    char low[32] = "", high[32] = "";
    SQLLEN ind = 0;
    const bool read = SQL_SUCCEEDED(api.ExecDirect(statement, text, SQL_NTS)) &&
                      SQL_SUCCEEDED(api.Fetch(statement)) &&
                      SQL_SUCCEEDED(api.GetData(statement, 1, SQL_C_SBIGINT, &count, 0, &ind)) &&
                      SQL_SUCCEEDED(api.GetData(statement, 2, SQL_C_SBIGINT, &keys, 0, &ind)) &&
                      SQL_SUCCEEDED(api.GetData(statement, 3, SQL_C_DOUBLE, &amounts, 0, &ind)) &&
                      SQL_SUCCEEDED(api.GetData(statement, 4, SQL_C_CHAR, low, sizeof low, &ind)) &&
                      SQL_SUCCEEDED(api.GetData(statement, 5, SQL_C_CHAR, high, sizeof high, &ind));
    (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
    const SQLBIGINT n = kRows;
    if (!read || count != n || keys != n * (n - 1) / 2 || amounts != 0.5 * static_cast<double>(n * (n - 1) / 2) ||
        std::string(low) != "name" || std::string(high) != "name") {
        std::fprintf(stderr, "%s: the table does not hold the rows written\n", side);
        std::exit(1);
    }
}

// Rows per second through the table's record insert.
double ThroughTable(const char* dsn) {
    XiHandle<XiDbODBCDatabaseImp> db =
        FromDefinition("Name( B ) Table{ Name( Rows ) Field{ Name( K ) DataType( LongInt ) }"
                       " Field{ Name( Name ) DataType( VarString ) Length( 20 ) }"
                       " Field{ Name( Amount ) DataType( Double ) } Key{ Part( K ) } }");
    if (!db->Open(XiString(dsn), XiString("qn"), XiString(), XiString())) {
        std::fprintf(stderr, "open %s failed: %s\n", dsn, db->GetErrorReceiver()->GetMessage().c_str());
        std::exit(1);
    }
    (void)db->ExecuteStatement(XiString("DELETE FROM \"Rows\""));
    XiDbTable table;
    db->FindTable(table, XiString("Rows"));
    XiDbRowImp row(*table);
    // The row is filled as the bare loop fills its buffers: the name once,
    // the numbers set in place for every row. Making new values and types
    // per row, or copying an unchanged name again, would be the caller's
    // cost, not the insert's.
    XiValue(row.ColumnAt(1)->GetValue()).AssignValue(XiValue("name"));
    XiValueImp& key = *row.ColumnAt(0)->GetValue();
    XiValueImp& amount = *row.ColumnAt(2)->GetValue();
    const auto start = std::chrono::steady_clock::now();
    (void)db->BeginTransaction(false);
    for (int i = 0; i < kRows; ++i) {
        const double number = i * 0.5;
        if (!key.StoreLongInt(i) || !amount.SetFromData(kXiTypeDouble, &number)) {
            std::fprintf(stderr, "the row's values could not be set\n");
            std::exit(1);
        }
        if (!table->InsertRecord(row, false)) {
            std::fprintf(stderr, "insert failed: %s\n", table->GetErrorReceiver()->GetMessage().c_str());
            std::exit(1);
        }
    }
    (void)db->EndTransaction(false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    CheckRows(*db, "InsertRecord");
    (void)db->Close(false);
    return kRows / seconds;
}

// Rows per second of the bare prepared loop on the same connection kind.
double BareLoop(const char* dsn) {
    XiHandle<XiDbODBCDatabaseImp> db = FromDefinition("Name( B )");
    if (!db->Open(XiString(dsn), XiString("qn"), XiString(), XiString()))
        std::exit(1);
    (void)db->ExecuteStatement(XiString("DELETE FROM \"Rows\""));
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLHDBC connection = db->GetConnection().connection;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    (void)api.AllocHandle(SQL_HANDLE_STMT, connection, &statement);
    const auto start = std::chrono::steady_clock::now();
    (void)api.SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLCHAR text[] = "INSERT INTO \"Rows\" (\"K\",\"Name\",\"Amount\") VALUES (?,?,?)";
    (void)api.Prepare(statement, text, SQL_NTS);
    SQLINTEGER key = 0;
    char name[21] = "name";
    double amount = 0;
    SQLLEN nameLength = SQL_NTS;
    (void)api.BindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &key, 0, nullptr);
    (void)api.BindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, 21,
                            &nameLength);
    (void)api.BindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &amount, 0,
                            nullptr);
    for (int i = 0; i < kRows; ++i) {
        key = i;
        amount = i * 0.5;
        if (!SQL_SUCCEEDED(api.Execute(statement)))
            std::exit(1);
    }
    (void)api.Transact(XiDbODBCDriverManager::GetEnvironment(), connection, SQL_COMMIT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (void)api.SetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                             0);
    (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
    CheckRows(*db, "bare loop");
    (void)db->Close(false);
    return kRows / seconds;
}

void Compare(const char* label, const char* dsn) {
    CreateBenchTable(dsn, "\"Rows\" (\"K\" INTEGER PRIMARY KEY, \"Name\" VARCHAR(20), \"Amount\" DOUBLE PRECISION)");
    std::vector<double> table, bare;
    for (int run = 0; run < 5; ++run) {
        table.push_back(ThroughTable(dsn));
        bare.push_back(BareLoop(dsn));
    }
    const double t = Median(table), b = Median(bare);
    std::printf("%-10s InsertRecord %10.0f rows/s   bare loop %10.0f rows/s   ratio %.2f\n", label, t, b,
                t / b);
}

} // namespace

int main() {
    return RunOnOdbcSources(7, [](const char* label, const char* dsn) { Compare(label, dsn); });
}
