// The data-bound list reads its rows again while keeping, as far as the data
// allows, its top row, its current record and its selection; and it shows a
// record, scrolling there when it is not among the held rows.
#include "runtime/lists/list_reload.h"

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

int32_t XiCvListReload::ShowRecord(const XiDbRowGroup& record, uint32_t attributes) {
    const XiDbView& view = list_.view_;
    if (view.IsEmpty() || !view->GetTable() || record.IsEmpty() || !list_.IsCreated())
        return -1;
    XiDbRowGroup found;
    if (!view->FindRecord(XiMake<XiDbRowGroupImp>(*record), found) || found.IsEmpty())
        return -1;
    if (const int32_t held = list_.FindRow(found); held >= 0)
        return held;
    XiCvListRow* row = list_.TakeRowRecord();
    row->SetRecord(XiMake<XiDbRowGroupImp>(*found));
    list_.ScrollToRecord(XiListPosition{0, row->GetNumber(), attributes, 0});
    // The row taken may have gone back for an equal one the XI list held:
    // the row is looked up by its record.
    const int32_t at = list_.FindRow(found);
    if (at < 0)
        return -1;
    list_.CurrentRow().SetCurrentXiRow(at);
    positioned_ = true;
    return at;
}

void XiCvListReload::AtStart() {
    list_.current_.SetLoaded(nullptr);
    list_.XiScroll(kXiScrollSearchTop);
    if (firstRowCurrent_)
        list_.CurrentRow().SetCurrentXiRow(0);
}

void XiCvListReload::PutOff() {
    pending_ = true;
    if (XiCvInterfaceImp* interface = list_.RuntimeInterface(); interface && interface->GetContext().IsSet())
        interface->GetContext()->RequestListRefresh();
}

void XiCvListReload::Run() {
    const XiDbView& view = list_.view_;
    if (list_.columnChange_.PutOffReload())
        return;
    if (view.IsSet())
        view->Invalidate();
    // Before the first refresh the next one shows the data.
    if (!list_.IsCreated() || view.IsEmpty() || !list_.IsRefreshed())
        return;
    XinCursorWaitBegin();
    // While the focus moves into or inside the list, or the user has typed
    // into one of its cells, reading the rows again would throw the edit
    // away: the next table-change refresh of the window's lists reloads.
    XiHandle<XiControlImp> focus;
    const bool holdsFocus = list_.focus_.Holds(focus);
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (holdsFocus && ((interface && interface->IsFlagSet()) || focus->IsModified())) {
        PutOff();
        return;
    }
    list_.selection_.KeepInView();
    // Where the list stands.
    const int32_t topIndex = std::max(list_.GetFirstVisibleRow(), 0);
    const XiCvListRow* topRow = list_.RowWindow().RowRecordAtXiRow(topIndex);
    XiDbRowGroup top;
    if (topRow && topRow->GetRecord().IsSet() && topRow != list_.records_.GetInsertRecord())
        top = XiMake<XiDbRowGroupImp>(*topRow->GetRecord());
    const bool loadedIsTop = list_.current_.GetLoaded() && list_.current_.GetLoaded() == topRow;
    XiDbRowGroup keep = top;
    // The cell holding the focus gives it up while the rows go, and the
    // same column of the kept record's row takes it back.
    int32_t focusColumn = -1;
    if (holdsFocus) {
        keep = list_.current_.GetLoaded() && list_.current_.GetLoaded()->GetRecord().IsSet()
                   ? XiMake<XiDbRowGroupImp>(*list_.current_.GetLoaded()->GetRecord())
                   : XiDbRowGroup();
        if (focus->IsKindOf(XiCellImp::StaticTypeId()))
            focusColumn = static_cast<XiCellImp&>(*focus).GetColumn();
        focus.Reset();
        // A cell that keeps the focus (its check refused) keeps its rows too.
        if (interface && !interface->MoveFocusTo(XiHandle<XiControlImp>(interface), 0)) {
            PutOff();
            return;
        }
    }
    if (fromTop_)
        keep.Reset();
    if (!list_.keyValues_.IsEmpty() && interface && interface->GetContext().IsSet()) {
        const XiValue first = list_.keyValues_.Place(0, XiExprContext(interface->GetContext().Get()));
        if (first.IsSet() && !first->IsNull()) {
            list_.current_.SetLoaded(nullptr);
            const bool load = loadCurrent_;
            loadCurrent_ = false;
            (void)list_.keyValues_.GoTo(load, keep);
            list_.rowChanges_.StoreRecordCount();
            return;
        }
    }
    // The held rows go (their row records back to the pool).
    lm_row_window_clear(XiListLm(list_.GetCObject()));
    list_.current_.SetLoaded(nullptr);
    XiDbRowGroup found;
    if (keep.IsEmpty()) {
        AtStart();
    } else if (!view->FindRecord(XiMake<XiDbRowGroupImp>(*keep), found) || found.IsEmpty()) {
        // The record to keep left the view (deleted, filtered out).
        if (list_.current_.Group().IsSet() && list_.current_.Group()->GetAccessRowCount() > 0) {
            if (const XiDbRow& row = list_.current_.Group()->GetFirstRow(); row.IsSet())
                row->ResetColumns();
            list_.current_.Group()->WriteBack();
            list_.editing_.ForgetListEdits();
        }
        AtStart();
    } else {
        // The top record is looked up into a group of its own: the found
        // record is still needed below.
        XiDbRowGroup shownTop = loadedIsTop ? found : XiDbRowGroup();
        if (!loadedIsTop && (top.IsEmpty() || !view->FindRecord(XiMake<XiDbRowGroupImp>(*top), shownTop) ||
                             shownTop.IsEmpty())) {
            AtStart();
        } else {
            XiCvListRow* row = list_.TakeRowRecord();
            row->SetRecord(XiMake<XiDbRowGroupImp>(*shownTop));
            const int32_t index = view->IndexOf(shownTop);
            uint32_t attributes = index >= 0 && list_.IsRecordSelected(index) ? kXiRowSelectedBit : 0;
            if (list_.Mirrors().GetMirrorFlagA() || list_.Mirrors().GetMirrorFlagB())
                attributes |= kXiRowDragBit;
            list_.ScrollToRecord(XiListPosition{0, row->GetNumber(), attributes, 0});
            // A list whose current record was its top row keeps it current,
            // and so does one whose cell had the focus (nothing of its
            // record was changed, else the reload would have waited).
            const int32_t at = list_.FindRow(found);
            if ((loadedIsTop || focusColumn >= 0) && at >= 0)
                list_.CurrentRow().SetCurrentXiRow(at);
            if (focusColumn >= 0)
                list_.focus_.RestoreCell(at, focusColumn);
        }
    }
    list_.rowChanges_.StoreRecordCount();
}

