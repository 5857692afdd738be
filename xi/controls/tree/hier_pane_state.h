#pragma once

#include <cstdint>

#include "core/geometry.h"
#include "xi/controls/tree/hier_node.h"

// The scroll bar values the tree last gave one of its bars.
struct XiHierScrollRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t page = 0;
    int32_t position = 0;
};

// Where a hierarchy control's panes stand: which pane the control works in
// now, each pane's vertical scroll offset and the shared horizontal one,
// the split between the upper and the lower pane and its box, the values
// the scroll bars last showed, the content's height, the line and footer
// heights and the first and last rows shown. Positions are in content
// coordinates (0 is the top of the first row), the split and the box in
// window pixels. Owned by its control, which alone changes what it lays out
// and scrolls; the others read it and may select the pane the control's
// pane operations (GetPaneScroll, ScrollVertical, ...) work on.
class XiHierPanes {
public:
    static constexpr int32_t kUpperPane = 2;
    static constexpr int32_t kLowerPane = 1;

    // The pane the control's pane operations work on.
    int32_t GetCurrentPane() const noexcept { return currentPane_; }
    void SelectPane(int32_t pane) noexcept { currentPane_ = pane; }
    // The current pane's vertical scroll offset.
    int32_t GetPaneScroll() const noexcept {
        return currentPane_ == kLowerPane ? lowerScroll_ : upperScroll_;
    }
    int32_t GetHorizontalScroll() const noexcept { return horizontalScroll_; }

    // The upper pane's height in pixels while split; 0 when not split.
    int32_t GetSplitPosition() const noexcept { return splitPosition_; }
    bool IsSplit() const noexcept { return splitPosition_ != 0; }
    // Where the box that starts a split was painted; all -1 when none.
    const XiRect& GetSplitBox() const noexcept { return splitBox_; }

    // What the vertical bar of the pane last showed.
    const XiHierScrollRange& GetVerticalRange(int32_t pane) const noexcept {
        return pane == kLowerPane ? lowerRange_ : upperRange_;
    }
    const XiHierScrollRange& GetHorizontalRange() const noexcept { return horizontalRange_; }

    // The laid-out rows' height at the last layout.
    int32_t GetContentHeight() const noexcept { return contentHeight_; }
    // One row of the control's font.
    int32_t GetLineHeight() const noexcept { return lineHeight_; }
    // The strip at the bottom that the horizontal bar takes; 0 without one.
    int32_t GetFooterHeight() const noexcept { return footerHeight_; }
    // The first and the last row shown in the current pane; empty when none.
    const XiHierNodeHandle& GetTopNode() const noexcept { return topNode_; }
    const XiHierNodeHandle& GetBottomNode() const noexcept { return bottomNode_; }

private:
    friend class XiHierControlImp;

    void SetPaneScroll(int32_t offset) noexcept {
        (currentPane_ == kLowerPane ? lowerScroll_ : upperScroll_) = offset;
    }

    int32_t currentPane_ = kUpperPane;
    int32_t upperScroll_ = 0, lowerScroll_ = 0;
    int32_t horizontalScroll_ = 0;
    int16_t splitPosition_ = 0;
    XiRect splitBox_{-1, -1, -1, -1};
    XiHierScrollRange upperRange_, lowerRange_, horizontalRange_;
    int32_t contentHeight_ = 0;
    int32_t lineHeight_ = 0;
    int32_t footerHeight_ = 0;
    XiHierNodeHandle topNode_, bottomNode_;
};
