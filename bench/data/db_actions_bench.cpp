// The DatabaseInsert statement against SQLite 3 on the same rows: 100,000
// runs of the statement inside one BeginTransaction ... EndTransaction, the
// statements read from definition text and run as a project's script runs
// them, into
//
//   memory    a memory table (SQLite: an in-memory database)
//   file      a table of the newer file database (SQLite: a file with
//             synchronous=OFF and journal_mode=MEMORY)
//
// Both tables have a Sequential LongInt key numbered by the database, a
// VarString(40) and a Double (SQLite: an integer primary key, a text
// column, a real column), and no further index. SQLite inserts through one
// prepared statement in one transaction. A round makes new tables; the two
// sides take turns over the rounds and each phase keeps its best round.
// Every round answers a checksum of the keys given out and the rows
// counted afterwards, the same on both sides.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "actions/db/database_actions.h"
#include "bench/paired_benchmark.h"
#include "db/core/database_registry.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/fileeng/kfs2_database.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kRecords = 100000;
// The order matters: OurRound and LiteRound return their rounds in this same order, memory first
// and file second, and OurRound takes the number of failed rounds from the size of this list.
const std::vector<bench::Measure> kPhases = {{"DatabaseInsert into a memory table", ">= 1.0"},
                                             {"DatabaseInsert into a file table", ">= 1.0"}};

// Record 20000 becomes "00020000:label-of-record-00040000", since 140000 % 100000 is 40000. A
// label is 33 characters long, which fits both the 40 of the column and the callers' 64-byte
// buffers.
void LabelOf(int32_t i, char* out, size_t size) {
    std::snprintf(out, size, "%08d:label-of-record-%08d", i, i * 7 % kRecords);
}
// Quarter steps are exact in a double (record 3 gives 0.75), so both sides store the same value.
// The checksum does not cover prices.
double PriceOf(int32_t i) {
    return i * 0.25;
}

// The two transaction statements take a block, which names a database or says Unnamed, while
// DatabaseInsert takes a single name in parentheses. The text built in InsertPhase has to keep to
// these shapes.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    auto group = dbtest::Group("Group", 1030);
    for (auto [name, code] : {std::pair{"BeginTransaction", 3332}, std::pair{"EndTransaction", 3333}}) {
        auto action = dbtest::Group(name, code);
        action->SetRepeatable(true);
        action->AddProperty(dbtest::Simple("Database", 3024, kXiKindName), 0);
        action->AddProperty(dbtest::Simple("Unnamed", 3038, kXiKindBoolean), 0);
        group->AddProperty(XiResProperty(action), 1);
    }
    group->AddProperty(dbtest::Simple("DatabaseInsert", 3131, kXiKindName), 1);
    return group;
}

// --- ours ---------------------------------------------------------------------------------

