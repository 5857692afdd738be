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
    XiDbSortEntry& entry = owned_.Append();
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

// Keys as numbers that order as the comparison orders them: a LongInt as
// itself (turned round for a descending column), a null (or missing) key
// below every number (above, descending). False when a key is neither
// LongInt nor null, or the entries do not share one order: the comparison
// then decides pair by pair (texts, other types and pairs that cannot be
// ordered).
class NumberKeys {
public:
    explicit NumberKeys(const XiDbSortEntryStore& entries)
        : entries_(entries), order_(entries[0].order.Get()), count_(entries[0].keyCount) {
        for (int32_t i = 0; i < count_; ++i)
            descending_.push_back(order_->ColumnAt(i)->IsDescending() ? 1 : 0);
    }
    size_t KeyCount() const noexcept { return static_cast<size_t>(count_); }
    // The numbers of entry e into out[0..KeyCount()).
    bool Of(size_t e, int64_t* out) const {
        const XiDbSortEntry& entry = entries_[e];
        if (entry.order.Get() != order_ || entry.keyCount != count_)
            return false;
        for (int32_t i = 0; i < count_; ++i) {
            const XiValue& key = entry.Key(i);
            const bool down = descending_[static_cast<size_t>(i)] != 0;
            int32_t number = 0;
            if (key.IsEmpty() || key->IsNull())
                out[i] = down ? INT64_MAX : INT64_MIN;
            else if (key->PeekLongInt(number))
                out[i] = down ? -static_cast<int64_t>(number) : number;
            else
                return false;
        }
        return true;
    }

private:
    const XiDbSortEntryStore& entries_;
    const XiDbSortOrderImp* order_; // the first entry's, which all must share
    int32_t count_;                 // keys per entry
    std::vector<uint8_t> descending_;
};

// The places 0..n-1 of the entries in the order of their K numbers each
// (ties by place, the arrival). The numbers travel with their place, so
// that a comparison reads no key table: a heading's sort (its column and
// the key that makes it unique) has one or two. False as NumberKeys::Of.
template <size_t K> bool OrderPlaces(const NumberKeys& numbers, size_t n, std::vector<uint32_t>& places) {
    struct Item {
        int64_t key[K];
        uint32_t place;
    };
    std::vector<Item> items;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Item& item = items.emplace_back();
        if (!numbers.Of(i, item.key))
            return false;
        item.place = static_cast<uint32_t>(i);
    }
    std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        for (size_t j = 0; j < K; ++j)
            if (x.key[j] != y.key[j])
                return x.key[j] < y.key[j];
        return x.place < y.place;
    });
    places.resize(n);
    for (size_t i = 0; i < n; ++i)
        places[i] = items[i].place;
    return true;
}

// The same for any number of keys, through a key table.
bool OrderPlaces(const NumberKeys& numbers, size_t n, std::vector<uint32_t>& places) {
    const size_t k = numbers.KeyCount();
    std::vector<int64_t> keys(n * k);
    for (size_t i = 0; i < n; ++i)
        if (!numbers.Of(i, keys.data() + i * k))
            return false;
    places.resize(n);
    for (size_t i = 0; i < n; ++i)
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
    return true;
}

} // namespace

void XiDbSortedRecordList::Order() {
    assert(entries_.GetCount() == 0 && ordered_.empty());
    if (owned_.empty())
        return;
    // Whole-number keys give a strict order (ties by arrival), which a
    // library sort puts in the one order the list would have.
    const NumberKeys numbers(owned_);
    const size_t n = owned_.size();
    std::vector<uint32_t> places;
    const bool sorted = numbers.KeyCount() == 1   ? OrderPlaces<1>(numbers, n, places)
                        : numbers.KeyCount() == 2 ? OrderPlaces<2>(numbers, n, places)
                                                  : OrderPlaces(numbers, n, places);
    if (!sorted) {
        for (size_t e = 0; e < n; ++e) {
            const bool added = entries_.Insert(&owned_[e], &XiDbCompareSortEntries);
            assert(added && "arrival numbers make every entry distinct");
            (void)added;
        }
        return;
    }
    ordered_.reserve(n);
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
