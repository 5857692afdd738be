// The index scan: every record of a table in the order of one index.

#include "db/query/index_scan_pipe.h"

#include <array>
#include <cassert>

#include "core/xin_services.h"
#include "db/core/index_match.h"
#include "db/fileeng/kfs2_table.h"

XiDbKFSIndexScanPipeImp::XiDbKFSIndexScanPipeImp(XiDbKFS2TableImp& table, int32_t rowIndex,
                                                 const XiDbIndex& index)
    : table_(&table), index_(index), rowIndex_(rowIndex) {}

const XiDbRecordColumns& XiDbKFSIndexScanPipeImp::Columns() {
    return columns_.For(*table_, requested_, rowIndex_, list_.GetListedStamp());
}

namespace {

// The lists earlier scans of this thread built, for scans made afresh (a
// list whose view takes a new filter plans a new pipe each time) over an
// index no change has reached since. The set's index stamp is renewed by
// every insert, delete and overwrite of an entry, by a reload (a rollback)
// and by every open, and no two states of any set's index share one: an
// entry is found again only while the walk would list the same addresses.
class KeptLists {
public:
    KeptLists() = default;
    KeptLists(const KeptLists&) = delete;
    KeptLists& operator=(const KeptLists&) = delete;
    ~KeptLists() {
        for (Entry& entry : entries_)
            kfs_array_free(entry.list);
    }

    // Fills out (present and empty) with the list kept for the walk; false
    // when none is kept or it cannot be copied.
    bool Find(uint64_t indexStamp, int16_t type, uint8_t code, XiDbRecordNumberList& out) const {
        assert(out.IsPresent() && out.GetCount() == 0);
        for (const Entry& entry : entries_) {
            if (entry.list && entry.indexStamp == indexStamp && entry.type == type && entry.code == code)
                return kfs_array_append(out.Get(), entry.list->count, entry.list->data) == 1;
        }
        return false;
    }
    // Keeps a copy of the list the walk built, in place of the oldest one.
    void Keep(uint64_t indexStamp, int16_t type, uint8_t code, const KfsArray& list) {
        if (list.count < 1)
            return;
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        kfs_array_free(entry.list);
        entry = Entry{indexStamp, type, code, kfs_array_new(4, list.count)};
        if (entry.list && !kfs_array_append(entry.list, list.count, list.data)) {
            kfs_array_free(entry.list);
            entry.list = nullptr;
        }
    }

private:
    struct Entry {
        uint64_t indexStamp = 0;
        int16_t type = 0;
        uint8_t code = 0;
        KfsArray* list = nullptr; // element size 4; owned; null: unused
    };
    std::array<Entry, 4> entries_; // a few tables' or indexes' lists
    size_t next_ = 0;              // the entry Keep replaces next
};

KeptLists& ThreadKeptLists() {
    thread_local KeptLists lists;
    return lists;
}

} // namespace

bool XiDbKFSIndexScanPipeImp::BuildList() {
    const int32_t number = index_.IsSet() ? table_->FindIndexNumber(*index_) : -1;
    if (number < 0 || !table_->GetFieldBuffers() || !list_.Renew())
        return false;
    // An empty key: every entry is greater or equal, so the walk from the
    // last entry backward collects them all.
    KfsArray** buffers = table_->GetFieldBuffers();
    for (int32_t p = 0; p < index_->GetPartCount(); ++p) {
        const int32_t field = index_->PartAt(p)->GetFieldPosition();
        if (field >= 0 && field < table_->GetFieldBufferCount())
            buffers[field]->count = 0;
    }
    table_->MakeDatabaseCurrent();
    const uint64_t stamp = kfs_index_stamp();
    const int16_t type = table_->GetTypeNumber();
    const auto code = static_cast<uint8_t>(kKfsCompoundBase + number);
    if (stamp != 0 && ThreadKeptLists().Find(stamp, type, code, list_)) {
        list_.NoteListed();
        return list_.GetCount() > 0;
    }
    (void)kfs_scan_key(type, kKfsScanGreaterEqual, code, buffers, list_.Get(), 0);
    list_.NoteListed();
    // A walk that met an error or damage may have listed only part of the
    // index: it is not kept, so the next scan walks again.
    if (stamp != 0 && kfs_last_error() == 0 && kfs_is_damaged() != 1 && kfs_index_stamp() == stamp)
        ThreadKeptLists().Keep(stamp, type, code, *list_.Get());
    return list_.GetCount() > 0;
}

bool XiDbKFSIndexScanPipeImp::Prepare() {
    position_ = 0;
    if (!table_->Open())
        return false;
    if (list_.IsPresent())
        return list_.GetCount() > 0;
    return BuildList();
}

