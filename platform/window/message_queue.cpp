/*
 * Retrieves messages per thread, times timers, hands messages to window procedures and tracks the
 * area a window has to repaint. GetMessage, PeekMessage and WaitMessage go through Retrieve, which
 * tries the posted messages, the quit flag, the update regions and the timers in turn; only the
 * first is a stored list of messages, the others are made up on demand from state. Queues and
 * timers are shared between threads under queue_mutex, which is not recursive, while the thread
 * id, last message and queue owner are thread-local. PostMessage reaches a window only after
 * SetGuiThread has named the thread that serves windows.
 */
#include "platform/window/message_queue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "platform/window/input.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// A thread's queue. Guarded by queue_mutex: other threads post into it.
struct ThreadQueue {
    std::deque<QueuedMessage> messages;
    // Quitting is a flag and not an entry in messages, so WM_QUIT comes out after the posted
    // messages, and a second PostQuitMessage before retrieval only replaces the code.
    bool quit = false;
    int quit_code = 0;
    // Signalled by PostQueued; only threads other than the GUI thread wait on it, since the GUI
    // thread sleeps in WaitSurfaceEvents.
    std::condition_variable ready;
};

// A timer is identified by hwnd, id and thread together, and only retrievals on that thread
// deliver it. due is an absolute GetTickCount value that may wrap, so it is compared by signed
// difference.
struct Timer {
    HWND hwnd = nullptr;
    uintptr_t id = 0;
    UINT interval = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
    DWORD thread = 0;
};

std::mutex queue_mutex;
// By thread id. Never destroyed: a detached thread (a worker whose creator
// saw it end) may still run its thread-local clean-up, which removes its
// queue here, while the process exits and destroys its statics.
std::map<DWORD, std::unique_ptr<ThreadQueue>>& queues = *new std::map<DWORD, std::unique_ptr<ThreadQueue>>;
std::vector<Timer> timers;            // guarded by queue_mutex
// Read and advanced in SetTimer with queue_mutex held, which is why it is not atomic.
uintptr_t next_timer_id = 0x7FFF0000; // ids of timers without a window
// Ids start at 1 because 0 has a meaning of its own: no id given yet in GetCurrentThreadId, and no
// GUI thread yet in gui_thread.
std::atomic<DWORD> next_thread_id{1};
std::atomic<DWORD> gui_thread{0};
std::atomic<bool> test_mode{false};
std::atomic<DWORD> virtual_clock{0};
const auto start_time = std::chrono::steady_clock::now();

// Written by Retrieve only when a message is removed, so a look with PM_NOREMOVE leaves
// GetMessageTime and GetMessagePos unchanged.
thread_local MSG last_message;

// Removes the thread's queue when the thread ends.
struct QueueOwner {
    DWORD id = 0;
    ~QueueOwner() {
        std::lock_guard<std::mutex> lock(queue_mutex);
        queues.erase(id);
    }
};
thread_local QueueOwner queue_owner;

// The caller holds queue_mutex. The queue is created on first use, and the reference stays valid
// while other threads add queues; it ends when the owning thread's QueueOwner erases the entry.
ThreadQueue& QueueOfLocked(DWORD thread) {
    auto& q = queues[thread];
    if (!q) {
        q = std::make_unique<ThreadQueue>();
    }
    return *q;
}

bool OnGuiThread() {
    return gui_thread.load() == GetCurrentThreadId();
}

// A window filter also accepts messages for the children of that window; HWND_THREAD_ONLY accepts
// only messages without a window.
bool MatchesWindow(HWND filter, HWND hwnd) {
    if (filter == nullptr) {
        return true;
    }
    if (filter == HWND_THREAD_ONLY) {
        return hwnd == nullptr;
    }
    return hwnd == filter || IsChild(filter, hwnd);
}

bool MatchesRange(UINT first, UINT last, UINT message) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A position of exactly (0, 0) counts as not set and is replaced by the current cursor position.
MSG Stamp(MSG m) {
    m.time = GetTickCount();
    if (m.pt.x == 0 && m.pt.y == 0) {
        GetCursorPos(&m.pt);
    }
    return m;
}

