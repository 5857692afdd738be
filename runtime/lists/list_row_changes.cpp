// The data-bound list follows single record changes of its table without a
// reload: an inserted record gets its row when it falls among the rows the
// XI list holds, an updated one is refreshed or moved to its new place, a
// deleted one leaves, and the positions of the other rows stay true.
#include "runtime/lists/list_row_changes.h"
#include "db/core/database.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_columns.h"
#include "runtime/windows/interface.h"

namespace {

// Whether two rows of the view's table name the same record: equal over the
// view's key fields (the whole row when the view has none).
bool SameRecord(const XiHandleArray* keyFields, const XiDbRowImp& a, const XiDbRowImp& b) {
    if (!keyFields || keyFields->GetCount() == 0)
        return a.Compare(b) == 0;
    return a.CompareByKeyParts(XiHandleArrayConstIterator(*keyFields), b) == 0;
}

} // namespace

XiDbRowGroup XiCvListRowChanges::MakeKeyOf(const XiDbRowImp& row) const {
    assert(list_.view_.IsSet());
    XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*list_.view_->GetRowGroup());
    key->AssignRow(row);
    return key;
}

bool XiCvListRowChanges::IsCurrentRow(const XiDbRowImp& row) const {
    if (list_.current_.Group().IsEmpty() || list_.current_.Group()->GetAccessRowCount() == 0 ||
        list_.view_.IsEmpty())
        return false;
    const XiDbAccessRowImp* first = list_.current_.Group()->AccessRowAt(0);
    // The values the record was read with name it even while the user edits its key.
    const XiDbRow& read = first->GetSavedRow().IsSet() ? first->GetSavedRow() : first->GetRow();
    return read.IsSet() && SameRecord(list_.view_->GetKeyFields(), *read, row);
}

bool XiCvListRowChanges::FallsAmongHeldRows(const XiDbRowGroup& key, int32_t at, int32_t held) {
    assert(list_.view_.IsSet());
    assert(at >= 0 && held >= 0);
    if (held == 0)
        return true;
    const int32_t index = list_.view_->IndexOf(key);
    if (index < 0)
        return false;
    if (at == 0) {
        // Before every held row: shown only when the held rows start the list;
        // a scrolled list keeps its top row.
        const XiCvListRow* first = list_.RowWindow().RowRecordAtXiRow(0);
        return index == 0 && first && first->GetRecord().IsSet() &&
               list_.view_->IndexOf(first->GetRecord()) == 1;
    }
    if (at >= held) {
        // After every held row: only right behind the last one.
        const XiCvListRow* last = list_.RowWindow().RowRecordAtXiRow(held - 1);
        return last && last->GetRecord().IsSet() && list_.view_->IndexOf(last->GetRecord()) == index - 1;
    }
    return true;
}

int32_t XiCvListRowChanges::InsertRecordRow(const XiDbRowImp& row) {
    if (list_.view_.IsEmpty() || list_.view_->GetRowGroup().IsEmpty() || !list_.IsCreated())
        return -1;
    const XiDbRowGroup key = MakeKeyOf(row);
    const int32_t held = list_.XiRowCount();
    int32_t at = 0;
    if (list_.FindRowIndex(key, at))
        return -1; // the XI list fetched the record already
    if (!FallsAmongHeldRows(key, at, held)) {
        // A record before the held rows moves each of them one place down.
        if (at == 0 && held > 0 && list_.view_->IndexOf(key) >= 0) {
            ShiftRowPositions(0, 1);
            list_.UpdateScrollBar();
        }
        return -1;
    }
    const int32_t viewIndex = list_.view_->IndexOf(key);
    XiCvListRow* record = list_.rowWindow_.Rows().Take();
    record->SetRecord(key);
    const int32_t index = list_.XiListImp::InsertRow(record->GetNumber(), 0);
    if (index < 0) {
        if (!record->IsFree()) // a row the XI list dropped again came back already
            list_.rowWindow_.Rows().Release(record);
        return -1;
    }
    if (viewIndex >= 0 && list_.IsRecordSelected(viewIndex))
        list_.SetRowSelected(index, true);
    RenumberRows();
    list_.UpdateScrollBar();
    return index;
}

