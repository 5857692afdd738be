/*
 * Walks the records of an in-memory table along one of its indexes and hands out those that a
 * filter admits. Open chooses the index; its match supplies start values, end values and a
 * remaining filter for whatever the key bounds do not cover. MoveFirst seeks the starting entry
 * and MoveNext goes on from there, each loading an entry into the range's row with Take, testing
 * it with IsWithinEnd and then PassesFilter, and copying it to the caller's row group. Both tests
 * depend on the row Take has filled, so loading must come first. That row also serves as a
 * bookmark: when the iterator stands on no entry, MoveNext seeks again from the key in it.
 */
#include "core/values/operator_tables.h"
#include "core/values/value_type.h"
#include "db/core/memory_table.h"
#include "script/model/variable_context.h"

namespace {

// Key columns are matched to index parts by position, and the comparison stops at the shorter of
// the two. A key of one column is therefore equal to every entry that shares this first part,
// whatever its other parts hold.
int CompareToKeyRow(const void* item, const void* key) {
    return static_cast<const XiDbMemoryIndexEntry*>(item)->CompareToKey(*static_cast<const XiDbRowImp*>(key));
}

// True for a literal, or an operator node whose operands all are: the only
// expressions whose value cannot depend on the record. A call or a name is
// never taken for constant, even when it happens to name nothing of the row.
bool IsConstantTree(const XiExpr& node) {
    if (node.IsEmpty())
        return false;
    if (node->IsConstant())
        return true;
    if (node->GetOperatorCode() == 0)
        return false;
    XiExpr child;
    node->GetChild(child, 0);
    // An operator without a first operand is not taken for constant; otherwise the loop below
    // would run zero times and report true.
    if (child.IsEmpty())
        return false;
    for (int32_t i = 0; child.IsSet(); node->GetChild(child, ++i))
        if (!IsConstantTree(child))
            return false;
    return true;
}

// The filter is false for every record: an AND with an operand that can
// never be true, an OR of two such, or a constant whose value is false.
bool FilterNeverTrue(const XiExpr& filter) {
    if (filter.IsEmpty())
        return false;
    XiExpr left, right;
    switch (filter->GetOperatorCode()) {
    case kXiOpAnd:
        filter->GetChild(left, 0);
        filter->GetChild(right, 1);
        // One impossible operand settles an AND: FALSE AND x is never true even though x depends
        // on the record, while FALSE OR x still has to be tested record by record.
        return FilterNeverTrue(left) || FilterNeverTrue(right);
    case kXiOpOr:
        filter->GetChild(left, 0);
        filter->GetChild(right, 1);
        return FilterNeverTrue(left) && FilterNeverTrue(right);
    default:
        break;
    }
    if (!IsConstantTree(filter))
        return false;
    XiValue value;
    filter->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
    // A constant that yields null or nothing is not reported here, although PassesFilter rejects
    // it too; the cost is a full walk that delivers no record.
    return value.IsSet() && !value->IsNull() && !value.AsBoolean();
}

// Starts loading an entry with the values behind it (two cache lines).
void PrefetchEntry(const void* entry) {
    if (!entry)
        return;
    __builtin_prefetch(entry);
    __builtin_prefetch(static_cast<const char*>(entry) + 64);
}

} // namespace

XiDbMemoryTableRangeImp::XiDbMemoryTableRangeImp(XiDbMemoryTableImp& table,
                                                 const XiDbRangeArguments& arguments)
    : table_(&table), caseSensitive_(table.IsCaseSensitive() ? 1 : 0) {
    Open(arguments);
}

XiDbMemoryTableRangeImp::~XiDbMemoryTableRangeImp() {
    delete match_;
    delete iterator_;
}

XiSkipList* XiDbMemoryTableRangeImp::List() const {
    // Null when the table has no index, since Open then finds nothing to match; a non-null
    // iterator_ therefore implies a non-null match_.
    return match_ ? table_->GetIndexList(match_->GetIndex()->GetName()) : nullptr;
}