// Takes the oldest message that passes both filters, so a filtered retrieval can overtake older
// messages, which keep their order.
bool TakeQueued(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    QueuedMessage found;
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        ThreadQueue& q = QueueOfLocked(GetCurrentThreadId());
        auto it = std::find_if(q.messages.begin(), q.messages.end(), [&](const QueuedMessage& m) {
            return MatchesWindow(filter, m.msg.hwnd) && MatchesRange(first, last, m.msg.message);
        });
        if (it == q.messages.end()) {
            return false;
        }
        // Copied before the erase, which invalidates the iterator; the copy also lets the code
        // below run without the lock.
        found = *it;
        if (remove) {
            q.messages.erase(it);
        }
    }
    *out = found.msg;
    // Called after queue_mutex is released, so that the input code can post or use other functions
    // that take the mutex without deadlocking. A message that is only looked at is not reported as
    // retrieved.
    if (remove && found.input) {
        OnInputRetrieved(found);
    }
    return true;
}

// A filter on a particular window hides WM_QUIT, and so does a non-zero message range that leaves
// it out; the flag then stays set for a later retrieval.
bool TakeQuit(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    if (filter != nullptr && filter != HWND_THREAD_ONLY) {
        return false;
    }
    if (!MatchesRange(first, last, WM_QUIT)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(queue_mutex);
    ThreadQueue& q = QueueOfLocked(GetCurrentThreadId());
    if (!q.quit) {
        return false;
    }
    *out = Stamp(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quit_code), 0, 0, {}});
    if (remove) {
        q.quit = false;
    }
    return true;
}

// There is no remove argument because WM_PAINT is derived from has_update: the same window is
// answered again until its region is validated, in BeginPaint or after the dispatch.
bool TakePaint(MSG* out, HWND filter, UINT first, UINT last) {
    if (!OnGuiThread() || !MatchesRange(first, last, WM_PAINT) || filter == HWND_THREAD_ONLY) {
        return false;
    }
    for (HWND hwnd : AllWindows()) {
        WindowData* w = Find(hwnd);
        if (w && w->has_update && MatchesWindow(filter, hwnd) && IsWindowVisible(hwnd)) {
            *out = Stamp(MSG{hwnd, WM_PAINT, 0, 0, 0, {}});
            return true;
        }
    }
    return false;
}

bool TakeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    if (!MatchesRange(first, last, WM_TIMER)) {
        return false;
    }
    DWORD now = GetTickCount();
    DWORD me = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(queue_mutex);
    // The timer due the longest comes first: a timer whose procedure takes
    // longer than its interval is due again when it returns, and taking the
    // first due timer of the list would then never reach those after it.
    Timer* next = nullptr;
    for (Timer& t : timers) {
        // The signed difference keeps working when the tick count wraps: with due 0xFFFFFFF0 and
        // now 0x10 it is 32, so the timer is due, while a plain comparison would call it far in
        // the future.
        if (t.thread != me || static_cast<int32_t>(now - t.due) < 0 || !MatchesWindow(filter, t.hwnd)) {
            continue;
        }
        if (next == nullptr || static_cast<int32_t>(t.due - next->due) < 0) {
            next = &t;
        }
    }
    if (next == nullptr) {
        return false;
    }
    *out = MSG{next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc), now, {}};
    if (remove) {
        // Counted from now and not from the old due time, so missed intervals collapse: a 100 ms
        // timer due at 1000 but taken at 1350 gives one message and is next due at 1450.
        next->due = now + next->interval;
    }
    return true;
}

// Milliseconds until this thread's next timer is due; -1 without timers.
int MsUntilNextTimer() {
    DWORD now = GetTickCount();
    DWORD me = GetCurrentThreadId();
    int best = -1;
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (const Timer& t : timers) {
        if (t.thread == me) {
            // An overdue timer gives 0, not a negative number, because WaitForWork reads a
            // negative result as no timers and would wait without a limit.
            int left = std::max(0, static_cast<int32_t>(t.due - now));
            best = best < 0 ? left : std::min(best, left);
        }
    }
    return best;
}

bool Retrieve(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    // Surface events are processed first so that input they deliver is already queued when the
    // sources are tried. The call to OnGuiThread also gives the thread its id before TakeQueued
    // locks queue_mutex, which the first GetCurrentThreadId of a thread locks itself.
    if (OnGuiThread()) {
        ProcessSurfaceEvents();
    }
    bool got = TakeQueued(out, filter, first, last, remove) || TakeQuit(out, filter, first, last, remove) ||
               TakePaint(out, filter, first, last) || TakeTimer(out, filter, first, last, remove);
    if (got && remove) {
        last_message = *out;
    }
    return got;
}

