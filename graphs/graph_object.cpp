#include "graphs/graph_object.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphs/graph_control.h"
#include "graphs/paint_tools.h"
#include "graphs/picture_format.h"
#include "xi/classes/draw_context.h"

namespace {

constexpr int32_t kArial = 3;
constexpr double kZoomFactor[kXiBgZoomLevels] = {0.25, 0.5, 1.0, 2.0, 4.0};
// The step search never needs more than this many decades in either
// direction for a finite double.
constexpr int32_t kMaxDecades = 700;

int32_t HeightOf(const XiFontHandle& font) {
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
    return leading + ascent + descent;
}

int32_t WidthOf(const XiFontHandle& font, const char* text, int32_t length = -1) {
    return font.IsSet() ? font->TextWidth(text, length) : 0;
}

} // namespace

XiBgObjectImp::XiBgObjectImp(int32_t classCode, XiBgControlImp* control)
    : control_(control), classCode_(classCode) {
    SetDefaultColors();
}

XiBgObjectImp::XiBgObjectImp(const XiBgObjectImp& other)
    : XiImp(), control_(other.control_), layout_(other.layout_), data_(other.data_),
      titleFont_(other.titleFont_), subtitleFont_(other.subtitleFont_), axisTitleFont_(other.axisTitleFont_),
      labelFont_(other.labelFont_), legendFont_(other.legendFont_), scale_(other.scale_),
      dateFormat_(other.dateFormat_), xLabelKind_(other.xLabelKind_), titleLines_(other.titleLines_),
      titles_(other.titles_), valuePicture_(other.valuePicture_), madePicture_(other.madePicture_),
      xLabelRows_(other.xLabelRows_), tickLength_(other.tickLength_), seriesCount_(other.seriesCount_),
      yLabelChars_(other.yLabelChars_), firstVisible_(other.firstVisible_),
      visibleCount_(other.visibleCount_), titleCharWidth_(other.titleCharWidth_),
      titleHeight_(other.titleHeight_), subtitleCharWidth_(other.subtitleCharWidth_),
      subtitleHeight_(other.subtitleHeight_), axisTitleCharWidth_(other.axisTitleCharWidth_),
      axisTitleHeight_(other.axisTitleHeight_), xLabelCharWidth_(other.xLabelCharWidth_),
      yLabelCharWidth_(other.yLabelCharWidth_), labelGap_(other.labelGap_),
      legendHeight_(other.legendHeight_), bands_(other.bands_), switches_(other.switches_),
      marginPercent_(other.marginPercent_), classCode_(other.classCode_), colors_(other.colors_) {}

XiHandle<XiBgObjectImp> XiBgObjectImp::Clone() const {
    return XiMake<XiBgObjectImp>(*this);
}

// --- Settings --------------------------------------------------------------------------------

void XiBgObjectImp::SetDefaultFonts() {
    XiFontGet(titleFont_, kArial, 14, true, false, false);
    XiFontGet(subtitleFont_, kArial, 12, true, false, false);
    XiFontGet(axisTitleFont_, kArial, 14, true, false, false);
    XiFontGet(labelFont_, kArial, 10, false, false, false);
    XiFontGet(legendFont_, kArial, 10, true, false, false);
}

void XiBgObjectImp::MeasureFonts(XiDrawContext& dc) {
    // Each font is mapped to the window before it is measured there.
    for (const XiFontHandle* font : {&axisTitleFont_, &labelFont_, &legendFont_, &titleFont_, &subtitleFont_})
        if (font->IsSet())
            (void)dc.SetFont(*font);
    axisTitleCharWidth_ = WidthOf(axisTitleFont_, "W") + 2;
    axisTitleHeight_ = HeightOf(axisTitleFont_);
    xLabelCharWidth_ = WidthOf(labelFont_, xLabelKind_ != 0 ? "9" : "W") + 2;
    yLabelCharWidth_ = WidthOf(labelFont_, "9") + 2;
    layout_.labelHeight = HeightOf(labelFont_);
    legendHeight_ = HeightOf(legendFont_);
    titleCharWidth_ = WidthOf(titleFont_, "W");
    titleHeight_ = HeightOf(titleFont_);
    subtitleCharWidth_ = WidthOf(subtitleFont_, "W");
    subtitleHeight_ = HeightOf(subtitleFont_);
}

