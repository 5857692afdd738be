#include "graphs/candle_graph.h"

#include <cassert>
#include <cmath>

#include "graphs/graph_control.h"
#include "graphs/paint_tools.h"

using namespace xi_bg;

namespace {

constexpr int32_t kWickWidth[kXiBgZoomLevels] = {1, 2, 4, 8, 16};
// The step search never needs more than this many decades either way for
// a finite double.
constexpr int32_t kMaxDecades = 700;
// A value label keeps its text up to the last five characters.
constexpr int32_t kCutCharacters = 5;

struct Candle {
    double open = 0, high = 0, low = 0, close = 0;
};

Candle CandleOf(const XiBgDataPointImp& point) {
    Candle c;
    XiHandle<XiDateTimeImp> date;
    XiString series;
    point.GetCandle(date, c.open, c.high, c.low, c.close, series);
    return c;
}

} // namespace

XiHandle<XiBgObjectImp> XiBgCandleGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgCandleGraphImp>(*this));
}

int32_t XiBgCandleGraphImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                                 const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    const int32_t status =
        ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    return status != kXiBgOk ? status : InitLayout(dc);
}

int32_t XiBgCandleGraphImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    return LoadOneSeries(data, true);
}

void XiBgCandleGraphImp::ComputeCategoryWidth(XiDrawContext& dc) {
    if (labelFont_.IsSet())
        (void)dc.SetFont(labelFont_);
    const int32_t w = Width(labelFont_, "W", 1);
    layout_.baseCategoryWidth = 4 * w;
    candleBodyBase_ = 2 * w;
    UpdateTickLength();
}

void XiBgCandleGraphImp::SetZoom(int32_t level) {
    // No keep value here: every caller names the level it wants.
    assert(level >= 0 && level < kXiBgZoomLevels);
    layout_.zoomLevel = level;
    const double f = ZoomFactor(level);
    candleWickWidth_ = kWickWidth[level];
    candleBodyWidth_ = static_cast<int32_t>(std::trunc(candleBodyBase_ * f));
    candleGap_ = static_cast<int32_t>(std::trunc((layout_.baseCategoryWidth - candleBodyBase_) * f));
    layout_.categoryWidth = static_cast<int32_t>(std::trunc(layout_.baseCategoryWidth * f));
    UpdateVisibleCount();
}

void XiBgCandleGraphImp::UpdateVisibleCount() {
    // Only whole category cells count: a candle is never cut at the right.
    const int32_t p = layout_.graphRect.left + axisTitleHeight_ + 3 + yLabelChars_ * yLabelCharWidth_;
    const int32_t room = layout_.graphRect.right - 1 - p;
    ShowCategories(layout_.categoryWidth > 0 && room > 0 ? room / layout_.categoryWidth : 0);
}

void XiBgCandleGraphImp::ComputeRange() {
    if (!scale_.fixedMax)
        scale_.dataMax = 0.0;
    if (!scale_.fixedMin)
        scale_.dataMin = 0.0;
    if (!(scale_.fixedMax && scale_.fixedMin) && data_.IsSet()) {
        // The first present candle sets the minimum: with a missing first
        // point the axis would otherwise reach down to 0.
        bool first = true;
        for (int32_t i = 0; i < data_->GetCount(); ++i) {
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(i);
            if (point->IsNullRef())
                continue;
            const Candle c = CandleOf(*point);
            // An end that is not finite has no place on the axis.
            if (!scale_.fixedMax && std::isfinite(c.high) && c.high > scale_.dataMax)
                scale_.dataMax = c.high;
            if (!scale_.fixedMin && std::isfinite(c.low) && (first || c.low < scale_.dataMin)) {
                scale_.dataMin = c.low;
                first = false;
            }
        }
    }
    const double margin = (scale_.dataMax - scale_.dataMin) * marginPercent_ * 0.01;
    scale_.rangeMax = scale_.dataMax + margin;
    scale_.rangeMin = scale_.dataMin - margin;
    if (scale_.rangeMin == scale_.rangeMax) {
        if (scale_.rangeMax == 0.0)
            scale_.rangeMax = 1.0;
        else
            scale_.rangeMin = 0.0;
    }
}

