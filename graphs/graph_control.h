#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "graphs/graph_data.h"
#include "graphs/graph_fixed_range.h"
#include "graphs/graph_object.h"
#include "xi/controls/self_drawn.h"

class XiDrawContext;
struct XinWindow;
struct XiMouseEvent;
struct XiNotifyEvent;
struct XiSizeEvent;

// The kind of a graph control, 0 to 26; each has its builder below.
using GraphKind = int32_t;
constexpr GraphKind kXiGraphKindCount = 27;

// What the last builder of a graph control was called with: its kind, its
// name, the data set and the rest of its arguments as text, in their order
// (numbers in decimal, flags 0 or 1, texts in double quotes, separated by
// ", ").
struct XiBgBuildRecord {
    GraphKind kind = -1; // -1: no builder ran yet
    const char* builder = "";
    XiHandle<XiBgDataSetImp> data;
    XiString arguments;
};

// The graph control: a self-drawn control that shows one graph in its
// rectangle. It owns the graph object that draws the graph and, for the
// combined kinds, a second one drawn over the first; the builder of the
// graph kind makes them from a data set. Its setters pass texts, switches
// and colours on to the graph objects; it paints its background, follows
// its window's size when asked to, zooms and makes print copies of its
// graph objects.
// It owns a scroll-bar window (along the bottom for upright graphs, along
// the right edge for lying ones) through which the user pages through the
// categories.
class XiBgControlImp : public XiSelfDrawnImp {
    XI_TYPE_OWN(XiBgControlImp)

public:
    // The self-drawn part of the id and rectangle; the directory is where
    // the graph objects find their picture.
    XiBgControlImp(int32_t id, const XiRect& rect, const XiString& bitmapDirectory);
    ~XiBgControlImp() override;
    XiBgControlImp(const XiBgControlImp&) = delete;
    XiBgControlImp& operator=(const XiBgControlImp&) = delete;

    bool IsSelfDrawn() const override { return true; }
    void OnPaint(const XiRect& update) override;
    // The edges follow the window's new client size as the follow flags say;
    // nothing while the window is minimised.
    void OnSize(XiSizeEvent& size) override;
    void AttachCObject(XiObj* object) override;
    // Before creation the definition's pixel edge (at least 40 below the
    // top, 100 right of the left); once created the control moves there.
    void SetPixelBottom(int32_t value) override;
    void SetPixelRight(int32_t value) override;
    // The same in form units: before creation the definition's edge (at
    // least 40 and 100 units from the top and the left); once created
    // converted to pixels and moved there.
    void SetDefBottom(int32_t value) override;
    void SetDefRight(int32_t value) override;
    void SetRect(const XiRect& rect, bool redraw) override;
    // Button-down and double click inside the graph area of a shown
    // control are taken; nothing else is.
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseDoubleClick(XiMouseEvent& record) override;
    void ApplyVisibility(bool shown) override;
    // A notification of the control's scroll bar: action 1 line back, 2 line
    // forward, 3 page back, 4 page forward, 5 thumb moved, 6 thumb released;
    // position the thumb (counted from 1). Always true.
    bool OnScroll(int32_t action, int32_t position);
    // The window hands the notifications of the control's own scroll bar
    // here (the bar carries the control's id); they go to OnScroll.
    bool OnTabChange(XiNotifyEvent& record) override;

    // --- Scroll bar ---------------------------------------------------------------------------
    // Kind 7 a horizontal bar along the bottom, any other a vertical one
    // along the right edge; the range is empty.
    void RecreateScrollBar(int32_t kind);
    void DestroyScrollBar();
    void RepositionScrollBar();
    // Nothing without a scroll bar.
    void SetScrollBar(int32_t minimum, int32_t maximum, int32_t page, int32_t position);
    void SetScrollPosition(int32_t position);
    XinWindow* GetScrollBar() const noexcept { return scrollBar_; }
    bool HasHorizontalScrollBar() const noexcept { return horizontalScrollBar_; }
    // What the control last gave its scroll bar (minimum, maximum, page,
    // position), whether or not one exists.
    void GetScrollBarData(int32_t& minimum, int32_t& maximum, int32_t& page,
                          int32_t& position) const noexcept {
        minimum = barMinimum_;
        maximum = barMaximum_;
        page = barPage_;
        position = barPosition_;
    }
    // A drawing context on the window that shows the control; one without
    // a window when it is not shown in one.
    XiDrawContext MakeDrawContext() const;

