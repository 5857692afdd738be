// The newer file database against SQLite 3 on the same table: a Sequential
// LongInt key, an indexed VarString(40) and a Double (SQLite: an integer
// primary key, a text column with an index, a real column).
//
//   insert    100,000 records in one transaction (the key numbered by the
//             database)
//   lookup    100,000 records by their key, read in full
//   scan      every record in key order through a range (the way views and
//             lists read), read in full
//   range     20 ranges of 1 % of the keys each (Id >= a AND Id < b)
//             through a range, read in full
//   update    every tenth record gets a new text and number, in one
//             transaction
//   delete    every tenth record (other ones) goes, in one transaction
//   reopen    close and open the files again, and read one record: once,
//             right after the delete (its figure is a single call of a few
//             hundred microseconds, and swings with what the kernel still has
//             to write of the phases before), then 50 times over, each
//             reading another record (a phase long enough to measure)
//   reorg     reorganise the files (SQLite: VACUUM)
//
// A round makes a new database and runs every phase in order on the files
// the phase before left; the two sides take turns over nine rounds and each
// phase keeps its best round. A count is not timed: the database keeps its
// count, where SQLite walks its tree, so the two would not do the same work;
// the counts only check the phases.
//
// Why the two sides do the same work:
//   durability    run twice. Syncs on: the database as it opens itself
//                 (write-through on: the old bytes of a region go to the
//                 set's rollback journal file, synced, before the region is
//                 first written over; the end of the outermost transaction
//                 writes what changed, syncs each file it wrote, then ends
//                 the journal, which stays in place, and syncs that end);
//                 SQLite with synchronous=FULL and journal_mode=PERSIST (the
//                 old pages go to its rollback journal file, synced before
//                 the database file is written; COMMIT writes every changed
//                 page, syncs, and ends the journal, which stays in place).
//                 Syncs off: the database with kfs_set_sync(0), SQLite with
//                 synchronous=OFF: the same writes on both sides, no fsync.
//                 QN_BENCH_SQLITE_JOURNAL=MEMORY keeps SQLite's journal in
//                 memory instead, which a crash inside a transaction does not
//                 survive: not the same work, shown only for comparison
//   cache         SQLite's page cache holds as many 4 KiB pages as the
//                 engine's index and record caches hold blocks (the engine's
//                 definition cache holds the schema, which SQLite keeps
//                 outside its page cache)
//   transactions  each writing phase is one transaction on both sides; the
//                 SQLite lookups run in one read transaction with one
//                 prepared statement, as the database reads without taking
//                 a lock per record; the scans likewise, each range or
//                 SQLite statement made once per run of keys
//   values        rows are built from values on both sides (number, text,
//                 number), not from text on one
//   results       every phase answers a checksum of the keys, texts and
//                 numbers it read or of the records it changed, and both
//                 sides must give the same one in every round
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/storage/kfs.h"
#include "db/storage/record_file.h"
#include "db/storage/tree_file.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kRecords = 100000;
constexpr int32_t kEvery = 10; // updates and deletes touch one record in kEvery
constexpr int32_t kRanges = 20;
constexpr int32_t kRangeLength = kRecords / 100;
constexpr int32_t kReopens = 50;
constexpr int32_t kCachePages = kKfsTreeCacheLimit + kKfsDataCacheLimit;
// A phase takes 2 to 100 ms a side, so that the best of three swings with
// the load of a shared machine by several per cent; the best of nine does not.
constexpr int kRounds = 9;
constexpr size_t kPhaseCount = 9;
// The phases' names and goals in the closing table, for one durability.
std::vector<bench::Measure> PhasesOf(bool syncs) {
    const std::string suffix = syncs ? " (syncs on)" : " (syncs off)";
    const std::vector<bench::Measure> phases = {
        {"file database insert", ">= 1.0"}, {"file database lookup", ">= 1.0"},
        {"file database scan", ">= 1.0"},   {"file database range 1 %", ">= 1.0"},
        {"file database update", syncs ? ">= 1.0" : "-"}, {"file database delete", "-"},
        {"file database first reopen", "-"}, {"file database reopen", ">= 1.0"},
        {"file database reorg", "-"}};
    std::vector<bench::Measure> named;
    for (const bench::Measure& phase : phases)
        named.push_back({phase.name + suffix, phase.goal});
    return named;
}

