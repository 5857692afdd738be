#pragma once

#include <cstdint>

#include "core/object.h"
#include "runtime/trees/tree_v2_viewport.h"

// The panes of the self-drawn tree: the first, made when the tree is
// attached, the second while the view is split, the one that took the last
// press (keys go to it), and the horizontal offset by which every pane
// shifts its rows (0 to kXiTreeV2MaxOffset pixels, moved by the tree's
// horizontal bar). Held by value by the tree, which makes, splits and joins
// them; the panes and the tests read it.
class XiCvTreeV2Panes {
public:
    // Empty until the tree is attached.
    XiCvTreeViewportImp* GetFirstPane() const noexcept { return first_.Get(); }
    // Empty while the view is not split.
    XiCvTreeViewportImp* GetSecondPane() const noexcept { return second_.Get(); }
    // The pane that took the last press; the first before any press.
    XiCvTreeViewportImp* GetCurrentPane() const noexcept { return current_ ? current_ : first_.Get(); }
    int32_t GetHorizontalOffset() const noexcept { return offset_; }

private:
    friend class XiCvTreeV2Imp; // makes, splits and scrolls them

    XiHandle<XiCvTreeViewportImp> first_, second_;
    XiCvTreeViewportImp* current_ = nullptr; // one of the two; null: the first
    int32_t offset_ = 0;                     // 0..kXiTreeV2MaxOffset pixels
};
