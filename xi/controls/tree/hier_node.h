#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/controls/tree/node_elements.h"

struct XiCommandEvent;
class XiHierNodeImp;

// Whether SetExpandedAll opens or closes the node itself or only the nodes
// below it.
enum class XiExpandReach : uint8_t { kBelowOnly, kWithSelf };
// Whether SetSelected changes the node alone or the node and every node
// below it.
enum class XiSelectReach : uint8_t { kNode, kSubtree };
// Whether SetSelected repaints the rows whose selection changed; kQuiet
// leaves the painting to the caller.
enum class XiSelectPaint : uint8_t { kQuiet, kRepaint };

// The record a paint or placing pass over the tree carries: the pane's
// visible rectangle (window coordinates), its scroll offsets, the control's
// top and bottom nodes for a paint (empty for placing), and the node whose
// row gets the focus background.
struct XiHierPaintContext {
    XiRect pane{};
    int32_t scrollV = 0;
    int32_t scrollH = 0;
    XiHierNodeHandle topNode;
    XiHierNodeHandle bottomNode;
    XiHierNodeHandle focusNode;
    bool flag = false;
    // The content rows any pane shows, set by the root's paint: rows wholly
    // outside are not visited.
    int32_t spanTop = INT32_MIN;
    int32_t spanBottom = INT32_MAX;
};

// A mouse event over a node as the tree control hands it to its hooks.
class XiHierMouseEvent {
public:
    XiHierMouseEvent() = default;
    // Copies point, button and the modifier flags, clears handled.
    void Set(const XiMouseEvent& mouse, const XiHierNodeHandle& node);
    void MarkHandled() noexcept { handled_ = true; }
    void SetControl(bool on) noexcept { control_ = on; }

    const XiPoint& GetWhere() const noexcept { return where_; }
    int32_t GetButton() const noexcept { return button_; }
    bool GetControl() const noexcept { return control_; }
    bool GetShift() const noexcept { return shift_; }
    bool IsHandled() const noexcept { return handled_; }
    const XiHierNodeHandle& GetNode() const noexcept { return node_; }

private:
    XiPoint where_{};
    int32_t button_ = 0;
    bool control_ = false;
    bool shift_ = false;
    bool handled_ = false;
    XiHierNodeHandle node_;
};

// One node of a tree control: the flags the user and the control change,
// the row's elements and the children in display order. The invisible
// root (the control's) has no row and does not indent its children. Rows
// are laid out in tree coordinates, which do not move with scrolling.
class XiHierNodeImp : public XiImp {
    XI_TYPE_OWN(XiHierNodeImp)

public:
    XiHierNodeImp(const XiHierControlHandle& control, bool isRoot);
    // Children outlive their parent unlinked.
    ~XiHierNodeImp() override;

    // Asked before the keyboard toggles the node through its expand box.
    virtual bool CanExpand() { return true; }
    // Keeps the row at the top of each scrolled pane in place across the
    // change; collapsing over the current node makes this node current.
    virtual void SetExpanded(bool flag);
    virtual void SetEnabled(bool flag);
    // False when the child is already one of ours.
    virtual bool AddChild(const XiHierNodeHandle& child);
    // An empty sibling puts the child first; false when the sibling is not
    // a child of this node.
    virtual bool InsertChildAfter(const XiHierNodeHandle& sibling, const XiHierNodeHandle& child);
    virtual bool RemoveChild(const XiHierNodeHandle& child);
    virtual void RemoveAllChildren();
    virtual void SetHidden(bool flag);
    // Repaints this row in each pane outside a full paint.
    virtual void PaintRow(const XiHierControlHandle& control);
    // Paints this row where it meets a pane, then the open subtree; false
    // ends the walk.
    virtual bool PaintTree(const XiWindowHandle& window, XiHierPaintContext& context);
    // True: the key is not consumed.
    virtual bool OnKey(const XiHierControlHandle& control, XiKeyEvent& key) {
        (void)control, (void)key;
        return true;
    }
    virtual void OnCommand(const XiHierControlHandle& control, XiCommandEvent& command) {
        (void)control, (void)command;
    }
    // The mouse point is in tree coordinates.
    virtual void OnMouseUp(const XiHierControlHandle& control, XiMouseEvent& mouse);
    virtual bool OnMouseDown(const XiHierControlHandle& control, XiMouseEvent& mouse);
    virtual void OnDoubleClick(const XiHierControlHandle& control, XiMouseEvent& mouse);
    virtual bool OnMouseMove(const XiHierControlHandle& control, XiMouseEvent& mouse);
    virtual void OnElementTextChanged(const XiString& text, const XiHandle<XiNodeElementImp>& element) {
        (void)text, (void)element;
    }
    virtual void ResumeEdits() {}
    virtual void SuspendEdits() {}
    virtual bool OnTimer(int32_t id);
    virtual void Refresh() {}
    // Selects the two ends with their subtrees and the siblings between
    // them; the in-range flag is for kinds that select across levels.
    virtual bool SelectRange(const XiHierNodeHandle& first, const XiHierNodeHandle& second, bool clear,
                             bool& inRange);
    virtual void PaintFocusBackground(const XiWindowHandle& window, const XiRect& row);
    virtual void PaintBackground(const XiWindowHandle& window, const XiRect& row);

