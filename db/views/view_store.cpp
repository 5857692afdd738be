// The record store of a view: what a list entry holds, how the sort order is
// made unique, and how records are fetched as far as a request needs.

#include "core/values/value.h"
#include "db/core/column_expr.h"
#include "db/core/key.h"
#include "db/core/table.h"
#include "db/views/view.h"

namespace {

bool OrderHasPlace(const XiDbSortOrderImp* order, int32_t row, int32_t column) {
    if (!order)
        return false;
    for (int32_t i = 0; i < order->GetColumnCount(); ++i) {
        const XiDbArrayPositionImp& p = *order->ColumnAt(i)->GetPosition();
        if (p.GetRowIndex() == row && p.GetColumnIndex() == column)
            return true;
    }
    return false;
}

XiHandle<XiDbOrderColumnImp> Ascending(int32_t row, int32_t column) {
    return XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(row, column), false);
}

void AssignAt(const XiDbRowGroupImp& from, const XiDbArrayPositionImp& source, const XiDbRowGroupImp& to,
              const XiDbArrayPositionImp& target) {
    XiDbColumn in = from.GetColumn(source);
    XiDbColumn out = to.GetColumn(target);
    if (in.IsSet() && out.IsSet())
        XiValue(out->GetValue()).AssignValue(in->GetValue());
}

XiValue CopyOfValue(const XiValue& value) {
    XiValue copy(value->GetType());
    copy.AssignValue(value);
    if (value->IsNull())
        copy->SetNull(true);
    return copy;
}

} // namespace

void XiDbViewImp::CompleteSortOrder(const XiDbSortOrderImp* order, XiDbSortOrderImp& extra) const {
    if (resultRow_.IsSet()) {
        for (int32_t i = 0; grouping_.groupBy_.IsSet() && i < grouping_.groupBy_->GetColumnCount(); ++i)
            if (!OrderHasPlace(order, 0, i))
                extra.AddOrderColumn(Ascending(0, i));
        return;
    }
    XiDbTableImp* table = GetTable();
    if (!table)
        return;
    std::vector<int32_t> best;
    bool found = false;
    for (int32_t i = 0; i < table->GetIndexCount(); ++i) {
        XiDbIndex index;
        table->GetIndex(index, i);
        if (index.IsEmpty() || !index->IsUnique())
            continue;
        std::vector<int32_t> candidate;
        for (int32_t k = 0; k < index->GetPartCount(); ++k) {
            const int32_t position = index->PartAt(k)->GetFieldPosition();
            if (!OrderHasPlace(order, 0, position))
                candidate.push_back(position);
        }
        if (candidate.empty())
            return; // an index is covered: the order is unique already
        if (!found || candidate.size() < best.size()) {
            best = candidate;
            found = true;
        }
    }
    for (int32_t position : best)
        extra.AddOrderColumn(Ascending(0, position));
}

void XiDbViewImp::Prepare() {
    if (rowGroup_.IsEmpty() || fetch_.readThrough_)
        return;
    if (settings_.orderByKey_) {
        auto extra = XiMake<XiDbSortOrderImp>();
        CompleteSortOrder(sortOrder_.Get(), *extra);
        if (extra->GetColumnCount() > 0) {
            // A new order object, so that the caller's order is not extended.
            sortOrder_ =
                sortOrder_.IsSet() ? XiMake<XiDbSortOrderImp>(*sortOrder_) : XiMake<XiDbSortOrderImp>();
            for (int32_t i = 0; i < extra->GetColumnCount(); ++i)
                sortOrder_->AddOrderColumn(XiHandle<XiDbOrderColumnImp>(extra->ColumnAt(i)));
        }
    }
    sourceKeyPositions_.RemoveAll();
    entryKeyPositions_.RemoveAll();
    XiDbTableImp* table = GetTable();
    records_ = std::make_unique<XiDbLoadedRecordList>(table && table->IsCaseSensitive(), false);
    fetch_.fetchComplete_ = false;
    BuildTemplate();
}

