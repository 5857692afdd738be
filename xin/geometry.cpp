#include "xin/geometry.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/paint.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/dock_window.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/small.h"

using namespace plat;

namespace {

int32_t Cut(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

XinRect FromRect(const RECT& r) {
    return XinRect{Cut(r.top), Cut(r.left), Cut(r.bottom), Cut(r.right)};
}

RECT ToRect(const XinRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

bool IsTask(const XinWindow* w) {
    return w && (w == XinWindowTaskGet() || w->kind == XinKindTask);
}

HWND Hwnd(const XinWindow* w) {
    return w && w->native ? w->native->GetSafeHwnd() : nullptr;
}

// The window whose client coordinates a record means: the MDI client for
// the main frame's record.
HWND ClientHwnd(const XinWindow* w) {
    if (w->kind == XinKindMainFrame)
        return GetWindow(Hwnd(w), GW_CHILD);
    return Hwnd(w);
}

bool IsPrintWindow(const XinWindow* w) {
    return w->kind == XinKindPopup && w->print_job != nullptr;
}

XIDC* DrawingStateOf(HWND hwnd) {
    auto* owner = dynamic_cast<XIDCOwner*>(CWnd::FromHandle(hwnd));
    return owner ? owner->GetXIDC() : nullptr;
}

// The outer rectangle in the client coordinates of parent (the screen for null).
RECT OuterIn(HWND hwnd, HWND parent) {
    RECT r;
    GetWindowRect(hwnd, &r);
    if (parent) {
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(nullptr, parent, corners, 2);
        r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return r;
}

} // namespace

XinRect* XinWindowRectGet(XinWindow* w, XinRect* out) {
    if (!w)
        return nullptr;
    if (IsTask(w))
        return XinWindowClientRectGet(w, out);
    HWND hwnd = Hwnd(w);
    if (!hwnd)
        return nullptr;
    switch (w->kind) {
    case XinKindMainFrame:
        *out = FromRect(OuterIn(hwnd, nullptr));
        return out;
    case XinKindDocument:
    case XinKindDockBar:
    case XinKindChild:
    case XinKindDockWindow: {
        XinWindow* frame = XinWindowMainFrameGet();
        if (!frame || !Hwnd(frame))
            return nullptr;
        *out = FromRect(OuterIn(hwnd, ClientHwnd(frame)));
        return out;
    }
    default:
        break;
    }
    HWND parent = GetParent(hwnd);
    if (w->kind == XinKindPopup && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) {
        // A popup's owner does not place it: its rectangle is on the screen.
        *out = FromRect(OuterIn(hwnd, nullptr));
        return out;
    }
    if (!parent)
        return nullptr;
    *out = FromRect(OuterIn(hwnd, parent));
    return out;
}

XinRect* XinWindowClientRectGet(XinWindow* w, XinRect* out) {
    if (!w)
        return nullptr;
    if (IsTask(w)) {
        RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT bar;
        if (XinTaskbarRectGet(&bar)) {
            if (bar.left < 1 && bar.top < 1 && bar.bottom >= r.bottom)
                r.right -= bar.right - bar.left;
            else if (bar.left < 1 && bar.top < 1 && bar.right >= r.right)
                r.bottom -= bar.bottom - bar.top;
            else if (bar.left >= 1 && bar.top < 1)
                r.right -= bar.right - bar.left;
            else if (bar.left < 1 && bar.top >= 1)
                r.bottom -= bar.bottom - bar.top;
        }
        *out = FromRect(r);
        return out;
    }
    HWND hwnd = Hwnd(w);
    if (!hwnd)
        return nullptr;
    RECT r{};
    GetClientRect(ClientHwnd(w), &r);
    *out = FromRect(r);
    return out;
}

void XinWindowRectSet(XinWindow* w, const XinRect* r) {
    if (!r || !w || !Hwnd(w) || w->kind == XinKindDockBar)
        return;
    w->placed = 1;
    if (w->kind == XinKindDockWindow && XinDockHolderOf(w)) {
        XinDockWindowRectSet(w, *r);
        return;
    }
    HWND hwnd = Hwnd(w);
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int left = r->left - (origin.x - wr.left), top = r->top - (origin.y - wr.top);
    const int right = r->right + (wr.right - (origin.x + cr.right));
    const int bottom = r->bottom + (wr.bottom - (origin.y + cr.bottom));
    HWND parent = GetParent(hwnd);
    RECT old = wr;
    if (parent) {
        ScreenToClient(parent, reinterpret_cast<POINT*>(&old.left));
        ScreenToClient(parent, reinterpret_cast<POINT*>(&old.right));
    }
    MoveWindow(hwnd, left, top, right - left, bottom - top, TRUE);
    if (w->kind == XinKindAnimation)
        XinAnimateRectRefresh(w->native); // frames stretch to the new client area
    // An animation leaves its old place in the face colour of the controls.
    if (w->kind == XinKindAnimation && parent) {
        HDC dc = GetDC(parent);
        FillRect(dc, &old, GetSysColorBrush(COLOR_BTNFACE));
        ReleaseDC(parent, dc);
    }
}

void XinWindowMinSizeSet(XinWindow* w, const XinPoint* size) {
    if (!w || !Hwnd(w) || !size)
        return;
    RECT wr, cr;
    GetWindowRect(Hwnd(w), &wr);
    GetClientRect(Hwnd(w), &cr);
    w->min_track_width = size->horizontal + (wr.right - wr.left) - cr.right;
    w->min_track_height = size->vertical + (wr.bottom - wr.top) - cr.bottom;
}

void XinWindowRectInvalidate(XinWindow* w, const XinRect* r) {
    if (!w || IsTask(w) || !Hwnd(w))
        return;
    HWND hwnd = ClientHwnd(w);
    // The clip is kept only for a drawing in progress; outside drawing the
    // window's state need not be looked for (a cross cast on every change).
    XIDC* xidc = XIDC::AnyDrawing() ? DrawingStateOf(hwnd) : nullptr;
    RECT saved{};
    const bool keep_clip = xidc && xidc->IsDrawing() && xidc->ClipGet(&saved);
    RECT area;
    if (r)
        area = ToRect(*r);
    InvalidateRect(hwnd, r ? &area : nullptr, FALSE);
    if (keep_clip) {
        const XinRect clip{saved.top, saved.left, saved.bottom, saved.right};
        xidc->ClipSet(&clip);
    }
}

void XinWindowUpdate(XinWindow* w) {
    if (w && !IsTask(w) && Hwnd(w))
        UpdateWindow(ClientHwnd(w));
}

void XinWindowRectScroll(XinWindow* w, const XinRect* r, int32_t dx, int32_t dy) {
    if (!w || !r || IsTask(w) || !Hwnd(w))
        return;
    HWND hwnd = ClientHwnd(w);
    XinWindowCaretOff(w);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT area = ToRect(*r);
    area.right = std::min(area.right, client.right);
    area.bottom = std::min(area.bottom, client.bottom);
    if (HWND bar = Hwnd(w->hscroll_bar)) {
        RECT b = OuterIn(bar, hwnd);
        area.bottom = std::min(area.bottom, b.top);
    }
    if (HWND bar = Hwnd(w->vscroll_bar)) {
        RECT b = OuterIn(bar, hwnd);
        area.right = std::min(area.right, b.left);
    }
    ScrollWindowEx(hwnd, dx, dy, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    UpdateWindow(hwnd);
}

int16_t XinWindowRectNeedsUpdate(XinWindow* w, const XinRect* r) {
    if (!w || !r)
        return 0;
    XinWindow* holder = w;
    switch (w->kind) {
    case XinKindMainFrame:
        break;
    case XinKindDocument:
    case XinKindPopup:
    case XinKindDockBar:
    case XinKindChild:
    case XinKindDockWindow:
        if (IsPrintWindow(w))
            return 1;
        break;
    default:
        return 0;
    }
    auto* owner = dynamic_cast<XinWCoreOwner*>(holder->native);
    if (!owner)
        return 0;
    const RECT& p = owner->GetCore()->paint_rect;
    if (p.left == 0 && p.top == 0 && p.right == 0 && p.bottom == 0)
        return 1;
    const bool outside = r->bottom < p.top || r->top > p.bottom || r->right < p.left || r->left > p.right;
    return outside ? 0 : 1;
}

void XinWindowPointsTranslate(XinWindow* from, XinWindow* to, XinPoint* points, int32_t count) {
    if (count < 1 || !from || !to)
        return;
    HWND source = IsTask(from) ? nullptr : (Hwnd(from) ? ClientHwnd(from) : nullptr);
    HWND target = IsTask(to) ? nullptr : (Hwnd(to) ? ClientHwnd(to) : nullptr);
    if ((!IsTask(from) && !source) || (!IsTask(to) && !target))
        return;
    std::vector<POINT> native(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        native[i] = POINT{points[i].horizontal, points[i].vertical};
    MapWindowPoints(source, target, native.data(), static_cast<UINT>(count));
    for (int32_t i = 0; i < count; ++i)
        points[i] = XinPoint{Cut(native[i].y), Cut(native[i].x)};
}

void XinWindowRectTranslate(XinWindow* from, XinWindow* to, XinRect* r) {
    if (!r)
        return;
    XinPoint corners[2] = {{r->top, r->left}, {r->bottom, r->right}};
    XinWindowPointsTranslate(from, to, corners, 2);
    *r = XinRect{corners[0].vertical, corners[0].horizontal, corners[1].vertical, corners[1].horizontal};
}

void XinMousePositionGet(XinWindow* w, XinPoint* out) {
    POINT p{0, 0};
    GetCursorPos(&p);
    if (w && !IsTask(w) && Hwnd(w))
        ScreenToClient(ClientHwnd(w), &p);
    *out = XinPoint{Cut(p.y), Cut(p.x)};
}

XinWindow* XinWindowRedrawDefer(XinWindow* w, int16_t flag) {
    (void)flag; // batches need no deferral here
    return w;
}

int16_t XinRectIsEmpty(const XinRect* r) {
    return r->top < r->bottom && r->left < r->right ? 0 : 1;
}

XinRect* XinRectIntersect(XinRect* out, const XinRect* a, const XinRect* b) {
    XinRect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
              std::min(a->right, b->right)};
    if (XinRectIsEmpty(&r))
        r = XinRect{a->top, a->left, a->top, a->left};
    *out = r;
    return out;
}

int16_t XinRectContains(const XinRect* r, const XinPoint* p) {
    return r->left <= p->horizontal && p->horizontal <= r->right && r->top <= p->vertical &&
                   p->vertical <= r->bottom
               ? 1
               : 0;
}

XinRect* XinRectUnion(XinRect* out, const XinRect* a, const XinRect* b) {
    *out = XinRect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                   std::max(a->right, b->right)};
    return out;
}
