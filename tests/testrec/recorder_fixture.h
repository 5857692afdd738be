#pragma once

// Fixtures of the test recorder's tests: the runtime application over the
// offscreen main frame, a main project in a temporary folder whose
// "QNTestSuite" is a real own file database there, the recorder's maker
// installed, a clock the test moves, and the rows read back by column name.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "platform/os/test_clock.h"
#include "runtime/app/context.h"
#include "testrec/test_controller.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/conversion_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "tests/testrec/suite_schema.h"
#include "xin/app.h"
#include "xin/main_frame.h"

namespace testrectest {

// Registers the ODBC engine (odbc_support.cpp: its header brings the ODBC
// API's own names, which clash with the window layer's).
void RegisterOdbcEngine();

// One stored record: column name -> value text ("null" when null).
using Record = std::map<std::string, std::string>;

// The main project: its folder is the test's, its database schemas are texts.
class SuiteProject : public runtimetest::SchemaProject {
public:
    SuiteProject(const std::string& path, const XiError& errors)
        : SchemaProject(path.c_str(), errors, fileengtest::FileDatabaseSchema()) {}
};

// Message texts of the recorder that show their id.
class RecorderTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        if (id == kXiMsgTestRecording || id == kXiMsgTestPaused || id == kXiMsgTestChooseDatabase ||
            (id >= 3147 && id <= 3151))
            return XiString(std::to_string(id).c_str());
        if (id == 605)
            return XiString("605 %s");
        return XiString();
    }
};

// A clock the test moves; sleeps move it too.
struct VirtualClock {
    static inline int64_t now = 1000;
    static int64_t Now() { return now; }
    static void Sleep(int32_t ms) { now += ms; }
};

