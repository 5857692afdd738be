// The flat and the 3D pie: reading the points as slices, the page layout,
// the slices' geometry, the label blocks, the legend and the back-to-front
// painting of the 3D pie's walls and top faces.

#include "graphs/pie_graphs.h"

#include <algorithm>
#include <cmath>

#include "graphs/graph_control.h"
#include "graphs/paint_tools.h"
#include "graphs/picture_format.h"

using namespace xi_bg;

namespace {

// Degrees to radians as the flat pie turns them: pi taken as 22/7.
constexpr double kFlatRadians = 0.01746031746031746;
constexpr double kRadians = 0.0174532925;
// The outlines of the 3D pie: the colour word that draws black.
constexpr XiColor kOutline{0x80000000};
// The sample texts whose widths the label blocks reserve.
constexpr const char* kNameSample = "WWWWW";
constexpr const char* kPercentSample = "99.99 %";

XiPoint Plus(const XiPoint& p, int32_t dx, int32_t dy) {
    return At(p.horizontal + dx, p.vertical + dy);
}

bool Same(const XiPoint& a, const XiPoint& b) {
    return a.horizontal == b.horizontal && a.vertical == b.vertical;
}

// Truncates toward zero, so an offset and its mirror image keep the same length: 7.9 gives 7 and
// -7.9 gives -7.
int32_t Trunc(double v) {
    return ToPixel(v);
}

// The share a point takes of the pie: a value that is not finite takes
// none, as a value of 0.
double SliceValue(const XiBgDataPointImp& point) {
    const double v = ValueOf(point);
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

// --- Shared ----------------------------------------------------------------------------------------

int32_t XiBgPieBaseImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                             int32_t startAngle, const XiString& valuePicture, int32_t explodeMode,
                             const XiString& footnote, bool showPercent, const XiString& dateFormat,
                             bool showFrame, int32_t titleLines) {
    // A bad start angle is turned away before any member changes.
    if (startAngle < 0 || startAngle > 359)
        return kXiBgBadStartAngle;
    layout_.graphRect = rect;
    startAngle_ = startAngle;
    explodeMode_ = explodeMode;
    switches_.showPercent = showPercent;
    SetOptions(0, valuePicture, footnote, dateFormat, showFrame, titleLines);
    // Fonts are set and measured before Layout, which takes the legend band out of the page by the
    // label height.
    SetDefaultFonts();
    MeasureFonts(dc);
    const int32_t status = LoadData(data);
    if (status != kXiBgOk)
        return status;
    if (!Layout())
        return kXiBgTooSmall;
    (void)ComputeSlices();
    // The status of ComputeSlices is dropped on purpose: data whose total is not above 0 still
    // count as loaded, and the graph answers kXiBgOk.
    return kXiBgOk;
}

// Builds one legend record per point, coloured by the point's index, the same index by which the
// slices are coloured later. The data handle is replaced first, so it stays changed even when a
// status other than kXiBgOk is returned. Equal names further apart are accepted: A, B, A passes,
// A, A, B does not.
int32_t XiBgPieBaseImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    data_ = data;
    const int32_t n = data.IsSet() ? data->GetCount() : 0;
    if (n < 1)
        return kXiBgNoData;
    labels_.series.clear();
    seriesCount_ = 0;
    // Every point is its own category; only neighbours may not share a name.
    for (int32_t i = 0; i < n; ++i) {
        const XiString& name = data->PointAt(i)->SeriesRef();
        if (i > 0 && name.Equals(data->PointAt(i - 1)->SeriesRef()))
            return kXiBgNotSeries;
        auto record = XiMake<XiBgCategoryImp>();
        record->Set(name, SeriesColor(i % SeriesColorCount()), 1);
        labels_.series.push_back(record);
        ++seriesCount_;
    }
    return kXiBgOk;
}

bool XiBgPieBaseImp::Layout() {
    if (!PlaceEdges())
        return false;
    bands_.yLabelLeft = bands_.left;
    if (!PlaceTitleBands())
        return false;
    bands_.plotLeft = bands_.left;
    bands_.xAxisTitleTop = bands_.legendTop = bands_.bottom;
    if (switches_.showLegend)
        bands_.legendTop -= layout_.labelHeight + Descent(legendFont_) + 3;
    // A pie has no x axis, so all the label rows collapse onto the top of the legend and the plot
    // reaches down to it. Without a legend that is the bottom edge.
    bands_.xLabelRow3Top = bands_.xLabelRow2Top = bands_.xLabelsTop = bands_.plotBottom = bands_.legendTop;
    layout_.layoutValid = true;
    return true;
}

