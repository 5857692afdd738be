// The bar family's shared rules (gaps and widths, the zero-anchored value
// labels, the axes of each orientation) and the graphs of one bar per data
// point.

#include "graphs/bar_graphs.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "graphs/graph_control.h"
#include "graphs/paint_tools.h"
#include "graphs/picture_format.h"

using namespace xi_bg;

namespace {

// Gap between neighbouring bar groups before zooming; ComputeCategoryWidth takes the larger one
// below when printing, and SetZoom scales the choice.
constexpr int32_t kGapBase = 20;
constexpr int32_t kPrintGapBase = 40;
// Lying bars of negative values end this far left of the plot's edge.
constexpr int32_t kValueEndMargin = 10;

// A class code in neither this list nor the stacked one is treated as side by side or overlapping:
// its category grows with the number of series and, when lying, it draws a legend.
bool IsSingleCode(int32_t code) {
    return code == kXiBgBarGraph || code == kXiBg3DBarGraph || code == kXiBgHorzBarGraph ||
           code == kXiBg3DHorzBarGraph;
}

bool IsStackedCode(int32_t code) {
    return code == kXiBgStkBarGraph || code == kXiBg3DStkBarGraph || code == kXiBgStkHrzBarGraph ||
           code == kXiBg3DStkHrzBarGraph;
}

} // namespace

XiBgBarFamilyImp::XiBgBarFamilyImp(int32_t classCode, XiBgControlImp* control)
    : XiBgObjectImp(classCode, control) {}

// Switches nearly every layout and paint method between the upright and the lying rules, so a
// lying code left out here would be laid out as upright throughout.
bool XiBgBarFamilyImp::IsLying() const noexcept {
    switch (classCode_) {
    case kXiBgHorzBarGraph:
    case kXiBg3DHorzBarGraph:
    case kXiBgHorzSideBySideBarGraph:
    case kXiBg3DHorzSideBySideBarGraph:
    case kXiBgStkHrzBarGraph:
    case kXiBg3DStkHrzBarGraph:
    case kXiBgOverlappingHorzBarGraph:
    case kXiBg3DOverlappingHorzBarGraph:
        return true;
    default:
        return false;
    }
}

bool XiBgBarFamilyImp::HasBoxes() const noexcept {
    switch (classCode_) {
    case kXiBg3DBarGraph:
    case kXiBg3DSideBySideBarGraph:
    case kXiBg3DStkBarGraph:
    case kXiBg3DHorzBarGraph:
    case kXiBg3DHorzSideBySideBarGraph:
    case kXiBg3DStkHrzBarGraph:
    case kXiBg3DOverlappingBarGraph:
    case kXiBg3DOverlappingHorzBarGraph:
        return true;
    default:
        return false;
    }
}

// 1 when no value is negative, -1 when some are negative and none positive, 0 for both signs. Data
// from -5 to 0 gives -1, and all zeros give 1. The bars, labels and axis line take their base from
// this.
int32_t XiBgBarFamilyImp::SignMode() const noexcept {
    if (scale_.dataMax >= 0 && scale_.dataMin >= 0)
        return 1;
    if (scale_.dataMin < 0)
        return scale_.dataMax > 0 ? 0 : -1;
    return 1;
}

// Rounded toward zero: a width of 33 gives 9, and a width below 4 gives a box no depth.
int32_t XiBgBarFamilyImp::Depth(int32_t width) noexcept {
    return static_cast<int32_t>(std::trunc(width * 0.3));
}

// --- Initialising and reading -------------------------------------------------------------------

