// Importing a comma-separated file into a table and exporting it back: a
// defined import (InsertOnly) and export of the newer file database against
// the sqlite3 command line on the same file.
//
//   import        1,000,000 seeded rows (a shuffled LongInt key; a
//                 VarString(40) of which 10% hold a quoted comma and 2% a
//                 backslash escape; a DD.MM.YYYY date; a Double; Y or N)
//                 into an empty table with its primary index; sqlite3
//                 .import --csv into a table of a file database with the same
//                 primary key (synchronous OFF, the import's one transaction)
//   export        the imported rows written back as CSV; sqlite3 .once and a
//                 SELECT ordered by the key
//   bad dates     the import again over a file where 1% of the dates do not
//                 fit the pattern: the import rejects and logs those rows
//                 (its error limit raised to 32767); sqlite3 stores the text
//
// Why the two sides do the same work:
//   input    the same file; both parse every value (the import converts the
//            date by its pattern and the flag by its texts, sqlite3 keeps
//            text, as its column affinity asks)
//   storing  both write every row through the table's primary key into a
//            fresh database file in one transaction, without fsync
//   time     processor time: of this process for ours, of the sqlite3 child
//            for the peer (RUSAGE_CHILDREN), which also pays its start
//   answer   every round answers the number of stored rows and the sum of
//            their keys; both sides must agree (the rows with bad dates are
//            left out of sqlite3's count by the same test)
//
// The sides run in turns, the starting side changing every round, and each
// keeps its best round (bench/paired.h).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/child_process_time.h"
#include "bench/export_schema.h"
#include "bench/paired_benchmark.h"
#include "db/core/range.h"
#include "db/rules/impexp/export_root.h"
#include "db/rules/impexp/import_root.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// QN_IMPORT_ROWS sets another number of rows (for profiling).
const int32_t kRows = std::getenv("QN_IMPORT_ROWS") ? std::atoi(std::getenv("QN_IMPORT_ROWS")) : 1000000;
const std::vector<bench::Measure> kMeasures = {{"import 1M CSV rows (InsertOnly)", ">= 1.0"},
                                               {"export the imported rows", ">= 1.0"},
                                               {"import with 1% bad dates", ">= 1.0"}};

// The input: one line per row; bad dates in one row of a hundred when asked.
void WriteInput(const std::string& path, bool badDates) {
    std::vector<int32_t> keys(kRows);
    std::iota(keys.begin(), keys.end(), 1);
    std::mt19937 random(84);
    std::shuffle(keys.begin(), keys.end(), random);
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int32_t i = 0; i < kRows; ++i) {
        const int32_t key = keys[static_cast<size_t>(i)];
        const uint32_t draw = random() % 100;
        char label[64];
        if (draw < 10)
            std::snprintf(label, sizeof label, "\"name %d, part %d\"", key, key % 97);
        else if (draw < 12)
            std::snprintf(label, sizeof label, "name %d with a \\\\ mark", key);
        else
            std::snprintf(label, sizeof label, "name %d", key);
        const int32_t day = 1 + key % 28, month = 1 + key % 12, year = 1990 + key % 30;
        const bool bad = badDates && key % 100 == 0;
        std::snprintf(line, sizeof line, "%d,%s,%02d.%02d.%s%d,%.2f,%c\n", key, label, day, month,
                      bad ? "x" : "", year, key * 0.5, key % 3 == 0 ? 'Y' : 'N');
        out << line;
    }
}

