#include "db/core/client.h"

#include "db/core/table.h"

void XiDbClientImp::OnInsert(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnDelete(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnRefresh(XiDbTableImp&, bool) {}
void XiDbClientImp::OnClose() {}
void XiDbClientImp::RefreshCurrent() {}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row) : XiDbKeptRow(row, ~uint64_t{0}) {}

XiDbKeptRow::XiDbKeptRow(const XiDbRowImp* row, uint64_t keptValues) {
    if (!row)
        return;
    recordClass_ = row->GetRecordClass();
    columnCount_ = row->GetColumnCount();
    if (columnCount_ == 0)
        return;
    columns_ = std::make_unique<Column[]>(static_cast<size_t>(columnCount_));
    for (int32_t i = 0; i < columnCount_; ++i) {
        const XiDbColumnImp* column = row->ColumnAt(i);
        Column& kept = columns_[static_cast<size_t>(i)];
        kept.name = column->GetName();
        kept.info = column->GetInfo();
        if (i >= 64 || (keptValues >> i & 1) != 0)
            kept.value = XiValue(new XiValueImp(*column->GetValue()));
        else
            kept.type = column->GetValue()->GetType();
    }
}

XiDbRowImp* XiDbKeptRow::Get() const {
    if (row_.IsEmpty() && IsSet()) {
        // Held while its columns are added: adding one hands out handles.
        row_ = XiDbRow(new XiDbRowImp(recordClass_, columnCount_));
        for (int32_t i = 0; i < columnCount_; ++i) {
            const Column& kept = columns_[static_cast<size_t>(i)];
            if (kept.value.IsSet()) {
                row_->AppendColumnCopy(kept.name, kept.value, kept.info);
                continue;
            }
            XiValue null(new XiValueImp(kept.type));
            null->SetNull(true);
            row_->AppendColumnCopy(kept.name, null, kept.info);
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
