#include "db/core/client.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/values/value_storage.h"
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
    // How a kept column keeps its value (see XiDbKeptRow).
    enum Form : uint8_t {
        kHeld,   // the slot holds a value object
        kNumber, // the slot holds the value's 8 bytes of data
        kText,   // the slot holds the text's offset in the block
    };
    struct Column {
        XiString name;
        XiHandle<XiDbColumnInfoImp> info;
        int32_t position = 0;
        Form form = kHeld;
        uint8_t code = 0; // kNumber, kText: the code the data are kept in
        XiValueType type; // kNumber, kText: the type of every value kept
        XiValue model;    // kNumber, kText: a copy of the first, to convert from
    };

    int32_t refs = 1;
    XiHandle<XiDbRecordClassImp> recordClass;
    int32_t columnCount = 0;
    int32_t declared = 0; // the class's declarations when made
    int32_t keptCount = 0;
    // The kept positions below 64 and below both counts (see KeptMaskOf):
    // with the counts they tell which columns are kept.
    uint64_t keptMask = 0;
    uint8_t asData = 0;                // whether numbers and texts are kept as data
    uint8_t holds = 0;                 // whether a kept column holds a value object
    std::unique_ptr<Column[]> columns; // the kept ones, by position
};

namespace {

using Form = XiDbKeptLayout::Form;

// The layouts made last, on the thread that owns the pools: the next copy
// of a row of the same shape shares one. Several, because an update keeps
// two rows whose column infos differ (the stored record read and the new
// values) one after the other. Not counted: a layout clears its place when
// its last copy lets it go.
constexpr int32_t kLastLayouts = 4;
XiDbKeptLayout* g_lastLayouts[kLastLayouts] = {};
int32_t g_nextLayoutPlace = 0; // where the next layout made goes

void ReleaseLayout(XiDbKeptLayout* layout) noexcept {
    if (!layout || --layout->refs > 0)
        return;
    for (XiDbKeptLayout*& last : g_lastLayouts) {
        if (last == layout)
            last = nullptr;
    }
    delete layout;
}

// Whether the column is kept under the mask (see XiDbKeptRow).
bool IsKept(int32_t position, int32_t declared, uint64_t keptValues) {
    return position >= 64 || position >= declared || (keptValues >> position & 1) != 0;
}

// Of the positions below the column count, the declared count and 64 (the
// ones the mask decides), those the mask keeps; the positions from there
// on are all kept (see IsKept).
uint64_t KeptMaskOf(int32_t columnCount, int32_t declared, uint64_t keptValues) {
    const int32_t decided = std::min({columnCount, declared, 64});
    if (decided <= 0)
        return 0;
    return decided == 64 ? keptValues : keptValues & ((uint64_t{1} << decided) - 1);
}

// How a value of the code is kept when values may be kept as data: the
// number types and the texts as a copy of their data, the rest held.
Form FormOf(int32_t code) {
    switch (XiValueStorageOf(code)) {
    case XiValueStorage::kInline:
        return XiDbKeptLayout::kNumber;
    case XiValueStorage::kText:
        return XiDbKeptLayout::kText;
    default:
        return XiDbKeptLayout::kHeld;
    }
}

// Whether the layout is the one a copy of the row under the mask would make:
// equal counts and masks keep the same positions, so only the kept columns
// themselves are compared.
bool LayoutFits(const XiDbKeptLayout& layout, const XiDbRowImp& row, int32_t declared, uint64_t keptValues,
                bool asData) {
    if (layout.recordClass.Get() != row.GetRecordClass().Get() ||
        layout.columnCount != row.GetColumnCount() || layout.declared != declared ||
        layout.asData != (asData ? 1 : 0) ||
        layout.keptMask != KeptMaskOf(layout.columnCount, declared, keptValues))
        return false;
    for (int32_t k = 0; k < layout.keptCount; ++k) {
        const XiDbKeptLayout::Column& column = layout.columns[static_cast<size_t>(k)];
        const XiDbColumnImp* given = row.ColumnAt(column.position);
        const XiString& name = given->GetName();
        if (column.info.Get() != given->GetInfo().Get() ||
            (column.name.c_str() != name.c_str() && !column.name.Equals(name)))
            return false;
        if (!asData)
            continue;
        const XiValueImp& value = *given->GetValue();
        const Form form = FormOf(value.GetTypeCode());
        if (form != column.form ||
            (form != XiDbKeptLayout::kHeld &&
             (value.GetTypeCode() != column.code || value.GetType().Get() != column.type.Get())))
            return false;
    }
    return true;
}

XiDbKeptLayout* MakeLayout(const XiDbRowImp& row, int32_t declared, uint64_t keptValues, bool asData) {
    auto* layout = new XiDbKeptLayout();
    layout->recordClass = row.GetRecordClass();
    layout->columnCount = row.GetColumnCount();
    layout->declared = declared;
    layout->keptMask = KeptMaskOf(layout->columnCount, declared, keptValues);
    layout->asData = asData ? 1 : 0;
    for (int32_t i = 0; i < layout->columnCount; ++i)
        layout->keptCount += IsKept(i, declared, keptValues) ? 1 : 0;
    // A count of kept columns, never negative: 32 bits unsigned hold it.
    assert(layout->keptCount >= 0);
    layout->columns = std::make_unique<XiDbKeptLayout::Column[]>(static_cast<uint32_t>(layout->keptCount));
    for (int32_t i = 0, k = 0; i < layout->columnCount; ++i) {
        if (!IsKept(i, declared, keptValues))
            continue;
        XiDbKeptLayout::Column& column = layout->columns[static_cast<size_t>(k++)];
        const XiDbColumnImp* given = row.ColumnAt(i);
        column.name = given->GetName();
        column.info = given->GetInfo();
        column.position = i;
        if (!asData) {
            layout->holds = 1;
            continue;
        }
        const XiValue& value = given->GetValue();
        column.form = FormOf(value->GetTypeCode());
        if (column.form == XiDbKeptLayout::kHeld) {
            layout->holds = 1;
            continue;
        }
        column.code = static_cast<uint8_t>(value->GetTypeCode());
        column.type = value->GetType();
        column.model = XiValue(new XiValueImp(*value));
    }
    return layout;
}

// The pools of value blocks, one per size class of 32, 64, ... 512 bytes;
// larger blocks come from the heap.
constexpr int32_t kBlockClasses = 5;
constexpr size_t kSmallestBlock = 32;
constexpr size_t kLargestPooledBlock = kSmallestBlock << (kBlockClasses - 1);

int32_t BlockClassOf(size_t size) {
    int32_t c = 0;
    while ((kSmallestBlock << c) < size)
        ++c;
    return c;
}

XiBlockPool*& BlockPool(int32_t sizeClass) {
    static XiBlockPool* pools[kBlockClasses] = {};
    return pools[sizeClass];
}

void* TakeBlock(size_t size) {
    if (size > kLargestPooledBlock)
        return ::operator new(size);
    const int32_t sizeClass = BlockClassOf(size);
    const size_t blockSize = kSmallestBlock << sizeClass;
    return XiPooledAlloc(BlockPool(sizeClass), blockSize, static_cast<int32_t>(32000 / blockSize), size);
}

void GiveBlock(void* block, size_t size) noexcept {
    if (size > kLargestPooledBlock) {
        ::operator delete(block);
        return;
    }
    const int32_t sizeClass = BlockClassOf(size);
    XiPooledFree(BlockPool(sizeClass), kSmallestBlock << sizeClass, block, size);
}

} // namespace

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row) : XiDbKeptRow(row, ~uint64_t{0}, nullptr) {}

