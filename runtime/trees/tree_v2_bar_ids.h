#pragma once

#include <cstdint>

// The control ids of the self-drawn tree's scroll bars: its horizontal bar
// and each pane's vertical bar, taken in that order when the tree's ids are
// assigned. -1 until then; the second pane's stays -1 when the tree may not
// split. Held by value by the tree.
class XiCvTreeV2BarIds {
public:
    int32_t GetHorizontal() const noexcept { return horizontal_; }
    int32_t GetFirstPane() const noexcept { return firstPane_; }
    int32_t GetSecondPane() const noexcept { return secondPane_; }

private:
    friend class XiCvTreeV2Imp; // assigns them

    int32_t horizontal_ = -1;
    int32_t firstPane_ = -1;
    int32_t secondPane_ = -1;
};