void XiBgObjectImp::SetTitleFont(const XiFontHandle& font) {
    titleFont_ = font;
    titleCharWidth_ = WidthOf(font, "W");
    titleHeight_ = HeightOf(font);
    (void)Layout();
}

void XiBgObjectImp::SetSubtitleFont(const XiFontHandle& font) {
    subtitleFont_ = font;
    subtitleCharWidth_ = WidthOf(font, "W");
    subtitleHeight_ = HeightOf(font);
    (void)Layout();
}

void XiBgObjectImp::SetFixedMaximum(double value) noexcept {
    scale_.fixedMax = true;
    scale_.dataMax = value;
}

void XiBgObjectImp::SetFixedMinimum(double value) noexcept {
    scale_.fixedMin = true;
    scale_.dataMin = value;
}

void XiBgObjectImp::SetHideGrid(XiBgControlImp* control, int32_t hide, bool noRedraw) {
    const bool changed = hide != switches_.hideGrid;
    switches_.hideGrid = hide;
    if (noRedraw || !changed || !control)
        return;
    if (hide == 0) {
        XiDrawContext dc = control->MakeDrawContext();
        DrawGrid(dc);
    } else {
        control->InvalidateGraphArea(
            XiRect{bands_.plotFrameTop, bands_.plotLeft, bands_.plotBottom, bands_.right});
    }
}

void XiBgObjectImp::InvalidateGraph(XiBgControlImp* control) const {
    if (control)
        control->InvalidateGraphArea(XiRect{bands_.top, bands_.left, bands_.bottom, bands_.right});
}

void XiBgObjectImp::SetOptions(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                               const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    xLabelKind_ = xLabelKind;
    valuePicture_ = valuePicture;
    // The candles cut their labels by a rule of their own pictures, and the
    // pies reserve room by the picture's own width: both keep what they are
    // given.
    madePicture_ = valuePicture.IsEmpty() && classCode_ != kXiBgCandleGraph && classCode_ != kXiBgPieGraph &&
                   classCode_ != kXiBg3DPieGraph;
    titles_.footnote = footnote;
    dateFormat_ = dateFormat;
    switches_.showFrame = showFrame;
    titleLines_ = titleLines;
}

// --- Data ------------------------------------------------------------------------------------

int32_t XiBgObjectImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    return LoadSeries(data);
}

int32_t XiBgObjectImp::StartLoad(const XiHandle<XiBgDataSetImp>& data) {
    data_ = data;
    labels_.series.clear();
    seriesCount_ = 0;
    return data.IsSet() ? data->GetCount() : 0;
}

int32_t XiBgObjectImp::LoadSeries(const XiHandle<XiBgDataSetImp>& data) {
    const int32_t n = StartLoad(data);
    if (n < 2)
        return n == 0 ? kXiBgNoData : kXiBgSinglePoint;
    const XiString first = data->PointAt(0)->SeriesRef();
    int32_t m = 1;
    while (m < n && data->PointAt(m)->SeriesRef().Equals(first))
        ++m;
    if (n % m != 0)
        return kXiBgNotSeries;
    const int32_t count = n / m;
    XiString previous = first;
    for (int32_t s = 0; s < count; ++s) {
        const XiString name = data->PointAt(s * m)->SeriesRef();
        if (s > 0 && name.Equals(previous))
            return kXiBgNotSeries;
        for (int32_t i = 1; i < m; ++i)
            if (!data->PointAt(s * m + i)->SeriesRef().Equals(name))
                return kXiBgNotSeries;
        auto record = XiMake<XiBgCategoryImp>();
        record->Set(name, colors_.SeriesColor(s % colors_.SeriesColorCount()), m);
        labels_.series.push_back(record);
        previous = name;
    }
    seriesCount_ = count;
    return kXiBgOk;
}

