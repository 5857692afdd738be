/*
 * Routes window messages, menu commands and status texts between the framework, the XI records and
 * Qt for the top-level frame. Input first passes PreTranslateMessage, which turns a right click on
 * a bar or on the menu bar into the bar menu; WindowProc then takes the frame's own messages and
 * leaves the rest to the base class. The bar menu knows bars only by list position, so the code
 * that builds it and the code that runs its commands must count alike. Pane numbers depend on
 * extra_pane, which has to be set before the status bar is created. Quit tears everything down in
 * a fixed order and destroys the window last.
 */
#include "host/main_frame.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/app.h"
#include "host/qt_dispatch.h"
#include "platform/os/text_1252.h"
#include "platform/ui/control_bar.h"
#include "platform/ui/tool_tip.h"
#include "platform/ui/toolbar_sheet.h"
#include "platform/window/input.h"
#include "platform/window/menu.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/controls/about_dialog.h"
#include "xin/dock_window.h"
#include "xin/focus.h"
#include "xin/menu.h"
#include "xin/small.h"
#include "xin/toolbar.h"
#include "xin/xin.h"

using namespace plat;

PLAT_IMPLEMENT_DYNAMIC(CMainFrame, SECWorkbookWnd)

namespace {

// Compared with the hit-test code that WM_NCRBUTTONUP carries in wParam.
constexpr int kHitMenu = 5;
// Highest command id looked up in the XI menus; WindowProc passes WM_COMMAND ids up to this one
// straight to the base class.
constexpr UINT kXiCommandLast = 55000;
constexpr int kIndicatorCount = 4;
constexpr int kIndicatorWidth = 36;
constexpr UINT kHelpCommand = 57670;
constexpr UINT kAboutCommand = 57664;
constexpr UINT kFileNew = 57600, kFileOpen = 57601, kPrintSetup = 57606;
constexpr char kBarMenuText[] = "Hide/Show this toolbar";

// An edit command of the frame's menu: the XI command it sends and the
// standard key it hands to Qt.
struct EditRoute {
    UINT command;
    uint32_t xi_command;
    StandardKey key;
};
// Copy, for example, arrives as 57634 and leaves twice: as XI command 32028 and as
// StandardKey::kCopy.
constexpr EditRoute kEditRoutes[] = {{57635, 32027, StandardKey::kCut},
                                     {57634, 32028, StandardKey::kCopy},
                                     {57637, 32029, StandardKey::kPaste},
                                     {57643, 32026, StandardKey::kUndo},
                                     {57644, 32031, StandardKey::kRedo}};

// The docking bars in creation order (the frame's list holds the newest first).
std::vector<CWnd*> DockBarsInOrder(const XinFrameBase& frame) {
    // Oldest first keeps positions steady: a new bar is added at the end, so the menu ids of the
    // bars before it do not shift.
    return std::vector<CWnd*>(frame.dock_bars.rbegin(), frame.dock_bars.rend());
}

// The caption, cut to 255 characters by the buffer; the zeroed buffer makes a failed read an empty
// string, which BarMenuBuild takes as no caption.
std::string WindowText(const CWnd* w) {
    char text[256] = {};
    GetWindowText(w->GetSafeHwnd(), text, sizeof text);
    return text;
}

// Null when there is no menu, no item with the tag or no help text; GetMessageString treats the
// three alike and ends with the idle text.
const char* ItemHelp(const XinMenu* menu, int32_t tag) {
    if (!menu)
        return nullptr;
    const XinMenuItem* item = XinMenuItemFind(menu->items, menu->count, tag);
    return item ? item->help_text : nullptr;
}

} // namespace

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!XinFrameBase::PreCreateWindow(cs))
        return FALSE;
    const XinSystemSetup& setup = XinSystemSetupGet();
    // cs only borrows the string, so class_name must stay unchanged until the window has been
    // created.
    if (!class_name.empty())
        cs.lpszClass = class_name.c_str();
    // A rectangle whose right or bottom is 0 counts as not given and leaves the base's placement.
    // Otherwise edges become a size: left 100 and right 900 give x 100 and cx 800.
    if (const XiRect* r = setup.frame_rect; r && r->bottom != 0 && r->right != 0) {
        cs.x = r->left;
        cs.y = r->top;
        cs.cx = r->right - r->left;
        cs.cy = r->bottom - r->top;
    }
    cs.lpszName = setup.app_name ? setup.app_name : "";
    return TRUE;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // The event core sees each message first; what it consumes reaches neither the bar menu nor
    // the framework.
    if (GetCore()->XinWCorePreTranslate(msg))
        return TRUE;
    if (msg->message == WM_RBUTTONUP || msg->message == WM_NCRBUTTONUP) {
        // Null for a window without a permanent wrapper object; the cast below then yields null
        // too, so such a window does not count as a bar.
        CWnd* w = CWnd::FromHandlePermanent(msg->hwnd);
        const bool over_bar = dynamic_cast<CControlBar*>(w) != nullptr;
        const bool over_menu = msg->hwnd == m_hWnd && msg->message == WM_NCRBUTTONUP &&
                               static_cast<int>(msg->wParam) == kHitMenu;
        if (over_bar || over_menu) {
            POINT at{0, 0};
            // The cursor position is in screen coordinates for both messages, whereas the lParam
            // of WM_RBUTTONUP is relative to the clicked window.
            GetCursorPos(&at);
            BarMenuTrack(at);
            // The click is used up here, so the bar itself gets no button-up message.
            return TRUE;
        }
    }
    return SECWorkbookWnd::PreTranslateMessage(msg);
}

