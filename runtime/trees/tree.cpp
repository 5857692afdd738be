#include "runtime/trees/tree.h"

#include <string>

#include "runtime/controls/bound_control.h"
#include "runtime/windows/drag_rows.h"
#include "runtime/windows/interface.h"
#include "xin/window_ops.h"

namespace {

// fn(node) for every node below the start (not the start), depth first;
// stops when fn answers true, and answers whether it stopped.
template <class Fn> bool WalkBelow(XiCvTreeAbstractNodeImp& start, Fn&& fn) {
    for (int32_t i = 0; i < start.GetChildCount(); ++i) {
        XiCvTreeAbstractNodeImp* child = start.ChildAt(i);
        if (fn(*child) || WalkBelow(*child, fn))
            return true;
    }
    return false;
}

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
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Appends the nodes below the node that the elements from index name.
void Collect(XiCvTreeAbstractNodeImp& node, const std::vector<XiString>& elements, size_t index,
             bool anyDepth, XiHandleArray& out) {
    for (int32_t i = 0; i < node.GetChildCount(); ++i) {
        XiCvTreeAbstractNodeImp* child = node.ChildAt(i);
        if (XiCvNodeTextMatches(child->GetText(), elements[index])) {
            if (index + 1 == elements.size())
                out.Append(XiHandle<XiCvTreeAbstractNodeImp>(child));
            else
                Collect(*child, elements, index + 1, false, out);
        }
        if (anyDepth)
            Collect(*child, elements, index, true, out);
    }
}

void SetExpandedDeep(XiCvTreeAbstractNodeImp& node, int32_t levels, bool expand) {
    node.SetExpanded(expand);
    if (levels <= 0)
        return;
    for (int32_t i = 0; i < node.GetChildCount(); ++i)
        SetExpandedDeep(*node.ChildAt(i), levels - 1, expand);
}

} // namespace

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

XiCvTreeAbstractNodeImp* XiCvTreeAbstractNodeImp::AddChild(const XiHandle<XiCvTreeAbstractNodeImp>& child) {
    assert(child.IsSet());
    child->parent_ = this;
    children_.Append(child);
    return child.Get();
}

XiCvTreeAbstractNodeImp* XiCvTreeAbstractNodeImp::GetRoot() {
    XiCvTreeAbstractNodeImp* node = this;
    while (node->parent_)
        node = node->parent_;
    return node;
}

bool XiCvTreeAbstractNodeImp::FindNodesByPath(const XiString& path, XiHandleArray& out, int32_t flags,
                                              bool anyDepth) {
    (void)flags;
    const int32_t before = out.GetCount();
    XiCvTreeAbstractNodeImp* start = path.c_str()[0] == '/' ? GetRoot() : this;
    const std::vector<XiString> elements = XiCvSplitNodePath(path);
    if (elements.empty())
        out.Append(XiHandle<XiCvTreeAbstractNodeImp>(start));
    else
        Collect(*start, elements, 0, anyDepth, out);
    return out.GetCount() > before;
}

void XiCvTreeAbstractNodeImp::GetPathText(XiString& out, bool withParents) const {
    const XiString own = XiCvEscapeNodeText(text_);
    if (!withParents || !parent_ || !parent_->parent_) {
        out = own;
        return;
    }
    XiString head;
    parent_->GetPathText(head, true);
    out = XiString((std::string(head.c_str()) + "/" + own.c_str()).c_str());
}

void XiCvTreeAbstractNodeImp::NodeChanged(bool flag) {
    ++nodeChanged_;
    if (parent_)
        parent_->NodeChanged(flag);
}

void XiCvTreeAbstractNodeImp::TreeChanged(bool flag) {
    ++treeChanged_;
    if (parent_)
        parent_->TreeChanged(flag);
}

// --- Both generations -------------------------------------------------------------

XiCvTreeBaseImp::XiCvTreeBaseImp(int32_t id) : id_(id), root_(XiMake<XiCvTreeAbstractNodeImp>(XiString())) {}

void XiCvTreeBaseImp::NodesByPath(XiHandleArray& out, const XiString& path, bool anyDepth) const {
    (void)root_->FindNodesByPath(path, out, 0, anyDepth);
}

void XiCvTreeBaseImp::SelectNodesByPath(const XiString& path, bool select, bool anyDepth) {
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, anyDepth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->SetSelected(select);
}

void XiCvTreeBaseImp::HideNodesByPath(const XiString& path, bool hide, bool anyDepth) {
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, anyDepth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        nodes.AtAs<XiCvTreeAbstractNodeImp>(i)->SetHidden(hide);
}

void XiCvTreeBaseImp::ExpandNodesByPath(const XiString& path, int32_t levels, bool expand, bool anyDepth) {
    lastExpansion_ = Expansion{path, levels, expand, anyDepth};
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, anyDepth);
    for (int32_t i = 0; i < nodes.GetCount(); ++i)
        SetExpandedDeep(*nodes.AtAs<XiCvTreeAbstractNodeImp>(i), levels, expand);
}

bool XiCvTreeAbstractNodeImp::CanDrag(const XiCvContext& context) {
    if (dropInfo_.IsEmpty())
        return false;
    ActionExpression& condition = dropInfo_->GetDropCondition();
    if (condition.IsEmpty())
        return dragAllowed_;
    XiHandle<XiCvDropInfoImp> keep = dropInfo_; // the expression may replace the rules
    XiValue allowed;
    condition.Evaluate(allowed, XiExprContext(context), false);
    return allowed.IsSet() && !allowed->IsNull() && allowed.AsBoolean();
}

