// The newer file database against SQLite 3 on the same table: a Sequential
// LongInt key, an indexed VarString(40) and a Double (SQLite: an integer
// primary key, a text column with an index, a real column).
//
//   insert    100,000 records in one transaction level (the key numbered by
//             the engine), the engine with write-through off, SQLite with
//             synchronous=OFF and one transaction
//   lookup    100,000 records by their key, read in full
//   count     the number of records
//   update    every tenth record gets a new text and number, in one level
//   delete    every tenth record (other ones) goes, in one level
//   reopen    close and open the files again
//   reorg     reorganise the files (SQLite: VACUUM); counters: the sizes of
//             the files before and after
//
// Each phase runs once, in order, on the files the phase before left. After
// the run, the engine's time over SQLite's is printed for each phase.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/phase_timing.h"
#include "db/storage/kfs.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

namespace fs = std::filesystem;

// Both sides go through the same chain of phases, and each phase needs the records the one before
// it left: keys 1 to kRecords after the insert, kRecords less a tenth after the delete. The
// engine's state lives in the fixture behind Kfs() and SQLite's in Sql(), so both outlast the
// single benchmark functions. The count has to stay a multiple of kEvery and share no factor with
// 7 or 7919, or the expected counts and the spread of labels and lookup keys no longer hold.
constexpr int32_t kRecords = 100000;
constexpr int32_t kEvery = 10; // updates and deletes touch one record in kEvery

// The leading key makes each label unique, and the second number puts a scattered value behind it:
// key 3 gives "00000003:label-of-record-00000021". The text is 33 characters long, which fits the
// 40 of the Label field.
std::string LabelOf(int32_t key) {
    char text[48];
    std::snprintf(text, sizeof text, "%08d:label-of-record-%08d", key, key * 7 % kRecords);
    return text;
}

// Sums the files directly in the current folder whose names begin with prefix, so one call covers
// a database that is spread over several files. Subfolders are not entered.
double FolderBytes(const std::string& prefix) {
    double total = 0;
    // Searching backwards from position 0 can only match at the start of the name, which makes
    // this a prefix test.
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            total += static_cast<double>(entry.file_size());
    return total;
}

using bench::TimeOnce;

// --- the file database ----------------------------------------------------------------

// The test fixture gives the temporary folder, the message texts and the
// database built from definition text.
class FileDb : public fileengtest::FileDbTest {
public:
    using FileDbTest::Row;
    void TestBody() override {}
    // No test runner drives this fixture, so SetUp is called by hand here and TearDown in Stop.
    void Start() {
        SetUp();
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByLabel ) Part( Label ) } }\n");
        items = Table(XiDbDatabase(db.Get()), "Items");
        // Index 0 is the one Find searches with a row that holds only the Id, so the Key has to
        // stay the table's first index.
        items->GetIndex(primary, 0);
    }
    // The plain table pointer and the database handle are dropped before TearDown takes the
    // fixture's surroundings away.
    void Stop() {
        items = nullptr;
        db = XiHandle<XiDbKFS2DatabaseImp>();
        TearDown();
    }
    // Only the Id is given and the other two fields stay null, which is enough for a search over
    // the primary key. The temporary string lives until Row returns.
    XiDbRow KeyRow(int32_t key) const { return Row(*items, {std::to_string(key).c_str(), nullptr, nullptr}); }
    bool Find(int32_t key, XiDbRowImp& out) const {
        return items->FindRecord(primary, *KeyRow(key), out, XiHandleBase());
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* items = nullptr;
    XiDbIndex primary;
};

// Made on the first call, whichever phase that is, and never deleted. The cleanup is therefore the
// explicit Stop at the end of main, not a destructor at exit.
FileDb& Kfs() {
    static FileDb* fixture = [] {
        auto* made = new FileDb;
        made->Start();
        return made;
    }();
    return *fixture;
}

