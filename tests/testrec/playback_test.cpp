// Playback of recorded rows written straight into the suite database: what
// reaches the windows and when (by the test clock), which rows are skipped,
// the checkpoints' findings and the states around a playback.

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "testrec/file_compare.h"
#include "tests/db/core/db_test_support.h"
#include "tests/testrec/recorder_fixture.h"
#include "xin/window_ops.h"

namespace testrectest {
namespace {

// One event that reached the controller from a window during playback.
struct Seen {
    // Compared only by address with GetNativeWindow() of a window the test still holds open.
    XinWindow* window;
    uint32_t type;
    int32_t key; // the key of a key event, the horizontal position of a mouse event
    int64_t at;  // test-clock milliseconds
};

// The recorder, also keeping every event the application hands it: the
// windows' own log of what playback sent them.
class LoggingController : public XiCvTestControllerImp {
public:
    // Static because the controller is made through MakeLogging, so a test has no object of its
    // own to configure. The values outlive a test, which is why SetUp clears both.
    static inline std::vector<Seen> seen;
    // Run by the first event that arrives, as a handler that asks a dialog.
    static inline std::function<void()> onFirstEvent;
    // Logs the event, lets the real recorder handle it and only then runs the hook, so the hook
    // finds the event already handled by the controller and may itself raise dialogs or start a
    // playback.
    void RecordEvent(XinWindow* window, const XinEvent& event) override {
        // A range test: it counts on the mouse event types lying between these two values.
        const bool mouse = event.type >= XinEventMouseDown && event.type <= XinEventMouseDouble;
        seen.push_back({window, event.type, mouse ? event.v.mouse.h : event.v.key.key, VirtualClock::now});
        XiCvTestControllerImp::RecordEvent(window, event);
        // The size is 1 only for the first event since the last clear. Events that arrive while
        // the hook runs make the log longer, so the hook does not start itself again. Clearing the
        // log arms it anew.
        if (seen.size() == 1 && onFirstEvent)
            onFirstEvent();
    }
};

// Hands the new controller over through the out parameter, in the form that SetTestControllerMaker
// takes.
void MakeLogging(XiCvTestController& out) {
    out = XiCvTestController(new LoggingController);
}

using Fields = std::map<std::string, std::string>;

// The native frame that holds a window.
plat::HWND FrameOfWindow(XinWindow* window) {
    // A window without a top frame is taken as its own frame, so the minimise test can ask the
    // platform about either kind.
    XinWindow* frame = XinWindowGetTopFrame(window);
    return reinterpret_cast<plat::HWND>(XinWindowNativeHandleGet(frame ? frame : window));
}

// Tests write rows with AddRow, set the clock, call Play and then read the event log and the
// ReplayError table. No recording is needed, so rows can hold values a recorder might not produce.
class PlaybackTest : public RecorderTest {
protected:
    // The maker is set before the test body first asks for the controller, so the logging one is
    // in use. Test mode is switched on last, once the suite is defined.
    void SetUp() override {
        RecorderTest::SetUp();
        (void)SetTestControllerMaker(&MakeLogging);
        LoggingController::seen.clear();
        LoggingController::onFirstEvent = nullptr;
        DefineSuite();
        application->StartState().SetTestMode(true);
    }
    // Test mode goes off while the application object is still there, before the base class takes
    // its part down.
    void TearDown() override {
        application->StartState().SetTestMode(false);
        RecorderTest::TearDown();
    }
    // The local handle ends with the call, so the returned reference relies on the suite holding
    // on to the table.
    XiDbTableImp& Table(const char* name) {
        XiHandle<XiDbTableImp> found;
        suite->FindTable(found, XiString(name));
        EXPECT_TRUE(found.IsSet()) << name;
        return *found;
    }
    // Takes text for any column, so "110" also serves a numeric one, and leaves the conversion to
    // the column's value. The ASSERT ends only this function: after an unknown column name the
    // caller goes on with its other columns.
    static void Set(XiDbRowImp& row, const std::string& name, const std::string& value) {
        XiDbColumn column = row.FindColumn(XiString(name.c_str()));
        ASSERT_TRUE(column.IsSet()) << name;
        (void)column->GetValue()->AssignFrom(XiValue(value.c_str()));
    }
    // A recorded row pair of the test "Item" with the fields of the item row.
    void AddRow(int32_t sequence, const Fields& fields) { AddRowOf("Item", sequence, fields); }
    // A recorded step is two rows that share class, item, application and sequence number: the
    // TestSubItem row carries the event, and the TestCycleSubItem row ties it to a cycle and a
    // build. Both are needed, as Play() asks by cycle and build.
    void AddRowOf(const std::string& itemId, int32_t sequence, const Fields& fields) {
        XiDbRow item(new XiDbRowImp(Table("TestSubItem")));
        XiDbRow cycle(new XiDbRowImp(Table("TestCycleSubItem")));
        for (XiDbRowImp* row : {item.Get(), cycle.Get()}) {
            Set(*row, "TestClassID", "Class");
            Set(*row, "TestItemID", itemId);
            Set(*row, "ApplicationID", "App");
            Set(*row, "TestSubItemSequenceNbr", std::to_string(sequence));
        }
        Set(*cycle, "TestCycleID", "Cycle");
        Set(*cycle, "BuildID", "Build");
        // Only the item row gets the event fields, and they are set after the keys, so a field of
        // the same name would replace a key.
        for (const auto& [name, value] : fields)
            Set(*item, name, value);
        ASSERT_TRUE(suite->BeginTransaction(false));
        // The inserts use EXPECT so that a failed one still reaches EndTransaction; an ASSERT here
        // would leave the transaction open for the rest of the test.
        EXPECT_TRUE(Table("TestSubItem").InsertRecord(*item, false));
        EXPECT_TRUE(Table("TestCycleSubItem").InsertRecord(*cycle, false));
        ASSERT_TRUE(suite->EndTransaction(true));
    }
    // Stores the timing for the item "Item" alone, in the column order of TestItem. Call it once a
    // test, as each call inserts a row with the same keys.
    void SetTimingMode(int32_t mode) {
        ASSERT_TRUE(suite->BeginTransaction(false));
        EXPECT_TRUE(Table("TestItem")
                        .InsertRecord(*dbtest::RowOf(Table("TestItem"),
                                                     {"Class", "Item", std::to_string(mode).c_str(), "App"}),
                                      false));
        ASSERT_TRUE(suite->EndTransaction(true));
    }
    // Answers true when the playback found a difference and false when all matched, but also false
    // when it was refused. The row names a cycle, build, class, item and application without a
    // sequence number, so the whole item is played.
    bool Play(const char* item = "Item") {
        XiDbRow test = dbtest::RowOf(Table("TestCycleSubItem"), {"Cycle", "Build", "Class", item, "App"});
        return Controller().Playback(*test);
    }
};

// The key is stored as its number, so 'a' becomes "97". The time is in milliseconds.
Fields KeyRow(const char* window, int32_t instance, char key, int32_t time) {
    return {{"EventType", "110"},
            {"EventWindow", window},
            {"EventWindowInstance", std::to_string(instance)},
            {"EventKey", std::to_string(int(key))},
            {"EventTime", std::to_string(time)}};
}

TEST_F(PlaybackTest, RowsReachTheirWindowsAtTheirRecordedTimes) {
    // Two windows of the same name are told apart by instance, counted in the order they were
    // opened: this one is 1 and the next is 2. Names match without regard to case, as the rows
    // below show.
    XiHandle<XiCvWindowImp> first = Open({}, {}, "Orders");
    XiHandle<XiCvWindowImp> second = Open({}, {}, "Orders");
    // With this timing a row waits until its time counted from the start of the playback.
    SetTimingMode(kXiTestTimingStart);
    // A dialog answer that no dialog asks for is passed over without a finding.
    AddRow(10, {{"EventType", "270"}, {"EventWindow", "Orders"}, {"EventWindowInstance", "1"}});
    AddRow(20, KeyRow("orders", 2, 'a', 1500));
    AddRow(30, KeyRow("Orders", -1, 'b', 0)); // -1 is the task window's alone
    AddRow(40, {{"EventType", "250"},
                {"EventWindow", "TaskWindow"},
                {"EventWindowInstance", "-1"},
                {"PauseLength", "2"}});
    AddRow(50, KeyRow("ORDERS", 1, 'c', 100)); // its time has passed
    AddRow(60, KeyRow("Clients", 1, 'd', 0));  // no such window
    // Drops whatever opening the windows logged, so that seen[0] is the first event played.
    LoggingController::seen.clear();
    VirtualClock::now = 10000;

    EXPECT_FALSE(Play()) << "nothing differed";
    const std::vector<Seen>& seen = LoggingController::seen;
    // Of the six rows only two reach a window. With a start at 10000 the first is due at 11500;
    // the pause moves the clock to 13500, which is past the 10100 of the last key for Orders, so
    // that one is sent at once.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, second->GetNativeWindow());
    EXPECT_EQ(seen[0].key, 'a');
    EXPECT_EQ(seen[0].at, 11500) << "not before 1,500 ms after playback began";
    EXPECT_EQ(seen[1].window, first->GetNativeWindow());
    EXPECT_EQ(seen[1].key, 'c');
    EXPECT_EQ(seen[1].at, 13500) << "the pause of 2 s, then at once";
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
    // Rows whose window cannot be found are left out silently; they count neither as findings nor
    // as a difference.
    EXPECT_TRUE(Records("ReplayError").empty());
}

// Window rows move and minimise their window; pauses wait their seconds,
// held to zero through a day.
TEST_F(PlaybackTest, WindowRowsMoveAndMinimiseAndPausesWaitWithinADay) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    XinWindow* target = window->GetNativeWindow();
    const Fields orders{{"EventWindow", "Orders"}, {"EventWindowInstance", "1"}};
    // Adds the window's two fields to a row. insert() keeps what is already there, so a row could
    // still name another window.
    auto with = [&](Fields fields) {
        fields.insert(orders.begin(), orders.end());
        return fields;
    };
    // The coordinates are written as text and may lie anywhere within what the platform allows;
    // the test does not check where this first move lands, only how the next one relates to it.
    AddRow(10, with({{"EventType", "140"}, {"EventMouseX", "30"}, {"EventMouseY", "20"}}));
    AddRow(20, with({{"EventType", "250"}, {"PauseLength", "-5"}}));
    // 100000 seconds is more than the 86400 of a day and is cut to that. Together with the -5
    // above, which waits for nothing, the clock must go from 1000 to 86401000.
    AddRow(30, with({{"EventType", "250"}, {"PauseLength", "100000"}}));
    VirtualClock::now = 1000;
    EXPECT_FALSE(Play());
    XinRect first{};
    XinWindowRectGet(target, &first);
    EXPECT_EQ(VirtualClock::now, 1000 + 86400LL * 1000) << "no wait below zero, a day at most";

