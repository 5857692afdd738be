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

// The class and column structure that kept rows of one shape share.
// Immutable once made; holds what it names, so that a pointer equal to one
// of its own is the same living object.
struct XiDbKeptLayout {
    struct Column {
        XiString name;
        XiHandle<XiDbColumnInfoImp> info;
        int32_t position = 0;
    };

    int32_t refs = 1;
    XiHandle<XiDbRecordClassImp> recordClass;
    int32_t columnCount = 0;
    int32_t keptCount = 0;
    std::unique_ptr<Column[]> columns; // the kept ones, by position
};

namespace {

// The layout made or shared last, on the thread that owns the pools: the
// next copy of a row of the same shape shares it. Not counted: a layout
// clears it when its last copy lets it go.
XiDbKeptLayout* g_lastLayout = nullptr;

void ReleaseLayout(XiDbKeptLayout* layout) noexcept {
    if (!layout || --layout->refs > 0)
        return;
    if (layout == g_lastLayout)
        g_lastLayout = nullptr;
    delete layout;
}

// Whether the column is kept under the mask (see XiDbKeptRow).
bool IsKept(int32_t position, int32_t declared, uint64_t keptValues) {
    return position >= 64 || position >= declared || (keptValues >> position & 1) != 0;
}

// Whether the layout is the one a copy of the row under the mask would make.
bool LayoutFits(const XiDbKeptLayout& layout, const XiDbRowImp& row, int32_t declared, uint64_t keptValues) {
    if (layout.recordClass.Get() != row.GetRecordClass().Get() || layout.columnCount != row.GetColumnCount())
        return false;
    int32_t k = 0;
    for (int32_t i = 0; i < layout.columnCount; ++i) {
        if (!IsKept(i, declared, keptValues))
            continue;
        if (k == layout.keptCount)
            return false;
        const XiDbKeptLayout::Column& column = layout.columns[static_cast<size_t>(k++)];
        const XiDbColumnImp* given = row.ColumnAt(i);
        const XiString& name = given->GetName();
        if (column.position != i || column.info.Get() != given->GetInfo().Get() ||
            (column.name.c_str() != name.c_str() && !column.name.Equals(name)))
            return false;
    }
    return k == layout.keptCount;
}

XiDbKeptLayout* MakeLayout(const XiDbRowImp& row, int32_t declared, uint64_t keptValues) {
    auto* layout = new XiDbKeptLayout();
    layout->recordClass = row.GetRecordClass();
    layout->columnCount = row.GetColumnCount();
    for (int32_t i = 0; i < layout->columnCount; ++i)
        layout->keptCount += IsKept(i, declared, keptValues) ? 1 : 0;
    layout->columns = std::make_unique<XiDbKeptLayout::Column[]>(static_cast<size_t>(layout->keptCount));
    for (int32_t i = 0, k = 0; i < layout->columnCount; ++i) {
        if (!IsKept(i, declared, keptValues))
            continue;
        XiDbKeptLayout::Column& column = layout->columns[static_cast<size_t>(k++)];
        const XiDbColumnImp* given = row.ColumnAt(i);
        column.name = given->GetName();
        column.info = given->GetInfo();
        column.position = i;
    }
    return layout;
}

// The pools of value blocks, one per size class of 4, 8, 16 and 32
// values; longer rows take their block from the heap.
constexpr int32_t kValueClasses = 4;
constexpr int32_t kPooledValues = 4 << (kValueClasses - 1);

int32_t ValueClassOf(int32_t count) {
    int32_t c = 0;
    while ((4 << c) < count)
        ++c;
    return c;
}

XiBlockPool*& ValuePool(int32_t sizeClass) {
    static XiBlockPool* pools[kValueClasses] = {};
    return pools[sizeClass];
}

} // namespace

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row) : XiDbKeptRow(row, ~uint64_t{0}) {}

bool XiDbKeptRow::Start(const XiDbRowImp& row, uint64_t keptValues) {
    const XiHandle<XiDbRecordClassImp>& recordClass = row.GetRecordClass();
    if (recordClass.IsEmpty())
        return false;
    const int32_t declared = recordClass->GetDeclarationCount();
    const bool shared = XiOnPoolThread();
    if (shared && g_lastLayout && LayoutFits(*g_lastLayout, row, declared, keptValues)) {
        layout_ = g_lastLayout;
        ++layout_->refs;
    } else {
        layout_ = MakeLayout(row, declared, keptValues);
        if (shared)
            g_lastLayout = layout_;
    }
    keptCount_ = layout_->keptCount;
    if (keptCount_ <= 1)
        return true;
    const size_t size = sizeof(XiValue) * static_cast<size_t>(keptCount_);
    void* block = nullptr;
    if (keptCount_ > kPooledValues) {
        block = ::operator new(size);
    } else {
        const int32_t sizeClass = ValueClassOf(keptCount_);
        const size_t blockSize = sizeof(XiValue) * (size_t{4} << sizeClass);
        block = XiPooledAlloc(ValuePool(sizeClass), blockSize, static_cast<int32_t>(32000 / blockSize), size);
    }
    values_ = static_cast<XiValue*>(block);
    for (int32_t k = 0; k < keptCount_; ++k)
        new (&values_[k]) XiValue();
    return true;
}

XiDbKeptRow::~XiDbKeptRow() {
    row_.Reset();
    if (values_) {
        for (int32_t k = 0; k < keptCount_; ++k)
            values_[k].~XiValue();
        const size_t size = sizeof(XiValue) * static_cast<size_t>(keptCount_);
        if (keptCount_ > kPooledValues) {
            ::operator delete(values_);
        } else {
            const int32_t sizeClass = ValueClassOf(keptCount_);
            XiPooledFree(ValuePool(sizeClass), sizeof(XiValue) * (size_t{4} << sizeClass), values_, size);
        }
    }
    ReleaseLayout(layout_);
}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row, uint64_t keptValues) {
    if (!row || !Start(*row, keptValues))
        return;
    for (int32_t k = 0; k < keptCount_; ++k) {
        const XiDbColumnImp* column = row->ColumnAt(layout_->columns[static_cast<size_t>(k)].position);
        ValueAt(k) = XiValue(new XiValueImp(*column->GetValue()));
    }
}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row, const XiValue* sharedValues) {
    if (!row || !Start(*row, ~uint64_t{0}))
        return;
    for (int32_t k = 0; k < keptCount_; ++k)
        ValueAt(k) = sharedValues[k];
}

XiDbRowImp* XiDbKeptRow::Get() const {
    if (row_.IsEmpty() && IsSet()) {
        const XiDbKeptLayout& layout = *layout_;
        // Held while its columns are added: adding one hands out handles.
        row_ = XiDbRow(new XiDbRowImp(layout.recordClass, layout.columnCount));
        for (int32_t i = 0, k = 0; i < layout.columnCount; ++i) {
            if (k < keptCount_ && layout.columns[static_cast<size_t>(k)].position == i) {
                const XiDbKeptLayout::Column& column = layout.columns[static_cast<size_t>(k)];
                row_->AppendColumnCopy(column.name, ValueAt(k++), column.info);
                continue;
            }
            const XiVariableImp* declaration = layout.recordClass->DeclarationAt(i);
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