    // The graph's area in the window: mode 0 the whole control, 1 without a
    // horizontal scroll bar's height, 2 without a vertical scroll bar's
    // width, 3 without the scroll bar of the current graph's kind.
    XiRect GetGraphArea(int32_t mode) const;

    // --- Builders: each replaces the graph objects; 0 on success --------------------------
    int32_t BuildPointGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                            const XiString& valuePicture, int32_t markerStyle, const XiString& footnote,
                            const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildLineGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                           const XiString& valuePicture, const XiString& footnote, const XiString& dateFormat,
                           bool showFrame, int32_t titleLines);
    int32_t BuildCurveGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                            const XiString& valuePicture, const XiString& footnote,
                            const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildPieGraph(const XiHandle<XiBgDataSetImp>& data, int32_t startAngle,
                          const XiString& valuePicture, int32_t explodeMode, const XiString& footnote,
                          const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines);
    int32_t Build3DPieGraph(const XiHandle<XiBgDataSetImp>& data, int32_t startAngle,
                            const XiString& valuePicture, int32_t explodeMode, const XiString& footnote,
                            const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines);
    int32_t BuildAreaGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                           const XiString& valuePicture, const XiString& footnote, const XiString& dateFormat,
                           bool showFrame, int32_t titleLines);
    int32_t BuildAreaGraph2(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                            const XiString& valuePicture, const XiString& footnote,
                            const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                          const XiString& valuePicture, const XiString& footnote, const XiString& dateFormat,
                          bool showPercent, bool showFrame, int32_t titleLines);
    int32_t Build3DBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                            const XiString& valuePicture, const XiString& footnote,
                            const XiString& dateFormat, bool showPercent, bool showFrame, int32_t titleLines);
    int32_t BuildSideBySideBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                    const XiString& valuePicture, const XiString& footnote,
                                    const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DSideBySideBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                      const XiString& valuePicture, const XiString& footnote,
                                      const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildOverlappingBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                     const XiString& valuePicture, const XiString& footnote,
                                     const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DOverlappingBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                       const XiString& valuePicture, const XiString& footnote,
                                       const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildStkBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                             const XiString& valuePicture, const XiString& footnote,
                             const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DStkBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                               const XiString& valuePicture, const XiString& footnote,
                               const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildHorzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                              const XiString& valuePicture, const XiString& footnote,
                              const XiString& dateFormat, bool showPercent, bool showFrame,
                              int32_t titleLines);
    int32_t Build3DHorzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                const XiString& valuePicture, const XiString& footnote,
                                const XiString& dateFormat, bool showPercent, bool showFrame,
                                int32_t titleLines);
    int32_t BuildStkHrzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                const XiString& valuePicture, const XiString& footnote,
                                const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DStkHrzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                  const XiString& valuePicture, const XiString& footnote,
                                  const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildHorzSideBySideBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                        const XiString& valuePicture, const XiString& footnote,
                                        const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DHorzSideBySideBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                          const XiString& valuePicture, const XiString& footnote,
                                          const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t BuildOverlappingHorzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                         const XiString& valuePicture, const XiString& footnote,
                                         const XiString& dateFormat, bool showFrame, int32_t titleLines);
    int32_t Build3DOverlappingHorzBarGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                           const XiString& valuePicture, const XiString& footnote,
                                           const XiString& dateFormat, bool showFrame, int32_t titleLines);
    // The combined kinds draw their first object's frame only.
    int32_t BuildPointLineGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                const XiString& valuePicture, int32_t markerStyle, const XiString& footnote,
                                const XiString& dateFormat, int32_t titleLines);
    int32_t BuildPointCurveGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                 const XiString& valuePicture, int32_t markerStyle, const XiString& footnote,
                                 const XiString& dateFormat, int32_t titleLines);
    int32_t BuildAreaPointGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                                const XiString& valuePicture, int32_t markerStyle, const XiString& footnote,
                                const XiString& dateFormat, int32_t titleLines);
    int32_t BuildCandleGraph(const XiHandle<XiBgDataSetImp>& data, int32_t xLabelKind,
                             const XiString& valuePicture, const XiString& footnote,
                             const XiString& dateFormat, bool showFrame, int32_t titleLines);

    const XiBgBuildRecord& GetLastBuild() const noexcept { return lastBuild_; }
    // The graph objects; empty before a build (the overlay: but for the
    // combined kinds).
    const XiHandle<XiBgObjectImp>& GetGraph() const noexcept { return graph_; }
    const XiHandle<XiBgObjectImp>& GetOverlayGraph() const noexcept { return overlayGraph_; }

    // --- Setters forwarded to the graph objects there are ----------------------------------
    void SetTitle(const XiString& text);
    void SetSubtitle(const XiString& text);
    void SetXAxisTitle(const XiString& text);
    void SetYAxisTitle(const XiString& text);
    void SetLogoName(const XiString& text);
    // The grid switch of the first and of the second graph object; kept for
    // the objects of later builds.
    void SetHideGrid(int32_t first, int32_t second);
    void GetHideGrid(int32_t& first, int32_t& second) const noexcept {
        first = hideGridFirst_;
        second = hideGridSecond_;
    }
    void SetShowValues(bool on);
    void SetShowNames(bool on);
    void SetShowFootnote(bool on);
    void SetShowPercent(bool on);
    // Both graph objects take the font for their title (subtitle).
    void SetTitleFont(const XiFontHandle& font);
    void SetSubtitleFont(const XiFontHandle& font);

    void SetBackgroundColor(XiColor color) noexcept { backgroundColor_ = color; }
    XiColor GetBackgroundColor() const noexcept { return backgroundColor_; }
    // The fixed ends of the value axis, given to every graph object built
    // afterwards.
    void SetFixedMinimum(double value) noexcept;
    void SetFixedMaximum(double value) noexcept;
    const XiBgFixedRange& FixedRange() const noexcept { return fixedRange_; }
    // Whether the bottom and the right edge follow the window's size.
    void SetFollowHeight(bool on) noexcept { followHeight_ = on ? 1 : 0; }
    void SetFollowWidth(bool on) noexcept { followWidth_ = on ? 1 : 0; }
    bool GetFollowHeight() const noexcept { return followHeight_ != 0; }
    bool GetFollowWidth() const noexcept { return followWidth_ != 0; }
    // Six layout numbers that the graph's definition may set; nothing here
    // reads them. REQUIRES: 0 <= index < 6.
    void SetLayoutNumber(int32_t index, int32_t value) noexcept;
    int32_t GetLayoutNumber(int32_t index) const noexcept;
    const XiString& GetBitmapDirectory() const noexcept { return bitmapDirectory_; }

    // --- Zoom, redraw and printing ----------------------------------------------------------
    // Level 0 to 4 (25, 50, 100, 200, 400 %), kept and given to the graph
    // objects, which are laid out and shown again.
    void SetZoom(int32_t level);
    int32_t GetZoomLevel() const noexcept { return zoomLevel_; }
    // The graph objects at the kept zoom level, shown again.
    void Redraw();
    // Moves the visible categories of both graph objects (mode 0 to the
    // position, 1 by it).
    void ScrollGraph(int32_t position, int32_t mode);
    // Invalidates a graph object's rectangle (shown at once). While a change
    // runs over both graph objects the rectangles are gathered and shown
    // once at its end: showing draws every graph object, so one showing for
    // each would draw a combined graph twice over.
    void InvalidateGraphArea(const XiRect& rect);
    // Print copies of the graph objects, prepared for the page rectangle.
    // None when a class cannot be printed.
    void PrepareForPrint(XinWindow* window, const XiRect& rect);
    // Prints the current page of the copies into the window: the
    // background over the rectangle, then the copies lay the page out.
    void PrintPage(XinWindow* window, const XiRect& rect);
    // Moves the copies to their next page; false when none follows.
    bool NextPrintPage();
    void EndPrint();
    // The rectangle of the last page printed; empty before any.
    const XiRect& GetLastPrintRect() const noexcept { return lastPrintRect_; }

