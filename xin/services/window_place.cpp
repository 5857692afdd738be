#include "xin/services/window_place.h"

#include "platform/window/window.h"

using namespace plat;

XinRect* XinWindowPlacementGet(XinWindow* w, XinRect* out) {
    HWND hwnd = w && w->native ? w->native->GetSafeHwnd() : nullptr;
    if (!hwnd || !out)
        return nullptr;
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    HWND parent = GetParent(hwnd);
    if (parent && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        ScreenToClient(parent, &origin);
    *out = XinRect{origin.y, origin.x, origin.y + client.bottom, origin.x + client.right};
    return out;
}