    // A second move lands as far from the first as their rows lie apart.
    auto clearRows = [&] {
        // Both tables are emptied in one transaction, so the next Play() sees only the row added
        // after it and sequence 10 is free again.
        ASSERT_TRUE(suite->BeginTransaction(false));
        ASSERT_TRUE(Table("TestSubItem").DeleteAll());
        ASSERT_TRUE(Table("TestCycleSubItem").DeleteAll());
        ASSERT_TRUE(suite->EndTransaction(true));
    };
    clearRows();
    AddRow(10, with({{"EventType", "140"}, {"EventMouseX", "50"}, {"EventMouseY", "60"}}));
    EXPECT_FALSE(Play());
    XinRect second{};
    XinWindowRectGet(target, &second);
    // From (30, 20) to (50, 60) is 20 across and 40 down. Comparing distances keeps the test free
    // of any offset between the recorded point and the window's rectangle.
    EXPECT_EQ(second.left - first.left, 20);
    EXPECT_EQ(second.top - first.top, 40);
    EXPECT_EQ(second.right - second.left, first.right - first.left) << "the size is kept";

    // A size row that minimises leaves the rectangle alone.
    clearRows();
    AddRow(10,
           with({{"EventType", "150"}, {"EventMinimize", "1"}, {"EventMouseX", "5"}, {"EventMouseY", "5"}}));
    // Taken just before the playback. The row also carries the point (5, 5), which would show in
    // the rectangle if a minimising row were applied as a size too.
    XinRect before{};
    XinWindowRectGet(target, &before);
    EXPECT_FALSE(Play());
    XinRect after{};
    XinWindowRectGet(target, &after);
    EXPECT_TRUE(plat::IsIconic(FrameOfWindow(target)));
    EXPECT_EQ(std::vector<int>({after.left, after.top, after.right, after.bottom}),
              std::vector<int>({before.left, before.top, before.right, before.bottom}));
}

TEST_F(PlaybackTest, MovesWithinADragWaitForTheirOffsetsFromTheButtonDown) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    SetTimingMode(kXiTestTimingDrag);
    // The horizontal position serves as a marker for each row, since the log keeps it in the key
    // field of a mouse event.
    auto mouse = [](int32_t type, int32_t h, int32_t time) {
        return Fields{{"EventType", "100"},
                      {"EventWindow", "Orders"},
                      {"EventWindowInstance", "1"},
                      {"EventMouseType", std::to_string(type)},
                      {"EventMouseX", std::to_string(h)},
                      {"EventTime", std::to_string(time)}};
    };
    AddRow(10, mouse(kXiTestMouseMove, 1, 900)); // outside a drag: at once
    // The button down starts the count: the rows after it are due at 10000 + 300 and 10000 + 500.
    // The first move asks for 900 but comes before any button down, so its time is ignored.
    AddRow(20, mouse(kXiTestMouseDown, 2, 0));
    AddRow(30, mouse(kXiTestMouseMove, 3, 300));
    AddRow(40, mouse(kXiTestMouseUp, 4, 500));
    LoggingController::seen.clear();
    VirtualClock::now = 10000;
    EXPECT_FALSE(Play());
    std::vector<std::pair<int32_t, int64_t>> got;
    for (const Seen& s : LoggingController::seen)
        got.push_back({s.key, s.at});
    EXPECT_EQ(got,
              (std::vector<std::pair<int32_t, int64_t>>{{1, 10000}, {2, 10000}, {3, 10300}, {4, 10500}}));
}

