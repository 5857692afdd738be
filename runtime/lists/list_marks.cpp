// Marks (the multi-selection of a data-bound list).
//
// A list marks rows in one of two modes: in a mark field of its table (a
// Boolean field of the view's first row, written with undo records) or in
// a mark table (a memory copy of the view's table that holds the marked
// records). A plain click marks exactly the clicked row, a Ctrl-click
// toggles one row, a Shift-click marks the range from the anchor; plain and
// Ctrl-clicks move the anchor. A list with link values has no marks: its
// marked row is the one whose key equals the link values.
#include <algorithm>
#include <memory>

#include "core/expr/expr_variable.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_marks.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/row_changes.h"
#include "xi/classes/event_records.h"

namespace {

// The table's errors go to the application's error display and are cleared.
void ShowTableErrors(XiDbTableImp* table) {
    // A missing table, or one without an error receiver, leaves nothing to show and is passed over
    // silently.
    if (!table || table->GetErrorReceiver().IsEmpty())
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(table->GetErrorReceiver());
    // Clearing comes after the report because both use the same error object; cleared first, the
    // display would have nothing left to show.
    table->GetErrorReceiver()->Clear();
}

// Row-select flags of the XI list.
bool IsSelected(const XiRowEventRecord& event) {
    return event.flags[0] != 0;
}
bool IsShift(const XiRowEventRecord& event) {
    return event.flags[2] != 0;
}
bool IsControl(const XiRowEventRecord& event) {
    return event.flags[3] != 0;
}

} // namespace

// --- Marks -------------------------------------------------------------------------------

bool XiCvListMarks::IsRecordMarked(const XiDbRowGroup& row) {
    // A group without an access row, or with an empty first row, counts as unmarked in whichever
    // mode the list is.
    if (row.IsEmpty() || row->GetAccessRowCount() == 0 || row->GetFirstRow().IsEmpty())
        return false;
    if (list_.Selection().Keeps()) {
        if (list_.Selection().GetTable().IsEmpty())
            return false;
        if (list_.Selection().GetTable()->GetIndexCount() == 0)
            return false;
        XiDbIndex index;
        list_.Selection().GetTable()->GetIndex(index, 0);
        // The lookup needs a row laid out like the selection table, so the record's values are
        // copied into one before the search through the table's first index. Without an index the
        // answer was already false above.
        XiDbRow key(new XiDbRowImp(*list_.Selection().GetTable()));
        key->CopyValuesFrom(*row->GetFirstRow());
        XiDbRow found(new XiDbRowImp(*list_.Selection().GetTable()));
        return list_.Selection().GetTable()->FindRecord(index, *key, *found, XiHandleBase());
    }
    // A null mark field reads as unmarked. The key values are asked only when the list neither
    // keeps a selection table nor has a mark field.
    if (markField_.IsSet()) {
        const XiDbColumn column = row->GetColumn(*markField_);
        return column.IsSet() && !column->GetValue()->IsNull() && column->GetValue().AsBoolean();
    }
    return list_.keyValues_.Names(*row);
}

bool XiCvListMarks::StoreMarkField(const XiDbRowGroup& row, bool mark) {
    XiDbTableImp* table = list_.GetTable();
    const XiDbColumn column = row->GetColumn(*markField_);
    if (!table || column.IsEmpty())
        return false;
    // The record with its mark field changed, as a group of one access row
    // whose saved row is the record as it stands.
    auto group = XiMake<XiDbRowGroupImp>(*table);
    group->AssignRow(*row->GetFirstRow());
    group->MakeSavedRows();
    group->WriteBack();
    // This is a reference to the group's own first row, so the assignment below changes the group
    // itself. The rows saved before it keep the old mark, which is why the saving has to come
    // first.
    const XiDbRow& changed = group->GetFirstRow();
    (void)changed->ColumnAt(markField_->GetColumnIndex())->GetValue()->AssignFrom(XiValue(mark));
    // The caller's row still holds the old mark here and serves as the old record of the update.
    // It takes the new mark only once the table has accepted, so a refusal leaves it as it was.
    if (!table->UpdateRecord(*row->GetFirstRow(), *changed)) {
        ShowTableErrors(table);
        return false;
    }
    (void)row->GetColumn(*markField_)->GetValue()->AssignFrom(XiValue(mark));
    // Without a runtime interface the mark is stored all the same, but no row change is recorded
    // for it.
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface())
        interface->AddChange(XiMake<XiCvDeltaRowChangeImp>(*group));
    return true;
}

