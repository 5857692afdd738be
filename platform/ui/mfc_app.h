#pragma once

#include <memory>

#include "platform/ui/mfc_wnd.h"

// The application object and threads of the framework.
//
// CWinThread::Run is the message loop: while nothing is queued it calls
// OnIdle with 0, 1, 2 ... until OnIdle answers FALSE, then waits; each
// message is pumped (PumpMessage: retrieved, offered to PreTranslateMessage,
// translated and dispatched), and a message that is not an idle one (a
// repeated mouse move, a paint) starts the idle count at 0 again. WM_QUIT
// ends Run with ExitInstance's answer. PreTranslateMessage offers the
// message to the CWnd of its window and of each parent up to the main
// window, then to the main window.
namespace plat {

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD INFINITE = 0xFFFFFFFF;

class CWinThread : public CObject {
    PLAT_DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread();
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts a thread that runs InitInstance, then Run when it answered
    // TRUE, then ExitInstance. With CREATE_SUSPENDED it waits for
    // ResumeThread. With m_bAutoDelete the object deletes itself at the end.
    BOOL CreateThread(DWORD flags = 0);
    DWORD ResumeThread();
    // Waits for the thread to end (m_bAutoDelete must be FALSE to call this).
    DWORD WaitForExit(DWORD ms);

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return static_cast<int>(m_msgCur.wParam); }
    virtual int Run();
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG count) { return count < 1 ? TRUE : FALSE; }
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL IsIdleMessage(const MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

protected:
    MSG m_msgCur;

private:
    struct Start;
    // The running thread's start and end signals, shared with the thread: it
    // still unlocks them after its creator has seen the end and gone.
    std::shared_ptr<Start> m_start;
    POINT m_ptLastMouse{-1, -1};
    UINT m_lastMouseMessage = 0;
};

class CWinApp : public CWinThread {
    PLAT_DECLARE_DYNAMIC(CWinApp)

public:
    // The application object of the GUI thread (one per process).
    explicit CWinApp(const char* app_name = nullptr);
    ~CWinApp() override;

    const char* m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
};

CWinApp* AfxGetApp();
// The CWinThread of the calling thread (the application on the GUI thread).
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

} // namespace plat