XiHandle<XiResCompositePropertyImp> ImportSchema() {
    auto field = dbtest::Group("Field", 2026);
    field->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(dbtest::Simple("Quoted", 2082, kXiKindBoolean), 0);
    field->AddProperty(dbtest::Simple("TrueText", 2083, kXiKindString), 0);
    field->AddProperty(dbtest::Simple("FalseText", 2084, kXiKindString), 0);
    field->AddProperty(dbtest::Simple("Pattern", 2085, kXiKindString), 0);
    auto record = dbtest::Group("Record", 2099);
    record->AddProperty(dbtest::Keywords("End", 2087, {{"Line", 2089}}), 0);
    record->AddProperty(XiResProperty(field), 0);
    auto repeat = dbtest::Group("Repeat", 2104);
    repeat->AddProperty(XiResProperty(record), 0);
    auto definition = dbtest::Group("Definition", 2093);
    definition->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    definition->AddProperty(dbtest::Simple("Table", 2033, kXiKindName), 0);
    definition->AddProperty(XiResProperty(repeat), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseImport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    root->AddProperty(dbtest::Simple("ErrorLimit", 2095, kXiKindExpression), 0);
    return root;
}

// The test fixture gives the temporary folder, the message texts and the
// databases built from definition text.
class Ours : public fileengtest::FileDbTest {
public:
    void TestBody() override {}
    void Start() {
        SetUp();
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterImportKinds();
        XiDbRegisterExportKinds();
    }
    void Stop() {
        XiDbMakeImportImp::RemoveAll();
        XiDbMakeExportImp::RemoveAll();
        TearDown();
    }
    const std::string& Folder() const { return folder_; }

    // One round: a fresh database, the import timed, then the export timed.
    std::vector<bench::Round> Round(const std::string& input, bool withExport) {
        std::vector<bench::Round> rounds(withExport ? 2 : 1);
        XiHandle<XiDbKFS2DatabaseImp> db =
            Define("Name( Shop ) Version( \"1\" )\n"
                   "Table { Name( Items )\n"
                   "  Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                   "  Field { Name( Sold ) DataType( Date ) }\n"
                   "  Field { Name( Price ) DataType( Double ) }\n"
                   "  Field { Name( Flag ) DataType( Boolean ) }\n"
                   "  Key { Part( Id ) } }\n");
        const std::string files = "shop" + std::to_string(++made_);
        if (db.IsEmpty() || !db->Create(XiString(files.c_str()), XiString(), XiString(), XiString())) {
            rounds[0].ok = false;
            return rounds;
        }
        XiResource reader =
            dbtest::ReaderOf("Definition { Name( Items ) Table( Items ) Repeat { Record { End( Line )\n"
                             "  Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) }\n"
                             "  Field { Name( Sold ) Pattern( \"DD.MM.YYYY\" ) } Field { Name( Price ) }\n"
                             "  Field { Name( Flag ) TrueText( \"Y\" ) FalseText( \"N\" ) } } } }\n"
                             "ErrorLimit( 32767 )",
                             ImportSchema(), definitions, errors);
        auto import = XiMake<XiDbImportImp>(XiDbDatabase(db.Get()), XiHandleBase(), *reader, definitions);
        double start = bench::ProcessSeconds();
        rounds[0].ok = import->Run(XiString("Items"), XiString(input.c_str()), XiDbProgressBar(), 1);
        rounds[0].seconds = bench::ProcessSeconds() - start;
        XiDbTableImp* items = Table(XiDbDatabase(db.Get()), "Items");
        rounds[0].check = Stored(*items);
        if (withExport) {
            XiResource exportReader = dbtest::ReaderOf(
                "Definition { Name( Items ) Record { View( Items )\n"
                "  Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) } Field { Name( Sold ) }\n"
                "  Field { Name( Price ) } Field { Name( Flag ) } LineEnd { } } }",
                bench::ExportSchema(), definitions, errors);
            auto out = XiMake<XiDbExportImp>(XiDbDatabase(db.Get()), XiHandleBase(), *exportReader,
                                             definitions, XiHandle<XiDbViewListImp>());
            const std::string file = folder_ + "/ours.csv";
            start = bench::ProcessSeconds();
            rounds[1].ok = out->Run(XiString("Items"), XiString(file.c_str()), XiDbProgressBar(), 0);
            rounds[1].seconds = bench::ProcessSeconds() - start;
            rounds[1].check = bench::FileCheck(file);
        }
        import.Reset();
        (void)db->Close(true);
        databases_.clear();
        return rounds;
    }

private:
    static uint64_t Stored(XiDbTableImp& table) {
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        XiDbRange range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        int64_t rows = 0, sum = 0;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            ++rows;
            sum += group->GetFirstRow()->ColumnAt(0)->GetValue().AsLongInt();
        }
        return bench::CountCheck(rows, sum);
    }

    int made_ = 0;
};

// One round of sqlite3: a fresh database file, .import timed, then the
// export timed.
std::vector<bench::Round> Peer(const std::string& folder, const std::string& input, bool withExport) {
    std::vector<bench::Round> rounds(withExport ? 2 : 1);
    const std::string database = folder + "/peer.db";
    (void)std::remove(database.c_str());
    const std::string script = folder + "/peer.sql";
    std::ofstream(script) << "PRAGMA synchronous=OFF;\n"
                             "CREATE TABLE items(id INTEGER PRIMARY KEY, label VARCHAR(40), sold TEXT, "
                             "price REAL, flag TEXT);\n"
                             ".import --csv "
                          << input << " items\n";
    double start = bench::ChildSeconds();
    rounds[0].ok = std::system(("sqlite3 -batch " + database + " < " + script).c_str()) == 0;
    rounds[0].seconds = bench::ChildSeconds() - start;
    // The rows whose date the import refuses do not count (not timed).
    const std::string counted = folder + "/peer.count";
    const std::string count = "sqlite3 -batch " + database +
                              " \"SELECT count(*), sum(id) FROM items WHERE sold NOT LIKE '%x%';\" > " +
                              counted;
    if (std::system(count.c_str()) == 0) {
        std::ifstream in(counted);
        int64_t rows = 0, sum = 0;
        char bar = 0;
        in >> rows >> bar >> sum;
        rounds[0].check = bench::CountCheck(rows, sum);
    }
    if (withExport) {
        const std::string file = folder + "/peer.csv";
        const std::string command = "sqlite3 -batch " + database + " '.mode csv' '.once " + file +
                                    "' 'SELECT * FROM items ORDER BY id;'";
        start = bench::ChildSeconds();
        rounds[1].ok = std::system(command.c_str()) == 0;
        rounds[1].seconds = bench::ChildSeconds() - start;
        rounds[1].check = bench::FileCheck(file);
    }
    return rounds;
}

void BM_Import(benchmark::State& state) {
    Ours ours;
    ours.Start();
    const std::string folder = ours.Folder();
    const std::string clean = folder + "/clean.csv";
    const std::string bad = folder + "/bad.csv";
    WriteInput(clean, false);
    WriteInput(bad, true);
    std::vector<bench::Paired> paired = bench::RunPairedPhases([&] { return ours.Round(clean, true); },
                                                               [&] { return Peer(folder, clean, true); });
    paired.push_back(bench::RunPaired([&] { return ours.Round(bad, false).front(); },
                                      [&] { return Peer(folder, bad, false).front(); }));
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("peak memory of this process: %ld KiB\n", self.ru_maxrss);
    ours.Stop();
    bench::Report(state, "sqlite3", kMeasures, paired);
}
BENCHMARK(BM_Import)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