TEST_F(PlaybackTest, AFileCheckpointRecordsItsDifferenceAndEachPlaybackStartsAfresh) {
    // FileName is the file that the application under test would have written, CopyFileName the
    // one kept from the recording. The extra line in the copy is the difference to be found.
    const std::string fresh = folder + "/out.txt", copy = folder + "/out.copy";
    std::ofstream(fresh) << "one\ntwo\n";
    std::ofstream(copy) << "one\ntwo\nthree\n";
    AddRow(10, {{"EventType", "240"},
                {"EventWindow", "TaskWindow"},
                {"EventWindowInstance", "-1"},
                {"FileName", fresh},
                {"CopyFileName", copy}});
    // The second round repeats the same playback. If findings were kept, it would see two rows in
    // place of one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(Play());
        const std::vector<Record> rows = Records("ReplayError");
        ASSERT_EQ(rows.size(), 1u) << "the second playback starts with an empty table";
        // A difference in content has an error type of its own and names both files, unlike the
        // plain finding expected at the end of this test.
        EXPECT_EQ(rows[0].at("ErrorType"), "100");
        EXPECT_EQ(rows[0].at("SavedFile"), copy);
        EXPECT_EQ(rows[0].at("NewFile"), fresh);
    }
    // A file that cannot be opened is a plain finding.
    std::filesystem::remove(fresh);
    EXPECT_TRUE(Play());
    ASSERT_EQ(Records("ReplayError").size(), 1u);
    EXPECT_EQ(Records("ReplayError")[0].at("ErrorType"), "50");
}