class Runtime : public runtimetest::RuntimeTest {
public:
    // The fixture is driven by hand: Start calls SetUp and Stop calls TearDown, so there is no
    // test body to run.
    void TestBody() override {}
    XiCvContextImp& RootContext() { return Root(); }
    XiResVariableContext RootScope() { return XiResVariableContext(application->GetRootContext()); }
    bool Start() {
        SetUp();
        // The file database type and the statement makers are registered before anything is
        // created or loaded from definition text that uses them.
        RegisterKFS2Database(kXiDbTypeFile);
        ClearActionMakers();
        if (!XiResActionGroupImp::Register(1030) || !RegisterScriptStatements() || !RegisterDatabaseActions())
            return false;
        // This makes the database object from its definition; OurRound calls Create on it with a
        // new path for each round. Sequential(TRUE) is what lets InsertPhase leave the Id null.
        CreateDatabase(shop, kXiDbTypeFile,
                       *dbtest::ReaderOf("Name(Shop) Version(\"1\") Table{Name(Items)"
                                         " Field{Name(Id) DataType(LongInt)}"
                                         " Field{Name(Label) DataType(VarString) Length(40)}"
                                         " Field{Name(Price) DataType(Double)}"
                                         " Key{Part(Id) Sequential(TRUE)}}",
                                         fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        Root().GetWorkDatabase(work);
        return shop.IsSet() && work.IsSet();
    }
    // Call this only after Start has returned true, because shop is used without a check.
    void Stop() {
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        if (shop->IsOpen())
            (void)shop->Close(true);
        // Both handles depend on the application's root context, so they are released before
        // TearDown.
        work.Reset();
        shop.Reset();
        TearDown();
    }
    // The statements of one phase, bound in the root context.
    XiResAction Load(const std::string& text) {
        const XiResVariableContext root(application->GetRootContext());
        XiResAction group;
        MakeGroupAction(group, *dbtest::ReaderOf(text, StatementSchema(), root, errors), root);
        if (group.IsSet())
            group->Bind(root);
        return group;
    }
    // The index follows the order of the text given to Load, counted from 0.
    XiResAction Statement(const XiResAction& group, int32_t index) {
        XiResAction out;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(out, index);
        return out;
    }
    // A new memory table like the file table in the work database.
    XiHandle<XiDbTableImp> MemoryTable(int round) {
        // The round number keeps the names apart in the work database: Notes1, Notes2 and so on.
        const XiString name(("Notes" + std::to_string(round)).c_str());
        auto table = XiMake<XiDbMemoryTableImp>(name, work.Get(), false);
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeDouble};
        const char* names[] = {"Id", "Label", "Price"};
        for (int i = 0; i < 3; ++i) {
            auto domain = XiMake<XiDbDomainImp>(types[i]);
            if (types[i] == kXiTypeVarString)
                domain->SetLength(40);
            if (!table->AddField(XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(domain)), true))
                return XiHandle<XiDbTableImp>();
        }
        // The key covers Id alone and numbers it, like the file table's key. The table joins the
        // work database only once its fields and key are in place; a failure on the way returns an
        // empty handle, which OurRound reports as failed rounds.
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        key->SetSequential(true);
        if (!table->AddKey(key) || !work->AddTable(table))
            return XiHandle<XiDbTableImp>();
        return table;
    }

    XiDbDatabase shop, work;
};

// Runs the inserts of one phase through the statements over the table.
Round InsertPhase(Runtime& r, XiDbTableImp& table, const char* database, const char* rowName) {
    auto row = XiMake<XiDbAccessRowImp>(XiString(rowName), table);
    // The row is pushed before Load, which binds the statements, because DatabaseInsert refers to
    // it by name. Nothing here pops the scope, so callers pass a new row name for each round.
    r.RootContext().PushSingleRowScope(row, XiDbView(), false, XiDbClient());
    const XiResAction group = r.Load(std::string("BeginTransaction { ") + database + " } DatabaseInsert(" +
                                     rowName + ") EndTransaction { " + database + " }");
    const XiResAction begin = r.Statement(group, 0), insert = r.Statement(group, 1),
                      end = r.Statement(group, 2);
    const XiResVariableContext root = r.RootScope();
    XiValue result(false);
    char label[64];
    XiDbRowImp& values = *row->GetRow();
    // Loading, binding and fetching the statements are finished by now; the time covers the
    // transaction, the filling of the row, the inserts and the final count.
    Round round = bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        (void)begin->Execute(root, result);
        for (int32_t i = 1; i <= kRecords; ++i) {
            LabelOf(i, label, sizeof label);
            const double price = PriceOf(i);
            // One row buffer serves all the inserts, and after an insert this column holds the key
            // given out. Setting it to null asks for a new number; otherwise the next insert would
            // carry the previous key.
            values.ColumnAt(0)->GetValue()->SetNull(true);
            (void)values.ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, label);
            (void)values.ColumnAt(2)->GetValue()->SetFromData(kXiTypeDouble, &price);
            (void)insert->Execute(root, result);
            // A failed insert mixes in -1 instead of a key, so the checksum no longer matches a
            // run in which every insert succeeded.
            sum =
                MixValue(sum, int64_t{result.AsBoolean() ? values.ColumnAt(0)->GetValue().AsLongInt() : -1});
        }
        (void)end->Execute(root, result);
        return MixValue(sum, int64_t{table.GetRecordCount()});
    });
    return round;
}

