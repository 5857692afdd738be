// The test recorder against SQLite 3 on the same rows: 20,000 recorded mouse
// moves in timing mode 3, each one TestSubItem row and one TestCycleSubItem
// row inserted in a transaction of their own.
//
//   ours    the recorder (XiCvTestControllerImp::RecordEvent) into the
//           project's suite database, an own file database in the round's
//           folder; nothing is synced to disk (the engine's syncs are
//           turned off, as SQLite's commits here are not synced), each
//           transaction writes its pages to the files.
//   SQLite  the same two tables and keys through prepared statements, WAL
//           journal with synchronous=NORMAL (commits are not synced; the
//           WAL is synced at its checkpoints), one BEGIN ... COMMIT per pair.
//
// Neither side checks the cycle row's reference to its item: SQLite keeps
// its foreign keys off unless asked, and the suite here declares none (the
// file database's reference check reads the referenced table through a
// filter, which makes every insert a scan of the items recorded so far).
//
// Both sides write the same columns: the keys (class, item, application,
// sequence number), the event type, time, key mode, mouse type, position
// and button, and the cycle row's cycle, build and status. A round makes
// new files in the same temporary folder; the sides take turns over the
// rounds and each keeps its best. Every round answers a checksum of the
// sequence numbers and of the rows counted afterwards in both tables.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/paired_benchmark.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "platform/os/test_clock.h"
#include "testrec/test_controller.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/conversion_test_support.h"
#include "tests/testrec/suite_schema.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kMoves = 20000;
const std::vector<bench::Measure> kPhases = {{"Recording 20,000 mouse moves (timing mode 3)", ">= 1.0"}};

// A clock that moves 7 ms a reading, so that both sides store the same times.
int64_t clockNow = 0;
int64_t StepClock() {
    return clockNow += 7;
}

XinEvent MoveTo(int32_t i) {
    XinEvent e{};
    e.type = XinEventMouseMove;
    e.v.mouse.h = i % 640;
    e.v.mouse.v = i % 480;
    e.v.mouse.shift = i % 2;
    return e;
}

// --- ours ---------------------------------------------------------------------------------

class Runtime : public runtimetest::RuntimeTest {
public:
    void TestBody() override {}
    bool Start() {
        SetUp();
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterTestRecorder();
        (void)plat::SetMillisecondClock(&StepClock);
        project = XiMake<runtimetest::SchemaProject>("suite.qnp", XiError(errors),
                                                     fileengtest::FileDatabaseSchema());
        project->schemas["QNTestSuite"] = testrectest::SuiteSchema(false);
        application->Projects().SetMainProject(project);
        Root().AddDatabaseDefinition(
            *dbtest::ReaderOf("Name(QNTestSuite) LookupName(QNTestSuite) Engine(KFS2)",
                              runtimetest::DefinitionSchema(), definitions, errors));
        suite = Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
        return suite.IsSet();
    }
    void Stop() {
        if (suite->IsOpen())
            (void)suite->Close(true);
        suite.Reset();
        project.Reset();
        (void)SetTestControllerMaker(nullptr);
        (void)plat::SetMillisecondClock(nullptr);
        TearDown();
    }
    int64_t Count(const char* name) {
        XiHandle<XiDbTableImp> table;
        suite->FindTable(table, XiString(name));
        return table.IsSet() ? table->GetRecordCount() : -1;
    }
    Round Record(int round) {
        const XiString path(("suite" + std::to_string(round)).c_str());
        if (!suite->Create(path, XiString(), XiString(), XiString()) || !Root().OpenDatabases(XiError()))
            return Round{0, 0, false};
        // A new controller binds the tables of the new files.
        auto controller = XiMake<XiCvTestControllerImp>();
        clockNow = 0;
        if (!controller->BeginRecording(kXiTestTimingStart, XiString("App"), XiString("Class"),
                                        XiString("Item"), XiString("Cycle"), XiString("Build")))
            return Round{0, 0, false};
        Round r = bench::TimeRound([&] {
            uint64_t sum = kCheckStart;
            for (int32_t i = 0; i < kMoves; ++i) {
                controller->RecordEvent(nullptr, MoveTo(i));
                sum = MixValue(sum, int64_t{10 * (i + 1)});
            }
            sum = MixValue(sum, Count("TestSubItem"));
            return MixValue(sum, Count("TestCycleSubItem"));
        });
        controller->EndRecording();
        if (!suite->Close(true))
            r.ok = false;
        return r;
    }

