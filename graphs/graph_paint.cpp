// How a graph object paints: the paint sequence, frame, axes with their
// labels and bands, value texts, dotted grid, legend, the pieces of the
// title band and the message for a rectangle that is too small.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "graphs/graph_control.h"
#include "graphs/graph_object.h"
#include "graphs/paint_tools.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/draw_context.h"

using namespace xi_bg;

namespace {

constexpr int32_t kArial = 3;
constexpr XiColor kTooSmallColor{0xFF0000};

// The baselines of the three rows of the category labels: the last row in
// use ends on the legend band.
void LabelBaselines(int32_t rows, int32_t row2Top, int32_t row3Top, int32_t legendTop, int32_t descent,
                    int32_t& y1, int32_t& y2, int32_t& y3) {
    y1 = y2 = y3 = legendTop - descent - 1;
    if (rows == 2) {
        y1 = row3Top - descent - 1;
    } else if (rows >= 3) {
        y1 = row2Top - descent - 1;
        y2 = row3Top - descent - 1;
    }
}

} // namespace

bool XiBgObjectImp::Needs(XiDrawContext& dc, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return dc.NeedsPaint(Box(top, left, bottom, right));
}

void XiBgObjectImp::Draw(XiDrawContext& dc) {
    if (right_ - plotLeft_ < categoryWidth_)
        layoutValid_ = false;
    DrawFramed(dc, AxesLayer::kUnderData);
}

void XiBgObjectImp::DrawFramed(XiDrawContext& dc, AxesLayer axes) {
    if (!layoutValid_ || visibleCount_ <= 0) {
        DrawTooSmall(dc);
        return;
    }
    BeginPaint(dc);
    if (showFrame_) {
        DrawFrame(dc);
        if (axes == AxesLayer::kUnderData)
            DrawAxes(dc);
        DrawTitles(dc);
        if (hideGrid_ == 0)
            DrawGrid(dc);
    }
    DrawData(dc);
    if (showFrame_ && axes == AxesLayer::kOverData)
        DrawAxes(dc);
}

void XiBgObjectImp::DrawBarGraph(XiDrawContext& dc) {
    DrawFramed(dc, AxesLayer::kOverData);
}

void XiBgObjectImp::DrawTooSmall(XiDrawContext& dc) {
    XiFontHandle font;
    XiFontGet(font, kArial, 10, true, false, false);
    (void)dc.SetFont(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    const int32_t h = leading + ascent + descent;
    dc.SetForeColor(kTooSmallColor);
    dc.SetOpaqueText(false);
    dc.DrawText(font, At(graphRect_.left, graphRect_.top + h), "Graph rectangle is too small", -1);
    dc.DrawText(font, At(graphRect_.left, graphRect_.top + 2 * h), "to show useful information.", -1);
}

void XiBgObjectImp::DrawFrame(XiDrawContext& dc) {
    Pen(dc, axisColor_, 3);
    Line(dc, left_, top_, right_, top_);
    Line(dc, right_, top_, right_, bottom_);
    Line(dc, right_, bottom_, left_, bottom_);
    Line(dc, left_, bottom_, left_, top_);
    Pen(dc, axisColor_);
    Line(dc, left_, plotFrameTop_, right_, plotFrameTop_);
    Line(dc, left_, xAxisTitleTop_, right_, xAxisTitleTop_);
    Line(dc, plotLeft_, plotFrameTop_, plotLeft_, bottom_ - 2);
    Line(dc, yLabelLeft_, plotFrameTop_, yLabelLeft_, plotBottom_);
    Line(dc, left_, plotBottom_, plotLeft_, plotBottom_);
    Line(dc, plotLeft_, legendTop_, right_, legendTop_);
}

void XiBgObjectImp::DrawAxes(XiDrawContext& dc) {
    DrawXAxis(dc);
    DrawYAxis(dc);
    if (showValues_)
        DrawValues(dc);
}

void XiBgObjectImp::DrawXAxis(XiDrawContext& dc) {
    if (!Needs(dc, xLabelsTop_, plotLeft_, legendTop_, right_))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y1, y2, y3;
    LabelBaselines(xLabelRows_, xLabelRow2Top_, xLabelRow3Top_, legendTop_, Descent(labelFont_), y1, y2, y3);
    const int32_t count = static_cast<int32_t>(xLabels_.size());
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bandLeft = plotLeft_ + i * categoryWidth_ + 4;
        const int32_t bandRight = plotLeft_ + i * categoryWidth_ + categoryWidth_;
        if (i < count - 1 && Needs(dc, plotBottom_, bandLeft, xLabelsTop_, bandRight))
            FillBox(dc, Box(plotBottom_, bandLeft, xLabelsTop_, bandRight),
                    i % 2 == 0 ? bandColor1_ : bandColor2_);
        if (i < 1)
            continue;
        const int32_t c = plotLeft_ + i * categoryWidth_ - categoryWidth_ / 2;
        dc.SetClipRect(Box(xLabelsTop_, c + 4, legendTop_, c + 1 + categoryWidth_));
        xLabels_[static_cast<size_t>(i)]->Draw(dc, labelFont_, categoryWidth_ - 2, c + 4, y1, y2, y3);
        dc.SetClipRect(XiRect{});
    }
    Pen(dc, axisColor_);
    const int32_t from = count > 0 ? plotLeft_ + (count - 1) * categoryWidth_ + 4 : plotLeft_;
    Line(dc, from, plotBottom_, right_, plotBottom_);
}

