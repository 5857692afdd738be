// The older file database's range: index choice, one bounded engine scan,
// record-by-record filtering and its own aggregation.

#include "db/fileeng/kfs_table_range.h"

#include <cassert>
#include <cstring>

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs_table.h"

namespace {

// The slot for first columns can hold other kinds of object, so the kind is checked before the
// cast. Anything but a sort order counts as no grouping.
XiDbSortOrder GroupingOf(const XiDbRangeArguments& arguments) {
    if (arguments.IsEmpty() || arguments->firstColumns.IsEmpty() ||
        !arguments->firstColumns.Get()->IsKindOf(XiDbSortOrderImp::StaticTypeId()))
        return XiDbSortOrder();
    return XiDbSortOrder(static_cast<XiDbSortOrderImp*>(arguments->firstColumns.Get()));
}

// An empty list counts as no aggregates, so the range then delivers records instead of rows
// without aggregate columns.
XiHandle<XiDbAggregateListImp> AggregatesOf(const XiDbRangeArguments& arguments) {
    if (arguments.IsEmpty() || arguments->secondColumns.IsEmpty() ||
        !arguments->secondColumns.Get()->IsKindOf(XiDbAggregateListImp::StaticTypeId()))
        return XiHandle<XiDbAggregateListImp>();
    auto* list = static_cast<XiDbAggregateListImp*>(arguments->secondColumns.Get());
    return list->GetCount() > 0 ? XiHandle<XiDbAggregateListImp>(list) : XiHandle<XiDbAggregateListImp>();
}

XiHandle<XiDbOrderColumnImp> AscendingColumn(int32_t column) {
    return XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, column), false);
}

bool IsFloating(int32_t code) {
    return code == kXiTypeFloat || code == kXiTypeDouble || code == kXiTypeNumeric;
}

// column += value, in doubles for floating columns, else in 32-bit integers
// (wrapping as the stored type does); stored through the column's type.
void AddInto(const XiValue& column, const XiValue& value) {
    if (IsFloating(column->GetTypeCode())) {
        (void)column->AssignFrom(XiValue(column.AsDouble() + value.AsDouble()));
        return;
    }
    // The sum is taken unsigned because signed overflow is undefined in C++. 2147483647 plus 1
    // comes out as -2147483648.
    const uint32_t sum = static_cast<uint32_t>(column.AsLongInt()) + static_cast<uint32_t>(value.AsLongInt());
    (void)column->AssignFrom(XiValue(static_cast<int32_t>(sum)));
}

} // namespace

XiDbKFSTableRangeImp::XiDbKFSTableRangeImp(XiDbKFSTableImp& table, const XiDbRangeArguments& arguments)
    : table_(&table) {
    Open(arguments);
}

XiDbKFSTableRangeImp::~XiDbKFSTableRangeImp() {
    kfs_array_free(addresses_);
}

void XiDbKFSTableRangeImp::GetResultRow(XiHandle<XiDbRowImp>& out) const {
    out = aggregates_.IsSet() ? resultRow_ : XiDbRow();
}

// --- opening ------------------------------------------------------------------------

void XiDbKFSTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    // Everything derived from earlier arguments is dropped first, since a range can be opened
    // again. The address pointer has to become null as well: Scan takes a list that is present as
    // a sign that the scan has been done.
    match_.reset();
    groups_.reset();
    kfs_array_free(addresses_);
    addresses_ = nullptr;
    next_ = -1;
    aggregates_.Reset();
    aggregateGroup_.Reset();
    resultRow_.Reset();
    groupOrder_.Reset();
    groupColumns_ = 0;
    hasAverage_ = aggregated_ = groupsDone_ = false;

    rowGroup_ = arguments.IsSet() && arguments->rowGroup.IsSet() ? arguments->rowGroup
                                                                 : XiMake<XiDbRowGroupImp>(*table_);
    recordRow_ = rowGroup_->GetFirstRow();
    const XiDbSortOrder grouping = GroupingOf(arguments);
    const XiHandle<XiDbAggregateListImp> aggregates = AggregatesOf(arguments);
    // A grouping counts only together with aggregates. The index is then chosen for the group
    // order instead of the sort order, because groups can be computed as the records arrive only
    // if equal group values lie next to each other.
    const bool grouped = aggregates.IsSet() && grouping.IsSet() && grouping->GetColumnCount() > 0;
    const XiDbSortOrder wanted = grouped             ? grouping
                                 : arguments.IsSet() ? arguments->sortOrder
                                                     : XiDbSortOrder();
    ChooseIndex(arguments.IsSet() ? arguments->filter : XiExpr(), wanted);
    if (aggregates.IsSet())
        SetUpAggregates(grouped ? grouping : XiDbSortOrder(), *aggregates);
}

