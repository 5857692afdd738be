#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/trees/tree_v2_bar_ids.h"
#include "runtime/trees/tree_v2_display.h"
#include "runtime/trees/tree_v2_look.h"
#include "runtime/trees/tree_v2_nodes.h"
#include "runtime/trees/tree_v2_row_state.h"
#include "runtime/trees/tree_v2_splitter.h"
#include "runtime/windows/hook.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"

// How a click or a key selects a row: extend from the anchor (Shift),
// toggle the row alone (Ctrl), and whether the row takes the focus.
struct XiRowSelect {
    bool extend = false;
    bool toggle = false;
    bool setFocus = false;
};

// The modifier keys held when the mouse button was pressed: the release
// acts on them, not on those it carries itself.
struct XiPressKeys {
    bool control = false;
    bool shift = false;
};

class XiBitmapImp;
class XiCvInterfaceImp;
class XiCvTreeV2Imp;
class XiDrawContext;
class XiResHandleBase;
class XiResourceImp;
class XiResInterfaceImp;
struct XinWindow;

// The object ids under which the self-drawn tree's creator is registered.
constexpr XiResKeywordId kXiTypeTreeV2 = 3108;
constexpr XiResKeywordId kXiTypeTreeV2Alias = 3621;

// Keywords of the self-drawn tree's definition.
enum XiCvTreeV2Keyword : XiResKeywordId {
    kXiKwTreeV2Background = 1526,
    kXiKwTreeV2Font = 1557,
    kXiKwTreeV2Border = 1685,
    kXiKwTreeV2Spacing1 = 1686,
    kXiKwTreeV2Spacing4 = 1689,
    kXiKwTreeV2StretchHeight = 1690,
    kXiKwTreeV2StretchWidth = 1691,
    kXiKwTreeV2TextToggles = 1826,
    kXiKwTreeV2Split = 3727,
};

// The horizontal offset's range and steps.
constexpr int32_t kXiTreeV2MaxOffset = 300;
constexpr int32_t kXiTreeV2LineStep = 5;
constexpr int32_t kXiTreeV2PageStep = 30;
// The height of the splitter bar and the split box.
constexpr int32_t kXiTreeV2SplitterHeight = 6;

// A pane of the self-drawn tree: a rectangle of the control with its own
// vertical scroll bar at its right edge. It lays its rows out from a top
// row down (or from a last row up), paints them and keeps one keep count
// and one tool tip on each row it drew, maps points to rows and elements,
// turns presses, releases, double clicks, keys and scroll-bar actions into
// the tree's selection, focus, expansion and scrolling, and shows the drop
// target and two auto-scroll buttons while something is dragged over it.
// Rows are numbered in the tree's order of visible rows; the pane never
// makes rows, it asks the tree. Invariants: top row <= last row + 1; the
// drawn rows are consecutive from the top row.
class XiCvTreeViewportImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeViewportImp)