// Calls CompareTextFiles directly on streams in memory, with no suite or window needed.
TEST(FileCheckpointLines, LinesAreComparedByteForByteUpToTheLineLimit) {
    const std::string longLine(2500, 'x');
    struct Case {
        const char* name;
        // Texts with a NUL byte are built with an explicit length, as a plain literal would end at
        // the NUL and hide the part that matters.
        std::string fresh, recorded;
        bool differs;
        // In all five cases this equals the number of line feeds in the fresh text: "a\nb" gives 1
        // because its last line is not ended, and the longer recorded copy does not raise the 2 of
        // "one\ntwo\n".
        int32_t lines;
    } const cases[] = {
        {"equal, NUL bytes included", std::string("a\0b\nc\n", 6), std::string("a\0b\nc\n", 6), false, 2},
        {"a difference after a NUL byte", std::string("a\0b\n", 4), std::string("a\0c\n", 4), true, 1},
        {"the recorded copy has one line more", "one\ntwo\n", "one\ntwo\nthree\n", true, 2},
        {"a difference past the line limit", longLine + "1\n", longLine + "2\n", true, 1},
        {"no final line feed in the fresh file", "a\nb", "a\nb\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fmemopen takes a writable buffer and does not copy it when given one, so these copies
        // must live until both streams are closed.
        std::string fresh = c.fresh, recorded = c.recorded;
        FILE* a = fmemopen(fresh.data(), fresh.size(), "r");
        FILE* b = fmemopen(recorded.data(), recorded.size(), "r");
        ASSERT_TRUE(a && b);
        const TextFileComparison got = CompareTextFiles(a, b);
        std::fclose(a);
        std::fclose(b);
        EXPECT_EQ(got.differs, c.differs);
        EXPECT_EQ(got.lines, c.lines);
    }
}

// The text of the file with every "from" replaced by "to", written back.
void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Fails when the text is absent; otherwise a playback after an edit that changed nothing would
    // compare the old snapshot.
    ASSERT_NE(text.find(from), std::string::npos) << text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text does not loop for ever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    // The temporary stream is closed at the end of the statement, so the new text is on disk when
    // the function returns.
    std::ofstream(path, std::ios::trunc) << text;
}

TEST_F(PlaybackTest, StateCheckpointsAreTakenAgainAndComparedWithTheRecordedSnapshots) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    // Recorded by the recorder itself: the application state first, then the
    // active window's.
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // Writes two rows, one for each snapshot, and a file for each. Recording and Play() use the
    // same item, so these rows are what is played below.
    Controller().CheckpointWindowState();
    Controller().EndRecording();
    const std::vector<Record> recorded = SubItems();
    ASSERT_EQ(recorded.size(), 2u);
    ASSERT_EQ(recorded[0].at("EventType"), "210");
    ASSERT_EQ(recorded[1].at("EventType"), "220");
    // Both names are read here because the test edits the files later, between playbacks.
    const std::string applicationFile = recorded[0].at("FileName"), windowFile = recorded[1].at("FileName");

    EXPECT_FALSE(Play()) << "the same windows give the same snapshots";
    EXPECT_TRUE(Records("ReplayError").empty());
    EXPECT_EQ(Controller().GetNodeDifferenceCount(), 0);

    // The recorded window had another name: each snapshot differs.
    ReplaceInFile(applicationFile, "Orders", "Clients");
    // Only the files change; the open window is still called Orders. The windows now differ by
    // name in both snapshots, so each must yield findings.
    ReplaceInFile(windowFile, "Orders", "Clients");
    EXPECT_TRUE(Play());
    std::vector<Record> rows = Records("ReplayError");
    // At least two and no exact number, because how many rows a changed name gives depends on
    // where it occurs in the snapshots.
    ASSERT_GE(rows.size(), 2u);
    bool sawApplication = false, sawWindow = false;
    for (const Record& r : rows) {
        EXPECT_EQ(r.at("ErrorType"), "110") << r.at("Message");
        sawApplication = sawApplication || r.at("Message").find("ApplicationState") != std::string::npos;
        sawWindow = sawWindow || r.at("Message").find("WindowState") != std::string::npos;
    }
    EXPECT_TRUE(sawApplication && sawWindow);
    // One entry for each row, and none left from the playback before.
    EXPECT_EQ(Controller().GetNodeDifferenceCount(), static_cast<int32_t>(rows.size()))
        << "every finding can be accepted";

    // A recorded snapshot that does not parse, and a window-state row that
    // names the task window, are findings of their own.
    std::ofstream(applicationFile, std::ios::trunc) << "ApplicationState { Window { ";
    AddRow(30, {{"EventType", "220"},
                {"EventWindow", "TaskWindow"},
                {"EventWindowInstance", "-1"},
                {"FileName", windowFile}});
    EXPECT_TRUE(Play());
    // Counts the plain findings only. The window snapshot still says Clients and goes on giving
    // rows of type 110, which the loop steps over.
    int plain = 0;
    bool namedTaskWindow = false;
    for (const Record& r : Records("ReplayError")) {
        if (r.at("ErrorType") != "50")
            continue;
        ++plain;
        namedTaskWindow = namedTaskWindow || r.at("Message").find("TaskWindow") != std::string::npos;
    }
    EXPECT_EQ(plain, 2) << "the unreadable snapshot and the task window";
    EXPECT_TRUE(namedTaskWindow);
}

// The endings of an own file database's set.
const char* const kSetEndings[] = {".def", ".inf", ".dat", ".idx"};

