// Records of executing queries: table records, memory, null and merge records.

#include "db/query/record.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "db/core/access_row.h"
#include "db/fileeng/kfs2_table.h"
#include "db/storage/kfs.h"

namespace {

// The row of the group's access row at the index; null outside the group.
XiDbRowImp* AccessRowRow(XiDbRowGroupImp& group, int32_t rowIndex) {
    if (rowIndex < 0 || rowIndex >= group.GetAccessRowCount())
        return nullptr;
    return group.AccessRowAt(rowIndex)->GetRow().Get();
}

} // namespace

XiValue XiDbRecordImp::GetValue(const XiDbArrayPositionImp& position) {
    XiHandle<XiVariableImp> variable = GetVariable(position);
    return variable.IsSet() ? XiValue(variable->GetValueHandle()) : XiValue();
}

XiValue XiDbRecordValue(XiDbRecordImp& record, const XiDbArrayPositionImp& position) {
    return record.GetValue(position);
}

// --- table records ---------------------------------------------------------------

XiDbRecordColumnsImp::XiDbRecordColumnsImp(XiDbKFS2TableImp& table, const XiHandleArray& requested,
                                           int32_t rowIndex, uint64_t listedStamp)
    : held_(&table), table_(&table), rowIndex_(rowIndex), listedStamp_(listedStamp) {
    const int32_t n = requested.GetCount();
    columns_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t column = requested.AtAs<XiDbArrayPositionImp>(i)->GetColumnIndex();
        if (table.FieldAt(column))
            columns_.push_back(static_cast<int16_t>(column));
    }
}

const XiDbRecordColumns& XiDbRecordColumnsCache::Remake(XiDbKFS2TableImp& table,
                                                        const XiHandleArray& requested, int32_t rowIndex,
                                                        uint64_t listedStamp) {
    columns_ = XiMake<XiDbRecordColumnsImp>(table, requested, rowIndex, listedStamp);
    madeFor_ = requested.GetCount();
    return columns_;
}

XiDbKFSRecordImp::XiDbKFSRecordImp(uint32_t recordNumber, const XiDbRecordColumns& columns)
    : recordNumber_(recordNumber), columns_(columns) {
    assert(columns_.IsSet());
}

namespace {

uint64_t RecordStampOf(XiDbKFS2TableImp& table) {
    table.MakeDatabaseCurrent();
    return kfs_listing_stamp();
}

} // namespace

XiDbKFSRecordImp::XiDbKFSRecordImp(XiDbKFS2TableImp& table, int32_t rowIndex, uint32_t recordNumber,
                                   const XiHandleArray& requestedColumns)
    : XiDbKFSRecordImp(recordNumber, XiMake<XiDbRecordColumnsImp>(table, requestedColumns, rowIndex,
                                                                  RecordStampOf(table))) {}

namespace {

// Loads of one or two columns (the keys a sort or a join reads: a column
// and the key that makes the order unique) are the common case by far: their blocks come from a pool of their
// own, so that reading a whole table for its keys costs no heap call per record.
constexpr int32_t kPooledLoadValues = 2;

XiBlockPool*& LoadPool() noexcept {
    static XiBlockPool* pool = nullptr;
    return pool;
}

} // namespace

size_t XiDbKFSRecordImp::LoadBytes() const noexcept {
    return sizeof(Loaded) + sizeof(Value) * static_cast<size_t>(columns_->GetCount());
}

XiDbKFSRecordImp::~XiDbKFSRecordImp() {
    if (!loaded_)
        return;
    Value* values = loaded_->Values();
    for (int32_t i = 0; i < loaded_->valueCount; ++i)
        values[i].~Value();
    loaded_->~Loaded();
    XiPooledFree(LoadPool(), sizeof(Loaded) + sizeof(Value) * kPooledLoadValues, loaded_, LoadBytes());
}