int32_t XiBgObjectImp::LoadOneSeries(const XiHandle<XiBgDataSetImp>& data, bool checkSeries) {
    const int32_t n = StartLoad(data);
    if (n < 2)
        return n == 0 ? kXiBgNoData : kXiBgSinglePoint;
    const XiString name = data->PointAt(0)->SeriesRef();
    if (checkSeries)
        for (int32_t i = 1; i < n; ++i)
            if (!data->PointAt(i)->SeriesRef().Equals(name))
                return kXiBgSeveralSeries;
    seriesCount_ = 1;
    auto record = XiMake<XiBgCategoryImp>();
    record->Set(name, SeriesColor(0), n);
    labels_.series.push_back(record);
    return kXiBgOk;
}

bool XiBgObjectImp::ValueTextBaseline(double v, int32_t descent, int32_t& y) const {
    y = ValueY(v);
    if (y == -1)
        return false;
    // On the top of a bar for a value above 0, hanging under its end else,
    // and never reaching into the title bands.
    y = v > 0 ? y - descent : y + layout_.labelHeight;
    if (y - layout_.labelHeight < bands_.plotFrameTop)
        y = bands_.plotFrameTop + layout_.labelHeight;
    return y <= bands_.plotBottom;
}

void XiBgObjectImp::BeginPaint(XiDrawContext& dc) {
    dc.SetPen(XiDrawPen().Set(AxisColor(), kXiPenSolid, 1));
    dc.SetForeColor(TextColor());
    dc.SetOpaqueText(false);
}

int32_t XiBgObjectImp::PointsPerSeries() const noexcept {
    return labels_.series.empty() ? 0 : labels_.series[0]->GetPointCount();
}

// --- Layout ----------------------------------------------------------------------------------

bool XiBgObjectImp::PlaceEdges() {
    layout_.layoutValid = false;
    bands_.top = layout_.graphRect.top;
    bands_.left = layout_.graphRect.left;
    bands_.bottom = layout_.graphRect.bottom - 1;
    bands_.right = layout_.graphRect.right - 1;
    return bands_.right > bands_.left && bands_.bottom > bands_.top;
}

bool XiBgObjectImp::PlaceTitleBands() {
    switch (titleLines_) {
    case 0:
        bands_.titleBottom = bands_.plotFrameTop = bands_.top;
        break;
    case 1:
        bands_.titleBottom = bands_.plotFrameTop = bands_.top + titleHeight_ + 6;
        break;
    default:
        bands_.titleBottom = bands_.top + titleHeight_ + 6;
        bands_.plotFrameTop = bands_.titleBottom + subtitleHeight_ + 6;
        break;
    }
    // Half a label of room above the highest value label.
    bands_.plotTop = bands_.plotFrameTop + layout_.labelHeight;
    return bands_.plotTop < bands_.bottom;
}

bool XiBgObjectImp::Layout() {
    if (!PlaceEdges())
        return false;
    bands_.yLabelLeft = bands_.left + axisTitleHeight_ + 3;
    if (bands_.yLabelLeft >= bands_.right)
        return false;
    if (!PlaceTitleBands())
        return false;
    bands_.plotLeft = bands_.yLabelLeft + yLabelChars_ * yLabelCharWidth_;
    if (bands_.plotLeft >= bands_.right)
        return false;
    bands_.xAxisTitleTop = bands_.bottom - (axisTitleHeight_ + 6);
    if (bands_.xAxisTitleTop <= bands_.plotTop)
        return false;
    bands_.legendTop = switches_.showLegend && seriesCount_ > 1 ? bands_.xAxisTitleTop - (legendHeight_ + 6)
                                                                : bands_.xAxisTitleTop;
    if (bands_.legendTop <= bands_.plotTop)
        return false;
    const int32_t row = layout_.labelHeight + 4;
    int32_t rowsLeft = xLabelRows_;
    const auto next = [&](int32_t from) { return rowsLeft-- > 0 ? from - row : from; };
    bands_.xLabelRow3Top = next(bands_.legendTop);
    if (bands_.xLabelRow3Top <= bands_.plotTop)
        return false;
    bands_.xLabelRow2Top = next(bands_.xLabelRow3Top);
    if (bands_.xLabelRow2Top <= bands_.plotTop)
        return false;
    bands_.xLabelsTop = next(bands_.xLabelRow2Top);
    if (bands_.xLabelsTop <= bands_.plotTop)
        return false;
    bands_.plotBottom = bands_.xLabelsTop - tickLength_;
    if (bands_.plotBottom <= bands_.plotTop)
        return false;
    layout_.layoutValid = true;
    return true;
}