void LabelOf(int32_t key, char* out, size_t size) {
    std::snprintf(out, size, "%08d:label-of-record-%08d", key, key * 7 % kRecords);
}
void UpdatedLabelOf(int32_t key, char* out, size_t size) {
    std::snprintf(out, size, "updated-%08d:label-of-rec", key);
}
double PriceOf(int32_t key) {
    return key * 0.25;
}
int32_t LookupKey(int32_t i) {
    return 1 + static_cast<int32_t>((i * 7919LL) % kRecords);
}
// A key the delete phase left (it removes the keys 2, 12, 22, ...), spread
// over the table.
int32_t KeptKey(int32_t i) {
    return 1 + kEvery * static_cast<int32_t>((i * 7919LL) % (kRecords / kEvery));
}
// The first key of the range i, spread over the table.
int32_t RangeStart(int32_t i) {
    return 1 + static_cast<int32_t>((i * 7919LL) % (kRecords - kRangeLength));
}

// The checksum step of one record read in full, the same on both sides.
uint64_t MixRecord(uint64_t sum, int64_t id, const char* label, double price) {
    sum = MixValue(sum, id);
    sum = bench::Mix(sum, label, std::strlen(label));
    return MixValue(sum, price);
}

// --- the file database ----------------------------------------------------------------

// The test fixture gives the temporary folder, the message texts and the
// database built from definition text.
class FileDb : public fileengtest::FileDbTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByLabel ) Part( Label ) } }\n");
        items = Table(XiDbDatabase(db.Get()), "Items");
        if (!items)
            return false;
        items->GetIndex(primary, 0);
        return primary.IsSet();
    }
    void Stop() {
        items = nullptr;
        db = XiHandle<XiDbKFS2DatabaseImp>();
        TearDown();
    }
    bool Find(int32_t key, XiDbRowImp& keyRow, XiDbRowImp& out) const {
        (void)keyRow.ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &key);
        return items->FindRecord(primary, keyRow, out, XiHandleBase());
    }
    static uint64_t MixRow(uint64_t sum, const XiDbRowImp& row) {
        return MixRecord(sum, row.ColumnAt(0)->GetValue().AsLongInt(), row.ColumnAt(1)->GetValue()->GetText(),
                         row.ColumnAt(2)->GetValue().AsDouble());
    }
    // Reads every record of a range made with the filter over the group.
    uint64_t ReadRange(uint64_t sum, XiDbRowGroupImp& group, const XiExpr& filter) const {
        XiDbRange range;
        items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, XiDbRowGroup(&group)));
        const XiDbRowImp& row = *group.AccessRowAt(0)->GetRow();
        for (bool more = range.IsSet() && range->MoveFirst(group); more; more = range->MoveNext(group))
            sum = MixRow(sum, row);
        return sum;
    }
    // Id >= from AND Id < to over the group's row.
    static XiExpr KeysBetween(XiDbRowGroupImp& group, int32_t from, int32_t to) {
        auto id = [&] {
            return XiExpr(
                new XiExprVariableImp(group.GetColumn(XiDbArrayPositionImp(0, 0))->GetVariable(), 0));
        };
        auto literal = [](int32_t v) { return XiExpr(new XiExprValueImp(XiValue(XiMake<XiValueImp>(v)))); };
        return XiExpr(new XiExprBinaryImp(29, XiExpr(new XiExprBinaryImp(19, id(), literal(from))),
                                          XiExpr(new XiExprBinaryImp(20, id(), literal(to)))));
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* items = nullptr;
    XiDbIndex primary;
};

