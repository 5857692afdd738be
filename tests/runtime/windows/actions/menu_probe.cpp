// The application's menu bar and tool bar on a real screen, and the window
// statements' answers there. The main frame "RT-Menus" gets, through the
// start's menu hooks, the menu bar "&File" with "&Run" (enabled) and "&Off"
// (disabled), and the tool bar "Tools" with one button whose picture is
// the file given as the first argument. Each command prints its label
// ("run", "off", "button"); its context menu "&Pick" prints "pick". A window "Sized" with a client area of
// 640 by 480 pixels opens through a Window statement; the probe prints
//   client <x> <y>   the middle of its client area on the screen
//   frame <id>       NativeWindowGet outside a window (the main frame)
//   window <id>      NativeWindowGet inside "Sized"
//   size <w> <h>     WindowPixelSize 3672 and 3671 inside "Sized"
//   front <0|1>      WindowFrontByName "sized" (another case)
//   ready
// and then serves the event loop for 20 seconds.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/actions/window_handle_actions.h"
#include "runtime/windows/actions/window_size_actions.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "tests/runtime/windows/actions/probe_support.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/application.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"
#include "xin/small.h"
#include "xin/toolbar.h"

namespace {

constexpr XiRect kPlace{40, 40, 520, 680}; // top, left, bottom, right: 640 by 480

using probe::AddText;

void AddActions(XiResNodeBuilder& b, const char* label) {
    b.AddProperty(kXiKwCommandActions, kXiKindComposite);
    AddText(b, probe::kLabel, label);
    b.EndComposite(kXiKwCommandActions);
}

XiResNode MenuBarDefinition(const char* picture) {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("MenuBar"), 3010));
    b.AddProperty(kXiKwCvMenuItem, kXiKindComposite);
    AddText(b, kXiKwItemText, "&File");
    for (const char* item : {"&Run", "&Off"}) {
        const char* label = std::strcmp(item, "&Run") == 0 ? "run" : "off";
        b.AddProperty(kXiKwCvMenuItem, kXiKindComposite);
        AddText(b, kXiKwItemText, item);
        if (std::strcmp(item, "&Off") == 0) {
            b.AddProperty(kXiKwItemDisableExpression, kXiKindBoolean);
            (void)b.SetValue(XiValue(true));
        }
        AddActions(b, label);
        b.EndComposite(kXiKwCvMenuItem);
    }
    b.EndComposite(kXiKwCvMenuItem);
    b.AddProperty(kXiKwToolBarGroup, kXiKindComposite);
    AddText(b, kXiKwToolBarName, "Tools");
    b.AddProperty(kXiKwButton4, kXiKindComposite);
    AddText(b, kXiKwButtonBitmap, picture);
    AddActions(b, "button");
    b.EndComposite(kXiKwButton4);
    b.EndComposite(kXiKwToolBarGroup);
    return b.Root();
}

XiResNode SizedDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    probe::AddPlace(b, kPlace);
    AddText(b, 1572, "RT-Sized");
    b.AddProperty(kXiKwPopupMenuName, kXiKindName);
    (void)b.SetValue(XiValue("Pop"));
    return b.Root();
}

// The window's context menu: "&Pick", which prints "pick".
XiResNode PopupDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("PopupMenu"), 3627));
    b.AddProperty(kXiKwCvMenuItem, kXiKindComposite);
    AddText(b, kXiKwItemText, "&Pick");
    AddActions(b, "pick");
    b.EndComposite(kXiKwCvMenuItem);
    return b.Root();
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(0);
}

// Runs a statement of the code, made from a plain node, in the context.
XiValue RunStatement(XiResActionImp& statement, const XiCvContext& context, const XiValue& result) {
    statement.Bind(XiResVariableContext(context));
    (void)statement.Execute(XiResVariableContext(context), result);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    XinAppBase app("RT-Menu-Probe");
    XinWindow* frame = ProbeFrameStart("RT-Menus");
    if (!frame)
        return 1;
    frame->handler = XiTaskEventHandler; // main-frame commands reach the application
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    XinImageCacheInit();
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    application->Projects().SetMainProject(
        XiMake<probe::Project>(XiError(errors), probe::Project::Definitions{{"Sized", &SizedDefinition},
                                                                            {"Pop", &PopupDefinition}}));
    SetGroupActionCreator(&probe::MakeLabel);
    RegisterRuntimeWindows();

    const XiCvContext& root = application->GetRootContext();
    const XiCvStartHooks& start = GetStartHooks();
    XiResourceImp barReader(MenuBarDefinition(argv[1]), XiError(errors));
    XiHandleBase bar;
    start.makeMenuBar(bar, XiString("AppBar"), barReader, root, kXiFirstMenuCommandId);
    start.attachMenuBar(bar, root);
    application->SetMenuBar(bar);

    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), 3113));
    b.AddProperty(kXiKwWindowName, kXiKindName);
    (void)b.SetValue(XiValue("Sized"));
    XiResourceImp reader(b.Root(), XiError(errors));
    auto open = XiMake<XiCvActionWindowImp>(reader, XiResVariableContext(root));
    const XiValue shown(false);
    (void)open->Execute(XiResVariableContext(root), shown);
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Sized"));
    if (!shown.AsBoolean() || window.IsEmpty() || !window->IsKindOf(XiCvWindowImp::StaticTypeId())) {
        std::printf("not shown\n");
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    const XiCvContext inside = static_cast<XiCvWindowImp&>(*window).GetContext();
    XiCvActionNativeWindowGetImp native;
    XiCvActionWindowPixelSizeImp width(true), height(false);
    XiCvActionWindowFrontByNameImp front{XiString("sized")};
    XinRect client{};
    XinWindowClientRectGet(window->GetNativeWindow(), &client);
    XinWindowRectTranslate(window->GetNativeWindow(), XinWindowTaskGet(), &client);
    std::printf("client %d %d\n", (client.left + client.right) / 2, (client.top + client.bottom) / 2);
    std::printf("frame %d\n", RunStatement(native, root, XiValue(int32_t{0})).AsLong());
    std::printf("window %d\n", RunStatement(native, inside, XiValue(int32_t{0})).AsLong());
    std::printf("size %d %d\n", RunStatement(width, inside, XiValue(int32_t{0})).AsLong(),
                RunStatement(height, inside, XiValue(int32_t{0})).AsLong());
    const XinToolbarDef* tools = XinToolbarGet("Tools");
    std::printf("buttons %d\n", tools ? tools->button_count : -1);
    std::printf("front %d\n", RunStatement(front, root, XiValue(false)).AsBoolean() ? 1 : 0);
    for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
        std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
    std::printf("ready\n");
    std::fflush(stdout);
    window.Reset();
    plat::SetTimer(nullptr, 0, 20000, GiveUp);
    const int code = app.Run();
    open.Reset();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    CurrentApplicationHooks().clearCurrentMenu();
    bar.Reset();
    delete application;
    SetGroupActionCreator(nullptr);
    plat::SetTestAnswerer({});
    XinImageCacheFree();
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
