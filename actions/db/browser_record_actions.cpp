// The statements over a browser window's column list: its value texts
// filled from a record, and written back as an insert, update or delete of
// the "BrowserResult" row.
#include "actions/db/browser_record_actions.h"

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "db/core/access_row.h"
#include "db/core/row.h"
#include "runtime/app/context.h"
#include "runtime/lists/browser_lists.h"
#include "runtime/windows/interface.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"

namespace {

// The factory form that RegisterAction takes. These statements are built from the reader alone, so
// the context goes unused.
template <class Statement> XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext&) {
    return new Statement(reader);
}

// The column list the reference resolved to; null when none.
XiCvBrowserColumnListImp* ColumnListOf(const ObjectReference& reference) {
    // The kind is tested before the cast, because the reference holds a general control and may
    // hold none.
    XiControlImp* object = reference.GetObject();
    return object && object->IsKindOf(XiCvBrowserColumnListImp::StaticTypeId())
               ? static_cast<XiCvBrowserColumnListImp*>(object)
               : nullptr;
}

void ResolveColumnList(ObjectReference& reference, const XiResVariableContext& context) {
    // Called while binding. The Execute methods look only at what this left in the reference,
    // through ColumnListOf.
    reference.Resolve(FindInterfaceOf(context.Get()), XiCvBrowserColumnListImp::StaticTypeId(),
                      kXiMsgNoBrowserColumnList);
}

// The value texts into the "BrowserResult" row; false, with the result
// false, when there is nothing to write into or from.
bool CopyIntoResultRow(const AccessRowReference& row, const ObjectReference& columnList,
                       const XiResVariableContext& context, const XiValue& result) {
    const XiDbAccessRow accessRow = row.GetAccessRow();
    // Both levels are tested: an access row can be there while the row behind it is not.
    if (accessRow.IsEmpty() || accessRow->GetRow().IsEmpty()) {
        dbaction::Answer(result, false);
        return false;
    }
    // The focused control gives up its entry before the copy, so that text still being typed is
    // part of what is written. Without an interface there is no focus to settle, and the step is
    // skipped.
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
        interface && !interface->CommitFocus()) {
        dbaction::Answer(result, false);
        return false;
    }
    // The list is fetched after the commit, so what is tested here is the state the commit left.
    XiCvBrowserColumnListImp* list = ColumnListOf(columnList);
    if (!list) {
        dbaction::Answer(result, false);
        return false;
    }
    // The handle keeps the list alive until the copy is done.
    const XiHandle<XiControlImp> keep(list);
    list->CopyValuesToRow(*accessRow->GetRow());
    return true;
}

// The base statements' set-up: a Boolean result and the fixed row name.
void FixResultRow(XiResActionImp& action, AccessRowReference& row, XiResourceImp& reader) {
    // Nothing but the place for error messages is taken from the reader. The row name is a
    // constant, so the resource cannot direct these statements to another row.
    action.SetResultType(XiResultTypeOf(kXiTypeBoolean));
    XiError errors;
    reader.MakeErrorReference(errors);
    row.Set(XiString(kXiBrowserResultRow), errors);
}

} // namespace

// --- Fill ------------------------------------------------------------------------------

XiCvActionBrowserFillColImp::XiCvActionBrowserFillColImp(XiResourceImp& reader) : columnList_(reader) {
    // A node that is not composite leaves the defaults: no row, no clearing and no format.
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwBrowserFillRow:
            row_.ReadProperty(reader);
            break;
        case kXiKwBrowserFillClear:
            clear_ = reader.GetBoolean() ? 1 : 0;
            break;
        case kXiKwBrowserFillFormat:
            format_.Read(reader);
            break;
        default:
            // The column list has property codes of its own, so a code is reported as unknown only
            // after the list has declined it too.
            if (!columnList_.ReadProperty(reader))
                reader.ReportUnknownProperty();
        }
    }
}

// Clone builds its copy with this constructor, so a new field has to be added here or clones lose
// it.
XiCvActionBrowserFillColImp::XiCvActionBrowserFillColImp(const XiCvActionBrowserFillColImp& other)
    : XiResActionImp(other), columnList_(other.columnList_), row_(other.row_), clear_(other.clear_),
      format_(other.format_) {}

void XiCvActionBrowserFillColImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Clearing needs no record, so in that case the row is not resolved and a missing one raises
    // no error.
    if (!clear_)
        row_.Resolve(context.Get(), true);
    ResolveColumnList(columnList_, XiResVariableContext(context));
    // A format that fails to bind is replaced by an empty expression, and Execute then fills the
    // texts with an empty format string.
    if (!format_.IsEmpty() && !format_.Bind(XiResScope(context), {}))
        format_.Set(XiExpr());
}

ExecuteStatus XiCvActionBrowserFillColImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                   const XiValue& result) {
    (void)result;
    // Without a column list the statement does nothing, and the group carries on.
    XiCvBrowserColumnListImp* list = ColumnListOf(columnList_);
    if (!list)
        return kXiExecuteGoOn;
    const XiHandle<XiControlImp> keep(list);
    if (clear_) {
        list->ClearValues();
        return kXiExecuteGoOn;
    }
    // The format is evaluated at each run, so it may depend on variables. An unset or null value
    // leaves the string empty.
    XiString format;
    if (!format_.IsEmpty()) {
        XiValue value;
        format_.Evaluate(value, XiExprContext(context), false);
        if (value.IsSet() && !value->IsNull())
            format = value.AsString();
    }
    // Without a row group the texts stay as they are; they are not cleared.
    if (row_.GetRowGroup().IsSet())
        list->FillValues(*row_.GetRowGroup(), format);
    return kXiExecuteGoOn;
}

// --- Insert, update, delete -------------------------------------------------------------------

XiCvActionBrowserInsertImp::XiCvActionBrowserInsertImp(XiResourceImp& reader)
    : columnList_(XiError(XiMake<XiErrorImp>())) {
    // The resource names no column list, so that reference starts with a new error object instead
    // of properties read here.
    FixResultRow(*this, row, reader);
}

XiCvActionBrowserInsertImp::XiCvActionBrowserInsertImp(const XiCvActionBrowserInsertImp& other)
    : XiCvActionDatabaseInsertImp(other), columnList_(other.columnList_) {}

// Both halves are bound: the column list for the copy, then whatever the database insert needs for
// its own part.
void XiCvActionBrowserInsertImp::Bind(const XiResVariableContext& context) {
    ResolveColumnList(columnList_, context);
    XiCvActionDatabaseInsertImp::Bind(context);
}

ExecuteStatus XiCvActionBrowserInsertImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    // The copy must come first, since the base statement works on the record of that same row. On
    // failure the result is already set to false, so only the flow code is returned.
    if (!CopyIntoResultRow(row, columnList_, context, result))
        return kXiExecuteGoOn;
    return XiCvActionDatabaseInsertImp::Execute(context, result);
}

XiCvActionBrowserUpdateImp::XiCvActionBrowserUpdateImp(XiResourceImp& reader)
    : columnList_(XiError(XiMake<XiErrorImp>())) {
    FixResultRow(*this, row, reader);
}

XiCvActionBrowserUpdateImp::XiCvActionBrowserUpdateImp(const XiCvActionBrowserUpdateImp& other)
    : XiCvActionDatabaseUpdateImp(other), columnList_(other.columnList_) {}

// The same pairing as for the insert, with the database update as the base.
void XiCvActionBrowserUpdateImp::Bind(const XiResVariableContext& context) {
    ResolveColumnList(columnList_, context);
    XiCvActionDatabaseUpdateImp::Bind(context);
}

ExecuteStatus XiCvActionBrowserUpdateImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    // The texts replace the values in the row before the update runs; if the copy fails, the
    // update is not attempted.
    if (!CopyIntoResultRow(row, columnList_, context, result))
        return kXiExecuteGoOn;
    return XiCvActionDatabaseUpdateImp::Execute(context, result);
}

// No texts are copied for a delete, so there is no column list to hold and no Bind of its own.
XiCvActionBrowserDeleteImp::XiCvActionBrowserDeleteImp(XiResourceImp& reader) {
    FixResultRow(*this, row, reader);
}

ExecuteStatus XiCvActionBrowserDeleteImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    // The focus is not committed either: the delete concerns the record already in the row, not
    // the texts on display.
    if (row.GetAccessRow().IsEmpty()) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    return XiCvActionDatabaseDeleteImp::Execute(context, result);
}

bool RegisterBrowserRecordActions() {
    // Each later registration stands to the left of && all, so it still runs after an earlier one
    // has failed. With the operands swapped, the first failure would skip the rest.
    bool all = RegisterAction(kXiKwBrowserFillStatement, Create<XiCvActionBrowserFillColImp>);
    all = RegisterAction(kXiKwBrowserDeleteStatement, Create<XiCvActionBrowserDeleteImp>) && all;
    all = RegisterAction(kXiKwBrowserInsertStatement, Create<XiCvActionBrowserInsertImp>) && all;
    all = RegisterAction(kXiKwBrowserUpdateStatement, Create<XiCvActionBrowserUpdateImp>) && all;
    return all;
}
