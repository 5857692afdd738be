#pragma once

// Steps the Xvfb probes of the XI controls share: the frame, task window
// and interface they start with, screen points, the report loop and the end.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"

// The main frame (titled frameTitle), the task window and an interface
// titled title at rect; the native dialogs are answered until
// ProbeStopAnswering. Empty when the frame cannot be made.
inline XiHandle<XiInterfaceImp> ProbeInterface(const char* frameTitle, const char* title,
                                               const XiRect& rect) {
    if (!ProbeFrameStart(frameTitle))
        return XiHandle<XiInterfaceImp>();
    XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    XiObjDef* def = xi_create_itf_def(1, XiInterfaceEventHandler, nullptr, const_cast<char*>(title), 0);
    auto itf = XiMake<XiInterfaceImp>(def);
    itf->SetFrameKind(1);
    itf->SetDefinitionRect(rect);
    return itf;
}

// After the window is made: the events of its creation delivered, then the
// native dialogs and menus are real ones.
inline void ProbeStopAnswering() {
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    plat::SetTestAnswerer({});
}

// A point of the window's client area on the screen.
inline plat::POINT ProbeScreenOf(const XiWindowImp& window, int32_t x, int32_t y) {
    XinRect r{y, x, y, x};
    XinWindowRectTranslate(window.GetNativeWindow(), XinWindowTaskGet(), &r);
    return plat::POINT{r.left, r.top};
}

// Runs the probe until its script is done with it (the file QN_PROBE_DONE
// names exists), at most for the given time, reporting every 300 ms. A
// loaded machine may need most of that time; an idle one ends early.
inline bool ProbeRun(XinAppBase& app, plat::TIMERPROC report, uint32_t milliseconds) {
    report(nullptr, 0, 0, 0);
    const uintptr_t reports = plat::SetTimer(nullptr, 0, 300, report);
    const uintptr_t done = plat::SetTimer(nullptr, 0, 100, [](plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
        const char* path = std::getenv("QN_PROBE_DONE");
        if (path && *path && ::access(path, F_OK) == 0)
            plat::PostQuitMessage(2);
    });
    const uintptr_t end =
        plat::SetTimer(nullptr, 0, milliseconds,
                       [](plat::HWND, plat::UINT, uintptr_t, plat::DWORD) { plat::PostQuitMessage(2); });
    const bool ended = app.Run() == 2;
    // No report may run while the windows close.
    plat::KillTimer(nullptr, reports);
    plat::KillTimer(nullptr, done);
    plat::KillTimer(nullptr, end);
    return ended;
}

// Closes every window and shuts the library down (the probe's own handles
// released before).
inline void ProbeShutDown() {
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
}

inline void ProbeLibraryEnd() {
    XiShutdown();
    XiFontReleaseEmpty();
}
