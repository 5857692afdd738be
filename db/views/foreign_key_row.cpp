/*
 * Ties an access row to its parent through a foreign key, in either direction. Follow settles the
 * direction and the table, builds the join and registers the row with the parent, in that order.
 * ReadRecord runs a range under the join to refill the row's buffer; Recalculate and Propagate
 * call it when paired values no longer agree. Evaluate and LinkParent copy key values between the
 * two rows, one for each direction.
 */
#include "db/views/foreign_key_row.h"

#include "core/defs/node_builder.h"
#include "core/expr/expr_variable.h"
#include "db/core/database.h"
#include "db/core/key.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/core/table.h"

namespace {

const XiHandleArray* PrimaryPartsOf(const XiDbTableImp* table) {
    XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    return key ? &key->GetParts() : nullptr;
}

XiExpr VariableNode(XiDbColumnImp* column) {
    return XiExpr(new XiExprVariableImp(column->GetVariable(), 0));
}

// Any nonzero result counts as different, including the 2 that Compare gives for values it cannot
// compare.
bool SameValue(const XiDbColumnImp* a, const XiDbColumnImp* b) {
    return a->GetValue()->Compare(b->GetValue(), 1) == 0;
}

} // namespace

XiDbForeignKeyAccessRowImp::XiDbForeignKeyAccessRowImp(const XiString& name, XiDbAccessRowImp& parent,
                                                       const XiDbForeignKey& key)
    : key_(key) {
    // Follow wraps this in a counted handle while the constructor still runs; the extra count
    // keeps the release of a temporary handle from destroying the row.
    IncRef();
    SetName(name);
    AttachTable(key_->GetReferencedTable());
    Follow(&parent, true);
    DecRef();
}

// join_ is not copied: BuildJoin makes it again from the columns of this row and the new parent.
// The name is kept, even an empty one.
XiDbForeignKeyAccessRowImp::XiDbForeignKeyAccessRowImp(const XiDbForeignKeyAccessRowImp& other,
                                                       XiDbAccessRowImp* newParent)
    : XiDbAccessRowImp(other), key_(other.key_), toMany_(other.toMany_) {
    IncRef();
    if (newParent)
        Follow(newParent, false);
    DecRef();
}

void XiDbForeignKeyAccessRowImp::Follow(XiDbAccessRowImp* parent, bool renameToTable) {
    parent_ = parent;
    XiDbTableImp* owning = key_->GetOwningTable();
    // When a key refers to its own table, the parent's table equals the owning one and the row is
    // to-one.
    toMany_ = owning != parent->GetTable() ? 1 : 0;
    if (toMany_ && owning && GetTable() != owning) {
        AttachTable(XiHandle<XiDbTableImp>(owning));
        if (renameToTable && GetName().IsEmpty())
            SetName(owning->GetName());
    }
    if (renameToTable && GetName().IsEmpty() && GetTable())
        SetName(GetTable()->GetName());
    // The join looks up columns by position, so the table must be attached first. The parent
    // learns of the row last, when direction and join are set.
    BuildJoin();
    parent->AddDependent(XiDbAccessRow(this));
}

// --- Pairs ---------------------------------------------------------------------

int32_t XiDbForeignKeyAccessRowImp::PairCount() const {
    const XiHandleArray* parts = PrimaryPartsOf(key_->ReferencedTable());
    int32_t count = key_->GetPartCount();
    // The shorter list decides: three key fields against two primary parts make 2 pairs, and no
    // primary key makes 0.
    return parts && parts->GetCount() < count ? parts->GetCount() : (parts ? count : 0);
}

int32_t XiDbForeignKeyAccessRowImp::ForeignPosition(int32_t k) const {
    return key_->PartAt(k)->GetFieldPosition();
}

// Valid just for k below PairCount, which is 0 when there is no primary key to dereference.
int32_t XiDbForeignKeyAccessRowImp::PrimaryPosition(int32_t k) const {
    return PrimaryPartsOf(key_->ReferencedTable())->AtAs<XiDbIndexFieldImp>(k)->GetFieldPosition();
}

// Say the foreign-key field is at position 3 and its primary part at 0. To-one, the parent side is
// 3 and the own side 0; to-many, they swap.
int32_t XiDbForeignKeyAccessRowImp::ParentPosition(int32_t k) const {
    return toMany_ ? PrimaryPosition(k) : ForeignPosition(k);
}