class RecorderTest : public wintest::WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new RecorderTexts);
        std::string pattern = std::filesystem::temp_directory_path().string() + "/qnrecXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        startedIn = std::filesystem::current_path().string();
        std::filesystem::current_path(folder);
        RegisterKFS2Database(kXiDbTypeFile);
        previousMaker = SetTestControllerMaker(nullptr);
        RegisterTestRecorder();
        previousClock = plat::SetMillisecondClock(&VirtualClock::Now);
        previousSleep = plat::SetMillisecondSleep(&VirtualClock::Sleep);
        VirtualClock::now = 1000;
        dbErrors = XiMake<XiErrorGroupImp>(0);
        definitions = XiMake<XiResVariableContextImp>();
        project = XiMake<SuiteProject>(folder + "/suite.qnp", XiError(errors));
        AddSnapshotRoots();
        application->Projects().SetMainProject(project);
    }
    void TearDown() override {
        for (int32_t i = 0; i < Root().Definitions().GetCount(); ++i)
            if (const XiDbDatabase& db = Root().Definitions().At(i)->database; db.IsSet() && db->IsOpen())
                (void)db->Close(true);
        suite.Reset();
        project.Reset();
        WindowTest::TearDown();
        definitions.Reset();
        (void)SetTestControllerMaker(previousMaker);
        (void)plat::SetMillisecondClock(previousClock);
        (void)plat::SetMillisecondSleep(previousSleep);
        ClearDatabaseTypes();
        XiDbTableGlobalName::ClearAll();
        if (!sqliteFile.empty()) {
            unsetenv("ODBCSYSINI");
            unsetenv("ODBCINI");
        }
        std::filesystem::current_path(startedIn);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    XiCvContextImp& Root() { return *application->GetRootContext(); }

    // "QNTestSuite" as a definition of the root context, created in the folder.
    void DefineSuite() {
        project->schemas["QNTestSuite"] = SuiteSchema();
        Root().AddDatabaseDefinition(
            *dbtest::ReaderOf("Name(QNTestSuite) LookupName(QNTestSuite) Engine(KFS2)",
                              runtimetest::DefinitionSchema(), definitions, dbErrors));
        suite = Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
        ASSERT_TRUE(suite.IsSet()) << "the schema made a database";
        ASSERT_TRUE(suite->Create(XiString("suite"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(Root().OpenDatabases(XiError()));
    }
    // "QNTestSuite" as an SQLite file through the platform's ODBC driver, in
    // a driver set-up of the folder's own. SQLite's own command makes the
    // tables first: the suite's column names are longer than the dialect
    // the SQLite driver speaks allows for the tables it makes itself, so
    // the project opens the database without that check (as OpenDatabase
    // with its table check off does) on tables of its own making. The
    // cycle table keeps its foreign key: each cycle row is checked against
    // the TestSubItem row inserted just before it.
    void DefineSqliteSuite() {
        sqliteFile = folder + "/suite.db";
        {
            std::ofstream(folder + "/suite.sql") << SuiteSql();
            std::ofstream(folder + "/odbcinst.ini")
                << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDontDLClose=1\n";
            std::ofstream(folder + "/odbc.ini") << "[suite]\nDriver=SQLite3\nDatabase=" << sqliteFile << "\n";
        }
        ASSERT_EQ(std::system(("sqlite3 " + sqliteFile + " < " + folder + "/suite.sql").c_str()), 0);
        setenv("ODBCSYSINI", folder.c_str(), 1);
        setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
        RegisterOdbcEngine();
        project->schemas["QNTestSuite"] = SuiteSchema();
        auto schema = XiMake<XiResCompositePropertyImp>(XiString("DatabaseDefinition"), -1);
        schema->AddProperty(dbtest::Simple("Name", 3057, kXiKindName), 0);
        schema->AddProperty(dbtest::Keywords("Engine", 3222, {{"ODBC", 3630}}), 0);
        schema->AddProperty(dbtest::Simple("LookupName", 3431, kXiKindName), 0);
        Root().AddDatabaseDefinition(*dbtest::ReaderOf(
            "Name(QNTestSuite) LookupName(QNTestSuite) Engine(ODBC)", schema, definitions, dbErrors));
        suite = Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
        ASSERT_TRUE(suite.IsSet()) << "the schema made a database";
        suite->SetTableCheck(false);
        ASSERT_TRUE(suite->Open(XiString("suite"), XiString("qn"), XiString(), XiString()))
            << suite->GetErrorReceiver()->GetMessage().c_str();
    }
    // The properties that snapshots are rooted at, with their window level.
    void AddSnapshotRoots() {
        for (const char* name : {"ApplicationState", "WindowState"}) {
            auto root = dbtest::Group(name, name[0] == 'A' ? 9901 : 9902);
            auto window = dbtest::Group("Window", 3839);
            // What a window's interface writes of itself: name, frame and type.
            for (auto* level : {root.Get(), window.Get()}) {
                level->AddProperty(dbtest::Simple("WindowName", 1812, kXiKindString), 0);
                level->AddProperty(dbtest::Simple("Frame", 1708, kXiKindLong), 0);
                level->AddProperty(dbtest::Simple("Type", 1573, kXiKindLong), 0);
            }
            root->AddProperty(XiResProperty(window), 0);
            project->GetRootSchema()->AddProperty(XiResProperty(root), 0);
        }
    }
    XiCvTestControllerImp& Controller() {
        return static_cast<XiCvTestControllerImp&>(application->GetTestController());
    }
    // Begins a recording of fixed ids.
    bool Begin(int32_t mode, const char* item = "Item") {
        return Controller().BeginRecording(mode, XiString("App"), XiString("Class"), XiString(item),
                                           XiString("Cycle"), XiString("Build"));
    }

    // Every record of the table, by sequence number when it has one; read
    // by SQLite's own command when the suite is an SQLite file.
    std::vector<Record> Records(const char* table) {
        std::vector<Record> out = sqliteFile.empty() ? StoredRecords(table) : SqliteRecords(table);
        std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) {
            auto number = [](const Record& r) {
                auto it = r.find("TestSubItemSequenceNbr");
                return it == r.end() || it->second == "null" ? 0 : std::stoi(it->second);
            };
            return number(a) < number(b);
        });
        return out;
    }
    // The records as the sqlite3 command prints them in its ASCII mode: a
    // header, then a record each, fields apart by unit separators, records by
    // record separators.
    std::vector<Record> SqliteRecords(const char* table) {
        const std::string command = "sqlite3 -batch -header -ascii -cmd '.nullvalue null' " + sqliteFile +
                                    " 'SELECT * FROM \"" + table + "\"'";
        std::vector<Record> out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            ADD_FAILURE() << "sqlite3 did not start";
            return out;
        }
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << command;
        auto split = [](const std::string& line, char separator) {
            std::vector<std::string> parts;
            size_t start = 0;
            for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1)
                parts.push_back(line.substr(start, at - start));
            parts.push_back(line.substr(start));
            return parts;
        };
        std::vector<std::string> lines = split(text, '\x1e');
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();
        if (lines.empty())
            return out;
        const std::vector<std::string> names = split(lines[0], '\x1f');
        for (size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> values = split(lines[i], '\x1f');
            Record record;
            for (size_t j = 0; j < names.size(); ++j)
                record[names[j]] = j < values.size() ? values[j] : "";
            out.push_back(record);
        }
        return out;
    }
    std::vector<Record> StoredRecords(const char* table) {
        std::vector<Record> out;
        XiHandle<XiDbTableImp> found;
        suite->FindTable(found, XiString(table));
        if (found.IsEmpty())
            return out;
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*found);
        XiHandle<XiDbRangeImp> range;
        found->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            const XiDbRowImp& row = *group->AccessRowAt(0)->GetRow();
            Record record;
            for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
                XiString text;
                row.ColumnAt(i)->GetValue()->ToString(text);
                // An access row names its columns "Table.Field".
                std::string name = row.ColumnAt(i)->GetName().c_str();
                name = name.substr(name.find('.') + 1);
                record[name] = row.ColumnAt(i)->GetValue()->IsNull() ? "null" : text.c_str();
            }
            out.push_back(record);
        }
        return out;
    }
    std::vector<Record> SubItems() { return Records("TestSubItem"); }
    // The values of one column over the TestSubItem records.
    std::vector<std::string> Column(const char* name) {
        std::vector<std::string> out;
        for (const Record& r : SubItems())
            out.push_back(r.at(name));
        return out;
    }

    std::string folder, startedIn;
    std::string sqliteFile; // the suite's SQLite file; empty for an own file database
    XiHandle<SuiteProject> project;
    XiDbDatabase suite;
    XiHandle<XiErrorGroupImp> dbErrors;
    XiResVariableContext definitions;
    XiCvTestControllerMaker previousMaker = nullptr;
    plat::MillisecondClock previousClock = nullptr;
    plat::MillisecondSleep previousSleep = nullptr;
};

// XIN events as the event core makes them.
inline XinEvent Mouse(uint32_t type, int32_t h, int32_t v, uint16_t shift = 0, uint16_t control = 0,
                      uint16_t alt = 0, uint16_t button = 0) {
    XinEvent e{};
    e.type = type;
    e.v.mouse.h = h;
    e.v.mouse.v = v;
    e.v.mouse.shift = shift;
    e.v.mouse.control = control;
    e.v.mouse.alt = alt;
    e.v.mouse.button = button;
    return e;
}
inline XinEvent Key(uint32_t type, uint16_t key, uint16_t shift = 0, uint16_t control = 0, uint16_t alt = 0) {
    XinEvent e{};
    e.type = type;
    e.v.key.key = key;
    e.v.key.shift = shift;
    e.v.key.control = control;
    e.v.key.alt = alt;
    return e;
}
inline XinEvent Command(uint32_t tag, uint16_t shift = 0, uint16_t control = 0) {
    XinEvent e{};
    e.type = XinEventMenuCommand;
    e.v.command.tag = tag;
    e.v.command.shift = shift;
    e.v.command.control = control;
    return e;
}

} // namespace testrectest