void XiDbKFSIndexScanPipeImp::MakeRecord(XiDbRecord& out, int32_t at, int32_t step) {
    // The list is in index order, which the records' places need not share:
    // the record some steps on starts coming in now (the table's set is the
    // current one while its records are read). Where the index's order is
    // the records' own (a primary index over records stored in key order),
    // the record ahead lies next to the ones being read, which memory brings
    // in without being asked.
    PrefetchAhead(at, step);
    out = XiDbRecord(new XiDbKFSRecordImp(list_.At(at), Columns()));
}

void XiDbKFSIndexScanPipeImp::PrefetchAhead(int32_t at, int32_t step) {
    const int32_t ahead = at + step * kKfsPrefetchDistance;
    if (ahead >= 0 && ahead < list_.GetCount())
        kfs_prefetch_after(list_.At(at), list_.At(ahead));
}

int32_t XiDbKFSIndexScanPipeImp::PrepareList() {
    const int32_t position = position_;
    const bool ready = Prepare();
    position_ = position;
    return ready ? list_.GetCount() : 0;
}

bool XiDbKFSIndexScanPipeImp::CopyToRowGroupAt(int32_t index, XiDbRowGroupImp& group,
                                               XiDbSetSelected selected) {
    assert(index >= 0 && index < list_.GetCount());
    // As the walk forward (Next) makes its records: the list runs backward.
    const int32_t at = list_.GetCount() - 1 - index;
    PrefetchAhead(at, -1);
    return XiDbKFSRecordImp::CopyUnloadedToRowGroup(list_.At(at), *Columns(), group, selected);
}

bool XiDbKFSIndexScanPipeImp::WasRemovedAt(int32_t index) {
    assert(index >= 0 && index < list_.GetCount());
    return XiDbKFSRecordImp::WasRemovedAt(list_.At(list_.GetCount() - 1 - index), *Columns());
}

int32_t XiDbKFSIndexScanPipeImp::GetCount() {
    if (!list_.IsPresent()) {
        XiDbRecord dropped;
        First(dropped);
    }
    return list_.GetCount();
}

void XiDbKFSIndexScanPipeImp::GetSortOrder(XiDbSortOrder& out) {
    out = index_.IsSet() ? XiDbStoredIndexOrder(*index_, rowIndex_) : XiDbSortOrder(new XiDbSortOrderImp());
}

void XiDbKFSIndexScanPipeImp::AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) {
    if (position.IsEmpty() || position->GetRowIndex() != rowIndex_ || XiDbHasPosition(requested_, *position))
        return;
    requested_.Append(position);
}

void XiDbKFSIndexScanPipeImp::First(XiDbRecord& out) {
    if (!Prepare()) {
        out.Reset();
        return;
    }
    position_ = list_.GetCount();
    Next(out);
}

void XiDbKFSIndexScanPipeImp::Next(XiDbRecord& out) {
    if (position_ <= 0 || !list_.IsPresent()) {
        out.Reset();
        return;
    }
    MakeRecord(out, --position_, -1);
}

bool XiDbKFSIndexScanPipeImp::StartWalk() {
    if (!Prepare())
        return false;
    position_ = list_.GetCount();
    return true;
}

int32_t XiDbKFSIndexScanPipeImp::StepForward() {
    if (position_ <= 0 || !list_.IsPresent())
        return -1;
    PrefetchAhead(--position_, -1);
    return position_;
}

void XiDbKFSIndexScanPipeImp::SelectTable() {
    table_->MakeDatabaseCurrent();
}

void XiDbKFSIndexScanPipeImp::Last(XiDbRecord& out) {
    if (!Prepare()) {
        out.Reset();
        return;
    }
    position_ = -1;
    Previous(out);
}

void XiDbKFSIndexScanPipeImp::Previous(XiDbRecord& out) {
    if (!list_.IsPresent() || position_ >= list_.GetCount() - 1) {
        out.Reset();
        return;
    }
    MakeRecord(out, ++position_, 1);
}

void XiDbKFSIndexScanPipeImp::RecordAt(XiDbRecord& out, int32_t index) {
    const int32_t count = list_.GetCount();
    if (!list_.IsPresent() || index < 0 || index >= count) {
        out.Reset();
        return;
    }
    position_ = count - 1 - index;
    MakeRecord(out, position_, -1);
}

void XiDbKFSIndexScanPipeImp::MakeNullRecord(XiDbRecord& out) {
    out = XiDbRecord(new XiDbNullRecordImp(rowIndex_));
}

void XiDbKFSIndexScanPipeImp::Dump(int32_t depth) {
    XinDebugLog("%sScan[%s,%d,%s]", XiDbPipeIndent(depth).c_str(), table_->GetName().c_str(), rowIndex_,
                index_.IsSet() ? index_->GetName().c_str() : "");
}
