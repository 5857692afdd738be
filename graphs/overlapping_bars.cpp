// The overlap of the series bars: each bar after the first is pulled back
// towards the first by a quarter of its own offset, so that it covers about
// the last quarter of the bar before it. The room given up stays empty at
// the far end of the group.

#include "graphs/overlapping_bars.h"

#include <cmath>

bool XiBgSeriesBarsImp::Overlaps() const noexcept {
    return classCode_ == kXiBgOverlappingBarGraph || classCode_ == kXiBg3DOverlappingBarGraph ||
           classCode_ == kXiBgOverlappingHorzBarGraph || classCode_ == kXiBg3DOverlappingHorzBarGraph;
}

int32_t XiBgSeriesBarsImp::Shift(int32_t s) const noexcept {
    return Overlaps() ? static_cast<int32_t>(std::trunc(s * BarWidth() * 0.25)) : 0;
}
