// Rows per second read by a range over an ODBC table (forward-only and
// scrollable), against the same SELECT text run directly with SQLBindCol and
// a bare SQLFetch loop on the same driver. 100,000 rows of four columns;
// SQLite on a file in a memory-backed folder, PostgreSQL too when
// QN_BENCH_PG names a data source line ("Servername=...\nPort=...\n
// Database=...") of a running server. Median of fifteen runs each (see
// below), after one that warms both sides up; a server's table is vacuumed once filled. One
// run, not a Google Benchmark program. Each way is read on a database just
// opened, and forward-only also a second time on the same open database
// (where the second range reads on the connection the first one handed
// back; the bare loop on the database's own connection throughout).
// Both sides ask for the same cursor type, read the same four columns into
// the caller's hands and fold every row's values into a checksum, which
// must agree; the statement's allocation is timed on both. The bare loop
// fetches one row per call; a range takes its rows from the driver in
// blocks (a scrollable one while it moves forward), and one more line
// ("bare blocks") compares forward-only with a bare loop fetching blocks of
// 64 rows too: not the goal's measure, the overhead of the layer alone.
//
// A server's process delivers its rows at one of two speeds, by whether it
// and this process run side by side or take turns on one CPU; left to the
// scheduler, each reading falls either way, and a median of five on each
// side with it. For a server on this machine that this process may place,
// this process is kept on two CPUs and the server's new processes (every
// connection of a reading is new) on the others for the run, and put back
// after; the line "placement" says what was done. Placed so, most readings
// take the faster speed, and the CPUs' other load still slows some on
// either side: fifteen runs keep each side's median among the many, and
// the ratio of the two best readings is shown too.

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
constexpr int kRuns = 15; // counted, after the warm-up
const char* kSchema = "Name( B ) Table{ Name( Wide ) Field{ Name( K ) DataType( LongInt ) }"
                      " Field{ Name( Name ) DataType( String ) Length( 20 ) }"
                      " Field{ Name( Amount ) DataType( Double ) } Field{ Name( Count ) DataType( LongInt ) }"
                      " Key{ Part( K ) } }";

// What a reading delivered: its rows and a checksum of every row's values
// (key, name, amount, count), the same on both sides.
struct Read {
    int rows = 0;
    uint64_t check = 0;
    void Add(int32_t key, const char* name, double amount, int32_t count) {
        ++rows;
        uint64_t bytes = 0, length = 0;
        for (; name[length]; ++length)
            bytes += static_cast<unsigned char>(name[length]) * (length + 1);
        uint64_t bits = 0;
        std::memcpy(&bits, &amount, sizeof bits);
        check = check * 1000003 + static_cast<uint32_t>(key) + (static_cast<uint64_t>(count) << 20) +
                (bytes << 32) + length + bits;
    }
    bool operator==(const Read& other) const { return rows == other.rows && check == other.check; }
};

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
    CreateBenchTable(dsn,
                     "\"Wide\" (\"K\" INTEGER PRIMARY KEY, \"Name\" CHAR(20), \"Amount\" DOUBLE PRECISION,"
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
    // Otherwise a server's first reader marks the fresh rows visible
    // (writing the pages), every reader steps over the rows the fill
    // deleted, and the server's background vacuum starts in the middle of
    // the runs: both sides read a table that has settled.
    if (std::string(dsn) != "lite" && !db->ExecuteStatement(XiString("VACUUM ANALYZE \"Wide\""))) {
        std::fprintf(stderr, "vacuum failed: %s\n", db->GetErrorReceiver()->GetMessage().c_str());
        std::exit(1);
    }
    (void)db->Close(false);
}

