#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "runtime/trees/node_path.h"
#include "runtime/windows/drop_info.h"
#include "xi/controls/self_drawn.h"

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

// The second-generation tree's recording forms, until its self-drawn
// display replaces them.

// A node of a second-generation tree: its text, its children in order, the states
// the tree statements change (selected, hidden, expanded) and, for a node
// that shows a record, the record and the view that supplies it. The
// parent holds its children; the link back is not counted.
class XiCvTreeV2NodeImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeV2NodeImp)

public:
    explicit XiCvTreeV2NodeImp(const XiString& text) : text_(text) {}

    // Appends the child and becomes its parent; the child returned.
    XiCvTreeV2NodeImp* AddChild(const XiHandle<XiCvTreeV2NodeImp>& child);
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // REQUIRES: 0 <= index < GetChildCount().
    XiCvTreeV2NodeImp* ChildAt(int32_t index) const noexcept {
        assert(index >= 0 && index < children_.GetCount());
        return children_.AtAs<XiCvTreeV2NodeImp>(index);
    }
    XiCvTreeV2NodeImp* GetParent() const noexcept { return parent_; }
    const XiString& GetText() const noexcept { return text_; }

    // Collects (appends, depth first) the nodes below this one that the
    // path names; with kAnyDepth the first element may match at any depth.
    // A path that begins with "/" starts at the root; an empty path names
    // the start node itself. True when any was found.
    bool FindNodesByPath(const XiString& path, XiHandleArray& out, int32_t flags, XiPathDepth depth);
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
    XiCvTreeV2NodeImp* GetRoot();

private:
    XiString text_;
    XiHandleArray children_{10};          // XiCvTreeV2NodeImp in order
    XiCvTreeV2NodeImp* parent_ = nullptr; // not counted
    bool selected_ = false, hidden_ = false, expanded_ = false;
    XiDbRowGroup rowGroup_; // empty for a plain node
    XiDbView view_;
    XiHandle<XiCvDropInfoImp> dropInfo_; // empty: no drags, no drops
    bool dragAllowed_ = false;
    int32_t nodeChanged_ = 0, treeChanged_ = 0;
};

// The second-generation tree's base: an invisible root over the nodes, the
// focus node, the stack of nodes whose actions run, and the path
// operations. It records what it is asked.
class XiCvTreeV2BaseImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiCvTreeV2BaseImp, XiSelfDrawnImp)

public:
    explicit XiCvTreeV2BaseImp(int32_t id);

    int32_t GetId() const override { return id_ > 0 ? id_ : XiSelfDrawnImp::GetId(); }
    XiCvTreeV2NodeImp& GetRoot() const noexcept { return *root_; }

    // Every node the path names below the root, depth first.
    void NodesByPath(XiHandleArray& out, const XiString& path, XiPathDepth depth) const;
    void SelectNodesByPath(const XiString& path, bool select, XiPathDepth depth);
    void HideNodesByPath(const XiString& path, bool hide, XiPathDepth depth);
    // Each named node and its descendants down to levels below it open (or close).
    void ExpandNodesByPath(const XiString& path, int32_t levels, bool expand, XiPathDepth depth);
    // The first selected node, depth first from the root; empty when none.
    void GetFirstSelectedNode(XiHandle<XiCvTreeV2NodeImp>& out) const;
    // Appends the selected nodes, depth first.
    void CollectSelectedNodes(XiHandleArray& out) const;
    void GetSelectedNodePath(XiString& out) const;
    void GetSelectedViewName(XiString& out) const;
    void SetFocusNode(XiCvTreeV2NodeImp* node) noexcept { focusNode_ = node; }
    XiCvTreeV2NodeImp* GetFocusNode() const noexcept { return focusNode_; }

    // The stack of nodes whose actions run.
    void PushRunningNode(const XiHandle<XiCvTreeV2NodeImp>& node) { running_.Append(node); }
    void PopRunningNode() {
        if (running_.GetCount() > 0)
            running_.RemoveAt(running_.GetCount() - 1);
    }
    void GetRunningNode(XiHandle<XiCvTreeV2NodeImp>& out) const;

    // The arguments of the last expansion, for those who watch the tree.
    struct Expansion {
        XiString path;
        int32_t levels = -1;
        bool expand = false;
        XiPathDepth depth = XiPathDepth::kFromTop;
    };
    const Expansion& GetLastExpansion() const noexcept { return lastExpansion_; }

private:
    int32_t id_;
    XiHandle<XiCvTreeV2NodeImp> root_;       // never empty
    XiCvTreeV2NodeImp* focusNode_ = nullptr; // held by the node tree
    XiHandleArray running_{10};
    Expansion lastExpansion_;
};

// The parent path and the name joined by exactly one "/" (nothing added to
// an empty parent path).
XiString XiCvJoinNodePath(const XiString& parentPath, const XiString& name);

// The self-drawn control itself derives from the base above.
#include "runtime/trees/tree_v2_control.h"
