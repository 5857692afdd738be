// The link values (key values) of the data-bound list: the record's key
// handed to variables, and the variables' values positioning the list.
#include "runtime/lists/list_key_values.h"

#include <algorithm>

#include "core/expr/expr_variable.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "runtime/app/context.h"
#include "runtime/app/reader_steps.h"
#include "runtime/lists/list.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "xi/lib/list_events.h"

namespace {

// The key parts of the view's records; null without a key.
const XiHandleArray* KeyParts(const XiDbView& view) {
    return view.IsSet() ? view->GetKeyFields() : nullptr;
}

// The column of the record's first row at the key part; null outside it.
XiDbColumnImp* KeyColumn(const XiDbRowGroupImp& record, const XiHandleArray& parts, int32_t i) {
    const auto* part = parts.AtAs<XiDbIndexFieldImp>(i);
    // A record without access rows has no first row to read, so this test must come before the
    // column lookup.
    if (!part || record.GetAccessRowCount() == 0 || record.GetFirstRow().IsEmpty())
        return nullptr;
    return record.GetFirstRow()->ColumnAtOrNull(part->GetFieldPosition());
}

} // namespace

// --- The expressions ---------------------------------------------------------------------

void XiCvListKeyValues::AddTarget(XiResourceImp& node) {
    auto target = std::make_unique<ActionExpression>();
    target->Read(node);
    targets_.push_back(std::move(target));
}

// An empty expression gives an empty value, which callers have to test for. AssignChosenRow writes
// through the result, while the comparisons and the positioning only read it.
XiValue XiCvListKeyValues::Place(int32_t index, const XiExprContext& context) {
    XiValue place;
    ActionExpression& target = At(index);
    if (!target.IsEmpty())
        target.Evaluate(place, context, false);
    return place;
}

void XiCvListKeyValues::Read(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiResource inner = XiCvSubReader(node);
    int32_t entries = 0;
    while (inner->NextInOrder()) {
        if (inner->GetKeywordId() != kXiKwListLinkValue) {
            // An unknown entry is reported and skipped without being counted, so it cannot make up
            // for a missing key value in the check below.
            inner->ReportUnknownProperty();
            continue;
        }
        AddTarget(*inner);
        ++entries;
    }
    XiCvPassOver(node);
    // The values stand for the view's key: one per key field.
    const XiDbView& view = list_.view_;
    // With a key of 2 fields and 3 entries the error is reported and the flag stays unset, though
    // the 3 targets remain stored. Without a view there is nothing to compare with and any number
    // passes.
    if (view.IsSet() && entries != view->GetKeyLength()) {
        XiString message;
        LookupString(message, kXiMsgListLinkValueCount, view->GetName().c_str(), view->GetKeyLength(),
                     entries);
        node.ReportError(message);
        return;
    }
    list_.SetFlag1665(true);
}

void XiCvListKeyValues::Bind(const XiHandle<XiResVariableContextImp>& context) {
    // Key values that name no variable cannot be followed: the next refresh
    // drops them.
    notVariables_ = false;
    // The loop goes on after a failure so that the remaining targets are bound too. A single
    // unsuitable one is enough to set notVariables_ for the whole set.
    for (const std::unique_ptr<ActionExpression>& target : targets_) {
        const bool bound = target->Bind(XiResScope(context), XiExprParser()) && !target->IsEmpty();
        // Bound is looked at only after binding succeeded. An accessor of object type is refused
        // as well, just like an expression that is no accessor.
        if (!bound || !target->Bound->IsAccessor() || target->Bound->GetTypeCode() == kXiTypeObject)
            notVariables_ = true;
    }
}

// --- Record to variables -------------------------------------------------------------------

