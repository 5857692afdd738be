#include "xin/dock_window.h"

#include "platform/window/window.h"
#include "xin/dock_bar.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/window_classes.h"
#include "xin/window_ops.h"

using namespace plat;

PLAT_IMPLEMENT_DYNCREATE(CDockDoc, CDocument)
PLAT_IMPLEMENT_DYNCREATE(CChildDock2, CFrameWnd)
PLAT_IMPLEMENT_DYNCREATE(CFrameBar, SECFrameBar)

namespace {

SECDockableMultiDocTemplate* installed_template = nullptr; // set by the host, not owned

CDockView* ViewOf(const XinWindow* w) {
    return w && w->kind == XinKindDockWindow ? dynamic_cast<CDockView*>(w->native) : nullptr;
}

} // namespace

CDockDoc::~CDockDoc() {
    // A named description shares its native menu with every window of that name.
    if (menu_description && menu_description->title)
        menu.Detach();
    XinMenuDestroy(menu_description);
}

int32_t CDockDoc::MenuSet(const XinMenu* description, uint16_t flags) {
    XinMenu* copy = description ? XinMenuCopy(description) : nullptr;
    XinMenuDestroy(menu_description);
    menu_description = copy;
    if (!copy)
        return 1;
    CView* view = GetFirstView();
    XinWindow* record = view ? XinWindowFromNative(view) : nullptr;
    const int32_t built = XinMenuSet(copy, &menu, &accelerators, flags, record);
    if (auto* owner = dynamic_cast<XinWCoreOwner*>(view))
        owner->GetCore()->XinWCoreAcceleratorsSet(accelerators.Get());
    return built;
}

void CDockDoc::OnCloseDocument() {
    XinAppBase* app = XinAppGet();
    if (may_close == 0 && app && app->Running())
        return;
    m_bClosing = true;
    if (auto* owner = dynamic_cast<XinWCoreOwner*>(GetFirstView()))
        owner->GetCore()->XinWCoreOnClose();
    CDocument::OnCloseDocument();
}

LRESULT CChildDock2::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (CView* view = GetActiveView(); view && view->GetDocument()) {
            view->GetDocument()->OnCloseDocument();
            return 0;
        }
        break;
    case WM_DESTROY:
        if (auto* bar = dynamic_cast<SECFrameBar*>(GetParent()); bar && bar->GetHeldFrame() == this)
            bar->HeldFrameGone();
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(message, wparam, lparam);
}

SECDockableMultiDocTemplate* XinDockTemplateGet() {
    if (installed_template)
        return installed_template;
    static SECDockableMultiDocTemplate standard(128, RUNTIME_CLASS(CDockDoc), RUNTIME_CLASS(CChildDock2),
                                                RUNTIME_CLASS(CDockView), RUNTIME_CLASS(CFrameBar));
    return &standard;
}

void XinDockTemplateSet(SECDockableMultiDocTemplate* docking_template) {
    installed_template = docking_template;
}

CFrameBar* XinDockFrameBarOf(const XinWindow* w) {
    CDockView* view = ViewOf(w);
    for (CWnd* up = view ? view->GetParent() : nullptr; up; up = up->GetParent())
        if (auto* bar = dynamic_cast<CFrameBar*>(up))
            return bar;
    return nullptr;
}

CDockDoc* XinDockDocOf(const XinWindow* w) {
    CDockView* view = ViewOf(w);
    return view ? dynamic_cast<CDockDoc*>(view->GetDocument()) : nullptr;
}

void XinDockWindowRectSet(XinWindow* w, const XiRect& r) {
    CFrameBar* bar = XinDockFrameBarOf(w);
    if (!bar)
        return;
    // The bar grows by what it keeps around its inside, so that the view's
    // client area, which fills the inside, gets the rectangle's size.
    RECT client, inside = bar->GetInsideRect();
    bar->GetClientRect(&client);
    const SIZE size{r.right - r.left + (client.right - (inside.right - inside.left)),
                    r.bottom - r.top + (client.bottom - (inside.bottom - inside.top))};
    DockBarSizeSet(bar, size, 0, true);
    if (bar->IsFloating())
        w->dock_sized = 1;
}

void XinDockWindowVisibleSet(XinWindow* w, bool show) {
    CFrameBar* bar = XinDockFrameBarOf(w);
    if (!bar)
        return;
    bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->RecalcLayout();
    if (!show)
        return;
    std::string title;
    XinWindowPendingTextTake(w, &title);
    if (!title.empty())
        XinWindowTitleSet(w, title.c_str());
}
