// Opens a main frame and in it the XI interface window "XI-List-Probe" with
// a list (cid 10) over 200 records made by the creators. Prints "cell <x>
// <y>", the screen point of the second shown row's second cell, once shown,
// then "first <record>" whenever the list's first shown record changed after
// a mouse, key or wheel event, and "focus <row> <column>" when a cell took
// the focus. Ends after 15 seconds.
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "tests/xi/lib/record_owner.h"
#include "xi/base/font.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"

namespace {

constexpr int32_t kRecords = 200;
XiObj* g_list = nullptr;
int32_t g_first = -1;

void Print(const char* format, int32_t a, int32_t b = 0) {
    std::printf(format, a, b);
    std::fflush(stdout);
}

void Callback(XiObj* itf, XiEvent* e) {
    xi_test::ServeRecords(e, kRecords);
    if (e->type == kXiEventFocusDone) {
        const XiObj* focus = xi_get_focus(itf);
        if (focus && focus->type == XIT_CELL)
            Print("focus %d %d\n", XiCellRow(focus), focus->column);
    }
    if (e->type != kXiEventXinPost || !g_list)
        return;
    int32_t first = -1, last = -1;
    lm_get_visible_rows(XiListLm(g_list), &first, &last);
    const int32_t record = first >= 0 ? xi_get_rec_at_row(g_list, first) : -1;
    if (record != g_first) {
        g_first = record;
        Print("first %d\n", record);
    }
}

XiObjDef* Definition() {
    XiRect rect{120, 60, 420, 520};
    XiObjDef* def = xi_create_itf_def(1, Callback, &rect, const_cast<char*>("XI-List-Probe"), 0);
    auto* id = static_cast<XiItfDef*>(def->type_def);
    id->pixel_units = 1;
    id->back_color = 0xFFFFFF;
    XiObjDef* list =
        xi_add_list_def(def, 10, 10, 10, 240, kXiAttrVisible | kXiAttrEnabled, 0, 0, 0, 0, 0, 10);
    static_cast<XiListDef*>(list->type_def)->v_scroll_bar = 1;
    xi_add_column_def(list, 20, kXiAttrVisible | kXiAttrEnabled, 1, 12, 30, "First");
    xi_add_column_def(list, 21, kXiAttrVisible | kXiAttrEnabled, 2, 12, 30, "Second");
    return def;
}

} // namespace

int main() {
    XinAppBase app("XI-List-Probe");
    if (!ProbeFrameStart("XI-Itf-List-Main"))
        return 1;
    // The screen, as the application's task record stands for it: wheel points come in its coordinates.
    XinWindow* task = XinWindowRecordNew(nullptr, XinKindTask);
    XinWindowTaskSet(task);
    XiObjDef* def = Definition();
    // The drop-down bitmap is not installed beside the probe: its warning is answered.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    XiObj* itf = xi_create(nullptr, def);
    plat::SetTestAnswerer({});
    if (!itf)
        return 1;
    XiFlushDeferredEvents();
    g_list = xi_get_obj(itf, 10);
    xi_scroll(g_list, 1003, 0);
    XinWindow* w = xi_get_window(itf);
    plat::PumpUntilIdle();
    XiRect cell{};
    LM lm = XiListLm(g_list);
    int32_t first = -1, last = -1;
    lm_get_visible_rows(lm, &first, &last);
    g_first = xi_get_rec_at_row(g_list, first);
    lm_get_cell_rect(&cell, lm, first + 1, 1, true, true);
    plat::POINT p{cell.left + 4, (cell.top + cell.bottom) / 2};
    plat::ClientToScreen(w->native->GetSafeHwnd(), &p);
    Print("cell %d %d\n", p.x, p.y);
    xiprobe::StartDeadline();
    const int code = app.Run();
    if (XiItfAlive(itf))
        xi_delete(itf);
    plat::PumpUntilIdle();
    xi_def_free(def);
    XinWindowTaskSet(nullptr);
    XinWindowRecordDelete(task);
    XiShutdown();
    XiFontReleaseEmpty();
    return code;
}