void XiBgObjectImp::DrawCategoryAxis(XiDrawContext& dc) {
    if (!Needs(dc, xLabelsTop_, plotLeft_, legendTop_, right_))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y1, y2, y3;
    LabelBaselines(xLabelRows_, xLabelRow2Top_, xLabelRow3Top_, legendTop_, Descent(labelFont_), y1, y2, y3);
    const int32_t count = static_cast<int32_t>(xLabels_.size());
    int32_t bx = plotLeft_ + 4;
    for (int32_t i = 0; i <= count; ++i) {
        int32_t end = bx - 4 + (i == 0 ? categoryWidth_ / 2 : categoryWidth_);
        if (i == count && end > right_ - 2)
            end = right_ - 2;
        if (Needs(dc, plotBottom_, bx, xLabelsTop_, end))
            FillBox(dc, Box(plotBottom_, bx, xLabelsTop_, end), i % 2 == 0 ? bandColor1_ : bandColor2_);
        bx = end + 4;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = plotLeft_ + 2 + i * categoryWidth_;
        dc.SetClipRect(Box(xLabelsTop_, x + 1, legendTop_, x - 2 + categoryWidth_));
        xLabels_[static_cast<size_t>(i)]->Draw(dc, labelFont_, categoryWidth_ - 2, x + 1, y1, y2, y3);
        dc.SetClipRect(XiRect{});
    }
    Pen(dc, axisColor_);
    Line(dc, plotLeft_, plotBottom_, right_, plotBottom_);
}

void XiBgObjectImp::DrawYAxis(XiDrawContext& dc) {
    if (!Needs(dc, plotFrameTop_, yLabelLeft_, plotBottom_, plotLeft_))
        return;
    (void)dc.SetFont(labelFont_);
    for (size_t j = 1; j < yLabels_.size(); ++j) {
        const XiBgYLabelImp& label = *yLabels_[j];
        const int32_t x = label.GetX(), y = label.GetY();
        if (Needs(dc, y - 1, x - 3, y + 1, x))
            dc.Draw3DRect(Box(y - 1, x - 3, y + 1, x), XiDrawContext::kXiFramePlain, XiColor());
        const int32_t width = Width(labelFont_, label.GetText().c_str());
        const int32_t tx = x - yLabelCharWidth_ / 2 - (width + 2);
        const int32_t ty = y + labelHeight_ / 2 - 3;
        if (plotFrameTop_ <= ty - labelHeight_ && ty <= plotBottom_)
            dc.DrawText(labelFont_, At(tx, ty), label.GetText().c_str(), -1);
    }
}

