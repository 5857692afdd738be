// The RecordsIterate statement against SQLite 3 over the same rows: one
// iteration over 100,000 records whose body reads two columns of the
// current record, read from definition text and run as a project's script
// runs it, over
//
//   memory    a memory table (SQLite: an in-memory database)
//   file      a table of the newer file database (SQLite: a file with
//             synchronous=OFF and journal_mode=MEMORY)
//
// SQLite steps "SELECT id, label FROM items ORDER BY id" through one
// prepared statement and reads the same two columns; its file's page cache
// holds as many 4 KiB pages as the engine's index and record caches hold
// blocks, so that both sides go to the file as often. Both tables have a
// LongInt key, a VarString(40) and a Double, filled before the timing. The
// sides take turns over nine rounds and each phase keeps its best round; both
// answer a checksum of every key and label they read.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actions/db/database_actions.h"
#include "actions/db/iterate_actions.h"
#include "bench/paired_benchmark.h"
#include "db/core/database_registry.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/fileeng/kfs2_database.h"
#include "db/query/range/kfs2_table_range.h"
#include "db/storage/record_file.h"
#include "db/storage/tree_file.h"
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
constexpr int32_t kCachePages = kKfsTreeCacheLimit + kKfsDataCacheLimit;
// A round takes ~10 ms a side, so that the best of three swings with the
// load of a shared machine by several per cent; the best of nine does not.
constexpr int kRounds = 9;
const std::vector<bench::Measure> kPhases = {{"RecordsIterate over a memory table", ">= 1.0"},
                                             {"RecordsIterate over a file table", ">= 1.0"}};

void LabelOf(int32_t i, char* out, size_t size) {
    std::snprintf(out, size, "%08d:label-of-record-%08d", i, i * 7 % kRecords);
}

// The body's statement: reads the key and the label of the current row.
uint64_t bodySum = kCheckStart;
XiDbColumnImp* bodyKey = nullptr;
XiDbColumnImp* bodyLabel = nullptr;
class ReadTwoColumns : public XiResActionImp {
    XI_TYPE_KIND(ReadTwoColumns, XiResActionImp)

public:
    ExecuteStatus Execute(const XiResVariableContext&, const XiValue&) override {
        const int64_t key = bodyKey->GetValue().AsLongInt();
        const char* label = bodyLabel->GetValue()->GetText();
        bodySum = bench::Mix(MixValue(bodySum, key), label, std::strlen(label));
        return kXiExecuteGoOn;
    }
    void Clone(XiResAction& out) const override { out = XiMake<ReadTwoColumns>(); }
};

XiHandle<XiResCompositePropertyImp> StatementSchema() {
    auto group = dbtest::Group("Group", 1030);
    auto iterate = dbtest::Group("RecordsIterate", 3144);
    iterate->SetRepeatable(true);
    iterate->AddProperty(dbtest::Simple("Table", 3008, kXiKindName), 0);
    iterate->AddProperty(dbtest::Simple("ShowProgress", 3329, kXiKindBoolean), 0);
    auto body = dbtest::Group("Body", 3294);
    body->AddInclude(XiResProperty(group), 0);
    iterate->AddProperty(XiResProperty(body), 0);
    group->AddProperty(XiResProperty(iterate), 1);
    group->AddProperty(dbtest::Simple("ReadTwoColumns", 9902, kXiKindName), 1);
    return group;
}

