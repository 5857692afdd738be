#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/controls/self_drawn.h"
#include "xi/controls/tree/hier_edit_focus.h"
#include "xi/controls/tree/hier_layout_debt.h"
#include "xi/controls/tree/hier_node.h"
#include "xi/controls/tree/hier_pane_state.h"
#include "xi/controls/tree/hier_selection_state.h"
#include "xi/controls/tree/hier_settings.h"

struct XinWindow;

// What ExtendSelectionTo does with the selection outside the range.
enum class XiExtendClear : uint8_t { kKeepOthers, kClearOthers };
// Which rows ExtendSelectionTo walks over to reach the position.
enum class XiExtendWalk : uint8_t { kShownRows, kSiblingsOnly };

// The hierarchy (tree) control: a self-drawn control showing the rows of
// the nodes under its invisible root in one pane, or two stacked panes that
// scroll apart, with the current node, the selection and the element being
// edited in place. Node rectangles are in content coordinates (0 is the top
// of the first row); a pane shows its content from its scroll offset on.
// The kinds derived from it change its behaviour through the tree hooks.
class XiHierControlImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiHierControlImp, XiSelfDrawnImp)

public:
    static constexpr int32_t kUpperPane = XiHierPanes::kUpperPane;
    static constexpr int32_t kLowerPane = XiHierPanes::kLowerPane;

    XiHierControlImp(int32_t id, const XiRect& rect);
    // The same look and settings over a new, empty root.
    XiHierControlImp(const XiHierControlImp& other);
    XiHierControlImp& operator=(const XiHierControlImp&) = delete;
    ~XiHierControlImp() override;

    // Control operations.
    void GetRect(XiRect& out) const override;
    bool IsSelfDrawn() const override { return true; }
    void GetClientRect(XiRect& out) const override;
    void SetDefBottom(int32_t value) override { SetBottom(value); }
    void SetDefRight(int32_t value) override { SetRight(value); }
    // Part 1 is the background.
    void SetColor(int32_t part, XiColor color) override;
    void SetRect(const XiRect& rect, bool redraw) override;
    void SetToolTip(const XiString& text) override { toolTip_ = text; }
    // The font the rows are measured with.
    void SetFont(const XiFontHandle& font) override { font_ = font; }
    void OnPaint(const XiRect& update) override;
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    bool OnLoseFocus(XiFocusEvent& record) override;
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) override;
    bool OnTimer(XiTimerEvent& record) override;
    void OnWindowActive(bool active) override;
    void AttachCObject(XiObj* object) override;
    void OnSize(XiSizeEvent& record) override;
    // The control's position inside its parent.
    void OnEvent46(XiRectEvent& record) override;
    void OnMove(XiMoveEvent& record) override { (void)record; }
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseUp(XiMouseEvent& record) override;
    bool OnMouseDoubleClick(XiMouseEvent& record) override;
    bool OnMouseMove(XiMouseEvent& record) override;
    bool OnMouseWheel(XiMouseEvent& record) override;
    // False when the key was consumed.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    // The events of the tree's own scroll bars and of an in-place editor's.
    bool OnTabChange(XiNotifyEvent& record) override;
    void FindByIdDeep(XiHandle<XiControlImp>& out, int32_t id) override;
    void AssignIds(XiIdListImp& ids) override;
    void ApplyVisibility(bool shown) override;
    // The native window takes the tree's scroll bars with it: they are
    // forgotten, so the destructor does not destroy them a second time.
    void OnWindowDestroy() override;

    // Tree hooks, for the kinds derived later.
    virtual bool CanExtendSelection(const XiHierNodeHandle& from, const XiHierNodeHandle& to) {
        (void)from, (void)to;
        return true;
    }
    virtual void SetLayoutDirty(bool flag) { layoutDirty_ = flag; }
    virtual bool CanSelectNode(const XiHierNodeHandle& node) {
        (void)node;
        return true;
    }
    // Single clears the selection first and selects the node; else the
    // node's selection toggles.
    virtual void SetCurrentNode(const XiHierNodeHandle& node, bool single);
    virtual void OpenPopup(XiHandle<XiControlImp>& out, const XiHierNodeHandle& node, const XiPoint& point,
                           bool flag) {
        (void)node, (void)point, (void)flag;
        out.Reset();
    }
    virtual void OnRightButtonUp(const XiPoint& point) { (void)point; }
    virtual void RebuildSelection();
    virtual bool IsDragSource() { return false; }
    virtual void ActivateElement(const XiHierNodeHandle& node, const XiHandle<XiNodeElementImp>& element);
    virtual void OnElementDoubleClick(const XiHierNodeHandle& node,
                                      const XiHandle<XiNodeElementImp>& element) {
        (void)node, (void)element;
    }
    // Selects from the anchor to the row at the window position.
    virtual void ExtendSelectionTo(int32_t position, XiExtendClear others, XiExtendWalk walk);
    // A control id that no control of the interface uses yet.
    virtual int32_t NewControlId();

    // Moves the edit focus; false when the old element keeps its edit or
    // the new one cannot start.
    bool SetFocusElement(const XiHierNodeHandle& node, const XiHandle<XiNodeElementImp>& element);
    // The element edited in place and its node (see XiHierEditFocus).
    XiHierEditFocus& EditFocus() noexcept { return editFocus_; }
    const XiHierEditFocus& EditFocus() const noexcept { return editFocus_; }
    // Lays out, scrolls the node's open subtree into view and repaints.
    void RefreshNode(const XiHierNodeHandle& node);
    void ClearSelection();
    void DropCurrentOutside(const XiHierNodeHandle& node);
    void Invalidate(bool relayout);
    XiHierNodeHandle HitTest(int32_t y) const;

    // Panes and scrolling.
    XiRect GetVisibleArea() const;
    int32_t PaneAt(int32_t y) const;
    // The current pane, the scroll offsets, the split, the bars' values,
    // the content and line heights and the rows shown (see XiHierPanes).
    XiHierPanes& Panes() noexcept { return panes_; }
    const XiHierPanes& Panes() const noexcept { return panes_; }
    // The current pane's vertical scroll offset.
    int32_t GetPaneScroll() const noexcept { return panes_.GetPaneScroll(); }
    void SetPaneScroll(int32_t offset) noexcept { panes_.SetPaneScroll(offset); }
    int32_t GetHorizontalScroll() const noexcept { return panes_.GetHorizontalScroll(); }
    bool IsSplit() const noexcept { return panes_.IsSplit(); }
    // A position too close to either end removes the split; the panes are
    // laid out again.
    void SetSplitPosition(int32_t y);
    void SetSplitEnabled(bool flag);
    XiPoint ContentPointFromWindow(const XiPoint& point) const;
    void InvalidateContentRect(const XiRect& rect);
    void RecalcLayout();
    void UpdateVisibleRange();
    void ScrollVertical(int32_t code, int32_t position);
    void ScrollHorizontal(int32_t code, int32_t position);
    void ScrollNodeIntoView(const XiHierNodeHandle& node);
    void ScrollSubtreeIntoView(const XiHierNodeHandle& node);
    void SetBottom(int32_t y);
    void SetRight(int32_t x);
    void SetContentWidth(int32_t width);
    void PlaceScrollBars();
    void UpdateHorizontalScrollBar();
    // Called while something is dragged over the tree: nearer an edge
    // scrolls more often.
    void AutoScrollForDrag(int32_t y);
    void UpdateToolTips();
    void RemoveToolTips(bool interfaceGone);
    const XiString& ToolTipText() const noexcept { return toolTip_; }
    bool HasHorizontalBar() const noexcept { return horizontalBar_ != nullptr; }
    int32_t GetToolTipRowCount() const noexcept { return static_cast<int32_t>(toolTips_.size()); }

    // Settings: the margins, the click rules, the fit, the pages and the
    // line and expand box colours the control is made with.
    XiHierSettings& Settings() noexcept { return settings_; }
    const XiHierSettings& Settings() const noexcept { return settings_; }
    void SetPages(int32_t lines, int32_t characters) noexcept { settings_.SetPages(lines, characters); }

    XiColor GetBackColor() const noexcept { return backColor_; }
    void SetBackColor(XiColor color) noexcept { backColor_ = color; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    const XiHierNodeHandle& GetRoot() const noexcept { return root_; }
    // A kind with nodes of its own replaces the empty root the constructor made.
    void SetRoot(const XiHierNodeHandle& root) { root_ = root; }
    const XiHierNodeHandle& GetCurrentNode() const noexcept { return current_; }
    const XiHandleArray& GetSelection() const noexcept { return selection_; }
    bool IsLayoutDirty() const noexcept { return layoutDirty_; }
    // The widest row's right edge at the last layout; rows never shown may
    // be measured now to answer it.
    int32_t GetContentWidth() const {
        if (!contentWidthKnown_)
            const_cast<XiHierControlImp*>(this)->SettleContentWidth();
        return contentWidth_;
    }
    void SetStoredRowRect(const XiRect& rect) noexcept { storedRowRect_ = rect; }
    // The anchor of extended selections and the count of selected nodes
    // (see XiHierSelectionState).
    XiHierSelectionState& SelectionState() noexcept { return selectionState_; }
    const XiHierSelectionState& SelectionState() const noexcept { return selectionState_; }
    // Expanding or collapsing many nodes at once (SetExpandedAll) runs as a
    // batch. Inside one, a collapse above the pane lays rows out again only
    // down to the row at the pane's top and owes the rows below it a layout
    // (see XiHierLayoutDebt). Whatever reads row positions settles the debt
    // first (SettleLayout, a whole-tree layout); a batch settles what is left
    // when it ends, so no debt outlives the batch.
    void BeginExpandBatch() noexcept { layoutDebt_.BeginBatch(); }
    void EndExpandBatch();
    void SettleLayout() {
        if (layoutDebt_.IsOwed())
            SettleOwedLayout();
    }
    XiHierLayoutDebt& LayoutDebt() noexcept { return layoutDebt_; }
    const XiHierLayoutDebt& LayoutDebt() const noexcept { return layoutDebt_; }

    // The interface's window; empty when none.
    XiWindowHandle GetTreeWindow() const;

private:
    XiHierControlHandle SelfTree() { return XiHierControlHandle(this); }
    // The rectangle in form units of the interface, for a copy.
    XiRect FormRectOf() const;
    int32_t PaneHeight() const;
    void UpdateVerticalScrollBars();
    // The width the horizontal bar pages by: the node area's width.
    int32_t HorizontalPage() const;
    void SettleContentWidth();
    void SettleOwedLayout();
    void FillVisibleRange();
    XiHierNodeHandle NextDisplayed(const XiHierNodeImp* node) const;
    XiHierNodeHandle PreviousDisplayed(const XiHierNodeImp* node) const;
    bool EditRowInRange() const;
    bool Press(XiMouseEvent& record);
    bool Release(XiMouseEvent& record);
    // Captures the mouse for the interface's window.
    void Capture();
    void SetCursorShape(int32_t shape);
    void DrawSplitLine(int32_t position);
    bool InSplitBox(const XiPoint& point) const;
    // Inside the node area and above the horizontal bar.
    bool InNodeColumn(const XiPoint& point) const;
    // Makes n current and gives its first field the edit focus.
    void Enter(const XiHierNodeHandle& node);
    void FocusFirstField(const XiHierNodeHandle& node);
    // The nearest enabled node from n in one direction, n itself included.
    XiHierNodeHandle Enabled(XiHierNodeHandle node, bool forward) const;
    XiHierNodeHandle FirstEnabledChild(const XiHierNodeImp* node, bool last) const;
    bool MoveByKey(XiKeyEvent& record, bool down);
    void SelectSibling(XiKeyEvent& record, bool last);
    bool PopupKey(const XiHierNodeHandle& keyNode);
    // The keys' steps of OnChar, which rebuilds the selection list after them.
    // Enter and Space activate the current node's expand element; false
    // when there is no current node or it cannot expand (the key goes on).
    bool ExpandByKey();
    // Tab and back-tab: the next or previous node, scrolling a row at the pane's edge.
    void TabByKey(bool back);
    // REQUIRES: a current node. Right opens it and enters its first enabled child.
    void EnterFirstChild();
    // REQUIRES: a current node. Left enters its parent unless that is the root.
    void EnterParent();
    // Pages the pane and enters the node at the current node's place in it.
    void PageByKey(bool down);
    // Home and End: scroll to the top or the bottom and enter the first
    // enabled node in view or the last one.
    void EnterFirstRowInView();
    void EnterLastRow();
    static int32_t ScrollBarWidth();
    static int32_t ScrollBarHeight();

    XiHierSettings settings_;
    XiColor backColor_;
    XiFontHandle font_;
    XiHierNodeHandle root_;
    XinWindow* upperBar_ = nullptr;
    XinWindow* lowerBar_ = nullptr;
    XinWindow* horizontalBar_ = nullptr;
    int32_t horizontalBarId_ = 0, upperBarId_ = 0, lowerBarId_ = 0;
    bool layoutDirty_ = true;
    XiHierLayoutDebt layoutDebt_;
    bool extendingSelection_ = false;
    XiHierPanes panes_;
    int32_t contentWidth_ = 0;
    // While false, no row was wider than the horizontal page at the last
    // layout and contentWidth_ holds that page: the rows were not all measured.
    bool contentWidthKnown_ = true;
    int32_t contentShift_ = 0; // the layout's pane left less the horizontal scroll
    XiHierNodeHandle pressedNode_;
    XiRect pressedRect_{};
    XiHierNodeHandle current_;
    int32_t autoScrollTicks_ = 0;
    XiHierEditFocus editFocus_;
    int32_t oneWord_ = 1;
    XiRect storedRowRect_{};
    int32_t scrollShift_ = 0;
    XiHandleArray selection_{10};
    XiHierSelectionState selectionState_;
    bool splitterDragging_ = false;
    bool splitEnabled_ = false;
    XiHierMouseEvent mouseDown_, mouseUp_;
    XiString toolTip_;
    bool inMouseDown_ = false;
    bool mouseUpPending_ = false;
    XiPoint pendingUpPoint_{};
    bool pendingUpShift_ = false, pendingUpControl_ = false;
    int16_t pendingUpButton_ = 0;
    bool edgesSet_ = false; // the bottom and right edges below are known
    int32_t bottomEdge_ = 0, rightEdge_ = 0;
    int32_t requiredWidth_ = 0;
    int32_t offsetH_ = 0, offsetV_ = 0; // position inside the parent
    int32_t upperTipId_ = -1, lowerTipId_ = -1;
    // One visible row's tool tips: the strip left of it, the row, the strip right of it.
    struct RowTip {
        int32_t ids[3] = {-1, -1, -1};
        XiString text;
        XiRect rect{};
    };
    std::vector<RowTip> toolTips_;
};