// --- Value axis ------------------------------------------------------------------------------

void XiBgObjectImp::ComputeRange() {
    const XiBgDataSetImp* data = data_.Get();
    ComputeRangeOver(data ? data->GetCount() : 0, [data](int32_t i, double& v) {
        const XiHandle<XiBgDataPointImp> point = data->PointAt(i);
        if (point->IsNullRef())
            return false;
        XiString label, series;
        point->GetLabelValue(label, v, series);
        return true;
    });
}

double XiBgObjectImp::RoundStep(double raw) const {
    if (!(raw > 0.0) || !std::isfinite(raw))
        return 0.0;
    double p = 1.0;
    for (int32_t i = 0; i < kMaxDecades && raw > 10.0 * p; ++i)
        p *= 10.0;
    for (int32_t i = 0; i < kMaxDecades && raw < p; ++i)
        p /= 10.0;
    static constexpr double kFactors[6] = {1.0, 2.0, 2.5, 4.0, 5.0, 7.5};
    for (double f : kFactors)
        if (f * p > raw)
            return f * p;
    return 10.0 * p;
}

void XiBgObjectImp::ComputeYStep() {
    const int32_t row = layout_.labelHeight + labelGap_;
    StepOver(row > 0 ? (bands_.plotBottom - bands_.plotTop) / row : 0);
}

void XiBgObjectImp::StepOver(int32_t steps) {
    const double raw = steps > 0 ? (scale_.rangeMax - scale_.rangeMin) / steps : 0.0;
    // No room for a label, or ends that contradict each other: the value
    // axis collapses and nothing is placed on it.
    if (steps <= 0 || !(raw > 0.0)) {
        scale_.rangeMax = scale_.rangeMin;
        return;
    }
    scale_.step = RoundStep(raw);
    if (!(scale_.step > 0.0)) {
        scale_.rangeMax = scale_.rangeMin;
        return;
    }
    const double k = std::trunc(std::fabs(scale_.rangeMin) / scale_.step);
    scale_.rangeMin = scale_.rangeMin >= 0 ? k * scale_.step : -(k + 1) * scale_.step;
}

void XiBgObjectImp::ComputeLabelLength() {
    if (madePicture_) {
        ComputeRange();
        MakeValuePictureForRange();
    }
    yLabelChars_ = valuePicture_.GetLength() + 1;
}

void XiBgObjectImp::MakeValuePictureForRange() {
    // About ten label steps over the range, as a plot of middling height
    // takes.
    MakeValuePicture(RoundStep((scale_.rangeMax - scale_.rangeMin) / 10));
}

void XiBgObjectImp::MakeValuePicture(double step) {
    // The picture loses the leftmost digits of a larger number, so it gets
    // as many as the axis ends have (up to what a double holds exactly).
    constexpr int32_t kMostDigits = 16, kMostDecimals = 6;
    double largest = 0.0;
    for (double end : {scale_.rangeMax, scale_.rangeMin})
        if (std::isfinite(end))
            largest = std::max(largest, std::fabs(end));
    int32_t digits = 1;
    for (double p = 10.0; digits < kMostDigits && largest >= p; p *= 10.0)
        ++digits;
    // Decimals enough to write the step exactly (2.5 takes one, 0.25 two).
    int32_t decimals = 0;
    if (step > 0.0 && std::isfinite(step)) {
        double scaled = step;
        while (decimals < kMostDecimals &&
               std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, scaled)) {
            scaled *= 10.0;
            ++decimals;
        }
    }
    // Floating minus signs in place of blanks: a negative value's sign
    // stands next to its digits.
    std::string picture(static_cast<size_t>(digits - 1), '-');
    picture += '9';
    if (decimals > 0)
        picture += '.' + std::string(static_cast<size_t>(decimals), '9');
    valuePicture_ = XiString(picture.c_str());
}

