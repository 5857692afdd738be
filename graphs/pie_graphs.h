#pragma once

#include <cstdint>
#include <vector>

#include "graphs/graph_object.h"

// What a slice shows beside it: the label block's anchor, the middle angle
// that picks the side the block goes to, and its three texts (all empty for
// a value of 0 or a point whose value is not shown).
struct XiBgSliceLabel {
    XiPoint anchor;
    double midAngle = 0.0;
    XiString valueText, nameText, percentText;
};

// One slice of the flat pie: where it starts and ends on the circle and
// the square it is drawn in, all moved out when the slice is pulled out.
// A value of 0 leaves a placeholder that is not drawn.
struct XiBgPieSlice : XiBgSliceLabel {
    XiPoint start, end;
    XiRect bounds{};
    uint8_t drawn = 0;
};

// One slice of the 3D pie: its ends on the top ellipse, its own centre (the
// pie's, moved out when pulled out) and its size in degrees.
struct XiBg3DPieSlice : XiBgSliceLabel {
    XiPoint start, end, centre;
    double sweep = 0.0;
};

// What the two pies share: every data point is a slice, a legend entry
// and a label block; the page has only titles, the pie and the legend. The
// pies do not scroll or zoom. Init statuses: 0, 2 two neighbouring points
// of one name, 3 no point, 5 too small, 8 a start angle outside 0 ... 359.
class XiBgPieBaseImp : public XiBgObjectImp {
public:
    XiBgPieBaseImp(int32_t classCode, XiBgControlImp* control) : XiBgObjectImp(classCode, control) {}
    // A copy keeps its options and lays itself out again before drawing.
    XiBgPieBaseImp(const XiBgPieBaseImp& other)
        : XiBgObjectImp(other), explodeMode_(other.explodeMode_), startAngle_(other.startAngle_) {}

    // startAngle: where point 0's slice begins, degrees clockwise from 12
    // o'clock; explodeMode 0 pulls point 0's slice out, 1 every slice, any
    // other none (2 also leaves out the 3D pie's radial walls).
    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t startAngle, const XiString& valuePicture, int32_t explodeMode,
                 const XiString& footnote, bool showPercent, const XiString& dateFormat, bool showFrame,
                 int32_t titleLines);
    // Recomputes the slices: 0, 2 when the values do not sum above 0, 5
    // when no pie fits. What no caller passes on.
    virtual int32_t ComputeSlices() = 0;

    void SetShowValues(bool on) override;
    void SetShowPercent(bool on) override;
    void SetShowNames(bool on) override;
    bool Layout() override;
    void DrawTitles(XiDrawContext& dc) override;
    void DrawAxes(XiDrawContext& dc) override { DrawValues(dc); }
    void DrawLegend(XiDrawContext& dc) override { DrawLegendRow(dc, 5, 1); }
    void DrawValues(XiDrawContext& dc) override;
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    void Draw(XiDrawContext& dc) override;
    int32_t Resize(XiBgControlImp* control) override;
    void ComputeCategoryWidth(XiDrawContext& dc) override { (void)dc; }
    void ComputeYStep() override {}
    void ComputeLabelLength() override {}
    void BuildYLabels() override {}
    void BuildXLabels() override {}
    void UpdateVisibleCount() override {}
    void ComputeRange() override {}
    bool Scroll(int32_t position, int32_t mode) override;
    int32_t CategoryX(int32_t index) const override;
    int32_t ValueY(double value) const override;
    int32_t Zoom(XiBgControlImp* control, int32_t level) override;
    int32_t PrintPage(XiDrawContext& dc, int32_t spare) override;

    int32_t GetStartAngle() const noexcept { return startAngle_; }
    int32_t GetExplodeMode() const noexcept { return explodeMode_; }

protected:
    // The sides a label block can go to, by the slice's middle angle.
    enum class Side { kUpperRight, kTop, kUpperLeft, kLeft, kLowerLeft, kBottom, kLowerRight, kRight };
    virtual Side SideOf(double midAngle) const = 0;
    // Whether the pie is too small to be worth drawing.
    virtual bool TooSmall() const = 0;
    virtual int32_t SliceCount() const = 0;
    virtual const XiBgSliceLabel& LabelOf(int32_t index) const = 0;
    // The room the labels take off each side of the pie.
    void LabelRoom(int32_t& textWidth, int32_t& textHeight) const;
    // The three texts of point index of the total into the label.
    void PointTexts(int32_t index, double total, XiBgSliceLabel& label) const;
    // The sum of every value.
    double Total() const;
    // Whether the slice of point index of n is pulled out.
    bool PulledOut(int32_t index, int32_t n) const noexcept;

    int32_t explodeMode_ = 0;
    int32_t startAngle_ = 0;
};

