/*
 * Creates the popup from its stored rectangle and sorts its messages between the event core, the
 * shared router and the frame base class. The rectangle and the help flag must be set before
 * PreCreateWindow reads them. Messages that WindowProc does not finish in its switch go to the
 * router, and the base class gets what the router leaves.
 */
#include "xin/popup_frame.h"

#include "platform/window/input.h"
#include "platform/window/window.h"
#include "xin/window_classes.h"

using namespace plat;

PLAT_IMPLEMENT_DYNAMIC(CChildPopup, CFrameWnd)

CChildPopup::CChildPopup()
    : left(CFrameWnd::rectDefault.left), top(CFrameWnd::rectDefault.top), right(CFrameWnd::rectDefault.right),
      bottom(CFrameWnd::rectDefault.bottom) {}

CChildPopup::CChildPopup(const XiRect& rect, bool context_help)
    : left(rect.left), top(rect.top), right(rect.right), bottom(rect.bottom) {
    GetCore()->context_help = context_help;
}

BOOL CChildPopup::PreCreateWindow(CREATESTRUCT& cs) {
    cs.x = left;
    cs.y = top;
    // The default position leaves the size to the system as well.
    cs.cx = left == CW_USEDEFAULT ? CW_USEDEFAULT : right - left;
    cs.cy = top == CW_USEDEFAULT ? CW_USEDEFAULT : bottom - top;
    if (GetCore()->context_help)
        cs.dwExStyle |= WS_EX_CONTEXTHELP;
    return CFrameWnd::PreCreateWindow(cs);
}

LRESULT CChildPopup::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    XinWCore* core = GetCore();
    LRESULT result = 0;
    XinRouteOptions options;
    options.help_true = true;
    options.commands = false;
    switch (message) {
    case WM_DESTROY: {
        // The core hears of it while the window handle is still valid, which GetParent needs as
        // well.
        core->XinWCoreOnDestroy();
        if (HWND owner = ::plat::GetParent(m_hWnd))
            ::plat::SetFocus(owner);
        return CFrameWnd::WindowProc(message, wparam, lparam);
    }
    case WM_CLOSE:
        // The core alone answers; with no base class call, this case itself destroys nothing.
        return core->XinWCoreOnClose();
    case WM_SETFOCUS:
        result = CFrameWnd::WindowProc(message, wparam, lparam);
        core->XinWCoreOnSetFocus();
        return result;
    case WM_KILLFOCUS:
    case WM_SIZE:
    case WM_MOVE:
        (void)XinCoreWindowState(core, message, wparam, lparam);
        return 0;
    case WM_NCPAINT:
        // With other styles the base class is skipped and the result stays 0; the core is called
        // either way.
        if (style == 0 || style == 2 || style == 3)
            result = CFrameWnd::WindowProc(message, wparam, lparam);
        core->XinWCoreOnNcPaint();
        return result;
    case WM_COMMAND:
        if (LOWORD(wparam) <= 32768 &&
            !XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result)) {
            core->XinWCoreOnCommandRange(LOWORD(wparam));
            return 0;
        }
        break;
    case kXinMsgCloseRequest:
        core->XinWCoreOnCloseRequest();
        // Goes straight to the base class, since a sent WM_CLOSE would come back through the case
        // above and ask the core instead.
        CFrameWnd::WindowProc(WM_CLOSE, 0, 0);
        return 0;
    default:
        break;
    }
    if (XinRouteMessage(this, core, GetXIDC(), options, message, wparam, lparam, &result))
        return result;
    return CFrameWnd::WindowProc(message, wparam, lparam);
}
