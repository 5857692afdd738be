/*
 * Moves a named row through the records of a view and deletes the records of a table. Bind
 * resolves the row and settles on a view; Execute refreshes both for the run context, lets the
 * virtual Move find a record in a copy of the view's row group, and hands that record to the row.
 * The variants differ only in Move, Step and BlanksWhenNone. Clearing a table works apart from
 * this, with a table found at load or by name at run time.
 */
#include "actions/db/navigation_actions.h"

#include "actions/db/action_frame.h"
#include "actions/db/list_row_actions.h"
#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "script/model/action_factory.h"

namespace {

constexpr XiResKeywordId kCodeFirst = 3215;
constexpr XiResKeywordId kCodeLast = 3504;
constexpr XiResKeywordId kCodeNext = 3185;
constexpr XiResKeywordId kCodePrev = 3186;
constexpr XiResKeywordId kCodeClearTable = 3145;

// The row has no table and no view with records.

// A table whose database is still a placeholder is looked up again later.
bool IsResolved(const XiHandle<XiDbTableImp>& table) {
    // A table with no database at all counts as resolved; only a database that says it is
    // unresolved makes this false.
    return table.IsSet() && !(table->GetDatabase() && table->GetDatabase()->IsUnresolved());
}

} // namespace

// --- Navigation --------------------------------------------------------------------------------

XiCvActionFirstImp::XiCvActionFirstImp(XiResourceImp& reader) {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
    row.ReadProperty(reader);
}

void XiCvActionFirstImp::Bind(const XiResVariableContext& context) {
    row.Resolve(context.Get(), true);
    XiDbAccessRow first;
    row.GetFirstAccessRow(first);
    // A row that gave no access row leaves the view untouched, and Execute then answers false if
    // the view is empty.
    if (first.IsEmpty())
        return;
    XiDbTableImp* table = first->GetTable();
    view = row.GetView();
    if (!table) {
        // A row without a table is accepted only when its view already holds records, since no
        // view can be built over a missing table.
        if (view.IsEmpty() || view->GetRecordCount() <= 0) {
            XiString text;
            LookupString(text, kXiMsgRowWithoutTable, row.GetName());
            row.ReportError(text);
        }
        return;
    }
    if (view.IsEmpty())
        view = XiMake<XiDbViewImp>(*table);
}

void XiCvActionFirstImp::Rebind(const XiResVariableContext& context) {
    row.Rebind(context.Get());
    if (row.GetView().IsSet())
        view = row.GetView();
}

ExecuteStatus XiCvActionFirstImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // Asked before the row or view is touched, so a refusal leaves both as they were.
    if (!dbaction::PendingEditAccepted(FindInterfaceOf(context.Get()))) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    bool found = false;
    if (view.IsSet()) {
        XinCursorWaitBegin();
        Rebind(context);
        // Read after Rebind, because Rebind may have put another view in place.
        const XiDbRowGroup source = view->GetRowGroup();
        if (source.IsSet() && source->GetAccessRowCount() > 0) {
            // The search moves this copy, not the view's own group. The row sees the outcome only
            // through SetRecord below.
            XiDbRowGroup work = XiMake<XiDbRowGroupImp>(*source);
            found = Move(*view, work);
            if (!found && BlanksWhenNone())
                work->AccessRowAt(0)->GetRow()->ResetColumns();
            // First on an empty view: Move gives false, the columns are blanked and passed to the
            // row, and the answer is false. Next on the last record also gives false, but
            // SetRecord is skipped and the row keeps its record.
            if (found || BlanksWhenNone())
                row.SetRecord(*work->AccessRowAt(0));
        }
    }
    dbaction::Answer(result, found);
    return kXiExecuteGoOn;
}

bool XiCvActionNextImp::Move(XiDbViewImp& from, XiDbRowGroup& work) {
    XiDbAccessRow current;
    row.GetFirstAccessRow(current);
    if (current.IsEmpty())
        return false;
    // The copied group need not stand on the row's record, so it is first set to that record and
    // refreshed. Step then uses the group both as starting point and as target.
    work->AssignAccessRow(*current);
    work->Refresh();
    return Step(from, work);
}

// --- ClearTable --------------------------------------------------------------------------------

XiCvActionClearTableImp::XiCvActionClearTableImp(XiResourceImp& reader, const XiResVariableContext& context) {
    tableName = reader.GetName();
    FindTableOf(table, context.Get(), tableName, GlobalLookupScopeRef().Get());
    if (table.IsEmpty())
        reader.ReportBadValue();
    else if (!IsResolved(table))
        table.Reset();
}

ExecuteStatus XiCvActionClearTableImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    // Covers a table dropped at load because its database was a placeholder. The result is kept in
    // the member, so later runs of this object skip the lookup once it succeeds.
    if (table.IsEmpty() && !tableName.IsEmpty())
        FindTableOf(table, context.Get(), tableName, GlobalLookupScopeRef().Get());
    if (table.IsSet()) {
        XinCursorWaitBegin();
        (void)table->DeleteAll();
    }
    return kXiExecuteGoOn;
}

bool RegisterNavigationActions() {
    bool all = RegisterAction(kCodeFirst, dbaction::CreateFromNode<XiCvActionFirstImp>);
    all = RegisterAction(kCodeLast, dbaction::CreateFromNode<XiCvActionLastImp>) && all;
    all = RegisterAction(kCodeNext, dbaction::CreateFromNode<XiCvActionNextImp>) && all;
    all = RegisterAction(kCodePrev, dbaction::CreateFromNode<XiCvActionPrevImp>) && all;
    all = RegisterAction(kCodeClearTable, dbaction::CreateInContext<XiCvActionClearTableImp>) && all;
    return all;
}
