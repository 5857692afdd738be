// Opens a main frame whose menu "&File" holds "&Save" (tag 501, built
// greyed and enabled once the interface is up) and an XI interface window
// "XI-Nav-Probe" with a form of two fields (cids 5 and 6), a native check box
// "&Keep" (cid 8) and two native push buttons "OK" (cid 9, the default) and
// "Other" (cid 10), in the tab order 5, 6, 8, 9, 10, 5. Prints "field <x> <y>",
// the screen point of the first field, then "focus <cid> <reason>" after
// every focus change, "button <cid>" for each activation and "command <tag>"
// for each menu command that reaches the interface or the frame. Each
// activation of the check box hands the default to the other push button;
// after every activation "frames <ok> <other>" says which of the two push
// buttons shows the default frame (1) on the screen. Ends after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/xi_obj.h"
#include "xin/menu.h"

namespace {

constexpr int32_t kSaveTag = 501;

void Print(const char* format, int32_t a, int32_t b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

XiObj* g_itf = nullptr;

// Whether the push button's outermost ring is the dark default frame.
int32_t ShowsDefaultFrame(int32_t cid) {
    XinWindow* w = static_cast<XiBtnData*>(xi_get_obj(g_itf, cid)->data)->window;
    plat::HWND hwnd = w ? w->native->GetSafeHwnd() : nullptr;
    if (!hwnd)
        return -1;
    plat::HDC dc = plat::GetDC(hwnd);
    const plat::COLORREF corner = plat::GetPixel(dc, 0, 0);
    plat::ReleaseDC(hwnd, dc);
    return corner == plat::GetSysColor(plat::COLOR_3DDKSHADOW) ? 1 : 0;
}

// After the repaint that an activation may cause.
void PrintFrames(plat::HWND, plat::UINT, uintptr_t id, plat::DWORD) {
    plat::KillTimer(nullptr, id);
    if (XiItfAlive(g_itf))
        Print("frames %d %d\n", ShowsDefaultFrame(9), ShowsDefaultFrame(10));
}

void Callback(XiObj* itf, XiEvent* e) {
    switch (e->type) {
    case kXiEventFocusDone:
        Print("focus %d %d\n", xi_get_focus(itf)->cid, e->value);
        break;
    case kXiEventButton: {
        const int32_t cid = XiEventObj(e)->cid;
        Print("button %d\n", cid);
        if (cid == 8) {
            const bool ok_is_default = static_cast<XiBtnData*>(xi_get_obj(itf, 9)->data)->default_button;
            (void)xi_button_set_default(xi_get_obj(itf, ok_is_default ? 10 : 9), 1);
        }
        plat::SetTimer(nullptr, 0, 200, PrintFrames);
        break;
    }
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
    xi_add_field_def(form, 6, 50, 10, 150, 65, 8, 40, 0, 0xFFFFFF, 0, 0, 0);
    const XiRect box{100, 10, 124, 120};
    XiObjDef* check = xi_add_button_def(def, 8, &box, 65, "Keep", 9);
    auto* bd = static_cast<XiBtnDef*>(check->type_def);
    bd->kind = kXiBtnCheck;
    bd->native_mode = 2;
    bd->mnemonic = 'K';
    // Two push buttons after the check box in the tab order; OK is the default.
    const XiRect ok_box{140, 10, 166, 90}, other_box{140, 100, 166, 180};
    XiObjDef* ok = xi_add_button_def(def, 9, &ok_box, 65, "OK", 10);
    static_cast<XiBtnDef*>(ok->type_def)->default_button = 1;
    static_cast<XiBtnDef*>(ok->type_def)->native_mode = 2;
    XiObjDef* other = xi_add_button_def(def, 10, &other_box, 65, "Other", 5);
    static_cast<XiBtnDef*>(other->type_def)->native_mode = 2;
    return def;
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
    g_itf = itf;
    XiFlushDeferredEvents();
    XinWindowMenuItemEnable(frame, kSaveTag, 1);
    XinWindow* w = xi_get_window(itf);
    plat::PumpUntilIdle();
    XiRect r{};
    xi_get_rect(xi_get_obj(itf, 5), &r);
    plat::POINT p{r.left + 5, (r.top + r.bottom) / 2};
    plat::ClientToScreen(w->native->GetSafeHwnd(), &p);
    Print("field %d %d\n", p.x, p.y);
    xiprobe::StartDeadline();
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