    XiHandle<runtimetest::SchemaProject> project;
    XiDbDatabase suite;
};

// --- SQLite ---------------------------------------------------------------------------------

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int64_t CountOf(sqlite3* db, const char* sql) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &count, nullptr);
    const int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return n;
}

Round LiteRound(int round) {
    sqlite3* db = nullptr;
    const std::string path = "lite" + std::to_string(round) + ".sqlite";
    const bool made =
        sqlite3_open(path.c_str(), &db) == SQLITE_OK && Exec(db, "PRAGMA journal_mode=WAL") &&
        Exec(db, "PRAGMA synchronous=NORMAL") &&
        Exec(db,
             "CREATE TABLE TestSubItem(TestClassID TEXT, TestItemID TEXT, ApplicationID TEXT,"
             " TestSubItemSequenceNbr INTEGER, EventType INTEGER, EventTime INTEGER, EventKeyMode INTEGER,"
             " EventMouseType INTEGER, EventMouseX INTEGER, EventMouseY INTEGER, EventMouseButton INTEGER,"
             " PRIMARY KEY(TestClassID, TestItemID, ApplicationID, TestSubItemSequenceNbr))") &&
        Exec(db, "CREATE TABLE TestCycleSubItem(TestCycleID TEXT, BuildID TEXT, TestClassID TEXT,"
                 " TestItemID TEXT, ApplicationID TEXT, TestSubItemSequenceNbr INTEGER, TestStatus TEXT,"
                 " PRIMARY KEY(TestCycleID, BuildID, TestClassID, TestItemID, ApplicationID,"
                 " TestSubItemSequenceNbr))");
    if (!made) {
        sqlite3_close(db);
        return Round{0, 0, false};
    }
    sqlite3_stmt *item = nullptr, *cycle = nullptr, *begin = nullptr, *commit = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TestSubItem VALUES('Class', 'Item', 'App', ?, 100, ?, ?, 100, ?, ?, ?)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO TestCycleSubItem VALUES('Cycle', 'Build', 'Class', 'Item', 'App', ?,"
                       " 'Not Tested')",
                       -1, &cycle, nullptr);
    sqlite3_prepare_v2(db, "BEGIN", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    clockNow = 0;
    const int64_t start = StepClock();
    Round r = bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kMoves; ++i) {
            const XinEvent e = MoveTo(i);
            const int32_t sequence = 10 * (i + 1);
            sqlite3_step(begin);
            sqlite3_reset(begin);
            sqlite3_bind_int(item, 1, sequence);
            sqlite3_bind_int64(item, 2, StepClock() - start);
            sqlite3_bind_int(item, 3, e.v.mouse.shift ? 1 : 0);
            sqlite3_bind_int(item, 4, e.v.mouse.h);
            sqlite3_bind_int(item, 5, e.v.mouse.v);
            sqlite3_bind_int(item, 6, e.v.mouse.button);
            const bool stored = sqlite3_step(item) == SQLITE_DONE;
            sqlite3_reset(item);
            sqlite3_bind_int(cycle, 1, sequence);
            (void)sqlite3_step(cycle);
            sqlite3_reset(cycle);
            sqlite3_step(commit);
            sqlite3_reset(commit);
            sum = MixValue(sum, int64_t{stored ? sequence : -1});
        }
        sum = MixValue(sum, CountOf(db, "SELECT count(*) FROM TestSubItem"));
        return MixValue(sum, CountOf(db, "SELECT count(*) FROM TestCycleSubItem"));
    });
    for (sqlite3_stmt* s : {item, cycle, begin, commit})
        sqlite3_finalize(s);
    if (sqlite3_close(db) != SQLITE_OK)
        r.ok = false;
    return r;
}

// --- the pairing ----------------------------------------------------------------------------

void RecordingAgainstSqlite(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Runtime r;
    if (!r.Start())
        return state.SkipWithError("the suite database was not made");
    int ours = 0, theirs = 0;
    const std::vector<bench::Paired> paired =
        bench::RunPairedPhases([&] { return std::vector<Round>{r.Record(++ours)}; },
                               [&] { return std::vector<Round>{LiteRound(++theirs)}; });
    r.Stop();
    bench::Report(state, "SQLite", kPhases, paired);
}

BENCHMARK(RecordingAgainstSqlite)->Apply(bench::Once);

} // namespace

QN_BENCHMARK_MAIN_UNSYNCED()
