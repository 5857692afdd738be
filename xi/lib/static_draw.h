#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/xi_obj.h"

// Painting of the objects XI draws itself: buttons (in the classic look:
// themes are not available here), lines, rects and static texts, and the
// interface's background. Called during the paint of the interface window
// (inside XiDrawBegin/XiDrawEnd) and for single redraws. GUI thread only.

struct XiButtonDrawState {
    uint8_t enabled, focused, pressed;
    uint8_t outer; // the ring outside the button too
};

// The colour behind a point: the interface's background, or the back
// colour of the innermost rect object holding it.
XiColor XiBackColorAt(XiObj* itf, int32_t v, int32_t h);

// Paints the interface's background (its colour or bitmap) around the
// opaque objects; nothing without either.
void XiItfBackgroundPaint(XiObj* itf);
// The background, limited to clip when given, in the cells of the grid of
// the covering objects' edges that meet none of them.
void XiBackgroundFill(XiObj* itf, const XiRect* clip);
// The interface's own rects, each enclosing one before those it encloses.
void XiItfRectsDraw(XiObj* itf);
void XiLineDraw(XiObj* line);
void XiRectDraw(XiObj* rect);
void XiTextDraw(XiObj* text);
// Draws a button drawn by XI in its current state.
void XiButtonDraw(XiObj* button);
// Draws the button into rect with the given state (a native button's
// owner-drawn face).
void XiButtonDrawInto(XiObj* button, const XiRect& rect, const XiButtonDrawState& state);
// For tabs and buttons with draw option 5: invalidates the inside of rect,
// updates the window and answers true (the caller then does not draw).
bool XiButtonRedrawDeferred(XiObj* button, const XiBtnData* b, const XiRect& rect);
// A field's button: its own bitmap, else the drop-down bitmap.
void XiFieldButtonDraw(XiObj* field);
// A list's corner button: a framed body with its bitmap, else a plus sign.
void XiListButtonDraw(XinWindow* w, const XiRect& rect, bool pressed, XI_BITMAP* bitmap);
// Redraws the interface's default button and the focus button (their
// marking follows whether the focus takes the Enter key itself).
void XiDefaultButtonsRedraw(XiObj* itf);
// Redraws a hovered button without (or with) its hover look.
void XiButtonHoverRedraw(XiObj* button, bool hover);
