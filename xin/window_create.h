#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xin/event.h"
#include "xin/window_record.h"

// The window definition and the creators of the native windows that hold XI
// interfaces: MDI document windows (record kind 1), popups (kind 2, modal
// ones with a loop of their own) and child windows of the MDI client (kind
// 13). Every creator builds the native window, the record, attaches it to
// the window's event core, runs the start event and shows the window.
// XinWindowCreate hands the control kinds (buttons 4..6, scroll bars 7 and
// 8, animations 14, ActiveX 15) to their own creators, docking windows and
// bars (styles 4 and 5) to theirs. GUI thread only.

struct XinMenu;

// What the caller zero-fills and sets; the creators may rewrite rect.
struct XinWindowDef {
    uint32_t id;
    uint32_t kind; // 0 window, 4..6 buttons, 7/8 scroll bars, 14 animation, 15 ActiveX
    XiRect* rect;  // the wanted client area in the parent's client coordinates
    const char* title;
    const char* prog_id;
    const char* toolbar_names;
    void* icon_image;
    uint32_t style; // 0 sizable, 1 thin, 2 document, 3 dialog, 4 docking window, 5 docking bar, 6 no border
    int16_t vscroll, hscroll, system_menu, context_help, visible, enabled, minimize_box;
    int16_t start_minimized, start_maximized, sheet_tab, title_bar;
    int32_t dock_sides;
    uint32_t dock_side;
    int32_t dock_row, dock_column;
    uint32_t popup_mode; // 0 none, 1 disabling, 2 modal, 3 owned by the main frame, 4 drop-down
    XinWindow* parent;
    XinMenu* menu;
    uint32_t icon_res;
    uintptr_t app_data; // pointer-wide: the class layer keeps the owning control here
    XinEventHandler handler;
    uint32_t back_color;
    int16_t no_maximize_box, own_scroll_bar, center, native_flag;
    uint32_t design_mode;
    int16_t repaint, text_left, top_level;
};

// Number of modal loops running; set while the end-of-modal message was seen.
extern int16_t XinModalEnd;
// An icon the host may set at start-up for windows that name none.
extern plat::HICON XinDefaultIcon;

// 1 with the new record in *out; 1 without a record when the window
// destroyed itself during its start event; 0 on failure and after a modal
// window ended.
int16_t XinWindowCreate(XinWindow** out, XinWindowDef* def);
uint32_t XinDocWindowCreate(XinWindow** out, XinWindowDef* def);
uint32_t XinPopupWindowCreate(XinWindow** out, XinWindowDef* def);
uint32_t XinChildWindowCreate(XinWindow** out, XinWindowDef* def);

// Turns the wanted client rectangle into the outer one for the style and
// keeps it inside the main frame's client area.
void XinWindowDefRectFit(XinWindowDef* def);

// The native styles the creators compute; follow_maximized: the active
// document window is maximized.
uint32_t XinDocWindowStyle(const XinWindowDef& def, bool follow_maximized);
uint32_t XinPopupWindowStyle(const XinWindowDef& def);
uint32_t XinChildWindowStyle(const XinWindowDef& def);

// The name of the window class every XI window uses (registered on first use).
const char* XinWindowClassName();
// A plain child window (record kind 13) inside the parent's window at the
// rectangle (the parent's client coordinates), with its own event core and
// handler: the panes that other windows hold. 0 without a parent or a
// rectangle.
uint32_t XinPaneWindowCreate(XinWindow** out, XinWindowDef* def);
// A docking bar of the main frame holding the XI window (record kind 9).
uint32_t XinDockBarCreate(XinWindow** out, XinWindowDef* def);
// A docking view of the main frame (record kind 14): docked at the side of
// dock_side (1 top, 2 bottom, 4 left, 8 right), any other value floats it.
uint32_t XinDockWindowCreate(XinWindow** out, XinWindowDef* def);
