// Marks (the multi-selection of a data-bound list) and link values.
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
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/row_changes.h"
#include "xi/classes/event_records.h"

namespace {

// The key parts of the view's records; null without a key.
const XiHandleArray* KeyParts(const XiDbView& view) {
    return view.IsSet() ? view->GetKeyFields() : nullptr;
}

// The column of the record's first row at the key part; null outside it.
XiDbColumnImp* KeyColumn(const XiDbRowGroupImp& record, const XiHandleArray& parts, int32_t i) {
    const auto* part = parts.AtAs<XiDbIndexFieldImp>(i);
    if (!part || record.GetAccessRowCount() == 0 || record.GetFirstRow().IsEmpty())
        return nullptr;
    return record.GetFirstRow()->ColumnAtOrNull(part->GetFieldPosition());
}

// The table's errors go to the application's error display and are cleared.
void ShowTableErrors(XiDbTableImp* table) {
    if (!table || table->GetErrorReceiver().IsEmpty())
        return;
    if (XiCvApplication* application = XiCvApplication::Get())
        application->ReportErrorObject(table->GetErrorReceiver());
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

// --- Link values -------------------------------------------------------------------------

void XiCvListImp::AssignLinkValues(const XiDbRowGroup& record) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    const XiHandleArray* parts = KeyParts(view_);
    if (HasLinkValues() && record.IsSet() && parts && interface && interface->GetContext().IsSet()) {
        const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
        const int32_t n = std::min(parts->GetCount(), GetValueTargetCount());
        for (int32_t i = 0; i < n; ++i)
            if (XiDbColumnImp* column = KeyColumn(*record, *parts, i); column && !ValueTargetAt(i).IsEmpty())
                (void)XiCvAssignThrough(ValueTargetAt(i), context, column->GetValue());
    }
    RunEventAction(Event::kLink);
}

bool XiCvListImp::AssignLinkValuesFromRow(int32_t row) {
    XiDbRowGroup record;
    if (!RecordOfRow(row, record))
        return false;
    AssignLinkValues(record);
    return true;
}

void XiCvListImp::MakeLinkValuesFromKey(XiDbRow& out) {
    XiDbTableImp* table = GetTable();
    const XiHandleArray* parts = KeyParts(view_);
    if (!table || !parts)
        return;
    out = XiDbRow(new XiDbRowImp());
    valueTargets_.clear();
    for (int32_t i = 0; i < parts->GetCount(); ++i) {
        const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
        if (!part || part->GetFieldPosition() < 0 || part->GetFieldPosition() >= table->GetFieldCount())
            continue;
        XiDbFieldImp* field = table->FieldAt(part->GetFieldPosition());
        (void)out->AddFieldColumn(*field, true, true);
        const XiHandle<XiVariableImp>& variable = out->ColumnAt(out->GetColumnCount() - 1)->GetVariable();
        if (variable.IsEmpty())
            continue;
        auto target = std::make_unique<ActionExpression>();
        target->Set(XiMake<XiExprVariableImp>(variable, XiExprVariableImp::kPlain));
        valueTargets_.push_back(std::move(target));
    }
    if (!IsCreated())
        SetFlag1665(true);
}

void XiCvListImp::ClearLinkValues() {
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (HasLinkValues() && interface && interface->GetContext().IsSet()) {
        const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
        const int32_t n = std::min(view_.IsSet() ? view_->GetKeyLength() : 0, GetValueTargetCount());
        for (int32_t i = 0; i < n; ++i) {
            XiValue none(XiString(""));
            none->SetNull(true);
            if (!ValueTargetAt(i).IsEmpty())
                (void)XiCvAssignThrough(ValueTargetAt(i), context, none);
        }
    }
    linkValuesCleared_ = false;
}

void XiCvListImp::AddLinkValue(const ActionExpression& expression) {
    valueTargets_.push_back(std::make_unique<ActionExpression>(expression));
}

// --- Marks -------------------------------------------------------------------------------

bool XiCvListImp::IsRecordMarked(const XiDbRowGroup& row) {
    if (row.IsEmpty() || row->GetAccessRowCount() == 0 || row->GetFirstRow().IsEmpty())
        return false;
    if (keepSelection_) {
        if (selection_.IsEmpty())
            return false;
        if (selection_->GetIndexCount() == 0)
            return false;
        XiDbIndex index;
        selection_->GetIndex(index, 0);
        XiDbRow key(new XiDbRowImp(*selection_));
        key->CopyValuesFrom(*row->GetFirstRow());
        XiDbRow found(new XiDbRowImp(*selection_));
        return selection_->FindRecord(index, *key, *found, XiHandleBase());
    }
    if (markField_.IsSet()) {
        const XiDbColumn column = row->GetColumn(*markField_);
        return column.IsSet() && !column->GetValue()->IsNull() && column->GetValue().AsBoolean();
    }
    const XiHandleArray* parts = KeyParts(view_);
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (!HasLinkValues() || !parts || !interface || interface->GetContext().IsEmpty())
        return false;
    const XiExprContext context(interface->GetContext().Get());
    const int32_t n = std::min(parts->GetCount(), GetValueTargetCount());
    for (int32_t i = 0; i < n; ++i) {
        XiDbColumnImp* column = KeyColumn(*row, *parts, i);
        const XiValue link = ValueTargetPlace(i, context);
        if (!column || link.IsEmpty() || column->GetValue()->Compare(link, kXiNullsFirst) != 0)
            return false;
    }
    return true;
}

bool XiCvListImp::SetMarkField(const XiDbRowGroup& row, bool mark) {
    XiDbTableImp* table = GetTable();
    const XiDbColumn column = row->GetColumn(*markField_);
    if (!table || column.IsEmpty())
        return false;
    // The record with its mark field changed, as a group of one access row
    // whose saved row is the record as it stands.
    auto group = XiMake<XiDbRowGroupImp>(*table);
    group->AssignRow(*row->GetFirstRow());
    group->MakeSavedRows();
    group->WriteBack();
    const XiDbRow& changed = group->GetFirstRow();
    (void)changed->ColumnAt(markField_->GetColumnIndex())->GetValue()->AssignFrom(XiValue(mark));
    if (!table->UpdateRecord(*row->GetFirstRow(), *changed)) {
        ShowTableErrors(table);
        return false;
    }
    (void)row->GetColumn(*markField_)->GetValue()->AssignFrom(XiValue(mark));
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->AddChange(XiMake<XiCvDeltaRowChangeImp>(*group));
    return true;
}

bool XiCvListImp::SetMark(const XiDbRowGroup& row, bool mark) {
    if (row.IsEmpty() || row->GetAccessRowCount() == 0 || row->GetFirstRow().IsEmpty())
        return false;
    if (!keepSelection_)
        return markField_.IsSet() && SetMarkField(row, mark);
    if (selection_.IsEmpty())
        return false;
    XiDbRow record(new XiDbRowImp(*selection_));
    record->CopyValuesFrom(*row->GetFirstRow());
    const bool done =
        mark ? selection_->InsertRecord(*record, true) : selection_->DeleteRecord(*record, XiHandleBase());
    if (!done)
        ShowTableErrors(selection_.Get());
    return done;
}

bool XiCvListImp::MarkRange(const XiDbRowGroup& from, const XiDbRowGroup& to, bool clearFirst) {
    if (view_.IsEmpty() || from.IsEmpty() || to.IsEmpty())
        return false;
    if (keepSelection_) {
        if (selection_.IsEmpty())
            return false;
        if (clearFirst)
            (void)selection_->DeleteAll();
        XiDbRowGroup record = XiMake<XiDbRowGroupImp>(*from);
        for (;;) {
            // With marks kept (Ctrl held), records already marked stay as
            // they are: inserting them again would be refused.
            if (!IsRecordMarked(record) && !SetMark(record, true))
                return false;
            if (view_->CompareRecords(record, to) == 0)
                return true;
            XiDbRowGroup next;
            if (!view_->Next(record, next) || next.IsEmpty())
                return true;
            record = next;
        }
    }
    if (markField_.IsEmpty())
        return false;
    bool inside = false;
    XiDbRowGroup record;
    for (bool more = view_->First(record); more && record.IsSet();) {
        if (!inside && view_->CompareRecords(record, from) == 0)
            inside = true;
        if (IsRecordMarked(record) != inside && !SetMark(record, inside))
            return false;
        if (inside && view_->CompareRecords(record, to) == 0)
            inside = false;
        XiDbRowGroup next;
        more = view_->Next(record, next);
        record = next;
    }
    return true;
}

XiDbDatabaseImp* XiCvListImp::MarkDatabase() const {
    XiDbTableImp* table = keepSelection_ ? selection_.Get() : GetTable();
    return table ? table->GetDatabase() : nullptr;
}

bool XiCvListImp::RowClick(int32_t position, const XiRowEventRecord& event) {
    XiHandle<XiControlImp> keep(this);
    const bool selected = IsSelected(event);
    if (selected) {
        RunEventAction(Event::kMark);
        if (event.flag5 && (rowAction_.IsSet() || selectAction_.IsSet()) && GetMirrorOf1665())
            ChooseRow();
    } else {
        RunEventAction(Event::kUnmark);
    }
    if (HasLinkValues())
        return false;
    if ((!keepSelection_ && markField_.IsEmpty()) || view_.IsEmpty())
        return false;
    XiDbRowGroup clicked;
    if (!RecordAt(position, clicked) || clicked.IsEmpty() || IsInsertRow(clicked))
        return false;
    XiDbDatabaseImp* database = MarkDatabase();
    SetBusy(true);
    XinCursorWaitBegin();
    if (database)
        (void)database->BeginTransaction(true);
    bool reload = false;
    if (IsShift(event) && anchor_.IsSet()) {
        const bool anchorFirst = view_->CompareRecords(anchor_, clicked) <= 0;
        (void)MarkRange(anchorFirst ? anchor_ : clicked, anchorFirst ? clicked : anchor_, !IsControl(event));
        reload = true;
    } else if (IsControl(event)) {
        (void)SetMark(clicked, selected);
        anchor_ = clicked;
    } else {
        (void)MarkRange(clicked, clicked, true);
        anchor_ = clicked;
        reload = true;
    }
    if (database)
        (void)database->EndTransaction(true);
    if (keepSelection_ && !markedCountVariable_.IsEmpty() && selection_.IsSet())
        if (XiCvInterfaceImp* interface = RuntimeInterface(); interface && interface->GetContext().IsSet()) {
            const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
            XiValue now;
            markedCountVariable_.Evaluate(now, XiExprContext(context.Get()), false);
            const int32_t count = selection_->GetRecordCount();
            if (now.IsEmpty() || now->IsNull() || now.AsLong() != count) {
                (void)XiCvAssignThrough(markedCountVariable_, context, XiValue(count));
                if (XiCvApplication* application = XiCvApplication::Get())
                    application->ProcessPendingRequests();
            }
        }
    RunListAction(markChangedAction_);
    if (!keepSelection_ && selected)
        if (XiCvApplication* application = XiCvApplication::Get())
            application->UpdateDatabaseChangedState();
    SetBusy(false);
    if (reload) {
        Reload();
        return false;
    }
    return selected;
}

bool XiCvListImp::MarkRecord(const XiDbRowGroup& group, bool mark) {
    if (!keepSelection_ || view_.IsEmpty() || group.IsEmpty() || selection_.IsEmpty())
        return false;
    XiDbRowGroup found;
    if (!view_->FindRecord(group, found) || found.IsEmpty())
        return false;
    XiDbDatabaseImp* database = selection_->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    const bool was = IsRecordMarked(found);
    const bool done = SetMark(found, mark);
    if (done && was != mark) {
        const int32_t row = FindRow(found);
        if (row >= 0)
            XiSelectRow(row);
    }
    if (database)
        (void)database->EndTransaction(true);
    if (!markedCountVariable_.IsEmpty())
        if (XiCvInterfaceImp* interface = RuntimeInterface(); interface && interface->GetContext().IsSet())
            (void)XiCvAssignThrough(markedCountVariable_,
                                    XiHandle<XiResVariableContextImp>(interface->GetContext().Get()),
                                    XiValue(selection_->GetRecordCount()));
    return done;
}
