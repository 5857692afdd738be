// The indexed filter: the records of an index range.

#include "db/query/indexed_filter_pipe.h"

#include <cstdint>

#include "core/xin_services.h"
#include "db/fileeng/kfs2_table.h"
#include "db/storage/kfs.h"

namespace {

XiValue BoundAt(const XiHandleArray& values, int32_t part) {
    if (part < 0 || part >= values.GetCount())
        return XiValue();
    return XiValue(XiHandle<XiValueImp>::Cast(values.At(part)));
}

void CopyValues(const XiHandleArray& from, XiHandleArray& to) {
    for (int32_t i = 0; i < from.GetCount(); ++i)
        to.Append(from.At(i));
}

} // namespace

XiDbKFSIndexedFilterPipeImp::XiDbKFSIndexedFilterPipeImp(XiDbKFS2TableImp& table, int32_t rowIndex,
                                                         const XiDbIndex& index,
                                                         const XiHandleArray& startValues,
                                                         const XiHandleArray& endValues, bool includeStart,
                                                         bool includeEnd, int32_t boundDepth)
    : table_(&table), index_(index), rowIndex_(rowIndex), includeStart_(includeStart ? 1 : 0),
      includeEnd_(includeEnd ? 1 : 0) {
    assert(index.IsSet());
    CopyValues(startValues, start_);
    CopyValues(endValues, end_);
    depth_ = boundDepth < index_->GetPartCount() ? boundDepth : index_->GetPartCount() - 1;
    // Every record answers its key parts without being asked.
    for (int32_t p = 0; p <= depth_; ++p)
        requested_.Append(XiMake<XiDbArrayPositionImp>(rowIndex_, index_->PartAt(p)->GetFieldPosition()));
}

XiDbKFSIndexedFilterPipeImp::~XiDbKFSIndexedFilterPipeImp() {
    for (KfsArray* values : endValues_)
        kfs_array_free(values);
}

XiValue XiDbKFSIndexedFilterPipeImp::StartAt(int32_t part) const {
    return BoundAt(start_, part);
}

XiValue XiDbKFSIndexedFilterPipeImp::EndAt(int32_t part) const {
    return BoundAt(end_, part);
}

XiValue XiDbKFSIndexedFilterPipeImp::PartValue(XiDbRecordImp& record, int32_t part) const {
    return XiDbRecordValue(record, XiDbArrayPositionImp(rowIndex_, index_->PartAt(part)->GetFieldPosition()));
}

bool XiDbKFSIndexedFilterPipeImp::WriteKey(int& mode) {
    KfsArray** buffers = table_->GetFieldBuffers();
    for (int32_t p = 0; p < index_->GetPartCount(); ++p) {
        const int32_t field = index_->PartAt(p)->GetFieldPosition();
        if (field < 0 || field >= table_->GetFieldBufferCount())
            return false;
        buffers[field]->count = 0;
    }
    const XiValue start = StartAt(depth_), end = EndAt(depth_);
    XiValue bound = start;
    mode = includeStart_ ? kKfsScanGreaterEqual : kKfsScanGreater;
    if (start.IsSet() && end.IsSet() && XiDbCompareNullsFirst(start, end) == 0) {
        mode = kKfsScanEqual;
        ascending_ = 1;
    } else if (start.IsSet() && end.IsSet()) {
        check_ = kEndBound;
    } else if (end.IsSet()) {
        bound = end;
        mode = includeEnd_ ? kKfsScanLessEqual : kKfsScanLess;
        ascending_ = 1;
    } else if (!start.IsSet()) {
        mode = kKfsScanGreaterEqual; // no bound at d: an empty part is below every stored one
    }
    if (check_ == kNoCheck && depth_ > 0 && !(start.IsSet() && end.IsSet()))
        check_ = kPrefix;
    for (int32_t p = 0; p <= depth_; ++p) {
        const XiValue value = p < depth_ ? StartAt(p) : bound;
        const XiDbFieldImp* field = table_->FieldAt(index_->PartAt(p)->GetFieldPosition());
        if (value.IsSet() && !table_->EncodeValue(*value, *field->ValueType(), buffers[field->GetPosition()]))
            return false;
    }
    return true;
}