void XiDbKFSTableRangeImp::ChooseIndex(const XiExpr& filter, const XiDbSortOrder& wanted) {
    for (int32_t k = 0; k < table_->GetIndexCount(); ++k) {
        XiDbIndex index;
        table_->GetIndex(index, k);
        // The engine keeps every key ascending, whatever a part's flag says.
        auto candidate = std::make_unique<XiDbIndexMatch>(index, filter, rowGroup_, XiDbKeyOrder::kAscending);
        // The first index is taken whatever it offers, and a later one replaces it only when it is
        // better. A table without indexes leaves match_ null, and Scan then lists nothing.
        if (!match_ || candidate->IsBetterThan(*match_, wanted))
            match_ = std::move(candidate);
    }
    sortOrder_ = match_ ? match_->GetDeliveredOrder(0) : XiDbSortOrder();
}

void XiDbKFSTableRangeImp::SetUpAggregates(const XiDbSortOrder& grouping,
                                           const XiDbAggregateListImp& aggregates) {
    XiDbRow result(new XiDbRowImp());
    if (grouping.IsSet()) {
        // At this point sortOrder_ is still the order of the chosen index, so this test has to
        // come before it is replaced below. With an index on (a, b), grouping by a can be
        // streamed, while grouping by b needs the list.
        if (!grouping->IsPrefixOf(sortOrder_))
            groups_ = std::make_unique<XiDbLoadedRecordList>(true, false);
        for (int32_t i = 0; i < grouping->GetColumnCount(); ++i) {
            const XiDbOrderColumnImp* order = grouping->ColumnAt(i);
            const XiDbColumn source = rowGroup_->GetColumn(*order->GetPosition());
            const XiString name = !order->GetText().IsEmpty() ? order->GetText()
                                  : source.IsSet()            ? source->GetName()
                                                              : XiString();
            // A grouping column that is not found in the row group still gets a column, of integer
            // type, so that result column i stays the i-th grouping column. CopyGroupValues and
            // SameGroup pass over it.
            const XiValueType type = source.IsSet()
                                         ? source->GetValue()->GetType()
                                         : XiValueType(new XiValueTypeImp(int32_t(kXiTypeLongInt)));
            (void)result->AddColumn(name, type, true,
                                    source.IsSet() ? source->GetInfo() : XiHandle<XiDbColumnInfoImp>());
        }
        groupColumns_ = grouping->GetColumnCount();
    }
    aggregates_ = XiMake<XiDbAggregateListImp>();
    for (int32_t a = 0; a < aggregates.GetCount(); ++a) {
        XiDbAggregateImp* aggregate = aggregates.At(a);
        // The column count before and after shows whether the aggregate added a column. Leaving
        // out one that did not keeps the list and the row in step: aggregate a of the own list
        // stands in column groupColumns_ + a. With two grouping columns, the first aggregate is in
        // column 2.
        const int32_t columns = result->GetColumnCount();
        aggregate->AddResultColumn(*result);
        if (result->GetColumnCount() == columns)
            continue; // an argument that did not bind gives no column to fill

        hasAverage_ = hasAverage_ || aggregate->GetKind() == kXiAggregateAvg;
        aggregates_->Add(XiDbAggregate(aggregate));
    }
    // From here on the order describes the rows of aggregates, so its positions are columns of the
    // result row and no longer those of the table.
    sortOrder_ = XiMake<XiDbSortOrderImp>();
    if (grouping.IsEmpty()) {
        for (int32_t a = 0; a < aggregates_->GetCount(); ++a)
            (void)sortOrder_->AddOrderColumn(AscendingColumn(a));
    } else {
        for (int32_t i = 0; i < groupColumns_; ++i)
            (void)sortOrder_->AddOrderColumn(AscendingColumn(i));
        groupOrder_ = grouping;
        if (hasAverage_) {
            // This COUNT has no argument, so Fold counts every record of the group in it, those
            // with null values too. FinishAverages divides by valueCounts_ instead. It is added
            // last so that the other columns keep their places.
            XiDbAggregate count =
                XiMake<XiDbAggregateImp>(XiString(), int32_t(kXiAggregateCount), XiExpr(), XiExpr(), false);
            count->AddResultColumn(*result);
            aggregates_->Add(count);
        }
        if (groups_)
            groups_->SetSortOrder(sortOrder_);
    }
    XiDbAccessRow row(new XiDbAccessRowImp(XiString("aggregates"), *result));
    aggregateGroup_ = XiMake<XiDbRowGroupImp>(row);
    // The row is taken from the access row, so that values written to resultRow_ are the ones
    // aggregateGroup_ hands out.
    resultRow_ = row->GetRow();
}