private:
    void Record(GraphKind kind, const char* builder, const XiHandle<XiBgDataSetImp>& data,
                XiString arguments);
    void GiveFixedRange(XiBgObjectImp& graph) const;
    // The single builders: the object, its rectangle in the area mode, the
    // scroll bar of the kind (7 or 8, 0 none), then init answers the status.
    // A failure leaves no graph and shows the background.
    template <typename Init>
    int32_t BuildSingle(const XiHandle<XiBgObjectImp>& object, int32_t areaMode, int32_t barKind,
                        Init&& init);
    // The combined builders: the first object, then the overlay without
    // frame; a failed overlay keeps the first object alone.
    template <typename First, typename Second>
    int32_t BuildCombined(const XiHandle<XiBgObjectImp>& first, const XiHandle<XiBgObjectImp>& second,
                          First&& initFirst, Second&& initSecond);
    // A build that failed: no graph objects, the background shows.
    void ClearGraphs();
    template <typename Apply> void ForEachGraph(Apply&& apply);
    // Runs the change with the graph objects' invalidations gathered (see
    // InvalidateGraphArea); nested changes show only at the outermost end.
    template <typename Change> void Gathered(Change&& change);
    XiRect ScrollBarRect(bool horizontal) const;
    // The bottom (else the right) edge, in the definition or, once created,
    // moved there (see SetPixelBottom).
    // SetDefBottom (bottom) or SetDefRight, in form units.
    void SetDefEdge(int32_t value, bool bottom);
    void SetPixelEdge(int32_t value, bool bottom);
    void MoveEdge(int32_t value, bool bottom);
    // Fills the rectangle of the window in the background colour; the clip
    // is left on it.
    void FillBackground(XiDrawContext& dc, const XiRect& rect) const;
    void FillBackground(XinWindow* window, const XiRect& rect) const;

    int32_t formBottom_ = 0;         // bottom edge in form units before creation
    int32_t formRight_ = 0;          // right edge in form units before creation
    int32_t pixelBottom_ = 0;        // bottom edge in pixels once attached
    int32_t pixelRight_ = 0;         // right edge in pixels once attached
    bool attached_ = false;          // the pixel edges are known
    uint8_t followHeight_ = 0;       // the bottom follows the window's height
    uint8_t followWidth_ = 0;        // the right edge follows the window's width
    XinWindow* scrollBar_ = nullptr; // the control's own scroll bar; null: none
    XiHandle<XiBgObjectImp> graph_;
    XiHandle<XiBgObjectImp> overlayGraph_;
    bool gathering_ = false; // invalidations are gathered into gatheredRect_
    bool gathered_ = false;  // gatheredRect_ holds at least one rectangle
    XiRect gatheredRect_;
    bool horizontalScrollBar_ = false; // along the bottom (else the right edge)
    int32_t barMinimum_ = 0, barMaximum_ = 0, barPage_ = 0, barPosition_ = 0;
    XiColor backgroundColor_{0xFFFFFF};
    XiString bitmapDirectory_;
    int32_t zoomLevel_ = 2;
    int32_t hideGridFirst_ = 1;
    int32_t hideGridSecond_ = 1;
    XiBgFixedRange fixedRange_;
    int32_t layout_[6] = {300, 200, 150, 150, 0, 0};
    XiHandle<XiBgObjectImp> printGraph_;
    XiHandle<XiBgObjectImp> printOverlayGraph_;
    XiRect lastPrintRect_{};
    XiBgBuildRecord lastBuild_;
};
