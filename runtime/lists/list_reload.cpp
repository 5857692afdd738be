// The data-bound list reads its rows again while keeping, as far as the data
// allows, its top row, its current record and its selection; and it shows a
// record, scrolling there when it is not among the held rows.
#include <algorithm>
#include <vector>

#include "core/xin_services.h"
#include "db/core/database.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_client.h"
#include "runtime/windows/drop_info.h"
#include "runtime/windows/interface.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"

int32_t XiCvListImp::ShowRecord(const XiDbRowGroup& record, uint32_t attributes) {
    if (view_.IsEmpty() || !view_->GetTable() || record.IsEmpty() || !IsCreated())
        return -1;
    XiDbRowGroup found;
    if (!view_->FindRecord(XiMake<XiDbRowGroupImp>(*record), found) || found.IsEmpty())
        return -1;
    if (const int32_t held = FindRow(found); held >= 0)
        return held;
    XiCvListRow* row = TakeRowRecord();
    row->SetRecord(XiMake<XiDbRowGroupImp>(*found));
    ScrollToRecord(XiListPosition{0, row->GetNumber(), attributes, 0});
    // The row taken may have gone back for an equal one the XI list held:
    // the row is looked up by its record.
    const int32_t at = FindRow(found);
    if (at < 0)
        return -1;
    SetCurrentXiRow(at);
    positioned_ = true;
    return at;
}

void XiCvListImp::ReloadAtStart() {
    loadedRecord_ = nullptr;
    XiScroll(kXiScrollSearchTop);
    if (firstRowCurrent_)
        SetCurrentXiRow(0);
}

void XiCvListImp::PutOffReload() {
    reloadPending_ = true;
    if (XiCvInterfaceImp* interface = RuntimeInterface(); interface && interface->GetContext().IsSet())
        interface->GetContext()->RequestListRefresh();
}

bool XiCvListImp::HoldsFocus(XiHandle<XiControlImp>& focus) {
    focus.Reset();
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (!interface)
        return false;
    const bool moving = interface->IsFlagSet();
    if (moving)
        interface->GetFocusControl2(focus);
    else
        interface->GetFocusControl(focus);
    if (focus.IsEmpty())
        return false;
    if (moving && focus.Get() == this)
        return true;
    if (!focus->IsKindOf(XiCvCellImp::StaticTypeId()))
        return false;
    XiHandle<XiControlImp> bound;
    static_cast<XiCvCellImp&>(*focus).GetBoundObject(bound);
    return bound.Get() == this;
}

namespace {
// The longest text a cell's editor takes.
constexpr int16_t kXiCellTextCapacity = 32766;
} // namespace

void XiCvListImp::RestoreCellFocus(int32_t row, int32_t column) {
    if (row < 0 || column < 0 || column >= GetChildCount())
        return;
    XiColumnImp* shown = ColumnAt(column);
    XiHandle<XiCellImp> cell;
    if (shown)
        shown->GetCell(cell, row);
    if (cell.IsEmpty())
        return;
    // A cell that has the focus already is opened again: it reads the
    // row's values anew.
    XiHandle<XiControlImp> focus;
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->GetFocusControl(focus);
    const bool focused = focus.IsSet() && focus->IsKindOf(XiCellImp::StaticTypeId()) &&
                         static_cast<XiCellImp&>(*focus).GetRow() == row &&
                         static_cast<XiCellImp&>(*focus).GetColumn() == column &&
                         static_cast<XiCellImp&>(*focus).GetListObject() == GetCObject();
    if (!focused) {
        cell->SetFocus();
        return;
    }
    // The editor keeps the text it had: it takes what the cell shows now.
    if (const XiCvListRow* record = RowRecordAtXiRow(row)) {
        XiCellRequest request;
        request.first = static_cast<uintptr_t>(record->GetNumber());
        request.value = static_cast<int16_t>(column);
        request.capacity = kXiCellTextCapacity;
        FillCellRequest(request);
        cell->SetText(request.text);
    }
    (void)focus->OnGetFocus(focus);
}

