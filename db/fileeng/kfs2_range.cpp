/*
 * Walks a table in primary-key order over a list of record addresses. MoveFirst takes the list and
 * the engine's stamp; Deliver, shared with MoveNext, reads the addresses one by one and returns
 * the next record the filter passes. Before MoveFirst the list is empty, so MoveNext answers
 * false. Two process-wide hooks for the query layer are kept here as well.
 */
#include "db/fileeng/kfs2_range.h"

#include <algorithm>
#include <cstring>

#include "db/fileeng/kfs2_table.h"
#include "script/model/variable_context.h"

XiDbKFS2WalkRangeImp::XiDbKFS2WalkRangeImp(XiDbKFS2TableImp& table, const XiDbRangeArguments& arguments)
    : table_(&table), arguments_(arguments) {}

// Tests the record last loaded into the filter's row group, so Deliver must fill the group first.
// A filter that gives no value or null refuses the record.
bool XiDbKFS2WalkRangeImp::Passes() const {
    if (arguments_.IsEmpty() || arguments_->filter.IsEmpty())
        return true;
    XiValue value;
    arguments_->filter->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

bool XiDbKFS2WalkRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    auto& table = static_cast<XiDbKFS2TableImp&>(*table_);
    addresses_.clear();
    next_ = 0;
    position_ = -1;
    if (!table.OpenStorage() || !table.GetFieldBuffers())
        return false;
    KfsArray** buffers = table.GetFieldBuffers();
    // Empty key buffers set no lower bound, so the greater-or-equal scan takes in the whole index.
    for (int32_t i = 0; i < table.GetFieldBufferCount(); ++i)
        buffers[i]->count = 0;
    KfsArray* found = kfs_array_new(4, 64);
    if (!found)
        return false;
    // The scan walks from the last entry backward: turned round, key order.
    const int scanned =
        kfs_scan_key(table.GetTypeNumber(), kKfsScanGreaterEqual, kKfsCompoundBase, buffers, found, 0);
    scanStamp_ = kfs_listing_stamp();
    if (!table.CheckScan(scanned)) {
        kfs_array_free(found);
        return false;
    }
    // A scan result of 30, 20, 10 becomes 10, 20, 30 here.
    for (int32_t i = found->count - 1; i >= 0; --i) {
        uint32_t address;
        std::memcpy(&address, kfs_array_at(found, i), 4);
        addresses_.push_back(address);
    }
    kfs_array_free(found);
    return Deliver(out);
}

bool XiDbKFS2WalkRangeImp::MoveNext(XiDbRowGroupImp& out) {
    return Deliver(out);
}

bool XiDbKFS2WalkRangeImp::Deliver(XiDbRowGroupImp& out) {
    auto& table = static_cast<XiDbKFS2TableImp&>(*table_);
    // The filter reads the columns of the arguments' own group, so the record is loaded there and
    // copied to out after it has passed.
    XiDbRowGroupImp* group =
        arguments_.IsSet() && arguments_->rowGroup.IsSet() ? arguments_->rowGroup.Get() : &out;
    while (next_ < addresses_.size()) {
        const uint32_t address = addresses_[next_++];
        if (!table.OpenStorage())
            continue;
        // Key order is not the order of the records' places.
        if (next_ + kKfsPrefetchDistance < addresses_.size())
            kfs_prefetch(addresses_[next_ + kKfsPrefetchDistance]);
        // A record removed since the scan may have left its place to
        // another record, of this table or another: it is passed over
        // unread.
        if (kfs_record_removed_since(address, scanStamp_) == 1)
            continue;
        if (!table.ReadRecordAt(address)) {
            if (!table.IsListedRecordLost(scanStamp_))
                continue;              // deleted since the scan
            next_ = addresses_.size(); // the walk ends with the table's error
            return false;
        }
        table.BuffersToRow(table.GetFieldBuffers(), *group->GetFirstRow());
        if (!Passes())
            continue;
        if (group != &out)
            out.CopyFrom(*group);
        // Counts delivered records, not addresses: when the filter refuses the first two, the
        // third gets position 0.
        ++position_;
        return true;
    }
    return false;
}

int32_t XiDbKFS2WalkRangeImp::GetRecordCount(bool quick) {
    if (quick)
        return -1;
    // Counting runs this range's own walk and leaves it at the end, so a caller must use MoveFirst
    // again before reading on.
    XiDbRowGroupImp scratch(*table_);
    int32_t count = 0;
    for (bool more = MoveFirst(scratch); more; more = MoveNext(scratch))
        ++count;
    return count;
}

namespace {
void (*g_releaseRuleSet)() = nullptr;
XiDbKFS2RangeMaker g_rangeMaker = nullptr;
} // namespace

void XiDbSetKFS2RangeMaker(XiDbKFS2RangeMaker maker) {
    g_rangeMaker = maker;
}

XiDbKFS2RangeMaker XiDbGetKFS2RangeMaker() {
    return g_rangeMaker;
}

void XiDbSetQueryRuleSetRelease(void (*release)()) {
    g_releaseRuleSet = release;
}

void ReleaseQueryRuleSet() {
    if (g_releaseRuleSet)
        g_releaseRuleSet();
}
