#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/dock_template.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_gdi.h"
#include "xin/event.h"
#include "xin/main_frame.h"
#include "xin/system_setup.h"

// The program's application object: the start-up that builds the main
// frame from the set-up record and hands the start event to the XI side,
// the idle work, the end of the run and the order in which the process lets
// go of what it made.

// 1 from start-up until the main frame closes; the modal loops end at 0.
extern int32_t XinRunning;

class CMainFrame;

class CVUROZAApp : public XinAppBase {
public:
    // The routine that registers every object type, makes the concrete
    // application and runs its start, which fills the set-up record; the
    // program installs it, tests their own or none.
    using RegisterTypesFn = void (*)(XinSystemSetup* setup);

    explicit CVUROZAApp(const char* name = "VUROZA");
    // Frees the argument copies, the graying bitmaps, the image cache and the
    // printer hooks, then lets a held restart process run.
    ~CVUROZAApp() override;

    // The program's arguments (argv[0] the program); copied into the set-up
    // record by InitInstance.
    void CommandLineSet(int argc, char** argv);

    // The start-up: true to run the loop, false to end the process at once
    // (a refused start, a failed frame, another running copy). The
    // "Embedding" and "Automation" options (after "/" or "-") only register
    // the class factories and answer true: an automation client starts the
    // rest.
    plat::BOOL InitInstance() override;
    // The loop; its exit code, or ExitInstance's when the loop's is 0.
    int Run() override;
    // Ends the wait cursor with a replayed mouse move, repaints the frame
    // when asked, brings a document forward when the MDI client holds the
    // focus alone, and posts the quit message while the quit flag is set.
    plat::BOOL OnIdle(plat::LONG count) override;
    int ExitInstance() override;
    bool Running() const override { return XinRunning != 0; }

    // The start an automation client asks for after an "Embedding" or
    // "Automation" start: the directory entered (when given), the project as
    // the only plain argument, the registration routine, the frame shown or
    // hidden as asked, the start event. True when the start event was
    // handled; false, changing nothing, while the runtime already runs.
    bool AutomationStart(const std::string& project, const std::string& directory, bool start_flag,
                         bool visible);
    // Whether a main frame was made by either start.
    bool Started() const { return started_; }
    // Forgets both starts (the frame is gone): for XinHostStop.
    void StartForget() {
        started_ = false;
        user_control = false;
        automation_locks_ = 0;
    }
    // The locks automation objects hold on the process. When the last goes
    // and the user never had the frame, the process ends.
    void AutomationLock() { ++automation_locks_; }
    void AutomationUnlock();
    int32_t AutomationLocks() const { return automation_locks_; }

    RegisterTypesFn register_types = nullptr;
    int32_t show_command = plat::SW_SHOWNORMAL; // how the frame is shown unless the set-up says
    bool automation_start = false;              // InitInstance took the automation road
    bool class_factories_registered = false;
    bool user_control = false;     // the frame was shown to the user: no automation end
    std::string main_class_name;   // the main window class, registered until ExitInstance
    std::string registry_key;      // the profile key: the application name or "VUROZA"
    std::string program_directory; // the program's folder, ending with "/"
    // The docking template made at start-up (the docking views' document,
    // frame, view and bar); installed in the native layer until the end.
    plat::SECDockableMultiDocTemplate* doc_template = nullptr;
    int32_t replaying = 0; // while the idle pass replays a mouse move
    int32_t help_cookie = 0;

private:
    bool OleStart();
    bool Automation() const;
    void ArgumentsCopy();
    void ArgumentsFree();
    bool MainClassRegister();
    // own_class: the main window class registered by the start, else the default class.
    CMainFrame* FrameCreate(bool own_class);
    void FrameShow(CMainFrame* frame);
    XinWindow* FrameRecordAttach(CMainFrame* frame);
    void ProgramDirectoryRecord(CMainFrame* frame);
    void XinReadySet(XinWindow* record, bool prompt_always);
    static bool TaskRecordMake();
    bool StartEventSend(CMainFrame* frame, bool wait_cursor);
    void MouseMoveReplay();
    void DocumentBringForward(CMainFrame* frame);

    int argc_ = 0;
    char** argv_ = nullptr;          // the program's, not owned
    plat::CBitmap* graying_[2] = {}; // GRAYING_BMP and GRAYING2_BMP
    plat::HICON icon_ = nullptr;     // the class icon when the start set none
    bool started_ = false;
    int32_t automation_locks_ = 0;
};

// The application object as the host's class, or null.
CVUROZAApp* XinHostApp();

// The start-up of the main frame for probes and tests: fills the set-up
// record with the title (also the application name), the handler, a system
// menu and a minimize box, and runs InitInstance of the application object;
// the frame, or null when it failed.
CMainFrame* XinHostStart(const char* title, XinEventHandler handler);
// Closes the frame, frees the task record and forgets the start-up words.
void XinHostStop();
