#pragma once

#include <cstdint>

#include "core/color.h"

// The pen, brush and whole drawing state that a drawing context selects
// into a window. Plain records, copied freely; the native layer keeps one
// XiDrawTools per window, and it stays in force for later drawing. A fresh
// record holds the normal tools of a new window.

// Pen patterns; any other value draws solid.
constexpr int32_t kXiPenHollow = 0; // draws nothing, whatever width and colour
constexpr int32_t kXiPenSolid = 1;
constexpr int32_t kXiPenDashed = 2;

// Brush patterns; any other value fills solid. 2 to 7 are hatches: cross,
// diagonal cross, forward diagonal (top left to bottom right), backward
// diagonal, horizontal and vertical lines.
constexpr int32_t kXiBrushHollow = 0; // leaves the inside unpainted
constexpr int32_t kXiBrushSolid = 1;

// Draw modes.
constexpr int32_t kXiDrawModeCopy = 0;
constexpr int32_t kXiDrawModeNotXor = 1;
constexpr int32_t kXiDrawModeXor = 2;

struct XiDrawPen {
    int16_t width = 1; // pixels
    int32_t pattern = kXiPenSolid;
    XiColor color;

    // The colour first and the width last, as callers state a pen.
    constexpr XiDrawPen& Set(XiColor c, int32_t p, int16_t w) noexcept {
        color = c;
        pattern = p;
        width = w;
        return *this;
    }
    constexpr XiColor GetColor() const noexcept { return color; }
};

struct XiDrawBrush {
    int32_t pattern = kXiBrushSolid;
    XiColor color;

    constexpr XiDrawBrush& Set(XiColor c, int32_t p) noexcept {
        color = c;
        pattern = p;
        return *this;
    }
    constexpr XiColor GetColor() const noexcept { return color; }
};

// The drawing state of one window: pen, brush, draw mode, text colour, text
// background colour and whether text paints its background.
struct XiDrawTools {
    XiDrawPen pen;
    XiDrawBrush brush;
    int32_t raster_mode = kXiDrawModeCopy; // the draw mode
    XiColor fore_color;                    // text colour
    XiColor back_color = 0xFFFFFFu;        // text background colour
    bool opaque = false;                   // true paints the text background

    constexpr XiDrawTools() noexcept = default;
    // A state of the pen, brush and mode, with the normal text colours and
    // transparent text.
    constexpr XiDrawTools(const XiDrawPen& p, const XiDrawBrush& b, int32_t mode) noexcept
        : pen(p), brush(b), raster_mode(mode) {}

    constexpr XiDrawPen GetPen() const noexcept { return pen; }
    constexpr XiDrawBrush GetBrush() const noexcept { return brush; }
};
