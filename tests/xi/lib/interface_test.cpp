/*
 * Drives XI interfaces through their native windows and checks their life cycle: creation,
 * registration, attachment to an existing window, queued events and operations, deletion, and a
 * creation that fails. Each test builds a definition, turns it into an object with Make, then
 * hands events to xi_event or flushes the queue and reads the outcome from XiItfData, the registry
 * and the event log. Make with false leaves the creation event queued; without it, that event has
 * been delivered when Make returns. Functions put in Reaction() act from inside the interface's
 * callback. Tests that check for a finished deletion run plat::PumpUntilIdle first.
 */
#include <climits>
#include <string>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/geometry.h"
#include "xi/lib/preferences.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/window_create.h"

namespace xi_test {
namespace {

using InterfaceTest = XiLibTest;

// DeleteOwnInterface reacts to this event type alone, so native events that arise from ordinary
// window handling do not set it off.
XinEvent UserEvent() {
    XinEvent e = XinEventMake(XinEventUser);
    return e;
}

TEST_F(InterfaceTest, CreationRegistersTheWindowAndDeliversTheCreationEventOnce) {
    XiObjDef* def = ItfDef();
    RectDef(def, 5, {0, 0, 50, 100});
    XiObj* itf = Make(def, false);
    ASSERT_NE(itf, nullptr);
    XiItfData* d = XiItfDataOf(itf);
    ASSERT_NE(d->window, nullptr);
    EXPECT_EQ(XiItfFromWindow(d->window), itf);
    EXPECT_TRUE(XiItfAlive(itf));
    // State 2 means that the interface exists but its creation event is still queued; delivery
    // turns it into 1.
    EXPECT_EQ(d->create_state, 2);
    EXPECT_EQ(d->focus, itf);
    EXPECT_EQ(XiDeferredEventCount(), 1);
    // Making the window may already have logged native events, so the final check counts from
    // here: two events handed on give native_before + 2.
    const int native_before = CountEvents(itf, kXiEventXinPre);
    XinEvent e = UserEvent();
    xi_event(d->window, &e); // the first event handed on delivers the queue
    EXPECT_EQ(d->create_state, 1);
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(XiDeferredEventCount(), 0);
    // A second event shows that delivery emptied the queue: the creation count stays at 1.
    xi_event(d->window, &e);
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(CountEvents(itf, kXiEventXinPre), native_before + 2);
}

TEST_F(InterfaceTest, WindowIsTwelvePixelsRightOfTheDefinitionsRectangle) {
    XiObjDef* def = ItfDef();
    // XiRect runs top, left, bottom, right: this one is 50 high and 100 wide, which the client
    // size below must match once the margins are added.
    RectDef(def, 5, {0, 0, 50, 100});
    XiObj* itf = Make(def);
    XiItfData* d = XiItfDataOf(itf);
    XiRect client{};
    XinWindowClientRectGet(d->window, &client);
    // XiPoint holds the vertical value first, hence the order of the two preferences. XiFuToPixels
    // converts them in place, so they can be added to the pixel size of the rectangle.
    XiPoint margin{static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginV)),
                   static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginH))};
    XiFuToPixels(itf, &margin, 1);
    EXPECT_EQ(client.right - client.left, 100 + margin.horizontal);
    EXPECT_EQ(client.bottom - client.top, 50 + margin.vertical);
    // The client area's own origin, expressed in main frame coordinates, gives the window's place;
    // the definition's left edge is 0, so the whole 12 is added by the library.
    XiPoint origin{0, 0};
    XinWindowPointsTranslate(d->window, XinWindowMainFrameGet(), &origin, 1);
    EXPECT_EQ(origin.horizontal, 12);
}

