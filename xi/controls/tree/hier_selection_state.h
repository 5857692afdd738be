#pragma once

#include <cassert>
#include <cstdint>

#include "xi/controls/tree/hier_node.h"

// What a hierarchy control knows about its selection beside the list of
// selected nodes: the anchor a shifted click or key extends the selection
// from, and how many nodes made for the control are selected, attached or
// not. The nodes report each change of their own selection, so walks that
// look for selected nodes can stop once they met them all. Owned by its
// control; the count never falls below zero.
class XiHierSelectionState {
public:
    // Empty when no extension has begun since the last plain click.
    const XiHierNodeHandle& GetAnchorNode() const noexcept { return anchor_; }
    void SetAnchorNode(const XiHierNodeHandle& node) { anchor_ = node; }
    void ResetAnchor() noexcept { anchor_.Reset(); }

    int32_t GetSelectedCount() const noexcept { return selectedCount_; }
    // A node of the control was selected (on) or deselected.
    void NoteSelected(bool on) noexcept {
        selectedCount_ += on ? 1 : -1;
        assert(selectedCount_ >= 0);
    }

private:
    XiHierNodeHandle anchor_;
    int32_t selectedCount_ = 0;
};