int32_t XiBgBarFamilyImp::InitBars(XiDrawContext& dc, const XiRect& rect,
                                   const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                   const XiString& valuePicture, const XiString& footnote,
                                   const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    if (!IsLying()) {
        const int32_t status = ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat,
                                           showFrame, titleLines);
        return status != kXiBgOk ? status : InitLayout(dc);
    }
    // The rectangle, data and options are stored and the fonts measured before the data is loaded;
    // a failed load returns its status before any layout is done.
    layout_.graphRect = rect;
    data_ = data;
    SetOptions(xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    SetDefaultFonts();
    MeasureFonts(dc);
    const int32_t status = LoadData(data);
    return status != kXiBgOk ? status : InitLayout(dc, true);
}

int32_t XiBgBarFamilyImp::LoadSeriesShape(const XiHandle<XiBgDataSetImp>& data, bool singleAllowed) {
    const XiHandle<XiBgDataSetImp> source = Source(data);
    // Exactly one point needs no search for series: its own series becomes the only record. A
    // source that is unset or has another count goes to LoadSeries, which then decides the status.
    if (singleAllowed && source.IsSet() && source->GetCount() == 1) {
        data_ = source;
        labels_.series.clear();
        auto record = XiMake<XiBgCategoryImp>();
        record->Set(source->PointAt(0)->SeriesRef(), SeriesColor(0), 1);
        labels_.series.push_back(record);
        // Kept in step with the single record above, since the category width and the legend room
        // are worked out from this count.
        seriesCount_ = 1;
        return kXiBgOk;
    }
    return LoadSeries(source);
}

// The index counts from the start of the data set, not from the first visible category. Nothing is
// checked here, so data_ must be set and the index in range.
double XiBgBarFamilyImp::ValueAt(int32_t index) const {
    return ValueOf(*data_->PointAt(index));
}

// --- Widths and the visible window --------------------------------------------------------------

void XiBgBarFamilyImp::ComputeCategoryWidth(XiDrawContext& dc) {
    if (labelFont_.IsSet())
        (void)dc.SetFont(labelFont_);
    // Set before the width, which subtracts it between series; SetZoom later takes the same gap
    // off the category to get the group.
    gapBase_ = layout_.printing ? kPrintGapBase : kGapBase;
    const int32_t w = Width(labelFont_, "W", 1);
    const bool perSeries = !IsSingleCode(classCode_) && !IsStackedCode(classCode_);
    // With w = 10, three series and a gap of 20 this is 4 * 10 * 3 - 2 * 20 = 80, while a single
    // or stacked graph gets 40 however many series it has.
    layout_.baseCategoryWidth = perSeries ? SeriesCategoryWidth(w, seriesCount_, gapBase_) : 4 * w;
    UpdateTickLength();
}

int32_t XiBgBarFamilyImp::SeriesCategoryWidth(int32_t w, int32_t series, int32_t gapBase) noexcept {
    // No series counts as one. For the floor below, take w = 8, ten series and the printing gap of
    // 40: 320 - 360 = -40 is raised to 50, which leaves a group of 10 pixels once the gap is off.
    const int32_t s = std::max(series, 1);
    // The printing gap can eat the whole group of many series: keep a
    // pixel per bar at 100 %, so that no category is empty or negative.
    return std::max(4 * w * s - (s - 1) * gapBase, gapBase + s);
}

void XiBgBarFamilyImp::SetZoom(int32_t level) {
    assert(level >= 0 && level <= kXiBgZoomKeep);
    // The keep value leaves the stored level alone and only reapplies it, which brings the scaled
    // widths up to date after the base widths change.
    if (level != kXiBgZoomKeep)
        layout_.zoomLevel = level;
    const double f = ZoomFactor(layout_.zoomLevel);
    // Each width is cut to whole pixels on its own, so gap and group may fall a pixel short of the
    // category: a base of 85, a gap of 20 and a factor of 0.33 give 6 + 21 against 28.
    gap_ = static_cast<int32_t>(std::trunc(gapBase_ * f));
    groupWidth_ = static_cast<int32_t>(std::trunc((layout_.baseCategoryWidth - gapBase_) * f));
    layout_.categoryWidth = static_cast<int32_t>(std::trunc(layout_.baseCategoryWidth * f));
    UpdateVisibleCount();
}

