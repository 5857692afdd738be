// The storage engine against SQLite 3 on the same data: 1,000,000 records of
// a unique i32 key and a 40-byte text (SQLite: an integer primary key and a
// text column).
//
//   insert  all records in shuffled key order, then close (the engine with
//           write-through off; SQLite with synchronous=OFF, one transaction,
//           prepared statements); counters: the peak resident growth from
//           the open to the close, and the sizes of the files left behind
//   lookup  one record by its key, read in full
//   scan    1,000 records in key order from a random start, read in full
//
// Each side inserts once; the lookups and scans open the files written by
// the insert anew. Everything lives in one temporary folder removed at exit.
// After the run, the engine's time over SQLite's is printed for each pair.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/storage/kfs.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRecords = 1000000;
constexpr int kTextBytes = 40;
constexpr int32_t kScanLength = 1000;
constexpr size_t kProbes = 1 << 16; // random keys and starts, used in turn
constexpr double kMiB = 1024.0 * 1024.0;

// --- shared data ---

// The 40-byte text of a key: the key in decimal, then letters that follow
// from it, so that a read can be checked against the key.
void TextOf(int32_t key, char* out) {
    uint32_t digits = static_cast<uint32_t>(key);
    for (int i = 7; i >= 0; --i, digits /= 10)
        out[i] = static_cast<char>('0' + digits % 10);
    out[8] = ':';
    for (int i = 9; i < kTextBytes; ++i)
        out[i] = static_cast<char>('a' + (static_cast<uint32_t>(key) * 7 + i * 13) % 26);
    out[kTextBytes] = '\0';
}

struct Data {
    std::string dir;                 // the temporary folder
    std::vector<int32_t> insertKeys; // 0 .. kRecords-1, shuffled
    std::vector<int32_t> lookupKeys; // random keys
    std::vector<int32_t> scanStarts; // random starts with kScanLength keys behind
};

Data& Shared() {
    static Data data = [] {
        Data d;
        char pattern[] = "/tmp/storage_bench_XXXXXX";
        if (mkdtemp(pattern))
            d.dir = pattern;
        std::mt19937 rng(28);
        d.insertKeys.resize(kRecords);
        for (int32_t i = 0; i < kRecords; ++i)
            d.insertKeys[i] = i;
        std::shuffle(d.insertKeys.begin(), d.insertKeys.end(), rng);
        std::uniform_int_distribution<int32_t> anyKey(0, kRecords - 1);
        std::uniform_int_distribution<int32_t> anyStart(0, kRecords - kScanLength);
        for (size_t i = 0; i < kProbes; ++i) {
            d.lookupKeys.push_back(anyKey(rng));
            d.scanStarts.push_back(anyStart(rng));
        }
        return d;
    }();
    return data;
}

std::string EngineBase() {
    return Shared().dir + "/engine";
}
std::string SqlitePath() {
    return Shared().dir + "/sqlite.db";
}

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); 0 when absent.
double StatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(field), nullptr) * 1024.0;
    }
    return 0;
}

// Resident growth from a starting point: free heap memory goes back to the
// system first, so that what one side freed does not hide the other's
// growth, and the peak resident size is reset to the current one.
class ResidentGrowth {
public:
    ResidentGrowth() {
        malloc_trim(0);
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        peakReset_ = static_cast<bool>(clear);
        before_ = StatusBytes("VmRSS:");
    }
    // The peak since the start (the present size where the peak cannot be
    // reset) less the size at the start.
    double Peak() const { return StatusBytes(peakReset_ ? "VmHWM:" : "VmRSS:") - before_; }

private:
    double before_ = 0;
    bool peakReset_ = false;
};

double FileBytes(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(size);
}

// --- the engine ---

constexpr KfsFieldDesc kEngineFields[] = {
    {kKfsTypeI32, 4 | kKfsIndexed | kKfsUnique},
    {kKfsTypeString, 0},
};
constexpr int kEngineFieldCount = 2;