// A folder of its own outside the test's project folder, removed with it.
struct OutsideFolder {
    // mkdtemp fills in the pattern's last six characters in place, so pattern holds the real name
    // afterwards. On failure path stays empty, which the tests check before they use it.
    OutsideFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/qnrecoutXXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    // The error code form of remove_all does not throw on a failed removal, which matters in a
    // destructor. An empty path means that nothing was made.
    ~OutsideFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

class DatabaseRestoreTest : public PlaybackTest {
protected:
    // A second own file database of the project, open in the test folder
    // as "shop", and a copy of its set in the test-suite folder.
    void SetUp() override {
        PlaybackTest::SetUp();
        // The shop database takes the suite's schema under another name. Replacing by length works
        // only while the schema text begins with exactly "Name(QNTestSuite)".
        std::string schema = SuiteSchema();
        schema.replace(0, std::string("Name(QNTestSuite)").size(), "Name(Shop)");
        project->schemas["Shop"] = schema;
        // The definition is read by name, so the schema has to be in the project before this call.
        Root().AddDatabaseDefinition(*dbtest::ReaderOf("Name(Shop) LookupName(Shop) Engine(KFS2)",
                                                       runtimetest::DefinitionSchema(), definitions,
                                                       dbErrors));
        // The new definition was added last, so the last entry is the shop.
        shop = Root().Definitions().At(Root().Definitions().GetCount() - 1)->database;
        ASSERT_TRUE(shop.IsSet());
        ASSERT_TRUE(shop->Create(XiString("shop"), XiString(), XiString(), XiString()));
        // Accepts a Create that leaves the database open as well as one that does not.
        ASSERT_TRUE(shop->IsOpen() || shop->Open(XiString("shop"), XiString(), XiString(), XiString()));
        // Both are paths without an ending; the four endings are added wherever a single file is
        // meant.
        live = folder + "/shop";
        copy = std::string(Controller().GetFolder().c_str()) + "/shopcopy";
        for (const char* ending : kSetEndings)
            std::filesystem::copy_file(live + ending, copy + ending);
    }
    // The shop is closed first, while the suite and its folder that the base class takes down are
    // still there.
    void TearDown() override {
        if (shop.IsSet())
            (void)shop->Close(true);
        PlaybackTest::TearDown();
    }
    // FileName is the set to be overwritten and CopyFileName the set to restore from. The row
    // belongs to the task window and so needs no open window.
    void AddRestoreRow(const std::string& item, const std::string& target) {
        AddRowOf(item, 10,
                 {{"EventType", "230"},
                  {"EventWindow", "TaskWindow"},
                  {"EventWindowInstance", "-1"},
                  {"FileName", target},
                  {"CopyFileName", copy},
                  {"DatabaseName", "Shop"}});
    }
    XiDbDatabase shop;
    std::string live, copy;
};

TEST_F(DatabaseRestoreTest, ADatabaseCheckpointRestoresTheWholeCopyOrLeavesTheDatabaseAsItWas) {
    AddRestoreRow("Item", live);
    EXPECT_FALSE(Play()) << "the whole copy restored";
    EXPECT_TRUE(shop->IsOpen());

    // One file of the copy missing: nothing of the live set is touched.
    std::ofstream(copy + ".dat", std::ios::app) << "changed";
    // The missing file is the last of the four endings and the data file was changed before it. A
    // restore that copied file by file without checking first would have put the longer data file
    // in place, and the size check would show it.
    std::filesystem::remove(copy + ".idx");
    const auto liveSize = std::filesystem::file_size(live + ".dat");
    EXPECT_TRUE(Play());
    const std::vector<Record> rows = Records("ReplayError");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ErrorType"), "50");
    EXPECT_EQ(std::filesystem::file_size(live + ".dat"), liveSize);
    EXPECT_TRUE(shop->IsOpen()) << "reopened after the refused restore too";
    // Files are first staged beside the live ones under this extra ending; a refused restore must
    // not leave any behind.
    for (const char* ending : kSetEndings)
        EXPECT_FALSE(std::filesystem::exists(live + ending + std::string(".restore"))) << ending;
}

TEST_F(DatabaseRestoreTest, ATargetOutsideTheProjectsFolderIsRefusedAndNothingIsWrittenThere) {
    OutsideFolder outside;
    ASSERT_FALSE(outside.path.empty());
    std::filesystem::create_directory(folder + "/inner");
    // Gives a path that lies within the project folder by its text but leads out of it on disk, so
    // comparing path prefixes alone would accept it.
    std::filesystem::create_directory_symlink(outside.path, folder + "/inner/out");
    struct Case {
        const char* name;
        std::string target;
    };
    // The second target climbs from inner through the test folder to its parent and down again;
    // the third does the same by a relative path. Both must be refused for where they lead, not
    // for how they are written.
    const Case cases[] = {
        {"absolute elsewhere", outside.path + "/shop"},
        {"up and out",
         folder + "/inner/../../" + std::filesystem::path(outside.path).filename().string() + "/shop"},
        {"relative up and out", "../../" + std::filesystem::path(outside.path).filename().string() + "/shop"},
        {"folder linked out", folder + "/inner/out/shop"},
        {"root", "/shop"},
    };
    const auto liveSize = std::filesystem::file_size(live + ".dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each target is played as an item named after the case, so the rows of earlier cases are
        // not played again.
        AddRestoreRow(c.name, c.target);
        EXPECT_TRUE(Play(c.name));
        const std::vector<Record> rows = Records("ReplayError");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("ErrorType"), "50");
        // The finding quotes the target as the row has it, not in a resolved form.
        EXPECT_NE(rows[0].at("Message").find(c.target), std::string::npos) << rows[0].at("Message");
        EXPECT_NE(rows[0].at("Message").find("outside the project"), std::string::npos)
            << rows[0].at("Message");
        // Also covers the linked folder, whose target is this very directory.
        EXPECT_TRUE(std::filesystem::is_empty(outside.path)) << "nothing written outside";
        EXPECT_TRUE(shop->IsOpen()) << "the database is left as it was";
        EXPECT_EQ(std::filesystem::file_size(live + ".dat"), liveSize);
    }
}

