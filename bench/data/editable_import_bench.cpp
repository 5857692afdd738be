// The transfer of an editable import's work rows against SQLite 3 doing the
// same in one statement: 20,000 clean work rows of 8 text columns go into
// a table of the newer file database and leave the work table.
//
//   ours      XiCvEditingImportDefinitionImp::ReimportAll: every work row is
//             converted by the record's field items, inserted into the real
//             table and deleted from the work table
//   SQLite    "INSERT INTO real SELECT a, ..., h FROM work ORDER BY s" and
//             "DELETE FROM work" in one transaction, in a file with
//             synchronous=OFF and journal_mode=MEMORY
//
// Before each round both sides empty their real table and fill their work
// table with the same rows (not timed). Each round answers a checksum of
// the real table's rows in key order and of the work rows left, read after
// the timing; the sides take turns and each keeps its best round.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "db/rules/impexp/import_root.h"
#include "db/views/view.h"
#include "runtime/data/editable_import.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/data/editable_import_support.h"

namespace {

using bench::kCheckStart;
using bench::Round;

// TextOf computes row * 7 in 32 bits. At this count the largest product is 140,000, so a much
// larger count needs that range checked again.
constexpr int32_t kRows = 20000;
constexpr int32_t kColumns = 8;
// One entry, because each side hands back a vector holding one Round.
const std::vector<bench::Measure> kPhases = {{"ReimportAll of 20,000 work rows", "stays: a commit per row"}};

// The text of the row's column: the first column is the key.
void TextOf(int32_t row, int32_t column, char* out, size_t size) {
    // Zero padding makes text order equal number order, so row 12 becomes "00000012" and sorts
    // before "00000100". The other columns scatter their numbers: row 3000, column 2 gives 21000 %
    // 20000, so "col2-of-row-00001000". As 7 and 20,000 share no factor, no two rows get the same
    // text in a column.
    if (column == 0)
        std::snprintf(out, size, "%08d", row);
    else
        std::snprintf(out, size, "col%d-of-row-%08d", column, row * 7 % kRows);
}

// The terminating zero is hashed too, so it marks where a column ends: "ab" then "c" feeds other
// bytes than "a" then "bc".
uint64_t MixText(uint64_t sum, const char* text) {
    return bench::Mix(sum, text, std::strlen(text) + 1);
}

// The field order is the column order that TextOf, Prepare and Checksum count by. The longest
// generated text has 20 characters and the key has 8, so every value fits its declared length.
const char* const kShop = "Name( Shop ) Version( \"1\" )\n"
                          "Table { Name( Real )\n"
                          "  Field { Name( A ) DataType( VarString ) Length( 20 ) }\n"
                          "  Field { Name( B ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( C ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( D ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( E ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( G ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( H ) DataType( VarString ) Length( 30 ) }\n"
                          "  Field { Name( I ) DataType( VarString ) Length( 30 ) }\n"
                          "  Key { Part( A ) } }\n";

// Drives the import side on a test fixture. Start must have succeeded before Transfer is called,
// since Transfer uses the pointers Start fills in. Transfer can then run any number of times
// because Prepare rebuilds both tables first, and Stop comes last.
class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterImportKinds();
        RegisterEditableImport();
        XiCvEditingImportDefinitionImp::SetWindowOpener(nullptr);
        shop = DefineDatabase(kShop, fileengtest::FileDatabaseSchema(), kXiDbTypeFile, true);
        if (shop.IsEmpty() || !shop->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return false;
        shop->FindTable(real, XiString("Real"));
        std::string fields;
        // Same names in the same order as the fields of kShop; a column added there has to be
        // added here and in the SQLite tables as well.
        for (const char* name : {"A", "B", "C", "D", "E", "G", "H", "I"})
            fields += std::string(" Field { Name( ") + name + " ) }";
        const std::string text = "Definition { Name( Real ) " +
                                 editimporttest::EditingOf("Real", "WorkReal") +
                                 "  Repeat { Record { Table( Real ) End( Line )" + fields + " } } }\n";
        XiResource reader = dbtest::ReaderOf(text, editimporttest::Schema(), XiResVariableContext(&Root()),
                                             XiMake<XiErrorGroupImp>(0));
        root = XiMake<XiDbImportImp>(shop, XiHandleBase(), *reader, XiResVariableContext(&Root()));
        XiDbImportDefinitionImp* found = root->FindDefinition(XiString("Real"));
        // The kind is tested first because the static_cast below checks nothing itself.
        if (!real.IsSet() || !found || !found->IsKindOf(XiCvEditingImportDefinitionImp::StaticTypeId()))
            return false;
        definition = static_cast<XiCvEditingImportDefinitionImp*>(found);
        editing = definition->EditingTableAt(0);
        return editing && editing->GetWorkTable().IsSet();
    }
    void Stop() {
        // Both raw pointers are cleared before the root that holds the definition is released, so
        // neither is left dangling. The table and database handles go before TearDown ends the
        // fixture.
        definition = nullptr;
        editing = nullptr;
        root.Reset();
        XiDbMakeImportImp::RemoveAll();
        XiDbImportImp::SetEditingDefinitionCreator(nullptr);
        if (shop->IsOpen())
            (void)shop->Close(true);
        real.Reset();
        shop.Reset();
        TearDown();
    }
    // The real table emptied, the work table filled with the clean rows.
    bool Prepare() {
        if (!shop->BeginTransaction(false) || !real->DeleteAll() || !shop->EndTransaction(true))
            return false;
        XiDbTableImp& work = *editing->GetWorkTable();
        // The transaction for filling is opened on the database the work table itself names, which
        // need not be assumed to be shop.
        XiDbDatabaseImp* database = work.GetDatabase();
        if (!work.DeleteAll() || !database->BeginTransaction(false))
            return false;
        // One row object serves all insertions; ResetColumns starts each pass afresh before the
        // eight texts are set.
        XiDbRow row(new XiDbRowImp(work));
        char text[64];
        for (int32_t i = 1; i <= kRows; ++i) {
            row->ResetColumns();
            for (int32_t c = 0; c < kColumns; ++c) {
                TextOf(i, c, text, sizeof text);
                (void)row->ColumnAt(c)->GetValue()->SetFromData(kXiTypeVarString, text);
            }
            if (!editing->InsertWorkRow(*row))
                return false;
        }
        return database->EndTransaction(true);
    }
    // Preparation and checksum stay outside TimeRound, so only ReimportAll is measured.
    Round Transfer() {
        if (!Prepare())
            return Round{0, 0, false};
        // Starts at a value that does not count as success; only an answer of 0 makes the round
        // ok.
        int32_t answer = -1;
        Round round = bench::TimeRound([&] {
            answer = definition->ReimportAll();
            // A placeholder: the real checksum needs a walk over the table, so it is stored in the
            // round after the clock has stopped.
            return uint64_t{0};
        });
        round.ok = answer == 0;
        round.check = Checksum();
        return round;
    }
    // The real rows in key order, then the number of work rows left.
    uint64_t Checksum() {
        uint64_t sum = kCheckStart;
        auto view = XiMake<XiDbViewImp>(*real);
        XiDbRowGroup group = view->GetRowGroup();
        int32_t count = 0;
        // The same group is both the position to continue from and the place for the result.
        for (bool got = view->First(group); got; got = view->Next(group, group)) {
            for (int32_t c = 0; c < kColumns; ++c)
                sum = MixText(sum, group->GetFirstRow()->ColumnAt(c)->GetValue().AsString().c_str());
            ++count;
        }
        // A complete transfer ends by mixing in 20000 and then 0. Rows left behind in the work
        // table therefore change the checksum even when the real table is right.
        sum = bench::MixValue(sum, count);
        return bench::MixValue(sum, editing->GetWorkTable()->GetRecordCount());
    }

