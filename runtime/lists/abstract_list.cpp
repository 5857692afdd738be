#include "runtime/lists/abstract_list.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/context.h"
#include "runtime/controls/bound_control.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "xi/controls/lists/list_column.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"

namespace {

// The event whose action the keyword sets; false for another keyword.
bool EventOfKeyword(XiResKeywordId id, XiCvAbstractListImp::Event& out) {
    using Event = XiCvAbstractListImp::Event;
    switch (id) {
    case kXiKwListSelectEvent:
        out = Event::kSelect;
        return true;
    case kXiKwListActivateEvent:
        out = Event::kActivate;
        return true;
    case kXiKwListMarkEvent:
        out = Event::kMark;
        return true;
    case kXiKwListUnmarkEvent:
        out = Event::kUnmark;
        return true;
    default:
        return false;
    }
}

// The runtime context of the interface the definition is read for; empty
// outside a runtime window.
XiHandle<XiResVariableContextImp> ContextOf(const XiHandle<XiResInterfaceImp>& interface) {
    if (interface.IsEmpty() || !interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        return {};
    return XiHandle<XiResVariableContextImp>(
        static_cast<XiCvInterfaceImp*>(interface.Get())->GetContext().Get());
}

} // namespace

bool XiCvAbstractListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                       const XiHandle<XiResInterfaceImp>& context) {
    const XiResKeywordId id = node.GetKeywordId();
    if (id == kXiKwListPopupMenu) {
        popupMenu_ = node.GetName();
        return true;
    }
    Event event;
    if (!EventOfKeyword(id, event))
        return XiResListImp::ReadProperty(node, second, context);
    XiResAction made;
    MakeGroupAction(made, node, ContextOf(context));
    SetEventAction(event, made);
    return true;
}

void XiCvAbstractListImp::RunEventAction(Event event) {
    XiResAction action = ActionOf(event); // the action may close the window
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    if (action.IsEmpty() || !interface || interface->GetContext().IsEmpty())
        return;
    XiHandle<XiControlImp> keep(this);
    action->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext().Get()), XiValue());
}

void XiCvAbstractListImp::OnRowSelect(bool choose) {
    (void)choose;
    RunEventAction(Event::kSelect);
}

void XiCvAbstractListImp::Refresh() {
    refreshed_ = 1;
    if (showPending_) {
        showPending_ = 0;
        SetShown(true);
    }
    XiResListImp::Refresh();
}

void XiCvAbstractListImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    for (XiResAction& action : actions_)
        if (action.IsSet())
            action->Bind(context);
}

void XiCvAbstractListImp::RedrawRow(int32_t row) {
    XiObj* object = GetCObject();
    if (!object)
        return;
    LM lm = XiListLm(object);
    XiHandle<XiInterfaceImp> interface;
    GetInterface(interface);
    if (!editing_ || interface.IsEmpty() || interface->IsFocusMoving()) {
        RefreshRow(row);
        return;
    }
    // The focused cell keeps its editor: only the other cells are asked again.
    int32_t focusColumn = -1;
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    if (focus.IsSet() && focus->IsKindOf(XiCellImp::StaticTypeId())) {
        const auto& cell = static_cast<const XiCellImp&>(*focus);
        if (cell.GetListObject() == object && cell.GetRow() == row)
            focusColumn = cell.GetColumn();
    }
    for (int32_t column = 0; column < GetChildCount(); ++column)
        if (column != focusColumn)
            lm_cell_request(lm, kLmCell, row, column);
}

void XiCvAbstractListImp::AddChild(const XiHandle<XiControlImp>& child) {
    AttachChild(child, true);
}

void XiCvAbstractListImp::AttachChild(const XiHandle<XiControlImp>& child, bool tellInterface) {
    if (child.IsEmpty())
        return;
    const bool createdHere = IsCreated() && !child->IsCreated();
    XiResListImp::AddChild(child);
    XiCvInterfaceImp* interface = XiCvInterfaceOf(*this);
    if (createdHere && child->IsCreated()) {
        // A child of a running list is bound and refreshed at once.
        if (namesBound_ && interface && interface->GetContext().IsSet()) {
            const XiHandle<XiResVariableContextImp> context(interface->GetContext().Get());
            SendHookEvent(*child, [&](XiCvHookImp& hook) { hook.BindNames(context); });
        }
        if (refreshed_)
            SendHookEvent(*child, [](XiCvHookImp& hook) { hook.Refresh(); });
    }
    if (tellInterface && interface)
        interface->SyncColumnAdded(*this, *child);
}

bool XiCvAbstractListImp::OnContextMenu() {
    return XiCvContextMenu(*this, popupMenu_);
}

void XiCvAbstractListImp::ShowPopupMenuAt(const XiPoint& point) {
    XiCvContextMenuAt(*this, popupMenu_, point);
}

void XiCvAbstractListImp::OnActivate(const XiHandle<XiControlImp>& control) {
    XiHandle<XiControlImp> keep(this);
    RunEventAction(Event::kActivate);
    XiResListImp::OnActivate(control);
}

void XiCvAbstractListImp::SuspendDisplay() {
    wasVisible_ = IsShownItself() ? 1 : 0;
    SetShown(false);
}

void XiCvAbstractListImp::ResumeDisplay() {
    if (!wasVisible_)
        return;
    if (refreshed_)
        SetShown(true);
    else
        showPending_ = 1;
}
