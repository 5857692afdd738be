// The row nodes of one owner following single changes of their table and
// resets of their view, without the merge's walk over the whole view.
#include <vector>

#include "db/core/key.h"
#include "db/core/table.h"
#include "runtime/trees/tree.h"
#include "runtime/trees/tree_node.h"

namespace {

using Node = XiCvTreeAbstractNodeImp;
using RowNode = XiCvTreeDatabaseNodeImp;

RowNode* AsRowNode(Node* node) {
    return node && node->IsKindOf(RowNode::StaticTypeId()) ? static_cast<RowNode*>(node) : nullptr;
}

// Where the child's record stands against the group's in view order; a
// child without a record (an action node before the rows) comes first.
int32_t OrderOf(Node* child, const XiDbRowGroup& group) {
    RowNode* row = AsRowNode(child);
    return row && !row->IsDefinition() ? row->CompareRowWith(group) : -1;
}

// The child that shows the group's record: the children stand in view
// order, so the walk stops at the first that does not come before it;
// null when none shows it.
Node* ChildShowing(const Node& owner, const XiDbRowGroup& group) {
    for (int32_t i = 0; i < owner.GetChildCount(); ++i) {
        Node* child = owner.ChildNodeAt(i);
        const int32_t order = OrderOf(child, group);
        if (order >= 0)
            return order == 0 ? child : nullptr;
    }
    return nullptr;
}

// Whether two rows of the table hold the same record: the same primary key,
// or the same values where the table has no key.
bool SameRecord(const XiDbRowImp& a, const XiDbRowImp& b, const XiDbTableImp* table) {
    const XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    if (key)
        return a.CompareByKeyParts(key->GetFieldIterator(), b) == 0;
    return a.Compare(b) == 0;
}

} // namespace

XiCvTreeDatabaseNodeImp* XiCvTreeAbstractNodeImp::RowDefinition(XiDbView& view) const {
    if (databaseNode_.IsSet()) {
        view = databaseNode_->GetChildView();
        return databaseNode_.Get();
    }
    if (!IsRecursiveRow() || !template_ || !template_->IsKindOf(RowNode::StaticTypeId()))
        return nullptr;
    auto* definition = static_cast<RowNode*>(template_);
    view = definition->GetRecursiveView();
    return definition;
}

XiCvTreeDatabaseNodeImp* XiCvTreeAbstractNodeImp::BuiltRowDefinition(XiDbView& view) {
    XiCvTreeDatabaseNodeImp* definition = RowDefinition(view);
    if (!definition || view.IsEmpty())
        return nullptr;
    if (!childrenBuilt_) {
        const bool registerOwner = false;
        ProbeRows(*definition, view, registerOwner);
        return nullptr;
    }
    return definition;
}

void XiCvTreeAbstractNodeImp::AddRowNode(XiCvTreeDatabaseNodeImp& definition, XiCvTreeAbstractNodeImp* after,
                                         XiRowNodePlace place) {
    PlaceRowNode(definition, definition.Clone(), after, place);
}

void XiCvTreeAbstractNodeImp::PlaceRowNode(XiCvTreeDatabaseNodeImp& definition, const XiHandle<Node>& node,
                                           XiCvTreeAbstractNodeImp* after, XiRowNodePlace place) {
    RowNode* row = AsRowNode(node.Get());
    if (!row)
        return;
    if (row->IsRecursiveRow()) {
        definition.RegisterOwner(row);
        row->SetMainViewRow(databaseNode_.IsSet());
    }
    if (place == XiRowNodePlace::kSorted)
        InsertChildSorted(node);
    else
        (void)InsertChildAfter(XiHierNodeHandle(after), XiHierNodeHandle(node.Get()));
    // A record of its own ancestry shows once and is never opened.
    if (row->IsRecursiveRow() && !row->IsMainViewRow())
        row->GuardRecursion();
    node->PrepareRows(false);
    node->BuildElements();
}

void XiCvTreeAbstractNodeImp::MoveRowNode(const XiHandle<XiCvTreeAbstractNodeImp>& node) {
    const XiHierNodeHandle current = tree_ ? tree_->GetCurrentNode() : XiHierNodeHandle();
    // The base's removal only unlinks: the node keeps its rows and owners.
    (void)XiHierNodeImp::RemoveChild(XiHierNodeHandle(node.Get()));
    InsertChildSorted(node);
    if (!tree_ || current.IsEmpty() || tree_->GetCurrentNode().IsSet())
        return;
    // Making it current again may toggle its selection: it is put back.
    const bool selected = current->IsSelected();
    // The node had the focus already: its rows stay as they are.
    tree_->XiResHierControlImp::SetCurrentNode(current, false);
    if (current->IsSelected() != selected)
        current->SetSelected(selected, XiSelectReach::kNode, XiSelectPaint::kQuiet);
}

