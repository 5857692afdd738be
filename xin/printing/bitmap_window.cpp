#include "xin/printing/bitmap_window.h"

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_gdi.h"
#include "platform/window/message_queue.h"
#include "xin/drawing.h"
#include "xin/event_core.h"
#include "xin/image.h"
#include "xin/main_frame.h"
#include "xin/popup_frame.h"
#include "xin/printing/print.h"
#include "xin/printing/print_record.h"
#include "xin/window_create.h"
#include "xin/window_record.h"

using namespace plat;

namespace {

// Saves an HBITMAP through the bitmap save of the image layer.
uint16_t SaveHandle(HBITMAP handle, const char* path, int32_t format) {
    CBitmap bitmap;
    if (!bitmap.Attach(handle))
        return 0;
    const uint16_t saved = XinBitmapSave(&bitmap, path, format);
    bitmap.Detach();
    return saved;
}

// Lays the visible children of parent over a copy of root's client area
// held in memory, whose origin is the client point (source_left,
// source_top), lowest in the z-order first, each cut to what its parent
// shows (clip, in the copy's coordinates: root's client area, a child's
// whole rectangle), then their children. A window's copy on Windows is read
// off the screen, where its children are part of it; here every window
// keeps a backing store of its own, and the copy shows what the screen does.
void CopyChildren(HWND root, HWND parent, HDC memory, int source_left, int source_top, const RECT& clip) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        HWND child = *it;
        RECT outer;
        if (!IsWindowVisible(child) || !GetWindowRect(child, &outer))
            continue;
        POINT at{outer.left, outer.top};
        ScreenToClient(root, &at);
        const RECT placed{at.x - source_left, at.y - source_top,
                          at.x - source_left + (outer.right - outer.left),
                          at.y - source_top + (outer.bottom - outer.top)};
        RECT shown;
        if (!IntersectRect(&shown, &placed, &clip))
            continue;
        UpdateWindow(child);
        HDC dc = GetWindowDC(child);
        BitBlt(memory, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, dc,
               shown.left - placed.left, shown.top - placed.top, SRCCOPY);
        ReleaseDC(child, dc);
        // A child shows its children on the whole of its surface, as the
        // screen does, not only on its client area.
        CopyChildren(root, child, memory, source_left, source_top, shown);
    }
}

} // namespace

XinWindow* XinBitmapWindowCreate(int32_t width, int32_t height) {
    CChildPopup* popup = nullptr;
    XinWindow* record = XinPrintPopupRecordMake(false, popup); // unlike a print window it paints
    if (!record)
        return nullptr;
    HWND hwnd = popup->GetSafeHwnd();
    HDC client = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(client);
    HBITMAP bitmap = CreateCompatibleBitmap(client, width, height);
    ReleaseDC(hwnd, client);
    if (!memory || !bitmap) {
        if (memory)
            DeleteDC(memory);
        if (bitmap)
            DeleteObject(bitmap);
        popup->SendMessage(kXinMsgCloseRequest, 0, 0);
        return nullptr;
    }
    SelectObject(memory, bitmap);
    XIDC* xidc = popup->GetXIDC();
    xidc->BeginWithDC(memory);
    record->offscreen_bitmap = bitmap;
    XiDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    xidc->ToolsSet(tools);
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(memory, &all, white);
    DeleteObject(white);
    return record;
}

uint16_t XinBitmapWindowSave(XinWindow* window, const char* path, int32_t format) {
    if (!window || !window->native || !window->offscreen_bitmap || !path)
        return 0;
    return SaveHandle(static_cast<HBITMAP>(window->offscreen_bitmap), path, format);
}

void XinBitmapWindowDestroy(XinWindow* window) {
    if (!window || !window->offscreen_bitmap)
        return;
    auto* popup = dynamic_cast<CChildPopup*>(window->native);
    HGDIOBJ bitmap = window->offscreen_bitmap;
    window->offscreen_bitmap = nullptr;
    if (popup) {
        XIDC* xidc = popup->GetXIDC();
        HDC memory = xidc->DC();
        xidc->End(true);
        if (memory)
            DeleteDC(memory); // first: a bitmap in a context cannot be deleted
    }
    DeleteObject(bitmap);
    if (popup)
        popup->SendMessage(kXinMsgCloseRequest, 0, 0);
}

uint16_t XinWindowSnapshotSave(XinWindow* window, const char* path, const XiRect* source, XiRect* dest,
                               XinSnapshotFormat format) {
    if (!window || !path || !source || !dest)
        return 0;
    dest->right -= dest->left;
    dest->bottom -= dest->top;
    dest->left = dest->top = 0;
    CWnd* native = XinWindowLookup(window, nullptr);
    if (!native || !native->GetSafeHwnd())
        return 0;
    HWND hwnd = native->GetSafeHwnd();
    // What is waiting to be painted is painted first: the copy shows the
    // window as it is now, not as it was last painted.
    UpdateWindow(hwnd);
    HDC client = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(client);
    HBITMAP bitmap = CreateCompatibleBitmap(client, dest->right, dest->bottom);
    uint16_t saved = 0;
    if (memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const int width = source->right - source->left, height = source->bottom - source->top;
        StretchBlt(memory, dest->left, dest->top, dest->right, dest->bottom, client, source->left,
                   source->top, width, height, SRCCOPY);
        // Children are laid over an unscaled copy only.
        RECT area;
        GetClientRect(hwnd, &area);
        const RECT inside{area.left - source->left, area.top - source->top, area.right - source->left,
                          area.bottom - source->top};
        const RECT whole{0, 0, dest->right, dest->bottom};
        RECT clip;
        if (width == dest->right && height == dest->bottom && IntersectRect(&clip, &inside, &whole))
            CopyChildren(hwnd, hwnd, memory, source->left, source->top, clip);
        SelectObject(memory, old);
        if (format == XinSnapshotFormat::kByName) {
            saved = SaveHandle(bitmap, path, 0);
        } else {
            CBitmap attached;
            if (attached.Attach(bitmap)) {
                saved = XinBitmapSaveBmp(&attached, path, 0, 24);
                attached.Detach();
            }
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(hwnd, client);
    return saved;
}
