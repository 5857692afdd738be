/*
 * Checks the bar graph classes in two ways: by arithmetic on fields set by hand, and by reading
 * statuses, layout values and pixels from graphs given real data. The arithmetic tests go through
 * Open, which sets widths and axes directly, so no data or window is needed. The pixel tests build
 * a graph on a shown control, paint it, and only then probe the window at places computed from the
 * graph's own CategoryX, ValueY and Bands. A wrong position there can therefore show up as a wrong
 * colour. The print tests prepare a copy or page through the control and compare the result with
 * what the screen shows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphs/bar_graphs.h"
#include "graphs/overlapping_bars.h"
#include "graphs/side_by_side_bars.h"
#include "graphs/stacked_bars.h"
#include "tests/graphs/graph_fixture.h"
#include "xi/classes/draw_context.h"

namespace xi_test {
namespace {

// Bar classes whose widths and texts are set and read by hand.
template <typename Bars> class Open : public Bars {
public:
    // The setters below stand in for Init and LoadData, so a test has to set whatever fields the
    // method it calls reads.
    Open() : Bars(nullptr) {}
    // These are the widths before zooming. SetZoom has to be called afterwards, as the category
    // width, group, bar and gap read by the test are those for a zoom level.
    void SetWidths(int32_t base, int32_t gapBase, int32_t series) {
        this->layout_.baseCategoryWidth = base;
        this->gapBase_ = gapBase;
        this->seriesCount_ = series;
    }
    // Writes the group width directly, past the zoom step. That is enough for BarEdge and
    // TextOffset, which the tests call with no layout done.
    void SetGroup(int32_t groupWidth, int32_t series) {
        this->groupWidth_ = groupWidth;
        this->seriesCount_ = series;
    }
    // The axis does not use the whole span: values start 2 pixels right of plotLeft and end 10
    // pixels left of right, so 100 and 510 give an axis from 102 to 500.
    void SetValueAxis(int32_t plotLeft, int32_t right, double rangeMin, double rangeMax) {
        this->bands_.plotLeft = plotLeft;
        this->bands_.right = right;
        this->scale_.rangeMin = rangeMin;
        this->scale_.rangeMax = rangeMax;
    }
    using Bars::BarText;
    using Bars::LyingTextX;
    using Bars::PercentTotal;
};

// Names of the series of a data set, one point each or runs of points.
XiHandle<XiBgDataSetImp> Named(const std::vector<const char*>& names,
                               const std::vector<double>& values = {}) {
    // Equal names must stand next to each other, since a run of one name makes a series: A, A, B,
    // B is two series of two points. Where values is shorter than names, the point gets its
    // position counted from 1, so Named({"A", "B"}) holds 1 and 2.
    auto data = XiMake<XiBgDataSetImp>();
    for (size_t i = 0; i < names.size(); ++i)
        data->AddPoint(Point(names[i], i < values.size() ? values[i] : static_cast<double>(i + 1)));
    return data;
}

// Level 0 is 25 % and level 2 is 100 %. In the table a category is its group plus its gap, and a
// group is a whole number of pixels per series: 68 = 48 + 20 and 48 = 3 * 16 at full size, 17 = 12
// + 5 and 12 = 3 * 4 at a quarter.
TEST(BarGraphs, WidthsFollowTheZoomTheSeriesAndThePrintingGap) {
    struct Case {
        const char* name;
        int32_t base, gapBase, series, level;
        int32_t categoryWidth, groupWidth, bar, gap;
    } cases[] = {
        {"W 12 at 25 %", 48, 20, 1, 0, 12, 7, 7, 5},
        {"W 12 printed at 100 %", 48, 40, 1, 2, 48, 8, 8, 40},
        {"W 12 at 100 %", 48, 20, 1, 2, 48, 28, 28, 20},
        {"three series, W 9, at 100 %", XiBgBarFamilyImp::SeriesCategoryWidth(9, 3, 20), 20, 3, 2, 68, 48, 16,
         20},
        {"three series, W 9, at 25 %", XiBgBarFamilyImp::SeriesCategoryWidth(9, 3, 20), 20, 3, 0, 17, 12, 4,
         5},
        // Printing eleven series of W 9 would leave no group: a pixel each.
        {"eleven printed series", XiBgBarFamilyImp::SeriesCategoryWidth(9, 11, 40), 40, 11, 2, 51, 11, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new graph for each case, so that no width or zoom level carries over from the one
        // before.
        Open<XiBgSideBySideBarGraphImp> bars;
        bars.SetWidths(c.base, c.gapBase, c.series);
        bars.SetZoom(c.level);
        EXPECT_EQ(bars.LayoutState().categoryWidth, c.categoryWidth);
        // The gap is taken off the category and the group gets the rest: 48 - 20 = 28 on the
        // screen, but 48 - 40 = 8 with the printing gap. With eleven series 51 - 40 leaves 11, one
        // pixel for each bar.
        EXPECT_EQ(bars.GetGroupWidth(), c.groupWidth);
        EXPECT_EQ(bars.BarWidth(), c.bar);
        EXPECT_EQ(bars.GetGap(), c.gap);
    }
    // One series of W 12 gives the base width of 48 that the first rows of the table write out by
    // hand.
    EXPECT_EQ(XiBgBarFamilyImp::SeriesCategoryWidth(12, 1, 20), 48);
    EXPECT_EQ(XiBgBarFamilyImp::Depth(20), 6) << "a front face 14 wide";
    // A group this narrow gets no depth at all, so the whole width stays with the front face.
    EXPECT_EQ(XiBgBarFamilyImp::Depth(3), 0);
}

using InitBy = int32_t (*)(const XiHandle<XiBgDataSetImp>&, XiHandle<XiBgObjectImp>&);

// A bar graph of the class initialised without a rectangle: a graph that
// read its data stops at the layout (5).
template <typename Bars> int32_t InitSingle(const XiHandle<XiBgDataSetImp>& d, XiHandle<XiBgObjectImp>& out) {
    // The handle is passed out before Init runs, so the caller can still ask the graph for its
    // series count whatever status comes back.
    auto bars = XiMake<Bars>(nullptr);
    out = XiHandle<XiBgObjectImp>(bars);
    XiDrawContext none;
    return bars->Init(none, XiRect{}, d, 0, XiString(), XiString(), XiString(), false, true, 0);
}

// The series classes take one flag fewer in Init than the single-series ones, hence a second
// helper. Both have the signature InitBy, so one table can hold either.
template <typename Bars> int32_t InitSeries(const XiHandle<XiBgDataSetImp>& d, XiHandle<XiBgObjectImp>& out) {
    auto bars = XiMake<Bars>(nullptr);
    out = XiHandle<XiBgObjectImp>(bars);
    XiDrawContext none;
    return bars->Init(none, XiRect{}, d, 0, XiString(), XiString(), XiString(), true, 0);
}

// The statuses as the table shows them: 5 for data that was accepted, 3 for no points, 6 for one
// point where the class needs more, 7 for two names in a class of one series, and 2 for runs of
// unequal length. The same data can differ by class: a single point is a valid upright side by
// side graph but gives 6 in the lying one.
TEST_F(GraphDrawTest, BarDataShapesGiveTheirStatusesAndSeriesRecords) {
    struct Case {
        const char* name;
        InitBy init;
        XiHandle<XiBgDataSetImp> data;
        int32_t status, series;
    } cases[] = {
        {"flat bars: two series texts are captions", &InitSingle<XiBgBarGraphImp>, Named({"A", "B"}), 5, 1},
        {"3D bars: two series texts", &InitSingle<XiBg3DBarGraphImp>, Named({"A", "B"}), 7, 0},
        {"lying bars: two series texts", &InitSingle<XiBgHorzBarGraphImp>, Named({"A", "B"}), 7, 0},
        {"bars: one point", &InitSingle<XiBgBarGraphImp>, Named({"A"}), 6, 0},
        {"bars: none", &InitSingle<XiBg3DHorzBarGraphImp>, Named({}), 3, 0},
        {"side by side: three series of two", &InitSeries<XiBgSideBySideBarGraphImp>,
         Named({"A", "A", "B", "B", "C", "C"}), 5, 3},
        {"side by side: 5 points, a first run of 2", &InitSeries<XiBg3DSideBySideBarGraphImp>,
         Named({"A", "A", "B", "B", "B"}), 2, 0},
        {"side by side: four of one point", &InitSeries<XiBgSideBySideBarGraphImp>,
         Named({"A", "B", "C", "D"}), 5, 4},
        {"upright side by side: one point is one bar", &InitSeries<XiBgSideBySideBarGraphImp>, Named({"A"}),
         5, 1},
        {"lying side by side: one point", &InitSeries<XiBgHorzSideBySideBarGraphImp>, Named({"A"}), 6, 0},
        {"overlapping: none", &InitSeries<XiBgOverlappingBarGraphImp>, Named({}), 3, 0},
        {"stacked upright: one point", &InitSeries<XiBgStkBarGraphImp>, Named({"A"}), 6, 0},
        {"stacked lying 3D: one point", &InitSeries<XiBg3DStkHrzBarGraphImp>, Named({"A"}), 6, 0},
        {"stacked: two by three", &InitSeries<XiBg3DStkBarGraphImp>, Named({"A", "A", "A", "B", "B", "B"}), 5,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiBgObjectImp> graph;
        EXPECT_EQ(c.init(c.data, graph), c.status);
        // A 0 in the table means the count is not checked, as it stands in the rows whose data is
        // refused.
        if (c.series > 0) {
            EXPECT_EQ(graph->GetSeriesCount(), c.series);
        }
    }
    // Seventeen series: the seventeenth takes the first one's colour.
    std::vector<const char*> names;
    // Seventeen different names, one point each, make seventeen series, one more than the colours
    // there are before they repeat.
    static const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                         "j", "k", "l", "m", "n", "o", "p", "q"};
    for (const char* n : kNames)
        names.push_back(n);
    XiBgOverlappingBarGraphImp many(nullptr);
    // LoadData alone fills the series labels, so neither a rectangle nor a drawing context is
    // needed here.
    ASSERT_EQ(many.LoadData(Named(names)), 0);
    ASSERT_EQ(many.Labels().series.size(), 17u);
    EXPECT_EQ(many.Labels().series[16]->GetColor().Get(), many.Labels().series[0]->GetColor().Get());
    EXPECT_STREQ(many.Labels().series[2]->GetName().c_str(), "c");
}

// The starts are distances from the group's first edge. Four bars in a group of 40 start at 0, 8,
// 15 and 23, so the steps are 8, 7 and 8: positions are rounded one by one instead of adding up a
// rounded step.
TEST(BarGraphs, BarsAndValueTextsStandWhereTheOverlapPutsThem) {
    struct Case {
        const char* name;
        int32_t groupWidth, series;
        std::vector<int32_t> starts, texts;
    } cases[] = {
        {"four of 40", 40, 4, {0, 8, 15, 23}, {0, 8, 15, 23}},
        {"three of 35: texts from the exact width", 35, 3, {0, 9, 17}, {0, 9, 18}},
        {"one series: no overlap", 30, 1, {0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open<XiBgOverlappingBarGraphImp> upright;
        upright.SetGroup(c.groupWidth, c.series);
        Open<XiBgOverlappingHorzBarGraphImp> lying;
        lying.SetGroup(c.groupWidth, c.series);
        // Integer halves: a group of 35 around 100 runs from 83 to 117. The halves have to be cut
        // the same way as in BarEdge, or the odd width would be a pixel off.
        const int32_t centre = 100, left = centre - c.groupWidth / 2, bottom = centre + c.groupWidth / 2;
        for (int32_t s = 0; s < c.series; ++s) {
            EXPECT_EQ(upright.BarEdge(centre, s) - left, c.starts[static_cast<size_t>(s)]) << s;
            // Lying groups are counted from the bottom upwards, so series 0 has the largest y and
            // the distance is taken from the bottom edge.
            EXPECT_EQ(bottom - lying.BarEdge(centre, s), c.starts[static_cast<size_t>(s)]) << s;
            // The text offset can differ from the bar by a pixel: for series 2 in a group of 35
            // the bar starts at 17 and its text at 18.
            EXPECT_EQ(upright.TextOffset(s), c.texts[static_cast<size_t>(s)]) << s;
        }
    }
    // Side by side the texts follow the exact step in the flat bars and the
    // bars' own in the boxes.
    Open<XiBgSideBySideBarGraphImp> flat;
    Open<XiBg3DSideBySideBarGraphImp> boxes;
    flat.SetGroup(50, 3);
    boxes.SetGroup(50, 3);
    // The exact step is 50 / 3 = 16.67, so the third text stands at 33. The bars are 16 whole
    // pixels wide, which puts the third bar, and the text of the box graph, at 32.
    EXPECT_EQ(flat.TextOffset(2), 33);
    EXPECT_EQ(boxes.TextOffset(2), 32);
    // 75 is the left edge of the group, 100 - 50 / 2.
    EXPECT_EQ(flat.BarEdge(100, 2) - 75, 32);
}

// LyingTextX tells through its result whether the text is drawn and gives the position through x.
TEST(BarGraphs, LyingValueTextsStandAtTheBarsEndAndStayOnTheAxis) {
    Open<XiBgHorzBarGraphImp> bars;
    // Values -10 ... 10 on 102 ... 500: a value v at 102 + trunc(19.9 (v + 10)).
    bars.SetValueAxis(100, 510, -10, 10);
    struct Case {
        const char* name;
        double v;
        int32_t width;
        bool drawn;
        int32_t x;
    } cases[] = {
        {"positive: from the end of the bar", 5, 20, true, 400},
        {"negative: ending a pixel before the end", -5, 20, true, 180},
        {"past the axis end: moved left to end on it", 10, 30, true, 470},
        {"left of the plot: not drawn", -10, 30, false, 71},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x = 0;
        // For 5 the bar ends at 102 + 298 = 400 and the text starts there. For -5 it ends at 201,
        // and a text 20 wide starts at 201 - 20 - 1 = 180. For 10 the text would run from 500 to
        // 530, past 510, so it is moved to 470 and ends at 500. For -10 it would start at 102 - 30
        // - 1 = 71, left of the plot at 100.
        EXPECT_EQ(bars.LyingTextX(c.v, c.width, x), c.drawn);
        // Checked for the undrawn text too: x is set even when the result is false.
        EXPECT_EQ(x, c.x);
    }
}

TEST_F(GraphDrawTest, BarPercentTextsShareThePositiveTotalAndStacksKeepTheirRunningEnds) {
    // Init gets no rectangle, so it stops at the layout, but by then it has read the data, which
    // is what the percent texts need. Its status is dropped for that reason.
    Open<XiBgBarGraphImp> bars;
    XiDrawContext none;
    (void)bars.Init(none, XiRect{}, Named({"A", "A", "A"}, {10, 30, -5}), 0, XiString("99"), XiString(),
                    XiString(), true, true, 0);
    // Only the positive values count: 10 + 30 = 40, so 10 is 25 % and 30 is 75 %. If -5 were added
    // in, the shares would be of 35.
    const double total = bars.PercentTotal();
    EXPECT_STREQ(bars.BarText(10, total).c_str(), "25.00 %");
    EXPECT_STREQ(bars.BarText(30, total).c_str(), "75.00 %");
    // A negative value has no share in the total and shows the value itself, in two digits after
    // the picture 99.
    EXPECT_STREQ(bars.BarText(-5, total).c_str(), "-05");

    XiBgStkBarGraphImp stack(nullptr);
    ASSERT_EQ(stack.LoadData(Named({"A", "B", "C"}, {5, -3, 2})), 0);
    std::vector<double> ends;
    for (const auto& info : stack.GetStackInfos())
        ends.push_back(info->end);
    // Positive and negative pieces pile up separately from 0. A ends at 5, B goes down to -3, and
    // C goes on from A's end, 5 + 2 = 7, not from B's.
    EXPECT_EQ(ends, (std::vector<double>{5, -3, 7}));
    // The range has to come from the ends of the piles. The largest single value is 5, and an axis
    // up to 5 would cut off C's piece.
    stack.ComputeRange();
    EXPECT_DOUBLE_EQ(stack.Scale().dataMax, 7);
    EXPECT_DOUBLE_EQ(stack.Scale().dataMin, -3);
    EXPECT_TRUE(stack.GetStackInfos()[0]->IsKindOf(XiBgStkBarInfoImp::StaticTypeId()));
}

// With both signs the bars start at the zero line. With one sign there is no zero line in the
// plot: positive bars start at the low end of the axis and negative ones at the high end, so
// upright negative bars hang from the top.
TEST_F(GraphDrawTest, FlatBarsFillTowardsTheBaseOfTheirSignMode) {
    // XiRect is given as top, left, bottom, right, so the control is 500 wide and 320 high.
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    struct Case {
        const char* name;
        std::vector<double> values;
        bool lying;
        bool zeroLine;
    } cases[] = {
        {"upright, all positive", {10, 30, 20}, false, false},
        {"upright, both signs", {10, -20, 0}, false, true},
        {"upright, all negative", {-10, -30, -20}, false, false},
        {"lying, all positive", {10, 30, 20}, true, false},
        {"lying, both signs", {10, -20, 0}, true, true},
        {"lying, all negative", {-10, -30, -20}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = Series(c.values);
        ASSERT_EQ(c.lying
                      ? graph->BuildHorzBarGraph(data, 0, XiString(), XiString(), XiString(), false, true, 0)
                      : graph->BuildBarGraph(data, 0, XiString(), XiString(), XiString(), false, true, 0),
                  0);
        auto* bars = static_cast<XiBgBarFamilyImp*>(graph->GetGraph().Get());
        // Sign mode 0 is both signs, 1 all positive and -1 all negative. In the one-sign rows the
        // first value speaks for the rest. The test stops if the mode is wrong, since the bases
        // below depend on it.
        ASSERT_EQ(bars->SignMode(), c.zeroLine ? 0 : c.values[0] > 0 ? 1 : -1);
        ASSERT_GE(bars->Labels().xLabels.size(), 3u);
        graph->OnPaint(XiRect{});
        // On an upright graph y grows downwards, so low is the larger coordinate; on a lying one
        // it is the smaller. Either way both lie just inside the plot.
        const int32_t low = c.lying ? bars->Bands().plotLeft + 1 : bars->Bands().plotBottom - 1;
        const int32_t high = c.lying ? bars->Bands().right - 11 : bars->Bands().plotTop + 1;
        const int32_t zero = bars->ValueY(0);
        for (size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            const double v = c.values[i];
            const int32_t end = bars->ValueY(v);
            // The value end and this base bound the bar. The first probe is halfway between them;
            // the second is 3 pixels beyond the value end, on the side away from the base, which
            // works for both directions.
            const int32_t base = c.zeroLine ? zero : v >= 0 ? low : high;
            const int32_t across = bars->CategoryX(static_cast<int32_t>(i));
            // Inside the bar, and past its value end.
            const int32_t inside = (end + base) / 2, past = end + (end > base ? 3 : -3);
            // Along is the direction of the values and across that of the categories. Upright
            // graphs have values on y, so the two are swapped for PixelAt.
            const auto at = [&](int32_t along) {
                return c.lying ? PixelAt(along, across) : PixelAt(across, along);
            };
            // A bar for 0 has no length, so there is no middle to probe. The pixel 2 away on the
            // positive side of the zero line must not have the bar colour.
            if (v == 0) {
                EXPECT_NE(at(zero + (c.lying ? 2 : -2)), 0x808080u) << "no bar for 0";
                continue;
            }
            EXPECT_EQ(at(inside), 0x808080u);
            EXPECT_NE(at(past), 0x808080u);
        }
        if (c.zeroLine) {
            // Probed close to the start of the category axis, away from the bars' centres, so that
            // the black found is the line's.
            const int32_t x = c.lying ? zero : bars->Bands().plotLeft + 3;
            const int32_t y = c.lying ? bars->Bands().plotTop + 2 : zero;
            EXPECT_EQ(PixelAt(x, y), 0x000000u) << "the zero line";
        }
    }
}

TEST_F(GraphDrawTest, SeriesBarsAndPilesShowEachSeriesColourInItsOwnStretch) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    // Three series over two categories. Category 0 holds 5, -3 and 2, so it has bars on both sides
    // of zero and two positive pieces to stack.
    const auto data = Named({"A", "A", "B", "B", "C", "C"}, {5, 8, -3, 4, 2, 6});
    using Build = std::function<int32_t()>;
    const XiString e;
    struct Case {
        const char* name;
        Build build;
        bool stacked;
    } cases[] = {
        {"side by side", [&] { return graph->BuildSideBySideBarGraph(data, 0, e, e, e, true, 0); }, false},
        {"side by side, lying", [&] { return graph->BuildHorzSideBySideBarGraph(data, 0, e, e, e, true, 0); },
         false},
        {"overlapping", [&] { return graph->BuildOverlappingBarGraph(data, 0, e, e, e, true, 0); }, false},
        {"stacked", [&] { return graph->BuildStkBarGraph(data, 0, e, e, e, true, 0); }, true},
        {"stacked, lying", [&] { return graph->BuildStkHrzBarGraph(data, 0, e, e, e, true, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.build(), 0);
        auto* bars = static_cast<XiBgBarFamilyImp*>(graph->GetGraph().Get());
        ASSERT_EQ(bars->GetSeriesCount(), 3);
        graph->OnPaint(XiRect{});
        const bool lying = bars->IsLying();
        // The order of arguments is the same for upright and lying graphs; IsLying decides which
        // one becomes x.
        const auto at = [&](int32_t along, int32_t across) {
            return lying ? PixelAt(along, across) : PixelAt(across, along);
        };
        const uint32_t colours[3] = {0x808080, 0x0000FF, 0xFF0000};
        // Category 0: A 5, B -3, C 2.
        const int32_t centre = bars->CategoryX(0);
        // In a pile the bars share one centre and differ along the value axis: A covers 0 to 5, C
        // shows from 5 to 7 and B from 0 to -3. So the probes are at the middles of those
        // stretches.
        if (c.stacked) {
            // C's piece from 0 to 7 drawn first, then B's and A's over it.
            EXPECT_EQ(at((bars->ValueY(5) + bars->ValueY(7)) / 2, centre), colours[2]) << "C above A";
            EXPECT_EQ(at((bars->ValueY(0) + bars->ValueY(5)) / 2, centre), colours[0]) << "A from 0";
            EXPECT_EQ(at((bars->ValueY(0) + bars->ValueY(-3)) / 2, centre), colours[1]) << "B below 0";
            continue;
        }
        // The cast is valid only for the graphs with bars next to each other. The piles have left
        // the loop body by now.
        auto* series = static_cast<XiBgSeriesBarsImp*>(bars);
        const double values[3] = {5, -3, 2};
        for (int32_t s = 0; s < 3; ++s) {
            SCOPED_TRACE(s);
            // BarEdge is the left edge of an upright bar but the bottom edge of a lying one, so
            // the step into the bar goes right in one case and up in the other.
            const int32_t edge = series->BarEdge(centre, s);
            // Past the overlap of the next bar, inside this one.
            const int32_t across = lying ? edge - 2 : edge + 2;
            EXPECT_EQ(at((bars->ValueY(0) + bars->ValueY(values[s])) / 2, across), colours[s]);
        }
    }
}

// The names CategoryX and ValueY keep their upright sense: on a lying graph CategoryX gives a y,
// the middle of a row, and ValueY gives an x.
TEST_F(GraphDrawTest, LyingAxesPutRowsDownTheLeftAndValuesAlongTheBottom) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    const auto data = Data(
        {Point("A", 10, "a category text of 30 letters"), Point("A", 40, "short"), Point("A", 25, "mid")});
    ASSERT_EQ(graph->BuildHorzBarGraph(data, 0, XiString("99"), XiString(), XiString(), false, true, 0), 0);
    const auto& bars = *static_cast<XiBgBarFamilyImp*>(graph->GetGraph().Get());
    const int32_t cw = bars.LayoutState().categoryWidth;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(bars.CategoryX(i), bars.Bands().plotTop + i * cw + cw / 2) << i;
    // Three points make rows 0 to 2; an index past the last row gives -1 instead of a position.
    EXPECT_EQ(bars.CategoryX(3), -1);
    EXPECT_EQ(bars.ValueY(bars.Scale().rangeMin), bars.Bands().plotLeft + 2);
    EXPECT_EQ(bars.ValueY(bars.Scale().rangeMax), bars.Bands().right - 10);
    // The category column holds ten characters; the long text is drawn
    // whole from the column's left edge and runs on into the plot.
    graph->OnPaint(XiRect{});
    XinWindow* w = window->GetNativeWindow();
    const int32_t row = bars.CategoryX(0);
    // The strip starts one pixel inside the plot and is 16 high around the first row, so black
    // found there comes from the category text that ran over the column.
    EXPECT_TRUE(AnyPixel(w, XiRect{row - 8, bars.Bands().plotLeft + 1, row + 8, bars.Bands().plotLeft + 60},
                         0x000000))
        << "the long text past the column";

    // An empty picture still gives the value axis steps.
    ASSERT_EQ(
        graph->BuildHorzBarGraph(Series({1, 2, 3}), 0, XiString(), XiString(), XiString(), false, true, 0),
        0);
    EXPECT_GT(graph->GetGraph()->Labels().yLabels.size(), 1u);

    // Less than one row: the message instead of the graph.
    graph->SetPixelRect(XiRect{0, 0, 90, 500});
    ASSERT_EQ(
        graph->BuildHorzBarGraph(Series({1, 2, 3}), 0, XiString(), XiString(), XiString(), false, true, 0),
        0);
    int32_t first = 0, visible = 0;
    graph->GetGraph()->GetScrollInfo(first, visible);
    // At a height of 90 no whole row fits. The build still returns 0, so the visible count is what
    // tells this state from a drawn graph.
    EXPECT_EQ(visible, 0);
    graph->OnPaint(XiRect{});
    // The message is found by its red text near the top left.
    EXPECT_TRUE(AnyPixel(w, XiRect{0, 0, 40, 300}, 0xFF0000));
}

// The front face takes the group's width less the depth d. The strip of d pixels left over, at the
// right of upright boxes and at the top of lying ones, is the hatched face along the bar.
TEST_F(GraphDrawTest, BoxesHaveASolidFrontAndHatchedFacesAlongAndAtTheirEnd) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    struct Case {
        const char* name;
        std::vector<double> values;
        bool lying;
    } cases[] = {
        {"upright, all positive", {10, 30, 20}, false},    {"upright, both signs", {10, -20, 30}, false},
        {"upright, all negative", {-10, -30, -20}, false}, {"lying, all positive", {10, 30, 20}, true},
        {"lying, both signs", {10, -20, 30}, true},        {"lying, all negative", {-10, -30, -20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = Series(c.values);
        ASSERT_EQ(
            c.lying ? graph->Build3DHorzBarGraph(data, 0, XiString(), XiString(), XiString(), false, true, 0)
                    : graph->Build3DBarGraph(data, 0, XiString(), XiString(), XiString(), false, true, 0),
            0);
        auto* bars = static_cast<XiBgBarFamilyImp*>(graph->GetGraph().Get());
        graph->OnPaint(XiRect{});
        const int32_t gw = bars->GetGroupWidth(), d = XiBgBarFamilyImp::Depth(gw);
        // The hatch probe reaches one pixel to either side of d / 2. With d of at least 5 it stays
        // within the strip; a thinner one could let it touch the front face or the background.
        ASSERT_GT(d, 4);
        const int32_t mode = bars->SignMode(), zero = bars->ValueY(0);
        for (size_t i = 0; i < c.values.size(); ++i) {
            SCOPED_TRACE(i);
            const double v = c.values[i];
            const int32_t vp = bars->ValueY(v), centre = bars->CategoryX(static_cast<int32_t>(i));
            const int32_t lo = centre - gw / 2, hi = centre + gw / 2;
            // The front face between its value end and its base, d short of
            // the far edge; the face along the bar in the strip of depth d.
            int32_t frontAlong, frontAcross, faceAlong, faceAcross;
            if (!c.lying) {
                const int32_t base = v > 0 ? (mode == 1 ? bars->Bands().plotBottom : zero)
                                           : (mode == 0 ? zero : bars->Bands().plotTop);
                // On an upright positive box the end face takes the top d pixels, so the front
                // starts d below the value. A negative box has its front down to the value itself.
                // The table has no 0, so v is either above or below zero here.
                const int32_t end = v > 0 ? vp + d : vp;
                frontAlong = (base + end) / 2;
                frontAcross = lo + 2;
                faceAlong = frontAlong;
                faceAcross = hi - d / 2;
            } else {
                const int32_t base = v > 0 ? (mode == 1 ? bars->Bands().plotLeft : zero)
                                           : (mode == 0 ? zero : bars->Bands().right);
                frontAlong = (base + vp) / 2;
                // The front of a lying box is at the lower side of its row, so it is probed from
                // hi and the strip from lo, the reverse of the upright case.
                frontAcross = hi - 2;
                faceAlong = frontAlong;
                faceAcross = lo + d / 2;
            }
            const auto at = [&](int32_t along, int32_t across) {
                return c.lying ? PixelAt(along, across) : PixelAt(across, along);
            };
            EXPECT_EQ(at(frontAlong, frontAcross), 0x808080u) << "solid front";
            // A hatch: some pixels of the face in the colour, some not.
            int32_t coloured = 0, other = 0;
            // 7 by 3 pixels are counted, because a single one may fall on a hatch line or between
            // two. A solid face would leave other at 0 and a missing one coloured at 0.
            for (int32_t k = -3; k <= 3; ++k)
                for (int32_t j = -1; j <= 1; ++j)
                    (at(faceAlong + k, faceAcross + j) == 0x808080u ? coloured : other) += 1;
            EXPECT_GT(coloured, 0) << "hatch lines";
            EXPECT_GT(other, 0) << "between the hatch lines";
        }
    }
}

TEST_F(GraphDrawTest, APrintCopyOfBarsWidensItsGapAndLeavesTheShownGraphAlone) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    ASSERT_EQ(graph->BuildBarGraph(Series({1, 2, 3}), 0, XiString(), XiString(), XiString(), false, true, 0),
              0);
    auto* shown = static_cast<XiBgBarFamilyImp*>(graph->GetGraph().Get());
    // Group and gap add up to the category width, which printing keeps. The wider gap of 40 is
    // therefore paid for by the group, which loses 20 pixels against the screen.
    const int32_t base = shown->GetGroupWidth() + shown->GetGapBase();
    XiHandle<XiBgObjectImp> copy = shown->Clone();
    XiDrawContext dc = graph->MakeDrawContext();
    ASSERT_EQ(copy->PrepareForPrint(dc, XiRect{0, 0, 320, 500}), 0);
    auto* printed = static_cast<XiBgBarFamilyImp*>(copy.Get());
    EXPECT_EQ(printed->GetGapBase(), 40);
    EXPECT_EQ(printed->GetGroupWidth(), base - 40);
    // Read after the copy was prepared: the clone must not share its widths with the graph on the
    // screen, or the shown bars would become narrower too.
    EXPECT_EQ(shown->GetGapBase(), 20);
    EXPECT_EQ(shown->GetGroupWidth(), base - 20);
}

TEST_F(GraphDrawTest, PrintCopiesOfTheNewKindsPageThroughTheirCategories) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    // Thirty values running from -2 to 4, so the bars have both signs and a few zeros, and there
    // are too many categories for one page.
    std::vector<double> many(30);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<double>(i % 7) - 2;
    std::vector<XiHandle<XiBgDataPointImp>> prices;
    for (int i = 0; i < 30; ++i) {
        auto point = XiMake<XiBgDataPointImp>();
        // The two varying prices stay between 10 and 14, inside the fixed 14 and 9, so no candle
        // has a body reaching past its range.
        point->SetCandle(XiHandle<XiDateTimeImp>(), 10 + i % 3, 14, 9, 11 + i % 4, XiString("ACME"));
        prices.push_back(point);
    }
    std::vector<XiHandle<XiBgDataPointImp>> series;
    // The names are the outer loop, so A's thirty points come before B's. Mixing them would break
    // the runs that make the series.
    for (const char* name : {"A", "B"})
        for (double v : many)
            series.push_back(Point(name, v));
    const XiString e;
    struct Case {
        const char* name;
        std::function<int32_t()> build;
        bool severalPages;
    } cases[] = {
        {"pie",
         [&] {
             return graph->BuildPieGraph(Data({Point("a", 1), Point("b", 2), Point("c", 3)}), 0, e, 1, e, e,
                                         true, true, 0);
         },
         false},
        {"3D pie",
         [&] {
             return graph->Build3DPieGraph(Data({Point("a", 1), Point("b", 2)}), 90, e, 0, e, e, true, true,
                                           0);
         },
         false},
        {"candles", [&] { return graph->BuildCandleGraph(Data(prices), 0, e, e, e, true, 0); }, true},
        {"3D bars", [&] { return graph->Build3DBarGraph(Series(many), 0, e, e, e, true, true, 0); }, true},
        {"lying 3D series bars",
         [&] { return graph->Build3DHorzSideBySideBarGraph(Data(series), 0, e, e, e, true, 0); }, true},
        {"lying stacked boxes",
         [&] { return graph->Build3DStkHrzBarGraph(Data(series), 0, e, e, e, true, 0); }, true},
        {"overlapping boxes",
         [&] { return graph->Build3DOverlappingBarGraph(Data(series), 0, e, e, e, true, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.build(), 0);
        graph->PrepareForPrint(nullptr, XiRect{0, 0, 320, 500});
        int32_t pages = 1;
        graph->PrintPage(nullptr, XiRect{0, 0, 320, 500});
        // The first page is printed before the loop, as NextPrintPage moves on to a further one.
        // The limit of 100 turns paging that never ends into a failed check instead of a hang.
        while (graph->NextPrintPage() && pages < 100) {
            graph->PrintPage(nullptr, XiRect{0, 0, 320, 500});
            ++pages;
        }
        EXPECT_LT(pages, 100);
        EXPECT_EQ(pages > 1, c.severalPages) << pages;
        // Ends the print run before the next case builds another graph on the same control.
        graph->EndPrint();
    }
}

TEST_F(GraphDrawTest, StackedValueTextsArePrintedInTheFirstSeriesColour) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 500});
    // Two series of two points, all 10, so series 1's piece stands on series 0's and reaches from
    // 10 to 20.
    ASSERT_EQ(graph->BuildStkBarGraph(Named({"A", "A", "B", "B"}, {10, 10, 10, 10}), 0, XiString("99"),
                                      XiString(), XiString(), true, 0),
              0);
    graph->SetShowValues(true);
    XinWindow* w = window->GetNativeWindow();
    // Series 1's text stands in its blue piece, 5 pixels above its base.
    const auto textCell = [](const XiBgObjectImp& g) {
        const auto& bars = static_cast<const XiBgBarFamilyImp&>(g);
        // The cell ends 5 pixels above the line where the two pieces meet. This matters for the
        // printed check: series 0's piece has the same grey as the text looked for, and a cell
        // reaching down into it would pass without any text.
        const int32_t x = g.CategoryX(0) - bars.GetGroupWidth() / 2 + 5, y = g.ValueY(10) - 5;
        return XiRect{y - g.LayoutState().labelHeight / 2, x, y, x + 12};
    };
    graph->OnPaint(XiRect{});
    EXPECT_TRUE(AnyPixel(w, textCell(*graph->GetGraph()), 0x000000))
        << "on the screen: the last series colour";
    // The copy has its own layout for the page, so the cell is worked out again from the copy and
    // not reused from the shown graph.
    XiHandle<XiBgObjectImp> copy = graph->GetGraph()->Clone();
    XiDrawContext dc = graph->MakeDrawContext();
    ASSERT_EQ(copy->PrepareForPrint(dc, XiRect{0, 0, 320, 500}), 0);
    // The page is drawn through a context made by the control, so its pixels are read from the
    // same window as the screen's.
    ASSERT_EQ(copy->PrintPage(dc, 0), 0);
    EXPECT_TRUE(AnyPixel(w, textCell(*copy), 0x808080)) << "printed: the first series colour";
}

} // namespace
} // namespace xi_test