size_t XiDbKeptRow::TextBytesOf(const XiDbRowImp& row) const {
    size_t bytes = 0;
    for (int32_t k = 0; k < keptCount_; ++k) {
        const XiDbKeptLayout::Column& column = layout_->columns[static_cast<size_t>(k)];
        if (column.form != XiDbKeptLayout::kText)
            continue;
        const XiValueImp& value = *row.ColumnAt(column.position)->GetValue();
        if (!value.IsNull())
            bytes += std::strlen(value.GetText()) + 1;
    }
    return bytes;
}

bool XiDbKeptRow::Start(const XiDbRowImp& row, uint64_t keptValues, bool asData, XiDbChangeArena* arena) {
    const XiHandle<XiDbRecordClassImp>& recordClass = row.GetRecordClass();
    if (recordClass.IsEmpty())
        return false;
    const int32_t declared = recordClass->GetDeclarationCount();
    const bool shared = XiOnPoolThread();
    if (shared) {
        for (XiDbKeptLayout* last : g_lastLayouts) {
            if (last && LayoutFits(*last, row, declared, keptValues, asData)) {
                layout_ = last;
                ++layout_->refs;
                break;
            }
        }
    }
    if (!layout_) {
        layout_ = MakeLayout(row, declared, keptValues, asData);
        if (shared) {
            g_lastLayouts[g_nextLayoutPlace] = layout_;
            g_nextLayoutPlace = (g_nextLayoutPlace + 1) % kLastLayouts;
        }
    }
    keptCount_ = layout_->keptCount;
    if (keptCount_ == 0)
        return true;
    const size_t size = 9 * static_cast<size_t>(keptCount_) + (asData ? TextBytesOf(row) : 0);
    if (arena) {
        block_ = static_cast<uint8_t*>(arena->Allocate(size));
    } else {
        block_ = static_cast<uint8_t*>(TakeBlock(size));
        blockSize_ = static_cast<uint32_t>(size);
    }
    return true;
}