void XiCvListImp::Reload() {
    if (columnChange_.PutOffReload())
        return;
    if (view_.IsSet())
        view_->Invalidate();
    // Before the first refresh the next one shows the data.
    if (!IsCreated() || view_.IsEmpty() || !IsRefreshed())
        return;
    XinCursorWaitBegin();
    // While the focus moves into or inside the list, or the user has typed
    // into one of its cells, reading the rows again would throw the edit
    // away: the next table-change refresh of the window's lists reloads.
    XiHandle<XiControlImp> focus;
    const bool holdsFocus = HoldsFocus(focus);
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (holdsFocus && ((interface && interface->IsFlagSet()) || focus->IsModified())) {
        PutOffReload();
        return;
    }
    selection_.KeepInView();
    // Where the list stands.
    const int32_t topIndex = std::max(GetFirstVisibleRow(), 0);
    const XiCvListRow* topRow = RowRecordAtXiRow(topIndex);
    XiDbRowGroup top;
    if (topRow && topRow->GetRecord().IsSet() && topRow != insertRecord_)
        top = XiMake<XiDbRowGroupImp>(*topRow->GetRecord());
    const bool loadedIsTop = loadedRecord_ && loadedRecord_ == topRow;
    XiDbRowGroup keep = top;
    // The cell holding the focus gives it up while the rows go, and the
    // same column of the kept record's row takes it back.
    int32_t focusColumn = -1;
    if (holdsFocus) {
        keep = loadedRecord_ && loadedRecord_->GetRecord().IsSet()
                   ? XiMake<XiDbRowGroupImp>(*loadedRecord_->GetRecord())
                   : XiDbRowGroup();
        if (focus->IsKindOf(XiCellImp::StaticTypeId()))
            focusColumn = static_cast<XiCellImp&>(*focus).GetColumn();
        focus.Reset();
        // A cell that keeps the focus (its check refused) keeps its rows too.
        if (interface && !interface->MoveFocusTo(XiHandle<XiControlImp>(interface), 0)) {
            PutOffReload();
            return;
        }
    }
    if (reloadFromTop_)
        keep.Reset();
    if (!valueTargets_.empty() && RuntimeInterface() && RuntimeInterface()->GetContext().IsSet()) {
        const XiValue first = ValueTargetPlace(0, XiExprContext(RuntimeInterface()->GetContext().Get()));
        if (first.IsSet() && !first->IsNull()) {
            loadedRecord_ = nullptr;
            const bool load = loadCurrentAtReload_;
            loadCurrentAtReload_ = false;
            (void)GoToKeyValues(load, keep);
            rowChanges_.StoreRecordCount();
            return;
        }
    }
    // The held rows go (their row records back to the pool).
    lm_row_window_clear(XiListLm(GetCObject()));
    loadedRecord_ = nullptr;
    XiDbRowGroup found;
    if (keep.IsEmpty()) {
        ReloadAtStart();
    } else if (!view_->FindRecord(XiMake<XiDbRowGroupImp>(*keep), found) || found.IsEmpty()) {
        // The record to keep left the view (deleted, filtered out).
        if (currentGroup_.IsSet() && currentGroup_->GetAccessRowCount() > 0) {
            if (const XiDbRow& row = currentGroup_->GetFirstRow(); row.IsSet())
                row->ResetColumns();
            currentGroup_->WriteBack();
            editing_.ForgetListEdits();
        }
        ReloadAtStart();
    } else {
        // The top record is looked up into a group of its own: the found
        // record is still needed below.
        XiDbRowGroup shownTop = loadedIsTop ? found : XiDbRowGroup();
        if (!loadedIsTop && (top.IsEmpty() || !view_->FindRecord(XiMake<XiDbRowGroupImp>(*top), shownTop) ||
                             shownTop.IsEmpty())) {
            ReloadAtStart();
        } else {
            XiCvListRow* row = TakeRowRecord();
            row->SetRecord(XiMake<XiDbRowGroupImp>(*shownTop));
            const int32_t index = view_->IndexOf(shownTop);
            uint32_t attributes = index >= 0 && IsRecordSelected(index) ? kXiRowSelectedBit : 0;
            if (GetMirrorFlagA() || GetMirrorFlagB())
                attributes |= kXiRowDragBit;
            ScrollToRecord(XiListPosition{0, row->GetNumber(), attributes, 0});
            // A list whose current record was its top row keeps it current,
            // and so does one whose cell had the focus (nothing of its
            // record was changed, else the reload would have waited).
            const int32_t at = FindRow(found);
            if ((loadedIsTop || focusColumn >= 0) && at >= 0)
                SetCurrentXiRow(at);
            if (focusColumn >= 0)
                RestoreCellFocus(at, focusColumn);
        }
    }
    rowChanges_.StoreRecordCount();
}

