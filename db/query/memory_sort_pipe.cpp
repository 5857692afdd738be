// The memory sort pipe: the whole input, ordered in memory.

#include "db/query/memory_sort_pipe.h"

#include "core/xin_services.h"

XiDbMemorySortPipeImp::XiDbMemorySortPipeImp(const XiDbPipe& input, const XiDbSortOrder& order)
    : input_(input), order_(order) {
    assert(input.IsSet() && order.IsSet());
    for (int32_t i = 0; i < order_->GetColumnCount(); ++i)
        input_->AddAttribute(order_->ColumnAt(i)->GetPosition());
}

// First and GetCount both come through here, so whichever is called first pays for reading the
// whole input. Next does not, and so needs a First before it.
void XiDbMemorySortPipeImp::SortInput() {
    if (sorted_)
        return;
    XiDbRecord record;
    for (input_->First(record); record.IsSet(); input_->Next(record))
        entries_.Add(record, order_);
    entries_.Order();
    // An empty input gets here too and sets the flag, so it is not read a second time.
    sorted_ = 1;
}

int32_t XiDbMemorySortPipeImp::GetCount() {
    SortInput();
    return entries_.GetCount();
}

void XiDbMemorySortPipeImp::First(XiDbRecord& out) {
    SortInput();
    entries_.First(out);
}

void XiDbMemorySortPipeImp::Dump(int32_t depth) {
    XiString text;
    for (int32_t i = 0; i < order_->GetColumnCount(); ++i) {
        const XiDbOrderColumnImp* column = order_->ColumnAt(i);
        XiString item;
        // Items follow each other without a separator: (0,1) ascending and then (0,2) descending
        // give "(0,1)DESC(0,2)".
        item.Format(column->IsDescending() ? "DESC(%d,%d)" : "(%d,%d)", column->GetPosition()->GetRowIndex(),
                    column->GetPosition()->GetColumnIndex());
        text += item;
    }
    XinDebugLog("%sSort[%s]", XiDbPipeIndent(depth).c_str(), text.c_str());
    input_->Dump(depth + 1);
}
