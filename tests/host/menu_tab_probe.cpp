// Opens the main frame "XIN-Probe" with a menu bar set through the window
// calls ("&File": "&Open" 101 with Ctrl+O, "&Close" 102 greyed with Ctrl+W)
// and a child window holding a folder-tab control ("One", "Two", "Three",
// ids 1..3). Prints "ready <x> <y>": the middle of the second tab from the
// frame's client origin; then every menu command ("event 16 <tag>") and
// control event ("event 17 <kind> <changing> <tab id>") of either window.
// Ends after 20 seconds or when killed.
#include <cstdio>

#include "host/app.h"
#include "host/main_frame.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "xin/controls/tab_control.h"
#include "xin/controls/tab_defs.h"
#include "xin/menu.h"
#include "xin/window_create.h"

namespace {

void Handler(XinWindow*, XinEvent* event) {
    if (event->type == XinEventMenuCommand)
        std::printf("event 16 %u\n", event->v.command.tag);
    else if (event->type == XinEventControl)
        std::printf("event 17 %d %u %d\n", event->v.control.kind, event->v.control.position,
                    event->v.control.action);
    std::fflush(stdout);
}

void GiveUp(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    plat::PostQuitMessage(2);
}

XinMenu* FileMenu() {
    XinMenu* menu = XinMenuCreate(nullptr);
    XinMenuItem* file = XinMenuItemCreate("&File", nullptr);
    file->enabled = 1;
    XinMenuItem* open = XinMenuItemCreate("&Open", nullptr);
    open->tag = 101;
    open->enabled = 1;
    XinMenuItemAcceleratorAdd(open, 'o', 1, 0, 0);
    XinMenuItem* close = XinMenuItemCreate("&Close", nullptr);
    close->tag = 102;
    XinMenuItemAcceleratorAdd(close, 'w', 1, 0, 0);
    XinMenuItemSubInsert(file, 0, open);
    XinMenuItemSubInsert(file, 1, close);
    XinMenuItemInsert(menu, 0, file);
    for (XinMenuItem* item : {open, close, file})
        XinMenuItemDestroy(item);
    return menu;
}

XinWindow* ChildWindow() {
    XiRect rect{10, 10, 210, 410};
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 6;
    def.visible = 1;
    def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = Handler;
    def.parent = XinWindowMainFrameGet();
    XinWindow* child = nullptr;
    return XinWindowCreate(&child, &def) == 1 ? child : nullptr;
}

} // namespace

int main() {
    CVUROZAApp app("XIN-Probe");
    CMainFrame* frame = XinHostStart("XIN-Probe", Handler);
    if (!frame)
        return 1;
    XinMenu* menu = FileMenu();
    if (XinWindowMenuSet(XinWindowMainFrameGet(), menu, 1) != 1)
        return 1;
    XinWindow* child = ChildWindow();
    if (!child)
        return 1;
    XinTabControlDef* def = XinTabControlDefCreate(5, XiRect{0, 0, 40, 300}, 0, 0);
    const char* texts[] = {"One", "Two", "Three"};
    for (int32_t i = 0; i < 3; ++i) {
        XinTabDef* tab = XinTabDefAdd(def);
        XinTabDefIdSet(tab, i + 1);
        XinTabDefTextSet(tab, texts[i]);
    }
    if (XinTabControlCreate(child, def) != 1)
        return 1;
    CXinTabControl* tabs = XinTabControlFind(child, 5);
    plat::PumpUntilIdle();
    plat::RECT second{};
    tabs->GetItemRect(1, &second);
    plat::POINT middle{(second.left + second.right) / 2, (second.top + second.bottom) / 2}, origin{0, 0};
    plat::ClientToScreen(tabs->GetSafeHwnd(), &middle);
    plat::ClientToScreen(frame->GetSafeHwnd(), &origin);
    // The frame's surface on the X server starts with its menu bar.
    const int bar = plat::GetSystemMetrics(plat::SM_CYMENU);
    std::printf("ready %d %d\n", middle.x - origin.x, middle.y - origin.y + bar);
    std::fflush(stdout);
    plat::SetTimer(nullptr, 0, 20000, GiveUp);
    const int code = app.Run();
    XinHostStop();
    XinTabControlDefFree(def);
    XinMenuFree(menu);
    return code;
}