void XiDbViewImp::BuildTemplate() {
    XiDbTableImp* table = GetTable();
    const XiString tableName = table ? table->GetName() : names_.recordName_;
    if (settings_.storageMode_ == 0 && table) {
        auto definition = XiMake<XiDbRowImp>();
        if (XiDbKeyImp* key = table->PrimaryKey())
            for (int32_t i = 0; i < key->GetPartCount(); ++i) {
                const XiDbFieldImp& field = *key->PartAt(i)->GetField();
                definition->AddFieldColumn(field, false, true);
                entryKeyPositions_.Append(XiMake<XiDbArrayPositionImp>(0, definition->GetColumnCount() - 1));
                sourceKeyPositions_.Append(XiMake<XiDbArrayPositionImp>(0, field.GetPosition()));
            }
        recordTemplate_ =
            XiMake<XiDbRowGroupImp>(XiDbAccessRow(XiMake<XiDbAccessRowImp>(tableName, *definition)));
    } else if (settings_.storageMode_ == 1 && resultRow_.IsSet()) {
        recordTemplate_ =
            XiMake<XiDbRowGroupImp>(XiDbAccessRow(XiMake<XiDbAccessRowImp>(tableName, *resultRow_)));
        records_->SetSortOrder(sortOrder_);
        return;
    } else if (settings_.storageMode_ == 1 && table) {
        recordTemplate_ = XiMake<XiDbRowGroupImp>(*table);
    } else {
        recordTemplate_ = XiMake<XiDbRowGroupImp>(*rowGroup_);
        records_->SetSortOrder(sortOrder_);
        return;
    }
    if (resultRow_.IsEmpty())
        for (int32_t i = 1; i < rowGroup_->GetAccessRowCount(); ++i) {
            auto row = XiMake<XiDbAccessRowImp>(rowGroup_->AccessRowAt(i)->GetName(), XiDbRowImp());
            for (int32_t j = 0; j < i; ++j)
                if (rowGroup_->AccessRowAt(j)->IsDependent(rowGroup_->AccessRowAt(i))) {
                    recordTemplate_->AccessRowAt(j)->AddDependent(row);
                    break;
                }
            (void)recordTemplate_->AddAccessRow(row, XiError());
        }
    MapSortOrderOntoTemplate();
}

void XiDbViewImp::MapSortOrderOntoTemplate() {
    if (sortOrder_.IsEmpty())
        return;
    auto mapped = XiMake<XiDbSortOrderImp>();
    for (int32_t i = 0; i < sortOrder_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp& orderColumn = *sortOrder_->ColumnAt(i);
        const XiHandle<XiDbArrayPositionImp>& p = orderColumn.GetPosition();
        XiDbColumn column = GetRowGroup()->GetColumn(*p);
        if (column.IsEmpty() || p->GetRowIndex() >= recordTemplate_->GetAccessRowCount())
            continue;
        XiDbAccessRowImp& target = *recordTemplate_->AccessRowAt(p->GetRowIndex());
        const XiString shortName = XiDbShortColumnName(*column);
        int32_t index = target.GetRow()->GetRecordClass()->IndexOf(shortName);
        if (index < 0) {
            target.GetRow()->AddColumn(shortName, column->GetValue()->GetType(), false, column->GetInfo());
            index = target.GetRow()->GetColumnCount() - 1;
            target.SetName(target.GetName()); // qualifies the new column's variable
        }
        sourceKeyPositions_.Append(p);
        auto entryPosition = XiMake<XiDbArrayPositionImp>(p->GetRowIndex(), index);
        entryKeyPositions_.Append(entryPosition);
        mapped->AddOrderColumn(XiMake<XiDbOrderColumnImp>(entryPosition, orderColumn.IsDescending()));
    }
    records_->SetSortOrder(mapped);
}

XiDbRowGroup XiDbViewImp::MakeEntry(const XiDbRowGroupImp& group) {
    if (resultRow_.IsSet()) {
        recordTemplate_->CopyFrom(group);
    } else if (settings_.storageMode_ == 1) {
        recordTemplate_->AccessRowAt(0)->AssignFromAccessRow(*group.AccessRowAt(0));
    } else if (settings_.storageMode_ == 2) {
        recordTemplate_->CopyFrom(group);
    }
    for (int32_t i = 0; i < sourceKeyPositions_.GetCount(); ++i)
        AssignAt(group, *sourceKeyPositions_.AtAs<XiDbArrayPositionImp>(i), *recordTemplate_,
                 *entryKeyPositions_.AtAs<XiDbArrayPositionImp>(i));
    return recordTemplate_;
}