// Keeps this process and a local server's new processes on CPUs apart
// while it lives; nothing when the server is elsewhere or cannot be placed.
class Placement {
public:
    explicit Placement(const char* dsn) {
        XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
        const pid_t backend = BackendProcess(*db);
        (void)db->Close(false);
        server_ = backend > 0 ? ParentOf(backend) : 0;
        if (server_ <= 0 || !IsServer(server_) || sched_getaffinity(server_, sizeof serverWas_, &serverWas_) != 0 ||
            sched_getaffinity(0, sizeof ownWas_, &ownWas_) != 0) {
            std::printf("placement  left to the scheduler (no local server process to place)\n");
            return;
        }
        cpu_set_t own, server;
        CPU_ZERO(&own);
        server = serverWas_;
        const int first = sched_getcpu();
        const int count = CPU_COUNT(&serverWas_);
        for (int cpu = first, taken = 0; taken < 2 && count > 3 && cpu < first + CPU_SETSIZE; ++cpu) {
            const int at = cpu % CPU_SETSIZE;
            if (CPU_ISSET(at, &ownWas_) && CPU_ISSET(at, &serverWas_)) {
                CPU_SET(at, &own);
                CPU_CLR(at, &server);
                ++taken;
            }
        }
        if (CPU_COUNT(&own) < 2 || sched_setaffinity(server_, sizeof server, &server) != 0) {
            std::printf("placement  left to the scheduler (the server process cannot be placed)\n");
            return;
        }
        if (sched_setaffinity(0, sizeof own, &own) != 0) {
            (void)sched_setaffinity(server_, sizeof serverWas_, &serverWas_);
            std::printf("placement  left to the scheduler (this process cannot be placed)\n");
            return;
        }
        placed_ = true;
        // A failure ends the bench by exit, past this object's end: the
        // server gets its CPUs back then too.
        active_ = this;
        static const bool registered = std::atexit([] {
            if (active_)
                active_->Restore();
        }) == 0;
        (void)registered;
        std::printf("placement  this process on 2 CPUs, the server's new processes on the other %d\n",
                    CPU_COUNT(&server));
    }
    ~Placement() { Restore(); }
    Placement(const Placement&) = delete;
    Placement& operator=(const Placement&) = delete;

private:
    void Restore() {
        if (!placed_)
            return;
        placed_ = false;
        active_ = nullptr;
        (void)sched_setaffinity(server_, sizeof serverWas_, &serverWas_);
        (void)sched_setaffinity(0, sizeof ownWas_, &ownWas_);
    }
    static pid_t BackendProcess(XiDbODBCDatabaseImp& db) {
        const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (api.AllocHandle(SQL_HANDLE_STMT, db.GetConnection().connection, &statement) != SQL_SUCCESS)
            return 0;
        SQLINTEGER pid = 0;
        SQLLEN length = 0;
        SQLCHAR text[] = "SELECT pg_backend_pid()";
        if (!SQL_SUCCEEDED(api.ExecDirect(statement, text, SQL_NTS)) ||
            !SQL_SUCCEEDED(api.BindCol(statement, 1, SQL_C_LONG, &pid, 0, &length)) ||
            !SQL_SUCCEEDED(api.Fetch(statement)) || length < 0)
            pid = 0;
        (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
        return pid;
    }
    static pid_t ParentOf(pid_t process) {
        std::ifstream in("/proc/" + std::to_string(process) + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t end = line.rfind(')');
        if (end == std::string::npos)
            return 0;
        char state = 0;
        int parent = 0;
        return std::sscanf(line.c_str() + end + 1, " %c %d", &state, &parent) == 2 ? parent : 0;
    }
    static bool IsServer(pid_t process) {
        std::ifstream in("/proc/" + std::to_string(process) + "/comm");
        std::string name;
        std::getline(in, name);
        return name.rfind("postgres", 0) == 0;
    }

    pid_t server_ = 0;
    cpu_set_t serverWas_{}, ownWas_{};
    bool placed_ = false;
    static inline Placement* active_ = nullptr;
};

// Rows per second through the range as a view reads it; the SELECT text
// goes to text, what was read to read. reads: how many times the range is
// read on one open database, only the last one timed (a view reads its
// table again and again; a first reading pays for what a database sets up
// once). Both sides stay out of line, so that a profile tells them apart.
[[gnu::noinline]] double ThroughRange(const char* dsn, bool forwardOnly, std::string& text, int reads,
                                      Read& read) {
    XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
    XiDbTable table;
    db->FindTable(table, XiString("Wide"));
    auto group = XiMake<XiDbRowGroupImp>(*table);
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(XiValue(true)), group);
    arguments->SetForwardOnly(forwardOnly);
    double seconds = 0;
    for (int time = 0; time < reads; ++time) {
        read = Read();
        const auto start = std::chrono::steady_clock::now();
        XiDbRange range;
        table->CreateRange(range, arguments);
        const XiDbRowImp& row = *group->GetFirstRow();
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            int32_t key = 0, count = 0;
            const XiValueImp& amount = *row.ColumnAt(2)->GetValue();
            const char* name = row.ColumnAt(1)->GetValue()->GetText();
            if (!row.ColumnAt(0)->GetValue()->PeekLongInt(key) ||
                !row.ColumnAt(3)->GetValue()->PeekLongInt(count) || amount.IsNull() ||
                amount.GetTypeCode() != kXiTypeDouble || !name)
                std::exit(1);
            read.Add(key, name, amount.GetStoredNumber(), count);
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (read.rows != kRows) {
            std::fprintf(stderr, "range read %d rows: %s\n", read.rows,
                         table->GetErrorReceiver()->GetMessage().c_str());
            std::exit(1);
        }
        text = static_cast<XiDbAbstractSqlTableRangeImp*>(range.Get())->GetQueryText().c_str();
    }
    (void)db->Close(false);
    return kRows / seconds;
}

// Rows per second of the same text with bound columns and SQLFetch on a
// statement of the range's cursor type, read as often as the range, the
// last time timed; block rows a fetch, rows bound one after the other.
[[gnu::noinline]] double BareLoop(const char* dsn, bool forwardOnly, const std::string& text, int reads,
                                  Read& read, SQLULEN block) {
    XiHandle<XiDbODBCDatabaseImp> db = OpenDatabase(dsn);
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    double seconds = 0;
    for (int time = 0; time < reads; ++time) {
        read = Read();
        const auto start = std::chrono::steady_clock::now();
        SQLHSTMT statement = SQL_NULL_HSTMT;
        (void)api.AllocHandle(SQL_HANDLE_STMT, db->GetConnection().connection, &statement);
        const SQLULEN cursor = forwardOnly ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_KEYSET_DRIVEN;
        (void)api.SetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0);
        struct Row {
            SQLINTEGER key = 0, count = 0;
            char name[21];
            double amount = 0;
            SQLLEN lengths[4] = {};
        };
        std::vector<Row> rows(block);
        SQLULEN fetched = 1;
        if (block > 1) {
            (void)api.SetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0);
            (void)api.SetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
            (void)api.SetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        }
        Row& first = rows[0];
        (void)api.BindCol(statement, 1, SQL_C_LONG, &first.key, 0, &first.lengths[0]);
        (void)api.BindCol(statement, 2, SQL_C_CHAR, first.name, sizeof first.name, &first.lengths[1]);
        (void)api.BindCol(statement, 3, SQL_C_DOUBLE, &first.amount, 0, &first.lengths[2]);
        (void)api.BindCol(statement, 4, SQL_C_LONG, &first.count, 0, &first.lengths[3]);
        if (!SQL_SUCCEEDED(api.ExecDirect(
                statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS)))
            std::exit(1);
        while (SQL_SUCCEEDED(api.Fetch(statement))) {
            for (SQLULEN i = 0; i < fetched; ++i) {
                const Row& row = rows[i];
                if (row.lengths[0] < 0 || row.lengths[1] < 0 || row.lengths[2] < 0 || row.lengths[3] < 0)
                    std::exit(1);
                read.Add(row.key, row.name, row.amount, row.count);
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        (void)api.FreeHandle(SQL_HANDLE_STMT, statement);
        if (read.rows != kRows)
            std::exit(1);
    }
    (void)db->Close(false);
    return kRows / seconds;
}

void Compare(const char* label, const char* dsn) {
    Fill(dsn);
    std::unique_ptr<Placement> placement;
    if (std::string(dsn) != "lite")
        placement = std::make_unique<Placement>(dsn);
    struct Way {
        bool forwardOnly;
        int reads;
        SQLULEN block; // rows a fetch of the bare loop
        const char* name;
    };
    const Way ways[] = {{true, 1, 1, "forward-only"},
                        {true, 2, 1, "forward-only, read again"},
                        {false, 1, 1, "scrollable"},
                        {true, 1, 64, "forward-only, bare blocks"}};
    for (const Way& way : ways) {
        std::vector<double> range, bare;
        std::string text;
        // Run 0 warms both sides up (code, caches, the driver's first
        // statement) and is not counted; the sides then take turns at going
        // first, so that neither always reads right after the other's
        // server process went.
        for (int run = 0; run <= kRuns; ++run) {
            Read ours, direct;
            double r = 0, b = 0;
            if (run % 2 == 0) {
                r = ThroughRange(dsn, way.forwardOnly, text, way.reads, ours);
                b = BareLoop(dsn, way.forwardOnly, text, way.reads, direct, way.block);
            } else {
                b = BareLoop(dsn, way.forwardOnly, text, way.reads, direct, way.block);
                r = ThroughRange(dsn, way.forwardOnly, text, way.reads, ours);
            }
            if (run > 0) {
                range.push_back(r);
                bare.push_back(b);
            }
            if (!(ours == direct)) {
                std::fprintf(stderr, "%s %s: the range and the bare loop read different rows\n", label,
                             way.name);
                std::exit(1);
            }
        }
        // The best reading of each side as well: the one least slowed by
        // the machine's other load, on either side alike.
        const double r = Median(range), b = Median(bare);
        const double best = *std::max_element(range.begin(), range.end()) /
                            *std::max_element(bare.begin(), bare.end());
        std::printf("%-10s %-25s range %10.0f rows/s   bare loop %10.0f rows/s   ratio %.2f   best %.2f\n",
                    label, way.name, r, b, r / b, best);
    }
}

} // namespace

int main() {
    return RunOnOdbcSources(6, [](const char* label, const char* dsn) { Compare(label, dsn); });
}
