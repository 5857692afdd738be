/*
 * Checks the flat and the 3D pie graph in two ways: by the slice tables, labels and sizes left by
 * direct Init calls, and by pixels read back after a shown control has painted. Slices builds the
 * data, and InitPie runs either class with the same arguments. The classes differ in conventions
 * the checks rely on: the flat pie stores its slices from the last point and measures midAngle
 * counterclockwise, while the 3D pie stores them in data order and measures clockwise. Both
 * measure from 3 o'clock, whereas a start angle counts clockwise from 12 o'clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphs/pie_graphs.h"
#include "tests/graphs/graph_fixture.h"
#include "xi/classes/draw_context.h"

namespace xi_test {
namespace {

// Degrees to radians for the flat pie, with pi taken as 22/7: 22 / 7 / 180 = 0.0174603.
constexpr double kFlatRadians = 0.01746031746031746;
// Degrees to radians for the 3D pie, with the usual pi. Expected coordinates are truncated to
// whole pixels, so swapping the two factors can move one by a pixel.
constexpr double kRadians = 0.0174532925;
// The palette's first four colours, which the points take in data order.
const uint32_t kColours[4] = {0x808080, 0x0000FF, 0xFF0000, 0xFFFF00};

// One point per value, each named by its index.
XiHandle<XiBgDataSetImp> Slices(const std::vector<double>& values) {
    // The names must differ, because neighbouring points named alike make Init return 2. There are
    // 18 of them, so values may hold at most 18 entries.
    static const char* const kNames[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                                         "p9", "pa", "pb", "pc", "pd", "pe", "pf", "pg", "ph"};
    auto data = XiMake<XiBgDataSetImp>();
    for (size_t i = 0; i < values.size(); ++i)
        data->AddPoint(Point(kNames[i], values[i]));
    return data;
}

// Whether two angles in degrees are the same direction.
bool SameAngle(double a, double b) {
    // The expected angles are not brought into one turn: 73 and -287 differ by 360, which leaves 0
    // here.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    // Rounding can leave the remainder just under 360 instead of just over 0, so both ends of the
    // turn count as equal.
    return d < 1e-9 || 360.0 - d < 1e-9;
}

// A template because each pie class is initialised through its own type with the same argument
// list. The default rectangle is 300 high and 400 wide, as XiRect runs top, left, bottom, right.
template <typename Pie>
int32_t InitPie(Pie& pie, const XiHandle<XiBgDataSetImp>& data, int32_t startAngle, int32_t explodeMode,
                const XiRect& rect = XiRect{0, 0, 300, 400}) {
    XiDrawContext none;
    return pie.Init(none, rect, data, startAngle, XiString("99"), explodeMode, XiString(), true, XiString(),
                    true, 0);
}

TEST_F(GraphDrawTest, PieFlatSlicesFollowClockwiseInDataOrderFromTheStartAngle) {
    const std::vector<double> values{10, 20, 30, 40};
    const char* const percents[] = {"10.00 %", "20.00 %", "30.00 %", "40.00 %"};
    for (int32_t start : {0, 90, 359}) {
        for (int32_t explode : {0, 1, 2}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", explode " + std::to_string(explode));
            XiBgPieGraphImp pie(nullptr);
            ASSERT_EQ(InitPie(pie, Slices(values), start, explode), 0);
            ASSERT_EQ(pie.GetSlices().size(), 4u);
            const XiPoint c = pie.GetCentre();
            const int32_t r = pie.GetRadius();
            double before = 0;
            for (size_t i = 0; i < 4; ++i) {
                // For start 90 and the point of 20, 10 parts lie before it and 10 reach its
                // middle, so its angle is 90 - 90 - 3.6 * 20 = -72.
                const XiBgPieSlice& slice = pie.GetSlices()[3 - i]; // stored from the last point
                // Counterclockwise degrees: the start position less the
                // part of the pie before the slice's middle.
                EXPECT_TRUE(SameAngle(slice.midAngle, 90 - start - 3.6 * (before + values[i] / 2)))
                    << i << ": " << slice.midAngle;
                EXPECT_STREQ(slice.percentText.c_str(), percents[i]);
                // Mode 1 pulls out every slice, mode 0 the first point's alone and mode 2 none.
                const bool pulled = explode == 1 || (explode == 0 && i == 0);
                // A slice left in place has the bounds of the whole circle, so differing bounds
                // show that it was pulled out.
                const XiRect square{c.vertical - r, c.horizontal - r, c.vertical + r, c.horizontal + r};
                EXPECT_EQ(!(slice.bounds == square), pulled) << i;
                before += values[i];
            }
            // In the other modes point 0 is pulled out, and its end no longer lies on the circle
            // around the centre.
            if (explode == 2) {
                // Point 0 ends on the start position.
                const XiPoint end = pie.GetSlices()[3].end;
                if (start == 90) {
                    // A whole turn ends at 360 degrees, which the pie's pi
                    // of 22/7 puts a pixel short of 3 o'clock.
                    EXPECT_EQ(end.horizontal, c.horizontal + r - 1);
                    // A full turn with 22/7 overshoots by about 0.0025 radians, less than a pixel
                    // of height at this size.
                    EXPECT_EQ(end.vertical, c.vertical);
                } else if (start == 0) {
                    EXPECT_LE(std::abs(end.horizontal - c.horizontal), 1);
                    EXPECT_LT(end.vertical, c.vertical - r + 2);
                }
            }
        }
    }
    // Pulled-out slices make the pie a tenth smaller.
    XiBgPieGraphImp whole(nullptr), pulled(nullptr);
    ASSERT_EQ(InitPie(whole, Slices(values), 0, 2), 0);
    ASSERT_EQ(InitPie(pulled, Slices(values), 0, 0), 0);
    // The tenth is truncated before it is subtracted: a radius of 137 would lose 13, not 13.7.
    EXPECT_EQ(pulled.GetRadius(), whole.GetRadius() - static_cast<int32_t>(whole.GetRadius() * 0.1));
}

TEST_F(GraphDrawTest, PieStatusesZeroValuesAndColours) {
    // Both pies must give the same status: 8 for a start outside 0 to 359, 3 for no points, 2 for
    // equal neighbouring names. Values that are all zero are not an error.
    struct Case {
        const char* name;
        XiHandle<XiBgDataSetImp> data;
        int32_t start, status;
    } cases[] = {
        {"start 360", Slices({1, 2}), 360, 8},
        {"start -1", Slices({1, 2}), -1, 8},
        {"no point", Slices({}), 0, 3},
        {"neighbours named alike", Data({Point("A", 1), Point("A", 2)}), 0, 2},
        {"all zero still builds", Slices({0, 0, 0}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiBgPieGraphImp flat(nullptr);
        XiBg3DPieGraphImp deep(nullptr);
        EXPECT_EQ(InitPie(flat, c.data, c.start, 0), c.status);
        EXPECT_EQ(InitPie(deep, c.data, c.start, 0), c.status);
    }
    XiBgPieGraphImp zeros(nullptr);
    ASSERT_EQ(InitPie(zeros, Slices({0, 0}), 0, 0), 0);
    // With a total of 0 the table has not even placeholders, so slices may be indexed only when
    // the total is not 0.
    EXPECT_TRUE(zeros.GetSlices().empty()) << "no slice for a total of 0";
    EXPECT_EQ(zeros.Labels().series.size(), 2u) << "the legend keeps its entries";

    // A zero value: a placeholder without label; the next point keeps its
    // own colour.
    XiBgPieGraphImp gap(nullptr);
    ASSERT_EQ(InitPie(gap, Slices({10, 0, 30}), 0, 2), 0);
    // Index 1 is the middle point from either end; index 0 is the last point, with 30 of 40 or 75
    // %.
    const XiBgPieSlice& zero = gap.GetSlices()[1];
    EXPECT_EQ(zero.drawn, 0);
    EXPECT_TRUE(zero.percentText.IsEmpty());
    EXPECT_STREQ(gap.GetSlices()[0].percentText.c_str(), "75.00 %");
    ASSERT_EQ(gap.Labels().series.size(), 3u);
    // The zero point still uses up the second colour, so the third point gets the third.
    EXPECT_EQ(gap.Labels().series[2]->GetColor().Get(), 0xFF0000u);

    // Seventeen points: the palette starts again.
    XiBgPieGraphImp many(nullptr);
    ASSERT_EQ(InitPie(many, Slices(std::vector<double>(17, 1.0)), 0, 2), 0);
    // The palette has sixteen colours, so index 16 is back at the first, grey.
    EXPECT_EQ(many.Labels().series[16]->GetColor().Get(), 0x808080u);
}

TEST_F(GraphDrawTest, Pie3DFindsItsBackAndFrontSlicesClockwiseFromTheStart) {
    const std::vector<double> values{10, 20, 30, 40};
    // The back is 12 o'clock (270 degrees clockwise from 3 o'clock), the front 6 o'clock (90).
    // Start 90 gives slices over 0-36, 36-108, 108-216 and 216-360, so slice 3 holds the back and
    // slice 1 the front. With start 0 the back falls on a border and goes to slice 3, which ends
    // there. A front on a border gives -1, which must not be used as an index.
    struct Case {
        int32_t start, back, front;
    } cases[] = {
        {0, 3, 2}, {90, 3, 1}, {359, 0, 2}, {180, 2, -1}, // the front point falls on point 0's start
    };
    for (const Case& c : cases) {
        for (int32_t explode : {0, 1, 2}) {
            SCOPED_TRACE("start " + std::to_string(c.start) + ", explode " + std::to_string(explode));
            XiBg3DPieGraphImp pie(nullptr);
            ASSERT_EQ(InitPie(pie, Slices(values), c.start, explode), 0);
            EXPECT_EQ(pie.GetBackSlice(), c.back);
            EXPECT_EQ(pie.GetFrontSlice(), c.front);
            double before = 0;
            for (size_t i = 0; i < 4; ++i) {
                const XiBg3DPieSlice& slice = pie.GetSlices()[i];
                EXPECT_TRUE(SameAngle(slice.midAngle, c.start - 90 + 3.6 * (before + values[i] / 2)));
                EXPECT_NEAR(slice.sweep, 3.6 * values[i], 1e-9);
                const bool pulled = explode == 1 || (explode == 0 && i == 0);
                // A pulled-out 3D slice is known by its moved centre, not by its bounds.
                EXPECT_EQ(slice.centre.horizontal != pie.GetCentre().horizontal ||
                              slice.centre.vertical != pie.GetCentre().vertical,
                          pulled);
                // The slice starts on its ellipse at its first angle.
                const double a = (c.start - 90 + 3.6 * before) * kRadians;
                // Dividing by 2.0 keeps the half pixel of an odd width, and the truncation comes
                // last; another order could miss by a pixel.
                EXPECT_EQ(slice.start.horizontal,
                          slice.centre.horizontal +
                              static_cast<int32_t>(std::trunc(std::cos(a) * (pie.GetEllipseWidth() / 2.0))));
                before += values[i];
            }
        }
    }
}

TEST_F(GraphDrawTest, PieSlicesShowTheirColoursWhereTheSliceTableSaysAndSmallPiesTheMessage) {
    XiHandle<XiBgControlImp> graph = MakeShown(XiRect{0, 0, 320, 420});
    XinWindow* w = window->GetNativeWindow();
    ASSERT_EQ(graph->BuildPieGraph(Slices({10, 20, 30, 40}), 0, XiString(), 2, XiString(), XiString(), false,
                                   true, 0),
              0);
    // The cast is unchecked, so it must name the class that the build just above made.
    const auto& flat = *static_cast<XiBgPieGraphImp*>(graph->GetGraph().Get());
    graph->OnPaint(XiRect{});
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const double m = flat.GetSlices()[3 - i].midAngle * kFlatRadians;
        // The sample lies halfway out on the slice's middle line, well away from borders with its
        // neighbours.
        const int32_t x =
            flat.GetCentre().horizontal + static_cast<int32_t>(std::cos(m) * flat.GetRadius() / 2);
        // Subtracted because flat angles run counterclockwise while y grows downwards; the 3D
        // samples below add instead.
        const int32_t y =
            flat.GetCentre().vertical - static_cast<int32_t>(std::sin(m) * flat.GetRadius() / 2);
        EXPECT_EQ(PixelAt(x, y), kColours[i]);
    }

    ASSERT_EQ(graph->Build3DPieGraph(Slices({10, 20, 30, 40}), 0, XiString(), 0, XiString(), XiString(),
                                     false, true, 0),
              0);
    const auto& deep = *static_cast<XiBg3DPieGraphImp*>(graph->GetGraph().Get());
    graph->OnPaint(XiRect{});
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const XiBg3DPieSlice& s = deep.GetSlices()[i];
        const double m = s.midAngle * kRadians;
        // A quarter of the full width is half of the half-axis. Starting from the slice's own
        // centre keeps the sample inside the pulled-out first slice too.
        const int32_t x =
            s.centre.horizontal + static_cast<int32_t>(std::cos(m) * deep.GetEllipseWidth() / 4);
        const int32_t y = s.centre.vertical + static_cast<int32_t>(std::sin(m) * deep.GetEllipseHeight() / 4);
        EXPECT_EQ(PixelAt(x, y), kColours[i]);
    }
    // The wall under the front of the ellipse is the front slice's shade.
    const XiBg3DPieSlice& front = deep.GetSlices()[static_cast<size_t>(deep.GetFrontSlice())];
    // At start 0 the front is point 2, which spans 18 to 126 degrees. Its red 0xFF0000 has the
    // wall shade 0x800000. Half the height reaches the rim, and half the depth the middle of the
    // wall.
    EXPECT_EQ(PixelAt(front.centre.horizontal,
                      front.centre.vertical + deep.GetEllipseHeight() / 2 + deep.GetDepth() / 2),
              0x800000u);

    // The smallest pies that draw, and one pixel less.
    struct Case {
        const char* name;
        int32_t width;
        bool deep, drawn;
    } cases[] = {
        {"flat radius 50", 105, false, true},
        {"flat radius 49", 103, false, false},
        {"3D ellipse 191 x 51", 200, true, true},
        {"3D ellipse 187 x 50", 196, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the build, because the sizes are read right after it, before any call to
        // OnPaint.
        graph->SetPixelRect(XiRect{0, 0, 320, c.width});
        const int32_t status = c.deep ? graph->Build3DPieGraph(Slices({1, 1}), 0, XiString(), 2, XiString(),
                                                               XiString(), false, false, 0)
                                      : graph->BuildPieGraph(Slices({1, 1}), 0, XiString(), 2, XiString(),
                                                             XiString(), false, false, 0);
        // A pie too small to draw still builds with status 0; the difference shows only in
        // painting.
        ASSERT_EQ(status, 0);
        if (c.deep) {
            const auto& pie = *static_cast<XiBg3DPieGraphImp*>(graph->GetGraph().Get());
            EXPECT_EQ(pie.GetEllipseWidth(), c.drawn ? 191 : 187);
            EXPECT_EQ(pie.GetEllipseHeight(), c.drawn ? 51 : 50);
        } else {
            EXPECT_EQ(static_cast<XiBgPieGraphImp*>(graph->GetGraph().Get())->GetRadius(), c.drawn ? 50 : 49);
        }
        graph->OnPaint(XiRect{});
        // The two points take grey and blue, so red in the top 40 rows can only be the message.
        EXPECT_EQ(AnyPixel(w, XiRect{0, 0, 40, c.width}, 0xFF0000), !c.drawn);
    }

    // Values whose sweeps turn backwards leave no slice at the back: the 3D
    // pie draws none of them, and nothing fails.
    graph->SetPixelRect(XiRect{0, 0, 320, 420});
    ASSERT_EQ(
        graph->Build3DPieGraph(Slices({-10, -30}), 0, XiString(), 2, XiString(), XiString(), false, true, 0),
        0);
    // OnPaint is called after this second build, so it covers 30 and -10; for the two negative
    // values only the build status is checked.
    ASSERT_EQ(
        graph->Build3DPieGraph(Slices({30, -10}), 0, XiString(), 2, XiString(), XiString(), false, true, 0),
        0);
    graph->OnPaint(XiRect{});
}

} // namespace
} // namespace xi_test