std::vector<Round> OurRound(Runtime& r, int round) {
    std::vector<Round> phases;
    XiHandle<XiDbTableImp> notes = r.MemoryTable(round);
    // Without the memory table neither phase runs, yet the result still has one entry per phase.
    if (notes.IsEmpty())
        return std::vector<Round>(kPhases.size(), Round{0, 0, false});
    // The work database may have no name, and then the statements address it with Unnamed(TRUE)
    // instead of Database(...).
    const std::string name = r.work->GetName().IsEmpty()
                                 ? "Unnamed(TRUE)"
                                 : "Database(" + std::string(r.work->GetName().c_str()) + ")";
    phases.push_back(InsertPhase(r, *notes, name.c_str(), ("Note" + std::to_string(round)).c_str()));
    (void)r.work->RemoveTable(notes.Get());
    const XiString path(("shop" + std::to_string(round)).c_str());
    XiHandle<XiDbTableImp> items;
    r.shop->FindTable(items, XiString("Items"));
    if (!r.shop->Create(path, XiString(), XiString(), XiString()) || items.IsEmpty()) {
        phases.push_back(Round{0, 0, false});
        return phases;
    }
    phases.push_back(InsertPhase(r, *items, "Database(Shop)", ("Item" + std::to_string(round)).c_str()));
    // Closing is not timed, but a failure to close still marks the file phase, the last one
    // pushed, as failed.
    if (!r.shop->Close(true))
        phases.back().ok = false;
    return phases;
}

// --- SQLite ---------------------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// CREATE TABLE fails if the file already holds an items table, so a round never adds to old rows.
Round LitePhase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || !Exec(db, "PRAGMA synchronous=OFF") ||
        !Exec(db, "PRAGMA journal_mode=MEMORY") ||
        !Exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, label VARCHAR(40), price REAL)")) {
        // sqlite3_open can hand back a handle even when it fails, and closing a null one does
        // nothing, so this serves every failure above.
        sqlite3_close(db);
        return Round{0, 0, false};
    }
    char label[64];
    Round round = bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        // The id is left out, so SQLite numbers the rows itself, 1, 2, 3 in an empty table, as the
        // null key does on the other side.
        sqlite3_prepare_v2(db, "INSERT INTO items(label, price) VALUES(?, ?)", -1, &insert, nullptr);
        for (int32_t i = 1; i <= kRecords; ++i) {
            LabelOf(i, label, sizeof label);
            // SQLITE_STATIC makes SQLite use the buffer without copying it. That holds because
            // label is not rewritten until the step has run and the statement is reset.
            sqlite3_bind_text(insert, 1, label, -1, SQLITE_STATIC);
            sqlite3_bind_double(insert, 2, PriceOf(i));
            const bool done = sqlite3_step(insert) == SQLITE_DONE;
            // The result of the step is saved first; the reset is needed before the parameters can
            // be bound again.
            sqlite3_reset(insert);
            sum = MixValue(sum, int64_t{done ? sqlite3_last_insert_rowid(db) : -1});
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM items", -1, &count, nullptr);
        const int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
        sqlite3_finalize(count);
        return MixValue(sum, n);
    });
    // SQLite refuses to close while a statement is open, so both are finalized inside the timed
    // part.
    if (sqlite3_close(db) != SQLITE_OK)
        round.ok = false;
    return round;
}

std::vector<Round> LiteRound(int round) {
    return {LitePhase(":memory:"), LitePhase("lite" + std::to_string(round) + ".sqlite")};
}

// --- the pairing ----------------------------------------------------------------------------

void DatabaseInsertAgainstSqlite(benchmark::State& state) {
    // The last argument, 0, keeps a platform already chosen in the environment. Qt reads the
    // variable when the application is created, so it is set before Start.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the statements or the database were not made");
    // Each side counts its own rounds, from 1, and the number goes into its table and file names.
    int ours = 0, theirs = 0;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return OurRound(r, ++ours); }, [&] { return LiteRound(++theirs); });
    r.Stop();
    bench::Report(state, "SQLite", kPhases, paired);
}

BENCHMARK(DatabaseInsertAgainstSqlite)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
