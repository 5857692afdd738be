// The recorder's row and timing tables over both storages a project may
// give its suite.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/xin_services.h"
#include "tests/testrec/recorder_fixture.h"
#include "xi/lib/xi_event.h"

namespace testrectest {
namespace {

// The row and timing tables run over both storages a project may give its
// suite: an own file database, and an SQLite file through ODBC whose rows
// SQLite's own command reads back.
enum class Storage { kOwnFile, kSqlite };

class RecorderRowsTest : public RecorderTest, public testing::WithParamInterface<Storage> {
protected:
    // Must be the first call of a test. GTEST_SKIP and ASSERT_TRUE return from this function only,
    // not from the test that called it, which is why the tests ask IsSkipped() before they go on.
    void DefineStorage() {
        if (GetParam() == Storage::kOwnFile)
            return DefineSuite();
        // Both parts are needed: the sqlite3 command on the shell's path, for which std::system
        // gives 0, and the driver library at this one fixed path.
        const bool ready = std::system("command -v sqlite3 >/dev/null") == 0 &&
                           std::filesystem::exists("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
        const char* ci = std::getenv("CI");
        // With CI set to exactly "true" a missing tool is not skipped but falls through to the
        // assertion and fails the run; with CI unset, or set to "1", the test is skipped.
        if (!ready && !(ci && std::string(ci) == "true"))
            GTEST_SKIP() << "sqlite3 or the SQLite ODBC driver is missing";
        ASSERT_TRUE(ready) << "sqlite3 or the SQLite ODBC driver is missing";
        DefineSqliteSuite();
    }
};

INSTANTIATE_TEST_SUITE_P(Storages, RecorderRowsTest, testing::Values(Storage::kOwnFile, Storage::kSqlite),
                         [](const testing::TestParamInfo<Storage>& info) {
                             // Becomes the last part of the test's name, as in
                             // Storages/RecorderRowsTest.EventRecordsBecomeRowColumns/Sqlite, so
                             // it may hold only letters, digits and underscores.
                             return std::string(info.param == Storage::kOwnFile ? "OwnFile" : "Sqlite");
                         });

TEST_P(RecorderRowsTest, EventRecordsBecomeRowColumns) {
    DefineStorage();
    if (IsSkipped())
        return;
    ASSERT_TRUE(Begin(kXiTestTimingStart));
    XinEvent move{}, size{}, wheel{}, tabs{}, scroll{}, other{}, plain4{};
    move.type = XinEventMove, move.v.move.h = 12, move.v.move.v = 34;
    // A resize shares columns with other events: the expected row has the width 300 in
    // EventMouseX, the height 200 in EventMouseY, minimized in EventMinimize and maximized in
    // EventControlTabChanging.
    size.type = XinEventResize, size.v.size.minimized = 1, size.v.size.maximized = 0, size.v.size.width = 300,
    size.v.size.height = 200;
    // Two buttons held give EventMouseButton 6, a sum of bits, while the click rows hold a single
    // button's number there.
    wheel.type = XinEventMouseWheel, wheel.v.wheel.shift = 1, wheel.v.wheel.control = 1,
    wheel.v.wheel.middle = 1, wheel.v.wheel.right = 1, wheel.v.wheel.delta = -120, wheel.v.wheel.h = 5,
    wheel.v.wheel.v = 6;
    // For kind 13 the action goes to EventControlTabID and the position to
    // EventControlTabChanging; for the scroll bar below the same two members go to the scroll
    // columns.
    tabs.type = XinEventControl, tabs.v.control.id = 7, tabs.v.control.kind = 13, tabs.v.control.action = 3,
    tabs.v.control.position = 1;
    scroll.type = XinEventControl, scroll.v.control.id = 8, scroll.v.control.kind = 8,
    scroll.v.control.action = 4, scroll.v.control.position = 55;
    // This kind still makes a row: EventType stays null and the control's id is kept.
    other.type = XinEventControl, other.v.control.id = 9, other.v.control.kind = 21;
    plain4.type = XinEventControl, plain4.v.control.id = 10, plain4.v.control.kind = 4;
    XinEvent focus{}, close{}, paint{};
    focus.type = XinEventFocus, close.type = XinEventCloseButton, paint.type = XinEventUpdate;
    // EventKeyMode adds 1 for shift, 2 for control and 4 for alt: shift alone gives 1, shift with
    // control 3 and all three 7.
    struct Case {
        const char* name;
        XinEvent event;
        Record expected; // a subset of the row's columns
    } const cases[] = {
        {"button down with shift",
         Mouse(7, 40, 30, 1, 0, 0, 0),
         {{"EventType", "100"},
          {"EventMouseType", "300"},
          {"EventMouseX", "40"},
          {"EventMouseY", "30"},
          {"EventKeyMode", "1"},
          {"EventMouseButton", "0"}}},
        {"move with ctrl", Mouse(9, 41, 31, 0, 1), {{"EventMouseType", "100"}, {"EventKeyMode", "2"}}},
        {"button up with alt, right button",
         Mouse(8, 42, 32, 0, 0, 1, 1),
         {{"EventMouseType", "400"}, {"EventKeyMode", "4"}, {"EventMouseButton", "1"}}},
        {"double click with all three",
         Mouse(10, 1, 2, 1, 1, 1),
         {{"EventMouseType", "200"}, {"EventKeyMode", "7"}}},
        {"wheel",
         wheel,
         {{"EventType", "100"},
          {"EventMouseType", "500"},
          {"EventKeyMode", "3"},
          {"EventMouseButton", "6"},
          {"EventMouseDelta", "-120"},
          {"EventMouseX", "5"},
          {"EventMouseY", "6"}}},
        {"character", Key(11, '4', 1), {{"EventType", "110"}, {"EventKey", "52"}, {"EventKeyMode", "1"}}},
        {"key down", Key(12, 9), {{"EventType", "170"}, {"EventKey", "9"}, {"EventKeyMode", "0"}}},
        {"command",
         Command(32001, 1, 1),
         {{"EventType", "120"}, {"EventMenuTag", "32001"}, {"EventKeyMode", "3"}}},
        {"focus", focus, {{"EventType", "130"}}},
        {"move", move, {{"EventType", "140"}, {"EventMouseX", "12"}, {"EventMouseY", "34"}}},
        {"size",
         size,
         {{"EventType", "150"},
          {"EventMinimize", "1"},
          {"EventControlTabChanging", "0"},
          {"EventMouseX", "300"},
          {"EventMouseY", "200"}}},
        {"close", close, {{"EventType", "160"}}},
        {"folder tabs",
         tabs,
         {{"EventType", "180"},
          {"EventControlID", "7"},
          {"EventControlTabID", "3"},
          {"EventControlTabChanging", "1"}}},
        {"scroll bar of kind 8",
         scroll,
         {{"EventType", "200"},
          {"EventControlID", "8"},
          {"EventControlScrollPosition", "55"},
          {"EventControlScrollAction", "4"}}},
        {"a control of kind 4", plain4, {{"EventType", "280"}, {"EventControlID", "10"}}},
        {"a control of another kind", other, {{"EventType", "null"}, {"EventControlID", "9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case because the rows pile up in one recording; exactly one more
        // row means that rows.back() is this event's.
        const size_t before = SubItems().size();
        Controller().RecordEvent(XinWindowMainFrameGet(), c.event);
        const std::vector<Record> rows = SubItems();
        ASSERT_EQ(rows.size(), before + 1);
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(rows.back().at(column), value) << column;
        EXPECT_EQ(rows.back().at("EventWindow"), "TaskWindow");
        EXPECT_EQ(rows.back().at("EventWindowInstance"), "-1");
        EXPECT_EQ(rows.back().at("ApplicationID"), "App");
    }
    const size_t before = SubItems().size();
    Controller().RecordEvent(XinWindowMainFrameGet(), paint);
    EXPECT_EQ(SubItems().size(), before) << "a paint is not recorded";
    EXPECT_EQ(Records("TestCycleSubItem").size(), before);
}

TEST_P(RecorderRowsTest, TimingModesGiveEventTimesAndMovesByTheirRules) {
    DefineStorage();
    if (IsSkipped())
        return;
    // Each step moves the clock by 100 ms before its event.
    const std::vector<XinEvent> events = {Mouse(9, 1, 1), Mouse(7, 2, 2), Mouse(9, 3, 3),
                                          Mouse(8, 4, 4), Mouse(9, 5, 5), Key(11, 'k')};
    // Begin runs at 5000 and the events come at 5100 to 5600. Without times all three moves are
    // dropped. Within a drag only the move between button down and up is kept, and times count
    // from the button down at 5200: 100 for the move at 5300, 200 for the up at 5400. From the
    // start all moves are kept, and the key at 5600 gets 600.
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<std::string> types; // EventMouseType of the rows after the first (null: a key)
        std::vector<std::string> times; // EventTime of every row
    } const cases[] = {
        {"no times", kXiTestTimingNone, {"300", "400", "null"}, {"null", "null", "null", "null"}},
        {"times within a drag",
         kXiTestTimingDrag,
         {"300", "100", "400", "null"},
         {"null", "null", "100", "200", "null"}},
        {"times from the start",
         kXiTestTimingStart,
         {"100", "300", "100", "400", "100", "null"},
         {"0", "100", "200", "300", "400", "500", "600"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock::now = 5000;
        ASSERT_TRUE(Begin(c.mode));
        for (const XinEvent& event : events) {
            VirtualClock::now += 100;
            Controller().RecordEvent(XinWindowMainFrameGet(), event);
        }
        std::vector<std::string> types = Column("EventMouseType");
        // Guards the erase below, which is undefined on an empty vector. The entry taken out is
        // that of the state row Begin writes, which the expected types leave out.
        ASSERT_FALSE(types.empty());
        types.erase(types.begin());
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(Column("EventTime"), c.times);
        // The recording has to end before the next case, since Begin is refused while one is
        // running.
        Controller().EndRecording();
        // The next case compares whole columns, so rows left here would show up in its lists; both
        // tables are emptied in one transaction.
        ASSERT_TRUE(suite->BeginTransaction(false));
        for (const char* table : {"TestSubItem", "TestCycleSubItem"}) {
            XiHandle<XiDbTableImp> found;
            suite->FindTable(found, XiString(table));
            ASSERT_TRUE(found->DeleteAll());
        }
        ASSERT_TRUE(suite->EndTransaction(true));
    }
}

} // namespace
} // namespace testrectest
