/*
 * Paints the data of four graph kinds inside the plot: markers, straight lines, smoothed curves
 * and filled areas. An Init reads the data through ReadForInit and then lays it out with
 * InitLayout; DrawData later turns that layout, the value scale and the visible window into
 * pixels. Curves and areas keep results of their own between those steps. The fitted curves depend
 * on the window and the scale, so the curve graph's resize, zoom, scroll and print run Recompute
 * before ComputeCurves. The area values are built while loading, since the range is taken from
 * them and not from the raw data.
 */
#include "graphs/line_graphs.h"

#include <algorithm>
#include <cmath>

#include "graphs/graph_control.h"
#include "graphs/paint_tools.h"
#include "xi/classes/draw_context.h"

namespace {

// Takes x before y, while the XiRect initialisers here run top, left, bottom, right.
XiPoint At(int32_t x, int32_t y) {
    XiPoint p;
    p.Set(x, y);
    return p;
}

// Outline and fill get one colour, so a closed shape shows no separate border. The drawing methods
// put the axis pen back when they finish.
void UsePenAndBrush(XiDrawContext& dc, XiColor color) {
    dc.SetPen(XiDrawPen().Set(color, kXiPenSolid, 1));
    dc.SetBrush(XiDrawBrush().Set(color, kXiBrushSolid));
}

// The label and series texts are fetched only because GetLabelValue returns all three together.
double ValueOf(const XiBgDataPointImp& point) {
    XiString label, series;
    double value = 0.0;
    point.GetLabelValue(label, value, series);
    return value;
}

} // namespace

// --- Points ------------------------------------------------------------------------------------

XiHandle<XiBgObjectImp> XiBgPointGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgPointGraphImp>(*this));
}

// The marker style is stored only after the data was read, so a failed read leaves the earlier
// style in place.
int32_t XiBgPointGraphImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                                int32_t xLabelKind, const XiString& valuePicture, int32_t markerStyle,
                                const XiString& footnote, const XiString& dateFormat, bool showFrame,
                                int32_t titleLines) {
    const int32_t status =
        ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    if (status != kXiBgOk)
        return status;
    markerStyle_ = markerStyle;
    return InitLayout(dc);
}

// Centres the marker on (x, y) and relies on the caller having set pen and brush. A style outside
// 0 to 6 draws nothing.
void XiBgPointGraphImp::DrawMarker(XiDrawContext& dc, int32_t x, int32_t y) const {
    // Half the marker's side: 2 gives a square 4 units wide on the screen, 6 gives one 12 wide in
    // print.
    const int32_t r = layout_.printing ? 6 : 2;
    const XiRect square{y - r, x - r, y + r, x + r};
    if (!dc.NeedsPaint(square))
        return;
    // Arm length for the two line crosses, styles 4 and 5, which reach further than r on the
    // screen.
    const int32_t big = layout_.printing ? 6 : 3;
    switch (markerStyle_) {
    case 0:
        dc.Draw3DRect(square, XiDrawContext::kXiFramePlain, XiColor());
        break;
    case 1:
        dc.Draw3DDiamond(square, false);
        break;
    case 2:
        // y grows downwards, so y - r is the tip and the triangle stands on its base.
        dc.DrawPolygon({At(x, y - r), At(x - r, y + r), At(x + r, y + r)});
        break;
    case 3:
        dc.DrawEllipse(square);
        break;
    case 4:
        dc.DrawLine(At(x - big, y), At(x + (layout_.printing ? 8 : 4), y), 0);
        dc.DrawLine(At(x, y - big), At(x, y + (layout_.printing ? 8 : 4)), 0);
        break;
    case 5:
        dc.DrawLine(At(x - big, y - big), At(x + big, y + big), 0);
        dc.DrawLine(At(x - big, y + big), At(x + big, y - big), 0);
        break;
    case 6:
        // In print the upright stroke becomes a box 2 units wide, because the pen is only 1 wide;
        // it extends from x to the right.
        if (layout_.printing)
            dc.Draw3DRect(XiRect{y - 6, x, y + 6, x + 2}, XiDrawContext::kXiFramePlain, XiColor());
        else
            dc.DrawLine(At(x, y - 2), At(x, y + 2), 0);
        break;
    default:
        break;
    }
}

