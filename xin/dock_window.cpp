/*
 * Connects XI window records with the documents, views and holding windows of the docking
 * template. A record leads to its view, and the view's parents lead to the frame bar or document
 * window that holds it, which is what sizing and showing act on. The document owns the menu copy
 * and hands the accelerators to the view's core. A document window routes its closing through the
 * document, which may refuse, and reports activation as focus.
 */
#include "xin/dock_window.h"

#include "platform/window/window.h"
#include "xin/dock_bar.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/window_classes.h"
#include "xin/window_ops.h"

using namespace plat;

// The template in XinDockTemplateGet names these classes by RUNTIME_CLASS and creates their
// objects through it, which needs this dynamic-creation support.
PLAT_IMPLEMENT_DYNCREATE(CDockDoc, CDocument)
PLAT_IMPLEMENT_DYNCREATE(CChildDock2, SECMDIChildWnd)
PLAT_IMPLEMENT_DYNCREATE(CFrameBar, SECFrameBar)

namespace {

SECDockableMultiDocTemplate* installed_template = nullptr; // set by the host at start-up, not owned

// A null record, a record of another kind and a record whose native window is null or no CDockView
// all give null, so the lookups below need only one test.
CDockView* ViewOf(const XinWindow* w) {
    return w && w->kind == XinKindDockWindow ? dynamic_cast<CDockView*>(w->native) : nullptr;
}

} // namespace

// A CMenu destroys the handle it still holds when it goes, so a shared menu must be detached first
// or the other windows of that name would lose theirs. An unnamed menu stays attached and goes
// with the member.
CDockDoc::~CDockDoc() {
    // A named description shares its native menu with every window of that name.
    if (menu_description && menu_description->title)
        menu.Detach();
    XinMenuDestroy(menu_description);
}

int32_t CDockDoc::MenuSet(const XinMenu* description, uint16_t flags) {
    // The copy is made before the old description is destroyed, so the caller may pass the
    // document's own menu_description.
    XinMenu* copy = description ? XinMenuCopy(description) : nullptr;
    XinMenuDestroy(menu_description);
    menu_description = copy;
    if (!copy)
        return 1;
    CView* view = GetFirstView();
    // With no view yet the menu is still built, with a null record, and no core receives the
    // accelerators.
    XinWindow* record = view ? XinWindowFromNative(view) : nullptr;
    const int32_t built = XinMenuSet(copy, &menu, &accelerators, flags, record);
    if (auto* owner = dynamic_cast<XinWCoreOwner*>(view))
        owner->GetCore()->XinWCoreAcceleratorsSet(accelerators.Get());
    // A view floating as a document shows the new menu at once while active.
    if (auto* document = dynamic_cast<CChildDock2*>(view ? view->GetParent() : nullptr)) {
        // The new handle is stored before the frame is told to update, since the update below
        // passes null instead of a menu.
        document->m_hMenuShared = menu.GetSafeHmenu();
        if (CMDIFrameWnd* main = document->GetMDIFrame(); main && main->MDIGetActive() == document) {
            document->OnUpdateFrameMenu(TRUE, document, nullptr);
            DrawMenuBar(main->GetSafeHwnd());
        }
    }
    return built;
}

void CDockDoc::OnCloseDocument() {
    XinAppBase* app = XinAppGet();
    // The refusal holds only while the application runs, so a document with may_close 0 can still
    // be closed at shutdown.
    if (may_close == 0 && app && app->Running())
        return;
    m_bClosing = true;
    // The core is told while the view still exists; the base call closes the document's windows
    // and can delete the document, so it comes last.
    if (auto* owner = dynamic_cast<XinWCoreOwner*>(GetFirstView()))
        owner->GetCore()->XinWCoreOnClose();
    CDocument::OnCloseDocument();
}

LRESULT CChildDock2::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    CView* view = GetActiveView();
    auto* owner = dynamic_cast<XinWCoreOwner*>(view);
    switch (message) {
    case WM_CLOSE:
        // Returns 0 even when the document refuses, so the base class does not close the window on
        // its own. Only a window without a document takes the ordinary path.
        if (view && view->GetDocument()) {
            view->GetDocument()->OnCloseDocument();
            return 0;
        }
        break;
    case WM_MDIACTIVATE:
        // Stored before the base class handles the activation, so that it finds the document's
        // current menu.
        if (auto* doc = dynamic_cast<CDockDoc*>(view ? view->GetDocument() : nullptr))
            m_hMenuShared = doc->GetDefaultMenu();
        // For an MDI child, lparam is the window being activated and wparam the one being
        // deactivated. While XinPaneWindow is set neither focus event is sent.
        if (owner && !XinPaneWindow) {
            if (reinterpret_cast<HWND>(lparam) == m_hWnd)
                owner->GetCore()->XinWCoreOnSetFocus();
            else if (reinterpret_cast<HWND>(wparam) == m_hWnd)
                owner->GetCore()->XinWCoreOnKillFocus(nullptr);
        }
        break;
    default:
        break;
    }
    return SECMDIChildWnd::WindowProc(message, wparam, lparam);
}

