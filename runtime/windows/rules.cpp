#include "runtime/windows/rules.h"

#include "core/defs/resource_reader.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "runtime/app/application.h"
#include "runtime/windows/key_handler.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/window.h"
#include "xin/main_frame.h"

namespace {

void EnableCommand(XiWindowImp& target, int32_t command, bool enabled) {
    const XiHandle<XiWindowImp> window(&target);
    if (XiMenuImp* menu = XiCvMenuOf(target))
        (void)menu->SetItemEnabled(window, command, enabled);
    else
        target.EnableMenuItem(command, enabled);
}

// Whether the focus control is the control or lies inside it (a cell of a
// list, a column's cell), so that disabling the control strands the focus.
bool HoldsFocus(const XiHandle<XiControlImp>& focus, const XiControlImp* control) {
    XiHandle<XiControlImp> at = focus;
    while (at.IsSet()) {
        if (at.Get() == control)
            return true;
        at = at->GetParent();
    }
    return false;
}

} // namespace

XiMenuImp* XiCvMenuOf(XiWindowImp& target) {
    if (target.IsKindOf(XiCvWindowImp::StaticTypeId()))
        return static_cast<XiCvWindowImp&>(target).GetMenuBar().Get();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || !target.GetNativeWindow() || target.GetNativeWindow() != XinWindowMainFrameGet())
        return nullptr;
    const XiHandleBase& menu = application->GetMenuBar();
    if (menu.IsEmpty() || !menu.Get()->IsKindOf(XiMenuImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiMenuImp*>(menu.Get());
}

// --- Targets ----------------------------------------------------------------------------

void XiCvEnableMenuItemImp::Apply(XiWindowImp& target, bool enabled) {
    EnableCommand(target, GetId(), enabled);
}

void XiCvEnableMenuGroupImp::Apply(XiWindowImp& target, bool enabled) {
    XiCvApplication* application = XiCvApplication::Get();
    if (application && application->HasMenuGroup(GetId())) {
        EnableMenuCommandInAllWindows(GetId(), enabled);
        return;
    }
    XiMenuImp* menu = XiCvMenuOf(target);
    if (menu && menu->IsKindOf(XiCvMenuImp::StaticTypeId()))
        static_cast<XiCvMenuImp*>(menu)->EnableGroup(target, GetId(), enabled);
}

void XiCvEnableControlImp::Apply(XiWindowImp& target, bool enabled) {
    XiHandle<XiControlImp> control = target.LookupControl(GetId());
    if (control.IsEmpty())
        return;
    if (!enabled && target.GetInterface().IsSet()) {
        XiInterfaceImp& interface = *target.GetInterface();
        const XiHandle<XiControlImp> keep(&interface);
        XiHandle<XiControlImp> focus;
        interface.GetFocusControl(focus);
        // The focus leaves first: a disabled control cannot give it up.
        if (!interface.IsFocusMoving() && HoldsFocus(focus, control.Get()))
            (void)interface.MoveFocus(0);
    }
    if (control->IsEnabled() == enabled)
        return;
    control->SetEnabled(enabled);
    if (control->IsVisible()) {
        XiRect rect;
        control->GetRect(rect);
        target.InvalidateRect(&rect);
    }
}

// --- Enable rules -------------------------------------------------------------------------

XiCvEnableImp::XiCvEnableImp(const XiCvEnableImp& other) : XiCvChangeImp(other) {
    for (int32_t i = 0; i < other.targets_.GetCount(); ++i)
        targets_.Append(other.targets_.At(i));
}

void XiCvEnableImp::ApplyAll(XiWindowImp& target, bool enabled) {
    for (int32_t i = 0; i < targets_.GetCount(); ++i) {
        const XiHandle<XiCvEnableItemImp> item(targets_.AtAs<XiCvEnableItemImp>(i));
        item->Apply(target, enabled);
    }
}

bool XiCvEnableImp::ReadTarget(XiResourceImp& reader, XiMenuImp* menuBar) {
    switch (reader.GetKeywordId()) {
    case kXiKwRuleCommand: {
        const int32_t id = reader.GetInteger();
        if (menuBar && menuBar->FindItem(id).IsEmpty())
            reader.ReportInvalidValue();
        else
            targets_.Append(XiMake<XiCvEnableMenuItemImp>(id));
        return true;
    }
    case kXiKwRuleControl:
        targets_.Append(XiMake<XiCvEnableControlImp>(reader.GetInteger()));
        return true;
    case kXiKwRuleMenuGroup:
        targets_.Append(XiMake<XiCvEnableMenuGroupImp>(reader.GetInteger()));
        return true;
    default:
        return false;
    }
}

XiCvFixedEnableImp::XiCvFixedEnableImp(XiResourceImp& reader, XiMenuImp* menuBar, bool enabled)
    : enabled_(enabled ? 1 : 0) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        if (!ReadTarget(reader, menuBar))
            reader.ReportUnknownProperty();
    }
}

void XiCvFixedEnableImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    (void)context;
    ApplyAll(target, enabled_ != 0);
}

void XiCvFixedEnableImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvFixedEnableImp>(*this);
}

