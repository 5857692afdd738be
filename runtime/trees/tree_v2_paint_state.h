#pragma once

#include <cstdint>

#include "core/array.h"

// What the self-drawn tree's next paint draws and whether it may paint:
// whether the first Refresh has run (before it the panes are neither laid
// out nor shown), the rows whose look changed since the last paint, or a
// full repaint of every row (then the set stays empty), and the depth of
// the update brackets (the panes stay frozen while it is above 0). Held by
// value by the tree, which changes it; the panes and the tests read it.
class XiCvTreeV2PaintState {
public:
    bool IsRefreshed() const noexcept { return refreshed_; }
    bool IsFullRepaint() const noexcept { return fullRepaint_; }
    // The rows waiting in the repaint set.
    int32_t GetRepaintCount() const noexcept { return repaint_.GetCount(); }
    int32_t GetUpdateDepth() const noexcept { return updateDepth_; }

private:
    friend class XiCvTreeV2Imp; // refreshes, brackets updates and paints

    bool refreshed_ = false;
    XiHandleArray repaint_{10}; // rows whose look changed since the last paint
    bool fullRepaint_ = true;   // every row is drawn at the next paint
    int32_t updateDepth_ = 0;   // nesting of SetUpdating(true)
};
