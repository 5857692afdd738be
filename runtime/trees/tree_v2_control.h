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
#include "runtime/trees/tree_v2_paint_state.h"
#include "runtime/trees/tree_v2_panes.h"
#include "runtime/trees/tree_v2_row_state.h"
#include "runtime/trees/tree_v2_splitter.h"
#include "runtime/trees/tree_v2_viewport.h"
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
    XiCvTreeDisplayNodeImp* GetFocusRow() const noexcept { return focus_.Get(); }
    // Splits the view with the splitter bar's top at the window position (-1 joins it).
    void SetSplitPosition(int32_t y);
    // The panes, the one pressed last and the rows' horizontal offset.
    const XiCvTreeV2Panes& Panes() const noexcept { return panes_; }
    bool IsSplit() const noexcept { return splitter_.position_ >= 0 && panes_.second_.IsSet(); }
    // The repaint set, the update brackets and whether the tree was refreshed.
    const XiCvTreeV2PaintState& PaintState() const noexcept { return paint_; }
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

    XiString popupMenu_;                     // 3627
    XiHandle<XiCvDropInfoImp> dropInfo_;     // 3687
    ActionExpression text_;                  // 1754; bound, never evaluated here
    XiHandle<XiCvTreeScriptNodeV2Imp> root_; // never empty
    int32_t spacing_[4] = {6, 6, 0, 0};      // 1686-1689: top, left, bottom, right
    XiFontHandle font_;                      // 1557
    XiCvTreeV2Look look_;
    XiCvTreeV2Panes panes_;
    XiCvTreeV2BarIds barIds_;
    XiCvTreeV2Splitter splitter_;
    XiHandleArray rows_{10};        // the display-row cache
    XiHandleArray currentRows_{10}; // rows whose actions run, innermost last
    XiCvTreeV2PaintState paint_;
    XiCvTreeV2RowState rowState_;
    int32_t rowCount_ = -1;
    XiHandle<XiNodeElementV2Imp> tracking_;
    XiHandle<XiCvTreeDisplayNodeImp> focus_, anchor_;
    // While a state change by path expands its rows the count and the panes'
    // layout wait for its end (each row's change would count every row):
    // expandBatch_ is set for that time, layoutOwed_ once a row changed.
    bool expandBatch_ = false, layoutOwed_ = false;
    bool rowPopup_ = false;
    XiPressKeys pressKeys_;                 // modifiers of the last press
    bool elementPress_ = false;             // an element took the last press
    XiHandle<XiCvTreeDisplayNodeImp> held_; // the row under the last press
    XiPoint pressPoint_{-1, -1};            // where the last press was; (-1, -1) after a drag start
    ActionExpression colours_[3];           // 3097, 3098, 3099
    XinWindow* horizontalBar_ = nullptr;    // owned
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
