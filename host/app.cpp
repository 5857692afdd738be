/*
 * Carries the application object from start to end: two ways of starting, the idle pass and the
 * teardown. InitInstance does an ordinary start whole, but for an automation start it returns
 * early and AutomationStart does the rest later. Both build the frame, its record and the task
 * record with the same helpers, and share the set-up record, whose argument copies are owned here.
 * The routine in register_types gets that record before the name, title and handler are read from
 * it, so it has to run before the frame is made. The start event goes out last, once record and
 * handler are in place.
 */
#include "host/app.h"

#include <strings.h>

#include <cassert>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/automation.h"
#include "host/gen_dialog.h"
#include "host/main_frame.h"
#include "host/wait_dialog.h"
#include "platform/gdi/resources.h"
#include "platform/os/post_queue.h"
#include "platform/os/suspended_process.h"
#include "platform/window/cursor.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/single_instance.h"
#include "platform/window/window.h"
#include "xi/classes/error_prompt.h"
#include "xi/lib/after_event.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/dock_window.h"
#include "xin/image.h"
#include "xin/image_cache.h"
#include "xin/printing/print.h"
#include "xin/services/files_help.h"
#include "xin/window_classes.h"
#include "xin/xin.h"

using namespace plat;

int32_t XinRunning = 0;

