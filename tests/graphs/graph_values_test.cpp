// Values a graph's axis cannot show: far beyond fixed ends, infinite, not a
// number; ends too close together for the precision of their values; and
// more series than the palette has colours.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphs/line_graphs.h"
#include "graphs/pie_graphs.h"
#include "tests/graphs/graph_fixture.h"
#include "xi/classes/draw_context.h"

namespace xi_test {
namespace {

// Hostile values behind a small one, each its own category.
const double kHostile[] = {30, 1e13, 1e224, -1e224, INFINITY, -INFINITY, NAN};

XiHandle<XiBgDataSetImp> HostileSeries() {
    auto data = XiMake<XiBgDataSetImp>();
    for (double v : kHostile)
        data->AddPoint(Point("A", v, "M"));
    return data;
}

struct AxisCase {
    const char* name;
    int32_t (*build)(XiBgControlImp&, const XiHandle<XiBgDataSetImp>&);
    bool lying; // the value axis runs along the bottom
};

const AxisCase kAxisCases[] = {
    {"line",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.BuildLineGraph(d, 0, XiString("999"), XiString(), XiString(), true, 0);
     },
     false},
    {"points and curve",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.BuildPointCurveGraph(d, 0, XiString("999"), 0, XiString(), XiString(), 0);
     },
     false},
    {"area",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.BuildAreaGraph(d, 0, XiString("999"), XiString(), XiString(), true, 0);
     },
     false},
    {"bars",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.BuildBarGraph(d, 0, XiString("999"), XiString(), XiString(), false, true, 0);
     },
     false},
    {"stacked bars",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.BuildStkBarGraph(d, 0, XiString("999"), XiString(), XiString(), true, 0);
     },
     false},
    {"lying 3D bars",
     [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
         return g.Build3DHorzBarGraph(d, 0, XiString("999"), XiString(), XiString(), false, true, 0);
     },
     true},
};

// With the axis fixed at 0 to 75, every value stands on the axis: those
// beyond an end at that end, one that is not a number nowhere; and the
// graph paints and prints.
TEST_F(GraphDrawTest, ValuesBeyondAFixedAxisStandAtItsEndsAndNotANumberNowhere) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 500});
    graph->SetFixedMinimum(0);
    graph->SetFixedMaximum(75);
    for (const AxisCase& c : kAxisCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.build(*graph, HostileSeries()), 0);
        const XiBgObjectImp& g = *graph->GetGraph();
        ASSERT_TRUE(g.LayoutState().layoutValid);
        // The far end of the axis, and its origin.
        const int32_t top = c.lying ? g.Bands().right - 10 : g.Bands().plotTop;
        const int32_t origin = c.lying ? g.Bands().plotLeft + 2 : g.Bands().plotBottom;
        const struct {
            double value;
            int32_t at;
        } ends[] = {{1e13, top},      {1e224, top},        {INFINITY, top}, {DBL_MAX, top},
                    {-1e224, origin}, {-INFINITY, origin}, {NAN, -1}};
        for (const auto& e : ends)
            EXPECT_EQ(g.ValueY(e.value), e.at) << e.value;
        const int32_t mid = g.ValueY(30);
        EXPECT_TRUE(c.lying ? mid > origin && mid < top : mid < origin && mid > top) << mid;
        graph->OnPaint(XiRect{});
        graph->PrepareForPrint(window->GetNativeWindow(), XiRect{0, 0, 400, 600});
        graph->PrintPage(window->GetNativeWindow(), XiRect{0, 0, 400, 600});
        graph->EndPrint();
    }
}

// A bar of 1e13 over an axis fixed at 75 reaches the top of the plot.
TEST_F(GraphDrawTest, ABarFarAboveAFixedMaximumFillsThePlotToItsTop) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 300, 500});
    graph->SetFixedMaximum(75);
    ASSERT_EQ(graph->BuildBarGraph(Series({30, 1e13, 20}), 0, XiString("99"), XiString(), XiString(), false,
                                   true, 0),
              0);
    const XiBgObjectImp& g = *graph->GetGraph();
    graph->OnPaint(XiRect{});
    const int32_t x = g.CategoryX(1);
    EXPECT_EQ(PixelAt(x, g.Bands().plotTop + 2), 0x808080u);
    EXPECT_EQ(PixelAt(x, (g.Bands().plotTop + g.Bands().plotBottom) / 2), 0x808080u);
}

