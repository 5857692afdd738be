#include "host/app.h"

#include "host/gen_dialog.h"

#include "host/main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/os/post_queue.h"
#include "xi/lib/after_event.h"
#include "xin/app.h"
#include "xin/dialogs.h"

using namespace plat;

int32_t XinRunning = 0;

namespace {

void* WaitStart() {
    auto* thread = new CXINWaitThread;
    if (!thread->CreateThread(CREATE_SUSPENDED)) {
        delete thread;
        return nullptr;
    }
    thread->ResumeThread();
    return thread;
}

void WaitStop(void* handle) {
    auto* thread = static_cast<CXINWaitThread*>(handle);
    PostThreadMessage(thread->m_nThreadID, WM_QUIT, 0, 0);
    thread->WaitForExit(INFINITE);
    delete thread;
}

void WaitText(void* handle, const char* text) {
    static_cast<CXINWaitThread*>(handle)->SetText(text);
}
void WaitProgress(void* handle, int32_t done, int32_t total) {
    static_cast<CXINWaitThread*>(handle)->SetProgress(done, total);
}

} // namespace

CVUROZAApp::~CVUROZAApp() {
    if (exit_thread)
        exit_thread->ResumeThread();
}

BOOL CVUROZAApp::OnIdle(LONG count) {
    if (count == 0) {
        WaitCursorEnd();
        DrainGuiPosts();
        XinFrameBase* frame = XinMainFrameGet();
        if (frame && XinQuitRequested)
            PostMessage(frame->GetSafeHwnd(), kXinMsgCloseRequest, 0, 0);
        if (frame && frame->full_repaint_pending) {
            frame->full_repaint_pending = false;
            InvalidateRect(frame->GetSafeHwnd(), nullptr, TRUE);
        }
    }
    return XinAppBase::OnIdle(count);
}

BOOL CXINWaitThread::InitInstance() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    return TRUE;
}

int CXINWaitThread::ExitInstance() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    return CWinThread::ExitInstance();
}

void CXINWaitThread::SetText(const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text ? text : "";
}

void CXINWaitThread::SetProgress(int32_t done, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    total_ = total;
}

std::string CXINWaitThread::Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

void CXINWaitThread::Progress(int32_t* done, int32_t* total) {
    std::lock_guard<std::mutex> lock(mutex_);
    *done = done_;
    *total = total_;
}

bool CXINWaitThread::Started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

CMainFrame* XinHostStart(const char* title, XinEventHandler handler) {
    XinServicesInstall();
    XinGenDialogInstall();
    XiLibInstallXinHooks();
    XinWaitThreadOpsSet(XinWaitThreadOps{WaitStart, WaitStop, WaitText, WaitProgress});
    auto* frame = new CMainFrame;
    XinMainFrameSet(frame);
    XinRunning = 1;
    XinAppInitialised = 1;
    if (!frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW, RECT{40, 40, 840, 640})) {
        XinMainFrameSet(nullptr);
        XinRunning = 0;
        return nullptr;
    }
    if (CWinApp* app = AfxGetApp())
        app->m_pMainWnd = frame;
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    record->handler = handler;
    XinWindowStore(record);
    XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
    frame_starting = 1;
    frame->GetCore()->XinWCoreStart();
    frame_starting = 0;
    xin_started = 1;
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    return frame;
}

void XinHostStop() {
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->DestroyWindow();
    if (XinWindow* task = XinWindowTaskGet()) {
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
    }
    XinMainFrameSet(nullptr);
    XinGenDialogRunnerSet(nullptr);
    XinRunning = 0;
    xin_started = 0;
}
