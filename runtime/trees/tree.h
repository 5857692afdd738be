#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/array.h"
#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/trees/tree_node.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/windows/hook.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/tree/res_tree.h"

class XiCvInterfaceImp;

// The object id of the first-generation tree in the object map.
constexpr XiResKeywordId kXiTypeTree = 3106;
// The interface's native-window flag is set where a tree is built (code 101).
constexpr XiStringId kXiMsgTreeInNativeWindow = 3130;

enum XiCvTreeKeyword : XiResKeywordId {
    kXiKwTreeColor1 = 3097,
    kXiKwTreeColor2 = 3098,
    kXiKwTreeColor3 = 3099,
    kXiKwTreeColor4 = 3423,
    kXiKwTreeClippedTip = 3677,
    kXiKwTreeSplitAllowed = 3727,
    kXiKwTreeState = 3170,
    kXiKwTreeStateId = 1050,
    kXiKwTreeStateView = 3325,
    kXiKwTreeStateFirst = 1513,
    kXiKwTreeStateSecond = 1515,
    kXiKwTreeSnapshot = 3621,
};

// The first-generation runtime tree: the defined hierarchy control bound to
// the project's data. Its definition names the top-level nodes (action
// nodes, or one database node whose rows become the nodes), a text and four
// colour expressions, a popup menu, drag-and-drop rules and a few
// switches. It binds once, fills on its first refresh, follows changed
// objects (queued while a mouse handler runs) and writes its visual state.
//
// States: unbound -> bound (BindNames, once) -> refreshed (first Refresh,
// which opens the data). While deferring (between BeginDeferChanges and
// EndDeferChanges of the outermost mouse handler) DataChanged queues.
class XiCvTreeImp : public XiResHierControlImp {
    XI_TYPE_KIND(XiCvTreeImp, XiResHierControlImp)

public:
    // A tree without definition (a derived tree reads its own): an empty root.
    XiCvTreeImp();
    // Reads the definition at the reader for the interface.
    XiCvTreeImp(XiResourceImp& reader, XiCvInterfaceImp* interface);
    ~XiCvTreeImp() override;
    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // One property of the definition; other keywords go to the hierarchy
    // control's reader.
    virtual bool ReadProperty(XiResourceImp& reader, XiCvInterfaceImp* interface);
    bool ReadProperty(XiResourceImp& reader) override { return ReadProperty(reader, interface_); }
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // Tab and Shift+Tab, and every key without a focus node, pass on at
    // once; the focus node filters the rest before the hierarchy control,
    // and a character typed on an open node picks its child by shortcut.
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    // The mouse handlers run inside the bracket that defers changed objects.
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseUp(XiMouseEvent& record) override;
    bool OnMouseDoubleClick(XiMouseEvent& record) override;
    bool OnMouseMove(XiMouseEvent& record) override;
    // Drags from the window layer: over (choice of the drop target node,
    // auto-scroll near the edges), leaving and dropping.
    bool CanDrop(XiDropEvent& record) override;
    bool Drop(XiDropEvent& record) override;
    void OnDrop31() override { DragLeave(); }
    // With the clipped-tip flag (3677) each shown node whose text the new
    // size cuts off gets its full text as tip, and the others lose it.
    void SetRect(const XiRect& rect, bool redraw) override;
    void OnSize(XiSizeEvent& record) override;
    // The context-menu key: the focus node's menu, else the tree's.
    bool OnContextMenu() override;

    // The answer is the record's accept flag; false outside an active tree.
    bool DragOver(XiCvDropRecord& record);
    // Puts back the selection of the last selection change before the drag.
    void DragLeave();
    // The drop target node, else the tree's own rules, take the drop.
    bool DropHere(XiCvDropRecord& record);
    bool IsDragOver() const noexcept { return dragOver_; }
    const XiHandle<XiCvTreeAbstractNodeImp>& GetDropTarget() const noexcept { return dropTarget_; }
    // Squared distance the pointer must pass, button held, to start a drag.
    static constexpr int32_t kDragStartDistance2 = 25;

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    virtual void Refresh();
    void DataChanged(const XiHandleArray& changes);
    void SaveState(XiResNodeBuilder& builder);
    void RestoreState(XiResourceImp& reader);
    void WriteTestState(XiResNodeBuilder& builder);
    // The bracket round a mouse handler: true when this call owns it.
    [[nodiscard]] bool BeginDeferChanges();
    void EndDeferChanges();
    bool WantsResizeRemeasure() const noexcept { return clippedTip_; }
    // Lays the rows out again and repaints; outside a window only marks the
    // layout out of date.
    void Relayout();