void XiBgPointGraphImp::DrawData(XiDrawContext& dc) {
    const XiRect plot{bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right};
    if (!dc.NeedsPaint(plot) || !data_.IsSet())
        return;
    dc.SetClipRect(plot);
    for (int32_t s = 0; s < seriesCount_; ++s) {
        // Colours repeat once they run out: with 8 colours, series 8 is drawn like series 0. The
        // count must not be 0, as it is the divisor.
        UsePenAndBrush(dc, SeriesColor(s % SeriesColorCount()));
        EachPlottedPoint(s, [&](int32_t i, int32_t y) { DrawMarker(dc, CategoryX(i), y); });
    }
    // Leaves the context with the axis pen and an empty clip rectangle instead of the last series'
    // colour and the plot's clip.
    dc.SetPen(XiDrawPen().Set(AxisColor(), kXiPenSolid, 1));
    dc.SetClipRect(XiRect{});
}

// --- Lines -------------------------------------------------------------------------------------

XiHandle<XiBgObjectImp> XiBgLineGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgLineGraphImp>(*this));
}

int32_t XiBgLineGraphImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                               int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                               const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    const int32_t status =
        ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    if (status != kXiBgOk)
        return status;
    return InitLayout(dc);
}

void XiBgLineGraphImp::DrawData(XiDrawContext& dc) {
    const XiRect plot{bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right};
    if (!dc.NeedsPaint(plot) || !data_.IsSet())
        return;
    dc.SetClipRect(plot);
    for (int32_t s = 0; s < seriesCount_; ++s) {
        UsePenAndBrush(dc, SeriesColor(s % SeriesColorCount()));
        // Reset for each series, otherwise its first point would be joined to the last point of
        // the series before.
        bool started = false;
        // The line joins whatever points are handed over, so a point left out between two others
        // is bridged by one straight segment.
        EachPlottedPoint(s, [&](int32_t i, int32_t y) {
            const XiPoint p = At(CategoryX(i), y);
            // A line of no length sets the position from which LineTo continues.
            if (!started)
                dc.DrawLine(p, p, 0);
            else
                dc.LineTo(p);
            started = true;
        });
    }
    dc.SetPen(XiDrawPen().Set(AxisColor(), kXiPenSolid, 1));
    dc.SetClipRect(XiRect{});
}

// --- Curves ------------------------------------------------------------------------------------

double XiBgCubicAt(const double c[4], double t) noexcept {
    // The coefficients are the derivatives at t = 0, hence the divisors 2 and 6; FitCubic solves
    // for this same form. With c = {1, 2, 4, 6} and t = 1 the result is 1 + 2 + 2 + 1 = 6.
    return c[0] + c[1] * t + c[2] * t * t / 2.0 + c[3] * t * t * t / 6.0;
}

double XiBgCubicSlopeAt(const double c[4], double t) noexcept {
    // The derivative of XiBgCubicAt, term by term: c = {1, 2, 4, 6} at t = 1 gives 2 + 4 + 3 = 9.
    return c[1] + c[2] * t + c[3] * t * t / 2.0;
}

