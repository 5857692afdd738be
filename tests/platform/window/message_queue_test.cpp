/*
 * Checks the order and lifetime of posted messages, paints, timers and quit, and that sent
 * messages skip the queue. Time moves when AdvanceClock is called, so due timers can be worked out
 * exactly. Posted messages come out first, then paints, then timers; a paint stays pending until
 * its region is validated. Queues belong to threads, and the last test posts from one thread to
 * another.
 */
#include "platform/window/message_queue.h"

#include <atomic>
#include <thread>

#include "tests/platform/window/window_fixture.h"

namespace plat::testing {
namespace {

TEST_F(WindowTest, NoRemoveLeavesAPrivateMessageQueuedUntouched) {
    HWND w = Frame();
    PumpUntilIdle();
    ASSERT_TRUE(PostMessage(w, 6026, 7, -3));
    MSG m;
    // Looks without taking, so the next call must return the same message with its parameters
    // unchanged.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, 6026u);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, 6026u);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.lParam, -3);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PostsComeFirstThenPaintThenOneTimerPerDueTimer) {
    HWND w = Frame();
    HWND other = Frame();
    PumpUntilIdle();
    SetTimer(w, 1, 10, nullptr);
    SetTimer(other, 2, 10, nullptr);
    AdvanceClock(10);
    // Timers are already due and the paint is pending before the posts are made, so the expected
    // order cannot come from arrival order.
    InvalidateRect(w, nullptr, FALSE);
    PostMessage(w, WM_USER + 1, 0, 0);
    PostMessage(w, WM_USER + 2, 0, 0);
    std::vector<std::pair<UINT, WPARAM>> order;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Timer ids are kept to tell the two timers apart; other messages record 0.
        order.emplace_back(m.message, m.message == WM_TIMER ? m.wParam : 0);
        // Dispatching is what gets the window painted and validated; without it WM_PAINT would
        // come back and the loop would not end.
        DispatchMessage(&m);
    }
    std::vector<std::pair<UINT, WPARAM>> want = {
        {WM_USER + 1, 0}, {WM_USER + 2, 0}, {WM_PAINT, 0}, {WM_TIMER, 1}, {WM_TIMER, 2}};
    EXPECT_EQ(order, want);
}

TEST_F(WindowTest, SendMessageCallsTheProcedureAtOnce) {
    HWND w = Frame();
    Log().clear();
    SendMessage(w, WM_USER + 5, 1, 2);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].message, WM_USER + 5);
    MSG m;
    // The filter range includes WM_USER + 5, so an empty result shows that the sent message was
    // never queued.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
    // With a handle that is no window, sending returns 0 and posting returns false.
    EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
}

TEST_F(WindowTest, TimerGivesOneMessagePerDueInterval) {
    HWND w = Frame();
    PumpUntilIdle();
    ASSERT_EQ(SetTimer(w, 999, 50, nullptr), 999u);
    struct Step {
        DWORD advance;
        size_t timers;
    };
    // Time since SetTimer runs 40, 120, 130, 170, 170. At 120 two intervals of 50 have passed, yet
    // one message comes: missed intervals are merged, not made up. The next is due by 170, and a
    // step of 0 adds nothing.
    const Step steps[] = {{40, 0}, {80, 1}, {10, 0}, {40, 1}, {0, 0}};
    size_t seen = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.advance);
        AdvanceClock(s.advance);
        Log().clear();
        PumpUntilIdle();
        auto timers = Of(w, WM_TIMER, WM_TIMER);
        EXPECT_EQ(timers.size(), s.timers);
        for (const Logged& l : timers) {
            EXPECT_EQ(l.wparam, 999u);
        }
        seen += timers.size();
    }
    EXPECT_EQ(seen, 2u);
    EXPECT_TRUE(KillTimer(w, 999));
    AdvanceClock(500);
    Log().clear();
    PumpUntilIdle();
    EXPECT_TRUE(Of(w, WM_TIMER, WM_TIMER).empty());
    EXPECT_FALSE(KillTimer(w, 999));
}

// The timer procedure is a plain function with no argument for test data, so the count is a global
// that tests reset before use.
int proc_calls = 0;
void CountTimer(HWND, UINT, uintptr_t, DWORD) {
    ++proc_calls;
}