void CMainFrame::GetMessageString(UINT id, std::string& text) const {
    if (id == AFX_IDS_IDLEMESSAGE) {
        text = idle_text;
        return;
    }
    // This test has to precede the range tests below, or the bar menu ids would be passed on to
    // the framework's own texts.
    if (id >= kBarMenuToolbar) {
        text = kBarMenuText;
        return;
    }
    // An open XI popup takes precedence: if its item has no help, the toolbars and the window
    // menus are not searched, and the idle text results.
    const XinMenu* tracked = XinMenuTrackedGet();
    if (id < AFX_IDS_IDLEMESSAGE) {
        const char* help = nullptr;
        int32_t index = 0;
        if (tracked) {
            help = ItemHelp(tracked, static_cast<int32_t>(id));
        } else if (CXinToolBar* bar = MainFrameCommandToolbarFind(id, &index);
                   bar && bar->definition && index < bar->definition->button_count) {
            // The index was filled in by the toolbar search and is checked against button_count
            // before it is used here.
            help = bar->definition->buttons[index].status_text;
        } else {
            const XinWindow* active = XinMdiChildRecord(MDIGetActive());
            const bool own_menu =
                active && (active->kind == XinKindDocument || active->kind == XinKindDockWindow);
            help = XinWindowMenuItemHelpGet(own_menu ? active : XinWindowMainFrameGet(),
                                            static_cast<int32_t>(id));
        }
        text = help ? help : "";
    } else if (!(id == 61215 && tracked)) {
        // Reached for ids from 57346 to 63999. The exception is 61215 while an XI popup is open:
        // text then stays as the caller passed it, or becomes the idle text if empty.
        SECWorkbookWnd::GetMessageString(id, text);
    }
    if (text.empty())
        text = idle_text;
}

BOOL CMainFrame::OnUpdateCmdUI(CCmdUI* ui) {
    constexpr UINT kCloseAll = 32768;
    if (ui->m_nID > kXiCommandLast && ui->m_nID != kCloseAll)
        return SECWorkbookWnd::OnUpdateCmdUI(ui);
    const XinWindow* active = XinMdiChildRecord(MDIGetActive());
    // A document with uses_frame_menu set is treated as if no document were active: the item is
    // looked up in the frame's menu, and closing all documents is greyed.
    const bool own_menu = active && (active->kind == XinKindDocument || active->kind == XinKindDockWindow) &&
                          !active->uses_frame_menu;
    const XinWindow* owner = own_menu ? active : XinWindowMainFrameGet();
    const XinMenuItem* item = XinWindowMenuItemFind(owner, static_cast<int32_t>(ui->m_nID));
    // An id without a record, or one that belongs to a separator, gets the framework's default
    // handling.
    if (!item || item->separator)
        return SECWorkbookWnd::OnUpdateCmdUI(ui);
    ui->Enable(item->enabled && !(!own_menu && ui->m_nID == kCloseAll) ? TRUE : FALSE);
    // An item that is not checkable keeps whatever mark the native menu shows.
    if (item->checkable)
        ui->SetCheck(item->checked ? 1 : 0);
    return TRUE;
}

