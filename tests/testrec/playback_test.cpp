// Playback of recorded rows written straight into the suite database: what
// reaches the windows and when (by the test clock), which rows are skipped,
// the checkpoints' findings and the states around a playback.

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/db/core/db_test_support.h"
#include "tests/testrec/recorder_fixture.h"

namespace testrectest {
namespace {

// One event that reached the controller from a window during playback.
struct Seen {
    XinWindow* window;
    uint32_t type;
    int32_t key; // the key of a key event, the horizontal position of a mouse event
    int64_t at;  // test-clock milliseconds
};

// The recorder, also keeping every event the application hands it: the
// windows' own log of what playback sent them.
class LoggingController : public XiCvTestControllerImp {
public:
    static inline std::vector<Seen> seen;
    void RecordEvent(XinWindow* window, const XinEvent& event) override {
        const bool mouse = event.type >= XinEventMouseDown && event.type <= XinEventMouseDouble;
        seen.push_back({window, event.type, mouse ? event.v.mouse.h : event.v.key.key, VirtualClock::now});
        XiCvTestControllerImp::RecordEvent(window, event);
    }
};

void MakeLogging(XiCvTestController& out) {
    out = XiCvTestController(new LoggingController);
}

using Fields = std::map<std::string, std::string>;

class PlaybackTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        (void)SetTestControllerMaker(&MakeLogging);
        LoggingController::seen.clear();
        DefineSuite();
        application->SetTestMode(true);
    }
    void TearDown() override {
        application->SetTestMode(false);
        RecorderTest::TearDown();
    }
    XiDbTableImp& Table(const char* name) {
        XiHandle<XiDbTableImp> found;
        suite->FindTable(found, XiString(name));
        EXPECT_TRUE(found.IsSet()) << name;
        return *found;
    }
    static void Set(XiDbRowImp& row, const std::string& name, const std::string& value) {
        XiDbColumn column = row.FindColumn(XiString(name.c_str()));
        ASSERT_TRUE(column.IsSet()) << name;
        (void)column->GetValue()->AssignFrom(XiValue(value.c_str()));
    }
    // A recorded row pair of the test "Item" with the fields of the item row.
    void AddRow(int32_t sequence, const Fields& fields) {
        XiDbRow item(new XiDbRowImp(Table("TestSubItem")));
        XiDbRow cycle(new XiDbRowImp(Table("TestCycleSubItem")));
        for (XiDbRowImp* row : {item.Get(), cycle.Get()}) {
            Set(*row, "TestClassID", "Class");
            Set(*row, "TestItemID", "Item");
            Set(*row, "ApplicationID", "App");
            Set(*row, "TestSubItemSequenceNbr", std::to_string(sequence));
        }
        Set(*cycle, "TestCycleID", "Cycle");
        Set(*cycle, "BuildID", "Build");
        for (const auto& [name, value] : fields)
            Set(*item, name, value);
        ASSERT_TRUE(suite->BeginTransaction(false));
        EXPECT_TRUE(Table("TestSubItem").InsertRecord(*item, false));
        EXPECT_TRUE(Table("TestCycleSubItem").InsertRecord(*cycle, false));
        ASSERT_TRUE(suite->EndTransaction(true));
    }
    void SetTimingMode(int32_t mode) {
        ASSERT_TRUE(suite->BeginTransaction(false));
        EXPECT_TRUE(Table("TestItem")
                        .InsertRecord(*dbtest::RowOf(Table("TestItem"),
                                                     {"Class", "Item", std::to_string(mode).c_str(), "App"}),
                                      false));
        ASSERT_TRUE(suite->EndTransaction(true));
    }
    bool Play() {
        XiDbRow test = dbtest::RowOf(Table("TestCycleSubItem"), {"Cycle", "Build", "Class", "Item", "App"});
        return Controller().Playback(*test);
    }
};

Fields KeyRow(const char* window, int32_t instance, char key, int32_t time) {
    return {{"EventType", "110"},
            {"EventWindow", window},
            {"EventWindowInstance", std::to_string(instance)},
            {"EventKey", std::to_string(int(key))},
            {"EventTime", std::to_string(time)}};
}

