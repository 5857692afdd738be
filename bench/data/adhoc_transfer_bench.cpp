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
// Our side is timed in process time; the peers are child processes, run
// without a shell, timed in their own processor time as wait4 reports it,
// the process start included (sqlite3 with a CSV file of no rows shows what
// that start costs: about 2 ms beside some 75 ms of work). Both sides check
// the same answer: the rows the target holds and the sum of their first
// column (for the written workbooks, read back afterwards outside the time).
//
// The processor time of the same work swings by up to a factor of two over
// seconds on a shared virtual machine, for both sides alike. So the sides
// alternate round by round (the one that starts changes every round), the
// CSV pairing runs 21 rounds on its own (a round of both sides takes a third
// of a second; the workbook pairing, five rounds of some five seconds, runs
// apart), and each side reports its median, beneath which the spread of
// both sides and of the ratios of the rounds run side by side are printed.
// Our first round takes the heap's first growth (page faults the later
// rounds no longer have); a sqlite3 process pays its own in every round.
// Both sides run on the one processor the pairing starts on (OneProcessor).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "actions/db/adhoc_transfer.h"
#include "actions/db/database_actions.h"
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

extern char** environ;

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kRows = 30000;
constexpr int32_t kColumns = 8;
// A CSV round of both sides takes about a third of a second, a workbook
// round about five seconds.
constexpr int kCsvRounds = 21;
constexpr int kBookRounds = 5;
const std::vector<bench::Measure> kCsvPhases = {{"CSV load+import, memory table", ">= 1.0"},
                                                {"CSV load+import, file table", ">= 1.0"}};
const std::vector<bench::Measure> kBookPhases = {{"xlsx read 30000x8", ">= 1.0"},
                                                 {"xlsx write 30000x8", ">= 1.0"}};

uint64_t Check(int64_t rows, int64_t sum) {
    return MixValue(MixValue(kCheckStart, rows), sum);
}

