// Opens two popup windows, "XI-Win-A" and "XI-Win-B", one after the other,
// then "XI-Win-Pop" anchored just above the bottom of the screen, so that it
// flips above its anchor. Prints "window <title> <x> <y> <width> <height>"
// for each (its client area on the screen, as the native layer has it),
// "anchor <top>" and "list <names in window-list order>", then "ready".
// Ends after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

// A control over a definition of its own: a rectangle that gives the
// interface its size.
class Box : public XiControlImp {
    XI_TYPE_OWN(Box)

public:
    using XiControlImp::XiControlImp;
};

// A rectangle's definition of its own, in pixels.
XiObjDef* RectDef(const XiRect& rect) {
    auto* def = XiTreeNew<XiObjDef>(nullptr);
    def->type = XIT_RECT;
    def->cid = 3;
    auto* rd = XiTreeNew<XiRectDef>(def);
    rd->pixel_rect = rect;
    rd->attrib = kXiAttrVisible | kXiAttrEnabled;
    def->type_def = rd;
    return def;
}

XiHandle<XiWindowImp> Open(const char* title, const XiRect& rect, bool anchored) {
    XiObjDef* def = xi_create_itf_def(1, XiInterfaceEventHandler, nullptr, const_cast<char*>(title), 0);
    static_cast<XiItfDef*>(def->type_def)->pixel_units = 1;
    auto itf = XiMake<XiInterfaceImp>(def);
    itf->AddChild(XiMake<Box>(RectDef(XiRect{0, 0, 120, 200})));
    itf->SetFrameKind(1);
    itf->SetDefinitionRect(rect);
    itf->SetAnchored(anchored);
    auto window = XiMake<XiWindowImp>(XiHandle<XiInterfaceImp>(itf));
    window->SetName(XiString(title));
    if (!window->CreateFrame())
        return {};
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    XinRect client{};
    XinWindowClientRectGet(window->GetNativeWindow(), &client);
    XinWindowRectTranslate(window->GetNativeWindow(), XinWindowTaskGet(), &client);
    std::printf("window %s %d %d %d %d\n", title, client.left, client.top, client.right - client.left,
                client.bottom - client.top);
    return window;
}

} // namespace

int main() {
    XinAppBase app("XI-Win-Probe");
    if (!ProbeFrameStart("XI-Win-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    // Warnings of the start (the drop-down bitmap is not installed beside
    // the probe) are answered.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    XinRect screen{};
    XinWindowClientRectGet(task, &screen);
    XiHandle<XiWindowImp> a = Open("XI-Win-A", XiRect{60, 80, 60, 80}, false);
    XiHandle<XiWindowImp> b = Open("XI-Win-B", XiRect{100, 320, 100, 320}, false);
    const XiRect anchor{screen.bottom - 40, 500, screen.bottom - 20, 600};
    XiHandle<XiWindowImp> pop = Open("XI-Win-Pop", anchor, true);
    plat::SetTestAnswerer({});
    if (a.IsEmpty() || b.IsEmpty() || pop.IsEmpty())
        return 1;
    std::printf("anchor %d\n", anchor.top);
    std::string names;
    XiHandle<XiWindowImp> w;
    for (bool more = XiWindowImp::FirstWindow(w); more; more = XiWindowImp::NextWindow(w))
        names += std::string(" ") + w->GetName().c_str();
    std::printf("list%s\nready\n", names.c_str());
    std::fflush(stdout);
    xiprobe::StartDeadline();
    const int code = app.Run();
    XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
    plat::PumpUntilIdle();
    XiShutdown();
    XiFontReleaseEmpty();
    return code == 2 ? 0 : code;
}
