#pragma once

#include <cstdint>

#include "core/geometry.h"

// The self-drawn tree's split: where the splitter bar stands between the
// two panes, the rectangle of the bar (or of the split box above the
// scroll bar while not split) as last painted, and the drag of either.
// States: not split (position -1) or split (position the bar's top, in
// window coordinates); while dragged, line is where the not-xor line is
// drawn, -1 otherwise. Held by value by the tree, which moves it.
class XiCvTreeV2Splitter {
public:
    int32_t GetPosition() const noexcept { return position_; }
    // Empty until the first paint.
    const XiRect& GetRect() const noexcept { return rect_; }
    bool IsDragged() const noexcept { return dragged_; }
    int32_t GetLine() const noexcept { return line_; }

private:
    friend class XiCvTreeV2Imp; // the tree's layout, paint and mouse handlers move it

    int32_t position_ = -1; // top of the splitter bar; -1 not split
    XiRect rect_{};         // as last painted
    bool dragged_ = false;  // the split box or splitter bar is being dragged
    int32_t line_ = -1;     // the line drawn while dragging
};
