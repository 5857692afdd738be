// Stacked bars: the running sums of every data point, the value range
// over the piles' ends, the pieces drawn from the outermost inwards, and a
// value text inside each piece by its base.

#include "graphs/stacked_bars.h"

#include <algorithm>

#include "graphs/paint_tools.h"

using namespace xi_bg;

int32_t XiBgStackedBarsImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                                 const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    return InitBars(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
}

// The class code picks the record type. The flat upright class passes false instead of missing, so
// its null points are never marked; the other classes keep the mark, which ComputeRange and the
// drawing methods test.
XiHandle<XiBgStackInfoImp> XiBgStackedBarsImp::MakeInfo(double end, double positiveSum, double negativeSum,
                                                        bool missing) const {
    switch (classCode_) {
    case kXiBgStkBarGraph:
        return XiHandle<XiBgStackInfoImp>(XiMake<XiBgStkBarInfoImp>(end, positiveSum, negativeSum, false));
    case kXiBg3DStkBarGraph:
        return XiHandle<XiBgStackInfoImp>(
            XiMake<XiBg3DStkBarInfoImp>(end, positiveSum, negativeSum, missing));
    case kXiBgStkHrzBarGraph:
        return XiHandle<XiBgStackInfoImp>(
            XiMake<XiBgStkHrzBarGraphInfoImp>(end, positiveSum, negativeSum, missing));
    default:
        return XiHandle<XiBgStackInfoImp>(
            XiMake<XiBg3DStkHrzBarGraphInfoImp>(end, positiveSum, negativeSum, missing));
    }
}

// Builds one record per data point, in data order, holding the running positive and negative sums
// of its pile. Values 3, -2 and 4 at one position, in series order, give ends 3, -2 and 7: the -2
// starts its own pile below zero and the 4 continues from 3.
int32_t XiBgStackedBarsImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    // Cleared before the load can fail, so a refused data set leaves no sums of the previous one
    // behind.
    stackInfos_.clear();
    // Every stacked class refuses a single point, the upright ones too.
    const int32_t status = LoadSeriesShape(data, false);
    if (status != kXiBgOk)
        return status;
    const int32_t k = PointsPerSeries();
    const int32_t n = data_->GetCount();
    stackInfos_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(i);
        const double v = ValueOf(*point);
        double positive = 0.0, negative = 0.0;
        if (i >= k) { // on the pile of the series before, at the same position
            // Series lie one after another, k points each, so i - k is the same category one
            // series earlier. That record already exists because i only grows.
            const XiBgStackInfoImp& below = *stackInfos_[static_cast<size_t>(i - k)];
            positive = below.positiveSum;
            negative = below.negativeSum;
        }
        // Zero counts as positive, so its end repeats the positive sum so far. What ValueOf gives
        // for a null point enters the sums too, marked missing or not.
        if (v >= 0)
            positive += v;
        else
            negative += v;
        stackInfos_.push_back(MakeInfo(v >= 0 ? positive : negative, positive, negative, point->IsNullRef()));
    }
    return kXiBgOk;
}

// The range is taken over the pile ends, not the single values: 3 with 4 on top must fit 7.
// Returning false leaves a point out.
void XiBgStackedBarsImp::ComputeRange() {
    const bool skip = SkipsNull();
    ComputeRangeOver(static_cast<int32_t>(stackInfos_.size()), [this, skip](int32_t i, double& e) {
        const XiBgStackInfoImp& info = *stackInfos_[static_cast<size_t>(i)];
        if (skip && info.missing)
            return false;
        e = info.end;
        return true;
    });
}