void KfsInsert(benchmark::State& state) {
    FileDb& f = Kfs();
    if (!f.db->Create(XiString("shop"), XiString(), XiString(), XiString()))
        return state.SkipWithError("create failed");
    // Set before the timed part, so the whole insert runs without write-through, as SQLite does
    // with synchronous=OFF.
    kfs_set_write_through(0);
    TimeOnce(state, "kfs/insert", [&](benchmark::State& s) {
        (void)f.db->BeginTransaction(false);
        for (int32_t i = 1; i <= kRecords; ++i) {
            const std::string label = LabelOf(i);
            const std::string price = std::to_string(i * 0.25);
            // The Id is left null because the key is Sequential and the engine numbers it. The
            // later phases count on the numbers being 1 to kRecords.
            XiDbRow row = FileDb::Row(*f.items, {nullptr, label.c_str(), price.c_str()});
            if (!f.items->InsertRecord(*row, false))
                return s.SkipWithError("insert failed");
        }
        (void)f.db->EndTransaction(true);
    });
}

void KfsLookup(benchmark::State& state) {
    FileDb& f = Kfs();
    TimeOnce(state, "kfs/lookup", [&](benchmark::State& s) {
        XiDbRow found(new XiDbRowImp(*f.items));
        for (int32_t i = 0; i < kRecords; ++i) {
            // Steps through the keys with a stride that shares no factor with kRecords, so each
            // key comes up exactly once but not in ascending order: i = 0, 1, 13 give 1, 7920,
            // 2948. SqlLookup uses the same formula, so both sides see the same sequence.
            const int32_t key = 1 + static_cast<int32_t>((i * 7919LL) % kRecords);
            if (!f.Find(key, *found))
                return s.SkipWithError("lookup failed");
        }
    });
}

void KfsCount(benchmark::State& state) {
    FileDb& f = Kfs();
    TimeOnce(state, "kfs/count", [&](benchmark::State& s) {
        if (f.items->GetRecordCount() != kRecords)
            s.SkipWithError("wrong count");
    });
}

void KfsUpdate(benchmark::State& state) {
    FileDb& f = Kfs();
    TimeOnce(state, "kfs/update", [&](benchmark::State& s) {
        XiDbRow found(new XiDbRowImp(*f.items));
        (void)f.db->BeginTransaction(false);
        // Keys 1, 11, 21 and so on to 99991, which makes 10,000 updates. The delete phase starts
        // at 2 and so never meets an updated record.
        for (int32_t key = 1; key <= kRecords; key += kEvery) {
            if (!f.Find(key, *found))
                return s.SkipWithError("update lookup failed");
            // The cut to 30 characters keeps the new text at 38, within the field's 40, and still
            // holds the whole key: 11 becomes "updated-00000011:label-of-record-00000". The Id is
            // written back unchanged, so the Label is the only indexed field that changes.
            const std::string id = std::to_string(key), label = "updated-" + LabelOf(key).substr(0, 30);
            XiDbRow changed = FileDb::Row(*f.items, {id.c_str(), label.c_str(), "1.5"});
            if (!f.items->UpdateRecord(*found, *changed))
                return s.SkipWithError("update failed");
        }
        (void)f.db->EndTransaction(true);
    });
}

void KfsDelete(benchmark::State& state) {
    FileDb& f = Kfs();
    TimeOnce(state, "kfs/delete", [&](benchmark::State& s) {
        XiDbRow found(new XiDbRowImp(*f.items));
        (void)f.db->BeginTransaction(false);
        for (int32_t key = 2; key <= kRecords; key += kEvery) {
            if (!f.Find(key, *found) || !f.items->DeleteRecord(*found, XiHandleBase()))
                return s.SkipWithError("delete failed");
        }
        (void)f.db->EndTransaction(true);
    });
}

void KfsReopen(benchmark::State& state) {
    FileDb& f = Kfs();
    TimeOnce(state, "kfs/reopen", [&](benchmark::State& s) {
        // Open is tried only when Close succeeded.
        if (!f.db->Close(false) || !f.db->Open(XiString("shop"), XiString(), XiString(), XiString()))
            return s.SkipWithError("reopen failed");
        // Set again after opening, so that the phase that follows also runs with write-through
        // off.
        kfs_set_write_through(0);
        // 100,000 less the 10,000 deleted records leaves 90,000. This count belongs to the timed
        // part, as it does in SqlReopen.
        if (f.items->GetRecordCount() != kRecords - kRecords / kEvery)
            s.SkipWithError("wrong count after reopen");
    });
}

