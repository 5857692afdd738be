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
    for (int32_t i = 0; i < a.order->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp* column = a.order->ColumnAt(i);
        const XiDbArrayPositionImp& position = *column->GetPosition();
        int32_t result =
            XiDbCompareKeyValues(XiDbRecordValue(*a.record, position), XiDbRecordValue(*b.record, position));
        if (column->IsDescending())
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
        const int32_t result = XiDbCompareKeyValues(XiDbRecordValue(*a.record, XiDbArrayPositionImp(0, i)),
                                                    column ? column->GetValue() : XiValue());
        if (result != 0)
            return result;
    }
    return 0;
}

XiDbSortedRecordList::~XiDbSortedRecordList() {
    reader_.reset(); // let go of its node before the list goes
}

void XiDbSortedRecordList::Insert(const XiDbRecord& record, const XiDbSortOrder& order) {
    owned_.push_back(
        std::make_unique<XiDbSortEntry>(XiDbSortEntry{record, order, static_cast<uint32_t>(owned_.size())}));
    const bool added = entries_.Insert(owned_.back().get(), &XiDbCompareSortEntries);
    assert(added && "arrival numbers make every entry distinct");
    (void)added;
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