// The slices are computed again because the reserved label room, and with it the size of the pie,
// depends on which label lines are on. The two setters below do the same for their line.
void XiBgPieBaseImp::SetShowValues(bool on) {
    switches_.showValues = on;
    (void)ComputeSlices();
}

void XiBgPieBaseImp::SetShowPercent(bool on) {
    switches_.showPercent = on;
    (void)ComputeSlices();
}

void XiBgPieBaseImp::SetShowNames(bool on) {
    switches_.showNames = on;
    (void)ComputeSlices();
}

// There is nothing to scroll, so the call succeeds without moving anything.
bool XiBgPieBaseImp::Scroll(int32_t position, int32_t mode) {
    (void)position;
    (void)mode;
    return true;
}

// A pie has no category axis; -1 stands for no place, as it does in ValueY.
int32_t XiBgPieBaseImp::CategoryX(int32_t index) const {
    (void)index;
    return -1;
}

int32_t XiBgPieBaseImp::ValueY(double value) const {
    (void)value;
    return -1;
}

int32_t XiBgPieBaseImp::Zoom(XiBgControlImp* control, int32_t level) {
    (void)control;
    (void)level;
    return kXiBgOk;
}

// Layout has to run before ComputeSlices, which reads the bands it places. Without a control the
// old rectangle is kept and nothing is invalidated.
int32_t XiBgPieBaseImp::Resize(XiBgControlImp* control) {
    if (control)
        layout_.graphRect = control->GetGraphArea(0);
    if (!Layout())
        return kXiBgTooSmall;
    (void)ComputeSlices();
    if (control)
        control->InvalidateGraphArea(layout_.graphRect);
    return kXiBgOk;
}

int32_t XiBgPieBaseImp::PrintPage(XiDrawContext& dc, int32_t spare) {
    (void)spare;
    if (!Layout())
        return kXiBgTooSmall;
    (void)ComputeSlices();
    Draw(dc);
    return kXiBgOk;
}

void XiBgPieBaseImp::DrawTitles(XiDrawContext& dc) {
    DrawTitle(dc);
    DrawSubtitle(dc);
    DrawLogo(dc);
    DrawLegend(dc);
}

// The titles, logo and legend are drawn only together with the frame; the slices are drawn either
// way.
void XiBgPieBaseImp::Draw(XiDrawContext& dc) {
    if (!layout_.layoutValid || TooSmall()) {
        DrawTooSmall(dc);
        return;
    }
    BeginPaint(dc);
    if (switches_.showFrame) {
        DrawFrame(dc);
        DrawTitles(dc);
    }
    DrawData(dc);
    DrawAxes(dc);
}

// Adds the shares as SliceValue gives them. Finite values can still add up to infinity, which is
// why both ComputeSlices test the sum as well as its sign.
double XiBgPieBaseImp::Total() const {
    double total = 0.0;
    for (int32_t i = 0; data_.IsSet() && i < data_->GetCount(); ++i)
        total += SliceValue(*data_->PointAt(i));
    return total;
}

// Mode 1 pulls out every slice, mode 0 only the first point's, other modes none. A lone slice
// stays in place, having nothing to be pulled away from.
bool XiBgPieBaseImp::PulledOut(int32_t index, int32_t n) const noexcept {
    return n > 1 && (explodeMode_ == 1 || (explodeMode_ == 0 && index == 0));
}

// Reserves the room of one label block: as wide as its widest line and as high as its lines
// together, each with a pixel to spare. With a label height of 12 and two lines on, the height is
// 26. Widths come from the picture and the sample texts, not from the data, so the pie's size does
// not depend on the names or the digits.
void XiBgPieBaseImp::LabelRoom(int32_t& textWidth, int32_t& textHeight) const {
    textWidth = textHeight = 0;
    if (switches_.showValues) {
        textWidth = Width(labelFont_, valuePicture_.c_str()) + 1;
        textHeight = layout_.labelHeight + 1;
    }
    for (const auto& [on, sample] :
         {std::pair{switches_.showNames, kNameSample}, std::pair{switches_.showPercent, kPercentSample}}) {
        if (!on)
            continue;
        const int32_t w = Width(labelFont_, sample);
        if (w > textWidth)
            textWidth = w + 1;
        textHeight += layout_.labelHeight + 1;
    }
}

