#pragma once

#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "graphs/graph_bands.h"
#include "graphs/graph_colors.h"
#include "graphs/graph_data.h"
#include "graphs/graph_label_lists.h"
#include "graphs/graph_layout_state.h"
#include "graphs/graph_scale.h"
#include "graphs/graph_switches.h"
#include "graphs/graph_titles.h"
#include "xi/base/font.h"

class XiBgControlImp;
class XiDrawContext;

// The class codes of the graph objects; several graph kinds share a class.
enum XiBgClassCode : int32_t {
    kXiBgPointGraph = 0,
    kXiBgLineGraph = 1,
    kXiBgCurveGraph = 2,
    kXiBgAreaGraph = 3,
    kXiBgPieGraph = 4,
    kXiBg3DPieGraph = 5,
    kXiBgBarGraph = 6,
    kXiBg3DBarGraph = 7,
    kXiBgSideBySideBarGraph = 8,
    kXiBg3DSideBySideBarGraph = 9,
    kXiBgStkBarGraph = 10,
    kXiBg3DStkBarGraph = 11,
    kXiBgHorzBarGraph = 12,
    kXiBg3DHorzBarGraph = 13,
    kXiBgHorzSideBySideBarGraph = 14,
    kXiBg3DHorzSideBySideBarGraph = 15,
    kXiBgStkHrzBarGraph = 16,
    kXiBg3DStkHrzBarGraph = 17,
    kXiBgOverlappingBarGraph = 18,
    kXiBgOverlappingHorzBarGraph = 19,
    kXiBg3DOverlappingBarGraph = 20,
    kXiBg3DOverlappingHorzBarGraph = 21,
    kXiBgCandleGraph = 25,
};

// Statuses of the initialisers and the recompute sequences.
constexpr int32_t kXiBgOk = 0;
constexpr int32_t kXiBgNotSeries = 2;
constexpr int32_t kXiBgNoData = 3;
constexpr int32_t kXiBgTooSmall = 5;
constexpr int32_t kXiBgSinglePoint = 6;
constexpr int32_t kXiBgSeveralSeries = 7;
constexpr int32_t kXiBgBadStartAngle = 8;
constexpr int32_t kXiBgNoPage = 9;

// The zoom levels of every graph, 0 to 4 for 25, 50, 100, 200 and 400 %,
// and the level of the base's SetZoom that keeps the current one.
constexpr int32_t kXiBgZoomLevels = 5;
constexpr int32_t kXiBgZoomKeep = 5;

// One graph drawn by a graph control into a rectangle of its window. It
// reads a data set (series after series, each of the same number of
// points), lays the rectangle out into title, plot, category-label, legend
// and axis-title bands, computes the value scale and the visible window of
// categories, builds the axis labels and paints through a drawing context.
// The classes derived from it read the data (LoadData) and draw it
// (DrawData). The control owns its graph objects through handles; an object
// knows its control by a plain pointer. Print copies are made by the copy
// constructor and never touch the shown object. GUI thread only.
class XiBgObjectImp : public XiImp {
    XI_TYPE_OWN(XiBgObjectImp)

public:
    XiBgObjectImp(int32_t classCode, XiBgControlImp* control);
    // The print copy: every field and both palettes; the label and series
    // lists start empty and are rebuilt from the shared data set.
    XiBgObjectImp(const XiBgObjectImp& other);
    XiBgObjectImp& operator=(const XiBgObjectImp&) = delete;
    ~XiBgObjectImp() override = default;

    // A copy of the same class, for printing.
    virtual XiHandle<XiBgObjectImp> Clone() const;