void XiDbKFSRecordImp::MakeValues() {
    assert(!loaded_);
    const int32_t count = columns_->GetCount();
    const int16_t* columns = columns_->GetColumns();
    void* block =
        XiPooledAlloc(LoadPool(), sizeof(Loaded) + sizeof(Value) * kPooledLoadValues, 0, LoadBytes());
    loaded_ = new (block) Loaded;
    Value* values = loaded_->Values();
    for (int32_t i = 0; i < count; ++i) {
        // A value without a variable: most are only read (sort and join
        // keys), and a variable is made when one is asked for.
        const XiDbFieldImp* field = Table()->FieldAt(columns[i]);
        if (!field)
            continue; // a field gone since it was asked for: no value
        Value* value = new (&values[loaded_->valueCount]) Value;
        value->value = XiMake<XiValueImp>(field->ValueType());
        value->field = field->GetPosition();
        ++loaded_->valueCount;
    }
}

bool XiDbKFSRecordImp::ReadIntoBuffersAt(uint32_t recordNumber, const XiDbRecordColumnsImp& columns,
                                         int32_t fieldLimit) {
    XiDbKFS2TableImp& table = columns.Table();
    table.MakeDatabaseCurrent();
    KfsArray** buffers = table.GetFieldBuffers();
    if (!buffers)
        return false;
    const uint64_t listed = columns.GetListedStamp();
    if (kfs_latest_removal_stamp() > listed && kfs_record_removed_since(recordNumber, listed) == 1) {
        // Whatever now lies at the address is not this record: nothing of
        // it is taken, and no other table's record is read as damage.
        for (int32_t f = 0; f < table.GetFieldBufferCount(); ++f)
            buffers[f]->count = 0;
        return false;
    }
    return table.ReadFieldsAt(recordNumber, fieldLimit);
}

namespace {

// The byte views of one record's fields, made once per thread and grown to
// the widest table read.
// One thread-local object for both lists: every record read asks, and
// each thread-local object costs its own guard on the way.
struct FieldViewLists {
    std::vector<KfsArray> views;
    std::vector<KfsArray*> pointers; // pointers[i] is &views[i]
    int32_t made = 0;                // views.size()
};

thread_local FieldViewLists t_fieldViews;

// Grows the lists to count views (out of line: the lists are made once).
[[gnu::noinline]] KfsArray** FieldViewsGrown(int32_t count) {
    FieldViewLists& lists = t_fieldViews;
    lists.views.resize(static_cast<size_t>(count));
    lists.pointers.resize(lists.views.size());
    for (size_t i = 0; i < lists.views.size(); ++i)
        lists.pointers[i] = &lists.views[i];
    lists.made = count;
    return lists.pointers.data();
}

inline KfsArray** FieldViews(int32_t count) {
    FieldViewLists& lists = t_fieldViews;
    return lists.made >= count ? lists.pointers.data() : FieldViewsGrown(count);
}

} // namespace

bool XiDbKFSRecordImp::DecodeInPlaceAt(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                       XiDbRowImp& row, const std::vector<int32_t>* columns,
                                       XiDbSetSelected selected) {
    XiDbKFS2TableImp& table = list.Table();
    if (selected == XiDbSetSelected::kNo)
        table.MakeDatabaseCurrent();
    const int32_t count = table.GetFieldBufferCount();
    if (!table.GetFieldBuffers() || count <= 0)
        return false;
    const uint64_t listed = list.GetListedStamp();
    if (kfs_latest_removal_stamp() > listed)
        return false; // the read into the buffers tells whether it is this record's place still
    // Only the fields decoded need their views; the others are checked.
    const int32_t n = std::min(row.GetColumnCount(), table.GetFieldCount());
    int32_t fieldLimit = INT32_MAX;
    if (columns) {
        fieldLimit = 0;
        for (const int32_t column : *columns)
            fieldLimit = column >= 0 && column < n ? std::max(fieldLimit, column + 1) : fieldLimit;
    }
    KfsArray** views = FieldViews(count);
    if (kfs_view_fields(table.GetTypeNumber(), recordNumber, views[0], count, fieldLimit) != 1)
        return false;
    if (!columns) {
        table.BuffersToRow(views, row);
        return true;
    }
    for (const int32_t column : *columns) {
        if (column >= 0 && column < n)
            table.DecodeValue(column, views, *row.ColumnAt(column)->GetValue());
    }
    return true;
}

