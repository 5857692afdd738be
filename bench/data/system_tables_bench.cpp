// The DatabaseFields system table against SQLite 3 over the same rows: a
// root context holding one database of 500 tables of 20 fields each, so
// 10,000 rows of 15 columns, read as
//
//   first range   a new DatabaseFields table's first range: the fill from
//                 the schema and the walk over its rows
//   second walk   a second range over the filled table
//
// SQLite steps "SELECT <the 15 columns> FROM fields ORDER BY <key>" over a
// WITHOUT ROWID table of the same rows (in memory) once for each phase and
// fetches all 15 columns of each row. Both sides answer a checksum of the
// field name, data type and width of every row in order. The sides take
// turns over the rounds and each phase keeps its best round.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actions/db/system_tables.h"
#include "bench/paired_benchmark.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kTables = 500;
constexpr int32_t kFields = 20;
const std::vector<bench::Measure> kPhases = {{"DatabaseFields first range (fill and walk)", ">= 1.0"},
                                             {"DatabaseFields second walk", ">= 1.0"}};

// Column positions of DatabaseFields that the checksum reads.
constexpr int32_t kFieldName = 2, kDataType = 4, kWidth = 14;

uint64_t MixRow(uint64_t sum, const char* name, int64_t type, int64_t width) {
    sum = bench::Mix(sum, name, std::strlen(name));
    return MixValue(MixValue(sum, type), width);
}

class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        shop = XiDbDatabase(
            new XiDbDatabaseImp(XiString("Shop"), XiHandle<XiDbContextImp>(&Root()), kXiDbLoadProject));
        const int32_t types[] = {kXiTypeLongInt, kXiTypeVarString, kXiTypeBoolean, kXiTypeDouble};
        char name[32];
        for (int32_t t = 0; t < kTables; ++t) {
            std::snprintf(name, sizeof name, "T%03d", t);
            auto table = XiMake<XiDbMemoryTableImp>(XiString(name), shop.Get(), false);
            for (int32_t f = 0; f < kFields; ++f) {
                std::snprintf(name, sizeof name, "F%02d", f);
                auto domain = XiMake<XiDbDomainImp>(XiString(), types[f % 4], 0);
                if (types[f % 4] == kXiTypeVarString)
                    domain->SetLength(40);
                if (!table->AddField(XiMake<XiDbFieldImp>(XiString(name), XiValueType(domain)), true))
                    return false;
            }
            auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
            if (!table->AddKey(key) || !shop->AddTable(table))
                return false;
        }
        return true;
    }
    void Stop() {
        shop.Reset();
        TearDown();
    }
    // A new, unfilled DatabaseFields: its first range fills and is walked,
    // then a second range is walked.
    std::vector<Round> Read() {
        auto fields = XiMake<XiCvFieldsTableImp>(nullptr);
        XiDbRowGroup group = runtimetest::GroupOf("R", *fields);
        return {bench::TimeRound([&] { return Walk(*fields, group); }),
                bench::TimeRound([&] { return Walk(*fields, group); })};
    }
    static uint64_t Walk(XiDbTableImp& table, const XiDbRowGroup& group) {
        uint64_t sum = kCheckStart;
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        const XiDbRowImp& row = *group->GetFirstRow();
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group))
            sum = MixRow(sum, row.ColumnAt(kFieldName)->GetValue()->GetText(),
                         row.ColumnAt(kDataType)->GetValue().AsLongInt(),
                         row.ColumnAt(kWidth)->GetValue().AsLongInt());
        return sum;
    }

    XiDbDatabase shop;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The rows DatabaseFields describes, as its fill makes them.
bool FillLite(sqlite3* db, XiDbDatabaseImp& shop) {
    if (!Exec(db, "CREATE TABLE fields(databasename TEXT, tablename TEXT, fieldname TEXT, allownull INT,"
                  " datatype INT, description TEXT, domainname TEXT, fieldindex INT, heading TEXT,"
                  " length INT, precision INT, scientific INT, tableindex INT, hidden INT, width INT,"
                  " PRIMARY KEY(databasename, tablename, fieldname)) WITHOUT ROWID") ||
        !Exec(db, "BEGIN"))
        return false;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO fields VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    for (int32_t t = 0; t < shop.Tables().GetCount(); ++t) {
        const XiDbTableImp& table = *shop.Tables().At(t);
        for (int32_t f = 0; f < table.GetFieldCount(); ++f) {
            const XiDbFieldImp& field = *table.FieldAt(f);
            const XiValueTypeImp& type = *field.ValueType();
            sqlite3_bind_text(insert, 1, shop.GetName().c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, table.GetName().c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, field.GetName().c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, field.AllowsNull());
            sqlite3_bind_int(insert, 5, type.GetTypeCode());
            sqlite3_bind_text(insert, 6, "", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 7, "", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 8, f);
            sqlite3_bind_text(insert, 9, "", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 10, type.GetLength());
            sqlite3_bind_int(insert, 11, type.GetDecimals());
            sqlite3_bind_int(insert, 12, 0);
            sqlite3_bind_int(insert, 13, t);
            sqlite3_bind_int(insert, 14, 0);
            sqlite3_bind_int(insert, 15, XiCvFieldsTableImp::WidthOf(type));
            if (sqlite3_step(insert) != SQLITE_DONE)
                return false;
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    return Exec(db, "COMMIT");
}

Round LiteWalk(sqlite3* db) {
    return bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT databasename, tablename, fieldname, allownull, datatype, description,"
                           " domainname, fieldindex, heading, length, precision, scientific, tableindex,"
                           " hidden, width FROM fields ORDER BY databasename, tablename, fieldname",
                           -1, &select, nullptr);
        while (sqlite3_step(select) == SQLITE_ROW) {
            const char* name = nullptr;
            int64_t type = 0, width = 0;
            // Every column is fetched, as a range loads every column of its row.
            for (int c = 0; c < 15; ++c) {
                if (sqlite3_column_type(select, c) == SQLITE_TEXT) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select, c));
                    if (c == kFieldName)
                        name = text;
                } else {
                    const int64_t number = sqlite3_column_int64(select, c);
                    if (c == kDataType)
                        type = number;
                    else if (c == kWidth)
                        width = number;
                }
            }
            sum = MixRow(sum, name ? name : "", type, width);
        }
        sqlite3_finalize(select);
        return sum;
    });
}

void DatabaseFieldsAgainstSqlite(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the schema was not made");
    sqlite3* memory = nullptr;
    if (sqlite3_open(":memory:", &memory) != SQLITE_OK || !FillLite(memory, *r.shop)) {
        sqlite3_close(memory);
        r.Stop();
        return state.SkipWithError("SQLite was not filled");
    }
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return r.Read(); },
                               [&] {
                                   return std::vector<Round>{LiteWalk(memory), LiteWalk(memory)};
                               });
    sqlite3_close(memory);
    r.Stop();
    bench::Report(state, "SQLite", kPhases, paired);
}

BENCHMARK(DatabaseFieldsAgainstSqlite)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