public:
    // Where the pointer is during a drag, relative to the drop target.
    enum DropPosition : int32_t { kDropNone = 0, kDropOnto = 1, kDropBefore = 2, kDropAfter = 3 };
    // States of the auto-scroll buttons.
    enum ButtonState : int32_t { kButtonHidden = 1, kButtonResting = 2, kButtonShown = 3 };

    // rect includes the scroll bar, which takes its right edge.
    XiCvTreeViewportImp(XiCvTreeV2Imp* tree, int32_t barId, const XiRect& rect, bool splitBox);
    ~XiCvTreeViewportImp() override;
    XiCvTreeViewportImp(const XiCvTreeViewportImp&) = delete;
    XiCvTreeViewportImp& operator=(const XiCvTreeViewportImp&) = delete;

    void SetRect(const XiRect& rect, bool splitBox);
    // The drawing area: the rectangle given less the scroll bar.
    const XiRect& GetRect() const noexcept { return rect_; }
    bool HasSplitBox() const noexcept { return splitBox_; }
    void SetShown(bool shown);
    bool IsShown() const noexcept { return shown_; }
    // While frozen the scroll bar is not brought up to date; thawing does
    // what was held back.
    void SetFrozen(bool frozen);
    bool IsFrozen() const noexcept { return frozen_; }
    void UpdateScrollBar();
    void LayoutFromTop();
    // The last row ends wholly inside the pane; rows above fill it.
    void LayoutFromBottom();
    // The top row is found again by its row, and the rows laid out.
    void Refresh();
    void EnsureVisible(XiCvTreeDisplayNodeImp& row);
    void Paint(XiDrawContext& context, const XiRect& update);
    // 1 line up, 2 line down, 3 page up, 4 page down; others change nothing.
    void Scroll(int32_t code);
    // Always true.
    bool OnScrollBarEvent(int32_t action, int32_t thumb);
    // False when the key was handled.
    bool OnKey(const XiKeyEvent& key, XiCvTreeDisplayNodeImp& focus);
    // The drawn row under the window point (empty when none) and the point
    // in that row's coordinates.
    void HitTest(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiPoint& point, XiPoint& local) const;
    void ElementAt(XiHandle<XiNodeElementV2Imp>& out, const XiPoint& point) const;
    // The hover text of the row under the point goes to the event; false
    // outside the pane.
    bool SetHoverText(XiMouseEvent& record);
    // True when the point lies in the pane.
    bool OnMouseDown(const XiMouseEvent& record);
    bool OnMouseUp(const XiMouseEvent& record, XiPressKeys atPress);
    bool OnDoubleClick(const XiMouseEvent& record);
    // True while a row is the drop target or an auto-scroll button acts.
    bool OnDragOver(XiCvDropRecord& record);
    // True when the drop went to a row.
    bool OnDrop(XiCvDropRecord& record);
    void OnDragLeave();

    int32_t GetTopRow() const noexcept { return topRow_; }
    int32_t GetLastRow() const noexcept { return lastRow_; }
    bool IsEndReached() const noexcept { return endReached_; }
    XiCvTreeDisplayNodeImp* GetDropTarget() const noexcept { return dropTarget_.Get(); }
    int32_t GetDropPosition() const noexcept { return dropPosition_; }
    int32_t GetUpButtonState() const noexcept { return upState_; }
    int32_t GetDownButtonState() const noexcept { return downState_; }
    int32_t GetToolTipCount() const noexcept { return static_cast<int32_t>(tipIds_.size()); }
    // The row under the window point among the drawn rows; -1 when none.
    int32_t RowAtPoint(const XiPoint& point) const;
    // Where a drawn row's origin stood in the last full paint.
    bool RowOrigin(int32_t row, XiPoint& out) const;
    XinWindow* GetScrollBar() const noexcept { return bar_; }
    // The squares of the auto-scroll buttons.
    XiRect UpButtonRect() const;
    XiRect DownButtonRect() const;

private:
    int32_t AvailableHeight() const noexcept { return rect_.bottom - rect_.top - spacing_[0] - spacing_[2]; }
    void PlaceBar();
    void ReleaseDrawn();
    void UpdateToolTips();
    void RemoveToolTips(size_t from);
    void InvalidateRect();
    // The pane at once, through a drawing context of the interface's window.
    void PaintNow();
    void DrawButton(XiDrawContext& context, const XiRect& square, int32_t state, XiBitmapImp* bitmap);
    // The shown row under a window point and its element there (empty when
    // none); false when no row is drawn there or the row is hidden.
    bool ShownRowAt(const XiPoint& point, XiHandle<XiCvTreeDisplayNodeImp>& row,
                    XiHandle<XiNodeElementV2Imp>& element) const;

    XiCvTreeV2Imp* tree_;      // not counted: the tree owns its panes
    XinWindow* bar_ = nullptr; // the vertical scroll bar; destroyed with its window
    bool splitBox_;
    bool shown_ = true;
    XiRect rect_;                       // drawing area, the bar excluded
    int32_t spacing_[4] = {6, 6, 0, 0}; // top, left, bottom, right
    int32_t topRow_ = 0;
    int32_t lastRow_ = 0;                      // -1 when there is no row
    XiHandleArray drawn_{10};                  // rows of the last full paint, each kept once
    std::vector<int32_t> drawnTops_;           // their tops, window coordinates
    bool endReached_ = false;                  // the last layout ran out of rows
    XiHandle<XiCvTreeDisplayNodeImp> topNode_; // the top row, found again after renumbering
    bool layoutDirty_ = true;                  // the bar is set up at the first paint
    bool frozen_ = false;
    bool updatePending_ = false; // an update came while frozen
    XiHandle<XiCvTreeDisplayNodeImp> dropTarget_;
    int32_t dropPosition_ = kDropNone;
    std::vector<int32_t> tipIds_; // one per visible row, in row order
    int32_t ticks_ = 0;           // drag-over events resting on a button
    int32_t upState_ = kButtonHidden, downState_ = kButtonHidden;
};