// --- the scan -----------------------------------------------------------------------

bool XiDbKFSTableRangeImp::ReportClosed() {
    // The result is false in every case, so that MoveFirst can return it directly. The table may
    // have no database, and then the table alone gets the error.
    XiString text;
    LookupString(text, kXiMsgDatabaseClosed);
    table_->ReportError(kKfs2ErrAccess, text);
    if (table_->GetDatabase())
        table_->GetDatabase()->ReportError(kKfs2ErrAccess, text);
    return false;
}

// Value p belongs to part p of the key, but its buffer is found by the part's field position. The
// first value that is missing or cannot be encoded ends the work with false, and buffers filled
// before it keep their new contents.
bool XiDbKFSTableRangeImp::PutValues(const XiHandleArray& values) {
    assert(match_);
    auto& table = static_cast<XiDbKFSTableImp&>(*table_);
    const XiDbIndex& index = match_->GetIndex();
    for (int32_t p = 0; p < values.GetCount() && p < index->GetPartCount(); ++p) {
        const XiDbIndexFieldImp* part = index->PartAt(p);
        const XiValueImp* value = values.AtAs<XiValueImp>(p);
        if (!value || !table.EncodeValue(*value, *part->GetField()->ValueType(),
                                         table.GetFieldBuffers()[part->GetFieldPosition()]))
            return false;
    }
    return true;
}

void XiDbKFSTableRangeImp::Scan() {
    auto& table = static_cast<XiDbKFSTableImp&>(*table_);
    // A storage that does not open leaves no field buffers, which ends the
    // scan just below with nothing listed.
    if (table.GetTypeNumber() == 0)
        (void)table.OpenStorage();
    if (addresses_ || !match_ || !table.GetFieldBuffers())
        return;
    const int32_t position = table.IndexPosition(*match_->GetIndex());
    if (position < 0)
        return;
    // The list is made before the bounds are encoded. A bound that cannot be encoded therefore
    // leaves an empty list, not a null one, and later calls do not scan again.
    addresses_ = kfs_array_new(4, 64);
    checkEnd_ = ascending_ = false;
    if (!addresses_)
        return;
    const XiHandleArray& starts = match_->GetStartValues();
    const XiHandleArray& ends = match_->GetEndValues();
    int mode = kKfsScanGreaterEqual;
    int32_t limit = starts.GetCount();
    bool encoded = true;
    // With no bound at all the key's buffers are emptied, so that the scan starts at the lowest
    // key and takes the whole index. The list is then read from its back, as ascending_ stays
    // false.
    if (starts.GetCount() == 0 && ends.GetCount() == 0) {
        const XiDbIndex& index = match_->GetIndex();
        for (int32_t p = 0; p < index->GetPartCount(); ++p)
            table.GetFieldBuffers()[index->PartAt(p)->GetFieldPosition()]->count = 0;
    } else if (starts.GetCount() == 0) {
        // With an end bound alone the engine applies the bound itself, inclusive or not, so
        // checkEnd_ stays false and the listing can be counted without reading records.
        encoded = PutValues(ends);
        mode = match_->IsEndInclusive() ? kKfsScanLessEqual : kKfsScanLess;
        limit = ends.GetCount();
        ascending_ = true;
    } else if (ends.GetCount() > 0 && match_->IsFullKey()) {
        // For a full key the scan looks for equality with the start values, so the end values need
        // no check of their own.
        encoded = PutValues(starts);
        mode = kKfsScanEqual;
        ascending_ = true;
    } else {
        // One scan takes one bound, so the start goes to the engine and the end is left to
        // PastEnd. For 3 <= a < 7 over the keys 1, 3, 5, 7 and 9, the scan lists 3, 5, 7 and 9,
        // and Fetch stops on reading 7.
        encoded = PutValues(starts);
        mode = match_->IsStartInclusive() ? kKfsScanGreaterEqual : kKfsScanGreater;
        checkEnd_ = ends.GetCount() > 0;
    }
    // A bound that the field cannot hold finds nothing.
    if (!encoded)
        return;
    const int scanned =
        kfs_scan_key(table.GetTypeNumber(), mode, static_cast<uint8_t>(kKfsCompoundBase + position),
                     table.GetFieldBuffers(), addresses_, limit);
    // The stamp belongs to this listing. Fetch compares removals with it, so it has to be taken
    // anew whenever the addresses are.
    scanStamp_ = kfs_listing_stamp();
    // A scan that failed lists nothing: the range is empty, with the cause
    // reported.
    if (!table.CheckScan(scanned))
        addresses_->count = 0;
}

