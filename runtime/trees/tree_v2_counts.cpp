// The instance counts of the self-drawn tree's database nodes: the full
// count, which reads the view once per instance of the enclosing node, and
// the following of inserts and deletes, which reads again only the groups
// that the changed records joined or left.
//
// A group is named only where the node is sure of it: the view's whole
// filter is "own column == enclosing record's column" over integers (or
// there is neither filter nor enclosing node), the group keys noted at the
// last full count are unique and not null, the node is not recursive, the
// view has one access row, no record limit and no aggregates, and nothing
// else marked the rows dirty since (a variable the filter reads, a hidden
// node, an update, a reset: the tree then counts every node in full). A
// node whose enclosing node's ends moved counts in full too, its groups
// having moved with them. The named groups are read, not stepped: a count
// made while a commit's changes were still being told already holds the
// changes told after it, and reading gives the same count either way.
#include <algorithm>
#include <cassert>

#include "core/expr/expr_variable.h"
#include "core/values/operator_tables.h"
#include "db/core/access_row.h"
#include "db/core/column_expr.h"
#include "db/views/view.h"
#include "runtime/trees/tree_v2.h"
#include "runtime/trees/tree_v2_nodes.h"

namespace {

// The variable a bound column operand reads; empty for any other operand.
XiHandle<XiVariableImp> BoundVariable(const XiExpr& operand) {
    if (operand.IsEmpty())
        return {};
    if (operand->IsKindOf(XiExprVariableImp::StaticTypeId()))
        return static_cast<const XiExprVariableImp&>(*operand.Get()).GetVariableHandle();
    if (operand->IsKindOf(XiDbColumnExprImp::StaticTypeId()))
        return static_cast<const XiDbColumnExprImp&>(*operand.Get()).GetBoundVariable();
    return {};
}

// The column of the row that holds the variable; null when none does.
const XiDbColumnImp* ColumnOf(const XiDbRowImp& row, const XiVariableImp* variable) {
    for (int32_t i = 0; i < row.GetColumnCount(); ++i)
        if (row.ColumnAt(i)->GetVariable().Get() == variable)
            return row.ColumnAt(i);
    return nullptr;
}

bool IsIntegerType(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt;
}

// The integer a key column holds; false for a null or another type.
bool IntegerKey(const XiValue& value, int32_t& out) {
    if (value.IsEmpty() || value->IsNull() || !IsIntegerType(value->GetTypeCode()))
        return false;
    out = value.AsLongInt();
    return true;
}

} // namespace

bool XiCvTreeDatabaseNodeV2Imp::EndsAreRunningTotals() const {
    if (!std::is_sorted(ends_.begin(), ends_.end()) || (!ends_.empty() && ends_.front() < 0))
        return false;
    return GetInstanceCount() == (ends_.empty() ? 0 : ends_.back());
}

void XiCvTreeDatabaseNodeV2Imp::Recount() {
    current_ = -1;
    lastCountFollowed_ = false;
    if (!fixedEnds_) {
        if (FollowChanges()) {
            lastCountFollowed_ = true;
        } else {
            CountAll();
        }
        changedGroups_.clear();
        group_ = -1; // the next read opens the view afresh
    }
    if (MayGrowNextLevel())
        AddChild(XiHandle<XiCvTreeScriptNodeV2Imp>(new XiCvTreeDatabaseNodeV2Imp(*this)));
    XiCvTreeScriptNodeV2Imp::Recount();
}

void XiCvTreeDatabaseNodeV2Imp::CountAll() {
    assert(!fixedEnds_);
    ++countVersion_;
    ends_.clear();
    SetInstanceCount(0);
    groupOfKey_.clear();
    keyOfGroup_.clear();
    XiCvTreeScriptNodeV2Imp* enclosing = GetParent() ? GetParent()->GetDatabaseNode() : nullptr;
    enclosingVersion_ = enclosing ? static_cast<XiCvTreeDatabaseNodeV2Imp*>(enclosing)->GetCountVersion() : 0;
    FindGrouping();
    const int32_t groups = enclosing ? enclosing->GetInstanceCount() : 1;
    if (view_.IsSet() && cursor_.IsSet()) {
        int32_t total = 0;
        for (int32_t i = 0; i < groups; ++i) {
            group_ = -1;
            ReadGroup(i);
            if (grouping_ == Grouping::kKeyed) {
                // The key the filter compares with while this group is read.
                int32_t key = 0;
                if (!IntegerKey(parentKey_->GetValue(), key) || !groupOfKey_.emplace(key, i).second)
                    grouping_ = Grouping::kNone; // a null or a repeated key names no single group
                keyOfGroup_.push_back(key);
            }
            const int32_t records = view_->GetRecordCount();
            if (records < 0)
                grouping_ = Grouping::kNone; // a suspended view: no count to follow
            if (!ParentRecordRepeats())
                total += std::max(0, records);
            ends_.push_back(total);
        }
        SetInstanceCount(total);
    }
    group_ = -1;
    if (grouping_ != Grouping::kKeyed) {
        groupOfKey_.clear();
        keyOfGroup_.clear();
    }
    counted_ = grouping_ != Grouping::kNone;
    assert(EndsAreRunningTotals());
}