    void AddElement(const XiHandle<XiNodeElementImp>& element) { elements_.Append(element); }
    XiHierControlHandle GetControl() const;
    XiHierNodeHandle GetParent() const;
    int32_t IndexOfChild(const XiHierNodeImp* child) const;
    // A child or a descendant of one; the node itself does not count.
    bool ContainsDescendant(const XiHierNodeImp* node) const;
    // Opens or closes every node below (and the node itself when asked) in
    // one layout batch; true when a node changed.
    bool SetExpandedAll(bool expand, XiExpandReach reach);
    void SetSelected(bool select, XiSelectReach reach, XiSelectPaint paint);
    // On the root: selects from the anchor to current and makes current the
    // current node.
    void SelectTo(const XiHierNodeHandle& current, const XiHierNodeHandle& anchor, bool clear);
    // Not under a collapsed node and meeting a pane.
    bool IsInView() const;
    // On the root: the row after or before the target in display order,
    // never a hidden one or one under a collapsed node.
    XiHierNodeHandle NextNode(const XiHierNodeImp* target, bool siblingsOnly) const;
    XiHierNodeHandle PreviousNode(const XiHierNodeImp* target, bool siblingsOnly) const;
    XiHandle<XiNodeElementImp> FirstFieldElement() const;

    int32_t VisibleChildCount() const;
    XiHierNodeHandle VisibleChildAt(int32_t index) const;
    // The selected nodes of the subtree in pre-order, hidden and collapsed
    // ones included.
    void CollectSelected(XiHandleArray& out) const;

    // Lays this row (not for the root) and the open subtree out from the
    // cursor; answers the cursor of the next sibling.
    XiRect Layout(const XiWindowHandle& window, const XiRect& cursor);
    // Places the field elements' edits of this subtree's shown rows and
    // raises maxRight to the widest row's right edge that could pass it.
    // REQUIRES: the subtree was laid out (Layout) since its rows changed.
    bool PlaceEdits(const XiWindowHandle& window, XiHierPaintContext& context, int32_t& maxRight);
    void PaintVisibleRows(const XiHierControlHandle& control);
    XiHierNodeHandle FindNodeAtY(int32_t y, bool pickPane) const;
    bool FindRowsInRange(int32_t top, int32_t bottom, XiHierNodeHandle& first, XiHierNodeHandle& last) const;
    // The point is in tree coordinates.
    XiHandle<XiNodeElementImp> FindElementAt(const XiPoint& point) const;
    void StoreRowRect();
    // The element's box in the rectangle's coordinates.
    XiRect ElementBox(int32_t index, const XiRect& row) const;
    // The widest row right edge of the shown subtree, the row's tree left
    // moved by shift, raised into maxRight.
    void WidestRight(int32_t shift, int32_t& maxRight) const;
    // Paints the row's texts after a selection change.
    void RepaintTexts();

