#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/lib/xi_obj.h"

// XI drawing primitives. Every call takes the interface's native window and
// XI coordinates, which are translated by the interface's scroll offsets.
// Colour arguments of 0 mean the 3D preference colours (25 highlight, 26
// face, 27 shadow). Callers bracket sequences with XiDrawBegin/XiDrawEnd.
// GUI thread only; the display-text buffer is shared.

void XiMoveTo(XinWindow* window, int32_t v, int32_t h);
void XiLineTo(XinWindow* window, int32_t v, int32_t h);
// Draws the rectangle with the window's current pen and brush.
void XiDrawRect(XinWindow* window, const XiRect* r);
// Fills the rectangle with a colour (no frame).
void XiFillRect(XinWindow* window, const XiRect* r, XiColor color);
void XiDrawText(XinWindow* window, CXinFont* font, int32_t h, int32_t v, const char* text, int32_t length);
void XiDrawIcon(XinWindow* window, int32_t v, int32_t h, uint32_t icon);

void XiDraw3DRect(XinWindow* window, const XiRect* r, bool sunken, int32_t border, XiColor highlight,
                  XiColor face, XiColor shadow, bool fill);
void XiDraw3DLine(XinWindow* window, int32_t from_v, int32_t from_h, int32_t to_v, int32_t to_h, bool sunken);
// n nested frames in the current pen colour, each 1 pixel smaller.
void XiDrawFrames(XinWindow* window, const XiRect* r, int32_t n, XiColor color);
void XiDrawDiamond(XinWindow* window, const XiRect* r, bool sunken, bool black, bool fill, XiColor color);
void XiDrawDiamonds(XinWindow* window, const XiRect* r, bool sunken, bool black, int32_t n, XiColor color);
// Every second pixel of the rectangle's edges.
void XiDrawDottedRect(XinWindow* window, const XiRect* r, XiColor color);

// The text as shown (cut to 255 characters), or for attribute 0x800 one
// preference-9 character per character; in a shared 256-byte buffer.
const char* XiTextForDisplay(const char* text, uint32_t attrib);
// Draws text in a rectangle by the attribute's alignment (16 right, 0x10000
// centred, 0x2000 vertically centred) with its mnemonic underlined; nothing
// without attribute 64. Clipped to the clip less 2 pixels at its right, or
// without a clip to the rectangle. Writes the baseline and the text's
// rectangle when asked.
void XiDrawTextInRect(XinWindow* window, CXinFont* font, const char* text, const XiRect* rect,
                      const XiRect* clip, uint32_t attrib, int32_t indent, int32_t length, uint8_t mnemonic,
                      uint16_t occurrence, int32_t* baseline_out, int32_t h_offset, XiRect* text_rect_out);
// A one-pixel line below the baseline under the occurrence-th mnemonic
// character of text drawn at x (occurrence 0 counts as 1).
void XiDrawMnemonicLine(XinWindow* window, CXinFont* font, const char* text, int32_t x, int32_t baseline,
                        uint8_t mnemonic, uint16_t occurrence);
