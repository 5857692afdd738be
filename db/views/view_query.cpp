// How a view becomes a query on its first table, binds its expressions,
// opens its range, and follows the changes its tables report.

#include <vector>

#include "core/values/value.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "script/model/expr_parser.h"

XiDbRangeArguments XiDbViewImp::BuildArguments(const XiExpr& filter, bool withOrder) const {
    auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, rowGroup_);
    if (withOrder)
        arguments->sortOrder = sortOrder_;
    if (resultRow_.IsSet()) {
        arguments->firstColumns = grouping_.groupBy_;
        arguments->secondColumns = grouping_.aggregates_;
    }
    for (int32_t i = 0; i < noRecordsHandlers_.GetCount(); ++i)
        arguments->links.Append(noRecordsHandlers_.At(i));
    return arguments;
}

XiDbRangeArguments XiDbViewImp::MakeRangeArguments() const {
    XiExpr filter = GetFilter();
    if (filter.IsEmpty())
        filter = XiExpr(XiValue(true));
    return BuildArguments(filter, sortOrderGiven_);
}

void XiDbViewImp::BindFilters() {
    const XiResScope groupContext(rowGroup_->GetContext());
    if (filterArgument_.Defined.IsSet()) {
        auto parser = XiMake<XiResExprParserImp>(groupContext, true);
        if (filterArgument_.Bind(groupContext, XiExprParser(parser)) && filterArgument_.Bound.IsSet())
            filter_ = XiDbIsLiteralTrue(filterArgument_.Bound) ? XiExpr() : filterArgument_.Bound;
    }
    XiDbTableImp* table = GetTable();
    if (table && table->SqlText().GetRestriction().IsSet()) {
        // The restriction names columns by the table's name.
        ActionExpression restriction;
        restriction.Set(table->SqlText().GetRestriction());
        auto parser =
            XiMake<XiResExprParserImp>(groupContext, table->GetName(), rowGroup_->AccessRowAt(0)->GetName());
        if (restriction.Bind(groupContext, XiExprParser(parser)) && restriction.Bound.IsSet())
            filter_ = filter_.IsEmpty() ? restriction.Bound : (filter_ && restriction.Bound);
    }
    if (userFilterArgument_.Defined.IsSet()) {
        auto parser = XiMake<XiResExprParserImp>(groupContext, true);
        if (userFilterArgument_.Bind(groupContext, XiExprParser(parser)) && userFilterArgument_.Bound.IsSet())
            userFilter_ = XiDbIsLiteralTrue(userFilterArgument_.Bound) ? XiExpr() : userFilterArgument_.Bound;
    }
}

void XiDbViewImp::Bind(const XiResScope& context) {
    if (bound_)
        return;
    if (bindContext_.IsSet()) {
        // Link the given context above the bind context unless it is there.
        XiResScopeImp* walk = bindContext_.Get();
        while (walk != context.Get() && walk->GetParentPointer())
            walk = walk->GetParentPointer();
        if (walk != context.Get() && context.IsSet())
            walk->SetParent(context);
        if (rowGroup_.IsSet())
            rowGroup_->Bind(bindContext_);
    } else if (rowGroup_.IsSet()) {
        rowGroup_->Bind(context);
    }
    if (rowGroup_.IsSet())
        BindFilters();
    bound_ = true;
    XiExpr user = userFilter_;
    SetFilter(user);
    RegisterTableClient();
}

void XiDbViewImp::RegisterTableClient() {
    if (!registerClient_ || clientRegistered_ || rowGroup_.IsEmpty())
        return;
    rowGroup_->AttachClient(XiDbClient(tableClient_));
    if (XiDbTableImp* table = GetTable())
        table->SetClientFilter(tableClient_.Get(), GetClientFilter());
    clientRegistered_ = true;
}