// A curve through values far beyond the axis runs along its edge; a value
// that is not a number is left out as a missing one.
TEST(GraphCurves, ValuesBeyondTheAxisRunAlongItsEdgeAndNotANumberIsLeftOut) {
    class Curve : public XiBgCurveGraphImp {
    public:
        Curve() : XiBgCurveGraphImp(nullptr) {}
        void Show(int32_t count) {
            visibleCount_ = count;
            firstVisible_ = 0;
        }
    } curve;
    ASSERT_EQ(curve.LoadData(Series({5, 1e300, NAN, -1e300, 2})), 0);
    curve.SetFixedMinimum(0);
    curve.SetFixedMaximum(10);
    curve.ComputeRange();
    curve.Show(5);
    ASSERT_TRUE(curve.ComputeCurves());
    ASSERT_EQ(curve.GetCurveCounts(), std::vector<int32_t>{4});
    std::vector<double> ys;
    for (const auto& e : curve.GetCurveInfos())
        ys.push_back(e->y);
    const double r = curve.Scale().rangeMax - curve.Scale().rangeMin;
    EXPECT_EQ(ys, (std::vector<double>{5 / r, 1, 0, 2 / r}));
}

// Not finite values take no share of a pie: the others share it whole.
TEST_F(GraphDrawTest, PieSlicesOfValuesThatAreNotFiniteAreEmpty) {
    auto data = Data({Point("p0", 1), Point("p1", NAN), Point("p2", INFINITY), Point("p3", 3)});
    XiDrawContext none;
    XiBgPieGraphImp pie(nullptr);
    ASSERT_EQ(pie.Init(none, XiRect{0, 0, 300, 400}, data, 0, XiString("99"), 2, XiString(), true, XiString(),
                       true, 0),
              0);
    const std::vector<XiBgPieSlice>& slices = pie.GetSlices(); // stored from the last point
    ASSERT_EQ(slices.size(), 4u);
    EXPECT_STREQ(slices[0].percentText.c_str(), "75.00 %");
    EXPECT_STREQ(slices[3].percentText.c_str(), "25.00 %");
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(slices[i].drawn, 0) << i;
        EXPECT_EQ(slices[i].start.horizontal, slices[i].end.horizontal) << i;
    }
    XiBg3DPieGraphImp pie3d(nullptr);
    EXPECT_EQ(pie3d.Init(none, XiRect{0, 0, 300, 400}, data, 0, XiString("99"), 2, XiString(), true,
                         XiString(), true, 0),
              0);
    // Values that leave nothing to share give no slice at all.
    XiBgPieGraphImp empty(nullptr);
    ASSERT_EQ(empty.Init(none, XiRect{0, 0, 300, 400}, Data({Point("a", NAN), Point("b", INFINITY)}), 0,
                         XiString("99"), 2, XiString(), true, XiString(), true, 0),
              0);
    EXPECT_TRUE(empty.GetSlices().empty());
}

// Fixed ends closer than a step can move values that large: the value
// labels end instead of running on at one value.
TEST_F(GraphDrawTest, AnAxisFinerThanItsValuesPrecisionGetsFewLabels) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 600, 400});
    graph->SetFixedMinimum(1e17);
    graph->SetFixedMaximum(1e17 + 64);
    ASSERT_EQ(graph->BuildLineGraph(Series({1, 2, 3}), 0, XiString("9"), XiString(), XiString(), true, 0), 0);
    EXPECT_LE(graph->GetGraph()->Labels().yLabels.size(), 40u);
    graph->OnPaint(XiRect{});
}

// Bars whose fixed ends both lie far below zero: the labels of the
// negative values are those of the axis, not one for every step from zero
// down to it (all but the axis' own stacked at its top end).
TEST_F(GraphDrawTest, BarsWithAnAxisFarBelowZeroGetOnlyItsLabels) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 600, 400});
    graph->SetFixedMinimum(-100100);
    graph->SetFixedMaximum(-100000);
    ASSERT_EQ(graph->BuildBarGraph(Series({-100050, -100020}), 0, XiString("999999"), XiString(), XiString(),
                                   false, true, 0),
              0);
    const auto& bars = *graph->GetGraph();
    const auto& labels = bars.Labels().yLabels;
    EXPECT_GE(labels.size(), 2u);
    EXPECT_LE(labels.size(), 40u);
    graph->OnPaint(XiRect{});
}