// The flat pie (class code 4): slices laid counterclockwise from the start
// position beginning with the last point, so that read clockwise they follow
// the data.
class XiBgPieGraphImp : public XiBgPieBaseImp {
public:
    explicit XiBgPieGraphImp(XiBgControlImp* control) : XiBgPieBaseImp(kXiBgPieGraph, control) {}
    XiBgPieGraphImp(const XiBgPieGraphImp& other) : XiBgPieBaseImp(other) {}
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t ComputeSlices() override;
    void DrawData(XiDrawContext& dc) override;
    // The offset of a slice pulled out along its middle angle.
    XiPoint ExplodeOffsetPoint(double angle) const;

    // The slices from the last point to the first.
    const std::vector<XiBgPieSlice>& GetSlices() const noexcept { return slices_; }
    const XiPoint& GetCentre() const noexcept { return centre_; }
    int32_t GetRadius() const noexcept { return radius_; }

protected:
    Side SideOf(double midAngle) const override;
    bool TooSmall() const override { return radius_ < 50; }
    int32_t SliceCount() const override { return static_cast<int32_t>(slices_.size()); }
    const XiBgSliceLabel& LabelOf(int32_t index) const override {
        return slices_[static_cast<size_t>(index)];
    }

private:
    // The point of the circle at angle degrees counterclockwise from 3 o'clock.
    XiPoint OnCircle(double angle) const;

    XiPoint centre_;
    int32_t radius_ = 0;
    std::vector<XiBgPieSlice> slices_;
};

// The pie seen from above at a slant (class code 5): a top ellipse over a
// side wall, slices clockwise in data order, painted back to front.
class XiBg3DPieGraphImp : public XiBgPieBaseImp {
public:
    explicit XiBg3DPieGraphImp(XiBgControlImp* control) : XiBgPieBaseImp(kXiBg3DPieGraph, control) {}
    XiBg3DPieGraphImp(const XiBg3DPieGraphImp& other) : XiBgPieBaseImp(other) {}
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t ComputeSlices() override;
    void ComputeCategoryWidth(XiDrawContext& dc) override;
    void DrawData(XiDrawContext& dc) override;
    // One slice's walls (those asked for) and top face.
    void DrawSlice(XiDrawContext& dc, int32_t index, int32_t count, bool startWall, bool endWall);
    // The part of the curved wall from its right end from to its left end
    // to through the front of the ellipse in rect.
    void DrawOuterWall(XiDrawContext& dc, const XiRect& rect, XiPoint from, XiPoint to, XiPoint sliceCentre,
                       int32_t index);

    const std::vector<XiBg3DPieSlice>& GetSlices() const noexcept { return slices_; }
    const XiPoint& GetCentre() const noexcept { return centre_; }
    int32_t GetEllipseWidth() const noexcept { return ellipseWidth_; }
    int32_t GetEllipseHeight() const noexcept { return ellipseHeight_; }
    int32_t GetDepth() const noexcept { return depth_; }
    int32_t GetBackSlice() const noexcept { return backSlice_; }
    int32_t GetFrontSlice() const noexcept { return frontSlice_; }

protected:
    Side SideOf(double midAngle) const override;
    bool TooSmall() const override { return ellipseWidth_ <= 50 || ellipseHeight_ <= 50; }
    int32_t SliceCount() const override { return static_cast<int32_t>(slices_.size()); }
    const XiBgSliceLabel& LabelOf(int32_t index) const override {
        return slices_[static_cast<size_t>(index)];
    }

private:
    XiPoint centre_;
    int32_t ellipseHeight_ = 0, ellipseWidth_ = 0;
    int32_t depth_ = 0;       // height of the side wall
    int32_t backSlice_ = -1;  // the slice holding the top-most point of the ellipse
    int32_t frontSlice_ = -1; // the one holding the bottom-most point
    std::vector<XiBg3DPieSlice> slices_;
};
