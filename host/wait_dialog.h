#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/dialog.h"

// The wait dialog of long transfers and the object that runs it. Qt's
// widgets live on the GUI thread, so the dialog cannot own a thread of its
// own: the GUI thread makes it at its next pass through the queue (or when
// it pumps while it waits), and the work that keeps the GUI thread busy
// calls XinWaitDialogPump to let it show what it was given meanwhile.

// "Network Transfer In Progress" (template 143): text 1004 ("Transferring..."
// at first), progress bar 1011 and its text 1012, hidden until the first
// progress. Text and progress are kept under a lock and applied by message
// 6036, which each change posts to the dialog.
class CXinWaitDialog : public plat::CDialog {
public:
    static constexpr plat::UINT kApplyMessage = 6036;
    static constexpr int kTextItem = 1004;
    static constexpr int kBarItem = 1011;
    static constexpr int kProgressItem = 1012;

    // Creates the dialog modeless and shows it.
    CXinWaitDialog();
    ~CXinWaitDialog() override;
    CXinWaitDialog(const CXinWaitDialog&) = delete;
    CXinWaitDialog& operator=(const CXinWaitDialog&) = delete;

    void SetText(const char* text);
    // Bytes done of total; the bar's text reads in whole kilobytes.
    void SetProgress(int32_t done, int32_t total);
    plat::BOOL OnInitDialog() override;
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    void PostNcDestroy() override {}

private:
    void Apply();

    std::mutex mutex_; // guards the pending values
    std::optional<std::string> pending_text_;
    int32_t pending_done_ = -1, pending_total_ = -1;
    int32_t last_total_ = -1; // the bar's range, -1 before the first progress
};

// Runs the wait dialog for the native layer's waits: text and progress that
// arrive before the dialog exists are kept and handed over once it does.
class CXINWaitThread {
public:
    // Asks for the dialog at the GUI thread's next pass.
    CXINWaitThread();
    ~CXINWaitThread();
    CXINWaitThread(const CXINWaitThread&) = delete;
    CXINWaitThread& operator=(const CXINWaitThread&) = delete;

    void SetText(const char* text);
    void SetProgress(int32_t done, int32_t total);
    // Makes the dialog when it is not there yet, applies what waits and
    // repaints it.
    void Pump();
    CXinWaitDialog* Dialog() const { return dialog_; }

private:
    void DialogStart();

    std::mutex mutex_;                 // guards dialog_ and the pending values
    CXinWaitDialog* dialog_ = nullptr; // owned; null until made
    std::optional<std::string> pending_text_;
    int32_t pending_done_ = -1, pending_total_ = -1;
    std::shared_ptr<CXINWaitThread*> self_; // the queued start's way back; cleared by the destructor
};

// Makes the native layer's waits show this dialog.
void XinWaitDialogInstall();
// The running wait's dialog object, or null.
CXINWaitThread* XinWaitDialogCurrent();
// While the GUI thread waits: lets the running wait's dialog show its text and progress.
void XinWaitDialogPump();