bool HasQueued() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    ThreadQueue& q = QueueOfLocked(GetCurrentThreadId());
    return !q.messages.empty() || q.quit;
}

// Blocks until there may be something to retrieve, without promising it; GetMessage therefore
// calls it in a loop. The time limit is the next timer of this thread, since a timer coming due
// signals nothing.
void WaitForWork() {
    int ms = MsUntilNextTimer();
    if (OnGuiThread()) {
        if (!HasQueued()) {
            WaitSurfaceEvents(ms);
        }
        return;
    }
    std::unique_lock<std::mutex> lock(queue_mutex);
    ThreadQueue& q = QueueOfLocked(GetCurrentThreadId());
    // Checked under the lock before sleeping and after every wake-up, so a message posted just
    // before the wait is not missed and a spurious wake-up does not end it.
    auto pending = [&] { return !q.messages.empty() || q.quit; };
    if (ms < 0) {
        q.ready.wait(lock, pending);
    } else {
        q.ready.wait_for(lock, std::chrono::milliseconds(ms), pending);
    }
}

void AddTimer(const Timer& t) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (Timer& old : timers) {
        if (old.hwnd == t.hwnd && old.id == t.id && old.thread == t.thread) {
            // Overwriting the entry restarts the timer with the new interval, procedure and due
            // time instead of adding a second one under the same id.
            old = t;
            return;
        }
    }
    timers.push_back(t);
}

} // namespace

void PostQueued(DWORD thread, const QueuedMessage& q, bool front) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        ThreadQueue& tq = QueueOfLocked(thread);
        if (front) {
            tq.messages.push_front(q);
        } else {
            tq.messages.push_back(q);
        }
        // Notified while the mutex is held, so the owning thread cannot end and destroy this queue
        // in between.
        tq.ready.notify_all();
    }
    // The GUI thread does not wait on the condition variable, so a post from another thread has to
    // wake it through the window system.
    if (thread == gui_thread.load() && !OnGuiThread()) {
        WakeGuiThread();
    }
}

// Clears the window's messages from all queues and its timers on all threads. A null handle would
// match thread messages and timers without a window, and drop those.
void ForgetWindowMessages(HWND hwnd) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (auto& [id, q] : queues) {
        auto& m = q->messages;
        m.erase(
            std::remove_if(m.begin(), m.end(), [&](const QueuedMessage& e) { return e.msg.hwnd == hwnd; }),
            m.end());
    }
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

void ResetQueues() {
    std::lock_guard<std::mutex> lock(queue_mutex);
    for (auto& [id, q] : queues) {
        // The queues are emptied but not erased, because their threads may hold references to them
        // or be waiting on ready.
        q->messages.clear();
        q->quit = false;
    }
    timers.clear();
}

} // namespace detail

using namespace detail;

DWORD GetCurrentThreadId() {
    thread_local DWORD id = 0;
    if (id == 0) {
        id = next_thread_id.fetch_add(1);
        // Using queue_owner here makes it exist for this thread, so its destructor removes the
        // queue when the thread ends. The queue is created at once so that PostThreadMessage
        // accepts the id as soon as it is known.
        queue_owner.id = id;
        std::lock_guard<std::mutex> lock(queue_mutex);
        QueueOfLocked(id);
    }
    return id;
}