TEST_F(DatabaseRestoreTest, StagingNeverWritesThroughALinkAndTheSetKeepsItsPermissions) {
    OutsideFolder outside;
    ASSERT_FALSE(outside.path.empty());
    // A link planted under a staging name, and the data file made private.
    const std::string victim = outside.path + "/victim";
    std::ofstream(victim) << "keep";
    // The link sits exactly where the data file would be staged. Opening that name for writing in
    // the plain way would follow the link and overwrite the victim.
    std::filesystem::create_symlink(victim, live + ".dat.restore");
    using std::filesystem::perms;
    // The live file gets mode 0600 and the copy 0744, so the check after the restore can tell
    // whose permissions were kept.
    std::filesystem::permissions(live + ".dat", perms::owner_read | perms::owner_write);
    std::filesystem::permissions(copy + ".dat", perms::owner_all | perms::group_read | perms::others_read);
    // The added bytes make the copy longer than the live file, so its size proves that the restore
    // took place.
    std::ofstream(copy + ".dat", std::ios::app) << "recorded";
    const auto copySize = std::filesystem::file_size(copy + ".dat");
    // Reached through a link to the project's own folder: still inside it.
    std::filesystem::create_directory_symlink(folder, folder + "/again");
    AddRestoreRow("Item", folder + "/again/shop");
    EXPECT_TRUE(Play() == !Records("ReplayError").empty());
    // Other findings are allowed, but none may refuse the target: the link leads back into the
    // project's folder.
    for (const Record& r : Records("ReplayError"))
        EXPECT_EQ(r.at("Message").find("outside the project"), std::string::npos) << r.at("Message");
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep")
        << "the link's target is untouched";
    // The live name must be a file of its own; moving the planted link into place would also give
    // it the right name.
    EXPECT_FALSE(std::filesystem::is_symlink(live + ".dat"));
    EXPECT_EQ(std::filesystem::file_size(live + ".dat"), copySize) << "the copy is in place";
    EXPECT_EQ(std::filesystem::status(live + ".dat").permissions(), perms::owner_read | perms::owner_write);
    // symlink_status looks at the link itself. A plain exists() would follow it and miss a link
    // left behind whose target is gone.
    for (const char* ending : kSetEndings)
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(live + ending + std::string(".restore"))))
            << ending;
}

TEST_F(PlaybackTest, ATaskWindowCloseAsksWhetherToQuitAndResumeGoesOn) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    // Closing the task window would end the application, so playback asks first, and the key row
    // after it shows whether the playback went on.
    AddRow(10, {{"EventType", "160"}, {"EventWindow", "TaskWindow"}, {"EventWindowInstance", "-1"}});
    AddRow(20, KeyRow("Orders", 1, 'a', 0));
    asked.clear();
    // Presses the second button in place of a user. The other answer, Quit, is not tried here.
    answers = {"Resume"};
    LoggingController::seen.clear();
    EXPECT_FALSE(Play());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Allow the recorded sequence to quit the application?"), std::string::npos)
        << asked[0];
    ASSERT_GE(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], "Quit");
    EXPECT_EQ(buttons[1], "Resume");
    ASSERT_FALSE(LoggingController::seen.empty()) << "the next row was played";
    EXPECT_EQ(LoggingController::seen.back().key, 'a');
}

// A row whose handling ends the playback and starts another: the inner one empties the
// rows the outer loop is playing from, and the outer one must neither read the freed row
// nor play on.
TEST_F(PlaybackTest, APlaybackStartedByAPlayedRowLeavesTheOuterOneSound) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    AddRow(10, KeyRow("Orders", 1, 'a', 0));
    AddRow(20, KeyRow("Orders", 1, 'b', 0));
    // The inner playback uses its own item, whose single key 'z' tells its events apart from the
    // outer ones.
    AddRowOf("Other", 10, KeyRow("Orders", 1, 'z', 0));
    bool nested = false;
    // Runs while the outer playback is inside its first row. EndRecording brings the controller
    // out of that playback; a Play() that is asked for while the controller is busy recording is
    // refused, as the next test shows.
    LoggingController::onFirstEvent = [&] {
        Controller().EndRecording();
        nested = true;
        (void)Play("Other");
    };
    LoggingController::seen.clear();
    (void)Play();
    // The hook refers to local variables of this test and must not outlive them.
    LoggingController::onFirstEvent = nullptr;
    EXPECT_TRUE(nested);
    std::string keys;
    for (const auto& s : LoggingController::seen)
        if (s.key >= 'a' && s.key <= 'z')
            keys += static_cast<char>(s.key);
    // 'a' comes from the outer playback and 'z' from the inner one started during it. A 'b' would
    // mean that the outer loop went on with its rows.
    EXPECT_EQ(keys.substr(0, 2), "az") << keys;
    EXPECT_EQ(keys.find('b'), std::string::npos) << "the outer playback went on after it ended: " << keys;
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
}

TEST_F(PlaybackTest, APlaybackAskedForWhileRecordingIsRefusedAndTheRecordingGoesOn) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    AddRow(10, KeyRow("Orders", 1, 'a', 0));
    // Recording goes to another item, so the row written for "Item" is not touched and would be
    // played if the request were accepted.
    ASSERT_TRUE(Begin(kXiTestTimingNone, "Other"));
    LoggingController::seen.clear();
    EXPECT_FALSE(Play());
    EXPECT_TRUE(LoggingController::seen.empty()) << "nothing was played";
    // The refusal must leave the recording as it is; EndRecording can then close it in the normal
    // way.
    EXPECT_EQ(Controller().GetState(), kXiTestRecording);
    Controller().EndRecording();
    // A name row without its key columns is refused too.
    XiDbRow partial = dbtest::RowOf(Table("TestItem"), {"Class", "Item", "1", "App"});
    EXPECT_FALSE(Controller().Playback(*partial));
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
}

// The same starting values for each file or folder dialog, so a test can see which parts the
// answer replaced. The recorded answers of the next test also match against them.
XinFileSpec Request() {
    XinFileSpec file{};
    std::strcpy(file.name, "a.txt");
    std::strcpy(file.directory, "/data");
    return file;
}