namespace {

// The cubic through (a, p0) and (b, p1) with slopes d0 and d1 there; false
// when the interval or the system is degenerate.
bool FitCubic(double a, double b, double p0, double p1, double d0, double d1, double c[4]) {
    const double h = b - a;
    if (h == 0.0)
        return false;
    // mid and cubes are the average slopes over [a, b] of the terms t * t / 2 and t * t * t / 6.
    // They let the unknowns be removed one at a time.
    const double mid = (a + b) / 2.0;
    const double cubes = (b * b * b - a * a * a) / (6.0 * h);
    // Algebraically D equals -h * h / 12, so it is not zero for a real interval, but rounding can
    // bring it to zero when h is tiny.
    const double D = cubes + a * b / 2.0 - mid * mid;
    if (D == 0.0)
        return false;
    // Solved from the highest coefficient down, as each line uses those before it. For a = 0, b =
    // 1, p0 = 0, p1 = 1 and flat ends, D is -1/12 and c becomes {0, 0, 6, -12}, which is 3t² -
    // 2t³.
    c[3] = ((p1 - p0) / h + (d1 * a - d0 * b) / h - (d1 - d0) / h * mid) / D;
    c[2] = (d1 - d0) / h - mid * c[3];
    c[1] = (p1 - p0) / h - cubes * c[3] - mid * c[2];
    c[0] = p0 - c[3] * a * a * a / 6.0 - c[2] * a * a / 2.0 - c[1] * a;
    return true;
}

} // namespace

XiHandle<XiBgObjectImp> XiBgCurveGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgCurveGraphImp>(*this));
}

int32_t XiBgCurveGraphImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                                int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                                const XiString& dateFormat, bool showFrame, int32_t titleLines) {
    const int32_t status =
        ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    if (status != kXiBgOk)
        return status;
    const int32_t laid = InitLayout(dc);
    // With no visible category there is nothing to fit, and the layout's own status is returned.
    if (laid != kXiBgOk || visibleCount_ < 1)
        return laid;
    return ComputeCurves() ? kXiBgOk : kXiBgNotSeries;
}