bool XiDbKFSIndexedFilterPipeImp::WalkCanBeExact() const {
    // The walk stops at an end key only where the engine's key order is that
    // of the values: whole numbers stored as such (a formatted LongInt is
    // stored as text). On them "below v" is "at most v - 1", which the walk
    // can stop at itself. The parts before d must be equal in both bounds, so
    // that every entry the walk meets has the bounds' leading values.
    for (int32_t p = 0; p <= depth_; ++p) {
        const XiDbFieldImp* field = table_->FieldAt(index_->PartAt(p)->GetFieldPosition());
        const XiValue start = StartAt(p), end = EndAt(p);
        if (!field || !start.IsSet() || !end.IsSet() || start->IsNull() || end->IsNull())
            return false;
        const uint8_t type = XiDbKFS2DescriptorOf(*field->ValueType()).type;
        if ((type != kKfsTypeI16 && type != kKfsTypeI32) ||
            end->GetTypeCode() != field->ValueType()->GetTypeCode())
            return false;
        if (p < depth_ && XiDbCompareNullsFirst(start, end) != 0)
            return false;
    }
    if (includeEnd_)
        return true;
    // v - 1 must be a value of the type and not the engine's null marker
    // (the type's lowest value), which keys place apart from the numbers.
    const XiValue end = EndAt(depth_);
    const int64_t below = static_cast<int64_t>(end.AsLongInt()) - 1;
    const int64_t lowest = end->GetTypeCode() == kXiTypeShortInt ? INT16_MIN : INT32_MIN;
    return below > lowest;
}

XiValue XiDbKFSIndexedFilterPipeImp::BelowEnd(const XiValue& end) {
    const int32_t below = end.AsLongInt() - 1;
    if (end->GetTypeCode() == kXiTypeShortInt)
        return XiValue(static_cast<int16_t>(below));
    return XiValue(below);
}

KfsArray** XiDbKFSIndexedFilterPipeImp::WriteEndKey(int& parts) {
    if (check_ == kPrefix) {
        // Only a start bound: the walk ends where the parts before d leave
        // the start values, which the key in the table's buffers holds.
        parts = depth_;
        return table_->GetFieldBuffers();
    }
    if (check_ != kEndBound)
        return nullptr;
    parts = depth_ + 1;
    endValues_.resize(static_cast<size_t>(table_->GetFieldBufferCount()), nullptr);
    const bool exact = WalkCanBeExact();
    for (int32_t p = 0; p <= depth_; ++p) {
        XiValue value = EndAt(p);
        const XiDbFieldImp* field = table_->FieldAt(index_->PartAt(p)->GetFieldPosition());
        if (exact && p == depth_ && !includeEnd_)
            value = BelowEnd(value);
        KfsArray*& buffer = endValues_[static_cast<size_t>(field->GetPosition())];
        if (!buffer)
            buffer = kfs_array_new(1, 16);
        // A null bound is stored as the engine's null marker, whose place
        // among the keys need not be that of a null among values; a bound of
        // another type would be converted, perhaps out of its order.
        if (!buffer || !value.IsSet() || value->IsNull() ||
            value->GetTypeCode() != field->ValueType()->GetTypeCode() ||
            !table_->EncodeValue(*value, *field->ValueType(), buffer))
            return nullptr;
    }
    exact_ = exact ? 1 : 0;
    return endValues_.data();
}

bool XiDbKFSIndexedFilterPipeImp::BuildList() {
    const int32_t number = table_->FindIndexNumber(*index_);
    int mode = kKfsScanGreaterEqual;
    if (number < 0 || !table_->GetFieldBuffers() || !list_.Renew() || !WriteKey(mode))
        return false;
    int endParts = 0;
    KfsArray** endValues = WriteEndKey(endParts);
    table_->MakeDatabaseCurrent();
    // Without a bound part every part is empty and all of them are compared.
    (void)kfs_scan_key_to(table_->GetTypeNumber(), mode, static_cast<uint8_t>(kKfsCompoundBase + number),
                          table_->GetFieldBuffers(), list_.Get(), depth_ + 1, endValues, endParts);
    list_.NoteListed();
    return list_.GetCount() > 0;
}