    // --- Virtual operations ---------------------------------------------------------------
    virtual void SetShowValues(bool on) { switches_.showValues = on; }
    virtual void SetShowPercent(bool on) { switches_.showPercent = on; }
    virtual void SetShowNames(bool on) { switches_.showNames = on; }
    // Level 0 to 4 (25 to 400 %), 5 keeps the level: the category width and
    // the visible window from the first category.
    virtual void SetZoom(int32_t level);
    // Cuts the graph rectangle into its bands; false (and nothing valid)
    // when one does not fit.
    virtual bool Layout();
    virtual void DrawTitles(XiDrawContext& dc);
    virtual void DrawAxes(XiDrawContext& dc);
    virtual void DrawYAxis(XiDrawContext& dc);
    virtual void DrawXAxis(XiDrawContext& dc);
    virtual void DrawLegend(XiDrawContext& dc);
    virtual void DrawValues(XiDrawContext& dc);
    // Mode 0 absolute, 1 relative; 0, or 5 when the layout fails.
    virtual int32_t ScrollTo(XiBgControlImp* control, int32_t position, int32_t mode);
    virtual void DrawGrid(XiDrawContext& dc);
    // The step of the value labels: the first of 1, 2, 2.5, 4, 5, 7.5 and
    // 10 times a power of ten above raw. 0 for raw 0 or below.
    virtual double RoundStep(double raw) const;
    // Status 0, or the class's reason the data do not fit it.
    virtual int32_t LoadData(const XiHandle<XiBgDataSetImp>& data);
    virtual void Draw(XiDrawContext& dc);
    virtual int32_t Resize(XiBgControlImp* control);
    virtual void ComputeCategoryWidth(XiDrawContext& dc);
    virtual void ComputeYStep();
    virtual void ComputeLabelLength();
    virtual void BuildYLabels();
    virtual void BuildXLabels();
    // Whether the first visible category changed.
    virtual bool Scroll(int32_t position, int32_t mode);
    virtual void UpdateVisibleCount();
    virtual void DrawData(XiDrawContext& dc);
    // The left edge of visible category index; -1 past the visible ones.
    virtual int32_t CategoryX(int32_t index) const;
    // The row of a value; -1 while the value axis is collapsed.
    virtual int32_t ValueY(double value) const;
    virtual int32_t Zoom(XiBgControlImp* control, int32_t level);
    virtual int32_t PrepareForPrint(XiDrawContext& dc, const XiRect& rect);
    virtual int32_t PrintPage(XiDrawContext& dc, int32_t spare);
    virtual void ComputeRange();

    // --- Settings -------------------------------------------------------------------------
    void SetDefaultColors() noexcept { colors_.SetDefaults(); }
    void SetDefaultFonts();
    void MeasureFonts(XiDrawContext& dc);
    void SetTitle(const XiString& text) { titles_.title = text; }
    void SetSubtitle(const XiString& text) { titles_.subtitle = text; }
    void SetXAxisTitle(const XiString& text) { titles_.xAxisTitle = text; }
    void SetYAxisTitle(const XiString& text) { titles_.yAxisTitle = text; }
    void SetLogoName(const XiString& text) { titles_.logoName = text; }
    void SetTitleFont(const XiFontHandle& font);
    void SetSubtitleFont(const XiFontHandle& font);
    // The texts round the plot, as the setters above left them.
    const XiBgTitles& Titles() const noexcept { return titles_; }
    void SetShowFootnote(bool on) noexcept { switches_.showFootnote = on; }
    void SetFixedMaximum(double value) noexcept;
    void SetFixedMinimum(double value) noexcept;
    // Stores the switch; unless noRedraw, a change draws the grid at once
    // (hide 0) or invalidates the plot (hide non-zero) on the control.
    void SetHideGrid(XiBgControlImp* control, int32_t hide, bool noRedraw);
    void SetHideGrid(int32_t hide) noexcept { switches_.hideGrid = hide; }
    void InvalidateGraph(XiBgControlImp* control) const;
    int32_t GetClassCode() const noexcept { return classCode_; }
    int32_t GetSeriesCount() const noexcept { return seriesCount_; }
    void GetScrollInfo(int32_t& first, int32_t& visible) const noexcept {
        first = firstVisible_;
        visible = visibleCount_;
    }
    // Moves a print copy to its next page; 9 when none follows.
    int32_t NextPage();
    void UpdateTickLength() noexcept;
    void SplitLabel(const XiString& text, XiString& row1, XiString& row2, XiString& row3) const;
    void FitWords(const XiString& text, XiString& out) const;

    // --- Paint pieces ---------------------------------------------------------------------
    void DrawFrame(XiDrawContext& dc);
    void DrawTitle(XiDrawContext& dc);
    void DrawSubtitle(XiDrawContext& dc);
    void DrawLogo(XiDrawContext& dc);
    void DrawXAxisTitle(XiDrawContext& dc);
    void DrawYAxisTitle(XiDrawContext& dc);
    void DrawFootnote(XiDrawContext& dc);
    void DrawZoomLabel(XiDrawContext& dc);
    void DrawTooSmall(XiDrawContext& dc);
    // The bodies of the graphs that centre their items in the categories.
    void DrawCategoryAxis(XiDrawContext& dc);
    void DrawBarGraph(XiDrawContext& dc);
    int32_t CategoryCenterX(int32_t index) const;
    void DrawBarGrid(XiDrawContext& dc);