TEST_F(WindowTest, TimersWithoutWindowGetNewIdsAndCallTheirProcedure) {
    // With no window the id passed in is not used; the returned id is the one KillTimer needs.
    uintptr_t a = SetTimer(nullptr, 0, 20, CountTimer);
    uintptr_t b = SetTimer(nullptr, 0, 20, CountTimer);
    EXPECT_NE(a, b);
    proc_calls = 0;
    AdvanceClock(20);
    PumpUntilIdle();
    EXPECT_EQ(proc_calls, 2);
    KillTimer(nullptr, a);
    KillTimer(nullptr, b);
}

// A procedure that takes 15 ms of a 10 ms interval, as a report on a loaded
// machine may: its timer is due again as soon as it returns.
int slow_calls = 0;
void SlowTimer(HWND, UINT, uintptr_t, DWORD) {
    ++slow_calls;
    // Moves the clock from inside the procedure, which makes the timer overdue again on return
    // without any real waiting.
    AdvanceClock(15);
}

TEST_F(WindowTest, ATimerThatOutlastsItsIntervalLeavesTheOthersTheirTurn) {
    const uintptr_t slow = SetTimer(nullptr, 0, 10, SlowTimer);
    const uintptr_t other = SetTimer(nullptr, 0, 10, CountTimer);
    slow_calls = 0;
    proc_calls = 0;
    AdvanceClock(10);
    // Never idle while the slow timer runs: a bounded number of messages.
    MSG m;
    for (int i = 0; i < 20 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessage(&m);
    // Fair turns would split the 20 messages about ten to each timer; a floor of five leaves slack
    // without letting either one starve.
    EXPECT_GE(slow_calls, 5);
    EXPECT_GE(proc_calls, 5) << "the timer set after the slow one was starved";
    KillTimer(nullptr, slow);
    KillTimer(nullptr, other);
}

TEST_F(WindowTest, UpdateRegionsGivePaintUntilValidated) {
    HWND w = Frame();
    PumpUntilIdle();
    RECT r{10, 10, 20, 20};
    InvalidateRect(w, &r, FALSE);
    RECT more{30, 5, 40, 15};
    InvalidateRect(w, &more, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    // The reported rectangle encloses both regions: the smallest left and top, 10 and 5, and the
    // largest right and bottom, 40 and 20.
    RECT bounds{10, 5, 40, 20};
    EXPECT_TRUE(EqualRect(&u, &bounds));
    MSG m;
    // PM_REMOVE does not take a paint off the queue, because it stands for the update region and
    // not for a posted entry.
    ASSERT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE)); // still there: not validated
    PAINTSTRUCT ps;
    // Starting the paint hands over the update region and validates it, so no further paint is due
    // afterwards.
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.left, 10);
    EndPaint(w, &ps);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
    ShowWindow(w, SW_HIDE);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE)); // hidden windows are not painted
}

TEST_F(WindowTest, QuitComesAfterQueuedMessagesAndEndsGetMessage) {
    HWND w = Frame();
    PumpUntilIdle();
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG m;
    // The quit request was made after the post and waits for it. GetMessage then returns false for
    // WM_QUIT, with the exit code in wParam.
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, ThreadMessagesReachAnotherThreadsQueue) {
    DWORD worker_id = 0;
    std::atomic<bool> ready{false};
    UINT got = 0;
    WPARAM got_w = 0;
    std::thread worker([&] {
        worker_id = GetCurrentThreadId();
        // Set after the id is stored; the atomic flag makes the plain worker_id readable by the
        // waiting thread.
        ready = true;
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            got = m.message;
            got_w = m.wParam;
            // Ends this thread's own loop after one message, so that the join below can finish.
            PostQuitMessage(0);
        }
    });
    while (!ready) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(PostThreadMessage(worker_id, WM_USER + 9, 42, 0));
    // The results are plain variables written by the worker, so they may be read only after the
    // join.
    worker.join();
    EXPECT_EQ(got, WM_USER + 9);
    EXPECT_EQ(got_w, 42u);
    EXPECT_FALSE(PostThreadMessage(worker_id, WM_USER, 0, 0)); // its queue ended with it
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

} // namespace
} // namespace plat::testing