void XiDbMemoryTableRangeImp::Open(const XiDbRangeArguments& arguments) {
    rowGroup_ = arguments.IsSet() ? arguments->rowGroup : XiDbRowGroup();
    if (rowGroup_.IsEmpty())
        rowGroup_ = XiMake<XiDbRowGroupImp>(*table_);
    // Records are loaded into this group's first row. When the arguments bring a group, the range
    // works in that very group, so a move changes what its other holders see.
    current_ = rowGroup_->GetFirstRow();
    delete match_;
    match_ = nullptr;
    const XiExpr filter = arguments.IsSet() ? arguments->filter : XiExpr();
    const XiDbSortOrder wanted = arguments.IsSet() ? arguments->sortOrder : XiDbSortOrder();
    for (int32_t i = 0; i < table_->GetIndexCount(); ++i) {
        XiDbIndex index;
        table_->GetIndex(index, i);
        auto* candidate = new XiDbIndexMatch(index, filter, rowGroup_);
        // The first index is taken unconditionally, so a table with an index always gets a match,
        // even one without bounds. The range owns the winner; the loser is deleted at once.
        if (!match_ || candidate->IsBetterThan(*match_, wanted)) {
            delete match_;
            match_ = candidate;
        } else {
            delete candidate;
        }
    }
    delete iterator_;
    iterator_ = nullptr;
    // A table without index holds no record: the range then delivers none.
    if (XiSkipList* list = List())
        iterator_ = new XiSkipListIterator(*list);
}

void XiDbMemoryTableRangeImp::GetSortOrder(XiDbSortOrder& out) const {
    out.Reset();
    // With end values alone SeekStart walks backward from the end, so the index order would be the
    // wrong one to report; out stays empty.
    if (!match_ || (match_->GetEndValues().GetCount() > 0 && match_->GetStartValues().GetCount() == 0))
        return;
    out = match_->GetIndex()->MakeSortOrder(0);
}

XiDbRow XiDbMemoryTableRangeImp::MakeValueRow(const XiHandleArray& values) const {
    XiDbRow row(new XiDbRowImp());
    for (int32_t i = 0; i < values.GetCount(); ++i) {
        const XiValue value(values.AtAs<XiValueImp>(i));
        XiString name;
        // The names v0, v1 and so on merely tell the columns apart. Column i must hold the value
        // for index part i, because the key comparison goes by position.
        name.Format("v%d", static_cast<int>(i));
        (void)row->AddColumn(name, value->GetType(), true, XiHandle<XiDbColumnInfoImp>());
        row->ColumnAt(i)->GetValue()->Assign(value);
    }
    return row;
}

void XiDbMemoryTableRangeImp::SeekStart() {
    endCheck_ = 0;
    backward_ = 0;
    const XiHandleArray& start = match_->GetStartValues();
    const XiHandleArray& end = match_->GetEndValues();
    const XiDbIndexImp& index = *match_->GetIndex();
    // Both bounds with a value for every index part and a full-key match: the entry is sought
    // directly by equality.
    if (start.GetCount() > 0 && end.GetCount() > 0 && match_->IsFullKey() &&
        start.GetCount() == index.GetPartCount()) {
        const XiDbRow key = MakeValueRow(start);
        iterator_->Seek(key.Get(), CompareToKeyRow, XiSkipList::kEqual);
        // Without the end check, MoveNext would run on from the matching entry into the keys
        // behind it.
        endCheck_ = 1;
    } else if (start.GetCount() > 0) {
        const XiDbRow key = MakeValueRow(start);
        // An exclusive start skips the whole group of equal keys: for A > 5 on an index over A and
        // B, entries (5, 1) and (5, 2) both equal the key (5), and the seek passes them.
        iterator_->Seek(key.Get(), CompareToKeyRow,
                        match_->IsStartInclusive() ? XiSkipList::kAtOrAbove : XiSkipList::kAbove);
        endCheck_ = end.GetCount() > 0 ? 1 : 0;
    } else if (end.GetCount() > 0) {
        const XiDbRow key = MakeValueRow(end);
        iterator_->Seek(key.Get(), CompareToKeyRow,
                        match_->IsEndInclusive() ? XiSkipList::kAtOrBelow : XiSkipList::kBelow);
        // The walk starts at the upper bound and moves away from it, so no end check is needed.
        // For A <= 10 over 4, 10 and 12 it delivers 10, then 4.
        backward_ = 1;
    } else {
        iterator_->First();
    }
}

