/*
 * Provides the application-wide services: memory, message loops, wait display, status text, shell
 * calls and error exit. Much of it works by posting messages to the main frame, or by writing to
 * its status line, and does nothing when there is no frame. State shared between calls sits in the
 * g_ variables and belongs to the GUI thread. XinServicesInstall connects the hooks and records
 * that thread, so it has to run there.
 */
#include "xin/app.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/xin_services.h"
#include "platform/os/post_queue.h"
#include "platform/window/cursor.h"
#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "xin/dialogs.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/regional.h"
#include "xin/system_services.h"
#include "xin/window_ops.h"

using namespace plat;

namespace {

// Allocated on first use and freed by XinAppCleanup; a later request allocates it again.
char* g_dialog_buffer = nullptr;
XinErrorHandler g_error_handler = nullptr;
int32_t g_wait_depth = 0;
// What g_wait_ops.start returned, or null. It decides whether wait texts go to the wait thread or
// to the status line.
void* g_wait_thread = nullptr;
XinWaitThreadOps g_wait_ops;
DWORD g_gui_thread = 0;

HWND FrameHwnd() {
    return XinMainFrameGet() ? XinMainFrameGet()->GetSafeHwnd() : nullptr;
}

void PostToFrame(UINT message) {
    if (HWND frame = FrameHwnd())
        PostMessage(frame, message, 0, 0);
}

// The native windows of the served XIN windows, read once: a served window
// may be destroyed inside the loop, and its record with it.
std::vector<HWND> ServedHandles(int32_t count, XinWindow** windows) {
    // Null entries and windows without a native handle are left out, so the list may be shorter
    // than count.
    std::vector<HWND> handles;
    for (int32_t i = 0; i < count; ++i) {
        if (windows[i] && windows[i]->native)
            if (HWND h = windows[i]->native->GetSafeHwnd())
                handles.push_back(h);
    }
    return handles;
}

bool TargetServed(HWND target, const std::vector<HWND>& served) {
    if (!target)
        return false;
    for (HWND h : served) {
        // Serves the window itself and its direct children, not deeper descendants. Handles
        // destroyed during the loop fail IsWindow and are skipped.
        if (IsWindow(h) && (target == h || GetParent(target) == h))
            return true;
    }
    return false;
}

bool AppRunning() {
    XinAppBase* app = XinAppGet();
    // Without an application object the answer is true, so the modal loop is not cut short.
    return !app || app->Running();
}

void CursorWaitBeginService() {
    if (XinAppBase* app = XinAppGet())
        app->WaitCursorBegin();
}

void PostEvent22Service() {
    PostToFrame(kXinMsgMenuUpdate);
}

// A post from another thread wakes the GUI thread's loop; the idle pass drains.
void WakeGuiThread() {
    if (g_gui_thread)
        PostThreadMessage(g_gui_thread, WM_NULL, 0, 0);
}

} // namespace

void* XinMemoryAlloc(uint32_t size) {
    // A size of 0 becomes 1 because malloc(0) may answer null, which callers would take for lack
    // of memory.
    return std::malloc(size ? size : 1);
}
void* XinMemoryAllocZero(uint32_t size) {
    return std::calloc(1, size ? size : 1);
}
// Unlike realloc, a null block gives null instead of a new block. When growing fails the answer is
// null and the old block remains valid and owned by the caller.
void* XinMemoryRealloc(void* block, uint32_t size) {
    return block ? std::realloc(block, size ? size : 1) : nullptr;
}
void XinMemoryFree(void* block) {
    std::free(block);
}

void XinDialogBufferEnsure() {
    if (!g_dialog_buffer)
        g_dialog_buffer = static_cast<char*>(XinMemoryAllocZero(kXinDialogBufferSize));
}

char* XinDialogBuffer() {
    XinDialogBufferEnsure();
    return g_dialog_buffer;
}

// The request flag is set in every case, but the close message is posted only with no open
// documents and no modal window.
void XinAppQuit() {
    XinQuitRequested = 1;
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->documents.empty() && XinModalDepth == 0)
        PostMessage(frame->GetSafeHwnd(), kXinMsgCloseRequest, 0, 0);
}

// Ends the process at once: no static destructors, exit handlers or flushing of stdio buffers.
void XinAppExit() {
    _exit(0);
}

void XinAppEndSessionAllow() {
    MainFrameEndSessionMarkSet(false);
}