    // --- Bodies of the lying graphs -------------------------------------------------------
    // The lying classes put their categories in rows from the top of the
    // plot down, labelled up the left side, and their values along the
    // bottom; their virtual operations forward to these.
    // One label per visible row, its first text row only.
    void BuildXLabelsHorizontal();
    // The bars' paint sequence: axes and value texts over the data.
    void DrawHorizontalBarGraph(XiDrawContext& dc);
    // As Resize, leaving room for a vertical scroll bar.
    int32_t ResizeHorizontal(XiBgControlImp* control);
    int32_t ZoomHorizontal(XiBgControlImp* control, int32_t level);
    bool ScrollHorizontal(int32_t position, int32_t mode);
    // The middle of row index; -1 past the visible rows.
    int32_t CategoryCenterY(int32_t index) const;
    // The column of a value, on plotLeft + 2 ... right - 10; -1 while the
    // value axis is collapsed.
    int32_t ValueX(double value) const;
    void DrawHorizontalGrid(XiDrawContext& dc);
    // The category labels and their ticks up the left side.
    void DrawCategoryAxisHorizontal(XiDrawContext& dc);
    // The value axis title centred under the plot, and the category axis
    // title reading upwards at the left.
    void DrawXAxisTitleHorizontal(XiDrawContext& dc);
    void DrawYAxisTitleHorizontal(XiDrawContext& dc);

    // --- Colours --------------------------------------------------------------------------
    // The colours the graph paints with; the control sets them through Colors().
    XiBgColors& Colors() noexcept { return colors_; }
    const XiBgColors& Colors() const noexcept { return colors_; }
    XiColor AxisColor() const noexcept { return colors_.AxisColor(); }
    XiColor GridColor() const noexcept { return colors_.GridColor(); }
    XiColor TextColor() const noexcept { return colors_.TextColor(); }
    XiColor OutlineColor() const noexcept { return colors_.OutlineColor(); }
    XiColor BandColor1() const noexcept { return colors_.BandColor1(); }
    XiColor BandColor2() const noexcept { return colors_.BandColor2(); }
    XiColor SeriesColor(int32_t index) const noexcept { return colors_.SeriesColor(index); }
    int32_t SeriesColorCount() const noexcept { return colors_.SeriesColorCount(); }
    XiColor FirstSeriesColor() const noexcept { return colors_.FirstSeriesColor(); }
    XiColor LastSeriesColor() const noexcept { return colors_.LastSeriesColor(); }
    XiColor ShadeColor(int32_t index) const noexcept { return colors_.ShadeColor(index); }

