#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/windows/drop_info.h"
#include "xi/classes/control.h"

// Node paths of the runtime trees: node texts joined with "/", where a "/"
// inside a text is written "\/"; a path that begins with "/" starts at the
// root. Each element is a pattern matched case-sensitively against a
// node's text, "*" standing for any run of characters and "?" for one.

// The elements of the path, escapes resolved; a leading "/" gives no element.
std::vector<XiString> XiCvSplitNodePath(const XiString& path);
// Whether the text matches the pattern element.
bool XiCvNodeTextMatches(const XiString& text, const XiString& pattern);
// The text with every "/" written "\/".
XiString XiCvEscapeNodeText(const XiString& text);

// A node of a runtime tree: its text, its children in order, the states
// the tree statements change (selected, hidden, expanded) and, for a node
// that shows a record, the record and the view that supplies it. The
// parent holds its children; the link back is not counted.
class XiCvTreeAbstractNodeImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeAbstractNodeImp)

public:
    explicit XiCvTreeAbstractNodeImp(const XiString& text) : text_(text) {}

    // Appends the child and becomes its parent; the child returned.
    XiCvTreeAbstractNodeImp* AddChild(const XiHandle<XiCvTreeAbstractNodeImp>& child);
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // REQUIRES: 0 <= index < GetChildCount().
    XiCvTreeAbstractNodeImp* ChildAt(int32_t index) const noexcept {
        assert(index >= 0 && index < children_.GetCount());
        return children_.AtAs<XiCvTreeAbstractNodeImp>(index);
    }
    XiCvTreeAbstractNodeImp* GetParent() const noexcept { return parent_; }
    const XiString& GetText() const noexcept { return text_; }

    // Collects (appends, depth first) the nodes below this one that the
    // path names; with anyDepth the first element may match at any depth.
    // A path that begins with "/" starts at the root; an empty path names
    // the start node itself. True when any was found.
    bool FindNodesByPath(const XiString& path, XiHandleArray& out, int32_t flags, bool anyDepth);
    // The text escaped, preceded by the parents' path and "/" when asked
    // (the tree's invisible root adds nothing).
    void GetPathText(XiString& out, bool withParents) const;

    // The node became the current node of an action; passed to the parent.
    virtual void NodeChanged(bool flag);
    // A tree action changed the tree; passed to the parent.
    virtual void TreeChanged(bool flag);
    int32_t GetNodeChangedCount() const noexcept { return nodeChanged_; }
    int32_t GetTreeChangedCount() const noexcept { return treeChanged_; }

    bool IsSelected() const noexcept { return selected_; }
    void SetSelected(bool on) noexcept { selected_ = on; }
    bool IsHidden() const noexcept { return hidden_; }
    void SetHidden(bool on) noexcept { hidden_ = on; }
    bool IsExpanded() const noexcept { return expanded_; }
    // Opens or closes the node when the flag differs from its state.
    void SetExpanded(bool on) noexcept { expanded_ = on; }

    // The record a database node shows and its view; empty otherwise.
    void SetRecord(const XiDbRowGroup& group, const XiDbView& view) {
        rowGroup_ = group;
        view_ = view;
    }
    const XiDbRowGroup& GetRecord() const noexcept { return rowGroup_; }
    const XiDbView& GetView() const noexcept { return view_; }

    // The node's drag-and-drop rules; without them its row is never dragged.
    void SetDropInfo(const XiHandle<XiCvDropInfoImp>& info) { dropInfo_ = info; }
    const XiHandle<XiCvDropInfoImp>& GetDropInfo() const noexcept { return dropInfo_; }
    // What a node whose rules hold no drag expression answers (a constant
    // expression is folded into it when the rules are read).
    void SetDragAllowed(bool on) noexcept { dragAllowed_ = on; }
    // Whether the node's row may be dragged: false without drop rules; the
    // Boolean value of their drag expression in the context when they hold
    // one; else the drag-allowed flag.
    bool CanDrag(const XiCvContext& context);

    // The root of the node's tree.
    XiCvTreeAbstractNodeImp* GetRoot();

private:
    XiString text_;
    XiHandleArray children_{10};                // XiCvTreeAbstractNodeImp in order
    XiCvTreeAbstractNodeImp* parent_ = nullptr; // not counted
    bool selected_ = false, hidden_ = false, expanded_ = false;
    XiDbRowGroup rowGroup_; // empty for a plain node
    XiDbView view_;
    XiHandle<XiCvDropInfoImp> dropInfo_; // empty: no drags, no drops
    bool dragAllowed_ = false;
    int32_t nodeChanged_ = 0, treeChanged_ = 0;
};

// A node of the second-generation tree's display.
class XiCvTreeDisplayNodeImp : public XiCvTreeAbstractNodeImp {
    XI_TYPE_KIND(XiCvTreeDisplayNodeImp, XiCvTreeAbstractNodeImp)

public:
    using XiCvTreeAbstractNodeImp::XiCvTreeAbstractNodeImp;
    void GetRowGroup(XiDbRowGroup& out) const { out = GetRecord(); }
    void TreeChanged() { XiCvTreeAbstractNodeImp::TreeChanged(true); }
};

// What both tree generations share: an invisible root over the nodes, the
// focus node, the stack of nodes whose actions run, and the path
// operations. The trees record what they are asked; painting comes with
// the hierarchy control.
class XiCvTreeBaseImp : public XiControlImp {
    XI_TYPE_KIND(XiCvTreeBaseImp, XiControlImp)

public:
    explicit XiCvTreeBaseImp(int32_t id);