void XiCvListKeyValues::Assign(const XiDbRowGroup& record) {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiHandleArray* parts = KeyParts(list_.view_);
    if (!IsEmpty() && record.IsSet() && parts && interface && interface->GetContext().IsSet()) {
        const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
        // Parts and expressions are paired by position and the shorter side sets the limit: 3 key
        // parts with 2 expressions assign the first 2.
        const int32_t n = std::min(parts->GetCount(), GetCount());
        for (int32_t i = 0; i < n; ++i)
            if (XiDbColumnImp* column = KeyColumn(*record, *parts, i); column && !At(i).IsEmpty())
                (void)XiCvAssignThrough(At(i), context, column->GetValue());
    }
    // The link action runs on every call, even when there was no record, key or context and
    // nothing was assigned.
    list_.RunEventAction(XiCvListImp::Event::kLink);
}

bool XiCvListKeyValues::AssignFromRow(int32_t row) {
    XiDbRowGroup record;
    if (!list_.RecordOfRow(row, record))
        return false;
    list_.AssignLinkValues(record);
    return true;
}

void XiCvListKeyValues::MakeFromKey(XiDbRow& out) {
    XiDbTableImp* table = list_.GetTable();
    const XiHandleArray* parts = KeyParts(list_.view_);
    if (!table || !parts)
        return;
    // From here on the old row and targets are replaced; without a table or key both are left
    // untouched above.
    out = XiDbRow(new XiDbRowImp());
    targets_.clear();
    for (int32_t i = 0; i < parts->GetCount(); ++i) {
        const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
        if (!part || part->GetFieldPosition() < 0 || part->GetFieldPosition() >= table->GetFieldCount())
            continue;
        XiDbFieldImp* field = table->FieldAt(part->GetFieldPosition());
        (void)out->AddFieldColumn(*field, true, true);
        // The column just added is the last one. Its variable goes into the target, so the key
        // value and the row handed out refer to the same variable.
        const XiHandle<XiVariableImp>& variable = out->ColumnAt(out->GetColumnCount() - 1)->GetVariable();
        if (variable.IsEmpty())
            continue;
        auto target = std::make_unique<ActionExpression>();
        target->Set(XiMake<XiExprVariableImp>(variable, XiExprVariableImp::kPlain));
        targets_.push_back(std::move(target));
    }
    if (!list_.IsCreated())
        list_.SetFlag1665(true);
}

void XiCvListKeyValues::Clear() {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiDbView& view = list_.view_;
    if (!IsEmpty() && interface && interface->GetContext().IsSet()) {
        const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
        const int32_t n = std::min(view.IsSet() ? view->GetKeyLength() : 0, GetCount());
        for (int32_t i = 0; i < n; ++i) {
            XiValue none(XiString(""));
            none->SetNull(true);
            if (!At(i).IsEmpty())
                (void)XiCvAssignThrough(At(i), context, none);
        }
    }
    // The mark is reset on every path, also when there was no context or key value to assign.
    cleared_ = false;
}

bool XiCvListKeyValues::AssignChosenRow(const XiDbRowGroup& row) {
    if (IsEmpty())
        return false;
    // The select action at the end can close the window, so the handle keeps the list alive until
    // the method returns.
    XiHandle<XiControlImp> keep(&list_);
    const XiDbRow values = row.IsSet() && row->GetAccessRowCount() > 0 ? row->GetFirstRow() : XiDbRow();
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiExprContext context(interface ? interface->GetContext().Get() : nullptr);
    for (int32_t i = 0; i < GetCount(); ++i) {
        // Unlike Assign, this pairs by column position and not by key field: key value 0 takes
        // column 0 of the row, key value 1 takes column 1. Values beyond the last column, or all
        // of them for an empty row, keep what they had.
        if (values.IsEmpty() || i >= values->GetColumnCount())
            continue;
        XiValue place = Place(i, context);
        if (place.IsSet())
            place.AssignValue(values->ColumnAt(i)->GetValue());
    }
    // The action runs even if no value was assigned; true only says that the list has key values.
    list_.RunSelectAction();
    return true;
}

