#pragma once

#include <string>

#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"

// The main frame of the Xvfb probes: made, given its native record and
// shown. The record is returned (null when the frame cannot be made).
inline XinWindow* ProbeFrameStart(const char* title) {
    XinServicesInstall();
    auto* frame = new XinFrameBase;
    XinMainFrameSet(frame);
    XinAppInitialised = 1;
    if (!frame->Create(nullptr, title, plat::WS_OVERLAPPEDWINDOW, plat::RECT{40, 40, 640, 440}))
        return nullptr;
    if (plat::CWinApp* app = plat::AfxGetApp())
        app->m_pMainWnd = frame;
    XinWindow* record = XinWindowRecordNew(frame, XinKindMainFrame);
    frame->GetCore()->XinWCoreAttach(record, 0, true, 0, false);
    XinWindowSignatureSet(record, kXinWindowSignature);
    XinWindowStore(record);
    frame->GetCore()->XinWCoreStart();
    xin_started = 1;
    frame->ShowWindow(plat::SW_SHOW);
    frame->UpdateWindow();
    return record;
}

// The probe's main frame as ProbeFrameStart makes it, then the task window,
// and the platform's questions answered with nothing, so that no dialog of
// the system waits for a user. The frame's record, or null when the frame
// cannot be made.
inline XinWindow* ProbeTaskStart(const char* frameTitle) {
    XinWindow* frame = ProbeFrameStart(frameTitle);
    if (!frame)
        return nullptr;
    XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    return frame;
}