DWORD GetTickCount() {
    if (test_mode.load()) {
        return virtual_clock.load();
    }
    auto elapsed = std::chrono::steady_clock::now() - start_time;
    // The cast wraps to 0 after 2^32 ms, about 49.7 days, so times should be compared by
    // difference.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

LONG GetMessageTime() {
    return static_cast<LONG>(last_message.time);
}

DWORD GetMessagePos() {
    return MAKELONG(static_cast<WORD>(last_message.pt.x), static_cast<WORD>(last_message.pt.y));
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!OnGuiThread() && gui_thread.load() != 0) {
        assert(!"SendMessage: windows are served on the GUI thread only");
        return 0;
    }
    WindowData* w = Find(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    // w is not used after the call, since the procedure may destroy the window.
    return w->proc(hwnd, message, wparam, lparam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return proc ? proc(hwnd, message, wparam, lparam) : 0;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd == nullptr) {
        return PostThreadMessage(GetCurrentThreadId(), message, wparam, lparam);
    }
    QueuedMessage q;
    q.msg = MSG{hwnd, message, wparam, lparam, GetTickCount(), {}};
    // Window data is looked up only on the GUI thread. A post from another thread is queued
    // unchecked with position (0, 0), and DispatchMessage drops it if the window is gone by then.
    if (OnGuiThread()) {
        if (FindOrFail(hwnd) == nullptr) {
            return FALSE;
        }
        GetCursorPos(&q.msg.pt);
    }
    DWORD target = gui_thread.load();
    if (target == 0) {
        return FALSE; // no window exists yet
    }
    PostQueued(target, q);
    return TRUE;
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        if (queues.find(thread_id) == queues.end()) {
            LastError() = ERROR_INVALID_THREAD_ID;
            return FALSE;
        }
    }
    QueuedMessage q;
    q.msg = MSG{nullptr, message, wparam, lparam, GetTickCount(), {}};
    PostQueued(thread_id, q);
    return TRUE;
}

void PostQuitMessage(int exit_code) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    ThreadQueue& q = QueueOfLocked(GetCurrentThreadId());
    q.quit = true;
    q.quit_code = exit_code;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    MSG m;
    if (!Retrieve(&m, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
        return FALSE;
    }
    if (msg) {
        *msg = m;
    }
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    MSG m;
    while (!Retrieve(&m, hwnd, first, last, true)) {
        if (test_mode.load() && OnGuiThread()) {
            // One more round for events that became ready since Retrieve looked. If that gives
            // nothing, the process ends, because the virtual clock cannot move while this loop
            // runs.
            ProcessSurfaceEvents();
            if (Retrieve(&m, hwnd, first, last, true)) {
                break;
            }
            std::fprintf(stderr,
                         "GetMessage in test mode: nothing is pending, the loop would wait forever\n");
            std::abort();
        }
        WaitForWork();
    }
    if (msg) {
        *msg = m;
    }
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    if (test_mode.load()) {
        if (OnGuiThread()) {
            ProcessSurfaceEvents();
        }
        return TRUE;
    }
    MSG m;
    if (!Retrieve(&m, nullptr, 0, 0, false)) {
        WaitForWork();
    }
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr) {
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    // The window may have been destroyed between retrieval and dispatch; its message is then
    // dropped.
    if (msg->hwnd == nullptr || Find(msg->hwnd) == nullptr) {
        return 0;
    }
    LRESULT r = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        ValidateRect(msg->hwnd, nullptr);
    }
    return r;
}

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapse_ms, TIMERPROC proc) {
    if (hwnd != nullptr && FindOrFail(hwnd) == nullptr) {
        return 0;
    }
    if (hwnd == nullptr) {
        std::lock_guard<std::mutex> lock(queue_mutex);
        bool exists = std::any_of(timers.begin(), timers.end(),
                                  [&](const Timer& t) { return t.hwnd == nullptr && t.id == id && id != 0; });
        // Without a window the given id counts only if such a timer already exists, which is then
        // restarted; otherwise it is ignored and a new id is drawn.
        if (!exists) {
            id = next_timer_id++;
        }
    }
    UINT interval = std::max<UINT>(elapse_ms, 10);
    AddTimer(Timer{hwnd, id, interval, GetTickCount() + interval, proc, GetCurrentThreadId()});
    // 0 means failure to the caller, so a window timer with id 0 answers 1 while the timer itself
    // keeps id 0.
    return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, uintptr_t id) {
    std::lock_guard<std::mutex> lock(queue_mutex);
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) {
        return t.hwnd == hwnd && t.id == id && t.thread == GetCurrentThreadId();
    });
    if (it == timers.end()) {
        return FALSE;
    }
    // No stale WM_TIMER can be left behind in the queue, because TakeTimer makes these messages
    // only at retrieval.
    timers.erase(it);
    return TRUE;
}

void EnableTestMode() {
    // Due times of existing timers are not converted to the new clock, so test mode belongs before
    // the first SetTimer.
    test_mode.store(true);
    virtual_clock.store(0);
}