void XiBgBarFamilyImp::UpdateVisibleCount() {
    if (IsLying()) {
        // The lying stacked bars keep room for their legend.
        const bool legend = IsStackedCode(classCode_) && seriesCount_ > 1;
        // One series has no legend to make room for, so the extra height, with its 6 pixels of
        // spacing, is left out.
        UpdateVisibleCountHorizontal(legend ? legendHeight_ + 6 : 0);
        return;
    }
    // Only whole category cells count.
    const int32_t p = layout_.graphRect.left + axisTitleHeight_ + 3 + yLabelChars_ * yLabelCharWidth_;
    // What remains right of the axis title and the value labels. With p = 52 and a right edge of
    // 400 it is 347, which holds four categories of 80 pixels.
    const int32_t room = layout_.graphRect.right - 1 - p;
    // Zooming can cut the category width to 0, so it is tested before the division; without room
    // no category is shown.
    ShowCategories(layout_.categoryWidth > 0 && room > 0 ? room / layout_.categoryWidth : 0);
}

void XiBgBarFamilyImp::ComputeLabelLength() {
    if (!IsLying()) {
        XiBgObjectImp::ComputeLabelLength();
        return;
    }
    // The lying side-by-side and stacked bars leave the null points out.
    const bool skipNull = classCode_ == kXiBgHorzSideBySideBarGraph ||
                          classCode_ == kXiBg3DHorzSideBySideBarGraph || IsStackedCode(classCode_);
    ComputeLabelLengthHorizontal(skipNull);
}

void XiBgBarFamilyImp::ComputeYStep() {
    if (IsLying())
        ComputeYStepHorizontal(classCode_ == kXiBg3DHorzBarGraph);
    else
        XiBgObjectImp::ComputeYStep();
}

void XiBgBarFamilyImp::BuildYLabels() {
    // Cleared before the early return, so that a graph with nothing to show keeps no labels from
    // an earlier layout.
    labels_.yLabels.clear();
    if (seriesCount_ == 0 || visibleCount_ == 0)
        return;
    XiString negative("-");
    negative.Append(valuePicture_);
    // p runs along the value axis: it is the label's x for lying bars and its y for upright ones.
    const auto add = [this](const XiString& text, int32_t p) {
        auto label = XiMake<XiBgYLabelImp>();
        if (IsLying())
            label->Set(text, p, bands_.xAxisTitleTop);
        else
            label->Set(text, bands_.plotLeft, p);
        labels_.yLabels.push_back(label);
    };
    const int32_t mode = SignMode();
    // Both runs start at zero when the values have both signs, so that the
    // zero line of the bars falls on a label.
    if (mode >= 0) {
        double v = mode == 1 ? scale_.rangeMin : 0.0;
        // The upper test is strict, so no label is added at rangeMax itself; a value without a
        // position (-1) also ends the run.
        do {
            const int32_t p = ValueY(v);
            if (p == -1)
                break;
            add(FormatPicture(v, valuePicture_), p);
        } while (StepOn(v, scale_.step) && v < scale_.rangeMax);
    }
    if (mode <= 0) {
        // Fixed ends may both lie below zero: the run starts at the first
        // step within them, not at zero, from which every step down to them
        // would put a label at the axis' end.
        double v = scale_.rangeMax < 0.0 && scale_.step > 0.0
                       ? -std::ceil(-scale_.rangeMax / scale_.step) * scale_.step
                       : 0.0;
        // With a range of -95 to -30 and a step of 20 the start is -ceil(1.5) * 20 = -40; -60 and
        // -80 follow, and -100 lies past rangeMin.
        do {
            const int32_t p = ValueY(v);
            if (p == -1)
                break;
            add(FormatPicture(v, negative), p);
        } while (StepOn(v, -scale_.step) && v > scale_.rangeMin);
    }
}

