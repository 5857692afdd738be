// The sort statement: the sort window's chosen columns as the sort order
// of the view the window was opened for.
#include "runtime/windows/actions/sort_action.h"

#include "core/message_text.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/core/sort_order.h"
#include "runtime/app/context.h"
#include "runtime/lists/sort_list.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "xi/classes/control_iter.h"

namespace {

// Fields of the selection table, by string id.
enum : XiStringId {
    // These ids are looked up as strings at run time and matched against the column names of the
    // selection's table.
    kRowIndexField = 3019,
    kColumnIndexField = 3020,
};

XiString Text(XiStringId id) {
    XiString out;
    LookupString(out, id);
    return out;
}

// The statement reads no properties of its own, so the reader stays unused.
XiResActionImp* CreateSort(XiResourceImp&, const XiResVariableContext&) {
    return new XiCvActionSortImp();
}

// Walks the window's controls and answers the first sort list, or null. The pointer is borrowed,
// so the caller has to hold the interface while using it.
XiCvSortListImp* FindSortList(XiCvInterfaceImp& interface) {
    XiControlIterImp controls{XiHandle<XiControlImp>(&interface)};
    for (; controls.HasCurrent(); controls.Next())
        if (controls.Current()->IsKindOf(XiCvSortListImp::StaticTypeId()))
            return static_cast<XiCvSortListImp*>(controls.Current());
    return nullptr;
}

} // namespace

XiCvActionSortImp::XiCvActionSortImp() {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionSortImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                         const XiValue& result) {
    // Set before the checks, so that each early return below leaves false as the answer.
    XiSetResult(result, XiValue(false));
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    // Holds the window for the rest of the call, because the sort list and its selection are
    // reached through plain pointers.
    const XiHandle<XiControlImp> keep(interface);
    XiResAction opener;
    interface->GetOpeningAction(opener);
    // The kind test is what makes the cast below valid, since a window can have been opened by
    // another kind of statement.
    if (opener.IsEmpty() || !opener->IsKindOf(XiCvActionWindowImp::StaticTypeId()))
        return kXiExecuteGoOn;
    XiDbView target;
    static_cast<const XiCvActionWindowImp&>(*opener).GetView(target, 0);
    if (target.IsEmpty() || !interface->CanLeaveFocus())
        return kXiExecuteGoOn;
    XiCvSortListImp* sortList = FindSortList(*interface);
    XiCvListImp* selection = sortList ? sortList->GetSelectionList() : nullptr;
    if (!selection || selection->GetView().IsEmpty() || !selection->GetView()->GetTable())
        return kXiExecuteGoOn;
    // A handle of its own keeps the view in place while its records are read.
    const XiDbView chosen = selection->GetView();
    // An empty row group over the table is enough to test for the field names, so this works even
    // when the selection has no records.
    const XiDbRowGroup fields = XiMake<XiDbRowGroupImp>(*chosen->GetTable());
    const XiDbRow& names = fields->GetFirstRow();
    const XiString rowName = Text(kRowIndexField), columnName = Text(kColumnIndexField),
                   descendingName = Text(kXiMsgSortDescendingField);
    // The loop dereferences the result of FindColumn untested, so a missing field has to end the
    // call here.
    if (names->FindColumn(rowName).IsEmpty() || names->FindColumn(columnName).IsEmpty() ||
        names->FindColumn(descendingName).IsEmpty())
        return kXiExecuteGoOn;

    auto order = XiMake<XiDbSortOrderImp>();
    XiDbRowGroup record;
    // Records are added in view order, which makes the first one the leading sort key. Records (0,
    // 2, false) and (0, 5, true) give column 2 of row 0 ascending, then column 5 of row 0
    // descending.
    for (bool more = chosen->First(record); more && record.IsSet();) {
        const XiDbRow& row = record->GetFirstRow();
        // A null flag counts as ascending; the null test comes first so that AsBoolean is not
        // asked for a null.
        const XiValue descending = row->FindColumn(descendingName)->GetValue();
        (void)order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(
            XiMake<XiDbArrayPositionImp>(row->FindColumn(rowName)->GetValue().AsLongInt(),
                                         row->FindColumn(columnName)->GetValue().AsLongInt()),
            !descending->IsNull() && descending.AsBoolean()));
        // The following record goes into a separate handle because Next still needs the current
        // one to find its place.
        XiDbRowGroup next;
        more = chosen->Next(record, next);
        record = next;
    }
    // The view takes an order that its own begins with as no change, and an
    // empty order begins every order: no chosen column is passed as no
    // order at all, which removes the sorting.
    target->SetSortOrder(order->GetColumnCount() > 0 ? XiDbSortOrder(order) : XiDbSortOrder());
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiCvActionSortImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateSort);
}

bool RegisterSortStatement() {
    return XiCvActionSortImp::Register(kXiKwSortStatement);
}