    XiCvTreeAbstractNodeImp& RootNode() const { return static_cast<XiCvTreeAbstractNodeImp&>(*GetRoot()); }
    bool IsRefreshed() const noexcept { return refreshed_; }
    bool IsBound() const noexcept { return bound_; }
    int32_t GetQueuedChangeCount() const noexcept { return static_cast<int32_t>(queued_.size()); }
    bool IsMultipleSelection() const noexcept { return multipleSelection_; }
    const XiString& GetPopupMenuName() const noexcept { return popupMenu_; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    // The colour words: 1 connectors, 2 the current node's connector,
    // 3 disabled nodes, 4 the background.
    XiColor GetColorWord(int32_t which) const;
    // The tree's own text (the text expression's value).
    const XiString& GetTreeText() const noexcept { return text_; }

    // Selection, focus and the operations of the tree statements.
    //
    // The hierarchy control's mouse and key handling reach the tree through
    // the overrides below, so a click or a key that moves the focus makes the
    // node's record current and a node that joins the selection runs its
    // select action, as the tree statements do.
    //
    // Moves the focus (the hierarchy control's current node); clearSelection
    // empties the selection first. While the focus does not follow the
    // pointer (a press on an expand box, paging keys) a focus node that can
    // be seen stays. A node that gets the focus makes its rows current.
    void SetCurrentNode(const XiHierNodeHandle& node, bool clearSelection) override;
    void SetFocusNode(const XiHandle<XiCvTreeAbstractNodeImp>& node, bool clearSelection) {
        SetCurrentNode(XiHierNodeHandle(node.Get()), clearSelection);
    }
    XiCvTreeAbstractNodeImp* GetFocusNode() const;
    // Tells the nodes that joined the selection since the last change (each
    // once until it leaves it again), keeps the selection's snapshot and
    // rebuilds the hierarchy control's selection list.
    void SelectionChanged();
    void RebuildSelection() override { SelectionChanged(); }
    int32_t GetSelectionChangeCount() const noexcept { return selectionChanges_; }
    // An element of a node activated by a key or a click (its expand box):
    // it runs with the node as the running node and the node's rows loaded.
    void ActivateElement(const XiHierNodeHandle& node, const XiHandle<XiNodeElementImp>& element) override;
    // Shift-clicks and shift-keys extend the selection only between nodes
    // that may be selected together, and only while the focus follows.
    bool CanExtendSelection(const XiHierNodeHandle& from, const XiHierNodeHandle& to) override;
    void ExtendSelectionTo(int32_t position, XiExtendClear others, XiExtendWalk walk) override;
    // Whether the node may join the selection: with the multiple flag only
    // a row node of the first selected node's template, both allowing it;
    // without it the first selected node is deselected first.
    bool CanSelectNode(const XiHierNodeHandle& node) override;
    // Two row nodes of one template that both allow multiple selection.
    static bool SameNodeKind(const XiCvTreeAbstractNodeImp& a, const XiCvTreeAbstractNodeImp& b);
    void NodesByPath(XiHandleArray& out, const XiString& path, XiPathDepth depth);
    void FindNodeByPath(XiHandle<XiCvTreeAbstractNodeImp>& out, const XiString& path, XiPathDepth depth);
    void SelectNodesByPath(const XiString& path, bool select, XiPathDepth depth);
    void HideNodesByPath(const XiString& path, bool hide, XiPathDepth depth);
    void ExpandNodesByPath(const XiString& path, int32_t levels, bool expand, XiPathDepth depth);
    void GetFirstSelectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out);
    void GetSelectedNodePath(XiString& out);
    void GetSelectedViewName(XiString& out);
    // Empties the iteration list and fills it with the selected nodes;
    // true when it is not empty.
    bool CollectSelectedNodes();
    int32_t GetCollectedCount() const noexcept { return collected_.GetCount(); }
    // Drops the head of the iteration list; the new head, empty when none.
    void NextCollectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out);
    void PushRunningNode(const XiHandle<XiCvTreeAbstractNodeImp>& node) { running_.Append(node); }
    void PopRunningNode() {
        if (running_.GetCount() > 0)
            running_.RemoveAt(running_.GetCount() - 1);
    }
    void GetRunningNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const;
    // Drags the rows of the selected nodes that may be dragged, in display
    // order; none may: no drag. True when a drop target took them.
    bool BeginDrag();
    XiCvInterfaceImp* GetRuntimeInterface() const;

