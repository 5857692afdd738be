#pragma once

#include <cstdint>

// Where a row of the first-generation runtime tree shows a dragged row
// would land: the half of the row the last CanDrop found the pointer in,
// and the marker line drawn on that half's edge (its window row, -1 while
// none is drawn, and whether it stands on the row's top edge). Held by
// value by the node, which moves it while a drag passes over its row.
class XiCvTreeDropMarker {
public:
    // The window row of the marker line now drawn, -1 when none.
    int32_t GetLine() const noexcept { return line_; }
    bool IsAtTop() const noexcept { return atTop_; }
    bool IsInLowerHalf() const noexcept { return lowerHalf_; }

private:
    friend class XiCvTreeAbstractNodeImp; // its drop test and marker painting move it

    int32_t line_ = -1;
    bool lowerHalf_ = false; // the pointer was in the row's lower half at the last CanDrop
    bool atTop_ = false;     // the line drawn stands on the row's top edge
};
