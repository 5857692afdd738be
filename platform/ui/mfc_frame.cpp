/*
 * Lays out frame windows, routes their messages and keeps documents, views, MDI children and
 * workbook tabs in step. A frame's size change runs RecalcLayout: RepositionBars cuts the bars
 * from the client area, and what remains goes to the view pane or the MDI client. Documents and
 * views point at each other, and both links are cut when a view's window goes; losing the last
 * view deletes the document. In MDI frames the active child is asked first for menus, menu states
 * and accelerators. A workbook rebuilds its tabs from m_sheets, so tab and sheet indexes agree.
 */
#include "platform/ui/mfc_frame.h"

#include "platform/ui/control_bar.h"

#include <algorithm>
#include <map>

#include "platform/gdi/resources.h"
#include "platform/ui/mfc_app.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/ui/mfc_private.h"
#include "platform/ui/tab_control.h"
#include "platform/window/accelerator.h"
#include "platform/window/input.h"
#include "platform/window/menu.h"

namespace plat {

PLAT_IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
PLAT_IMPLEMENT_DYNAMIC(CView, CWnd)
PLAT_IMPLEMENT_DYNAMIC(CDocument, CObject)
PLAT_IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
PLAT_IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)
PLAT_IMPLEMENT_DYNAMIC(SECWorkbookClientWnd, CWnd)
PLAT_IMPLEMENT_DYNAMIC(SECWorkbookWnd, CMDIFrameWnd)
PLAT_IMPLEMENT_DYNAMIC(SECWorksheetWnd, CMDIChildWnd)

const RECT CFrameWnd::rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {

std::map<UINT, std::string>& AppStrings() {
    static std::map<UINT, std::string> strings; // GUI thread only
    return strings;
}

// Offers each command item of an opening popup to the frame.
void UpdatePopupItems(CFrameWnd* frame, HMENU popup) {
    int count = GetMenuItemCount(popup);
    // Update handlers run the program's own code, which may destroy the popup, so IsMenu is asked
    // again before each item.
    for (int i = 0; i < count && IsMenu(popup); ++i) {
        UINT id = GetMenuItemID(popup, i);
        if (id == 0 || id == kMenuNoItem) {
            continue;
        }
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.m_pMenu = popup;
        frame->OnUpdateCmdUI(&ui);
    }
}

} // namespace

void SetAppString(UINT id, const char* text) {
    if (text == nullptr) {
        AppStrings().erase(id);
    } else {
        AppStrings()[id] = text;
    }
}

std::string GetAppString(UINT id) {
    auto it = AppStrings().find(id);
    return it == AppStrings().end() ? std::string() : it->second;
}

void CCmdUI::Enable(BOOL on) {
    EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int check) {
    CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(const char* text) {
    // ModifyMenu replaces the item's state along with its text, so the gray, disabled and check
    // bits are read first and passed back in: a checked, grayed item stays so.
    UINT keep = GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ModifyMenu(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | keep, m_nID, text);
}

void CFrameWnd::GetMessageString(UINT id, std::string& text) const {
    std::string s = GetAppString(id);
    // Keeps the part before the first newline: "Open a file", a newline and "Open" give "Open a
    // file". Without a newline find returns npos and substr takes the whole string.
    text = s.substr(0, s.find('\n'));
}

void CFrameWnd::OnUpdateFrameMenu(HMENU alt) {
    HMENU menu = alt != nullptr ? alt : m_hMenuDefault;
    if (menu != nullptr && GetMenu(m_hWnd) != menu) {
        SetMenu(m_hWnd, menu);
    }
}

BOOL CFrameWnd::OnUpdateCmdUI(CCmdUI* ui) {
    (void)ui;
    return FALSE;
}

BOOL CFrameWnd::Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                       DWORD ex_style) {
    return CreateEx(ex_style, class_name, title, style, rect, parent, 0);
}

