// Queries of the newer file database against SQLite 3 on the same data, both
// on tmpfs (/dev/shm):
//
//   Customer  10,000 rows: Id (key), City (200 cities in mixed letter case)
//   Order    200,000 rows: Id (key), Customer, Amount, Day; Day and Customer
//            indexed (SQLite: the same indexes)
//
//   join      Order joined with Customer where the city is 'Paris', by Day
//   group     SUM(Amount), COUNT(*) grouped by Customer
//   range     Day in [100, 120), reading Id and Amount (not in the index)
//   range ix  the same range, reading Id and Day (SQLite answers it from the
//             index alone)
//   plan N    compiling and planning a chain of N joined rows (N = 1, 2, 4,
//             6), against sqlite3_prepare_v2 of the same join
//
// The two sides take turns over the rounds and each keeps its fastest
// round, in processor time. With QN_BENCH_PLANS set, each query's plan goes
// to stderr, each chain's once before its planning rounds, which stay quiet,
// with the chain's answer (rows and Id sums) to compare plans by. With QN_PROFILE_PLAN=N only the
// chain of N rows is planned, a hundred times each side (QN_PROFILE_ROUNDS
// times when set), for a profiler.
//
// Why the two sides do the same work:
//   durability    nothing is timed that writes; the file database is filled
//                 as it opens itself, SQLite with synchronous=OFF and
//                 journal_mode=MEMORY
//   cache         SQLite's page cache holds as many 4 KiB pages as the
//                 engine's index and record caches hold blocks; both files
//                 are on tmpfs
//   columns       both sides read the same columns of every row: the join
//                 the order's Id and Amount, the group its Customer sums,
//                 the ranges Id with a column outside the index (Amount) and
//                 once more with the indexed one (Day)
//   results       every round answers a checksum of its row count and the
//                 sums of what it read, and both sides must give the same
//                 one in every round; the planning rounds answer whether
//                 every plan was made
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "bench/paired.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/values/value.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/query/range/query_builder.h"
#include "db/storage/kfs.h"
#include "db/storage/record_file.h"
#include "db/storage/tree_file.h"
#include "db/views/aggregate.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

constexpr int32_t kCustomers = 10000;
constexpr int32_t kOrders = 200000;
constexpr int32_t kCities = 200;
constexpr int32_t kCachePages = kKfsTreeCacheLimit + kKfsDataCacheLimit;

std::string CityOf(int32_t customer) {
    const int32_t k = customer % kCities;
    if (k == 0)
        return "Paris";
    char text[16];
    std::snprintf(text, sizeof text, k % 3 == 0 ? "CITY%03d" : k % 3 == 1 ? "City%03d" : "city%03d", k);
    return text;
}

int32_t CustomerOf(int32_t order) {
    return 1 + static_cast<int32_t>((order * 7919LL) % kCustomers);
}

double AmountOf(int32_t order) {
    return (order % 1000) * 0.5;
}

int32_t DayOf(int32_t order) {
    return order % 365;
}

