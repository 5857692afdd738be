// The column list: the columns of the list a window was opened for, with
// whether that list shows each of them.
#include "runtime/lists/column_list.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list_steps.h"
#include "runtime/windows/interface.h"
#include "xi/classes/res_registry.h"

namespace {

// Names of the column table's fields, by string id.
enum : XiStringId {
    kColumnIdField = 3022,
    kShownField = 3023,
    kDisplayNameField = 3024,
};

XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

} // namespace

XiCvColumnListImp::XiCvColumnListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    IncRef(); // handles made while reading must not end the list
    XiHandle<XiControlImp> target;
    if (interface)
        interface->GetOpenerTarget(target);
    if (target.IsSet() && target->IsKindOf(XiCvListImp::StaticTypeId())) {
        auto& list = static_cast<XiCvListImp&>(*target);
        XiHandle<XiDbTableImp> columns;
        list.BuildColumnTable(columns, ColumnTableMode::kAll);
        if (columns.IsSet())
            FillFromColumns(list, *columns, XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                            node.GetErrors());
    }
    XiCvReadListProperties(*this, node, interface);
    CreateSelectionTable(interface, node.GetErrors());
    DecRef();
}

XiCvColumnListImp::~XiCvColumnListImp() = default;

XiHandle<XiImp>& XiCvColumnListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                           const XiHandleBase& argument,
                                           const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvColumnListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

void XiCvColumnListImp::FillFromColumns(XiCvListImp& target, XiDbTableImp& columns,
                                        const XiHandle<XiResVariableContextImp>& context,
                                        const XiError& errorReference) {
    const XiString shownName = Text(kShownField);
    auto shownField = XiMake<XiDbFieldImp>(shownName, XiMake<XiDbDomainImp>(shownName, kXiTypeBoolean, 0));
    const XiDbRowGroup source = XiMake<XiDbRowGroupImp>(columns);
    auto copy = XiMake<XiDbMemoryTableImp>(columns);
    // The copy belongs where the column table does: the user's edits of the
    // shown flags and filter texts run in that database's transactions.
    copy->SetDatabase(columns.GetDatabase());
    if (!copy->AddField(shownField, true))
        return;
    const int32_t shownAt = copy->GetFieldCount() - 1;

    // The copy has the source's fields at the same positions: the sort
    // column resolves in the source's group.
    XiDbView view = XiMake<XiDbViewImp>(*copy);
    KeepOwnTable(copy);
    auto order = XiMake<XiDbSortOrderImp>();
    if (const auto byName = source->ResolveColumn(Text(kDisplayNameField), false, XiError()); byName.IsSet())
        (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(byName, false));
    view->SetSortOrder(order);
    // Bound, the view hears of the changes the user makes to the copy.
    view->Bind(XiResScope(context.Get()));
    SetView(view, errorReference);

    XiDbView all = XiMake<XiDbViewImp>(columns);
    auto work = XiMake<XiDbRowImp>(*copy);
    XiDbDatabaseImp* database = copy->GetDatabase();
    const bool begun = XiCvBeginListTransaction(database);
    XiDbRowGroup record;
    for (bool more = all->First(record); more && record.IsSet();) {
        const XiDbRow row = record->GetFirstRow();
        for (int32_t i = 0; i < shownAt && i < row->GetColumnCount(); ++i)
            (void)work->ColumnAt(i)->GetValue()->AssignFrom(row->ColumnAt(i)->GetValue());
        bool shown = false;
        if (const XiDbColumn id = record->FindColumn(Text(kColumnIdField), false); id.IsSet()) {
            XiHandle<XiControlImp> child;
            target.FindShownColumn(child, id->GetValue().AsLongInt());
            shown = child.IsSet();
        }
        (void)work->ColumnAt(shownAt)->GetValue()->AssignFrom(XiValue(shown));
        (void)copy->InsertRecord(*work, false);
        XiDbRowGroup next;
        more = all->Next(record, next);
        record = next;
    }
    if (database && begun)
        (void)database->EndTransaction(true);
}

void RegisterColumnList() {
    RegisterResMakeInfo(kXiTypeColumnList, &XiCvColumnListImp::Create);
}
