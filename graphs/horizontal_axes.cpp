// The axes of the lying graphs: category rows from the top of the plot
// down, labelled up the left side, and the value scale along the bottom.
// Every lying bar class forwards its axis operations here.

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphs/graph_control.h"
#include "graphs/graph_object.h"
#include "graphs/paint_tools.h"

using namespace xi_bg;

namespace {

// The column of the category labels holds at most this many characters.
constexpr int32_t kMaxCategoryChars = 10;
// The value axis ends this far left of the plot's right edge, leaving room
// for the last value label.
constexpr int32_t kValueEndMargin = 10;

} // namespace

void XiBgObjectImp::ComputeLabelLengthHorizontal(bool skipNull) {
    yLabelChars_ = 0;
    const int32_t count = data_.IsSet() ? data_->GetCount() : 0;
    const int32_t n = std::min(PointsPerSeries(), count);
    for (int32_t i = 0; i < n; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(i);
        if (skipNull && point->IsNullRef())
            continue;
        yLabelChars_ = std::max(yLabelChars_, CategoryText(*point).GetLength());
    }
    yLabelChars_ = std::min(yLabelChars_, kMaxCategoryChars);
}

void XiBgObjectImp::UpdateVisibleCountHorizontal(int32_t extra) {
    const int32_t t = layout_.graphRect.top;
    // Where Layout will put plotTop.
    const int32_t top = titleLines_ == 0   ? t + layout_.labelHeight
                        : titleLines_ == 1 ? t + titleHeight_ + layout_.labelHeight + 6
                                           : t + titleHeight_ + subtitleHeight_ + 6 + layout_.labelHeight + 6;
    const int32_t bottom =
        layout_.graphRect.bottom -
        (axisTitleHeight_ + legendHeight_ + 6 + layout_.labelHeight + 6 + tickLength_ + 5) - extra;
    xLabelRows_ = 1;
    ShowCategories(layout_.categoryWidth > 0 && bottom > top ? (bottom - top) / layout_.categoryWidth : 0);
}

void XiBgObjectImp::BuildXLabelsHorizontal() {
    labels_.xLabels.clear();
    xLabelRows_ = 1;
    const int32_t n = data_.IsSet() ? data_->GetCount() : 0;
    for (int32_t i = 0; i < visibleCount_ && firstVisible_ + i < n; ++i) {
        auto label = XiMake<XiBgXLabelImp>();
        label->Set(CategoryText(*data_->PointAt(firstVisible_ + i)), XiString(), XiString(), 0, 0);
        labels_.xLabels.push_back(label);
    }
}

int32_t XiBgObjectImp::CategoryCenterY(int32_t index) const {
    return index >= visibleCount_
               ? -1
               : bands_.plotTop + index * layout_.categoryWidth + layout_.categoryWidth / 2;
}

int32_t XiBgObjectImp::ValueX(double value) const {
    if (scale_.rangeMax == scale_.rangeMin)
        return -1;
    const int32_t x0 = bands_.plotLeft + 2;
    const double w = (bands_.right - kValueEndMargin) - x0;
    // Held on the axis as ValueY holds an upright one.
    return OnAxis(x0 + std::trunc(w / (scale_.rangeMax - scale_.rangeMin) * (value - scale_.rangeMin)), x0,
                  bands_.right - kValueEndMargin);
}

void XiBgObjectImp::ComputeYStepHorizontal(bool widenEqualRange) {
    const int32_t w = (bands_.right - kValueEndMargin) - (bands_.plotLeft + 2);
    // An empty picture still writes a character per label: counting none
    // would leave a label no width.
    const int32_t chars = std::max(1, valuePicture_.GetLength());
    const int32_t label = chars * yLabelCharWidth_ + labelGap_;
    const int32_t steps = label > 0 && w > 0 ? w / label : 0;
    if (steps <= 0) {
        scale_.rangeMax = scale_.rangeMin;
        return;
    }
    if (widenEqualRange && scale_.rangeMax == scale_.rangeMin) {
        if (scale_.rangeMax != 0.0)
            scale_.rangeMin = 0.0;
        else
            scale_.rangeMax = 1.0;
    }
    StepOver(steps);
}

int32_t XiBgObjectImp::ResizeHorizontal(XiBgControlImp* control) {
    return ResizeIn(control, 2);
}

int32_t XiBgObjectImp::ZoomHorizontal(XiBgControlImp* control, int32_t level) {
    return XiBgObjectImp::Zoom(control, level);
}

