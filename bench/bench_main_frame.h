#pragma once

#include <cstdlib>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

// What the window benchmarks set up before either side runs: the pinned
// fonts and the offscreen platform, and one main frame in the message
// queue's test mode, made the way the tests make it.
namespace bench {

// Sets the environment Qt reads at its start; call it before any Qt object
// is made (a benchmark does it in a namespace-scope initialiser).
inline bool PinWindowEnvironment() {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}

// The application object of a benchmark program, named after it.
class BenchApp : public XinAppBase {
public:
    explicit BenchApp(const char* name) : XinAppBase(name) {}
};

// Makes the main frame of the given size and shows it, the way the tests
// make one; the message queue is in test mode and the application object
// made. The frame lives to the end of the process.
inline XinFrameBase* MakeMainFrame(const plat::RECT& rect) {
    auto* frame = new XinFrameBase;
    XinMainFrameSet(frame);
    frame->Create(nullptr, "main", plat::WS_OVERLAPPEDWINDOW, rect);
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    frame->ShowWindow(plat::SW_SHOW);
    xin_started = 1;
    return frame;
}

// The message queue in test mode, the application object, the focus reset
// and the main frame, then the queue run until idle; later calls do nothing.
inline void StartMainFrame(const char* appName, const plat::RECT& rect) {
    static bool started = false;
    if (started)
        return;
    started = true;
    plat::EnableTestMode();
    static BenchApp app(appName);
    XinFocusReset();
    MakeMainFrame(rect);
    plat::PumpUntilIdle();
}

} // namespace bench