// Column 1 is the row number; the others texts of letters, digits, spaces
// and commas, always quoted.
void WriteCsv(const std::string& path) {
    std::mt19937 random(20241229);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,";
    std::string text;
    for (int32_t r = 1; r <= kRows; ++r) {
        text += "\"" + std::to_string(r) + "\"";
        for (int32_t c = 1; c < kColumns; ++c) {
            text += ",\"";
            const int length = 4 + static_cast<int>(random() % 16);
            for (int i = 0; i < length; ++i)
                text += alphabet[random() % (sizeof alphabet - 1)];
            text += "\"";
        }
        text += "\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
}

// A program run directly (no shell between, whose time would not be the
// peer's): whether it ended with 0, its standard output, and the processor
// time of it and of any children it waited for (wait4 reports exactly that
// child).
bool Run(const std::vector<std::string>& args, std::string& out, double& seconds) {
    seconds = 0;
    out.clear();
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; started && (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    if (!started)
        return false;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Python(const std::string& program, const std::string& argument, std::string& out, double& seconds,
            const char* mode = "") {
    return Run({"/usr/bin/python3", "-c", program, argument, mode}, out, seconds);
}

// "rows sum" printed by a peer, or 0 where it failed.
uint64_t CheckOf(bool ran, const std::string& printed, bool& ok) {
    long long rows = -1, sum = -1;
    ok = ran && std::sscanf(printed.c_str(), "%lld %lld", &rows, &sum) == 2;
    return ok ? Check(rows, sum) : 0;
}

// The rows of a workbook's first sheet and the sum of its first column.
constexpr const char* kReadBack = "import openpyxl, sys\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                                  "n = s = 0\n"
                                  "for row in ws.iter_rows(values_only=True):\n"
                                  "    n += 1; s += int(row[0])\n"
                                  "print(n, s)\n";
// A CSV file written to a workbook as XlsxWriter writes it: the first column
// as numbers, the others as strings; with a second argument "stream", row by
// row in its constant-memory mode (strings inline, no shared-string table).
constexpr const char* kWriteBook =
    "import xlsxwriter, csv, sys\n"
    "rows = list(csv.reader(open('rows.csv', newline='')))\n"
    "wb = xlsxwriter.Workbook(sys.argv[1], {'constant_memory': sys.argv[2:] == ['stream']})\n"
    "ws = wb.add_worksheet()\n"
    "for r, row in enumerate(rows):\n"
    "    ws.write_number(r, 0, int(row[0]))\n"
    "    for c in range(1, len(row)): ws.write_string(r, c, row[c])\n"
    "wb.close()\n";

// A workbook's rows and the sum of its first column, read back by openpyxl.
uint64_t BookCheck(const char* path, bool& ok) {
    std::string out;
    double ignored = 0;
    const bool ran = Python(kReadBack, path, out, ignored);
    return CheckOf(ran, out, ok);
}

// --- ours ---------------------------------------------------------------------------------

class Window : public XiCvInterfaceImp {
public:
    bool CanLeaveFocus() override { return true; }
    bool CanLeaveFocusByMove() override { return true; }
};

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

class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        ClearActionMakers();
        if (!XiResActionGroupImp::Register(1030) || !RegisterScriptStatements() || !RegisterDatabaseActions())
            return false;
        Root().GetWorkDatabase(work);
        if (work.IsEmpty())
            return false;
        Root().AdoptDefaultDatabase(*work);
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
        for (int32_t c = 1; c <= kColumns; ++c) {
            const std::string id = std::to_string(c), field = "C" + id;
            Insert(*selection, {id.c_str(), "", id.c_str(), field.c_str()});
        }
        window = XiMake<Window>();
        const XiResVariableContext root(application->GetRootContext());
        const XiResVariableContext scope(window->GetContext());
        loadCsv =
            Load("LoadImport { File(\"rows.csv\") Delimited(1) Separators(\",\") Table(\"Rows\") }", scope);
        importMemory = Load("ImportRows { File(\"rows.csv\") Table(\"Rows\") }", root);
        importFile = Load("ImportRows { File(\"rows.csv\") Table(\"Shop.Rows\") }", root);
        readBook = Load("LoadSource { File(\"rows.xlsx\") Format(\"Excel\") }", root);
        writeBook = Load("ExportRows { File(\"ours.xlsx\") Format(\"Excel\") Table(\"Rows\") }", root);
        return loadCsv.IsSet() && importMemory.IsSet() && importFile.IsSet() && readBook.IsSet() &&
               writeBook.IsSet();
    }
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
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
        (void)table->AddKey(key);
        (void)work->AddTable(table);
        return table;
    }
    static void Insert(XiDbTableImp& table, std::vector<const char*> values) {
        (void)table.GetDatabase()->BeginTransaction(false);
        XiDbRow row = dbtest::RowOf(table, values);
        (void)table.InsertRecord(*row, false);
        (void)table.GetDatabase()->EndTransaction(true);
    }
    XiResAction Load(const std::string& text, const XiResVariableContext& scope) {
        XiResAction group, first;
        MakeGroupAction(group, *dbtest::ReaderOf(text, StatementSchema(), scope, errors), scope);
        if (group.IsEmpty())
            return first;
        group->Bind(scope);
        static_cast<XiResActionGroupImp*>(group.Get())->GetStatement(first, 0);
        return first;
    }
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

    XiDbDatabase work, shop;
    XiDbTable associations, selection, rows;
    XiHandle<Window> window;
    XiResAction loadCsv, importMemory, importFile, readBook, writeBook;
};

// Loads the CSV file into the work table and imports it into the target:
// the memory table "Rows" (emptied first), or a new file database's table
// (made before the time, its commits inside, closed after: some 0.1 ms).
Round CsvPhase(Runtime& r, bool file, int round) {
    XiDbTable target;
    if (file) {
        const std::string path = "shop" + std::to_string(round);
        r.shop->FindTable(target, XiString("Rows"));
        if (!r.shop->Create(XiString(path.c_str()), XiString(), XiString(), XiString()) || target.IsEmpty())
            return Round{0, 0, false};
    } else {
        target = r.Find("Rows");
        if (target.IsEmpty() || !target->DeleteAll())
            return Round{0, 0, false};
    }
    bool ok = true;
    Round timed = bench::TimeRound([&] {
        ok = r.Execute(r.loadCsv, r.Scope()) && r.Execute(file ? r.importFile : r.importMemory, r.Root_());
        return uint64_t{0};
    });
    timed.check = Runtime::TableCheck(*target, 0);
    timed.ok = ok;
    if (file) {
        if (!r.shop->Close(true))
            timed.ok = false;
        std::remove(("shop" + std::to_string(round)).c_str());
    }
    return timed;
}

std::vector<Round> OurCsvRound(Runtime& r, int round) {
    r.Associate();
    return {CsvPhase(r, false, round), CsvPhase(r, true, round)};
}

