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

void XiItfPaintBackground(XiObj* itf);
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
// Redraws the interface's default button and the focus button (their
// marking follows whether the focus takes the Enter key itself).
void XiDefaultButtonsRedraw(XiObj* itf);
// Redraws a hovered button without (or with) its hover look.
void XiButtonHoverRedraw(XiObj* button, bool hover);