void XiDbKeptRow::Release() noexcept {
    row_.Reset();
    if (block_ && layout_->holds) {
        for (int32_t k = 0; k < keptCount_; ++k) {
            if (layout_->columns[static_cast<size_t>(k)].form == XiDbKeptLayout::kHeld)
                HeldAt(k).~XiValue();
        }
    }
    if (block_ && blockSize_ != 0)
        GiveBlock(block_, blockSize_);
    ReleaseLayout(layout_);
}

void XiDbKeptRow::PrefetchHeld() const noexcept {
    if (!block_ || !layout_->holds)
        return;
    for (int32_t k = 0; k < keptCount_; ++k) {
        if (layout_->columns[static_cast<size_t>(k)].form == XiDbKeptLayout::kHeld)
            __builtin_prefetch(HeldAt(k).Get(), 1);
    }
}

void XiDbKeptRow::CopyFrom(const XiDbRowImp& row, uint64_t keptValues, XiDbChangeArena* arena) {
    if (!Start(row, keptValues, true, arena))
        return;
    size_t text = 9 * static_cast<size_t>(keptCount_);
    for (int32_t k = 0; k < keptCount_; ++k) {
        const XiDbKeptLayout::Column& column = layout_->columns[static_cast<size_t>(k)];
        const XiValue& value = row.ColumnAt(column.position)->GetValue();
        uint8_t* slot = SlotAt(k);
        NullAt(k) = value->IsNull() ? 1 : 0;
        switch (column.form) {
        case XiDbKeptLayout::kHeld:
            new (slot) XiValue(new XiValueImp(*value));
            break;
        case XiDbKeptLayout::kNumber:
            std::memcpy(slot, value->DataPointer(), 8);
            break;
        case XiDbKeptLayout::kText: {
            if (NullAt(k))
                break;
            const char* from = value->GetText();
            const size_t bytes = std::strlen(from) + 1;
            std::memcpy(block_ + text, from, bytes);
            const auto offset = static_cast<uint32_t>(text);
            std::memcpy(slot, &offset, sizeof offset);
            text += bytes;
            break;
        }
        }
    }
}

void XiDbKeptRow::ShareFrom(const XiDbRowImp& row, const XiValue* sharedValues, XiDbChangeArena* arena) {
    if (!Start(row, ~uint64_t{0}, false, arena))
        return;
    for (int32_t k = 0; k < keptCount_; ++k) {
        new (SlotAt(k)) XiValue(sharedValues[k]);
        NullAt(k) = 0;
    }
}

void XiDbKeptRow::LoadInto(int32_t k, XiValueImp& value) const {
    const XiDbKeptLayout::Column& column = layout_->columns[static_cast<size_t>(k)];
    if (NullAt(k)) {
        value.SetNull(true);
        return;
    }
    if (column.form == XiDbKeptLayout::kNumber) {
        (void)value.SetFromData(column.code, SlotAt(k));
        return;
    }
    uint32_t offset = 0;
    std::memcpy(&offset, SlotAt(k), sizeof offset);
    const char* text = reinterpret_cast<const char*>(block_ + offset);
    if (!value.StoreJoinedText(text, static_cast<int32_t>(std::strlen(text)), "", 0))
        (void)value.SetFromData(column.code, text);
}

