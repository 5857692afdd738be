#include <climits>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/lib/geometry.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/window_create.h"

namespace xi_test {
namespace {

using InterfaceTest = XiLibTest;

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
    EXPECT_EQ(d->create_state, 2);
    EXPECT_EQ(d->focus, itf);
    EXPECT_EQ(XiDeferredEventCount(), 1);
    const int native_before = CountEvents(itf, kXiEventXinPre);
    XinEvent e = UserEvent();
    xi_event(d->window, &e); // the first event handed on delivers the queue
    EXPECT_EQ(d->create_state, 1);
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(XiDeferredEventCount(), 0);
    xi_event(d->window, &e);
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(CountEvents(itf, kXiEventXinPre), native_before + 2);
}

TEST_F(InterfaceTest, WindowIsTwelvePixelsRightOfTheDefinitionsRectangle) {
    XiObjDef* def = ItfDef();
    RectDef(def, 5, {0, 0, 50, 100});
    XiObj* itf = Make(def);
    XiItfData* d = XiItfDataOf(itf);
    XiRect client{};
    XinWindowClientRectGet(d->window, &client);
    XiPoint margin{static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginV)),
                   static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginH))};
    XiFuToPixels(itf, &margin, 1);
    EXPECT_EQ(client.right - client.left, 100 + margin.horizontal);
    EXPECT_EQ(client.bottom - client.top, 50 + margin.vertical);
    XiPoint origin{0, 0};
    XinWindowPointsTranslate(d->window, XinWindowMainFrameGet(), &origin, 1);
    EXPECT_EQ(origin.horizontal, 12);
}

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
    plat::PumpUntilIdle();
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(CountEvents(itf, kXiEventDestroy), 1);
    EXPECT_EQ(XiItfRegisteredCount(), 0);
}

void QueueMore(XiObj* itf, XiEvent* event) {
    if (event->type == kXiEventCreate) {
        XiEvent later{};
        later.type = 77;
        XiDeferEvent(later, itf);
    }
}

TEST_F(InterfaceTest, EventsQueuedDuringAFlushWaitForTheNext) {
    Reaction() = QueueMore;
    XiObj* itf = Make(ItfDef());
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 1);
    EXPECT_EQ(CountEvents(itf, 77), 0);
    EXPECT_EQ(XiDeferredEventCount(), 1);
    XiFlushDeferredEvents();
    EXPECT_EQ(CountEvents(itf, 77), 1);
}

TEST_F(InterfaceTest, UnregisteringDropsTheInterfacesQueuedEvents) {
    XiObj* itf = Make(ItfDef());
    XiObj* other = Make(ItfDef());
    XiEvent creation{};
    creation.type = kXiEventCreate;
    XiDeferEvent(creation, itf);
    XiDeferEvent(creation, other);
    XiDeferEvent(creation, itf);
    ASSERT_EQ(XiDeferredEventCount(), 3);
    Events().clear();
    XinWindow* w = XiItfDataOf(itf)->window;
    XiItfUnregister(w);
    EXPECT_FALSE(XiItfAlive(itf));
    EXPECT_EQ(XiDeferredEventCount(), 1);
    XiFlushDeferredEvents();
    EXPECT_EQ(CountEvents(itf, kXiEventCreate), 0);
    EXPECT_EQ(CountEvents(other, kXiEventCreate), 1);
    XiItfRegister(w, itf); // so that the fixture deletes it
}

XiObj* g_doomed = nullptr;

void DeleteDoomedOnCreation(XiObj* itf, XiEvent* event) {
    if (event->type == kXiEventCreate && itf == g_doomed)
        xi_delete(itf);
}

TEST_F(InterfaceTest, FlushDropsOnlyTheEventsOfAnInterfaceThatWentAway) {
    XiObj* a = Make(ItfDef());
    XiObj* b = Make(ItfDef());
    Events().clear();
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
    XiItfDataOf(itf)->id_counter = INT32_MAX;
    EXPECT_EQ(XiUniqueId(itf), INT32_MAX);
    EXPECT_EQ(XiUniqueId(itf), 65538) << "past the positive range it starts again";
}

TEST_F(InterfaceTest, StateQueriesAndRegistryReportMisuse) {
    XiObjDef* def = ItfDef();
    RectDef(def, 5, {0, 0, 10, 10});
    XiObj* itf = Make(def);
    EXPECT_FALSE(xi_itf_closing_is(itf));
    EXPECT_FALSE(xi_itf_destroyed_is(itf));
    EXPECT_TRUE(Errors().empty());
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
        int* runs;
        explicit Counting(int* r) : runs(r) {}
        void Run() override { ++*runs; }
    };
    XiObj* itf = Make(ItfDef());
    int runs = 0;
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
    const int32_t registered = XiItfRegisteredCount();
    // Without its main frame the native layer cannot make the window.
    XinFrameBase* frame = XinMainFrameGet();
    XinMainFrameSet(nullptr);
    XiObj* made = Make(def);
    XinMainFrameSet(frame);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(XiItfRegisteredCount(), registered);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].type, kXiEventDestroy);
    EXPECT_EQ(XiDeferredEventCount(), 0);
}

} // namespace
} // namespace xi_test
