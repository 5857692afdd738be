#pragma once

// What the report editor's Xvfb probes share: the main frame placed where
// the scripts look for it, letting the window settle, the wait for the
// script's go file while the state is printed, and the library's shutdown.

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "runtime/app/application.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xi/lib/lib_init.h"
#include "xin/app.h"
#include "xin/main_frame.h"

namespace rwprobe {

// Starts the probe's main frame of the title at the screen's corner,
// 1000 x 700, with its task window. False when the frame did not start.
[[nodiscard]] inline bool StartFrame(const char* title) {
    if (!ProbeFrameStart(title))
        return false;
    plat::MoveWindow(XinMainFrameGet()->GetSafeHwnd(), 0, 0, 1000, 700, plat::TRUE);
    XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
    return true;
}

// Processes the pending events for about 300 ms, so that a window opened or
// changed has painted.
inline void Settle() {
    for (int i = 0; i < 30; ++i) {
        (void)XinPendingEventsProcess();
        usleep(10000);
    }
}

// Processes events until the go file exists, printing the state every
// 100 ms. True when the go came; false after "timeout" when the patience
// ran out first.
template <typename PrintState>
[[nodiscard]] bool WaitForGo(const char* goFile, std::chrono::seconds patience, PrintState printState) {
    const auto start = std::chrono::steady_clock::now();
    auto printed = start;
    bool go = false;
    while (!(go = ::access(goFile, F_OK) == 0) && std::chrono::steady_clock::now() - start < patience) {
        (void)XinPendingEventsProcess();
        if (std::chrono::steady_clock::now() - printed > std::chrono::milliseconds(100)) {
            printed = std::chrono::steady_clock::now();
            printState();
        }
        usleep(10000);
    }
    if (!go)
        std::printf("timeout\n");
    return go;
}

// Closes every window, deletes the application and shuts the library down.
inline void End(XiCvApplication* application) {
    plat::PumpUntilIdle();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    delete application;
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
}

} // namespace rwprobe
