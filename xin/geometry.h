#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xin/window_record.h"

// Rectangles and points of XIN windows: outer and client rectangles, moving
// and sizing, invalidation, scrolling, translation between windows and the
// mouse position. The main frame's record means its MDI client for client
// coordinates, the task record the screen. Every computed coordinate is cut
// to 16 bits with sign extension. GUI thread only.

using XinRect = XiRect;   // top, left, bottom, right
using XinPoint = XiPoint; // v, h

// The outer rectangle in the parent's client coordinates; null without native window.
XinRect* XinWindowRectGet(XinWindow* w, XinRect* out);
// The client area with origin (0, 0); null without native window.
XinRect* XinWindowClientRectGet(XinWindow* w, XinRect* out);
// Moves and sizes the window so that its client area covers r.
void XinWindowRectSet(XinWindow* w, const XinRect* r);
void XinWindowMinSizeSet(XinWindow* w, const XinPoint* client_size);
// Invalidates r (all of the client area for null) without erasing.
void XinWindowRectInvalidate(XinWindow* w, const XinRect* r);
void XinWindowUpdate(XinWindow* w);
void XinWindowRectScroll(XinWindow* w, const XinRect* r, int32_t dx, int32_t dy);
// 1 when r must be drawn in the paint in progress.
int16_t XinWindowRectNeedsUpdate(XinWindow* w, const XinRect* r);
void XinWindowPointsTranslate(XinWindow* from, XinWindow* to, XinPoint* points, int32_t count);
void XinWindowRectTranslate(XinWindow* from, XinWindow* to, XinRect* r);
void XinMousePositionGet(XinWindow* w, XinPoint* out);
XinWindow* XinWindowRedrawDefer(XinWindow* w, int16_t flag);

int16_t XinRectIsEmpty(const XinRect* r);
// The intersection; when empty, a's top-left corner as an empty rectangle.
XinRect* XinRectIntersect(XinRect* out, const XinRect* a, const XinRect* b);
// Bounds included.
int16_t XinRectContains(const XinRect* r, const XinPoint* p);
XinRect* XinRectUnion(XinRect* out, const XinRect* a, const XinRect* b);
