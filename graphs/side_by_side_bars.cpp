// Several series as bars next to each other in every category: reading
// the series, where each series' bar stands, drawing the bars of the
// three sign modes, and the value texts. The overlapping bars use the same
// code with their bars pulled together.

#include "graphs/side_by_side_bars.h"

#include <algorithm>
#include <cmath>

#include "graphs/paint_tools.h"

using namespace xi_bg;

int32_t XiBgSeriesBarsImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                                int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                                const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    return InitBars(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
}

int32_t XiBgSeriesBarsImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    // An upright graph shows a single point as one bar; a lying one needs two.
    return LoadSeriesShape(data, !IsLying());
}

int32_t XiBgSeriesBarsImp::BarEdge(int32_t c, int32_t s) const noexcept {
    const int32_t w = BarWidth();
    if (IsLying()) // series 0 is the lowest bar of its row
        return c + groupWidth_ / 2 - s * w + Shift(s);
    return c - groupWidth_ / 2 + s * w - Shift(s);
}

int32_t XiBgSeriesBarsImp::TextOffset(int32_t s) const noexcept {
    const double exact = seriesCount_ > 0 ? static_cast<double>(groupWidth_) / seriesCount_ : 0.0;
    if (Overlaps())
        return static_cast<int32_t>(std::trunc(s * exact)) -
               static_cast<int32_t>(std::trunc(s * exact * 0.25));
    // The flat bars' texts follow the exact step, the boxes' the bars' own.
    return HasBoxes() ? s * BarWidth() : static_cast<int32_t>(std::trunc(s * exact));
}

void XiBgSeriesBarsImp::DrawData(XiDrawContext& dc) {
    const int32_t mode = SignMode();
    if (!BeginBars(dc, mode))
        return;
    const int32_t zero = ValueY(0.0);
    const int32_t w = BarWidth(), d = Depth(w);
    const bool lying = IsLying(), boxes = HasBoxes();
    // Only the flat upright bars draw a null point, with the value it holds.
    const bool drawNull = !lying && !boxes;
    for (int32_t c = 0; c < visibleCount_; ++c) {
        const int32_t centre = CategoryX(c);
        // Series in order: a later bar lies in front of an earlier one.
        for (int32_t s = 0; s < seriesCount_; ++s) {
            const XiBgCategoryImp& record = *labels_.series[static_cast<size_t>(s)];
            const XiHandle<XiBgDataPointImp> point =
                data_->PointAt(s * record.GetPointCount() + c + firstVisible_);
            if (point->IsNullRef() && !drawNull)
                continue;
            const double v = ValueOf(*point);
            const int32_t pos = ValueY(v);
            if (pos == -1)
                continue;
            const int32_t edge = BarEdge(centre, s);
            const int32_t from = lying ? edge - w : edge, to = lying ? edge : edge + w;
            if (boxes) {
                (void)DrawBox(dc, mode, v, from, to, d, pos, zero, record.GetColor(), BoxRules{0, true},
                              true);
            } else {
                Brush(dc, record.GetColor());
                DrawFlatBar(dc, mode, v, from, to, pos, zero);
            }
        }
    }
    dc.SetClipRect(XiRect{});
}

void XiBgSeriesBarsImp::DrawValues(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotFrameTop, bands_.plotLeft, bands_.plotBottom, bands_.right) || !data_.IsSet())
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t descent = Descent(labelFont_);
    const int32_t offset = layout_.labelHeight / 2 - 3;
    const int32_t n = PointsPerSeries(), w = BarWidth();
    const bool lying = IsLying(), skipNull = !lying && HasBoxes();
    for (int32_t c = 0; c < visibleCount_; ++c) {
        for (int32_t s = 0; s < seriesCount_; ++s) {
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(s * n + c + firstVisible_);
            if (!point->GetShowValue() || (skipNull && point->IsNullRef()))
                continue;
            const double v = ValueOf(*point);
            const XiString text = ValueText(v);
            const int32_t tw = Width(labelFont_, text.c_str());
            if (lying) {
                int32_t x;
                if (!LyingTextX(v, tw, x))
                    continue;
                const int32_t y = BarEdge(CategoryX(c), s) - w / 2;
                dc.DrawText(labelFont_, At(x, y + offset), text.c_str(), -1);
                continue;
            }
            int32_t y;
            if (!ValueTextBaseline(v, descent, y))
                continue;
            const int32_t x = std::max(CategoryX(c) - groupWidth_ / 2 + TextOffset(s), bands_.plotLeft);
            if (x + tw > bands_.right)
                continue;
            dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
        }
    }
}