bool XiCvListKeyValues::Names(const XiDbRowGroupImp& row) {
    const XiHandleArray* parts = KeyParts(list_.view_);
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (IsEmpty() || !parts || !interface || interface->GetContext().IsEmpty())
        return false;
    const XiExprContext context(interface->GetContext().Get());
    const int32_t n = std::min(parts->GetCount(), GetCount());
    for (int32_t i = 0; i < n; ++i) {
        XiDbColumnImp* column = KeyColumn(row, *parts, i);
        const XiValue link = Place(i, context);
        // The first part that lacks a column, lacks a value or differs settles the answer, so a
        // record matches only when each compared part is equal.
        if (!column || link.IsEmpty() || column->GetValue()->Compare(link, kXiNullsFirst) != 0)
            return false;
    }
    return true;
}

// --- Variables to position --------------------------------------------------------------------

void XiCvListKeyValues::Refresh(XiCvInterfaceImp& interface) {
    if (IsEmpty()) {
        // The empty record makes ShowInitialRecord skip its search and just scroll to the top.
        if (list_.GetMirrorOf1665())
            ShowInitialRecord(XiDbRowGroup());
        return;
    }
    // Key values that are no variables stand for nothing the list could
    // follow: they are dropped for good. A null value only stops this
    // refresh's positioning.
    if (notVariables_) {
        targets_.clear();
        return;
    }
    const XiExprContext context(interface.GetContext().Get());
    // All values are tested before the list is moved. If the second of two is null, the list stays
    // where it is instead of being placed by half a key.
    for (int32_t i = 0; i < GetCount(); ++i) {
        const XiValue value = Place(i, context);
        if (value.IsEmpty() || value->IsNull())
            return;
    }
    if (list_.GetMirrorOf1665() && list_.view_.IsSet())
        (void)GoTo(true, XiDbRowGroup());
}

// Positions the list by the key values in two stages: first at the start record, if one is given
// and found, then at the record the values name. False does not mean that nothing happened, since
// the fetched rows may be dropped and the list scrolled to the start record by then.
bool XiCvListKeyValues::GoTo(bool loadCurrent, const XiDbRowGroup& start) {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiDbView& view = list_.view_;
    const XiHandleArray* parts = view.IsSet() ? view->GetKeyFields() : nullptr;
    if (!parts || !interface || view->GetRowGroup().IsEmpty())
        return false;
    const XiExprContext context(interface->GetContext().Get());
    // The key gets a row group of its own, made from the view's, so that the columns have the
    // layout the key parts' field positions refer to.
    XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
    const XiDbRow& row = key->GetFirstRow();
    if (row.IsEmpty())
        return false;
    // The rows fetched so far belong to the old position: the list fetches
    // afresh around the start record or the found one.
    list_.DropFetchedRows();
    bool placed = false;
    if (start.IsSet()) {
        XiDbRowGroup found;
        // Only a created list can scroll, so before creation the start record has no effect and
        // placed stays false.
        if (view->FindRecord(XiMake<XiDbRowGroupImp>(*start), found) && found.IsSet() && list_.IsCreated()) {
            XiCvListRow* record = list_.TakeRowRecord();
            record->SetRecord(XiMake<XiDbRowGroupImp>(*found));
            list_.ScrollToRecord(XiListPosition{0, record->GetNumber(), 0, 0});
            placed = true;
        }
    }
    const int32_t n = std::min(GetCount(), parts->GetCount());
    for (int32_t i = 0; i < n; ++i) {
        const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
        const XiValue value = Place(i, context);
        if (!part || value.IsEmpty() || part->GetFieldPosition() < 0 ||
            part->GetFieldPosition() >= row->GetColumnCount())
            return false;
        (void)row->ColumnAt(part->GetFieldPosition())->GetValue()->AssignFrom(value);
    }
    // Both calls take the key as filled by the loop above, so they must come after it.
    view->PrepareSeek(*key);
    XiDbRowGroup found;
    if (!view->FindRecord(key, found) || found.IsEmpty()) {
        // A search that finds nothing sends the list to the top, unless the start record has
        // already given it a place worth keeping.
        if (!placed)
            list_.XiScroll(kXiScrollSearchTop);
        return false;
    }
    ShowFoundRecord(found, placed, loadCurrent);
    XiCvListImp::NoteVisibleChange();
    return true;
}

