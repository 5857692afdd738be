#pragma once

#include <algorithm>

#include "xi/lib/xi_obj.h"

// Rectangle sums shared by the object tree's files (making objects and
// measuring them). Private to xi/lib: callers outside use xi_get_rect.
namespace obj_bounds {

// A definition leaves a rectangle all zero when it gives it in other units.
inline bool IsZero(const XiRect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

inline bool IsZero(const XiPoint& a, const XiPoint& b) {
    return a.vertical == 0 && a.horizontal == 0 && b.vertical == 0 && b.horizontal == 0;
}

// The rectangle a line's two end points span, whichever way it runs.
inline XiRect Bounds(const XiPoint& a, const XiPoint& b) {
    return {std::min(a.vertical, b.vertical), std::min(a.horizontal, b.horizontal),
            std::max(a.vertical, b.vertical), std::max(a.horizontal, b.horizontal)};
}

} // namespace obj_bounds
