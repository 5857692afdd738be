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

    RegisterTypesFn register_types = nullptr;
    int32_t show_command = plat::SW_SHOWNORMAL; // how the frame is shown unless the set-up says
    bool automation_start = false;              // InitInstance took the automation road
    bool class_factories_registered = false;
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
    CMainFrame* FrameCreate();
    void FrameShow(CMainFrame* frame);
    bool StartEventSend(CMainFrame* frame);
    void MouseMoveReplay();
    void DocumentBringForward(CMainFrame* frame);

    int argc_ = 0;
    char** argv_ = nullptr;          // the program's, not owned
    plat::CBitmap* graying_[2] = {}; // GRAYING_BMP and GRAYING2_BMP
    plat::HICON icon_ = nullptr;     // the class icon when the start set none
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