TEST_F(PlaybackTest, RowsReachTheirWindowsAtTheirRecordedTimes) {
    XiHandle<XiCvWindowImp> first = Open({}, {}, "Orders");
    XiHandle<XiCvWindowImp> second = Open({}, {}, "Orders");
    SetTimingMode(kXiTestTimingStart);
    AddRow(10, {{"EventType", "270"}, {"EventWindow", "Orders"}, {"EventWindowInstance", "1"}});
    AddRow(20, KeyRow("orders", 2, 'a', 1500));
    AddRow(30, KeyRow("Orders", -1, 'b', 0)); // -1 is the task window's alone
    AddRow(40, {{"EventType", "250"},
                {"EventWindow", "TaskWindow"},
                {"EventWindowInstance", "-1"},
                {"PauseLength", "2"}});
    AddRow(50, KeyRow("ORDERS", 1, 'c', 100)); // its time has passed
    AddRow(60, KeyRow("Clients", 1, 'd', 0));  // no such window
    LoggingController::seen.clear();
    VirtualClock::now = 10000;

    EXPECT_FALSE(Play()) << "nothing differed";
    const std::vector<Seen>& seen = LoggingController::seen;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, second->GetNativeWindow());
    EXPECT_EQ(seen[0].key, 'a');
    EXPECT_EQ(seen[0].at, 11500) << "not before 1,500 ms after playback began";
    EXPECT_EQ(seen[1].window, first->GetNativeWindow());
    EXPECT_EQ(seen[1].key, 'c');
    EXPECT_EQ(seen[1].at, 13500) << "the pause of 2 s, then at once";
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
    EXPECT_TRUE(Records("ReplayError").empty());
}

TEST_F(PlaybackTest, MovesWithinADragWaitForTheirOffsetsFromTheButtonDown) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    SetTimingMode(kXiTestTimingDrag);
    auto mouse = [](int32_t type, int32_t h, int32_t time) {
        return Fields{{"EventType", "100"},
                      {"EventWindow", "Orders"},
                      {"EventWindowInstance", "1"},
                      {"EventMouseType", std::to_string(type)},
                      {"EventMouseX", std::to_string(h)},
                      {"EventTime", std::to_string(time)}};
    };
    AddRow(10, mouse(kXiTestMouseMove, 1, 900)); // outside a drag: at once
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
    const std::string fresh = folder + "/out.txt", copy = folder + "/out.copy";
    std::ofstream(fresh) << "one\ntwo\n";
    std::ofstream(copy) << "one\ntwo\nthree\n";
    AddRow(10, {{"EventType", "240"},
                {"EventWindow", "TaskWindow"},
                {"EventWindowInstance", "-1"},
                {"FileName", fresh},
                {"CopyFileName", copy}});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(Play());
        const std::vector<Record> rows = Records("ReplayError");
        ASSERT_EQ(rows.size(), 1u) << "the second playback starts with an empty table";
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

TEST_F(PlaybackTest, APlaybackAskedForWhileRecordingIsRefusedAndTheRecordingGoesOn) {
    XiHandle<XiCvWindowImp> window = Open({}, {}, "Orders");
    AddRow(10, KeyRow("Orders", 1, 'a', 0));
    ASSERT_TRUE(Begin(kXiTestTimingNone, "Other"));
    LoggingController::seen.clear();
    EXPECT_FALSE(Play());
    EXPECT_TRUE(LoggingController::seen.empty()) << "nothing was played";
    EXPECT_EQ(Controller().GetState(), kXiTestRecording);
    Controller().EndRecording();
    // A name row without its key columns is refused too.
    XiDbRow partial = dbtest::RowOf(Table("TestItem"), {"Class", "Item", "1", "App"});
    EXPECT_FALSE(Controller().Playback(*partial));
    EXPECT_EQ(Controller().GetState(), kXiTestIdle);
}

} // namespace
} // namespace testrectest
