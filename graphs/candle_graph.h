#pragma once

#include <cstdint>

#include "graphs/graph_object.h"

// One series of prices drawn as candles: per category a wick from the low
// to the high value and a body from the opening to the closing value, in
// SeriesColor(2) for a fall (close at or below open) and SeriesColor(1) for
// a rise. The value axis spans the lows and highs without forcing 0 onto
// it. Statuses of Init: 0, 3 no point, 5 too small, 6 a single point, 7
// points of more than one series.
class XiBgCandleGraphImp : public XiBgObjectImp {
public:
    explicit XiBgCandleGraphImp(XiBgControlImp* control) : XiBgObjectImp(kXiBgCandleGraph, control) {}
    // The body and gap widths are not copied: PrepareForPrint sets them
    // again; the wick width is each graph's own.
    XiBgCandleGraphImp(const XiBgCandleGraphImp& other)
        : XiBgObjectImp(other), candleWickWidth_(other.candleWickWidth_) {}
    XiHandle<XiBgObjectImp> Clone() const override;

    int32_t Init(XiDrawContext& dc, const XiRect& rect, const XiHandle<XiBgDataSetImp>& data,
                 int32_t xLabelKind, const XiString& valuePicture, const XiString& footnote,
                 const XiString& dateFormat, bool showFrame, int32_t titleLines);

    int32_t LoadData(const XiHandle<XiBgDataSetImp>& data) override;
    void ComputeCategoryWidth(XiDrawContext& dc) override;
    // REQUIRES: 0 <= level < kXiBgZoomLevels; unlike the base there is no
    // keep value.
    void SetZoom(int32_t level) override;
    void UpdateVisibleCount() override;
    void ComputeRange() override;
    // The first of 1, 2, 4, 5 (from 0.875 up) or of the eighths 1.25 ...
    // 7.5 (below) times a power of ten above raw. 0 for raw 0 or below.
    double RoundStep(double raw) const override;
    // Value labels as the base's, written as CandleText.
    XiString LabelText(double v) const override { return CandleText(v); }
    void Draw(XiDrawContext& dc) override;
    void DrawXAxis(XiDrawContext& dc) override { DrawCategoryAxis(dc); }
    void DrawGrid(XiDrawContext& dc) override { DrawBarGrid(dc); }
    int32_t CategoryX(int32_t index) const override { return CategoryCenterX(index); }
    void DrawValues(XiDrawContext& dc) override;
    void DrawData(XiDrawContext& dc) override;

    // The text of a value label or value text: the picture's text without
    // its last five characters from 1 up, one blank below 1.
    XiString CandleText(double v) const;
    int32_t GetBodyWidth() const noexcept { return candleBodyWidth_; }
    int32_t GetWickWidth() const noexcept { return candleWickWidth_; }
    int32_t GetCandleGap() const noexcept { return candleGap_; }

private:
    int32_t candleBodyBase_ = 0;  // unzoomed body width: two "W"
    int32_t candleBodyWidth_ = 0; // zoomed body width
    int32_t candleGap_ = 0;       // zoomed room beside the body
    // The wick at the graph's zoom: 1 pixel (a line) at 25 %, up to 16.
    // Each graph keeps its own, so that a print copy at another zoom or a
    // second candle graph leaves the others' wicks alone.
    int32_t candleWickWidth_ = 0;
};
