#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xin/drawing_state.h"
#include "xin/fonts.h"
#include "xin/window_record.h"

// Drawing on XIN windows through their drawing state (the MDI client's for
// the main frame's record). A call that is not inside an open drawing takes
// the state for itself and gives it back. A record without native window or
// drawing state draws nothing. GUI thread only.

// The two graying patterns the host loads at start-up; graying draws nothing until both exist.
extern plat::HBITMAP XinGrayingBitmap1;
extern plat::HBITMAP XinGrayingBitmap2;

XIDC* XinWindowDrawContextGet(XinWindow* w, plat::CWnd** out_native);
XiDrawTools* XinDrawToolsNormalGet(XiDrawTools* out);
// The window's tools in *out, the pattern bitmap word included; null (and
// *out untouched) without a drawing state.
XinDrawTools* XinWindowDrawToolsGet(XinWindow* w, XinDrawTools* out);
void XinWindowDrawToolsSet(XinWindow* w, const XiDrawTools* tools);
void XinWindowPenSet(XinWindow* w, const XiDrawPen* pen);
void XinWindowBrushSet(XinWindow* w, const XiDrawBrush* brush);
void XinWindowColorTextForeSet(XinWindow* w, uint32_t color);
void XinWindowColorTextBackSet(XinWindow* w, uint32_t color);
void XinWindowTextOpaqueSet(XinWindow* w, int16_t opaque);
void XinWindowDrawModeSet(XinWindow* w, int32_t mode);
int32_t XinWindowDrawModeGet(XinWindow* w);
void XinWindowClipSet(XinWindow* w, const XiRect* r);
int16_t XinWindowClipGet(XinWindow* w, XiRect* out);
int16_t XinWindowDrawOpen(XinWindow* w);
void XinWindowDrawClose(XinWindow* w);
void XinWindowMoveTo(XinWindow* w, const XiPoint* p);
// Lines going right and up are drawn one pixel higher at both ends.
void XinWindowLineTo(XinWindow* w, const XiPoint* p);
// With a hollow pen the rectangle is only filled with the brush.
void XinWindowRectDraw(XinWindow* w, const XiRect* r);
void XinWindowOvalDraw(XinWindow* w, const XiRect* r);
void XinWindowArcDraw(XinWindow* w, const XiRect* r, const XiPoint* start, const XiPoint* end);
void XinWindowPieDraw(XinWindow* w, const XiRect* r, const XiPoint* start, const XiPoint* end);
void XinWindowPolygonDraw(XinWindow* w, const XiPoint* points, int32_t count);
void XinWindowRectGray(XinWindow* w, const XiRect* r);
// Copies src of the bitmap into dst, stretched; pixels of the transparent
// colour (an XiColor, -1 for none) are left out.
void XinWindowBitmapStretchDraw(XinWindow* w, plat::HBITMAP bitmap, const XiRect* dst, const XiRect* src,
                                int32_t transparent);
// The program's icon resource at (h, v); nothing when there is none.
void XinWindowIconDraw(XinWindow* w, int32_t h, int32_t v, uint32_t icon_id);
// v is the baseline when a font (given or the window's) is known, else the top.
void XinWindowTextDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, const char* text, int32_t length);
// The same for a text whose width in font is known (XinFontTextWidthGet of
// the same text, font not made again since): opaque text then takes its
// background box from it instead of measuring the text once more. The
// pixels are those of XinWindowTextDraw.
void XinWindowTextMeasuredDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, const char* text,
                               int32_t length, int32_t width);
void XinWindowTextAngleDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, int32_t angle,
                            const char* text, int32_t length);
void XinWindowTextRectDraw(XinWindow* w, CXinFont* font, const XiRect* r, int32_t horizontal,
                           int32_t vertical, const char* text, int32_t length);
// The box that XinWindowTextDraw can ink for a single-line text drawn at
// (0, 0) with font on w, made as the draw makes the font; the box is the
// pixels' edges (right and bottom exclusive). False when it cannot be told
// (no font or drawing state, a control character in the text): a caller
// that must keep the text inside a rectangle then clips.
int16_t XinWindowTextInkGet(XinWindow* w, CXinFont* font, const char* text, int32_t length, XiRect* ink);

// Text turned clockwise by angle whole degrees (the native escapement is
// (360 - angle) * 10 tenths of a degree); angle 0 is XinWindowTextDraw.
inline void XinWindowTextRotatedDraw(XinWindow* w, CXinFont* font, int32_t h, int32_t v, int32_t angle,
                                     const char* text, int32_t length) {
    XinWindowTextAngleDraw(w, font, h, v, angle, text, length);
}
