// Access rows that follow a set from their parent row.

#include "db/views/set_access_row.h"

#include <cassert>

#include "core/expr/expr_node.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/table.h"

XiDbSetAccessRowImp::XiDbSetAccessRowImp(const XiString& name, XiDbAccessRowImp* parent,
                                         const XiHandle<XiDbSetImp>& set, XiDbTableImp& table)
    : XiDbAccessRowImp(name, table), set_(set), parent_(parent) {
    if (parent_)
        parent_->AddDependent(XiDbAccessRow(this));
}

bool XiDbSetAccessRowImp::DependsOn(const XiDbAccessRowImp* row) const {
    return parent_ && (row == parent_ || parent_->DependsOn(row));
}

XiDbAccessRow XiDbSetAccessRowImp::Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) {
    assert(GetTable());
    XiDbAccessRow copy(new XiDbSetAccessRowImp(GetName(), newParent, set_, *GetTable()));
    (void)group.AddAccessRow(copy, XiError());
    return copy;
}

void XiDbSetAccessRowImp::ReadRecord(XiChangedVariableList& changed) {
    const XiDbRow& row = GetRow();
    if (set_.IsEmpty() || row.IsEmpty() || !parent_ || parent_->GetRow().IsEmpty())
        return;
    XiDbRow before(new XiDbRowImp(*row));
    before->CopyValuesFrom(*row);
    // The parent's record is the one whose related record this row holds:
    // it stands on the member side when this row reads the owner table.
    const bool parentIsMember =
        set_->GetMemberTable() == parent_->GetTable() && set_->GetOwnerTable() == GetTable();
    XiDbRowGroup single = XiMake<XiDbRowGroupImp>(XiDbAccessRow(this));
    XiDbRange range;
    set_->CreateRelatedRange(range, *parent_->GetRow(),
                             parentIsMember ? XiDbSetImp::kMemberSide : XiDbSetImp::kOwnerSide, single);
    if (range.IsEmpty() || !range->MoveFirst(*single)) {
        row->ResetColumns();
    } else if (GetSavedRow().IsSet()) {
        AppendDifferences(changed, *row, GetSavedRow().Get());
        GetSavedRow()->CopyValuesFrom(*row);
    }
    AppendDifferences(changed, *row, before.Get());
}

void XiDbSetAccessRowImp::Recalculate() {
    XiChangedVariableList changed;
    ReadRecord(changed);
    UpdateDependents();
}

void XiDbSetAccessRowImp::Propagate(XiChangedVariableList& changed) {
    if (!parent_ || parent_->GetRow().IsEmpty())
        return;
    const XiDbRowImp& parentRow = *parent_->GetRow();
    bool touched = false;
    for (int32_t i = 0; !touched && i < parentRow.GetColumnCount(); ++i)
        touched = changed.ContainsValueOf(parentRow.ColumnAt(i)->GetVariable());
    if (!touched)
        return;
    ReadRecord(changed);
    AppendDifferences(changed, *GetRow(), GetSavedRow().Get());
    XiDbAccessRowImp::Propagate(changed);
}
