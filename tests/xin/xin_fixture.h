#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/input.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/focus.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

// A main frame with its record and one document window in it, in the
// message queue's test mode; every event a handler sees is logged.
namespace xin_test {

struct Seen {
    XinWindow* window;
    XinEvent event;
};

inline std::vector<Seen>& Log() {
    static std::vector<Seen> log;
    return log;
}

// Tests put their own reaction to an event here (before it is logged).
inline void (*&Reaction())(XinWindow*, XinEvent*) {
    static void (*reaction)(XinWindow*, XinEvent*) = nullptr;
    return reaction;
}

inline void LoggingHandler(XinWindow* window, XinEvent* event) {
    Log().push_back(Seen{window, *event});
    if (Reaction())
        Reaction()(window, event);
}

// Presses the left button at grab (client coordinates of hwnd), moves to
// to (client coordinates of target) and lets go there; each event is
// handled before the next comes, as the pointer gives them.
inline void DragWindow(plat::HWND hwnd, plat::POINT grab, plat::POINT to, plat::HWND target) {
    using namespace plat;
    test::InjectMouse(hwnd, test::MouseAction::kPress, grab.x, grab.y, MK_LBUTTON, 0);
    PumpUntilIdle();
    ClientToScreen(target, &to);
    ScreenToClient(hwnd, &to);
    test::InjectMouse(hwnd, test::MouseAction::kMove, (grab.x + to.x) / 2, (grab.y + to.y) / 2, MK_LBUTTON,
                      0);
    PumpUntilIdle();
    test::InjectMouse(hwnd, test::MouseAction::kMove, to.x, to.y, MK_LBUTTON, 0);
    PumpUntilIdle();
    test::InjectMouse(hwnd, test::MouseAction::kRelease, to.x, to.y, MK_LBUTTON, 0);
    PumpUntilIdle();
}

class TestApp : public XinAppBase {
public:
    TestApp() : XinAppBase("xin-test") {}
};

class XinTest : public ::testing::Test {
protected:
    static TestApp& App() {
        static TestApp app;
        return app;
    }
    void SetUp() override {
        plat::EnableTestMode();
        App();
        XinFocusReset();
        frame = new XinFrameBase;
        XinMainFrameSet(frame);
        ASSERT_TRUE(frame->Create(nullptr, "main", plat::WS_OVERLAPPEDWINDOW, plat::RECT{0, 0, 640, 480}));
        frame_record = XinWindowRecordNew(frame, XinKindMainFrame);
        ASSERT_TRUE(frame->GetCore()->XinWCoreAttach(frame_record, 0, true, 0, false));
        XinWindowSignatureSet(frame_record, kXinWindowSignature);
        frame_record->handler = LoggingHandler;
        XinWindowStore(frame_record);
        frame->ShowWindow(plat::SW_SHOW);
        xin_started = 1;
        doc = NewDocument();
        plat::PumpUntilIdle();
        Log().clear();
    }
    void TearDown() override {
        Reaction() = nullptr;
        frame->closing = true;
        plat::test::ResetWindowSystem();
        XinMainFrameSet(nullptr);
        XinFocusReset();
        xin_started = 0;
        XinQuitRequested = 0;
        Log().clear();
    }

    CChildFrame* NewDocument() {
        auto* w = new CChildFrame;
        w->Create(nullptr, "doc", plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_OVERLAPPEDWINDOW,
                  plat::RECT{10, 10, 310, 210}, frame);
        XinWindow* r = XinWindowRecordNew(w, XinKindDocument);
        w->GetCore()->XinWCoreAttach(r, 0, true, 0, false);
        XinWindowSignatureSet(r, kXinWindowSignature);
        r->handler = LoggingHandler;
        r->creating = 0;
        XinWindowStore(r);
        frame->DocumentWindowAdd(w);
        return w;
    }
    XinWindow* DocRecord() const { return XinWindowFromNative(doc); }
    plat::HWND DocHwnd() const { return doc->GetSafeHwnd(); }

    // The event types one window saw, in order.
    static std::vector<uint32_t> Types(const XinWindow* w) {
        std::vector<uint32_t> out;
        for (const Seen& s : Log()) {
            if (s.window == w)
                out.push_back(s.event.type);
        }
        return out;
    }

    XinFrameBase* frame = nullptr;
    XinWindow* frame_record = nullptr;
    CChildFrame* doc = nullptr;
};

} // namespace xin_test