void XiCvTreeAbstractNodeImp::RowDeleted(const XiDbRowImp& row) {
    XiHandle<XiHierNodeImp> keep(this);
    XiDbView view;
    XiCvTreeDatabaseNodeImp* definition = BuiltRowDefinition(view);
    if (!definition)
        return;
    const XiDbRowGroup& group = definition->GetRowGroup();
    group->AssignRow(row);
    if (Node* child = ChildShowing(*this, group))
        (void)RemoveChild(XiHierNodeHandle(child));
    UpdateExpandBox();
}

void XiCvTreeAbstractNodeImp::RowUpdated(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    (void)oldRow; // the order is the same for both: the new row finds the node
    XiHandle<XiHierNodeImp> keep(this);
    XiDbView view;
    XiCvTreeDatabaseNodeImp* definition = BuiltRowDefinition(view);
    if (!definition)
        return;
    const XiDbRowGroup& group = definition->GetRowGroup();
    group->AssignRow(newRow);
    if (Node* child = ChildShowing(*this, group)) {
        XiHandle<Node> shown(child);
        AsRowNode(child)->GetRowGroup()->AssignRow(newRow);
        (void)shown->RefreshDatabaseChildren(XiHandleArray(10), false);
        shown->RefreshAll();
        return;
    }
    // A record this owner did not show: it joins at its place.
    AddRowNode(*definition, nullptr, XiRowNodePlace::kSorted);
}

void XiCvTreeAbstractNodeImp::RowInserted(const XiDbRowImp& row) {
    XiHandle<XiHierNodeImp> keep(this);
    XiDbView view;
    XiCvTreeDatabaseNodeImp* definition = BuiltRowDefinition(view);
    if (!definition)
        return;
    const XiDbRowGroup& group = definition->GetRowGroup();
    group->AssignRow(row);
    Node* after = nullptr;
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        Node* child = ChildNodeAt(i);
        const int32_t order = OrderOf(child, group);
        if (order == 0)
            return; // shown already
        if (order < 0) {
            after = child;
            break;
        }
    }
    AddRowNode(*definition, after, XiRowNodePlace::kAfter);
}

void XiCvTreeAbstractNodeImp::ReloadRows() {
    XiHandle<XiHierNodeImp> keep(this);
    XiDbView view;
    XiCvTreeDatabaseNodeImp* definition = BuiltRowDefinition(view);
    if (!definition)
        return;
    LoadCurrentRows(true);
    view->Invalidate();
    std::vector<XiHandle<Node>> stale, added;
    for (int32_t i = 0; i < GetChildCount(); ++i)
        if (RowNode* row = AsRowNode(ChildNodeAt(i)))
            stale.emplace_back(row);
    const XiDbTableImp* table = view->GetTable();
    XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
    for (bool more = view->First(record); more; more = view->Next(record, record)) {
        const XiDbRow& values = record->GetFirstRow();
        auto found = stale.begin();
        while (found != stale.end() &&
               !SameRecord(*AsRowNode(found->Get())->GetRowGroup()->GetFirstRow(), *values, table))
            ++found;
        if (found == stale.end()) {
            definition->GetRowGroup()->CopyFrom(*record);
            added.emplace_back(definition->Clone());
            continue;
        }
        XiHandle<Node> kept = *found;
        stale.erase(found);
        AsRowNode(kept.Get())->GetRowGroup()->CopyFrom(*record);
        // A record that moved in the order is put at its new place; the
        // node stays a child throughout, so its focus and selection stay.
        const int32_t at = IndexOfChild(kept.Get());
        Node* before = at > 0 ? ChildNodeAt(at - 1) : nullptr;
        Node* next = at + 1 < GetChildCount() ? ChildNodeAt(at + 1) : nullptr;
        const XiDbRowGroup& group = AsRowNode(kept.Get())->GetRowGroup();
        const bool placed = (!before || OrderOf(before, group) < 0) &&
                            (!next || !AsRowNode(next) || OrderOf(next, group) > 0);
        if (!placed)
            MoveRowNode(kept);
    }
    for (const XiHandle<Node>& gone : stale)
        (void)RemoveChild(XiHierNodeHandle(gone.Get()));
    for (const XiHandle<Node>& node : added)
        PlaceRowNode(*definition, node, nullptr, XiRowNodePlace::kSorted);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<Node> child(ChildNodeAt(i));
        (void)child->RefreshDatabaseChildren(XiHandleArray(10), false);
        child->RefreshAll();
    }
    UpdateExpandBox();
}
