/*
 * Passes each table notification to the list and each hook event to the column, arguments
 * unchanged and with no state beyond the target pointers. The client calls its list directly; the
 * column hook goes through Column(), which casts the control held by the base hook. Several events
 * land on column methods of another name, so a search for callers has to start here.
 */
#include "runtime/lists/list_client.h"

#include "runtime/lists/list.h"

void XiCvListClientImp::OnInsert(XiDbTableImp& table, const XiDbRowImp& row) {
    list_->OnRowInserted(table, row);
}

void XiCvListClientImp::OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    list_->OnRowUpdated(table, oldRow, newRow);
}

void XiCvListClientImp::OnDelete(XiDbTableImp& table, const XiDbRowImp& row) {
    list_->OnRowDeleted(table, row);
}

void XiCvListClientImp::OnRefresh(XiDbTableImp& table, bool defer) {
    list_->OnTableChanged(table, defer);
}

XiCvColumnHookImp::XiCvColumnHookImp(XiCvColumnImp* column) noexcept : XiCvHookImp(column) {}

XiCvColumnImp& XiCvColumnHookImp::Column() const noexcept {
    // The constructor takes only a column, so the cast back holds; the assertion catches a control
    // of another kind in debug builds.
    assert(GetControl()->IsKindOf(XiCvColumnImp::StaticTypeId()));
    return *static_cast<XiCvColumnImp*>(GetControl());
}

void XiCvColumnHookImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    Column().BindNames(context);
}

void XiCvColumnHookImp::Refresh() {
    Column().Refresh();
}

void XiCvColumnHookImp::ObjectChanged(const XiHandleArray& changes) {
    Column().RefreshDependents(changes);
}

void XiCvColumnHookImp::WriteLayout(XiResNodeBuilder& builder) {
    Column().WriteConfig(builder);
}

void XiCvColumnHookImp::ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    Column().ReadConfig(reader, options);
}

void XiCvColumnHookImp::FormatChanged(const XiHandleArray& formats) {
    Column().ChangeFormat(formats);
}

void XiCvColumnHookImp::WriteState(XiResNodeBuilder& builder) {
    Column().WriteState(builder);
}