void XiCvTreeBaseImp::CollectSelectedNodes(XiHandleArray& out) const {
    WalkBelow(GetRoot(), [&](XiCvTreeAbstractNodeImp& node) {
        if (node.IsSelected())
            out.Append(XiHandle<XiCvTreeAbstractNodeImp>(&node));
        return false;
    });
}

void XiCvTreeBaseImp::GetFirstSelectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const {
    out.Reset();
    WalkBelow(*root_, [&](XiCvTreeAbstractNodeImp& node) {
        if (!node.IsSelected())
            return false;
        out = XiHandle<XiCvTreeAbstractNodeImp>(&node);
        return true;
    });
}

void XiCvTreeBaseImp::GetSelectedNodePath(XiString& out) const {
    out = XiString();
    XiHandle<XiCvTreeAbstractNodeImp> node;
    GetFirstSelectedNode(node);
    if (node.IsSet())
        node->GetPathText(out, true);
}

void XiCvTreeBaseImp::GetSelectedViewName(XiString& out) const {
    out = XiString();
    XiHandle<XiCvTreeAbstractNodeImp> node;
    GetFirstSelectedNode(node);
    if (node.IsSet() && node->GetView().IsSet())
        out = node->GetView()->GetName();
}

void XiCvTreeBaseImp::GetRunningNode(XiHandle<XiCvTreeAbstractNodeImp>& out) const {
    out.Reset();
    if (running_.GetCount() > 0)
        out = XiHandle<XiCvTreeAbstractNodeImp>(
            running_.AtAs<XiCvTreeAbstractNodeImp>(running_.GetCount() - 1));
}

// --- First generation ------------------------------------------------------------

bool XiCvTreeImp::CollectSelectedNodes() {
    collected_.RemoveAll();
    XiCvTreeBaseImp::CollectSelectedNodes(collected_);
    return collected_.GetCount() > 0;
}

bool XiCvTreeImp::BeginDrag() {
    XiHandleArray selected(10);
    XiCvTreeBaseImp::CollectSelectedNodes(selected);
    if (selected.GetCount() == 0)
        return false;
    XiHandle<XiCvTreeAbstractNodeImp> first(selected.AtAs<XiCvTreeAbstractNodeImp>(0));
    const XiDbView& view = first->GetView();
    if (view.IsEmpty() || !view->GetTable())
        return false;
    XiHandle<XiControlImp> keep(this); // the drag expression may close the window
    XinWindowMouseRelease();
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    if (!first->CanDrag(interface ? XiCvContext(interface->GetContext()) : XiCvContext()))
        return false;
    XiCvDragRows drag{XiHandle<XiDbTableImp>(view->GetTable())};
    for (int32_t i = 0; i < selected.GetCount(); ++i) {
        const XiDbRowGroup& record = selected.AtAs<XiCvTreeAbstractNodeImp>(i)->GetRecord();
        if (record.IsSet() && record->GetFirstRow().IsSet())
            drag.AddRow(*record->GetFirstRow());
    }
    return drag.DoDragDrop();
}

void XiCvTreeImp::NextCollectedNode(XiHandle<XiCvTreeAbstractNodeImp>& out) {
    out.Reset();
    if (collected_.GetCount() > 0)
        collected_.RemoveAt(0);
    if (collected_.GetCount() > 0)
        out = XiHandle<XiCvTreeAbstractNodeImp>(collected_.AtAs<XiCvTreeAbstractNodeImp>(0));
}

void XiCvTreeImp::FindNodeByPath(XiHandle<XiCvTreeAbstractNodeImp>& out, const XiString& path,
                                 bool anyDepth) const {
    out.Reset();
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, anyDepth);
    if (nodes.GetCount() > 0)
        out = XiHandle<XiCvTreeAbstractNodeImp>(nodes.AtAs<XiCvTreeAbstractNodeImp>(0));
}

// --- Second generation ------------------------------------------------------------

void XiCvTreeV2Imp::FindNodePath(XiString& out, const XiString& parentPath, const XiString& name,
                                 bool anyDepth) const {
    out = XiString();
    XiHandleArray nodes(10);
    if (!anyDepth) {
        NodesByPath(nodes, XiCvJoinNodePath(parentPath, name), false);
    } else {
        // The name may stand at any depth below the node of the parent path.
        XiHandleArray start(10);
        if (!parentPath.IsEmpty())
            NodesByPath(start, parentPath, false);
        XiCvTreeAbstractNodeImp* from =
            parentPath.IsEmpty() ? &GetRoot()
                                 : (start.GetCount() ? start.AtAs<XiCvTreeAbstractNodeImp>(0) : nullptr);
        if (from)
            (void)from->FindNodesByPath(name, nodes, 0, true);
    }
    if (nodes.GetCount() > 0)
        nodes.AtAs<XiCvTreeAbstractNodeImp>(0)->GetPathText(out, true);
}

bool XiCvTreeV2Imp::FocusNodeByPath(const XiString& path, bool anyDepth) {
    XiHandleArray nodes(10);
    NodesByPath(nodes, path, anyDepth);
    if (nodes.GetCount() == 0)
        return false;
    XiCvTreeAbstractNodeImp* node = nodes.AtAs<XiCvTreeAbstractNodeImp>(0);
    for (XiCvTreeAbstractNodeImp* parent = node->GetParent(); parent; parent = parent->GetParent())
        parent->SetExpanded(true);
    SetFocusNode(node);
    return true;
}

void XiCvTreeV2Imp::NotifyRunningNode() {
    XiHandle<XiCvTreeAbstractNodeImp> node;
    GetRunningNode(node);
    if (node.IsSet())
        node->TreeChanged(true);
}