XiString XiBgObjectImp::ValueText(double v) const {
    if (v > 0)
        return FormatPicture(v, valuePicture_);
    XiString picture("-");
    picture.Append(valuePicture_);
    return FormatPicture(v, picture);
}

void XiBgObjectImp::BuildYLabels() {
    labels_.yLabels.clear();
    if (seriesCount_ == 0 || visibleCount_ == 0)
        return;
    double v = scale_.rangeMin;
    do {
        const int32_t y = ValueY(v);
        if (y == -1)
            break;
        auto label = XiMake<XiBgYLabelImp>();
        label->Set(LabelText(v), bands_.plotLeft, y);
        labels_.yLabels.push_back(label);
    } while (xi_bg::StepOn(v, scale_.step) && v < scale_.rangeMax);
}

int32_t XiBgObjectImp::ValueY(double value) const {
    if (scale_.rangeMax == scale_.rangeMin)
        return -1;
    // A value beyond the ends of the axis stands at the plot's edge; one
    // that is not a number has no place.
    const double scale =
        static_cast<double>(bands_.plotBottom - bands_.plotTop) / (scale_.rangeMax - scale_.rangeMin);
    return xi_bg::OnAxis(bands_.plotBottom - std::trunc(scale * (value - scale_.rangeMin)), bands_.plotTop,
                         bands_.plotBottom);
}

// --- Categories ------------------------------------------------------------------------------

void XiBgObjectImp::ComputeCategoryWidth(XiDrawContext& dc) {
    if (labelFont_.IsSet())
        (void)dc.SetFont(labelFont_);
    layout_.baseCategoryWidth = 4 * WidthOf(labelFont_, "W", 1);
    UpdateTickLength();
}

void XiBgObjectImp::UpdateTickLength() noexcept {
    if (layout_.labelHeight != 0)
        tickLength_ = layout_.labelHeight / 4;
}

double XiBgObjectImp::ZoomFactor(int32_t level) noexcept {
    assert(level >= 0 && level < kXiBgZoomLevels);
    return kZoomFactor[level];
}

void XiBgObjectImp::SetZoom(int32_t level) {
    assert(level >= 0 && level <= kXiBgZoomKeep);
    if (level != kXiBgZoomKeep)
        layout_.zoomLevel = level;
    layout_.categoryWidth =
        static_cast<int32_t>(std::trunc(layout_.baseCategoryWidth * ZoomFactor(layout_.zoomLevel)));
    UpdateVisibleCount();
}

void XiBgObjectImp::UpdateVisibleCount() {
    const int32_t p = layout_.graphRect.left + axisTitleHeight_ + 3 + yLabelChars_ * yLabelCharWidth_;
    const int32_t room = layout_.graphRect.right - 1 - p - 2;
    // A font that measures nothing gives no category width: nothing fits.
    ShowCategories(layout_.categoryWidth > 0 && room >= 0 ? room / layout_.categoryWidth + 1 : 0);
}

void XiBgObjectImp::ShowCategories(int32_t count) {
    firstVisible_ = 0;
    const int32_t n = PointsPerSeries();
    visibleCount_ = count < 0 ? 0 : count > n ? n : count;
    if (!layout_.printing && control_)
        control_->SetScrollBar(1, n, visibleCount_, firstVisible_ + 1);
}

bool XiBgObjectImp::Scroll(int32_t position, int32_t mode) {
    const int32_t n = PointsPerSeries();
    const int32_t before = firstVisible_;
    if (mode == 0) {
        firstVisible_ = position + visibleCount_ < n ? position : n - visibleCount_;
        if (firstVisible_ < 0)
            firstVisible_ = 0;
    } else if (mode == 1) {
        firstVisible_ += position;
        if (firstVisible_ + visibleCount_ >= n)
            firstVisible_ = n - visibleCount_;
        if (firstVisible_ < 0)
            firstVisible_ = 0;
    }
    assert(firstVisible_ >= 0 && (n == 0 || firstVisible_ <= n - visibleCount_));
    return firstVisible_ != before;
}