// The hook on the first key raises a dialog while later rows are still waiting. Playback looks
// ahead for a recorded answer that fits; if one does, it is used up and nothing is shown, and if
// not, the real dialog appears and the rows are played as usual.
TEST_F(PlaybackTest, DialogsRaisedDuringPlaybackTakeTheMatchingRecordedAnswer) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    // The three file name columns hold the button labels and EventKey the button chosen. Message
    // and labels must all fit the question, which the next two cases after the matching one break
    // in turn.
    const Fields question{{"EventType", "270"}, {"EventMouseType", "120"}, {"DialogTitle", "Go?"},
                          {"FileName", "Yes"},  {"CopyFileName", "No"},    {"FinalFileName", "Cancel"},
                          {"EventKey", "1"},    {"EventWindow", "Orders"}, {"EventWindowInstance", "1"}};
    // EventKey holds the size of the caller's buffer, which has to match, and the next field
    // whether the prompt was accepted. A null text leaves FileName unset.
    auto prompt = [](const char* size, const char* accepted, const char* text) {
        Fields f{{"EventType", "270"},
                 {"EventMouseType", "140"},
                 {"DialogTitle", "Name?"},
                 {"EventKey", size},
                 {"EventControlScrollAction", accepted}};
        if (text)
            f["FileName"] = text;
        return f;
    };
    // FileName and DatabaseName repeat what Request() puts in, FinalFileName is the choice and
    // EventKey the result. The "0" in EventControlScrollAction stands for an open request, so the
    // same row does not answer a save.
    const Fields openFile{{"EventType", "270"},
                          {"EventMouseType", "100"},
                          {"DialogTitle", "Open"},
                          {"EventControlScrollAction", "0"},
                          {"FileName", "a.txt"},
                          {"DatabaseName", "/data"},
                          {"FinalFileName", "/other/b.txt"},
                          {"EventKey", "0"}};
    Fields cancelledFile = openFile, tooLong = openFile;
    cancelledFile["FinalFileName"] = "/data/a.txt", cancelledFile["EventKey"] = "1";
    // The directory alone is longer than the request can hold. The dialog then reports 1, as for a
    // cancel, and leaves the request as it was, with no shortened path.
    tooLong["FinalFileName"] = "/" + std::string(kXinFileSpecText, 'd') + "/b.txt";
    Fields folder = openFile;
    // A folder answer changes the directory only, so the expected result still has the name a.txt.
    folder.erase("EventControlScrollAction");
    folder["EventMouseType"] = "160", folder["DialogTitle"] = "Where?", folder["FinalFileName"] = "/chosen";
    // Activation rows may stand between the event and its answer and are skipped along with it. A
    // key row there ends the search, so the dialog is shown and the key is still played.
    const Fields activation{{"EventType", "130"}, {"EventWindow", "Orders"}, {"EventWindowInstance", "1"}};
    Fields colour{{"EventType", "270"}, {"EventMouseType", "150"}, {"ChosenColor", "1193046"}};
    Fields colourCancelled = colour;
    // Without this field a colour counts as chosen; "0" makes it a cancel.
    colourCancelled["EventControlScrollAction"] = "0";

    char buffer[32];
    std::string answer;
    const std::function<void()> askGo = [&] {
        answer = std::to_string(application->Ask("Yes", "No", "Cancel", "%s", "Go?"));
    };
    // PromptString answers null on a cancel, which is turned into a word here so that the case can
    // compare it.
    const std::function<void()> promptName = [&] {
        const char* got = application->PromptString("Name?", buffer, 32);
        answer = got ? got : "null";
    };
    // What the dialog leaves in the request: the result, the directory and the name.
    const std::function<void()> chooseFile = [&] {
        XinFileSpec file = Request();
        const int32_t result = application->ChooseFile(&file, "Open", 0);
        answer = std::to_string(result) + " " + file.directory + " " + file.name;
    };
    const std::function<void()> chooseFolder = [&] {
        XinFileSpec file = Request();
        const int32_t result = application->ChooseFolder("Where?", &file);
        answer = std::to_string(result) + " " + file.directory + " " + file.name;
    };
    struct Case {
        const char* name;
        std::vector<Fields> rows; // between the event that raises the dialog and the last key 'z'
        std::function<void()> dialog;
        const char* answer; // null: not checked
        bool shown;
        std::vector<int32_t> later; // the keys played after the raising event
    } const cases[] = {
        {"the same question", {question}, askGo, "1", false, {'z'}},
        {"another message",
         {question},
         [&] { answer = std::to_string(application->Ask("Yes", "No", "Cancel", "%s", "Stop?")); },
         nullptr,
         true,
         {'z'}},
        {"no third label",
         {question},
         [&] { (void)application->Ask("Yes", "No", nullptr, "%s", "Go?"); },
         nullptr,
         true,
         {'z'}},
        {"a cancelled prompt", {prompt("32", "0", nullptr)}, promptName, "null", false, {'z'}},
        {"another buffer size", {prompt("16", "1", "abc")}, promptName, nullptr, true, {'z'}},
        {"a text longer than the buffer",
         {prompt("4", "1", "abcdefgh")},
         [&] {
             // Four bytes hold three characters and the ending NUL, so "abcdefgh" comes back as
             // "abc". The recorded size must be 4 too, or the answer would not match.
             char small[4];
             const char* got = application->PromptString("Name?", small, 4);
             answer = got ? got : "null";
         },
         "abc",
         false,
         {'z'}},
        {"an open answer to a save request",
         {openFile},
         [&] {
             XinFileSpec file = Request();
             (void)application->ChooseFile(&file, "Open", 1);
         },
         nullptr,
         true,
         {'z'}},
        {"a chosen file",
         {openFile},
         chooseFile,
         "0 /other/ b.txt",
         false,
         {'z'}},
        {"a cancelled file dialog", {cancelledFile}, chooseFile, "1 /data a.txt", false, {'z'}},
        {"a chosen path too long for the request", {tooLong}, chooseFile, "1 /data a.txt", false, {'z'}},
        {"a chosen folder", {folder}, chooseFolder, "0 /chosen a.txt", false, {'z'}},
        {"activations before the answer", {activation, activation, question}, askGo, "1", false, {'z'}},
        {"an event before any answer", {KeyRow("Orders", 1, 'e', 0)}, askGo, nullptr, true, {'e', 'z'}},
        {"a recorded colour",
         {colour},
         [&] {
             // Starts at 0, so the expected number can only have come from the recorded row.
             XiColor chosen(0);
             const bool got = application->ChooseColor(XiColor(0), &chosen);
             answer = std::to_string(got) + " " + std::to_string(chosen.word);
         },
         "1 1193046",
         false,
         {'z'}},
        {"a recorded cancel of the colour",
         {colourCancelled},
         [&] {
             XiColor chosen(0);
             answer = std::to_string(application->ChooseColor(XiColor(0), &chosen));
         },
         "0",
         false,
         {'z'}},
    };
    // Counts up for unique item names, because rows stay in the tables from case to case.
    int32_t item = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is its own test item of the suite.
        const std::string name = "Item" + std::to_string(++item);
        int32_t sequence = 10;
        auto add = [&](const Fields& fields) {
            Fields withItem = fields;
            AddRowOf(name, sequence, withItem);
            sequence += 10;
        };
        // 'k' is the event that raises the dialog and 'z' shows that the playback reached its end,
        // whatever lies between them.
        add(KeyRow("Orders", 1, 'k', 0));
        for (const Fields& row : c.rows)
            add(row);
        add(KeyRow("Orders", 1, 'z', 0));
        // Must come after the last use of the windows and before the playback, as the hook runs
        // only when the log grows from empty to one entry.
        LoggingController::seen.clear();
        asked.clear();
        answers = {"escape"}; // a dialog shown is cancelled
        answer.clear();
        LoggingController::onFirstEvent = c.dialog;
        XiDbRow test =
            dbtest::RowOf(Table("TestCycleSubItem"), {"Cycle", "Build", "Class", name.c_str(), "App"});
        // No finding in any case: a dialog without a recorded answer is shown, not reported as a
        // difference.
        EXPECT_FALSE(Controller().Playback(*test));
        LoggingController::onFirstEvent = nullptr;
        if (c.answer) {
            EXPECT_EQ(answer, c.answer);
        }
        // The list of shown dialogs is empty exactly when the recorded answer was used.
        EXPECT_EQ(!asked.empty(), c.shown);
        // Only the key events that reached the window: a dialog shown moves the focus too.
        std::vector<int32_t> later;
        // Starts at 1 to leave out the 'k' that raised the dialog.
        for (size_t i = 1; i < LoggingController::seen.size(); ++i)
            if (LoggingController::seen[i].window == window->GetNativeWindow() &&
                LoggingController::seen[i].type == XinEventCharacter)
                later.push_back(LoggingController::seen[i].key);
        EXPECT_EQ(later, c.later);
    }
}

