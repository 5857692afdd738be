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
#include "tests/xi/lib/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

constexpr uint32_t kBackground = 0x3366CC;
constexpr XiRect kPlace{100, 120, 260, 420}; // top, left, bottom, right
constexpr XiResKeywordId kLabel = 9001;      // the probe's own action text

// What a key handler's actions do here: print their label; "escape" closes
// the window too.
class LabelAction : public XiResActionImp {
    XI_TYPE_KIND(LabelAction, XiResActionImp)

public:
    explicit LabelAction(std::string label) : label_(std::move(label)) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue&) override {
        std::printf("%s\n", label_.c_str());
        std::fflush(stdout);
        if (label_ == "escape") {
            XiHandle<XiWindowImp> window;
            XiCvFindWindowByName(window, XiString("Hello"));
            if (window.IsSet())
                (void)window->Close(true);
        }
        return kXiExecuteGoOn;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<LabelAction>(label_); }

private:
    std::string label_;
};

XiResActionImp* MakeLabel(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    std::string label;
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (reader.GetKeywordId() == kLabel)
                label = reader.GetString().c_str();
    }
    return new LabelAction(label);
}

void AddInt(XiResNodeBuilder& b, XiResKeywordId id, XiResPropertyKind kind, int32_t value) {
    b.AddProperty(id, kind);
    (void)b.SetValue(XiValue(value));
}

XiResNode HelloDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    AddInt(b, 1526, kXiKindLong, static_cast<int32_t>(kBackground));
    AddInt(b, 1513, kXiKindInteger, kPlace.top);
    AddInt(b, 1514, kXiKindInteger, kPlace.left);
    AddInt(b, 1515, kXiKindInteger, kPlace.bottom);
    AddInt(b, 1516, kXiKindInteger, kPlace.right);
    b.AddProperty(1572, kXiKindString);
    (void)b.SetValue(XiValue("RT-Hello"));
    for (const auto& [key, label] :
         std::vector<std::pair<int32_t, const char*>>{{13, "enter"}, {27, "escape"}}) {
        b.AddProperty(kXiKwKeyHandler, kXiKindComposite);
        b.AddProperty(kXiKwKeyList, kXiKindComposite);
        AddInt(b, kXiKwKeyCode, kXiKindInteger, key);
        AddInt(b, kXiKwKeyModifiers, kXiKindKeyword, kXiKwKeyAnyModifiers);
        b.EndComposite(kXiKwKeyList);
        b.AddProperty(kXiKwActions, kXiKindComposite);
        b.AddProperty(kLabel, kXiKindString);
        (void)b.SetValue(XiValue(label));
        b.EndComposite(kXiKwActions);
        b.EndComposite(kXiKwKeyHandler);
    }
    return b.Root();
}

// The project of the one window.
class ProbeProject : public XiResProjectImp {
public:
    explicit ProbeProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/probe"), errors, XiString(), XiString(), XiString(), XiString()),
          errors(errors) {}
    XiError errors;
    void FindResource(XiResource& out, const XiString& name, int32_t, const XiString&, const int32_t*,
                      uint8_t) override {
        out.Reset();
        if (std::strcmp(name.c_str(), "Hello") == 0)
            out = XiMake<XiResourceImp>(HelloDefinition(), errors);
    }
};

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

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
    if (!ProbeFrameStart("RT-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    auto* application = new XiCvApplication;
    auto errors = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(errors);
    application->SetMainProject(XiMake<ProbeProject>(XiError(errors)));
    SetGroupActionCreator(&MakeLabel);

    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Statement"), 3113));
    b.AddProperty(kXiKwWindowName, kXiKindName);
    (void)b.SetValue(XiValue("Hello"));
    XiResourceImp reader(b.Root(), XiError(errors));
    auto statement = XiMake<XiCvActionWindowImp>(reader, XiResVariableContext(application->GetRootContext()));
    const XiValue shown(false);
    (void)statement->Execute(XiResVariableContext(application->GetRootContext()), shown);
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, XiString("Hello"));
    if (!shown.AsBoolean() || window.IsEmpty() || !window->GetNativeWindow()) {
        std::printf("not shown: %d %d %d\n", shown.AsBoolean() ? 1 : 0, window.IsSet() ? 1 : 0,
                    window.IsSet() && window->GetNativeWindow() ? 1 : 0);
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            std::printf("error %s\n", errors->GetErrorAt(i)->GetMessage().c_str());
        return 1;
    }
    XinRect client{};
    XinWindowClientRectGet(window->GetNativeWindow(), &client);
    XinWindowRectTranslate(window->GetNativeWindow(), XinWindowTaskGet(), &client);
    std::printf("window %d %d %d %d\nready\n", client.left, client.top, client.right - client.left,
                client.bottom - client.top);
    std::fflush(stdout);
    window.Reset();
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    plat::SetTimer(nullptr, 0, 100, WatchClosed);
    const int code = app.Run();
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