void XiBgStackedBarsImp::DrawData(XiDrawContext& dc) {
    const int32_t mode = SignMode();
    if (!BeginBars(dc, mode))
        return;
    const int32_t zero = ValueY(0.0);
    const int32_t half = groupWidth_ / 2, d = Depth(groupWidth_);
    const int32_t k = PointsPerSeries();
    const bool skip = SkipsNull();
    // Maps series s and visible column j to the record, using the same series-after-series order
    // as LoadData.
    const auto info = [&](int32_t s, int32_t j) -> const XiBgStackInfoImp& {
        return *stackInfos_[static_cast<size_t>(s * k + j + firstVisible_)];
    };
    if (!HasBoxes()) {
        // From the last series inwards: each piece is drawn from the base
        // line to its end and the series below cover their own part of it.
        for (int32_t s = seriesCount_ - 1; s >= 0; --s) {
            Brush(dc, SeriesColor(s % SeriesColorCount()));
            for (int32_t j = 0; j < visibleCount_; ++j) {
                const XiBgStackInfoImp& piece = info(s, j);
                if (skip && piece.missing)
                    continue;
                // With ends 3 and 7, the outer piece is painted from 0 to 7 and the inner one then
                // covers 0 to 3, leaving 3 to 7 in the outer colour.
                const int32_t pos = ValueY(piece.end);
                if (pos == -1)
                    continue;
                const int32_t c = CategoryX(j);
                DrawFlatBar(dc, mode, piece.end, c - half, c + half, pos, zero);
            }
        }
        dc.SetClipRect(XiRect{});
        return;
    }
    // Boxes go pile by pile rather than series by series, since the cap is tracked for one pile at
    // a time.
    for (int32_t j = 0; j < visibleCount_; ++j) {
        const int32_t c = CategoryX(j);
        // One cap per pile, on the outermost piece drawn; a piece below
        // zero in a pile of both signs has its own cap on the zero line.
        bool capFree = true;
        for (int32_t s = seriesCount_ - 1; s >= 0; --s) {
            const XiBgStackInfoImp& piece = info(s, j);
            if (piece.missing)
                continue;
            const int32_t pos = ValueY(piece.end);
            if (pos == -1)
                continue;
            // In sign mode 0, ends 3, -2 and 7 give the 7 the pile's cap, the -2 its own, and the
            // 3 none.
            const bool ownCap = mode == 0 && piece.end < 0;
            const bool drawn =
                DrawBox(dc, mode, piece.end, c - half, c + half, d, pos, zero,
                        SeriesColor(s % SeriesColorCount()), BoxRules{0, true}, ownCap || capFree);
            // A piece that DrawBox did not draw leaves the cap free for the next one inwards.
            if (drawn && !ownCap)
                capFree = false;
        }
    }
    dc.SetClipRect(XiRect{});
}

// Uses the records of LoadData for position but prints the point's own value, not the running sum.
void XiBgStackedBarsImp::DrawValues(XiDrawContext& dc) {
    const XiRect plot = Box(bands_.plotFrameTop, bands_.plotLeft, bands_.plotBottom, bands_.right);
    if (!dc.NeedsPaint(plot) || !data_.IsSet())
        return;
    // Only the flat upright class clips its texts to the plot; the clip is lifted again after the
    // loops.
    const bool clip = classCode_ == kXiBgStkBarGraph;
    if (clip)
        dc.SetClipRect(plot);
    (void)dc.SetFont(labelFont_);
    dc.SetForeColor(layout_.printing ? SeriesColor(0) : LastSeriesColor());
    const int32_t k = PointsPerSeries(), half = groupWidth_ / 2, d = Depth(groupWidth_);
    const bool skip = SkipsNull(), boxes = HasBoxes(), lying = IsLying();
    for (int32_t s = seriesCount_ - 1; s >= 0; --s) {
        // The boxes' pieces above series 0 start where the front face of
        // the piece below ends.
        const int32_t lift = boxes && s > 0 ? d : 0;
        for (int32_t j = 0; j < visibleCount_; ++j) {
            const int32_t i = s * k + j + firstVisible_;
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(i);
            const XiBgStackInfoImp& piece = *stackInfos_[static_cast<size_t>(i)];
            if (!point->GetShowValue() || (skip && piece.missing))
                continue;
            // The piece's base is its end less its own value: end 7 with value 4 starts at 3.
            const double v = ValueOf(*point), e = piece.end, b = e - v;
            const XiString text = ValueText(v);
            const int32_t w = Width(labelFont_, text.c_str());
            const int32_t c = CategoryX(j);
            int32_t x, y;
            if (lying) {
                // A positive text starts 5 right of the base; otherwise it ends 5 left of it,
                // hence the text width in the offset.
                const int32_t xb = ValueY(b) - lift;
                x = e > 0 ? xb + 5 : xb - (w + 5);
                y = c + half - 5;
            } else {
                x = std::max(c - half + (boxes ? 1 : 5), bands_.plotLeft);
                const int32_t yb = ValueY(b) + lift;
                y = e > 0 ? yb - 5 : yb + layout_.labelHeight + 5;
                // A text that would pass the right edge is dropped whole, not cut. The boxes,
                // drawn without a clip here, also drop one whose baseline falls below the plot.
                if (x + w > bands_.right || (boxes && y > bands_.plotBottom))
                    continue;
            }
            dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
        }
    }
    if (clip)
        dc.SetClipRect(XiRect{});
}