// Collects the visible points of each series in a unit square, then fits one cubic in x and one in
// y between neighbours, with the running chord length as parameter. It reads the visible window
// and the scale, so both must be current. Returns false when a chord or a fit is degenerate.
bool XiBgCurveGraphImp::ComputeCurves() {
    curveInfos_.clear();
    curveCounts_.clear();
    curveSpan_ = 1;
    if (!data_.IsSet())
        return true;
    const int32_t m = PointsPerSeries();
    // Each series keeps its own entries; a point's x is its place in the
    // visible window, so series with different gaps stay apart and a series
    // with every point missing divides by nothing.
    curveSpan_ = visibleCount_ > 0 ? visibleCount_ : 1;
    const double span = curveSpan_;
    const double range = scale_.rangeMax - scale_.rangeMin;
    for (int32_t s = 0; s < seriesCount_; ++s) {
        int32_t count = 0;
        for (int32_t i = 0; i < visibleCount_; ++i) {
            // The data lies series after series: with 12 points per series, series 1, first
            // visible 3 and i = 2 give index 17.
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(s * m + firstVisible_ + i);
            const double v = ValueOf(*point);
            // A value that is not a number is left out as a missing one; one
            // beyond the ends of the axis runs along its edge.
            if (point->IsNullRef() || std::isnan(v))
                continue;
            auto info = XiMake<XiBgCurveInfoImp>(false);
            info->x = i / span;
            // On an axis from 10 to 30, 25 becomes 0.75 and 40 is held at 1. An empty range puts
            // the points on the bottom edge.
            info->y = range != 0.0 ? std::clamp((v - scale_.rangeMin) / range, 0.0, 1.0) : 0.0;
            curveInfos_.push_back(info);
            ++count;
        }
        // Stored even when 0, so that the position in curveCounts_ stays the series number that
        // DrawData picks the colour by.
        curveCounts_.push_back(count);
    }
    size_t first = 0;
    for (int32_t count : curveCounts_) {
        const size_t n = static_cast<size_t>(count);
        // A single point has no chord, so it gets no coefficients; DrawData draws no curve for it
        // either.
        if (n >= 2) {
            std::vector<XiBgCurveInfoImp*> e(n);
            for (size_t k = 0; k < n; ++k)
                e[k] = curveInfos_[first + k].Get();
            for (size_t k = 0; k + 1 < n; ++k) {
                const double dx = e[k + 1]->x - e[k]->x, dy = e[k + 1]->y - e[k]->y;
                const double length = std::sqrt(dx * dx + dy * dy);
                // Guards the divisions below.
                if (length == 0.0)
                    return false;
                e[k]->chordLength = length;
                e[k]->chordX = dx / length;
                e[k]->chordY = dy / length;
            }
            // No chord leaves the last point, so it takes the direction of the one arriving there;
            // its tangent is read from this.
            e[n - 1]->chordX = e[n - 2]->chordX;
            e[n - 1]->chordY = e[n - 2]->chordY;
            // Chords of 0.5 and 0.25 give starts of 0, 0.5 and 0.75. Each segment's cubics are
            // valid from its own start over its chord length.
            e[0]->arcStart = 0.0;
            for (size_t k = 1; k < n; ++k)
                e[k]->arcStart = e[k - 1]->arcStart + e[k - 1]->chordLength;
            e[0]->tangentX = e[0]->chordX;
            e[0]->tangentY = e[0]->chordY;
            // An inner tangent is the mean of the two chord directions weighted by length, which
            // equals the step from the previous to the next point divided by both lengths
            // together.
            for (size_t k = 1; k + 1 < n; ++k) {
                const double l0 = e[k - 1]->chordLength, l1 = e[k]->chordLength;
                e[k]->tangentX = (e[k - 1]->chordX * l0 + e[k]->chordX * l1) / (l0 + l1);
                e[k]->tangentY = (e[k - 1]->chordY * l0 + e[k]->chordY * l1) / (l0 + l1);
            }
            e[n - 1]->tangentX = e[n - 1]->chordX;
            e[n - 1]->tangentY = e[n - 1]->chordY;
            for (size_t k = 0; k + 1 < n; ++k) {
                const double a = e[k]->arcStart, b = a + e[k]->chordLength;
                // Neighbouring segments share the tangent at their common point, so the curve
                // passes through it without a kink.
                if (!FitCubic(a, b, e[k]->x, e[k + 1]->x, e[k]->tangentX, e[k + 1]->tangentX,
                              e[k]->xCoefficients) ||
                    !FitCubic(a, b, e[k]->y, e[k + 1]->y, e[k]->tangentY, e[k + 1]->tangentY,
                              e[k]->yCoefficients))
                    return false;
            }
        }
        // Advances past this series' entries in the shared list, including a series too short to
        // fit.
        first += n;
    }
    return true;
}