class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        ClearActionMakers();
        if (!XiResActionGroupImp::Register(1030) || !RegisterScriptStatements() ||
            !RegisterDatabaseActions() ||
            !RegisterAction(9902, [](XiResourceImp&, const XiResVariableContext&) -> XiResActionImp* {
                return new ReadTwoColumns;
            }))
            return false;
        const std::string table =
            " Field{Name(Id) DataType(LongInt)} Field{Name(Label) DataType(VarString) Length(40)}"
            " Field{Name(Price) DataType(Double)} Key{Part(Id)}}";
        CreateDatabase(shop, kXiDbTypeFile,
                       *dbtest::ReaderOf("Name(Shop) Version(\"1\") Table{Name(Items)" + table,
                                         fileengtest::FileDatabaseSchema(), definitions, errors),
                       XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        if (shop.IsEmpty() || !shop->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return false;
        shop->FindTable(items, XiString("Items"));
        Root().GetWorkDatabase(work);
        notes = XiMake<XiDbMemoryTableImp>(XiString("Notes"), work.Get(), false);
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeDouble};
        const char* names[] = {"Id", "Label", "Price"};
        for (int i = 0; i < 3; ++i)
            (void)notes->AddField(
                XiMake<XiDbFieldImp>(XiString(names[i]), XiValueType(XiMake<XiDbDomainImp>(types[i]))), true);
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(notes->FieldAt(0)), false));
        return items.IsSet() && notes->AddKey(key) && work->AddTable(notes) && Fill(*items) && Fill(*notes);
    }
    bool Fill(XiDbTableImp& table) {
        XiDbDatabaseImp* database = table.GetDatabase();
        if (!database->BeginTransaction(false))
            return false;
        XiDbRow row(new XiDbRowImp(table));
        char label[64];
        for (int32_t i = 1; i <= kRecords; ++i) {
            LabelOf(i, label, sizeof label);
            const double price = i * 0.25;
            (void)row->ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &i);
            (void)row->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, label);
            (void)row->ColumnAt(2)->GetValue()->SetFromData(kXiTypeDouble, &price);
            if (!table.InsertRecord(*row, true))
                return false;
        }
        return database->EndTransaction(false);
    }
    void Stop() {
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        if (shop->IsOpen())
            (void)shop->Close(true);
        items.Reset();
        notes.Reset();
        work.Reset();
        shop.Reset();
        TearDown();
    }
    // One run of the iteration over the table; the checksum of what the body read.
    Round Iterate(const char* tableName) {
        const XiResVariableContext root(application->GetRootContext());
        XiResAction group;
        MakeGroupAction(group,
                        *dbtest::ReaderOf(std::string("RecordsIterate { Table(") + tableName +
                                              ") ShowProgress(FALSE) Body { ReadTwoColumns(x) } }",
                                          StatementSchema(), root, errors),
                        root);
        if (group.IsEmpty())
            return Round{0, 0, false};
        group->Bind(root);
        XiResAction iterate;
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(iterate, 0);
        // The body reads the row the iteration fills.
        XiCvContextImp* scope =
            FindContextOf(static_cast<XiCvActionBaseIterateImp*>(iterate.Get())->local.Get());
        XiDbAccessRow row;
        if (scope)
            scope->FindAccessRow(
                row, XiString(std::strchr(tableName, '.') ? std::strchr(tableName, '.') + 1 : tableName));
        if (row.IsEmpty())
            return Round{0, 0, false};
        bodyKey = row->GetRow()->ColumnAt(0);
        bodyLabel = row->GetRow()->ColumnAt(1);
        XiValue result(false);
        Round round = bench::TimeRound([&] {
            bodySum = kCheckStart;
            (void)iterate->Execute(root, result);
            return result.AsBoolean() ? bodySum : 0;
        });
        return round;
    }

    XiDbDatabase shop, work;
    XiHandle<XiDbTableImp> items, notes;
};

std::vector<Round> OurRound(Runtime& r) {
    return {r.Iterate("Notes"), r.Iterate("Shop.Items")};
}

Round LitePhase(sqlite3* db) {
    return bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, label FROM items ORDER BY id", -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const char* label = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            sum = bench::Mix(MixValue(sum, int64_t{sqlite3_column_int64(select, 0)}), label,
                             std::strlen(label));
        }
        sqlite3_finalize(select);
        return sum;
    });
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The file's page cache as the engine's (an in-memory database keeps every
// page in its cache whatever it is told).
bool FillLite(sqlite3* db, bool file) {
    const std::string cache = "PRAGMA cache_size=" + std::to_string(kCachePages);
    if ((file && (!Exec(db, "PRAGMA page_size=4096") || !Exec(db, cache.c_str()))) ||
        !Exec(db, "PRAGMA synchronous=OFF") || !Exec(db, "PRAGMA journal_mode=MEMORY") ||
        !Exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, label VARCHAR(40), price REAL)") ||
        !Exec(db, "BEGIN"))
        return false;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?, ?)", -1, &insert, nullptr);
    char label[64];
    for (int32_t i = 1; i <= kRecords; ++i) {
        LabelOf(i, label, sizeof label);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, label, -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, i * 0.25);
        (void)sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return Exec(db, "COMMIT");
}

void RecordsIterateAgainstSqlite(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The file table is read through compiled plans, as the application
    // registers them, not through the plain walk that stands in without them.
    XiDbRegisterKFS2TableRange();
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the statements or the tables were not made");
    sqlite3* memory = nullptr;
    sqlite3* file = nullptr;
    std::remove("lite.sqlite");
    if (sqlite3_open(":memory:", &memory) != SQLITE_OK || sqlite3_open("lite.sqlite", &file) != SQLITE_OK ||
        !FillLite(memory, false) || !FillLite(file, true)) {
        sqlite3_close(memory);
        sqlite3_close(file);
        r.Stop();
        return state.SkipWithError("SQLite was not filled");
    }
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return OurRound(r); },
                               [&] {
                                   return std::vector<Round>{LitePhase(memory), LitePhase(file)};
                               },
                               kRounds);
    sqlite3_close(memory);
    sqlite3_close(file);
    r.Stop();
    bench::Report(state, "SQLite", kPhases, paired);
}

BENCHMARK(RecordsIterateAgainstSqlite)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