// The self-drawn runtime tree. Its definition names the top-level node
// definitions (all action nodes or all database nodes), colours, spacings,
// switches, a popup menu, drag-and-drop rules and three colour
// expressions. Its rows are display nodes made on demand from the node
// definitions; one or two panes draw them, and its own horizontal bar
// shifts the rows sideways.
//
// States: read (definition constructor) -> attached (AttachCObject makes
// the first pane and the bar) -> refreshed (the first Refresh; from then on
// SetRect and ApplyVisibility act on the panes). The rows dirty flag makes
// the next use rebuild the node view. Update brackets nest; only the
// outermost end thaws the panes. GUI thread only.
class XiCvTreeV2Imp : public XiCvTreeV2BaseImp {
    XI_TYPE_KIND(XiCvTreeV2Imp, XiCvTreeV2BaseImp)

public:
    // A tree without definition (an empty root), for the recording forms.
    explicit XiCvTreeV2Imp(int32_t id);
    XiCvTreeV2Imp(XiResourceImp& reader, XiCvInterfaceImp* interface);
    ~XiCvTreeV2Imp() override;
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // One property of the definition; others go to the control reader.
    bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);

    // The control base's slots.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    bool IsSelfDrawn() const override { return true; }
    void AssignIds(XiIdListImp& ids) override;
    void AttachCObject(XiObj* object) override;
    void SetRect(const XiRect& rect, bool redraw) override;
    void ApplyVisibility(bool shown) override;
    void OnPaint(const XiRect& update) override { Paint(update); }
    void OnSize(XiSizeEvent& record) override { Resized(record); }
    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override { FindControlById(out, id); }
    bool OnTabChange(XiNotifyEvent& record) override;
    bool WantsWindowEvents() const { return true; }
    // A press in the split box or splitter bar drags the splitter; a press
    // on a row goes to the pane under it (Shift acts on the press, Ctrl on
    // the release; the right button with a modifier is taken and left).
    // False outside the control, while hidden or without the focus.
    bool OnMouseDown(XiMouseEvent& record) override;
    // Ends the element that follows the pointer, the splitter drag (split
    // there, or join within 30 pixels of the top or bottom) or the click;
    // the right button shows the tree's popup menu when no row showed one.
    bool OnMouseUp(XiMouseEvent& record) override;
    // A double click with the left button on a shown row: the element under
    // the pointer takes it (an expand box toggles the row once more), else
    // the row runs its activate action.
    bool OnMouseDoubleClick(XiMouseEvent& record) override;
    // Drags the records of the selected rows that may be dragged, all of
    // the first selected row's table; false when none went or nobody took
    // them.
    bool BeginDrag();
    // The pressed element follows the pointer; a held row moved more than
    // 5 pixels drags; the splitter line follows, kept 6 pixels inside.
    bool OnMouseMove(XiMouseEvent& record) override;
    // Tab and Shift+Tab, and any key without a focus row, are taken with no
    // action; other keys go to the current pane. False when a pane used it.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    // The popup menu of the focus row's node (false either way), else the
    // tree's (true when it has one).
    bool OnContextMenu() override;
    // Drags over, drops and leaving go to the panes' rows, else to the
    // tree's own drop rules.
    bool CanDrop(XiDropEvent& record) override;
    bool Drop(XiDropEvent& record) override;
    void OnDrop31() override { DragLeave(); }
    bool DragOver(XiCvDropRecord& record);
    void DragLeave();
    bool DropHere(XiCvDropRecord& record);
    // A not-xor line across the control: drawn twice it is gone.
    void DrawSplitterLine(int32_t y);

    void Paint(const XiRect& clip);
    void Resized(const XiSizeEvent& event);
    void StoreRect(const XiRect& rect);
    void FindControlById(XiHandle<XiControlImp>& out, int32_t id);
    // Answers whether the event was the tree's.
    bool ScrollBarEvent(int32_t barId, int32_t action, int32_t thumb);
    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void Refresh() override;
    void DataChanged(const XiHandleArray& changes);

    // Services of the panes, rows and nodes.
    void GetSpacings(int32_t* s1, int32_t* s2, int32_t* s3, int32_t* s4) const;
    XiColor GetTintColour() const;
    XiColor EvalColour1(XiColor& out) { return EvalColour(0, out); }
    XiColor EvalColour2(XiColor& out) { return EvalColour(1, out); }
    XiColor EvalColour3(XiColor& out) { return EvalColour(2, out); }
    void InvalidateAll();
    void SetUpdating(bool on);
    void SetTrackingElement(XiNodeElementV2Imp* element) {
        tracking_ = XiHandle<XiNodeElementV2Imp>(element);
    }
    void NoteRowPopup() noexcept { rowPopup_ = true; }
    // An element took the last press: moving the pointer drags nothing.
    void NoteElementPress() noexcept { elementPress_ = true; }
    XiCvInterfaceImp* GetRuntimeInterface() const;

    // The row cache, the focus and the current-row stack.
    void GetDisplayRow(XiHandle<XiCvTreeDisplayNodeImp>& out, int32_t row);
    void FindDisplayRow(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiCvTreeViewIndex& index) const;
    void AddDisplayRow(const XiHandle<XiCvTreeDisplayNodeImp>& row);
    void DropUnusedRows();
    void ResetRowCount();
    void RenumberRows();
    // The rows are rebuilt on the next refresh, every database node
    // counting its instances in full.
    void MarkRowsDirty();
    // The rows are rebuilt on the next refresh; the nodes whose counts
    // followed every change since (inserts and deletes whose group they
    // know) move their instance ends instead of counting.
    void MarkRowsDirtyByFollowedCounts();
    // Whether and how the rows are rebuilt on their next use.
    const XiCvTreeV2RowState& RowState() const noexcept { return rowState_; }
    XiCvTreeV2RowState& RowState() noexcept { return rowState_; }
    void RefreshRows();
    void RowExpandChanged(XiCvTreeDisplayNodeImp& row);
    // The node's table changed one record in place: its cached rows showing
    // that record read it again and are initialised afresh.
    void RecordChanged(XiCvTreeDatabaseNodeV2Imp& node, const XiDbRowGroup& record);
    // The node's rows may all have changed: each cached row of it reads its
    // records again and is initialised afresh, or is dropped when its
    // record is gone.
    void NodeRowsChanged(XiCvTreeDatabaseNodeV2Imp& node);
    // The row count, brought up to date first.
    int32_t GetRowCount();
    void CollectSelected(XiHandleArray& out) const;
    void NotifyNewlySelected(const XiHandleArray& before);
    void SetFocusRow(XiCvTreeDisplayNodeImp* row);
    void AddToRepaint(XiCvTreeDisplayNodeImp& row);
    bool IsInRepaint(const XiCvTreeDisplayNodeImp& row) const;
    void PushCurrentRow(XiCvTreeDisplayNodeImp& row) {
        currentRows_.Append(XiHandle<XiCvTreeDisplayNodeImp>(&row));
    }
    void PopCurrentRow() {
        if (currentRows_.GetCount() > 0)
            currentRows_.RemoveAt(currentRows_.GetCount() - 1);
    }
    // A fresh place of the root.
    XiCvTreeViewIndex TopViewIndex() const;
    // The path of a place (the node chain is positioned on it first).
    XiString PathOf(const XiCvTreeViewIndex& place) const;
    // The row's number in view order; -1 when it is not in the view.
    int32_t RowOfNode(XiCvTreeDisplayNodeImp& row);
    // Expands the row's ancestors and repaints.
    void RevealRow(XiCvTreeDisplayNodeImp& row);
    // The innermost running row positions the database chain on its place.
    void ActivateCurrentRow();

    // Selection and the operations of the tree statements over node paths.
    void SelectRow(XiCvTreeDisplayNodeImp& row, XiRowSelect how);
    // Paths compared from their last segments; at any depth the pattern
    // may match the last segments of a longer path.
    static bool PathMatches(const XiString& path, const XiString& pattern, XiPathDepth reach);
    // False when no place below the place of the path can match the
    // pattern (PathMatches with the same reach): the walks over the places
    // pass over their children.
    static bool MayMatchBelow(const XiString& path, const XiString& pattern, XiPathDepth reach);
    void SelectByPath(const XiString& pattern, XiPathDepth reach);
    void SetHiddenByPath(const XiString& pattern, bool hidden, XiPathDepth reach);
    void SetStateByPath(const XiString& pattern, int16_t depth, bool expanded, XiPathDepth reach);
    XiString SelectedNodeName();
    XiString SelectedViewName();
    // The path of the first matching place after the start's; empty when none.
    XiString FindNodePath(const XiString& start, const XiString& pattern, XiPathDepth reach);
    [[nodiscard]] bool FocusByPath(const XiString& pattern, XiPathDepth reach);

    // Read access.
    // The look and switches of the definition.
    const XiCvTreeV2Look& Look() const noexcept { return look_; }
    const XiCvTreeV2BarIds& BarIds() const noexcept { return barIds_; }
    const XiCvTreeV2Splitter& Splitter() const noexcept { return splitter_; }
    XiCvTreeScriptNodeV2Imp& RootNode() const noexcept { return *root_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    int32_t GetHorizontalOffset() const noexcept { return offset_; }
    XiCvTreeDisplayNodeImp* GetFocusRow() const noexcept { return focus_.Get(); }
    bool IsRefreshed() const noexcept { return refreshed_; }
    bool IsFullRepaint() const noexcept { return fullRepaint_; }
    // Splits the view with the splitter bar's top at the window position (-1 joins it).
    void SetSplitPosition(int32_t y);
    int32_t GetUpdateDepth() const noexcept { return updateDepth_; }
    XiCvTreeViewportImp* GetFirstPane() const noexcept { return firstPane_.Get(); }
    XiCvTreeViewportImp* GetSecondPane() const noexcept { return secondPane_.Get(); }
    // The pane that took the last press; keys go to it.
    XiCvTreeViewportImp* GetCurrentPane() const noexcept {
        return currentPane_ ? currentPane_ : firstPane_.Get();
    }
    bool IsSplit() const noexcept { return splitter_.position_ >= 0 && secondPane_.IsSet(); }
    int32_t GetRepaintCount() const noexcept { return repaint_.GetCount(); }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }

private:
    // The cached row of the place, or a new one taken into the cache.
    XiHandle<XiCvTreeDisplayNodeImp> RowForPlace(const XiCvTreeViewIndex& place);
    void Initialise();
    void LoadBitmaps();
    // The row after a numbered, shown row, found from that row's place
    // without walking from the top; empty when the place gives no answer
    // and the walk must decide.
    void RowAfter(XiHandle<XiCvTreeDisplayNodeImp>& out, const XiCvTreeDisplayNodeImp& previous);
    XiColor EvalColour(int32_t which, XiColor& out);
    // Lays the panes and the horizontal bar out for the control rectangle.
    void LayoutPanes(const XiRect& control);
    XiRect PaneRect(const XiRect& control) const;
    XinWindow* MakeHorizontalBar(const XiRect& rect);
    void ReadSpacing(XiResourceImp& reader, int32_t index);
    // A splitter drag ended at the window position: near the top or bottom
    // the split goes, elsewhere the view splits there.
    void ReleaseSplitter(int32_t y);
    // The pointer moved with a row held: far enough from the press, a row
    // that may be dragged is selected and dragged.
    void MoveHeldRow(const XiPoint& point);
    // The row under a point of the window in the first pane, else in the
    // second while split; with its element when asked.
    void HitAt(const XiPoint& point, XiHandle<XiCvTreeDisplayNodeImp>& row,
               XiHandle<XiNodeElementV2Imp>* element);
    void ShowMenu(const XiString& name, const XiPoint& point);

    bool refreshed_ = false;
    XiString popupMenu_;                     // 3627
    XiHandle<XiCvDropInfoImp> dropInfo_;     // 3687
    ActionExpression text_;                  // 1754; bound, never evaluated here
    XiHandle<XiCvTreeScriptNodeV2Imp> root_; // never empty
    int32_t spacing_[4] = {6, 6, 0, 0};      // 1686-1689: top, left, bottom, right
    XiFontHandle font_;                      // 1557
    XiCvTreeV2Look look_;
    XiHandle<XiCvTreeViewportImp> firstPane_, secondPane_;
    XiCvTreeV2BarIds barIds_;
    XiCvTreeV2Splitter splitter_;
    XiHandleArray rows_{10};        // the display-row cache
    XiHandleArray currentRows_{10}; // rows whose actions run, innermost last
    XiHandleArray repaint_{10};     // rows whose look changed since the last paint
    XiCvTreeV2RowState rowState_;
    int32_t rowCount_ = -1;
    XiHandle<XiNodeElementV2Imp> tracking_;
    XiHandle<XiCvTreeDisplayNodeImp> focus_, anchor_;
    int32_t updateDepth_ = 0;
    // While a state change by path expands its rows the count and the panes'
    // layout wait for its end (each row's change would count every row):
    // expandBatch_ is set for that time, layoutOwed_ once a row changed.
    bool expandBatch_ = false, layoutOwed_ = false;
    bool rowPopup_ = false;
    XiPressKeys pressKeys_;                       // modifiers of the last press
    bool elementPress_ = false;                   // an element took the last press
    XiCvTreeViewportImp* currentPane_ = nullptr;  // one of the two panes; null: the first
    XiHandle<XiCvTreeDisplayNodeImp> held_;       // the row under the last press
    XiPoint pressPoint_{-1, -1};                  // where the last press was; (-1, -1) after a drag start
    ActionExpression colours_[3];                 // 3097, 3098, 3099
    XinWindow* horizontalBar_ = nullptr;          // owned
    int32_t offset_ = 0;                          // 0..300 pixels
    bool fullRepaint_ = true;
    XiCvInterfaceImp* interface_ = nullptr; // only while the definition is read
};

// The hook of the self-drawn tree: bind (7), refresh (8) and changed
// objects (10); the saved state and the snapshot (13, 14, 17) do nothing.
class XiCvTreeV2HookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvTreeV2HookImp, XiCvHookImp)

public:
    explicit XiCvTreeV2HookImp(XiCvTreeV2Imp* tree) noexcept : XiCvHookImp(tree) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes) override;
    void WriteLayout(XiResNodeBuilder& builder) override { (void)builder; }
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override {
        (void)reader, (void)options;
    }
    void WriteState(XiResNodeBuilder& builder) override { (void)builder; }

private:
    XiCvTreeV2Imp& Tree() const noexcept { return static_cast<XiCvTreeV2Imp&>(*GetControl()); }
};

// Registers the tree's creator under 3108 and 3621.
void RegisterRuntimeTreeV2();