bool IsTestMode() {
    return test_mode.load();
}

void AdvanceClock(DWORD ms) {
    assert(test_mode.load() && "AdvanceClock needs the test mode's virtual clock");
    // Only moves the clock; timers are noticed at the next retrieval. Advancing 1000 ms past a 100
    // ms timer gives one WM_TIMER, so a test that wants ten must advance and pump ten times.
    virtual_clock.fetch_add(ms);
}

int PumpUntilIdle() {
    int count = 0;
    MSG m;
    // With the clock standing still a retrieved timer is due at least 10 ms later, so it cannot
    // come up again in the same run unless a handler advances the clock.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Retrieval cleared the quit flag, so it is set again with the same code; without the
            // break the loop would then fetch WM_QUIT forever.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++count;
    }
    return count;
}

// Update regions, kept as bounding rectangles in client coordinates.

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd == nullptr) {
        for (HWND h : AllWindows()) {
            InvalidateRect(h, nullptr, erase);
        }
        return TRUE;
    }
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    RECT r = client;
    if (rect != nullptr && !IntersectRect(&r, rect, &client)) {
        return TRUE;
    }
    // An empty area succeeds without setting has_update, so no WM_PAINT is made for a window with
    // nothing to draw.
    if (IsRectEmpty(&r)) {
        return TRUE;
    }
    if (w->has_update) {
        // The union also covers the space between the parts: (0,0,10,10) and (90,90,100,100)
        // become (0,0,100,100).
        UnionRect(&w->update, &w->update, &r);
    } else {
        w->update = r;
        w->has_update = true;
    }
    // Once one invalidation asks for erasing, the request stays until the region is validated,
    // even if later ones do not.
    w->erase = w->erase || erase;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (!w->has_update) {
        return TRUE;
    }
    RECT& u = w->update;
    if (rect == nullptr ||
        (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        w->has_update = false;
        w->erase = false;
        w->update = RECT{};
        return TRUE;
    }
    // A band across the whole width or height shrinks the bounding rectangle.
    if (rect->left <= u.left && rect->right >= u.right) {
        // With the region (0,0,100,100), validating (0,0,100,30) leaves (0,30,100,100), but
        // (0,40,100,60) or (20,20,80,80) changes nothing, as the rest would not be one rectangle.
        // The second comparison skips bands outside the region, which would otherwise enlarge it.
        if (rect->top <= u.top && rect->bottom > u.top) {
            u.top = rect->bottom;
        } else if (rect->bottom >= u.bottom && rect->top < u.bottom) {
            u.bottom = rect->top;
        }
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= u.left && rect->right > u.left) {
            u.left = rect->right;
        } else if (rect->right >= u.right && rect->left < u.right) {
            u.right = rect->left;
        }
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (out) {
        *out = w->has_update ? w->update : RECT{};
    }
    return w->has_update ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->has_update && IsWindowVisible(hwnd)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        // Looked up again by handle, because the procedure may have destroyed the window and w
        // with it.
        ValidateRect(hwnd, nullptr);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowData* w = FindOrFail(hwnd);
    if (w == nullptr || ps == nullptr) {
        return nullptr;
    }
    // The rectangle and the erase flag are saved before ValidateRect clears both.
    ps->rcPaint = w->has_update ? w->update : RECT{};
    bool erase = w->erase;
    ValidateRect(hwnd, nullptr);
    ps->hdc = OpenPaintDC(hwnd, ps->rcPaint);
    WPARAM dc = reinterpret_cast<WPARAM>(ps->hdc);
    // Sent after the context is opened because the message carries it. fErase is TRUE only when
    // erasing was asked for and the procedure answered 0, which leaves the background to the
    // caller.
    ps->fErase = erase ? (SendMessage(hwnd, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE) : FALSE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    // Only the context is given back here; the region was already validated in BeginPaint.
    if (ps != nullptr && ps->hdc != nullptr) {
        ClosePaintDC(hwnd, ps->hdc);
    }
    return IsWindow(hwnd);
}

namespace detail {

// Called once by the first window-system call: the calling thread is the
// GUI thread from then on.
void SetGuiThread(DWORD id) {
    gui_thread.store(id);
}

} // namespace detail

} // namespace plat
