// Opens the main frame "XIN-Probe" the way the host does and prints every
// event its handler gets ("event <type> <v> <h>"), after one line with the
// MDI client's origin in the frame's client area ("client <x> <y>"). Ends
// after the menu update that follows a mouse release, or after 15 seconds.
#include <cstdio>

#include "host/app.h"
#include "host/main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"

namespace {

bool g_released = false;

void Handler(XinWindow*, XinEvent* event) {
    if (event->type == XinEventMouseDown || event->type == XinEventMouseUp)
        std::printf("event %u %d %d\n", event->type, event->v.mouse.v, event->v.mouse.h);
    else if (event->type != XinEventMouseMove)
        std::printf("event %u\n", event->type);
    std::fflush(stdout);
    if (event->type == XinEventMouseUp)
        g_released = true;
    else if (event->type == XinEventMenuUpdate && g_released)
        plat::PostQuitMessage(0);
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

} // namespace

int main() {
    CVUROZAApp app("XIN-Probe");
    CMainFrame* frame = XinHostStart("XIN-Probe", Handler);
    if (!frame)
        return 1;
    plat::POINT client{0, 0}, origin{0, 0};
    plat::ClientToScreen(XinMdiClientGet()->GetSafeHwnd(), &client);
    plat::ClientToScreen(frame->GetSafeHwnd(), &origin);
    std::printf("client %d %d\n", client.x - origin.x, client.y - origin.y);
    std::fflush(stdout);
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    const int code = app.Run();
    XinHostStop();
    return code;
}
