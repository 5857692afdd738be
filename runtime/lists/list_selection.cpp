// The selection of the data-bound list: the shown selected rows, the
// selection table that keeps the selected records and the view over it.
#include "runtime/lists/list_selection.h"

#include <cassert>
#include <vector>

#include "db/core/database.h"
#include "db/core/memory_table.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/lists/selection_table.h"
#include "runtime/lists/selection_view.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"

void XiCvListSelection::Create(XiCvContextImp* scope, const XiError& errors) {
    created_ = true;
    table_.Reset();
    const XiDbView& listView = list_.view_;
    if (!keep_ || listView.IsEmpty() || !listView->GetTable())
        return;
    // Grouped rows are stored by their values, table records as themselves.
    if (listView->HasAggregates())
        table_ = XiMake<XiDbSelectionTableImp>(*listView);
    else
        table_ = XiMake<XiDbMemoryTableImp>(*listView->GetTable());
    // The selected records keep their identity keys.
    table_->Switches().SetAutoNumbering(false);
    if (viewName_.IsEmpty())
        return;
    // The scripts read the selected rows through a view of their own,
    // under the row names with the view's name appended.
    view_ = XiDbView(new XiCvListSelectionViewImp(listView, table_, viewName_));
    if (scope)
        scope->PushRowScope(view_->GetRowGroup(), view_, XiDbClient(), errors, XiResAction());
}

void XiCvListSelection::Select(const XiDbRowGroup& group, bool select) {
    const XiDbView& listView = list_.view_;
    if (listView.IsEmpty() || group.IsEmpty())
        return;
    const int32_t index = listView->IndexOf(group);
    if (index < 0)
        return;
    const bool was = selected_.count(index) != 0;
    if (select)
        selected_.insert(index);
    else
        selected_.erase(index);
    if (table_.IsSet() && was != select)
        Store(*group->GetFirstRow(), select);
}

void XiCvListSelection::Store(const XiDbRowImp& record, bool select) {
    assert(table_.IsSet());
    XiDbRow row(new XiDbRowImp(*table_));
    row->CopyValuesFrom(record);
    XiDbDatabaseImp* database = table_->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    const bool done = select ? table_->InsertRecord(*row, true) : table_->DeleteRecord(*row, XiHandleBase());
    if (database)
        (void)(done ? database->EndTransaction(true) : database->AbortTransaction());
}

void XiCvListSelection::Clear() {
    if (!HasKeptTable())
        return;
    XiDbDatabaseImp* database = table_->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    if (!table_->DeleteAll())
        XiCvListEditing::ReportStoreFailure(table_.Get());
    if (database)
        (void)database->EndTransaction(true);
    selected_.clear();
}

void XiCvListSelection::KeepInView() {
    const XiDbView& listView = list_.view_;
    if (!keep_ || table_.IsEmpty() || listView.IsEmpty() || listView->GetRowGroup().IsEmpty())
        return;
    // The walk reads the selection table; the records the view lost are only
    // deleted once it has ended.
    std::vector<XiDbRow> gone;
    XiDbRowGroup walker = XiMake<XiDbRowGroupImp>(*table_);
    XiHandle<XiDbRangeImp> range;
    table_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), walker));
    if (range.IsSet()) {
        for (bool more = range->MoveFirst(*walker); more; more = range->MoveNext(*walker)) {
            XiDbRowGroup key = list_.rowChanges_.MakeKeyOf(*walker->GetFirstRow());
            XiDbRowGroup found;
            if (!listView->FindRecord(key, found) || found.IsEmpty()) {
                XiDbRow copy(new XiDbRowImp(*walker->GetFirstRow()));
                copy->CopyValuesFrom(*walker->GetFirstRow());
                gone.push_back(copy);
            }
        }
        range.Reset();
    }
    XiDbDatabaseImp* database = table_->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    for (const XiDbRow& row : gone)
        if (!table_->DeleteRecord(*row, XiHandleBase()))
            XiCvListEditing::ReportStoreFailure(table_.Get()); // the table's error receiver hears of it
    if (database)
        (void)database->EndTransaction(true);
    // The shown selection follows the records that stayed, at their new places.
    selected_.clear();
    walker = XiMake<XiDbRowGroupImp>(*table_);
    table_->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), walker));
    for (bool more = range.IsSet() && range->MoveFirst(*walker); more; more = range->MoveNext(*walker))
        if (const int32_t index = listView->IndexOf(list_.rowChanges_.MakeKeyOf(*walker->GetFirstRow()));
            index >= 0)
            selected_.insert(index);
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!list_.markedCountVariable_.IsEmpty() && interface && interface->GetContext().IsSet())
        (void)XiCvAssignThrough(list_.markedCountVariable_,
                                XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                                XiValue(table_->GetRecordCount()));
}