namespace {

// The two redraw flags have the whole client area repainted when the width or the height changes;
// without CS_DBLCLKS a window of this class gets no double-click messages.
constexpr UINT kMainClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr int kIconResource = 128;
constexpr char kDefaultKey[] = "VUROZA";

// The docking views' template: what an ordinary start makes and the
// process keeps until it ends.
SECDockableMultiDocTemplate& DockingTemplate() {
    // Made on the first call and shared by later ones, so doc_template is a borrowed pointer: the
    // destructor uninstalls the template but does not delete it.
    static SECDockableMultiDocTemplate docking(128, RUNTIME_CLASS(CDockDoc), RUNTIME_CLASS(CChildDock2),
                                               RUNTIME_CLASS(CDockView), RUNTIME_CLASS(CFrameBar));
    return docking;
}

// Copies n + 1 bytes to take the terminating zero along, so "ab" needs three. The caller owns the
// copy and frees it with delete[]; text must not be null.
char* TextCopy(const char* text) {
    const size_t n = std::strlen(text);
    auto* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// The first copy of the program, asked to come forward by a second one:
// restore its frame and bring its newest popup (else the frame) to the front.
void ComeForward() {
    XinFrameBase* frame = XinMainFrameGet();
    // The claim is made before the frame is, so a second copy can ask while there is no window
    // yet; the request is then dropped.
    if (!frame || !frame->GetSafeHwnd())
        return;
    if (IsIconic(frame->GetSafeHwnd()))
        ShowWindow(frame->GetSafeHwnd(), SW_RESTORE);
    CWnd* popup = frame->modal_popups.empty() ? frame : frame->modal_popups.front();
    SetForegroundWindow(popup->GetSafeHwnd());
}

// The window that a replayed mouse move goes to (see OnIdle), or null.
CWnd* ReplayTarget() {
    // The order decides: a focused child window with a cursor of its own comes first, then the
    // newest popup, and a focused document control only when no popup is open.
    XinWindow* child = XinFocusedChildWindow;
    if (child && child->cursor && child->native &&
        (child->kind == XinKindDockBar || child->kind == XinKindChild || child->kind == XinKindDockWindow))
        return child->native;
    XinFrameBase* frame = XinMainFrameGet();
    if (frame && !frame->modal_popups.empty())
        return frame->modal_popups.front();
    XinWindow* control = XinFocusedControlWindow;
    if (control && control->cursor && control->native && control->kind == XinKindDocument)
        return control->native;
    return nullptr;
}

} // namespace

CVUROZAApp::CVUROZAApp(const char* name) : XinAppBase(name) {}

CVUROZAApp::~CVUROZAApp() {
    // Uninstalls the template only while it is still the installed one, so that another put in its
    // place stays.
    if (doc_template && XinDockTemplateGet() == doc_template)
        XinDockTemplateSet(nullptr);
    ArgumentsFree();
    for (CBitmap*& bitmap : graying_) {
        if (bitmap)
            XinImageRelease(bitmap);
        bitmap = nullptr;
    }
    XinImageCacheFree();
    XinPrinterHandlersClear();
    XinHelpFileSet(nullptr);
    XinFileListFree();
    // Last: the new process may start only once this one has let go of its files.
    if (SuspendedProcess* restart = XinAppRestartThreadTake()) {
        restart->Resume();
        delete restart;
    }
}

void CVUROZAApp::CommandLineSet(int argc, char** argv) {
    // Only the pointers are kept, so argv has to stay valid until ArgumentsCopy has run.
    argc_ = argc;
    argv_ = argv;
    XinProgramPathSet(argc > 0 ? argv[0] : nullptr);
}

bool CVUROZAApp::OleStart() {
    // No OLE on this platform: its initialisation and the framework's both succeed.
    return true;
}

// Case does not matter and exactly one leading character is skipped: "/embedding" and "-Embedding"
// match, while "--Embedding" leaves "-Embedding" to compare and does not.
bool CVUROZAApp::Automation() const {
    for (int i = 1; i < argc_; ++i) {
        const char* a = argv_[i];
        if (!a || (a[0] != '/' && a[0] != '-'))
            continue;
        if (strcasecmp(a + 1, "Embedding") == 0 || strcasecmp(a + 1, "Automation") == 0)
            return true;
    }
    return false;
}

void CVUROZAApp::ArgumentsCopy() {
    XinSystemSetup& setup = XinSystemSetupGet();
    ArgumentsFree();
    assert(argc_ >= 0 && (argc_ == 0 || argv_));
    setup.argc = argc_;
    // One slot more than argc_ holds the closing null, so two arguments take three slots. A null
    // argument is stored as an empty text, which keeps every slot before the last readable.
    setup.argv = new char*[static_cast<size_t>(argc_) + 1];
    for (int i = 0; i < argc_; ++i)
        setup.argv[i] = TextCopy(argv_[i] ? argv_[i] : "");
    setup.argv[argc_] = nullptr;
}

void CVUROZAApp::ArgumentsFree() {
    XinSystemSetup& setup = XinSystemSetupGet();
    // A null argv marks that nothing is held, so a repeated call does nothing. The loop trusts
    // setup.argc to be the count the array was filled with; changing one without the other breaks
    // the release.
    if (!setup.argv)
        return;
    for (int i = 0; i < setup.argc; ++i)
        delete[] setup.argv[i];
    delete[] setup.argv;
    setup.argv = nullptr;
    setup.argc = 0;
}

bool CVUROZAApp::MainClassRegister() {
    WNDCLASS wc;
    wc.style = kMainClassStyle;
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = m_hInstance;
    // An icon installed by the registration routine wins over the one from the program's
    // resources.
    wc.hIcon = XinAppIconGet() ? XinAppIconGet() : icon_;
    wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
    // A system colour passed as a class brush is given as its index plus one, so that colour 0
    // cannot be mistaken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = main_class_name.c_str();
    UnregisterClass(wc.lpszClassName, m_hInstance); // a class left by an earlier start of this process
    return RegisterClass(&wc) != 0;
}

CMainFrame* CVUROZAApp::FrameCreate(bool own_class) {
    const XinSystemSetup& setup = XinSystemSetupGet();
    DWORD style = WS_OVERLAPPEDWINDOW;
    if (!setup.minimize_box)
        style &= ~WS_MINIMIZEBOX;
    if (!setup.system_menu)
        style &= ~WS_SYSMENU;
    auto* frame = new CMainFrame;
    frame->class_name = main_class_name;
    // Installed before the window is made, so that code running inside Create already finds the
    // frame through XinMainFrameGet; a failed Create takes it back.
    XinMainFrameSet(frame);
    if (!frame->Create(own_class ? main_class_name.c_str() : nullptr, "", style, CFrameWnd::rectDefault)) {
        // A frame whose window was never made is deleted by its own failure path.
        XinMainFrameSet(nullptr);
        return nullptr;
    }
    return frame;
}

void CVUROZAApp::FrameShow(CMainFrame* frame) {
    assert(frame);
    const XinSystemSetup& setup = XinSystemSetupGet();
    // Maximized wins when both start flags are set, and show_command counts only when neither is.
    // UpdateWindow paints at once instead of waiting for the loop, which the start event would
    // hold up.
    if (setup.start_maximized) {
        frame->ShowWindow(SW_SHOWMAXIMIZED);
        frame->UpdateWindow();
    } else if (!setup.start_minimized) {
        frame->ShowWindow(show_command);
        frame->UpdateWindow();
    } else {
        frame->ShowWindow(SW_SHOWMINIMIZED);
    }
}

bool CVUROZAApp::StartEventSend(CMainFrame* frame, bool wait_cursor) {
    assert(frame && frame->GetCore());
    // XinAppInStartup also covers the switch to the wait cursor, XinAppStarting just the start
    // event itself. The wait cursor is not ended here: OnIdle does that once the loop runs.
    XinAppInStartup = 1;
    if (wait_cursor)
        XinCursorWaitStart();
    XinAppStarting = 1;
    const int32_t answer = XinWindowStart(frame->GetCore());
    XinAppStarting = 0;
    XinAppInStartup = 0;
    return answer != 0;
}

XinWindow* CVUROZAApp::FrameRecordAttach(CMainFrame* frame) {
    assert(frame && frame->GetCore());
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    if (!record)
        return nullptr;
    // The record is tied to the core and signed before it is stored, so what XinWindowStore
    // receives is complete.
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    return record;
}

void CVUROZAApp::ProgramDirectoryRecord(CMainFrame* frame) {
    assert(frame);
    char folder[260];
    // When the folder cannot be read, program_directory keeps its earlier value, and the frame
    // gets that one. The slash is added here, so "/opt/x" is kept as "/opt/x/".
    if (XinDirectoryGetProgram(folder, sizeof folder - 1))
        program_directory = std::string(folder) + "/";
    frame->program_directory = program_directory;
}

bool CVUROZAApp::TaskRecordMake() {
    // This record has no window behind it, so closing the frame does not concern it; XinHostStop
    // takes it down separately.
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    if (!task)
        return false;
    XinWindowTaskSet(task);
    return true;
}

void CVUROZAApp::XinReadySet(XinWindow* record, bool prompt_always) {
    assert(record);
    // An ordinary start keeps an error handler that is already installed, for instance by the
    // registration routine; an automation start replaces it with the prompt.
    if (prompt_always || !XinErrorHandlerGet())
        XinErrorHandlerSet(XinErrorPrompt);
    XinTimerCounter = 0;
    // Must come after the registration routine, which may set the handler, and before
    // StartEventSend, which needs it on the record.
    record->handler = XinSystemSetupGet().handler;
    XinRunning = 1;
    XinAppInitialised = 1;
    XinAppReady = 1;
}

BOOL CVUROZAApp::InitInstance() {
    // The native layer's services and the host's dialogs serve from the start on.
    XinServicesInstall();
    XinGenDialogInstall();
    XinWaitDialogInstall();
    XiLibInstallXinHooks();

    if (!OleStart())
        return FALSE;
    // This road leaves before the template, the arguments and the frame are touched. The loop then
    // runs without a main window until a client calls AutomationStart.
    if (Automation()) {
        RegisterCorvelAutomation();
        class_factories_registered = true;
        automation_start = true;
        return TRUE;
    }
    class_factories_registered = true; // the registry entries: nothing to write here
    doc_template = &DockingTemplate();
    XinDockTemplateSet(doc_template);
    XinSystemSetup& setup = XinSystemSetupGet();
    // The copies have to exist before register_types runs, because that routine is handed the
    // record holding them.
    ArgumentsCopy();
    setup.start_flag = 1;
    XinImageCacheInit();
    graying_[0] = XinImageLoad("GRAYING_BMP", "", 1, 0, 0);
    graying_[1] = XinImageLoad("GRAYING2_BMP", "", 1, 0, 0);
    help_cookie = XinHtmlHelpInit();
    if (register_types)
        register_types(&setup);
    if (!XinAppIconGet() && !icon_)
        icon_ = LoadIcon(m_hInstance, MAKEINTRESOURCE(kIconResource));
    main_class_name = setup.app_name ? setup.app_name : "";
    // Claimed before the window class and the frame are made, so a second copy ends without
    // showing a window.
    if (setup.single_instance && !SingleInstanceClaim(main_class_name.c_str(), [] {
            // Runs inside the event loop's Qt work: the frame moves once the loop drains.
            PostToGuiThread(ComeForward);
        }))
        return FALSE;
    if (!MainClassRegister())
        return FALSE;
    // An empty name counts like a missing one, but the two results differ: the registry key falls
    // back to the default, XinProfileName to null.
    registry_key = setup.app_name && *setup.app_name ? setup.app_name : kDefaultKey;
    XinProfileName = setup.app_name && *setup.app_name ? setup.app_name : nullptr;

    CMainFrame* frame = FrameCreate(true);
    if (!frame)
        return FALSE;
    // Set as soon as a frame exists, so even when a later step fails AutomationStart refuses to
    // build a second one.
    started_ = true;
    m_pMainWnd = frame;
    ProgramDirectoryRecord(frame);
    XinWindow* record = FrameRecordAttach(frame);
    if (!record || !TaskRecordMake())
        return FALSE;
    XinReadySet(record, false);

    FrameShow(frame);
    // From here on the frame is the user's, and the release of the last automation object no
    // longer ends the process.
    user_control = true;
    frame->CaptionSet(setup.title ? setup.title : "", true);
    if (!StartEventSend(frame, true))
        return FALSE;
    frame->full_repaint_pending = true;
    return TRUE;
}

bool CVUROZAApp::AutomationStart(const std::string& project, const std::string& directory, bool start_flag,
                                 bool visible) {
    // One runtime and one frame a process: a second start would register
    // every type and build a frame again.
    if (started_)
        return false;
    // The window classes of the XI windows were registered by InitInstance.
    if (!directory.empty()) {
        // The error code form reports a bad folder without throwing. Entering the folder comes
        // first, so after a failure nothing has been made, started_ is still false and the client
        // may try again.
        std::error_code failed;
        std::filesystem::current_path(directory, failed);
        if (failed)
            return false;
    }
    XinSystemSetup& setup = XinSystemSetupGet();
    ArgumentsFree();
    // An empty program name, then the project as the first plain argument.
    setup.argc = project.empty() ? 1 : 2;
    // With a project there are three slots: the empty program name, the project and the null.
    // Without one there are two.
    setup.argv = new char*[static_cast<size_t>(setup.argc) + 1];
    setup.argv[0] = TextCopy("");
    if (!project.empty())
        setup.argv[1] = TextCopy(project.c_str());
    setup.argv[setup.argc] = nullptr;
    setup.start_flag = start_flag ? 1 : 0;
    XinImageCacheInit();
    if (register_types)
        register_types(&setup);

    // No main window class of its own: the frame takes the default class.
    main_class_name.clear();
    CMainFrame* frame = FrameCreate(false);
    if (!frame)
        return false;
    started_ = true;
    XinWindow* record = FrameRecordAttach(frame);
    if (!record)
        return false;
    frame->ShowWindow(visible ? SW_SHOWNORMAL : SW_HIDE);
    if (visible) {
        frame->UpdateWindow();
        user_control = true;
    }
    ProgramDirectoryRecord(frame);
    if (!m_pMainWnd)
        m_pMainWnd = frame;
    XinReadySet(record, true);
    if (!TaskRecordMake())
        return false;
    frame->CaptionSet(setup.title ? setup.title : "", true);
    return StartEventSend(frame, false);
}

void CVUROZAApp::AutomationUnlock() {
    // The count stops at zero, because StartForget may have cleared it while objects still hold
    // their locks.
    if (automation_locks_ > 0)
        --automation_locks_;
    // Of two locks the first release leaves 1 and returns here; the second reaches 0 and goes on,
    // unless the user has the frame.
    if (automation_locks_ > 0 || user_control)
        return;
    // The last automation object went and the user never saw the frame:
    // the process ends as a server nobody uses any more, through the close
    // a user's would take, so that the project's databases are closed and
    // their working copies go (nobody is asked: see XinGenDialogRun).
    if (XinFrameBase* frame = XinMainFrameGet())
        PostMessage(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

int CVUROZAApp::Run() {
    const int exit_code = XinAppBase::Run(); // ExitInstance's answer
    // The loop ends on WM_QUIT, whose wParam is the code given to PostQuitMessage; it can be read
    // only after the base Run has returned.
    const int loop_code = static_cast<int>(m_msgCur.wParam);
    return loop_code != 0 ? loop_code : exit_code;
}

void CVUROZAApp::MouseMoveReplay() {
    CWnd* target = ReplayTarget();
    XinWCore* core = XinWCoreOfWindow(target);
    if (!core)
        return;
    POINT at{0, 0};
    // The move is sent for the place where the pointer already is, turned from screen into the
    // target's client coordinates, so the window handles a move without the user making one.
    GetCursorPos(&at);
    ScreenToClient(target->GetSafeHwnd(), &at);
    // Set around this one call, so that code reached through it can tell the replay from a real
    // move.
    replaying = 1;
    core->XinWCoreOnMouse(WM_MOUSEMOVE, 0, at.x, at.y);
    replaying = 0;
}

void CVUROZAApp::DocumentBringForward(CMainFrame* frame) {
    if (frame->MDIGetActive() || frame->documents.empty())
        return;
    CWnd* client = XinMdiClientGet();
    // Acts only while the MDI client itself has the focus, so the focus is not taken from a
    // control, a dialog or another program.
    if (!client || GetFocus() != client->GetSafeHwnd())
        return;
    auto* document = dynamic_cast<CChildFrame*>(frame->documents.front());
    if (!document)
        return;
    frame->MDIActivate(document);
    BringWindowToTop(document->GetSafeHwnd());
    SetFocus(document->GetSafeHwnd());
}

BOOL CVUROZAApp::OnIdle(LONG count) {
    // The base's answer is what goes back to the loop; the work below does not ask for further
    // idle passes.
    const BOOL more = XinAppBase::OnIdle(count);
    DrainGuiPosts();
    if (wait_cursor_shown) {
        WaitCursorEnd();
        SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW)));
        MouseMoveReplay();
    }
    auto* frame = dynamic_cast<CMainFrame*>(XinMainFrameGet());
    if (frame && frame->full_repaint_pending) {
        // Cleared before the repaint is asked for, so one request gives one full repaint.
        frame->full_repaint_pending = false;
        InvalidateRect(frame->GetSafeHwnd(), nullptr, TRUE);
    }
    if (frame)
        DocumentBringForward(frame);
    if (frame && XinAppQuitFlag)
        PostMessage(frame->GetSafeHwnd(), kXinMsgCloseRequest, 0, 0);
    return more;
}

