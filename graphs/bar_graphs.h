#pragma once

#include <cstdint>
#include <vector>

#include "graphs/graph_object.h"

// What every bar graph shares, upright or lying, flat or as boxes, of one
// series or of several: the gap and width rules, the zero-anchored value
// labels, the axes of its orientation (the lying ones are the base's lying
// bodies), the width check of the upright paint, and the drawing of one
// bar or box between two edges. A class of the family adds its data
// reading, its drawing of the data and its value texts. The print copy
// copies the base fields only; PrepareForPrint sets the bar widths again.
class XiBgBarFamilyImp : public XiBgObjectImp {
public:
    XiBgBarFamilyImp(int32_t classCode, XiBgControlImp* control);
    XiBgBarFamilyImp(const XiBgBarFamilyImp& other) : XiBgObjectImp(other) {}

    // Whether the categories are rows (the value axis runs along the
    // bottom).
    bool IsLying() const noexcept;
    // Whether the bars are drawn as boxes with depth.
    bool HasBoxes() const noexcept;
    // The sign mode of dataMin and dataMax: 1 both at least 0 (bars grow
    // from the low end of the value axis), 0 both signs (bars grow from a
    // zero line), -1 none above 0 and one below (bars hang from the high
    // end). Ends that fit no mode (a fixed maximum below a minimum of 0 or
    // more) count as 1.
    int32_t SignMode() const noexcept;
    // The width at 100 % of a category of series bars, w the width of "W":
    // each bar as wide as a one-series bar, one gap beside the group.
    static int32_t SeriesCategoryWidth(int32_t w, int32_t series, int32_t gapBase) noexcept;
    // The depth of a box of that width.
    static int32_t Depth(int32_t width) noexcept;
    int32_t GetGapBase() const noexcept { return gapBase_; }
    int32_t GetGap() const noexcept { return gap_; }
    int32_t GetGroupWidth() const noexcept { return groupWidth_; }

    void ComputeCategoryWidth(XiDrawContext& dc) override;
    // Levels 0 to 4; 5 keeps the level.
    void SetZoom(int32_t level) override;
    void UpdateVisibleCount() override;
    void ComputeLabelLength() override;
    void ComputeYStep() override;
    void BuildYLabels() override;
    void BuildXLabels() override;
    // The centre of the category (the row, when lying); -1 past the visible.
    int32_t CategoryX(int32_t index) const override;
    // The position of a value on the value axis (an x when lying).
    int32_t ValueY(double value) const override;
    void Draw(XiDrawContext& dc) override;
    void DrawXAxis(XiDrawContext& dc) override;
    void DrawYAxis(XiDrawContext& dc) override;
    void DrawGrid(XiDrawContext& dc) override;
    void DrawTitles(XiDrawContext& dc) override;
    int32_t Resize(XiBgControlImp* control) override;

protected:
    // The classes' common initialiser. Upright: fonts, data, options,
    // labels and layout, no range while no category is visible. Lying: the
    // rectangle, data and options first, and the range always. The status
    // of LoadData, 5 when the layout fails, else 0.
    int32_t InitBars(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                     int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                     const XiString& dateFormat, bool showFrame, int32_t titleLines);
    // Series of equal length, neighbouring names different (2 otherwise);
    // a single point is one series of one point when singleAllowed.
    int32_t LoadSeriesShape(const XiHandle<XiBgDataSetImp>& data, bool singleAllowed);
    // The data set the lying classes' LoadData reads: the stored one.
    const XiHandle<XiBgDataSetImp>& Source(const XiHandle<XiBgDataSetImp>& given) const noexcept {
        return IsLying() ? data_ : given;
    }
    double ValueAt(int32_t index) const;
    // Tests the plot, clips to it and draws the zero line in mode 0; false
    // when the plot is not being painted.
    bool BeginBars(XiDrawContext& dc, int32_t mode);
    // A flat bar across from ... to (x upright, y lying) from the value's
    // position pos to the base line of the mode, zero being the zero's
    // position; nothing for a 0 in mode 0.
    void DrawFlatBar(XiDrawContext& dc, int32_t mode, double v, int32_t from, int32_t to, int32_t pos,
                     int32_t zero);
    // How a box differs between the classes: where a hanging upright box
    // ends when shorter than its depth (that many pixels below the zero
    // line), and whether a lying box of a value below zero moves its value
    // end its depth towards zero.
    struct BoxRules {
        int32_t hangClamp;
        bool shiftNegative;
    };
    // A box across from ... to with depth d for the value at vp, zero at
    // zp: the front face solid, the face along the bar and (with cap) the
    // face at its end hatched, all in the colour, outlined in the current
    // pen. Whether anything was drawn.
    bool DrawBox(XiDrawContext& dc, int32_t mode, double v, int32_t from, int32_t to, int32_t d, int32_t vp,
                 int32_t zp, XiColor color, BoxRules rules, bool cap);
    // The value text of a bar: a percentage of total with showPercent and a
    // value above 0, else the value in its picture.
    XiString BarText(double v, double total) const;
    // Where a lying bar's value text of width w starts; false when it
    // would start left of the plot.
    bool LyingTextX(double v, int32_t w, int32_t& x) const;
    // The sum of the values above 0 of every point, 1 when there is none.
    double PercentTotal() const;

    int32_t gapBase_ = 0;    // gap between the categories' bars at 100 %: 20, 40 while printing
    int32_t gap_ = 0;        // the gap at the zoom
    int32_t groupWidth_ = 0; // the bars of a category at the zoom (their height when lying)

private:
    void DrawFaces(XiDrawContext& dc, const XiRect& front, XiColor color, bool cap);

    std::vector<XiPoint> along_, end_; // the two hatched faces of the box being drawn
};

// One bar per data point: standing up (class code 6), as boxes (7), lying
// (12) and as lying boxes (13). Init statuses: 0, 3 no point, 5 too small,
// 6 a single point, 7 points of several series (the flat upright class
// takes them and writes each point's series into its bar).
class XiBgSingleBarImp : public XiBgBarFamilyImp {
public:
    using XiBgBarFamilyImp::XiBgBarFamilyImp;
    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines);
    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    void DrawData(XiDrawContext& dc) override;
    void DrawValues(XiDrawContext& dc) override;
};

class XiBgBarGraphImp : public XiBgCloneOf<XiBgBarGraphImp, XiBgSingleBarImp> {
public:
    explicit XiBgBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBgBarGraph, control) {}
};

class XiBg3DBarGraphImp : public XiBgCloneOf<XiBg3DBarGraphImp, XiBgSingleBarImp> {
public:
    explicit XiBg3DBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBg3DBarGraph, control) {}
};

class XiBgHorzBarGraphImp : public XiBgCloneOf<XiBgHorzBarGraphImp, XiBgSingleBarImp> {
public:
    explicit XiBgHorzBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBgHorzBarGraph, control) {}
};

class XiBg3DHorzBarGraphImp : public XiBgCloneOf<XiBg3DHorzBarGraphImp, XiBgSingleBarImp> {
public:
    explicit XiBg3DHorzBarGraphImp(XiBgControlImp* control) : XiBgCloneOf(kXiBg3DHorzBarGraph, control) {}
};
