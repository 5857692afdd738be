// Exporting a table into a comma-separated file: a defined export of the
// newer file database against the sqlite3 command line on the same rows.
//
//   export   1,000,000 rows (LongInt key, VarString(40) with a comma and
//            quotes, Date, Double, Boolean) read in key order through the
//            table's primary index and written as CSV; sqlite3 writes the
//            same rows of a table with the same primary key with .mode csv,
//            .once and a SELECT ordered by the key; twice: with its rows in
//            the key's own tree (one scan reads them in key order), and with
//            its rows kept as ours are, in insertion order beside a unique
//            index that the read follows row by row (shown, not the goal)
//
// Why the two sides do the same work:
//   rows     the same keys (inserted in a shuffled order on both sides),
//            texts, dates, numbers and flags; the loading is not timed
//   output   one file of one line per row on both sides, prices with their
//            two decimals (sqlite3 writes 0.5 where the export writes 0.50),
//            every text quoted
//            where it holds a comma or a quote (the export quotes its text
//            column; sqlite3 quotes what needs it), CR LF line ends
//   time     processor time, user and system: of this process for the
//            export, of the sqlite3 child (RUSAGE_CHILDREN) for the peer;
//            the peer also pays its start and the opening of its file,
//            a few milliseconds against seconds of work
//   durability  the export writes beside the file, syncs it, moves it into
//            place and syncs the folder before it answers; sqlite3's .once
//            syncs nothing: the export does more work here
//   answer   every round answers the number of lines and the sum of the
//            keys read back from the file it wrote; both sides must agree
//
// The sides run in turns, the starting side changing every round, and each
// keeps its best round (bench/paired.h). Peak memory of both sides is
// printed at the end.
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
#include "core/date_time.h"
#include "db/rules/impexp/export_root.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

// QN_EXPORT_ROWS sets another number of rows (for profiling).
const int32_t kRows = std::getenv("QN_EXPORT_ROWS") ? std::atoi(std::getenv("QN_EXPORT_ROWS")) : 1000000;
const std::vector<bench::Measure> kMeasures = {{"export 1M rows as CSV", ">= 1.0"},
                                               {"  peer's rows beside their index", "(shown)"}};

void LabelOf(int32_t key, char* out, size_t size) {
    std::snprintf(out, size, "item %d, \"grade %d\"", key, key * 7 % 1000);
}
// Days after 2000-01-01.
int32_t DayOf(int32_t key) {
    return key % 9000;
}
double PriceOf(int32_t key) {
    return key * 0.25;
}
bool FlagOf(int32_t key) {
    return key % 3 == 0;
}
std::vector<int32_t> ShuffledKeys() {
    std::vector<int32_t> keys(kRows);
    std::iota(keys.begin(), keys.end(), 1);
    std::mt19937 random(83);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

// The test fixture gives the temporary folder, the message texts and the
// database built from definition text.
class Export : public fileengtest::FileDbTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        XiDbViewImp::RegisterWithContexts();
        XiDbRegisterExportKinds();
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Sold ) DataType( Date ) }\n"
                    "  Field { Name( Price ) DataType( Double ) Precision( 2 ) }\n"
                    "  Field { Name( Flag ) DataType( Boolean ) }\n"
                    "  Key { Part( Id ) } }\n");
        if (db.IsEmpty() || !db->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return false;
        XiDbTableImp* items = Table(XiDbDatabase(db.Get()), "Items");
        if (!items)
            return false;
        XiDbRow row(new XiDbRowImp(*items));
        // One bulk transaction, as an import loads a table.
        (void)db->BeginTransaction(true);
        char label[64];
        for (int32_t key : ShuffledKeys()) {
            LabelOf(key, label, sizeof label);
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(key));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(label));
            auto day = XiMake<XiDateTimeImp>(2000, 1, 1 + DayOf(key), -1, -1, -1, -1);
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(day));
            (void)row->ColumnAt(3)->GetValue()->AssignFrom(XiValue(PriceOf(key)));
            (void)row->ColumnAt(4)->GetValue()->AssignFrom(XiValue(FlagOf(key)));
            if (!items->InsertRecord(*row, false))
                return false;
        }
        (void)db->EndTransaction(true);
        XiResource reader = dbtest::ReaderOf(
            "Definition { Name( Items ) Record { View( Items )\n"
            "  Field { Name( Id ) } Field { Name( Label ) Quoted( TRUE ) } Field { Name( Sold ) }\n"
            "  Field { Name( Price ) } Field { Name( Flag ) } LineEnd { } } }",
            bench::ExportSchema(), definitions, errors);
        root = XiMake<XiDbExportImp>(XiDbDatabase(db.Get()), XiHandleBase(), *reader, definitions,
                                     XiHandle<XiDbViewListImp>());
        return errors->GetErrorCount() == 0;
    }
    bool Run(const std::string& file) {
        return root->Run(XiString("Items"), XiString(file.c_str()), XiDbProgressBar(), 0);
    }
    void Stop() {
        root.Reset();
        if (db.IsSet() && db->IsOpen())
            (void)db->Close(true);
        db.Reset();
        XiDbMakeExportImp::RemoveAll();
        TearDown();
    }
    const std::string& Folder() const { return folder_; }

