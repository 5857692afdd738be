#include "db/core/client.h"

#include "db/core/table.h"

void XiDbClientImp::OnInsert(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnDelete(XiDbTableImp&, const XiDbRowImp&) {}
void XiDbClientImp::OnRefresh(XiDbTableImp&, bool) {}
void XiDbClientImp::OnClose() {}
void XiDbClientImp::RefreshCurrent() {}

namespace {

XiDbRow CopyOf(const XiDbRow& row) {
    if (row.IsEmpty())
        return XiDbRow();
    XiDbRow copy(new XiDbRowImp(*row));
    copy->CopyValuesFrom(*row);
    return copy;
}

XiDbRow CopyOf(const XiDbRowImp* row) {
    if (!row)
        return XiDbRow();
    XiDbRow copy(new XiDbRowImp(*row));
    copy->CopyValuesFrom(*row);
    return copy;
}

} // namespace

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_, const XiDbRow& before_,
                                 const XiDbRow& after_, const XiHandleBase& extra_)
    : kind(kind_), table(table_), before(CopyOf(before_)), after(CopyOf(after_)), extra(extra_) {}

XiDbChangeEntry::XiDbChangeEntry(uint32_t kind_, const XiHandle<XiDbTableImp>& table_,
                                 const XiDbRowImp* before_, const XiDbRowImp* after_,
                                 const XiHandleBase& extra_)
    : kind(kind_), table(table_), before(CopyOf(before_)), after(CopyOf(after_)), extra(extra_) {}
