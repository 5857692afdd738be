// The gallery: every one of the 27 graph kinds built from a data set of its
// shape into a graph control on a real X server, painted, written as
// "kind-NN.png" into the folder QN_GALLERY_OUT names (gallery_probe.sh
// starts the server and picks the folder), and probed: each kind's data
// colours must stand where the graph object's own numbers put them (slice
// colours on the circle at the slices' middle angles, one bar or pile
// piece per series, a candle body for a fall and a rise, the series of the
// line graphs at their points). Then a real click on the scroll bar's
// right arrow (xdotool) brings the next category to the front, and a
// control too small for a graph shows its red message.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "graphs/bar_graphs.h"
#include "graphs/candle_graph.h"
#include "graphs/pie_graphs.h"
#include "graphs/side_by_side_bars.h"
#include "graphs/stacked_bars.h"
#include "platform/gdi/image.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/graphs/graph_fixture.h"
#include "xi/classes/interface_events.h"
#include "xin/drawing.h"
#include "xin/drawing_state.h"

namespace xi_test {
namespace {

// Both the size of the control and that of the saved picture. XiRect takes top, left, bottom,
// right, so the height comes before the width wherever a rectangle is made from them.
constexpr int32_t kWidth = 600, kHeight = 400;
// The colours expected for series or slices 0 to 3, in data order. The probes index this table
// with the series number, so the data builders below must add their series in the same order as
// kValues.
constexpr uint32_t kColours[4] = {0x808080, 0x0000FF, 0xFF0000, 0xFFFF00};

// One pixel to check after painting, in window coordinates. With near at 0 the pixel itself must
// have the colour; otherwise a square around it is searched.
struct Probe {
    std::string name;
    int32_t x, y;
    uint32_t color;
    int32_t near = 0; // the colour may stand this many pixels off (a line's rasterising)
};

// Three series of three points, all above zero.
const double kValues[3][3] = {{10, 20, 15}, {25, 5, 30}, {12, 18, 8}};

XiHandle<XiBgDataSetImp> ThreeSeries() {
    auto data = XiMake<XiBgDataSetImp>();
    const char* names[3] = {"North", "South", "West"};
    const char* labels[3] = {"Jan", "Feb", "Mar"};
    // The series is the outer loop, so series s takes colour s, and the three series share the
    // same three category labels.
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 3; ++i)
            data->AddPoint(Point(names[s], kValues[s][i], labels[i]));
    return data;
}

// One name for all points makes one series, which the single bar kinds take. SingleBarProbes
// repeats the values 10, 30, 20, 40 in this order, so a change here needs the same change there.
XiHandle<XiBgDataSetImp> OneSeries() {
    return Data({Point("Sales", 10, "Jan"), Point("Sales", 30, "Feb"), Point("Sales", 20, "Mar"),
                 Point("Sales", 40, "Apr")});
}

// Each point has a name of its own and so becomes a slice of its own. The values add up to 100,
// which makes the slices 36, 72, 108 and 144 degrees wide.
XiHandle<XiBgDataSetImp> PieSlices() {
    return Data({Point("Rent", 10), Point("Food", 20), Point("Travel", 30), Point("Other", 40)});
}

XiHandle<XiBgDataSetImp> Prices() {
    auto data = XiMake<XiBgDataSetImp>();
    // Open, high, low, close. The first candle falls from 18 to 12 and the second rises from 12 to
    // 18; CandleProbes relies on both bodies containing 15. The third only fills the graph and is
    // not probed.
    const double p[3][4] = {{18, 19, 11, 12}, {12, 19, 11, 18}, {15, 17, 13, 14}};
    for (const auto& c : p) {
        auto point = XiMake<XiBgDataPointImp>();
        point->SetCandle(XiHandle<XiDateTimeImp>(), c[0], c[1], c[2], c[3], XiString("ACME"));
        data->AddPoint(point);
    }
    return data;
}

// The window's backing store as a PNG file.
bool SavePng(XinWindow* w, const std::string& path) {
    // A successful open must be paired with the XinWindowDrawClose at the end. Returning here is
    // fine because nothing has been created yet.
    if (XinWindowDrawOpen(w) != 1)
        return false;
    // This context belongs to the window's drawing and is not deleted here; only the memory
    // context and the bitmap made from it are.
    plat::HDC source = XinWindowDrawContextGet(w, nullptr)->DC();
    plat::HDC memory = plat::CreateCompatibleDC(source);
    plat::HBITMAP bitmap = plat::CreateCompatibleBitmap(source, kWidth, kHeight);
    plat::HGDIOBJ old = plat::SelectObject(memory, bitmap);
    plat::BitBlt(memory, 0, 0, kWidth, kHeight, source, 0, 0, plat::SRCCOPY);
    // The bitmap leaves the memory context before it is saved and deleted, since GDI does not
    // delete a bitmap that is still selected into a context.
    plat::SelectObject(memory, old);
    // The result is kept rather than returned at once, so the bitmap, the context and the open
    // drawing are released after a failed save too.
    const bool saved = plat::SaveBitmapToFile(bitmap, path.c_str()) != 0;
    plat::DeleteObject(bitmap);
    plat::DeleteDC(memory);
    XinWindowDrawClose(w);
    return saved;
}

// Probes of the kinds' data.
std::vector<Probe> PointProbes(const XiBgObjectImp& g, int32_t near) {
    // Uses the middle category, where the series stand at 20, 5 and 18. The caller picks the
    // tolerance: 0 where a point symbol covers the spot, 1 for a thin line that may pass a pixel
    // beside it.
    std::vector<Probe> out;
    for (int s = 0; s < 3; ++s)
        out.push_back(
            {"series " + std::to_string(s), g.CategoryX(1), g.ValueY(kValues[s][1]), kColours[s], near});
    return out;
}

std::vector<Probe> AreaProbes(const XiBgObjectImp& g, bool stacked) {
    // The last series lies over the others: from the x axis, or on the
    // pile of the two below.
    const double top = stacked ? kValues[0][1] + kValues[1][1] + kValues[2][1] : kValues[2][1];
    // Stacked, the last series reaches from 20 + 5 = 25 up to 43, so the probe lies halfway
    // between those two heights. Unstacked, it fills everything from 18 down to the plot's bottom,
    // and the probe takes the middle of that.
    const double below = stacked ? kValues[0][1] + kValues[1][1] : 0;
    const int32_t y =
        below > 0 ? (g.ValueY(top) + g.ValueY(below)) / 2 : (g.ValueY(top) + g.Bands().plotBottom) / 2;
    return {{"last series", g.CategoryX(1) + 1, y, kColours[2]}};
}

// For lying bars the axes change places: CategoryX then gives a vertical position and ValueY a
// horizontal one, which is why the two branches swap the coordinates of the probe.
std::vector<Probe> SingleBarProbes(const XiBgObjectImp& g) {
    const auto& bars = static_cast<const XiBgBarFamilyImp&>(g);
    // A box shows its front face shifted by its depth, down for upright bars and left for lying
    // ones. Flat bars use 0, so the same formulas serve both.
    const int32_t gw = bars.GetGroupWidth(), d = bars.HasBoxes() ? XiBgBarFamilyImp::Depth(gw) : 0;
    std::vector<Probe> out;
    const double values[4] = {10, 30, 20, 40};
    // Stops at the categories that have labels, so a category the layout does not show is not
    // probed. Each probe sits halfway along the bar and 2 pixels inside its side: a group 40 wide
    // around 100 is probed at 82 when upright.
    for (int32_t i = 0; i < 4 && i < static_cast<int32_t>(g.Labels().xLabels.size()); ++i) {
        const int32_t c = g.CategoryX(i), v = g.ValueY(values[i]), zero = g.ValueY(0);
        if (bars.IsLying())
            out.push_back({"bar " + std::to_string(i), (v - d + zero) / 2, c + gw / 2 - 2, kColours[0]});
        else
            out.push_back({"bar " + std::to_string(i), c - gw / 2 + 2, (v + d + zero) / 2, kColours[0]});
    }
    return out;
}

std::vector<Probe> SeriesBarProbes(const XiBgObjectImp& g) {
    const auto& bars = static_cast<const XiBgSeriesBarsImp&>(g);
    // The depth follows the width of one bar here, not that of the whole group as in the single
    // and stacked kinds.
    const int32_t d = bars.HasBoxes() ? XiBgBarFamilyImp::Depth(bars.BarWidth()) : 0;
    std::vector<Probe> out;
    const int32_t c = g.CategoryX(0), zero = g.ValueY(0);
    for (int s = 0; s < 3; ++s) {
        // BarEdge gives the left edge of an upright bar and the lower edge of a lying one, so 2
        // pixels inward is + 2 in one case and - 2 in the other. Staying close to this edge also
        // serves the overlapping kinds, where a strip of each bar remains visible beside the next
        // one.
        const int32_t edge = bars.BarEdge(c, s), v = g.ValueY(kValues[s][0]);
        if (bars.IsLying())
            out.push_back({"series " + std::to_string(s), (v - d + zero) / 2, edge - 2, kColours[s]});
        else
            out.push_back({"series " + std::to_string(s), edge + 2, (v + d + zero) / 2, kColours[s]});
    }
    return out;
}

std::vector<Probe> StackProbes(const XiBgObjectImp& g) {
    const auto& bars = static_cast<const XiBgBarFamilyImp&>(g);
    const int32_t gw = bars.GetGroupWidth(), d = bars.HasBoxes() ? XiBgBarFamilyImp::Depth(gw) : 0;
    std::vector<Probe> out;
    const int32_t c = g.CategoryX(0);
    // Runs up the pile of the first category: the pieces span 0 to 10, 10 to 35 and 35 to 47. Each
    // end becomes the base of the next piece.
    double base = 0;
    for (int s = 0; s < 3; ++s) {
        const double end = base + kValues[s][0];
        // What shows of a piece: from its end to the end of the one below,
        // both as the front faces have them.
        if (bars.IsLying()) {
            // The lowest piece starts at zero, and shifting that by the depth would land left of
            // the plot, so its start is held at the plot's edge. Otherwise the middle of the piece
            // would be computed from a part that is not drawn.
            const int32_t from = std::max(g.ValueY(base) - d, g.Bands().plotLeft);
            out.push_back(
                {"piece " + std::to_string(s), (from + g.ValueY(end) - d) / 2, c + gw / 2 - 2, kColours[s]});
        } else {
            // The upright counterpart: the shift goes downward, so the plot's bottom is the limit.
            const int32_t from = std::min(g.ValueY(base) + d, g.Bands().plotBottom);
            out.push_back(
                {"piece " + std::to_string(s), c - gw / 2 + 2, (from + g.ValueY(end) + d) / 2, kColours[s]});
        }
        base = end;
    }
    return out;
}

std::vector<Probe> FlatPieProbes(const XiBgObjectImp& g) {
    const auto& pie = static_cast<const XiBgPieGraphImp&>(g);
    std::vector<Probe> out;
    // Turns the slices' angles into radians for cos and sin. DeepPieProbes uses a slightly
    // different factor, so the two constants are not interchangeable to the last digit.
    const double k = 0.01746031746031746;
    for (size_t i = 0; i < pie.GetSlices().size(); ++i) {
        // The flat pie holds its slices in the reverse of the data order, so slice i, with colour
        // i, is counted from the end of the list.
        const XiBgPieSlice& s = pie.GetSlices()[pie.GetSlices().size() - 1 - i];
        // The centre comes from the slice's own bounds. The probe goes 0.6 of the radius outward
        // along the middle angle, and the sine is subtracted because y grows downward while these
        // angles run counter-clockwise.
        const int32_t cx = (s.bounds.left + s.bounds.right) / 2, cy = (s.bounds.top + s.bounds.bottom) / 2;
        out.push_back({"slice " + std::to_string(i),
                       cx + static_cast<int32_t>(std::cos(s.midAngle * k) * pie.GetRadius() * 0.6),
                       cy - static_cast<int32_t>(std::sin(s.midAngle * k) * pie.GetRadius() * 0.6),
                       kColours[i]});
    }
    return out;
}

std::vector<Probe> DeepPieProbes(const XiBgObjectImp& g) {
    const auto& pie = static_cast<const XiBg3DPieGraphImp&>(g);
    std::vector<Probe> out;
    const double k = 0.0174532925;
    for (size_t i = 0; i < pie.GetSlices().size(); ++i) {
        // Unlike the flat pie, this list is in data order, each slice brings its own centre, and
        // the sine is added, so the angles run clockwise on the screen. A quarter of the ellipse's
        // width and height keeps the probe on the slanted top face.
        const XiBg3DPieSlice& s = pie.GetSlices()[i];
        out.push_back(
            {"slice " + std::to_string(i),
             s.centre.horizontal + static_cast<int32_t>(std::cos(s.midAngle * k) * pie.GetEllipseWidth() / 4),
             s.centre.vertical + static_cast<int32_t>(std::sin(s.midAngle * k) * pie.GetEllipseHeight() / 4),
             kColours[i]});
    }
    return out;
}

std::vector<Probe> CandleProbes(const XiBgObjectImp& g) {
    const auto& candles = static_cast<const XiBgCandleGraphImp&>(g);
    // One pixel inside the body's left edge, away from the wick in the middle.
    const int32_t left = candles.GetBodyWidth() / 2 - 1;
    return {{"a fall", g.CategoryX(0) - left, g.ValueY(15), 0xFF0000},
            {"a rise", g.CategoryX(1) - left, g.ValueY(15), 0x0000FF}};
}

// Adds nothing to the fixture; the separate name lets these tests be selected apart from the other
// drawing tests, as they need an output folder and a real display.
class GalleryTest : public GraphDrawTest {};

TEST_F(GalleryTest, EveryKindBuildsAndShowsItsDataColoursWhereItsObjectPutsThem) {
    const char* folder = std::getenv("QN_GALLERY_OUT");
    ASSERT_NE(folder, nullptr) << "run through gallery_probe.sh";
    // All kinds are built one after another into this single control, each build replacing the
    // graph before it.
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, kHeight, kWidth});
    XinWindow* w = window->GetNativeWindow();
    const XiString e, pic("99");
    using Build = std::function<int32_t(XiBgControlImp&)>;
    using Probes = std::function<std::vector<Probe>(const XiBgObjectImp&)>;
    // Also used for the combined kinds 23 to 25, where the point symbols are drawn over the lines
    // or areas at the same positions.
    const auto points = [](const XiBgObjectImp& g) { return PointProbes(g, 0); };
    const auto lines = [](const XiBgObjectImp& g) { return PointProbes(g, 1); };
    // Pairs the builder of a kind with the probes that fit its data. A kind's data and probes must
    // be changed together, since the probes compute positions from the values of the data set.
    struct Kind {
        int32_t kind;
        Build build;
        Probes probes;
    } kinds[] = {
        {0, [&](auto& g) { return g.BuildPointGraph(ThreeSeries(), 0, pic, 0, e, e, true, 1); }, points},
        {1, [&](auto& g) { return g.BuildLineGraph(ThreeSeries(), 0, pic, e, e, true, 1); }, lines},
        {2, [&](auto& g) { return g.BuildCurveGraph(ThreeSeries(), 0, pic, e, e, true, 1); }, lines},
        {3, [&](auto& g) { return g.BuildPieGraph(PieSlices(), 0, pic, 0, e, e, true, true, 1); },
         FlatPieProbes},
        {4, [&](auto& g) { return g.Build3DPieGraph(PieSlices(), 0, pic, 0, e, e, true, true, 1); },
         DeepPieProbes},
        {5, [&](auto& g) { return g.BuildAreaGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         [](const XiBgObjectImp& g) { return AreaProbes(g, false); }},
        {6, [&](auto& g) { return g.BuildAreaGraph2(ThreeSeries(), 0, pic, e, e, true, 1); },
         [](const XiBgObjectImp& g) { return AreaProbes(g, true); }},
        {7, [&](auto& g) { return g.BuildBarGraph(OneSeries(), 0, pic, e, e, false, true, 1); },
         SingleBarProbes},
        {8, [&](auto& g) { return g.Build3DBarGraph(OneSeries(), 0, pic, e, e, false, true, 1); },
         SingleBarProbes},
        {9, [&](auto& g) { return g.BuildSideBySideBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {10, [&](auto& g) { return g.Build3DSideBySideBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {11, [&](auto& g) { return g.BuildOverlappingBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {12, [&](auto& g) { return g.Build3DOverlappingBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {13, [&](auto& g) { return g.BuildStkBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); }, StackProbes},
        {14, [&](auto& g) { return g.Build3DStkBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         StackProbes},
        {15, [&](auto& g) { return g.BuildHorzBarGraph(OneSeries(), 0, pic, e, e, false, true, 1); },
         SingleBarProbes},
        {16, [&](auto& g) { return g.Build3DHorzBarGraph(OneSeries(), 0, pic, e, e, false, true, 1); },
         SingleBarProbes},
        {17, [&](auto& g) { return g.BuildStkHrzBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         StackProbes},
        {18, [&](auto& g) { return g.Build3DStkHrzBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         StackProbes},
        {19, [&](auto& g) { return g.BuildHorzSideBySideBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {20, [&](auto& g) { return g.Build3DHorzSideBySideBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {21, [&](auto& g) { return g.BuildOverlappingHorzBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {22, [&](auto& g) { return g.Build3DOverlappingHorzBarGraph(ThreeSeries(), 0, pic, e, e, true, 1); },
         SeriesBarProbes},
        {23, [&](auto& g) { return g.BuildPointLineGraph(ThreeSeries(), 0, pic, 0, e, e, 1); }, points},
        {24, [&](auto& g) { return g.BuildPointCurveGraph(ThreeSeries(), 0, pic, 0, e, e, 1); }, points},
        {25, [&](auto& g) { return g.BuildAreaPointGraph(ThreeSeries(), 0, pic, 0, e, e, 1); }, points},
        {26, [&](auto& g) { return g.BuildCandleGraph(Prices(), 0, pic, e, e, true, 1); }, CandleProbes},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        // A failed build ends the test, because the steps below dereference the graph it should
        // have made.
        ASSERT_EQ(k.build(*graph), 0);
        // Set after the build, as a title given to a control without a graph object is not kept
        // for later ones.
        graph->SetTitle(XiString(("Kind " + std::to_string(k.kind)).c_str()));
        graph->OnPaint(XiRect{});
        char name[32];
        // The text starts with the slash that joins it to the folder, and two digits keep the
        // files in the order of the kinds.
        std::snprintf(name, sizeof name, "/kind-%02d.png", k.kind);
        EXPECT_TRUE(SavePng(w, std::string(folder) + name));
        // Computed after the paint, from the layout that was just drawn.
        const std::vector<Probe> probes = k.probes(*graph->GetGraph());
        // Without this check a kind that yields no probes would pass unexamined.
        EXPECT_FALSE(probes.empty());
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.name);
            // With near at 1 the search covers 3 by 3 pixels: a probe at x 100, y 50 gives the
            // rectangle 49, 99, 52, 102, its lower and right ends excluded.
            if (p.near == 0)
                EXPECT_EQ(PixelAt(p.x, p.y), p.color) << p.x << "," << p.y;
            else
                EXPECT_TRUE(AnyPixel(
                    w, XiRect{p.y - p.near, p.x - p.near, p.y + p.near + 1, p.x + p.near + 1}, p.color))
                    << p.x << "," << p.y;
        }
    }
}

// Three series of n categories "C0" ... labelled by their index.
XiHandle<XiBgDataSetImp> ManyCategories(int32_t n) {
    auto data = XiMake<XiBgDataSetImp>();
    const char* names[3] = {"North", "South", "West"};
    // The values come from a fixed formula and stay between 5 and 27, so every run draws the same
    // picture. Series 1 at category 2 gets 5 + (7 + 26) % 23 = 15.
    for (int s = 0; s < 3; ++s)
        for (int32_t i = 0; i < n; ++i)
            data->AddPoint(Point(names[s], 5 + (s * 7 + i * 13) % 23, ("C" + std::to_string(i)).c_str()));
    return data;
}

TEST_F(GalleryTest, AClickOnTheScrollBarsRightArrowShowsTheNextCategory) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, kHeight, kWidth});
    // The fixture's interface logs its events; the bar's notification must
    // reach the control the way it does in an application.
    XiItfDataOf(itf->GetCObject())->callback = XiInterfaceEventHandler;
    ASSERT_EQ(graph->BuildLineGraph(ManyCategories(60), 0, XiString("99"), XiString(), XiString(), true, 1),
              0);
    graph->OnPaint(XiRect{});
    // Handles the window messages still waiting after the build and the paint before the bar is
    // looked up and measured.
    plat::PumpUntilIdle();
    XinWindow* bar = graph->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(graph->HasHorizontalScrollBar());
    // Starts at -1 so that the check for 0 below proves GetScrollInfo wrote the value.
    int32_t first = -1, visible = 0;
    graph->GetGraph()->GetScrollInfo(first, visible);
    ASSERT_EQ(first, 0);
    // With all 60 categories in view there would be nothing to scroll and the click could not
    // change anything.
    ASSERT_LT(visible, 60);
    // Copied into a string of its own, because the labels are read anew after the scroll.
    const std::string before = graph->GetGraph()->Labels().xLabels.at(0)->Line(1).c_str();

    // The right arrow is the square at the bar's right end.
    plat::POINT origin{0, 0};
    // xdotool moves the pointer in screen coordinates, so the bar's client origin has to be
    // translated first.
    plat::ClientToScreen(bar->native->GetSafeHwnd(), &origin);
    plat::RECT client{};
    plat::GetClientRect(bar->native->GetSafeHwnd(), &client);
    // The arrow is as wide as the bar is high, so its middle is half the height in from the right.
    // In a bar 600 wide and 16 high that is 592, 8 from the bar's origin.
    const int32_t x = origin.x + client.right - client.bottom / 2, y = origin.y + client.bottom / 2;
    const std::string click =
        "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;
    // The click reaches the program through the X server some time after xdotool returns, so this
    // polls up to 100 times with 20 ms between, about two seconds, and stops as soon as the first
    // category changes.
    for (int i = 0; i < 100 && first == 0; ++i) {
        usleep(20000);
        plat::PumpUntilIdle();
        // The pump delivers the window messages; events the interface has put off are run here,
        // before the position is read.
        XiFlushDeferredEvents();
        graph->GetGraph()->GetScrollInfo(first, visible);
    }
    EXPECT_EQ(first, 1) << "clicked at " << x << "," << y;
    EXPECT_EQ(before, "C0");
    EXPECT_EQ(std::string(graph->GetGraph()->Labels().xLabels.at(0)->Line(1).c_str()), "C1");
    // Paints the scrolled state so that the saved picture shows it.
    graph->OnPaint(XiRect{});
    const char* folder = std::getenv("QN_GALLERY_OUT");
    ASSERT_NE(folder, nullptr) << "run through gallery_probe.sh";
    EXPECT_TRUE(SavePng(window->GetNativeWindow(), std::string(folder) + "/scrolled.png"));
}

TEST_F(GalleryTest, AGraphShrunkTo150By100ShowsTheRedMessage) {
    constexpr int32_t kSmallWidth = 150, kSmallHeight = 100;
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, kHeight, kWidth});
    // One series: its grey cannot be taken for the message's red. A build
    // into a rectangle this small fails and leaves no graph; the message is
    // for a graph whose control became too small.
    ASSERT_EQ(graph->BuildLineGraph(OneSeries(), 0, XiString("99"), XiString(), XiString(), true, 1), 0);
    // Only the control shrinks; the graph built at full size stays, which is the state the message
    // belongs to.
    graph->SetPixelRect(XiRect{0, 0, kSmallHeight, kSmallWidth});
    plat::PumpUntilIdle();
    graph->OnPaint(XiRect{});
    const char* folder = std::getenv("QN_GALLERY_OUT");
    ASSERT_NE(folder, nullptr) << "run through gallery_probe.sh";
    EXPECT_TRUE(SavePng(window->GetNativeWindow(), std::string(folder) + "/too-small.png"));
    XinWindow* w = window->GetNativeWindow();
    // The whole small area is searched, so the test does not depend on where the message's text is
    // placed.
    EXPECT_TRUE(AnyPixel(w, XiRect{0, 0, kSmallHeight, kSmallWidth}, 0xFF0000));
    EXPECT_FALSE(AnyPixel(w, XiRect{0, 0, kSmallHeight, kSmallWidth}, kColours[0])) << "no data drawn";
}

} // namespace
} // namespace xi_test
