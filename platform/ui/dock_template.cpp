#include "platform/ui/dock_template.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace plat {

// The bars below it have no run-time class of their own.
PLAT_IMPLEMENT_DYNAMIC(SECFrameBar, CWnd)
PLAT_IMPLEMENT_DYNAMIC(SECMDIChildWnd, CMDIChildWnd)

namespace {

// Posted to a frame bar whose held frame is gone.
constexpr UINT kFrameBarDestroy = WM_USER + 0x0E81;
// Posted to a frame bar whose caption was double-clicked, and to a document
// window let go near a side (wparam the side): the window goes in the
// handler, after the mouse message that asked for it.
constexpr UINT kFloatAsDocument = WM_USER + 0x0E82;
constexpr UINT kDockDocument = WM_USER + 0x0E83;
// Frame bars take ids from here on, each one not yet used by a bar of the frame.
constexpr UINT kFrameBarFirstId = 0xE840;

bool BarIdTaken(CFrameWnd* frame, UINT id) {
    for (CControlBar* bar : frame->m_listControlBars) {
        if (static_cast<UINT>(bar->GetDlgCtrlID()) == id) {
            return true;
        }
    }
    // A view floating as a document keeps its bar's id for its next bar.
    auto* mdi = dynamic_cast<CMDIFrameWnd*>(frame);
    for (SECMDIChildWnd* document : mdi ? ViewDocuments(mdi) : std::vector<SECMDIChildWnd*>{}) {
        if (document->m_nBarId == id) {
            return true;
        }
    }
    return false;
}

// preferred when it is free, else the first free id from kFrameBarFirstId.
UINT FreeBarId(CFrameWnd* frame, UINT preferred = 0) {
    if (preferred != 0 && !BarIdTaken(frame, preferred)) {
        return preferred;
    }
    UINT id = kFrameBarFirstId;
    while (BarIdTaken(frame, id)) {
        ++id;
    }
    return id;
}

template <typename T> T* Make(const CRuntimeClass* cls) {
    CObject* object = cls ? cls->CreateObject() : nullptr;
    if (auto* made = dynamic_cast<T*>(object)) {
        return made;
    }
    delete object;
    return nullptr;
}

// The frame a frame bar holds: its view's document closes with it, and its
// window going tells the bar.
class BarFrame : public CFrameWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
        switch (message) {
        case WM_CLOSE:
            if (CView* view = GetActiveView(); view && view->GetDocument()) {
                view->GetDocument()->OnCloseDocument();
                return 0;
            }
            break;
        case WM_DESTROY:
            if (auto* bar = dynamic_cast<SECFrameBar*>(GetParent()); bar && bar->GetHeldFrame() == this) {
                bar->HeldFrameGone();
            }
            break;
        default:
            break;
        }
        return CFrameWnd::WindowProc(message, wparam, lparam);
    }
};

SIZE ClientSize(HWND hwnd) {
    RECT r;
    ::plat::GetClientRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The view moves into frame, which shows it from now on.
void MoveView(CView* view, CFrameWnd* from, CFrameWnd* to) {
    from->SetActiveView(nullptr);
    ::plat::SetParent(view->GetSafeHwnd(), to->GetSafeHwnd());
    to->SetActiveView(view);
    to->RecalcLayout();
}

} // namespace

std::vector<SECMDIChildWnd*> ViewDocuments(CMDIFrameWnd* main_frame) {
    std::vector<SECMDIChildWnd*> out;
    HWND client = main_frame ? main_frame->m_hWndMDIClient : nullptr;
    for (HWND h = client ? GetWindow(client, GW_CHILD) : nullptr; h != nullptr;
         h = GetWindow(h, GW_HWNDNEXT)) {
        if (auto* document = dynamic_cast<SECMDIChildWnd*>(CWnd::FromHandlePermanent(h))) {
            out.push_back(document);
        }
    }
    return out;
}

DWORD DockBarAlign(UINT dock_bar_id) {
    switch (dock_bar_id) {
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    default:
        return 0;
    }
}