RECT CFrameWnd::RepositionBars() {
    RECT r;
    GetClientRect(&r);
    std::vector<CControlBar*> bars = m_listControlBars;
    // The status bar takes the bottom edge before any docked toolbar.
    std::stable_partition(bars.begin(), bars.end(), [](CControlBar* b) {
        return b->GetDlgCtrlID() == static_cast<int>(AFX_IDW_STATUS_BAR);
    });
    // Each docked bar takes a strip off r and the next one sees only the rest. From 800 x 600, a
    // status bar 20 high leaves 0..580 vertically, a top bar 30 high leaves 30..580, and a left
    // bar 50 wide then runs from 30 to 580 and leaves 50..800 across. Hidden and floating bars
    // take nothing. A style with several side bits uses the first branch that matches.
    for (CControlBar* bar : bars) {
        if (!bar->IsWindowVisible()) {
            continue;
        }
        HWND h = bar->GetSafeHwnd();
        DWORD style = bar->GetBarStyle();
        int t = bar->Thickness();
        if (bar->IsFloating()) {
            POINT p = bar->FloatPoint();
            ::plat::MoveWindow(h, p.x, p.y, bar->Length(), t, TRUE);
            ::plat::SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        } else if (style & CBRS_ALIGN_TOP) {
            ::plat::MoveWindow(h, r.left, r.top, r.right - r.left, t, TRUE);
            r.top += t;
        } else if (style & CBRS_ALIGN_BOTTOM) {
            ::plat::MoveWindow(h, r.left, r.bottom - t, r.right - r.left, t, TRUE);
            r.bottom -= t;
        } else if (style & CBRS_ALIGN_LEFT) {
            ::plat::MoveWindow(h, r.left, r.top, t, r.bottom - r.top, TRUE);
            r.left += t;
        } else if (style & CBRS_ALIGN_RIGHT) {
            ::plat::MoveWindow(h, r.right - t, r.top, t, r.bottom - r.top, TRUE);
            r.right -= t;
        } else { // no side yet: the top
            ::plat::MoveWindow(h, r.left, r.top, r.right - r.left, t, TRUE);
            r.top += t;
        }
        // A bar thicker than the space left would turn r inside out: with top 0, bottom 10 and a
        // top bar of 30, top becomes 30 and bottom is raised to 30, leaving an empty area rather
        // than a negative height.
        r.bottom = std::max(r.bottom, r.top);
        r.right = std::max(r.right, r.left);
    }
    return r;
}

void CFrameWnd::RecalcLayout() {
    RECT r = RepositionBars();
    // The pane is found by its control id, the one CView::CreateInFrame gives its window, so a
    // frame holding no view just has its bars placed.
    HWND pane = GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST));
    if (pane == nullptr) {
        return;
    }
    ::plat::MoveWindow(pane, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CFrameWnd::SetActiveView(CView* view) {
    m_pViewActive = view;
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE: {
        LRESULT r = DefWindowProc(message, wparam, lparam);
        RecalcLayout();
        return r;
    }
    case WM_SETFOCUS:
        if (m_pViewActive != nullptr && IsWindow(m_pViewActive->m_hWnd)) {
            ::plat::SetFocus(m_pViewActive->m_hWnd);
            return 0;
        }
        return DefWindowProc(message, wparam, lparam);
    case WM_NCDESTROY:
        m_pViewActive = nullptr;
        return DefWindowProc(message, wparam, lparam);
    case WM_INITMENUPOPUP:
        // A nonzero high word marks the system menu, whose items are not the frame's commands.
        if (!HIWORD(static_cast<uintptr_t>(lparam))) {
            UpdatePopupItems(this, reinterpret_cast<HMENU>(wparam));
        }
        return DefWindowProc(message, wparam, lparam);
    case WM_SETMESSAGESTRING: {
        std::string text;
        GetMessageString(static_cast<UINT>(wparam), text);
        for (CControlBar* bar : m_listControlBars) {
            if (bar->GetDlgCtrlID() == static_cast<int>(AFX_IDW_STATUS_BAR)) {
                // The cast rests on the id alone: a bar with AFX_IDW_STATUS_BAR must be a
                // CStatusBar. An id without a string clears pane 0, since the text is then empty.
                static_cast<CStatusBar*>(bar)->SetPaneText(0, text.c_str());
            }
        }
        return 0;
    }
    default:
        return DefWindowProc(message, wparam, lparam);
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    return m_hAccelTable != nullptr && TranslateAccelerator(m_hWnd, m_hAccelTable, msg) ? TRUE : FALSE;
}

CDocument::~CDocument() {
    // A view that outlives the document would otherwise call RemoveView on it from WM_NCDESTROY.
    for (CView* view : m_views) {
        view->m_pDocument = nullptr;
    }
}

void CDocument::AddView(CView* view) {
    if (view == nullptr || view->m_pDocument == this) {
        return;
    }
    if (view->m_pDocument != nullptr) {
        // This must come before the new pointer is set, because RemoveView nulls m_pDocument. If
        // the view was the old document's last one, that document deletes itself here.
        view->m_pDocument->RemoveView(view);
    }
    view->m_pDocument = this;
    m_views.push_back(view);
}

// May delete the document, so a caller must not touch it after this returns, and a document with
// views must live on the heap. m_bClosing holds the deletion back while OnCloseDocument is still
// looping.
void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) {
        return;
    }
    m_views.erase(it);
    view->m_pDocument = nullptr;
    if (m_views.empty() && !m_bClosing) {
        delete this;
    }
}