int32_t XiDbForeignKeyAccessRowImp::OwnPosition(int32_t k) const {
    return toMany_ ? ForeignPosition(k) : PrimaryPosition(k);
}

void XiDbForeignKeyAccessRowImp::BuildJoin() {
    join_.Reset();
    if (!parent_)
        return;
    // Columns are found through each row's field list, so that a listed row
    // never lends a column of another field to the join.
    for (int32_t k = 0; k < PairCount(); ++k) {
        XiDbColumnImp* own = ColumnAtPosition(OwnPosition(k));
        XiDbColumnImp* theirs = parent_->ColumnAtPosition(ParentPosition(k));
        // A pair with a column missing on either side is left out of the join; the other pairs
        // still count.
        if (!own || !theirs)
            continue;
        XiExpr equality =
            toMany_ ? VariableNode(own) == VariableNode(theirs) : VariableNode(theirs) == VariableNode(own);
        join_ = join_.IsEmpty() ? equality : (join_ && equality);
    }
}

// --- Conditions and dependents ---------------------------------------------------

void XiDbForeignKeyAccessRowImp::GetCondition(XiExpr& out) {
    XiDbAccessRowImp::GetCondition(out);
    if (out.IsEmpty())
        out = join_;
    else if (join_.IsSet())
        out = join_ && out;
}

bool XiDbForeignKeyAccessRowImp::DependsOn(const XiDbAccessRowImp* row) const {
    if (!parent_)
        return false;
    return row == parent_ || parent_->DependsOn(row);
}

// Adds the primary-key parts that can still vary among the records of one parent. With a primary
// key of order and line and a foreign key on order, the join already fixes order, so line alone is
// added. A to-one row adds nothing.
void XiDbForeignKeyAccessRowImp::AddKeyToSortOrder(XiDbSortOrderImp& order, int32_t rowIndex) const {
    if (!toMany_)
        return;
    const XiHandleArray* parts = PrimaryPartsOf(GetTable());
    for (int32_t i = 0; parts && i < parts->GetCount(); ++i) {
        XiDbIndexFieldImp* part = parts->AtAs<XiDbIndexFieldImp>(i);
        bool fixed = false;
        for (int32_t j = 0; !fixed && j < GetKeyFieldCount(); ++j)
            fixed = KeyFieldAt(j) == part->GetField().Get();
        for (int32_t j = 0; !fixed && j < key_->GetPartCount(); ++j)
            fixed = ForeignPosition(j) == part->GetFieldPosition();
        if (fixed)
            continue;
        auto position = XiMake<XiDbArrayPositionImp>(rowIndex, part->GetFieldPosition());
        (void)order.AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, false));
    }
}

// --- Reading ---------------------------------------------------------------------

void XiDbForeignKeyAccessRowImp::ReadRecord(XiChangedVariableList& changed) {
    XiDbTableImp* table = GetTable();
    const XiDbRow& row = GetRow();
    if (!table || row.IsEmpty())
        return;
    XiDbRowGroup single = XiMake<XiDbRowGroupImp>(XiDbAccessRow(this));
    auto arguments = XiMake<XiDbRangeArgumentsImp>();
    // The condition includes the join over the parent's variables, so the parent's current values
    // select the record.
    GetCondition(arguments->filter);
    arguments->rowGroup = single;
    XiHandle<XiDbRangeImp> range;
    table->CreateRange(range, arguments);
    // Taken before MoveFirst reads into this same buffer; it serves both the restore after a
    // failure and the comparison at the end.
    XiDbRow before(new XiDbRowImp(*row));
    before->CopyValuesFrom(*row);
    if (range.IsEmpty() || !range->MoveFirst(*single)) {
        // Restored first, so that the null test sees the key as it was before the attempt. With a
        // non-null first key column the buffer and the saved row are emptied; with a null one, or
        // with no pairs, the values stay.
        row->CopyValuesFrom(*before);
        XiDbColumnImp* first = PairCount() ? ColumnAtPosition(OwnPosition(0)) : nullptr;
        if (first && !first->GetValue()->IsNull()) {
            row->ResetColumns();
            if (GetSavedRow().IsSet())
                GetSavedRow()->ResetColumns();
        }
    } else if (GetSavedRow().IsSet()) {
        GetSavedRow()->CopyValuesFrom(*row);
    }
    for (int32_t i = 0; i < row->GetColumnCount(); ++i)
        if (!SameValue(before->ColumnAt(i), row->ColumnAt(i)))
            changed.Append(row->ColumnAt(i)->GetVariable());
}