    XiDbDatabase shop;
    XiHandle<XiDbTableImp> real;
    XiHandle<XiDbImportImp> root;
    XiCvEditingImportDefinitionImp* definition = nullptr; // the root holds it
    XiCvEditingTableImp* editing = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Shared by the transfer and the checksum, so both follow the column order of the real table. The
// name f is absent because in the work table it is a separate, non-text-data column.
const char* const kLiteColumns = "a, b, c, d, e, g, h, i";

bool PrepareLite(sqlite3* db) {
    if (!Exec(db, "BEGIN") || !Exec(db, "DELETE FROM real") || !Exec(db, "DELETE FROM work"))
        return false;
    sqlite3_stmt* insert = nullptr;
    // Fourteen values in the order of the work table: eight texts, NULL for f and m, 1 for v and
    // k, 0 for t, and the ninth parameter for s.
    sqlite3_prepare_v2(db, "INSERT INTO work VALUES(?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, 1, 1, 0, ?)", -1,
                       &insert, nullptr);
    // Each column has its own buffer because SQLITE_STATIC makes SQLite keep the pointer without
    // copying. All eight texts must stay unchanged until sqlite3_step has run; one shared buffer
    // would store the last text eight times.
    char text[kColumns][64];
    for (int32_t i = 1; i <= kRows; ++i) {
        for (int32_t c = 0; c < kColumns; ++c) {
            TextOf(i, c, text[c], sizeof text[c]);
            sqlite3_bind_text(insert, c + 1, text[c], -1, SQLITE_STATIC);
        }
        // Parameters count from 1, so s is number 9. It takes the row number, which ORDER BY s
        // later follows.
        sqlite3_bind_int(insert, kColumns + 1, i);
        (void)sqlite3_step(insert);
        // A stepped statement must be reset before it can be bound again; the old bindings remain,
        // but every one is overwritten in the next pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return Exec(db, "COMMIT");
}

// Must mix the same values in the same order as Runtime::Checksum: eight texts per row, the row
// count, then the work rows left. Any difference would make equal tables give different sums.
uint64_t LiteChecksum(sqlite3* db) {
    uint64_t sum = kCheckStart;
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT ") + kLiteColumns + " FROM real ORDER BY a";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    int32_t count = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < kColumns; ++c)
            sum = MixText(sum, reinterpret_cast<const char*>(sqlite3_column_text(select, c)));
        ++count;
    }
    sqlite3_finalize(select);
    sum = bench::MixValue(sum, count);
    sqlite3_prepare_v2(db, "SELECT count(*) FROM work", -1, &select, nullptr);
    // A failed count gives -1, which no real count can equal, so it cannot pass for an empty work
    // table.
    const int32_t left = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : -1;
    sqlite3_finalize(select);
    return bench::MixValue(sum, left);
}

Round LiteTransfer(sqlite3* db) {
    if (!PrepareLite(db))
        return Round{0, 0, false};
    // Built before the timing starts, so assembling the string is not measured.
    const std::string insert =
        std::string("INSERT INTO real SELECT ") + kLiteColumns + " FROM work ORDER BY s";
    bool ok = false;
    Round round = bench::TimeRound([&] {
        // The chain stops at the first statement that fails, and ok is then false.
        ok = Exec(db, "BEGIN") && Exec(db, insert.c_str()) && Exec(db, "DELETE FROM work") &&
             Exec(db, "COMMIT");
        return uint64_t{0};
    });
    round.ok = ok;
    round.check = LiteChecksum(db);
    return round;
}

bool CreateLite(sqlite3* db) {
    return Exec(db, "PRAGMA synchronous=OFF") && Exec(db, "PRAGMA journal_mode=MEMORY") &&
           Exec(db, "CREATE TABLE real(a VARCHAR(20) PRIMARY KEY, b VARCHAR(30), c VARCHAR(30), "
                    "d VARCHAR(30), e VARCHAR(30), g VARCHAR(30), h VARCHAR(30), i VARCHAR(30))") &&
           Exec(db, "CREATE TABLE work(a VARCHAR, b VARCHAR, c VARCHAR, d VARCHAR, e VARCHAR, g VARCHAR, "
                    "h VARCHAR, i VARCHAR, f VARCHAR, m VARCHAR, v BOOLEAN, k BOOLEAN, t BOOLEAN, "
                    "s INTEGER PRIMARY KEY)");
}

void ReimportAllAgainstSqlite(benchmark::State& state) {
    // The last argument 0 keeps a platform already chosen in the environment; otherwise Qt runs
    // without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the import definition or the tables were not made");
    sqlite3* lite = nullptr;
    const std::string path =
        (std::filesystem::temp_directory_path() / "editable_import_bench.sqlite").string();
    // A file left by an interrupted run would already hold the tables and make CREATE TABLE fail.
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &lite) != SQLITE_OK || !CreateLite(lite)) {
        // Closing is right even when opening failed, since SQLite usually hands out a handle then
        // too, and closing a null one does nothing.
        sqlite3_close(lite);
        r.Stop();
        return state.SkipWithError("SQLite was not set up");
    }
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return std::vector<Round>{r.Transfer()}; },
                               [&] { return std::vector<Round>{LiteTransfer(lite)}; });
    // The connection is closed before its file is removed. The measured results live in paired, so
    // they can be reported after both sides are gone.
    sqlite3_close(lite);
    std::remove(path.c_str());
    r.Stop();
    bench::Report(state, "SQLite", kPhases, paired);
}

BENCHMARK(ReimportAllAgainstSqlite)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