// --- reading ------------------------------------------------------------------------

bool XiDbKFSTableRangeImp::PastEnd() const {
    assert(match_); // an end bound to check comes from the chosen index
    const XiHandleArray& ends = match_->GetEndValues();
    const XiDbIndex& index = match_->GetIndex();
    int32_t order = 0;
    // The parts are compared from the left and the first difference decides. Against an inclusive
    // end of (5, 2), the record (5, 3) is equal in the first part and greater in the second, so it
    // is past the end. A record equal in all compared parts is past an exclusive end only.
    for (int32_t p = 0; order == 0 && p < ends.GetCount() && p < index->GetPartCount(); ++p) {
        const XiDbIndexFieldImp* part = index->PartAt(p);
        const XiDbColumnImp* column = recordRow_->ColumnAtOrNull(part->GetFieldPosition());
        if (!column)
            return true;
        order = column->GetValue()->Compare(XiValue(ends.AtAs<XiValueImp>(p)), kXiNullsFirst);
    }
    return match_->IsEndInclusive() ? order > 0 : order >= 0;
}

bool XiDbKFSTableRangeImp::Passes() const {
    if (!match_ || match_->GetRemainingFilter().IsEmpty())
        return true;
    XiValue value;
    match_->GetRemainingFilter()->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    // A filter that gives null rejects the record just as false does.
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

bool XiDbKFSTableRangeImp::Fetch() {
    auto& table = static_cast<XiDbKFSTableImp&>(*table_);
    while (next_ >= 0 && addresses_ && table.GetFieldBuffers()) {
        // The meaning of next_ depends on the direction. Ascending, it is the address to read
        // next; otherwise it is one beyond that address. A list of three is read as 0, 1, 2
        // starting from 0, or as 2, 1, 0 starting from 3. Both ways deliver ascending keys.
        int32_t at = next_;
        if (!ascending_) {
            at = next_ - 1;
            next_ = at;
        } else if (next_ == addresses_->count) {
            at = -1;
        }
        if (at < 0) {
            next_ = -1;
            return false;
        }
        assert(at < addresses_->count);
        uint32_t address;
        // The array holds plain bytes, so the address is copied out instead of being read through
        // a cast pointer.
        std::memcpy(&address, kfs_array_at(addresses_, at), 4);
        if (ascending_)
            ++next_;
        // Index order is not the order of the records' places.
        const int32_t ahead = at + (ascending_ ? kKfsPrefetchDistance : -kKfsPrefetchDistance);
        // Near the end of the walk there is no address that far ahead, in either direction, and
        // nothing is fetched early.
        if (ahead >= 0 && ahead < addresses_->count) {
            uint32_t later;
            std::memcpy(&later, kfs_array_at(addresses_, ahead), 4);
            kfs_prefetch(later);
        }
        // A record removed since the scan may have left its place to
        // another record, of this table or another: it is passed over
        // unread.
        if (kfs_record_removed_since(address, scanStamp_) == 1)
            continue;
        if (!table.ReadRecordAt(address)) {
            if (table.IsListedRecordLost(scanStamp_)) {
                next_ = -1; // a damaged set: the range ends with the table's error
                return false;
            }
            continue; // deleted since the scan
        }
        table.BuffersToRow(table.GetFieldBuffers(), *recordRow_);
        // The dependents have to be brought up to date before Passes, which evaluates the
        // remaining filter in this row group's context.
        rowGroup_->AccessRowAt(0)->UpdateDependents();
        // Keys arrive in ascending order, so the first record past the end bound ends the whole
        // range. A record that merely fails the filter is skipped, because later ones may still
        // pass.
        if (checkEnd_ && PastEnd()) {
            next_ = -1;
            return false;
        }
        if (Passes())
            return true;
    }
    return false;
}

void XiDbKFSTableRangeImp::CopyOut(XiDbRowGroupImp& out, const XiDbRowGroupImp& from) {
    // The caller may hand in the range's own row group, as GetRecordCount does, and then the
    // values are already in place.
    if (&out != &from)
        out.CopyFrom(from);
}

bool XiDbKFSTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (!table_->GetDatabase() || !table_->GetDatabase()->IsOpen())
        return ReportClosed();
    table_->MakeDatabaseCurrent();
    Scan();
    // The start follows the direction of the list: index 0 when it is ascending, otherwise one
    // beyond the last address, since Fetch steps back before it reads.
    next_ = !addresses_ ? -1 : ascending_ ? 0 : addresses_->count;
    groupsDone_ = false;
    if (aggregates_.IsEmpty()) {
        if (!Fetch())
            return false;
        CopyOut(out, *rowGroup_);
        return true;
    }
    XiDbRowGroup entry;
    if (groups_) {
        AggregateAll();
        if (groups_->First(entry) == 0)
            return false;
        CopyOut(out, *entry);
        return true;
    }
    if (!Fetch())
        return false;
    // Streaming reads one record ahead. For the group values 1, 1, 2 the key 1 is set, two records
    // are folded, and the record with 2 ends the group. The row is copied out before the second
    // call puts 2 into it for MoveNext.
    CopyGroupValues();
    AggregateOneGroup();
    CopyOut(out, *aggregateGroup_);
    CopyGroupValues();
    return true;
}

