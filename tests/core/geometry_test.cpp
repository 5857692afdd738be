/*
 * Checks points, rectangles, colours and drawing records against literal values. Brace lists fill
 * the fields in memory order, so a point is written vertical first and a rectangle as top, left,
 * bottom, right, while a point's Set takes the horizontal coordinate first. The table tests put
 * the name of the row into SCOPED_TRACE, so that a failure inside a shared helper still tells
 * which row it came from. The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/color.h"
#include "core/draw_tools.h"
#include "core/geometry.h"

namespace {

// Compares side by side instead of with the rectangle's own ==, which is itself under test further
// down. A failure prints the two numbers that differ, and the remaining sides are still checked.
void ExpectRect(const XiRect& got, const XiRect& want) {
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.bottom, want.bottom);
    EXPECT_EQ(got.right, want.right);
}

TEST(Geometry, RectangleHoldsItsEdgesAndCorners) {
    const XiRect rect{10, 20, 30, 40}; // top, left, bottom, right
    struct Case {
        const char* name;
        XiPoint point; // vertical, horizontal
        bool inside;
    } cases[] = {
        {"centre", {20, 30}, true},
        {"top left corner", {10, 20}, true},
        {"bottom right corner", {30, 40}, true},
        {"top edge", {10, 33}, true},
        {"left edge", {25, 20}, true},
        {"one above", {9, 30}, false},
        {"one below", {31, 30}, false},
        {"one left", {20, 19}, false},
        {"one right", {20, 41}, false},
        {"axes swapped", {30, 15}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four bounds are inclusive: vertically 10 and 30 are inside, 9 and 31 are not. The
        // swapped row {30, 15} is outside because 15 lies left of 20; read the other way round, as
        // vertical 15 and horizontal 30, it would be inside.
        EXPECT_EQ(rect.Contains(c.point), c.inside);
    }
}

// Set takes the horizontal coordinate first, though the vertical one comes
// first in memory; the arithmetic keeps the two apart.
TEST(Geometry, PointSetTakesHorizontalFirstAndArithmeticKeepsTheAxes) {
    XiPoint p;
    XiPoint& same = p.Set(10, 20);
    // Set hands back the point itself, so that calls can be chained.
    EXPECT_EQ(&same, &p);
    EXPECT_EQ(p.horizontal, 10);
    EXPECT_EQ(p.vertical, 20);

    const XiPoint q{3, 4}; // vertical 3, horizontal 4
    // p is vertical 20, horizontal 10 here, so adding {3, 4} gives 23 and 14. With the axes mixed
    // up the sum would be 24 and 13.
    const XiPoint sum = p.Add(q);
    EXPECT_EQ(sum.vertical, 23);
    EXPECT_EQ(sum.horizontal, 14);
    const XiPoint diff = p.Subtract(q);
    EXPECT_EQ(diff.vertical, 17);
    EXPECT_EQ(diff.horizontal, 6);
    EXPECT_EQ(p.vertical, 20) << "Add and Subtract leave the point alone";

    p += q;
    EXPECT_EQ(p.vertical, 23);
    EXPECT_EQ(p.horizontal, 14);
    p -= q;
    p -= q;
    // One addition and two subtractions leave 20 + 3 - 3 - 3 = 17, the same value as diff above.
    EXPECT_EQ(p.vertical, 17);
    EXPECT_EQ(p.horizontal, 6);

    XiPoint copy;
    copy.Assign(q);
    EXPECT_EQ(copy.vertical, 3);
    EXPECT_EQ(copy.horizontal, 4);

    // Far-off coordinates wrap instead of overflowing.
    XiPoint far{std::numeric_limits<int32_t>::max(), 0};
    // Adding 1 to the largest int32_t in plain signed arithmetic is undefined in C++, so this
    // expectation holds only while += wraps by other means, such as adding as unsigned.
    far += XiPoint{1, 0};
    EXPECT_EQ(far.vertical, std::numeric_limits<int32_t>::min());
}

TEST(Geometry, RectangleFromTwoCornersInAnyOrder) {
    struct Case {
        const char* name;
        XiPoint a, b;
        XiRect want;
    } cases[] = {
        {"top left then bottom right", {10, 20}, {30, 40}, {10, 20, 30, 40}},
        {"bottom right then top left", {30, 40}, {10, 20}, {10, 20, 30, 40}},
        {"top right then bottom left", {10, 40}, {30, 20}, {10, 20, 30, 40}},
        {"one point twice: empty", {5, 7}, {5, 7}, {5, 7, 5, 7}},
        {"negative coordinates", {-5, 3}, {2, -8}, {-5, -8, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each axis is sorted on its own. For {-5, 3} and {2, -8} the top is min(-5, 2) = -5 and
        // the left is min(3, -8) = -8, so the top left corner takes one coordinate from each
        // point.
        ExpectRect(XiRect::FromPoints(c.a, c.b), c.want);
    }
}

TEST(Geometry, IntersectionAndUnion) {
    struct Case {
        const char* name;
        XiRect a, b;
        XiRect intersection, bounds;
    } cases[] = {
        {"overlap", {0, 0, 20, 20}, {10, 5, 30, 15}, {10, 5, 20, 15}, {0, 0, 30, 20}},
        {"one inside the other", {0, 0, 100, 100}, {10, 10, 20, 20}, {10, 10, 20, 20}, {0, 0, 100, 100}},
        {"disjoint: empty at the first's corner",
         {40, 50, 60, 70},
         {0, 0, 10, 10},
         {40, 50, 40, 50},
         {0, 0, 60, 70}},
        {"touching edges do not overlap", {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}, {0, 0, 10, 20}},
        {"union with the null rectangle reaches the origin",
         {10, 20, 30, 40},
         {},
         {10, 20, 10, 20},
         {0, 0, 30, 40}},
        {"negative coordinates",
         {-30, -30, -10, -10},
         {-20, -40, 0, -15},
         {-20, -30, -10, -15},
         {-30, -40, 0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an overlap the result depends on which rectangle the call is made on: it is
        // empty and sits at that one's top left corner. {40, 50, 60, 70} against {0, 0, 10, 10}
        // gives {40, 50, 40, 50}. Sharing only an edge counts as no overlap.
        ExpectRect(c.a.Intersect(c.b), c.intersection);
        // Union takes the outermost sides and does not skip an empty operand: the default
        // rectangle counts as the point 0, 0 and pulls {10, 20, 30, 40} out to {0, 0, 30, 40}.
        ExpectRect(c.a.Union(c.b), c.bounds);
    }
    // A disjoint intersection is never the null rectangle unless the
    // first one's corner is the origin.
    EXPECT_FALSE((XiRect{40, 50, 60, 70}.Intersect(XiRect{0, 0, 10, 10})).IsNull());
}

TEST(Geometry, MovingInflatingAndComparingRectangles) {
    const XiRect r{10, 20, 30, 40};
    const XiPoint by{5, -3}; // 5 down, 3 left

    // Top and bottom move by the vertical 5, left and right by the horizontal -3.
    ExpectRect(r.AddPoint(by), {15, 17, 35, 37});
    ExpectRect(r.Subtract(by), {5, 23, 25, 43});
    // Each side moves outward by the amount, so the height changes by twice as much: from 20 to 24
    // for 2, and to 18 for -1.
    ExpectRect(r.Inflate(2), {8, 18, 32, 42});
    ExpectRect(r.Inflate(-1), {11, 21, 29, 39});

    XiRect moved = r;
    // Offset changes the rectangle in place, where AddPoint returned a new one, and OffsetNegative
    // must undo it exactly.
    moved.Offset(by);
    ExpectRect(moved, {15, 17, 35, 37});
    moved.OffsetNegative(by);
    EXPECT_TRUE(moved == r);

    XiRect set;
    EXPECT_EQ(&set.Set(1, 2, 3, 4), &set);
    ExpectRect(set, {1, 2, 3, 4});
    XiRect copy;
    copy.Assign(set);
    EXPECT_TRUE(copy == set);

    struct Case {
        const char* name;
        // Each row differs from r in one side and by one, so a comparison that skips a side fails
        // in the row of that name.
        XiRect other;
    } differ[] = {
        {"top", {11, 20, 30, 40}},
        {"left", {10, 21, 30, 40}},
        {"bottom", {10, 20, 31, 40}},
        {"right", {10, 20, 30, 41}},
    };
    for (const Case& c : differ) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(r != c.other);
        EXPECT_FALSE(r == c.other);
    }

    EXPECT_TRUE(XiRect{}.IsNull());
    // One side other than zero is enough to make a rectangle not null, even though this one has no
    // height.
    EXPECT_FALSE((XiRect{0, 0, 0, 1}).IsNull());
    EXPECT_FALSE((XiRect{5, 5, 5, 5}).IsNull()) << "empty is not null";
}

TEST(Geometry, ColourWordsComposeBlueFirst) {
    struct Case {
        const char* name;
        uint8_t blue, green, red;
        uint32_t word;
    } cases[] = {
        {"first byte is blue", 255, 0, 0, 0x0000FF},
        {"last byte is red", 0, 0, 255, 0xFF0000},
        {"green in the middle", 0, 255, 0, 0x00FF00},
        {"mixed", 0x56, 0x34, 0x12, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three bytes have the same type, so swapped arguments would compile. Blue lands in
        // the low byte: 0x56, 0x34, 0x12 becomes 0x12 << 16 | 0x34 << 8 | 0x56 = 0x123456.
        const XiColor color = XiColor::FromBytes(c.blue, c.green, c.red);
        EXPECT_EQ(color.Get(), c.word);
        EXPECT_EQ(color.Red(), c.red);
        EXPECT_EQ(color.Green(), c.green);
        EXPECT_EQ(color.Blue(), c.blue);
    }

    XiColor color;
    EXPECT_EQ(color.Get(), kXiColorDefault);
    EXPECT_EQ(color.Set(0x123456).Get(), 0x123456u);
    // Read again from the object, to show that Set changed the colour itself and not just the
    // value it returned.
    EXPECT_EQ(color.Get(), 0x123456u);
    // The default colour's components are those of black.
    EXPECT_EQ(XiColor(kXiColorDefault).Red(), 0);
    EXPECT_EQ(XiColor(kXiColorDefault).Blue(), 0);
}

TEST(Geometry, DrawingRecordsStartAsTheNormalTools) {
    const XiDrawTools fresh;
    EXPECT_EQ(fresh.pen.width, 1);
    EXPECT_EQ(fresh.pen.pattern, kXiPenSolid);
    EXPECT_EQ(fresh.pen.GetColor(), kXiColorDefault);
    EXPECT_EQ(fresh.brush.pattern, kXiBrushSolid);
    EXPECT_EQ(fresh.brush.GetColor(), kXiColorDefault);
    EXPECT_EQ(fresh.raster_mode, kXiDrawModeCopy);
    EXPECT_EQ(fresh.fore_color, kXiColorDefault);
    EXPECT_EQ(fresh.back_color, 0xFFFFFFu);
    EXPECT_FALSE(fresh.opaque);

    // Set takes the colour first and the width last.
    XiDrawPen pen;
    pen.Set(0x112233, kXiPenDashed, 3);
    EXPECT_EQ(pen.GetColor(), 0x112233u);
    EXPECT_EQ(pen.pattern, kXiPenDashed);
    EXPECT_EQ(pen.width, 3);
    XiDrawBrush brush;
    brush.Set(0x445566, 4);
    EXPECT_EQ(brush.GetColor(), 0x445566u);
    EXPECT_EQ(brush.pattern, 4);

    // Built from pen, brush and mode, the text part is the normal one.
    XiDrawTools tools(pen, brush, kXiDrawModeXor);
    tools.fore_color = 0x010203; // changing the state leaves the pen copy alone
    EXPECT_EQ(tools.GetPen().width, 3);
    EXPECT_EQ(tools.GetPen().GetColor(), 0x112233u);
    EXPECT_EQ(tools.GetBrush().pattern, 4);
    EXPECT_EQ(tools.raster_mode, kXiDrawModeXor);
    // A second record is needed because fore_color of the first was overwritten above; being
    // const, this one shows what the constructor alone puts there.
    const XiDrawTools built(pen, brush, kXiDrawModeNotXor);
    EXPECT_EQ(built.fore_color, kXiColorDefault);
    EXPECT_EQ(built.back_color, 0xFFFFFFu);
    EXPECT_FALSE(built.opaque);
}

} // namespace
