// The storage engine against SQLite 3 on the same data: 1,000,000 records of
// a unique i32 key and a 40-byte text (SQLite: an integer primary key and a
// text column).
//
//   insert  all records in shuffled key order into new files, then close
//   lookup  100,000 records by random keys, read in full
//   scan    200 runs of 1,000 records in key order from random starts, read
//           in full
//
// The two sides take turns over the rounds and each keeps its best round;
// every round inserts into new files, and the lookups and scans open the
// files that round wrote. The first round also prints the peak resident
// growth of each insert and the sizes of the files it left. Everything
// lives in one temporary folder removed at exit.
//
// Why the two sides do the same work:
//   durability    the engine runs as the file database opens it
//                 (write-through on, a commit at the end that writes what
//                 changed, no journal, syncs off: no fsync); SQLite with
//                 synchronous=OFF and journal_mode=MEMORY (COMMIT writes
//                 every changed page, no journal file, no fsync)
//   cache         SQLite's page cache holds as many 4 KiB pages as the
//                 engine's index and record caches hold blocks; the engine
//                 reads missing blocks through a memory map of its files,
//                 SQLite only with QN_BENCH_SQLITE_MMAP set (its default
//                 reads by system calls)
//   transactions  the insert is one transaction on both sides (the engine's
//                 commit and close, SQLite's COMMIT and close); the lookups
//                 and scans of SQLite run in one read transaction with one
//                 prepared statement, as the engine reads without a lock
//   columns       both sides read the key and the whole text of every record
//   results       every round answers a checksum of the keys and texts it
//                 read (the insert: of the records stored), and both sides
//                 must give the same one in every round
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "db/storage/kfs.h"
#include "db/storage/record_file.h"
#include "db/storage/tree_file.h"

namespace {

namespace fs = std::filesystem;

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kRecords = 1000000;
constexpr int kTextBytes = 40;
constexpr int32_t kLookups = 100000;
constexpr int32_t kScans = 200;
constexpr int32_t kScanLength = 1000;
constexpr int32_t kCachePages = kKfsTreeCacheLimit + kKfsDataCacheLimit;
constexpr double kMiB = 1024.0 * 1024.0;

// --- shared data ---

// The 40-byte text of a key: the key in decimal, then letters that follow
// from it.
void TextOf(int32_t key, char* out) {
    uint32_t digits = static_cast<uint32_t>(key);
    for (int i = 7; i >= 0; --i, digits /= 10)
        out[i] = static_cast<char>('0' + digits % 10);
    out[8] = ':';
    for (int i = 9; i < kTextBytes; ++i)
        out[i] = static_cast<char>('a' + (static_cast<uint32_t>(key) * 7 + i * 13) % 26);
    out[kTextBytes] = '\0';
}

// The checksum step of one record read: its key and its text.
uint64_t MixRecord(uint64_t sum, int64_t key, const void* text, size_t length) {
    return bench::Mix(MixValue(sum, key), text, length);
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
        for (int32_t i = 0; i < kLookups; ++i)
            d.lookupKeys.push_back(anyKey(rng));
        for (int32_t i = 0; i < kScans; ++i)
            d.scanStarts.push_back(anyStart(rng));
        return d;
    }();
    return data;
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
    // The record read, mixed into the checksum (the text without its zero).
    uint64_t Mix(uint64_t sum) const {
        const size_t length = arrays_[1]->count > 0 ? static_cast<size_t>(arrays_[1]->count) - 1 : 0;
        return MixRecord(sum, GetI32(arrays_[0]->data), arrays_[1]->data, length);
    }

private:
    KfsArray* arrays_[kEngineFieldCount];
};

std::string EngineBase(int round) {
    return Shared().dir + "/engine" + std::to_string(round);
}

// Opens the set as the file database does: write-through on.
bool EngineOpen(int create, const std::string& base) {
    if (kfs_open(create, base.c_str()) != 1)
        return false;
    kfs_set_write_through(1);
    return true;
}

// The engine's record type: the first one defined in a new set.
int16_t g_engineType = 0;

