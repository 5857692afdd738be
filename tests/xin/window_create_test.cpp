/*
 * Opens windows from XinWindowDef records and checks their size, placement, native style, events
 * and end of life. Def builds the definition, XinWindowCreate returns a status and hands the
 * record back through its first argument, and LoggingHandler logs each event before it runs the
 * test's Reaction. Through Reaction a test destroys windows, posts messages or draws from inside
 * an event. Posted messages and invalidated areas take effect when the queue is pumped or a modal
 * loop runs, so tests that compare exact events drain the queue and clear the log first.
 */
#include "platform/gdi/gdi.h"
#include "platform/window/hot_key.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"
#include "xin/geometry.h"
#include "xin/record_setters.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace xin_test {
namespace {

using namespace plat;

// A zero-filled definition of a plain window with the logging handler.
XinWindowDef Def(XiRect* rect, uint32_t style, uint32_t popup_mode) {
    XinWindowDef def{};
    // The definition keeps the pointer, not a copy: the rectangle must outlive it, and
    // XinWindowDefRectFit writes its result into the caller's variable.
    def.rect = rect;
    def.style = style;
    def.popup_mode = popup_mode;
    def.visible = 1;
    def.enabled = 1;
    def.handler = LoggingHandler;
    def.back_color = 0xFFFFFF;
    return def;
}

class WindowCreateTest : public XinTest {
protected:
    void SetUp() override {
        XinTest::SetUp();
        XinWindowOpsInstall();
        // The counter is global and outlives a test; the timer test expects its first id to be 1.
        XinTimerCounter = 0;
    }
};

TEST_F(WindowCreateTest, PopupGetsItsClientAreaAndStartsThenSizes) {
    // The order is top, left, bottom, right: this asks for a client area 300 - 100 = 200 high and
    // 400 - 100 = 300 wide.
    XiRect rect{100, 100, 300, 400};
    XinWindowDef def = Def(&rect, 6, 3);
    def.title = "XIN-Probe";
    XinWindow* w = nullptr;
    ASSERT_EQ(XinWindowCreate(&w, &def), 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, XinKindPopup);
    // No pump runs after the create call, so these events must have reached the handler before
    // XinWindowCreate returned.
    std::vector<uint32_t> types = Types(w);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], 0u);
    EXPECT_EQ(types[1], 4u);
    // Points into the log's vector, so it has to be read before another event is appended and may
    // move the elements.
    const XinEvent* size_event = nullptr;
    for (const Seen& s : Log())
        if (s.window == w && s.event.type == XinEventResize && !size_event)
            size_event = &s.event;
    ASSERT_NE(size_event, nullptr);
    const XinEvent& size = *size_event;
    EXPECT_EQ(size.v.size.height, 200);
    EXPECT_EQ(size.v.size.width, 300);
    XinRect client{};
    // The client rectangle is in the window's own coordinates: it starts at 0, 0, and bottom and
    // right are its height and width.
    ASSERT_NE(XinWindowClientRectGet(w, &client), nullptr);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(client.right, 300);
    EXPECT_STREQ(XinWindowTitleGet(w), "XIN-Probe");
}

TEST_F(WindowCreateTest, WindowDestroyedByItsStartHandlerGivesSuccessWithoutRecord) {
    // Destroys the window while XinWindowCreate is still on the stack, which is the case under
    // test.
    Reaction() = [](XinWindow* w, XinEvent* e) {
        if (e->type == XinEventCreate)
            XinWindowDestroy(w);
    };
    XiRect rect{10, 10, 100, 200};
    for (uint32_t mode : {0u, 3u}) {
        SCOPED_TRACE(mode);
        XinWindowDef def = Def(&rect, mode == 0 ? 1 : 6, mode);
        XinWindow* w = nullptr;
        // Status 1 comes with a null record here, so a caller must test the pointer as well as the
        // status.
        EXPECT_EQ(XinWindowCreate(&w, &def), 1);
        EXPECT_EQ(w, nullptr);
        // Handles what the destroyed window left in the queue before the next mode starts.
        PumpUntilIdle();
    }
}

