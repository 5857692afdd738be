/*
 * Drives windows through their life in the native layer, from CreateFrame through the queue of
 * waiting creations to the close, and compares the window list, the creation state and the
 * geometry with what each step should leave. The fixture provides the task record that stands for
 * the screen and, after each test, closes what is still open and checks that list and queue are
 * empty. A test usually asks for the frame, flushes the deferred events, acts, and pumps native
 * messages after a close before it reads the list. Small controls, interfaces and windows log or
 * count the calls they receive, so that order and number can be checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/lib/interface.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace xi_test {
namespace {

// A control over its own definition record.
class DefControl : public XiControlImp {
    XI_TYPE_OWN(DefControl)

public:
    using XiControlImp::XiControlImp;
};

// A self-drawn control that agrees to its window's close or not.
class Guard : public XiControlImp {
    XI_TYPE_OWN(Guard)

public:
    using XiControlImp::XiControlImp;
    bool IsSelfDrawn() const override { return true; }
    bool CanClose() override {
        // Counted even when the answer is no, so a test can tell a control that refused from one
        // that was not asked.
        ++asked;
        return agree;
    }
    bool agree = true;
    int asked = 0;
};

// An interface that runs a hook once when its creation begins and another
// once when it is bound to its C-level interface. Each runs only once: the
// interface outlives the test's locals the hooks refer to.
class HookedInterface : public XiInterfaceImp {
    XI_TYPE_KIND(HookedInterface, XiInterfaceImp)

public:
    using XiInterfaceImp::XiInterfaceImp;
    void BeforeCreate() override {
        // The exchange empties the member before the hook runs, so a hook that leads back here
        // finds nothing to run a second time. The function itself lives in a temporary until the
        // call returns.
        if (beforeCreate)
            std::exchange(beforeCreate, nullptr)();
    }
    void AttachCObject(XiObj* object) override {
        // The base class binds first, because a hook may read GetCObject to send events to the new
        // object. A call with a null object leaves the hook in place for a later binding.
        XiInterfaceImp::AttachCObject(object);
        if (object && attached)
            std::exchange(attached, nullptr)();
    }
    std::function<void()> beforeCreate, attached;
};

// Windows of interfaces made offscreen in the native layer's main frame,
// with the dispatcher as their callback; the task record is the screen.
class WindowListTest : public XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        task = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task);
    }
    void TearDown() override {
        // A guard that still refuses would stop CloseAll at its window. The raw pointers are valid
        // here even for windows already closed, since guardHandles holds a reference to each
        // guard.
        for (Guard* g : guards)
            g->agree = true;
        CloseEveryWindow();
        // Looked at only after everything was closed: a window or a queued creation left over here
        // would show up in the lists and counts of the next test.
        XiHandle<XiWindowImp> left;
        EXPECT_FALSE(XiWindowImp::FirstWindow(left)) << "a window outlived its test";
        EXPECT_TRUE(XiWindowImp::GetWindowBeingCreated().IsEmpty());
        EXPECT_EQ(XiWindowImp::GetCreationQueueCount(), 0);
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
        XiLibTest::TearDown();
    }

    static void CloseEveryWindow() {
        // The empty handle spares no window. Pumping and flushing come before the loop below so
        // that the windows that do hear their destruction have left the list by then.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        // Each round fetches the first window afresh instead of stepping on from one that was just
        // taken out. The loop ends only because OnDestroy removes the window from the list.
        for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w);) {
            // A window whose interface was built in an existing native
            // window hears no destruction when it closes.
            w->OnDestroy();
        }
    }
    // Rectangles are written top, left, bottom, right, so the default is 100 high and 200 wide.
    // The interface type is a parameter so that a test can pass HookedInterface and set its hooks
    // before the window is created.
    template <class Interface = XiInterfaceImp>
    XiHandle<Interface> NewInterface(XiRect rect = {20, 20, 120, 220}) {
        XiHandle<Interface> itf = XiMake<Interface>(ItfDef(XiInterfaceEventHandler));
        itf->SetDefinitionRect(rect);
        return itf;
    }
    XiHandle<XiWindowImp> NewWindow(const char* name, XiHandle<XiInterfaceImp> itf = {}) {
        // An empty handle gets a default interface. The window is only made here, not created: a
        // test can still change the interface or the window until it calls CreateFrame.
        XiHandle<XiWindowImp> w = XiMake<XiWindowImp>(itf.IsSet() ? itf : NewInterface());
        w->SetName(XiString(name));
        return w;
    }
    // A window whose self-drawn control guards its closing.
    XiHandle<XiWindowImp> GuardedWindow(const char* name, bool agree) {
        XiHandle<XiInterfaceImp> itf = NewInterface();
        XiHandle<Guard> guard = XiMake<Guard>(RectDef(nullptr, 7, XiRect{1, 1, 5, 5}));
        guard->agree = agree;
        itf->AddChild(guard);
        // Both vectors grow together in the order the windows are made, so guards[2] belongs to
        // the third guarded window. The handle keeps the guard alive after its window is gone,
        // which lets a test read the count of a closed window.
        guards.push_back(guard.Get());
        guardHandles.push_back(guard);
        return NewWindow(name, itf);
    }
    // A window whose interface is built in an existing native window.
    XiHandle<XiWindowImp> AttachedWindow(const char* name, XiHandle<XiInterfaceImp> itf) {
        // The native window has to be handed over before CreateFrame, which builds the interface
        // in it instead of making a new one.
        itf->UseNativeWindow(XinWindowFromNative(NewDocument()));
        return NewWindow(name, itf);
    }
    static std::vector<std::string> ListNames() {
        std::vector<std::string> names;
        XiHandle<XiWindowImp> w;
        // FirstWindow and NextWindow both replace the handle and answer whether there was a
        // window, so an empty list gives an empty vector.
        for (bool more = XiWindowImp::FirstWindow(w); more; more = XiWindowImp::NextWindow(w))
            names.push_back(w->GetName().c_str());
        return names;
    }
    static XiRect TaskRectOf(const XiHandle<XiWindowImp>& w) {
        XinRect r{};
        // The client rectangle comes back in the window's own coordinates; the translation makes
        // it comparable with the task window's edges and with other windows.
        XinWindowClientRectGet(w->GetNativeWindow(), &r);
        XinWindowRectTranslate(w->GetNativeWindow(), XinWindowTaskGet(), &r);
        return r;
    }

    XinWindow* task = nullptr;
    std::vector<Guard*> guards;
    std::vector<XiHandle<Guard>> guardHandles;
};

// A window's first event arrives while its CreateFrame runs, whether the
// interface gets a new native window or is built in an existing one. A
// window asked for in the meantime (here: when the first's creation begins)
// waits in the queue and is created once the first's first event arrived.
TEST_F(WindowListTest, WindowsAreCreatedOneAtATimeInTheOrderAsked) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "in an existing native window" : "in a new native window");
        XiHandle<HookedInterface> first = NewInterface<HookedInterface>();
        XiHandle<HookedInterface> second = NewInterface<HookedInterface>();
        XiHandle<XiWindowImp> a = existing ? AttachedWindow("a", first) : NewWindow("a", first);
        XiHandle<XiWindowImp> b = NewWindow("b", second);
        bool waited = false;
        // The placeholder differs from an empty list: if the second hook never ran, the comparison
        // below fails showing "not begun" rather than an empty list.
        std::vector<std::string> listedWhenSecondBegan{"not begun"};
        first->beforeCreate = [&] {
            // CreateFrame has to stand first, as the other conditions look at what it left behind.
            // It answers true although b is merely queued: one entry waits, b's interface is not
            // created, and a is still the window being created.
            waited = b->CreateFrame() && XiWindowImp::GetCreationQueueCount() == 1 && !second->IsCreated() &&
                     XiWindowImp::GetWindowBeingCreated().Get() == a.Get();
        };
        second->beforeCreate = [&] { listedWhenSecondBegan = ListNames(); };

        ASSERT_TRUE(a->CreateFrame());
        EXPECT_TRUE(waited) << "the second waits in the queue";
        EXPECT_EQ(listedWhenSecondBegan, std::vector<std::string>{"a"})
            << "the second's creation begins once the first is complete";
        EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(a->IsCreated() && b->IsCreated());
        EXPECT_EQ(a->GetNativeWindow(), first->GetWindowHandle());
        EXPECT_EQ(XiWindowImp::FindByNative(b->GetNativeWindow()).Get(), b.Get());
        EXPECT_TRUE(XiWindowImp::GetWindowBeingCreated().IsEmpty());
        EXPECT_EQ(XiWindowImp::GetCreationQueueCount(), 0);

        XiHandle<XiWindowImp> last, before;
        ASSERT_TRUE(XiWindowImp::LastWindow(last));
        EXPECT_EQ(last.Get(), b.Get());
        ASSERT_TRUE(XiWindowImp::PreviousWindow(b, before));
        EXPECT_EQ(before.Get(), a.Get());
        EXPECT_FALSE(XiWindowImp::PreviousWindow(a, before));
        // The second round reuses the names and expects exactly a and b in the list, so the
        // windows of the first round must be gone.
        CloseEveryWindow();
    }
}

// Built in an existing native window, the interface is bound to its C-level
// objects before what its creation queued is delivered: events sent to it
// then find its window still being created.
TEST_F(WindowListTest, TheFirstEventIsNeitherNativeDoneNorTheNativeFocus) {
    XiHandle<HookedInterface> itf = NewInterface<HookedInterface>();
    XiHandle<XiWindowImp> a = AttachedWindow("a", itf);
    // Sends an event straight to the dispatcher, past the native layer. The native event is filled
    // in only for kXiEventXinPre; a kXiEventXinPost carries just its type and object.
    const auto send = [&itf](int32_t type, XinEventType native) {
        XiObj* c_itf = itf->GetCObject();
        XiEvent e{};
        e.type = type;
        e.obj = XiObjWord(c_itf);
        if (type == kXiEventXinPre)
            e.v.xin_event = XinEventMake(native);
        XiInterfaceEventHandler(c_itf, &e);
    };
    bool ran = false, waitedThroughDoneAndFocus = false, createdByTheMove = false;
    // Runs inside AttachCObject, while a is still being created. The post event and the focus
    // event must leave that state as it is; the move sent as a pre event is the first one that
    // counts and completes the creation before the hook returns.
    itf->attached = [&] {
        ran = true;
        send(kXiEventXinPost, XinEventMove);
        send(kXiEventXinPre, XinEventFocus);
        waitedThroughDoneAndFocus = XiWindowImp::GetWindowBeingCreated().Get() == a.Get() && !a->IsCreated();
        send(kXiEventXinPre, XinEventMove);
        createdByTheMove = a->IsCreated() && XiWindowImp::GetWindowBeingCreated().IsEmpty();
    };

    ASSERT_TRUE(a->CreateFrame());
    // Checked before the other flags, which would also be false if the hook had not run at all.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(waitedThroughDoneAndFocus);
    EXPECT_TRUE(createdByTheMove);
    // Delivers what the creation queued. The window was already completed by the move, so its name
    // must still be listed just once.
    XiFlushDeferredEvents();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a"}))
        << "the creation event that follows runs no second one";
}

TEST_F(WindowListTest, AQueuedWindowThatCannotBeCreatedKeepsNoOtherWaiting) {
    XiHandle<HookedInterface> first = NewInterface<HookedInterface>();
    XiHandle<XiWindowImp> a = NewWindow("a", first);
    // Two controls with one id: the interface cannot be created.
    XiHandle<XiInterfaceImp> broken = NewInterface();
    broken->AddChild(XiMake<DefControl>(RectDef(nullptr, 9, XiRect{1, 1, 5, 5})));
    broken->AddChild(XiMake<DefControl>(RectDef(nullptr, 9, XiRect{6, 6, 9, 9})));
    XiHandle<XiWindowImp> b = NewWindow("b", broken);
    XiHandle<XiWindowImp> c = NewWindow("c");
    int32_t queued = 0;
    first->beforeCreate = [&] {
        // The answer is true even for the broken window, because it only joins the queue here; its
        // duplicate id is found when its turn comes, after a is complete.
        EXPECT_TRUE(b->CreateFrame());
        EXPECT_TRUE(c->CreateFrame());
        queued = XiWindowImp::GetCreationQueueCount();
    };
    ASSERT_TRUE(a->CreateFrame());
    EXPECT_EQ(queued, 2);
    // With b and c queued in that order, b fails and c is still created, so the list skips from a
    // to c.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(XiWindowImp::GetWindowBeingCreated().IsEmpty());
    EXPECT_EQ(XiWindowImp::GetCreationQueueCount(), 0);
    EXPECT_FALSE(b->IsCreated());
    // Exactly one error: the duplicate is reported once, and the windows a and c add none.
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrDuplicateId});

    // A failure of the first creation answers false and leaves none waiting.
    XiHandle<XiInterfaceImp> broken2 = NewInterface();
    broken2->AddChild(XiMake<DefControl>(RectDef(nullptr, 9, XiRect{1, 1, 5, 5})));
    broken2->AddChild(XiMake<DefControl>(RectDef(nullptr, 9, XiRect{6, 6, 9, 9})));
    // Nothing else is being created now, so the creation runs at once and its failure is the
    // answer, unlike the queued b, which had already answered true.
    EXPECT_FALSE(NewWindow("d", broken2)->CreateFrame());
    EXPECT_TRUE(XiWindowImp::GetWindowBeingCreated().IsEmpty());
}

TEST_F(WindowListTest, CloseAllStopsAtTheFirstRefusal) {
    XiHandle<XiWindowImp> a = GuardedWindow("a", true);
    XiHandle<XiWindowImp> b = GuardedWindow("b", false);
    XiHandle<XiWindowImp> c = GuardedWindow("c", true);
    for (auto* w : {&a, &b, &c})
        ASSERT_TRUE((*w)->CreateFrame());
    XiFlushDeferredEvents();
    ASSERT_EQ(ListNames(), (std::vector<std::string>{"a", "b", "c"}));

    // The windows are asked in list order: a agrees and closes, b refuses and ends the walk, and c
    // is never reached. What was closed before the refusal stays closed.
    EXPECT_FALSE(XiWindowImp::CloseAll(XiHandle<XiWindowImp>()));
    plat::PumpUntilIdle();
    EXPECT_TRUE(a->IsClosed());
    EXPECT_FALSE(b->IsClosed());
    EXPECT_EQ(guards[2]->asked, 0) << "the window after the refusal is not asked";
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b", "c"}));

    // Sparing the refusing window closes the rest.
    EXPECT_TRUE(XiWindowImp::CloseAll(b));
    plat::PumpUntilIdle();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b"}));
    // A closed window answers at once, without asking its controls.
    const int asked = guards[0]->asked;
    EXPECT_TRUE(a->Close(false));
    EXPECT_EQ(guards[0]->asked, asked);
}

// A window that agrees to close but stays open.
class StubbornWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    // Agrees without calling the base class, so the window stays in the list after its answer.
    bool Close(bool) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(WindowListTest, CloseAllAsksAWindowThatStaysOpenOnlyOnce) {
    XiHandle<StubbornWindow> stubborn = XiMake<StubbornWindow>(NewInterface());
    stubborn->SetName(XiString("s"));
    ASSERT_TRUE(stubborn->CreateFrame());
    XiFlushDeferredEvents();
    // The walk has to go on past a window that agreed but is still listed. If it began again at
    // the head after each agreement, it would ask this one without end.
    EXPECT_TRUE(XiWindowImp::CloseAll(XiHandle<XiWindowImp>()));
    EXPECT_EQ(stubborn->asked, 1);
    // Gone for the fixture's clean-up.
    stubborn->XiWindowImp::Close(false);
    // The close just above names the base class to get round the override, so this pump lets a
    // real close finish.
    plat::PumpUntilIdle();
}

TEST_F(WindowListTest, ClosingByNameAndFindingByName) {
    XiHandle<XiWindowImp> n1 = NewWindow("n");
    XiHandle<XiWindowImp> m = NewWindow("m");
    XiHandle<XiWindowImp> n2 = NewWindow("n");
    for (auto* w : {&n1, &m, &n2})
        ASSERT_TRUE((*w)->CreateFrame());
    XiFlushDeferredEvents();
    // The list reads n, m, n. Ordinals count only windows of the same name, starting at 1: the
    // last window is third in the list but second of its name, and m is first of its own. 0 means
    // not listed.
    EXPECT_EQ(XiWindowImp::FindByName(XiString("n")).Get(), n1.Get());
    EXPECT_EQ(XiWindowImp::FindByNameNth(XiString("n"), 2).Get(), n2.Get());
    EXPECT_TRUE(XiWindowImp::FindByNameNth(XiString("n"), 3).IsEmpty());
    EXPECT_EQ(XiWindowImp::OrdinalOfName(n2), 2);
    EXPECT_EQ(XiWindowImp::OrdinalOfName(m), 1);
    EXPECT_EQ(XiWindowImp::OrdinalOfName(XiMake<XiWindowImp>()), 0) << "not in the list";

    // With false, only the first match closes: n, m, n becomes m, n, and n1 is the one that went.
    // The second call then meets a single n.
    XiWindowImp::CloseByName(XiString("n"), false);
    plat::PumpUntilIdle();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"m", "n"}));
    EXPECT_TRUE(n1->IsClosed());
    XiWindowImp::CloseByName(XiString("n"), true);
    plat::PumpUntilIdle();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"m"}));
}

// Logs its number when told of a close. It keeps a reference to the log, so the log must outlive
// each client that can still be told.
class Client : public XiNotifyCloseClientImp {
public:
    explicit Client(std::vector<int>& log, int id) : log_(log), id_(id) {}
    void OnWindowClosed() override { log_.push_back(id_); }

private:
    std::vector<int>& log_;
    int id_;
};

TEST_F(WindowListTest, ClientsHearTheDestructionInTheOrderAdded) {
    // Declared before the window and the clients, so it is destroyed after those handles.
    std::vector<int> log;
    XiHandle<XiWindowImp> w = NewWindow("w");
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    // The number 9 would show in the log if the removal failed. It is added between 1 and 2, so
    // the test also shows that taking out a middle client keeps the order of the others.
    XiHandle<XiNotifyCloseClientImp> gone = XiMake<Client>(log, 9);
    w->AddNotifyCloseClient(XiMake<Client>(log, 1));
    w->AddNotifyCloseClient(gone);
    w->AddNotifyCloseClient(XiMake<Client>(log, 2));
    w->RemoveNotifyCloseClient(gone.Get());
    ASSERT_TRUE(w->Close(false));
    plat::PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    // The window still holds its interface after the close; what has to go is the interface's tie
    // to the C-level objects.
    EXPECT_TRUE(w->GetInterface()->IsDetached());
    EXPECT_EQ(w->GetInterface()->GetCObject(), nullptr) << "nothing left pointing at freed records";
    w->AddNotifyCloseClient(XiMake<Client>(log, 3));
    EXPECT_EQ(log, (std::vector<int>{1, 2})) << "a client added after the close is never told";
}

// Anchored popups open below their anchor; near the bottom of the task
// window they flip above it, near its right edge they move left, but never
// past its left edge.
TEST_F(WindowListTest, AnchoredWindowsStayInsideTheTaskWindow) {
    XinRect screen{};
    ASSERT_NE(XinWindowClientRectGet(task, &screen), nullptr);
    // Opens an anchored popup of the given size below the anchor and answers
    // its client area in the task window's coordinates.
    const auto open = [this](const char* name, const XiRect& anchor, int32_t height, int32_t width) {
        // For an anchored popup the definition rectangle is the anchor, not the place of the
        // window. The size comes from the one control added below.
        XiHandle<XiInterfaceImp> itf = NewInterface(anchor);
        XiObjDef* def = itf->GetDefinition();
        // With this set, the numbers of the anchor and the control can be compared directly with
        // the task window's coordinates. It has to be in the definition before CreateFrame.
        static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
        itf->AddChild(XiMake<DefControl>(RectDef(nullptr, 3, XiRect{0, 0, height, width})));
        itf->SetFrameKind(1);
        itf->SetAnchored(true);
        XiHandle<XiWindowImp> w = NewWindow(name, itf);
        EXPECT_TRUE(w->CreateFrame()) << name;
        XiFlushDeferredEvents();
        EXPECT_TRUE(w->IsCreated()) << name;
        EXPECT_TRUE(w->IsVisible()) << name;
        // Read while the window is open, since the native window it measures is gone after the
        // close.
        const XiRect placed = TaskRectOf(w);
        EXPECT_TRUE(w->Close(false));
        plat::PumpUntilIdle();
        return placed;
    };
    const XiRect below = open("room below", XiRect{100, 100, 120, 200}, 100, 150);
    // Measured rather than taken as 100, so the later checks hold whatever the popup adds around
    // its control.
    const int32_t height = below.bottom - below.top;
    EXPECT_NEAR(below.top, 120, 4) << "just below the anchor, the popup's border aside";

    const int32_t low = screen.bottom - 10;
    const XiRect flipped = open("near the bottom", XiRect{low - 20, 100, low, 200}, 100, 150);
    // Shifting the anchor's bottom from 120 to low would move the popup by low - 120; the flip
    // then lifts it by its own height and the anchor's 20. With low 590, below.top 122 and height
    // 104 that is 122 + 470 - 124 = 468, so its bottom, 572, lies at the anchor's top, 570, give
    // or take the same border.
    EXPECT_EQ(flipped.top, below.top + (low - 120) - (height + 20)) << "above the anchor";
    EXPECT_EQ(flipped.bottom - flipped.top, height);
    EXPECT_EQ(flipped.left, below.left);

    // The anchor begins 50 before the right edge and the control is 150 wide, so without a move
    // the popup would stick out. The anchor's bottom is 120 as in the first case, hence the same
    // top.
    const XiRect pushed =
        open("near the right edge", XiRect{100, screen.right - 50, 120, screen.right - 10}, 100, 150);
    EXPECT_EQ(pushed.right, screen.right) << "moved left by the overhang";
    EXPECT_EQ(pushed.top, below.top);

    // Aligning this one to the right edge would put its left side outside the task window, so the
    // left edge wins and the overhang stays on the right.
    const XiRect wide = open("wider than the task window", XiRect{100, 50, 120, 90}, 100, screen.right + 100);
    EXPECT_EQ(wide.left, screen.left) << "never past the task window's left edge";
}

TEST_F(WindowListTest, TheQuitCommandQuitsNothingWhileAControlRefuses) {
    XiApplication app;
    XiHandle<XiWindowImp> w = GuardedWindow("w", false);
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    XiCommandEvent quit{kXiCommandQuit, false, false};
    // The refusal has to keep the quit flag at 0, yet the guard must have been asked once: a quit
    // that was simply ignored would also leave the flag at 0.
    app.OnEvent(quit);
    EXPECT_EQ(XinQuitRequested, 0);
    EXPECT_EQ(guards[0]->asked, 1);
    guards[0]->agree = true;
    app.OnEvent(quit);
    EXPECT_EQ(XinQuitRequested, 1);
    // The flag is global, so a 1 left here would be seen by the pump below and by later tests.
    XinQuitRequested = 0;
    plat::PumpUntilIdle();
}

// A self-drawn control that hears hovering.
class Hoverer : public Guard {
public:
    using Guard::Guard;
    bool OnHoverElapsed(const XiPoint& point) override {
        hovered.push_back(point);
        return true;
    }
    std::vector<XiPoint> hovered;
};

TEST_F(WindowListTest, TheHoverTimerEndsAtTheLastMousePoint) {
    XiHandle<XiInterfaceImp> itf = NewInterface();
    XiHandle<Hoverer> hoverer = XiMake<Hoverer>(RectDef(nullptr, 7, XiRect{1, 1, 5, 5}));
    itf->AddChild(hoverer);
    XiHandle<XiWindowImp> a = NewWindow("a", itf);
    XiHandle<XiWindowImp> b = NewWindow("b");
    ASSERT_TRUE(a->CreateFrame());
    ASSERT_TRUE(b->CreateFrame());
    XiFlushDeferredEvents();

    XiMouseEvent first(XiPoint{3, 4}, false, false, 0, 0);
    // The pointer moves over b first and then over a, so the timer has to change windows and the
    // point 3,4 has to give way to 5,6.
    b->OnMouseMove(first);
    EXPECT_EQ(XiWindowImp::GetHoverWindow().Get(), b.Get());
    XiMouseEvent second(XiPoint{5, 6}, false, false, 0, 0);
    a->OnMouseMove(second);
    EXPECT_EQ(XiWindowImp::GetHoverWindow().Get(), a.Get()) << "one hover timer, on the last window";
    const int32_t id = XiWindowImp::GetHoverTimerId();
    ASSERT_NE(id, -1);

    // A tick with a foreign id must not reach the control. It must also leave the hover running,
    // or the real tick that follows would report nothing.
    XiTimerEvent other{id + 1000};
    a->OnTimer(other);
    EXPECT_TRUE(hoverer->hovered.empty());
    // The test hands in the tick itself and does not wait for a real timer. Afterwards the window
    // is empty and the id is -1, the value for no timer.
    XiTimerEvent tick{id};
    a->OnTimer(tick);
    ASSERT_EQ(hoverer->hovered.size(), 1u);
    EXPECT_EQ(hoverer->hovered[0].vertical, 5);
    EXPECT_EQ(hoverer->hovered[0].horizontal, 6);
    EXPECT_TRUE(XiWindowImp::GetHoverWindow().IsEmpty());
    EXPECT_EQ(XiWindowImp::GetHoverTimerId(), -1);
}

TEST_F(WindowListTest, AMinimumSizeGrowsOnlyASmallerWindow) {
    XiHandle<XiWindowImp> w = NewWindow("w");
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    const XiRect before = w->GetPixelRect();
    const XiRect placed = TaskRectOf(w);
    // The cases build on each other, as one window goes through them all. If it opens 100 high and
    // 200 wide, the first makes it 140 by 230, the second changes nothing, and the third raises
    // only the height, to 160 by 230.
    struct Case {
        XiPoint minimum;
        int32_t height, width;
    } const cases[] = {
        {{before.bottom + 40, before.right + 30}, before.bottom + 40, before.right + 30},
        {{10, 10}, before.bottom + 40, before.right + 30}, // already larger: unchanged
        {{before.bottom + 60, 10}, before.bottom + 60, before.right + 30},
    };
    for (const Case& c : cases) {
        w->EnsureMinimumSize(c.minimum);
        const XiRect now = w->GetPixelRect();
        EXPECT_EQ(now.bottom - now.top, c.height);
        EXPECT_EQ(now.right - now.left, c.width);
        const XiRect at = TaskRectOf(w);
        EXPECT_EQ(at.top, placed.top) << "grown where it stands";
        EXPECT_EQ(at.left, placed.left);
    }
}

// A layout box as the interface measures one: it reports the minimum it was
// given and counts its measurings.
class MinimumBox : public XiControlImp {
public:
    // Answers with the library's box type, so that the interface takes this control for a layout
    // box and measures it. IsKindOf knows that one type only.
    static XiTypeId StaticTypeId() noexcept { return XiBoxTypeId(); }
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }
    bool IsKindOf(XiTypeId type) const noexcept override { return type == StaticTypeId(); }
    MinimumBox(XiObjDef* def, int32_t height, int32_t width) : XiControlImp(def), height_(height), width_(width) {}
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override {
        // Records whether a window was passed in at each measuring, so the test can look at the
        // very first one.
        measuredWithWindow.push_back(window.IsSet());
        GetLayoutSizes().minimum_height = height_;
        GetLayoutSizes().minimum_width = width_;
    }
    std::vector<bool> measuredWithWindow;

private:
    int32_t height_, width_;
};

TEST_F(WindowListTest, AWindowIsMeasuredBeforeItIsPlacedAndOpensAtLeastAsLargeAsItsControlsNeed) {
    // Opened without a box to learn the size the default definition leads to; the cases are set
    // relative to it. If it is 100 by 200, a minimum of 150 by 240 is met in full, while 150 by 0
    // and 10 by 10 leave 100 by 200.
    XiHandle<XiWindowImp> plain = NewWindow("plain");
    ASSERT_TRUE(plain->CreateFrame());
    XiFlushDeferredEvents();
    const XiRect defined = plain->GetPixelRect();
    const int32_t height = defined.bottom - defined.top, width = defined.right - defined.left;
    struct Case {
        const char* name;
        int32_t minimumHeight, minimumWidth;
        int32_t height, width;
    } const cases[] = {
        {"larger than defined", height + 50, width + 40, height + 50, width + 40},
        {"a minimum height alone is no minimum", height + 50, 0, height, width},
        {"smaller than defined", 10, 10, height, width},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        XiHandle<XiInterfaceImp> itf = NewInterface();
        auto box = XiMake<MinimumBox>(RectDef(nullptr, 9, XiRect{0, 0, 5, 5}), k.minimumHeight, k.minimumWidth);
        itf->AddChild(box);
        XiHandle<XiWindowImp> w = NewWindow(k.name, itf);
        ASSERT_TRUE(w->CreateFrame());
        XiFlushDeferredEvents();
        // Must stop the test if it fails, because front() on an empty vector is undefined.
        ASSERT_FALSE(box->measuredWithWindow.empty());
        EXPECT_TRUE(box->measuredWithWindow.front()) << "measured with the main frame standing in";
        const XiRect now = w->GetPixelRect();
        EXPECT_EQ(now.bottom - now.top, k.height);
        EXPECT_EQ(now.right - now.left, k.width);
    }
}

TEST_F(WindowListTest, ShowBeforeCreationGoesIntoTheDefinition) {
    XiHandle<XiWindowImp> w = NewWindow("w");
    // There is no native window yet to hide, so the wish is stored in the definition, where the
    // creation finds it.
    w->Show(false);
    EXPECT_FALSE(w->IsVisible());
    EXPECT_EQ(static_cast<XiItfDef*>(w->GetInterface()->GetDefinition()->type_def)->visible, 0);
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    // The native layer is asked directly, since IsVisible already answered false before there was
    // a window and would prove little here.
    EXPECT_FALSE(plat::IsWindowVisible(w->GetNativeWindow()->native->GetSafeHwnd())) << "created hidden";
    w->Show(true);
    EXPECT_TRUE(plat::IsWindowVisible(w->GetNativeWindow()->native->GetSafeHwnd()));
}

// A window that logs the native events 24 it hears.
class PostedWindow : public XiWindowImp {
public:
    using XiWindowImp::XiWindowImp;
    void OnNative24(XiNative24Record& r) override { posted.push_back({r.first, r.second}); }
    std::vector<std::vector<uint32_t>> posted;
};

TEST_F(WindowListTest, AnEvent24PostedToTheWindowComesBackThroughTheDispatcher) {
    XiHandle<PostedWindow> w = XiMake<PostedWindow>(NewInterface());
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    w->PostEvent24(7, 9);
    // Nothing is pumped between the call and this check, so the event has to have gone through the
    // dispatcher by the time PostEvent24 returns.
    EXPECT_EQ(w->posted, (std::vector<std::vector<uint32_t>>{{7, 9}}));
}

TEST_F(WindowListTest, TheDeferredCloseClosesTheInterfacesWindow) {
    XiHandle<XiWindowImp> w = GuardedWindow("w", true);
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    // The operation is given the interface and finds the window through it. The guard's count of 1
    // below shows that the close asked the controls as usual.
    auto close = XiMake<XiOperationWindowCloseImp>(w->GetInterface(), false);
    close->Run();
    plat::PumpUntilIdle();
    EXPECT_TRUE(w->IsClosed());
    EXPECT_EQ(guards[0]->asked, 1);
    EXPECT_TRUE(ListNames().empty());
}

// A control that logs the paint calls it hears, self-drawn or not.
class Painter : public XiControlImp {
    XI_TYPE_OWN(Painter)

public:
    Painter(XiObjDef* def, bool selfDrawn, std::vector<std::string>* log)
        : XiControlImp(def), selfDrawn_(selfDrawn), log_(log) {}
    bool IsSelfDrawn() const override { return selfDrawn_; }
    void OnPaint(const XiRect& r) override { Log("paint", r); }
    void OnNativePaint(const XiRect& r) override { Log("native", r); }

private:
    // Writes one line per call as id, kind, then top, left, bottom and right, for example "7 paint
    // 1,1,5,5". The spaces around the kind let a test pick out lines by it.
    void Log(const char* what, const XiRect& r) {
        log_->push_back(std::to_string(GetId()) + " " + what + " " + std::to_string(r.top) + "," +
                        std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
                        std::to_string(r.right));
    }
    bool selfDrawn_;
    std::vector<std::string>* log_;
};

// A native paint reaches every control twice, before the library paints
// (OnNativePaint) and after it (OnPaint), self-drawn or not and in tree
// order; InvalidateRect and the native layer's event 44 repaint one control.
TEST_F(WindowListTest, ThePaintWalkReachesEveryControl) {
    std::vector<std::string> log;
    XiHandle<XiInterfaceImp> itf = NewInterface();
    itf->AddChild(XiMake<Painter>(RectDef(nullptr, 7, XiRect{1, 1, 5, 5}), true, &log));
    itf->AddChild(XiMake<Painter>(RectDef(nullptr, 8, XiRect{6, 1, 9, 5}), false, &log));
    XiHandle<XiWindowImp> w = NewWindow("w", itf);
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    // Painting caused by the creation itself is drained first and then dropped from the log, so
    // that only the event sent below is recorded.
    plat::PumpUntilIdle();
    log.clear();

    XinEvent paint = XinEventMake(XinEventUpdate);
    paint.v.paint.top = 0;
    paint.v.paint.left = 0;
    paint.v.paint.bottom = 30;
    paint.v.paint.right = 40;
    xi_event(w->GetNativeWindow(), &paint);
    // Both controls get the whole painted area, not their own part of it: control 7 lies at
    // 1,1,5,5 but hears 0,0,30,40. The native round is finished for both before the first paint.
    EXPECT_EQ(log, (std::vector<std::string>{"7 native 0,0,30,40", "8 native 0,0,30,40", "7 paint 0,0,30,40",
                                             "8 paint 0,0,30,40"}));
    EXPECT_TRUE(w->IsDrawn());

    XiHandle<XiControlImp> seven = w->LookupControl(7);
    ASSERT_TRUE(seven.IsSet());
    log.clear();
    seven->InvalidateRect(XiRect{1, 1, 5, 5});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "7 paint 1,1,5,5") << "the control paints its own part last";

    log.clear();
    // The record names a rectangle and a control id. Id 8 is found and painted; with 99 there is
    // no such control and nobody is painted.
    XiNative44Record page{XiRect{2, 2, 4, 4}, 8};
    w->OnNative44(page);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "8 paint 2,2,4,4");
    log.clear();
    XiNative44Record nobody{XiRect{2, 2, 4, 4}, 99};
    w->OnNative44(nobody);
    EXPECT_TRUE(log.empty());

    // Never added to an interface, so it has no window through which to repaint.
    XiHandle<XiControlImp> detached = XiMake<Painter>(RectDef(nullptr, 9, XiRect{1, 1, 5, 5}), true, &log);
    detached->InvalidateRect(XiRect{1, 1, 5, 5});
    EXPECT_TRUE(log.empty()) << "nothing before creation";
}

// A control's InvalidateRect paints it exactly once, after the library and
// after every other control of the walk, whichever control it is; a paint
// of the window that no invalidation started still reaches it.
TEST_F(WindowListTest, AnInvalidationPaintsItsControlOnceAndLast) {
    std::vector<std::string> log;
    XiHandle<XiInterfaceImp> itf = NewInterface();
    itf->AddChild(XiMake<Painter>(RectDef(nullptr, 7, XiRect{1, 1, 5, 5}), true, &log));
    itf->AddChild(XiMake<Painter>(RectDef(nullptr, 8, XiRect{6, 1, 9, 5}), true, &log));
    XiHandle<XiWindowImp> w = NewWindow("w", itf);
    ASSERT_TRUE(w->CreateFrame());
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    // The plain walk would paint 7 and then 8. For control 7 the order turns round, as its own
    // paint is held back to the end; control 8 is last in either case, so it shows that it is not
    // painted twice.
    const struct Case {
        int32_t id;
        XiRect rect;
        std::vector<std::string> paints;
    } cases[] = {
        {7, XiRect{1, 1, 5, 5}, {"8 paint 1,1,5,5", "7 paint 1,1,5,5"}},
        {8, XiRect{6, 1, 9, 5}, {"7 paint 6,1,9,5", "8 paint 6,1,9,5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("control " + std::to_string(c.id));
        XiHandle<XiControlImp> control = w->LookupControl(c.id);
        ASSERT_TRUE(control.IsSet());
        log.clear();
        control->InvalidateRect(c.rect);
        std::vector<std::string> paints;
        // Keeps only the paints that follow the library's own; the native lines before them are
        // left out of the count and order.
        for (const std::string& line : log)
            if (line.find(" paint ") != std::string::npos)
                paints.push_back(line);
        EXPECT_EQ(paints, c.paints);
    }

    // A plain paint must find 7 back in its usual place, which it would not if the invalidation
    // left its control marked as held back.
    log.clear();
    XinEvent paint = XinEventMake(XinEventUpdate);
    paint.v.paint.bottom = 5;
    paint.v.paint.right = 5;
    xi_event(w->GetNativeWindow(), &paint);
    EXPECT_EQ(log, (std::vector<std::string>{"7 native 0,0,5,5", "8 native 0,0,5,5", "7 paint 0,0,5,5",
                                             "8 paint 0,0,5,5"}))
        << "after an invalidation the walk leaves nobody out";
}

TEST(WindowFrames, FrameSizesByWindowType) {
    // The metrics are read at run time and the expected sizes are built from them, so the table
    // does not depend on the settings of the machine.
    const int32_t m6 = XinMetricGet(6), m7 = XinMetricGet(7), m8 = XinMetricGet(8), m9 = XinMetricGet(9);
    const int32_t caption = XinMetricGet(15), m16 = XinMetricGet(16);
    // The caption adds to the top only for types 0 and 1. If m8 is 4 and caption is 23, type 0 has
    // a top of 4 or 27 and type 2 has 4 both times; types 4 and 5 add m16 with or without it.
    struct Case {
        int32_t type, top, topWithCaption, side, bottom;
    } const cases[] = {
        {0, m8, m8 + caption, m9, m8}, {1, m6, m6 + caption, m7, m6}, {2, m8, m8, m9, m8}, {3, 1, 1, 1, 1},
        {4, m8 + m16, m8 + m16, 0, 0}, {5, m8 + m16, m8 + m16, 0, 0}, {6, 0, 0, 0, 0},     {7, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XiWindowImp::FrameTop(c.type, false), c.top) << c.type;
        EXPECT_EQ(XiWindowImp::FrameTop(c.type, true), c.topWithCaption) << c.type;
        EXPECT_EQ(XiWindowImp::FrameSide(c.type), c.side) << c.type;
        EXPECT_EQ(XiWindowImp::FrameBottom(c.type), c.bottom) << c.type;
    }
}

} // namespace
} // namespace xi_test