void CDocument::OnCloseDocument() {
    // From here RemoveView no longer deletes the document when the list empties; the delete at the
    // end does. With views A and B in separate frames, destroying A's frame leaves B, destroying
    // B's leaves none, and the loop ends.
    m_bClosing = true;
    // Each frame going takes its view out of the list.
    while (!m_views.empty()) {
        CView* view = m_views.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && IsWindow(frame->GetSafeHwnd())) {
            frame->DestroyWindow();
        } else if (IsWindow(view->GetSafeHwnd())) {
            view->DestroyWindow();
        }
        // The view may have been deleted with its window, so it is only compared until it is found
        // still in the list. Taking it out by hand then keeps the loop from running forever.
        if (!m_views.empty() && m_views.front() == view) {
            RemoveView(view); // a view whose window could not go
        }
    }
    delete this;
}

BOOL CView::CreateInFrame(CFrameWnd* frame, DWORD style) {
    RECT r{0, 0, 0, 0};
    if (frame == nullptr || !CreateEx(0, nullptr, nullptr, style | WS_CHILD, r, frame, AFX_IDW_PANE_FIRST)) {
        return FALSE;
    }
    frame->SetActiveView(this);
    frame->RecalcLayout();
    return TRUE;
}

LRESULT CView::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        OnDraw(&dc);
        return 0;
    }
    case WM_MOUSEACTIVATE: {
        LRESULT r = DefWindowProc(message, wparam, lparam);
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->SetActiveView(this);
        }
        if (GetFocus() != this) {
            SetFocus();
        }
        return r;
    }
    case WM_NCDESTROY: {
        CFrameWnd* frame = GetParentFrame();
        if (frame != nullptr && frame->GetActiveView() == this) {
            frame->SetActiveView(nullptr);
        }
        if (m_pDocument != nullptr) {
            m_pDocument->RemoveView(this);
        }
        return DefWindowProc(message, wparam, lparam);
    }
    default:
        return DefWindowProc(message, wparam, lparam);
    }
}

BOOL CMDIFrameWnd::CreateClient(HMENU window_menu) {
    // 0xFF00 is the id of the first document window; the client counts up from it, 0xFF01 for the
    // second.
    CLIENTCREATESTRUCT ccs{window_menu, 0xFF00};
    RECT r;
    GetClientRect(&r);
    m_hWndMDIClient = ::plat::CreateWindowEx(
        WS_EX_CLIENTEDGE, kMdiClientClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
        0, 0, r.right, r.bottom, m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)),
        GetModuleHandle(nullptr), &ccs);
    return m_hWndMDIClient != nullptr ? TRUE : FALSE;
}

LRESULT CMDIFrameWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        // Answering -1 makes the window's creation fail, so a frame does not come up without its
        // client.
        if (DefWindowProc(message, wparam, lparam) == -1 || !CreateClient(nullptr)) {
            return -1;
        }
        return 0;
    }
    if (message == WM_NCDESTROY) {
        m_hWndMDIClient = nullptr;
    }
    return CFrameWnd::WindowProc(message, wparam, lparam);
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // As for the documents: a frame class whose procedure is only the plain
    // default keeps the frame's MDI handling (the focus goes on to the
    // active document, the window list's items activate theirs).
    if (m_pfnSuper != nullptr && m_pfnSuper != &::plat::DefWindowProc) {
        return CWnd::DefWindowProc(message, wparam, lparam);
    }
    return DefFrameProc(m_hWnd, m_hWndMDIClient, message, wparam, lparam);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    auto hwnd = reinterpret_cast<HWND>(
        ::plat::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    CWnd* w = FromHandlePermanent(hwnd);
    return (w && w->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) ? static_cast<CMDIChildWnd*>(w) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* child) const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDINext() const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child) const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* child) const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child->m_hWnd), 0);
}

