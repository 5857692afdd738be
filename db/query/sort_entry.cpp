// The ordered record list of the memory sort and aggregate pipes.

#include "db/query/sort_entry.h"

#include <algorithm>

#include "db/query/pipe.h"

namespace {

bool IsText(const XiValue& value) {
    if (value.IsEmpty())
        return false;
    const int32_t code = value->GetTypeCode();
    return code == kXiTypeString || code == kXiTypeVarString;
}

int32_t Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The entry record's value at (0, i): its key value when its order column i
// lies there (the aggregate's own order), else read from the record.
XiValue KeyAt(const XiDbSortEntry& entry, int32_t i) {
    const XiDbArrayPositionImp& position = *entry.order->ColumnAt(i)->GetPosition();
    if (position.GetRowIndex() == 0 && position.GetColumnIndex() == i)
        return entry.Key(i);
    return XiDbRecordValue(*entry.record, XiDbArrayPositionImp(0, i));
}

} // namespace

int32_t XiDbCompareKeyValues(const XiValue& a, const XiValue& b) {
    if (IsText(a))
        return Sign(a.AsString().CompareString(b.AsString(), true));
    const int32_t result = XiDbCompareNullsFirst(a, b);
    return result >= -1 && result <= 1 ? result : 0;
}

int XiDbCompareSortEntries(const void* item, const void* key) {
    const auto& a = *static_cast<const XiDbSortEntry*>(item);
    const auto& b = *static_cast<const XiDbSortEntry*>(key);
    assert(a.keyCount == b.keyCount);
    const int32_t n = a.keyCount;
    for (int32_t i = 0; i < n; ++i) {
        int32_t result = XiDbCompareKeyValues(a.Key(i), b.Key(i));
        if (result != 0 && a.order->ColumnAt(i)->IsDescending())
            result = -result;
        if (result != 0)
            return result;
    }
    return a.arrival < b.arrival ? -1 : (a.arrival > b.arrival ? 1 : 0);
}

int XiDbCompareEntryToRow(const void* item, const void* key) {
    const auto& a = *static_cast<const XiDbSortEntry*>(item);
    const auto& row = *static_cast<const XiDbRowImp*>(key);
    for (int32_t i = 0; i < a.order->GetColumnCount(); ++i) {
        const XiDbColumnImp* column = row.ColumnAtOrNull(i);
        const int32_t result = XiDbCompareKeyValues(KeyAt(a, i), column ? column->GetValue() : XiValue());
        if (result != 0)
            return result;
    }
    return 0;
}

XiDbSortedRecordList::~XiDbSortedRecordList() {
    reader_.reset(); // let go of its node before the list goes
}

XiDbSortEntry& XiDbSortedRecordList::MakeEntry(const XiDbRecord& record, const XiDbSortOrder& order) {
    XiDbSortEntry& entry = owned_.emplace_back();
    entry.record = record;
    entry.order = order;
    entry.arrival = static_cast<uint32_t>(owned_.size() - 1);
    const int32_t n = order->GetColumnCount();
    if (n > XiDbSortEntry::kInlineKeys)
        entry.laterKeys.reserve(static_cast<size_t>(n - XiDbSortEntry::kInlineKeys));
    for (int32_t i = 0; i < n; ++i)
        entry.AddKey(XiDbRecordValue(*entry.record, *order->ColumnAt(i)->GetPosition()));
    return entry;
}

XiDbSortEntry* XiDbSortedRecordList::Insert(const XiDbRecord& record, const XiDbSortOrder& order) {
    XiDbSortEntry& entry = MakeEntry(record, order);
    const bool added = entries_.Insert(&entry, &XiDbCompareSortEntries);
    assert(added && "arrival numbers make every entry distinct");
    (void)added;
    return &entry;
}

void XiDbSortedRecordList::Add(const XiDbRecord& record, const XiDbSortOrder& order) {
    (void)MakeEntry(record, order);
}

namespace {

// True when every key of every entry is a LongInt or null (or missing):
// the comparison is then a strict order (numbers, nulls below them, ties by
// arrival), which a library sort puts in the one order the list would have.
// Texts and other types keep the list's own insertion, which takes pairs
// that cannot be ordered as it meets them.
bool AllKeysWholeOrNull(const std::deque<XiDbSortEntry>& entries) {
    int32_t n = 0;
    for (const XiDbSortEntry& entry : entries)
        for (int32_t i = 0; i < entry.keyCount; ++i) {
            const XiValue& key = entry.Key(i);
            if (key.IsSet() && !key->IsNull() && !key->PeekLongInt(n))
                return false;
        }
    return true;
}

} // namespace

void XiDbSortedRecordList::Order() {
    assert(entries_.GetCount() == 0 && ordered_.empty());
    if (owned_.empty())
        return;
    if (!AllKeysWholeOrNull(owned_)) {
        for (XiDbSortEntry& entry : owned_) {
            const bool added = entries_.Insert(&entry, &XiDbCompareSortEntries);
            assert(added && "arrival numbers make every entry distinct");
            (void)added;
        }
        return;
    }
    ordered_.reserve(owned_.size());
    for (XiDbSortEntry& entry : owned_)
        ordered_.push_back(&entry);
    std::sort(ordered_.begin(), ordered_.end(), [](const XiDbSortEntry* a, const XiDbSortEntry* b) {
        return XiDbCompareSortEntries(a, b) < 0;
    });
    orderedAt_ = ordered_.size();
}

XiDbSortEntry* XiDbSortedRecordList::FindByRow(const XiDbRowImp& row) {
    return static_cast<XiDbSortEntry*>(entries_.Find(&row, &XiDbCompareEntryToRow));
}

void XiDbSortedRecordList::Read(XiDbRecord& out) const {
    if (!ordered_.empty()) {
        if (orderedAt_ < ordered_.size())
            out = ordered_[orderedAt_]->record;
        else
            out.Reset();
        return;
    }
    if (reader_ && reader_->IsValid())
        out = static_cast<XiDbSortEntry*>(reader_->Current())->record;
    else
        out.Reset();
}

void XiDbSortedRecordList::First(XiDbRecord& out) {
    if (!ordered_.empty())
        orderedAt_ = 0;
    else
        reader_ = std::make_unique<XiSkipListIterator>(entries_);
    Read(out);
}

void XiDbSortedRecordList::Next(XiDbRecord& out) {
    if (!ordered_.empty() && orderedAt_ < ordered_.size())
        ++orderedAt_;
    else if (reader_)
        reader_->Next();
    Read(out);
}