// Writes the three label lines of one point, or leaves them empty when the point does not show its
// value. DrawValues takes an empty percentText as the sign of no label. The total must be above 0,
// which both ComputeSlices check before they call this.
void XiBgPieBaseImp::PointTexts(int32_t index, double total, XiBgSliceLabel& label) const {
    const XiBgDataPointImp& point = *data_->PointAt(index);
    label.valueText = label.nameText = label.percentText = XiString();
    if (!point.GetShowValue())
        return;
    const double v = SliceValue(point);
    // The longest prefix of the name no wider than the sample, at least
    // its first character.
    const XiString& name = point.SeriesRef();
    const int32_t room = Width(labelFont_, kNameSample);
    int32_t take = name.IsEmpty() ? 0 : 1;
    while (take < name.GetLength() && Width(labelFont_, name.c_str(), take + 1) <= room)
        ++take;
    label.nameText = XiString(name.c_str(), take);
    label.valueText = FormatPicture(v, valuePicture_);
    // A value of 1 in a total of 4 gives 25.00 %.
    label.percentText = PercentText(v * (100 / total));
}

// Places each label block against its slice's anchor, on the side that SideOf finds for the middle
// angle, so that the block lies outside the pie. The block width is the widest line's for all
// slices, which lets left-hand blocks end beside their anchors and top and bottom ones be centred.
void XiBgPieBaseImp::DrawValues(XiDrawContext& dc) {
    (void)dc.SetFont(labelFont_);
    const bool flags[3] = {switches_.showValues, switches_.showNames, switches_.showPercent};
    const int32_t lines = flags[0] + flags[1] + flags[2];
    int32_t width = 0;
    if (switches_.showValues)
        width = std::max(width, Width(labelFont_, valuePicture_.c_str()));
    if (switches_.showNames)
        width = std::max(width, Width(labelFont_, kNameSample));
    if (switches_.showPercent)
        width = std::max(width, Width(labelFont_, kPercentSample));
    // With three lines of height 12, a block above its anchor starts 37 pixels higher, and one
    // beside it 18, half its height.
    const int32_t above = lines * layout_.labelHeight + 1, beside = layout_.labelHeight * lines / 2;
    for (int32_t k = SliceCount() - 1; k >= 0; --k) {
        const XiBgSliceLabel& slice = LabelOf(k);
        if (slice.percentText.IsEmpty())
            continue;
        int32_t x = slice.anchor.horizontal, y = slice.anchor.vertical;
        switch (SideOf(slice.midAngle)) {
        case Side::kUpperRight:
            x += 1, y -= above;
            break;
        case Side::kTop:
            x -= width / 2, y -= above;
            break;
        case Side::kUpperLeft:
            x -= width + 1, y -= above;
            break;
        case Side::kLeft:
            x -= width + 1, y -= beside;
            break;
        case Side::kLowerLeft:
            x -= width + 1, y += 1;
            break;
        case Side::kBottom:
            x -= width / 2, y += 1;
            break;
        case Side::kLowerRight:
            x += 1, y += 1;
            break;
        case Side::kRight:
            x += 1, y -= beside;
            break;
        }
        // The block is pushed back into the plot, first from the top, then from the bottom; if it
        // is higher than the plot, the bottom rule wins.
        if (y < bands_.plotFrameTop)
            y = bands_.plotFrameTop;
        if (y + lines * layout_.labelHeight > bands_.plotBottom)
            y = bands_.plotBottom - lines * layout_.labelHeight;
        const XiString* texts[3] = {&slice.valueText, &slice.nameText, &slice.percentText};
        for (int32_t t = 0; t < 3; ++t) {
            if (!flags[t])
                continue;
            // The step comes before the drawing, so the first line is placed one label height
            // below the top of the block.
            y += layout_.labelHeight;
            dc.DrawText(labelFont_, At(x, y), texts[t]->c_str(), -1);
        }
    }
}

// --- Flat pie ----------------------------------------------------------------------------------------

XiHandle<XiBgObjectImp> XiBgPieGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgPieGraphImp>(*this));
}

