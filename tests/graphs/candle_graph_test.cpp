/*
 * Checks the candle graph from its number rules up to its painted pixels. The plain tests drive a
 * graph object without a control: step rounding, the status LoadData gives for a data set, and the
 * range ComputeRange derives afterwards. The drawing tests use the graph fixture, where a control
 * builds the graph, paints it, and the pixels are read at positions the graph itself reports.
 * Those positions depend on the zoom, so they are read after the zoom and the paint they belong
 * to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphs/candle_graph.h"
#include "tests/graphs/graph_fixture.h"
#include "xi/classes/draw_context.h"

namespace xi_test {
namespace {

struct Price {
    double open, high, low, close;
};

// Points beyond the end of names are all called "ACME", so a call without names yields one series.
// The date handle stays empty.
XiHandle<XiBgDataSetImp> Candles(const std::vector<Price>& prices,
                                 const std::vector<const char*>& names = {}) {
    auto data = XiMake<XiBgDataSetImp>();
    for (size_t i = 0; i < prices.size(); ++i) {
        auto point = XiMake<XiBgDataPointImp>();
        const Price& p = prices[i];
        point->SetCandle(XiHandle<XiDateTimeImp>(), p.open, p.high, p.low, p.close,
                         XiString(i < names.size() ? names[i] : "ACME"));
        data->AddPoint(point);
    }
    return data;
}

TEST(CandleGraph, StepsTakeTheFirstFactorAboveRawFromEitherTable) {
    XiBgCandleGraphImp candles(nullptr);
    // The step lies strictly above the raw value: 0.875 gives 1 and 1 gives 2. Zero and negative
    // input give 0.
    const std::pair<double, double> steps[] = {
        {3, 4},        {12, 20},   {0.3, 0.375}, {0.1, 0.125}, // the eighths' gap: 0.0875 to 0.125
        {0.09, 0.125}, {0.875, 1}, {1, 2},       {0.05, 0.0625}, {0, 0}, {-2, 0},
    };
    for (auto [raw, step] : steps)
        EXPECT_DOUBLE_EQ(candles.RoundStep(raw), step) << raw;
}

TEST(CandleGraph, DataOfOneSeriesOnlyAndTheAxisSpansLowsToHighs) {
    // "two series" holds two candles, so it gets past the count that stops "one candle" with 6 and
    // shows 7 as the answer to the second name.
    struct Case {
        const char* name;
        XiHandle<XiBgDataSetImp> data;
        int32_t status;
    } cases[] = {
        {"empty", Candles({}), 3},
        {"one candle", Candles({{10, 12, 9, 11}}), 6},
        {"two series", Candles({{10, 12, 9, 11}, {11, 13, 10, 12}}, {"A", "B"}), 7},
        {"one series", Candles({{10, 12, 9, 11}, {11, 13, 10, 12}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiBgCandleGraphImp candles(nullptr);
        EXPECT_EQ(candles.LoadData(c.data), c.status);
    }
    // Prices between 10 and 20, the first candle missing: 0 is not drawn
    // onto the axis.
    auto data = Candles({{1, 2, 1, 2}, {12, 20, 10, 11}, {15, 18, 11, 17}});
    data->PointAt(0)->SetNull();
    XiBgCandleGraphImp candles(nullptr);
    ASSERT_EQ(candles.LoadData(data), 0);
    // The range adds 0.2 at each end, a fiftieth of the span 20 - 10. Had the null candle counted,
    // dataMin would be its low of 1.
    candles.ComputeRange();
    EXPECT_DOUBLE_EQ(candles.Scale().dataMin, 10);
    EXPECT_DOUBLE_EQ(candles.Scale().dataMax, 20);
    EXPECT_DOUBLE_EQ(candles.Scale().rangeMin, 9.8);
    EXPECT_DOUBLE_EQ(candles.Scale().rangeMax, 20.2);
}

TEST_F(GraphDrawTest, CandleLabelTextsDropTheirLastFiveCharactersAndABlankStandsBelowOne) {
    XiBgCandleGraphImp candles(nullptr);
    XiDrawContext none;
    (void)candles.Init(none, XiRect{}, Candles({{10, 12, 9, 11}, {11, 13, 10, 12}}), 0, XiString("99.9999"),
                       XiString(), XiString(), true, 0);
    // With four decimals 12.5 reads 12.5000, and dropping ".5000" leaves "12".
    EXPECT_STREQ(candles.CandleText(12.5).c_str(), "12");
    EXPECT_STREQ(candles.CandleText(0.5).c_str(), " ");
}

TEST_F(GraphDrawTest, CandlesAreRedForAFallBlueForARiseAndTheirWicksFollowTheZoom) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 600});
    // A fall, a rise, and close equal to open (a fall).
    ASSERT_EQ(graph->BuildCandleGraph(Candles({{18, 19, 11, 12}, {12, 19, 11, 18}, {15, 19, 11, 15}}), 0,
                                      XiString(), XiString(), XiString(), true, 0),
              0);
    auto* candles = static_cast<XiBgCandleGraphImp*>(graph->GetGraph().Get());
    // The width doubles with each level, from 1 pixel at level 0 to 16 at level 4.
    const std::pair<int32_t, int32_t> wicks[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}};
    for (auto [level, wick] : wicks) {
        SCOPED_TRACE(level);
        ASSERT_EQ(candles->Zoom(nullptr, level), 0);
        EXPECT_EQ(candles->GetWickWidth(), wick);
    }
    // A print copy at another zoom leaves the shown graph's wicks alone.
    ASSERT_EQ(candles->Zoom(nullptr, 2), 0);
    XiHandle<XiBgObjectImp> copy = candles->Clone();
    copy->SetZoom(0);
    EXPECT_EQ(static_cast<XiBgCandleGraphImp*>(copy.Get())->GetWickWidth(), 1);
    EXPECT_EQ(candles->GetWickWidth(), 4);

    graph->OnPaint(XiRect{});
    const int32_t half = candles->GetBodyWidth() / 2;
    // The body probes stand at centre - half + 1. With half at least 4 that is 3 or more pixels
    // left of the centre, clear of the 4 pixel wick.
    ASSERT_GT(half, 3);
    struct Probe {
        const char* name;
        int32_t x, y;
        uint32_t color;
    } probes[] = {
        {"fall body", candles->CategoryX(0) - half + 1, candles->ValueY(15), 0xFF0000},
        {"rise body", candles->CategoryX(1) - half + 1, candles->ValueY(15), 0x0000FF},
        {"flat body: a fall", candles->CategoryX(2) - half + 1, candles->ValueY(15), 0xFF0000},
        {"wick above the body", candles->CategoryX(0), candles->ValueY(18.7), 0x808080},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(PixelAt(p.x, p.y), p.color);
    }
    // At 25 % the wick is a one-pixel line.
    ASSERT_EQ(candles->Zoom(nullptr, 0), 0);
    // The window still shows level 2 until this paint, and the positions are read again because
    // the zoom changes the layout.
    graph->OnPaint(XiRect{});
    const int32_t x = candles->CategoryX(0), y = candles->ValueY(18.7);
    EXPECT_EQ(PixelAt(x, y), 0x808080u);
    EXPECT_NE(PixelAt(x + 1, y), 0x808080u);
    EXPECT_NE(PixelAt(x - 1, y), 0x808080u);
}

} // namespace
} // namespace xi_test