bool XiDbKFSRecordImp::PeekLongIntAt(uint32_t recordNumber, const XiDbRecordColumnsImp& list, int32_t column,
                                     int32_t rowColumns, int32_t& out, XiDbSetSelected selected) {
    // The same steps as DecodeInPlaceAt for one listed column, up to the
    // decode itself.
    XiDbKFS2TableImp& table = list.Table();
    if (selected == XiDbSetSelected::kNo)
        table.MakeDatabaseCurrent();
    const int32_t count = table.GetFieldBufferCount();
    if (!table.GetFieldBuffers() || count <= 0 || column < 0 ||
        column >= std::min(rowColumns, table.GetFieldCount()))
        return false;
    if (kfs_latest_removal_stamp() > list.GetListedStamp())
        return false;
    KfsArray** views = FieldViews(count);
    if (kfs_view_fields(table.GetTypeNumber(), recordNumber, views[0], count, column + 1) != 1)
        return false;
    return table.PeekPlainLongInt(column, *views[column], out);
}

bool XiDbKFSRecordImp::WasRemoved() {
    return WasRemovedAt(recordNumber_, *columns_);
}

bool XiDbKFSRecordImp::WasRemovedAt(uint32_t recordNumber, const XiDbRecordColumnsImp& columns) {
    const uint64_t listed = columns.GetListedStamp();
    if (kfs_latest_removal_stamp() <= listed)
        return false;
    columns.Table().MakeDatabaseCurrent();
    return kfs_record_removed_since(recordNumber, listed) == 1;
}

void XiDbKFSRecordImp::KeepBuffers() {
    assert(loaded_);
    uint8_t* kept = loaded_->kept;
    KfsArray** buffers = Table()->GetFieldBuffers();
    int32_t length = 0;
    for (int32_t f = 0; f < Table()->GetFieldBufferCount(); ++f) {
        const int32_t bytes = kfs_array_bytes(buffers[f]);
        if (length + 2 + bytes > kKeptBytes)
            return;
        kept[length] = static_cast<uint8_t>(bytes);
        kept[length + 1] = static_cast<uint8_t>(bytes >> 8);
        std::memcpy(kept + length + 2, buffers[f]->data, static_cast<size_t>(bytes));
        length += 2 + bytes;
    }
    loaded_->keptFields = Table()->GetFieldBufferCount();
    loaded_->keptStamp = kfs_record_stamp();
}

bool XiDbKFSRecordImp::HoldsUnchangedCopy() {
    if (!loaded_ || loaded_->keptStamp == 0 || !Table()->GetFieldBuffers() ||
        Table()->GetFieldBufferCount() != loaded_->keptFields)
        return false;
    Table()->MakeDatabaseCurrent();
    return kfs_record_stamp() == loaded_->keptStamp;
}

bool XiDbKFSRecordImp::RestoreBuffers() {
    if (!HoldsUnchangedCopy())
        return false;
    const uint8_t* kept = loaded_->kept;
    KfsArray** buffers = Table()->GetFieldBuffers();
    int32_t at = 0;
    for (int32_t f = 0; f < Table()->GetFieldBufferCount(); ++f) {
        // The kept bytes are whole elements of the buffer they came from.
        const int32_t bytes = kept[at] | (kept[at + 1] << 8);
        buffers[f]->count = 0;
        if (!kfs_array_append(buffers[f], bytes / buffers[f]->elementSize, kept + at + 2))
            return false;
        at += 2 + bytes;
    }
    return true;
}

void XiDbKFSRecordImp::Load() {
    MakeValues();
    // A failed read leaves the buffers empty (the values come out null, and
    // the range that hands the record out sees the table's damage); without
    // buffers the values stay as they were made.
    if (ReadIntoBuffers())
        KeepBuffers();
    KfsArray** buffers = Table()->GetFieldBuffers();
    if (!buffers)
        return;
    const Value* values = loaded_->Values();
    for (int32_t i = 0; i < loaded_->valueCount; ++i) {
        const Value& value = values[i];
        if (value.field < Table()->GetFieldBufferCount())
            Table()->DecodeValue(value.field, buffers, *value.value);
    }
}

const XiDbKFSRecordImp::Value* XiDbKFSRecordImp::FindValue(const XiDbArrayPositionImp& position) {
    if (position.GetRowIndex() != GetRowIndex())
        return nullptr;
    if (!loaded_)
        Load();
    const Value* values = loaded_->Values();
    for (int32_t i = 0; i < loaded_->valueCount; ++i) {
        if (values[i].field == position.GetColumnIndex())
            return &values[i];
    }
    return nullptr;
}