// Angles run counterclockwise from 3 o'clock. The vertical part is subtracted because y grows
// downwards on the page.
XiPoint XiBgPieGraphImp::OnCircle(double angle) const {
    return At(centre_.horizontal + Trunc(std::cos(angle * kFlatRadians) * radius_),
              centre_.vertical - Trunc(std::sin(angle * kFlatRadians) * radius_));
}

// The centre moved a tenth of the radius outwards along the angle; ComputeSlices takes the
// difference from the centre as the shift of a pulled-out slice.
XiPoint XiBgPieGraphImp::ExplodeOffsetPoint(double angle) const {
    return At(centre_.horizontal + Trunc(std::cos(angle * kFlatRadians) * radius_ * 0.1),
              centre_.vertical - Trunc(std::sin(angle * kFlatRadians) * radius_ * 0.1));
}

// Turns the points into slices around one circle, stored last point first. The old slices are
// cleared before the size and the total are checked, so a failing call leaves none and DrawData
// draws nothing.
int32_t XiBgPieGraphImp::ComputeSlices() {
    int32_t textWidth, textHeight;
    LabelRoom(textWidth, textHeight);
    centre_ = At(bands_.plotLeft + (bands_.right - bands_.plotLeft) / 2,
                 bands_.plotTop + (bands_.plotBottom - bands_.plotTop) / 2);
    slices_.clear();
    // The circle has to leave room for a label block on either side. A plot of 400 by 300 with
    // blocks of 40 by 26 allows 158 across and 122 down, so the radius is 122.
    radius_ = std::min((bands_.right - bands_.plotLeft) / 2 - 2 - textWidth,
                       (bands_.plotBottom - bands_.plotTop) / 2 - 2 - textHeight);
    if (radius_ < 1)
        return kXiBgTooSmall;
    const int32_t n = data_.IsSet() ? data_->GetCount() : 0;
    if (n > 1 && (explodeMode_ == 0 || explodeMode_ == 1)) {
        // A radius of 122 becomes 110, which frees 12 pixels for shifts of at most 11.
        radius_ -= Trunc(radius_ * 0.1); // room for the pulled-out slices
        if (radius_ < 1)
            return kXiBgTooSmall;
    }
    const double total = Total();
    // Written as a negated comparison so that a total that is not a number is refused too.
    if (!(total > 0) || !std::isfinite(total))
        return kXiBgNotSeries;
    // The start angle counts clockwise from 12 o'clock and becomes a counterclockwise one from 3
    // o'clock: 0 gives 90, 90 gives 0 and 180 gives 270. Taking the points last to first in that
    // direction puts them in data order when read clockwise from the start angle.
    double a = 90 - startAngle_;
    if (a < 0)
        a += 360;
    XiPoint p = OnCircle(a);
    slices_.reserve(static_cast<size_t>(n));
    for (int32_t i = n - 1; i >= 0; --i) {
        XiBgPieSlice slice;
        const double v = SliceValue(*data_->PointAt(i));
        // A value of 0 takes no angle but still gets an entry, so that positions in the list keep
        // matching the points and their colours.
        if (v == 0) {
            slice.start = slice.end = slice.anchor = p;
            slices_.push_back(slice);
            continue;
        }
        PointTexts(i, total, slice);
        // The angle advances in two halves to pass through the middle of the slice. From 90, a
        // value of 1 in a total of 4 has a half of 45, so the middle lies at 135 and the end at
        // 180.
        const double half = (360 / total) * v / 2;
        a += half;
        if (a > 360)
            a -= 360;
        const double m = a;
        const XiPoint pm = OnCircle(m);
        a += half;
        if (a > 360)
            a -= 360;
        const XiPoint pe = OnCircle(a);
        int32_t dx = 0, dy = 0;
        if (PulledOut(i, n)) {
            const XiPoint off = ExplodeOffsetPoint(m);
            dx = off.horizontal - centre_.horizontal;
            dy = off.vertical - centre_.vertical;
        }
        slice.start = Plus(p, dx, dy);
        slice.end = Plus(pe, dx, dy);
        slice.anchor = Plus(pm, dx, dy);
        slice.bounds = Box(centre_.vertical - radius_ + dy, centre_.horizontal - radius_ + dx,
                           centre_.vertical + radius_ + dy, centre_.horizontal + radius_ + dx);
        slice.midAngle = m;
        slice.drawn = 1;
        slices_.push_back(slice);
        p = pe; // the next slice starts where this one ends on the circle
    }
    return kXiBgOk;
}