TEST_F(WindowCreateTest, NativeStylesFollowTheDefinition) {
    struct Row {
        const char* name;
        // A plain function pointer: the lambdas below capture nothing and so convert to it, and
        // they fix the second argument of XinDocWindowStyle at false.
        uint32_t (*compute)(const XinWindowDef&);
        uint32_t style;
        int16_t title_bar;
        uint32_t expected;
    };
    // The child rows share 0x44000000; sizable adds 0x00040000 and thin adds 0x00800000. For
    // document style 2, the title bar turns 0x40840000 into 0x40C50000, which adds 0x00410000.
    const Row rows[] = {
        {"child sizable", XinChildWindowStyle, 0, 0, 0x44040000},
        {"child thin", XinChildWindowStyle, 1, 0, 0x44800000},
        {"child borderless", XinChildWindowStyle, 6, 0, 0x44000000},
        {"document without title bar", [](const XinWindowDef& d) { return XinDocWindowStyle(d, false); }, 2,
         0, 0x40840000},
        {"dialog document without title bar",
         [](const XinWindowDef& d) { return XinDocWindowStyle(d, false); }, 3, 0, 0x40800000},
        {"document with title bar", [](const XinWindowDef& d) { return XinDocWindowStyle(d, false); }, 2, 1,
         0x40C50000},
        {"popup borderless", XinPopupWindowStyle, 6, 0, 0x80010000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All other fields stay zero, so a row's result hangs on style and title_bar alone.
        XinWindowDef def{};
        def.style = row.style;
        def.title_bar = row.title_bar;
        EXPECT_EQ(row.compute(def), row.expected);
    }
}

TEST_F(WindowCreateTest, DocumentWindowGetsItsClientSizeAndFollowsAMaximizedOne) {
    XiRect rect{20, 30, 120, 230};
    XinWindowDef def = Def(&rect, 2, 0);
    def.title_bar = 1;
    XinWindow* w = nullptr;
    ASSERT_EQ(XinWindowCreate(&w, &def), 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, XinKindDocument);
    XinRect client{};
    XinWindowClientRectGet(w, &client);
    EXPECT_EQ(client.bottom, 100);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(XinWindowStateGet(w), 0);

    // With the first document maximized, a second one opened from an equal definition must start
    // in state 2, though the first one started in state 0.
    static_cast<CMDIChildWnd*>(w->native)->MDIMaximize();
    PumpUntilIdle();
    XiRect second{20, 30, 120, 230};
    XinWindowDef def2 = Def(&second, 2, 0);
    def2.title_bar = 1;
    XinWindow* w2 = nullptr;
    ASSERT_EQ(XinWindowCreate(&w2, &def2), 1);
    EXPECT_EQ(XinWindowStateGet(w2), 2);
}

TEST_F(WindowCreateTest, ModalPopupEndsWithItsEndMessageAndReenablesTheFrame) {
    Reaction() = [](XinWindow* w, XinEvent* e) {
        // Posted, not sent: the message waits in the queue until the modal loop runs. Without it
        // XinWindowCreate would not return and the test would hang.
        if (e->type == XinEventCreate)
            PostMessage(w->native->GetSafeHwnd(), kXinMsgModalEnd, 0, 0);
        if (e->type == XinEventUser)
            XinWindowDestroy(w);
    };
    XiRect rect{50, 50, 150, 250};
    XinWindowDef def = Def(&rect, 3, 2);
    XinWindow* w = nullptr;
    // A modal create returns after its loop has ended, with status 0 even though the record is
    // handed back.
    EXPECT_EQ(XinWindowCreate(&w, &def), 0);
    EXPECT_EQ(XinModalDepth, 0);
    // Ending the loop does not close the popup. The frame stays disabled until the user event
    // makes the reaction destroy the window.
    EXPECT_FALSE(frame->IsWindowEnabled());
    ASSERT_NE(w, nullptr);
    XinWindowUserEventSend(w, 1, 2);
    PumpUntilIdle();
    EXPECT_TRUE(frame->IsWindowEnabled());
    // Closed inside its own loop: no record comes back.
    Reaction() = [](XinWindow* w, XinEvent* e) {
        if (e->type == XinEventCreate)
            PostMessage(w->native->GetSafeHwnd(), WM_CHAR, 'q', 0);
        if (e->type == XinEventCharacter) {
            // The handle is read before the destroy call, because the record can't be relied on
            // for it afterwards; the end message still needs a target.
            HWND hwnd = w->native->GetSafeHwnd();
            XinWindowDestroy(w);
            PostMessage(hwnd, kXinMsgModalEnd, 0, 0);
        }
    };
    XiRect again{50, 50, 150, 250};
    XinWindowDef def2 = Def(&again, 3, 2);
    // Starts as a non-null dummy, so a null result proves that the call wrote to it. It is never
    // dereferenced.
    XinWindow* gone = reinterpret_cast<XinWindow*>(1);
    EXPECT_EQ(XinWindowCreate(&gone, &def2), 0);
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(XinModalDepth, 0);
}

// The inner popup's end message must not also end the loop of the popup it
// was opened from: that one still takes the character posted after it.
TEST_F(WindowCreateTest, InnerModalEndLeavesTheOuterLoopRunning) {
    // Static because the reaction can't capture. Statics survive a repeated run in the same
    // process, so outer and outer_saw_char are reset below.
    static XinWindow* outer = nullptr;
    static bool outer_saw_char = false;
    static int32_t inner_depth = 0;
    outer = nullptr;
    outer_saw_char = false;
    Reaction() = [](XinWindow* w, XinEvent* e) {
        // The first create event belongs to the outer popup, as outer is still null; a later one
        // belongs to the inner popup. The posted 'a' makes the outer loop open the inner popup.
        if (e->type == XinEventCreate && !outer) {
            outer = w;
            PostMessage(w->native->GetSafeHwnd(), WM_CHAR, 'a', 0);
        } else if (e->type == XinEventCreate) {
            // Expected to be 1: at the inner popup's create event only the outer loop is counted.
            inner_depth = XinModalDepth;
            PostMessage(w->native->GetSafeHwnd(), kXinMsgModalEnd, 0, 0);
            // Queued behind the inner end message. If that message ended both loops, the outer
            // popup would never take 'x' and outer_saw_char would stay false.
            PostMessage(outer->native->GetSafeHwnd(), WM_CHAR, 'x', 0);
        } else if (e->type == XinEventCharacter && w == outer && e->v.key.key == 'a') {
            XiRect rect{60, 60, 120, 160};
            XinWindowDef inner = Def(&rect, 3, 2);
            XinWindow* iw = nullptr;
            // Nested call: the inner loop runs inside the outer popup's character handler, and
            // control comes back here once the inner popup has ended.
            XinWindowCreate(&iw, &inner);
        } else if (e->type == XinEventCharacter && w == outer && e->v.key.key == 'x') {
            outer_saw_char = true;
            PostMessage(w->native->GetSafeHwnd(), kXinMsgModalEnd, 0, 0);
        }
    };
    XiRect rect{50, 50, 150, 250};
    XinWindowDef def = Def(&rect, 3, 2);
    XinWindow* w = nullptr;
    XinWindowCreate(&w, &def);
    EXPECT_TRUE(outer_saw_char);
    EXPECT_EQ(inner_depth, 1);
    EXPECT_EQ(XinModalDepth, 0);
}

TEST_F(WindowCreateTest, InvalidateGivesOnePaintEventOfThatRectangle) {
    XinWindow* w = DocRecord();
    // Finishes paints that are still due, so the one event counted below comes from the invalidate
    // call.
    PumpUntilIdle();
    Log().clear();
    const XinRect r{10, 20, 30, 40};
    XinWindowRectInvalidate(w, &r);
    PumpUntilIdle();
    ASSERT_EQ(Types(w), std::vector<uint32_t>{5});
    const auto& paint = Log()[0].event.v.paint;
    EXPECT_EQ(paint.draw_context, -1);
    EXPECT_EQ(paint.top, 10);
    EXPECT_EQ(paint.left, 20);
    EXPECT_EQ(paint.bottom, 30);
    EXPECT_EQ(paint.right, 40);
}

// A drawing opened while a paint runs joins the paint and stays inside its
// rectangle, so what lies outside keeps its pixels; once the paint is over,
// a drawing reaches the whole window and every rectangle needs drawing.
TEST_F(WindowCreateTest, ADrawingOpenedInAPaintStaysInsideThePaintsRectangle) {
    XinWindow* w = DocRecord();
    PumpUntilIdle();
    const auto fill = [](XinWindow* window, int brush) {
        ASSERT_EQ(XinWindowDrawOpen(window), 1);
        // RECT goes left, top, right, bottom: 200 wide and 150 high, which covers both pixels
        // probed later.
        const RECT all{0, 0, 200, 150};
        FillRect(XinWindowDrawContextGet(window, nullptr)->DC(), &all,
                 static_cast<HBRUSH>(GetStockObject(brush)));
        XinWindowDrawClose(window);
    };
    // Gives the window a known white ground; a pixel the paint must not touch can then be told
    // from a black one.
    fill(w, WHITE_BRUSH);
    Reaction() = [](XinWindow* window, XinEvent* event) {
        if (event->type == XinEventUpdate) {
            ASSERT_EQ(XinWindowDrawOpen(window), 1);
            // Asks for far more than the invalid rectangle on purpose: only the clipping of the
            // joined paint can keep the rest white.
            const RECT all{0, 0, 200, 150};
            FillRect(XinWindowDrawContextGet(window, nullptr)->DC(), &all,
                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            XinWindowDrawClose(window);
        }
    };
    // Covers x 20 to 40 and y 10 to 30, so the probe at x 25, y 15 lies inside and the one at 100,
    // 100 outside.
    const XinRect painted{10, 20, 30, 40};
    XinWindowRectInvalidate(w, &painted);
    PumpUntilIdle();
    // Removed before the probes, so no later paint can blacken the window through the reaction.
    Reaction() = nullptr;
    const auto pixel = [](XinWindow* window, int x, int y) {
        // EXPECT rather than ASSERT, since this lambda returns a value and ASSERT needs a void
        // function.
        EXPECT_EQ(XinWindowDrawOpen(window), 1);
        const COLORREF color = GetPixel(XinWindowDrawContextGet(window, nullptr)->DC(), x, y);
        XinWindowDrawClose(window);
        return color;
    };
    EXPECT_EQ(pixel(w, 25, 15), RGB(0, 0, 0)) << "inside the paint";
    EXPECT_EQ(pixel(w, 100, 100), RGB(255, 255, 255)) << "outside the paint";
    const XinRect far{100, 100, 120, 120};
    EXPECT_EQ(XinWindowRectNeedsUpdate(w, &far), 1) << "no paint runs: everything may be drawn";
    fill(w, BLACK_BRUSH);
    EXPECT_EQ(pixel(w, 100, 100), RGB(0, 0, 0));
}

TEST_F(WindowCreateTest, TimersCountFromOneAndMouseTrapRepeatsMoves) {
    XinWindow* w = DocRecord();
    EXPECT_EQ(XinWindowTimerCreate(w, 1000), 1);
    // Both windows draw ids from one counter: the document got 1, so the frame gets 2.
    EXPECT_EQ(XinWindowTimerCreate(frame_record, 1000), 2);
    // Both timers end before the clock moves, so no timer event mixes with the trapped moves.
    XinWindowTimerKill(w, 1);
    XinWindowTimerKill(frame_record, 2);
    PumpUntilIdle();
    Log().clear();
    XinWindowMouseTrap(w, 1);
    // Each step of 50 repeats one event of type 9 without any mouse input. The third step, after
    // the release, adds none, which leaves {9, 9}.
    for (int i = 0; i < 2; ++i) {
        AdvanceClock(50);
        PumpUntilIdle();
    }
    XinWindowMouseRelease();
    AdvanceClock(50);
    PumpUntilIdle();
    EXPECT_EQ(Types(w), (std::vector<uint32_t>{9, 9}));
}

TEST_F(WindowCreateTest, HotKeyLetterMarksItsSlotOnce) {
    XinWindow* w = DocRecord();
    SetFocus(DocHwnd());
    PumpUntilIdle();
    XinWindowHotKeyAdd(w, 'z');
    EXPECT_EQ(w->hot_keys[35], 1u);
    // Alt+Z is taken under id 4131 now.
    EXPECT_FALSE(RegisterHotKey(GetDesktopWindow(), 4131, MOD_ALT, 'Z'));
    // The capital shares the slot of 'z', and '#' marks none, so one marked slot remains.
    XinWindowHotKeyAdd(w, 'Z');
    XinWindowHotKeyAdd(w, '#');
    int marked = 0;
    for (uint32_t slot : w->hot_keys)
        marked += slot ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

TEST_F(WindowCreateTest, RectangleHelpers) {
    const XinRect a{0, 0, 10, 10}, b{20, 20, 30, 30};
    XinRect out{};
    // The rectangles don't meet. The smaller bottom is 10, above the larger top of 20, so the
    // result collapses to an empty rectangle at 20, 20 instead of getting a negative size.
    XinRectIntersect(&out, &b, &a);
    EXPECT_EQ(out.top, 20);
    EXPECT_EQ(out.left, 20);
    EXPECT_EQ(out.bottom, 20);
    EXPECT_EQ(out.right, 20);
    // One coordinate equals the far edge at 10 and still counts as inside.
    const XinPoint edge{5, 10};
    EXPECT_EQ(XinRectContains(&a, &edge), 1);
    XinRectUnion(&out, &a, &b);
    EXPECT_EQ(out.bottom, 30);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(XinRectIsEmpty(&out), 0);
    XinPoint p{1, 1};
    XinWindowPointsTranslate(DocRecord(), nullptr, &p, 1);
    EXPECT_EQ(p.vertical, 1);
}

TEST_F(WindowCreateTest, DefinitionRectangleMovesIntoViewAndIsCutToTheFrame) {
    // Moves down by 10 and right by 20 to start at 0, 0: bottom goes from 90 to 100, and the width
    // of 5020 is cut to the document area.
    XiRect rect{-10, -20, 90, 5000};
    XinWindowDef def = Def(&rect, 6, 0);
    XinWindowDefRectFit(&def);
    RECT client;
    XinMdiClientGet()->GetClientRect(&client);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.bottom, 100);
    EXPECT_EQ(rect.right - rect.left, std::min<int32_t>(5020, client.right));
}

// A rectangle beyond the document area's bottom or right opens with its
// caption in view and its size kept; one whose caption shows is left alone.
TEST_F(WindowCreateTest, DefinitionRectangleBeyondTheFrameComesBackIntoView) {
    RECT client;
    XinMdiClientGet()->GetClientRect(&client);
    const int32_t bottom = client.bottom, right = client.right;
    // The cases are up to 60 high and 100 wide; in a smaller area the expected positions could
    // turn negative and test something else.
    ASSERT_GT(bottom, 100);
    ASSERT_GT(right, 200);
    struct Case {
        const char* name;
        XiRect rect;
        XiRect placed;
    } cases[] = {
        {"below the bottom", {bottom + 500, 10, bottom + 560, 110}, {bottom - 60, 10, bottom, 110}},
        {"right of the right edge", {10, right + 40, 70, right + 140}, {10, right - 100, 70, right}},
        {"beyond both", {bottom + 5, right + 5, bottom + 65, right + 105}, {bottom - 60, right - 100, bottom, right}},
        {"caption in view stays", {bottom - 40, 10, bottom - 10, 110}, {bottom - 40, 10, bottom - 10, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A working copy, because the fit changes the rectangle that the definition points to.
        XiRect rect = c.rect;
        XinWindowDef def = Def(&rect, 6, 0);
        XinWindowDefRectFit(&def);
        EXPECT_EQ(rect.top, c.placed.top);
        EXPECT_EQ(rect.left, c.placed.left);
        EXPECT_EQ(rect.bottom, c.placed.bottom);
        EXPECT_EQ(rect.right, c.placed.right);
    }
}

TEST_F(WindowCreateTest, DropDownPopupNeedsAWindowOwner) {
    XiRect rect{10, 10, 50, 80};
    XinWindowDef def = Def(&rect, 6, 4);
    // The task record is not a window that could own the popup, so the create call fails and
    // leaves the record null.
    def.parent = XinWindowTaskGet();
    XinWindow* w = nullptr;
    EXPECT_EQ(XinWindowCreate(&w, &def), 0);
    EXPECT_EQ(w, nullptr);
    def.parent = DocRecord();
    ASSERT_EQ(XinWindowCreate(&w, &def), 1);
    // The owner's core keeps the open drop-down, here the document that was passed as parent.
    EXPECT_EQ(doc->GetCore()->dropdown, w->native);
}

TEST_F(WindowCreateTest, RectSetPlacesTheClientAreaAndMinSizeAddsTheFrame) {
    XiRect rect{100, 100, 200, 300};
    XinWindowDef def = Def(&rect, 2, 3); // caption and sizable frame
    XinWindow* w = nullptr;
    ASSERT_EQ(XinWindowCreate(&w, &def), 1);
    // Screen position of the client area, not of the outer frame: 250 - 150 = 100 high and 400 -
    // 160 = 240 wide.
    const XinRect wanted{150, 160, 250, 400};
    XinWindowRectSet(w, &wanted);
    EXPECT_EQ(w->placed, 1u);
    XinRect client{}, outer{};
    XinWindowClientRectGet(w, &client);
    EXPECT_EQ(client.bottom, 100);
    EXPECT_EQ(client.right, 240);
    // A temporary task record serves as the target for screen coordinates. Translating the client
    // origin 0, 0 must give 150, 160; the record is deleted right after use.
    XinWindow* screen = XinWindowRecordNew(nullptr, XinKindTask);
    XinPoint origin{0, 0};
    XinWindowPointsTranslate(w, screen, &origin, 1);
    XinWindowRecordDelete(screen);
    EXPECT_EQ(origin.vertical, 150);
    EXPECT_EQ(origin.horizontal, 160);
    ASSERT_NE(XinWindowRectGet(w, &outer), nullptr);
    // The caption lies above the client area, so the outer top is less than the requested 150.
    EXPECT_LT(outer.top, 150);
    // Vertical first: a client area at least 50 high and 60 wide. The stored limits add what the
    // frame takes, which is the outer size minus the client size of 100 by 240.
    const XinPoint size{50, 60};
    XinWindowMinSizeSet(w, &size);
    EXPECT_EQ(w->min_track_width, 60 + (outer.right - outer.left) - 240);
    EXPECT_EQ(w->min_track_height, 50 + (outer.bottom - outer.top) - 100);
}

TEST_F(WindowCreateTest, RecordSettersSignExtendAndLookUp) {
    XinWindow* w = DocRecord();
    // 0xFFFE is -2 as a 16-bit value and must stay -2 in the record, not become 65534.
    XinWindowControlIdSet(w, static_cast<int16_t>(0xFFFE));
    EXPECT_EQ(w->control_id, -2);
    EXPECT_EQ(XinWindowNativeLookup(w), doc);
    CChildFrameStyleSet(doc, 3);
    EXPECT_EQ(doc->style_code, 3);
}

} // namespace
} // namespace xin_test

namespace xin_test {
namespace {

using namespace plat;

// The screen point of a document's caption button, found by hit-testing its caption row.
bool CaptionButtonPoint(HWND hwnd, int hit, POINT* out) {
    // Scans the top 40 rows, each from right to left, and stops at the first point with the wanted
    // hit code. The point is in screen coordinates, and out stays unchanged when nothing is found.
    RECT wr;
    GetWindowRect(hwnd, &wr);
    for (int y = wr.top; y < wr.top + 40; ++y) {
        for (int x = wr.right - 1; x >= wr.left; --x) {
            if (SendMessage(hwnd, WM_NCHITTEST, 0, MakePointLParam(x, y)) == hit) {
                *out = POINT{x, y};
                return true;
            }
        }
    }
    return false;
}

TEST_F(WindowCreateTest, DocumentCaptionStaysInsideTheWorkspace) {
    // At -10 and 0 the caption would lie above the workspace, so the window has to move down; at
    // 40 it may stay where it was asked.
    for (int32_t top : {-10, 0, 40}) {
        SCOPED_TRACE(top);
        XiRect rect{top, 30, top + 100, 230};
        XinWindowDef def = Def(&rect, 2, 0);
        def.title_bar = 1;
        XinWindow* w = nullptr;
        ASSERT_EQ(XinWindowCreate(&w, &def), 1);
        RECT outer;
        w->native->GetWindowRect(&outer);
        POINT origin{0, 0};
        ClientToScreen(XinMdiClientGet()->GetSafeHwnd(), &origin);
        EXPECT_GE(outer.top, origin.y);
        POINT caption;
        ASSERT_TRUE(CaptionButtonPoint(w->native->GetSafeHwnd(), HTCAPTION, &caption));
        EXPECT_GE(caption.y, origin.y);
        XinRect client{};
        XinWindowClientRectGet(w, &client);
        // Moving the window into the workspace must not shrink it: the client area keeps its
        // height of 100.
        EXPECT_EQ(client.bottom, 100);
        if (top > 0) { // room enough: the client area is where it was asked
            POINT c{0, 0};
            ClientToScreen(w->native->GetSafeHwnd(), &c);
            EXPECT_EQ(c.y - origin.y, top);
        }
    }
}

TEST_F(WindowCreateTest, CaptionButtonsAnswerTheirHitCodesAndCommands) {
    struct Case {
        const char* name;
        bool minimize_box, refuse; // refuse: the handler keeps the window on its close event
        int hit;
        int state_after; // 0 normal, 1 minimized, 2 maximized, -1 closed
    };
    const Case cases[] = {
        {"close", false, false, HTCLOSE, -1},
        {"close refused", false, true, HTCLOSE, 0},
        {"maximize", false, false, HTMAXBUTTON, 2},
        {"minimize", true, false, HTMINBUTTON, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiRect rect{20, 30, 120, 230};
        XinWindowDef def = Def(&rect, 2, 0);
        def.title_bar = 1;
        def.system_menu = 1;
        def.minimize_box = c.minimize_box ? 1 : 0;
        XinWindow* w = nullptr;
        ASSERT_EQ(XinWindowCreate(&w, &def), 1);
        PumpUntilIdle();
        // Kept apart from the record, because after a close only the handle can still be asked
        // about, through IsWindow.
        HWND hwnd = w->native->GetSafeHwnd();
        POINT sys;
        EXPECT_TRUE(CaptionButtonPoint(hwnd, HTSYSMENU, &sys));
        POINT at;
        ASSERT_TRUE(CaptionButtonPoint(hwnd, c.hit, &at));
        // Static so that the reaction can read it without a capture; set anew for each case.
        static bool refuse;
        refuse = c.refuse;
        // As the interface layer does: a close it does not refuse destroys the window.
        Reaction() = [](XinWindow* target, XinEvent* e) {
            if (e->type == 6 && !refuse)
                XinWindowDestroy(target);
        };
        Log().clear();
        // The hit test gave a screen point, but InjectClick takes client coordinates; a point on
        // the caption gets a negative y.
        ScreenToClient(hwnd, &at);
        ASSERT_TRUE(test::InjectClick(hwnd, at.x, at.y, MK_LBUTTON, false));
        PumpUntilIdle();
        Reaction() = nullptr;
        bool closing = false;
        for (const Seen& s : Log())
            closing = closing || s.event.type == 6;
        // The close event comes even when the handler refuses it, and the other buttons must not
        // cause one.
        EXPECT_EQ(closing, c.hit == HTCLOSE);
        if (c.state_after < 0) {
            EXPECT_FALSE(IsWindow(hwnd));
            // The record went with the window, so its state can't be read.
            continue;
        }
        ASSERT_TRUE(IsWindow(hwnd));
        EXPECT_EQ(XinWindowStateGet(w), c.state_after);
    }
}

TEST_F(WindowCreateTest, WorkspaceShowsTheApplicationWorkspaceColour) {
    // Removes the document so that nothing covers the workspace pixels read below.
    doc->DestroyWindow();
    PumpUntilIdle();
    CWnd* client = XinMdiClientGet();
    ASSERT_NE(client, nullptr);
    client->Invalidate();
    PumpUntilIdle();
    RECT r;
    client->GetClientRect(&r);
    HDC dc = GetDC(client->GetSafeHwnd());
    // Probes near two opposite corners and in the middle, so a workspace painted only in part
    // would fail.
    for (POINT p : {POINT{1, 1}, POINT{r.right / 2, r.bottom / 2}, POINT{r.right - 2, r.bottom - 2}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), GetSysColor(COLOR_APPWORKSPACE));
    ReleaseDC(client->GetSafeHwnd(), dc);
}

} // namespace
} // namespace xin_test