void XiCvListRowChanges::UpdateRecordRow(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (list_.view_.IsEmpty() || list_.view_->GetRowGroup().IsEmpty() || !list_.IsCreated())
        return;
    const XiDbRowGroup oldKey = MakeKeyOf(oldRow);
    const XiDbRowGroup newKey = MakeKeyOf(newRow);
    // The user's own edits of the current record are merged by the caller,
    // never overwritten here.
    const bool current = IsCurrentRow(oldRow);
    const bool follow = current && !XiCvListEditing::HasChangedValues(*list_.current_.Group());
    int32_t at = 0;
    if (list_.view_->CompareRecords(oldKey, newKey) != 0) {
        if (!list_.FindRowIndex(oldKey, at))
            return;
        XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(at);
        const bool loaded = record && record == list_.current_.GetLoaded();
        if (follow)
            list_.current_.Group()->GetFirstRow()->CopyValuesFrom(newRow);
        // The row leaves its old place (its record goes back to the pool)
        // and comes in again where the new values sort.
        list_.DeleteRow(at);
        int32_t index = InsertRecordRow(newRow);
        if (index < 0 && list_.FindRowIndex(newKey, at))
            index = at; // refilling the window fetched it already
        if (index >= 0) {
            if (XiCvListRow* moved = list_.RowWindow().RowRecordAtXiRow(index); moved && loaded)
                list_.current_.SetLoaded(moved);
            else
                list_.RefreshRow(index);
        }
        RenumberRows();
        list_.UpdateScrollBar();
        return;
    }
    if (!list_.FindRowIndex(newKey, at))
        return;
    if (XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(at); record && record->GetRecord().IsSet())
        record->RecordRef()->AssignRow(newRow);
    if (follow)
        list_.current_.Group()->GetFirstRow()->CopyValuesFrom(newRow);
    else if (!current)
        list_.RefreshRow(at);
}

void XiCvListRowChanges::RemoveRecordRow(const XiDbRowImp& row) {
    if (list_.view_.IsEmpty() || list_.view_->GetRowGroup().IsEmpty())
        return;
    // The current record's values go even when its row is not held.
    if (IsCurrentRow(row))
        list_.current_.Group()->GetFirstRow()->ResetColumns();
    if (!list_.IsCreated())
        return;
    const XiDbRowGroup key = MakeKeyOf(row);
    int32_t at = 0;
    if (list_.FindRowIndex(key, at)) {
        RemoveRowAt(at);
        return;
    }
    // A record deleted before the held rows leaves their positions one too high.
    if (at < list_.XiRowCount()) {
        XiCvListRow* next = list_.RowWindow().RowRecordAtXiRow(at);
        if (next && next->GetRecord().IsSet() && next->GetPosition() != list_.GetRecordRow(*next) + 1) {
            ShiftRowPositions(at, -1);
            list_.UpdateScrollBar();
        }
    }
}