void XiDbViewImp::EnsureOpen() {
    if (range_.IsSet() && range_->NeedsRequery())
        Invalidate();
    if (range_.IsSet() || rowGroup_.IsEmpty())
        return;
    XiDbTableImp* table = GetTable();
    if (!table)
        return;
    for (int32_t i = rowGroup_->GetAccessRowCount() - 1; i >= 0; --i)
        if (rowGroup_->AccessRowAt(i)->GetRow().IsSet())
            rowGroup_->AccessRowAt(i)->GetRow()->ResetColumns();
    rowGroup_->WriteBack();
    fetch_.rangeStarted_ = false;
    XiDbRangeArguments arguments = BuildArguments(GetFilter(), sortOrderGiven_);
    if (settings_.updatesSuspended_ && !settings_.ignoreSuspension_)
        arguments->secondFlags[1] = 1;
    table->CreateRange(range_, arguments);
    fetch_.scrollable_ = range_.IsSet() && range_->IsScrollable();
    table->SetClientFilter(tableClient_.Get(), GetClientFilter());
    XiDbSortOrder rangeOrder;
    if (range_.IsSet())
        range_->GetSortOrder(rangeOrder);
    if (!sortOrderGiven_) {
        fetch_.readThrough_ = settings_.updatesSuspended_;
        sortOrder_ = rangeOrder;
        if (!fetch_.scrollable_)
            Prepare();
    } else {
        fetch_.readThrough_ =
            sortOrder_.IsSet() && sortOrder_->IsPrefixOf(rangeOrder) ? settings_.updatesSuspended_ : false;
        if (!fetch_.readThrough_)
            Prepare();
    }
    // Such a view steps from the key of the record it stands on.
    if (range_.IsSet() && fetch_.scrollable_ && !fetch_.readThrough_)
        range_->KeepStepKeys();
}

// --- Change handling -------------------------------------------------------------

bool XiDbViewImp::PrepareForChange(XiDbTableImp& table, bool update) {
    if (settings_.updatesSuspended_)
        return false;
    if (fetch_.scrollable_) {
        Invalidate();
        RefreshClients(&table, update);
        return false;
    }
    if (!fetch_.fetchComplete_ && (!records_ || records_->LoadedCount() == 0))
        return false; // nothing fetched could be stale
    EnsureOpen();
    if (resultRow_.IsSet()) {
        Invalidate();
        RefreshClients(&table, update);
        return false;
    }
    if (&table != GetTable()) {
        Invalidate();
        RefreshClients(GetTable(), update);
        return false;
    }
    return records_ != nullptr;
}

void XiDbViewImp::ApplyChangeToList(const XiDbRowImp* oldRow, const XiDbRowImp* newRow) {
    if (oldRow) {
        rowGroup_->AssignRow(*oldRow);
        const XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*MakeEntry(*rowGroup_));
        if (records_->Find(key, XiDbRowGroup()) != 0)
            records_->RemoveCurrent();
        else if (!fetch_.fetchComplete_)
            records_->Insert(key, XiDbLoadedRecordList::kPendingDelete);
    }
    if (newRow) {
        rowGroup_->AssignRow(*newRow);
        records_->Insert(MakeEntry(*rowGroup_), fetch_.fetchComplete_ ? XiDbLoadedRecordList::kLoaded
                                                                      : XiDbLoadedRecordList::kPendingInsert);
    }
}

void XiDbViewImp::OnRowInserted(XiDbTableImp& table, const XiDbRowImp& row) {
    if (!PrepareForChange(table, false))
        return;
    ApplyChangeToList(nullptr, &row);
    NotifyClientsInsert(table, row);
}

void XiDbViewImp::OnRowUpdated(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (!PrepareForChange(table, true))
        return;
    ApplyChangeToList(&oldRow, &newRow);
    NotifyClientsUpdate(table, oldRow, newRow);
}

void XiDbViewImp::OnRowDeleted(XiDbTableImp& table, const XiDbRowImp& row) {
    if (!PrepareForChange(table, false))
        return;
    ApplyChangeToList(&row, nullptr);
    if (settings_.orderByKey_)
        NotifyClientsDelete(table, row);
    else
        RefreshClients(&table, false);
}

