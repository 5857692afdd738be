/*
 * Runs a message loop on a thread and ties each thread to the object that stands for it.
 * CreateThread and the new thread meet over a shared Start block: the thread reports its queue,
 * waits to be resumed, runs InitInstance and Run, then either deletes its object or signals the
 * end to WaitForExit. current_thread is kept per thread, while the_app is one pointer for the
 * process and the fallback for threads that have no object. The application object must be
 * constructed on the GUI thread, as its constructor binds the calling thread.
 */
#include "platform/ui/mfc_app.h"

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat {
namespace {

CWinApp* the_app = nullptr;
thread_local CWinThread* current_thread = nullptr;

} // namespace

// The signals between a starting thread and its creator.
struct CWinThread::Start {
    std::mutex mu;
    std::condition_variable cv;
    bool resumed = false;
    bool queue_ready = false;
    bool ended = false;
};

PLAT_IMPLEMENT_DYNAMIC(CWinThread, CObject)
PLAT_IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinThread::CWinThread() = default;

CWinThread::~CWinThread() {
    if (current_thread == this) {
        current_thread = nullptr;
    }
}

BOOL CWinThread::CreateThread(DWORD flags) {
    // m_start stays set after a waited-for thread has ended, so an object starts one thread at
    // most.
    if (m_start != nullptr) {
        return FALSE;
    }
    m_start = std::make_shared<Start>();
    m_start->resumed = !(flags & CREATE_SUSPENDED);
    std::shared_ptr<Start> start = m_start;
    std::thread([this, start] {
        current_thread = this;
        m_nThreadID = GetCurrentThreadId();
        // The thread's queue must exist before CreateThread returns: a post to
        // a thread without a queue fails, and the creator may post at once.
        MSG first;
        (void)PeekMessage(&first, nullptr, 0, 0, PM_NOREMOVE);
        {
            std::unique_lock<std::mutex> lock(start->mu);
            start->queue_ready = true;
            start->cv.notify_all();
            start->cv.wait(lock, [&] { return start->resumed; });
        }
        if (InitInstance()) {
            Run();
        } else {
            ExitInstance();
        }
        current_thread = nullptr;
        if (m_bAutoDelete) {
            m_start.reset();
            delete this; // nobody waits for an auto-deleting thread
            return;
        }
        std::lock_guard<std::mutex> lock(start->mu);
        start->ended = true;
        start->cv.notify_all();
    }).detach();
    // The creator waits on its own copy of the pointer: an auto-deleting thread can finish and
    // delete this object before the creator wakes.
    std::unique_lock<std::mutex> lock(start->mu);
    start->cv.wait(lock, [&] { return start->queue_ready; });
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    if (m_start == nullptr) {
        return 0xFFFFFFFF;
    }
    std::lock_guard<std::mutex> lock(m_start->mu);
    // The answer is the earlier suspend count, 1 or 0; suspension does not nest, so a second call
    // returns 0.
    DWORD was = m_start->resumed ? 0 : 1;
    m_start->resumed = true;
    m_start->cv.notify_all();
    return was;
}

DWORD CWinThread::WaitForExit(DWORD ms) {
    assert(!m_bAutoDelete && "an auto-deleting thread object may be gone when its thread ends");
    if (m_start == nullptr) {
        return WAIT_OBJECT_0;
    }
    std::unique_lock<std::mutex> lock(m_start->mu);
    auto ended = [&] { return m_start->ended; };
    // INFINITE is 4294967295 ms, which a timed wait would take as about 49.7 days.
    if (ms == INFINITE) {
        m_start->cv.wait(lock, ended);
        return WAIT_OBJECT_0;
    }
    return m_start->cv.wait_for(lock, std::chrono::milliseconds(ms), ended) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

int CWinThread::Run() {
    bool idle = true;
    LONG idle_count = 0;
    for (;;) {
        // With the default OnIdle an idle spell makes two calls: count 0 answers TRUE, count 1
        // answers FALSE. Then idle is false and GetMessage in PumpMessage blocks until something
        // arrives.
        while (idle && !PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idle_count++)) {
                idle = false;
            }
        }
        do {
            if (!PumpMessage()) {
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idle_count = 0;
            }
        } while (PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!GetMessage(&m_msgCur, nullptr, 0, 0)) {
        return FALSE;
    }
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessage(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    for (HWND h = msg->hwnd; h != nullptr; h = GetParent(h)) {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w != nullptr && w->PreTranslateMessage(msg)) {
            return TRUE;
        }
        if (h == stop) {
            return FALSE;
        }
    }
    // Reached when the walk did not pass the main window, as for a message with no window, so the
    // main window is not offered a message twice.
    return m_pMainWnd != nullptr && m_pMainWnd->PreTranslateMessage(msg);
}

BOOL CWinThread::IsIdleMessage(const MSG* msg) {
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        // Two moves at (10, 10) in a row: the first differs from the stored point and answers
        // TRUE, the second answers FALSE and leaves the idle state alone.
        bool same = m_lastMouseMessage == msg->message && m_ptLastMouse.x == msg->pt.x &&
                    m_ptLastMouse.y == msg->pt.y;
        m_ptLastMouse = msg->pt;
        m_lastMouseMessage = msg->message;
        return same ? FALSE : TRUE;
    }
    return msg->message != WM_PAINT ? TRUE : FALSE;
}

CWinApp::CWinApp(const char* app_name) : m_pszAppName(app_name), m_hInstance(GetModuleHandle(nullptr)) {
    assert(the_app == nullptr && "one application object per process");
    the_app = this;
    current_thread = this;
    m_nThreadID = GetCurrentThreadId();
    m_bAutoDelete = FALSE;
}

CWinApp::~CWinApp() {
    if (the_app == this) {
        the_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return the_app;
}
CWinThread* AfxGetThread() {
    return current_thread ? current_thread : the_app;
}

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    return t ? t->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return GetModuleHandle(nullptr);
}

} // namespace plat