// The native options of the definition reach the interface's window: the
// system menu and boxes, maximised at start, scroll bars of its own, the
// caption left out.
TEST_F(InterfaceTest, TheDefinitionsWindowOptionsReachItsWindow) {
    using plat::WS_CAPTION, plat::WS_SYSMENU, plat::WS_MINIMIZEBOX, plat::WS_MAXIMIZEBOX;
    using plat::WS_MAXIMIZE, plat::WS_VSCROLL, plat::WS_HSCROLL;
    // Each case edits a fresh definition before Make reads it. The flags differ in sense: clearing
    // win_flag1 removes the system menu, setting win_flag3 removes the maximise box, and win_flag2
    // overrides the minimise box that win_flag4 asks for.
    struct Case {
        const char* name;
        void (*set)(XiItfDef*);
        uint32_t on, off; // style bits the window has, and has not
    } cases[] = {
        {"the defaults", [](XiItfDef*) {}, WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX,
         WS_MINIMIZEBOX | WS_MAXIMIZE | WS_VSCROLL | WS_HSCROLL},
        {"no system menu", [](XiItfDef* d) { d->win_flag1 = 0; }, WS_CAPTION, WS_SYSMENU},
        {"a minimise box", [](XiItfDef* d) { d->win_flag4 = 1; }, WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0},
        {"no maximise box", [](XiItfDef* d) { d->win_flag3 = 1; }, WS_SYSMENU, WS_MAXIMIZEBOX},
        {"neither box, though a minimise box is asked for",
         [](XiItfDef* d) {
             d->win_flag2 = 1;
             d->win_flag4 = 1;
         },
         WS_SYSMENU, WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
        {"maximised at start", [](XiItfDef* d) { d->win_flags[0] = 1; }, WS_MAXIMIZE, 0},
        {"a vertical scroll bar", [](XiItfDef* d) { d->win_flags[2] = 1; }, WS_VSCROLL, WS_HSCROLL},
        {"both scroll bars",
         [](XiItfDef* d) {
             d->win_flags[2] = 1;
             d->win_flags[3] = 1;
         },
         WS_VSCROLL | WS_HSCROLL, 0},
        {"no title bar (a sizing border only)", [](XiItfDef* d) { d->win_flag5 = 1; }, 0,
         plat::WS_DLGFRAME | WS_SYSMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiObjDef* def = ItfDef();
        RectDef(def, 5, {0, 0, 50, 100});
        c.set(static_cast<XiItfDef*>(def->type_def));
        XiObj* itf = Make(def);
        ASSERT_NE(itf, nullptr);
        const auto style = static_cast<uint32_t>(
            plat::GetWindowLong(XiItfDataOf(itf)->window->native->GetSafeHwnd(), plat::GWL_STYLE));
        // Compared with the full mask, not with zero: WS_CAPTION is two bits, WS_BORDER and
        // WS_DLGFRAME, and a border alone must not pass for a caption. For the same reason the
        // case without a title bar excludes only WS_DLGFRAME.
        EXPECT_EQ(style & c.on, c.on);
        EXPECT_EQ(style & c.off, 0u);
        xi_delete(itf);
    }
}

// With preference 5 the window record names its interface, for windows the
// interface makes and for windows it attaches to; without it, none.
TEST_F(InterfaceTest, PreferenceFiveStoresTheInterfaceInItsWindowRecord) {
    for (const bool attach : {false, true}) {
        for (const intptr_t pref : {0, 1}) {
            SCOPED_TRACE(std::string(attach ? "attached" : "own window") +
                         (pref ? ", stored" : ", not stored"));
            // Set before Make, since the window record is filled in while the interface is created
            // or attached.
            xi_set_pref(kXiPrefStoreInWindow, pref);
            XiObjDef* def = ItfDef();
            RectDef(def, 5, {0, 0, 30, 40});
            if (attach) {
                XiRect wanted{0, 0, 100, 200};
                XinWindowDef wd{};
                wd.style = 2;
                wd.rect = &wanted;
                wd.visible = wd.enabled = wd.title_bar = 1;
                wd.handler = xi_event;
                wd.parent = XinWindowMainFrameGet();
                XinWindow* host = nullptr;
                ASSERT_EQ(XinWindowCreate(&host, &wd), 1);
                static_cast<XiItfDef*>(def->type_def)->attach_window = host;
            }
            XiObj* itf = Make(def);
            ASSERT_NE(itf, nullptr);
            EXPECT_EQ(XiItfDataOf(itf)->window->xi_interface, pref ? itf : nullptr);
            xi_delete(itf);
            // Lets the deletion run to its end before the next combination makes its windows.
            plat::PumpUntilIdle();
        }
    }
}

// Deletes the interface from within its own callback. xi_delete reports success at once, but only
// marks the interface as closing and disables its window; the object stays valid for the rest of
// the callback.
void DeleteOwnInterface(XiObj* itf, XiEvent* event) {
    if (event->type != kXiEventXinPre || event->v.xin_event.type != XinEventUser)
        return;
    static XiLibTest* unused = nullptr;
    (void)unused;
    EXPECT_EQ(xi_delete(itf), 1);
    EXPECT_TRUE(xi_itf_closing_is(itf));
    XinWindow* w = XiItfDataOf(itf)->window;
    EXPECT_FALSE(plat::IsWindowEnabled(w->native->GetSafeHwnd()));
    EXPECT_TRUE(XiItfAlive(itf)) << "destroyed only after the callback returns";
}

TEST_F(InterfaceTest, CallbackDeletingItsInterfaceDestroysItAfterReturning) {
    XiObj* itf = Make(ItfDef());
    Reaction() = DeleteOwnInterface;
    XinEvent e = UserEvent();
    xi_event(XiItfDataOf(itf)->window, &e);
    // The postponed destruction happens by the time the message queue is idle. After that itf
    // serves only as a key for the registry and the event log.
    plat::PumpUntilIdle();
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(CountEvents(itf, kXiEventDestroy), 1);
    EXPECT_EQ(XiItfRegisteredCount(), 0);
}

// Queues a further event while the queue is being delivered. Type 77 is merely a marker that the
// test can tell from the creation event.
void QueueMore(XiObj* itf, XiEvent* event) {
    if (event->type == kXiEventCreate) {
        XiEvent later{};
        later.type = 77;
        XiDeferEvent(later, itf);
    }
}

TEST_F(InterfaceTest, EventsQueuedDuringAFlushWaitForTheNext) {
    // Must be in place before Make, whose flush delivers the creation event that QueueMore
    // answers.
    Reaction() = QueueMore;
    XiObj* itf = Make(ItfDef());
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(CountEvents(itf, 77), 0);
    // The flush inside Make left the new event alone; a flush that also took in events added
    // meanwhile might never end if a callback kept queueing.
    EXPECT_EQ(XiDeferredEventCount(), 1);
    XiFlushDeferredEvents();
    EXPECT_EQ(CountEvents(itf, 77), 1);
}

TEST_F(InterfaceTest, UnregisteringDropsTheInterfacesQueuedEvents) {
    XiObj* itf = Make(ItfDef());
    XiObj* other = Make(ItfDef());
    XiEvent creation{};
    creation.type = kXiEventCreate;
    // The events of the two interfaces alternate, so that unregistering has to remove both of
    // itf's entries around the one that stays: 3 queued, 1 left.
    XiDeferEvent(creation, itf);
    XiDeferEvent(creation, other);
    XiDeferEvent(creation, itf);
    ASSERT_EQ(XiDeferredEventCount(), 3);
    // Make has already logged a creation event for each interface; without clearing, the counts
    // below would include those.
    Events().clear();
    // Fetched beforehand because it is needed to unregister the interface and to register it again
    // at the end.
    XinWindow* w = XiItfDataOf(itf)->window;
    XiItfUnregister(w);
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(XiDeferredEventCount(), 1);
    XiFlushDeferredEvents();
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 0);
    EXPECT_EQ(CountEvents(other, kXiEventCreate), 1);
    XiItfRegister(w, itf); // so that the fixture deletes it
}

// The interface that DeleteDoomedOnCreation is to delete; the other interface receives the same
// event and must survive it.
XiObj* g_doomed = nullptr;

void DeleteDoomedOnCreation(XiObj* itf, XiEvent* event) {
    if (event->type == kXiEventCreate && itf == g_doomed)
        xi_delete(itf);
}

TEST_F(InterfaceTest, FlushDropsOnlyTheEventsOfAnInterfaceThatWentAway) {
    XiObj* a = Make(ItfDef());
    XiObj* b = Make(ItfDef());
    Events().clear();
    // One record is reused for four entries, in the order a creation, b creation, a 77, b 78.
    // Delivering the first deletes a, so its 77 is dropped while both of b's events still arrive.
    XiEvent e{};
    e.type = kXiEventCreate;
    XiDeferEvent(e, a);
    XiDeferEvent(e, b);
    e.type = 77;
    XiDeferEvent(e, a);
    e.type = 78;
    XiDeferEvent(e, b);
    g_doomed = a;
    Reaction() = DeleteDoomedOnCreation;
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    EXPECT_FALSE(XiItfAlive(a));
    EXPECT_EQ(CountEvents(a, 77), 0);
    EXPECT_EQ(CountEvents(b, kXiEventCreate), 1);
    EXPECT_EQ(CountEvents(b, 78), 1) << "the other interface's events are still delivered";
    EXPECT_EQ(XiItfDataOf(b)->create_state, 1);
    EXPECT_EQ(XiDeferredEventCount(), 0);
}

TEST_F(InterfaceTest, UniqueIdsStartAt65538AndRestartAfterRunningOut) {
    XiObj* itf = Make(ItfDef());
    EXPECT_EQ(XiUniqueId(itf), 65538);
    EXPECT_EQ(XiUniqueId(itf), 65539);
    EXPECT_EQ(XiUniqueId(itf), 65540);
    // The counter holds the next id to give out: INT32_MAX itself is still returned, and the one
    // after it restarts at 65538 instead of overflowing.
    XiItfDataOf(itf)->id_counter = INT32_MAX;
    EXPECT_EQ(XiUniqueId(itf), INT32_MAX);
    EXPECT_EQ(XiUniqueId(itf), 65538) << "past the positive range it starts again";
}

TEST_F(InterfaceTest, StateQueriesAndRegistryReportMisuse) {
    XiObjDef* def = ItfDef();
    // Gives the interface a child, which is passed below as an object that is not an interface.
    RectDef(def, 5, {0, 0, 10, 10});
    XiObj* itf = Make(def);
    EXPECT_FALSE(xi_itf_closing_is(itf));
    EXPECT_FALSE(xi_itf_destroyed_is(itf));
    EXPECT_TRUE(Errors().empty());
    // The null object and the child each report 20039, the unregistered window 20004; the list is
    // compared in call order.
    xi_itf_closing_is(nullptr);
    xi_itf_destroyed_is(Child(itf, 0));
    XinWindow unknown{};
    XiItfUnregister(&unknown);
    EXPECT_EQ(Errors(), (std::vector<int32_t>{20039, 20039, 20004}));
    EXPECT_EQ(XiItfFromWindow(&unknown), nullptr);
    EXPECT_TRUE(XiItfWindowKnown(XiItfDataOf(itf)->window));
}

TEST_F(InterfaceTest, OperationsQueueOnTheInterface) {
    struct Counting : XiOperationImp {
        // Points at a counter in the test, so the result can be read without touching the
        // operation after it has run.
        int* runs;
        explicit Counting(int* r) : runs(r) {}
        void Run() override { ++*runs; }
    };
    XiObj* itf = Make(ItfDef());
    int runs = 0;
    // The new operation goes straight into a handle and the test keeps no pointer to it; it waits
    // in the queue until XiOperationQueueRun.
    XiOperationQueueAdd(itf, XiHandle<XiOperationImp>(new Counting(&runs)));
    EXPECT_EQ(XiItfDataOf(itf)->operations->GetCount(), 1);
    XiOperationQueueRun(XiItfDataOf(itf)->operations);
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

using AttachTest = XiLibTest;

TEST_F(AttachTest, AnInterfaceAttachesToAnExistingWindow) {
    XiRect wanted{0, 0, 100, 200};
    XinWindowDef wd{};
    wd.kind = 0;
    wd.style = 2;
    wd.rect = &wanted;
    wd.title = "host";
    wd.visible = 1;
    wd.enabled = 1;
    wd.title_bar = 1;
    // The host already sends its events to xi_event, as an interface's own window does, yet
    // belongs to no interface until one attaches.
    wd.handler = xi_event;
    wd.parent = XinWindowMainFrameGet();
    XinWindow* host = nullptr;
    ASSERT_EQ(XinWindowCreate(&host, &wd), 1);
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(XiItfWindowKnown(host)) << "no interface was being created";
    XiObjDef* def = ItfDef();
    auto* id = static_cast<XiItfDef*>(def->type_def);
    id->attach_window = host;
    RectDef(def, 5, {0, 0, 30, 40});
    // The creation event is held back so that the state in between can be seen: create_state 2 and
    // repaint_after_create 1, which the flush clears.
    XiObj* itf = Make(def, false);
    ASSERT_NE(itf, nullptr);
    XiItfData* d = XiItfDataOf(itf);
    EXPECT_EQ(d->window, host);
    EXPECT_EQ(XiItfFromWindow(host), itf);
    EXPECT_EQ(d->create_state, 2);
    EXPECT_EQ(d->repaint_after_create, 1);
    EXPECT_EQ(itf->nbr_children, 1);
    XiFlushDeferredEvents();
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(d->repaint_after_create, 0);
    EXPECT_EQ(XiItfAtPoint({2000, 2000}), nullptr);
    XiRect outer{};
    XinWindowRectGet(host, &outer);
    // Points are vertical first; one pixel inside the top left corner of the host's outer
    // rectangle already finds the interface.
    EXPECT_EQ(XiItfAtPoint({outer.top + 1, outer.left + 1}), itf);
    xi_delete(itf);
    plat::PumpUntilIdle();
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(CountEvents(itf, kXiEventDestroy), 1);
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

using FailedCreationTest = XiLibTest;

TEST_F(FailedCreationTest, AWindowThatCannotBeMadeGivesNullAndADestroyEvent) {
    XiObjDef* def = ItfDef();
    auto* id = static_cast<XiItfDef*>(def->type_def);
    id->type_set = 1;
    id->window_type = 2; // a document window, which needs the main frame
    RectDef(def, 5, {0, 0, 10, 10});
    // Taken before the attempt, so that the check shows the failed interface left no entry in the
    // registry.
    const int32_t registered = XiItfRegisteredCount();
    // Without its main frame the native layer cannot make the window.
    XinFrameBase* frame = XinMainFrameGet();
    XinMainFrameSet(nullptr);
    XiObj* made = Make(def);
    // Restored before the first assertion: a failing ASSERT leaves the test at once, and later
    // tests would then run without a main frame.
    XinMainFrameSet(frame);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(XiItfRegisteredCount(), registered);
    // The destroy event is the only one sent: the program never hears of a creation, and none
    // stays queued for an interface that does not exist.
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, kXiEventDestroy);
    EXPECT_EQ(XiDeferredEventCount(), 0);
}

} // namespace
} // namespace xi_test
