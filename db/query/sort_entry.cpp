// The ordered record list of the memory sort and aggregate pipes.

#include "db/query/sort_entry.h"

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

XiDbSortEntry* XiDbSortedRecordList::Insert(const XiDbRecord& record, const XiDbSortOrder& order) {
    XiDbSortEntry& entry = owned_.emplace_back();
    entry.record = record;
    entry.order = order;
    entry.arrival = static_cast<uint32_t>(owned_.size() - 1);
    const int32_t n = order->GetColumnCount();
    if (n > XiDbSortEntry::kInlineKeys)
        entry.laterKeys.reserve(static_cast<size_t>(n - XiDbSortEntry::kInlineKeys));
    for (int32_t i = 0; i < n; ++i)
        entry.AddKey(XiDbRecordValue(*entry.record, *order->ColumnAt(i)->GetPosition()));
    const bool added = entries_.Insert(&entry, &XiDbCompareSortEntries);
    assert(added && "arrival numbers make every entry distinct");
    (void)added;
    return &entry;
}

XiDbSortEntry* XiDbSortedRecordList::FindByRow(const XiDbRowImp& row) {
    return static_cast<XiDbSortEntry*>(entries_.Find(&row, &XiDbCompareEntryToRow));
}

void XiDbSortedRecordList::Read(XiDbRecord& out) const {
    if (reader_ && reader_->IsValid())
        out = static_cast<XiDbSortEntry*>(reader_->Current())->record;
    else
        out.Reset();
}

void XiDbSortedRecordList::First(XiDbRecord& out) {
    reader_ = std::make_unique<XiSkipListIterator>(entries_);
    Read(out);
}

void XiDbSortedRecordList::Next(XiDbRecord& out) {
    if (reader_)
        reader_->Next();
    Read(out);
}
