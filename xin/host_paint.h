#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "platform/gdi/gdi.h"
#include "xin/window_record.h"

// Comparisons and painters the host gives the native layer. There are no
// visual styles here: every painter draws the classic look, and the themed
// tab painter answers 0 so that callers draw tabs themselves.

// Negative, 0 or positive like lstrcmp / lstrcmpi.
int32_t XinStringCompare(const char* a, const char* b);
int32_t XinStringCompareNoCase(const char* a, const char* b);
// 0 when the first n characters agree.
int32_t XinStringCompareN(const char* a, const char* b, int32_t n);

// The visual-styles painters the host may give: whether themes are on, and
// the painter of one part of a themed tab control (arguments as
// XinTabItemDraw). Without them (the usual case: no visual-styles library
// here) both painters below answer 0 and controls draw the classic look.
struct XinThemeHooks {
    int32_t (*themes_available)() = nullptr;
    int32_t (*tab_item_draw)(XinWindow* window, int32_t index, const char* text, const XiRect& rect,
                             int32_t flags) = nullptr;
};
// Installs hooks; answers the ones installed before.
XinThemeHooks XinThemeHooksSet(const XinThemeHooks& hooks);

// TRUE when the host's visual styles are on; FALSE without them.
int32_t XinThemesAvailable();
void XinVisualStylesLoad();

// A push-button face in the classic look: raised edges (sunken when
// pressed, an extra dark frame when default), the face colour, the text
// centred (greyed when disabled) and a focus rectangle when focused. Without
// a device context it draws on the window's client area. TRUE when drawn.
int32_t XinButtonFaceDraw(XinWindow* window, plat::HDC dc, const XiRect& rect, const char* text,
                          int32_t pressed, int32_t focused, int32_t disabled, int32_t is_default, int32_t hot,
                          int32_t reserved);
// A themed tab part: flag 1 the pane (index -1, no text), else a tab (2
// selected, 4 hot, 32 disabled); 8 tabs at the bottom or right, 16 at the
// left or right. 0 without themes.
int32_t XinTabItemDraw(XinWindow* window, int32_t index, const char* text, const XiRect& rect, int32_t flags);
