/*
 * Splits slash-separated node paths into patterns, finds the nodes they name, and selects, hides
 * or expands those nodes. A path runs through the splitter into a recursive walk down the child
 * arrays, which appends matches to a handle array, and the tree operations then loop over that
 * array. Building a path text, finding the root and passing on change counts go the other way, up
 * the parent links. Searches start below a node, so the root turns up only when a path has no
 * elements.
 */
#include "runtime/trees/tree_v2.h"

#include <string>

#include "runtime/controls/bound_control.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "xin/window_ops.h"

namespace {

// fn(node) for every node below the start (not the start), depth first;
// stops when fn answers true, and answers whether it stopped.
template <class Fn> bool WalkBelow(XiCvTreeV2NodeImp& start, Fn&& fn) {
    for (int32_t i = 0; i < start.GetChildCount(); ++i) {
        XiCvTreeV2NodeImp* child = start.ChildAt(i);
        if (fn(*child) || WalkBelow(*child, fn))
            return true;
    }
    return false;
}

// Both strings are read byte by byte. Reaching a "*" first lets it stand for nothing and notes
// where to resume; the run is lengthened only when a later character fails to match.
bool Matches(const char* text, const char* pattern) {
    // Backtracking over the last "*" keeps this linear in practice.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            // Lets the last "*" take one more character and tries again. Text "abcbd" with pattern
            // "a*bd" fails at "c", then at the first "c" again, and succeeds once "*" stands for
            // "bc".
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be "*", each standing for
    // nothing: "ab*" matches "ab", while "ab?" does not.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Appends the nodes below the node that the elements from index name.
void Collect(XiCvTreeV2NodeImp& node, const std::vector<XiString>& elements, size_t index, XiPathDepth reach,
             XiHandleArray& out) {
    // Once the first element has matched, the others must name children level by level, hence
    // kFromTop in the inner call. A node is therefore appended at most once per search. The
    // elements must not be empty, which FindNodesByPath checks beforehand.
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        XiCvTreeV2NodeImp* child = node.ChildAt(i);
        if (XiCvNodeTextMatches(child->GetText(), elements[index])) {
            if (index + 1 == elements.size())
                out.Append(XiHandle<XiCvTreeV2NodeImp>(child));
            else
                Collect(*child, elements, index + 1, XiPathDepth::kFromTop, out);
        }
        // Goes on below a child that matched as well, since a deeper node may match the first
        // element too: "a/b" finds b in a tree a > a > b.
        if (reach == XiPathDepth::kAnyDepth)
            Collect(*child, elements, index, XiPathDepth::kAnyDepth, out);
    }
}

// The node itself changes whatever levels is; 0 or less stops there, and 2 reaches its
// grandchildren.
void SetExpandedDeep(XiCvTreeV2NodeImp& node, int32_t levels, bool expand) {
    node.SetExpanded(expand);
    if (levels <= 0)
        return;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        SetExpandedDeep(*node.ChildAt(i), levels - 1, expand);
}

} // namespace

// "/a\/b/c" gives "a/b" and "c", while "" and "/" give no elements. The last element is added
// after the loop even when empty, so "a/" gives "a" and "". A backslash before any other character
// stays in the text.
std::vector<XiString> XiCvSplitNodePath(const XiString& path) {
    std::vector<XiString> elements;
    const std::string text(path.c_str());
    size_t i = 0;
    if (!text.empty() && text[0] == '/')
        i = 1;
    if (i >= text.size())
        return elements;
    std::string element;
    for (; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/') {
            element += '/';
            ++i;
        } else if (text[i] == '/') {
            elements.emplace_back(element.c_str());
            element.clear();
        } else {
            element += text[i];
        }
    }
    elements.emplace_back(element.c_str());
    return elements;
}

bool XiCvNodeTextMatches(const XiString& text, const XiString& pattern) {
    return Matches(text.c_str(), pattern.c_str());
}

XiString XiCvEscapeNodeText(const XiString& text) {
    std::string out;
    for (const char* p = text.c_str(); *p; ++p) {
        if (*p == '/')
            out += '\\';
        out += *p;
    }
    return XiString(out.c_str());
}

// "a" and "b" give "a/b", as do "a/" and "/b", where one slash is dropped. An empty name still
// gets the separator, so "a" and "" give "a/".
XiString XiCvJoinNodePath(const XiString& parentPath, const XiString& name) {
    std::string parent(parentPath.c_str());
    const std::string tail(name.c_str());
    if (!parent.empty()) {
        const bool parentEnds = parent.back() == '/';
        const bool nameBegins = !tail.empty() && tail.front() == '/';
        if (!parentEnds && !nameBegins)
            parent += '/';
        else if (parentEnds && nameBegins)
            parent.pop_back();
    }
    return XiString((parent + tail).c_str());
}

// --- Nodes -----------------------------------------------------------------------

XiCvTreeV2NodeImp* XiCvTreeV2NodeImp::AddChild(const XiHandle<XiCvTreeV2NodeImp>& child) {
    assert(child.IsSet());
    child->parent_ = this;
    children_.Append(child);
    return child.Get();
}

XiCvTreeV2NodeImp* XiCvTreeV2NodeImp::GetRoot() {
    XiCvTreeV2NodeImp* node = this;
    while (node->parent_)
        node = node->parent_;
    return node;
}