XiHandle<XiVariableImp> XiDbKFSRecordImp::GetVariable(const XiDbArrayPositionImp& position) {
    const Value* value = FindValue(position);
    const XiDbFieldImp* field = value ? Table()->FieldAt(value->field) : nullptr;
    if (!field)
        return XiHandle<XiVariableImp>();
    return XiMake<XiVariableImp>(field->GetName(), value->value);
}

XiValue XiDbKFSRecordImp::GetValue(const XiDbArrayPositionImp& position) {
    const Value* value = FindValue(position);
    return value ? XiValue(value->value) : XiValue();
}

void XiDbKFSRecordImp::CopyToRowGroup(XiDbRowGroupImp& group) {
    XiDbRowImp* row = AccessRowRow(group, GetRowIndex());
    if (!row)
        return;
    if (RestoreBuffers()) {
        Table()->BuffersToRow(Table()->GetFieldBuffers(), *row);
        return;
    }
    (void)CopyUnloadedToRow(recordNumber_, *columns_, *row);
}

bool XiDbKFSRecordImp::CopyUnloadedToRow(uint32_t recordNumber, const XiDbRecordColumnsImp& columns,
                                         XiDbRowImp& row, XiDbSetSelected selected) {
    if (DecodeInPlaceAt(recordNumber, columns, row, nullptr, selected))
        return true;
    (void)ReadIntoBuffersAt(recordNumber, columns, INT32_MAX);
    XiDbKFS2TableImp& table = columns.Table();
    if (table.GetFieldBuffers())
        table.BuffersToRow(table.GetFieldBuffers(), row);
    return false;
}

bool XiDbKFSRecordImp::CopyUnloadedToRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& columns,
                                              XiDbRowGroupImp& group, XiDbSetSelected selected) {
    XiDbRowImp* row = AccessRowRow(group, columns.GetRowIndex());
    return row && CopyUnloadedToRow(recordNumber, columns, *row, selected);
}

namespace {

// The fields up to the last listed column within the row's first n columns.
int32_t ListedFieldLimit(const std::vector<int32_t>& columns, int32_t n) {
    int32_t fieldLimit = 0;
    for (const int32_t column : columns)
        fieldLimit = column >= 0 && column < n ? std::max(fieldLimit, column + 1) : fieldLimit;
    return fieldLimit;
}

// Decodes the listed columns from the table's field buffers.
void DecodeListedFromBuffers(XiDbKFS2TableImp& table, XiDbRowImp& row, const std::vector<int32_t>& columns) {
    KfsArray** buffers = table.GetFieldBuffers();
    if (!buffers)
        return;
    const int32_t n = std::min(row.GetColumnCount(), table.GetFieldCount());
    for (const int32_t column : columns) {
        if (column >= 0 && column < n)
            table.DecodeValue(column, buffers, *row.ColumnAt(column)->GetValue());
    }
}

} // namespace

void XiDbKFSRecordImp::CopyColumnsToRowGroup(XiDbRowGroupImp& group, int32_t rowIndex,
                                             const std::vector<int32_t>& columns, XiDbColumnCopy copy) {
    if (rowIndex != GetRowIndex())
        return CopyToRowGroup(group);
    XiDbRowImp* row = AccessRowRow(group, GetRowIndex());
    if (!row)
        return;
    if (RestoreBuffers())
        return DecodeListedFromBuffers(*Table(), *row, columns);
    CopyUnloadedColumnsToRow(recordNumber_, *columns_, *row, columns, copy, XiDbSetSelected::kNo);
}

void XiDbKFSRecordImp::CopyUnloadedColumnsToRow(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                                XiDbRowImp& row, const std::vector<int32_t>& columns,
                                                XiDbColumnCopy copy, XiDbSetSelected selected) {
    // A completion that follows views the record again as this copy did
    // (nothing has changed in between): neither passes through the buffers.
    if (DecodeInPlaceAt(recordNumber, list, row, &columns, selected))
        return;
    XiDbKFS2TableImp& table = list.Table();
    const int32_t fieldLimit =
        copy == XiDbColumnCopy::kListedOnly
            ? ListedFieldLimit(columns, std::min(row.GetColumnCount(), table.GetFieldCount()))
            : INT32_MAX;
    (void)ReadIntoBuffersAt(recordNumber, list, fieldLimit);
    DecodeListedFromBuffers(table, row, columns);
}

