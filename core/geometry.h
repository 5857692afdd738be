#pragma once

#include <cstdint>

// Geometry value types shared by every layer: a point and a rectangle in
// the signed 32-bit coordinates of windows and drawing contexts.

// A point: vertical coordinate first, then horizontal.
struct XiPoint {
    int32_t vertical = 0;
    int32_t horizontal = 0;
};

// A rectangle given by its four edges, in the order top, left, bottom,
// right. Both edges of each pair belong to the rectangle.
struct XiRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    // True when the point lies inside or on an edge or corner.
    bool Contains(const XiPoint& point) const noexcept {
        return left <= point.horizontal && point.horizontal <= right && top <= point.vertical &&
               point.vertical <= bottom;
    }
};