    int32_t GetId() const override { return id_; }
    XiCvTreeAbstractNodeImp& GetRoot() const noexcept { return *root_; }

    // Every node the path names below the root, depth first.
    void NodesByPath(XiHandleArray& out, const XiString& path, bool anyDepth) const;
    void SelectNodesByPath(const XiString& path, bool select, bool anyDepth);
    void HideNodesByPath(const XiString& path, bool hide, bool anyDepth);
    // Each named node and its descendants down to levels below it open (or close).
    void ExpandNodesByPath(const XiString& path, int32_t levels, bool expand, bool anyDepth);
    // The first selected node, depth first from the root; empty when none.
    void GetFirstSelectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const;
    // Appends the selected nodes, depth first.
    void CollectSelectedNodes(XiHandleArray& out) const;
    void GetSelectedNodePath(XiString& out) const;
    void GetSelectedViewName(XiString& out) const;
    void SetFocusNode(XiCvTreeAbstractNodeImp* node) noexcept { focusNode_ = node; }
    XiCvTreeAbstractNodeImp* GetFocusNode() const noexcept { return focusNode_; }

    // The stack of nodes whose actions run.
    void PushRunningNode(const XiHandle<XiCvTreeAbstractNodeImp>& node) { running_.Append(node); }
    void PopRunningNode() {
        if (running_.GetCount() > 0)
            running_.RemoveAt(running_.GetCount() - 1);
    }
    void GetRunningNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const;

    // The arguments of the last expansion, for those who watch the tree.
    struct Expansion {
        XiString path;
        int32_t levels = -1;
        bool expand = false;
        bool anyDepth = false;
    };
    const Expansion& GetLastExpansion() const noexcept { return lastExpansion_; }

private:
    int32_t id_;
    XiHandle<XiCvTreeAbstractNodeImp> root_;       // never empty
    XiCvTreeAbstractNodeImp* focusNode_ = nullptr; // held by the node tree
    XiHandleArray running_{10};
    Expansion lastExpansion_;
};

// The first-generation runtime tree, with its iteration list of collected
// selected nodes.
class XiCvTreeImp : public XiCvTreeBaseImp {
    XI_TYPE_KIND(XiCvTreeImp, XiCvTreeBaseImp)

public:
    explicit XiCvTreeImp(int32_t id) : XiCvTreeBaseImp(id) {}
    using XiCvTreeBaseImp::CollectSelectedNodes;

    // Empties the iteration list and fills it with the selected nodes;
    // true when it is not empty.
    bool CollectSelectedNodes();
    int32_t GetCollectedCount() const noexcept { return collected_.GetCount(); }
    // Drops the head of the iteration list; the new head, empty when none.
    void NextCollectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out);
    void FindNodeByPath(XiHandle<XiCvTreeAbstractNodeImp>& out, const XiString& path, bool anyDepth) const;
    // Drags the rows of the selected nodes out of the tree: with the table
    // of the first selected node's view, a copy of each selected node's row
    // in display order, when that first node may be dragged (its CanDrag in
    // the context of the tree's interface). True when a drop target took
    // them; false when nothing was dragged.
    bool BeginDrag();
    void SelectionChanged() noexcept { ++selectionChanges_; }
    int32_t GetSelectionChangeCount() const noexcept { return selectionChanges_; }
    // Lays the nodes out again and scrolls the node into view.
    void RecalcLayout() noexcept { ++layouts_; }
    void ScrollNodeIntoView(XiCvTreeAbstractNodeImp* node) noexcept { scrolledTo_ = node; }
    XiCvTreeAbstractNodeImp* GetScrolledNode() const noexcept { return scrolledTo_; }

private:
    XiHandleArray collected_{10};
    int32_t selectionChanges_ = 0;
    int32_t layouts_ = 0;
    XiCvTreeAbstractNodeImp* scrolledTo_ = nullptr; // held by the node tree
};

// The second-generation runtime tree: self-drawn over display nodes, filled
// on first use and rebuilt when a rebuild is pending.
class XiCvTreeV2Imp : public XiCvTreeBaseImp {
    XI_TYPE_KIND(XiCvTreeV2Imp, XiCvTreeBaseImp)

public:
    explicit XiCvTreeV2Imp(int32_t id) : XiCvTreeBaseImp(id) {}

    void EnsureLoaded() noexcept { loaded_ = true; }
    bool IsLoaded() const noexcept { return loaded_; }
    void BringUpToDate() noexcept { rebuildPending_ = false; }
    void SetRebuildPending() noexcept { rebuildPending_ = true; }
    bool IsRebuildPending() const noexcept { return rebuildPending_; }
    // The full path of the node that the parent path and the name (joined
    // by one "/") name; with anyDepth the name may stand at any depth below
    // the parent path's node (the root when empty). Empty when none.
    void FindNodePath(XiString& out, const XiString& parentPath, const XiString& name, bool anyDepth) const;
    bool FocusNodeByPath(const XiString& path, bool anyDepth);
    void NotifyRunningNode();

private:
    bool loaded_ = false;
    bool rebuildPending_ = true; // the display is built on the first use
};

// The parent path and the name joined by exactly one "/" (nothing added to
// an empty parent path).
XiString XiCvJoinNodePath(const XiString& parentPath, const XiString& name);