// --- Table-change refresh and visibility ----------------------------------------------

void XiCvListImp::CheckKeyValuesAgainstSelection(const XiHandleArray& changes, const XiExprContext& context) {
    if (reloadPending_ || valueTargets_.empty() || !IsCreated() || view_.IsEmpty() || context.IsEmpty())
        return;
    int32_t selected = -1;
    for (int32_t r = 0; r < XiRowCount() && selected < 0; ++r)
        if (IsRowSelected(r))
            selected = r;
    const XiCvListRow* row = selected >= 0 ? RowRecordAtXiRow(selected) : nullptr;
    const XiHandleArray* parts = view_->GetKeyFields();
    if (!row || row->GetRecord().IsEmpty() || !parts) {
        reloadPending_ = loadCurrentAtReload_ = true;
        return;
    }
    const XiDbRow& values = row->GetRecord()->GetFirstRow();
    const int32_t n = std::min(GetValueTargetCount(), parts->GetCount());
    for (int32_t i = 0; i < n; ++i) {
        ActionExpression& target = ValueTargetAt(i);
        bool refers = false;
        for (int32_t c = 0; c < changes.GetCount() && !refers; ++c) {
            XiImp* item = changes.AtAs<XiImp>(c);
            refers = item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
                     context->ExprRefersTo(XiHandle<XiExprContextImp>(static_cast<XiExprContextImp*>(item)),
                                           target.Bound, XiHandle<XiImp>(this));
        }
        if (!refers)
            continue;
        const auto* part = parts->AtAs<XiDbIndexFieldImp>(i);
        XiDbColumnImp* column =
            part && values.IsSet() ? values->ColumnAtOrNull(part->GetFieldPosition()) : nullptr;
        const XiValue value = ValueTargetPlace(i, context);
        if (!column || value.IsEmpty() || column->GetValue()->Compare(value, 1) != 0) {
            // The key values name another record than the one shown selected.
            reloadPending_ = loadCurrentAtReload_ = true;
            return;
        }
    }
}

void XiCvListImp::RefreshDependents(const XiHandleArray& changes) {
    XiCvInterfaceImp* interface = RuntimeInterface();
    const XiExprContext context(interface ? interface->GetContext().Get() : nullptr);
    CheckKeyValuesAgainstSelection(changes, context);
    // The view is asked about every change: it drops what it loaded itself.
    bool own = false;
    for (int32_t i = 0; i < changes.GetCount() && view_.IsSet(); ++i) {
        XiImp* item = changes.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
            view_->NotifyChange(XiExprContext(static_cast<XiExprContextImp*>(item)), context))
            own = true;
    }
    // A filter that reads a changed variable selects other records now.
    if (!own && view_.IsSet() && interface && XiCvViewFilterReadsChanges(*view_, changes, *interface)) {
        view_->Invalidate();
        own = true;
    }
    if (own || reloadPending_) {
        reloadPending_ = false;
        selection_.Clear();
        Reload();
    }
    // The columns follow what their headings, formats and cell decorations
    // read (a reload fetches the cells, not the headings).
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsSet())
            SendHookEvent(*child, [&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
    }
    NotifyViewListeners();
}

void XiCvListImp::ApplyVisibility(bool shown) {
    // A hidden list stops listening to its view, unless its record count
    // must stay right; shown again, it reads its rows anew.
    if (view_.IsSet() && countVariable_.IsEmpty() && client_.IsSet()) {
        if (shown && !listening_) {
            view_->AddClient(XiDbClient(client_.Get()));
            listening_ = true;
            view_->Invalidate();
            Reload();
        } else if (!shown && listening_) {
            view_->RemoveClient(client_.Get());
            listening_ = false;
        }
    }
    XiCvAbstractListImp::ApplyVisibility(shown);
}