// A file and a folder chosen while recording come back from playback where
// the dialogs themselves put them.
TEST_F(PlaybackTest, RecordedFileAndFolderAnswersReplayAsTheDialogsGaveThem) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    std::string chosen;
    // Called twice: directly while recording, then as the hook during playback. Both runs write
    // their result to the same string, so the first is set aside before the second.
    const std::function<void()> chooseBoth = [&] {
        XinFileSpec file = Request();
        const int32_t fileResult = application->ChooseFile(&file, "Open", 0);
        XinFileSpec where = Request();
        const int32_t folderResult = application->ChooseFolder("Where?", &where);
        chosen = std::to_string(fileResult) + " " + file.directory + " " + file.name + " | " +
                 std::to_string(folderResult) + " " + where.directory + " " + where.name;
    };
    ASSERT_TRUE(Begin(kXiTestTimingNone));
    // Places 'k' before the two answers, so that in playback the hook runs when they are next in
    // line.
    Controller().RecordEvent(window->GetNativeWindow(), Key(XinEventCharacter, 'k'));
    answers = {"/other/b.txt", "/chosen"};
    chooseBoth();
    const std::string recorded = chosen;
    Controller().RecordEvent(window->GetNativeWindow(), Key(XinEventCharacter, 'z'));
    Controller().EndRecording();
    // Compares the first 16 characters, the file's part of the result, to be sure that the
    // recording itself went as meant before it is used as the expected value.
    ASSERT_EQ(recorded.substr(0, 16), "0 /other/ b.txt ") << recorded;

    chosen.clear();
    asked.clear();
    // A dialog shown after all would be cancelled and change the result, so the test fails and
    // does not wait for a user.
    answers = {"escape"};
    // The recording logged its own two keys; without this the hook would not run on the played
    // 'k'.
    LoggingController::seen.clear();
    LoggingController::onFirstEvent = chooseBoth;
    EXPECT_FALSE(Play());
    LoggingController::onFirstEvent = nullptr;
    EXPECT_TRUE(asked.empty()) << "both answers came from the recording";
    EXPECT_EQ(chosen, recorded);
}

} // namespace
} // namespace testrectest