XiBgPieBaseImp::Side XiBgPieGraphImp::SideOf(double m) const {
    // Counterclockwise angles; each sector is open below and closed above.
    if (m > 10 && m <= 80)
        return Side::kUpperRight;
    if (m > 80 && m <= 100)
        return Side::kTop;
    if (m > 100 && m <= 170)
        return Side::kUpperLeft;
    if (m > 170 && m <= 190)
        return Side::kLeft;
    if (m > 190 && m <= 260)
        return Side::kLowerLeft;
    if (m > 260 && m <= 280)
        return Side::kBottom;
    if (m > 280 && m <= 350)
        return Side::kLowerRight;
    // What is left is the sector around 3 o'clock, which spans the wrap: above 350 and up to 10.
    return Side::kRight;
}

void XiBgPieGraphImp::DrawData(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotTop + 1, bands_.plotLeft + 1, bands_.plotBottom - 1, bands_.right - 1) ||
        slices_.empty())
        return;
    Pen(dc, LastSeriesColor());
    int32_t colour = 0;
    // Read backwards, the list starts with the first point, so the colour number equals the
    // point's index and agrees with the legend. It also advances over slices that are not drawn.
    for (auto it = slices_.rbegin(); it != slices_.rend(); ++it, ++colour) {
        Brush(dc, SeriesColor(colour % SeriesColorCount()));
        if (!it->drawn)
            continue;
        // A slice that takes the full turn ends on the pixel it starts from, and such a pair of
        // points describes no sector; the whole ellipse is drawn.
        if (Same(it->start, it->end))
            dc.DrawEllipse(it->bounds);
        else
            dc.DrawPie(it->bounds, it->start, it->end);
    }
    Pen(dc, AxisColor());
}

// --- 3D pie --------------------------------------------------------------------------------------------

XiHandle<XiBgObjectImp> XiBg3DPieGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBg3DPieGraphImp>(*this));
}

// Computes no width, since a pie has no categories; it only selects the fonts in the context, the
// label font last.
void XiBg3DPieGraphImp::ComputeCategoryWidth(XiDrawContext& dc) {
    if (legendFont_.IsSet())
        (void)dc.SetFont(legendFont_);
    if (labelFont_.IsSet())
        (void)dc.SetFont(labelFont_);
}

