/*
 * Two actions change the selection of a list that Bind resolves in the calling window and Execute
 * checks again for its kind. One copies an edge of the selection to text and pastes that text back
 * over it. The other refills the list's selection table from its view inside a transaction and
 * then marks the rows on display. Both hold the list by a handle while they work on it.
 */
#include "actions/flow/list_selection_actions.h"

#include "actions/flow/action_support.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwFillMode = 3753;

// The fill-mode keywords and the copy modes they stand for.
struct FillKeyword {
    XiResKeywordId keyword;
    // Execute casts this number straight to the list's CopyMode, so the values must agree with
    // that enumeration.
    int32_t mode;
};
constexpr FillKeyword kFillKeywords[] = {
    {3754, XiCvActionListSelectionFillImp::kFirstRow},
    {3755, XiCvActionListSelectionFillImp::kLastRow},
    {3756, XiCvActionListSelectionFillImp::kLastColumn},
    {3757, XiCvActionListSelectionFillImp::kFirstColumn},
};

XiCvListImp* RuntimeList(const ObjectReference& reference) {
    // The kind is tested before the cast. An unresolved reference and an object that is not a
    // runtime list both give null, which the callers take as nothing to do.
    XiControlImp* object = reference.GetObject();
    return object && object->IsKindOf(XiCvListImp::StaticTypeId()) ? static_cast<XiCvListImp*>(object)
                                                                   : nullptr;
}

} // namespace

// --- ListSelectionFill ----------------------------------------------------------------

XiCvActionListSelectionFillImp::XiCvActionListSelectionFillImp(XiResourceImp& reader) : list(reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        if (id != kKwFillMode)
            return list.ReadProperty(reader);
        const XiResKeywordId keyword = reader.GetKeyword();
        for (const FillKeyword& fill : kFillKeywords)
            if (fill.keyword == keyword) {
                fillMode = fill.mode;
                return true;
            }
        return false; // another keyword: not valid here
    });
}

void XiCvActionListSelectionFillImp::Bind(const XiResVariableContext& context) {
    list.ResolveList(FindInterfaceOf(context.Get()));
}

ExecuteStatus XiCvActionListSelectionFillImp::Execute(const XiResVariableContext&, const XiValue&) {
    XiCvListImp* target = RuntimeList(list);
    if (!target || fillMode == kNone)
        return kXiExecuteGoOn;
    const XiHandle<XiCvListImp> hold(target);
    // Keyword 3755, for example, was stored as mode 3, so the last row of the selection is copied.
    // An empty text means there is nothing to paste, and the list stays unchanged.
    const XiString text = target->CopyToText(static_cast<XiCvListImp::CopyMode>(fillMode));
    if (!text.IsEmpty())
        target->PasteText(text);
    return kXiExecuteGoOn;
}

bool XiCvActionListSelectionFillImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionListSelectionFillImp>);
}

// --- ListSelectAllRows ----------------------------------------------------------------

XiCvActionListSelectAllRowsImp::XiCvActionListSelectAllRowsImp(XiResourceImp& reader) : list(reader) {
    const XiResNode& current = reader.GetCurrent();
    if (current.IsSet() && current->GetKind() == kXiKindComposite)
        PassOver(reader); // no id: the first list of the window
    else
        list.ReadIndex(reader);
}

void XiCvActionListSelectAllRowsImp::Bind(const XiResVariableContext& context) {
    list.ResolveList(FindInterfaceOf(context.Get()));
}

ExecuteStatus XiCvActionListSelectAllRowsImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XiCvListImp* target = RuntimeList(list);
    if (!target)
        return kXiExecuteGoOn;
    const XiHandle<XiCvListImp> hold(target);
    // The pending edit is ended before the view is read, so the records copied below include it.
    // If the window refuses, the old selection remains untouched.
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
        interface && !interface->CommitFocusedEdit())
        return kXiExecuteGoOn;
    const XiDbView view = target->GetView();
    const XiHandle<XiDbTableImp> selection = target->Selection().GetTable();
    if (view.IsEmpty() || selection.IsEmpty())
        return kXiExecuteGoOn;
    XinCursorWaitBegin();
    XiDbDatabaseImp* database = selection->GetDatabase();
    // Emptying and refilling the table belong to one transaction, ended below after the last
    // insert. A selection table without a database is changed without a transaction.
    if (database)
        (void)database->BeginTransaction(false);
    (void)selection->DeleteAll();
    XiDbRowGroup record;
    // An empty view skips the loop, which leaves the selection table empty.
    for (bool more = view->First(record); more && record.IsSet();) {
        // A refused insert is reported by the table; the others go on.
        XiDbRow row(new XiDbRowImp(*selection));
        // The selection table gets a row of its own, filled from the first row of the record's
        // group; the view's row is only read.
        row->CopyValuesFrom(*record->GetFirstRow());
        (void)selection->InsertRecord(*row, true);
        // Next needs the current record to find the one after it, so the answer goes into a second
        // handle and record is replaced only afterwards.
        XiDbRowGroup next;
        more = view->Next(record, next);
        record = next;
    }
    if (database)
        (void)database->EndTransaction(true);
    // Rows are marked only once the list is created. With 3 rows the loop marks 2, 1 and 0; with
    // none it starts at -1 and does nothing. Records that the list does not hold as rows are
    // selected through the table alone.
    if (target->IsCreated())
        for (int32_t row = target->GetRowCount() - 1; row >= 0; --row)
            target->SetRowSelected(row, true);
    return kXiExecuteGoOn;
}

bool XiCvActionListSelectAllRowsImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionListSelectAllRowsImp>);
}
