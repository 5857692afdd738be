/*
 * Runs the main frame window and passes its messages and menu commands on to the cores behind the
 * windows. The window procedure handles some messages itself, offers the others to the routing
 * function, and falls back to the base class. Other code reaches the frame's state through free
 * functions that go through one registered pointer, set with XinMainFrameSet, and that accept its
 * being null before the frame exists or after it is gone.
 */
#include "xin/main_frame.h"

#include "xin/menu.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/window/cursor.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/dock_window.h"
#include "xin/toolbar.h"
#include "xin/window_classes.h"

using namespace plat;

int32_t XinAppInitialised = 0;
const char* XinProfileName = nullptr;
uint16_t XinBarFlag = 0;
int32_t XinQuitRequested = 0;
int32_t XinModalDepth = 0;
int32_t XinPendingDepth = 0;
int32_t xin_started = 0;
int32_t frame_starting = 0;
CWnd* activex_host = nullptr;

namespace {

XinFrameBase* g_frame = nullptr;
CWnd* g_mdi_client = nullptr;
XinWindow* g_task = nullptr;

} // namespace

XinFrameBase::XinFrameBase() {
    if (!getcwd(start_directory, sizeof start_directory))
        start_directory[0] = '\0';
}

// The frame owns its toolbars and menu. The globals are cleared just for the registered frame, so
// destroying another one leaves them in place.
XinFrameBase::~XinFrameBase() {
    for (CXinToolBar* bar : toolbar_list)
        delete bar;
    XinMenuDestroy(menu);
    if (g_frame == this) {
        g_frame = nullptr;
        g_mdi_client = nullptr;
    }
}

int XinFrameBase::DockBarAdd(CWnd* bar) {
    if (!bar)
        return 0;
    dock_bars.push_front(bar);
    return 1;
}