void XiDbForeignKeyAccessRowImp::Recalculate() {
    if (!parent_ || GetRow().IsEmpty())
        return;
    // The saved row is preferred, so an edit to the buffer alone does not make the pairs differ.
    const XiDbRowImp& compared = GetSavedRow().IsSet() ? *GetSavedRow() : *GetRow();
    bool differs = false;
    for (int32_t k = 0; !differs && k < PairCount(); ++k) {
        XiDbColumnImp* theirs = parent_->ColumnAtPosition(ParentPosition(k));
        XiDbColumnImp* own = compared.ColumnAtOrNull(FieldIndex(OwnPosition(k)));
        differs = theirs && own && !SameValue(theirs, own);
    }
    if (differs || KeyValuesMoved()) {
        XiChangedVariableList changed;
        ReadRecord(changed);
    }
    UpdateDependents();
}

void XiDbForeignKeyAccessRowImp::Propagate(XiChangedVariableList& changed) {
    bool differs = false;
    for (int32_t k = 0; parent_ && !differs && k < PairCount(); ++k) {
        XiDbColumnImp* theirs = parent_->ColumnAtPosition(ParentPosition(k));
        XiDbColumnImp* own = ColumnAtPosition(OwnPosition(k));
        // A pair can cause a read just when its parent variable is in the list and its value
        // differs from the buffer.
        if (theirs && own && changed.ContainsValueOf(theirs->GetVariable()))
            differs = !SameValue(theirs, own);
    }
    if (differs) {
        ReadRecord(changed);
        AppendDifferences(changed, *GetRow(), GetSavedRow().Get());
    }
    // The base gets the list after it has grown, so the columns just read count as changes there.
    XiDbAccessRowImp::Propagate(changed);
}

// --- Writing values back ------------------------------------------------------------

void XiDbForeignKeyAccessRowImp::Evaluate(const XiExprContext& context) {
    // The base runs first, so the parent's key values overwrite whatever it left in the
    // foreign-key columns.
    XiDbAccessRowImp::Evaluate(context);
    if (!toMany_ || !parent_)
        return;
    for (int32_t k = 0; k < PairCount(); ++k) {
        XiDbColumnImp* theirs = parent_->ColumnAtPosition(ParentPosition(k));
        XiDbColumnImp* own = ColumnAtPosition(OwnPosition(k));
        if (theirs && own)
            XiValue(own->GetValue()).AssignValue(theirs->GetValue());
    }
}

// The reverse of Evaluate: to-one, the parent holds the foreign key, so an own primary value of 7
// is written into the parent's paired column.
void XiDbForeignKeyAccessRowImp::LinkParent(const XiExprContext&) {
    if (toMany_ || !parent_)
        return;
    for (int32_t k = 0; k < PairCount(); ++k) {
        XiDbColumnImp* theirs = parent_->ColumnAtPosition(ParentPosition(k));
        XiDbColumnImp* own = ColumnAtPosition(OwnPosition(k));
        if (theirs && own)
            XiValue(theirs->GetValue()).AssignValue(own->GetValue());
    }
}

bool XiDbForeignKeyAccessRowImp::ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) {
    return XiDbAccessRowImp::ResolveTable(placeholder, resolved);
}

// --- Copies and definitions ------------------------------------------------------------

XiDbAccessRow XiDbForeignKeyAccessRowImp::Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) {
    XiDbAccessRow copy(new XiDbForeignKeyAccessRowImp(*this, newParent));
    (void)group.AddAccessRow(copy, XiError());
    return copy;
}

void XiDbForeignKeyAccessRowImp::Write(XiResNodeBuilder& builder) {
    WriteName(builder);
    // A to-many key does not belong to the parent's table, so the table is written before the key;
    // a to-one key needs its name alone.
    if (toMany_) {
        builder.AddProperty(kXiKwRowToMany, kXiKindComposite);
        builder.AddProperty(kXiKwRowTable, kXiKindName);
        (void)builder.SetValue(XiValue(GetTable() ? GetTable()->GetName() : XiString()));
        builder.AddProperty(kXiKwRowForeignKey, kXiKindName);
        (void)builder.SetValue(XiValue(key_->GetName()));
        builder.EndComposite(kXiKwRowToMany);
    } else {
        builder.AddProperty(kXiKwRowForeignKey, kXiKindName);
        (void)builder.SetValue(XiValue(key_->GetName()));
    }
    WriteKeyPairsAndDependents(builder);
}