int32_t XiDbKFSIndexedFilterPipeImp::GetCount() {
    if (!list_.IsPresent()) {
        XiDbRecord dropped;
        First(dropped);
    }
    if (list_.GetCount() == 0)
        return 0;
    return check_ == kNoCheck ? list_.GetCount() : -1;
}

void XiDbKFSIndexedFilterPipeImp::AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) {
    if (position.IsEmpty() || position->GetRowIndex() != rowIndex_ || XiDbHasPosition(requested_, *position))
        return;
    requested_.Append(position);
}

void XiDbKFSIndexedFilterPipeImp::End(XiDbRecord& out) {
    ended_ = 1;
    out.Reset();
}

void XiDbKFSIndexedFilterPipeImp::First(XiDbRecord& out) {
    ended_ = 0;
    if (!table_->Open())
        return End(out);
    if (!list_.IsPresent() && !BuildList())
        return End(out);
    position_ = ascending_ ? -1 : list_.GetCount();
    Next(out);
}

int32_t XiDbKFSIndexedFilterPipeImp::JudgePrefix(XiDbRecordImp& record) const {
    for (int32_t p = 0; p < depth_; ++p) {
        const int32_t c = XiDbCompareNullsFirst(PartValue(record, p), StartAt(p));
        if (c != 0)
            return c == -1 ? 0 : -1;
    }
    return 1;
}

int32_t XiDbKFSIndexedFilterPipeImp::JudgeEnd(XiDbRecordImp& record) const {
    int32_t c = 0;
    for (int32_t p = 0; p <= depth_ && c == 0; ++p) {
        c = XiDbCompareNullsFirst(PartValue(record, p), EndAt(p));
        if (p < depth_ && c != 0)
            return -1;
    }
    if (includeEnd_)
        return c == 1 ? -1 : 1;
    return c == -1 ? 1 : -1;
}

int32_t XiDbKFSIndexedFilterPipeImp::Judge(XiDbRecordImp& record) const {
    switch (check_) {
    case kPrefix:
        return JudgePrefix(record);
    case kEndBound:
        return JudgeEnd(record);
    default:
        return 1;
    }
}

void XiDbKFSIndexedFilterPipeImp::Next(XiDbRecord& out) {
    while (!ended_ && list_.IsPresent()) {
        if (ascending_ ? position_ >= list_.GetCount() - 1 : position_ <= 0)
            break;
        position_ += ascending_ ? 1 : -1;
        const int32_t ahead = position_ + (ascending_ ? kKfsPrefetchDistance : -kKfsPrefetchDistance);
        if (ahead >= 0 && ahead < list_.GetCount())
            kfs_prefetch_after(list_.At(position_), list_.At(ahead)); // index order, not the records'
        XiDbRecord record(new XiDbKFSRecordImp(
            list_.At(position_), columns_.For(*table_, requested_, rowIndex_, list_.GetListedStamp())));
        // Without a cut-off to judge, the record is read only when someone
        // asks for its values.
        const int32_t verdict = exact_ ? 1 : Judge(*record);
        if (verdict < 0)
            break;
        if (verdict > 0) {
            out = record;
            return;
        }
    }
    End(out);
}

void XiDbKFSIndexedFilterPipeImp::MakeNullRecord(XiDbRecord& out) {
    out = XiDbRecord(new XiDbNullRecordImp(rowIndex_));
}

void XiDbKFSIndexedFilterPipeImp::Dump(int32_t depth) {
    XiString bounds("( ");
    for (int32_t p = 0; p < depth_; ++p) {
        bounds += StartAt(p).AsString();
        bounds += " ";
    }
    const XiValue start = StartAt(depth_), end = EndAt(depth_);
    if (start.IsSet())
        bounds += start.AsString();
    bounds += "-";
    if (end.IsSet())
        bounds += end.AsString();
    bounds += " )";
    if (includeStart_)
        bounds += " IncludeStart";
    if (includeEnd_)
        bounds += " IncludeEnd";
    XinDebugLog("%sIndexedFilter[%s,%d,%s,%s]", XiDbPipeIndent(depth).c_str(), table_->GetName().c_str(),
                rowIndex_, index_->GetName().c_str(), bounds.c_str());
}
