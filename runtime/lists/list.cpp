#include "runtime/lists/list.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "db/core/field.h"
#include "db/core/memory_table.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/lists/change_empty_list.h"
#include "runtime/lists/list_client.h"
#include "runtime/lists/list_hook.h"
#include "runtime/lists/selection_table.h"
#include "runtime/lists/selection_view.h"
#include "runtime/windows/display_text.h"
#include "runtime/windows/dropdown_window.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/window.h"
#include "xi/lib/access.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"
#include "xin/services/scroll_clipboard.h"

// --- The list's columns -----------------------------------------------------------

XiCvInterfaceImp* XiCvListImp::RuntimeInterface() const {
    return XiCvInterfaceOf(*this);
}

void XiCvListImp::ScrollToColumn(int32_t position) {
    SetFirstVisibleColumn(position);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        interface->SyncListValue(*this, position);
}

void XiCvListImp::ChangeColumnWidth(int32_t position, int32_t width) {
    XiColumnImp* column = ColumnAt(position);
    if (!column)
        return;
    column->SetWidth(width);
    if (XiCvInterfaceImp* interface = RuntimeInterface())
        (void)interface->OnColumnWidthChanged(*column, width);
}

// --- View and records --------------------------------------------------------------

void XiCvListImp::SetView(const XiDbView& view, const XiError& errorReference) {
    // The old view must notify this list no more.
    if (view_.IsSet())
        view_->RemoveClient(client_.Get());
    view_ = view.IsSet() && view->GetRowGroup().IsSet() ? view : XiDbView();
    viewErrorReference_ = errorReference;
    current_.ClearIndex();
    if (view_.IsSet()) {
        current_.Group() = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        if (!rowName_.IsEmpty())
            SetRowName(rowName_);
        view_->AddClient(XiDbClient(client_.Get()));
        reload_.NoteListening();
        // The variables of the current row start empty.
        for (int32_t i = 0; i < current_.Group()->GetAccessRowCount(); ++i)
            if (const XiDbRow& row = current_.Group()->AccessRowAt(i)->GetRow(); row.IsSet())
                row->SetAllNull();
        current_.Group()->WriteBack();
        editing_.ForgetListEdits();
    } else {
        RowScope().Release();
        current_.Group().Reset();
    }
    viewListeners_.SetView(view_);
}

void XiCvListImp::SetRowName(const XiString& name) {
    rowName_ = name;
    if (view_.IsEmpty() || name.IsEmpty())
        return;
    view_->GetRowGroup()->RenameFirstRow(name);
    if (current_.Group().IsSet())
        current_.Group()->RenameFirstRow(name);
}

void XiCvListImp::SetFilter(const XiExpr& expression) {
    if (view_.IsSet())
        view_->SetFilter(expression);
}

void XiCvListImp::NotifyViewListeners() {
    XiCvInterfaceImp* interface = RuntimeInterface();
    if (!IsRefreshed() || !interface || viewListeners_.GetCount() == 0)
        return;
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    if (window.IsEmpty())
        return;
    viewListeners_.Apply(*window, interface->GetContext());
}

// --- Object events -------------------------------------------------------------------

namespace {

// Hands an object event of the list to the interface's event handlers (none
// taking it changes nothing: the base handling follows in every case).
void OfferObjectEvent(XiCvInterfaceImp* interface, XiControlImp& list, const XiCvObjectEvent& event) {
    if (interface)
        (void)interface->OfferEvent(XiHandle<XiControlImp>(&list), event);
}

} // namespace

bool XiCvListImp::OnEvent39(const XiHandle<XiControlImp>& control, XiEvent39Record& request) {
    OfferObjectEvent(RuntimeInterface(), *this,
                     XiCvObjectEvent{39, request.first, request.second, uint8_t{request.value_zero}});
    return XiCvAbstractListImp::OnEvent39(control, request);
}

bool XiCvListImp::OnEvent38(const XiHandle<XiControlImp>& control, XiEvent38Record& request) {
    OfferObjectEvent(RuntimeInterface(), *this,
                     XiCvObjectEvent{38, request.word, request.second, request.flag});
    return XiCvAbstractListImp::OnEvent38(control, request);
}

void XiCvListImp::OnEvent48(XiEvent48Record& request) {
    OfferObjectEvent(RuntimeInterface(), *this, XiCvObjectEvent{48, request.word, 0, request.flag});
    XiCvAbstractListImp::OnEvent48(request);
}