void XinAppCleanup() {
    XinMemoryFree(g_dialog_buffer);
    g_dialog_buffer = nullptr;
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->accelerators = XiHandle<CXinMenuAcceleratorListImp>();
}

// States 0, 1 and 2 index the table as normal, minimized and maximized; other values are ignored.
void XinAppStateSet(int32_t state) {
    static const int kShow[] = {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    if (state >= 0 && state <= 2 && FrameHwnd())
        ShowWindow(FrameHwnd(), kShow[state]);
}

void XinThemeLoad() {} // no visual-styles library to load on this platform

// Runs a nested message loop in which only the given windows and their children react. Messages
// for other windows are taken from the queue and dropped, which is what makes the loop modal. It
// returns the value passed to XinModalLoopEnd, or 0 on quit, in test mode on an empty queue, or
// when the application stops running.
int32_t XinModalLoopRun(int32_t count, XinWindow** windows) {
    const std::vector<HWND> served_handles = ServedHandles(count, windows);
    for (;;) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // An empty queue is the idle moment; the work posted from other threads is drained
            // here.
            if (CWinApp* app = AfxGetApp())
                app->OnIdle(0);
            if (!AppRunning())
                return 0;
            // In test mode nothing arrives from outside: an empty queue is the end.
            if (IsTestMode() && !PeekMessage(&msg, nullptr, 0, 0, 0))
                return 0;
            continue;
        }
        const bool served = TargetServed(msg.hwnd, served_handles);
        // Paint messages pass for every window so the blocked ones still redraw, and WM_NULL is
        // the wake-up sent by WakeGuiThread.
        if (served || msg.message == WM_PAINT || msg.message == WM_NCPAINT || msg.message == WM_NULL) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Tested whether or not the message was dispatched, since it is addressed to the frame,
        // which need not be a served window.
        if (msg.message == kXinMsgModalLoopEnd)
            return static_cast<int32_t>(msg.wParam);
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop still ends
            return 0;
        }
    }
}

// The value travels in wParam: XinModalLoopEnd(2) makes XinModalLoopRun return 2. Being posted, it
// takes effect after the messages already queued. Without a frame nothing is posted and the answer
// is 0.
int32_t XinModalLoopEnd(int32_t value) {
    HWND frame = FrameHwnd();
    return frame ? PostMessage(frame, kXinMsgModalLoopEnd, static_cast<WPARAM>(value), 0) : 0;
}

int32_t XinPendingEventsProcess() {
    // A counter rather than a flag, because a handler run from this loop may call the function
    // again.
    ++XinPendingDepth;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Must leave the loop at once: the quit message just posted would otherwise be fetched
            // again without end.
            PostQuitMessage(static_cast<int>(msg.wParam)); // left for the main loop
            break;
        }
        // Messages posted to the thread rather than to a window have no receiver here and are
        // dropped.
        if (!msg.hwnd)
            continue;
        // A key message is delivered as well as translated: the character
        // message is posted only for keys that make a character, so dropping
        // the key message lost Page Down, End, the function keys and every
        // Ctrl combination while a long run handled its events here (the
        // report preview while its report runs).
        (void)TranslateMessage(&msg);
        SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        if (msg.message == WM_PAINT)
            ValidateRect(msg.hwnd, nullptr); // a paint that is not validated would come back forever
    }
    --XinPendingDepth;
    return 0;
}

int32_t XinPendingEventsActive() {
    return XinPendingDepth > 0 ? 1 : 0;
}

void XinPostEvent38() {
    PostToFrame(kXinMsgPosted1);
}
void XinPostEvent39() {
    PostToFrame(kXinMsgPosted2);
}
int32_t XinBeep() {
    return MessageBeep(0);
}

intptr_t XinShellOpen(const char* path) {
    return ShellExecute(FrameHwnd(), "open", path, nullptr, nullptr, 0);
}

// ShellExecute reports success with a value above 32; smaller values are error codes.
int16_t XinFileActivate(const char* path) {
    return ShellExecute(nullptr, "open", path, nullptr, nullptr, SW_SHOW) > 32 ? 1 : 0;
}

// Creates an empty file and returns its path, such as /tmp/QNa1B2c3, which the caller frees with
// XinMemoryFree. The file stays on disk, which keeps the name reserved.
char* XinTempFileNameGet() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/QNXXXXXX";
    char* name = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(pattern.size() + 1)));
    if (!name)
        return nullptr;
    // mkstemp writes the chosen characters over the six X's, so it needs a writable copy.
    std::memcpy(name, pattern.c_str(), pattern.size() + 1);
    const int fd = mkstemp(name);
    if (fd < 0) {
        XinMemoryFree(name);
        return nullptr;
    }
    close(fd);
    return name;
}