void XiBgBarFamilyImp::BuildXLabels() {
    if (IsLying())
        BuildXLabelsHorizontal();
    else
        XiBgObjectImp::BuildXLabels();
}

// A position along the category axis: a y for lying bars, an x for upright ones. The index counts
// from the first visible category, unlike that of ValueAt.
int32_t XiBgBarFamilyImp::CategoryX(int32_t index) const {
    return IsLying() ? CategoryCenterY(index) : CategoryCenterX(index);
}

// Despite the name this is an x for lying bars. Callers take -1 as a value without a position and
// must test for it before using the result as a coordinate.
int32_t XiBgBarFamilyImp::ValueY(double value) const {
    return IsLying() ? ValueX(value) : XiBgObjectImp::ValueY(value);
}

int32_t XiBgBarFamilyImp::Resize(XiBgControlImp* control) {
    return IsLying() ? ResizeHorizontal(control) : XiBgObjectImp::Resize(control);
}

// --- Painting ------------------------------------------------------------------------------------

void XiBgBarFamilyImp::Draw(XiDrawContext& dc) {
    if (IsLying()) {
        DrawHorizontalBarGraph(dc);
        return;
    }
    // Narrower than one bar: the too-small message.
    if (bands_.right - bands_.plotLeft < gap_ / 2 + groupWidth_)
        layout_.layoutValid = false;
    // Runs with the flag cleared as well. With a gap of 20 and a group of 60, a plot 69 pixels
    // wide clears it and one of 70 does not; nothing here sets it again.
    DrawBarGraph(dc);
}

void XiBgBarFamilyImp::DrawXAxis(XiDrawContext& dc) {
    if (IsLying())
        DrawCategoryAxisHorizontal(dc);
    else
        DrawCategoryAxis(dc);
}

void XiBgBarFamilyImp::DrawYAxis(XiDrawContext& dc) {
    // Single bars have no legend, so their axis sits in the band directly above the axis title;
    // the others move up by the legend's band.
    if (!IsLying())
        XiBgObjectImp::DrawYAxis(dc);
    else if (IsSingleCode(classCode_))
        DrawValueAxisHorizontal(dc, bands_.legendTop, bands_.xAxisTitleTop);
    else // above the legend band
        DrawValueAxisHorizontal(dc, bands_.xLabelRow3Top, bands_.legendTop);
}

void XiBgBarFamilyImp::DrawGrid(XiDrawContext& dc) {
    if (IsLying())
        DrawHorizontalGrid(dc);
    else
        DrawBarGrid(dc);
}

void XiBgBarFamilyImp::DrawTitles(XiDrawContext& dc) {
    if (!IsLying()) {
        XiBgObjectImp::DrawTitles(dc);
        return;
    }
    // The calls are in paint order, so where texts overlap the later one is on top: the axis
    // titles and legend for stacked bars, the title and logo for the others.
    if (IsStackedCode(classCode_)) {
        DrawTitle(dc);
        DrawSubtitle(dc);
        DrawLogo(dc);
        DrawXAxisTitleHorizontal(dc);
        DrawYAxisTitleHorizontal(dc);
        DrawLegend(dc);
    } else {
        DrawXAxisTitleHorizontal(dc);
        DrawYAxisTitleHorizontal(dc);
        if (!IsSingleCode(classCode_))
            DrawLegend(dc);
        DrawTitle(dc);
        DrawSubtitle(dc);
        DrawLogo(dc);
    }
    DrawFootnote(dc);
    DrawZoomLabel(dc);
}