XiCvListImp::~XiCvListImp() {
    sorts_.Clear();
    rowWindow_.Rows().Clear();
    if (view_.IsSet())
        view_->RemoveClient(client_.Get());
    RowScope().Release();
    editing_.ForgetRefusal();
    // The current row's access rows let go of their records.
    if (current_.Group().IsSet())
        for (int32_t i = 0; i < current_.Group()->GetAccessRowCount(); ++i)
            if (const XiDbRow& row = current_.Group()->AccessRowAt(i)->GetRow(); row.IsSet())
                row->SetAllNull();
    // The view and the row groups name a table the list defined itself
    // without holding it: they go first, the table last.
    if (ownTable_.IsSet()) {
        selection_.ReleaseView();
        view_.Reset();
        for (XiDbRowGroup* group : {&current_.Group(), &rowWindow_.CellRowGroup(), &records_.InsertGroup()})
            group->Reset();
        focus_.ReleaseRecord();
        dragDrop_.ReleaseRowGroup();
    }
}

// --- Rows and their targets -------------------------------------------------------

namespace {

// An expression that does not bind does nothing later.
void BindOrEmpty(ActionExpression& expression, const XiHandle<XiResVariableContextImp>& context) {
    if (!expression.Bind(XiResScope(context), XiExprParser()))
        expression.Set(XiExpr());
}

} // namespace

void XiCvListImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    // Expressions bound from here on see the row's fields under the row name.
    if (view_.IsSet()) {
        // A view the window defines is bound with its data definitions; one
        // made here over a table only here, so that what filters it (query
        // by form) finds its fields.
        if (viewOverTable_)
            view_->Bind(XiResScope(context.Get()));
        XiDbRowGroup& cells = rowWindow_.CellRowGroup();
        cells = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        cells->Bind(XiResScope(context.Get()));
    }
    if (current_.Group().IsSet())
        current_.Group()->Bind(XiResScope(context.Get()));
    XiCvAbstractListImp::BindNames(context);
    if (markChangedAction_.IsSet())
        markChangedAction_->Bind(context);
    rowEvent_.ResolveRows(context);
    for (ActionExpression* variable : {&countVariable_, &current_.ColumnVariable(), &markedCountVariable_})
        if (!variable->IsEmpty())
            BindOrEmpty(*variable, context);
    rowEvent_.Bind(context);
    for (XiResAction* action : {&enterRowAction_, &leaveRowAction_, &rowChangedAction_, &rowAction_})
        if (action->IsSet())
            (*action)->Bind(context);
    choice_.Bind(context);
    search_.Bind(context);
    keyValues_.Bind(context);
    // The drop rules see the row under a drop by the view's name, and the
    // window's names beyond it.
    dragDrop_.BindRules(context);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsSet())
            SendHookEvent(*child, [&](XiCvHookImp& hook) { hook.BindNames(context); });
    }
    SetNamesBound();
}

void XiCvListImp::Refresh() {
    if (columnChange_.PutOffRefresh())
        return;
    XiCvInterfaceImp* interface = RuntimeInterface();
    const bool inWindow = interface && interface->GetContext().IsSet();
    // A fresh, empty new-row line at every refresh.
    if (view_.IsSet() && records_.GetInsertPosition() != InsertRow::kNone) {
        records_.InsertGroup() = XiMake<XiDbRowGroupImp>(*view_->GetRowGroup());
        for (int32_t i = 0; i < records_.InsertGroup()->GetAccessRowCount(); ++i)
            if (const XiDbRow& row = records_.InsertGroup()->AccessRowAt(i)->GetRow(); row.IsSet())
                row->SetAllNull();
        records_.InsertGroup()->WriteBack();
    }
    if (inWindow) {
        const XiHandle<XiResVariableContextImp> variables(interface->GetContext().Get());
        if (!countVariable_.IsEmpty() && view_.IsSet())
            (void)XiCvAssignThrough(countVariable_, variables, XiValue(view_->GetRecordCount()));
    }
    NoteVisibleChange();
    if (inWindow) {
        const XiHandle<XiResVariableContextImp> variables(interface->GetContext().Get());
        if (!markedCountVariable_.IsEmpty() && selection_.HasKeptTable())
            (void)XiCvAssignThrough(markedCountVariable_, variables,
                                    XiValue(selection_.GetTable()->GetRecordCount()));
        keyValues_.Refresh(*interface);
    }
    sorts_.UpdateSortMarks();
    XiCvAbstractListImp::Refresh();
    // A focus request made before creation waits for a refresh of the
    // created list.
    focus_.RunPendingRequest();
    // The XI list asks for no rows of its own accord: a created list that
    // holds none yet starts at its first row, and so does a counted list
    // that is not shown.
    if (IsCreated() && (XiRowCount() == 0 || (inWindow && !countVariable_.IsEmpty() && !IsVisible())))
        XiScroll(kXiScrollSearchTop);
    NotifyViewListeners();
}