void XiCvListKeyValues::ShowFoundRecord(const XiDbRowGroup& found, bool onlySelect, bool loadCurrent) {
    if (list_.IsCreated()) {
        // With onlySelect a record already among the shown rows is selected without scrolling,
        // which keeps the start record's position. Otherwise -1 forces the scroll below.
        int32_t at = onlySelect ? list_.FindRow(found) : -1;
        if (at < 0) {
            XiCvListRow* record = list_.TakeRowRecord();
            record->SetRecord(XiMake<XiDbRowGroupImp>(*found));
            list_.ScrollToRecord(XiListPosition{0, record->GetNumber(), kXiRowSelectedBit, 0});
            // A record the XI list held already keeps its own row record, and
            // the one taken here may have gone back and come again for
            // another row: the row is looked up by its record.
            at = list_.FindRow(found);
        }
        if (at >= 0) {
            // A row may come selected already, because the scroll position above carries the
            // selected bit; it is then not selected a second time.
            if (!list_.IsRowSelected(at))
                list_.XiSelectRow(at);
            list_.current_.SetLoaded(list_.RowWindow().RowRecordAtXiRow(at));
        }
    }
    // This also runs before creation, when there is no row to show or select, so the current
    // record is set either way.
    if (loadCurrent)
        list_.SetCurrentRecord(found);
}

void XiCvListKeyValues::ShowInitialRecord(const XiDbRowGroup& record) {
    XiDbRowGroup found;
    const XiDbView& view = list_.view_;
    // No record, no view and a record the view does not find all end alike, at the top of the list
    // with the current record unchanged by this method.
    if (record.IsEmpty() || view.IsEmpty() || !view->FindRecord(XiMake<XiDbRowGroupImp>(*record), found) ||
        found.IsEmpty()) {
        list_.XiScroll(kXiScrollSearchTop);
        return;
    }
    ShowFoundRecord(found, false, true);
}

// Tells whether changed variables now name a record other than the selected one. It works in two
// steps for each key value: whether the value refers to one of the changed contexts, and only then
// whether it differs from the selected row's key column.
bool XiCvListKeyValues::NameOtherThanSelected(const XiHandleArray& changes, const XiExprContext& context) {
    const XiDbView& view = list_.view_;
    if (IsEmpty() || !list_.IsCreated() || view.IsEmpty() || context.IsEmpty())
        return false;
    int32_t selected = -1;
    // The loop stops at the first selected row; further selected rows play no part in the
    // comparison.
    for (int32_t r = 0; r < list_.XiRowCount() && selected < 0; ++r)
        if (list_.IsRowSelected(r))
            selected = r;
    const XiCvListRow* row = selected >= 0 ? list_.RowWindow().RowRecordAtXiRow(selected) : nullptr;
    const XiHandleArray* parts = view->GetKeyFields();
    // With nothing selected, or no record or key to compare with, the values count as naming
    // another record.
    if (!row || row->GetRecord().IsEmpty() || !parts)
        return true;
    const XiDbRow& values = row->GetRecord()->GetFirstRow();
    const int32_t n = std::min(GetCount(), parts->GetCount());
    for (int32_t i = 0; i < n; ++i) {
        ActionExpression& target = At(i);
        bool refers = false;
        for (int32_t c = 0; c < changes.GetCount() && !refers; ++c) {
            XiImp* item = changes.AtAs<XiImp>(c);
            // Items of other kinds in the change list are passed over; only expression contexts
            // can be what a key value refers to.
            refers = item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
                     context->ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)),
                                           target.Bound, XiHandle<XiImp>(&list_));
        }
        // A value untouched by the changes is not compared. If the selected row has key 7, 12 and
        // the values are now 7, 13, but only the first refers to a changed context, the answer is
        // false.
        if (!refers)
            continue;
        const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
        XiDbColumnImp* column =
            part && values.IsSet() ? values->ColumnAtOrNull(part->GetFieldPosition()) : nullptr;
        const XiValue value = Place(i, context);
        // A missing column or value counts as a difference, the same as an unequal one.
        if (!column || value.IsEmpty() || column->GetValue()->Compare(value, 1) != 0)
            return true;
    }
    return false;
}
