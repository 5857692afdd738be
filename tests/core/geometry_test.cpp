#include <gtest/gtest.h>

#include "core/color.h"
#include "core/geometry.h"

namespace {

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
        EXPECT_EQ(rect.Contains(c.point), c.inside);
    }
}

TEST(Geometry, ColourWordSetReturnsWhatItStores) {
    XiColor color;
    EXPECT_EQ(color.Get(), kXiColorDefault);
    EXPECT_EQ(color.Set(0x123456), 0x123456u);
    EXPECT_EQ(color.Get(), 0x123456u);
}

} // namespace