    bool IsRoot() const noexcept { return isRoot_; }
    bool IsExpanded() const noexcept { return expanded_; }
    bool IsSelected() const noexcept { return selected_; }
    bool IsEnabled() const noexcept { return enabled_; }
    bool IsHidden() const noexcept { return hidden_; }
    // A row whose width waits to be measured (see GetWidthBound of the
    // elements) is measured now.
    // A row owed a layout by a batch of collapses is laid out first (see
    // XiHierControlImp::BeginExpandBatch).
    const XiRect& GetRect() const {
        if (IsRowOwed())
            SettleOwedRow();
        if (rightPending_)
            const_cast<XiHierNodeImp*>(this)->SettleRight();
        return rect_;
    }
    int32_t GetRowHeight() const {
        if (IsRowOwed())
            SettleOwedRow();
        return rowHeight_;
    }
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    XiHierNodeImp* ChildAt(int32_t index) const { return children_.AtAs<XiHierNodeImp>(index); }
    int32_t GetElementCount() const noexcept { return elements_.GetCount(); }
    XiNodeElementImp* ElementAt(int32_t index) const { return elements_.AtAs<XiNodeElementImp>(index); }
    XiHierControlImp* GetControlPointer() const noexcept { return control_; }
    // Called by a control that goes while handles elsewhere still hold its
    // nodes: this node and those below it no longer reach it.
    void ForgetControl() noexcept;
    XiHierNodeImp* GetParentPointer() const noexcept { return parent_; }
    const XiString& GetNodeText() const noexcept { return text_; }
    void SetNodeText(const XiString& text) { text_ = text; }

private:
    XiHierNodeHandle Self() { return XiHierNodeHandle(this); }
    // The row rectangle moved into the selected pane's window coordinates.
    XiRect RowInPane(int32_t scrollH) const;
    void PaintRowElements(const XiWindowHandle& window, const XiRect& row, const XiRect& pane);
    int32_t IndexOfElement(const XiNodeElementImp* element) const;
    // The element's top-left point in the rectangle's coordinates; reads the
    // widths of the elements before it only.
    XiPoint ElementOrigin(int32_t index, const XiRect& row) const;
    // 4 + the sum of (width + 4); bounds only for widths still to be measured.
    int32_t RowWidth(bool measure) const;
    void SettleRight();
    XiRect LayoutRows(const XiWindowHandle& window, const XiRect& cursor, const XiRect& pane);
    // Asks for the memory of the children after child index ahead of their
    // layout: a large tree's rows lie scattered in the heap, and the misses
    // of one row after another would otherwise come one at a time.
    void PrefetchRowsAfter(int32_t index) const;
    // Measures this row and places it at (top, left).
    void LayoutRow(const XiWindowHandle& window, int32_t top, int32_t left, const XiRect& pane);
    // After this node's expanded flag changed with a row above the pane's
    // top: the rows are laid out again for the anchor (the upper pane's top
    // row) to find its new place, as far as it takes.
    void LayoutForAnchor(const XiHierNodeHandle& anchor, bool lowerAnchor);
    // Lays the shown rows out again in display order from this one (whose
    // place is right) until `until` is laid out; answers the position below
    // its row, or -1 when it was not met or a row changed height.
    int32_t LayoutDownTo(const XiHierNodeImp* until, const XiWindowHandle& window, const XiRect& pane);
    // Shown: neither hidden nor under a hidden or collapsed node of the tree.
    bool IsDisplayed() const;
    bool IsRowOwed() const;
    void SettleOwedRow() const;
    void SettleShape();
    // FindNodeAtY below the pane choice, in tree coordinates.
    XiHierNodeHandle FindRowAt(int32_t treeY) const;
    // Raises maxRight to the row's right edge at the window left, measuring
    // the row only when its bound could raise it.
    void RaiseRight(int32_t left, int32_t& maxRight) const;
    // True when child index's whole subtree lies above content position y:
    // the next shown sibling starts below the child and at or above y (rows
    // are laid out in display order).
    bool SubtreeEndsBy(int32_t index, int32_t y) const;
    // CollectSelected until remaining nodes were found; false then.
    bool CollectSelectedUpTo(XiHandleArray& out, int32_t& remaining) const;
    // True when the node is a row of this subtree's display: neither it nor
    // a node between is hidden, and every node between is open.
    bool ShowsBelow(const XiHierNodeImp* node) const;

    bool isRoot_;
    bool expanded_ = true;
    bool selected_ = false;
    bool enabled_ = true;
    bool hidden_ = false;
    XiRect rect_{};
    bool rightPending_ = false; // rect_.right is the row's bound, not yet measured
    bool fieldElements_ = false; // the last LayoutRow met a field element
    XiHandle<XiNodeElementImp> pressedElement_;
    XiHierControlImp* control_; // not counted; null once the control went first (ForgetControl)
    int32_t rowHeight_ = 10;
    XiString text_;
    XiRect otherRect_{};
    XiHandleArray elements_{4}; // a row has a few: the box, a bitmap, a text
    XiHandleArray children_{10};
    XiHierNodeImp* parent_ = nullptr; // not counted
};
