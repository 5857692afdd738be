/*
 * Passes the window messages of a docking bar on as events to the core of the client window inside
 * it, and changes a bar's stored sizes. Creating the bar also creates the client, and a resize
 * fits the client to the bar before the core hears of it. Showing, hiding and changes of the bar's
 * state set a flag on the main frame that asks for a full repaint.
 */
#include "xin/dock_bar.h"

#include "platform/gdi/gdi.h"
#include "xin/main_frame.h"

using namespace plat;

namespace {

void RepaintRequest() {
    if (XinFrameBase* frame = XinMainFrameGet())
        frame->full_repaint_pending = true;
}

} // namespace

void CChildDock::OnBarStateChanged() {
    RepaintRequest();
}

LRESULT CChildDock::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = client.GetCore();
    switch (message) {
    case WM_CREATE: {
        // The base class goes first because the client is created as a child of this window,
        // inside its inner rectangle. A -1 from either step makes the bar's own creation fail.
        LRESULT r = SECControlBar::WindowProc(message, wparam, lparam);
        if (r == -1)
            return -1;
        if (!client.CreateEx(0, XinWindowClassName(), "", WS_CHILD | WS_VISIBLE, GetInsideRect(), this,
                             kClientId))
            return -1;
        client.DockBarSet(this);
        return 0;
    }
    case WM_DESTROY:
        // The client may already be gone by now, so its handle is tested first.
        if (IsWindow(client.GetSafeHwnd()))
            client.DestroyWindow();
        return SECControlBar::WindowProc(message, wparam, lparam);
    case WM_CLOSE:
        // The message stops here and does not reach the base class, so what happens on a close is
        // left to the core.
        core->XinWCoreOnClose();
        return 0;
    case WM_QUERYENDSESSION:
        return core->XinWCoreOnQueryEndSession() ? TRUE : FALSE;
    case WM_SHOWWINDOW:
        // Shown or hidden by the frame or through the close box.
        SECControlBar::WindowProc(message, wparam, lparam);
        core->XinWCoreOnShowHide(wparam != 0);
        RepaintRequest();
        return 0;
    case WM_SIZE: {
        RECT inside = GetInsideRect();
        SetWindowPos(client.GetSafeHwnd(), nullptr, inside.left, inside.top, inside.right - inside.left,
                     inside.bottom - inside.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SECControlBar::WindowProc(message, wparam, lparam);
        // The core gets the size of the inner rectangle, which the client now fills, not the bar's
        // size from lparam.
        core->XinWCoreOnSize(static_cast<UINT>(wparam), inside.right - inside.left,
                             inside.bottom - inside.top);
        return 0;
    }
    case WM_MOVE:
        core->XinWCoreOnMove(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
        return 0;
    case WM_TIMER:
        core->XinWCoreOnTimer(static_cast<uintptr_t>(wparam));
        return 0;
    case kXinMsgCloseRequest:
        core->XinWCoreOnCloseRequest();
        return 0;
    default:
        return SECControlBar::WindowProc(message, wparam, lparam);
    }
}

void DockBarSizeSet(SECControlBar* bar, SIZE size, int32_t mode, bool recalc) {
    if (!bar)
        return;
    const DWORD style = bar->GetBarStyle();
    // Resolves mode 0 to one concrete state. A bar docked at the left and given 200 by 80 ends up
    // in mode 2: m_szVert.cx becomes 200 and the 80 is not used.
    if (mode == 0) {
        if (bar->IsFloating() || !(style & CBRS_ALIGN_ANY))
            mode = 3;
        else if (style & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM))
            mode = 1;
        else
            mode = 2;
    }
    switch (mode) {
    case 1:
        bar->m_szHorz.cy = size.cy;
        break;
    case 2:
        bar->m_szVert.cx = size.cx;
        break;
    case 3:
        bar->m_szFloat = size;
        break;
    default:
        bar->m_szHorz.cy = size.cy;
        bar->m_szVert.cx = size.cx;
        bar->m_szFloat = size;
        break;
    }
    // Without recalc the sizes are only stored and no layout is asked for here.
    if (recalc)
        if (XinFrameBase* frame = XinMainFrameGet())
            frame->RecalcLayout();
}