int CVUROZAApp::ExitInstance() {
    XinHtmlHelpEnd();
    help_cookie = 0;
    SingleInstanceRelease();
    // AutomationStart leaves the name empty because its frame uses the default class, so there is
    // nothing to unregister. Clearing it also makes a second call skip this step.
    if (!main_class_name.empty()) {
        UnregisterClass(main_class_name.c_str(), m_hInstance);
        main_class_name.clear();
    }
    return XinAppBase::ExitInstance();
}

CVUROZAApp* XinHostApp() {
    return dynamic_cast<CVUROZAApp*>(AfxGetApp());
}

CMainFrame* XinHostStart(const char* title, XinEventHandler handler) {
    CVUROZAApp* app = XinHostApp();
    if (!app)
        return nullptr;
    XinSystemSetup& setup = XinSystemSetupGet();
    // The record keeps the caller's pointer, and InitInstance hands it on to XinProfileName, so
    // the text has to outlive the run. A registration routine, if installed, can still overwrite
    // these fields.
    setup.title = title;
    setup.app_name = title;
    setup.handler = handler;
    setup.system_menu = 1;
    setup.minimize_box = 1;
    if (!app->InitInstance())
        return nullptr;
    return dynamic_cast<CMainFrame*>(XinMainFrameGet());
}

void XinHostStop() {
    // Clears started_ so that a later start in this process is not refused.
    if (CVUROZAApp* app = XinHostApp())
        app->StartForget();
    if (XinFrameBase* frame = XinMainFrameGet()) {
        frame->closing = true;
        frame->DestroyWindow();
    }
    if (XinWindow* task = XinWindowTaskGet()) {
        // Taken out of its global place before it is deleted, so that no lookup can return a freed
        // record.
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
    }
    XinMainFrameSet(nullptr);
    XinGenDialogRunnerSet(nullptr);
    XinRunning = 0;
    XinAppReady = 0;
    XinAppStarting = 0;
    XinAppInStartup = 0;
    XinAppQuitFlag = 0;
    XinProfileName = nullptr;
    // Gives the claim back, since ExitInstance is not called on this road and a later XinHostStart
    // may claim again.
    SingleInstanceRelease();
}
