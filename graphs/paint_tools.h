#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/draw_tools.h"
#include "core/geometry.h"
#include "graphs/graph_data.h"
#include "xi/base/font.h"
#include "xi/classes/draw_context.h"

// Small drawing and measuring steps that every graph family's painting
// repeats. Positions are (x, y) as the graph formulas write them.
namespace xi_bg {

// The brush pattern of the hatched faces of the boxes: crossed diagonals.
constexpr int32_t kBrushDiagonalCross = 3;

inline XiPoint At(int32_t x, int32_t y) {
    XiPoint p;
    p.Set(x, y);
    return p;
}

// A coordinate computed in double, truncated toward zero. Values of any
// size are held this far from the origin, where the drawing layer still
// clips them, and one that is not a number gives 0: a conversion of either
// to int would be undefined.
constexpr double kFarPixel = 1 << 24;
inline int32_t ToPixel(double v) {
    if (std::isnan(v))
        return 0;
    return static_cast<int32_t>(std::trunc(std::clamp(v, -kFarPixel, kFarPixel)));
}

// A position on a value axis computed in double, truncated toward zero and
// held between the axis ends a and b: where a value beyond the ends is
// drawn. -1 (no place) for one that is not a number.
inline int32_t OnAxis(double position, int32_t a, int32_t b) {
    if (std::isnan(position))
        return -1;
    const double low = std::min(a, b), high = std::max(a, b);
    return static_cast<int32_t>(std::trunc(std::clamp(position, low, high)));
}

// The next value label's value: v moved by step; false when that does not
// move it (no step, or a step below the precision of values that large),
// where a label loop would never end.
inline bool StepOn(double& v, double step) {
    const double next = v + step;
    if (step == 0.0 || !(next != v))
        return false;
    v = next;
    return true;
}

inline XiRect Box(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return XiRect{top, left, bottom, right};
}

inline void FontMetrics(const XiFontHandle& font, int32_t& leading, int32_t& ascent, int32_t& descent) {
    leading = ascent = descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
}

inline int32_t Descent(const XiFontHandle& font) {
    int32_t leading, ascent, descent;
    FontMetrics(font, leading, ascent, descent);
    return descent;
}

inline int32_t Height(const XiFontHandle& font) {
    int32_t leading, ascent, descent;
    FontMetrics(font, leading, ascent, descent);
    return leading + ascent + descent;
}

inline int32_t Width(const XiFontHandle& font, const char* text, int32_t length = -1) {
    return font.IsSet() ? font->TextWidth(text, length) : 0;
}

inline void Line(XiDrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    dc.DrawLine(At(x1, y1), At(x2, y2), 0);
}

inline void Pen(XiDrawContext& dc, XiColor color, int16_t width = 1) {
    dc.SetPen(XiDrawPen().Set(color, kXiPenSolid, width));
}

inline void Brush(XiDrawContext& dc, XiColor color, int32_t pattern = kXiBrushSolid) {
    dc.SetBrush(XiDrawBrush().Set(color, pattern));
}

// A rectangle in the current pen and brush.
inline void Rect(XiDrawContext& dc, const XiRect& r) {
    dc.Draw3DRect(r, XiDrawContext::kXiFramePlain, XiColor());
}

// A rectangle filled in the colour and outlined in it.
inline void FillBox(XiDrawContext& dc, const XiRect& r, XiColor color) {
    Pen(dc, color);
    Brush(dc, color);
    Rect(dc, r);
}

// Every how many categories and value labels the dotted grid runs, by
// zoom level: fewer lines where the categories are narrow.
inline int32_t GridStep(int32_t zoomLevel) {
    return zoomLevel == 0 ? 4 : zoomLevel == 1 ? 2 : 1;
}

// A share written as "25.00 %".
inline XiString PercentText(double percent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2lf %%", percent);
    return XiString(buffer);
}

// The value of a point (its label and series are not wanted).
inline double ValueOf(const XiBgDataPointImp& point) {
    XiString label, series;
    double value = 0.0;
    point.GetLabelValue(label, value, series);
    return value;
}

} // namespace xi_bg
