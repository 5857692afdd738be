/*
 * Feeds hand-made C event records to XiInterfaceEventHandler and checks which window operation it
 * calls, with which control, and what it writes back. An event names a C object whose app_data
 * word leads to the C++ control; the dispatcher fills a typed record, calls the window and copies
 * changed fields and the refusal into the event. RecordingWindow stands at the receiving end and
 * logs its calls. Later tests put in windows that fill list cells or only forward to the control,
 * and an application that sees events first. The quit flag is global, so tests must clear it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/xi/classes/test_controls.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/main_frame.h"

namespace xi_test {
namespace {

// A window that logs the event operations the dispatcher calls and answers
// as told; handlers can write into the records they get.
class RecordingWindow : public XiWindowImp {
public:
    // The operations below write their name and one telling value into the log. Those that return
    // a bool give back the answer field, so one switch makes them all accept or refuse.
    explicit RecordingWindow(const XiHandle<XiInterfaceImp>& itf) : XiWindowImp(itf) {}

    // Fills log and controls together, so that the same index in both belongs to one call.
    // Operations without a control leave a null there. The bare pointers are for comparing and do
    // not keep a control alive.
    bool Log(const std::string& what, const XiHandle<XiControlImp>& control = {}) {
        log.push_back(what);
        controls.push_back(control.Get());
        return answer;
    }
    bool Log(const std::string& what, const XiControlImp* control) {
        // A handle is built from a non-const pointer, hence the cast.
        return Log(what, XiHandle<XiControlImp>(const_cast<XiControlImp*>(control)));
    }

    bool OnChar(const XiHandle<XiControlImp>& c, XiKeyEvent& key) override {
        // The key is replaced before it is logged, so the log shows the changed key. A newKey of 0
        // means leave it as it came.
        key.key = newKey ? newKey : key.key;
        return Log("OnChar " + std::to_string(key.key), c);
    }
    // An operation returning nothing cannot refuse, so the answer field has no effect on it.
    void OnActivate(const XiHandle<XiControlImp>& c) override { Log("OnActivate", c); }
    void OnChange(const XiHandle<XiControlImp>& c) override { Log("OnChange", c); }
    bool OnLoseFocus(XiFocusEvent& focus) override {
        return Log("OnLoseFocus " + std::to_string(focus.argument), focus.control);
    }
    bool OnGetFocus(const XiHandle<XiControlImp>& c) override { return Log("OnGetFocus", c); }
    void OnEvent9(XiEvent9Record& r) override { Log("OnEvent9 " + std::to_string(r.flag)); }
    void OnRawEvent(XiEvent& e) override { Log("OnRawEvent " + std::to_string(e.type)); }
    void OnOpen() override { Log("OnOpen"); }
    void OnSelect(const XiHandle<XiControlImp>& c) override { Log("OnSelect", c); }
    void OnDestroy() override { Log("OnDestroy"); }
    bool CanClose(bool) override { return Log("CanClose"); }
    void OnClose() override { Log("OnClose"); }
    void OnCommand(XiCommandEvent& c) override { Log("OnCommand " + std::to_string(c.tag)); }
    bool OnRecordRequest19(const XiHandle<XiControlImp>& c, XiRecordRequest& r) override {
        // Fixed values that AnswersTravelBackIntoTheRecord looks for in the C record after the
        // call.
        r.second = 11;
        r.third = 12;
        r.color = XiColor(0x123456);
        return Log("OnRecordRequest19 " + std::to_string(r.first), c);
    }
    bool OnRecordRequest21(const XiHandle<XiControlImp>& c, XiRecordRequest& r) override {
        return Log("OnRecordRequest21 " + std::to_string(r.first), c);
    }
    void OnEvent35(const XiHandle<XiControlImp>& c, XiEvent35Record& r) override {
        // The incoming result is logged before it is overwritten, which shows what the dispatcher
        // put there for the handler.
        Log("OnEvent35 " + std::to_string(r.result), c);
        r.result = 9;
    }
    bool OnRowEvent(const XiHandle<XiControlImp>& c, XiRowEventRecord& r) override {
        return Log("OnRowEvent " + std::to_string(r.flags[0]), c);
    }
    void DrawControls(XiRectEvent& r) override { Log("DrawControls " + std::to_string(r.rect.bottom)); }
    bool OnEvent38(const XiHandle<XiControlImp>& c, XiEvent38Record& r) override {
        return Log("OnEvent38 " + std::to_string(r.flag), c);
    }
    bool OnEvent39(const XiHandle<XiControlImp>& c, XiEvent39Record& r) override {
        return Log(std::string("OnEvent39 ") + (r.value_zero ? "zero" : "set"), c);
    }
    bool OnEvent40(const XiHandle<XiControlImp>& c, XiEvent40Record&) override { return Log("OnEvent40", c); }
    void OnEvent41(const XiHandle<XiControlImp>& c, XiEvent41Record& r) override {
        Log("OnEvent41", c);
        second = r.control.Get();
    }
    void OnEvent42(const XiHandle<XiControlImp>& c, XiEvent42Record& r) override {
        Log("OnEvent42 " + std::to_string(r.point.vertical) + "," + std::to_string(r.point.horizontal), c);
    }
    void OnEvent46(const XiHandle<XiControlImp>& c, XiRectEvent& r) override {
        Log("OnEvent46 " + std::to_string(r.rect.right), c);
    }
    void OnEvent47(const XiHandle<XiControlImp>& c, uintptr_t word) override {
        Log("OnEvent47 " + std::to_string(word), c);
    }
    void OnEvent49() override { Log("OnEvent49"); }
    void SetActive(bool active) override { Log(active ? "SetActive 1" : "SetActive 0"); }
    void OnMove(XiMoveEvent& m) override { Log("OnMove " + std::to_string(m.horizontal)); }
    void OnSize(XiSizeEvent& s) override { Log("OnSize " + std::to_string(s.width)); }
    void OnNativePaint(XiRectEvent& r) override { Log("OnNativePaint " + std::to_string(r.rect.right)); }
    bool OnMouseDown(XiMouseEvent& m) override {
        // The vertical coordinate comes first, as in the other logged points, so swapped
        // coordinates would show.
        return Log("OnMouseDown " + std::to_string(m.point.vertical) + "," +
                   std::to_string(m.point.horizontal));
    }
    bool OnMouseUp(XiMouseEvent&) override { return Log("OnMouseUp"); }
    bool OnMouseDoubleClick(XiMouseEvent&) override { return Log("OnMouseDoubleClick"); }
    void OnMouseMove(XiMouseEvent& m) override {
        Log("OnMouseMove");
        // Without a hover text the event is left as it came, which is how a handler with nothing
        // to say behaves.
        if (!hover.empty())
            m.SetHoverText(XiString(hover.c_str()));
    }
    bool OnWindowKey(XiKeyEvent& k) override { return Log("OnWindowKey " + std::to_string(k.key)); }
    void OnVScroll(XiScrollEvent& s) override { Log("OnVScroll " + std::to_string(s.action)); }
    void OnHScroll(XiScrollEvent&) override { Log("OnHScroll"); }
    bool OnTabChange(const XiHandle<XiControlImp>& c, XiNotifyEvent& n) override {
        // The answer in the record is separate from the returned bool: it is what ends up in the
        // native record's veto field.
        n.answer = true;
        return Log("OnTabChange " + std::to_string(n.code) + " " + std::to_string(n.tab_id), c);
    }
    void OnTimer(XiTimerEvent& t) override { Log("OnTimer " + std::to_string(t.id)); }
    bool OnHelp() override { return Log("OnHelp"); }
    bool OnMouseWheel(XiMouseEvent& m) override {
        return Log("OnMouseWheel " + std::to_string(m.wheel_delta));
    }
    void OnNative24(XiNative24Record& r) override { Log("OnNative24 " + std::to_string(r.second)); }
    void OnPositionChanged(bool f) override { Log(f ? "OnPositionChanged 1" : "OnPositionChanged 0"); }
    bool CanDrop(XiDropEvent& d) override {
        // Only the second flag is set, so the test can tell which field of the native record each
        // flag goes to.
        d.answers[1] = true;
        return Log("CanDrop " + std::string(d.text.c_str()));
    }
    bool Drop(XiDropEvent&) override { return Log("Drop"); }
    void OnDrop31() override { Log("OnDrop31"); }
    bool OnNotify36(uint16_t v) override { return Log("OnNotify36 " + std::to_string(v)); }
    void OnEvent10_41() override { Log("OnEvent10_41"); }

    std::vector<std::string> log;
    std::vector<const XiControlImp*> controls;
    // What the operations return: true accepts the event, false refuses it.
    bool answer = true;
    // A key for OnChar to put in place of the one it gets; 0 for none.
    int32_t newKey = 0;
    std::string hover;
    const XiControlImp* second = nullptr;
};

// A C-level interface and objects made up in memory: the dispatcher reads
// only their kind, their application-data word and, for cells and rows,
// their list and column.
class DispatcherTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        // The window is made on the interface, but the interface must also be told of it through
        // SetWindow before events can reach it.
        window = XiMake<RecordingWindow>(XiHandle<XiInterfaceImp>(itf));
        itf->SetWindow(window.Get());
        itf->Add(field);
        itf->Add(list);
        c_itf.type = XIT_ITF;
        // This word is how the dispatcher gets from a C object to its C++ object. It holds a bare
        // address, so the fixture's handles must keep the objects alive while events are sent.
        c_itf.app_data = reinterpret_cast<uintptr_t>(itf.Get());
        c_field.type = XIT_FIELD;
        c_field.app_data = reinterpret_cast<uintptr_t>(field.Get());
        c_list.type = XIT_LIST;
        c_list.app_data = reinterpret_cast<uintptr_t>(list.Get());
        c_cell = c_list; // as the library's cells copy their list
        c_cell.type = XIT_CELL;
        // The copied app_data still leads to the list. The parent and the column number are what
        // let the dispatcher find column 1 of it.
        c_cell.parent = &c_list;
        c_cell.column = 1;
        c_row = c_list;
        c_row.type = XIT_ROW;
        c_row.parent = &c_list;
        // Its app_data stays 0 from the initialisation, so there is no C++ object to find.
        c_bare.type = XIT_FIELD; // no control stands for it
    }
    void TearDown() override {
        // The interface was given a bare pointer to the window, so it is taken back before the
        // fixture lets go of its handles.
        itf->SetWindow(nullptr);
        // The flag is global and would otherwise reach the next test.
        XinQuitRequested = 0;
        XiLibTest::TearDown();
    }

    XiEvent Event(int32_t type, XiObj* obj) {
        // Starts from zeros, so a field that a test does not set arrives as 0 or null.
        XiEvent e{};
        e.type = type;
        e.obj = reinterpret_cast<uintptr_t>(obj);
        return e;
    }
    XiEvent Native(uint32_t type) {
        // Type 10 is the envelope for native events: it is sent to the interface, and the kind of
        // native event is in the record inside.
        XiEvent e = Event(10, &c_itf);
        e.v.xin_event = XinEventMake(type);
        return e;
    }
    // The interface is the same for every event; the object an event is about is named by its obj
    // field.
    void Send(XiEvent& e) { XiInterfaceEventHandler(&c_itf, &e); }

    // A list whose children are its columns.
    class TestList : public TestInterface {};

    XiHandle<TestInterface> itf = XiMake<TestInterface>();
    // Made in SetUp, since it needs the interface. The objects with initialisers here exist before
    // the constructor's body runs.
    XiHandle<RecordingWindow> window;
    XiHandle<TestControl> field = XiMake<TestControl>(5);
    XiHandle<TestList> list = XiMake<TestList>();
    XiHandle<TestControl> column0 = XiMake<TestControl>(60);
    XiHandle<TestControl> column1 = XiMake<TestControl>(61);
    XiObj c_itf{}, c_field{}, c_list{}, c_cell{}, c_row{}, c_bare{};

public:
    DispatcherTest() {
        // The order of adding gives the column numbers, so column 1 of c_cell is column1.
        list->Add(column0);
        list->Add(column1);
    }
};

// The dispatch table: an event in; the operation called with its control,
// and the refusal written back for an operation answering false.
TEST_F(DispatcherTest, EachEventReachesOneWindowOperation) {
    struct Case {
        const char* name;
        // The event's number as the C library sends it.
        int32_t type;
        char object; // f field, l list, c cell, r row, i interface
        std::string expected;
        char control; // whose handle the operation got: f, l, 1 (column 1), i, 0 none
        // Whether a false answer must set the event's refused field. For the others it has to stay
        // 0 even when the window answers false.
        bool refusable;
    } const cases[] = {
        {"field key", 0, 'f', "OnChar 65", 'f', true},
        {"field activate", 1, 'f', "OnActivate", 'f', false},
        {"field change", 2, 'f', "OnChange", 'f', false},
        {"field leave", 3, 'f', "OnLoseFocus 4", 'f', true},
        {"field enter", 4, 'f', "OnGetFocus", 'f', true},
        {"list leave", 32, 'l', "OnLoseFocus 4", 'l', true},
        {"object enter", 43, 'f', "OnGetFocus", 'f', true},
        {"event 9", 9, 'i', "OnEvent9 1", '0', false},
        {"native done", 11, 'i', "OnRawEvent 11", '0', false},
        {"ready", 12, 'i', "OnOpen", '0', false},
        {"select cell", 13, 'c', "OnSelect", '1', false},
        {"cell key", 14, 'c', "OnChar 65", '1', true},
        {"command", 17, 'i', "OnCommand 501", '0', false},
        {"cell activate", 18, 'c', "OnActivate", '1', false},
        {"record 21", 21, 'l', "OnRecordRequest21 3", 'l', true},
        {"cell change", 25, 'c', "OnChange", '1', false},
        {"cell leave", 26, 'c', "OnLoseFocus 4", '1', true},
        {"cell enter", 27, 'c', "OnGetFocus", '1', true},
        {"row leave", 28, 'r', "OnLoseFocus 4", 'l', true},
        {"row enter", 29, 'r', "OnGetFocus", 'l', true},
        {"event 35", 35, 'l', "OnEvent35 2", 'l', false},
        {"row event", 36, 'r', "OnRowEvent 1", 'l', true},
        {"paint done", 37, 'i', "DrawControls 40", '0', false},
        {"event 38", 38, 'l', "OnEvent38 1", 'l', true},
        {"event 39", 39, 'l', "OnEvent39 zero", 'l', true},
        {"event 40", 40, 'l', "OnEvent40", '1', true},
        {"event 41", 41, 'f', "OnEvent41", 'l', false},
        {"context menu", 42, 'f', "OnEvent42 7,8", 'f', false},
        {"event 46", 46, 'f', "OnEvent46 30", 'f', false},
        {"event 47", 47, 'f', "OnEvent47 77", 'f', false},
        {"event 49", 49, 'i', "OnEvent49", '0', false},
    };
    // Turns the table's letter into the C object that the event names; 'i' takes the default.
    const auto objectOf = [this](char c) -> XiObj* {
        switch (c) {
        case 'f':
            return &c_field;
        case 'l':
            return &c_list;
        case 'c':
            return &c_cell;
        case 'r':
            return &c_row;
        default:
            return &c_itf;
        }
    };
    // Turns the table's letter into the control the window should have been given. Rows count as
    // their list and cells as their column here, because these plain test controls make no wrapper
    // for them.
    const auto controlOf = [this](char c) -> const XiControlImp* {
        switch (c) {
        case 'f':
            return field.Get();
        case 'l':
            return list.Get();
        case '1':
            return column1.Get();
        default:
            return nullptr;
        }
    };
    // The whole table runs twice, so each row is seen with an accepting and a refusing window.
    for (bool answer : {true, false}) {
        for (const Case& k : cases) {
            window->log.clear();
            window->controls.clear();
            window->answer = answer;
            XiEvent e = Event(k.type, objectOf(k.object));
            // Set for all types, though only the focus events show it, as the 4 in "OnLoseFocus
            // 4".
            e.value = 4; // focus events: the move's argument
            e.v.key.key = 65;
            if (k.type == 9)
                e.v.scroll.before = 0x301;
            if (k.type == 17)
                e.v.menu.tag = 501;
            if (k.type == 21)
                e.v.record.first = 3;
            if (k.type == 36)
                e.v.row.flags[0] = 0x201;
            if (k.type == 37)
                e.v.xin_event.v.paint.bottom = 40;
            if (k.type == 40)
                e.v.event40.child = 1;
            if (k.type == 41)
                e.v.event41.list = &c_list;
            if (k.type == 42) {
                e.v.point.v = 7;
                e.v.point.h = 8;
            }
            if (k.type == 46)
                e.v.moved.rect = XiRect{0, 0, 20, 30};
            if (k.type == 47)
                e.v.event47.word = 77;
            Send(e);
            // Must end the test on failure, because the first entry is read next. One entry also
            // proves that no second operation was called.
            ASSERT_EQ(window->log.size(), 1u) << k.name;
            EXPECT_EQ(window->log[0], k.expected) << k.name;
            // Events of the interface have no control to compare.
            if (k.control != '0') {
                EXPECT_EQ(window->controls[0], controlOf(k.control)) << k.name;
            }
            // Set only when the operation can refuse and did; this also shows that an accepted
            // event leaves the field at 0.
            EXPECT_EQ(e.refused, k.refusable && !answer ? 1 : 0) << k.name << " answering " << answer;
        }
    }
}

// A list and column that make a fresh wrapper for each row or cell they are
// asked about, the way the runtime lists make the rows and cells that take
// their focus, keys and clicks.
class WrappingColumn : public XiColumnBaseImp {
    XI_TYPE_KIND(WrappingColumn, XiColumnBaseImp)

public:
    void MakeCell(XiHandle<XiControlImp>& out, XiObj* cell) override {
        // Keeps the record's address, so that the test can check that the event's own record was
        // passed and not its list's.
        asked = cell;
        // The handle keeps the wrapper alive after the dispatcher has let go of it. Otherwise its
        // address could be used again and the comparison would mean nothing.
        made = XiMake<TestControl>(70);
        out = made;
    }
    XiObj* asked = nullptr;
    XiHandle<XiControlImp> made;
};

class WrappingList : public XiListBaseImp {
    XI_TYPE_KIND(WrappingList, XiListBaseImp)

public:
    int32_t GetChildCount() const override { return 2; }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        // Emptied first, so an index outside 0 and 1 gives an empty handle instead of what the
        // caller had in it.
        out.Reset();
        if (index == 0 || index == 1)
            out.FromPointer(columns[index].Get());
    }
    void MakeRow(XiHandle<XiControlImp>& out, XiObj* row) override {
        // The counterpart of the column's MakeCell: rows are made by the list, cells by their
        // column.
        asked = row;
        made = XiMake<TestControl>(80);
        out = made;
    }
    XiHandle<WrappingColumn> columns[2] = {XiMake<WrappingColumn>(), XiMake<WrappingColumn>()};
    XiObj* asked = nullptr;
    XiHandle<XiControlImp> made;
};

// Row and cell events reach the wrapper the list or column makes over the
// event's own record, not the list or column: only the wrapper knows which
// row or cell the event is about.
TEST_F(DispatcherTest, RowAndCellEventsReachTheWrapperMadeForTheirRecord) {
    auto wrapping = XiMake<WrappingList>();
    XiObj c_wrapping{};
    c_wrapping.type = XIT_LIST;
    c_wrapping.app_data = reinterpret_cast<uintptr_t>(wrapping.Get());
    // As in the fixture, cell and row are copies of the list's object, so their app_data leads to
    // the list and only type, parent and column tell them apart.
    XiObj cell = c_wrapping;
    cell.type = XIT_CELL;
    cell.parent = &c_wrapping;
    cell.column = 1;
    cell.extra = 3; // the row
    XiObj row = cell;
    row.type = XIT_ROW;
    // A row belongs to no single column, so the number copied from the cell is cleared.
    row.column = 0;
    struct Case {
        const char* name;
        int32_t type;
        bool ofRow;
        std::string expected;
    } const cases[] = {
        {"select cell", 13, false, "OnSelect"},     {"cell key", 14, false, "OnChar 65"},
        {"cell activate", 18, false, "OnActivate"}, {"cell change", 25, false, "OnChange"},
        {"cell leave", 26, false, "OnLoseFocus 4"}, {"cell enter", 27, false, "OnGetFocus"},
        {"row leave", 28, true, "OnLoseFocus 4"},   {"row enter", 29, true, "OnGetFocus"},
        {"row event", 36, true, "OnRowEvent 1"},
    };
    WrappingColumn& column = *wrapping->columns[1];
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        window->log.clear();
        window->controls.clear();
        // Cleared before each event, so that a wrapper or record left by the previous case cannot
        // make this one pass.
        wrapping->asked = column.asked = nullptr;
        wrapping->made.Reset();
        column.made.Reset();
        XiEvent e = Event(k.type, k.ofRow ? &row : &cell);
        e.value = 4;
        e.v.key.key = 65;
        if (k.type == 36)
            e.v.row.flags[0] = 1;
        Send(e);
        ASSERT_EQ(window->log.size(), 1u);
        EXPECT_EQ(window->log[0], k.expected);
        const XiHandle<XiControlImp>& made = k.ofRow ? wrapping->made : column.made;
        ASSERT_TRUE(made.IsSet()) << "no wrapper was asked for";
        // The window must get the wrapper just made, not the list or the column that made it.
        EXPECT_EQ(window->controls[0], made.Get());
        EXPECT_EQ(k.ofRow ? wrapping->asked : column.asked, k.ofRow ? &row : &cell);
        // A row event may ask only the list and a cell event only the column; the one not
        // concerned must still hold null.
        EXPECT_EQ(k.ofRow ? column.asked : wrapping->asked, nullptr) << "the other kind was asked too";
    }
    EXPECT_EQ(wrapping->columns[0]->asked, nullptr) << "a cell of column 1 went to column 0";
}

TEST_F(DispatcherTest, NativeSubCodesReachTheirOperations) {
    struct Case {
        uint32_t type;
        // Sets the fields that the case needs; null when the kind of event alone is enough. The
        // lambdas capture nothing, which lets them become plain function pointers.
        void (*fill)(XinEvent&);
        // Two results come from how the native fields are read. The key 0xFFFE is taken as a
        // signed 16-bit number, 65534 - 65536 = -2. The shown value 0x100 has a low byte of 0 and
        // counts as not shown.
        std::string expected;
        bool refusable;
    } const cases[] = {
        {XinEventFocus, [](XinEvent& e) { e.v.focus.active = 1; }, "SetActive 1", false},
        {XinEventMove, [](XinEvent& e) { e.v.move.h = 12; }, "OnMove 12", false},
        {XinEventResize, [](XinEvent& e) { e.v.size.width = 300; }, "OnSize 300", false},
        {XinEventUpdate, [](XinEvent& e) { e.v.paint.right = 50; }, "OnNativePaint 50", false},
        {XinEventMouseDown,
         [](XinEvent& e) {
             // Two different numbers, so exchanged coordinates would be noticed.
             e.v.mouse.v = 3;
             e.v.mouse.h = 4;
         },
         "OnMouseDown 3,4", true},
        {XinEventMouseUp, nullptr, "OnMouseUp", true},
        {XinEventMouseDouble, nullptr, "OnMouseDoubleClick", true},
        {XinEventCharacter, [](XinEvent& e) { e.v.key.key = 0xFFFE; }, "OnWindowKey -2", true},
        {XinEventVScroll, [](XinEvent& e) { e.v.scroll.action = 3; }, "OnVScroll 3", false},
        {XinEventHScroll, nullptr, "OnHScroll", false},
        {XinEventTimer, [](XinEvent& e) { e.v.timer.id = 9; }, "OnTimer 9", false},
        {XinEventHelp, nullptr, "OnHelp", true},
        {XinEventMouseWheel, [](XinEvent& e) { e.v.wheel.delta = -120; }, "OnMouseWheel -120", true},
        {XinEventUser, [](XinEvent& e) { e.v.user.b = 6; }, "OnNative24 6", false},
        {XinEventVisible, [](XinEvent& e) { e.v.visibility.shown = 0x100; }, "OnPositionChanged 0", false},
        {XinEventDragLeave, nullptr, "OnDrop31", false},
        {XinEventNotify, [](XinEvent& e) { e.v.notify.value = 5; }, "OnNotify36 5", false},
        {41, nullptr, "OnEvent10_41", false},
    };
    for (bool answer : {true, false}) {
        for (const Case& k : cases) {
            window->log.clear();
            window->answer = answer;
            XiEvent e = Native(k.type);
            // Must come after Native, which makes a new record of the given type.
            if (k.fill)
                k.fill(e.v.xin_event);
            Send(e);
            ASSERT_EQ(window->log.size(), 1u) << k.type;
            EXPECT_EQ(window->log[0], k.expected) << k.type;
            // Same rule as for the C library's own events, although the answer comes from a native
            // event inside type 10.
            EXPECT_EQ(e.refused, k.refusable && !answer ? 1 : 0) << k.type << " answering " << answer;
        }
    }
}

TEST_F(DispatcherTest, AnswersTravelBackIntoTheRecord) {
    // A key handler's changed key goes back to the field editor.
    window->newKey = 66;
    XiEvent key = Event(0, &c_field);
    key.v.key.key = 65;
    Send(key);
    EXPECT_EQ(key.v.key.key, 66);

    // A record request's second and third words and colour.
    XiEvent rec = Event(19, &c_list);
    rec.v.record.first = 99; // read only for 21 and 23
    Send(rec);
    // The 99 in the record must not reach the handler, which sees 0.
    EXPECT_EQ(window->log.back(), "OnRecordRequest19 0");
    EXPECT_EQ(rec.v.record.second, 11u);
    EXPECT_EQ(rec.v.record.third, 12u);
    // The colour goes through XiColor and comes back as the same number.
    EXPECT_EQ(rec.v.record.color, 0x123456u);

    // Event 35's result word starts as 2 and takes the handler's.
    XiEvent e35 = Event(35, &c_list);
    Send(e35);
    EXPECT_EQ(e35.v.event35.result, 9u);

    // Type 45 writes the control's answer itself, not its refusal.
    struct Answering : TestControl {
        // RecordingWindow does not override this operation, so the event passes through the base
        // window's forwarding to the control.
        bool OnEvent45(XiEvent45Record& r) override {
            text = r.text.c_str();
            return answer;
        }
        bool answer = false;
        std::string text;
    };
    XiHandle<Answering> answering = XiMake<Answering>();
    // A C object of its own leads to this control; it does not have to be added to the interface.
    XiObj c_answering{};
    c_answering.type = XIT_FIELD;
    c_answering.app_data = reinterpret_cast<uintptr_t>(answering.Get());
    for (bool answer : {true, false}) {
        answering->answer = answer;
        XiEvent e45 = Event(45, &c_answering);
        e45.v.event45.text = "typed";
        Send(e45);
        // The other way round from the events above: here an answer of true gives 1 and false
        // gives 0.
        EXPECT_EQ(e45.refused, answer ? 1 : 0);
        EXPECT_EQ(answering->text, "typed");
    }

    // A close request that is refused does not close; an accepted one does.
    window->log.clear();
    window->answer = false;
    XiEvent close = Event(16, &c_itf);
    Send(close);
    // With the refusal, OnClose must not follow.
    EXPECT_EQ(window->log, (std::vector<std::string>{"CanClose"}));
    EXPECT_EQ(close.refused, 1);
    window->log.clear();
    window->answer = true;
    XiEvent accepted = Event(16, &c_itf);
    Send(accepted);
    // The question comes first, and OnClose is called only because it was answered with true.
    EXPECT_EQ(window->log, (std::vector<std::string>{"CanClose", "OnClose"}));
    EXPECT_EQ(accepted.refused, 0);

    // The destruction goes to the focus control's raw event first.
    window->log.clear();
    XiEvent gone = Event(15, &c_itf);
    Send(gone);
    // One event calls two operations here, and the order is checked along with the names.
    EXPECT_EQ(window->log, (std::vector<std::string>{"OnRawEvent 15", "OnDestroy"}));

    // The notification of a tab change: its answer goes to the native record.
    window->log.clear();
    XiEvent tab = Native(XinEventControl);
    // A native notification carries a control number, not a C object. The number 5 is the one
    // field was made with, and it is found because SetUp added field to the interface.
    tab.v.xin_event.v.control.id = 5;
    tab.v.xin_event.v.control.kind = kXiNotifyTabChange;
    tab.v.xin_event.v.control.action = 3;
    Send(tab);
    // The notification's kind arrives as the code, 13, and its action as the number of the tab, 3.
    EXPECT_EQ(window->log, (std::vector<std::string>{"OnTabChange 13 3"}));
    EXPECT_EQ(window->controls.back(), field.Get());
    // Comes from the answer that the handler set in its record.
    EXPECT_EQ(tab.v.xin_event.v.control.veto, 1);
}

TEST_F(DispatcherTest, DragsWithNothingToDropAskNoHandler) {
    XiEvent empty = Native(XinEventDragOver);
    // A value that is neither 0 nor 1, so the 0 found afterwards must have been written by the
    // dispatcher.
    empty.v.xin_event.v.drag.result = 7;
    Send(empty);
    // A drag that carries nothing is turned down without asking the window.
    EXPECT_TRUE(window->log.empty());
    EXPECT_EQ(empty.v.xin_event.v.drag.result, 0);

    XiEvent text = Native(XinEventDragOver);
    text.v.xin_event.v.drag.text = "dragged";
    Send(text);
    EXPECT_EQ(window->log, (std::vector<std::string>{"CanDrop dragged"}));
    // CanDrop returned true, yet the result is 0, so it follows the handler's flag and not the
    // returned value.
    EXPECT_EQ(text.v.xin_event.v.drag.result, 0) << "the first answer flag";
    EXPECT_EQ(text.v.xin_event.v.drag.insert_point, 1) << "the second answer flag";

    XiEvent enter = Native(XinEventDragEnter);
    Send(enter);
    // Entering is answered with 1 although this drag carries nothing either; the content matters
    // only once it moves over the window.
    EXPECT_EQ(enter.v.xin_event.v.drag.result, 1);
}

TEST_F(DispatcherTest, AMouseMoveHandsBackTheHoverText) {
    XiEvent move = Native(XinEventMouseMove);
    // Filled in beforehand to show that the dispatcher clears the field when the handler sets no
    // text.
    move.v.xin_event.v.mouse.help_text = "stale";
    Send(move);
    EXPECT_EQ(move.v.xin_event.v.mouse.help_text, nullptr) << "no hover text: null";
    EXPECT_EQ(move.refused, 0);

    window->hover = "Opens the file";
    window->answer = false; // the answer of a move is not used
    XiEvent again = Native(XinEventMouseMove);
    Send(again);
    ASSERT_NE(again.v.xin_event.v.mouse.help_text, nullptr);
    EXPECT_STREQ(again.v.xin_event.v.mouse.help_text, "Opens the file");
    // The move is not marked as refused, though the window answers false.
    EXPECT_EQ(again.refused, 0);
}

TEST_F(DispatcherTest, AnObjectWithoutControlReachesTheWindowAsAnEmptyHandle) {
    XiEvent e = Event(4, &c_bare);
    Send(e);
    // The event is not dropped for lack of a control: the window is still called once and has to
    // cope with an empty handle.
    ASSERT_EQ(window->controls.size(), 1u);
    EXPECT_EQ(window->controls[0], nullptr);
}

// The base window with its default forwarding: an empty handle does nothing
// and refuses nothing.
TEST(WindowForwarding, EmptyControlHandlesDoNothing) {
    // Made without an interface, so the forwarding has neither a control nor an interface to turn
    // to. Operations with a bool must then answer true, since false would mean a refusal.
    XiWindowImp window;
    const XiHandle<XiControlImp> none;
    XiKeyEvent key;
    XiFocusEvent focus;
    XiRecordRequest record;
    XiNotifyEvent notify;
    XiEvent45Record e45;
    XiCellRequest cell;
    EXPECT_TRUE(window.OnChar(none, key));
    EXPECT_TRUE(window.OnGetFocus(none));
    // The control is part of the focus record here, and a record as first made names none.
    EXPECT_TRUE(window.OnLoseFocus(focus));
    EXPECT_TRUE(window.OnRecordRequest19(none, record));
    EXPECT_TRUE(window.OnTabChange(none, notify));
    EXPECT_TRUE(window.OnEvent45(none, e45));
    window.OnCellRequest(none, cell);
    window.OnSelect(none);
    EXPECT_TRUE(window.OnWindowKey(key)) << "no interface: the key goes on";
    EXPECT_TRUE(window.OnHelp());
}

// A list's cell request against a window that fills the cell.
class CellWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    void OnCellRequest(const XiHandle<XiControlImp>&, XiCellRequest& r) override {
        r.text = XiString(text.c_str());
        // A negative number leaves the capacity as the dispatcher set it. The difference matters,
        // because a handler that changes it gets a new buffer.
        if (capacity >= 0)
            r.capacity = static_cast<int16_t>(capacity);
        r.attributes = 0x41;
        r.alignment = alignment;
        r.tip = XiString(tip.c_str());
        r.byte = 3;
        // An empty handle means that no object is handed back and SetCellObject is not called.
        if (object.IsSet())
            r.SetCellObject(object);
        r.bitmap = bitmap;
        r.bitmap2 = bitmap2;
    }
    XiHandle<XiBitmapImp> bitmap, bitmap2;
    std::string text, tip;
    int capacity = -1;
    int32_t alignment = 0;
    XiHandle<XiControlImp> object;
};

// A picture object whose image record the test knows.
class KnownImage : public XiBitmapImp {
public:
    // The address serves only as a mark to compare with; there is no bitmap behind it and it must
    // not be read as one.
    XI_BITMAP* GetImage() override { return reinterpret_cast<XI_BITMAP*>(&record); }
    int record = 0;
};

TEST_F(DispatcherTest, ACellRequestHandsTheCellsPicturesToTheList) {
    XiHandle<CellWindow> cells = XiMake<CellWindow>(XiHandle<XiInterfaceImp>(itf));
    itf->SetWindow(cells.Get());
    auto first = XiMake<KnownImage>();
    auto second = XiMake<KnownImage>();
    // Its address marks a slot that the dispatcher has not touched.
    int before = 0; // what the list had in the second slot
    struct Case {
        const char* name;
        bool withFirst, withSecond;
        // The two slots follow different rules: the first is written every time, with null when
        // there is no picture, while the second is written only when there is one and otherwise
        // keeps the list's value.
        void* expectFirst;
        void* expectSecond;
    } const cases[] = {
        {"both", true, true, &first->record, &second->record},
        {"none: the first cleared, the second kept", false, false, nullptr, &before},
        {"the second alone", false, true, nullptr, &second->record},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        cells->bitmap = k.withFirst ? XiHandle<XiBitmapImp>(first) : XiHandle<XiBitmapImp>();
        cells->bitmap2 = k.withSecond ? XiHandle<XiBitmapImp>(second) : XiHandle<XiBitmapImp>();
        char buffer[8] = {};
        XiEvent e = Event(24, &c_cell);
        e.v.cell.text = buffer;
        e.v.cell.size = sizeof buffer;
        // Both slots start with the mark, so clearing and keeping can be told apart.
        e.v.cell.bitmap = &before;
        e.v.cell.bitmap2 = &before;
        Send(e);
        EXPECT_EQ(e.v.cell.bitmap, k.expectFirst);
        EXPECT_EQ(e.v.cell.bitmap2, k.expectSecond);
    }
}

TEST_F(DispatcherTest, ACellRequestFillsTheListsBuffer) {
    XiHandle<CellWindow> cells = XiMake<CellWindow>(XiHandle<XiInterfaceImp>(itf));
    itf->SetWindow(cells.Get());
    char buffer[8];
    // Filled with a visible character, so that a write past the given size shows.
    std::memset(buffer, '#', sizeof buffer);
    cells->text = "abcdef";
    XiEvent e = Event(24, &c_cell);
    e.v.cell.text = buffer;
    // The size counts the ending zero. Of "abcdef" four characters fit, the zero goes to index 4,
    // and index 5 must still be '#', although the array itself is longer.
    e.v.cell.size = 5;
    Send(e);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[4], '\0');
    EXPECT_EQ(buffer[5], '#') << "nothing beyond the buffer";
    // The capacity was not changed, so the list keeps its own buffer.
    EXPECT_EQ(e.v.cell.text, buffer);
    EXPECT_EQ(e.v.cell.attrib, 0x41u);
    EXPECT_EQ(e.v.cell.value2, 3);
    EXPECT_EQ(e.v.cell.tip, nullptr) << "no tip: null";
    EXPECT_EQ(e.refused, 0);

    // A handler that changes the capacity gets a buffer for the whole text.
    cells->capacity = 100;
    cells->tip = "whole";
    XiEvent grown = Event(24, &c_cell);
    grown.v.cell.text = buffer;
    grown.v.cell.size = 5;
    Send(grown);
    ASSERT_NE(grown.v.cell.text, buffer);
    EXPECT_STREQ(grown.v.cell.text, "abcdef");
    // The size is that of the text, six characters and the zero, not the 100 the handler asked
    // for.
    EXPECT_EQ(grown.v.cell.size, 7);
    ASSERT_NE(grown.v.cell.tip, nullptr);
    EXPECT_STREQ(grown.v.cell.tip, "whole");
    // The new buffer and the tip belong to the receiver of the event. The test stands in for the
    // list here and frees both.
    XinMemoryFree(grown.v.cell.text);
    XinMemoryFree(grown.v.cell.tip);

    // The alignment codes and the object handed back.
    struct Case {
        int32_t code;
        // The first flag says that an alignment is given at all; the second is added for code 2
        // and the third for code 3. An unknown code such as 7 sets none of them.
        uint16_t a1, a2, a3;
    } const aligns[] = {{1, 1, 0, 0}, {2, 1, 1, 0}, {3, 1, 0, 1}, {7, 0, 0, 0}};
    // Back to the settings without a new buffer or a tip, so the events in the loop leave nothing
    // to free.
    cells->capacity = -1;
    cells->tip.clear();
    cells->object = XiHandle<XiControlImp>(field);
    for (const Case& a : aligns) {
        cells->alignment = a.code;
        // An empty handle for each event, so the object found in it was put there by this event.
        XiHandleBase slot;
        XiEvent al = Event(24, &c_cell);
        al.v.cell.text = buffer;
        al.v.cell.size = 5;
        al.v.cell.object = &slot;
        Send(al);
        EXPECT_EQ(al.v.cell.align1, a.a1) << a.code;
        EXPECT_EQ(al.v.cell.align2, a.a2) << a.code;
        EXPECT_EQ(al.v.cell.align3, a.a3) << a.code;
        EXPECT_EQ(slot.Get(), field.Get());
    }
    // The shared object belongs to the class, not to one request, so it is emptied here rather
    // than carried into the next test.
    XiCellRequest::SharedObject().Reset();
    itf->SetWindow(window.Get());
}

TEST_F(DispatcherTest, Event22WithoutOwnerAnswers50) {
    // The base window forwards to the control, whose base answers 50.
    XiHandle<XiWindowImp> plain = XiMake<XiWindowImp>(XiHandle<XiInterfaceImp>(itf));
    itf->SetWindow(plain.Get());
    XiEvent e = Event(22, &c_field);
    // Neither starting value is an expected answer, so both fields must have been written.
    e.v.event22.result = 7;
    e.v.event22.result_word = 8;
    Send(e);
    EXPECT_EQ(e.v.event22.result, 50);
    EXPECT_EQ(e.v.event22.result_word, 0u);
    itf->SetWindow(window.Get());
}

// An application that logs the previews.
class PreviewApplication : public XiApplication {
public:
    // Logs the event and leaves it unchanged, so the normal dispatch goes on after it.
    void PreviewEvent(const XiHandle<XiWindowImp>& w, XiEvent& e) override {
        previews.push_back(e.type);
        window = w.Get();
    }
    std::vector<int32_t> previews;
    XiWindowImp* window = nullptr;
};

TEST_F(DispatcherTest, TheApplicationPreviewsEveryEventAndAQuitRequestStays) {
    // Making the object is enough for the dispatcher to find it; the test does not register it
    // anywhere.
    PreviewApplication app;
    XiEvent a = Event(2, &c_field);
    Send(a);
    XiEvent b = Native(XinEventMove);
    Send(b);
    // A native event is previewed as it arrives, with the outer type 10 and not the number of the
    // move inside it.
    EXPECT_EQ(app.previews, (std::vector<int32_t>{2, 10}));
    EXPECT_EQ(app.window, window.Get());
    EXPECT_EQ(XinQuitRequested, 0);

    XiWindowImp::RequestQuit();
    for (int i = 0; i < 2; ++i) {
        // Cleared by hand before each event. The request itself is remembered elsewhere, and the
        // dispatcher must raise the flag again after every event, not just the first.
        XinQuitRequested = 0;
        XiEvent later = Event(2, &c_field);
        Send(later);
        EXPECT_EQ(XinQuitRequested, 1) << "event " << i << " after the request";
    }
    // The remembered request goes first: if only the flag were cleared, the next event sent by a
    // later test would raise it again.
    XiWindowImp::ClearQuitRequest();
    XinQuitRequested = 0;
}

} // namespace
} // namespace xi_test
