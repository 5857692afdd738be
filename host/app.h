#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ui/mfc_app.h"
#include "xin/event.h"
#include "xin/main_frame.h"

// The application object, the wait-window thread and the start-up of the
// main frame as the host makes them for the native layer.

// 1 from start-up until the main frame closes; the modal loops end at 0.
extern int32_t XinRunning;

class CVUROZAApp : public XinAppBase {
public:
    explicit CVUROZAApp(const char* name = "VUROZA") : XinAppBase(name) {}
    ~CVUROZAApp() override;
    // Ends a wait cursor of XinCursorWaitBegin, runs the tasks other
    // threads posted, posts the quit message again while quitting, and
    // repaints the frame when a bar asked for it.
    plat::BOOL OnIdle(plat::LONG count) override;
    bool Running() const override { return XinRunning != 0; }

    plat::CWinThread* exit_thread = nullptr; // resumed by the destructor when set
};

// The thread that owns the wait window. Its text and progress may arrive
// before the thread has started; they are kept until it has. It ends on the
// thread quit message (WM_QUIT).
class CXINWaitThread : public plat::CWinThread {
public:
    CXINWaitThread() { m_bAutoDelete = plat::FALSE; }
    plat::BOOL InitInstance() override;
    int ExitInstance() override;
    void SetText(const char* text);
    void SetProgress(int32_t done, int32_t total);
    // What the wait window shows now (for the host's status and for tests).
    std::string Text();
    void Progress(int32_t* done, int32_t* total);
    bool Started();

private:
    std::mutex mutex_; // guards the fields below between the GUI and the wait thread
    bool started_ = false;
    std::string text_ = "Transferring...";
    int32_t done_ = -1, total_ = -1;
};

// Makes the main frame "title" with the record handler, the task record, and
// installs the native layer's services; the frame is shown. Null on failure.
class CMainFrame;
CMainFrame* XinHostStart(const char* title, XinEventHandler handler);
// Closes the frame and forgets the start-up words.
void XinHostStop();
