// Places of the self-drawn tree's node view: matching, cloning, finding
// positions again, walking to the next place in view order and making a
// place's records current.
#include "runtime/trees/tree_v2_nodes.h"

#include "db/core/access_row.h"
#include "db/core/table.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xin/host_paint.h"

XiCvTreeViewIndexImp::XiCvTreeViewIndexImp(const XiHandle<XiCvTreeScriptNodeV2Imp>& node, int32_t position,
                                           XiDbRowGroup rows, const XiCvTreeViewIndex& parent)
    : position_(position), rows_(std::move(rows)), parent_(parent), node_(node) {
    assert(node_.IsSet());
}

bool XiCvTreeKeysEqual(const XiDbRowImp& a, const XiDbRowImp& b, bool exactTexts) {
    for (int32_t i = a.GetColumnCount() - 1; i >= 0; --i) {
        XiDbColumnImp* other = b.ColumnAtOrNull(i);
        if (!other)
            return false;
        const XiValue& va = a.ColumnAt(i)->GetValue();
        const XiValue& vb = other->GetValue();
        if (va.IsEmpty() || vb.IsEmpty()) {
            if (va.IsEmpty() != vb.IsEmpty())
                return false;
            continue;
        }
        const int32_t type = va->GetTypeCode();
        if (!exactTexts && (type == 0 || type == 1)) {
            if (va->IsNull() || vb->IsNull()) {
                if (va->IsNull() != vb->IsNull())
                    return false;
                continue;
            }
            if (XinStringCompareNoCase(va.AsString().c_str(), vb.AsString().c_str()) != 0)
                return false;
        } else if (va->Compare(XiHandle<XiValueImp>(vb.Get()), 1) != 0) {
            return false;
        }
    }
    return true;
}

bool XiCvTreeViewIndexImp::Matches(const XiCvTreeViewIndex& other, bool compareNodes) const {
    if (other.IsEmpty() || !MayMatch(*other, compareNodes))
        return false;
    if (rows_.IsSet() && other->rows_.IsSet() && (position_ == -1 || other->position_ == -1)) {
        for (int32_t i = rows_->GetAccessRowCount() - 1; i >= 0; --i) {
            const XiDbAccessRowImp* mine = rows_->AccessRowAt(i);
            const XiDbAccessRowImp* theirs = nullptr;
            for (int32_t j = 0; j < other->rows_->GetAccessRowCount() && !theirs; ++j)
                if (XinStringCompareNoCase(other->rows_->AccessRowAt(j)->GetName().c_str(),
                                           mine->GetName().c_str()) == 0)
                    theirs = other->rows_->AccessRowAt(j);
            if (!theirs || mine->GetRow().IsEmpty() || theirs->GetRow().IsEmpty())
                continue;
            const bool exact = mine->GetTable() && mine->GetTable()->IsCaseSensitive();
            if (!XiCvTreeKeysEqual(*mine->GetRow(), *theirs->GetRow(), exact))
                return false;
        }
    }
    if (parent_.IsEmpty())
        return other->parent_.IsEmpty();
    return parent_->Matches(other->parent_, false);
}

XiCvTreeViewIndex XiCvTreeViewIndexImp::Clone(XiIndexRows withRows, XiIndexNode keep) const {
    return CopyChain(nullptr, withRows, keep);
}

XiCvTreeViewIndex XiCvTreeViewIndexImp::Keep(XiCvTreeViewIndex&& place) {
    assert(place.IsSet());
    const XiCvTreeViewIndex given = std::move(place);
    return given->CopyChain(given.Get(), XiIndexRows::kCopied, XiIndexNode::kKept);
}