// On true the clip is left at the plot and the pen at the outline colour, and the caller must lift
// the clip when done. On false neither has been touched.
bool XiBgBarFamilyImp::BeginBars(XiDrawContext& dc, int32_t mode) {
    const XiRect plot = Box(bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right);
    if (!dc.NeedsPaint(plot) || !data_.IsSet())
        return false;
    // Only values of both signs have a zero line inside the plot. It is drawn before the bars,
    // which then cover it, and with its own pen, replaced below.
    if (mode == 0) {
        Pen(dc, AxisColor());
        const int32_t zero = ValueY(0.0);
        if (IsLying())
            Line(dc, zero, bands_.plotTop, zero, bands_.plotBottom);
        else
            Line(dc, bands_.plotLeft, zero, bands_.right, zero);
    }
    dc.SetClipRect(plot);
    Pen(dc, OutlineColor());
    return true;
}

// from and to bound the bar across the category axis; pos and zero lie on the value axis, and zero
// is read only when the values have both signs.
void XiBgBarFamilyImp::DrawFlatBar(XiDrawContext& dc, int32_t mode, double v, int32_t from, int32_t to,
                                   int32_t pos, int32_t zero) {
    if (mode == 0 && v == 0.0)
        return;
    // The two ends along the value axis: the value's and the base line's.
    int32_t low, high;
    if (IsLying()) {
        // low is the smaller coordinate, not the smaller value. With zero at 200, a lying bar of a
        // negative value at 150 runs from 150 to 200; an upright one at 250 runs from 200 to 250,
        // zero end first.
        low = mode == 1 ? bands_.plotLeft : mode == -1 ? pos : v > 0 ? zero : pos;
        high = mode == 1 ? pos : mode == -1 ? bands_.right - kValueEndMargin : v > 0 ? pos : zero;
        Rect(dc, Box(from, low, to, high));
    } else {
        low = mode == 1 ? pos : mode == -1 ? bands_.plotTop : v > 0 ? pos : zero;
        high = mode == 1 ? bands_.plotBottom : mode == -1 ? pos : v > 0 ? zero : pos;
        Rect(dc, Box(low, from, high, to));
    }
}

bool XiBgBarFamilyImp::LyingTextX(double v, int32_t w, int32_t& x) const {
    // At the end of the bar; a negative value's text ends a pixel before
    // it; none runs past the end of the value axis.
    x = ValueY(v);
    if (v < 0)
        x -= w + 1;
    // With a right edge of 400 the limit is 390, so a text 30 wide starting at 375 is moved back
    // to 360.
    if (x + w > bands_.right - kValueEndMargin)
        x = bands_.right - kValueEndMargin - w;
    // False when the text would start left of the plot; x is set even then, but is not meant for
    // drawing.
    return x >= bands_.plotLeft;
}

// Sums the positive values of the whole data set, not just the visible ones, so percentages stay
// the same while scrolling. The 1.0 keeps BarText from dividing by zero.
double XiBgBarFamilyImp::PercentTotal() const {
    double total = 0.0;
    for (int32_t i = 0; data_.IsSet() && i < data_->GetCount(); ++i) {
        const double v = ValueAt(i);
        if (v > 0)
            total += v;
    }
    return total == 0.0 ? 1.0 : total;
}

// Zero and negative values keep their plain text even when percentages are on: of 30, 10 and -5
// the total is 40, 30 shows as 75 percent and -5 as a value.
XiString XiBgBarFamilyImp::BarText(double v, double total) const {
    return v > 0 && switches_.showPercent ? PercentText(v / total * 100) : ValueText(v);
}

// --- One bar per point ---------------------------------------------------------------------------

int32_t XiBgSingleBarImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                               int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                               const XiString& dateFormat, bool showPercent, bool showFrame,
                               int32_t titleLines) {
    switches_.showPercent = showPercent;
    return InitBars(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
}

int32_t XiBgSingleBarImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    // The flat upright bars take points of several series and write each
    // point's series into its bar.
    return LoadOneSeries(Source(data), classCode_ != kXiBgBarGraph);
}