Round EngineInsert(int round) {
    const Data& data = Shared();
    ResidentGrowth growth;
    Round r = bench::TimeRound([&] {
        if (!EngineOpen(1, EngineBase(round)))
            return MixValue(kCheckStart, -1);
        KfsTypeHeader header{kEngineFieldCount, 0, 0};
        g_engineType = kfs_define_type(&header, kEngineFields, nullptr, nullptr);
        EngineValues values;
        char text[kTextBytes + 1];
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; g_engineType != 0 && i < kRecords; ++i) {
            const int32_t key = data.insertKeys[i];
            TextOf(key, text);
            uint32_t address;
            if (values.Set(key, text) && kfs_insert(g_engineType, values.get(), &address) == 1)
                sum = MixRecord(sum, key, text, kTextBytes);
        }
        const bool closed = kfs_commit() == 1 && kfs_close() == 1;
        return closed ? sum : MixValue(sum, -2);
    });
    if (round == 1) {
        const std::string base = EngineBase(round);
        std::printf("engine insert: resident peak %.1f MiB, files %.1f MiB (.idx %.1f, .dat %.1f)\n",
                    growth.Peak() / kMiB,
                    (FileBytes(base + ".idx") + FileBytes(base + ".dat") + FileBytes(base + ".inf") +
                     FileBytes(base + ".def")) /
                        kMiB,
                    FileBytes(base + ".idx") / kMiB, FileBytes(base + ".dat") / kMiB);
    }
    return r;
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

// Opens the round's files, times the reads, closes.
template <typename Reads> Round EngineReads(int round, Reads reads) {
    if (!EngineOpen(0, EngineBase(round)))
        return Round{0, 0, false};
    KfsArray* found = kfs_array_new(4, 4);
    EngineValues values;
    Round r = bench::TimeRound([&] { return reads(found, values); });
    kfs_array_free(found);
    if (kfs_close() != 1)
        r.ok = false;
    return r;
}

Round EngineLookup(int round) {
    return EngineReads(round, [](KfsArray* found, EngineValues& values) {
        uint64_t sum = kCheckStart;
        for (int32_t key : Shared().lookupKeys)
            sum = EngineFind(key, found, values) ? values.Mix(sum) : MixValue(sum, -1);
        return sum;
    });
}

Round EngineScan(int round) {
    return EngineReads(round, [](KfsArray* found, EngineValues& values) {
        uint64_t sum = kCheckStart;
        for (int32_t start : Shared().scanStarts) {
            if (!EngineFind(start, found, values))
                return MixValue(sum, -1);
            sum = values.Mix(sum);
            // The search for the start left the cursor on the entry behind it.
            for (int32_t n = 1; n < kScanLength; ++n) {
                if (!kfs_read_current(values.get()))
                    return MixValue(sum, -2);
                sum = values.Mix(sum);
                if (n + 1 < kScanLength && !kfs_index_next(nullptr, nullptr))
                    return MixValue(sum, -3);
            }
        }
        return sum;
    });
}

// --- SQLite ---

std::string SqlitePath(int round) {
    return Shared().dir + "/sqlite" + std::to_string(round) + ".db";
}

// A connection with its statements, finalised and closed on scope exit.
class Sqlite {
public:
    explicit Sqlite(const std::string& path) {
        const std::string cache = "PRAGMA cache_size=" + std::to_string(kCachePages);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
                SQLITE_OK ||
            !Exec("PRAGMA page_size=4096") || !Exec("PRAGMA synchronous=OFF") ||
            !Exec("PRAGMA journal_mode=MEMORY") || !Exec(cache.c_str()))
            Close();
        // The engine reads its files through a memory map; with
        // QN_BENCH_SQLITE_MMAP set SQLite does too (informational runs: by
        // default it reads as it does unless told otherwise).
        if (std::getenv("QN_BENCH_SQLITE_MMAP") && !Exec("PRAGMA mmap_size=1073741824"))
            Close();
    }
    ~Sqlite() { Close(); }
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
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

