/*
 * Tests the graph data set and the graph control below the level of drawn pixels. Data points are
 * grouped into series by the data set, a builder of the control turns the set into one or two
 * graph objects and records the call, and setters on the control then reach those objects. The
 * fixture offers a control that is merely constructed and one already created in a window; what is
 * set before creation or before a build is treated differently from what is set after it, and
 * several tests depend on that order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphs/graph_control.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/classes/event_records.h"
#include "xi/lib/preferences.h"

namespace xi_test {
namespace {

// The index is fixed at 0, since these tests tell points apart by series and value only.
XiHandle<XiBgDataPointImp> Point(const char* series, double value) {
    auto point = XiMake<XiBgDataPointImp>();
    point->SetIndexValue(0, value, XiString(series));
    return point;
}

// "series:value" of every point in order.
std::string Layout(const XiBgDataSetImp& data) {
    std::string out;
    for (int32_t i = 0; i < data.GetCount(); ++i) {
        int32_t index = 0;
        double value = 0;
        XiString series;
        data.PointAt(i)->GetIndexValue(index, value, series);
        // Values are cut to whole numbers, which is enough for the small counts used here. An
        // empty series name leaves just ":1".
        out += (out.empty() ? "" : " ") + std::string(series.c_str()) + ":" + std::to_string(int(value));
    }
    return out;
}

TEST(GraphData, TheDataSetKeepsEachSeriesTogetherInTheOrderOfItsFirstPoint) {
    struct Case {
        const char* name;
        std::vector<const char*> series; // of points 1, 2, ... in adding order
        const char* layout;
        int32_t seriesCount;
    } cases[] = {
        {"alternating", {"A", "B", "A", "B"}, "A:1 A:3 B:2 B:4", 2},
        {"a late point joins its series", {"A", "A", "B", "A"}, "A:1 A:2 A:4 B:3", 2},
        {"a new series goes to the end", {"A", "B", "C"}, "A:1 B:2 C:3", 3},
        {"names differ in case", {"a", "A", "a"}, "a:1 a:3 A:2", 2},
        {"the empty name is a series", {"", "X", ""}, ":1 :3 X:2", 2},
        {"empty", {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = XiMake<XiBgDataSetImp>();
        for (size_t i = 0; i < c.series.size(); ++i)
            data->AddPoint(Point(c.series[i], static_cast<double>(i + 1)));
        EXPECT_EQ(Layout(*data), c.layout);
        EXPECT_EQ(data->CountSeries(), c.seriesCount);
    }
}

TEST(GraphData, ANewPointIsEmptyShownAndNotNullAndEachSetterSetsItsCategory) {
    auto point = XiMake<XiBgDataPointImp>();
    // The variables start with other contents than expected, so the checks fail if the getter
    // leaves them alone.
    XiString label("x"), series("x");
    double value = 1;
    point->GetLabelValue(label, value, series);
    EXPECT_TRUE(label.IsEmpty());
    EXPECT_TRUE(series.IsEmpty());
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(point->IsNullRef());
    EXPECT_TRUE(point->GetShowValue());

    auto date = XiMake<XiDateTimeImp>(2024, 5, 6, -1, -1, -1, -1);
    point->SetCandle(date, 1.5, 2.5, 0.5, 2.0, XiString("S"));
    XiHandle<XiDateTimeImp> got;
    double open = 0, high = 0, low = 0, close = 0;
    point->GetCandle(got, open, high, low, close, series);
    // Compares the objects and not the dates: the point hands back the very handle target it was
    // given.
    EXPECT_EQ(got.Get(), date.Get()) << "the date is shared";
    EXPECT_EQ(std::vector<double>({open, high, low, close}), std::vector<double>({1.5, 2.5, 0.5, 2.0}));
    EXPECT_STREQ(series.c_str(), "S");
    point->SetNull();
    point->SetShowValue(false);
    // Being null and showing the value are two separate flags, each changed by its own setter.
    EXPECT_TRUE(point->IsNullRef());
    EXPECT_FALSE(point->GetShowValue());
}

class GraphBaseTest : public ControlsTest {
protected:
    // Only constructed, with an empty rectangle and not yet in a window, so a test can give it a
    // position first.
    XiHandle<XiBgControlImp> MakeGraph() {
        return XiMake<XiBgControlImp>(7, XiRect{0, 0, 0, 0}, XiString("/pictures"));
    }
    // A control created in a window, large enough for every graph.
    XiHandle<XiBgControlImp> MakeShownGraph() {
        XiHandle<XiBgControlImp> graph = MakeGraph();
        // The position is set before creation, and the rectangle is 400 high and 600 wide.
        graph->SetPixelRect(XiRect{0, 0, 400, 600});
        CreateWith({XiHandle<XiControlImp>(graph)});
        return graph;
    }
    // The names alternate on purpose; the data set regroups them into two series of two points
    // each.
    static XiHandle<XiBgDataSetImp> TwoSeries() {
        auto data = XiMake<XiBgDataSetImp>();
        for (const char* s : {"A", "B", "A", "B"})
            data->AddPoint(Point(s, 1));
        return data;
    }
    // One point per name, or one series of the points, as the pies and
    // the one-series kinds need.
    static XiHandle<XiBgDataSetImp> Named(std::initializer_list<const char*> names) {
        auto data = XiMake<XiBgDataSetImp>();
        for (const char* s : names)
            data->AddPoint(Point(s, 1));
        return data;
    }
};

TEST_F(GraphBaseTest, BuildersMakeTheirObjectsRecordTheCallAndGiveTheFixedRangeToAllButPies) {
    // Three different texts, so that arguments passed in the wrong order would show up in the
    // recorded call.
    const XiString pic("999"), note("note"), fmt("%d.%m");
    using Build = std::function<int32_t(XiBgControlImp&, const XiHandle<XiBgDataSetImp>&)>;
    // One builder call with what it must leave behind. The recorded arguments omit the data set,
    // put texts in quotes and write true and false as 1 and 0.
    struct Case {
        const char* name;
        Build build;
        GraphKind kind;
        int32_t classCode;
        int32_t overlayCode; // -1: none
        bool fixedRange;
        const char* arguments;
        XiHandle<XiBgDataSetImp> data; // two series unless given
        int32_t series = 2;
    } cases[] = {
        {"points",
         [&](XiBgControlImp& g, auto& d) { return g.BuildPointGraph(d, 1, pic, 3, note, fmt, true, 2); },
         0,
         kXiBgPointGraph,
         -1,
         true,
         R"(1, "999", 3, "note", "%d.%m", 1, 2)",
         {},
         2},
        {"lines",
         [&](XiBgControlImp& g, auto& d) { return g.BuildLineGraph(d, 0, pic, note, fmt, false, 1); },
         1,
         kXiBgLineGraph,
         -1,
         true,
         R"(0, "999", "note", "%d.%m", 0, 1)",
         {},
         2},
        {"curves",
         [&](XiBgControlImp& g, auto& d) { return g.BuildCurveGraph(d, 1, pic, note, fmt, true, 2); },
         2,
         kXiBgCurveGraph,
         -1,
         true,
         R"(1, "999", "note", "%d.%m", 1, 2)",
         {},
         2},
        {"pie: start angle first, no fixed range",
         [&](XiBgControlImp& g, auto& d) { return g.BuildPieGraph(d, 90, pic, 1, note, fmt, true, true, 0); },
         3, kXiBgPieGraph, -1, false, R"(90, "999", 1, "note", "%d.%m", 1, 1, 0)", Named({"A", "B"})},
        {"area, second form",
         [&](XiBgControlImp& g, auto& d) { return g.BuildAreaGraph2(d, 0, pic, note, fmt, true, 1); },
         6,
         kXiBgAreaGraph,
         -1,
         true,
         R"(0, "999", "note", "%d.%m", 1, 1)",
         {},
         2},
        {"horizontal bars with percentages",
         [&](XiBgControlImp& g, auto& d) { return g.BuildHorzBarGraph(d, 2, pic, note, fmt, true, true, 1); },
         15, kXiBgHorzBarGraph, -1, true, R"(2, "999", "note", "%d.%m", 1, 1, 1)", Named({"A", "A"}), 1},
        {"areas under points",
         [&](XiBgControlImp& g, auto& d) { return g.BuildAreaPointGraph(d, 1, pic, 4, note, fmt, 2); },
         25,
         kXiBgAreaGraph,
         kXiBgPointGraph,
         true,
         R"(1, "999", 4, "note", "%d.%m", 2)",
         {},
         2},
        {"candles",
         [&](XiBgControlImp& g, auto& d) { return g.BuildCandleGraph(d, 2, pic, note, fmt, true, 0); }, 26,
         kXiBgCandleGraph, -1, true, R"(2, "999", "note", "%d.%m", 1, 0)", Named({"A", "A"}), 1},
    };
    XiHandle<XiBgControlImp> graph = MakeShownGraph();
    // Set once before all builds: the control keeps the maximum and hands it to each graph it
    // makes later, except the pies.
    graph->SetFixedMaximum(50.0);
    // The control is reused, so the cases also show that one build clears the traces of the last:
    // after the areas under points the candles must have no overlay object.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XiHandle<XiBgDataSetImp> data = c.data.IsSet() ? c.data : TwoSeries();
        EXPECT_EQ(c.build(*graph, data), 0);
        const XiBgBuildRecord& record = graph->GetLastBuild();
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.data.Get(), data.Get());
        EXPECT_STREQ(record.arguments.c_str(), c.arguments);
        // Stops here if there is no graph, because the lines below dereference it.
        ASSERT_TRUE(graph->GetGraph().IsSet());
        EXPECT_EQ(graph->GetGraph()->GetClassCode(), c.classCode);
        EXPECT_EQ(graph->GetGraph()->GetSeriesCount(), c.series);
        // No fixed minimum was set, so the maximum alone may be marked as fixed, and for a pie
        // neither is.
        EXPECT_EQ(graph->GetGraph()->Scale().fixedMax, c.fixedRange);
        EXPECT_FALSE(graph->GetGraph()->Scale().fixedMin);
        EXPECT_EQ(graph->GetOverlayGraph().IsSet() ? graph->GetOverlayGraph()->GetClassCode() : -1,
                  c.overlayCode);
    }
}

TEST_F(GraphBaseTest, SettersReachBothObjectsAndTheGridPairGoesOneToEach) {
    XiHandle<XiBgControlImp> graph = MakeShownGraph();
    graph->SetTitle(XiString("before")); // no object yet: nothing to keep it
    // Unlike the title above, this pair is kept by the control without any object, and the build
    // below picks it up.
    graph->SetHideGrid(0, 1);
    // A combined kind makes two objects, the graph and its overlay, which is what these checks
    // need.
    ASSERT_EQ(graph->BuildPointLineGraph(TwoSeries(), 1, XiString(), 0, XiString(), XiString(), 0), 0);
    // References into the objects held by the control; they stay usable only as long as no other
    // build replaces those objects.
    const XiBgObjectImp& first = *graph->GetGraph();
    const XiBgObjectImp& second = *graph->GetOverlayGraph();
    EXPECT_TRUE(first.Titles().title.IsEmpty());
    EXPECT_EQ(first.Switches().hideGrid, 0) << "a kept pair reaches the objects of a later build";
    EXPECT_EQ(second.Switches().hideGrid, 1);
    graph->SetTitle(XiString("Sales"));
    graph->SetSubtitle(XiString("2024"));
    graph->SetShowValues(true);
    graph->SetShowFootnote(true);
    graph->SetHideGrid(1, 0);
    // Titles and switches go to both objects alike, in contrast to the grid pair, whose first
    // value goes to the graph and second to the overlay.
    for (const XiBgObjectImp* object : {&first, &second}) {
        EXPECT_STREQ(object->Titles().title.c_str(), "Sales");
        EXPECT_STREQ(object->Titles().subtitle.c_str(), "2024");
        EXPECT_TRUE(object->Switches().showValues);
        EXPECT_TRUE(object->Switches().showFootnote);
        // This switch was never set, so it shows that the other setters leave it alone.
        EXPECT_FALSE(object->Switches().showNames);
    }
    EXPECT_EQ(first.Switches().hideGrid, 1);
    EXPECT_EQ(second.Switches().hideGrid, 0);
    graph->SetZoom(4);
    EXPECT_EQ(first.LayoutState().zoomLevel, 4);
    EXPECT_EQ(second.LayoutState().zoomLevel, 4);
    graph->Redraw();
    EXPECT_EQ(graph->GetZoomLevel(), 4) << "redrawing keeps the zoom";
}

TEST_F(GraphBaseTest, AnObjectsSeriesColoursStayInsideItsPalette) {
    // The object stands alone without a control, since its colours need none.
    XiBgObjectImp object(kXiBgBarGraph, nullptr);
    EXPECT_EQ(object.SeriesColor(1).Get(), 0x0000FFu) << "the default palette";
    object.Colors().SetSeriesColor(1, 0x123456);
    object.Colors().SetSeriesColor(kXiBgSeriesPaletteSize, 0x654321); // outside: ignored
    object.Colors().SetSeriesColor(-1, 0x654321);
    EXPECT_EQ(object.SeriesColor(1).Get(), 0x123456u);
    // Reading one past the last entry gives the default colour rather than a neighbouring value,
    // matching the write that was ignored there.
    EXPECT_EQ(object.SeriesColor(kXiBgSeriesPaletteSize).Get(), kXiColorDefault);
    EXPECT_EQ(object.SeriesColor(15).Get(), 0u);
}

TEST_F(GraphBaseTest, TheGraphAreaLeavesOutTheScrollBarOfTheKindShown) {
    XiHandle<XiBgControlImp> graph = MakeGraph();
    graph->SetPixelRect(XiRect{10, 20, 210, 320});
    CreateWith({XiHandle<XiControlImp>(graph)});
    ASSERT_TRUE(graph->IsCreated());
    // The sizes of the bars come from the preferences, so the expected areas are computed and not
    // written as fixed pixels.
    const int32_t barHeight = static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    const int32_t barWidth = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const XiRect whole = graph->GetGraphArea(0);
    EXPECT_EQ(whole, (XiRect{10, 20, 210, 320}));
    // The argument 3 asks for the area without scroll bars, yet before any build there is no bar
    // to leave out. With 0 the bars are not taken off at all.
    EXPECT_EQ(graph->GetGraphArea(3), whole) << "no graph yet";
    const XiHandle<XiBgDataSetImp> data = TwoSeries();
    // The builders' status is discarded because only the area is compared. Upright kinds lose the
    // bar's height from the bottom edge 210, lying ones the bar's width from the right edge 320.
    struct Case {
        const char* name;
        std::function<void()> build;
        XiRect area;
    } cases[] = {
        {"pie: the whole control",
         [&] { (void)graph->Build3DPieGraph(data, 0, {}, 2, {}, {}, false, true, 0); }, whole},
        {"upright bars: without the bottom scroll bar",
         [&] { (void)graph->BuildBarGraph(data, 1, {}, {}, {}, false, true, 0); },
         XiRect{10, 20, 210 - barHeight, 320}},
        {"lying bars: without the right scroll bar",
         [&] { (void)graph->BuildStkHrzBarGraph(data, 1, {}, {}, {}, true, 0); },
         XiRect{10, 20, 210, 320 - barWidth}},
        {"candles",
         [&] {
             (void)graph->BuildCandleGraph(Named({"A", "A"}), 2, {}, {}, {}, true, 0);
         },
         XiRect{10, 20, 210 - barHeight, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.build();
        EXPECT_EQ(graph->GetGraphArea(3), c.area);
    }
}

TEST_F(GraphBaseTest, TheEdgesFollowTheWindowAsTheFlagsSayAndKeepTheSmallestSize) {
    XiHandle<XiBgControlImp> graph = MakeGraph();
    graph->SetPixelRect(XiRect{10, 20, 210, 320});
    CreateWith({XiHandle<XiControlImp>(graph)});
    // The cases share one control and must run in this order, as each starts from the edges the
    // last one left. The minimised case expects the area of the case before it.
    struct Case {
        const char* name;
        bool height, width;
        XiSizeEvent size;
        XiRect area;
    } cases[] = {
        {"neither follows", false, false, {500, 400, false, false}, {10, 20, 210, 320}},
        {"only the width", false, true, {500, 400, false, false}, {10, 20, 210, 500}},
        {"both", true, true, {600, 450, false, false}, {10, 20, 450, 600}},
        {"minimised: nothing", true, true, {0, 0, true, false}, {10, 20, 450, 600}},
        {"too small: 40 high, 100 wide", true, true, {30, 5, false, false}, {10, 20, 50, 120}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph->SetFollowHeight(c.height);
        graph->SetFollowWidth(c.width);
        // A following edge takes the window's new size directly, so a width of 500 puts the right
        // edge at 500. The smallest size wins over that: a window 30 wide and 5 high gives right
        // 20 + 100 = 120 and bottom 10 + 40 = 50.
        graph->OnSize(c.size);
        EXPECT_EQ(graph->GetGraphArea(0), c.area);
        XiRect placed;
        graph->GetRect(placed);
        EXPECT_EQ(placed, c.area) << "the control moved with its edges";
    }
}

// Before creation each edge setter writes the definition's rectangle, in
// form units or in pixels, and keeps the smallest size from the top left.
TEST_F(GraphBaseTest, BeforeCreationAnEdgeKeepsTheSmallestSizeFromTheTopLeft) {
    // The first two edges act on the definition's rectangle in form units, the other two on the
    // rectangle in pixels.
    enum Edge { kDefBottom, kDefRight, kPixelBottom, kPixelRight };
    struct Case {
        const char* name;
        Edge edge;
        int32_t value;
        XiRect expected;
    } cases[] = {
        {"form bottom kept", kDefBottom, 90, {10, 20, 90, 300}},
        {"form bottom 40 below the top", kDefBottom, 30, {10, 20, 50, 300}},
        {"form right kept", kDefRight, 250, {10, 20, 100, 250}},
        {"form right 100 right of the left", kDefRight, 50, {10, 20, 100, 120}},
        {"pixel bottom kept", kPixelBottom, 90, {10, 20, 90, 320}},
        {"pixel bottom 40 below the top", kPixelBottom, 30, {10, 20, 50, 320}},
        {"pixel right kept", kPixelRight, 250, {10, 20, 210, 250}},
        {"pixel right 100 right of the left", kPixelRight, 50, {10, 20, 210, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh control for each case, so no edge set earlier can influence the next.
        auto graph = XiMake<XiBgControlImp>(7, XiRect{10, 20, 100, 300}, XiString("/pictures"));
        XiRect placed;
        switch (c.edge) {
        case kDefBottom:
            graph->SetDefBottom(c.value);
            break;
        case kDefRight:
            graph->SetDefRight(c.value);
            break;
        case kPixelBottom:
            // A pixel edge is moved within a pixel rectangle, so that one is given first; its
            // other three edges must come out unchanged.
            graph->SetPixelRect(XiRect{10, 20, 210, 320});
            graph->SetPixelBottom(c.value);
            break;
        case kPixelRight:
            graph->SetPixelRect(XiRect{10, 20, 210, 320});
            graph->SetPixelRight(c.value);
            break;
        }
        // Read back in the same units in which the edge was set, as the two rectangles are held
        // apart.
        if (c.edge == kDefBottom || c.edge == kDefRight)
            graph->GetDefinedRect(placed);
        else
            graph->GetRect(placed);
        EXPECT_EQ(placed, c.expected);
    }
}

TEST_F(GraphBaseTest, PrintCopiesCarryTheSettingsAndOnePageIsPrinted) {
    XiHandle<XiBgControlImp> graph = MakeShownGraph();
    // Preparing without a graph must be harmless and leave no page to print.
    graph->PrepareForPrint(nullptr, XiRect{0, 0, 100, 100});
    EXPECT_FALSE(graph->NextPrintPage()) << "nothing built: nothing to print";
    // Two objects, graph and overlay, and still just one page.
    ASSERT_EQ(graph->BuildPointCurveGraph(TwoSeries(), 1, {}, 0, {}, {}, 1), 0);
    graph->SetTitle(XiString("T"));
    graph->PrepareForPrint(nullptr, XiRect{0, 0, 100, 100});
    graph->PrintPage(nullptr, XiRect{5, 6, 90, 95});
    // The rectangle given to PrintPage counts, not the one from the preparation.
    EXPECT_EQ(graph->GetLastPrintRect(), (XiRect{5, 6, 90, 95}));
    EXPECT_FALSE(graph->NextPrintPage());
    graph->EndPrint();
    EXPECT_FALSE(graph->NextPrintPage());
    // Printing works on copies, so the flag must not appear on the object in the window, neither
    // during the print nor after it.
    EXPECT_FALSE(graph->GetGraph()->LayoutState().printing) << "the shown objects are not touched";
}

} // namespace
} // namespace xi_test