private:
    enum class TopLevel { kDatabase = 1, kActions = 2, kNothing = 3 };
    // Clears the selection for the drag's highlights and repaints once.
    void EnterDragOver();
    void ClearDropTarget();
    // The node under a point of the control's window, empty for none.
    XiHandle<XiCvTreeAbstractNodeImp> NodeAt(const XiPoint& point) const;
    bool PressDown(XiMouseEvent& record);
    bool Release(XiMouseEvent& record);
    bool Move(XiMouseEvent& record);
    // The popup button's release: the focus node's, the tree's or the
    // interface's menu, the first that has one.
    void ShowReleasePopup(const XiPoint& point);
    void UpdateClippedTips();
    void ReadDefinition(XiResourceImp& reader);
    // Stores the colour expression's value, or the colour's default when it
    // gives none.
    void ApplyColor(int32_t which, ActionExpression& expression, const XiExprContext& context);
    void SetColorWord(int32_t which, XiColor color);
    bool RefersTo(const XiHandleArray& changes, const ActionExpression& expression) const;

    bool focusFollow_ = true;
    bool deferring_ = false;
    bool refreshed_ = false;
    bool bound_ = false;
    bool releasePending_ = false;
    std::optional<XiMouseEvent> pendingRelease_; // a release that came while a handler ran
    // The press the drag start measures from; held until the release.
    XiHandle<XiCvTreeAbstractNodeImp> pressNode_;
    XiPoint pressPoint_{};
    bool buttonHeld_ = false;
    XiString popupMenu_;
    bool clippedTip_ = false;
    XiHandleArray collected_{10};
    bool releaseActs_ = true;
    XiHandle<XiCvTreeAbstractNodeImp> dropTarget_;
    bool pressOnNode_ = false, pressOnText_ = false, dragOver_ = false;
    XiHandleArray selectionSnapshot_{10};
    XiHandleArray running_{10}; // the nodes whose actions run, innermost last
    TopLevel topLevel_ = TopLevel::kNothing;
    std::vector<std::unique_ptr<XiHandleArray>> queued_; // copies of changed-object lists
    XiHandle<XiCvDropInfoImp> dropInfo_;
    ActionExpression textExpression_;
    bool multipleSelection_ = true;
    ActionExpression colors_[4]; // 3097, 3098, 3099, 3423
    XiColor colorWords_[4] = {0x80000000u, 0x80000000u, 0x808080u, 0};
    XiString text_;
    XiCvInterfaceImp* interface_ = nullptr; // only while the definition is read
    int32_t selectionChanges_ = 0;
    bool restoringSnapshot_ = false; // DragLeave puts back a selection that was allowed once
};

// The hook of the first-generation tree: bind (7), refresh (8), changed
// objects (10), saved state (13, 14) and the test snapshot (17).
class XiCvTreeHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvTreeHookImp, XiCvHookImp)

public:
    explicit XiCvTreeHookImp(XiCvTreeImp* tree) noexcept : XiCvHookImp(tree) {}

    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    void ObjectChanged(const XiHandleArray& changes) override;
    void WriteLayout(XiResNodeBuilder& builder) override;
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override;
    void WriteState(XiResNodeBuilder& builder) override;

private:
    XiCvTreeImp& Tree() const noexcept { return static_cast<XiCvTreeImp&>(*GetControl()); }
};

// Registers the tree's creator under 3106.
void RegisterRuntimeTree();