private:
    XiHandle<XiDbKFS2DatabaseImp> db;
    XiHandle<XiDbExportImp> root;
};

// Sets the process's peak resident size back to its present size; false
// where the system does not allow it.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return out.good();
}
// The process's peak resident size (VmHWM), 0 when it cannot be read.
long PeakKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// How the peer keeps its rows: in the key's own tree (an INTEGER PRIMARY KEY,
// read in key order by one scan of the table), or as ours are kept, in the
// order they were inserted with a separate unique index that a read in key
// order follows from row to row.
enum class PeerLayout { kInKeyTree, kBesideIndex };

// The same rows in an SQLite file, made by the sqlite3 command line.
bool MakePeer(const std::string& database, PeerLayout layout) {
    const std::string keys = database + ".keys";
    {
        std::ofstream out(keys);
        for (int32_t key : ShuffledKeys())
            out << key << '\n';
    }
    const std::string script = database + ".sql";
    std::ofstream(script)
        << "PRAGMA synchronous=OFF;\n"
        << (layout == PeerLayout::kInKeyTree ? "CREATE TABLE items(id INTEGER PRIMARY KEY, "
                                             : "CREATE TABLE items(id INTEGER NOT NULL, ")
        << "label VARCHAR(40), sold DATE, price REAL, flag BOOLEAN);\n"
        << (layout == PeerLayout::kInKeyTree ? "" : "CREATE UNIQUE INDEX items_id ON items(id);\n")
        << "CREATE TEMP TABLE k(id INTEGER);\n"
           ".import "
        << keys
        << " k\n"
           "BEGIN;\n"
           "INSERT INTO items SELECT id, printf('item %d, \"grade %d\"', id, id * 7 % 1000),"
           " date('2000-01-01', '+' || (id % 9000) || ' days'), id * 0.25, id % 3 = 0 "
           "FROM k ORDER BY rowid;\n"
           "COMMIT;\n";
    const std::string command = "sqlite3 -batch " + database + " < " + script;
    return std::system(command.c_str()) == 0;
}

void BM_Export(benchmark::State& state) {
    Export ours;
    if (!ours.Start()) {
        ours.Stop();
        return state.SkipWithError("the file database could not be filled");
    }
    const std::string folder = ours.Folder();
    const std::string inKeyTree = folder + "/peer.db";
    const std::string besideIndex = folder + "/peer-indexed.db";
    if (!MakePeer(inKeyTree, PeerLayout::kInKeyTree) || !MakePeer(besideIndex, PeerLayout::kBesideIndex)) {
        ours.Stop();
        return state.SkipWithError("sqlite3 could not make its table");
    }
    const std::string ourFile = folder + "/ours.csv";
    const std::string peerFile = folder + "/peer.csv";
    auto ourRound = [&] {
        bench::Round r;
        const double start = bench::ProcessSeconds();
        r.ok = ours.Run(ourFile);
        r.seconds = bench::ProcessSeconds() - start;
        r.check = bench::FileCheck(ourFile);
        return r;
    };
    auto peerRoundOf = [&](const std::string& database) {
        const std::string command = "sqlite3 -batch " + database + " '.mode csv' '.once " + peerFile +
                                    "' 'SELECT * FROM items ORDER BY id;'";
        return [command, &peerFile] {
            bench::Round r;
            const double start = bench::ChildSeconds();
            r.ok = std::system(command.c_str()) == 0;
            r.seconds = bench::ChildSeconds() - start;
            r.check = bench::FileCheck(peerFile);
            return r;
        };
    };
    // The peak is set back to what the process holds now, so that the
    // rounds' own peak can be told apart from the loading's.
    const long loadedPeak = ResetPeak() ? PeakKiB() : 0;
    const std::vector<bench::Paired> paired = {bench::RunPaired(ourRound, peerRoundOf(inKeyTree)),
                                               bench::RunPaired(ourRound, peerRoundOf(besideIndex))};
    // A child's peak counts the pages it shared with this process before
    // it ran sqlite3, so only this process's peak is told here.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("peak memory of this process: %ld KiB (the loading of the table included)\n", self.ru_maxrss);
    if (loadedPeak > 0)
        std::printf("peak memory during the export rounds: %ld KiB, %ld KiB above what the process held "
                    "before them\n",
                    PeakKiB(), PeakKiB() - loadedPeak);
    ours.Stop();
    bench::Report(state, "sqlite3", kMeasures, paired);
}
BENCHMARK(BM_Export)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
