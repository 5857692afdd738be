/*
 * Sends events straight into window cores and checks which events the handlers then see, and in
 * which order. A test sets Reaction to a function that runs inside the handler, so that whatever
 * it does, such as destroying or closing a window, happens nested in the running dispatch. Log and
 * Types then give the sequence per window record. The reactions capture nothing, so answers leave
 * them through globals or statics. The last test works on bare records without any dispatch.
 */
#include "tests/xin/xin_fixture.h"

namespace xin_test {
namespace {

using namespace plat;

// Starts at -1, which is not the refusal's 0, so a reaction that never ran does not look like a
// refused close.
int g_close_answer = -1;
XinWindow* g_closed_record = nullptr;

TEST_F(XinTest, HandlerDestroyingItsWindowGetsTheDestroyNestedAndTheRecordOutlivesTheOuterDispatch) {
    // Record and handle are fetched before the dispatch, because the document they are reached
    // through is destroyed during it.
    XinWindow* record = DocRecord();
    XinWCore* core = doc->GetCore();
    const HWND hwnd = DocHwnd();
    Reaction() = [](XinWindow* w, XinEvent* e) {
        // The nested events pass through this reaction as well; without the test for the press it
        // would try to destroy the dying window again.
        if (e->type == XinEventMouseDown)
            DestroyWindow(w->native->GetSafeHwnd());
    };
    XinEvent press = XinEventMake(XinEventMouseDown);
    const int result = core->XinWindowEventDispatch(&press); // core is gone afterwards
    EXPECT_EQ(result, 1);
    // 7, the focus leaving the dying window, the nested destroy with its own
    // menu update; the frame's update for the press comes last.
    EXPECT_EQ(Types(record), (std::vector<uint32_t>{7, 2, 1, 22}));
    EXPECT_EQ(Types(frame_record), (std::vector<uint32_t>{22}));
    EXPECT_EQ(Log().back().window, frame_record);
    // The record was freed once the outer dispatch unwound (the leak checker
    // would report it otherwise, the address checker any later touch).
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(frame->documents.empty());
}

TEST_F(XinTest, CloseDuringAnotherEventIsRefusedWithoutCloseEvent) {
    Reaction() = [](XinWindow* w, XinEvent* e) {
        if (e->type == XinEventMouseDown) {
            g_closed_record = w;
            g_close_answer = XinWCoreOfWindow(w->native)->XinWCoreOnClose();
        }
    };
    XinEvent press = XinEventMake(XinEventMouseDown);
    doc->GetCore()->XinWindowEventDispatch(&press);
    EXPECT_EQ(g_close_answer, 0);
    // The list holds the press alone: the refused close sent no event 6.
    EXPECT_EQ(Types(DocRecord()), (std::vector<uint32_t>{7}));
    // Outside an event the close reaches the handler, and the window stays.
    Log().clear();
    Reaction() = nullptr;
    // The close event by itself destroys nothing, so with no reaction set the window is still
    // there afterwards.
    SendMessage(DocHwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Types(DocRecord()), (std::vector<uint32_t>{6}));
    EXPECT_TRUE(IsWindow(DocHwnd()));
}

TEST_F(XinTest, AFrameCloseDuringTheFramesOwnHandlerComesOnceItHasReturned) {
    Reaction() = [](XinWindow* w, XinEvent* e) {
        if (e->type == XinEventMouseDown && w->kind == XinKindMainFrame)
            g_close_answer = XinWCoreOfWindow(w->native)->XinWCoreOnClose();
    };
    // An earlier test may have left a 0 here, which would pass for the refusal even if this
    // reaction never ran.
    g_close_answer = -1;
    XinEvent press = XinEventMake(XinEventMouseDown);
    frame->GetCore()->XinWindowEventDispatch(&press);
    EXPECT_EQ(g_close_answer, 0) << "refused while the handler runs";
    Reaction() = nullptr;
    // Drops what the press logged, so that the list holds just the postponed close. The second
    // pump below shows that it is not delivered again.
    Log().clear();
    PumpUntilIdle();
    EXPECT_EQ(Types(frame_record), (std::vector<uint32_t>{6})) << "the close comes once, after the handler";
    PumpUntilIdle();
    EXPECT_EQ(Types(frame_record), (std::vector<uint32_t>{6}));
}

TEST_F(XinTest, MenuUpdateFollowsInputEventsOnlyAndNotWhenRefused) {
    struct Case {
        uint32_t type;
        bool refused;
        bool update;
    } cases[] = {{0, false, true},  {7, false, true},   {8, false, true},  {10, false, true},
                 {11, false, true}, {16, false, true},  {17, false, true}, {9, false, false},
                 {5, false, false}, {18, false, false}, {7, true, false},  {11, true, false}};
    static bool refuse = false;
    Reaction() = [](XinWindow*, XinEvent* e) {
        // The menu update reaches this reaction too and is left alone, so that the refusal applies
        // to the event under test.
        if (refuse && e->type != XinEventMenuUpdate)
            e->refused = 1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.refused ? " refused" : ""));
        Log().clear();
        refuse = c.refused;
        XinEvent event = XinEventMake(c.type);
        // The dispatch returns 1 for a refused event as well; the refusal shows only in the
        // missing update at the frame.
        EXPECT_EQ(doc->GetCore()->XinWindowEventDispatch(&event), 1);
        EXPECT_EQ(Types(frame_record).size(), c.update ? 1u : 0u);
    }
    refuse = false;
}

