#pragma once

#include "xi/controls/tree/hier_node.h"

// Which element of which node a hierarchy control edits in place, and
// whether the control is moving that focus now (SetFocusElement ends the old
// edit and starts the new one; an element may ask meanwhile). Owned by its
// control; node and element are both set or both empty once a move ends.
class XiHierEditFocus {
public:
    const XiHierNodeHandle& GetNode() const noexcept { return node_; }
    const XiHandle<XiNodeElementImp>& GetElement() const noexcept { return element_; }
    // True while the control moves the edit focus.
    bool IsChanging() const noexcept { return changing_; }
    // Forgets the edit focus without ending the edit (nothing is committed):
    // for a tree whose window is about to close under the edit.
    void Drop() noexcept {
        element_.Reset();
        node_.Reset();
    }

    // The control's steps of a move: begin, then end it with the new focus
    // or without a change.
    void BeginChange() noexcept { changing_ = true; }
    void EndChange() noexcept { changing_ = false; }
    void EndChange(const XiHierNodeHandle& node, const XiHandle<XiNodeElementImp>& element) {
        element_ = element;
        node_ = node;
        changing_ = false;
    }

private:
    XiHandle<XiNodeElementImp> element_;
    XiHierNodeHandle node_;
    bool changing_ = false;
};