void KfsReorganise(benchmark::State& state) {
    FileDb& f = Kfs();
    const double before = FolderBytes("shop.");
    TimeOnce(state, "kfs/reorg", [&](benchmark::State& s) {
        if (!f.db->Compress())
            s.SkipWithError("reorganise failed");
    });
    // The database is closed before the second measurement, so the sizes are those of the closed
    // files. This makes it the engine's last phase.
    if (!f.db->Close(false))
        state.SkipWithError("close failed");
    state.counters["bytes_before"] = before;
    state.counters["bytes_after"] = FolderBytes("shop.");
}

// --- SQLite ---------------------------------------------------------------------------

struct Lite {
    // Null until OpenLite sets it; the phases share this one connection.
    sqlite3* db = nullptr;
    std::string path;
};

Lite& Sql() {
    static Lite lite;
    return lite;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The synchronous setting belongs to the connection and is not stored in the file, so it has to be
// given at each opening. The call overwrites l.db, so an earlier connection must be closed first.
bool OpenLite(Lite& l) {
    return sqlite3_open(l.path.c_str(), &l.db) == SQLITE_OK && Exec(l.db, "PRAGMA synchronous=OFF");
}

void SqlInsert(benchmark::State& state) {
    Lite& l = Sql();
    Kfs(); // the current folder is the temporary one
    l.path = (fs::current_path() / "lite.sqlite").string();
    if (!OpenLite(l) ||
        !Exec(l.db, "CREATE TABLE items(id INTEGER PRIMARY KEY, label VARCHAR(40), price REAL);"
                    "CREATE INDEX by_label ON items(label)"))
        return state.SkipWithError("create failed");
    TimeOnce(state, "sqlite/insert", [&](benchmark::State& s) {
        sqlite3_stmt* insert = nullptr;
        Exec(l.db, "BEGIN");
        // The id is left out, so SQLite numbers the rows itself, from 1 in the empty table, to
        // match the engine's Sequential key.
        sqlite3_prepare_v2(l.db, "INSERT INTO items(label, price) VALUES(?, ?)", -1, &insert, nullptr);
        for (int32_t i = 1; i <= kRecords; ++i) {
            const std::string label = LabelOf(i);
            // SQLite takes its own copy of the text, because the binding outlasts label, which
            // ends with each pass of the loop.
            sqlite3_bind_text(insert, 1, label.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, i * 0.25);
            if (sqlite3_step(insert) != SQLITE_DONE)
                s.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec(l.db, "COMMIT");
    });
}

void SqlLookup(benchmark::State& state) {
    Lite& l = Sql();
    TimeOnce(state, "sqlite/lookup", [&](benchmark::State& s) {
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(l.db, "SELECT id, label, price FROM items WHERE id = ?", -1, &find, nullptr);
        for (int32_t i = 0; i < kRecords; ++i) {
            sqlite3_bind_int(find, 1, 1 + static_cast<int32_t>((i * 7919LL) % kRecords));
            if (sqlite3_step(find) != SQLITE_ROW)
                s.SkipWithError("lookup failed");
            // The columns are read before the reset, which ends the life of the text pointer.
            // DoNotOptimize keeps the compiler from dropping reads whose results go unused.
            benchmark::DoNotOptimize(sqlite3_column_text(find, 1));
            benchmark::DoNotOptimize(sqlite3_column_double(find, 2));
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
    });
}

int64_t LiteCount(sqlite3* db) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM items", -1, &count, nullptr);
    // A failed statement gives -1, which can equal none of the expected counts, so callers need no
    // separate error check.
    const int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
}

void SqlCount(benchmark::State& state) {
    Lite& l = Sql();
    TimeOnce(state, "sqlite/count", [&](benchmark::State& s) {
        if (LiteCount(l.db) != kRecords)
            s.SkipWithError("wrong count");
    });
}

// Runs the statement over every tenth key from first, in one transaction.
void EveryTenth(benchmark::State& s, sqlite3* db, const char* sql, int32_t first, bool withText) {
    sqlite3_stmt* change = nullptr;
    Exec(db, "BEGIN");
    sqlite3_prepare_v2(db, sql, -1, &change, nullptr);
    for (int32_t key = first; key <= kRecords; key += kEvery) {
        // The key's parameter number depends on the statement: with text the label is 1 and the
        // key 2, without it the key is 1.
        int index = 1;
        std::string label;
        if (withText) {
            label = "updated-" + LabelOf(key).substr(0, 30);
            sqlite3_bind_text(change, index++, label.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(change, index, key);
        // An UPDATE or DELETE that matches no row still ends with SQLITE_DONE, so the change count
        // is what shows that the key existed.
        if (sqlite3_step(change) != SQLITE_DONE || sqlite3_changes(db) != 1)
            s.SkipWithError("change failed");
        sqlite3_reset(change);
    }
    sqlite3_finalize(change);
    Exec(db, "COMMIT");
}

void SqlUpdate(benchmark::State& state) {
    Lite& l = Sql();
    TimeOnce(state, "sqlite/update", [&](benchmark::State& s) {
        EveryTenth(s, l.db, "UPDATE items SET label = ?, price = 1.5 WHERE id = ?", 1, true);
    });
}

void SqlDelete(benchmark::State& state) {
    Lite& l = Sql();
    TimeOnce(state, "sqlite/delete",
             [&](benchmark::State& s) { EveryTenth(s, l.db, "DELETE FROM items WHERE id = ?", 2, false); });
}

void SqlReopen(benchmark::State& state) {
    Lite& l = Sql();
    TimeOnce(state, "sqlite/reopen", [&](benchmark::State& s) {
        // sqlite3_close refuses while statements are still open, so this relies on the earlier
        // phases having finalized theirs.
        sqlite3_close(l.db);
        if (!OpenLite(l) || LiteCount(l.db) != kRecords - kRecords / kEvery)
            s.SkipWithError("reopen failed");
    });
}

void SqlReorganise(benchmark::State& state) {
    Lite& l = Sql();
    const double before = FolderBytes("lite.");
    TimeOnce(state, "sqlite/reorg", [&](benchmark::State& s) {
        // VACUUM cannot run inside a transaction, so the changes of the earlier phases must be
        // committed by now.
        if (!Exec(l.db, "VACUUM"))
            s.SkipWithError("vacuum failed");
    });
    sqlite3_close(l.db);
    // Keeps the closed connection from staying behind in the shared Lite.
    l.db = nullptr;
    state.counters["bytes_before"] = before;
    state.counters["bytes_after"] = FolderBytes("lite.");
}

// One iteration only, since a phase changes the files and a repeat would start from different
// data. With manual time, the figure reported is the one the phase sets itself.
void Once(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Benchmarks run in the order they are registered, and the phases depend on it: lookup needs the
// inserted records, and reopen expects the deletes to be done.
BENCHMARK(KfsInsert)->Apply(Once);
BENCHMARK(KfsLookup)->Apply(Once);
BENCHMARK(KfsCount)->Apply(Once);
BENCHMARK(KfsUpdate)->Apply(Once);
BENCHMARK(KfsDelete)->Apply(Once);
BENCHMARK(KfsReopen)->Apply(Once);
BENCHMARK(KfsReorganise)->Apply(Once);
BENCHMARK(SqlInsert)->Apply(Once);
BENCHMARK(SqlLookup)->Apply(Once);
BENCHMARK(SqlCount)->Apply(Once);
BENCHMARK(SqlUpdate)->Apply(Once);
BENCHMARK(SqlDelete)->Apply(Once);
BENCHMARK(SqlReopen)->Apply(Once);
BENCHMARK(SqlReorganise)->Apply(Once);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The side and phase names are the two halves of the labels given to TimeOnce, such as "kfs"
    // and "insert" for "kfs/insert", so renaming a phase means changing both places.
    bench::PrintRatios("engine time / SQLite time", "kfs", "sqlite",
                       {"insert", "lookup", "count", "update", "delete", "reopen", "reorg"});
    // Comes last because the SQLite phases also work in the fixture's folder.
    Kfs().Stop();
    return 0;
}