// The workbook written from the CSV, read (3906); then the memory table's
// 30,000 rows (loaded before the first round) written to a new workbook (3901).
std::vector<Round> OurBookRound(Runtime& r) {
    bool ok = true;
    Round read = bench::TimeRound([&] {
        ok = r.Execute(r.readBook, r.Root_());
        return uint64_t{0};
    });
    XiDbTable source = r.Find(kAdHocSourceFileTable);
    read.check = source.IsSet() ? Runtime::TableCheck(*source, 1) : 0;
    read.ok = ok;
    std::remove("ours.xlsx");
    Round write = bench::TimeRound([&] {
        ok = r.Execute(r.writeBook, r.Root_());
        return uint64_t{0};
    });
    write.check = BookCheck("ours.xlsx", write.ok);
    write.ok = write.ok && ok;
    return {read, write};
}

// --- the peers ------------------------------------------------------------------------------

// sqlite3 making a table of 8 columns, importing the CSV file into it and
// answering its rows and the sum of its first column.
std::vector<std::string> Sqlite(const std::string& database, const char* csv) {
    std::string columns;
    for (int32_t c = 1; c <= kColumns; ++c)
        columns += std::string(c > 1 ? ", " : "") + "c" + std::to_string(c) + (c == 1 ? " INTEGER" : " TEXT");
    return {"sqlite3",
            database,
            "-cmd",
            "PRAGMA synchronous=OFF",
            "-cmd",
            "CREATE TABLE t(" + columns + ")",
            "-cmd",
            ".mode csv",
            std::string(".import ") + csv + " t",
            ".mode list",
            ".separator \" \"",
            "SELECT count(*), sum(c1) FROM t"};
}

Round PeerPhase(const std::vector<std::string>& command) {
    Round round;
    std::string out;
    const bool ran = Run(command, out, round.seconds);
    round.check = CheckOf(ran, out, round.ok);
    return round;
}

std::vector<Round> PeerCsvRound(int round) {
    const std::string file = "lite" + std::to_string(round) + ".sqlite";
    std::remove(file.c_str());
    std::vector<Round> phases = {PeerPhase(Sqlite(":memory:", "rows.csv")),
                                 PeerPhase(Sqlite(file, "rows.csv"))};
    std::remove(file.c_str());
    return phases;
}

std::vector<Round> PeerBookRound() {
    std::string out;
    Round read;
    const bool ran = Python(kReadBack, "rows.xlsx", out, read.seconds);
    read.check = CheckOf(ran, out, read.ok);
    std::remove("peer.xlsx");
    Round write;
    const bool written = Python(kWriteBook, "peer.xlsx", out, write.seconds, "stream");
    write.check = BookCheck("peer.xlsx", write.ok);
    write.ok = write.ok && written;
    return {read, write};
}

// --- the pairing ----------------------------------------------------------------------------

// Every round's time of both sides, per phase, and whether all answers agreed.
struct Timings {
    std::vector<double> ours, peer;
    bool same = true;
};

// Runs the rounds in turns (the side that starts changes every round), both
// sides' rounds of a phase checked against the first answer.
std::vector<Timings> AllRounds(const std::function<std::vector<Round>()>& ours,
                               const std::function<std::vector<Round>()>& peer, size_t phases, int rounds) {
    std::vector<Timings> t(phases);
    std::vector<uint64_t> answers;
    auto take = [&](const std::vector<Round>& got, bool peerSide) {
        if (answers.empty())
            for (const Round& r : got)
                answers.push_back(r.check);
        for (size_t i = 0; i < phases; ++i) {
            if (got.size() != phases || !got[i].ok || got[i].check != answers[i]) {
                t[i].same = false;
                continue;
            }
            (peerSide ? t[i].peer : t[i].ours).push_back(got[i].seconds);
        }
    };
    bench::InTurns(
        rounds, [&] { take(ours(), false); }, [&] { take(peer(), true); });
    return t;
}