HMENU CMainFrame::GetWindowMenuPopup(HMENU bar) {
    // Finds the document whose native menu is the given bar; the XI record of that menu then tells
    // which position holds the window list.
    for (CWnd* document : documents) {
        const XinWindow* record = XinWindowFromNative(document);
        CMenu* native = record ? XinWindowNativeMenuGet(record) : nullptr;
        const XinMenu* menu = record ? XinWindowMenuGetRecord(record) : nullptr;
        if (!native || !menu || native->GetSafeHmenu() != bar)
            continue;
        // The builder may have added a window list of its own in front.
        const int32_t extra = GetMenuItemCount(bar) == menu->count + 1 ? 1 : 0;
        // With 5 records and 6 native items extra is 1, so a window-list item at index 3 is found
        // at native position 4.
        for (int32_t i = 0; i < menu->count; ++i) {
            if (menu->items[i].tag == kXinWindowMenuTag)
                return GetSubMenu(bar, i + extra);
        }
        // The bar's owner is found but its menu has no window-list item; further documents need
        // not be tried, and the framework chooses.
        break;
    }
    return SECWorkbookWnd::GetWindowMenuPopup(bar);
}

void CMainFrame::RecalcLayout() {
    // Laying out can itself ask for a layout. Such a nested call only sets relayout and returns,
    // and the outer loop runs once more, so the base's layout is not entered again through this
    // method.
    if (layout_running) {
        relayout = true;
        return;
    }
    layout_running = true;
    do {
        // Cleared before the base runs, so that a request made during this round is kept for the
        // loop's test; clearing it afterwards would lose that request.
        relayout = false;
        SECWorkbookWnd::RecalcLayout();
    } while (relayout);
    layout_running = false;
    // Stays at 0,0 when there is no client window.
    POINT origin{0, 0};
    if (CWnd* client = XinMdiClientGet(); client && client->GetSafeHwnd())
        ClientToScreen(client->GetSafeHwnd(), &origin);
    if (origin.x == last_client.x && origin.y == last_client.y)
        return;
    const POINT before = last_client;
    // Stored before the windows are moved, so a layout set off by their move finds the origin
    // unchanged and does not shift them a second time.
    last_client = origin;
    // A previous origin of 0,0 stands for no earlier layout, so the first real position moves
    // nothing. Later, a client going from 100,80 to 130,80 shifts the windows by 30,0.
    if (before.x != 0 || before.y != 0)
        AttachedWindowsMove(origin.x - before.x, origin.y - before.y);
}