void XiBgSingleBarImp::DrawData(XiDrawContext& dc) {
    const int32_t mode = SignMode();
    if (!BeginBars(dc, mode))
        return;
    // Needed for values of one sign too: DrawBox holds the front edge of upright boxes against it
    // in every mode.
    const int32_t zero = ValueY(0.0);
    const int32_t half = groupWidth_ / 2;
    const int32_t d = Depth(groupWidth_);
    const bool lying = IsLying(), boxes = HasBoxes(), captions = classCode_ == kXiBgBarGraph;
    const int32_t captionHeight = Height(labelFont_);
    if (captions)
        (void)dc.SetFont(labelFont_);
    // Set once for all flat bars; the boxes choose their own brushes for each face.
    Brush(dc, FirstSeriesColor());
    // i is the place in the visible window: the data index adds firstVisible_, while CategoryX
    // takes i as it is.
    for (int32_t i = 0; i < visibleCount_; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(firstVisible_ + i);
        // Only the flat upright bars draw a null point (with its 0).
        if (point->IsNullRef() && (lying || boxes))
            continue;
        const double v = ValueOf(*point);
        int32_t pos = ValueY(v);
        // Must come before the clamp to 0 further down, which would turn the marker into a real
        // coordinate and draw a bar for it.
        if (pos == -1)
            continue;
        const int32_t c = CategoryX(i);
        if (boxes) {
            (void)DrawBox(dc, mode, v, c - half, c + half, d, pos, zero, FirstSeriesColor(),
                          BoxRules{2, false}, true);
            continue;
        }
        if (!lying && pos < 0)
            pos = 0;
        DrawFlatBar(dc, mode, v, c - half, c + half, pos, zero);
        // Drawn after the bar and so on top of it, turned to run along it; half the font height
        // centres it. A zero value that gets no bar still gets its caption.
        if (captions && !point->SeriesRef().IsEmpty())
            dc.DrawTextRotated(labelFont_, At(c - captionHeight / 2, bands_.plotBottom), 270,
                               point->SeriesRef().c_str(), -1);
    }
    // Lifts the clip set by BeginBars, which would otherwise cut off later drawing outside the
    // plot.
    dc.SetClipRect(XiRect{});
}

void XiBgSingleBarImp::DrawValues(XiDrawContext& dc) {
    const bool lying = IsLying();
    const int32_t top = lying && classCode_ == kXiBgHorzBarGraph ? bands_.plotTop : bands_.plotFrameTop;
    if (!Needs(dc, top, bands_.plotLeft, bands_.plotBottom, bands_.right) || !data_.IsSet())
        return;
    (void)dc.SetFont(labelFont_);
    const int32_t descent = Descent(labelFont_);
    const int32_t offset = layout_.labelHeight / 2 - 3;
    // Summed once before the loop; with percentages off BarText never divides, so the 1.0 is only
    // a filler.
    const double total = switches_.showPercent ? PercentTotal() : 1.0;
    for (int32_t i = 0; i < visibleCount_; ++i) {
        const XiHandle<XiBgDataPointImp> point = data_->PointAt(firstVisible_ + i);
        if (!point->GetShowValue())
            continue;
        const double v = ValueOf(*point);
        const XiString text = BarText(v, total);
        const int32_t w = Width(labelFont_, text.c_str());
        if (lying) {
            int32_t x;
            if (LyingTextX(v, w, x))
                dc.DrawText(labelFont_, At(x, CategoryX(i) + offset), text.c_str(), -1);
            continue;
        }
        int32_t y;
        if (!ValueTextBaseline(v, descent, y))
            continue;
        // Centred on the bar but not left of the plot: a text 40 wide at centre 55 with the plot
        // starting at 50 moves from 35 to 50. One that passes the right edge is dropped, not moved
        // back as for lying bars.
        const int32_t x = std::max(CategoryX(i) - w / 2, bands_.plotLeft);
        if (x + w <= bands_.right)
            dc.DrawText(labelFont_, At(x, y), text.c_str(), -1);
    }
}