void XiDbMemoryTableRangeImp::Take(const XiDbMemoryIndexEntry& entry) {
    // The short path fills the key columns alone; the others keep what they held before. That
    // suffices for IsWithinEnd and for MoveNext's new seek, which read key columns only, but a
    // remaining filter could read any column and so rules it out.
    if (keysOnly_ && entry.IsCompact() && entry.count == current_->GetColumnCount() &&
        match_->GetRemainingFilter().IsEmpty()) {
        // The caller reads the values next: their loads start together.
        for (int32_t i = 0; i < entry.count; ++i)
            __builtin_prefetch(entry.values[i].Get());
        const XiDbIndexImp& index = *match_->GetIndex();
        for (int32_t i = 0; i < index.GetPartCount(); ++i) {
            const int32_t position = index.PartAt(i)->GetFieldPosition();
            if (position >= 0 && position < entry.count)
                XiDbCopyColumnValue(current_->ColumnAt(position)->GetValue(), entry.values[position]);
        }
        return;
    }
    if (entry.IsCompact()) {
        // The record's value objects lie apart: their loads start together
        // instead of one after the other.
        for (int32_t i = 0; i < entry.count; ++i)
            __builtin_prefetch(entry.values[i].Get());
        rowGroup_->AccessRowAt(0)->AssignValues(entry.values, entry.count, *table_);
        return;
    }
    rowGroup_->AccessRowAt(0)->AssignRow(*entry.row);
}

// Lends the values inside the current entry without copying them. The pointer lasts no longer than
// the entry, which removing the record or emptying the table destroys. Entries that hold a whole
// row give null and a count of 0.
const XiValue* XiDbMemoryTableRangeImp::CurrentValues(int32_t& count) const noexcept {
    count = 0;
    if (!iterator_ || !iterator_->IsValid())
        return nullptr;
    const auto& entry = *static_cast<const XiDbMemoryIndexEntry*>(iterator_->Current());
    if (!entry.IsCompact())
        return nullptr;
    count = entry.count;
    return entry.values;
}

bool XiDbMemoryTableRangeImp::IsWithinEnd() const {
    if (!endCheck_)
        return true;
    const XiHandleArray& end = match_->GetEndValues();
    const XiDbIndexImp& index = *match_->GetIndex();
    const int32_t last = end.GetCount() - 1;
    // Take an index over A and B with A = 5 and B < 9, so end values (5, 9). Record (5, 8) is
    // within; (5, 9) fails as equal to an exclusive last value; (6, 1) fails at the first part.
    for (int32_t i = 0; i <= last && i < index.GetPartCount(); ++i) {
        const XiDbColumnImp* column = current_->ColumnAtOrNull(index.PartAt(i)->GetFieldPosition());
        if (!column)
            return false;
        const XiValue bound(end.AtAs<XiValueImp>(i));
        const XiValue& value = column->GetValue();
        int32_t result;
        const int32_t type = column->GetDataType();
        // Must follow the same case rule as the entries' own comparison, or the range would end at
        // another place than the list order implies.
        if (!caseSensitive_ && (type == kXiTypeString || type == kXiTypeVarString) && !value->IsNull() &&
            !bound->IsNull()) {
            const int compared = value.AsString().CompareString(bound.AsString(), true);
            result = compared < 0 ? -1 : (compared > 0 ? 1 : 0);
        } else {
            result = value->Compare(bound, 1);
        }
        // Along a descending part the values fall, so a smaller one lies further on: with bound 3,
        // value 2 compares as -1, becomes 1 and counts as past the end.
        if (index.PartAt(i)->IsDescending() && (result == 1 || result == -1))
            result = -result;
        // The parts before the last are bound by equalities: only the last
        // end value can be exclusive.
        const bool exclusive = i == last && !match_->IsEndInclusive();
        if (result == 1 || (exclusive && result == 0))
            return false;
    }
    return true;
}