    // --- State, for the control, the classes and their tests -----------------------------
    XiBgControlImp* GetControl() const noexcept { return control_; }
    const XiHandle<XiBgDataSetImp>& GetData() const noexcept { return data_; }
    // The rectangle, zoom, category widths and validity of the layout.
    const XiBgLayoutState& LayoutState() const noexcept { return layout_; }
    // The rectangle the next Layout cuts into bands.
    void SetGraphRect(const XiRect& rect) noexcept { layout_.graphRect = rect; }
    // The layout's edges and the value scale, valid while LayoutState().layoutValid.
    const XiBgBands& Bands() const noexcept { return bands_; }
    const XiBgScale& Scale() const noexcept { return scale_; }
    // What the graph shows besides its data.
    const XiBgSwitches& Switches() const noexcept { return switches_; }
    // The value and category labels and the series records, as the last
    // load and layout built them.
    const XiBgLabelLists& Labels() const noexcept { return labels_; }

protected:
    // Where the framed paint sequence draws the axes: with the frame, under
    // the data, or over the data (the bars of the category graphs).
    enum class AxesLayer { kUnderData, kOverData };
    // The framed paint sequence: the notice alone for a plot too small to
    // lay out; else, when the frame shows, the frame, titles and the grid
    // unless hidden, then the data, the axes on the layer asked.
    void DrawFramed(XiDrawContext& dc, AxesLayer axes);
    // yLabelChars from the longest category text, at most 10; null points
    // left out when skipNull.
    void ComputeLabelLengthHorizontal(bool skipNull);
    // The rows that fit; extra pixels more are kept off the bottom.
    void UpdateVisibleCountHorizontal(int32_t extra);
    // The value steps from the plot width; widenEqualRange gives a range of
    // equal ends a scale before the step is taken.
    void ComputeYStepHorizontal(bool widenEqualRange);
    // The value scale strip and the value labels along the bottom: the band
    // (bandTop, plotLeft, baselineBottom, right) is tested and the texts
    // stand on baselineBottom - descent - 1.
    void DrawValueAxisHorizontal(XiDrawContext& dc, int32_t bandTop, int32_t baselineBottom);
    // Settings and band heights read by the classes' paint steps.
    const XiFontHandle& LabelFont() const noexcept { return labelFont_; }
    int32_t GetSubtitleHeight() const noexcept { return subtitleHeight_; }
    int32_t GetTitleHeight() const noexcept { return titleHeight_; }
    int32_t GetXLabelRows() const noexcept { return xLabelRows_; }
    int32_t GetLegendHeight() const noexcept { return legendHeight_; }
    // The factor of a zoom level on the widths at 100 %.
    // REQUIRES: 0 <= level < kXiBgZoomLevels.
    static double ZoomFactor(int32_t level) noexcept;
    // The options every initialiser sets after loading the data.
    void SetOptions(int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                    const XiString& dateFormat, bool showFrame, int32_t titleLines);
    // The initialisers' first steps: rectangle, fonts and their metrics,
    // LoadData, then the options. The status of LoadData.
    int32_t ReadForInit(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                        int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                        const XiString& dateFormat, bool showFrame, int32_t titleLines);
    // The initialisers' common road after LoadData and the options: labels,
    // layout, range, step and value labels. 0, or 5 when the layout fails.
    // scaleAlways computes the value scale even when no category is visible.
    int32_t InitLayout(XiDrawContext& dc, bool scaleAlways = false);
    // Range, step and value labels.
    void ComputeScale();
    // Layout's first steps: the edges from graphRect (false when empty),
    // and the title bands with plotTop (false when nothing is left below).
    bool PlaceEdges();
    bool PlaceTitleBands();
    // Takes the data set and empties the series list: the number of points.
    int32_t StartLoad(const XiHandle<XiBgDataSetImp>& data);
    // Reads one series of every point; checkSeries refuses a point of
    // another series with 7.
    int32_t LoadOneSeries(const XiHandle<XiBgDataSetImp>& data, bool checkSeries);
    // The baseline of an upright value text of v: on the top of an upward
    // bar, under the end of a downward one; false when it is not drawn.
    bool ValueTextBaseline(double v, int32_t descent, int32_t& y) const;
    // Pen, text colour and transparent text of the paint sequences.
    void BeginPaint(XiDrawContext& dc);
    // The value text of v in the picture, "-" in front for 0 and below.
    XiString ValueText(double v) const;
    // The text of a value label; the value text unless a class writes its
    // labels otherwise.
    virtual XiString LabelText(double v) const { return ValueText(v); }
    // A graph given no value picture writes its values by one made for its
    // value axis: digits for the larger of its ends, decimals for the step.
    // Made from a step estimated over the range before the layout and the
    // step count (for the width of the labels), and again from the step
    // itself before the labels are built.
    void MakeValuePicture(double step);
    void MakeValuePictureForRange();
    // Sets the visible window to start at the first category with count
    // categories (cut to the series), and the scroll bar to it unless
    // printing.
    void ShowCategories(int32_t count);
    // Reads the data set as series of equal length with names changing
    // from series to series, filling the series list. A status.
    int32_t LoadSeries(const XiHandle<XiBgDataSetImp>& data);
    // The recompute steps after the visible window moved: labels, layout,
    // range, step and value labels; false when the layout fails.
    bool Recompute();
    // The number of points per series (of the first series record).
    int32_t PointsPerSeries() const noexcept;
    // Calls visit(i, y) for each visible point i of series s that is no null
    // reference and whose value stands on the value axis, y its pixel row.
    // REQUIRES: data set.
    template <class Visit> void EachPlottedPoint(int32_t s, Visit visit) const {
        assert(data_.IsSet());
        const int32_t m = PointsPerSeries();
        for (int32_t i = 0; i < visibleCount_; ++i) {
            const XiHandle<XiBgDataPointImp> point = data_->PointAt(s * m + firstVisible_ + i);
            if (point->IsNullRef())
                continue;
            XiString label, series;
            double value = 0.0;
            point->GetLabelValue(label, value, series);
            const int32_t y = ValueY(value);
            if (y != -1)
                visit(i, y);
        }
    }
    // The category text of a point by xLabelKind.
    XiString CategoryText(const XiBgDataPointImp& point) const;
    // The value step for that many label steps over the range, and the
    // minimum moved onto a step; the axis collapses when there is no step.
    void StepOver(int32_t steps);
    // Resize with the graph area of the control's mode.
    int32_t ResizeIn(XiBgControlImp* control, int32_t areaMode);
    // One colour box and name per series record across the legend band;
    // the boxes end boxInset above the axis title band and the names stand
    // nameLift higher than the base's.
    void DrawLegendRow(XiDrawContext& dc, int32_t boxInset, int32_t nameLift);
    // A title centred under the plot, and one reading upwards at the left.
    void DrawBottomTitle(XiDrawContext& dc, const XiString& text);
    void DrawSideTitle(XiDrawContext& dc, const XiString& text);
    // Tests the band (top, left, bottom, right) against the paint area.
    static bool Needs(XiDrawContext& dc, int32_t top, int32_t left, int32_t bottom, int32_t right);
    // The range over a sequence of (value, missing) pairs, for classes whose
    // values are not the data points' own.
    template <typename Read> void ComputeRangeOver(int32_t count, Read&& read);

