// The ad-hoc import against SQLite's command-line CSV import, and the
// workbook transfer against openpyxl and XlsxWriter, on the same files:
//
//   csv memory   30,000 rows of 8 quoted CSV columns (a fixed seed): loading
//                the import table (3905) and importing it (3904) into a
//                memory table; SQLite: sqlite3 :memory: with .mode csv and
//                .import into a table of 8 columns
//   csv file     the same into a table of the newer file database; SQLite:
//                the same into a database file (synchronous=OFF: neither
//                side waits for the disk)
//   xlsx read    30,000 x 8 cells of a workbook read into the source file
//                table (3906); openpyxl: every cell of the sheet in
//                read-only mode
//   xlsx write   the 30,000 x 8 table exported to a new workbook (3901);
//                XlsxWriter: the same cells written as strings and numbers
//
// Our side is timed in process time; the peers are child processes timed
// in their own processor time (bench/child_process_time.h), the process
// start included, which is small beside the work. Both sides check the
// same answer: the rows the target holds and the sum of their first column
// (for the written workbooks, read back afterwards outside the time).
// Sides alternate over five rounds; each keeps its best.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "actions/db/adhoc_transfer.h"
#include "actions/db/database_actions.h"
#include "bench/child_process_time.h"
#include "bench/paired_benchmark.h"
#include "db/core/database_registry.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/fileeng/kfs2_database.h"
#include "runtime/windows/interface.h"
#include "script/actions/registration.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

// Writes one CSV file, drives the import and export statements of a test runtime and the peer
// commands over it, and reports both sides phase by phase. Runtime::Start must succeed first: it
// makes the tables and binds the statements that OurRound then executes. OurRound and PeerRound
// each return their phases in the order of kPhases, and the pairing matches them by position. The
// phases of our side share the runtime's tables, so what one leaves behind is input to a later
// one. Work files go to the current directory under fixed names, and Runtime::Stop runs before the
// report.
constexpr int32_t kRows = 30000;
constexpr int32_t kColumns = 8;
constexpr int kBenchRounds = 5;
// OurRound and PeerRound push their rounds in this order; a phase added or moved here must be
// added or moved in both.
const std::vector<bench::Measure> kPhases = {{"CSV load+import, memory table", ">= 1.0"},
                                             {"CSV load+import, file table", ">= 1.0"},
                                             {"xlsx read 30000x8", ">= 1.0"},
                                             {"xlsx write 30000x8", ">= 1.0"}};

// Both sides must mix the row count first and the sum second to be comparable. For a full table
// that is Check(30000, 450015000), as 1 + 2 + ... + 30000 = 30000 * 30001 / 2.
uint64_t Check(int64_t rows, int64_t sum) {
    return MixValue(MixValue(kCheckStart, rows), sum);
}

// Column 1 is the row number; the others texts of letters, digits, spaces
// and commas, always quoted.
void WriteCsv(const std::string& path) {
    // The engine's sequence is fixed by the standard and is reduced with % rather than a
    // distribution, so the file has the same bytes on every run.
    std::mt19937 random(20241229);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,";
    std::string text;
    for (int32_t r = 1; r <= kRows; ++r) {
        text += "\"" + std::to_string(r) + "\"";
        for (int32_t c = 1; c < kColumns; ++c) {
            text += ",\"";
            // Gives 4 to 19 characters, which fits the Length(40) that Start declares for the file
            // table's text fields.
            const int length = 4 + static_cast<int>(random() % 16);
            for (int i = 0; i < length; ++i)
                text += alphabet[random() % (sizeof alphabet - 1)];
            text += "\"";
        }
        text += "\r\n";
    }
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before a statement or child process opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// The standard output of a command, and its processor time.
std::string Command(const std::string& command, double& seconds) {
    // ChildSeconds adds up the children that have ended and been waited for, so the command's own
    // time is the difference of two readings. The shell that popen starts is part of it.
    const double before = bench::ChildSeconds();
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // pclose waits for the child; only after that does its time show in the second reading
        // below.
        pclose(pipe);
    }
    seconds = bench::ChildSeconds() - before;
    return out;
}

// "rows sum" printed by a peer.
uint64_t CheckOf(const std::string& printed, bool& ok) {
    // Output that does not parse, such as the empty text of a command that failed, leaves -1 where
    // no number was read and sets ok to false. A good answer looks like "30000 450015000".
    long long rows = -1, sum = -1;
    ok = std::sscanf(printed.c_str(), "%lld %lld", &rows, &sum) == 2;
    return Check(rows, sum);
}