bool XiDbKFSTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    table_->MakeDatabaseCurrent();
    // The storage is opened again if need be, because the walk reads records between calls. If
    // that fails, the range ends here.
    if (!static_cast<XiDbKFSTableImp&>(*table_).OpenStorage())
        return false;
    if (aggregates_.IsEmpty()) {
        if (!Fetch())
            return false;
        CopyOut(out, *rowGroup_);
        return true;
    }
    XiDbRowGroup entry;
    if (groups_) {
        if (groups_->Next(entry) == 0)
            return false;
        CopyOut(out, *entry);
        return true;
    }
    if (groupsDone_)
        return false;
    // No Fetch comes first: the record that ended the previous group is still in the row group and
    // is the first of this one.
    AggregateOneGroup();
    CopyOut(out, *aggregateGroup_);
    CopyGroupValues();
    return true;
}

int32_t XiDbKFSTableRangeImp::GetRecordCount(bool quick) {
    if (!table_->GetDatabase() || !table_->GetDatabase()->IsOpen()) {
        ReportClosed();
        return -1;
    }
    table_->MakeDatabaseCurrent();
    Scan();
    // Aggregates without a grouping form a single row, so no record has to be read.
    if (aggregates_.IsSet() && groupColumns_ == 0)
        return 1;
    if (aggregates_.IsSet() && groups_) {
        // AggregateAll reads from next_ onward, so the walk is set to its start first. If the
        // groups were collected earlier, the list is simply counted.
        next_ = !addresses_ ? -1 : ascending_ ? 0 : addresses_->count;
        AggregateAll();
        return groups_->GetCount();
    }
    const bool filtered = match_ && match_->GetRemainingFilter().IsSet();
    // The number of addresses is the answer only when neither a remaining filter nor an end bound
    // would drop some of them. Records removed since the scan are still in this number.
    if (aggregates_.IsEmpty() && !filtered && !checkEnd_)
        return addresses_ ? addresses_->count : 0;
    if (quick)
        return -1;
    // Counting by walking uses up the range's position, so a caller has to begin again with
    // MoveFirst. Aggregate rows go into a copy, while plain records need no second row group.
    XiDbRowGroup scratch = aggregates_.IsSet() ? XiMake<XiDbRowGroupImp>(*aggregateGroup_) : rowGroup_;
    int32_t count = 0;
    for (bool more = MoveFirst(*scratch); more; more = MoveNext(*scratch))
        ++count;
    return count;
}