void CMDIFrameWnd::MDICascade() const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}
void CMDIFrameWnd::MDITile() const {
    ::plat::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

void CMDIFrameWnd::RecalcLayout() {
    RECT r = RepositionBars();
    if (IsWindow(m_hWndMDIClient)) {
        ::plat::MoveWindow(m_hWndMDIClient, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU bar) {
    // Popups are searched from the right, so of two that hold window commands the rightmost wins.
    // Without one the client is handed null as its window list popup.
    for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i) {
        HMENU popup = GetSubMenu(bar, i);
        for (int j = 0; j < GetMenuItemCount(popup); ++j) {
            UINT id = GetMenuItemID(popup, j);
            if (id >= AFX_IDM_WINDOW_FIRST && id <= AFX_IDM_WINDOW_LAST) {
                return popup;
            }
        }
    }
    return nullptr;
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU alt) {
    // With a document active its own menu choice counts, through the child's overload; otherwise
    // the menu goes through the client, which also has to know the popup that lists the windows.
    if (CMDIChildWnd* child = MDIGetActive()) {
        child->OnUpdateFrameMenu(TRUE, child, alt);
        return;
    }
    HMENU menu = alt != nullptr ? alt : m_hMenuDefault;
    ::plat::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                        reinterpret_cast<LPARAM>(GetWindowMenuPopup(menu)));
}

BOOL CMDIFrameWnd::OnUpdateCmdUI(CCmdUI* ui) {
    CMDIChildWnd* child = MDIGetActive();
    if (child != nullptr && child->OnUpdateCmdUI(ui)) {
        return TRUE;
    }
    return CFrameWnd::OnUpdateCmdUI(ui);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
    CMDIChildWnd* child = MDIGetActive();
    // A key in both tables goes to the active document, and its command is sent to the child
    // window, not to the frame. The MDI system keys are tried last.
    if (child != nullptr && child->m_hAccelTable != nullptr &&
        TranslateAccelerator(child->m_hWnd, child->m_hAccelTable, msg)) {
        return TRUE;
    }
    if (CFrameWnd::PreTranslateMessage(msg)) {
        return TRUE;
    }
    return TranslateMDISysAccel(m_hWndMDIClient, msg);
}

BOOL CMDIChildWnd::Create(const char* class_name, const char* title, DWORD style, const RECT& rect,
                          CMDIFrameWnd* frame) {
    if (frame == nullptr) {
        CWinThread* t = AfxGetThread();
        CWnd* main = t ? t->m_pMainWnd : nullptr;
        frame = (main && main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) ? static_cast<CMDIFrameWnd*>(main)
                                                                      : nullptr;
    }
    if (frame == nullptr || !IsWindow(frame->m_hWndMDIClient)) {
        return FALSE;
    }
    CREATESTRUCT cs{nullptr,
                    GetModuleHandle(nullptr),
                    nullptr,
                    frame->m_hWndMDIClient,
                    0,
                    0,
                    rect.top,
                    rect.left,
                    static_cast<LONG>(style | WS_CHILD),
                    title,
                    class_name,
                    0};
    if (!detail::PrepareCreate(*this, cs, rect)) {
        return FALSE;
    }
    // Everything is read from cs, not from the arguments, so whatever PrepareCreate leaves there
    // is what gets created. MDICREATESTRUCT has no field for the extended style, which is why that
    // is set on the finished window.
    MDICREATESTRUCT mcs{
        cs.lpszClass, cs.lpszName, cs.hInstance, cs.x, cs.y, cs.cx, cs.cy, static_cast<DWORD>(cs.style), 0};
    bool visible = (cs.style & WS_VISIBLE) != 0;
    mcs.style &= ~WS_VISIBLE; // shown after its extended style is set
    // The client creates the window itself, so the hook ties the next created window to this
    // object. It is cleared right after, or a failed creation would leave it waiting for an
    // unrelated window.
    HookNextWindow(this);
    ::plat::SendMessage(frame->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs));
    HookNextWindow(nullptr);
    if (!IsWindow(m_hWnd)) {
        return FALSE;
    }
    if (cs.dwExStyle != 0) {
        SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(GetExStyle() | cs.dwExStyle));
    }
    if (visible) {
        ::plat::ShowWindow(m_hWnd, (cs.style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
        MDIActivate();
    }
    // Showing and activating run message handlers, which may have destroyed the window.
    return IsWindow(m_hWnd) ? TRUE : FALSE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    CWnd* w = FromHandlePermanent(::plat::GetParent(::plat::GetParent(m_hWnd)));
    return (w && w->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) ? static_cast<CMDIFrameWnd*>(w) : nullptr;
}

void CMDIChildWnd::MDIActivate() const {
    ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIDestroy() const {
    ::plat::SendMessage(::plat::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() const {
    ::plat::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
}
void CMDIChildWnd::MDIRestore() const {
    ::plat::ShowWindow(m_hWnd, SW_RESTORE);
}

BOOL CMDIChildWnd::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    // The client destroys the window, so that it can drop the child from its list and choose the
    // next active one. TRUE means the request was sent, not that the window went.
    MDIDestroy();
    return TRUE;
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activate_wnd, HMENU alt) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame == nullptr) {
        return;
    }
    HWND client = frame->m_hWndMDIClient;
    // A document without a menu of its own shows the frame's while it is
    // active, not the menu of the document active before it.
    if (alt == nullptr && activate) {
        alt = m_hMenuShared != nullptr ? m_hMenuShared : frame->m_hMenuDefault;
    }
    // Three outcomes: activation sets the document's menu, deactivation with no successor puts the
    // frame's back, and the rest only refresh the window list. Activation with no menu anywhere
    // also ends in the refresh.
    if (alt != nullptr && activate) {
        ::plat::SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(alt),
                            reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(alt)));
    } else if (!activate && activate_wnd == nullptr) {
        HMENU menu = frame->m_hMenuDefault;
        ::plat::SendMessage(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                            reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(menu)));
    } else {
        ::plat::SendMessage(client, WM_MDIREFRESHMENU, 0, 0);
    }
}