void XiCvListRowChanges::RemoveRowAt(int32_t index) {
    XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(index);
    if (list_.keyValues_.IsEmpty() || !record || record->GetRecord().IsEmpty()) {
        ShiftRowPositions(index + 1, -1);
        list_.DeleteRow(index);
        return;
    }
    // Only the row the key values name hands the current record on.
    bool named = true;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiHandleArray* parts = list_.view_->GetKeyFields();
    const XiDbRow& values = record->GetRecord()->GetFirstRow();
    if (!interface || interface->GetContext().IsEmpty() || !parts || values.IsEmpty()) {
        named = false;
    } else {
        const XiExprContext context(interface->GetContext().Get());
        const int32_t n = std::min(list_.keyValues_.GetCount(), parts->GetCount());
        for (int32_t i = 0; i < n && named; ++i) {
            const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
            const XiValue value = list_.keyValues_.Place(i, context);
            XiDbColumnImp* column = part ? values->ColumnAtOrNull(part->GetFieldPosition()) : nullptr;
            named = column && value.IsSet() && column->GetValue()->Compare(value, 1) == 0;
        }
    }
    if (!named) {
        // The rows behind move up a place whichever record went.
        ShiftRowPositions(index + 1, -1);
        list_.DeleteRow(index);
        return;
    }
    list_.DeleteRow(index);
    RenumberRows();
    const int32_t last = list_.GetLastVisibleRow();
    if (index > last)
        index = last;
    if (index < 0) {
        // Nothing left to show: the current record goes back to its defaults.
        if (list_.current_.Group().IsSet() && list_.current_.Group()->GetAccessRowCount() > 0)
            if (const XiDbRow& first = list_.current_.Group()->GetFirstRow(); first.IsSet())
                first->ResetColumns();
        list_.current_.SetLoaded(nullptr);
        list_.NotifyViewListeners();
        return;
    }
    XiCvListRow* next = list_.RowWindow().RowRecordAtXiRow(index);
    if (!next || next->GetRecord().IsEmpty())
        return;
    list_.XiSelectRow(index);
    list_.SetCurrentRecord(next->GetRecord());
    list_.current_.SetLoaded(next);
}

void XiCvListRowChanges::RenumberRows() {
    const int32_t count = list_.XiRowCount();
    const int32_t first = list_.GetFirstVisibleRow();
    const int32_t last = list_.GetLastVisibleRow();
    int32_t number = 0;
    for (int32_t i = 0; i < count; ++i) {
        XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(i);
        if (!record)
            continue;
        // The view is asked only outside the shown rows and for the first
        // shown one; the shown rows count on from there.
        if (i <= first || i > last) {
            record->SetPosition(list_.GetRecordRow(*record) + 1);
            if (i == first)
                number = record->GetPosition() + 1;
        } else {
            record->SetPosition(number++);
        }
    }
    RedrawRowNumbers();
}

void XiCvListRowChanges::ShiftRowPositions(int32_t first, int32_t delta) {
    const int32_t count = list_.XiRowCount();
    for (int32_t i = std::max(first, 0); i < count; ++i)
        if (XiCvListRow* record = list_.RowWindow().RowRecordAtXiRow(i); record && record->GetPosition() >= 0)
            record->SetPosition(record->GetPosition() + delta);
    RedrawRowNumbers();
}

void XiCvListRowChanges::RedrawRowNumbers() {
    bool numbered = false;
    for (int32_t i = 0; i < list_.Columns().GetColumnObjectCount() && !numbered; ++i)
        numbered = list_.Columns().ColumnObjectAt(i)->IsRowNumberColumn();
    if (!numbered || !list_.IsCreated())
        return;
    const int32_t first = list_.GetFirstVisibleRow();
    const int32_t last = list_.GetLastVisibleRow();
    for (int32_t i = std::max(first, 0); i <= last; ++i)
        list_.RefreshRow(i);
}

// --- Record notifications ----------------------------------------------------------

void XiCvListRowChanges::StoreRecordCount() {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (list_.countVariable_.IsEmpty() || list_.view_.IsEmpty() || !interface ||
        interface->GetContext().IsEmpty())
        return;
    const XiHandle<XiResVariableContextImp> variables(interface->GetContext().Get());
    (void)XiCvAssignThrough(list_.countVariable_, variables, XiValue(list_.view_->GetRecordCount()));
}

void XiCvListImp::OnRowInserted(XiDbTableImp& source, const XiDbRowImp& record) {
    (void)source;
    if (!IsCreated())
        return;
    rowChanges_.StoreRecordCount();
    (void)rowChanges_.InsertRecordRow(record);
    NotifyViewListeners();
}