int32_t XinCall(int32_t (*function)(int32_t), int32_t argument) {
    return function(argument);
}

void XinWaitThreadOpsSet(const XinWaitThreadOps& ops) {
    g_wait_ops = ops;
}
int32_t XinWaitDepth() {
    return g_wait_depth;
}

// Calls nest and each needs its XinWaitEnd. The wait thread is started unless one runs already or
// the frame shows waits in its status bar.
void XinWaitBegin() {
    ++g_wait_depth;
    XinFrameBase* frame = XinMainFrameGet();
    if (g_wait_thread || (frame && frame->status_bar_wait_mode))
        return;
    if (XinAppBase* app = XinAppGet())
        app->WaitCursorEnd();
    XinWindowFocusLeave(nullptr);
    if (g_wait_ops.start)
        g_wait_thread = g_wait_ops.start();
}

void XinWaitEnd() {
    // An extra call without a matching XinWaitBegin is ignored, so the depth cannot become
    // negative.
    if (g_wait_depth <= 0)
        return;
    if (--g_wait_depth > 0)
        return;
    if (g_wait_thread) {
        if (g_wait_ops.stop)
            g_wait_ops.stop(g_wait_thread);
        // Cleared before the pending events run, so a handler among them that calls XinWaitBegin
        // can start a new wait thread.
        g_wait_thread = nullptr;
        XinPendingEventsProcess();
    } else if (XinFrameBase* frame = XinMainFrameGet(); frame && frame->status_bar_wait_mode) {
        // Puts the frame's stored status text back in place of the last wait text.
        frame->StatusLineShow(frame->status_text.c_str());
    }
}

// The text is shown but not stored, which lets XinWaitEnd restore the regular status text. With
// neither a wait thread nor status bar mode it is dropped.
void XinWaitTextSet(const char* text) {
    XinFrameBase* frame = XinMainFrameGet();
    if (g_wait_thread && g_wait_ops.text)
        g_wait_ops.text(g_wait_thread, text);
    else if (frame && frame->status_bar_wait_mode)
        frame->StatusLineShow(text ? text : "");
}

void XinWaitProgressSet(int32_t position, int32_t total) {
    if (g_wait_thread && g_wait_ops.progress)
        g_wait_ops.progress(g_wait_thread, position, total);
}

void XinStatusTextSet(const char* text) {
    // Stored in every case; the line itself is redrawn here only in status bar mode.
    MainFrameStatusTextStore(text);
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && frame->status_bar_wait_mode)
        frame->StatusLineShow(text ? text : "");
}

const char* XinStatusTextGet() {
    return MainFrameStatusTextGet();
}

void XinWindowStatusTextSet(XinWindow* window, const char* text) {
    if (!window)
        return;
    window->status_text = text ? text : "";
    MainFrameStatusPaneSet(window->status_text.c_str());
}

void XinError(int32_t code, int32_t severity, int32_t argument) {
    // Without a handler, severity 1 ends the process and any other returns. A handler's answer
    // replaces this default, and only its low 16 bits count: 0x10000 is taken as 0 and the program
    // goes on.
    uint16_t answer = severity == 1 ? 1 : 0;
    if (g_error_handler)
        answer = static_cast<uint16_t>(g_error_handler(code, severity, argument) & 0xFFFF);
    if (!answer)
        return;
    SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_WAIT)));
    // Ended by an error: the status must say so to whoever started the process.
    _exit(kXinErrorExitStatus);
}

void XinErrorHandlerSet(XinErrorHandler handler) {
    g_error_handler = handler;
}
XinErrorHandler XinErrorHandlerGet() {
    return g_error_handler;
}

void XinServicesInstall() {
    // The set handed back is changed in two entries and installed again, so its other hooks are
    // kept.
    XinHooks hooks = XinSetHooks(XinHooks{});
    hooks.cursorWaitBegin = CursorWaitBeginService;
    hooks.postEvent22 = PostEvent22Service;
    XinSetHooks(hooks);
    XinDialogsInstall();
    XinWindowOpsInstall();
    XinRegionalInstall();
    XinDebugLogInstall();
    // Recorded before the wake-up is registered, because WakeGuiThread does nothing while the id
    // is 0.
    g_gui_thread = GetCurrentThreadId();
    SetPostWakeup(WakeGuiThread);
}