// The value a share q of the sorted values lies below (0.5: the median).
double Quantile(std::vector<double> values, double q) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// Each phase's medians go to the closing table; the spread of both sides and
// of the ratios of the rounds run side by side is printed beneath it.
void ReportMedians(benchmark::State& state, const char* peer, const std::vector<bench::Measure>& measures,
                   const std::vector<Timings>& timings) {
    double ours = 0, theirs = 0;
    bool same = true;
    for (size_t i = 0; i < measures.size(); ++i) {
        const Timings& t = timings[i];
        const bench::Paired medians{Quantile(t.peer, 0.5), Quantile(t.ours, 0.5), t.same};
        bench::Record(measures[i].name + " (median)", peer, medians, measures[i].goal);
        std::vector<double> ratios;
        for (size_t k = 0; k < t.ours.size() && k < t.peer.size(); ++k)
            ratios.push_back(t.peer[k] / t.ours[k]);

        std::printf("    %zu rounds: %s %.1f-%.1f ms, project %.1f-%.1f ms; ratio by round %.2f-%.2f, "
                    "middle half %.2f-%.2f, median %.2f\n",
                    t.ours.size(), peer, Quantile(t.peer, 0) * 1e3, Quantile(t.peer, 1) * 1e3,
                    Quantile(t.ours, 0) * 1e3, Quantile(t.ours, 1) * 1e3, Quantile(ratios, 0),
                    Quantile(ratios, 1), Quantile(ratios, 0.25), Quantile(ratios, 0.75),
                    Quantile(ratios, 0.5));
        std::fflush(stdout);
        ours += medians.ours;
        theirs += medians.peer;
        same = same && t.same;
    }
    if (!same)
        return state.SkipWithError("the answers differ");
    for (auto _ : state)
        state.SetIterationTime(ours);
    state.counters["peer_ms"] = theirs * 1e3;
}

// What the sqlite3 side's time holds beyond the import: the process start,
// the table made and the answer given, for a CSV file without rows.
void PrintPeerStart() {
    std::ofstream("empty.csv", std::ios::binary);
    std::vector<double> start;
    for (int i = 0; i < kCsvRounds; ++i) {
        double seconds = 0;
        std::string out;
        if (!Run(Sqlite(":memory:", "empty.csv"), out, seconds))
            return;
        start.push_back(seconds);
    }
    std::printf("    sqlite3 with a CSV file of no rows (process start, table, answer): median %.2f ms\n",
                Quantile(start, 0.5) * 1e3);
}

// Both sides on one processor for the pairing: a sqlite3 or python3 process
// left to the scheduler starts wherever a processor is free, often one that
// another program keeps busy or whose caches are cold, and its time swings
// by up to a factor of two with it (and flatters us); the child inherits
// the processor we run on, so both sides work under the same conditions.
class OneProcessor {
public:
    OneProcessor() {
        const int cpu = sched_getcpu();
        if (cpu < 0 || sched_getaffinity(0, sizeof saved_, &saved_) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneProcessor() {
        if (pinned_)
            (void)sched_setaffinity(0, sizeof saved_, &saved_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

Runtime* StartedRuntime(benchmark::State& state, Runtime& r) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!r.Start()) {
        state.SkipWithError("the statements or the tables were not made");
        return nullptr;
    }
    WriteCsv("rows.csv");
    return &r;
}

void AdHocCsvAgainstSqlite(benchmark::State& state) {
    Runtime runtime;
    Runtime* r = StartedRuntime(state, runtime);
    if (!r)
        return;
    int ours = 0, theirs = 0;
    const OneProcessor pinned;
    const std::vector<Timings> timings = AllRounds([&] { return OurCsvRound(*r, ++ours); },
                                                   [&] { return PeerCsvRound(++theirs); }, 2, kCsvRounds);
    r->Stop();
    ReportMedians(state, "sqlite3", kCsvPhases, timings);
    PrintPeerStart();
}

void AdHocWorkbookAgainstPython(benchmark::State& state) {
    Runtime runtime;
    Runtime* r = StartedRuntime(state, runtime);
    if (!r)
        return;
    // The rows both sides write and the workbook both sides read.
    double ignored = 0;
    std::string out;
    if (!r->Execute(r->loadCsv, r->Scope()) || !r->Execute(r->importMemory, r->Root_()) ||
        !Python(kWriteBook, "rows.xlsx", out, ignored)) {
        r->Stop();
        return state.SkipWithError("the rows or the workbook were not made");
    }
    const OneProcessor pinned;
    const std::vector<Timings> timings =
        AllRounds([&] { return OurBookRound(*r); }, [&] { return PeerBookRound(); }, 2, kBookRounds);
    r->Stop();
    ReportMedians(state, "python3", kBookPhases, timings);
}

BENCHMARK(AdHocCsvAgainstSqlite)->Apply(bench::Once);
BENCHMARK(AdHocWorkbookAgainstPython)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
