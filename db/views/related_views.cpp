/*
 * Keeps two kinds of view in step with a parent row: one turns the parent into a filter condition,
 * the other into a range made by a set. In both, Requery with a row sets up that condition or
 * range, then calls Invalidate and refreshes the table's clients, so that records are read anew.
 * The foreign-key view rebuilds its filter from a base remembered once, while the set view opens
 * its range again with new arguments. ReadDefinition takes the one keyword naming the key or set
 * and leaves others to the base view.
 */
#include "db/views/related_views.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/values/value.h"
#include "db/core/db_messages.h"
#include "db/core/key.h"
#include "db/core/table.h"

namespace {

// Locked (derived) views take only the name prefix and suffix and the base.
bool RefuseLocked(XiResourceImp& reader) {
    // Callers return this false directly as ReadDefinition's own result, so the refusal and its
    // message stay together.
    XiString message;
    LookupString(message, kXiMsgViewLocked);
    reader.ReportError(message);
    return false;
}

// A condition that holds for no record. It stands in where an empty filter would mean no
// restriction at all.
XiExpr LiteralFalse() {
    return XiExpr(XiValue(false));
}

// Whether a node below the expression stands for a column variable of the row.
bool UsesColumnOf(const XiExpr& expression, const XiDbRowImp& row) {
    // A variable of another row does not end the search: it falls through to the child loop, which
    // finds nothing below it and answers false.
    XiHandle<XiVariableImp> variable;
    expression->GetVariable(variable, XiExprContext());
    if (variable.IsSet())
        for (int32_t i = 0; i < row.GetColumnCount(); ++i)
            if (row.ColumnAt(i)->GetVariable().SameObject(variable))
                return true;
    // Children are taken by rising index until GetChild leaves the handle empty. The handle is new
    // in each turn, so a child of the turn before cannot be mistaken for the next one.
    for (int32_t i = 0;; ++i) {
        XiExpr child;
        expression->GetChild(child, i);
        if (child.IsEmpty())
            return false;
        if (UsesColumnOf(child, row))
            return true;
    }
}

} // namespace

// --- Foreign-key view --------------------------------------------------------

void XiDbForeignKeyViewImp::GetSource(XiHandle<XiDbTableImp>& out) const {
    // Reset first, so a handle the caller passes in does not keep its old table when there is no
    // key.
    out.Reset();
    if (foreignKey_.IsSet())
        out = foreignKey_->GetReferencedTable();
}

void XiDbForeignKeyViewImp::Requery(const XiDbAccessRow& parent) {
    if (foreignKey_.IsEmpty())
        return;
    // Taken once only, because after the first call filter_ already contains a match condition.
    // With base f and parents p1 then p2, the filter is f && m1, then f && m2; taking the base
    // again would give f && m1 && m2.
    if (!baseTaken_) {
        baseFilter_ = filter_;
        baseTaken_ = true;
    }
    parentRow_ = parent;
    if (parent.IsSet() && parent->GetRow().IsSet() && rowGroup_.IsSet()) {
        // The new condition replaces the one of the previous parent.
        XiExpr match = foreignKey_->BuildMatchExpression(*parent->GetRow(), *rowGroup_->GetFirstRow());
        // Joins the two with && only when both are set; otherwise the one that is set becomes the
        // filter alone.
        filter_ = baseFilter_.IsEmpty() ? match : (match.IsEmpty() ? baseFilter_ : (baseFilter_ && match));
    } else {
        // With no parent row the base filter applies alone, so its records show whatever parent
        // they belong to. Only a view without a base filter gets the false condition.
        filter_ = baseFilter_.IsEmpty() ? LiteralFalse() : baseFilter_;
    }
    // Comes after the filter is final and before the refresh, since clients that read during the
    // refresh must not meet the previous parent's records.
    Invalidate();
    if (XiDbTableImp* table = GetTable())
        RefreshClients(table, false);
}

bool XiDbForeignKeyViewImp::ReadDefinition(XiResourceImp& reader, const XiResScope& context,
                                           XiDbDatabaseImp* database) {
    // The lock is tested before the keyword, so a locked view refuses even a new key name unless
    // IsLockedKeyword admits it.
    const int32_t keyword = reader.GetKeywordId();
    if (settings_.definitionLocked_ && !IsLockedKeyword(keyword))
        return RefuseLocked(reader);
    if (keyword != kXiKwViewForeignKey)
        return XiDbViewImp::ReadDefinition(reader, context, database);
    const XiString keyName = reader.GetName();
    if (XiDbTableImp* table = GetTable()) {
        table->FindForeignKey(foreignKey_, keyName);
        if (foreignKey_.IsEmpty())
            reader.ReportBadValue();
    }
    // True also after a bad name: the property was handled here, and the error has gone to the
    // reader.
    return true;
}

void XiDbForeignKeyViewImp::CopyInto(XiDbViewImp& target, const XiString& prefix,
                                     const XiString& suffix) const {
    // The target may be a view of another kind, which then gets just what the base copies. The
    // parent row followed is not handed on.
    XiDbViewImp::CopyInto(target, prefix, suffix);
    if (target.IsKindOf(StaticTypeId()))
        static_cast<XiDbForeignKeyViewImp&>(target).foreignKey_ = foreignKey_;
}

XiHandle<XiDbViewImp> XiDbForeignKeyViewImp::CreateSubView(const XiString& prefix,
                                                           const XiString& suffix) const {
    auto view = XiMake<XiDbForeignKeyViewImp>();
    CopyInto(*view, prefix, suffix);
    return view;
}

XiExpr XiDbForeignKeyViewImp::GetClientFilter() const {
    return SplitClientFilter(GetFilter());
}