// Series past the sixteenth take the palette's colours again from the
// first: the seventeenth line is drawn in the first series' grey.
TEST_F(GraphDrawTest, LineSeriesPastThePaletteTakeItsColoursAgain) {
    constexpr int32_t kSeries = 17;
    auto data = XiMake<XiBgDataSetImp>();
    for (int32_t s = 0; s < kSeries; ++s) {
        const std::string name = "S" + std::to_string(s);
        for (int32_t i = 0; i < 4; ++i)
            data->AddPoint(Point(name.c_str(), 2.0 * s + 1));
    }
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 500, 400});
    const struct {
        const char* name;
        int32_t (*build)(XiBgControlImp&, const XiHandle<XiBgDataSetImp>&);
    } kinds[] = {
        {"points",
         [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
             return g.BuildPointGraph(d, 0, XiString("99"), 0, XiString(), XiString(), true, 0);
         }},
        {"lines",
         [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
             return g.BuildLineGraph(d, 0, XiString("99"), XiString(), XiString(), true, 0);
         }},
        {"curves",
         [](XiBgControlImp& g, const XiHandle<XiBgDataSetImp>& d) {
             return g.BuildCurveGraph(d, 0, XiString("99"), XiString(), XiString(), true, 0);
         }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(k.build(*graph, data), 0);
        const XiBgObjectImp& g = *graph->GetGraph();
        graph->OnPaint(XiRect{});
        const int32_t x = g.CategoryX(1), y = g.ValueY(2.0 * (kSeries - 1) + 1);
        ASSERT_GT(g.ValueY(2.0 * (kSeries - 2) + 1) - y, 4) << "the lines stand apart";
        EXPECT_EQ(PixelAt(x, y), 0x808080u);
        EXPECT_EQ(g.Labels().series[kSeries - 1]->GetColor(), g.SeriesColor(0));
    }
}

} // namespace
} // namespace xi_test

namespace xi_test {
namespace {

// Whether each label's text is a number, the value at the label's place
// on the axis (to the pixel).
void ExpectNumbers(const XiBgObjectImp& g, bool lying = false) {
    ASSERT_GE(g.Labels().yLabels.size(), 3u);
    for (const auto& label : g.Labels().yLabels) {
        const std::string text = label->GetText().c_str();
        SCOPED_TRACE(text);
        char* end = nullptr;
        const double read = std::strtod(text.c_str(), &end);
        ASSERT_TRUE(end != text.c_str() && *end == '\0');
        EXPECT_NEAR(g.ValueY(read), lying ? label->GetX() : label->GetY(), 1);
    }
}

// Without a value picture the value axis carries its numbers: the digits of
// the larger end and the decimals of the step, drawn left of the axis.
TEST_F(GraphDrawTest, AGraphGivenNoPictureNumbersItsValueAxis) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 340, 360});
    auto orders = XiMake<XiBgDataSetImp>();
    const double amounts[3] = {120.5, 80, 215.25};
    for (int32_t month = 1; month <= 3; ++month) {
        auto point = XiMake<XiBgDataPointImp>();
        point->SetIndexValue(month, amounts[month - 1], XiString("Amount"));
        orders->AddPoint(point);
    }
    ASSERT_EQ(graph->BuildSideBySideBarGraph(orders, 1, XiString(), XiString(), XiString(), true, 1), 0);
    graph->SetTitle(XiString("Order amounts per month"));
    const XiBgObjectImp& g = *graph->GetGraph();
    ExpectNumbers(g);
    EXPECT_EQ(std::fmod(g.Scale().step, 1.0), 0.0) << "whole steps over hundreds";
    graph->OnPaint(XiRect{});
    // Each drawn label leaves ink in the label column beside its tick.
    const auto& labels = g.Labels().yLabels;
    for (size_t i = 1; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->GetText().c_str());
        const int32_t y = labels[i]->GetY();
        if (y - g.LayoutState().labelHeight < g.Bands().plotFrameTop)
            continue; // too near the top to be drawn
        const XiRect column{y - g.LayoutState().labelHeight / 2, g.Bands().left + 2,
                            y + g.LayoutState().labelHeight / 2, g.Bands().plotLeft - 4};
        bool ink = false;
        for (uint32_t p : xi_list_test::WindowPixels(window->GetNativeWindow(), column))
            ink = ink || p != 0xFFFFFFu;
        EXPECT_TRUE(ink);
    }

    // Steps of fractions take their decimals, large values their digits.
    const struct {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"tenths", {0.1, 0.3, 0.6}},
        {"quarters", {0.5, 1.25, 0.75}},
        {"negative thousands", {-3000, 1200, 2500}},
        {"millions", {4e6, 1.5e7, 2e6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(
            graph->BuildBarGraph(Series(c.values), 0, XiString(), XiString(), XiString(), false, true, 0), 0);
        ExpectNumbers(*graph->GetGraph());
    }
    // The lying bars count their steps by the same labels.
    ASSERT_EQ(graph->BuildHorzBarGraph(Series({120.5, 80, 215.25}), 0, XiString(), XiString(), XiString(),
                                       false, true, 0),
              0);
    ExpectNumbers(*graph->GetGraph(), true);
}

} // namespace
} // namespace xi_test
