// Opens a main frame and two free-standing borderless windows side by side,
// "XI-Drag-Source" and "XI-Drag-Target", each with a list of 20 records
// whose first column selects rows; the source's rows can be dragged and its
// second row is selected. While rows are dragged the source list gets the
// mouse of both windows, as the XI layer hands it. Prints "from <x> <y>"
// (the screen point of the source's second row) and "to <x> <y>" (the
// target's third row) once shown, then "drop <list> <row> <record>" for the
// drop (list "target" or "source") and ends; gives up after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xi/list/served_rows.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/list/list_manager.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/window_classes.h"
#include "xin/window_create.h"
#include "xin/window_ops.h"
#include "xin/window_record.h"

namespace {

constexpr int32_t kRecords = 20;
LM g_source = nullptr;
LM g_target = nullptr;
LM g_captured = nullptr; // the list that drags rows, as the XI layer keeps it
XinWindow* g_source_popup = nullptr;

void Owner(LmEvent* e) {
    if (e->type == kLmEvDrop) {
        const auto on = reinterpret_cast<LM>(e->words[kLmWordDropList]);
        std::printf("drop %s %d %d\n", on == g_target ? "target" : "source", e->row,
                    static_cast<int32_t>(e->words[kLmWordDropRecord]));
        std::fflush(stdout);
        plat::PostQuitMessage(0);
        return;
    }
    const bool row = e->type != kLmEvCellRequest;
    if (ProbeServeRows(e, kRecords) && row && e->lm == g_source && !e->words[kLmWordRefused])
        e->words[kLmWordAttrib] = kLmRowDraggable;
}

bool IsMouse(const XinEvent* event) {
    return event->type == XinEventMouseDown || event->type == XinEventMouseUp ||
           event->type == XinEventMouseMove || event->type == XinEventMouseDouble;
}

void Handler(XinWindow* window, XinEvent* event) {
    if (g_captured && IsMouse(event)) {
        lm_event(nullptr, g_captured, event);
        return;
    }
    LM own = window == g_source_popup ? g_source : g_target;
    if (own)
        lm_event(nullptr, own, event);
}

XinWindow* Popup(const char* title, XiRect rect) {
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 6;
    def.top_level = 1; // two of them: neither modal nor closed when the other is active
    def.title = title;
    def.visible = 1;
    def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = Handler;
    XinWindow* popup = nullptr;
    return XinWindowCreate(&popup, &def) == 1 ? popup : nullptr;
}

LM MakeList(XinWindow* window, const XiFontHandle& font, bool drag) {
    LmDef list{};
    list.rect = XiRect{10, 10, 250, 200};
    list.callback = Owner;
    list.font = font;
    list.attrib = kLmEnabled | kLmListVisible;
    list.drag_rows = drag ? 1 : 0;
    LM lm = lm_create(window, &list);
    lm_create_column(lm, 0, kLmEnabled | kLmColumnSelectRow, 60, "sel");
    lm_create_column(lm, 1, kLmEnabled, 100, "text");
    lm_row_window_home(lm);
    XinWindowRectInvalidate(window, nullptr);
    return lm;
}

void PrintPoint(const char* name, XinWindow* window, LM lm, int32_t row) {
    plat::POINT origin{0, 0};
    plat::ClientToScreen(window->native->GetSafeHwnd(), &origin);
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, row, 0, true, true);
    std::printf("%s %d %d\n", name, origin.x + (cell.left + cell.right) / 2,
                origin.y + (cell.top + cell.bottom) / 2);
}

} // namespace

int main() {
    XinAppBase app("XI-Drag-Probe");
    if (!ProbeFrameStart("XI-Drag-Main"))
        return 1;
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask); // the screen, as the program has it
    XinWindowTaskSet(task);
    g_source_popup = Popup("XI-Drag-Source", XiRect{100, 60, 380, 300});
    XinWindow* target = Popup("XI-Drag-Target", XiRect{100, 400, 380, 640});
    if (!g_source_popup || !target)
        return 1;
    LmServices services{};
    services.trap_mouse = [](void*) { XinWindowMouseTrap(g_source_popup, 0); }; // as the XI layer does
    services.capture_mouse = [](void*, bool on) { g_captured = on ? g_source : nullptr; }; // only it drags
    lm_set_services(&services);
    XiFontHandle font;
    XiFontGet(font, 3, 12, false, false, false);
    g_source = MakeList(g_source_popup, font, true);
    g_target = MakeList(target, font, false);
    lm_set_attrib(g_source, kLmRow, 1, 0, kLmSelected | kLmRowDraggable, 0); // the row to drag, selected
    PrintPoint("from", g_source_popup, g_source, 1);
    PrintPoint("to", target, g_target, 2);
    std::fflush(stdout);
    xiprobe::StartDeadline();
    const int code = app.Run();
    lm_delete(g_source);
    lm_delete(g_target);
    XinWindowTaskSet(nullptr);
    XinWindowRecordDelete(task);
    font = XiFontHandle();
    XiFontReleaseDefault();
    XiFontReleaseEmpty();
    return code;
}
