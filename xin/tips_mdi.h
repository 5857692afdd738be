#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/ui/tool_tip.h"
#include "xin/window_record.h"

// Tool tips of XI controls, the check state of radio buttons and check
// boxes, and the arrangement of the MDI document windows. A tool is the pair
// (tool window, id): the window's native window, or the MDI client for the
// main frame. Tool texts are cut to kXinTooltipTextMax characters.

constexpr int kXinTooltipTextMax = 80;

// The tool window; *control is null for kinds without tips (3, 4, 11, 12,
// 15), unknown windows and windows without an event core.
plat::CWnd* XinWindowTooltipGet(const XinWindow* window, plat::CToolTipCtrl** control);
uint16_t XinWindowTooltipAdd(XinWindow* window, uint32_t id, const XiRect& rect, const char* text);
void XinWindowTooltipUpdate(XinWindow* window, uint32_t id, const XiRect& rect, const char* text);
void XinWindowTooltipRemove(XinWindow* window, uint32_t id);

// Radio buttons (kind 6) and check boxes (kind 7) only.
void XinButtonCheckSet(XinWindow* window, uint16_t check);
// Checks the selected radio button of the group and unchecks the others.
void XinRadioGroupCheck(const XinWindow* selected, XinWindow* const* windows, int32_t count);
inline uint16_t XinMeasureOnFrame() {
    return 1;
}

// The MDI client of the main frame arranges its documents; nothing without
// a main frame.
void XinMdiCascade();
void XinMdiTile(uint16_t horizontal);
void XinMdiIconsArrange();
void XinMdiActiveMaximize();
// Each document window once, in activation order, ending with the first
// active again; windows that cannot be minimized are stepped past.
void XinMdiMinimizeAll();
void XinMdiRestoreAll();