int32_t XiBgObjectImp::CategoryX(int32_t index) const {
    return index >= visibleCount_ ? -1 : bands_.plotLeft + index * layout_.categoryWidth + 2;
}

int32_t XiBgObjectImp::CategoryCenterX(int32_t index) const {
    return index >= visibleCount_
               ? -1
               : bands_.plotLeft + index * layout_.categoryWidth + layout_.categoryWidth / 2;
}

XiString XiBgObjectImp::CategoryText(const XiBgDataPointImp& point) const {
    XiString text, series;
    double value = 0.0;
    if (xLabelKind_ == 1) {
        int32_t index = 0;
        point.GetIndexValue(index, value, series);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%d", index);
        return XiString(buffer);
    }
    if (xLabelKind_ == 2) {
        XiHandle<XiDateTimeImp> date;
        point.GetKeyValue(date, value, series);
        if (date.IsSet())
            date->Format(text, dateFormat_.c_str());
        return text;
    }
    point.GetLabelValue(text, value, series);
    return text;
}

void XiBgObjectImp::BuildXLabels() {
    xLabelRows_ = 1;
    labels_.xLabels.clear();
    int32_t x = bands_.plotLeft + 1;
    const int32_t n = data_.IsSet() ? data_->GetCount() : 0;
    for (int32_t i = 0; i < visibleCount_ && firstVisible_ + i < n; ++i) {
        const XiString text = CategoryText(*data_->PointAt(firstVisible_ + i));
        XiString row1, row2, row3;
        SplitLabel(text, row1, row2, row3);
        if (!row3.IsEmpty())
            xLabelRows_ = 3;
        else if (!row2.IsEmpty() && xLabelRows_ < 2)
            xLabelRows_ = 2;
        auto label = XiMake<XiBgXLabelImp>();
        label->Set(row1, row2, row3, x, bands_.xLabelRow2Top);
        labels_.xLabels.push_back(label);
        x += layout_.categoryWidth;
    }
}

namespace {

// The text from the first character that is not a blank.
const char* SkipBlanks(const char* text) {
    while (*text == ' ')
        ++text;
    return text;
}

} // namespace

void XiBgObjectImp::SplitLabel(const XiString& text, XiString& row1, XiString& row2, XiString& row3) const {
    row2 = XiString();
    row3 = XiString();
    const char* start = SkipBlanks(text.c_str());
    int32_t length = static_cast<int32_t>(std::strlen(start));
    while (length > 0 && start[length - 1] == ' ')
        --length;
    const XiString trimmed(start, length);
    FitWords(trimmed, row1);
    if (row1.GetLength() >= trimmed.GetLength())
        return;
    const XiString rest(SkipBlanks(trimmed.c_str() + row1.GetLength()));
    FitWords(rest, row2);
    if (row2.GetLength() >= rest.GetLength())
        return;
    const XiString remainder(SkipBlanks(rest.c_str() + row2.GetLength()));
    FitWords(remainder, row3);
}

void XiBgObjectImp::FitWords(const XiString& text, XiString& out) const {
    const char* s = text.c_str();
    const int32_t length = text.GetLength();
    int32_t fitted = -1; // end of the last word that fitted
    int32_t end = 0;
    while (end < length) {
        while (end < length && s[end] != ' ')
            ++end;
        if (WidthOf(labelFont_, s, end) > layout_.categoryWidth)
            break;
        fitted = end;
        if (end < length)
            ++end;
    }
    if (fitted < 0) { // not even the first word: it takes the row anyway
        fitted = 0;
        while (fitted < length && s[fitted] != ' ')
            ++fitted;
    }
    // The character after the last word (its blank) belongs to the row.
    const int32_t take = fitted < length ? fitted + 1 : fitted;
    out = XiString(s, take);
}