void XiBgCurveGraphImp::DrawData(XiDrawContext& dc) {
    const XiRect plot{bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right};
    // A plot without width would make the step below infinite or negative, and a negative step
    // would never end the sampling loop.
    if (!dc.NeedsPaint(plot) || bands_.right <= bands_.plotLeft)
        return;
    dc.SetClipRect(plot);
    // The step is in unit-square length: a plot 500 wide gives 0.02, about 10 pixels along a flat
    // curve when the categories fill the width.
    const double dt = 10.0 / (bands_.right - bands_.plotLeft);
    const double q = curveSpan_;
    const double height = bands_.plotBottom - bands_.plotTop;
    // Undoes the division by the span: with 4 categories of width 50, x = 0.5 lands 100 pixels
    // right of plotLeft + 2.
    const auto toX = [&](double x) {
        return bands_.plotLeft + 2 + xi_bg::ToPixel(q * layout_.categoryWidth * x);
    };
    // 0 is the bottom of the plot and 1 the top. A cubic can swing below 0 between two points, so
    // it is held at the bottom edge; a swing above the top is left to the clip rectangle.
    const auto toY = [&](double y) {
        const int32_t v = bands_.plotBottom - xi_bg::ToPixel(height * y);
        return v > bands_.plotBottom ? bands_.plotBottom : v;
    };
    size_t first = 0;
    for (size_t s = 0; s < curveCounts_.size(); ++s) {
        const size_t n = static_cast<size_t>(curveCounts_[s]);
        dc.SetPen(XiDrawPen().Set(SeriesColor(static_cast<int32_t>(s) % SeriesColorCount()), kXiPenSolid, 1));
        for (size_t k = 0; k + 1 < n; ++k) {
            const XiBgCurveInfoImp& e = *curveInfos_[first + k];
            const XiPoint start = At(toX(e.x), toY(e.y));
            // Later segments draw to their start point, closing the gap between the last sample of
            // the segment before and the point itself.
            if (k == 0)
                dc.DrawLine(start, start, 0);
            else
                dc.LineTo(start);
            for (double t = e.arcStart; t <= e.arcStart + e.chordLength; t += dt)
                dc.LineTo(At(toX(XiBgCubicAt(e.xCoefficients, t)), toY(XiBgCubicAt(e.yCoefficients, t))));
        }
        // The sampling may stop short of the segment's end, so the last point is joined
        // explicitly.
        if (n >= 2) {
            const XiBgCurveInfoImp& last = *curveInfos_[first + n - 1];
            dc.LineTo(At(toX(last.x), toY(last.y)));
        }
        first += n;
    }
    dc.SetPen(XiDrawPen().Set(AxisColor(), kXiPenSolid, 1));
    dc.SetClipRect(XiRect{});
}

// Without a control the old area is kept and nothing is invalidated. The curves are fitted only
// after Recompute has succeeded, and a failure returns before a repaint is requested.
int32_t XiBgCurveGraphImp::Resize(XiBgControlImp* control) {
    if (control)
        layout_.graphRect = control->GetGraphArea(1);
    SetZoom(layout_.zoomLevel);
    if (!Recompute())
        return kXiBgTooSmall;
    if (!ComputeCurves())
        return kXiBgNotSeries;
    if (control)
        control->InvalidateGraphArea(layout_.graphRect);
    return kXiBgOk;
}

int32_t XiBgCurveGraphImp::Zoom(XiBgControlImp* control, int32_t level) {
    SetZoom(level);
    if (!Recompute())
        return kXiBgTooSmall;
    if (!ComputeCurves())
        return kXiBgNotSeries;
    if (control)
        control->InvalidateGraphArea(layout_.graphRect);
    return kXiBgOk;
}

int32_t XiBgCurveGraphImp::ScrollTo(XiBgControlImp* control, int32_t position, int32_t mode) {
    // When Scroll returns false the fitted curves are kept and no repaint is requested; this
    // counts as success.
    if (!Scroll(position, mode))
        return kXiBgOk;
    if (!Recompute())
        return kXiBgTooSmall;
    if (!ComputeCurves())
        return kXiBgNotSeries;
    InvalidateGraph(control);
    return kXiBgOk;
}

int32_t XiBgCurveGraphImp::PrintPage(XiDrawContext& dc, int32_t spare) {
    (void)spare;
    ComputeLabelLength();
    if (!Recompute())
        return kXiBgTooSmall;
    // A page with no visible category succeeds without drawing.
    if (visibleCount_ < 1)
        return kXiBgOk;
    if (!ComputeCurves())
        return kXiBgNotSeries;
    Draw(dc);
    return kXiBgOk;
}

// --- Areas -------------------------------------------------------------------------------------

XiHandle<XiBgObjectImp> XiBgAreaGraphImp::Clone() const {
    return XiHandle<XiBgObjectImp>(XiMake<XiBgAreaGraphImp>(*this));
}

int32_t XiBgAreaGraphImp::Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                               int32_t xLabelKind, const XiString& valuePicture, int32_t areaMode,
                               const XiString& footnote, const XiString& dateFormat, bool showFrame,
                               int32_t titleLines) {
    areaMode_ = areaMode; // LoadData stacks by it
    const int32_t status =
        ReadForInit(dc, rect, data, xLabelKind, valuePicture, footnote, dateFormat, showFrame, titleLines);
    if (status != kXiBgOk)
        return status;
    return InitLayout(dc);
}

