// Opens a main frame and in it the borderless popup "XIN-Probe" (client
// rectangle 100, 100, 300, 400) through the window creator, prints "shown"
// once the popup is up, then the screen's colour inside the red rectangle
// it paints ("pixel <r> <g> <b>"), and ends after 10 seconds (or when it is killed).
#include <cstdio>

#include "host/app.h"
#include "host/main_frame.h"
#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/drawing.h"
#include "xin/window_create.h"

namespace {

void Quiet(XinWindow*, XinEvent*) {}

// Paints a red rectangle on every update of the popup.
void PopupHandler(XinWindow* w, XinEvent* event) {
    if (event->type != XinEventUpdate)
        return;
    XiDrawTools tools;
    tools.pen.pattern = 0;
    tools.brush.color = 0xFF0000;
    XinWindowDrawToolsSet(w, &tools);
    const XiRect r{20, 20, 120, 200};
    XinWindowRectDraw(w, &r);
}

// After the popup painted: the real screen's pixel inside its red rectangle.
void Grab(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    const plat::COLORREF c = plat::ScreenPixelGet(100 + 60, 100 + 40);
    std::printf("pixel %u %u %u\n", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    std::fflush(stdout);
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(0);
}

} // namespace

int main() {
    CVUROZAApp app("XIN-Main");
    if (!XinHostStart("XIN-Main", Quiet))
        return 1;
    XiRect rect{100, 100, 300, 400};
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 6;
    def.popup_mode = 3;
    def.title = "XIN-Probe";
    def.visible = 1;
    def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = PopupHandler;
    XinWindow* popup = nullptr;
    if (XinWindowCreate(&popup, &def) != 1 || !popup)
        return 1;
    std::printf("shown\n");
    std::fflush(stdout);
    plat::SetTimer(nullptr, 0, 1000, Grab);
    plat::SetTimer(nullptr, 0, 10000, GiveUp);
    const int code = app.Run();
    XinHostStop();
    return code;
}