    XiBgControlImp* control_;       // the owning control; not counted
    XiBgLayoutState layout_;        // rectangle, zoom, widths, validity
    XiHandle<XiBgDataSetImp> data_; // the data set last loaded
    XiBgLabelLists labels_;         // rebuilt, never copied
    XiFontHandle titleFont_, subtitleFont_, axisTitleFont_, labelFont_, legendFont_;
    XiBgScale scale_; // value axis ends, label step, data range
    XiString dateFormat_;
    int32_t xLabelKind_ = 0; // 0 text, 1 integer, 2 date
    int32_t titleLines_ = 0; // 0 none, 1 title, 2 title and subtitle
    XiBgTitles titles_;
    XiString valuePicture_;
    bool madePicture_ = false; // none was given: valuePicture_ is made for the axis
    int32_t xLabelRows_ = 0;
    int32_t tickLength_ = 0; // height of the band strip under the x axis
    int32_t seriesCount_ = 0;
    int32_t yLabelChars_ = 0;
    int32_t firstVisible_ = 0;
    int32_t visibleCount_ = 0;
    int32_t titleCharWidth_ = 0, titleHeight_ = 0, subtitleCharWidth_ = 0, subtitleHeight_ = 0;
    int32_t axisTitleCharWidth_ = 0, axisTitleHeight_ = 0, xLabelCharWidth_ = 0, yLabelCharWidth_ = 0;
    int32_t labelGap_ = 0; // extra pixels per value-label row
    int32_t legendHeight_ = 0;
    XiBgBands bands_;           // the edges the layout cut the graph rectangle into
    XiBgSwitches switches_;     // the texts, frame, legend and grid shown
    int32_t marginPercent_ = 2; // head room above the largest value, percent of the span
    int32_t classCode_;         // XiBgClassCode
    XiBgColors colors_;
};

template <typename Read> void XiBgObjectImp::ComputeRangeOver(int32_t count, Read&& read) {
    if (!scale_.fixedMax)
        scale_.dataMax = 0.0;
    if (!scale_.fixedMin)
        scale_.dataMin = 0.0;
    if (!(scale_.fixedMax && scale_.fixedMin)) {
        for (int32_t i = 0; i < count; ++i) {
            double v = 0.0;
            // A value that is not finite has no place on any axis.
            if (!read(i, v) || !std::isfinite(v))
                continue;
            if (!scale_.fixedMax && v > scale_.dataMax)
                scale_.dataMax = v;
            if (!scale_.fixedMin && (i == 0 || v < scale_.dataMin))
                scale_.dataMin = v;
        }
    }
    const double span = scale_.dataMax - scale_.dataMin;
    scale_.rangeMax = scale_.dataMax + span * marginPercent_ * 0.01;
    scale_.rangeMin =
        scale_.dataMax >= 0 && scale_.dataMin >= 0 ? 0.0 : scale_.dataMin - span * marginPercent_ * 0.01;
    if (scale_.rangeMin >= scale_.rangeMax) {
        if (scale_.rangeMax == 0.0)
            scale_.rangeMax = 1.0;
        else
            scale_.rangeMin = 0.0;
    }
}

// Gives a graph class the Clone of its own class, for its print copy.
template <typename Derived, typename Base> class XiBgCloneOf : public Base {
public:
    using Base::Base;
    XiHandle<XiBgObjectImp> Clone() const override {
        return XiHandle<XiBgObjectImp>(XiMake<Derived>(static_cast<const Derived&>(*this)));
    }
};