XiCvTreeViewIndex XiCvTreeViewIndexImp::CopyChain(XiCvTreeViewIndexImp* given, XiIndexRows withRows,
                                                  XiIndexNode keep) const {
    assert(!given || given == this);
    // Only the one handle holds a given place: no other place or row can
    // see its records, so they need no copy.
    const bool alone = given && GetRefCount() == 1;
    XiCvTreeScriptNodeV2Imp* holder = node_->GetDatabaseNode();
    XiDbRowGroup rows;
    if (withRows == XiIndexRows::kCopied) {
        // A row group's copy takes the values with the access rows.
        if (rows_.IsSet()) {
            if (alone && rows_->GetRefCount() == 1)
                rows = std::move(given->rows_);
            else
                rows = XiDbRowGroup(new XiDbRowGroupImp(*rows_));
        } else if (holder) {
            XiDbRowGroup cursor;
            holder->GetCursor(cursor);
            if (cursor.IsSet()) {
                holder->SelectInstance(position_);
                rows = XiDbRowGroup(new XiDbRowGroupImp(*cursor));
            }
        }
    }
    XiCvTreeViewIndex parent;
    if (parent_.IsSet())
        parent = parent_->CopyChain(alone ? parent_.Get() : nullptr, withRows, XiIndexNode::kDatabase);
    XiCvTreeScriptNodeV2Imp* node = keep == XiIndexNode::kKept || !holder ? node_.Get() : holder;
    return XiMake<XiCvTreeViewIndexImp>(XiHandle<XiCvTreeScriptNodeV2Imp>(node), position_, std::move(rows),
                                        parent);
}

bool XiCvTreeViewIndexImp::HoldsOwnRecords() const {
    bool top = true;
    for (const XiCvTreeViewIndexImp* place = this; place; place = place->parent_.Get(), top = false) {
        XiCvTreeScriptNodeV2Imp* holder = place->node_->GetDatabaseNode();
        if (!top && holder && holder != place->node_.Get())
            return false;
        if (place->rows_.IsEmpty() && holder) {
            XiDbRowGroup cursor;
            holder->GetCursor(cursor);
            if (cursor.IsSet())
                return false;
        }
    }
    return true;
}

void XiCvTreeViewIndexImp::CopyPositions(const XiCvTreeViewIndexImp& other) {
    position_ = other.position_;
    if (parent_.IsSet() && other.parent_.IsSet())
        parent_->CopyPositions(*other.parent_);
}

bool XiCvTreeViewIndexImp::Resync() {
    if (parent_.IsEmpty())
        return true;
    // An action node's place stands for its database node's record.
    XiCvTreeScriptNodeV2Imp* holder = node_->GetDatabaseNode();
    if (!holder)
        return true;
    const int32_t before = position_;
    position_ = -1;
    if (!parent_->Resync())
        return false;
    if (rows_.IsEmpty()) {
        // Without records the place is known by its position alone.
        const int32_t group = parent_->position_ >= 0 ? parent_->position_ : 0;
        const int32_t first = holder->FirstInstance(group);
        if (before < first || before >= first + holder->InstanceCount(group))
            return false;
        position_ = before;
        return true;
    }
    position_ = holder->InstanceOfKey(parent_->position_, rows_);
    return position_ != -1;
}

bool XiCvTreeViewIndexImp::Reposition(bool check) {
    if (check && !Resync())
        return false;
    if (rows_.IsSet()) {
        node_->SelectInstance(position_);
        XiDbRowGroup cursor;
        node_->GetCursor(cursor);
        if (cursor.IsSet())
            rows_->CopyFrom(*cursor);
    }
    return parent_.IsSet() ? parent_->Reposition(false) : true;
}

namespace {

// The place of a node's row under the given place of its parent row, for
// the node's first instance there; empty when the node has none.
XiCvTreeViewIndex FirstPlaceUnder(XiCvTreeScriptNodeV2Imp& node, const XiCvTreeViewIndex& parentRow,
                                  XiIndexRows rows) {
    const int32_t group = parentRow->GetPosition() >= 0 ? parentRow->GetPosition() : 0;
    if (node.IsHidden() || node.InstanceCount(group) == 0)
        return {};
    XiCvTreeViewIndex out;
    XiCvTreeViewIndex parent = parentRow;
    if (node.GetDatabaseNode() == &node) {
        // A database node's places hang under the place of the parent row.
        parent = XiMake<XiCvTreeViewIndexImp>(parentRow->GetNodeHandle(), parentRow->GetPosition(),
                                              parentRow->GetRows(), parentRow->GetParent());
    }
    node.MakeViewIndex(out, parent, node.FirstInstance(group), rows);
    return out;
}

// The first place among the shown child definitions from index on.
XiCvTreeViewIndex FirstChildPlace(XiCvTreeScriptNodeV2Imp& node, int32_t from,
                                  const XiCvTreeViewIndex& parentRow, XiIndexRows rows) {
    for (int32_t i = from; i < node.GetChildCount(); ++i)
        if (XiCvTreeViewIndex place = FirstPlaceUnder(*node.ChildPointer(i), parentRow, rows); place.IsSet())
            return place;
    return {};
}

int32_t ChildIndex(const XiCvTreeScriptNodeV2Imp& parent, const XiCvTreeScriptNodeV2Imp* child) {
    for (int32_t i = 0; i < parent.GetChildCount(); ++i)
        if (parent.ChildPointer(i) == child)
            return i;
    return -1;
}

} // namespace

