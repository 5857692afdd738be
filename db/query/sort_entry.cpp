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

// The entries' keys as numbers that order as the comparison orders them, k
// per entry in arrival order: a LongInt as itself (turned round for a
// descending column), a null (or missing) key below every number (above,
// descending). False when a key is neither LongInt nor null, or the entries
// do not share one order: the comparison then decides pair by pair (texts,
// other types and pairs that cannot be ordered).
bool WholeNumberKeys(const std::deque<XiDbSortEntry>& entries, std::vector<int64_t>& out) {
    const XiDbSortOrderImp* order = entries.front().order.Get();
    const int32_t k = entries.front().keyCount;
    std::vector<uint8_t> descending(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i)
        descending[static_cast<size_t>(i)] = order->ColumnAt(i)->IsDescending() ? 1 : 0;
    out.reserve(entries.size() * static_cast<size_t>(k));
    for (const XiDbSortEntry& entry : entries) {
        if (entry.order.Get() != order || entry.keyCount != k)
            return false;
        for (int32_t i = 0; i < k; ++i) {
            const XiValue& key = entry.Key(i);
            const bool down = descending[static_cast<size_t>(i)] != 0;
            int32_t number = 0;
            if (key.IsEmpty() || key->IsNull())
                out.push_back(down ? INT64_MAX : INT64_MIN);
            else if (key->PeekLongInt(number))
                out.push_back(down ? -static_cast<int64_t>(number) : number);
            else
                return false;
        }
    }
    return true;
}

} // namespace

void XiDbSortedRecordList::Order() {
    assert(entries_.GetCount() == 0 && ordered_.empty());
    if (owned_.empty())
        return;
    std::vector<int64_t> keys;
    if (!WholeNumberKeys(owned_, keys)) {
        for (XiDbSortEntry& entry : owned_) {
            const bool added = entries_.Insert(&entry, &XiDbCompareSortEntries);
            assert(added && "arrival numbers make every entry distinct");
            (void)added;
        }
        return;
    }
    // The numbers give a strict order (ties by arrival, the entry's place),
    // which a library sort puts in the one order the list would have.
    const size_t k = static_cast<size_t>(owned_.front().keyCount);
    std::vector<uint32_t> places(owned_.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = static_cast<uint32_t>(i);
    const int64_t* base = keys.data();
    std::sort(places.begin(), places.end(), [base, k](uint32_t a, uint32_t b) {
        const int64_t* x = base + a * k;
        const int64_t* y = base + b * k;
        for (size_t i = 0; i < k; ++i)
            if (x[i] != y[i])
                return x[i] < y[i];
        return a < b;
    });
    ordered_.reserve(places.size());
    for (uint32_t place : places)
        ordered_.push_back(&owned_[place]);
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