// Ends with the closing quote and a space, so a file name appended to it becomes sys.argv[1]. It
// serves both as the timed openpyxl read and as the untimed check of the written workbooks.
constexpr const char* kReadBack = "/usr/bin/python3 -c \"import openpyxl,sys\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                                  "n = s = 0\n"
                                  "for row in ws.iter_rows(values_only=True):\n"
                                  "    n += 1; s += int(row[0])\n"
                                  "print(n, s)\" ";

// --- ours ---------------------------------------------------------------------------------

class Window : public XiCvInterfaceImp {
public:
    bool CanLeaveFocus() override { return true; }
    bool CanLeaveFocusByMove() override { return true; }
};

// Builds the grammar that Load parses statement texts with: a group of four repeatable statements,
// each accepting the same five properties as expressions. A statement text names just those it
// needs, as LoadSource does with File and Format.
XiHandle<XiResCompositePropertyImp> StatementSchema() {
    auto group = dbtest::Group("Group", 1030);
    const std::pair<const char*, XiResKeywordId> properties[] = {
        {"Delimited", 3469}, {"Format", 3468}, {"File", 3058}, {"Separators", 3795}, {"Table", 3008}};
    for (auto [name, code] : {std::pair{"ExportRows", 3901}, std::pair{"ImportRows", 3904},
                              std::pair{"LoadImport", 3905}, std::pair{"LoadSource", 3906}}) {
        auto action = dbtest::Group(name, code);
        action->SetRepeatable(true);
        for (const auto& [property, id] : properties)
            action->AddProperty(dbtest::Simple(property, id, kXiKindExpression), 0);
        group->AddProperty(XiResProperty(action), 1);
    }
    return group;
}

