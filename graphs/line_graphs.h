#pragma once

#include <cstdint>
#include <vector>

#include "graphs/graph_object.h"

// The graphs that draw series over a common row of categories, each point
// at the left edge of its category: marks, straight lines, smooth curves
// and filled areas. Their initialisers answer the status of the data and
// the layout (0, 2, 3, 5 or 6).

// Marks each value; style 0 square, 1 raised diamond, 2 triangle, 3 circle,
// 4 plus, 5 cross, 6 stroke (a bar while printing); other styles no mark.
class XiBgPointGraphImp : public XiBgObjectImp {
public:
    explicit XiBgPointGraphImp(XiBgControlImp* control) : XiBgObjectImp(kXiBgPointGraph, control) {}
    XiBgPointGraphImp(const XiBgPointGraphImp& other) = default;
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, int32_t markerStyle,
                 const XiString& footnote, const XiString& dateFormat, bool showFrame, int32_t titleLines);
    void DrawData(XiDrawContext& dc) override;
    // One mark centred at (x, y) in the current pen and brush.
    void DrawMarker(XiDrawContext& dc, int32_t x, int32_t y) const;
    int32_t GetMarkerStyle() const noexcept { return markerStyle_; }

private:
    int32_t markerStyle_ = 0;
};

// Joins the present values of each series with straight lines, across
// missing points.
class XiBgLineGraphImp : public XiBgObjectImp {
public:
    explicit XiBgLineGraphImp(XiBgControlImp* control) : XiBgObjectImp(kXiBgLineGraph, control) {}
    XiBgLineGraphImp(const XiBgLineGraphImp& other) = default;
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);
    void DrawData(XiDrawContext& dc) override;
};

// Working data of one drawn point of a curve: its place in curve space,
// the chord to the next point, the tangent and the cubics of the segment
// that starts here.
class XiBgCurveInfoImp : public XiImp {
    XI_TYPE_OWN(XiBgCurveInfoImp)

public:
    explicit XiBgCurveInfoImp(bool missing) : missing(missing) {}
    XiBgCurveInfoImp(const XiBgCurveInfoImp&) = default;
    ~XiBgCurveInfoImp() override = default;

    double x = 0, y = 0, tangentX = 0, chordX = 0, tangentY = 0, chordY = 0, chordLength = 0, arcStart = 0;
    double xCoefficients[4] = {0, 0, 0, 0};
    double yCoefficients[4] = {0, 0, 0, 0};
    bool missing;
};

// The value of a cubic c0 + c1 t + c2 t^2 / 2 + c3 t^3 / 6.
double XiBgCubicAt(const double c[4], double t) noexcept;
// Its slope at t.
double XiBgCubicSlopeAt(const double c[4], double t) noexcept;

// Joins the values of each series with a smooth curve through them.
class XiBgCurveGraphImp : public XiBgObjectImp {
public:
    explicit XiBgCurveGraphImp(XiBgControlImp* control) : XiBgObjectImp(kXiBgCurveGraph, control) {}
    // The working data start empty in a copy.
    XiBgCurveGraphImp(const XiBgCurveGraphImp& other) : XiBgObjectImp(other) {}
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Resize(XiBgControlImp* control) override;
    int32_t Zoom(XiBgControlImp* control, int32_t level) override;
    int32_t ScrollTo(XiBgControlImp* control, int32_t position, int32_t mode) override;
    int32_t PrintPage(XiDrawContext& dc, int32_t spare) override;
    void DrawData(XiDrawContext& dc) override;
    // The curve entries of the visible window and scale; false when two
    // neighbouring points coincide.
    bool ComputeCurves();
    const std::vector<XiHandle<XiBgCurveInfoImp>>& GetCurveInfos() const noexcept { return curveInfos_; }
    // The number of entries of each series, in series order.
    const std::vector<int32_t>& GetCurveCounts() const noexcept { return curveCounts_; }

private:
    std::vector<XiHandle<XiBgCurveInfoImp>> curveInfos_;
    std::vector<int32_t> curveCounts_; // entries per series
    int32_t curveSpan_ = 1;            // the x of entry i is i / curveSpan_ in category units
};

// The value of one point of an area graph: its own, or stacked on the
// series below.
class XiBgAreaInfoImp : public XiImp {
    XI_TYPE_OWN(XiBgAreaInfoImp)

public:
    XiBgAreaInfoImp(double value, bool missing) : value(value), missing(missing) {}
    XiBgAreaInfoImp(const XiBgAreaInfoImp&) = default;
    ~XiBgAreaInfoImp() override = default;

    double value;
    bool missing;
};

// Fills the area under each series: stacked (area mode 0) or each from the
// x axis, later series over earlier ones. It never writes values.
class XiBgAreaGraphImp : public XiBgObjectImp {
public:
    explicit XiBgAreaGraphImp(XiBgControlImp* control) : XiBgObjectImp(kXiBgAreaGraph, control) {}
    XiBgAreaGraphImp(const XiBgAreaGraphImp& other) : XiBgObjectImp(other), areaMode_(other.areaMode_) {}
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, int32_t areaMode, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);
    void SetShowValues(bool on) override { (void)on; }
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    void ComputeRange() override;
    void DrawData(XiDrawContext& dc) override;
    int32_t GetAreaMode() const noexcept { return areaMode_; }
    const std::vector<XiHandle<XiBgAreaInfoImp>>& GetAreaInfos() const noexcept { return areaInfos_; }

private:
    int32_t areaMode_ = 1;
    std::vector<XiHandle<XiBgAreaInfoImp>> areaInfos_;
};
