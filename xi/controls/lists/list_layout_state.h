#pragma once

#include <cstdint>

// How a list takes part in the automatic layout of its interface: whether
// it does at all, and what its last measuring found (the pixels its frame
// and vertical bar take beside the columns, and whether the columns scroll
// inside a width of the list's own). Owned by its list; the list's
// MeasureLayout writes the measured values, which hold until the next one.
class XiListLayoutState {
public:
    // The list takes part in the automatic layout (on unless switched off).
    bool IsLaidOut() const noexcept { return laidOut_; }
    void SetLaidOut(bool on) noexcept { laidOut_ = on; }

    // Pixels beside the columns: the frame, the bar and the column gaps' edge.
    int32_t GetFrameAllowance() const noexcept { return frameAllowance_; }
    // The list has a width of its own and its columns scroll inside it.
    bool ScrollsHorizontally() const noexcept { return scrollsHorizontally_; }
    // Measuring's results.
    void SetFrameAllowance(int32_t pixels) noexcept { frameAllowance_ = pixels; }
    void SetScrollsHorizontally(bool on) noexcept { scrollsHorizontally_ = on; }

private:
    bool laidOut_ = true;
    int32_t frameAllowance_ = 0;       // set by measuring
    bool scrollsHorizontally_ = false; // set by measuring
};