bool XiCvTreeV2NodeImp::FindNodesByPath(const XiString& path, XiHandleArray& out, int32_t flags,
                                        XiPathDepth depth) {
    (void)flags;
    // The array may already hold nodes from an earlier search, so success is measured by its
    // growth and not by its count.
    const int32_t before = out.GetCount();
    XiCvTreeV2NodeImp* start = path.c_str()[0] == '/' ? GetRoot() : this;
    const std::vector<XiString> elements = XiCvSplitNodePath(path);
    if (elements.empty())
        out.Append(XiHandle<XiCvTreeV2NodeImp>(start));
    else
        Collect(*start, elements, 0, depth, out);
    return out.GetCount() > before;
}

void XiCvTreeV2NodeImp::GetPathText(XiString& out, bool withParents) const {
    const XiString own = XiCvEscapeNodeText(text_);
    // The recursion ends at a child of the root, which keeps the root's text out. For root > a >
    // "b/c" the result is "a/b\/c".
    if (!withParents || !parent_ || !parent_->parent_) {
        out = own;
        return;
    }
    XiString head;
    parent_->GetPathText(head, true);
    out = XiString((std::string(head.c_str()) + "/" + own.c_str()).c_str());
}

// Counts on this node and then on each ancestor up to the root. The call is virtual, so a derived
// parent can react on the way.
void XiCvTreeV2NodeImp::NodeChanged(bool flag) {
    ++nodeChanged_;
    if (parent_)
        parent_->NodeChanged(flag);
}

void XiCvTreeV2NodeImp::TreeChanged(bool flag) {
    ++treeChanged_;
    if (parent_)
        parent_->TreeChanged(flag);
}

// --- The tree ---------------------------------------------------------------------

XiCvTreeV2BaseImp::XiCvTreeV2BaseImp(int32_t id)
    : XiSelfDrawnImp(id, XiRect{}), id_(id), root_(XiMake<XiCvTreeV2NodeImp>(XiString())) {}

void XiCvTreeV2BaseImp::NodesByPath(XiHandleArray& out, const XiString& path, XiPathDepth depth) const {
    (void)root_->FindNodesByPath(path, out, 0, depth);
}

void XiCvTreeV2BaseImp::SelectNodesByPath(const XiString& path, bool select, XiPathDepth depth) {
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, depth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes.AtAs<XiCvTreeV2NodeImp>(i)->SetSelected(select);
}

void XiCvTreeV2BaseImp::HideNodesByPath(const XiString& path, bool hide, XiPathDepth depth) {
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, depth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes.AtAs<XiCvTreeV2NodeImp>(i)->SetHidden(hide);
}

void XiCvTreeV2BaseImp::ExpandNodesByPath(const XiString& path, int32_t levels, bool expand,
                                          XiPathDepth depth) {
    // Recorded before the search, so a path that names no node is still reported as the last
    // expansion.
    lastExpansion_ = Expansion{path, levels, expand, depth};
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, depth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        SetExpandedDeep(*nodes.AtAs<XiCvTreeV2NodeImp>(i), levels, expand);
}

bool XiCvTreeV2NodeImp::CanDrag(const XiCvContext& context) {
    if (dropInfo_.IsEmpty())
        return false;
    ActionExpression& condition = dropInfo_->GetDropCondition();
    if (condition.IsEmpty())
        return dragAllowed_;
    XiHandle<XiCvDropInfoImp> keep = dropInfo_; // the expression may replace the rules
    XiValue allowed;
    condition.Evaluate(allowed, XiExprContext(context), false);
    // An expression that yields no value or a null one refuses the drag.
    return allowed.IsSet() && !allowed->IsNull() && allowed.AsBoolean();
}

void XiCvTreeV2BaseImp::CollectSelectedNodes(XiHandleArray& out) const {
    WalkBelow(GetRoot(), [&](XiCvTreeV2NodeImp& node) {
        if (node.IsSelected())
            out.Append(XiHandle<XiCvTreeV2NodeImp>(&node));
        // Answering false keeps the walk going through the whole tree; GetFirstSelectedNode
        // answers true to end it at the first hit.
        return false;
    });
}

void XiCvTreeV2BaseImp::GetFirstSelectedNode(XiHandle<XiCvTreeV2NodeImp>& out) const {
    out.Reset();
    WalkBelow(*root_, [&](XiCvTreeV2NodeImp& node) {
        if (!node.IsSelected())
            return false;
        out = XiHandle<XiCvTreeV2NodeImp>(&node);
        return true;
    });
}

void XiCvTreeV2BaseImp::GetSelectedNodePath(XiString& out) const {
    out = XiString();
    XiHandle<XiCvTreeV2NodeImp> node;
    GetFirstSelectedNode(node);
    if (node.IsSet())
        node->GetPathText(out, true);
}

void XiCvTreeV2BaseImp::GetSelectedViewName(XiString& out) const {
    out = XiString();
    XiHandle<XiCvTreeV2NodeImp> node;
    GetFirstSelectedNode(node);
    // Only the first selected node counts: if it has no view the name stays empty, even when a
    // later selected node has one.
    if (node.IsSet() && node->GetView().IsSet())
        out = node->GetView()->GetName();
}

void XiCvTreeV2BaseImp::GetRunningNode(XiHandle<XiCvTreeV2NodeImp>& out) const {
    out.Reset();
    if (running_.GetCount() > 0)
        out = XiHandle<XiCvTreeV2NodeImp>(running_.AtAs<XiCvTreeV2NodeImp>(running_.GetCount() - 1));
}