Round SqliteInsert(int round) {
    const Data& data = Shared();
    ResidentGrowth growth;
    Round r = bench::TimeRound([&] {
        Sqlite db(SqlitePath(round));
        if (!db.Exec("CREATE TABLE r(k INTEGER PRIMARY KEY, t TEXT NOT NULL)") || !db.Exec("BEGIN"))
            return MixValue(kCheckStart, -1);
        sqlite3_stmt* insert = db.Prepare("INSERT INTO r(k, t) VALUES(?1, ?2)");
        char text[kTextBytes + 1];
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; insert && i < kRecords; ++i) {
            const int32_t key = data.insertKeys[i];
            TextOf(key, text);
            sqlite3_bind_int(insert, 1, key);
            sqlite3_bind_text(insert, 2, text, kTextBytes, SQLITE_STATIC);
            if (sqlite3_step(insert) == SQLITE_DONE)
                sum = MixRecord(sum, key, text, kTextBytes);
            sqlite3_reset(insert);
        }
        const bool closed = db.Exec("COMMIT") && db.Close();
        return closed ? sum : MixValue(sum, -2);
    });
    if (round == 1)
        std::printf("SQLite insert: resident peak %.1f MiB, file %.1f MiB\n", growth.Peak() / kMiB,
                    FileBytes(SqlitePath(round)) / kMiB);
    return r;
}

uint64_t MixLiteRow(uint64_t sum, sqlite3_stmt* s) {
    return MixRecord(sum, sqlite3_column_int(s, 0), sqlite3_column_text(s, 1),
                     static_cast<size_t>(sqlite3_column_bytes(s, 1)));
}

// Opens the round's file, prepares the statement, times the reads inside
// one read transaction, closes.
template <typename Reads> Round SqliteReads(int round, const char* sql, Reads reads) {
    Sqlite db(SqlitePath(round));
    sqlite3_stmt* select = db.Prepare(sql);
    if (!select)
        return Round{0, 0, false};
    Round r = bench::TimeRound([&] {
        db.Exec("BEGIN");
        const uint64_t sum = reads(select);
        db.Exec("COMMIT");
        return sum;
    });
    if (!db.Close())
        r.ok = false;
    return r;
}

Round SqliteLookup(int round) {
    return SqliteReads(round, "SELECT k, t FROM r WHERE k = ?1", [](sqlite3_stmt* select) {
        uint64_t sum = kCheckStart;
        for (int32_t key : Shared().lookupKeys) {
            sqlite3_bind_int(select, 1, key);
            sum = sqlite3_step(select) == SQLITE_ROW ? MixLiteRow(sum, select) : MixValue(sum, -1);
            sqlite3_reset(select);
        }
        return sum;
    });
}

Round SqliteScan(int round) {
    return SqliteReads(round, "SELECT k, t FROM r WHERE k >= ?1 ORDER BY k LIMIT ?2",
                       [](sqlite3_stmt* select) {
                           uint64_t sum = kCheckStart;
                           sqlite3_bind_int(select, 2, kScanLength);
                           for (int32_t start : Shared().scanStarts) {
                               sqlite3_bind_int(select, 1, start);
                               while (sqlite3_step(select) == SQLITE_ROW)
                                   sum = MixLiteRow(sum, select);
                               sqlite3_reset(select);
                           }
                           return sum;
                       });
}

// --- the pairing ---

// One round of a side: insert, lookups and scans on that round's files.
// The files go at the round's end.
std::vector<Round> EngineRound(int round) {
    std::vector<Round> phases{EngineInsert(round), EngineLookup(round), EngineScan(round)};
    (void)kfs_remove_files(EngineBase(round).c_str());
    return phases;
}
std::vector<Round> SqliteRound(int round) {
    std::vector<Round> phases{SqliteInsert(round), SqliteLookup(round), SqliteScan(round)};
    std::error_code ec;
    fs::remove(SqlitePath(round), ec);
    return phases;
}

void StorageEngineAgainstSqlite(benchmark::State& state) {
    int engineRound = 0, sqliteRound = 0;
    const std::vector<bench::Paired> paired = bench::RunPairedPhases(
        [&] { return EngineRound(++engineRound); }, [&] { return SqliteRound(++sqliteRound); });
    bench::Report(state, "SQLite",
                  {{"storage insert 1M", ">= 1.0"},
                   {"storage lookup x100k", ">= 1.0"},
                   {"storage scan 200x1000", ">= 1.0"}},
                  paired);
}

BENCHMARK(StorageEngineAgainstSqlite)->Apply(bench::Once);

} // namespace

int main(int argc, char** argv) {
    bench::MatchUnsyncedPeer();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Shared().dir.empty()) {
        std::fprintf(stderr, "storage_bench: no temporary folder\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Shared().dir);
    return 0;
}
