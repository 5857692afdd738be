/*
 * Builds the application object, the main frame and its window record, links them and shows the
 * frame. All of it runs in the initializer of one static, so a second call does nothing.
 */
#include "fuzz/fuzz_frame.h"

#include <cstdlib>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

namespace {

class FuzzApp : public XinAppBase {
public:
    FuzzApp() : XinAppBase("qncorvel-fuzz") {}
};

} // namespace

void StartFuzzMainFrame() {
    static const bool started = [] {
        if (XinMainFrameGet())
            return true;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        plat::EnableTestMode();
        // Static, so the application object outlives this call and lasts as long as the process
        // runs normally.
        static FuzzApp app;
        XinFocusReset();
        auto* frame = new XinFrameBase;
        XinMainFrameSet(frame);
        frame->Create(nullptr, "main", plat::WS_OVERLAPPEDWINDOW, plat::RECT{0, 0, 1200, 900});
        XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
        // The frame's core gets its record before that record is signed, stored and shown.
        frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
        XinWindowSignatureSet(record, kXinWindowSignature);
        XinWindowStore(record);
        frame->ShowWindow(plat::SW_SHOW);
        xin_started = 1;
        plat::PumpUntilIdle();
        return true;
    }();
    (void)started;
}