// --- aggregation --------------------------------------------------------------------

void XiDbKFSTableRangeImp::CopyGroupValues() {
    // Without grouping columns the row has just one column per aggregate, and there is nothing to
    // copy.
    if (resultRow_->GetColumnCount() <= aggregates_->GetCount())
        return;
    for (int32_t i = 0; i < groupColumns_; ++i) {
        const XiDbColumn source = rowGroup_->GetColumn(*groupOrder_->ColumnAt(i)->GetPosition());
        if (source.IsSet())
            (void)resultRow_->ColumnAt(i)->GetValue()->AssignFrom(source->GetValue());
    }
}

bool XiDbKFSTableRangeImp::SameGroup() const {
    for (int32_t i = 0; i < groupColumns_; ++i) {
        const XiDbColumn source = rowGroup_->GetColumn(*groupOrder_->ColumnAt(i)->GetPosition());
        // The result row holds the key of the group being computed and the row group holds the
        // record just read. One differing column is enough to begin a new group.
        if (source.IsSet() &&
            resultRow_->ColumnAt(i)->GetValue()->Compare(source->GetValue(), kXiNullsFirst) != 0)
            return false;
    }
    return true;
}

void XiDbKFSTableRangeImp::ZeroAggregates(XiDbRowImp& result) {
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        XiDbColumnImp* column = result.ColumnAtOrNull(groupColumns_ + a);
        if (!column)
            continue;
        if (aggregates_->At(a)->GetKind() == kXiAggregateCount)
            (void)column->GetValue()->AssignFrom(XiValue(int32_t(0)));
        else
            column->GetValue()->SetNull(true);
    }
    // The counts are kept by the row's address, and streaming uses the same row for one group
    // after another. Without this reset an average would also be divided by the values of earlier
    // groups.
    valueCounts_[&result].assign(static_cast<size_t>(aggregates_->GetCount()), 0);
}

void XiDbKFSTableRangeImp::Fold(XiDbRowImp& result) {
    const XiExprContext context(rowGroup_->GetContext().Get());
    std::vector<int32_t>& counts = valueCounts_[&result];
    counts.resize(static_cast<size_t>(aggregates_->GetCount()));
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        const XiDbAggregateImp* aggregate = aggregates_->At(a);
        XiDbColumnImp* column = result.ColumnAtOrNull(groupColumns_ + a);
        if (!column)
            continue;
        const XiValue& held = column->GetValue();
        // COUNT without an argument counts records; every other aggregate
        // takes the argument's value, and a null is no value.
        if (aggregate->GetKind() == kXiAggregateCount && aggregate->GetBound().IsEmpty()) {
            AddInto(held, XiValue(int32_t(1)));
            continue;
        }
        if (aggregate->GetBound().IsEmpty())
            continue;
        XiValue value;
        aggregate->GetBound()->Evaluate(value, context);
        if (value.IsEmpty() || value->IsNull())
            continue;
        // This count is taken beside the column because FinishAverages needs the number of values
        // that were not null, which can be less than the number of records.
        ++counts[static_cast<size_t>(a)];
        switch (aggregate->GetKind()) {
        case kXiAggregateCount:
            AddInto(held, XiValue(int32_t(1)));
            break;
        case kXiAggregateSum:
        case kXiAggregateAvg:
            // AVG holds a running sum until FinishAverages. The first value is assigned because
            // the column starts out null. The values 4, null and 8 give 4, then 12, with a count
            // of 2, and so an average of 6.
            if (held->IsNull())
                (void)held->AssignFrom(value);
            else
                AddInto(held, value);
            break;
        case kXiAggregateMin:
            // The null test is needed because nulls sort first: an empty column would compare as
            // less than any value, and MIN would stay null.
            if (held->IsNull() || held->Compare(value, kXiNullsFirst) == 1)
                (void)held->AssignFrom(value);
            break;
        case kXiAggregateMax:
            if (held->IsNull() || held->Compare(value, kXiNullsFirst) == -1)
                (void)held->AssignFrom(value);
            break;
        default:
            break;
        }
    }
}