void PrintLine(const XiString& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// The thread's processor time (user and system), which other programs
// sharing the machine disturb far less than the wall clock.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a query read: its rows and the sums of two columns (amounts
// doubled, which makes them whole numbers: no rounding depends on order).
struct Result {
    int64_t rows = 0;
    int64_t first = 0;
    int64_t second = 0;
    double seconds = 0;
    bench::Round AsRound() const {
        bench::Round r;
        r.seconds = seconds;
        r.check = bench::MixValue(bench::MixValue(bench::MixValue(bench::kCheckStart, rows), first), second);
        return r;
    }
};

int64_t Doubled(double amount) {
    return static_cast<int64_t>(std::llround(amount * 2));
}

// An access row that follows a parent under a join condition.
class ChildRow : public XiDbAccessRowImp {
public:
    ChildRow(const char* name, XiDbTableImp& table, XiDbAccessRowImp* parent)
        : XiDbAccessRowImp(XiString(name), table), parent_(parent) {}
    void GetParent(XiHandle<XiDbAccessRowImp>& out) const override {
        out = XiHandle<XiDbAccessRowImp>(parent_);
    }
    void GetCondition(XiExpr& out) override { out = condition; }
    bool DependsOn(const XiDbAccessRowImp* row) const override { return row == parent_; }
    XiExpr condition;

private:
    XiDbAccessRowImp* parent_;
};

class FileDb : public fileengtest::FileDbTest {
public:
    using FileDbTest::Row;
    void TestBody() override {}
    // The files go into the folder (tmpfs), not the fixture's own.
    bool Start(const char* folder) {
        SetUp();
        if (chdir(folder) != 0)
            return false;
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Customer )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( City ) DataType( VarString ) Length( 20 ) }\n"
                    "  Key { Part( Id ) } }\n"
                    "Table { Name( Order )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Customer ) DataType( LongInt ) }\n"
                    "  Field { Name( Amount ) DataType( Double ) }\n"
                    "  Field { Name( Day ) DataType( LongInt ) }\n"
                    "  Key { Part( Id ) }\n"
                    "  Index { Name( ByDay ) Part( Day ) }\n"
                    "  Index { Name( ByCustomer ) Part( Customer ) } }\n");
        if (!db->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return false;
        customer = Table(XiDbDatabase(db.Get()), "Customer");
        order = Table(XiDbDatabase(db.Get()), "Order");
        return Fill();
    }
    bool Fill() {
        (void)db->BeginTransaction(false);
        for (int32_t i = 1; i <= kCustomers; ++i) {
            const std::string id = std::to_string(i), city = CityOf(i);
            if (!customer->InsertRecord(*Row(*customer, {id.c_str(), city.c_str()}), false))
                return false;
        }
        for (int32_t j = 1; j <= kOrders; ++j) {
            const std::string id = std::to_string(j), c = std::to_string(CustomerOf(j)),
                              a = std::to_string(AmountOf(j)), d = std::to_string(DayOf(j));
            if (!order->InsertRecord(*Row(*order, {id.c_str(), c.c_str(), a.c_str(), d.c_str()}), false))
                return false;
        }
        (void)db->EndTransaction(true);
        return true;
    }
    void Stop() {
        customer = order = nullptr;
        db = XiHandle<XiDbKFS2DatabaseImp>();
        TearDown();
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* customer = nullptr;
    XiDbKFS2TableImp* order = nullptr;
};

XiExpr Column(const XiDbRowGroup& group, int32_t row, int32_t column) {
    return XiExpr(
        new XiExprVariableImp(group->GetColumn(XiDbArrayPositionImp(row, column))->GetVariable(), 0));
}

XiExpr Literal(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

XiDbSortOrder OrderOn(int32_t row, int32_t column) {
    auto order = XiMake<XiDbSortOrderImp>();
    (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(row, column), false));
    return order;
}

// Reads a range to its end: the sums of two columns of the first access row
// (the second one's amounts doubled when amounts is set).
Result ReadRange(XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments, int32_t second, bool amounts,
                 double start) {
    Result r;
    XiDbRange range;
    table.CreateRange(range, arguments);
    XiDbRowGroupImp& rows = *arguments->rowGroup;
    for (bool more = range->MoveFirst(rows); more; more = range->MoveNext(rows)) {
        ++r.rows;
        r.first += rows.GetColumn(XiDbArrayPositionImp(0, 0))->GetValue().AsLongInt();
        const XiValue& value = rows.GetColumn(XiDbArrayPositionImp(0, second))->GetValue();
        r.second += amounts ? Doubled(value.AsDouble()) : value.AsLongInt();
    }
    r.seconds = Now() - start;
    return r;
}

Result KfsJoin(FileDb& f) {
    const double start = Now();
    auto rows = XiMake<XiDbRowGroupImp>(*f.order);
    auto* child = new ChildRow("C", *f.customer, rows->AccessRowAt(0));
    (void)rows->AddAccessRow(XiDbAccessRow(child), XiError());
    child->condition = XiExpr(new XiExprBinaryImp(22, Column(rows, 0, 1), Column(rows, 1, 0)));
    auto arguments = XiMake<XiDbRangeArgumentsImp>(
        XiExpr(new XiExprBinaryImp(22, Column(rows, 1, 1), Literal(XiValue(XiMake<XiValueImp>("Paris"))))),
        rows);
    // Completed by the unique id, as a view completes its order: a shorter
    // order than the plan's would deliver one record per day.
    arguments->sortOrder = OrderOn(0, 3);
    (void)arguments->sortOrder->AddOrderColumn(
        XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, 0), false));
    return ReadRange(*f.order, arguments, 2, true, start);
}