LRESULT CMDIChildWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MDIACTIVATE) {
        LRESULT r = CFrameWnd::WindowProc(message, wparam, lparam);
        // lparam is the window being activated. Going from A to B, both get the message with B's
        // handle: A does nothing, B sets its menu, so the menu changes once. A zero lparam means
        // no document follows.
        bool on = reinterpret_cast<HWND>(lparam) == m_hWnd;
        if (on || lparam == 0) {
            OnUpdateFrameMenu(on ? TRUE : FALSE, on ? this : nullptr, nullptr);
            if (CMDIFrameWnd* frame = GetMDIFrame()) {
                DrawMenuBar(frame->m_hWnd);
            }
        }
        return r;
    }
    if (message == WM_DESTROY) {
        CMDIFrameWnd* frame = GetMDIFrame();
        // Asked before the default handling, which may already make another document active. If
        // one is active afterwards, its own WM_MDIACTIVATE takes care of the menu.
        bool was_active = frame != nullptr && frame->MDIGetActive() == this;
        LRESULT r = CFrameWnd::WindowProc(message, wparam, lparam);
        if (was_active && frame->MDIGetActive() == nullptr) {
            OnUpdateFrameMenu(FALSE, nullptr, nullptr); // the last document: the frame's own menu again
        }
        return r;
    }
    return CFrameWnd::WindowProc(message, wparam, lparam);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // A class whose procedure is only the plain default would otherwise take
    // the document's MDI handling away: a click or the focus would no longer
    // make it the client's active document.
    if (m_pfnSuper != nullptr && m_pfnSuper != &::plat::DefWindowProc) {
        return CWnd::DefWindowProc(message, wparam, lparam);
    }
    return DefMDIChildProc(m_hWnd, message, wparam, lparam);
}