void XiCvListImp::OnRowDeleted(XiDbTableImp& source, const XiDbRowImp& record) {
    (void)source;
    if (!IsCreated())
        return;
    rowChanges_.StoreRecordCount();
    rowChanges_.RemoveRecordRow(record);
    NotifyViewListeners();
}

void XiCvListImp::OnRowUpdated(XiDbTableImp& source, const XiDbRowImp& before, const XiDbRowImp& after) {
    if (view_.IsEmpty() || !view_->GetTable())
        return;
    // Another table's change (a joined or related one) may move anything.
    if (!source.GetName().Equals(view_->GetTable()->GetName())) {
        Reload();
        return;
    }
    const bool current = rowChanges_.IsCurrentRow(before);
    // The list's own store of the current record comes back here with the
    // values the user sees already: nothing to merge or redraw.
    const bool own = current && current_.Group()->GetFirstRow()->Compare(after) == 0;
    // An edit open in a cell of the record is closed before the values
    // change (and before its row may move), so that the typed text is one
    // of the user's values the merge weighs; it is closed in place, as
    // moving the focus away would leave the row and store it in the middle
    // of the other writer's change. The cell of the same column is opened
    // again afterwards. A cell that refuses its text keeps its edit, and
    // its row is not redrawn under it.
    const bool merge = current && !own && current_.Group().IsSet();
    XiCvInterfaceImp* interface = RuntimeInterface();
    XiHandle<XiControlImp> focus;
    int32_t focusColumn = -1;
    bool editStaysOpen = false;
    if (merge && interface && !interface->IsFlagSet() && focus_.Holds(focus) &&
        focus->IsKindOf(XiCvCellImp::StaticTypeId())) {
        auto& cell = static_cast<XiCvCellImp&>(*focus);
        focusColumn = cell.GetColumn();
        XiFocusEvent closing;
        editStaysOpen = !cell.OnLoseFocus(closing);
        focus.Reset();
    }
    rowChanges_.UpdateRecordRow(before, after);
    if (!merge)
        return;
    rowChanges_.MergeIntoCurrentRecord(after);
    if (editStaysOpen)
        return;
    if (focusColumn < 0) {
        RedrawCurrentRow();
        return;
    }
    const int32_t row = FindRow(current_.Group());
    if (row >= 0)
        RefreshRow(row);
    focus_.RestoreCell(row, focusColumn);
}

void XiCvListRowChanges::MergeIntoCurrentRecord(const XiDbRowImp& after) {
    assert(list_.current_.Group().IsSet());
    if (XiCvListEditing::HasChangedValues(*list_.current_.Group())) {
        // The update becomes the values the record was read with, and the
        // user's edits are kept where they do not clash with it.
        XiDbAccessRowImp* first = list_.current_.Group()->AccessRowAt(0);
        XiDbRow old(new XiDbRowImp(*first->GetSavedRow()));
        old->CopyValuesFrom(*first->GetSavedRow());
        first->GetSavedRow()->CopyValuesFrom(after);
        CopyRecordByName(*old);
    }
    list_.current_.Group()->WriteBack();
}

void XiCvListImp::OnTableChanged(XiDbTableImp& source, bool defer) {
    (void)source;
    if (defer) {
        // The change is read with the next refresh of the window's lists.
        reload_.PutOff();
        return;
    }
    if (!IsCreated())
        return;
    // A focus move is under way in the window: the rows stay until it ends.
    if (XiCvInterfaceImp* interface = RuntimeInterface(); interface && interface->IsFlagSet()) {
        reload_.PutOff();
        return;
    }
    // The user's sort marks are weighed by the next Refresh: a sort the user
    // just asked for comes back here and must not drop itself.
    // The view changed as a whole: no selected record is known to stay.
    selection_.Clear();
    reload_.ClearPending();
    Reload();
    NotifyViewListeners();
}