void XiCvTreeDatabaseNodeV2Imp::FindGrouping() {
    grouping_ = Grouping::kNone;
    ownKeyName_ = XiString();
    parentKey_.Reset();
    groupedFilter_ = nullptr;
    if (view_.IsEmpty() || cursor_.IsEmpty() || IsRecursive() || view_->GetRowGroup().IsEmpty())
        return;
    const XiDbRowGroup group = view_->GetRowGroup();
    if (group->GetAccessRowCount() != 1 || view_->Settings().GetRecordLimit() != 0 ||
        view_->HasAggregates() || view_->UserFilterRef().IsSet())
        return;
    XiExpr condition;
    group->AccessRowAt(0)->GetCondition(condition);
    if (condition.IsSet())
        return;
    XiCvTreeScriptNodeV2Imp* enclosing = GetParent() ? GetParent()->GetDatabaseNode() : nullptr;
    const XiExpr& filter = view_->GetFixedFilter();
    groupedFilter_ = filter.Get();
    if (!enclosing) {
        if (filter.IsEmpty())
            grouping_ = Grouping::kWhole;
        return;
    }
    if (filter.IsEmpty() || filter->GetOperatorCode() != kXiOpEqual)
        return;
    XiDbRowGroup parentCursor;
    static_cast<XiCvTreeDatabaseNodeV2Imp*>(enclosing)->GetArguments(parentCursor);
    if (parentCursor.IsEmpty() || parentCursor->GetAccessRowCount() == 0)
        return;
    XiExpr left, right;
    filter->GetChild(left, 0);
    filter->GetChild(right, 1);
    const XiHandle<XiVariableImp> a = BoundVariable(left), b = BoundVariable(right);
    const XiDbRowImp& own = *group->GetFirstRow();
    const XiDbRowImp& parent = *parentCursor->GetFirstRow();
    // Either side may name the own record.
    const XiDbColumnImp* ownColumn = ColumnOf(own, a.Get());
    const XiDbColumnImp* parentColumn = ColumnOf(parent, b.Get());
    if (!ownColumn || !parentColumn) {
        ownColumn = ColumnOf(own, b.Get());
        parentColumn = ColumnOf(parent, a.Get());
    }
    if (!ownColumn || !parentColumn || !IsIntegerType(ownColumn->GetDataType()) ||
        !IsIntegerType(parentColumn->GetDataType()))
        return;
    ownKeyName_ = XiDbShortColumnName(*ownColumn);
    parentKey_ = XiDbColumn(const_cast<XiDbColumnImp*>(parentColumn));
    grouping_ = Grouping::kKeyed;
}

void XiCvTreeDatabaseNodeV2Imp::NoteChangedGroup(const XiDbRowImp& record) {
    if (!counted_)
        return;
    if (grouping_ == Grouping::kWhole) {
        changedGroups_.push_back(0);
        return;
    }
    int32_t key = 0;
    const XiDbColumn column = grouping_ == Grouping::kKeyed ? record.FindColumn(ownKeyName_) : XiDbColumn();
    if (column.IsEmpty() || !IntegerKey(column->GetValue(), key)) {
        counted_ = false; // the record's group is not known
        return;
    }
    const auto found = groupOfKey_.find(key);
    assert(found == groupOfKey_.end() || static_cast<size_t>(found->second) < ends_.size());
    if (found != groupOfKey_.end())
        changedGroups_.push_back(found->second);
    // A key no parent instance has puts the record in no group: the ends stay.
}

bool XiCvTreeDatabaseNodeV2Imp::FollowChanges() {
    if (!counted_ || GetTree() == nullptr || GetTree()->RowState().RecountsAll() || view_.IsEmpty() ||
        cursor_.IsEmpty() || view_->GetFixedFilter().Get() != groupedFilter_ ||
        view_->UserFilterRef().IsSet())
        return false;
    XiCvTreeScriptNodeV2Imp* enclosing = GetParent() ? GetParent()->GetDatabaseNode() : nullptr;
    const uint32_t version =
        enclosing ? static_cast<XiCvTreeDatabaseNodeV2Imp*>(enclosing)->GetCountVersion() : 0;
    const size_t groups = enclosing ? static_cast<size_t>(std::max(0, enclosing->GetInstanceCount())) : 1;
    if (version != enclosingVersion_ || ends_.size() != groups)
        return false;
    assert(grouping_ != Grouping::kNone); // counted_ is set only for a grouping
    std::sort(changedGroups_.begin(), changedGroups_.end());
    changedGroups_.erase(std::unique(changedGroups_.begin(), changedGroups_.end()), changedGroups_.end());
    if (changedGroups_.size() * 2 > groups)
        return false; // as dear as a full count
    for (const int32_t changed : changedGroups_) {
        const auto at = static_cast<size_t>(changed);
        assert(changed >= 0 && at < ends_.size());
        group_ = -1;
        ReadGroup(changed);
        // The enclosing record read for the group must still have the key
        // noted at the count; else the groups moved under this node.
        int32_t key = 0;
        if (grouping_ == Grouping::kKeyed &&
            (!IntegerKey(parentKey_->GetValue(), key) || key != keyOfGroup_[at]))
            return false;
        const int32_t records = view_->GetRecordCount();
        if (records < 0)
            return false;
        const int32_t delta = records - (ends_[at] - (at == 0 ? 0 : ends_[at - 1]));
        for (size_t j = at; j < ends_.size() && delta != 0; ++j)
            ends_[j] += delta;
    }
    if (!changedGroups_.empty()) {
        ++countVersion_;
        SetInstanceCount(ends_.empty() ? 0 : ends_.back());
    }
    assert(EndsAreRunningTotals());
    return true;
}

void XiCvTreeDatabaseNodeV2Imp::OnRowInserted(const XiDbRowImp& row) {
    if (WindowClosing())
        return;
    current_ = -1;
    NoteChangedGroup(row);
    GetTree()->MarkRowsDirtyByFollowedCounts();
}

void XiCvTreeDatabaseNodeV2Imp::OnRowDeleted(const XiDbRowImp& row) {
    // The group the record leaves is read again as the one an insert joins.
    OnRowInserted(row);
}
