// Opens a main frame and in it the borderless popup "XI-List-Probe" with a
// row-mode list of 20 records and three movable columns; the cells of the
// second column have the tool tips "tip r<record>". Prints "row <x> <y>"
// (the screen point of the second row's first cell), "tipcell <x> <y>" (the
// third row's second cell) and "heading <x> <y> <to>" (the first heading
// and a point past the third's right edge) once shown; then "select
// <record>" for every row the list selects, "tip <text>" for every tool tip
// that shows, and "move <from> <to>" for every column it moves. Ends after
// 15 seconds, or once a column has moved.
#include <cstdio>
#include <cstring>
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
#include "xin/tips_mdi.h"
#include "xin/window_classes.h"
#include "xin/window_create.h"

namespace {

constexpr int32_t kRecords = 20;
LM g_list = nullptr;

void Owner(LmEvent* e) {
    const auto asked = static_cast<int32_t>(e->words[kLmWordTarget]);
    switch (e->type) {
    case kLmEvCellRequest:
        ProbeServeRows(e, kRecords);
        if (e->column == 1 && !e->words[kLmWordTip]) { // a cell keeps the tip it was given
            const std::string tip = "tip r" + std::to_string(asked);
            auto* copy = static_cast<char*>(XinMemoryAlloc(static_cast<uint32_t>(tip.size() + 1)));
            std::memcpy(copy, tip.c_str(), tip.size() + 1);
            e->words[kLmWordTip] = reinterpret_cast<uintptr_t>(copy);
        }
        return;
    case kLmEvSelect:
        std::printf("select %d\n", lm_get_rec_at_row(e->lm, e->row));
        std::fflush(stdout);
        return;
    case kLmEvColumnMove:
        std::printf("move %d %d\n", e->column, static_cast<int32_t>(e->words[kLmWordToColumn]));
        std::fflush(stdout);
        plat::PostQuitMessage(0);
        return;
    default:
        ProbeServeRows(e, kRecords);
        return;
    }
}

void Handler(XinWindow*, XinEvent* event) {
    if (g_list)
        lm_event(nullptr, g_list, event);
}

uint32_t TipId(void*) {
    static uint32_t next = 65538;
    return next++;
}

XinWindow* g_popup = nullptr;

// Reports each tool tip the popup's tip control shows.
void WatchTips(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    static std::string last;
    plat::CToolTipCtrl* control = nullptr;
    XinWindowTooltipGet(g_popup, &control);
    const std::string shown = control ? control->GetShownText() : std::string();
    if (shown != last && !shown.empty()) {
        std::printf("tip %s\n", shown.c_str());
        std::fflush(stdout);
    }
    last = shown;
}

} // namespace

int main() {
    XinAppBase app("XI-List-Probe");
    if (!ProbeFrameStart("XI-List-Main"))
        return 1;
    XiRect rect{100, 100, 400, 500};
    XinWindowDef def{};
    def.rect = &rect;
    def.style = 6;
    def.popup_mode = 3;
    def.title = "XI-List-Probe";
    def.visible = 1;
    def.enabled = 1;
    def.back_color = 0xFFFFFF;
    def.handler = Handler;
    XinWindow* popup = nullptr;
    if (XinWindowCreate(&popup, &def) != 1 || !popup)
        return 1;
    g_popup = popup;
    LmServices services{};
    services.tip_id_next = TipId;
    lm_set_services(&services);
    XiFontHandle font;
    XiFontGet(font, 3, 12, false, false, false);
    LmDef list{};
    list.rect = XiRect{10, 10, 250, 380};
    list.callback = Owner;
    list.font = font;
    list.attrib = kLmEnabled | kLmListVisible;
    list.single_select = 1;
    list.move_columns = 1;
    g_list = lm_create(popup, &list);
    for (int32_t c = 0; c < 3; ++c)
        lm_create_column(g_list, c, kLmEnabled | (c == 0 ? kLmColumnSelectRow : 0), 80,
                         ("h" + std::to_string(c)).c_str());
    lm_row_window_home(g_list);
    XinWindowRectInvalidate(popup, nullptr);
    plat::POINT origin{0, 0};
    plat::ClientToScreen(popup->native->GetSafeHwnd(), &origin);
    XiRect cell{};
    lm_get_cell_rect(&cell, g_list, 1, 0, true, true);
    std::printf("row %d %d\n", origin.x + (cell.left + cell.right) / 2,
                origin.y + (cell.top + cell.bottom) / 2);
    char text[16];
    for (int32_t r = 0; r < 4; ++r)
        lm_get_text(g_list, text, sizeof text, r, 1, 0); // the cells ask for their texts and tips
    lm_get_cell_rect(&cell, g_list, 2, 1, true, true);
    std::printf("tipcell %d %d\n", origin.x + (cell.left + cell.right) / 2,
                origin.y + (cell.top + cell.bottom) / 2);
    XiRect first{}, last{};
    lm_get_rect(g_list, kLmHeading, 0, &first);
    lm_get_rect(g_list, kLmHeading, 2, &last);
    std::printf("heading %d %d %d\n", origin.x + (first.left + first.right) / 2,
                origin.y + (first.top + first.bottom) / 2, origin.x + last.right - 2);
    std::fflush(stdout);
    xiprobe::StartDeadline();
    plat::SetTimer(nullptr, 0, 100, WatchTips);
    const int code = app.Run();
    lm_delete(g_list);
    font = XiFontHandle();
    XiFontReleaseDefault();
    XiFontReleaseEmpty();
    return code;
}