// Borrows the test fixture's application outside a test runner. The empty TestBody makes the class
// concrete, and Start and Stop call SetUp and TearDown themselves.
class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        // The file database type is registered before CreateDatabase below asks for it by
        // kXiDbTypeFile.
        RegisterKFS2Database(kXiDbTypeFile);
        ClearActionMakers();
        if (!XiResActionGroupImp::Register(1030) || !RegisterScriptStatements() || !RegisterDatabaseActions())
            return false;
        Root().GetWorkDatabase(work);
        if (work.IsEmpty())
            return false;
        Root().AdoptDefaultDatabase(*work);
        // For c = 1 this appends " Field{Name(C1) DataType(LongInt)}" and for c = 2 "
        // Field{Name(C2) DataType(VarString) Length(40)}"; the text for the other columns closes
        // one parenthesis early to slip the length in.
        std::string fields;
        for (int32_t c = 1; c <= kColumns; ++c)
            fields += std::string(" Field{Name(C") + std::to_string(c) + ") DataType(" +
                      (c == 1 ? "LongInt" : "VarString) Length(40") + ")}";
        CreateDatabase(
            shop, kXiDbTypeFile,
            *dbtest::ReaderOf("Name(Shop) Version(\"1\") Table{Name(Rows)" + fields + " Key{Part(C1)}}",
                              fileengtest::FileDatabaseSchema(), definitions, errors),
            XiHandle<XiDbContextImp>(application->GetRootContext()), kXiDbLoadProject, XiString());
        if (shop.IsEmpty())
            return false;
        // All names are stored before a pointer to one is taken below: a vector that grows moves
        // its strings, which can leave earlier c_str() pointers dangling.
        std::vector<std::string> names;
        for (int32_t c = 1; c <= kColumns; ++c)
            names.push_back("C" + std::to_string(c));
        std::vector<const char*> columns;
        for (const std::string& name : names)
            columns.push_back(name.c_str());
        rows = Table("Rows", columns);
        // The associations of the file's columns and the selected fields.
        associations = Table(kAdHocAssociationTable, {"Id", "DatabaseName", "Index", "Field", "TableName"});
        selection = Table(kAdHocSelectionTable, {"Id", "Database", "Order", "Field"});
        Associate();
        // One selection row per column, {"1", "", "1", "C1"} for the first. These are inserted
        // once, while the associations are made again by each round.
        for (int32_t c = 1; c <= kColumns; ++c) {
            const std::string id = std::to_string(c), field = "C" + id;
            Insert(*selection, {id.c_str(), "", id.c_str(), field.c_str()});
        }
        window = XiMake<Window>();
        const XiResVariableContext root(application->GetRootContext());
        const XiResVariableContext scope(window->GetContext());
        // Bound to the window's context, so CsvPhase must execute it with Scope() and not with
        // Root_().
        loadCsv =
            Load("LoadImport { File(\"rows.csv\") Delimited(1) Separators(\",\") Table(\"Rows\") }", scope);
        // The plain name "Rows" means the memory table in the work database, the default one;
        // "Shop.Rows" below means the table of the file database.
        importMemory = Load("ImportRows { File(\"rows.csv\") Table(\"Rows\") }", root);
        importFile = Load("ImportRows { File(\"rows.csv\") Table(\"Shop.Rows\") }", root);
        readBook = Load("LoadSource { File(\"rows.xlsx\") Format(\"Excel\") }", root);
        writeBook = Load("ExportRows { File(\"ours.xlsx\") Format(\"Excel\") Table(\"Rows\") }", root);
        return loadCsv.IsSet() && importMemory.IsSet() && importFile.IsSet() && readBook.IsSet() &&
               writeBook.IsSet();
    }
    // Needs a runtime whose Start succeeded. Statements, window and tables are released before the
    // databases that hold the tables, and the application goes last with TearDown.
    void Stop() {
        loadCsv.Reset();
        importMemory.Reset();
        importFile.Reset();
        readBook.Reset();
        writeBook.Reset();
        window.Reset();
        rows.Reset();
        associations.Reset();
        selection.Reset();
        ClearActionMakers();
        SetGroupActionCreator(nullptr);
        // CsvPhase closes the database after its round; it is still open here only if a phase left
        // early or its close failed.
        if (shop->IsOpen())
            (void)shop->Close(true);
        work.Reset();
        shop.Reset();
        TearDown();
    }
    // File column c goes to field Cc. Loading the source file table (3906)
    // clears the associations, so each round makes them again.
    void Associate() {
        (void)associations->DeleteAll();
        for (int32_t c = 1; c <= kColumns; ++c) {
            const std::string id = std::to_string(c), field = "C" + id;
            Insert(*associations, {id.c_str(), work->GetName().c_str(), id.c_str(), field.c_str(), "Rows"});
        }
    }
    // Makes a memory table in the work database. The first field and those named "Index" or
    // "Order" are LongInt, the others VarString, so "Rows" gets a number C1 and texts C2 to C8,
    // like the file table.
    XiDbTable Table(const char* name, std::vector<const char*> fields) {
        auto table = XiMake<XiDbMemoryTableImp>(XiString(name), work.Get(), false);
        for (size_t i = 0; i < fields.size(); ++i) {
            const int32_t type =
                i == 0 || std::string(fields[i]) == "Index" || std::string(fields[i]) == "Order"
                    ? kXiTypeLongInt
                    : kXiTypeVarString;
            (void)table->AddField(
                XiMake<XiDbFieldImp>(XiString(fields[i]), XiValueType(XiMake<XiDbDomainImp>(type))), true);
        }
        // The key is on the first field, as Key{Part(C1)} is in the file table, so both CSV
        // targets have a key on the same column.
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        (void)table->AddKey(key);
        (void)work->AddTable(table);
        return table;
    }
    // The values are given as text, one for each field in the table's order; each row gets a
    // transaction of its own.
    static void Insert(XiDbTableImp& table, std::vector<const char*> values) {
        (void)table.GetDatabase()->BeginTransaction(false);
        XiDbRow row = dbtest::RowOf(table, values);
        (void)table.InsertRecord(*row, false);
        (void)table.GetDatabase()->EndTransaction(true);
    }
    // Parses the text as a group, binds the group to the scope and takes its first statement. A
    // text that makes no group gives an empty handle, which Start turns into its own failure.
    XiResAction Load(const std::string& text, const XiResVariableContext& scope) {
        XiResAction group, first;
        MakeGroupAction(group, *dbtest::ReaderOf(text, StatementSchema(), scope, errors), scope);
        if (group.IsEmpty())
            return first;
        group->Bind(scope);
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        return first;
    }
    // Success is the Boolean result the statement leaves, not what the call returns; a null result
    // counts as failure. The cast for the message holds only for ad-hoc import and export
    // statements, so pass no other kind.
    bool Execute(const XiResAction& action, const XiResVariableContext& scope) {
        XiValue result(XiValueType(XiMake<XiValueTypeImp>(kXiTypeBoolean)));
        (void)action->Execute(scope, result);
        const bool ok = !result->IsNull() && result.AsBoolean();
        if (!ok)
            std::fprintf(
                stderr, "failed: %s\n",
                static_cast<XiCvActionAdHocImportExportImp*>(action.Get())->Transfer().lastFailure.c_str());
        return ok;
    }
    XiResVariableContext Root_() { return XiResVariableContext(application->GetRootContext()); }
    XiResVariableContext Scope() { return XiResVariableContext(window->GetContext()); }
    // The target's rows and the sum of its first column.
    static uint64_t TableCheck(XiDbTableImp& table, int32_t column) {
        // Walks the table through a range without a filter expression. The column counts from 0
        // and is summed through its text, so it may be a number or a text field; an empty table
        // gives Check(0, 0).
        auto group = XiMake<XiDbRowGroupImp>(table);
        XiHandle<XiDbRangeImp> range;
        table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), XiDbRowGroup(group)));
        int64_t rows = 0, sum = 0;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            ++rows;
            sum += std::atoll(group->GetFirstRow()->ColumnAt(column)->GetValue().AsString().c_str());
        }
        return Check(rows, sum);
    }
    XiDbTable Find(const char* name) {
        XiDbTable table;
        work->FindTable(table, XiString(name));
        return table;
    }

    // work is the application's work database with the memory tables; shop keeps one definition,
    // for which CsvPhase creates new files each round.
    XiDbDatabase work, shop;
    XiDbTable associations, selection, rows;
    XiHandle<Window> window;
    XiResAction loadCsv, importMemory, importFile, readBook, writeBook;
};