void PutI32(uint8_t* out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t GetI32(const uint8_t* in) {
    return static_cast<int32_t>(in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24);
}

// A field value list owning its arrays.
class EngineValues {
public:
    EngineValues() {
        for (auto& a : arrays_)
            a = kfs_array_new(1, 64);
    }
    ~EngineValues() {
        for (auto* a : arrays_)
            kfs_array_free(a);
    }
    EngineValues(const EngineValues&) = delete;
    EngineValues& operator=(const EngineValues&) = delete;

    KfsArray** get() { return arrays_; }
    bool Set(int32_t key, const char* text) {
        uint8_t k[4];
        PutI32(k, key);
        arrays_[0]->count = arrays_[1]->count = 0;
        return kfs_array_append(arrays_[0], 4, k) && kfs_array_append(arrays_[1], kTextBytes + 1, text);
    }
    // True when the values read are the record of key.
    bool Holds(int32_t key) const {
        char text[kTextBytes + 1];
        TextOf(key, text);
        return arrays_[0]->count == 4 && GetI32(arrays_[0]->data) == key &&
               arrays_[1]->count == kTextBytes + 1 &&
               std::memcmp(arrays_[1]->data, text, kTextBytes + 1) == 0;
    }
    int32_t Key() const { return GetI32(arrays_[0]->data); }

private:
    KfsArray* arrays_[kEngineFieldCount];
};

// The engine's record type: the first one defined in a new set.
int16_t g_engineType = 0;
bool g_engineBuilt = false;

struct InsertFigures {
    double residentGrowth = 0;
    double fileBytes = 0;
    double indexBytes = 0;
    double dataBytes = 0;
};

bool EngineInsertAll(InsertFigures& figures) {
    const Data& data = Shared();
    ResidentGrowth growth;
    if (kfs_open(1, EngineBase().c_str()) != 1)
        return false;
    kfs_set_write_through(0);
    KfsTypeHeader header{kEngineFieldCount, 0, 0};
    g_engineType = kfs_define_type(&header, kEngineFields, nullptr, nullptr);
    bool ok = g_engineType != 0;
    EngineValues values;
    char text[kTextBytes + 1];
    for (int32_t i = 0; ok && i < kRecords; ++i) {
        int32_t key = data.insertKeys[i];
        TextOf(key, text);
        uint32_t address;
        ok = values.Set(key, text) && kfs_insert(g_engineType, values.get(), &address) == 1;
    }
    ok = kfs_close() == 1 && ok;
    figures.residentGrowth = growth.Peak();
    const std::string base = EngineBase();
    figures.indexBytes = FileBytes(base + ".idx");
    figures.dataBytes = FileBytes(base + ".dat");
    figures.fileBytes =
        figures.indexBytes + figures.dataBytes + FileBytes(base + ".inf") + FileBytes(base + ".def");
    g_engineBuilt = ok;
    return ok;
}

bool EngineEnsureBuilt() {
    InsertFigures unused;
    return g_engineBuilt || EngineInsertAll(unused);
}

// Positions the index cursor on key and reads its record; false when the
// key is not there.
bool EngineFind(int32_t key, KfsArray* found, EngineValues& values) {
    uint8_t raw[4];
    PutI32(raw, key);
    found->count = 0;
    if (!kfs_scan_field(g_engineType, kKfsScanEqual, 0, nullptr, raw, found))
        return false;
    return kfs_read(g_engineType, GetI32(found->data), values.get()) == 1;
}

void BM_EngineInsert(benchmark::State& state) {
    InsertFigures figures;
    for (auto _ : state) {
        if (g_engineBuilt || !EngineInsertAll(figures))
            state.SkipWithError("engine insert failed");
    }
    state.SetItemsProcessed(kRecords);
    state.counters["rss_peak_MiB"] = figures.residentGrowth / kMiB;
    state.counters["files_MiB"] = figures.fileBytes / kMiB;
    state.counters["idx_MiB"] = figures.indexBytes / kMiB;
    state.counters["dat_MiB"] = figures.dataBytes / kMiB;
}

void BM_EngineLookup(benchmark::State& state) {
    const Data& data = Shared();
    if (!EngineEnsureBuilt() || kfs_open(0, EngineBase().c_str()) != 1) {
        state.SkipWithError("engine files missing");
        return;
    }
    KfsArray* found = kfs_array_new(4, 4);
    EngineValues values;
    size_t i = 0;
    for (auto _ : state) {
        int32_t key = data.lookupKeys[i++ % kProbes];
        if (!EngineFind(key, found, values) || !values.Holds(key)) {
            state.SkipWithError("engine lookup missed");
            break;
        }
    }
    kfs_array_free(found);
    if (kfs_close() != 1)
        state.SkipWithError("engine close failed");
    state.SetItemsProcessed(state.iterations());
}

// Reads the record at the cursor, then steps; the keys read are summed.
bool EngineScan(int32_t start, KfsArray* found, EngineValues& values, int64_t& sum) {
    if (!EngineFind(start, found, values))
        return false;
    sum += values.Key();
    // The search for the start left the cursor on the entry behind it.
    for (int32_t n = 1; n < kScanLength; ++n) {
        if (!kfs_read_current(values.get()))
            return false;
        sum += values.Key();
        if (n + 1 < kScanLength && !kfs_index_next(nullptr, nullptr))
            return false;
    }
    return values.Holds(start + kScanLength - 1);
}

void BM_EngineScan(benchmark::State& state) {
    const Data& data = Shared();
    if (!EngineEnsureBuilt() || kfs_open(0, EngineBase().c_str()) != 1) {
        state.SkipWithError("engine files missing");
        return;
    }
    KfsArray* found = kfs_array_new(4, 4);
    EngineValues values;
    size_t i = 0;
    for (auto _ : state) {
        int32_t start = data.scanStarts[i++ % kProbes];
        int64_t sum = 0;
        if (!EngineScan(start, found, values, sum) ||
            sum != int64_t{kScanLength} * start + int64_t{kScanLength} * (kScanLength - 1) / 2) {
            state.SkipWithError("engine scan went wrong");
            break;
        }
    }
    kfs_array_free(found);
    if (kfs_close() != 1)
        state.SkipWithError("engine close failed");
    state.SetItemsProcessed(state.iterations() * kScanLength);
}

// --- SQLite ---

bool g_sqliteBuilt = false;

// A connection with its statements, finalised and closed on scope exit.
class Sqlite {
public:
    explicit Sqlite(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            Close();
    }
    ~Sqlite() { Close(); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool Exec(const char* sql) {
        return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // A statement owned by the connection; null on failure.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            return nullptr;
        statements_.push_back(stmt);
        return stmt;
    }
    bool Close() {
        for (sqlite3_stmt* stmt : statements_)
            sqlite3_finalize(stmt);
        statements_.clear();
        bool ok = !db_ || sqlite3_close(db_) == SQLITE_OK;
        db_ = nullptr;
        return ok;
    }

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

bool SqliteInsertAll(InsertFigures& figures) {
    const Data& data = Shared();
    ResidentGrowth growth;
    Sqlite db(SqlitePath());
    bool ok = db.Exec("PRAGMA synchronous=OFF") &&
              db.Exec("CREATE TABLE r(k INTEGER PRIMARY KEY, t TEXT NOT NULL)") && db.Exec("BEGIN");
    sqlite3_stmt* insert = db.Prepare("INSERT INTO r(k, t) VALUES(?1, ?2)");
    ok = ok && insert;
    char text[kTextBytes + 1];
    for (int32_t i = 0; ok && i < kRecords; ++i) {
        int32_t key = data.insertKeys[i];
        TextOf(key, text);
        sqlite3_bind_int(insert, 1, key);
        sqlite3_bind_text(insert, 2, text, kTextBytes, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    ok = ok && db.Exec("COMMIT");
    ok = db.Close() && ok;
    figures.residentGrowth = growth.Peak();
    figures.fileBytes = FileBytes(SqlitePath());
    g_sqliteBuilt = ok;
    return ok;
}

bool SqliteEnsureBuilt() {
    InsertFigures unused;
    return g_sqliteBuilt || SqliteInsertAll(unused);
}

bool SqliteRowIs(sqlite3_stmt* stmt, int32_t key) {
    char text[kTextBytes + 1];
    TextOf(key, text);
    const unsigned char* t = sqlite3_column_text(stmt, 1);
    return sqlite3_column_int(stmt, 0) == key && sqlite3_column_bytes(stmt, 1) == kTextBytes &&
           std::memcmp(t, text, kTextBytes) == 0;
}

void BM_SqliteInsert(benchmark::State& state) {
    InsertFigures figures;
    for (auto _ : state) {
        if (g_sqliteBuilt || !SqliteInsertAll(figures))
            state.SkipWithError("SQLite insert failed");
    }
    state.SetItemsProcessed(kRecords);
    state.counters["rss_peak_MiB"] = figures.residentGrowth / kMiB;
    state.counters["files_MiB"] = figures.fileBytes / kMiB;
}

void BM_SqliteLookup(benchmark::State& state) {
    const Data& data = Shared();
    if (!SqliteEnsureBuilt()) {
        state.SkipWithError("SQLite file missing");
        return;
    }
    Sqlite db(SqlitePath());
    sqlite3_stmt* select = db.Prepare("SELECT k, t FROM r WHERE k = ?1");
    if (!select) {
        state.SkipWithError("SQLite prepare failed");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        int32_t key = data.lookupKeys[i++ % kProbes];
        sqlite3_bind_int(select, 1, key);
        bool ok = sqlite3_step(select) == SQLITE_ROW && SqliteRowIs(select, key);
        sqlite3_reset(select);
        if (!ok) {
            state.SkipWithError("SQLite lookup missed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SqliteScan(benchmark::State& state) {
    const Data& data = Shared();
    if (!SqliteEnsureBuilt()) {
        state.SkipWithError("SQLite file missing");
        return;
    }
    Sqlite db(SqlitePath());
    sqlite3_stmt* select = db.Prepare("SELECT k, t FROM r WHERE k >= ?1 ORDER BY k LIMIT ?2");
    if (!select) {
        state.SkipWithError("SQLite prepare failed");
        return;
    }
    sqlite3_bind_int(select, 2, kScanLength);
    size_t i = 0;
    for (auto _ : state) {
        int32_t start = data.scanStarts[i++ % kProbes];
        sqlite3_bind_int(select, 1, start);
        int64_t sum = 0;
        int32_t rows = 0;
        for (; sqlite3_step(select) == SQLITE_ROW; ++rows) {
            sum += sqlite3_column_int(select, 0);
            benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
        }
        sqlite3_reset(select);
        if (rows != kScanLength ||
            sum != int64_t{kScanLength} * start + int64_t{kScanLength} * (kScanLength - 1) / 2) {
            state.SkipWithError("SQLite scan went wrong");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kScanLength);
}

BENCHMARK(BM_EngineInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EngineLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_EngineScan)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console report, followed by the engine's time over SQLite's for each
// measurement that ran on both sides.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds_[run.run_name.function_name] = run.real_accumulated_time / run.iterations;
        }
    }
    void Finalize() override {
        for (const char* what : {"Insert", "Lookup", "Scan"}) {
            auto engine = seconds_.find(std::string("BM_Engine") + what);
            auto sqlite = seconds_.find(std::string("BM_Sqlite") + what);
            if (engine != seconds_.end() && sqlite != seconds_.end() && sqlite->second > 0)
                GetOutputStream() << what << ": engine/SQLite time " << engine->second / sqlite->second
                                  << "\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Shared().dir.empty()) {
        std::fprintf(stderr, "storage_bench: no temporary folder\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(Shared().dir);
    return 0;
}