bool XiDbViewImp::CopyEntryOut(const XiDbRowGroup& entry, XiDbRowGroup& target) {
    if (target.IsEmpty())
        target = XiMake<XiDbRowGroupImp>(*GetRowGroup());
    if (settings_.storageMode_ == 1 || resultRow_.IsSet()) {
        target->AssignAccessRow(*entry->AccessRowAt(0));
        return true;
    }
    if (settings_.storageMode_ == 2) {
        target->CopyFrom(*entry);
        return true;
    }
    // Keys only: the record is read anew from the table by its key.
    XiDbTableImp* table = target->GetFirstTable();
    XiDbKeyImp* key = table ? table->PrimaryKey() : nullptr;
    if (!key)
        return false;
    XiExpr filter;
    for (int32_t i = 0; i < key->GetPartCount(); ++i) {
        XiDbColumnImp* column = target->GetFirstRow()->ColumnAtOrNull(key->PartAt(i)->GetFieldPosition());
        XiDbColumnImp* value = entry->GetFirstRow()->ColumnAtOrNull(i);
        if (!column || !value)
            return false;
        XiExpr equal = XiDbColumnExprImp::Of(*column) == XiExpr(CopyOfValue(value->GetValue()));
        filter = filter.IsEmpty() ? equal : (filter && equal);
    }
    XiDbRange range;
    table->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(filter, target));
    return range.IsSet() && range->MoveFirst(*target);
}

bool XiDbViewImp::ReadOne(XiDbRowGroupImp& group) {
    if (range_.IsEmpty())
        return false;
    if (!fetch_.rangeStarted_) {
        fetch_.rangeStarted_ = true;
        return range_->MoveFirst(group);
    }
    return range_->MoveNext(group);
}

bool XiDbViewImp::StartFetch() {
    if (fetch_.rangeStarted_)
        return true;
    XiDbRowGroup scratch = XiMake<XiDbRowGroupImp>(*GetRowGroup());
    EnsureOpen();
    if (range_.IsEmpty())
        return false;
    if (!range_->UsesResultSet())
        return true;
    const bool got = ReadOne(*scratch);
    if (got && records_)
        records_->Insert(MakeEntry(*scratch), XiDbLoadedRecordList::kLoaded);
    return got;
}

void XiDbViewImp::FetchAll() {
    XiDbRowGroup scratch = XiMake<XiDbRowGroupImp>(*GetRowGroup());
    EnsureOpen();
    if (range_.IsEmpty() || !records_)
        return;
    // Only a range that delivers the view's order can stop at the limit:
    // otherwise the first records read need not be the first in the view.
    const bool stopAtLimit = settings_.recordLimit_ > 0 && !NeedsFullRead();
    bool got = ReadOne(*scratch);
    while (got) {
        records_->Insert(MakeEntry(*scratch), XiDbLoadedRecordList::kLoaded);
        if (stopAtLimit && records_->LoadedCount() == settings_.recordLimit_)
            break;
        got = range_->MoveNext(*scratch);
    }
    fetch_.fetchComplete_ = true;
    records_->SettleTail();
    ApplyRecordLimit();
}

bool XiDbViewImp::NeedsFullRead() const {
    if (!settings_.orderByKey_ || sortOrder_.IsEmpty() || range_.IsEmpty())
        return true;
    XiDbSortOrder rangeOrder;
    range_->GetSortOrder(rangeOrder);
    return !sortOrder_->IsPrefixOf(rangeOrder);
}

bool XiDbViewImp::LocateEntry(const XiDbRowGroupImp& group, int32_t mode, const XiDbRowGroup& out) {
    if (fetch_.readThrough_)
        return true;
    if (sortOrder_.IsEmpty() || !records_)
        return false;
    // The key is taken first: the group may be the view's own, which every
    // record read from the range overwrites.
    const XiDbRowGroup key = KeptCopy(keptLocateKey_, *MakeEntry(group));
    if (!fetch_.fetchComplete_ && NeedsFullRead())
        FetchAll();
    if (records_->Find(key, out) != 0)
        return true;
    if (fetch_.fetchComplete_)
        return mode == kLocateNearest;
    // The range delivers the view's order: read on only while the key may
    // still come.
    XiDbRowGroup last;
    int32_t state = records_->Last(last);
    while (state == XiDbLoadedRecordList::kPendingInsert || state == XiDbLoadedRecordList::kPendingDelete)
        state = records_->Prev(last);
    if (state == XiDbLoadedRecordList::kLoaded && records_->Compare(*last, *key) > 0) {
        if (mode == kLocateNearest) {
            records_->Find(key, out);
            return true;
        }
        return false;
    }
    XiDbRowGroup own = GetRowGroup();
    while (!fetch_.fetchComplete_) {
        if (!ReadOne(*own)) {
            fetch_.fetchComplete_ = true;
            records_->SettleTail();
            break;
        }
        XiDbRowGroup entry = MakeEntry(*own);
        records_->Insert(entry, XiDbLoadedRecordList::kLoaded);
        ApplyRecordLimit();
        const int32_t order = records_->Compare(*entry, *key);
        if (order == 0) {
            records_->Find(key, out);
            return true;
        }
        if (order > 0)
            break;
    }
    const int32_t found = records_->Find(key, out);
    return found != 0 || mode == kLocateNearest;
}
