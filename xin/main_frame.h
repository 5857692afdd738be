#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/object.h"
#include "platform/ui/control_bar.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_frame.h"
#include "xin/event_core.h"
#include "xin/menu_accelerator.h"

// What the native layer keeps of the application host: the base of the main
// MDI frame (the host's frame derives from it and overrides the hooks that
// need its bars and menus), the base of the application object (wait cursor,
// idle processing), and the process-wide start-up words. GUI thread only.

struct XinMenu; // the XIN menu record of the menu functions
// The date popup while it is shown: where it opened and the date it started from.
struct XinPopupCalendar {
    int16_t h = 0, v = 0;
    int16_t day = 0, month = 0, year = 0;
};
// Builds the main frame's menu bar from its XIN menu (the menu functions).
void XinMainFrameMenuBarBuild(int32_t rebuild);

// The base of the main frame: an MDI workbook frame with an event core, the
// four window lists the native layer keeps (head = newest) and the fields it
// reads and writes. Its MDI client is a CXinMDIClient.
class XinFrameBase : public plat::SECWorkbookWnd, public XinWCoreOwner {
public:
    static constexpr int kHelpTextMax = 254;

    XinFrameBase();
    ~XinFrameBase() override;

    // Window lists; the Add calls put the window at the head.
    void DocumentWindowAdd(plat::CWnd* w) { documents.push_front(w); }
    void ChildWindowAdd(plat::CWnd* w) { children.push_front(w); }
    void ModalPopupAdd(plat::CWnd* w) { modal_popups.push_front(w); }
    int DockBarAdd(plat::CWnd* bar);
    static void ListRemove(std::deque<plat::CWnd*>& list, plat::CWnd* w);

    // Hooks of the host; the defaults do what needs no bars or menus.
    virtual void MenuBarRebuild(int32_t flag) { XinMainFrameMenuBarBuild(flag); }
    // Mode 0 checks, 1 unchecks, 2 toggles the toolbar button of command.
    virtual void ToolbarButtonCheck(uint32_t command, int32_t mode);
    // Saves the states of from's toolbars and hides them, then restores
    // to's and shows them.
    virtual void ToolbarOwnerSwitch(XinWCore* from, XinWCore* to);
    virtual void KeyIndicatorsUpdate() {}
    virtual void StatusLineShow(const char* text);
    virtual void StatusPaneShow(const char* text);
    // The status text of a command: the idle text for 57345 and for every
    // command without a help text of its own.
    void GetMessageString(plat::UINT id, std::string& text) const override;
    // Every message goes to the event core first; what it does not claim
    // goes to the workbook frame.
    plat::LRESULT WindowProc(plat::UINT message, plat::WPARAM wparam, plat::LPARAM lparam) override;
    // The accelerators of the frame's own menu (its event core's table),
    // then the workbook frame's translation.
    plat::BOOL PreTranslateMessage(plat::MSG* msg) override;
    // A menu, toolbar or accelerator command: the active document's core
    // first (unless it shows this frame's menu), then the frame's own.
    void MenuCommand(uint32_t id);

    std::deque<plat::CWnd*> documents;    // MDI document frames
    std::deque<plat::CWnd*> children;     // child windows of the MDI client
    std::deque<plat::CWnd*> modal_popups; // popups of modes 1 and 2, newest first
    std::deque<plat::CWnd*> dock_bars;
    XinMenu* menu = nullptr;       // the frame's XIN menu
    std::string status_text;       // stored status-bar text
    bool end_session_mark = false; // set before the end-of-session query
    bool closing = false;          // no destroy or close events meanwhile
    bool relayout = false;
    bool full_repaint_pending = false;
    plat::CWnd* mouse_trap_window = nullptr;
    uintptr_t mouse_trap_timer = 0;
    XiHandle<CXinMenuAcceleratorListImp> accelerators;
    bool status_bar_wait_mode = false;
    bool has_status_bar = false;
    char help_text[kHelpTextMax + 1] = {}; // shown in the status bar
    std::string idle_text = "Press F1 for help";
    XinWCore* toolbar_owner = nullptr;
    char start_directory[260] = {}; // current directory when the frame was made
    std::string stored_title;
    std::string status_line;                      // what the status line shows now
    std::string status_pane;                      // the second pane's text ("" hidden)
    std::vector<class CXinToolBar*> toolbar_list; // owned, in creation order
    plat::CStatusBar* status_bar = nullptr;       // the window deletes itself
    bool status_bar_shown = true;
    const XinPopupCalendar* open_calendar = nullptr; // the date popup being shown, or null; not owned

protected:
    plat::SECWorkbookClientWnd* CreateClientWnd() override;
};

// The base of the application object: the wait cursor that the idle pass
// ends, and whether the XI application is running.
class XinAppBase : public plat::CWinApp {
public:
    explicit XinAppBase(const char* name) : plat::CWinApp(name) {}
    void WaitCursorBegin();
    void WaitCursorEnd();
    virtual bool Running() const { return true; }

    bool wait_cursor_shown = false;
    plat::HCURSOR saved_cursor = nullptr; // the cursor to restore after the wait
};

// The application object as the native layer's base, or null.
XinAppBase* XinAppGet();

// Process-wide words set by the host.
XinFrameBase* XinMainFrameGet();
void XinMainFrameSet(XinFrameBase* frame);
plat::CWnd* XinMdiClientGet();
void XinMdiClientSet(plat::CWnd* client);
XinWindow* XinWindowTaskGet();
void XinWindowTaskSet(XinWindow* record);
// The main frame's record (kind 0), read from the frame's user data.
XinWindow* XinWindowMainFrameGet();
plat::CWnd* XinDesktopWindowObject();

extern int32_t XinAppInitialised;
extern int32_t XinQuitRequested;
extern int32_t XinModalDepth;
extern int32_t XinPendingDepth;
extern int32_t xin_started;
extern int32_t frame_starting;
extern plat::CWnd* activex_host;
// The application profile name the host gives (bar state, dialog captions); null until set.
extern const char* XinProfileName;
// Copied into new toolbar definitions and docking-bar records.
extern uint16_t XinBarFlag;

// Field accessors of the main frame and the application object.
void MainFrameEndSessionMarkSet(bool mark);
void MainFrameMouseTrapSet(plat::CWnd* window, uintptr_t timer);
plat::CWnd* MainFrameMouseTrapGet(uintptr_t* timer);
XinMenu* MainFrameMenuGet();
void MainFrameStatusTextStore(const char* text);
const char* MainFrameStatusTextGet();
bool AppWaitCursorShownGet();
plat::HCURSOR AppSavedCursorGet();

// Calls of the main frame the event core and the services use.
void MainFrameStatusTextSet(const char* text);
void MainFrameStatusPaneSet(const char* text);
void MainFrameKeyIndicatorsUpdate();
bool MainFrameCloseAll();
bool MainFrameHasDocuments();
void MainFrameToolbarOwnerSet(XinWCore* core);
void MainFrameToolbarButtonCheck(uint32_t command, int32_t mode);
// Stores the enabled word of the toolbar button of command; nothing when no toolbar has it.
void MainFrameToolbarButtonEnable(uint32_t command, uint16_t enabled);
void MainFrameMenuBarRebuild(int32_t flag);
// Remembers the date popup being shown (null: none).
void MainFrameCalendarSet(const XinPopupCalendar* calendar);