void XiCvTreeViewIndexImp::NextInView(XiCvTreeViewIndex& out, XiIndexRows rows) const {
    const bool intoChildren = true;
    NextPlace(out, intoChildren, rows);
}

void XiCvTreeViewIndexImp::NextPastChildren(XiCvTreeViewIndex& out, XiIndexRows rows) const {
    const bool intoChildren = false;
    NextPlace(out, intoChildren, rows);
}

void XiCvTreeViewIndexImp::NextPlace(XiCvTreeViewIndex& out, bool intoChildren, XiIndexRows rows) const {
    out.Reset();
    XiCvTreeScriptNodeV2Imp* node = node_.Get();
    // 1. The first instance of the first shown child definition that has
    //    one, under the place of this row as a place of its own (the row's
    //    children hang under it).
    if (intoChildren && node->GetChildCount() > 0) {
        out = FirstChildPlace(*node, 0, XiMake<XiCvTreeViewIndexImp>(node_, position_, rows_, parent_), rows);
        if (out.IsSet())
            return;
    }
    // 2. The next instance of this definition, then later sibling
    //    definitions, climbing one level each time neither gives a place.
    //    The climb reads the fields of the place it stands on (this one
    //    first) and keeps the places it makes in cur.
    const XiCvTreeViewIndexImp* at = this;
    XiCvTreeViewIndex cur;
    while (node->GetParent()) {
        XiCvTreeScriptNodeV2Imp* parent = node->GetParent();
        const bool ownsLevel = node->GetDatabaseNode() == node;
        // The place of the parent row: a database node's places hang under
        // it, an action node's place is the parent row's own.
        XiCvTreeViewIndex parentRow;
        if (ownsLevel) {
            const XiCvTreeViewIndex& up = at->GetParent();
            parentRow = up.IsSet()
                            ? XiMake<XiCvTreeViewIndexImp>(XiHandle<XiCvTreeScriptNodeV2Imp>(parent),
                                                           up->GetPosition(), up->GetRows(), up->GetParent())
                            : XiCvTreeViewIndex();
            const int32_t group =
                parentRow.IsSet() && parentRow->GetPosition() >= 0 ? parentRow->GetPosition() : 0;
            if (parentRow.IsSet() &&
                at->GetPosition() + 1 < node->FirstInstance(group) + node->InstanceCount(group)) {
                // The parent row's place is new and used no further: the
                // next instance hangs under it.
                node->MakeViewIndex(out, parentRow, at->GetPosition() + 1, rows);
                return;
            }
        } else {
            parentRow = XiMake<XiCvTreeViewIndexImp>(XiHandle<XiCvTreeScriptNodeV2Imp>(parent),
                                                     at->GetPosition(), at->GetRows(), at->GetParent());
        }
        if (parentRow.IsEmpty())
            return;
        out = FirstChildPlace(*parent, ChildIndex(*parent, node) + 1, parentRow, rows);
        if (out.IsSet())
            return;
        if (parent->IsRoot())
            return;
        cur = std::move(parentRow);
        at = cur.Get();
        node = parent;
    }
}

void XiCvTreeViewIndexImp::Activate(bool force) {
    if (parent_.IsSet())
        parent_->Activate(false);
    if (node_->IsRecursive() && !force)
        return;
    if (rows_.IsEmpty())
        return;
    XiCvTreeV2Imp* tree = node_->GetTree();
    XiCvInterfaceImp* interface = tree ? tree->GetRuntimeInterface() : nullptr;
    if (!interface || interface->GetContext().IsEmpty())
        return;
    XiCvContextImp& context = *interface->GetContext();
    for (int32_t i = rows_->GetAccessRowCount() - 1; i >= 0; --i) {
        const XiDbAccessRowImp* row = rows_->AccessRowAt(i);
        if (!row->GetTable() || row->GetRow().IsEmpty())
            continue;
        const XiString& table = row->GetTable()->GetName();
        XiDbRowGroup current;
        context.FindTableRows(current, table);
        if (current.IsSet())
            current->AssignRow(*row->GetRow());
        context.RefreshListsOfTable(table);
    }
}