void XiBgObjectImp::DrawValues(XiDrawContext& dc) {
    if (!Needs(dc, plotFrameTop_, plotLeft_, plotBottom_, right_) || !data_.IsSet())
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t n = PointsPerSeries();
    for (int32_t s = 0; s < seriesCount_; ++s) {
        for (int32_t i = 0; i < visibleCount_; ++i) {
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(s * n + firstVisible_ + i);
            if (point->IsNullRef() || !point->GetShowValue())
                continue;
            XiString label, series;
            double v = 0.0;
            point->GetLabelValue(label, v, series);
            int32_t y = ValueY(v);
            if (y == -1)
                continue;
            if (v > 0)
                y += labelHeight_ / 2;
            if (y - labelHeight_ < plotFrameTop_)
                y = plotFrameTop_ + labelHeight_;
            if (y > plotBottom_)
                continue;
            const XiString text = ValueText(v);
            int32_t x = CategoryX(i) + 2;
            if (x < plotLeft_)
                x = plotLeft_;
            if (x + Width(labelFont_, text.c_str()) > right_)
                continue;
            dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
        }
    }
}

namespace {

// The dotted grid of both graph families; first is the first category with
// a vertical dotted line, every step categories.
void DrawDottedGrid(XiDrawContext& dc, const std::vector<XiHandle<XiBgYLabelImp>>& yLabels,
                    int32_t xLabelCount, int32_t first, int32_t step, int32_t plotFrameTop, int32_t plotLeft,
                    int32_t right, const std::function<int32_t(int32_t)>& categoryX) {
    const int32_t labels = static_cast<int32_t>(yLabels.size());
    if (labels >= 2) {
        const int32_t d = yLabels[0]->GetY() - yLabels[1]->GetY();
        for (int32_t c = first; c < xLabelCount; c += step) {
            const int32_t x = categoryX(c);
            int32_t y = yLabels[0]->GetY();
            for (int32_t j = 0; j < labels; ++j) {
                const int32_t yj = yLabels[static_cast<size_t>(j)]->GetY();
                for (int32_t t = 1; t <= 5; ++t) {
                    y = t == 5 && j + 1 < labels ? yLabels[static_cast<size_t>(j + 1)]->GetY()
                                                 : yj - static_cast<int32_t>(std::trunc(t * 0.2 * d));
                    if (y < plotFrameTop)
                        break;
                    Line(dc, x, y + 1, x, y);
                }
                if (y < plotFrameTop)
                    break;
            }
            for (y -= 5; y >= plotFrameTop && d > 0; y -= 5)
                Line(dc, x, y + 1, x, y);
        }
    }
    for (int32_t c = step; c < labels; c += step) {
        const int32_t y = yLabels[static_cast<size_t>(c)]->GetY();
        for (int32_t x = plotLeft + 7; x < right; x += 7)
            Line(dc, x + 1, y, x, y);
    }
}

} // namespace

void XiBgObjectImp::DrawGrid(XiDrawContext& dc) {
    const int32_t k = GridStep(zoomLevel_);
    Pen(dc, gridColor_);
    DrawDottedGrid(dc, yLabels_, static_cast<int32_t>(xLabels_.size()), k, k, plotFrameTop_, plotLeft_,
                   right_, [this](int32_t c) { return CategoryX(c); });
    Pen(dc, axisColor_);
}

void XiBgObjectImp::DrawBarGrid(XiDrawContext& dc) {
    const int32_t k = GridStep(zoomLevel_);
    Pen(dc, gridColor_);
    DrawDottedGrid(dc, yLabels_, static_cast<int32_t>(xLabels_.size()), k - 1, k, plotFrameTop_, plotLeft_,
                   right_, [this](int32_t c) { return CategoryX(c); });
    Pen(dc, axisColor_);
}

void XiBgObjectImp::DrawLegend(XiDrawContext& dc) {
    if (series_.size() < 2)
        return;
    DrawLegendRow(dc, 4, 0);
}