void XinFrameBase::ListRemove(std::deque<CWnd*>& list, CWnd* w) {
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

void XinFrameBase::GetMessageString(UINT id, std::string& text) const {
    if (id == AFX_IDS_IDLEMESSAGE || id < AFX_IDS_IDLEMESSAGE) {
        text = idle_text;
        return;
    }
    SECWorkbookWnd::GetMessageString(id, text);
    if (text.empty())
        text = idle_text;
}

void XinFrameBase::MenuCommand(uint32_t id) {
    ToolbarButtonCheck(id, 2);
    if (id == 10111) {
        SendMessage(WM_CLOSE);
        return;
    }
    if (id == 0x8000) {
        MainFrameCloseAll();
        return;
    }
    // The active child's core gets the command first, unless its record uses the frame's menu. The
    // frame's core follows when there is no such child or it declines.
    const XinWindow* record = XinMdiChildRecord(MDIGetActive());
    XinWCore* child = record ? XinWCoreOfWindow(record->native) : nullptr;
    if (child && record && record->uses_frame_menu == 0 && child->XinWCoreOnCommand(id))
        return;
    GetCore()->XinWCoreOnCommand(id);
}

BOOL XinFrameBase::PreTranslateMessage(MSG* msg) {
    if (GetCore()->XinWCorePreTranslate(msg))
        return TRUE;
    return SECWorkbookWnd::PreTranslateMessage(msg);
}

LRESULT XinFrameBase::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    switch (message) {
    case WM_CLOSE:
        // The base class does not see this message, so whether the frame closes is up to the core.
        core->XinWCoreOnClose();
        return 0;
    case WM_DESTROY:
        core->XinWCoreOnDestroy();
        return SECWorkbookWnd::WindowProc(message, wparam, lparam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
        // The base class goes first, so the core is told after the frame has handled the change.
        // The core's answer is dropped and the base result returned.
        result = SECWorkbookWnd::WindowProc(message, wparam, lparam);
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return result;
    case kXinMsgPosted1:
        core->XinWCorePosted1();
        return 0;
    case kXinMsgPosted2:
        core->XinWCorePosted2();
        return 0;
    case kXinMsgMenuUpdate:
        core->XinWCoreMenuUpdate();
        return 0;
    case WM_HELP:
        return TRUE;
    case WM_COMMAND:
        // A menu or accelerator command has a zero lparam, while a control sends its window
        // handle. Control messages and ids above 55000 go on to the routing below.
        if (LOWORD(wparam) <= 55000 && lparam == 0) {
            MenuCommand(LOWORD(wparam));
            return 0;
        }
        break;
    default:
        break;
    }
    XinRouteOptions options;
    options.sys_command = false;
    if (message != WM_PAINT &&
        XinRouteMessage(this, core, nullptr, options, message, wparam, lparam, &result))
        return result;
    return SECWorkbookWnd::WindowProc(message, wparam, lparam);
}

SECWorkbookClientWnd* XinFrameBase::CreateClientWnd() {
    auto* client = new CXinMDIClient;
    // The client may be made before XinMainFrameSet has run, so a null g_frame is accepted. A
    // second frame does not replace the client of the registered one.
    if (g_frame == this || !g_frame)
        g_mdi_client = client;
    return client;
}

void XinAppBase::WaitCursorBegin() {
    // Without this test a second begin would save the wait cursor as the one to restore. Calls are
    // not counted: one end undoes several begins.
    if (wait_cursor_shown)
        return;
    saved_cursor = SetCursor(LoadCursor(nullptr, reinterpret_cast<const char*>(IDC_WAIT)));
    wait_cursor_shown = true;
}

void XinAppBase::WaitCursorEnd() {
    if (!wait_cursor_shown)
        return;
    SetCursor(saved_cursor);
    wait_cursor_shown = false;
}

XinAppBase* XinAppGet() {
    return dynamic_cast<XinAppBase*>(AfxGetApp());
}

XinFrameBase* XinMainFrameGet() {
    return g_frame;
}
void XinMainFrameSet(XinFrameBase* frame) {
    g_frame = frame;
    if (!frame)
        g_mdi_client = nullptr;
}
CWnd* XinMdiClientGet() {
    return g_mdi_client;
}
void XinMdiClientSet(CWnd* client) {
    g_mdi_client = client;
}
XinWindow* XinWindowTaskGet() {
    return g_task;
}
void XinWindowTaskSet(XinWindow* record) {
    g_task = record;
}

XinWindow* XinWindowMainFrameGet() {
    return g_frame ? XinWindowFromHwndChecked(g_frame->GetSafeHwnd()) : nullptr;
}

CWnd* XinDesktopWindowObject() {
    static CWnd* desktop = new CWnd; // never attached: it only names the desktop
    desktop->m_hWnd = GetDesktopWindow();
    return desktop;
}

void MainFrameEndSessionMarkSet(bool mark) {
    if (g_frame)
        g_frame->end_session_mark = mark;
}

void MainFrameMouseTrapSet(CWnd* window, uintptr_t timer) {
    if (!g_frame)
        return;
    g_frame->mouse_trap_window = window;
    g_frame->mouse_trap_timer = window ? timer : 0;
}

CWnd* MainFrameMouseTrapGet(uintptr_t* timer) {
    if (timer)
        *timer = g_frame ? g_frame->mouse_trap_timer : 0;
    return g_frame ? g_frame->mouse_trap_window : nullptr;
}

XinMenu* MainFrameMenuGet() {
    return g_frame ? g_frame->menu : nullptr;
}

void MainFrameStatusTextStore(const char* text) {
    if (g_frame)
        g_frame->status_text = text ? text : "";
}

// The pointer refers to the frame's own string, so it holds until the next store or until the
// frame is destroyed.
const char* MainFrameStatusTextGet() {
    return g_frame ? g_frame->status_text.c_str() : "";
}

bool AppWaitCursorShownGet() {
    XinAppBase* app = XinAppGet();
    return app && app->wait_cursor_shown;
}

HCURSOR AppSavedCursorGet() {
    XinAppBase* app = XinAppGet();
    return app ? app->saved_cursor : nullptr;
}

void MainFrameStatusTextSet(const char* text) {
    if (g_frame && g_frame->has_status_bar && text)
        g_frame->StatusLineShow(text);
}

void MainFrameStatusPaneSet(const char* text) {
    if (g_frame && g_frame->has_status_bar && g_frame->status_bar_wait_mode)
        g_frame->StatusPaneShow(text ? text : "");
}

void MainFrameCalendarSet(const XinPopupCalendar* calendar) {
    if (g_frame)
        g_frame->open_calendar = calendar;
}

void MainFrameKeyIndicatorsUpdate() {
    if (g_frame && g_frame->has_status_bar)
        g_frame->KeyIndicatorsUpdate();
}

// Asks the active child to close, one after another. If the child just asked is still active once
// pending events ran, it counts as refusing and the answer is false. With A active, then B, and B
// refusing, A closes, B is asked once, and the loop ends.
bool MainFrameCloseAll() {
    if (!g_frame)
        return true;
    CWnd* previous = nullptr;
    for (;;) {
        CWnd* active = g_frame->MDIGetActive();
        if (!active)
            return true;
        if (active == previous)
            return false;
        previous = active;
        active->SendMessage(WM_CLOSE, 0, 0);
        XinPendingEventsProcess();
    }
}

bool MainFrameHasDocuments() {
    return g_frame && !g_frame->documents.empty();
}

void MainFrameToolbarOwnerSet(XinWCore* core) {
    if (!g_frame || core == g_frame->toolbar_owner)
        return;
    const int32_t k = core ? core->kind : -1;
    // Kinds 1, 2, 9, 13 and 14 take the toolbar over; another kind leaves the present owner in
    // place. Null takes the toolbar away from its owner.
    const bool switches =
        core ? (k == 1 || k == 2 || k == 9 || k == 13 || k == 14) : g_frame->toolbar_owner != nullptr;
    if (!switches)
        return;
    XinWCore* from = g_frame->toolbar_owner;
    // The new owner is stored before the switch runs, so code called from it already sees core as
    // the owner.
    g_frame->toolbar_owner = core;
    g_frame->ToolbarOwnerSwitch(from, core);
}

void MainFrameToolbarButtonCheck(uint32_t command, int32_t mode) {
    if (g_frame)
        g_frame->ToolbarButtonCheck(command, mode);
}

void MainFrameMenuBarRebuild(int32_t flag) {
    if (g_frame)
        g_frame->MenuBarRebuild(flag);
}