void XiCvListImp::NoteVisibleChange() {
    if (XiCvApplication* application = XiCvApplication::Get())
        application->VisibleChanges().Note();
}

void XiCvListImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvListHookImp>(this);
    else
        XiCvAbstractListImp::CreateHook(out, hookType);
}

void XiCvListImp::MakeRow(XiHandle<XiRowImp>& out, const XiObj& rowRecord) {
    out = XiMake<XiCvRowImp>(rowRecord, this);
}

bool XiCvListImp::RegisterIds(const XiHandle<XiInterfaceImp>& interface) {
    if (interface.IsNull())
        return false;
    bool ok = true;
    const int32_t id = GetId();
    if (id > 0 && !idRegistered_) {
        if (interface->GetIdList().Add(id))
            idRegistered_ = true;
        else {
            interface->ReportDuplicateId(id);
            ok = false;
        }
    }
    // The column objects stand for their shown controls, hidden ones too;
    // other children register their own.
    for (int32_t i = 0; i < columns_.GetColumnObjectCount(); ++i)
        if (!columns_.ColumnObjectAt(i)->RegisterIds(interface))
            ok = false;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        const bool shownColumn = child.IsSet() && child->IsKindOf(XiCvColumnImp::StaticTypeId()) &&
                                 static_cast<XiCvColumnImp&>(*child).GetOrigin();
        if (child.IsSet() && !shownColumn && !child->RegisterIds(interface))
            ok = false;
    }
    return ok;
}

void XiCvListImp::AssignIds(XiIdListImp& ids) {
    for (int32_t i = 0; i < columns_.GetColumnObjectCount(); ++i)
        if (columns_.ColumnObjectAt(i)->GetId() <= 0)
            columns_.ColumnObjectAt(i)->SetId(ids.TakeNext());
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
            continue;
        const XiCvColumnImp* origin = static_cast<XiCvColumnImp&>(*child).GetOrigin();
        if (origin && origin->GetId() > 0)
            child->SetId(origin->GetId());
    }
    definedSize_.ForCreation();
    XiCvAbstractListImp::AssignIds(ids);
    // A search column given by its number becomes that column's id.
    const int32_t n = GetSearchColumn();
    if (!Mirrors().IsSearchColumnResolved() && n > 0 && n <= GetChildCount()) {
        XiHandle<XiControlImp> column;
        GetChild(column, n - 1);
        if (column.IsSet())
            SetSearchColumn(column->GetId(), true);
    }
}

void XiCvListImp::OnDataChanged(const XiExprContext& item, const XiExprContext& context) {
    if (view_.IsSet() && view_->NotifyChange(item, context))
        Reload();
}

bool XiCvListImp::RecordOfRow(int32_t row, XiDbRowGroup& out) {
    if (view_.IsEmpty())
        return false;
    XiDbRowGroup record;
    if (IsCreated()) {
        const XiCvListRow* shown = rowWindow_.RowRecordAtXiRow(row);
        if (!shown || shown == records_.GetInsertRecord() || shown->GetRecord().IsEmpty())
            return false;
        record = shown->GetRecord();
    } else if (!RecordAt(row, record) || records_.IsInsertRow(record)) {
        // Before creation the rows are the list's own sequence.
        return false;
    }
    if (out.IsEmpty())
        out = XiMake<XiDbRowGroupImp>(*record);
    else
        out->CopyFrom(*record);
    return true;
}

void RegisterDropDownColumnHook() {
    (void)SetDropDownColumnHook([](XiControlImp& control) {
        if (control.IsKindOf(XiCvListImp::StaticTypeId()))
            static_cast<XiCvListImp&>(control).Columns().BringColumnForward(4);
    });
}