SECWorkbookWnd::~SECWorkbookWnd() {
    delete m_pClientWnd; // its window went with the frame's, and the tabs' too
    delete m_pTabs;
    if (m_hTabImages != nullptr) {
        ImageList_Destroy(m_hTabImages);
    }
    if (m_hDefaultTabIcon != nullptr) {
        DestroyIcon(m_hDefaultTabIcon);
    }
}

BOOL SECWorkbookWnd::CreateClient(HMENU window_menu) {
    if (!CMDIFrameWnd::CreateClient(window_menu)) {
        return FALSE;
    }
    m_pTabs = new CTabCtrl;
    RECT none{0, 0, 0, 0};
    // No WS_VISIBLE and an empty rectangle: SetWorkbookMode shows the strip and RecalcLayout
    // places it. When creation fails m_pTabs stays set without a window, hence the IsWindow tests
    // elsewhere; the destructor deletes it.
    if (!m_pTabs->Create(WS_CHILD | TCS_BOTTOM | TCS_FOCUSNEVER, none, this, kSheetTabsId)) {
        return FALSE;
    }
    m_hTabImages = ImageList_Create(16, 16, ILC_MASK, 4, 4);
    m_pTabs->SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hTabImages));
    m_pClientWnd = CreateClientWnd();
    // The client is subclassed so that an object such as SECWorkbookClientWnd sees its menu
    // messages; a null from CreateClientWnd keeps the plain client and is no failure.
    return m_pClientWnd == nullptr || m_pClientWnd->SubclassWindow(m_hWndMDIClient);
}

void SECWorkbookWnd::SetWorkbookMode(bool on) {
    // The mode is kept even before the tabs exist. RecalcLayout must run after it is set, because
    // the flag decides whether the strip gets room.
    m_bWorkbookMode = on;
    if (m_pTabs != nullptr && IsWindow(m_pTabs->m_hWnd)) {
        ::plat::ShowWindow(m_pTabs->m_hWnd, on ? SW_SHOW : SW_HIDE);
        UpdateSheetTabs();
        RecalcLayout();
    }
}

void SECWorkbookWnd::SetTabIcon(SECWorksheetWnd* sheet, HICON icon) {
    if (std::find(m_sheets.begin(), m_sheets.end(), sheet) != m_sheets.end()) {
        sheet->m_hTabIcon = icon;
        UpdateSheetTabs();
    }
}

void SECWorkbookWnd::RecalcLayout() {
    bool tabs = m_bWorkbookMode && m_pTabs != nullptr && IsWindow(m_pTabs->m_hWnd);
    if (!tabs || !IsWindow(m_hWndMDIClient)) {
        CMDIFrameWnd::RecalcLayout();
        return;
    }
    RECT r = RepositionBars();
    // With 10 rows left and a taller tab height, the strip gets all 10 and the client 0, not a
    // negative height.
    int strip = std::min(static_cast<int>(r.bottom - r.top), kSheetTabHeight);
    ::plat::MoveWindow(m_hWndMDIClient, r.left, r.top, r.right - r.left, r.bottom - r.top - strip, TRUE);
    ::plat::MoveWindow(m_pTabs->m_hWnd, r.left, r.bottom - strip, r.right - r.left, strip, TRUE);
}

void SECWorkbookWnd::UpdateSheetTabs() {
    if (m_pTabs == nullptr || !IsWindow(m_pTabs->m_hWnd)) {
        return;
    }
    if (m_hDefaultTabIcon == nullptr) {
        m_hDefaultTabIcon = LoadIcon(nullptr, MAKEINTRESOURCE(kIdAppIcon));
    }
    // Tabs and images are rebuilt from nothing; -1 removes all images, or every refresh would add
    // one more per sheet. Tab i is thus m_sheets[i], which GetTabSheet relies on.
    m_pTabs->DeleteAllItems();
    ImageList_Remove(m_hTabImages, -1);
    CMDIChildWnd* active = MDIGetActive();
    int selected = -1;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        SECWorksheetWnd* sheet = m_sheets[i];
        HICON icon = sheet->m_hTabIcon != nullptr ? sheet->m_hTabIcon : m_hDefaultTabIcon;
        int image = ImageList_AddIcon(m_hTabImages, icon);
        m_pTabs->InsertItem(static_cast<int>(i), sheet->GetTabLabel().c_str(), image);
        if (sheet == active) {
            selected = static_cast<int>(i);
        }
    }
    m_pTabs->SetCurSel(selected);
    ::plat::InvalidateRect(m_pTabs->m_hWnd, nullptr, TRUE);
}

