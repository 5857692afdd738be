// Opens the project window "Hello" through a Window statement on the
// screen: background colour 0x3366CC (1526) and its place from 1513-1516,
// a key handler for Enter and one for Escape. Prints "window <x> <y>
// <width> <height>" (its client area on the screen), then "ready"; each key
// handler prints its key when it runs, the Escape handler closes the window
// and the probe prints "closed" once it is. Ends when the window is closed,
// or after 15 seconds.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/runtime/windows/actions/probe_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr uint32_t kBackground = 0x3366CC;
constexpr XiRect kPlace{100, 120, 260, 420}; // top, left, bottom, right
// Composites nest as in a text definition: each AddProperty of a composite must be closed by
// EndComposite with the same id, innermost first. Both handlers get a key list and then an action
// block, and the label in that block is the text the AfterRun callback in main compares.
XiResNode HelloDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    probe::AddInt(b, 1526, kXiKindLong, static_cast<int32_t>(kBackground));
    probe::AddPlace(b, kPlace);
    b.AddProperty(1572, kXiKindString);
    (void)b.SetValue(XiValue("RT-Hello"));
    for (const auto& [key, label] :
         std::vector<std::pair<int32_t, const char*>>{{13, "enter"}, {27, "escape"}}) {
        b.AddProperty(kXiKwKeyHandler, kXiKindComposite);
        b.AddProperty(kXiKwKeyList, kXiKindComposite);
        probe::AddInt(b, kXiKwKeyCode, kXiKindInteger, key);
        probe::AddInt(b, kXiKwKeyModifiers, kXiKindKeyword, kXiKwKeyAnyModifiers);
        b.EndComposite(kXiKwKeyList);
        b.AddProperty(kXiKwActions, kXiKindComposite);
        b.AddProperty(probe::kLabel, kXiKindString);
        (void)b.SetValue(XiValue(label));
        b.EndComposite(kXiKwActions);
        b.EndComposite(kXiKwKeyHandler);
    }
    return b.Root();
}

// Exit code 2 marks a time-out, apart from 0 for a closed window and 1 for a failed start.
void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

// Runs on a 100 ms timer and looks the window up by name on each tick, so no handle is held
// between ticks. A name that is no longer found counts as closed, just like a window found in the
// closed state.
void WatchClosed(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Hello"));
    if (window.IsEmpty() || window->IsClosed()) {
        std::printf("closed\n");
        std::fflush(stdout);
        plat::PostQuitMessage(0);
    }
}

} // namespace

int main() {
    XinAppBase app("RT-Win-Probe");
    if (!ProbeTaskStart("RT-Main"))
        return 1;
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    application->Projects().SetMainProject(
        XiMake<probe::Project>(XiError(errors), probe::Project::Definitions{{"Hello", &HelloDefinition}}));
    // The Escape handler closes the window too.
    probe::LabelAction::AfterRun() = [](const std::string& label) {
        // Enter's label ends here and leaves the window open.
        if (label != "escape")
            return;
        XiHandle<XiWindowImp> window;
        XiCvFindWindowByName(window, XiString("Hello"));
        if (window.IsSet())
            (void)window->Close(true);
    };
    // Installed before the statement runs, so that the key handlers' action blocks can be made as
    // label actions; taken out again during the clean-up.
    SetGroupActionCreator(&probe::MakeLabel);

    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), 3113));
    b.AddProperty(kXiKwWindowName, kXiKindName);
    (void)b.SetValue(XiValue("Hello"));
    XiResourceImp reader(b.Root(), XiError(errors));
    auto statement = XiMake<XiCvActionWindowImp>(reader, XiResVariableContext(application->GetRootContext()));
    // Execute writes its answer through this value although it is const. Starting at false means a
    // true below can come from the statement alone.
    const XiValue shown(false);
    (void)statement->Execute(XiResVariableContext(application->GetRootContext()), shown);
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Hello"));
    if (!shown.AsBoolean() || window.IsEmpty() || !window->GetNativeWindow()) {
        // The three digits tell how far it got: "1 1 0" means the statement answered true and the
        // window was found, but it has no native window.
        std::printf("not shown: %d %d %d\n", shown.AsBoolean() ? 1 : 0, window.IsSet() ? 1 : 0,
                    window.IsSet() && window->GetNativeWindow() ? 1 : 0);
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    XinRect client{};
    XinWindowClientRectGet(window->GetNativeWindow(), &client);
    // Moves the rectangle from the window's own coordinates to those of the task window. Right
    // minus left and bottom minus top stay the same under the move, so the printed size is still
    // that of the client area.
    XinWindowRectTranslate(window->GetNativeWindow(), XinWindowTaskGet(), &client);
    std::printf("window %d %d %d %d\nready\n", client.left, client.top, client.right - client.left,
                client.bottom - client.top);
    // Output to a pipe is buffered, so without the flush a waiting reader might not see "ready"
    // until the probe ends.
    std::fflush(stdout);
    // Dropped before the message loop, so that this handle does not keep the window object alive
    // while WatchClosed looks for it.
    window.Reset();
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    plat::SetTimer(nullptr, 0, 100, WatchClosed);
    // The code is kept until the clean-up below is done.
    const int code = app.Run();
    // Order matters: the statement goes first, then windows still open after a time-out are closed
    // and their pending messages handled, and then the application they ran in is deleted.
    statement.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    delete application;
    SetGroupActionCreator(nullptr);
    plat::SetTestAnswerer({});
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