// One round of the database: every phase on a new file set.
std::vector<Round> DatabaseRound(FileDb& f, int round, bool syncs) {
    std::vector<Round> phases;
    kfs_set_sync(syncs ? 1 : 0);
    const XiString path(("shop" + std::to_string(round)).c_str());
    if (!f.db->Create(path, XiString(), XiString(), XiString()))
        return std::vector<Round>(kPhaseCount, Round{0, 0, false});
    XiDbKFS2TableImp& table = *f.items;
    XiDbRow row(new XiDbRowImp(table)), keyRow(new XiDbRowImp(table)), found(new XiDbRowImp(table));
    char label[64];

    phases.push_back(bench::TimeRound([&] {
        uint64_t inserted = 0;
        (void)f.db->BeginTransaction(false);
        for (int32_t i = 1; i <= kRecords; ++i) {
            LabelOf(i, label, sizeof label);
            const double price = PriceOf(i);
            row->ColumnAt(0)->GetValue()->SetNull(true);
            (void)row->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, label);
            (void)row->ColumnAt(2)->GetValue()->SetFromData(kXiTypeDouble, &price);
            inserted += table.InsertRecord(*row, false) ? 1 : 0;
        }
        (void)f.db->EndTransaction(true);
        return MixValue(MixValue(kCheckStart, inserted), int64_t{table.GetRecordCount()});
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kRecords; ++i)
            sum = f.Find(LookupKey(i), *keyRow, *found) ? FileDb::MixRow(sum, *found) : MixValue(sum, -1);
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] {
        auto group = XiMake<XiDbRowGroupImp>(table);
        return f.ReadRange(kCheckStart, *group, XiExpr());
    }));

    phases.push_back(bench::TimeRound([&] {
        auto group = XiMake<XiDbRowGroupImp>(table);
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kRanges; ++i)
            sum = f.ReadRange(sum, *group,
                              FileDb::KeysBetween(*group, RangeStart(i), RangeStart(i) + kRangeLength));
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t changed = 0;
        const double price = 1.5;
        (void)f.db->BeginTransaction(false);
        for (int32_t key = 1; key <= kRecords; key += kEvery) {
            if (!f.Find(key, *keyRow, *found))
                continue;
            UpdatedLabelOf(key, label, sizeof label);
            (void)row->ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &key);
            (void)row->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, label);
            (void)row->ColumnAt(2)->GetValue()->SetFromData(kXiTypeDouble, &price);
            changed += table.UpdateRecord(*found, *row) ? 1 : 0;
        }
        (void)f.db->EndTransaction(true);
        return MixValue(kCheckStart, changed);
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t deleted = 0;
        (void)f.db->BeginTransaction(false);
        for (int32_t key = 2; key <= kRecords; key += kEvery)
            deleted += f.Find(key, *keyRow, *found) && table.DeleteRecord(*found, XiHandleBase()) ? 1 : 0;
        (void)f.db->EndTransaction(true);
        return MixValue(MixValue(kCheckStart, deleted), int64_t{table.GetRecordCount()});
    }));

    auto reopen = [&](int32_t key, uint64_t sum) {
        if (!f.db->Close(false) || !f.db->Open(path, XiString(), XiString(), XiString()))
            return MixValue(sum, -1);
        return f.Find(key, *keyRow, *found) ? FileDb::MixRow(sum, *found) : MixValue(sum, -2);
    };
    phases.push_back(bench::TimeRound([&] { return reopen(1, kCheckStart); }));
    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kReopens; ++i)
            sum = reopen(KeptKey(i), sum);
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] { return MixValue(kCheckStart, f.db->Compress() ? 1 : 0); }));
    // The reorganised files still hold every record left.
    phases.back().check = MixValue(phases.back().check, int64_t{table.GetRecordCount()});
    if (!f.db->Close(false))
        phases.back().ok = false;
    return phases;
}

// --- SQLite ---------------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool OpenLite(const std::string& path, bool syncs, sqlite3*& db) {
    const std::string cache = "PRAGMA cache_size=" + std::to_string(kCachePages);
    const char* mode = std::getenv("QN_BENCH_SQLITE_JOURNAL");
    const bool inMemory = mode && std::strcmp(mode, "MEMORY") == 0;
    return sqlite3_open(path.c_str(), &db) == SQLITE_OK && Exec(db, "PRAGMA page_size=4096") &&
           Exec(db, syncs ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF") &&
           Exec(db, inMemory ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=PERSIST") &&
           Exec(db, cache.c_str());
}

int64_t LiteCount(sqlite3* db) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM items", -1, &count, nullptr);
    const int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
}

uint64_t MixLiteRow(uint64_t sum, sqlite3_stmt* s) {
    return MixRecord(sum, sqlite3_column_int64(s, 0),
                     reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), sqlite3_column_double(s, 2));
}