void XiBgObjectImp::DrawLegendRow(XiDrawContext& dc, int32_t boxInset, int32_t nameLift) {
    const int32_t count = static_cast<int32_t>(series_.size());
    if (count == 0 || !Needs(dc, legendTop_, plotLeft_, xAxisTitleTop_, right_))
        return;
    const int32_t entry = (right_ - plotLeft_ - 4) / count;
    if (entry <= 12)
        return;
    (void)dc.SetFont(legendFont_);
    const int32_t baseline = xAxisTitleTop_ - Descent(legendFont_) - 3 - nameLift;
    int32_t widest = 0;
    for (const auto& s : series_)
        widest = std::max(widest, Width(legendFont_, s->GetName().c_str()));
    int32_t box = 12;
    if (widest <= entry - 12) {
        box = entry - widest;
        box -= static_cast<int32_t>(std::trunc(box * 0.2));
    }
    int32_t x = plotLeft_ + 2;
    for (int32_t i = 0; i < count; ++i) {
        FillBox(dc, Box(legendTop_ + 4, x + 4, xAxisTitleTop_ - boxInset, x - 2 + box),
                SeriesColor(i % SeriesColorCount()));
        dc.DrawText(legendFont_, At(x + 2 + box, baseline),
                    series_[static_cast<size_t>(i)]->GetName().c_str(), -1);
        x += entry;
    }
    Pen(dc, axisColor_);
}

void XiBgObjectImp::DrawTitles(XiDrawContext& dc) {
    DrawTitle(dc);
    DrawSubtitle(dc);
    DrawLogo(dc);
    DrawXAxisTitle(dc);
    DrawYAxisTitle(dc);
    DrawLegend(dc);
    DrawFootnote(dc);
    DrawZoomLabel(dc);
}

void XiBgObjectImp::DrawTitle(XiDrawContext& dc) {
    if (!Needs(dc, top_, left_, titleBottom_, right_) || titleLines_ < 1)
        return;
    (void)dc.SetFont(titleFont_);
    const int32_t x = left_ + (right_ - left_ - Width(titleFont_, title_.c_str())) / 2;
    dc.DrawText(titleFont_, At(x, titleBottom_ - Descent(titleFont_) - 1), title_.c_str(), -1);
}

void XiBgObjectImp::DrawSubtitle(XiDrawContext& dc) {
    if (titleLines_ != 2 || !Needs(dc, titleBottom_, left_, plotFrameTop_, right_))
        return;
    (void)dc.SetFont(subtitleFont_);
    const int32_t x = left_ + (right_ - left_ - Width(subtitleFont_, subtitle_.c_str())) / 2;
    dc.DrawText(subtitleFont_, At(x, plotFrameTop_ - Descent(subtitleFont_) - 1), subtitle_.c_str(), -1);
}

void XiBgObjectImp::DrawLogo(XiDrawContext& dc) {
    if (logoName_.IsEmpty())
        return;
    // Loaded on every paint so that a new file under the same name shows.
    XiBitmapImp bitmap(logoName_, control_ ? control_->GetBitmapDirectory() : XiString(),
                       XiBitmapImp::kXiPlaceStretch);
    bitmap.Load();
    int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (printing_) {
        w *= 2;
        h *= 3;
    }
    if (w <= 0 || h <= 0)
        return;
    dc.DrawBitmap(bitmap, Box(top_ + 4, right_ - w - 4, top_ + h + 4, right_ - 4));
}

void XiBgObjectImp::DrawXAxisTitle(XiDrawContext& dc) {
    DrawBottomTitle(dc, xAxisTitle_);
}

void XiBgObjectImp::DrawYAxisTitle(XiDrawContext& dc) {
    DrawSideTitle(dc, yAxisTitle_);
}

void XiBgObjectImp::DrawXAxisTitleHorizontal(XiDrawContext& dc) {
    DrawBottomTitle(dc, yAxisTitle_);
}

void XiBgObjectImp::DrawYAxisTitleHorizontal(XiDrawContext& dc) {
    DrawSideTitle(dc, xAxisTitle_);
}