bool XiBgObjectImp::ScrollHorizontal(int32_t position, int32_t mode) {
    return XiBgObjectImp::Scroll(position, mode);
}

void XiBgObjectImp::DrawHorizontalBarGraph(XiDrawContext& dc) {
    DrawBarGraph(dc);
}

void XiBgObjectImp::DrawCategoryAxisHorizontal(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotTop, bands_.yLabelLeft, bands_.plotBottom, bands_.plotLeft))
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t offset = layout_.labelHeight / 2 - 3;
    // A text wider than the column starts at its left edge and runs on.
    const int32_t column = bands_.plotLeft - bands_.yLabelLeft - 6;
    int32_t y = bands_.plotTop + layout_.categoryWidth / 2;
    for (const XiHandle<XiBgXLabelImp>& label : labels_.xLabels) {
        if (Needs(dc, y - 1, bands_.plotLeft - 3, y + 1, bands_.plotLeft))
            Rect(dc, Box(y - 1, bands_.plotLeft - 3, y + 1, bands_.plotLeft));
        label->DrawRightAligned(dc, labelFont_, column, bands_.plotLeft - 6, y + offset);
        y += layout_.categoryWidth;
    }
}

void XiBgObjectImp::DrawValueAxisHorizontal(XiDrawContext& dc, int32_t bandTop, int32_t baselineBottom) {
    if (!Needs(dc, bandTop, bands_.plotLeft, baselineBottom, bands_.right))
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t baseline = baselineBottom - Descent(labelFont_) - 1;
    // The strip runs left to right between the label positions; with
    // values of both signs the labels of the run below zero follow those
    // above it in the list, so the positions are put in order first.
    std::vector<int32_t> positions;
    for (size_t i = 1; i < labels_.yLabels.size(); ++i)
        positions.push_back(labels_.yLabels[i]->GetX());
    std::sort(positions.begin(), positions.end());
    int32_t x = bands_.plotLeft + 4;
    size_t i = 1;
    for (int32_t p : positions) {
        FillBox(dc, Box(bands_.plotBottom, x, bands_.xLabelsTop, p - 2),
                i % 2 == 1 ? BandColor1() : BandColor2());
        x = p + 2;
        ++i;
    }
    FillBox(dc, Box(bands_.plotBottom, x, bands_.xLabelsTop, bands_.right - 12),
            i % 2 == 1 ? BandColor1() : BandColor2());
    Pen(dc, AxisColor());
    for (size_t j = 1; j < labels_.yLabels.size(); ++j) {
        const XiBgYLabelImp& label = *labels_.yLabels[j];
        const int32_t width = Width(labelFont_, label.GetText().c_str());
        dc.DrawText(labelFont_, At(label.GetX() - width / 2, baseline), label.GetText().c_str(), -1);
    }
}

void XiBgObjectImp::DrawHorizontalGrid(XiDrawContext& dc) {
    const int32_t k = GridStep(layout_.zoomLevel);
    const int32_t labels = static_cast<int32_t>(labels_.yLabels.size());
    const int32_t rows = static_cast<int32_t>(labels_.xLabels.size());
    const int32_t end = bands_.right - kValueEndMargin;
    Pen(dc, GridColor());
    if (labels >= 2) {
        const int32_t d = labels_.yLabels[0]->GetX() - labels_.yLabels[1]->GetX();
        for (int32_t r = k - 1; r < rows; r += k) {
            const int32_t y = CategoryX(r);
            for (int32_t j = 0; j < labels; ++j) {
                const int32_t p = labels_.yLabels[static_cast<size_t>(j)]->GetX();
                for (int32_t f = 1; f <= 5; ++f) {
                    const int32_t x = f == 5 && j + 1 < labels
                                          ? labels_.yLabels[static_cast<size_t>(j + 1)]->GetX()
                                          : p - static_cast<int32_t>(std::trunc(f * 0.2 * d));
                    if (x > end)
                        break;
                    Line(dc, x, y, x, y + 1);
                }
            }
        }
    }
    for (int32_t j = k; j < labels; j += k) {
        const int32_t p = labels_.yLabels[static_cast<size_t>(j)]->GetX();
        for (int32_t y = bands_.plotBottom - 7; y > bands_.plotFrameTop; y -= 7)
            Line(dc, p, y, p, y - 1);
    }
    Pen(dc, AxisColor());
}
