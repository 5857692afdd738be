#pragma once

#include <algorithm>
#include <cstdint>

// Geometry value types shared by every layer: a point and a rectangle in
// the signed 32-bit pixel coordinates of the caller (interface coordinates
// for painting code, window coordinates for the native layer). Plain values:
// copied freely, no ownership, no virtual operations, aggregates so that
// records embedding them stay plain.
//
// Sums wrap around in 32 bits instead of overflowing, so far-off coordinates
// give a wrong place, never undefined behaviour.

namespace xi_geometry_detail {
constexpr int32_t WrapAdd(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
} // namespace xi_geometry_detail

// A point: vertical coordinate first in memory (and in every record that
// embeds one), then horizontal.
struct XiPoint {
    int32_t vertical = 0;
    int32_t horizontal = 0;

    // Horizontal first in the argument list, although vertical comes first
    // in memory. Returns this point.
    constexpr XiPoint& Set(int32_t h, int32_t v) noexcept {
        horizontal = h;
        vertical = v;
        return *this;
    }
    constexpr XiPoint& Assign(const XiPoint& other) noexcept { return *this = other; }

    // A new point: this one moved by other.
    constexpr XiPoint Add(const XiPoint& other) const noexcept {
        return {xi_geometry_detail::WrapAdd(vertical, other.vertical),
                xi_geometry_detail::WrapAdd(horizontal, other.horizontal)};
    }
    // A new point: this one moved by minus other.
    constexpr XiPoint Subtract(const XiPoint& other) const noexcept {
        return {xi_geometry_detail::WrapSub(vertical, other.vertical),
                xi_geometry_detail::WrapSub(horizontal, other.horizontal)};
    }
    constexpr XiPoint& operator+=(const XiPoint& other) noexcept { return *this = Add(other); }
    constexpr XiPoint& operator-=(const XiPoint& other) noexcept { return *this = Subtract(other); }
};

// A rectangle given by its four edges, in the order top, left, bottom,
// right. As an area, the right and bottom edges lie just outside it (top ==
// bottom or left == right is empty; outlines draw their last column at
// right - 1). The rectangle of four zeros is the null rectangle, which means
// "none" where an area is optional.
struct XiRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    // Stores the four edges in argument order; returns this rectangle.
    constexpr XiRect& Set(int32_t t, int32_t l, int32_t b, int32_t r) noexcept {
        top = t;
        left = l;
        bottom = b;
        right = r;
        return *this;
    }
    constexpr XiRect& Assign(const XiRect& other) noexcept { return *this = other; }

    // The rectangle spanned by two corner points given in any order.
    static constexpr XiRect FromPoints(const XiPoint& a, const XiPoint& b) noexcept {
        return {std::min(a.vertical, b.vertical), std::min(a.horizontal, b.horizontal),
                std::max(a.vertical, b.vertical), std::max(a.horizontal, b.horizontal)};
    }

    // The overlap of the two. When they do not overlap (touching edges
    // included), the empty rectangle at this rectangle's top-left corner,
    // (top, left, top, left): callers keep a position even for no area.
    constexpr XiRect Intersect(const XiRect& other) const noexcept {
        const XiRect r{std::max(top, other.top), std::max(left, other.left), std::min(bottom, other.bottom),
                       std::min(right, other.right)};
        if (r.top >= r.bottom || r.left >= r.right)
            return {top, left, top, left};
        return r;
    }
    // The bounding rectangle of the two. Empty rectangles count like any
    // other: a union with the null rectangle reaches to the origin.
    constexpr XiRect Union(const XiRect& other) const noexcept {
        return {std::min(top, other.top), std::min(left, other.left), std::max(bottom, other.bottom),
                std::max(right, other.right)};
    }

    // A new rectangle moved by p (p.vertical down, p.horizontal right).
    constexpr XiRect AddPoint(const XiPoint& p) const noexcept {
        using xi_geometry_detail::WrapAdd;
        return {WrapAdd(top, p.vertical), WrapAdd(left, p.horizontal), WrapAdd(bottom, p.vertical),
                WrapAdd(right, p.horizontal)};
    }
    // A new rectangle moved by minus p.
    constexpr XiRect Subtract(const XiPoint& p) const noexcept {
        using xi_geometry_detail::WrapSub;
        return {WrapSub(top, p.vertical), WrapSub(left, p.horizontal), WrapSub(bottom, p.vertical),
                WrapSub(right, p.horizontal)};
    }
    // Moves this rectangle by p, or by minus p, in place.
    constexpr XiRect& Offset(const XiPoint& p) noexcept { return *this = AddPoint(p); }
    constexpr XiRect& OffsetNegative(const XiPoint& p) noexcept { return *this = Subtract(p); }

    // A new rectangle grown by n on every side (shrunk for negative n).
    constexpr XiRect Inflate(int32_t n) const noexcept {
        using xi_geometry_detail::WrapAdd;
        using xi_geometry_detail::WrapSub;
        return {WrapSub(top, n), WrapSub(left, n), WrapAdd(bottom, n), WrapAdd(right, n)};
    }

    constexpr bool operator==(const XiRect& other) const noexcept {
        return top == other.top && left == other.left && bottom == other.bottom && right == other.right;
    }
    constexpr bool operator!=(const XiRect& other) const noexcept { return !(*this == other); }
    constexpr bool IsNull() const noexcept { return top == 0 && left == 0 && bottom == 0 && right == 0; }

    // True when the point lies inside or on an edge or corner: hit tests
    // take the bottom and right edges as part of the rectangle.
    constexpr bool Contains(const XiPoint& point) const noexcept {
        return left <= point.horizontal && point.horizontal <= right && top <= point.vertical &&
               point.vertical <= bottom;
    }
};