bool XiCvListMarks::SetMark(const XiDbRowGroup& row, bool mark) {
    if (row.IsEmpty() || row->GetAccessRowCount() == 0 || row->GetFirstRow().IsEmpty())
        return false;
    if (!list_.Selection().Keeps())
        return markField_.IsSet() && StoreMarkField(row, mark);
    if (list_.Selection().GetTable().IsEmpty())
        return false;
    XiDbRow record(new XiDbRowImp(*list_.Selection().GetTable()));
    record->CopyValuesFrom(*row->GetFirstRow());
    // In the selection table, marking means inserting a copy of the record and unmarking means
    // deleting it.
    const bool done = mark ? list_.Selection().GetTable()->InsertRecord(*record, true)
                           : list_.Selection().GetTable()->DeleteRecord(*record, XiHandleBase());
    if (!done)
        ShowTableErrors(list_.Selection().GetTable().Get());
    return done;
}

bool XiCvListMarks::MarkRange(const XiDbRowGroup& from, const XiDbRowGroup& to, bool clearFirst) {
    if (list_.view_.IsEmpty() || from.IsEmpty() || to.IsEmpty())
        return false;
    if (list_.Selection().Keeps()) {
        if (list_.Selection().GetTable().IsEmpty())
            return false;
        if (clearFirst)
            (void)list_.Selection().GetTable()->DeleteAll();
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*from);
        for (;;) {
            // With marks kept (Ctrl held), records already marked stay as
            // they are: inserting them again would be refused.
            if (!list_.IsRecordMarked(record) && !SetMark(record, true))
                return false;
            // The end is tested after the marking, so the last record belongs to the range and
            // equal ends mark one record. If the walk never meets the end record, it runs on to
            // the end of the view, so callers must pass the ends in view order.
            if (list_.view_->CompareRecords(record, to) == 0)
                return true;
            XiDbRowGroup next;
            if (!list_.view_->Next(record, next) || next.IsEmpty())
                return true;
            record = next;
        }
    }
    if (markField_.IsEmpty())
        return false;
    // In mark-field mode the whole view is walked and clearFirst plays no part. With records A, B,
    // C, D and the range B to C, A is unmarked, B switches inside on, C is marked and then
    // switches it off, and D is unmarked.
    bool inside = false;
    XiDbRowGroup record;
    for (bool more = list_.view_->First(record); more && record.IsSet();) {
        if (!inside && list_.view_->CompareRecords(record, from) == 0)
            inside = true;
        // Only records whose mark differs are written, which spares the others an update and a row
        // change. A refusal stops the walk, and the marks changed before it are not taken back
        // here.
        if (list_.IsRecordMarked(record) != inside && !SetMark(record, inside))
            return false;
        if (inside && list_.view_->CompareRecords(record, to) == 0)
            inside = false;
        XiDbRowGroup next;
        more = list_.view_->Next(record, next);
        record = next;
    }
    return true;
}

XiDbDatabaseImp* XiCvListMarks::MarkDatabase() const {
    XiDbTableImp* table = list_.Selection().Keeps() ? list_.Selection().GetTable().Get() : list_.GetTable();
    return table ? table->GetDatabase() : nullptr;
}

