/*
 * Remembers one window that wants to know when the mouse leaves its client area, and posts it
 * WM_MOUSELEAVE once. TrackMouseEvent sets or cancels the request; MouseTrackInput checks it
 * against each input it is given.
 */
#include "platform/ui/controls.h"
#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window_system.h"

namespace plat {
namespace detail {
namespace {

// The one window that asked for a leave notice, or null.
HWND tracked = nullptr;

bool InClientArea(HWND hwnd, POINT screen) {
    RECT r;
    GetClientRect(hwnd, &r);
    ScreenToClient(hwnd, &screen);
    return PtInRect(&r, screen) != 0;
}

void Leave() {
    HWND h = tracked;
    // Cleared with the post, so a window must ask again for another notice.
    tracked = nullptr;
    PostMessage(h, WM_MOUSELEAVE, 0, 0);
}

} // namespace

void MouseTrackInput(HWND hwnd, UINT message, POINT screen) {
    if (tracked == nullptr) {
        return;
    }
    if (!IsWindow(tracked)) {
        tracked = nullptr;
        return;
    }
    bool client_message = message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
    // Input for another window, a message outside the client mouse range or a point outside the
    // client area all count as leaving.
    if (hwnd != tracked || !client_message || !InClientArea(tracked, screen)) {
        Leave();
    }
}

} // namespace detail

BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) {
    if (request == nullptr || !IsWindow(request->hwndTrack)) {
        return FALSE;
    }
    if (request->dwFlags & TME_CANCEL) {
        if (detail::tracked == request->hwndTrack) {
            detail::tracked = nullptr;
        }
        return TRUE;
    }
    if (!(request->dwFlags & TME_LEAVE)) {
        return FALSE;
    }
    detail::tracked = request->hwndTrack;
    POINT pt;
    GetCursorPos(&pt);
    // A pointer already outside gets its notice at once.
    if (!detail::InClientArea(request->hwndTrack, pt)) {
        detail::Leave();
    }
    return TRUE;
}

} // namespace plat