TEST_F(XinTest, MenuCommandWhileAModalPopupIsOpenGoesToThePopup) {
    CChildFrame* popup = NewDocument(); // any window with a core stands in for the popup
    frame->ModalPopupAdd(popup);
    // Events still pending from the new document are delivered and dropped first, so that the
    // command is the first entry in the log.
    PumpUntilIdle();
    Log().clear();
    doc->GetCore()->XinWCoreOnCommand(1234);
    const XinWindow* popup_record = XinWindowFromNative(popup);
    ASSERT_EQ(Types(popup_record), (std::vector<uint32_t>{16}));
    EXPECT_EQ(Log()[0].event.v.command.tag, 1234u);
    EXPECT_TRUE(Types(DocRecord()).empty());
    // The document was only standing in for a popup; taken off the list, it no longer draws the
    // frame's commands to itself.
    frame->modal_popups.clear();
}

TEST_F(XinTest, RecordLookupAttachAndDetach) {
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    int32_t kind = -1;
    // A task record has no window of its own: the lookup gives the desktop window, but only while
    // a main frame is set, as the null below shows.
    EXPECT_EQ(XinWindowLookup(task, &kind)->GetSafeHwnd(), GetDesktopWindow());
    EXPECT_EQ(kind, XinKindTask);
    EXPECT_EQ(XinWindowDataGet(task), -1);
    XinWindowDataSet(task, 5);
    // A task record keeps no data: the 5 just set is not returned.
    EXPECT_EQ(XinWindowDataGet(task), -1);
    XinMainFrameSet(nullptr);
    EXPECT_EQ(XinWindowLookup(task, &kind), nullptr);
    XinMainFrameSet(frame);

    XinWindow owner, bar, other;
    XinWindowRecordInit(&owner, nullptr, XinKindChild);
    XinWindowRecordInit(&bar, nullptr, XinKindScrollBar);
    XinWindowRecordInit(&other, nullptr, XinKindScrollBar);
    // Both bars get the same native_class and so compete for one place in the owner, hscroll_bar.
    bar.native_class = other.native_class = 7;
    XinWindowAttach(&owner, &bar);
    XinWindowAttach(&owner, &other);
    XinWindowScrollBarAttach(&owner, &bar);
    XinWindowScrollBarAttach(&owner, &other);
    EXPECT_EQ(owner.hscroll_bar, &other); // the later one wins
    XinWindowDetach(&owner, &other);
    // The place becomes empty and does not fall back to the earlier bar, which is still in the
    // owner's list.
    EXPECT_EQ(owner.hscroll_bar, nullptr);
    EXPECT_EQ(owner.attached_next, &bar);
    // This record came from XinWindowRecordNew and must be deleted; the other three live on the
    // stack.
    XinWindowRecordDelete(task);
}

} // namespace
} // namespace xin_test