void SECFrameBar::HoldFrame(CFrameWnd* frame) {
    m_pHeld = frame;
    if (frame != nullptr) {
        RECT inside = GetInsideRect();
        frame->MoveWindow(inside, TRUE);
    }
}

void SECFrameBar::HeldFrameGone() {
    m_pHeld = nullptr;
    PostMessage(kFrameBarDestroy, 0, 0);
}

LRESULT SECFrameBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE: {
        LRESULT r = SECControlBar::WindowProc(message, wparam, lparam);
        if (m_pHeld != nullptr && IsWindow(m_pHeld->GetSafeHwnd())) {
            RECT inside = GetInsideRect();
            ::plat::SetWindowPos(m_pHeld->GetSafeHwnd(), nullptr, inside.left, inside.top,
                                 inside.right - inside.left, inside.bottom - inside.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return r;
    }
    case WM_LBUTTONDBLCLK:
        if (m_pTemplate != nullptr && IsDragPoint(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)})) {
            PostMessage(kFloatAsDocument, 0, 0);
            return 0;
        }
        return SECControlBar::WindowProc(message, wparam, lparam);
    case kFloatAsDocument:
        if (m_pTemplate != nullptr) {
            m_pTemplate->FloatAsDocument(this); // this bar goes
        }
        return 0;
    case kFrameBarDestroy: {
        if (m_pHeld != nullptr) {
            return 0; // another frame came meanwhile
        }
        HWND frame = m_frame;
        DestroyWindow();
        if (auto* f = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(frame))) {
            f->RecalcLayout();
        }
        return 0;
    }
    default:
        return SECControlBar::WindowProc(message, wparam, lparam);
    }
}

SECDockableMultiDocTemplate::SECDockableMultiDocTemplate(UINT resource, const CRuntimeClass* document,
                                                         const CRuntimeClass* frame,
                                                         const CRuntimeClass* view, const CRuntimeClass* bar)
    : m_nResource(resource), m_pDocClass(document), m_pFrameClass(frame), m_pViewClass(view),
      m_pBarClass(bar) {}

SECFrameBar* SECDockableMultiDocTemplate::MakeBar(CFrameWnd* main_frame, UINT id) {
    SECFrameBar* bar = Make<SECFrameBar>(m_pBarClass);
    if (bar == nullptr) {
        return nullptr;
    }
    if (!bar->Create(main_frame, "", CBRS_ALIGN_TOP | 0x14, FreeBarId(main_frame, id))) {
        delete bar;
        return nullptr;
    }
    bar->ShowWindow(SW_HIDE);
    bar->m_pTemplate = this;
    auto* frame = new BarFrame;
    // From here on each window deletes its object when it goes.
    if (!frame->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bar->GetInsideRect(), bar)) {
        bar->DestroyWindow();
        return nullptr;
    }
    bar->HoldFrame(frame);
    return bar;
}

CDocument* SECDockableMultiDocTemplate::OpenDocumentFile(CFrameWnd* main_frame, const char* view_class) {
    if (main_frame == nullptr) {
        return nullptr;
    }
    // The document window class must be there for the view to float as a document later.
    auto* probe = Make<CMDIChildWnd>(m_pFrameClass);
    CDocument* doc = probe ? Make<CDocument>(m_pDocClass) : nullptr;
    CView* view = doc ? Make<CView>(m_pViewClass) : nullptr;
    delete probe;
    SECFrameBar* bar = view ? MakeBar(main_frame) : nullptr;
    if (bar == nullptr) {
        delete doc;
        delete view;
        return nullptr;
    }
    CFrameWnd* frame = bar->GetHeldFrame();
    if (!view->CreateEx(0, view_class, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, frame,
                        AFX_IDW_PANE_FIRST)) {
        delete doc;
        bar->DestroyWindow();
        return nullptr;
    }
    doc->AddView(view);
    frame->SetActiveView(view);
    frame->RecalcLayout();
    return doc;
}

