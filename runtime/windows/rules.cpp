#include "runtime/windows/rules.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/application.h"
#include "runtime/windows/key_handler.h"
#include "runtime/windows/menu.h"
#include "runtime/windows/window.h"
#include "xin/main_frame.h"

namespace {

// The menu of a rule's target: the runtime window's menu bar, or the
// application's for the main frame's window; null without one.
XiMenuImp* MenuOf(XiWindowImp& target) {
    if (target.IsKindOf(XiCvWindowImp::StaticTypeId()))
        return static_cast<XiCvWindowImp&>(target).GetMenuBar().Get();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application || target.GetNativeWindow() != XinWindowMainFrameGet() || !target.GetNativeWindow())
        return nullptr;
    const XiHandleBase& menu = application->GetRuntimeMenuBar();
    if (menu.IsEmpty() || !menu.Get()->IsKindOf(XiMenuImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiMenuImp*>(menu.Get());
}

void EnableCommand(XiWindowImp& target, int32_t command, bool enabled) {
    const XiHandle<XiWindowImp> window(&target);
    if (XiMenuImp* menu = MenuOf(target))
        (void)menu->SetItemEnabled(window, command, enabled);
    else
        target.EnableMenuItem(command, enabled);
}

void EnableControl(XiWindowImp& target, int32_t id, bool enabled) {
    XiHandle<XiControlImp> control = target.LookupControl(id);
    if (control.IsEmpty() || control->IsEnabled() == enabled)
        return;
    control->SetEnabled(enabled);
    if (control->IsVisible()) {
        XiRect rect;
        control->GetRect(rect);
        target.InvalidateRect(&rect);
    }
}

} // namespace

XiCvFixedEnableImp::XiCvFixedEnableImp(XiResourceImp& reader, XiCvMenuImp* menuBar, bool enabled)
    : enabled_(enabled ? 1 : 0) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        const XiResKeywordId kind = reader.GetKeywordId();
        switch (kind) {
        case kXiKwRuleCommand: {
            const int32_t id = reader.GetInteger();
            if (menuBar && menuBar->FindItem(id).IsEmpty()) {
                reader.ReportInvalidValue();
                break;
            }
            targets_.push_back(Target{kind, id});
            break;
        }
        case kXiKwRuleControl:
        case kXiKwRuleMenuGroup:
            targets_.push_back(Target{kind, reader.GetInteger()});
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvFixedEnableImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    (void)context;
    const bool enabled = enabled_ != 0;
    for (const Target& t : targets_) {
        switch (t.kind) {
        case kXiKwRuleCommand:
            EnableCommand(target, t.id, enabled);
            break;
        case kXiKwRuleControl:
            EnableControl(target, t.id, enabled);
            break;
        default: {
            // A group the application defines is set everywhere; the
            // window menus' own groups are not kept yet.
            XiCvApplication* application = XiCvApplication::Get();
            if (application && application->HasMenuGroup(t.id))
                EnableMenuCommandInAllWindows(t.id, enabled);
            break;
        }
        }
    }
}

void XiCvMenuTextExprImp::Bind(const XiCvContext& context) {
    XiCvBindOrDrop(expression_, context);
}

void XiCvMenuTextExprImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    if (expression_.IsEmpty() || !target.HasMenu())
        return;
    XiValue value;
    expression_.Evaluate(value, XiExprContext(context), false);
    const XiString text = value.IsSet() ? value.AsString() : XiString();
    if (which_ == 0)
        target.SetMenuItemText(command_, text.c_str());
    else
        target.SetMenuItemHelp(command_, text.c_str());
}

void EnableMenuCommandInAllWindows(int32_t command, bool enabled) {
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        if (window->IsKindOf(XiCvWindowImp::StaticTypeId()) && !window->IsClosed())
            EnableCommand(*window, command, enabled);
    }
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return;
    const XiHandleBase& menu = application->GetRuntimeMenuBar();
    if (menu.IsSet() && menu.Get()->IsKindOf(XiMenuImp::StaticTypeId()))
        (void)static_cast<XiMenuImp*>(menu.Get())->SetItemEnabled(XiHandle<XiWindowImp>(), command, enabled);
}