LRESULT SECWorkbookClientWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MDISETMENU || message == kWorksheetMenuChanged) {
        // The menu is set before the frame is told, because the frame answers by redrawing its
        // menu bar.
        LRESULT r = message == WM_MDISETMENU ? DefWindowProc(message, wparam, lparam) : 0;
        ::plat::SendMessage(::plat::GetParent(m_hWnd), kWorkbookMenuChanged, 0, 0);
        return r;
    }
    return CWnd::WindowProc(message, wparam, lparam);
}

LRESULT SECWorkbookWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kWorkbookMenuChanged) {
        DrawMenuBar(m_hWnd);
        return 0;
    }
    if (message == WM_NOTIFY && m_pTabs != nullptr) {
        const auto* note = reinterpret_cast<const NMHDR*>(lparam);
        if (note->hwndFrom == m_pTabs->m_hWnd && note->code == TCN_SELCHANGE) {
            // Activating the sheet brings its WM_MDIACTIVATE, which rebuilds the tabs with that
            // sheet selected. No selection is -1, for which GetTabSheet gives null.
            if (SECWorksheetWnd* sheet = GetTabSheet(m_pTabs->GetCurSel())) {
                MDIActivate(sheet);
            }
            return 0;
        }
    }
    return CMDIFrameWnd::WindowProc(message, wparam, lparam);
}

SECWorksheetWnd* SECWorkbookWnd::GetTabSheet(int index) const {
    return index >= 0 && index < GetTabCount() ? m_sheets[static_cast<size_t>(index)] : nullptr;
}

std::string SECWorkbookWnd::GetTabLabel(int index) const {
    SECWorksheetWnd* sheet = GetTabSheet(index);
    return sheet ? sheet->GetTabLabel() : std::string();
}

SECWorkbookWnd* SECWorksheetWnd::Workbook() const {
    CMDIFrameWnd* frame = GetMDIFrame();
    return (frame && frame->IsKindOf(RUNTIME_CLASS(SECWorkbookWnd))) ? static_cast<SECWorkbookWnd*>(frame)
                                                                     : nullptr;
}

void SECWorksheetWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activate_wnd, HMENU alt) {
    // The base may only send WM_MDIREFRESHMENU, which the workbook client does not report to the
    // frame; the extra message makes the menu bar redraw in that case too.
    CMDIChildWnd::OnUpdateFrameMenu(activate, activate_wnd, alt);
    if (CMDIFrameWnd* frame = GetMDIFrame()) {
        ::plat::SendMessage(frame->m_hWndMDIClient, kWorksheetMenuChanged, static_cast<WPARAM>(-1), -1);
    }
}

void SECWorksheetWnd::RefreshTabLabel(int) {
    // The label is a copy of the title, so a later title change shows on the tab only after
    // another call.
    m_label = GetWindowText();
    if (SECWorkbookWnd* book = Workbook()) {
        book->UpdateSheetTabs();
    }
}

LRESULT SECWorksheetWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        if (SECWorkbookWnd* book = Workbook()) {
            // The sheet joins the list before RefreshTabLabel, whose rebuild then includes its
            // tab.
            book->m_sheets.push_back(this);
        }
        RefreshTabLabel();
    } else if (message == WM_DESTROY) {
        if (SECWorkbookWnd* book = Workbook()) {
            auto& s = book->m_sheets;
            // The sheet may still be the client's active child here; being off the list, it leaves
            // no tab selected until another document is activated.
            s.erase(std::remove(s.begin(), s.end(), this), s.end());
            book->UpdateSheetTabs();
        }
    } else if (message == WM_MDIACTIVATE && lparam == reinterpret_cast<LPARAM>(m_hWnd)) {
        LRESULT r = CMDIChildWnd::WindowProc(message, wparam, lparam);
        if (SECWorkbookWnd* book = Workbook()) {
            book->UpdateSheetTabs(); // the selection follows the active document
        }
        return r;
    }
    return CMDIChildWnd::WindowProc(message, wparam, lparam);
}

} // namespace plat