// One statement prepared for a phase, finalised at its end.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    // Steps to the end; true when the statement changed one row.
    bool ChangedOne(sqlite3* db) {
        const bool one = sqlite3_step(stmt_) == SQLITE_DONE && sqlite3_changes(db) == 1;
        sqlite3_reset(stmt_);
        return one;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

uint64_t LiteFind(sqlite3_stmt* find, int32_t key, uint64_t sum) {
    sqlite3_bind_int(find, 1, key);
    sum = sqlite3_step(find) == SQLITE_ROW ? MixLiteRow(sum, find) : MixValue(sum, -1);
    sqlite3_reset(find);
    return sum;
}

const char* const kFind = "SELECT id, label, price FROM items WHERE id = ?";

std::vector<Round> SqliteRound(int round, bool syncs) {
    std::vector<Round> phases;
    const std::string path = "lite" + std::to_string(round) + ".sqlite";
    sqlite3* db = nullptr;
    if (!OpenLite(path, syncs, db) ||
        !Exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, label VARCHAR(40), price REAL);"
                  "CREATE INDEX by_label ON items(label)")) {
        sqlite3_close(db);
        return std::vector<Round>(kPhaseCount, Round{0, 0, false});
    }
    char label[64];

    phases.push_back(bench::TimeRound([&] {
        uint64_t inserted = 0;
        Exec(db, "BEGIN");
        {
            Statement insert(db, "INSERT INTO items(label, price) VALUES(?, ?)");
            for (int32_t i = 1; i <= kRecords; ++i) {
                LabelOf(i, label, sizeof label);
                sqlite3_bind_text(insert.get(), 1, label, -1, SQLITE_STATIC);
                sqlite3_bind_double(insert.get(), 2, PriceOf(i));
                inserted += insert.ChangedOne(db) ? 1 : 0;
            }
        }
        Exec(db, "COMMIT");
        return MixValue(MixValue(kCheckStart, inserted), LiteCount(db));
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        Exec(db, "BEGIN");
        {
            Statement find(db, kFind);
            for (int32_t i = 0; i < kRecords; ++i)
                sum = LiteFind(find.get(), LookupKey(i), sum);
        }
        Exec(db, "COMMIT");
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        Exec(db, "BEGIN");
        {
            Statement scan(db, "SELECT id, label, price FROM items ORDER BY id");
            while (sqlite3_step(scan.get()) == SQLITE_ROW)
                sum = MixLiteRow(sum, scan.get());
        }
        Exec(db, "COMMIT");
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        Exec(db, "BEGIN");
        {
            Statement range(db, "SELECT id, label, price FROM items WHERE id >= ? AND id < ? ORDER BY id");
            for (int32_t i = 0; i < kRanges; ++i) {
                sqlite3_bind_int(range.get(), 1, RangeStart(i));
                sqlite3_bind_int(range.get(), 2, RangeStart(i) + kRangeLength);
                while (sqlite3_step(range.get()) == SQLITE_ROW)
                    sum = MixLiteRow(sum, range.get());
                sqlite3_reset(range.get());
            }
        }
        Exec(db, "COMMIT");
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t changed = 0;
        Exec(db, "BEGIN");
        {
            Statement update(db, "UPDATE items SET label = ?, price = ? WHERE id = ?");
            for (int32_t key = 1; key <= kRecords; key += kEvery) {
                UpdatedLabelOf(key, label, sizeof label);
                sqlite3_bind_text(update.get(), 1, label, -1, SQLITE_STATIC);
                sqlite3_bind_double(update.get(), 2, 1.5);
                sqlite3_bind_int(update.get(), 3, key);
                changed += update.ChangedOne(db) ? 1 : 0;
            }
        }
        Exec(db, "COMMIT");
        return MixValue(kCheckStart, changed);
    }));

    phases.push_back(bench::TimeRound([&] {
        uint64_t deleted = 0;
        Exec(db, "BEGIN");
        {
            Statement remove(db, "DELETE FROM items WHERE id = ?");
            for (int32_t key = 2; key <= kRecords; key += kEvery) {
                sqlite3_bind_int(remove.get(), 1, key);
                deleted += remove.ChangedOne(db) ? 1 : 0;
            }
        }
        Exec(db, "COMMIT");
        return MixValue(MixValue(kCheckStart, deleted), LiteCount(db));
    }));

    auto reopen = [&](int32_t key, uint64_t sum) {
        if (sqlite3_close(db) != SQLITE_OK || !OpenLite(path, syncs, db))
            return MixValue(sum, -1);
        Statement find(db, kFind);
        return LiteFind(find.get(), key, sum);
    };
    phases.push_back(bench::TimeRound([&] { return reopen(1, kCheckStart); }));
    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kReopens; ++i)
            sum = reopen(KeptKey(i), sum);
        return sum;
    }));

    phases.push_back(bench::TimeRound([&] { return MixValue(kCheckStart, Exec(db, "VACUUM") ? 1 : 0); }));
    phases.back().check = MixValue(phases.back().check, LiteCount(db));
    if (sqlite3_close(db) != SQLITE_OK)
        phases.back().ok = false;
    return phases;
}

// --- the pairing ----------------------------------------------------------------------

// Argument 1: both sides sync what a commit writes; 0: neither does.
void FileDatabaseAgainstSqlite(benchmark::State& state) {
    const bool syncs = state.range(0) != 0;
    XiDbRegisterKFS2TableRange();
    FileDb f;
    if (!f.Start())
        return state.SkipWithError("the database was not defined");
    int ourRound = 0, liteRound = 0;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return DatabaseRound(f, ++ourRound, syncs); },
                               [&] { return SqliteRound(++liteRound, syncs); }, kRounds);
    f.Stop();
    kfs_set_sync(1);
    bench::Report(state, "SQLite", PhasesOf(syncs), paired);
}

BENCHMARK(FileDatabaseAgainstSqlite)->ArgName("syncs")->Arg(1)->Arg(0)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