// Day in [100, 120): Id and the column second (Amount 2, Day 3).
Result KfsRange(FileDb& f, int32_t second) {
    const double start = Now();
    auto rows = XiMake<XiDbRowGroupImp>(*f.order);
    XiExpr from(new XiExprBinaryImp(19, Column(rows, 0, 3), Literal(XiValue(XiMake<XiValueImp>(100)))));
    XiExpr to(new XiExprBinaryImp(20, Column(rows, 0, 3), Literal(XiValue(XiMake<XiValueImp>(120)))));
    return ReadRange(*f.order, XiMake<XiDbRangeArgumentsImp>(XiExpr(new XiExprBinaryImp(29, from, to)), rows),
                     second, second == 2, start);
}

// The grouped query through its pipe: rows are groups, the sums those of
// the SUM column (doubled) and of the COUNTs.
Result KfsGroup(FileDb& f) {
    const double start = Now();
    auto rows = XiMake<XiDbRowGroupImp>(*f.order);
    auto arguments = XiMake<XiDbRangeArgumentsImp>(XiExpr(), rows);
    auto grouping = OrderOn(0, 1);
    grouping->ColumnAt(0)->SetText(XiString("Customer"));
    auto aggregates = XiMake<XiDbAggregateListImp>();
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("Total"), 0, XiExpr(), Column(rows, 0, 2), false));
    aggregates->Add(XiMake<XiDbAggregateImp>(XiString("N"), 4, XiExpr(), XiExpr(), false));
    arguments->firstColumns = grouping;
    arguments->secondColumns = aggregates;
    XiDbKFS2QueryBuilder query(*arguments);
    XiDbPipe pipe = query.RunOptimizer(f.db->Options().IsDebug());
    Result r;
    XiDbRecord record;
    for (pipe->First(record); record.IsSet(); pipe->Next(record)) {
        ++r.rows;
        r.first += Doubled(XiDbRecordValue(*record, XiDbArrayPositionImp(0, 1)).AsDouble());
        r.second += XiDbRecordValue(*record, XiDbArrayPositionImp(0, 2)).AsLongInt();
    }
    r.seconds = Now() - start;
    return r;
}

// The arguments of a range over a chain of n customer rows, each following
// the one before by Id.
XiHandle<XiDbRangeArgumentsImp> ChainArguments(FileDb& f, int32_t n) {
    auto rows = XiMake<XiDbRowGroupImp>(*f.customer);
    for (int32_t i = 1; i < n; ++i) {
        auto* child = new ChildRow(("C" + std::to_string(i)).c_str(), *f.customer, rows->AccessRowAt(i - 1));
        (void)rows->AddAccessRow(XiDbAccessRow(child), XiError());
        child->condition = XiExpr(new XiExprBinaryImp(22, Column(rows, i - 1, 0), Column(rows, i, 0)));
    }
    return XiMake<XiDbRangeArgumentsImp>(XiExpr(), rows);
}

// Reads the chain of n rows to its end: its row count, the sum of every
// access row's Id and that of the last one's, so that the answers of two
// plans of it can be compared.
Result ReadChain(FileDb& f, int32_t n) {
    Result r;
    XiDbRange range;
    auto arguments = ChainArguments(f, n);
    f.customer->CreateRange(range, arguments);
    XiDbRowGroupImp& rows = *arguments->rowGroup;
    for (bool more = range->MoveFirst(rows); more; more = range->MoveNext(rows)) {
        ++r.rows;
        for (int32_t i = 0; i < n; ++i)
            r.first += rows.GetColumn(XiDbArrayPositionImp(i, 0))->GetValue().AsLongInt();
        r.second += rows.GetColumn(XiDbArrayPositionImp(n - 1, 0))->GetValue().AsLongInt();
    }
    return r;
}