// Children of the MDI client follow it by themselves; windows of the lists
// that live outside it are moved by the client's move.
void CMainFrame::AttachedWindowsMove(int32_t dx, int32_t dy) {
    CWnd* client = XinMdiClientGet();
    HWND client_hwnd = client ? client->GetSafeHwnd() : nullptr;
    for (const auto* list : {&documents, &children}) {
        for (CWnd* w : *list) {
            HWND hwnd = w->GetSafeHwnd();
            // Hidden windows are left where they are, and direct children of the client have
            // already moved with it; shifting those would move them twice.
            if (!hwnd || !::plat::IsWindowVisible(hwnd) || ::plat::GetParent(hwnd) == client_hwnd)
                continue;
            RECT r;
            ::plat::GetWindowRect(hwnd, &r);
            // The rectangle is in screen coordinates, but a child is placed in its parent's client
            // coordinates. Only the corner is converted, and width and height are added back to
            // it.
            if (HWND parent = ::plat::GetParent(hwnd)) {
                POINT corner{r.left, r.top};
                ScreenToClient(parent, &corner);
                r = RECT{corner.x, corner.y, corner.x + (r.right - r.left), corner.y + (r.bottom - r.top)};
            }
            ::plat::SetWindowPos(hwnd, nullptr, r.left + dx, r.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void CMainFrame::StatusPaneShow(const char* text) {
    if (extra_pane)
        XinFrameBase::StatusPaneShow(text);
}

void CMainFrame::CaptionSet(const char* text, bool store_default) {
    // The string is copied first because null selects stored_title, which may be assigned again
    // below.
    const std::string caption = text ? text : stored_title;
    SetWindowText(caption.c_str());
    if (store_default)
        stored_title = caption;
}

// Runs after the base has handled WM_CREATE, so the window exists when the status bar is made as
// its child.
int CMainFrame::OnCreate() {
    const XinSystemSetup& setup = XinSystemSetupGet();
    // Must come before StatusBarCreate, whose pane count and indicator positions follow from this
    // flag.
    extra_pane = setup.extra_status_pane != 0;
    if (setup.status_bar && StatusBarCreate()) {
        has_status_bar = true;
        // With a status bar, waits show their texts there instead of a wait dialog.
        status_bar_wait_mode = true;
    }
    if (setup.workbook_mode)
        SetWorkbookMode(true);
    return 0;
}

HMENU CMainFrame::BarMenuBuild() const {
    HMENU menu = CreatePopupMenu();
    const std::vector<CWnd*> bars = DockBarsInOrder(*this);
    bool any_bar = false;
    // The id carries the bar's position in the full list, and a bar without a caption is skipped
    // but still counted. If the second of three bars has none, the menu offers 64500 and 64502.
    for (size_t i = 0; i < bars.size(); ++i) {
        const std::string caption = WindowText(bars[i]);
        if (caption.empty())
            continue;
        const UINT flags = MF_STRING | (bars[i]->IsWindowVisible() ? MF_CHECKED : 0);
        AppendMenu(menu, flags, kBarMenuDockBar + i, caption.c_str());
        any_bar = true;
    }
    if (any_bar && !toolbar_list.empty())
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // Numbered in the same way from 64000, with unnamed toolbars skipped but counted. Positions 0
    // to 499 fit below the first docking bar id.
    for (size_t i = 0; i < toolbar_list.size(); ++i) {
        const CXinToolBar* bar = toolbar_list[i];
        if (!bar->definition || !bar->definition->name || !*bar->definition->name)
            continue;
        const bool visible = bar->toolbar && bar->toolbar->IsWindowVisible();
        AppendMenu(menu, MF_STRING | (visible ? MF_CHECKED : 0), kBarMenuToolbar + i, bar->definition->name);
    }
    if (XinSystemSetupGet().status_bar) {
        const bool shown = status_bar && status_bar->IsWindowVisible();
        AppendMenu(menu, MF_STRING | (shown ? MF_CHECKED : 0), kBarMenuStatusBar, "&Status Bar");
    }
    // Both entries carry the same id and so open the same sheet.
    AppendMenu(menu, MF_STRING, kBarMenuCustomize, "&Toolbars");
    AppendMenu(menu, MF_STRING, kBarMenuCustomize, "&Customize...");
    return menu;
}

// The status line, the pane 33000 when the set-up asks for it, then the
// key indicators CAP, EXT, NUM and SCRL.
CStatusBar* CMainFrame::StatusBarCreate() {
    // Repeated calls return the bar that already exists.
    if (status_bar)
        return status_bar;
    auto* bar = new CStatusBar;
    const int first_indicator = IndicatorFirst();
    // The status line and four indicators make 5 panes; the extra pane makes 6 and moves the first
    // indicator from pane 1 to pane 2.
    if (!bar->Create(this, first_indicator + kIndicatorCount)) {
        delete bar;
        return nullptr;
    }
    for (int i = 0; i < kIndicatorCount; ++i)
        bar->SetPaneWidth(first_indicator + i, kIndicatorWidth);
    // Has to be set before KeyIndicatorsUpdate, which does nothing while status_bar is null.
    status_bar = bar;
    bar->SetPaneText(0, idle_text.c_str());
    KeyIndicatorsUpdate();
    RecalcLayout();
    return bar;
}

void CMainFrame::KeyIndicatorsUpdate() {
    if (!status_bar)
        return;
    // CAP, EXT, NUM, SCRL; no key switches the extended selection here.
    struct Indicator {
        int key;
        const char* text;
    };
    const Indicator indicators[kIndicatorCount] = {
        {VK_CAPITAL, "CAP"}, {0, "EXT"}, {VK_NUMLOCK, "NUM"}, {VK_SCROLL, "SCRL"}};
    for (int i = 0; i < kIndicatorCount; ++i) {
        // The low bit of GetKeyState is the toggle state, not whether the key is held down. EXT
        // has key 0 and therefore stays blank.
        const bool on = indicators[i].key && (GetKeyState(indicators[i].key) & 1);
        status_bar->SetPaneText(IndicatorFirst() + i, on ? indicators[i].text : "");
    }
}

void CMainFrame::BarMenuTrack(POINT screen) {
    HMENU menu = BarMenuBuild();
    // Without a flag asking for the command as return value, the choice arrives as a WM_COMMAND
    // with only its id, so the menu can be destroyed right afterwards.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// Expects an id of at least 64000. The ranges are tested from the top down because each test only
// has a lower bound: 64999 and 64998 would otherwise be taken for docking bars.
void CMainFrame::BarMenuCommand(uint32_t id) {
    if (id == kBarMenuCustomize) {
        CustomizeSheetRun();
        return;
    }
    if (id == kBarMenuStatusBar) {
        if (status_bar)
            MainFrameStatusBarShow(status_bar->IsWindowVisible() ? 0 : 1);
        return;
    }
    if (id >= kBarMenuDockBar) {
        // Must list the bars in the order BarMenuBuild used: 64502 gives index 2, the third bar
        // created. An index past the end, such as 500 from id 65000, does nothing.
        const std::vector<CWnd*> bars = DockBarsInOrder(*this);
        const size_t index = id - kBarMenuDockBar;
        if (index < bars.size()) {
            bars[index]->ShowWindow(bars[index]->IsWindowVisible() ? SW_HIDE : SW_SHOW);
            RecalcLayout();
        }
        return;
    }
    const size_t index = id - kBarMenuToolbar;
    if (index < toolbar_list.size()) {
        CXinToolBar* bar = toolbar_list[index];
        const bool visible = bar->toolbar && bar->toolbar->IsWindowVisible();
        // The bar is named through its definition, which must be set; BarMenuBuild offers no
        // toolbar without one.
        MainFrameToolbarShow(bar->definition->name, visible ? 0 : 1, nullptr, 1);
    }
}

void CMainFrame::CustomizeSheetRun() {
    constexpr uint32_t kSeparator = 12;
    // Filled in step with toolbars, so entry i of the sheet belongs to listed[i] even when unnamed
    // toolbars were left out.
    std::vector<CXinToolBar*> listed;
    std::vector<SECToolBarSheet::Toolbar> toolbars;
    for (CXinToolBar* bar : toolbar_list) {
        const XinToolbarDef* def = bar->definition;
        if (!def || !def->name || !*def->name)
            continue;
        SECToolBarSheet::Toolbar t;
        t.name = def->name;
        t.shown = bar->toolbar && bar->toolbar->IsWindowVisible();
        for (int32_t i = 0; i < def->button_count; ++i) {
            const XinToolbarButtonDef& b = def->buttons[i];
            if (b.kind == kSeparator)
                continue;
            SECToolBarSheet::Button button;
            button.command = b.command;
            // A button without a tool tip is listed by its number, for example "Command 120".
            button.text = b.tooltip && *b.tooltip ? b.tooltip : "Command " + std::to_string(b.command);
            button.style = XinToolbarButtonStyle(b);
            // The definition points to a variable holding the bitmap handle, so the handle is read
            // now, when the sheet opens; a missing pointer means no picture.
            button.image = b.image ? static_cast<HBITMAP>(*b.image) : nullptr;
            button.pressed = b.image_pressed ? static_cast<HBITMAP>(*b.image_pressed) : nullptr;
            t.buttons.push_back(std::move(button));
        }
        listed.push_back(bar);
        toolbars.push_back(std::move(t));
    }
    // The sheet is not opened when there is no named toolbar to show.
    if (listed.empty())
        return;
    SECToolBarSheet sheet(this, std::move(toolbars));
    if (sheet.DoModal() != IDOK)
        return;
    for (size_t i = 0; i < listed.size(); ++i) {
        // Visibility is read again after the sheet closes, and only toolbars that differ from
        // their box are switched; since the two differ, the opposite of shown is what the user
        // chose.
        const bool shown = listed[i]->toolbar && listed[i]->toolbar->IsWindowVisible();
        if (sheet.GetToolbars()[i].shown != shown)
            MainFrameToolbarShow(listed[i]->definition->name, shown ? 0 : 1, nullptr, 1);
    }
}

void CMainFrame::ActiveDocumentCommand(uint32_t id) {
    CMDIChildWnd* active = MDIGetActive();
    if (!active)
        return;
    switch (id) {
    case SC_CLOSE:
        // Sent rather than destroying the window, so the document's own WM_CLOSE handling decides
        // what happens.
        active->SendMessage(WM_CLOSE, 0, 0);
        break;
    case SC_RESTORE:
        MDIRestore(active);
        break;
    case SC_MINIMIZE: {
        WINDOWPLACEMENT placement;
        GetWindowPlacement(active->GetSafeHwnd(), &placement);
        placement.showCmd = SW_SHOWMINIMIZED;
        SetWindowPlacement(active->GetSafeHwnd(), &placement);
        break;
    }
    // WindowProc calls this with four ids only, so what is left here is SC_MAXIMIZE.
    default:
        MDIMaximize(active);
        break;
    }
}

// The XI side is served first, then the Qt widgets, on every match. False tells WindowProc that
// the id is no edit command and that its further tests should go on.
bool CMainFrame::EditCommand(uint32_t id) {
    for (const EditRoute& route : kEditRoutes) {
        if (route.command == id) {
            GetCore()->XinWCoreOnCommand(route.xi_command);
            XiQtShortcutDispatch(route.key);
            return true;
        }
    }
    return false;
}

std::string CMainFrame::ToolTipText(uint32_t command) const {
    int32_t index = 0;
    CXinToolBar* bar = MainFrameCommandToolbarFind(command, &index);
    if (!bar || !bar->definition || index >= bar->definition->button_count)
        return std::string();
    const char* tip = bar->definition->buttons[index].tooltip;
    std::string text = tip ? tip : "";
    // Keeps the text within the 80 characters of a tool tip notification's szText: 79 and the
    // closing zero. WindowProc copies without a check of its own and relies on this.
    if (text.size() > kToolTipMax)
        text.resize(kToolTipMax);
    return text;
}

// Searches by position_number, the id used by the toolbar messages, and not by the list index that
// the bar menu uses. Null when no toolbar has it.
CXinToolBar* CMainFrame::ToolbarById(int32_t id) const {
    for (CXinToolBar* bar : toolbar_list) {
        if (bar->position_number == id)
            return bar;
    }
    return nullptr;
}

void CMainFrame::Quit() {
    // A request during start-up, or after a quit has begun, is ignored.
    if (XinAppStarting || !XinAppReady)
        return;
    // Cleared before anything else, because closing the documents and processing pending events
    // can bring in another close request, which then stops at the test above.
    XinAppReady = 0;
    MainFrameCloseAll();
    XinPendingEventsProcess();
    if (XinWindow* task = XinWindowTaskGet()) {
        // Unregistered before its record is deleted, so that code running during the deletion does
        // not find a dying task window.
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
    }
    // The loop relies on each destroy call taking its bar out of toolbar_list; a bar left in the
    // list would be destroyed again without end.
    while (!toolbar_list.empty())
        MainFrameToolbarDestroy(toolbar_list.back()->definition->name);
    closing = true;
    XinRunning = 0;
    // Comes last: destroying the window leads to PostNcDestroy, so the flags must be set by now
    // and no member should be used afterwards.
    DestroyWindow();
}

// The ignore count drops by one per return and not below zero: a count of 2 needs two activations
// to run out.
void CMainFrame::OnActivateApp(bool active) {
    XinAppActive = active ? 1 : 0;
    if (active) {
        // A focus change the frame asked to be ignored ends with the
        // application's return.
        if (XinFocusIgnore > 0)
            --XinFocusIgnore;
        return;
    }
    // Leaving the application: the window with the keyboard focus loses it
    // (its caret and hot keys go), whether a pane or the document holds it.
    if (XinWindow* focused = XinFocusedChildWindow ? XinFocusedChildWindow : XinFocusFrame)
        XinWindowFocusChanged(focused, false);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE: {
        // The base must create the window first; its -1 makes the creation fail and is passed on
        // without running OnCreate.
        const LRESULT created = XinFrameBase::WindowProc(message, wparam, lparam);
        return created == -1 ? -1 : OnCreate();
    }
    case kXinMsgCloseRequest:
        Quit();
        return 0;
    case kToolbarQuery: {
        CXinToolBar* bar = ToolbarById(static_cast<int32_t>(wparam));
        // An unknown toolbar and one whose window has not been made both answer 0, the same as
        // hidden.
        return bar && bar->toolbar && bar->toolbar->IsWindowVisible() ? 1 : 0;
    }
    case kToolbarShow: {
        CXinToolBar* bar = ToolbarById(static_cast<int32_t>(wparam));
        if (!bar)
            return 0;
        MainFrameToolbarShow(bar->definition->name, lparam ? 1 : 0, nullptr, 1);
        return 1;
    }
    case kHostedShow:
    case kHostedHide:
        XiQtWidgetShow(hosted_widget, message == kHostedShow);
        return 0;
    case WM_ACTIVATEAPP:
        // Leaves the switch rather than returning, so the base class also sees the activation.
        OnActivateApp(wparam != 0);
        break;
    case WM_QUERYENDSESSION:
        // The core is asked first; if it refuses, the documents are not closed. The session may
        // end only when both agree.
        return GetCore()->XinWCoreOnQueryEndSession() && MainFrameCloseAll() ? 1 : 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header && header->code == TTN_NEEDTEXTA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
            const std::string tip = ToolTipText(static_cast<uint32_t>(header->idFrom));
            std::memcpy(info->szText, tip.c_str(), tip.size() + 1);
            // Points at the buffer inside the notification, since the local string is gone once
            // this handler returns.
            info->lpszText = info->szText;
            return 0;
        }
        if (header && header->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lparam);
            const std::string tip = ToolTipText(static_cast<uint32_t>(header->idFrom));
            size_t n = 0;
            // Read as unsigned so that bytes from 128 up do not turn negative before the lookup.
            // Each byte gives one wide character, so the limit of 79 holds here too.
            for (unsigned char c : tip)
                info->szText[n++] = static_cast<WCHAR>(UnicodeFrom1252(c));
            info->szText[n] = 0;
            info->lpszText = info->szText;
            return 0;
        }
        break;
    }
    case WM_COMMAND: {
        // A nonzero lParam means the command comes from a control and not from a menu; the base
        // handles it.
        if (lparam != 0)
            break;
        const UINT id = LOWORD(wparam);
        if (id <= kXiCommandLast)
            break; // the XI menu commands of the base
        // Ids in this range are used up here even when no bar stands at their position.
        if (id >= kBarMenuToolbar && id <= 65000) {
            BarMenuCommand(id);
            return 0;
        }
        if (id == SC_CLOSE || id == SC_RESTORE || id == SC_MINIMIZE || id == SC_MAXIMIZE) {
            ActiveDocumentCommand(id);
            return 0;
        }
        if (EditCommand(id))
            return 0;
        if (id == kHelpCommand) {
            GetCore()->XinWCoreOnHelp();
            return 0;
        }
        if (id == kAboutCommand) {
            CAboutDlg about;
            (void)about.DoModal();
            return 0;
        }
        if (id == kFileNew || id == kFileOpen || id == kPrintSetup)
            return 0; // no document templates to offer: the framework does nothing
        break;
    }
    default:
        break;
    }
    return XinFrameBase::WindowProc(message, wparam, lparam);
}

// Clearing the lists drops only the window pointers. The main frame pointer is reset only if it
// still names this frame, and the base runs last because it may end the object's life.
void CMainFrame::PostNcDestroy() {
    documents.clear();
    children.clear();
    modal_popups.clear();
    if (XinMainFrameGet() == this)
        XinMainFrameSet(nullptr);
    XinFrameBase::PostNcDestroy();
}