XiCvExprEnableImp::XiCvExprEnableImp(XiResourceImp& reader, XiMenuImp* menuBar) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        const XiResKeywordId id = reader.GetKeywordId();
        if (id == kXiKwRuleCondition || id == kXiKwRuleConditionAlt)
            condition_.Read(reader);
        else if (!ReadTarget(reader, menuBar))
            reader.ReportUnknownProperty();
    }
}

void XiCvExprEnableImp::Bind(const XiCvContext& context) {
    XiCvBindOrDrop(condition_, context);
}

void XiCvExprEnableImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    if (condition_.IsEmpty())
        return;
    XiValue value;
    condition_.Evaluate(value, XiExprContext(context), false);
    ApplyAll(target, value.IsSet() && value.AsBoolean());
}

void XiCvExprEnableImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvExprEnableImp>(*this);
}

// --- Expression rules of one command --------------------------------------------------------

void XiCvMenuExprRuleImp::Bind(const XiCvContext& context) {
    XiCvBindOrDrop(expression_, context);
}

bool XiCvMenuExprRuleImp::Evaluate(XiValue& out, const XiCvContext& context) {
    if (expression_.IsEmpty())
        return false;
    expression_.Evaluate(out, XiExprContext(context), false);
    return true;
}

bool XiCvMenuTextExprImp::Text(XiString& out, const XiCvContext& context) {
    XiValue value;
    if (!Evaluate(value, context))
        return false;
    out = value.IsSet() ? value.AsString() : XiString();
    return true;
}

void XiCvMenuTextExprImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    XiString text;
    if (!target.HasMenu() || !Text(text, context))
        return;
    if (which_ == 0)
        target.SetMenuItemText(GetCommand(), text.c_str());
    else
        target.SetMenuItemHelp(GetCommand(), text.c_str());
}

void XiCvMenuTextExprImp::ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) {
    XiString text;
    const XiHandle<XiMenuItemImp> item = menu.FindItem(GetCommand());
    if (item.IsEmpty() || !Text(text, context))
        return;
    if (which_ == 0)
        item->SetText(text);
    else
        item->SetHelp(text);
}

void XiCvMenuTextExprImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvMenuTextExprImp>(*this);
}

void XiCvMenuCheckExprImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    XiValue value;
    if (Evaluate(value, context))
        target.CheckMenuItem(GetCommand(), value.IsSet() && value.AsBoolean());
}

void XiCvMenuCheckExprImp::ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) {
    XiValue value;
    const XiHandle<XiMenuItemImp> item = menu.FindItem(GetCommand());
    if (item.IsSet() && Evaluate(value, context))
        item->SetChecked(value.IsSet() && value.AsBoolean());
}

void XiCvMenuCheckExprImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvMenuCheckExprImp>(*this);
}

void XiCvMenuDisableExprImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    XiValue value;
    if (Evaluate(value, context))
        target.EnableMenuItem(GetCommand(), !(value.IsSet() && value.AsBoolean()));
}

void XiCvMenuDisableExprImp::ApplyToMenu(XiCvMenuImp& menu, const XiCvContext& context) {
    XiValue value;
    const XiHandle<XiMenuItemImp> item = menu.FindItem(GetCommand());
    if (item.IsSet() && Evaluate(value, context))
        item->SetEnabled(!(value.IsSet() && value.AsBoolean()));
}

void XiCvMenuDisableExprImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvMenuDisableExprImp>(*this);
}

// --- No-record rule ---------------------------------------------------------------------------

XiCvMenuChangeNoRecordImp::XiCvMenuChangeNoRecordImp(XiResourceImp& reader, XiMenuImp* menu) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwRuleCommand:
            command_ = reader.GetInteger();
            if (menu && menu->FindItem(command_).IsEmpty())
                reader.ReportInvalidValue();
            break;
        case kXiKwRuleTable:
            tableName_ = reader.GetName();
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvMenuChangeNoRecordImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    XiHandle<XiDbTableImp> table;
    FindTableOf(table, context.Get(), tableName_, nullptr);
    bool enabled = false;
    if (table.IsSet() && table->IsOpen()) {
        const XiDbView view = XiMake<XiDbViewImp>(*table);
        XiDbRowGroup row = XiMake<XiDbRowGroupImp>(*table);
        enabled = view->First(row);
    }
    EnableCommand(target, command_, enabled);
}

void XiCvMenuChangeNoRecordImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvMenuChangeNoRecordImp>(*this);
}

// --- Every window -----------------------------------------------------------------------------

void EnableMenuCommandInAllWindows(int32_t command, bool enabled) {
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        if (window->IsKindOf(XiCvWindowImp::StaticTypeId()) && !window->IsClosed())
            EnableCommand(*window, command, enabled);
    }
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    const XiHandleBase& menu = application->GetMenuBar();
    if (menu.IsSet() && menu.Get()->IsKindOf(XiMenuImp::StaticTypeId()))
        (void)static_cast<XiMenuImp*>(menu.Get())->SetItemEnabled(XiHandle<XiWindowImp>(), command, enabled);
}