// Splits by recursion. Where m uses a column of access row 1 and c only columns of row 0, m && c
// comes back as c; an empty result means nothing is left for the client to test.
XiExpr XiDbForeignKeyViewImp::SplitClientFilter(const XiExpr& expression) const {
    if (expression.IsEmpty())
        return XiExpr();
    if (expression->GetOperatorCode() == 29) {
        XiExpr left, right;
        expression->GetChild(left, 0);
        expression->GetChild(right, 1);
        left = SplitClientFilter(left);
        right = SplitClientFilter(right);
        if (left.IsEmpty())
            return right;
        if (right.IsEmpty())
            return left;
        return left && right;
    }
    // Starts at 1 because columns of access row 0 are allowed. One column of a later row drops the
    // whole expression, as it cannot be divided further here.
    for (int32_t i = 1; rowGroup_.IsSet() && i < rowGroup_->GetAccessRowCount(); ++i) {
        const XiDbRow& row = rowGroup_->AccessRowAt(i)->GetRow();
        if (row.IsSet() && UsesColumnOf(expression, *row))
            return XiExpr();
    }
    return expression;
}

// --- Set view -------------------------------------------------------------------

XiDbSetViewImp::XiDbSetViewImp(const XiHandle<XiDbSetImp>& set, XiDbTableImp& table)
    : XiDbViewImp(table), set_(set) {}

void XiDbSetViewImp::GetSource(XiHandle<XiDbTableImp>& out) const {
    out.Reset();
    if (set_.IsSet())
        out = XiHandle<XiDbTableImp>(onFirstTable_ ? set_->GetMemberTable() : set_->GetOwnerTable());
}

void XiDbSetViewImp::Requery(const XiDbAccessRow& parent) {
    if (set_.IsEmpty())
        return;
    if (parent.IsEmpty() || parent->GetRow().IsEmpty()) {
        userFilter_ = LiteralFalse();
    } else {
        // The parent row belongs to the other side of the set.
        const int32_t side = onFirstTable_ ? XiDbSetImp::kMemberSide : XiDbSetImp::kOwnerSide;
        // Must precede Invalidate, which opens whatever range_ holds with the current arguments.
        set_->CreateRelatedRange(range_, *parent->GetRow(), side, rowGroup_);
        if (XiDbTableImp* table = GetTable())
            table->SetClientFilter(tableClient_.Get(), GetClientFilter());
    }
    Invalidate();
    if (XiDbTableImp* table = GetTable())
        RefreshClients(table, false);
}

void XiDbSetViewImp::Invalidate() {
    // The flag goes back with the records: an emptied list still marked complete would make
    // EnsureOpen take it for fully read.
    if (records_) {
        records_->Clear();
        fetch_.fetchComplete_ = false;
    }
    if (range_.IsEmpty())
        return;
    // The range stays and is run again with the current arguments.
    XiDbRangeArguments arguments = BuildArguments(userFilter_, true);
    arguments->firstColumns = grouping_.groupBy_;
    arguments->secondColumns = grouping_.aggregates_;
    range_->Open(arguments);
    // The re-opened range is read from its first record again: a MoveNext
    // would go on after whatever record the group last held.
    fetch_.rangeStarted_ = false;
}

void XiDbSetViewImp::EnsureOpen() {
    if (sortOrderGiven_)
        return;
    // A list that is complete or holds loaded records keeps its order, since its entries are
    // already placed by it. Pending entries alone do not count as loaded and do not stop the
    // preparation.
    if (records_ && (fetch_.fetchComplete_ || records_->LoadedCount() > 0))
        return;
    XiDbTableImp* table = GetTable();
    if (!table || table->GetIndexCount() == 0)
        return;
    XiDbIndex index;
    table->GetIndex(index, 0);
    // The order must be in place before Prepare, as the list is prepared in it.
    sortOrder_ = index->MakeSortOrder(0);
    Prepare();
}

bool XiDbSetViewImp::ReadDefinition(XiResourceImp& reader, const XiResScope& context,
                                    XiDbDatabaseImp* database) {
    const int32_t keyword = reader.GetKeywordId();
    if (settings_.definitionLocked_ && !IsLockedKeyword(keyword))
        return RefuseLocked(reader);
    if (keyword != kXiKwViewSet)
        return XiDbViewImp::ReadDefinition(reader, context, database);
    const XiString setName = reader.GetName();
    // Emptied before the lookup, so an unknown name leaves the view without a set instead of with
    // the previous one.
    set_.Reset();
    if (XiDbTableImp* table = GetTable())
        table->FindSet(set_, setName);
    // When owner and member are the same table, the view counts as standing on the owner side.
    if (set_.IsSet())
        onFirstTable_ = set_->GetOwnerTable() == GetTable();
    else
        reader.ReportBadValue();
    return true;
}

void XiDbSetViewImp::CopyInto(XiDbViewImp& target, const XiString& prefix, const XiString& suffix) const {
    XiDbViewImp::CopyInto(target, prefix, suffix);
    // The side goes along with the set: it is worked out only when a set name is read, so the copy
    // could not derive it later.
    if (target.IsKindOf(StaticTypeId())) {
        auto& view = static_cast<XiDbSetViewImp&>(target);
        view.set_ = set_;
        view.onFirstTable_ = onFirstTable_;
    }
}

XiHandle<XiDbViewImp> XiDbSetViewImp::CreateSubView(const XiString& prefix, const XiString& suffix) const {
    auto view = XiMake<XiDbSetViewImp>();
    CopyInto(*view, prefix, suffix);
    return view;
}