bool XiDbMemoryTableRangeImp::PassesFilter() const {
    const XiExpr& filter = match_->GetRemainingFilter();
    if (filter.IsEmpty())
        return true;
    XiValue value;
    // The fresh context carries nothing of the record, so Take must have loaded it before this
    // call. A null result counts as not passing.
    filter->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

void XiDbMemoryTableRangeImp::StandBeforeFirst() {
    // The next move restarts from the current row's key.
    iterator_->First();
    // Stepping back from the first entry leaves the iterator on none, which sends MoveNext into
    // its seek branch.
    iterator_->Prev();
}

// stepFirst is true when the iterator stands on an entry already dealt with, and false when a seek
// has just landed on one still to be tested.
bool XiDbMemoryTableRangeImp::Deliver(XiDbRowGroupImp& out, bool stepFirst) {
    for (bool first = true;; first = false) {
        if (!first || stepFirst) {
            const bool moved = backward_ ? iterator_->Prev() : iterator_->Next();
            if (!moved || !iterator_->IsValid())
                return false;
            // The caller works on this record before it asks for the next:
            // the next record's loads overlap that work.
            if (!backward_)
                PrefetchEntry(iterator_->PeekNextItem());
        }
        if (!iterator_->IsValid())
            return false;
        Take(*static_cast<const XiDbMemoryIndexEntry*>(iterator_->Current()));
        if (!IsWithinEnd()) {
            StandBeforeFirst();
            return false;
        }
        if (PassesFilter()) {
            // GetRecordCount passes rowGroup_ itself as out, so source and target can be the same
            // group.
            out.CopyFrom(*rowGroup_);
            return true;
        }
    }
}

bool XiDbMemoryTableRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    if (!iterator_)
        return false;
    SeekStart();
    if (!iterator_->IsValid())
        return false;
    Take(*static_cast<const XiDbMemoryIndexEntry*>(iterator_->Current()));
    if (!IsWithinEnd()) {
        StandBeforeFirst();
        return false;
    }
    // The first record is tested here rather than in Deliver so that the search for a never-true
    // filter is paid for only once a record has failed.
    if (PassesFilter()) {
        out.CopyFrom(*rowGroup_);
        return true;
    }
    // A filter that no record can pass ends the walk at once.
    if (FilterNeverTrue(match_->GetRemainingFilter())) {
        StandBeforeFirst();
        return false;
    }
    return Deliver(out, true);
}

bool XiDbMemoryTableRangeImp::MoveNext(XiDbRowGroupImp& out) {
    if (!iterator_)
        return false;
    if (!iterator_->IsValid()) {
        // Never positioned, moved off the list, or its entry was removed:
        // go on from the current row's key.
        const XiDbIndexImp& index = *match_->GetIndex();
        XiDbRow key(new XiDbRowImp());
        for (int32_t i = 0; i < index.GetPartCount(); ++i) {
            const XiDbColumnImp* column = current_->ColumnAtOrNull(index.PartAt(i)->GetFieldPosition());
            if (!column)
                return false;
            (void)key->AddColumnLike(*column, true, false);
            key->ColumnAt(i)->GetValue()->Assign(column->GetValue());
        }
        // The seek is strict so that the record in the current row does not come twice. If 7 was
        // delivered and then removed from 5, 7, 9, it lands on 9, and Deliver must test that entry
        // without stepping first.
        if (!iterator_->Seek(key.Get(), CompareToKeyRow, backward_ ? XiSkipList::kBelow : XiSkipList::kAbove))
            return false;
        return Deliver(out, false);
    }
    return Deliver(out, true);
}

int32_t XiDbMemoryTableRangeImp::GetRecordCount(bool quick) {
    if (!match_)
        return 0;
    // No bounds and no remaining filter mean that every record belongs to the range, so the list's
    // own count answers without a walk.
    if (match_->GetRemainingFilter().IsEmpty() && match_->GetStartValues().GetCount() == 0 &&
        match_->GetEndValues().GetCount() == 0) {
        const XiSkipList* primary = table_->GetIndexList(XiString("Primary"));
        return primary ? primary->GetCount() : table_->GetRecordCount();
    }
    if (quick)
        return -1;
    int32_t count = 0;
    // Counting uses the range's own iterator and row, so the position held before the call is
    // lost.
    for (bool more = MoveFirst(*rowGroup_); more; more = MoveNext(*rowGroup_))
        ++count;
    return count;
}