// Prepares an empty target, times the load and the import together, then checks the target outside
// the time. A target that cannot be prepared gives a failed round with no time.
Round CsvPhase(Runtime& r, bool file, int round) {
    XiDbTable target;
    if (file) {
        // Round 1 creates "shop1", round 2 "shop2", so the file table starts without the rows of
        // the round before.
        const std::string path = "shop" + std::to_string(round);
        r.shop->FindTable(target, XiString("Rows"));
        if (!r.shop->Create(XiString(path.c_str()), XiString(), XiString(), XiString()) || target.IsEmpty())
            return Round{0, 0, false};
    } else {
        target = r.Find("Rows");
        // The memory table lives through all rounds and still holds the last round's rows, with
        // the same C1 values the import is about to bring.
        if (target.IsEmpty() || !target->DeleteAll())
            return Round{0, 0, false};
    }
    bool ok = true;
    Round timed = bench::TimeRound([&] {
        // The import runs only if the load succeeded. The 0 returned is a placeholder: the real
        // check is filled in below, where counting the rows costs no measured time.
        ok = r.Execute(r.loadCsv, r.Scope()) && r.Execute(file ? r.importFile : r.importMemory, r.Root_());
        return uint64_t{0};
    });
    timed.check = Runtime::TableCheck(*target, 0);
    timed.ok = ok;
    // Closed only after TableCheck has read the rows, and closed in any case so that the next
    // round can create its own.
    if (file && !r.shop->Close(true))
        timed.ok = false;
    return timed;
}

// The order matters: the associations are needed by both imports and cleared by the workbook read,
// and the export takes the rows that the memory phase left in "Rows".
std::vector<Round> OurRound(Runtime& r, int round) {
    std::vector<Round> phases;
    r.Associate();
    phases.push_back(CsvPhase(r, false, round));
    phases.push_back(CsvPhase(r, true, round));
    // The memory table holds the 30,000 rows now: read the workbook, then write them.
    bool ok = true;
    Round read = bench::TimeRound([&] {
        ok = r.Execute(r.readBook, r.Root_());
        return uint64_t{0};
    });
    XiDbTable source = r.Find(kAdHocSourceFileTable);
    // The workbook's first column is summed at column 1 of the source file table, not at 0 as in
    // "Rows".
    read.check = source.IsSet() ? Runtime::TableCheck(*source, 1) : 0;
    read.ok = ok;
    phases.push_back(read);
    // Without this, an export that wrote nothing would be checked against the previous round's
    // workbook and pass.
    std::remove("ours.xlsx");
    Round write = bench::TimeRound([&] {
        ok = r.Execute(r.writeBook, r.Root_());
        return uint64_t{0};
    });
    double ignored = 0;
    // CheckOf overwrites write.ok with whether the read-back parsed, so the export's own result is
    // joined in afterwards. The read-back's time is dropped.
    write.check = CheckOf(Command(std::string(kReadBack) + "ours.xlsx", ignored), write.ok);
    write.ok = write.ok && ok;
    phases.push_back(write);
    return phases;
}