// Fits an ellipse and its wall into the plot, then walks the points in data order clockwise.
// Besides the slices it finds the one that crosses the back and the one that crosses the front of
// the ellipse, from which DrawData takes its painting order.
int32_t XiBg3DPieGraphImp::ComputeSlices() {
    int32_t textWidth, textHeight;
    LabelRoom(textWidth, textHeight);
    const int32_t n = data_.IsSet() ? data_->GetCount() : 0;
    const bool exploding = n > 1 && (explodeMode_ == 0 || explodeMode_ == 1);
    int32_t w = (bands_.right - bands_.plotLeft) - 8 - 2 * textWidth;
    if (exploding)
        w -= 2 * Trunc(w * 0.1);
    int32_t needed = Trunc(w * 0.3333333333333333) + 2 * textHeight;
    if (exploding)
        needed += Trunc(needed * 0.2);
    int32_t h;
    // The pie, wall included, is three times as wide as high. Width decides first; if the height
    // that follows does not fit with its labels and pull-out room, the height decides and the
    // width follows from it.
    if (bands_.plotBottom - bands_.plotTop - 4 < needed) {
        h = bands_.plotBottom - bands_.plotTop - 4 - 2 * textHeight;
        if (exploding)
            h -= Trunc(h * 0.2);
        w = 3 * h;
    } else {
        h = Trunc(w * 0.3333333333333333);
    }
    // The wall is a fifth of the height and comes out of it: a width of 250 gives a height of 83,
    // a wall of 16 and an ellipse 67 high.
    depth_ = h / 5;
    h -= depth_;
    ellipseWidth_ = w;
    ellipseHeight_ = h;
    if (w <= 0 || h <= 0)
        return kXiBgTooSmall;
    // The wall hangs below the ellipse, so the centre is raised by half of it to centre both
    // together.
    centre_ = At(bands_.plotLeft + (bands_.right - bands_.plotLeft) / 2,
                 bands_.plotTop + (bands_.plotBottom - bands_.plotTop - depth_) / 2);
    const double total = Total();
    if (!(total > 0) || !std::isfinite(total))
        return kXiBgNotSeries;
    const double halfW = w / 2.0, halfH = h / 2.0;
    // Clockwise degrees from 3 o'clock: -90 is the back of the ellipse.
    double a = startAngle_ - 360 * (startAngle_ / 360);
    if (a > 180)
        a -= 360;
    if (a < -180)
        a += 360;
    a -= 90;
    slices_.clear();
    backSlice_ = frontSlice_ = -1;
    XiPoint lastStart = At(0, 0);
    const auto onEllipse = [&](const XiPoint& c, double angle) {
        return Plus(c, Trunc(std::cos(angle * kRadians) * halfW), Trunc(std::sin(angle * kRadians) * halfH));
    };
    slices_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        XiBg3DPieSlice slice;
        const double v = SliceValue(*data_->PointAt(i));
        if (v == 0) {
            slice.start = slice.end = slice.centre = slice.anchor = lastStart;
            slices_.push_back(slice);
            continue;
        }
        PointTexts(i, total, slice);
        const double sweep = v / total * 360;
        double m = a + sweep / 2;
        // Brings the middle angle into the span from -90 to 270 that the sectors of SideOf are
        // written for: -200 becomes 160.
        if (m < -90)
            m += 360;
        if (m > 270)
            m -= 360;
        m -= 360 * std::trunc(m / 360);
        int32_t dx = 0, dy = 0;
        if (PulledOut(i, n)) {
            // A ninth of the half axes, so the shift follows the flattened shape: full sideways,
            // less towards the back or the front.
            dx = Trunc(std::cos(m * kRadians) * halfW * 0.1111111111111111);
            dy = Trunc(std::sin(m * kRadians) * halfH * 0.1111111111111111);
        }
        slice.centre = Plus(centre_, dx, dy);
        slice.anchor = onEllipse(slice.centre, m);
        if (m > 0 && m < 180) // on the front half the label hangs under the wall
            slice.anchor.vertical += depth_;
        // Both ends are taken around the slice's own shifted centre; the running angle alone
        // carries over to the next slice.
        slice.start = lastStart = onEllipse(slice.centre, a);
        a += sweep;
        slice.end = onEllipse(slice.centre, a);
        slice.sweep = sweep;
        slice.midAngle = m;
        slices_.push_back(slice);
        // The running angle is not wrapped, so the back may be met at -90 or at 270 and the front
        // at 90. Four equal values from a start angle of 90 cover 0 to 90, 90 to 180, 180 to 270
        // and 270 to 360: the first claims the front and the third the back.
        const double s = a - sweep;
        if ((s < -90 && a > -90) || (s < 270 && a >= 270))
            backSlice_ = i;
        if ((s < 90 && a >= 90) || (s < -270 && a > -270))
            frontSlice_ = i;
    }
    // If no slice claims the back, as when rounding leaves the last end just short of 270,
    // painting starts from the front slice.
    if (backSlice_ == -1)
        backSlice_ = frontSlice_;
    return kXiBgOk;
}

XiBgPieBaseImp::Side XiBg3DPieGraphImp::SideOf(double m) const {
    // Clockwise angles; each sector is closed below and open above.
    if (m >= -80 && m < -10)
        return Side::kUpperRight;
    if (m < -80 || m >= 260)
        return Side::kTop;
    if (m >= 190 && m < 260)
        return Side::kUpperLeft;
    if (m >= 170 && m < 190)
        return Side::kLeft;
    if (m >= 100 && m < 170)
        return Side::kLowerLeft;
    if (m >= 80 && m < 100)
        return Side::kBottom;
    if (m >= 10 && m < 80)
        return Side::kLowerRight;
    return Side::kRight;
}

