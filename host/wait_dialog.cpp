/*
 * Shows the text and byte progress of a running transfer in a modeless dialog, fed by four
 * functions that XinWaitDialogInstall hands to the native layer. Starting a wait queues the
 * dialog's creation on the GUI thread; until then the wait object keeps the latest values, and
 * DialogStart passes them on. The dialog stores what it gets and posts itself a message, so its
 * controls change when Apply runs in its window procedure. A GUI thread that is busy waiting has
 * to call XinWaitDialogPump to give both steps their turn.
 */
#include "host/wait_dialog.h"

#include <cstdio>

#include "platform/os/post_queue.h"
#include "platform/ui/controls.h"
#include "platform/window/message_queue.h"
#include "platform/window/qt_host.h"
#include "platform/window/window.h"
#include "xin/app.h"

using namespace plat;

namespace {

constexpr int kWaitTemplate = 143;
constexpr int32_t kKilobyte = 1024;

CXINWaitThread* g_wait = nullptr;

void* WaitStart() {
    g_wait = new CXINWaitThread;
    return g_wait;
}

// The handle must come from WaitStart and not have been stopped yet. With wait A started and then
// B, stopping A leaves g_wait on B.
void WaitStop(void* handle) {
    auto* wait = static_cast<CXINWaitThread*>(handle);
    if (g_wait == wait)
        g_wait = nullptr;
    delete wait;
}

void WaitText(void* handle, const char* text) {
    static_cast<CXINWaitThread*>(handle)->SetText(text);
}

void WaitProgress(void* handle, int32_t done, int32_t total) {
    static_cast<CXINWaitThread*>(handle)->SetProgress(done, total);
}

} // namespace

CXinWaitDialog::CXinWaitDialog() : CDialog(MAKEINTRESOURCE(kWaitTemplate)) {
    Create(MAKEINTRESOURCE(kWaitTemplate), nullptr);
    ShowWindow(SW_SHOW);
}

CXinWaitDialog::~CXinWaitDialog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_text_.reset();
    }
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CXinWaitDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    ::plat::ShowWindow(GetDlgItemHwnd(kBarItem), SW_HIDE);
    ::plat::ShowWindow(GetDlgItemHwnd(kProgressItem), SW_HIDE);
    return TRUE;
}

// A null text becomes an empty string, which blanks the line; an empty optional means there is
// nothing new to show.
void CXinWaitDialog::SetText(const char* text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_text_ = text ? text : "";
    }
    ::plat::PostMessage(m_hWnd, kApplyMessage, 0, 0);
}

void CXinWaitDialog::SetProgress(int32_t done, int32_t total) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_done_ = done;
        pending_total_ = total;
    }
    ::plat::PostMessage(m_hWnd, kApplyMessage, 0, 0);
}

// The lock is not recursive and is held throughout, so nothing called from here may come back into
// SetText or SetProgress.
void CXinWaitDialog::Apply() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_text_) {
        ::plat::SetWindowText(GetDlgItemHwnd(kTextItem), pending_text_->c_str());
        pending_text_.reset();
    }
    // A total of -1 marks that no progress is pending, so a message posted for text alone leaves
    // the bar as it is.
    if (pending_total_ != -1) {
        HWND bar = GetDlgItemHwnd(kBarItem);
        HWND progress = GetDlgItemHwnd(kProgressItem);
        if (pending_total_ != last_total_) {
            last_total_ = pending_total_;
            ::plat::SendMessage(bar, PBM_SETRANGE32, 0, pending_total_);
            ::plat::ShowWindow(bar, SW_SHOW);
            ::plat::ShowWindow(progress, SW_SHOW);
        }
        char text[64];
        // Whole kilobytes, rounded down: 1536 of 10240 bytes reads "1 of 10 kilobytes", while the
        // bar itself moves in bytes.
        std::snprintf(text, sizeof text, "%d of %d kilobytes", pending_done_ / kKilobyte,
                      pending_total_ / kKilobyte);
        ::plat::SetWindowText(progress, text);
        ::plat::SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(pending_done_), 0);
        pending_done_ = pending_total_ = -1;
    }
    ::plat::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CXinWaitDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kApplyMessage) {
        Apply();
        return 0;
    }
    return CDialog::WindowProc(message, wparam, lparam);
}

CXINWaitThread::CXINWaitThread() : self_(std::make_shared<CXINWaitThread*>(this)) {
    // The closure holds only a weak pointer, so a wait deleted before the GUI thread gets to it is
    // skipped, not touched.
    std::weak_ptr<CXINWaitThread*> self = self_;
    PostToGuiThread([self] {
        if (auto alive = self.lock())
            (*alive)->DialogStart();
    });
}

CXINWaitThread::~CXINWaitThread() {
    self_.reset();
    CXinWaitDialog* dialog = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dialog = dialog_;
        dialog_ = nullptr;
        pending_text_.reset();
    }
    // Deleted after the lock is released, so the window is not torn down with it held.
    delete dialog;
}

void CXINWaitThread::DialogStart() {
    if (dialog_)
        return;
    // Built before the lock is taken, so window creation does not hold up callers of SetText; what
    // they store meanwhile is handed over below.
    auto* dialog = new CXinWaitDialog;
    std::lock_guard<std::mutex> lock(mutex_);
    dialog_ = dialog;
    if (pending_text_)
        dialog_->SetText(pending_text_->c_str());
    if (pending_total_ != -1)
        dialog_->SetProgress(pending_done_, pending_total_);
    pending_text_.reset();
    pending_done_ = pending_total_ = -1;
}

void CXINWaitThread::SetText(const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dialog_)
        dialog_->SetText(text);
    else
        pending_text_ = text ? text : "";
}

void CXINWaitThread::SetProgress(int32_t done, int32_t total) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dialog_) {
        dialog_->SetProgress(done, total);
    } else {
        pending_done_ = done;
        pending_total_ = total;
    }
}

void CXINWaitThread::Pump() {
    DialogStart();
    HWND hwnd = dialog_->GetSafeHwnd();
    MSG msg;
    // Both ends of the filter are kApplyMessage, so other messages, input included, stay queued
    // during the wait.
    while (PeekMessage(&msg, hwnd, CXinWaitDialog::kApplyMessage, CXinWaitDialog::kApplyMessage, PM_REMOVE))
        DispatchMessage(&msg);
    UpdateWindow(hwnd);
    QtOutputEventsProcess();
}

void XinWaitDialogInstall() {
    XinWaitThreadOpsSet(XinWaitThreadOps{WaitStart, WaitStop, WaitText, WaitProgress});
}

CXINWaitThread* XinWaitDialogCurrent() {
    return g_wait;
}

void XinWaitDialogPump() {
    if (g_wait)
        g_wait->Pump();
}
