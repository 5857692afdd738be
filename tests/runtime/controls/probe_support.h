#pragma once

// What the Xvfb probes of the runtime share: a project without resources,
// definition builders, the start and end of a runtime application over the
// probe's main frame, and a window read, shown and run until the probe quits
// or its time is up.

#include <cstdio>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/controls/registration.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/window.h"
#include "xi/lib/lib_init.h"
#include "xin/main_frame.h"

namespace ctlprobe {

// A project whose resources are all missing: the probes build their windows
// from definitions of their own.
class EmptyProject : public XiResProjectImp {
public:
    explicit EmptyProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/probe"), errors, XiString(), XiString(), XiString(),
                          XiString()) {}
    void FindResource(XiResource& out, const XiString&, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        out.Reset();
    }
};

inline void Int(XiResNodeBuilder& b, XiResKeywordId id, int32_t value,
                XiResPropertyKind kind = kXiKindInteger) {
    b.AddProperty(id, kind);
    (void)b.SetValue(XiValue(value));
}

inline void Text(XiResNodeBuilder& b, XiResKeywordId id, const char* text) {
    b.AddProperty(id, kXiKindString);
    (void)b.SetValue(XiValue(text));
}

// Reads past the composite the reader stands on (an action group the probe
// replaces with its own action).
inline void SkipComposite(XiResourceImp& reader) {
    if (reader.ExpectComposite())
        while (reader.NextInOrder()) {
        }
}

// The group creator of a probe whose windows run no action groups.
inline XiResActionImp* NoGroups(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    SkipComposite(reader);
    return nullptr;
}

// The runtime window read from the definition.
inline XiHandle<XiCvWindowImp> ReadWindow(const XiResNode& definition,
                                          const XiHandle<XiErrorGroupImp>& errors, const char* name) {
    XiResource reader = XiMake<XiResourceImp>(definition, XiError(errors));
    return XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString(name), XiResAction(),
                                 XiResAction());
}

// The window's control of the id as the kind the probe drives; null when it
// has none of that kind.
template <typename T> T* FindControl(XiCvWindowImp& window, int32_t id) {
    XiHandle<XiControlImp> found;
    window.GetCvInterface().FindById(found, id);
    return dynamic_cast<T*>(found.Get());
}

// The code a probe quits with when its time is up.
inline int gGiveUpCode = 0;
inline void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(gGiveUpCode);
}

// Shows the window and runs the probe's event loop: the errors that reading
// the window reported are printed, the watch runs at once and every 100 ms,
// and after the time limit the loop ends with the give-up code. Answers the
// loop's code, or 1 after "not shown".
inline int ShowAndRun(XinAppBase& app, XiCvWindowImp& window, const XiHandle<XiErrorGroupImp>& errors,
                      plat::TIMERPROC watch, plat::UINT limitMs, int giveUpCode) {
    if (!window.Show() || !window.GetNativeWindow()) {
        std::printf("not shown\n");
        return 1;
    }
    plat::PumpUntilIdle();
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
    watch(nullptr, 0, 0, 0);
    plat::SetTimer(nullptr, 0, 100, watch);
    gGiveUpCode = giveUpCode;
    plat::SetTimer(nullptr, 0, limitMs, GiveUp);
    return app.Run();
}

// The runtime application of a probe: the main frame of the title, the
// application with an empty project, the group creator and the runtime
// controls registered. End closes every window and shuts the library down.
class RuntimeProbe {
public:
    bool Start(const char* frameTitle,
               XiResActionImp* (*groups)(XiResourceImp&, const XiHandle<XiResVariableContextImp>&)) {
        frame_ = ProbeFrameStart(frameTitle);
        if (!frame_)
            return false;
        XinWindowTaskSet(XinWindowRecordNew(nullptr, XinKindTask));
        plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
        application_ = new XiCvApplication;
        errors_ = XiMake<XiErrorGroupImp>();
        application_->SetErrorHandler(errors_);
        application_->SetMainProject(XiMake<EmptyProject>(XiError(errors_)));
        SetGroupActionCreator(groups);
        RegisterRuntimeControlMakers();
        RegisterRuntimeControls();
        return true;
    }
    void End() {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        delete application_;
        application_ = nullptr;
        SetGroupActionCreator(nullptr);
        plat::SetTestAnswerer({});
        XiShutdown();
        XiFontReleaseEmpty();
    }
    XinWindow* Frame() const { return frame_; }
    XiCvApplication* Application() const { return application_; }
    const XiHandle<XiErrorGroupImp>& Errors() const { return errors_; }

private:
    XinWindow* frame_ = nullptr;
    XiCvApplication* application_ = nullptr;
    XiHandle<XiErrorGroupImp> errors_;
};

} // namespace ctlprobe