// Paints from the back of the ellipse to the front, because nearer slices and their walls must
// cover those behind them. A slice's walls are drawn only on the sides that can face the viewer.
void XiBg3DPieGraphImp::DrawData(XiDrawContext& dc) {
    if (!Needs(dc, bands_.plotTop + 1, bands_.plotLeft + 1, bands_.plotBottom - 1, bands_.right - 1) ||
        slices_.empty())
        return;
    const int32_t b = backSlice_, f = frontSlice_, n = static_cast<int32_t>(slices_.size());
    // Without a slice at the back of the ellipse (values that do not turn
    // the pie forwards) no painting order exists: nothing is drawn.
    if (b < 0)
        return;
    const auto& at = [&](int32_t j) -> const XiBg3DPieSlice& { return slices_[static_cast<size_t>(j)]; };
    const auto cx = [&](int32_t j) { return at(j).centre.horizontal; };
    // The slice across the back lies behind all others and goes first. Both its cut faces point
    // forwards, so both walls are drawn.
    if (f != b && at(b).start.horizontal <= cx(b) && cx(b) <= at(b).end.horizontal)
        DrawSlice(dc, b, n, true, true);
    // The right half clockwise from the back, then the left half
    // counterclockwise from it, then the front.
    for (int32_t k = b; k < b + n; ++k) {
        const int32_t j = k % n;
        const XiBg3DPieSlice& s = at(j);
        // On the right half the end of a slice is its nearer edge, so only the end wall can be
        // seen. The sweep test keeps out a slice whose two ends lie on this side but which runs
        // around the other. The left half below mirrors this with the start wall.
        if (!s.percentText.IsEmpty() && s.start.horizontal >= cx(j) && s.end.horizontal >= cx(j) &&
            s.sweep <= 180)
            DrawSlice(dc, j, n, false, true);
    }
    for (int32_t k = b + n - 1; k > b; --k) {
        const int32_t j = k % n;
        const XiBg3DPieSlice& s = at(j);
        if (!s.percentText.IsEmpty() && s.start.horizontal <= cx(j) && s.end.horizontal <= cx(j) &&
            s.sweep <= 180)
            DrawSlice(dc, j, n, true, false);
    }
    // A start angle of 180 puts the front point on the first slice's start,
    // which no slice then claims; that slice has been drawn with the left
    // half.
    if (f < 0)
        return;
    const XiBg3DPieSlice& front = at(f);
    // A front slice with one end on either side has both cut faces turned away from the viewer, so
    // neither is drawn. If one slice holds both back and front, it shows the cut face on the side
    // where its ends meet the others: the end wall on the right, the start wall on the left.
    if (f != b) {
        if (front.start.horizontal >= cx(f) && front.end.horizontal <= cx(f))
            DrawSlice(dc, f, n, false, false);
    } else if (front.start.horizontal >= cx(f) && front.end.horizontal >= cx(f)) {
        DrawSlice(dc, f, n, false, true);
    } else {
        DrawSlice(dc, f, n, true, false);
    }
}

// Draws one slice from the inside out: the cut walls, then the curved wall, then the top face over
// their upper edges. Walls take the shade colour and the face the series colour of the same index.
void XiBg3DPieGraphImp::DrawSlice(XiDrawContext& dc, int32_t index, int32_t count, bool startWall,
                                  bool endWall) {
    const XiBg3DPieSlice& s = slices_[static_cast<size_t>(index)];
    const XiPoint c = s.centre;
    const int32_t hw = ellipseWidth_ / 2, hh = ellipseHeight_ / 2;
    const XiRect r = Box(c.vertical - hh, c.horizontal - hw, c.vertical + hh, c.horizontal + hw);
    const XiPoint leftEnd = At(c.horizontal - hw, c.vertical), rightEnd = At(c.horizontal + hw, c.vertical);
    Brush(dc, ShadeColor(index % kXiBgShadePaletteSize));
    Pen(dc, kOutline);
    const auto wall = [&](const XiPoint& p) {
        dc.DrawPolygon({At(c.horizontal - 1, c.vertical - 1), p, Plus(p, 0, depth_),
                        At(c.horizontal - 1, c.vertical + depth_ - 1)});
    };
    // In explode mode 2 the slices are drawn without cut walls.
    if (startWall && explodeMode_ != 2)
        wall(s.start);
    if (endWall && explodeMode_ != 2)
        wall(s.end);
    // The visible part of the curved wall: the stretch on the front half.
    const bool endBack = s.end.vertical<c.vertical, startFront = s.start.vertical> c.vertical;
    // Clockwise, the visible front half runs from the right end of the ellipse to the left end,
    // and each case below clips the slice to that stretch. With both ends at the back, the slice
    // shows either the whole front half or nothing of it.
    if (endBack && !startFront) {
        if (!(s.start.horizontal < s.end.horizontal || s.sweep <= 180))
            DrawOuterWall(dc, r, rightEnd, leftEnd, c, index);
    } else if (endBack) {
        DrawOuterWall(dc, r, s.start, leftEnd, c, index);
    } else if (startFront) {
        // A slice from 120 to 400 degrees leaves the front on the left and comes back on the
        // right, so two separate stretches of wall are visible.
        if (s.start.horizontal <= s.end.horizontal && s.sweep > 180) {
            DrawOuterWall(dc, r, s.start, leftEnd, c, index);
            DrawOuterWall(dc, r, rightEnd, s.end, c, index);
        } else {
            DrawOuterWall(dc, r, s.start, s.end, c, index);
        }
    } else if (rightEnd.horizontal == s.end.horizontal && s.sweep == 360) {
        // A full turn that starts and ends at the right end would otherwise shrink to a wall
        // between two equal points.
        DrawOuterWall(dc, r, rightEnd, leftEnd, c, index);
    } else {
        DrawOuterWall(dc, r, rightEnd, s.end, c, index);
    }
    Brush(dc, SeriesColor(index % SeriesColorCount()));
    Pen(dc, kOutline);
    // DrawPie is given the end first, the reverse of the flat pie's order, because these slices
    // run clockwise and those counterclockwise.
    if (Same(s.start, s.end) && count > 1)
        dc.DrawEllipse(r);
    else
        dc.DrawPie(r, s.end, s.start);
}