SECMDIChildWnd* SECDockableMultiDocTemplate::FloatAsDocument(SECFrameBar* bar) {
    CFrameWnd* held = bar ? bar->GetHeldFrame() : nullptr;
    CView* view = held ? held->GetActiveView() : nullptr;
    auto* main = bar ? dynamic_cast<CMDIFrameWnd*>(bar->GetParent()) : nullptr;
    if (view == nullptr || main == nullptr || !IsWindow(main->m_hWndMDIClient)) {
        return nullptr;
    }
    auto* child = Make<SECMDIChildWnd>(m_pFrameClass);
    if (child == nullptr) {
        return nullptr;
    }
    // Where the bar was, in the MDI client; the view keeps its size.
    RECT bar_rect;
    bar->GetWindowRect(&bar_rect);
    POINT corner{bar_rect.left, bar_rect.top};
    ScreenToClient(main->m_hWndMDIClient, &corner);
    corner.x = std::max<LONG>(corner.x, 0);
    corner.y = std::max<LONG>(corner.y, 0);
    const SIZE view_size = ClientSize(view->GetSafeHwnd());
    char view_class[64] = {};
    GetClassName(view->GetSafeHwnd(), view_class, sizeof view_class);
    const std::string title = bar->GetWindowText();
    const RECT place{corner.x, corner.y, corner.x + view_size.cx, corner.y + view_size.cy};
    if (!child->Create(view_class, title.c_str(), WS_CHILD | WS_OVERLAPPEDWINDOW, place, main)) {
        return nullptr; // a failed creation deletes the window object
    }
    // The frame's own edges and caption come on top of the view's size.
    RECT outer;
    child->GetWindowRect(&outer);
    const SIZE inside = ClientSize(child->GetSafeHwnd());
    ::plat::SetWindowPos(
        child->GetSafeHwnd(), nullptr, 0, 0, view_size.cx + (outer.right - outer.left) - inside.cx,
        view_size.cy + (outer.bottom - outer.top) - inside.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    child->m_dwDockSides = bar->GetDockingSides();
    child->m_pTemplate = this;
    child->m_nBarId = static_cast<UINT>(bar->GetDlgCtrlID());
    MoveView(view, held, child);
    bar->HoldFrame(nullptr); // the bar's frame goes with it, not the document
    bar->DestroyWindow();
    main->RecalcLayout();
    child->ShowWindow(SW_SHOW);
    child->MDIActivate();
    return child;
}

SECFrameBar* SECDockableMultiDocTemplate::DockDocument(SECMDIChildWnd* child, DWORD align, POINT point) {
    CView* view = child ? child->GetActiveView() : nullptr;
    CMDIFrameWnd* main = child ? child->GetMDIFrame() : nullptr;
    // The window still stands, so its id must not count as taken.
    const UINT id = child ? std::exchange(child->m_nBarId, 0) : 0;
    SECFrameBar* bar = view && main ? MakeBar(main, id) : nullptr;
    if (bar == nullptr) {
        if (child != nullptr) {
            child->m_nBarId = id;
        }
        return nullptr;
    }
    bar->SetWindowText(child->GetWindowText().c_str());
    bar->EnableDocking(child->m_dwDockSides);
    // Every size of the bar keeps the view's size.
    RECT client;
    bar->GetClientRect(&client);
    const RECT inside = bar->GetInsideRect();
    const SIZE view_size = ClientSize(view->GetSafeHwnd());
    const SIZE size{view_size.cx + client.right - (inside.right - inside.left),
                    view_size.cy + client.bottom - (inside.bottom - inside.top)};
    bar->m_szFloat = size;
    bar->m_szHorz.cy = size.cy;
    bar->m_szVert.cx = size.cx;
    MoveView(view, child, bar->GetHeldFrame());
    child->DestroyWindow();
    bar->ShowWindow(SW_SHOW);
    if (align != 0) {
        bar->DockAt(align);
    } else {
        bar->FloatAt(point);
    }
    // A docked bar draws other edges than a hidden one: what the view still
    // lacks goes onto the size that now counts.
    const SIZE now = ClientSize(view->GetSafeHwnd());
    const LONG dx = view_size.cx - now.cx, dy = view_size.cy - now.cy;
    if (bar->IsFloating()) {
        bar->m_szFloat = SIZE{bar->m_szFloat.cx + dx, bar->m_szFloat.cy + dy};
    } else if (align & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) {
        bar->m_szVert.cx += dx;
    } else {
        bar->m_szHorz.cy += dy;
    }
    if (dx != 0 || dy != 0) {
        main->RecalcLayout();
    }
    bar->OnBarStateChanged();
    return bar;
}

void SECDockableMultiDocTemplate::DockFrameBar(SECFrameBar* bar, UINT dock_bar_id, POINT point) {
    if (bar == nullptr) {
        return;
    }
    bar->ShowWindow(SW_SHOW);
    if (DWORD align = DockBarAlign(dock_bar_id)) {
        bar->DockAt(align);
    } else {
        bar->FloatAt(point);
    }
}

HWND SECMDIChildWnd::MainFrame() const {
    CMDIFrameWnd* main = GetMDIFrame();
    return main ? main->GetSafeHwnd() : nullptr;
}

RECT SECMDIChildWnd::DragOutline(POINT at) const {
    RECT now;
    GetWindowRect(&now);
    const LONG left = at.x - m_grab.x, top = at.y - m_grab.y;
    return RECT{left, top, left + now.right - now.left, top + now.bottom - now.top};
}

bool SECMDIChildWnd::DragMessage(UINT message, LPARAM lparam) {
    POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    HWND main = MainFrame();
    if (main == nullptr) {
        return false;
    }
    switch (message) {
    case WM_NCLBUTTONDOWN: { // lparam in screen coordinates
        RECT now;
        GetWindowRect(&now);
        m_grab = POINT{at.x - now.left, at.y - now.top};
        ScreenToClient(main, &at);
        m_dragging = true;
        SetCapture(m_hWnd);
        m_outline = DragOutline(at);
        DrawDragOutline(main, m_outline);
        return true;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (!m_dragging) {
            return false;
        }
        ClientToScreen(m_hWnd, &at);
        POINT screen = at;
        ScreenToClient(main, &at);
        DrawDragOutline(main, m_outline); // not-xor: drawing again takes it away
        if (message == WM_MOUSEMOVE) {
            m_outline = DragOutline(at);
            DrawDragOutline(main, m_outline);
            return true;
        }
        m_dragging = false;
        if (GetCapture() == m_hWnd) {
            ReleaseCapture();
        }
        if (const DWORD side = DockSideNear(main, at, m_dwDockSides); side != 0 && m_pTemplate != nullptr) {
            PostMessage(kDockDocument, side, 0);
            return true;
        }
        POINT corner{screen.x - m_grab.x, screen.y - m_grab.y};
        ScreenToClient(::plat::GetParent(m_hWnd), &corner);
        ::plat::SetWindowPos(m_hWnd, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return true;
    }
    case WM_CAPTURECHANGED:
        if (m_dragging) {
            m_dragging = false;
            DrawDragOutline(main, m_outline);
        }
        return false;
    default:
        return false;
    }
}

LRESULT SECMDIChildWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCLBUTTONDOWN && wparam != static_cast<WPARAM>(HTCAPTION)) {
        return CMDIChildWnd::WindowProc(message, wparam, lparam);
    }
    if (message == kDockDocument) {
        if (m_pTemplate != nullptr) {
            m_pTemplate->DockDocument(this, static_cast<DWORD>(wparam), POINT{0, 0}); // this window goes
        }
        return 0;
    }
    if (DragMessage(message, lparam)) {
        if (message == WM_NCLBUTTONDOWN) {
            CMDIChildWnd::WindowProc(message, wparam, lparam); // activation as for any press
        }
        return 0;
    }
    return CMDIChildWnd::WindowProc(message, wparam, lparam);
}

} // namespace plat
