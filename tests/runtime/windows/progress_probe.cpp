// A progress window during a long loop on the screen: maximum 100, the
// loop runs to 40 and then keeps updating at 40 until Cancel is pressed.
// Prints "bar <x> <y> <width> <height>" (the bar's place on the screen),
// "cancel <x> <y>" (the middle of the Cancel button), "percent <text>" and
// "ready"; then "cancelled at <position>" when the loop saw the press, or
// "timeout" after 15 seconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "runtime/windows/progress_window.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

XinRect OnScreen(XiCvBarWindowImp& window, int32_t id) {
    XiRect r;
    window.Control(id)->GetRect(r);
    XinRect rect{};
    rect.top = r.top;
    rect.left = r.left;
    rect.bottom = r.bottom;
    rect.right = r.right;
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &rect);
    return rect;
}

} // namespace

int main() {
    XinAppBase app("RT-Progress-Probe");
    if (!ProbeTaskStart("RT-Main"))
        return 1;
    auto* application = new XiCvApplication;
    int code = 2;
    {
        auto progress = XiMake<XiCvProgressBarImp>(XiString("RT-Progress"), false, 0, 0);
        progress->SetRange(100);
        progress->SetStep(1);
        int32_t position = 0;
        for (; position <= 40; ++position) {
            progress->SetPosition(position);
            usleep(10000);
        }
        --position;
        plat::PumpUntilIdle();

        XiCvBarWindowImp& window = progress->GetWindow();
        const XinRect bar = OnScreen(window, XiCvBarWindowImp::kBarId);
        const XinRect cancel = OnScreen(window, XiCvBarWindowImp::kCancelId);
        XiString percent;
        window.Control(XiCvBarWindowImp::kPercentId)->GetText(percent);
        std::printf("bar %d %d %d %d\ncancel %d %d\npercent %s\nready\n", bar.left, bar.top,
                    bar.right - bar.left, bar.bottom - bar.top, (cancel.left + cancel.right) / 2,
                    (cancel.top + cancel.bottom) / 2, percent.c_str());
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        while (!progress->IsCancelled() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
            progress->SetPosition(position); // the run goes on at the same place
            (void)XinPendingEventsProcess();
            usleep(20000);
        }
        if (progress->IsCancelled()) {
            std::printf("cancelled at %d\n", position);
            code = 0;
        } else {
            std::printf("timeout\n");
        }
        std::fflush(stdout);
    }
    plat::PumpUntilIdle();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    delete application;
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