// The quotient replaces the sum in the same column, so this may run once per group. A sum of 12
// over 2 values becomes 6, and a second run would make it 3.
void XiDbKFSTableRangeImp::FinishAverages(XiDbRowImp& result) {
    const auto found = valueCounts_.find(&result);
    if (found == valueCounts_.end())
        return;
    for (int32_t a = 0; a < aggregates_->GetCount(); ++a) {
        const int32_t n =
            a < static_cast<int32_t>(found->second.size()) ? found->second[static_cast<size_t>(a)] : 0;
        if (aggregates_->At(a)->GetKind() != kXiAggregateAvg || n <= 1)
            continue; // no value leaves null, one value is its own average
        if (XiDbColumnImp* column = result.ColumnAtOrNull(groupColumns_ + a))
            (void)column->GetValue()->AssignFrom(XiValue(column->GetValue().AsDouble() / n));
    }
}

void XiDbKFSTableRangeImp::AggregateOneGroup() {
    ZeroAggregates(*resultRow_);
    // The records are taken to be used up unless one of another group turns up below, which is
    // what tells MoveNext that a further group waits.
    groupsDone_ = true;
    int32_t count = 0;
    // The test comes at the end because the caller has already read the group's first record into
    // the row group; fetching first would lose it.
    do {
        if (groupColumns_ > 0 && !SameGroup()) {
            groupsDone_ = false;
            break;
        }
        Fold(*resultRow_);
        ++count;
    } while (Fetch());
    FinishAverages(*resultRow_);
}

void XiDbKFSTableRangeImp::AggregateAll() {
    assert(groups_); // made with the aggregates when the index gives no group order
    // The groups are collected once per Open. A second pass would fold the same records in again
    // and divide the averages twice.
    if (aggregated_)
        return;
    aggregated_ = true;
    while (Fetch()) {
        CopyGroupValues();
        // A new group goes in first, so that its values are folded into the
        // row the list keeps (the counts of values are kept by that row).
        if (groups_->Find(aggregateGroup_, XiDbRowGroup()) == 0) {
            // The result row already carries the new key from CopyGroupValues, and its aggregates
            // are cleared so that the entry does not start with leftover values.
            ZeroAggregates(*resultRow_);
            (void)groups_->Insert(aggregateGroup_, XiDbLoadedRecordList::kLoaded);
            // The search is repeated after the insertion so that the list stands on the new entry,
            // which Current then returns.
            if (groups_->Find(aggregateGroup_, XiDbRowGroup()) == 0)
                continue;
        }
        XiDbRowGroup entry;
        if (groups_->Current(entry) == 0)
            continue;
        // Counts are looked up by the list's own row, which has none when its group is new. A row
        // that has them is left alone, since clearing it would lose the values folded in so far.
        if (valueCounts_.find(entry->GetFirstRow().Get()) == valueCounts_.end())
            ZeroAggregates(*entry->GetFirstRow());
        Fold(*entry->GetFirstRow());
    }
    if (!hasAverage_)
        return;
    // Records of one group may be scattered over the whole scan here, so the averages can be
    // finished only after the last record.
    XiDbRowGroup entry;
    for (int32_t state = groups_->First(entry); state != 0; state = groups_->Next(entry))
        FinishAverages(*entry->GetFirstRow());
}
