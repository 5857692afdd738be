#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/interface.h"

// Interface geometry: the character cell behind form units, conversions,
// scrolling of scrollable interfaces, the translation between XI and window
// coordinates that every drawing call applies, invalidation, clipping and
// the caret. A form unit is 1/8 of the interface font's character cell
// (width: the average letter width; height: leading + ascent + descent + 6).
// Without an interface the default font's cell is used. GUI thread only.

// The cell of a font, measured with the font mapped into the main frame.
int32_t XiFontCharWidth(const XiFontImp* font);
int32_t XiFontCharHeight(const XiFontImp* font);
void XiFontMetrics(const XiFontImp* font, int32_t* leading, int32_t* ascent, int32_t* descent,
                   int32_t* char_width);
int32_t XiCharWidth(const XiObj* itf);
int32_t XiCharHeight(const XiObj* itf);
// Measures the interface's cell from its font again.
void XiItfMeasureCell(XiObj* itf);

// Convert n points in place (truncating toward zero, results cut to 16 bits).
void XiFuToPixels(const XiObj* itf, XiPoint* points, int32_t n);
void XiPixelsToFu(const XiObj* itf, XiPoint* points, int32_t n);
void XiFuToPixelsWithFont(const XiFontImp* font, XiPoint* points, int32_t n);
void XiPixelsToFuWithFont(const XiFontImp* font, XiPoint* points, int32_t n);
// Rectangles as two points.
void XiFuToPixelsRect(const XiObj* itf, XiRect* r);
void XiPixelsToFuRect(const XiObj* itf, XiRect* r);
// Rounds half away from zero to a multiple of 8.
int32_t XiRoundFu(int32_t value);
void XiRoundFuPoint(XiPoint* point);
// {0, 0, client height / char height * 8, client width / char width * 8}; null for a non-interface.
XiRect* XiItfFuRect(XiObj* itf, XiRect* out);

void XiRectGrow(XiRect* r, int32_t n);
void XiRectMove(XiRect* r, int32_t dv, int32_t dh);
bool XiRectIsEmpty(const XiRect* r);
// out = a ∩ b; whether it is non-empty.
bool XiRectIntersect(XiRect* out, const XiRect* a, const XiRect* b);
// Bottom and right edges excluded.
bool XiPointInRect(const XiRect* r, const XiPoint* p);

// Scrolling. The origin is given in form units.
void XiItfSetScrollable(XiObj* itf, int32_t origin_v, int32_t origin_h, uint16_t v_bar, uint16_t h_bar);
// Pre-handling of a native event of an interface; 0 when it must go no further.
int16_t XiItfScrollEvent(XinWindow* window, XinEvent* event);
void XiItfRecalcScroll(XinWindow* window, XiObj* itf);
void XiItfUpdateScrollBars(XiObj* itf);
void XiObjScrollIntoView(XiObj* obj);
void XiItfScrollOffsets(XinWindow* window, int32_t* h, int32_t* v);
// Moves the scrolled position by a change in form units (clamped to the
// virtual size) and scrolls the window; vertical when v is true.
void XiItfScrollBy(XiObj* itf, bool vertical, int32_t change_fu);

void XiToWindowPoint(XinWindow* window, XiPoint* p);
void XiToWindowRect(XinWindow* window, XiRect* r);
void XiToXiPoint(XinWindow* window, XiPoint* p);
void XiMoveNativeChildren(XiObj* obj);

// Invalidation and clipping (XI coordinates). Both invalidating cases set
// the process-wide repaint-pending mark that a paint or destroy clears.
void XiInvalidate(XinWindow* window, const XiRect* r);
bool XiRepaintPending();
bool XiRectNeedsPaint(XinWindow* window, const XiRect* r);
bool XiVisiblePart(XinWindow* window, XiRect* r);
void XiClipSet(XinWindow* window, const XiRect* r);
bool XiClip(XinWindow* window, const XiRect* r, bool limit_to_update);

// Drawing brackets and the caret.
void XiDrawBegin(XinWindow* window);
void XiDrawEnd(XinWindow* window);
void XiCaretOn(XinWindow* window, int32_t h, int32_t v, int32_t height, const XiRect* clip);
void XiCaretOff(XinWindow* window);

// Recomputes the pixel geometry of obj and its subtree after a font change.
void XiItfRelayout(XiObj* obj);