// Compiles and plans the chain of n rows as often as fits in a fifth of a
// second.
double KfsPlan(FileDb& f, int32_t n) {
    auto arguments = ChainArguments(f, n);
    int32_t runs = 0;
    const double start = Now();
    do {
        XiDbKFS2QueryBuilder query(*arguments);
        if (query.RunOptimizer(false).IsNull())
            return -1;
        ++runs;
    } while (Now() - start < 0.2);
    return (Now() - start) / runs;
}

// --- SQLite ---------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool FillLite(sqlite3* db) {
    const std::string cache = "PRAGMA cache_size=" + std::to_string(kCachePages);
    if (!Exec(db, "PRAGMA page_size=4096") || !Exec(db, "PRAGMA synchronous=OFF") ||
        !Exec(db, "PRAGMA journal_mode=MEMORY") || !Exec(db, cache.c_str()) ||
        !Exec(db, "CREATE TABLE customer(id INTEGER PRIMARY KEY, city TEXT)") ||
        !Exec(db,
              "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer INTEGER, amount REAL, day INTEGER)") ||
        !Exec(db, "CREATE INDEX by_day ON orders(day)") ||
        !Exec(db, "CREATE INDEX by_customer ON orders(customer)") || !Exec(db, "BEGIN"))
        return false;
    sqlite3_stmt* c = nullptr;
    sqlite3_stmt* o = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO customer VALUES(?, ?)", -1, &c, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO orders VALUES(?, ?, ?, ?)", -1, &o, nullptr);
    for (int32_t i = 1; i <= kCustomers; ++i) {
        const std::string city = CityOf(i);
        sqlite3_bind_int(c, 1, i);
        sqlite3_bind_text(c, 2, city.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(c) != SQLITE_DONE)
            return false;
        sqlite3_reset(c);
    }
    for (int32_t j = 1; j <= kOrders; ++j) {
        sqlite3_bind_int(o, 1, j);
        sqlite3_bind_int(o, 2, CustomerOf(j));
        sqlite3_bind_double(o, 3, AmountOf(j));
        sqlite3_bind_int(o, 4, DayOf(j));
        if (sqlite3_step(o) != SQLITE_DONE)
            return false;
        sqlite3_reset(o);
    }
    sqlite3_finalize(c);
    sqlite3_finalize(o);
    return Exec(db, "COMMIT") && Exec(db, "ANALYZE");
}

// Runs the query to its end: rows and the sums of its first two columns
// (one of them amounts, doubled: column amounts, or -1).
Result LiteQuery(sqlite3* db, const char* sql, int amounts) {
    Result r;
    const double start = Now();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++r.rows;
        int64_t* sums[] = {&r.first, &r.second};
        for (int c = 0; c < 2; ++c)
            *sums[c] += c == amounts ? Doubled(sqlite3_column_double(s, c)) : sqlite3_column_int64(s, c);
    }
    sqlite3_finalize(s);
    r.seconds = Now() - start;
    return r;
}

// The same chain in SQL.
std::string ChainSql(int32_t n) {
    std::string sql = "SELECT c0.id FROM customer c0";
    for (int32_t i = 1; i < n; ++i)
        sql += " JOIN customer c" + std::to_string(i) + " ON c" + std::to_string(i - 1) + ".id = c" +
               std::to_string(i) + ".id";
    return sql;
}

double LitePlan(sqlite3* db, int32_t n) {
    const std::string sql = ChainSql(n);
    int32_t runs = 0;
    const double start = Now();
    do {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return -1;
        sqlite3_finalize(s);
        ++runs;
    } while (Now() - start < 0.2);
    return (Now() - start) / runs;
}

// For a profile of one chain's planning (callgrind's --toggle-collect on
// ProfileOurs and ProfileLite): plans of each side in turns, nothing timed.
__attribute__((noinline)) void ProfileOurs(const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    XiDbKFS2QueryBuilder query(*arguments);
    if (query.RunOptimizer(false).IsNull())
        std::abort();
}

__attribute__((noinline)) void ProfileLite(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_finalize(s);
}