// Builds one entry per data point, missing ones included, so that an index means the same in
// areaInfos_ and in the data. The old entries go first, so a failed load leaves none behind.
int32_t XiBgAreaGraphImp::LoadData(const XiHandle<XiBgDataSetImp>& data) {
    areaInfos_.clear();
    const int32_t status = LoadSeries(data);
    if (status != kXiBgOk)
        return status;
    const int32_t m = PointsPerSeries();
    const int32_t n = data->GetCount();
    areaInfos_.reserve(static_cast<size_t>(n));
    for (int32_t e = 0; e < n; ++e) {
        const XiHandle<XiBgDataPointImp> point = data->PointAt(e);
        double value = ValueOf(*point);
        // e - m is the same category one series lower, already summed. With 3 points per series,
        // 1, 2, 3 followed by 4, 5, 6 is stored as 1, 2, 3, 5, 7, 9.
        if (areaMode_ == 0 && e >= m)
            value += areaInfos_[static_cast<size_t>(e - m)]->value;
        areaInfos_.push_back(XiMake<XiBgAreaInfoImp>(value, point->IsNullRef()));
    }
    return kXiBgOk;
}

// Ranges over the stored values, so in mode 0 the axis covers the stacked totals and not just the
// single values.
void XiBgAreaGraphImp::ComputeRange() {
    ComputeRangeOver(static_cast<int32_t>(areaInfos_.size()), [this](int32_t i, double& v) {
        v = areaInfos_[static_cast<size_t>(i)]->value;
        return true;
    });
}

void XiBgAreaGraphImp::DrawData(XiDrawContext& dc) {
    const XiRect plot{bands_.plotTop, bands_.plotLeft, bands_.plotBottom, bands_.right};
    if (!dc.NeedsPaint(plot))
        return;
    dc.SetClipRect(plot);
    const int32_t m = PointsPerSeries();
    std::vector<XiPoint> polygon;
    // Adds a point of the upper edge of a series, passing over missing entries and those for which
    // ValueY gives -1 instead of a position.
    const auto add = [&](int32_t series, int32_t i) {
        const XiBgAreaInfoImp& info = *areaInfos_[static_cast<size_t>(series * m + firstVisible_ + i)];
        if (info.missing)
            return;
        const int32_t y = ValueY(info.value);
        if (y != -1)
            polygon.push_back(At(CategoryX(i), y));
    };
    for (int32_t s = 0; s < seriesCount_; ++s) {
        polygon.clear();
        UsePenAndBrush(dc, SeriesColor(s % SeriesColorCount()));
        for (int32_t i = 0; i < visibleCount_; ++i)
            add(s, i);
        // The closing step reads polygon.back(), which needs at least one point.
        if (polygon.empty())
            continue;
        // In mode 0 a series above the first is closed by walking the edge below it from right to
        // left, so the outline doesn't cross itself. Otherwise it is closed along the plot's
        // bottom, and later series paint over earlier ones.
        if (areaMode_ == 0 && s > 0) {
            for (int32_t i = visibleCount_ - 1; i >= 0; --i)
                add(s - 1, i);
        } else {
            // Drops straight down from the last plotted point, then runs left to the start of the
            // plot; the polygon's closing side leads from there to the first point.
            polygon.push_back(At(polygon.back().horizontal, bands_.plotBottom - 1));
            polygon.push_back(At(bands_.plotLeft + 2, bands_.plotBottom - 1));
        }
        dc.DrawPolygon(polygon);
    }
    dc.SetPen(XiDrawPen().Set(AxisColor(), kXiPenSolid, 1));
    dc.SetClipRect(XiRect{});
}