void XiDbKFSRecordImp::CopyUnloadedColumnsToRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                                     XiDbRowGroupImp& group,
                                                     const std::vector<int32_t>& columns, XiDbColumnCopy copy,
                                                     XiDbSetSelected selected) {
    if (XiDbRowImp* row = AccessRowRow(group, list.GetRowIndex()))
        CopyUnloadedColumnsToRow(recordNumber, list, *row, columns, copy, selected);
}

void XiDbKFSRecordImp::CompleteRowGroup(XiDbRowGroupImp& group) {
    CompleteUnloadedRowGroup(recordNumber_, *columns_, group);
}

void XiDbKFSRecordImp::CompleteUnloadedRowGroup(uint32_t recordNumber, const XiDbRecordColumnsImp& list,
                                                XiDbRowGroupImp& group, XiDbSetSelected selected) {
    XiDbRowImp* row = AccessRowRow(group, list.GetRowIndex());
    XiDbKFS2TableImp& table = list.Table();
    if (!row || !table.GetFieldBuffers())
        return;
    // The copy before viewed the record, or read it into the buffers where
    // it could not be viewed; the same state answers the same way now. A
    // copy restored from the kept bytes saw what the record still holds.
    if (!DecodeInPlaceAt(recordNumber, list, *row, nullptr, selected))
        table.BuffersToRow(table.GetFieldBuffers(), *row);
}

// --- memory records ----------------------------------------------------------------

XiDbMemoryRecordImp::XiDbMemoryRecordImp(const XiDbRowImp& row) : row_(new XiDbRowImp(row)) {
    row_->CopyValuesFrom(row);
}

XiHandle<XiVariableImp> XiDbMemoryRecordImp::GetVariable(const XiDbArrayPositionImp& position) {
    if (position.GetRowIndex() != 0)
        return XiHandle<XiVariableImp>();
    const XiDbColumnImp* column = row_->ColumnAtOrNull(position.GetColumnIndex());
    return column ? column->GetVariable() : XiHandle<XiVariableImp>();
}

void XiDbMemoryRecordImp::CopyToRowGroup(XiDbRowGroupImp& group) {
    if (group.GetAccessRowCount() > 0)
        group.AssignRow(*row_);
}

// --- null records --------------------------------------------------------------------

XiHandle<XiVariableImp> XiDbNullRecordImp::GetVariable(const XiDbArrayPositionImp& position) {
    if (position.GetRowIndex() != rowIndex_)
        return XiHandle<XiVariableImp>();
    return XiMake<XiVariableImp>(XiString(), XiSharedValueType(kXiTypeShortInt));
}

void XiDbNullRecordImp::CopyToRowGroup(XiDbRowGroupImp& group) {
    if (XiDbRowImp* row = AccessRowRow(group, rowIndex_))
        row->SetAllNull();
}

// --- merge records ---------------------------------------------------------------------

XiDbMergeRecordImp::XiDbMergeRecordImp(const XiDbRecord& left, const XiDbRecord& right)
    : left_(left), right_(right) {
    assert(left.IsSet() && right.IsSet());
}

XiHandle<XiVariableImp> XiDbMergeRecordImp::GetVariable(const XiDbArrayPositionImp& position) {
    XiHandle<XiVariableImp> answer = left_->GetVariable(position);
    return answer.IsSet() ? answer : right_->GetVariable(position);
}

XiValue XiDbMergeRecordImp::GetValue(const XiDbArrayPositionImp& position) {
    XiValue answer = left_->GetValue(position);
    return answer.IsSet() ? answer : right_->GetValue(position);
}

bool XiDbMergeRecordImp::WasRemoved() {
    return left_->WasRemoved() || right_->WasRemoved();
}

void XiDbMergeRecordImp::CopyToRowGroup(XiDbRowGroupImp& group) {
    left_->CopyToRowGroup(group);
    right_->CopyToRowGroup(group);
}
