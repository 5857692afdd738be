#include "xin/windows/window_rect.h"

#include "platform/message_queue.h"
#include "xin/windows/main_frame.h"

namespace {

// The native window whose client area a record's rectangles refer to.
plat::CWnd* ClientWindowOf(const XinWindow* window) {
    if (window->kind == XinKindMainFrame && XinMdiClientGet())
        return XinMdiClientGet();
    return window->native;
}

} // namespace

void XinWindowRectInvalidate(XinWindow* window, const XiRect* rect) {
    if (!window || window->kind == XinKindTask)
        return;
    plat::CWnd* native = ClientWindowOf(window);
    if (!native)
        return;
    if (!rect) {
        plat::InvalidateRect(native->GetSafeHwnd(), nullptr, plat::FALSE);
        return;
    }
    const plat::RECT r{rect->left, rect->top, rect->right, rect->bottom};
    plat::InvalidateRect(native->GetSafeHwnd(), &r, plat::FALSE);
}
