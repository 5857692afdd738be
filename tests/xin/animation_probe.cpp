// Opens the main frame "XIN-Animation-Probe" with one document window
// holding an animation window of the clip named by the first argument (a
// path), plays it once and prints "ready"; then every 100 ms "state
// <playing> <frame> <red> <green> <blue>", the colour being the screen's
// pixel at the middle of the animation window. Ends after 10 seconds.
#include <cstdio>

#include "platform/gdi/gdi.h"
#include "platform/gdi/screen_grab.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xin/probe_frame.h"
#include "xin/animation.h"
#include "xin/app.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"

namespace {

using namespace plat;

XinWindow* g_animation = nullptr;

void Report(HWND, UINT, uintptr_t, DWORD) {
    auto* window = static_cast<CXinAnimateWindow*>(g_animation->native);
    RECT r;
    GetWindowRect(window->GetSafeHwnd(), &r);
    const COLORREF c = ScreenPixelGet((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::printf("state %d %d %d %d %d\n", window->player.Playing() ? 1 : 0,
                static_cast<int>(window->player.Frame()), static_cast<int>(c & 0xFF),
                static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
    std::fflush(stdout);
}

void GiveUp(HWND, UINT, uintptr_t, DWORD) {
    PostQuitMessage(2);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    XinAppBase app("XIN-Animation-Probe");
    if (!ProbeFrameStart("XIN-Animation-Probe"))
        return 1;
    XinWindowOpsInstall();
    XinImageCacheInit();

    XiRect rect{20, 20, 320, 420};
    XinWindowDef doc{};
    doc.rect = &rect;
    doc.style = 2;
    doc.title = "Document";
    doc.title_bar = doc.system_menu = 1;
    doc.visible = doc.enabled = 1;
    doc.back_color = 0xFFFFFF;
    XinWindow* document = nullptr;
    if (XinWindowCreate(&document, &doc) != 1 || !document)
        return 1;
    // 32 x 24 frames shown at 128 x 96.
    if (XinAnimationCreate(&g_animation, document, argv[1], XiRect{20, 20, 116, 148}, true, 1, 0) != 1)
        return 1;
    PumpUntilIdle();
    XinAnimationPlay(g_animation, nullptr, false);
    std::printf("ready\n");
    Report(nullptr, 0, 0, 0);
    SetTimer(nullptr, 0, 100, Report);
    SetTimer(nullptr, 0, 10000, GiveUp);
    const int code = app.Run();
    XinImageCacheFree();
    return code == 2 ? 0 : code;
}