// --- the peers ------------------------------------------------------------------------------

std::string SqliteCommands(const char* database) {
    // Yields "c1 INTEGER, c2 TEXT, ..., c8 TEXT". After the import the output switches to list
    // mode with a space as separator, which prints the "rows sum" that CheckOf scans.
    std::string columns;
    for (int32_t c = 1; c <= kColumns; ++c)
        columns += std::string(c > 1 ? ", " : "") + "c" + std::to_string(c) + (c == 1 ? " INTEGER" : " TEXT");
    return std::string("sqlite3 ") + database + " -cmd 'PRAGMA synchronous=OFF' -cmd 'CREATE TABLE t(" +
           columns +
           ")' -cmd '.mode csv' '.import rows.csv t' '.mode list' '.separator \" \"' "
           "'SELECT count(*), sum(c1) FROM t'";
}

// The time covers the child's whole run, including the query or loop that produces its answer.
Round PeerPhase(const std::string& command) {
    Round round;
    const std::string out = Command(command, round.seconds);
    round.check = CheckOf(out, round.ok);
    return round;
}

std::vector<Round> PeerRound(int round) {
    std::vector<Round> phases;
    phases.push_back(PeerPhase(SqliteCommands(":memory:")));
    // A database left by an earlier run of the program would already hold table t, and CREATE
    // TABLE would fail on it.
    const std::string file = "lite" + std::to_string(round) + ".sqlite";
    std::remove(file.c_str());
    phases.push_back(PeerPhase(SqliteCommands(file.c_str())));
    phases.push_back(PeerPhase(std::string(kReadBack) + "rows.xlsx"));
    std::remove("peer.xlsx");
    // This command prints nothing that is used. If it fails, peer.xlsx, removed just above, is not
    // there to read back, and the check turns write.ok to false.
    Round write;
    (void)Command(
        "/usr/bin/python3 -c \"import xlsxwriter, csv\n"
        "rows = list(csv.reader(open('rows.csv', newline='')))\n"
        "wb = xlsxwriter.Workbook('peer.xlsx', {'constant_memory': True}); ws = wb.add_worksheet()\n"
        "for r, row in enumerate(rows):\n"
        "    ws.write_number(r, 0, int(row[0]))\n"
        "    for c in range(1, len(row)): ws.write_string(r, c, row[c])\n"
        "wb.close()\"",
        write.seconds);
    double ignored = 0;
    write.check = CheckOf(Command(std::string(kReadBack) + "peer.xlsx", ignored), write.ok);
    phases.push_back(write);
    return phases;
}

// --- the pairing ----------------------------------------------------------------------------

void AdHocTransferAgainstPeers(benchmark::State& state) {
    // Set before Start makes the application, since Qt reads it then; the final 0 keeps a platform
    // the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the statements or the tables were not made");
    WriteCsv("rows.csv");
    // The workbook both sides read: the CSV's rows as XlsxWriter writes them.
    double ignored = 0;
    (void)Command("/usr/bin/python3 -c \"import xlsxwriter, csv\n"
                  "wb = xlsxwriter.Workbook('rows.xlsx'); ws = wb.add_worksheet()\n"
                  "for r, row in enumerate(csv.reader(open('rows.csv', newline=''))):\n"
                  "    ws.write_number(r, 0, int(row[0]))\n"
                  "    for c in range(1, len(row)): ws.write_string(r, c, row[c])\n"
                  "wb.close()\"",
                  ignored);
    // Each side counts its own rounds from 1; the numbers end up in the file names, such as
    // "shop1" and "lite1.sqlite".
    int ours = 0, theirs = 0;
    const std::vector<bench::Paired> paired = bench::RunPairedPhases(
        [&] { return OurRound(r, ++ours); }, [&] { return PeerRound(++theirs); }, kBenchRounds);
    r.Stop();
    bench::Report(state, "peers", kPhases, paired);
}

BENCHMARK(AdHocTransferAgainstPeers)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