bool XiCvListMarks::OnRowClick(int32_t position, const XiRowEventRecord& event) {
    // The handle is held until the return because the actions run below can execute application
    // code, while list_ is still used after them.
    XiHandle<XiControlImp> keep(&list_);
    const bool selected = IsSelected(event);
    if (selected) {
        list_.RunEventAction(XiCvListImp::Event::kMark);
        if (event.flag5 && list_.Choice().HasRowAction() && list_.GetMirrorOf1665())
            list_.choice_.ChooseRow();
    } else {
        list_.RunEventAction(XiCvListImp::Event::kUnmark);
    }
    if (!list_.keyValues_.IsEmpty())
        return false;
    if ((!list_.Selection().Keeps() && markField_.IsEmpty()) || list_.view_.IsEmpty())
        return false;
    XiDbRowGroup clicked;
    // The mark or unmark action has already run when a position without a record, or the insert
    // row, is turned away here.
    if (!list_.RecordAt(position, clicked) || clicked.IsEmpty() || list_.records_.IsInsertRow(clicked))
        return false;
    XiDbDatabaseImp* database = MarkDatabase();
    // There is no return between here and SetBusy(false), so the transaction is ended and the busy
    // state lifted on each path. A new exit in between would have to do both.
    list_.SetBusy(true);
    XinCursorWaitBegin();
    if (database)
        (void)database->BeginTransaction(true);
    bool reload = false;
    // A Shift-click before there is an anchor falls through and acts as a Ctrl-click or a plain
    // one, which sets the anchor. With an anchor it leaves it in place, so a further Shift-click
    // measures from the same record.
    if (IsShift(event) && anchor_.IsSet()) {
        // MarkRange walks forward only, so the ends are put in view order: with the anchor on the
        // fifth record and a click on the second, the range runs from the second to the fifth.
        const bool anchorFirst = list_.view_->CompareRecords(anchor_, clicked) <= 0;
        (void)MarkRange(anchorFirst ? anchor_ : clicked, anchorFirst ? clicked : anchor_, !IsControl(event));
        reload = true;
    } else if (IsControl(event)) {
        (void)SetMark(clicked, selected);
        // The mark follows the selected flag of the event instead of inverting the stored mark. A
        // single row changes, so no reload is asked for.
        anchor_ = clicked;
    } else {
        (void)MarkRange(clicked, clicked, true);
        anchor_ = clicked;
        reload = true;
    }
    if (database)
        (void)database->EndTransaction(true);
    if (list_.Selection().Keeps() && !list_.markedCountVariable_.IsEmpty() &&
        list_.Selection().GetTable().IsSet())
        if (XiCvInterfaceImp* interface = list_.RuntimeInterface();
            interface && interface->GetContext().IsSet()) {
            const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
            XiValue now;
            list_.markedCountVariable_.Evaluate(now, XiExprContext(context.Get()), false);
            const int32_t count = list_.Selection().GetTable()->GetRecordCount();
            // The variable is assigned only when it is empty, null or different: with three
            // records marked and a value of 3, neither the assignment nor the pending requests
            // run.
            if (now.IsEmpty() || now->IsNull() || now.AsLong() != count) {
                (void)XiCvAssignThrough(list_.markedCountVariable_, context, XiValue(count));
                if (XiCvApplication* application = XiCvApplication::Get())
                    application->ProcessPendingRequests();
            }
        }
    // The action runs after the count was assigned, so it can read the new number.
    list_.RunListAction(list_.markChangedAction_);
    if (!list_.Selection().Keeps() && selected)
        if (XiCvApplication* application = XiCvApplication::Get())
            application->UpdateDatabaseChangedState();
    list_.SetBusy(false);
    // The reload waits until the transaction has ended and the busy state is lifted.
    if (reload) {
        list_.Reload();
        return false;
    }
    return selected;
}

bool XiCvListMarks::MarkRecord(const XiDbRowGroup& group, bool mark) {
    if (!list_.Selection().Keeps() || list_.view_.IsEmpty() || group.IsEmpty() ||
        list_.Selection().GetTable().IsEmpty())
        return false;
    XiDbRowGroup found;
    // The view's own record is used from here on, not the group passed in; one the view does not
    // hold cannot be marked.
    if (!list_.view_->FindRecord(group, found) || found.IsEmpty())
        return false;
    XiDbDatabaseImp* database = list_.Selection().GetTable()->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    // The earlier state must be read before SetMark, since afterwards a real change could not be
    // told from a repeated request.
    const bool was = list_.IsRecordMarked(found);
    const bool done = SetMark(found, mark);
    if (done && was != mark) {
        const int32_t row = list_.FindRow(found);
        // A negative row means the list has no row for the record at present; then only the
        // selection table changes.
        if (row >= 0)
            list_.XiSelectRow(row);
    }
    if (database)
        (void)database->EndTransaction(true);
    // Unlike after a click, the count is assigned without comparing it first, and also when the
    // mark was refused.
    if (!list_.markedCountVariable_.IsEmpty())
        if (XiCvInterfaceImp* interface = list_.RuntimeInterface();
            interface && interface->GetContext().IsSet())
            (void)XiCvAssignThrough(list_.markedCountVariable_,
                                    XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                                    XiValue(list_.Selection().GetTable()->GetRecordCount()));
    return done;
}