void XiDbViewImp::OnTableRefreshed(XiDbTableImp& table, bool) {
    Invalidate();
    RefreshClients(&table, false);
}

void XiDbViewImp::OnTablesReset() {
    range_.Reset();
    Prepare();
    for (int32_t i = 0; rowGroup_.IsSet() && i < rowGroup_->GetAccessRowCount(); ++i)
        RefreshClients(rowGroup_->AccessRowAt(i)->GetTable(), false);
}

namespace {

// Tells every client registered when the notice starts and still registered
// when its turn comes: a client may remove itself or another while told, and
// removing one must not make the walk skip the next.
template <class Tell> void TellClients(const XiHandleArray& clients, Tell tell) {
    std::vector<XiDbClient> held;
    held.reserve(static_cast<size_t>(clients.GetCount()));
    for (int32_t i = 0; i < clients.GetCount(); ++i)
        held.emplace_back(clients.AtAs<XiDbClientImp>(i));
    for (const XiDbClient& client : held) {
        bool registered = false;
        for (int32_t i = 0; i < clients.GetCount() && !registered; ++i)
            registered = clients.AtAs<XiDbClientImp>(i) == client.Get();
        if (registered)
            tell(*client);
    }
}

} // namespace

void XiDbViewImp::RefreshClients(XiDbTableImp* table, bool flag) {
    if (!table)
        return;
    TellClients(clients_, [&](XiDbClientImp& client) { client.OnRefresh(*table, flag); });
}

void XiDbViewImp::NotifyClientsInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    TellClients(clients_, [&](XiDbClientImp& client) { client.OnInsert(table, row); });
}

void XiDbViewImp::NotifyClientsUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow,
                                      const XiDbRowImp& newRow) {
    TellClients(clients_, [&](XiDbClientImp& client) { client.OnUpdate(table, oldRow, newRow); });
}

void XiDbViewImp::NotifyClientsDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    TellClients(clients_, [&](XiDbClientImp& client) { client.OnDelete(table, row); });
}

bool XiDbViewImp::NotifyChange(const XiExprContext& item, const XiExprContext& context) {
    bool affected = context.IsSet() && context->ExprRefersTo(item, GetFilter(), XiHandleBase());
    if (!affected && rowGroup_.IsSet())
        affected = rowGroup_->RefersTo(item);
    if (affected)
        Invalidate();
    return affected;
}

bool XiDbViewImp::MatchesFilter(const XiDbRowGroupImp& group) {
    const XiExpr filter = GetFilter();
    if (filter.IsEmpty())
        return true;
    XiDbRowGroup own = GetRowGroup();
    own->CopyFrom(group);
    XiValue value;
    filter->Evaluate(value, XiExprContext(own->GetContext()));
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

void XiDbViewImp::RereadCurrentRow(XiDbRowGroupImp& group) {
    XiDbTableImp* table = GetTable();
    if (sortOrder_.IsEmpty() || !table || group.GetAccessRowCount() == 0)
        return;
    XiDbKeyImp* key = table->PrimaryKey();
    bool keyOnly = true;
    for (int32_t i = 0; keyOnly && i < sortOrder_->GetColumnCount(); ++i) {
        const XiDbArrayPositionImp& p = *sortOrder_->ColumnAt(i)->GetPosition();
        bool inKey = false;
        for (int32_t k = 0; key && k < key->GetPartCount(); ++k)
            inKey = inKey || key->PartAt(k)->GetFieldPosition() == p.GetColumnIndex();
        keyOnly = p.GetRowIndex() == 0 && inKey;
    }
    if (keyOnly)
        return;
    XiDbIndex index;
    if (table->GetIndexCount() > 0)
        table->GetIndex(index, 0);
    const XiDbRow& row = group.GetFirstRow();
    XiDbRow key0 = XiMake<XiDbRowImp>(*row);
    key0->CopyValuesFrom(*row);
    if (index.IsEmpty() || !table->FindRecord(index, *key0, *row, XiHandleBase()))
        row->ResetColumns();
    group.Refresh();
}