XiDbRowImp* XiDbKeptRow::Get() const {
    if (row_.IsEmpty() && IsSet()) {
        const XiDbKeptLayout& layout = *layout_;
        // Held while its columns are added: adding one hands out handles.
        row_ = XiDbRow(new XiDbRowImp(layout.recordClass, layout.columnCount));
        for (int32_t i = 0, k = 0; i < layout.columnCount; ++i) {
            if (k < keptCount_ && layout.columns[static_cast<size_t>(k)].position == i) {
                const XiDbKeptLayout::Column& column = layout.columns[static_cast<size_t>(k)];
                if (column.form == XiDbKeptLayout::kHeld) {
                    row_->AppendColumnCopy(column.name, HeldAt(k), column.info);
                } else {
                    XiValueImp& target = row_->AppendColumnOfType(column.name, column.type, column.info);
                    // Data of the target's own code and type go straight in,
                    // as assigning a copy would put them; anything else
                    // converts from a value of the kept code, as a copy did.
                    if (target.GetTypeCode() == column.code && target.GetType().Get() == column.type.Get()) {
                        LoadInto(k, target);
                    } else {
                        XiValue from(new XiValueImp(*column.model));
                        LoadInto(k, *from);
                        target.Assign(from);
                    }
                }
                ++k;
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

XiBlockPool*& XiDbChangeEntry::PoolSlot() noexcept {
    static XiBlockPool* pool = nullptr;
    return pool;
}

void* XiDbChangeEntry::operator new(size_t size) {
    return XiPooledAlloc(PoolSlot(), sizeof(XiDbChangeEntry), 500, size);
}

void XiDbChangeEntry::operator delete(void* block, size_t size) noexcept {
    XiPooledFree(PoolSlot(), sizeof(XiDbChangeEntry), block, size);
}

void XiDbChangeEntry::operator delete(XiDbChangeEntry* entry, std::destroying_delete_t) noexcept {
    const bool inArena = entry->inArena != 0;
    entry->~XiDbChangeEntry();
    if (!inArena)
        XiPooledFree(PoolSlot(), sizeof(XiDbChangeEntry), entry, sizeof(XiDbChangeEntry));
}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_, const XiDbRow& before_,
                                 const XiDbRow& after_, const XiHandleBase& extra_)
    : kind(kind_), table(table_), before(before_.Get()), after(after_.Get()), extra(extra_) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_,
                                 const XiHandleBase& extra_)
    : XiDbChangeEntry(nullptr, kind_, table_, before_, after_, extra_) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_, uint64_t keptAfter)
    : XiDbChangeEntry(nullptr, kind_, table_, before_, after_, keptAfter) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* after_, const XiValue* sharedAfter)
    : XiDbChangeEntry(nullptr, kind_, table_, nullptr, after_, sharedAfter, XiDbEntryUse::kDelivered) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_, const XiValue* shared,
                                 XiDbEntryUse use)
    : XiDbChangeEntry(nullptr, kind_, table_, before_, after_, shared, use) {}

XiDbChangeEntry::XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_,
                                 const XiHandleBase& extra_)
    : kind(kind_), inArena(arena ? 1 : 0), table(table_), before(before_, ~uint64_t{0}, arena),
      after(after_, ~uint64_t{0}, arena), extra(extra_) {}

XiDbChangeEntry::XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_, uint64_t keptAfter)
    : kind(kind_), undoOnly(1), inArena(arena ? 1 : 0), table(table_), before(before_, ~uint64_t{0}, arena),
      after(after_, keptAfter, arena) {}

XiDbChangeEntry::XiDbChangeEntry(XiDbChangeArena* arena, uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_, const XiValue* shared,
                                 XiDbEntryUse use)
    : kind(kind_), undoOnly(use == XiDbEntryUse::kUndoOnly ? 1 : 0), inArena(arena ? 1 : 0), table(table_),
      before(before_, shared, arena), after(after_, shared, arena) {
    assert((before_ == nullptr) != (after_ == nullptr));
}