double XiBgCandleGraphImp::RoundStep(double raw) const {
    if (!(raw > 0.0) || !std::isfinite(raw))
        return 0.0;
    static constexpr double kWhole[5] = {1.0, 2.0, 4.0, 5.0, 10.0};
    static constexpr double kEighths[7] = {1.25, 2.5, 3.75, 5.0, 6.25, 7.5, 8.75};
    const bool whole = raw >= 0.875;
    const double* factors = whole ? kWhole : kEighths;
    const int32_t count = whole ? 5 : 7;
    const double first = factors[0], last = factors[count - 1];
    // Down until raw is at least the first factor, then up while it passes
    // the last: a raw between the last factor and ten times the first
    // (0.0875 to 0.125 in the eighths) then takes the first factor above.
    double p = 1.0;
    for (int32_t i = 0; i < kMaxDecades && raw < first * p; ++i)
        p /= 10.0;
    for (int32_t i = 0; i < kMaxDecades && raw > last * p; ++i)
        p *= 10.0;
    for (int32_t k = 0; k + 1 < count; ++k)
        if (factors[k] * p > raw)
            return factors[k] * p;
    return last * p;
}

XiString XiBgCandleGraphImp::CandleText(double v) const {
    if (v < 1.0)
        return XiString(" ");
    const XiString text = ValueText(v);
    const int32_t keep = text.GetLength() - kCutCharacters;
    return keep > 0 ? XiString(text.c_str(), keep) : XiString();
}

void XiBgCandleGraphImp::Draw(XiDrawContext& dc) {
    if (bands_.right - bands_.plotLeft < candleBodyWidth_ / 2 + candleGap_)
        layout_.layoutValid = false;
    DrawBarGraph(dc);
}

void XiBgCandleGraphImp::DrawData(XiDrawContext& dc) {
    const XiRect plot = Box(bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right);
    if (!dc.NeedsPaint(plot) || !data_.IsSet())
        return;
    dc.SetClipRect(plot);
    if (scale_.dataMax > 0 && scale_.dataMin < 0) {
        Pen(dc, AxisColor());
        const int32_t y0 = ValueY(0.0);
        Line(dc, bands_.plotLeft, y0, bands_.right, y0);
    }
    const XiColor wick = SeriesColor(0), fall = SeriesColor(2), rise = SeriesColor(1);
    for (int32_t i = 0; i < visibleCount_; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(firstVisible_ + i);
        if (point->IsNullRef())
            continue;
        const Candle c = CandleOf(*point);
        const int32_t yH = ValueY(c.high), yL = ValueY(c.low), yO = ValueY(c.open), yC = ValueY(c.close);
        // The value axis collapsed, or a value that is not a number: the
        // candle cannot be placed.
        if (yH == -1 || yL == -1 || yO == -1 || yC == -1)
            continue;
        const int32_t x = CategoryCenterX(i);
        const int32_t left = x - candleBodyWidth_ / 2, right = x + candleBodyWidth_ / 2;
        if (candleWickWidth_ == 1) {
            Pen(dc, wick);
            Line(dc, x, yL, x, yH);
        } else {
            FillBox(dc, Box(yH, x - candleWickWidth_ / 2, yL, x + candleWickWidth_ / 2), wick);
        }
        const bool falls = c.close <= c.open;
        const XiColor body = falls ? fall : rise;
        const int32_t top = falls ? yO : yC, bottom = falls ? yC : yO;
        if (top == bottom) {
            // Open and close on one row: the body is a flat stroke, which
            // an empty rectangle would not show.
            Pen(dc, body);
            Line(dc, left, top, right, top);
        } else {
            FillBox(dc, Box(top, left, bottom, right), body);
        }
    }
    Pen(dc, AxisColor());
}

void XiBgCandleGraphImp::DrawValues(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotFrameTop, bands_.plotLeft, bands_.plotBottom, bands_.right) || !data_.IsSet())
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t descent = Descent(labelFont_);
    for (int32_t i = 0; i < visibleCount_; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(firstVisible_ + i);
        if (point->IsNullRef() || !point->GetShowValue())
            continue;
        const double v = CandleOf(*point).high;
        int32_t y;
        if (!ValueTextBaseline(v, descent, y))
            continue;
        const XiString text = CandleText(v);
        const int32_t w = Width(labelFont_, text.c_str());
        int32_t x = CategoryCenterX(i) - w / 2;
        if (x < bands_.plotLeft)
            x = bands_.plotLeft;
        if (x + w > bands_.right)
            continue;
        dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
    }
}