void ProfilePlans(FileDb& f, sqlite3* lite, int32_t n) {
    auto arguments = ChainArguments(f, n);
    const std::string sql = ChainSql(n);
    const char* given = std::getenv("QN_PROFILE_ROUNDS");
    const int rounds = given ? std::atoi(given) : 100;
    for (int k = 0; k < rounds; ++k) {
        ProfileOurs(arguments);
        ProfileLite(lite, sql);
    }
}

// Every pairing of the program.
void PairAll(FileDb& f, sqlite3* lite);

// A planning round: the time of one plan, negative when one failed.
bench::Round PlanRound(double seconds) {
    return bench::Round{seconds, 1, seconds >= 0};
}

// Both sides in turns, the fastest round of each kept.
template <class Ours, class Peer> void Pair(const char* measure, const char* goal, Ours ours, Peer peer) {
    bench::Record(measure, "SQLite",
                  bench::RunPaired([&] { return ours().AsRound(); }, [&] { return peer().AsRound(); }), goal);
}

} // namespace

int main() {
    // SQLite makes nothing durable here (synchronous=OFF): neither does the
    // file database, so that both sides do the same work.
    kfs_set_sync(0);
    char folder[] = "/dev/shm/qnqueryXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    FileDb f;
    if (!f.Start(folder)) {
        std::fprintf(stderr, "file database not made\n");
        return 1;
    }
    XiDbRegisterKFS2TableRange();
    if (std::getenv("QN_BENCH_PLANS")) {
        XinSetDebugLogSink(&PrintLine);
        f.db->SetDebug(true);
    }
    sqlite3* lite = nullptr;
    if (sqlite3_open((std::string(folder) + "/lite.sqlite").c_str(), &lite) != SQLITE_OK || !FillLite(lite)) {
        std::fprintf(stderr, "SQLite database not made\n");
        return 1;
    }
    std::printf("both databases in %s\n", folder);
    if (const char* rows = std::getenv("QN_PROFILE_PLAN"))
        ProfilePlans(f, lite, std::atoi(rows));
    else
        PairAll(f, lite);
    sqlite3_close(lite);
    (void)std::system((std::string("rm -rf ") + folder).c_str());
    f.Stop();
    return 0;
}

namespace {

void PairAll(FileDb& f, sqlite3* lite) {
    Pair(
        "query join", ">= 1.0", [&] { return KfsJoin(f); },
        [&] {
            return LiteQuery(
                lite,
                "SELECT o.id, o.amount FROM orders o JOIN customer c ON o.customer = c.id WHERE c.city = "
                "'Paris' ORDER BY o.day, o.id",
                1);
        });
    Pair(
        "query group", ">= 1.0", [&] { return KfsGroup(f); },
        [&] { return LiteQuery(lite, "SELECT SUM(amount), COUNT(*) FROM orders GROUP BY customer", 0); });
    Pair(
        "query range", ">= 1.0", [&] { return KfsRange(f, 2); },
        [&] { return LiteQuery(lite, "SELECT id, amount FROM orders WHERE day >= 100 AND day < 120", 1); });
    Pair(
        "query range, index columns", "-", [&] { return KfsRange(f, 3); },
        [&] { return LiteQuery(lite, "SELECT id, day FROM orders WHERE day >= 100 AND day < 120", -1); });
    const bool plans = f.db->Options().IsDebug();
    f.db->SetDebug(false);
    for (int32_t n : {1, 2, 4, 6}) {
        // The chain's plan and answer once, before the quiet planning
        // rounds.
        if (plans) {
            XiDbKFS2QueryBuilder query(*ChainArguments(f, n));
            (void)query.RunOptimizer(true);
            const Result answer = ReadChain(f, n);
            std::fprintf(stderr, "chain of %d: %lld rows, Id sums %lld, %lld\n", static_cast<int>(n),
                         static_cast<long long>(answer.rows), static_cast<long long>(answer.first),
                         static_cast<long long>(answer.second));
        }
        const std::string measure = "plan of " + std::to_string(n) + " rows (SQLite prepare)";
        bench::Record(measure, "SQLite",
                      bench::RunPaired([&] { return PlanRound(KfsPlan(f, n)); },
                                       [&] { return PlanRound(LitePlan(lite, n)); }),
                      "-");
    }
}

} // namespace