// --- Table-change refresh and visibility ----------------------------------------------

void XiCvListReload::RefreshDependents(const XiHandleArray& changes) {
    const XiDbView& view = list_.view_;
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    const XiExprContext context(interface ? interface->GetContext().Get() : nullptr);
    if (!pending_ && list_.keyValues_.NameOtherThanSelected(changes, context))
        pending_ = loadCurrent_ = true;
    // The view is asked about every change: it drops what it loaded itself.
    bool own = false;
    for (int32_t i = 0; i < changes.GetCount() && view.IsSet(); ++i) {
        XiImp* item = changes.AtAs<XiImp>(i);
        if (item && item->IsKindOf(XiExprContextImp::StaticTypeId()) &&
            view->NotifyChange(XiExprContext(static_cast<XiExprContextImp*>(item)), context))
            own = true;
    }
    // A filter that reads a changed variable selects other records now.
    if (!own && view.IsSet() && interface && XiCvViewFilterReadsChanges(*view, changes, *interface)) {
        view->Invalidate();
        own = true;
    }
    if (own || pending_) {
        pending_ = false;
        list_.selection_.Clear();
        list_.Reload();
    }
    // The columns follow what their headings, formats and cell decorations
    // read (a reload fetches the cells, not the headings).
    for (int32_t i = 0; i < list_.GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        list_.GetChild(child, i);
        if (child.IsSet())
            SendHookEvent(*child, [&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
    }
    list_.NotifyViewListeners();
}

void XiCvListReload::ApplyVisibility(bool shown) {
    // A hidden list stops listening to its view, unless its record count
    // must stay right; shown again, it reads its rows anew.
    if (list_.view_.IsSet() && list_.countVariable_.IsEmpty() && list_.client_.IsSet()) {
        if (shown && !listening_) {
            list_.view_->AddClient(XiDbClient(list_.client_.Get()));
            listening_ = true;
            list_.view_->Invalidate();
            list_.Reload();
        } else if (!shown && listening_) {
            list_.view_->RemoveClient(list_.client_.Get());
            listening_ = false;
        }
    }
    list_.XiCvAbstractListImp::ApplyVisibility(shown);
}