void XiBgObjectImp::DrawBottomTitle(XiDrawContext& dc, const XiString& text) {
    if (text.IsEmpty() || !Needs(dc, xAxisTitleTop_, plotLeft_, bottom_, right_))
        return;
    Pen(dc, axisColor_);
    dc.SetForeColor(textColor_);
    (void)dc.SetFont(axisTitleFont_);
    const int32_t a = right_ - plotLeft_ - Width(axisTitleFont_, text.c_str());
    const int32_t x = a >= 1 ? plotLeft_ + static_cast<int32_t>(std::trunc(a / 2.0)) : plotLeft_;
    dc.SetClipRect(Box(xAxisTitleTop_, plotLeft_, bottom_, right_));
    dc.DrawText(axisTitleFont_, At(x, bottom_ - Descent(axisTitleFont_) - 1), text.c_str(), -1);
    dc.SetClipRect(graphRect_);
}

void XiBgObjectImp::DrawSideTitle(XiDrawContext& dc, const XiString& text) {
    if (text.IsEmpty() || !Needs(dc, plotFrameTop_, left_, plotBottom_, yLabelLeft_))
        return;
    Pen(dc, axisColor_);
    dc.SetForeColor(textColor_);
    (void)dc.SetFont(axisTitleFont_);
    int32_t leading = 0, ascent = 0, descent = 0;
    FontMetrics(axisTitleFont_, leading, ascent, descent);
    const int32_t a = plotBottom_ - plotFrameTop_ - Width(axisTitleFont_, text.c_str());
    const int32_t y0 = a >= 1 ? plotBottom_ - static_cast<int32_t>(std::trunc(a / 2.0)) : plotBottom_;
    dc.SetClipRect(Box(plotFrameTop_, left_ + 5, plotBottom_, yLabelLeft_));
    dc.DrawTextRotated(axisTitleFont_, At(left_ + 5, y0 + leading + ascent), 270, text.c_str(), -1);
    dc.SetClipRect(graphRect_);
}

void XiBgObjectImp::DrawFootnote(XiDrawContext& dc) {
    if (!showFootnote_ || footnote_.IsEmpty() || !Needs(dc, plotBottom_, left_, xAxisTitleTop_, plotLeft_))
        return;
    (void)dc.SetFont(labelFont_);
    int32_t y = xLabelsTop_ + labelHeight_ - Descent(labelFont_);
    if (y > xAxisTitleTop_)
        return;
    const char* text = footnote_.c_str();
    const int32_t length = footnote_.GetLength();
    const int32_t cell = plotLeft_ - left_;
    const int32_t whole = Width(labelFont_, text);
    if (whole <= cell) {
        dc.DrawText(labelFont_, At(left_ + (cell - whole) / 2, y), text, -1);
        return;
    }
    // Wrapped at any character: the longest piece that fits, at least one.
    for (int32_t s = 0; s < length && y <= xAxisTitleTop_; y += labelHeight_) {
        int32_t e = length - 1;
        while (e > s && Width(labelFont_, text + s, e - s + 1) > cell)
            --e;
        dc.DrawText(labelFont_, At(left_ + 1, y), text + s, e - s + 1);
        s = e + 1;
    }
}

void XiBgObjectImp::DrawZoomLabel(XiDrawContext& dc) {
    if (!Needs(dc, xAxisTitleTop_, left_, bottom_, plotLeft_))
        return;
    static const char* const kZoomTexts[5] = {"25%", "50%", "100%", "200%", "400%"};
    (void)dc.SetFont(labelFont_);
    const int32_t y = xAxisTitleTop_ + labelHeight_ + 4;
    if (y > bottom_)
        return;
    const char* text = kZoomTexts[zoomLevel_ >= 0 && zoomLevel_ < 5 ? zoomLevel_ : 2];
    int32_t x = left_ + (plotLeft_ - left_) / 2 - Width(labelFont_, text) / 2;
    if (x < left_ + 1)
        x = left_ + 1;
    dc.DrawText(labelFont_, At(x, y), text, -1);
}