SECDockableMultiDocTemplate* XinDockTemplateGet() {
    if (installed_template)
        return installed_template;
    // Built on the first call that finds no installed template and then kept for the life of the
    // program.
    static SECDockableMultiDocTemplate standard(128, RUNTIME_CLASS(CDockDoc), RUNTIME_CLASS(CChildDock2),
                                                RUNTIME_CLASS(CDockView), RUNTIME_CLASS(CFrameBar));
    return &standard;
}

// Null goes back to the standard template. The pointer is only stored, so the template must
// outlive its use here.
void XinDockTemplateSet(SECDockableMultiDocTemplate* docking_template) {
    installed_template = docking_template;
}

CFrameBar* XinDockFrameBarOf(const XinWindow* w) {
    CDockView* view = ViewOf(w);
    // Climbs the whole parent chain, as the bar need not be the view's direct parent; a document
    // window, by contrast, is looked for only one level up.
    for (CWnd* up = view ? view->GetParent() : nullptr; up; up = up->GetParent())
        if (auto* bar = dynamic_cast<CFrameBar*>(up))
            return bar;
    return nullptr;
}

CDockDoc* XinDockDocOf(const XinWindow* w) {
    CDockView* view = ViewOf(w);
    return view ? dynamic_cast<CDockDoc*>(view->GetDocument()) : nullptr;
}

CChildDock2* XinDockDocumentOf(const XinWindow* w) {
    CDockView* view = ViewOf(w);
    return view ? dynamic_cast<CChildDock2*>(view->GetParent()) : nullptr;
}

CWnd* XinDockHolderOf(const XinWindow* w) {
    if (CFrameBar* bar = XinDockFrameBarOf(w))
        return bar;
    return XinDockDocumentOf(w);
}

// A document window of this kind is looked up through its active view, because the record belongs
// to the view.
XinWindow* XinMdiChildRecord(CWnd* child) {
    if (auto* dock = dynamic_cast<CChildDock2*>(child))
        return XinWindowFromNative(dock->GetActiveView());
    return XinWindowFromNative(child);
}

void XinDockWindowRectSet(XinWindow* w, const XiRect& r) {
    if (CChildDock2* document = XinDockDocumentOf(w)) {
        // The document window's edges and caption come on top of the view's client area.
        RECT outer, inside;
        document->GetWindowRect(&outer);
        w->native->GetClientRect(&inside);
        POINT origin{0, 0};
        ClientToScreen(w->native->GetSafeHwnd(), &origin);
        // Shifts by the distance from the outer corner to the client corner. With an outer window
        // at 100 to 320 and a 200-wide client starting at 110, a request for 50 to 350 gives left
        // 40 and width 300 + 220 - 200 = 320, so the client lands on 50 to 350.
        const int left = r.left - (origin.x - outer.left), top = r.top - (origin.y - outer.top);
        const int width = (r.right - r.left) + (outer.right - outer.left) - inside.right;
        const int height = (r.bottom - r.top) + (outer.bottom - outer.top) - inside.bottom;
        document->MoveWindow(RECT{left, top, left + width, top + height}, TRUE);
        return;
    }
    CFrameBar* bar = XinDockFrameBarOf(w);
    if (!bar)
        return;
    // The bar grows by what it keeps around its inside, so that the view's
    // client area, which fills the inside, gets the rectangle's size.
    RECT client, inside = bar->GetInsideRect();
    bar->GetClientRect(&client);
    // A client rectangle starts at 0, so its right and bottom are its width and height. If the bar
    // is 210 wide with 200 inside, a request for 300 becomes 310.
    const SIZE size{r.right - r.left + (client.right - (inside.right - inside.left)),
                    r.bottom - r.top + (client.bottom - (inside.bottom - inside.top))};
    DockBarSizeSet(bar, size, 0, true);
    if (bar->IsFloating())
        w->dock_sized = 1;
}

void XinDockWindowVisibleSet(XinWindow* w, bool show) {
    CWnd* holder = XinDockHolderOf(w);
    if (!holder)
        return;
    // The layout is done again after the change, so that the frame takes the holder's new
    // visibility into account.
    holder->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->RecalcLayout();
    if (!show)
        return;
    std::string title;
    // Text waiting in the record is taken only on showing; after a hide it stays there. An empty
    // text leaves the present title alone.
    XinWindowPendingTextTake(w, &title);
    if (!title.empty())
        XinWindowTitleSet(w, title.c_str());
}