// --- Recompute sequences ---------------------------------------------------------------------

bool XiBgObjectImp::Recompute() {
    BuildXLabels();
    if (!Layout())
        return false;
    ComputeScale();
    return true;
}

void XiBgObjectImp::ComputeScale() {
    ComputeRange();
    if (madePicture_) // the lying graphs count their steps by the label width
        MakeValuePictureForRange();
    ComputeYStep();
    if (madePicture_)
        MakeValuePicture(scale_.step);
    BuildYLabels();
}

int32_t XiBgObjectImp::ReadForInit(XiDrawContext& dc, const XiRect& rect,
                                   const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                   const XiString& valuePicture, const XiString& footnote,
                                   const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    layout_.graphRect = rect;
    SetDefaultFonts();
    xLabelKind_ = xLabelKind; // the category kind picks the character measured
    MeasureFonts(dc);
    const int32_t status = LoadData(data);
    if (status != kXiBgOk)
        return status;
    SetOptions(xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    return kXiBgOk;
}

int32_t XiBgObjectImp::InitLayout(XiDrawContext& dc, bool scaleAlways) {
    ComputeLabelLength();
    ComputeCategoryWidth(dc);
    SetZoom(2);
    BuildXLabels();
    if (!Layout())
        return kXiBgTooSmall;
    if (visibleCount_ < 1 && !scaleAlways)
        return kXiBgOk;
    ComputeScale();
    return kXiBgOk;
}

int32_t XiBgObjectImp::Resize(XiBgControlImp* control) {
    return ResizeIn(control, 1);
}

int32_t XiBgObjectImp::ResizeIn(XiBgControlImp* control, int32_t areaMode) {
    if (control)
        layout_.graphRect = control->GetGraphArea(areaMode);
    SetZoom(layout_.zoomLevel);
    if (!Recompute())
        return kXiBgTooSmall;
    if (control)
        control->InvalidateGraphArea(layout_.graphRect);
    return kXiBgOk;
}

int32_t XiBgObjectImp::Zoom(XiBgControlImp* control, int32_t level) {
    SetZoom(level);
    if (!Recompute())
        return kXiBgTooSmall;
    if (control)
        control->InvalidateGraphArea(layout_.graphRect);
    return kXiBgOk;
}

int32_t XiBgObjectImp::ScrollTo(XiBgControlImp* control, int32_t position, int32_t mode) {
    if (classCode_ == kXiBgPieGraph || classCode_ == kXiBg3DPieGraph || !Scroll(position, mode))
        return kXiBgOk;
    if (!Recompute())
        return kXiBgTooSmall;
    InvalidateGraph(control);
    return kXiBgOk;
}

int32_t XiBgObjectImp::PrepareForPrint(XiDrawContext& dc, const XiRect& rect) {
    layout_.printing = true;
    layout_.graphRect = rect;
    MeasureFonts(dc);
    const int32_t status = LoadData(data_);
    if (status != kXiBgOk)
        return status;
    ComputeCategoryWidth(dc);
    SetZoom(layout_.zoomLevel);
    return kXiBgOk;
}

int32_t XiBgObjectImp::PrintPage(XiDrawContext& dc, int32_t spare) {
    (void)spare;
    ComputeLabelLength();
    BuildXLabels();
    if (!Layout())
        return kXiBgTooSmall;
    if (visibleCount_ < 1)
        return kXiBgOk;
    ComputeScale();
    Draw(dc);
    return kXiBgOk;
}

int32_t XiBgObjectImp::NextPage() {
    if (visibleCount_ <= 0)
        return kXiBgNoPage;
    firstVisible_ += visibleCount_;
    const int32_t n = PointsPerSeries();
    if (firstVisible_ >= n)
        return kXiBgNoPage;
    if (visibleCount_ > n - firstVisible_)
        visibleCount_ = n - firstVisible_;
    return kXiBgOk;
}

void XiBgObjectImp::DrawData(XiDrawContext& dc) {
    (void)dc;
}