// Fills the curved wall between two points of the front half, from being the right one and to the
// left one, and then outlines it. The points are copies, so moving them here leaves the slice as
// it was.
void XiBg3DPieGraphImp::DrawOuterWall(XiDrawContext& dc, const XiRect& rect, XiPoint from, XiPoint to,
                                      XiPoint sliceCentre, int32_t index) {
    Pen(dc, ShadeColor(index % kXiBgShadePaletteSize));
    if (Same(from, to)) {
        Line(dc, from.horizontal, from.vertical, from.horizontal, from.vertical + depth_);
        return;
    }
    // Ends in the same column are set one pixel apart, which gives the arcs below a stretch to run
    // along.
    if (from.horizontal == to.horizontal)
        to.horizontal -= 1;
    if (from.vertical == to.vertical && from.horizontal - to.horizontal < 3)
        to.vertical -= 1;
    const auto down = [](const XiRect& r, int32_t d) {
        return Box(r.top + d, r.left, r.bottom + d, r.right);
    };
    // The wall is a stack of arcs, each one pixel lower than the last, from the top edge down to
    // the full depth.
    for (int32_t d = 0; d <= depth_; ++d)
        dc.DrawArc(down(rect, d), Plus(to, 0, d), Plus(from, 0, d));
    // The arcs leave gaps near both ends: vertical strokes close them.
    const double halfW = ellipseWidth_ / 2.0, halfH = ellipseHeight_ / 2.0;
    const auto stroke = [&](int32_t x) {
        // Integer halves can put the ends a pixel past the ellipse: the
        // cosine is held inside its range.
        const double cosine = halfW > 0 ? std::clamp((x - sliceCentre.horizontal) / halfW, -1.0, 1.0) : 1.0;
        // The arc cosine lies between 0 and 180 degrees, where the sine is not negative, so y
        // falls on the front half. With half axes of 150 and 40, an x 90 pixels from the centre
        // has a cosine of 0.6 and lies 32 below it.
        const double theta = std::acos(cosine) / kRadians;
        const double y = std::sin(theta * kRadians) * halfH;
        Line(dc, x, Trunc(y + sliceCentre.vertical), x, Trunc(y + (sliceCentre.vertical + depth_)));
    };
    // At most five strokes go inwards from each end, fewer on a narrow wall so that none passes
    // the other end.
    const int32_t m = std::min(5, from.horizontal - to.horizontal);
    for (int32_t j = 1; j <= m; ++j)
        stroke(from.horizontal - j);
    for (int32_t j = 1; j <= m; ++j)
        stroke(to.horizontal + j);
    // The outline comes last, since the shaded arcs and strokes would paint over it.
    Pen(dc, kOutline);
    Line(dc, from.horizontal, from.vertical, from.horizontal, from.vertical + depth_);
    Line(dc, to.horizontal, to.vertical, to.horizontal, to.vertical + depth_);
    dc.DrawArc(rect, to, from);
    dc.DrawArc(down(rect, depth_), Plus(to, 0, depth_), Plus(from, 0, depth_));
}
