#include "db/core/client.h"

#include <cassert>
#include <new>

#include "core/values/variable.h"
#include "db/core/record_class.h"
#include "db/core/table.h"

void XiDbClientImp::OnInsert(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnDelete(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnRefresh(XiDbTableImp&, bool) {}
void XiDbClientImp::OnClose() {}
void XiDbClientImp::RefreshCurrent() {}

namespace {

// The pools of column blocks, one per size class of 4, 8, 16 and 32
// columns; longer rows take their block from the heap.
constexpr int32_t kColumnClasses = 4;
constexpr int32_t kPooledColumns = 4 << (kColumnClasses - 1);

int32_t ColumnClassOf(int32_t count) {
    int32_t c = 0;
    while ((4 << c) < count)
        ++c;
    return c;
}

XiBlockPool*& ColumnPool(int32_t sizeClass) {
    static XiBlockPool* pools[kColumnClasses] = {};
    return pools[sizeClass];
}

} // namespace

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row) : XiDbKeptRow(row, ~uint64_t{0}) {}

XiDbKeptRow::~XiDbKeptRow() {
    if (!columns_)
        return;
    for (int32_t k = 0; k < keptCount_; ++k)
        columns_[k].~Column();
    const size_t size = sizeof(Column) * static_cast<size_t>(keptCount_);
    if (keptCount_ > kPooledColumns) {
        ::operator delete(columns_);
        return;
    }
    const int32_t sizeClass = ColumnClassOf(keptCount_);
    XiPooledFree(ColumnPool(sizeClass), sizeof(Column) * (size_t{4} << sizeClass), columns_, size);
}

void XiDbKeptRow::MakeColumns() {
    assert(keptCount_ > 1 && !columns_);
    const size_t size = sizeof(Column) * static_cast<size_t>(keptCount_);
    void* block = nullptr;
    if (keptCount_ > kPooledColumns) {
        block = ::operator new(size);
    } else {
        const int32_t sizeClass = ColumnClassOf(keptCount_);
        const size_t blockSize = sizeof(Column) * (size_t{4} << sizeClass);
        block =
            XiPooledAlloc(ColumnPool(sizeClass), blockSize, static_cast<int32_t>(32000 / blockSize), size);
    }
    columns_ = static_cast<Column*>(block);
    for (int32_t k = 0; k < keptCount_; ++k)
        new (&columns_[k]) Column();
}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row, uint64_t keptValues) {
    if (!row)
        return;
    recordClass_ = row->GetRecordClass();
    columnCount_ = row->GetColumnCount();
    const int32_t declared = recordClass_.IsSet() ? recordClass_->GetDeclarationCount() : 0;
    const auto kept = [&](int32_t i) { return i >= 64 || i >= declared || (keptValues >> i & 1) != 0; };
    for (int32_t i = 0; i < columnCount_; ++i)
        keptCount_ += kept(i) ? 1 : 0;
    if (keptCount_ == 0)
        return;
    if (keptCount_ > 1)
        MakeColumns();
    for (int32_t i = 0, k = 0; i < columnCount_; ++i) {
        if (!kept(i))
            continue;
        const XiDbColumnImp* column = row->ColumnAt(i);
        Column& copy = KeptAt(k++);
        copy.name = column->GetName();
        copy.info = column->GetInfo();
        copy.value = XiValue(new XiValueImp(*column->GetValue()));
        copy.position = i;
    }
}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row, const XiValue* sharedValues) {
    if (!row)
        return;
    recordClass_ = row->GetRecordClass();
    columnCount_ = row->GetColumnCount();
    keptCount_ = columnCount_;
    if (keptCount_ == 0)
        return;
    if (keptCount_ > 1)
        MakeColumns();
    for (int32_t i = 0; i < columnCount_; ++i) {
        const XiDbColumnImp* column = row->ColumnAt(i);
        Column& copy = KeptAt(i);
        copy.name = column->GetName();
        copy.info = column->GetInfo();
        copy.value = sharedValues[i];
        copy.position = i;
    }
}

XiDbRowImp* XiDbKeptRow::Get() const {
    if (row_.IsEmpty() && IsSet()) {
        // Held while its columns are added: adding one hands out handles.
        row_ = XiDbRow(new XiDbRowImp(recordClass_, columnCount_));
        for (int32_t i = 0, k = 0; i < columnCount_; ++i) {
            if (k < keptCount_ && KeptAt(k).position == i) {
                const Column& copy = KeptAt(k++);
                row_->AppendColumnCopy(copy.name, copy.value, copy.info);
                continue;
            }
            const XiVariableImp* declaration = recordClass_->DeclarationAt(i);
            XiValue null(new XiValueImp(declaration->GetValueType()));
            null->SetNull(true);
            row_->AppendColumnCopy(declaration->GetName(), null, XiHandle<XiDbColumnInfoImp>());
        }
    }
    return row_.Get();
}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_, const XiDbRow& before_,
                                 const XiDbRow& after_, const XiHandleBase& extra_)
    : kind(kind_), table(table_), before(before_.Get()), after(after_.Get()), extra(extra_) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_,
                                 const XiHandleBase& extra_)
    : kind(kind_), table(table_), before(before_), after(after_), extra(extra_) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_, uint64_t keptAfter)
    : kind(kind_), table(table_), before(before_), after(after_, keptAfter), undoOnly(1) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* after_, const XiValue* sharedAfter)
    : kind(kind_), table(table_), after(after_, sharedAfter) {}
