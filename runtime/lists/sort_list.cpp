// The sort list: the columns of a view on one side, the chosen sort
// columns with their descending flags on the other.
#include "runtime/lists/sort_list.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "xi/classes/res_registry.h"

namespace {

constexpr const char* kNoViewText = "Could not find view in parent window to sort.";

// The column table of the view the window sorts: the target list's own,
// else the first view's that the opening statement passes; empty when
// there is neither.
XiHandle<XiDbTableImp> FindColumnTable(XiCvInterfaceImp* interface) {
    XiHandle<XiDbTableImp> columns;
    if (!interface)
        return columns;
    XiHandle<XiControlImp> target;
    interface->GetOpenerTarget(target);
    // A target that is a list settles the question: its answer is returned even when it is empty,
    // and the opener's views are not looked at.
    if (target.IsSet() && target->IsKindOf(XiCvListImp::StaticTypeId())) {
        static_cast<XiCvListImp&>(*target).BuildColumnTable(columns,
                                                            XiCvListImp::ColumnTableMode::kNoRowNumbers);
        return columns;
    }
    XiResAction opener;
    interface->GetOpeningAction(opener);
    if (opener.IsEmpty() || !opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
        return columns;
    const ViewListReference& views = static_cast<const XiCvWindowOpenerImp&>(*opener).GetViews();
    XiDbView view;
    if (views.GetViewCount() > 0)
        views.GetView(view, 0);
    if (view.IsSet())
        columns = view->MakeColumnsTable();
    return columns;
}

} // namespace

XiCvSortListImp::XiCvSortListImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    IncRef(); // handles made while reading must not end the list
    const XiHandle<XiDbTableImp> columns = FindColumnTable(interface);
    // Without columns the error is reported and the definition is still read to its end, so
    // unknown properties are reported too.
    if (columns.IsSet())
        SetColumnTable(*columns);
    else
        node.ReportError(XiString(kNoViewText));
    if (node.ExpectComposite())
        while (node.NextInOrder())
            if (!ReadProperty(node, interface))
                node.ReportUnknownProperty();
    DecRef();
}

XiHandle<XiImp>& XiCvSortListImp::Create(XiHandle<XiImp>& out, XiResourceImp& node,
                                         const XiHandleBase& argument,
                                         const XiHandle<XiResInterfaceImp>& interface) {
    out = XiHandle<XiImp>(new XiCvSortListImp(node, XiCvCreatorInterface(argument, interface)));
    return out;
}

// Source takes the definition of the column table plus the flag as its last field, and Selection
// takes the definition of Source. Both go to the member list before the records are copied into
// Source, all in one pass.
void XiCvSortListImp::SetColumnTable(XiDbTableImp& columns) {
    XiString flagName;
    LookupString(flagName, kXiMsgSortDescendingField);
    auto descending = XiMake<XiDbFieldImp>(flagName, XiMake<XiDbDomainImp>(flagName, kXiTypeBoolean, 0));

    auto source = XiMake<XiDbMemoryTableImp>(columns);
    source->SetDatabase(columns.GetDatabase());
    source->SetName(XiString("Source"));
    // If the flag is refused, SetTables is not reached and the list gets no tables from this call.
    if (!source->AddField(descending, true))
        return;
    // Made after the flag was added, so that Selection has it as well, and before the loop below
    // fills Source.
    auto selection = XiMake<XiDbMemoryTableImp>(static_cast<const XiDbTableImp&>(*source));
    selection->SetDatabase(source->GetDatabase());
    selection->SetName(XiString("Selection"));
    SetTables(XiHandle<XiDbTableImp>(source), XiHandle<XiDbTableImp>(selection));

    XiDbView all = XiMake<XiDbViewImp>(columns);
    auto row = XiMake<XiDbRowImp>(*source);
    // The flag was added last, so its position equals the number of fields before it. With three
    // columns the flag is at 3 and the loop fills 0 to 2.
    const int32_t flagAt = source->GetFieldCount() - 1;
    XiDbDatabaseImp* database = source->GetDatabase();
    bool begun = false;
    // The inserts share one transaction. If it cannot begin, the error is reported and the records
    // are inserted all the same; begun makes sure that the end belongs to a transaction opened
    // here.
    if (database) {
        begun = database->BeginTransaction(true);
        if (!begun)
            if (XiCvApplication* application = XiCvApplication::Get())
                application->ReportErrorObject(database->GetErrorReceiver());
    }
    XiDbRowGroup record;
    for (bool more = all->First(record); more && record.IsSet();) {
        const XiDbRow& from = record->GetFirstRow();
        // Both limits are needed: the first keeps the copy off the flag, the second keeps it
        // inside a source row with fewer columns.
        for (int32_t i = 0; i < flagAt && i < from->GetColumnCount(); ++i)
            (void)row->ColumnAt(i)->GetValue()->AssignFrom(from->ColumnAt(i)->GetValue());
        (void)row->ColumnAt(flagAt)->GetValue()->AssignFrom(XiValue(false));
        (void)source->InsertRecord(*row, false);
        // The step goes into a group of its own, because record is still the key that Next starts
        // from.
        XiDbRowGroup next;
        more = all->Next(record, next);
        record = next;
    }
    if (begun)
        (void)database->EndTransaction(true);
}

void XiCvSortListImp::AttachCObject(XiObj* object) {
    // The window's scripts and lists reach the tables by their names.
    if (!tablesAdopted_) {
        // Set before the tables are handed over, so a later attach does not offer them to the
        // window again.
        tablesAdopted_ = true;
        if (XiCvInterfaceImp* interface = XiCvInterfaceOf(*this)) {
            XiHandle<XiDbTableImp> adopted;
            if (GetSourceTable().IsSet())
                interface->AdoptTable(adopted, GetSourceTable());
            if (GetSelectionTable().IsSet())
                interface->AdoptTable(adopted, GetSelectionTable());
        }
    }
    // The base class attaches last, when the window has already been offered both tables.
    XiCvMemberListImp::AttachCObject(object);
}

void RegisterSortList() {
    RegisterResMakeInfo(kXiTypeSortList, &XiCvSortListImp::Create);
}
