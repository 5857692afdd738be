#include "platform/ui/dock_template.h"

#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace plat {

// The bars below it have no run-time class of their own.
PLAT_IMPLEMENT_DYNAMIC(SECFrameBar, CWnd)

namespace {

// Posted to a frame bar whose held frame is gone.
constexpr UINT kFrameBarDestroy = WM_USER + 0x0E81;
// Frame bars take ids from here on, each one not yet used by a bar of the frame.
constexpr UINT kFrameBarFirstId = 0xE840;

UINT FreeBarId(CFrameWnd* frame) {
    UINT id = kFrameBarFirstId;
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (CControlBar* bar : frame->m_listControlBars) {
            taken = taken || static_cast<UINT>(bar->GetDlgCtrlID()) == id;
        }
        if (!taken) {
            return id;
        }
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

} // namespace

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

CDocument* SECDockableMultiDocTemplate::OpenDocumentFile(CFrameWnd* main_frame, const char* view_class) {
    if (main_frame == nullptr) {
        return nullptr;
    }
    CDocument* doc = Make<CDocument>(m_pDocClass);
    SECFrameBar* bar = Make<SECFrameBar>(m_pBarClass);
    CFrameWnd* frame = Make<CFrameWnd>(m_pFrameClass);
    CView* view = Make<CView>(m_pViewClass);
    if (doc == nullptr || bar == nullptr || frame == nullptr || view == nullptr ||
        !bar->Create(main_frame, "", CBRS_ALIGN_TOP | 0x14, FreeBarId(main_frame))) {
        delete doc;
        delete bar;
        delete frame;
        delete view;
        return nullptr;
    }
    bar->ShowWindow(SW_HIDE);
    // From here on each window deletes its object when it goes.
    if (!frame->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bar->GetInsideRect(), bar)) {
        delete doc;
        delete view;
        bar->DestroyWindow();
        return nullptr;
    }
    bar->HoldFrame(frame);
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

} // namespace plat
