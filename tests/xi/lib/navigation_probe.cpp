// Opens a main frame whose menu "&File" holds "&Save" (tag 501, built
// greyed and enabled once the interface is up) and an XI interface window
// "XI-Nav-Probe" with a form of two fields (cids 5 and 6, linked in a loop)
// and a check box "&Keep" (cid 8). Prints "field <x> <y>", the screen point
// of the first field, then "focus <cid> <reason>" after every focus change,
// "button <cid>" for each activation and "command <tag>" for each menu
// command that reaches the interface or the frame. Ends after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xin/menu.h"

namespace {

constexpr int32_t kSaveTag = 501;

void Print(const char* format, int32_t a, int32_t b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

void Callback(XiObj* itf, XiEvent* e) {
    switch (e->type) {
    case kXiEventFocusDone:
        Print("focus %d %d\n", xi_get_focus(itf)->cid, e->value);
        break;
    case kXiEventButton:
        Print("button %d\n", XiEventObj(e)->cid);
        break;
    case kXiEventMenuCommand:
        Print("command %d\n", static_cast<int32_t>(e->v.menu.tag));
        break;
    default:
        break;
    }
}

void FrameHandler(XinWindow*, XinEvent* e) {
    if (e->type == XinEventMenuCommand)
        Print("command %d\n", static_cast<int32_t>(e->v.command.tag));
}

XinMenu* FileMenu() {
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    file->enabled = 1;
    XinMenuItem* save = XinMenuItemCreate("&Save", nullptr);
    save->tag = kSaveTag; // greyed: built without a command id
    XinMenuItemSubInsert(file, 0, save);
    XinMenuItemInsert(menu, 0, file);
    XinMenuItemDestroy(save);
    XinMenuItemDestroy(file);
    return menu;
}

XiObjDef* Definition() {
    XiRect rect{120, 60, 320, 460};
    XiObjDef* def = xi_create_itf_def(1, Callback, &rect, const_cast<char*>("XI-Nav-Probe"), 0);
    auto* id = static_cast<XiItfDef*>(def->type_def);
    id->pixel_units = 1;
    id->back_color = 0xFFFFFF;
    XiObjDef* form = xi_add_form_def(def, 2, 2);
    xi_add_field_def(form, 5, 10, 10, 150, 65, 6, 40, 0, 0xFFFFFF, 0, 0, 0);
    xi_add_field_def(form, 6, 50, 10, 150, 65, 5, 40, 0, 0xFFFFFF, 0, 0, 0);
    const XiRect box{100, 10, 124, 120};
    XiObjDef* check = xi_add_button_def(def, 8, &box, 65, "Keep", 8);
    auto* bd = static_cast<XiBtnDef*>(check->type_def);
    bd->kind = kXiBtnCheck;
    bd->native_mode = 1;
    bd->mnemonic = 'K';
    return def;
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

} // namespace

int main() {
    XinAppBase app("XI-Nav-Probe");
    XinWindow* frame = ProbeFrameStart("XI-Nav-Main");
    if (!frame)
        return 1;
    frame->handler = FrameHandler;
    XinMenu* menu = FileMenu();
    if (XinWindowMenuSet(frame, menu, 1) != 1)
        return 1;
    XiObjDef* def = Definition();
    // The drop-down bitmap is not installed beside the probe: its warning is answered.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    XiObj* itf = xi_create(nullptr, def);
    plat::SetTestAnswerer({});
    if (!itf)
        return 1;
    XiFlushDeferredEvents();
    XinWindowMenuItemEnable(frame, kSaveTag, 1);
    XinWindow* w = xi_get_window(itf);
    plat::PumpUntilIdle();
    XiRect r{};
    xi_get_rect(xi_get_obj(itf, 5), &r);
    plat::POINT p{r.left + 5, (r.top + r.bottom) / 2};
    plat::ClientToScreen(w->native->GetSafeHwnd(), &p);
    Print("field %d %d\n", p.x, p.y);
    plat::SetTimer(nullptr, 0, 15000, GiveUp);
    const int code = app.Run();
    if (XiItfAlive(itf))
        xi_delete(itf);
    plat::PumpUntilIdle();
    xi_def_free(def);
    XinMenuFree(menu);
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
