#include "runtime/windows/menu.h"

#include "core/defs/resource_reader.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "runtime/app/start.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/key_handler.h"
#include "runtime/windows/rules.h"
#include "runtime/windows/window.h"
#include "script/actions/statement_results.h"
#include "script/model/action_group.h"
#include "script/model/script_definitions.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/toolbar.h"

namespace {

// A new menu's id list starts here; the constructors raise it to their first id.
constexpr int32_t kFirstListId = 1;

// The menu that dispatched the last command, held while its action runs.
XiHandle<XiCvMenuImp>& CurrentMenu() {
    static XiHandle<XiCvMenuImp> menu;
    return menu;
}

XiCvContext MakeMenuContext(const XiCvContext& parent) {
    XiCvContext context = XiMake<XiCvContextImp>();
    if (parent.IsSet())
        context->SetParent(XiHandle<XiResScopeImp>(parent.Get()));
    return context;
}

// An expression property of an item: bound in the menu's context; when
// constant, its value now (true); otherwise false, and the caller makes a
// rule of it.
bool ConstantValue(XiResourceImp& reader, const XiCvContext& context, ActionExpression& expression,
                   XiValue& value) {
    expression.Read(reader);
    // The probe reports nothing: a name that does not resolve yet may still
    // resolve when the rule binds, which reports what fails then.
    ActionExpression probe(expression);
    probe.ErrorReceiver = XiError();
    probe.SourceReference = XiResErrorReference();
    if (!probe.Bind(XiResScope(context), XiHandle<XiExprParserImp>()) || probe.Bound.IsEmpty() ||
        !probe.Bound->IsConstant())
        return false;
    probe.Evaluate(value, XiExprContext(context), false);
    return true;
}

bool IsTrue(const XiValue& value) {
    return value.IsSet() && value.AsBoolean();
}

} // namespace

// --- Menu actions and groups ------------------------------------------------------------

XiCvMenuActionImp::XiCvMenuActionImp(const XiCvMenuActionImp& other)
    : XiImp(other), command_(other.command_) {
    if (other.actions_.IsSet())
        other.actions_->Clone(actions_);
}

void XiCvMenuActionImp::Bind(const XiCvContext& context) {
    if (actions_.IsSet())
        actions_->Bind(XiResVariableContext(context));
}

void XiCvMenuActionImp::Run(const XiCvContext& context) {
    (void)XiCvRunActions(actions_, context);
}

int32_t XiCvMenuGroupImp::GetAt(int32_t index) const {
    return index >= 0 && index < GetCount() ? commands_[static_cast<size_t>(index)] : -1;
}

void XiCvMenuGroupImp::SetEnabled(XiWindowImp& target, bool enabled) const {
    const XiHandle<XiWindowImp> window(&target);
    XiMenuImp* menu = XiCvMenuOf(target);
    for (const int32_t command : commands_) {
        if (menu)
            (void)menu->SetItemEnabled(window, command, enabled);
        else
            target.EnableMenuItem(command, enabled);
    }
}

// --- The menu ---------------------------------------------------------------------------

XiCvMenuImp::XiCvMenuImp(const XiString& name, XiResourceImp& definition, const XiCvContext& context,
                         int32_t firstCommand)
    : XiCvMenuIds(kFirstListId), XiResMenuImp(name), context_(MakeMenuContext(context)) {
    ids_->RaiseNext(firstCommand);
    ReadDefinition(definition);
}

XiCvMenuImp::XiCvMenuImp()
    : XiCvMenuIds(kFirstListId), XiResMenuImp(XiString()), context_(MakeMenuContext(XiCvContext())) {}

XiCvMenuImp::XiCvMenuImp(const XiCvMenuImp& other) : XiCvMenuIds(*other.ids_), XiResMenuImp(other) {
    for (int32_t i = 0; i < other.actions_.GetCount(); ++i)
        actions_.Append(XiMake<XiCvMenuActionImp>(*other.actions_.AtAs<XiCvMenuActionImp>(i)));
    for (int32_t i = 0; i < other.rules_.GetCount(); ++i) {
        XiHandle<XiCvChangeImp> rule;
        other.rules_.AtAs<XiCvChangeImp>(i)->Clone(rule);
        rules_.Append(rule);
    }
    for (int32_t i = 0; i < other.groups_.GetCount(); ++i)
        groups_.Append(other.groups_.At(i));
    XiHandle<XiExprContextImp> copy;
    other.context_->Clone(copy);
    if (copy.IsSet() && copy->IsKindOf(XiCvContextImp::StaticTypeId()))
        context_ = XiCvContext(static_cast<XiCvContextImp*>(copy.Get()));
    else
        context_ = MakeMenuContext(XiCvContext());
}

XiCvMenuImp::~XiCvMenuImp() = default;

void XiCvMenuImp::ReadDefinition(XiResourceImp& definition) {
    IncRef(); // handles made while reading must not end the menu
    if (definition.ExpectComposite()) {
        while (definition.NextInOrder()) {
            if (!ReadProperty(definition))
                definition.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiCvMenuImp::ReadMenuBarProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwCvMenuItem:
    case kXiKwCvSubMenu:
        (void)InsertItem(XiCvMenuItemImp(reader, *this), -1);
        return true;
    case kXiKwSeparator:
        (void)InsertItem(XiResMenuItemImp(ids_->TakeNext()), -1);
        return true;
    case kXiKwToolBarGroup:
        ReadToolBar(reader);
        return true;
    case kXiKwNoRecordRule:
        rules_.Append(XiMake<XiCvMenuChangeNoRecordImp>(reader, this));
        return true;
    case kXiKwRecordDefinition:
        context_->ReadRowScope(reader, XiDbClient());
        return true;
    case kXiKwViewDefinition:
        context_->AddViewDefinition(reader, GlobalLookupScopeRef().Get());
        return true;
    default:
        return ReadScriptDefinition(reader, XiResVariableContext(context_));
    }
}

void XiCvMenuImp::ReadToolBar(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    XiString name;
    while (reader.NextInOrder()) {
        int32_t kind = 0;
        switch (reader.GetKeywordId()) {
        case kXiKwButton4:
            kind = XiToolBarButtonImp::kXiButtonPicture;
            break;
        case kXiKwButton5:
            kind = XiToolBarButtonImp::kXiButtonPicture5;
            break;
        case kXiKwButton6:
            kind = XiToolBarButtonImp::kXiButtonPicture6;
            break;
        default:
            (void)ReadToolBarProperty(reader, *ids_, name);
            continue;
        }
        XiError reference;
        reader.MakeErrorReference(reference);
        XiCvToolBarButtonImp button(reader, kind, *this);
        if (button.GetId() == 0) {
            XiString message;
            LookupString(message, kXiMsgButtonWithoutId);
            (void)reference->Report(101, message);
        } else if (!name.IsEmpty()) {
            (void)AddToolBarButton(name, button);
        }
    }
    if (name.IsEmpty())
        return;
    (void)XinToolbarApply(name.c_str());
    // The frame shows a tool bar it knows; nothing happens for another name.
    if (XinToolbarGet(name.c_str()))
        XinToolbarShow(name.c_str(), 1, nullptr);
}

void XiCvMenuImp::Bind(const XiCvContext& context) {
    if (context.IsSet())
        context_->SetParent(XiHandle<XiResScopeImp>(context.Get()));
    context_->ReparentDefinitions(XiResVariableContext(context_));
    context_->InitialiseVariables();
    context_->BindScopes();
    for (int32_t i = 0; i < rules_.GetCount(); ++i)
        rules_.AtAs<XiCvChangeImp>(i)->Bind(context_);
    for (int32_t i = 0; i < actions_.GetCount(); ++i)
        actions_.AtAs<XiCvMenuActionImp>(i)->Bind(context_);
}

void XiCvMenuImp::AddMenuAction(const XiHandle<XiCvMenuActionImp>& action) {
    if (action.IsEmpty())
        return;
    for (int32_t i = 0; i < actions_.GetCount(); ++i) {
        if (actions_.AtAs<XiCvMenuActionImp>(i)->GetCommand() == action->GetCommand()) {
            actions_.RemoveAt(i);
            break;
        }
    }
    actions_.Append(action);
}

XiCvMenuActionImp* XiCvMenuImp::FindMenuAction(int32_t command) const {
    for (int32_t i = 0; i < actions_.GetCount(); ++i) {
        XiCvMenuActionImp* action = actions_.AtAs<XiCvMenuActionImp>(i);
        if (action->GetCommand() == command)
            return action;
    }
    return nullptr;
}

bool XiCvMenuImp::DispatchCommand(int32_t command, const XiCvContext& context) {
    const XiHandle<XiCvMenuActionImp> action(FindMenuAction(command));
    if (action.IsEmpty())
        return false;
    if (context.IsSet() && context.Get() != context_.Get())
        context_->SetParent(XiHandle<XiResScopeImp>(context.Get()));
    CurrentMenu() = XiHandle<XiCvMenuImp>(this);
    const XiCvContext keep(context_);
    action->Run(keep);
    return true;
}

void XiCvMenuImp::Merge(const XiCvMenuImp& other) {
    const XinMenu* items = other.GetMenu();
    for (int32_t i = 0; items && i < items->count; ++i)
        (void)InsertItem(XiMenuItemImp(&items->items[i]), -1);
    for (int32_t i = 0; i < other.actions_.GetCount(); ++i)
        actions_.Append(other.actions_.At(i));
    for (int32_t i = 0; i < other.rules_.GetCount(); ++i)
        rules_.Append(other.rules_.At(i));
    for (int32_t i = 0; i < other.groups_.GetCount(); ++i) {
        const XiCvMenuGroupImp* group = other.groups_.AtAs<XiCvMenuGroupImp>(i);
        XiCvMenuGroupImp& mine = FindOrAddGroup(group->GetId());
        for (int32_t k = 0; k < group->GetCount(); ++k)
            mine.Add(group->GetAt(k));
    }
}

void XiCvMenuImp::Refresh(const XiHandle<XiWindowImp>& window) {
    if (window.IsEmpty())
        return;
    const XiHandle<XiCvMenuImp> self(this);
    XiCvContext context = context_;
    if (XiInterfaceImp* interface = window->GetInterface().Get();
        interface && interface->IsKindOf(XiCvInterfaceImp::StaticTypeId()))
        context = static_cast<XiCvInterfaceImp*>(interface)->GetContext();
    for (int32_t i = 0; i < rules_.GetCount(); ++i) {
        const XiHandle<XiCvChangeImp> rule(rules_.AtAs<XiCvChangeImp>(i));
        rule->Apply(*window, context);
    }
}

void XiCvMenuImp::ApplyRules() {
    const XiHandle<XiCvMenuImp> self(this);
    for (int32_t i = 0; i < rules_.GetCount(); ++i) {
        const XiHandle<XiCvChangeImp> rule(rules_.AtAs<XiCvChangeImp>(i));
        rule->ApplyToMenu(*this, context_);
    }
}

void XiCvMenuImp::EnableGroup(XiWindowImp& target, int32_t group, bool enabled) {
    if (const XiCvMenuGroupImp* found = FindGroup(group))
        found->SetEnabled(target, enabled);
}

XiCvMenuGroupImp* XiCvMenuImp::FindGroup(int32_t group) const {
    for (int32_t i = 0; i < groups_.GetCount(); ++i) {
        XiCvMenuGroupImp* found = groups_.AtAs<XiCvMenuGroupImp>(i);
        if (found->GetId() == group)
            return found;
    }
    return nullptr;
}

XiCvMenuGroupImp& XiCvMenuImp::FindOrAddGroup(int32_t group) {
    if (XiCvMenuGroupImp* found = FindGroup(group))
        return *found;
    const XiHandle<XiCvMenuGroupImp> made = XiMake<XiCvMenuGroupImp>(group);
    groups_.Append(made);
    return *made;
}

void XiCvMenuImp::RemoveGroup(int32_t group) {
    for (int32_t i = 0; i < groups_.GetCount(); ++i) {
        if (groups_.AtAs<XiCvMenuGroupImp>(i)->GetId() == group) {
            groups_.RemoveAt(i);
            return;
        }
    }
}

// --- Popup menus ------------------------------------------------------------------------

XiCvPopupMenuImp::XiCvPopupMenuImp(XiResourceImp& definition, const XiCvContext& context,
                                   int32_t firstCommand)
    : XiCvMenuImp() {
    if (context.IsSet())
        GetContext()->SetParent(XiHandle<XiResScopeImp>(context.Get()));
    GetIds().RaiseNext(firstCommand);
    ReadDefinition(definition);
}

XiCvPopupMenuImp::XiCvPopupMenuImp(const XiCvPopupMenuImp& other) : XiCvMenuImp(other), value_(other.value_) {
    if (other.actions_.IsSet())
        other.actions_->Clone(actions_);
}

bool XiCvPopupMenuImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kXiKwPopupActions:
        MakeGroupAction(actions_, reader, XiResVariableContext(GetContext()));
        return true;
    case kXiKwPopupValue:
        value_.Read(reader);
        return true;
    default:
        return ReadMenuBarProperty(reader);
    }
}

void XiCvPopupMenuImp::Bind(const XiCvContext& context) {
    XiCvMenuImp::Bind(context);
    XiCvBindOrDrop(value_, GetContext());
    if (actions_.IsSet())
        actions_->Bind(XiResVariableContext(GetContext()));
}

void XiCvPopupMenuImp::Run(int32_t value) {
    const XiHandle<XiCvMenuImp> self(this);
    const XiCvContext context = GetContext();
    if (!value_.IsEmpty())
        XiSetOutput(value_, XiResVariableContext(context), XiValue(value));
    (void)XiCvRunActions(actions_, context);
}

// --- Items and buttons --------------------------------------------------------------------

void XiCvReadCommandActions(XiResourceImp& reader, XiCvMenuImp& menu, int32_t command) {
    if (menu.FindMenuAction(command)) {
        XiString message;
        LookupString(message, kXiMsgDuplicateCommandActions, command);
        reader.ReportError(message);
    }
    XiResAction actions;
    MakeGroupAction(actions, reader, XiResVariableContext(menu.GetContext()));
    menu.AppendMenuAction(XiMake<XiCvMenuActionImp>(command, actions));
}

XiCvMenuItemImp::XiCvMenuItemImp(XiResourceImp& definition, XiCvMenuImp& menu) {
    IncRef();
    XiIdListImp& ids = menu.GetIds();
    int32_t id = ids.TakeNext();
    SetId(id);
    const XiCvContext& context = menu.GetContext();
    if (definition.ExpectComposite()) {
        while (definition.NextInOrder()) {
            const XiResKeywordId keyword = definition.GetKeywordId();
            switch (keyword) {
            case kXiKwItemText:
            case kXiKwItemHelp: {
                ActionExpression text;
                XiValue value;
                const uint8_t which = keyword == kXiKwItemText ? 0 : 1;
                if (!ConstantValue(definition, context, text, value))
                    menu.AddChangeRule(XiMake<XiCvMenuTextExprImp>(id, text, which));
                else if (which == 0)
                    SetText(value.IsSet() ? value.AsString() : XiString());
                else
                    SetHelp(value.IsSet() ? value.AsString() : XiString());
                break;
            }
            case kXiKwItemCheckExpression: {
                ActionExpression check;
                XiValue value;
                if (ConstantValue(definition, context, check, value))
                    SetChecked(IsTrue(value));
                else
                    menu.AddChangeRule(XiMake<XiCvMenuCheckExprImp>(id, check));
                break;
            }
            case kXiKwItemDisableExpression: {
                ActionExpression disable;
                XiValue value;
                if (ConstantValue(definition, context, disable, value))
                    SetEnabled(!IsTrue(value));
                else
                    menu.AddChangeRule(XiMake<XiCvMenuDisableExprImp>(id, disable));
                break;
            }
            case kXiKwSeparator:
                (void)InsertItem(XiResMenuItemImp(ids.TakeNext()), -1);
                break;
            case kXiKwCvMenuItem:
            case kXiKwCvSubMenu:
                (void)InsertItem(XiCvMenuItemImp(definition, menu), -1);
                break;
            case kXiKwItemGroup:
                menu.AddToGroup(definition.GetInteger(), id);
                break;
            case kXiKwCommandActions:
                XiCvReadCommandActions(definition, menu, id);
                break;
            default:
                if (!ReadItemProperty(definition, ids, id))
                    definition.ReportUnknownProperty();
                break;
            }
        }
    }
    SetId(id);
    DecRef();
}

XiCvToolBarButtonImp::XiCvToolBarButtonImp(XiResourceImp& definition, int32_t kind, XiCvMenuImp& menu) {
    IncRef();
    SetKind(kind);
    XiIdListImp& ids = menu.GetIds();
    int32_t id = GetId();
    if (definition.ExpectComposite()) {
        while (definition.NextInOrder()) {
            if (definition.GetKeywordId() == kXiKwCommandActions) {
                if (id == -1)
                    id = ids.TakeNext();
                XiCvReadCommandActions(definition, menu, id);
            } else if (!ReadButtonProperty(definition, ids, id)) {
                definition.ReportUnknownProperty();
            }
        }
    }
    SetId(id == -1 ? ids.TakeNext() : id);
    DecRef();
}

// --- The application's menus ----------------------------------------------------------------

const XiHandle<XiCvMenuImp>& XiCvCurrentMenu() {
    return CurrentMenu();
}

namespace {

XiCvMenuImp* AsMenu(const XiHandleBase& handle) {
    if (handle.IsEmpty() || !handle.Get()->IsKindOf(XiCvMenuImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvMenuImp*>(handle.Get());
}

XiHandle<XiWindowImp> MainFrameWindow() {
    XinWindow* frame = XinWindowMainFrameGet();
    return frame ? XiMake<XiWindowImp>(frame) : XiHandle<XiWindowImp>();
}

void MakeMenuBar(XiHandleBase& out, const XiString& name, XiResourceImp& resource, const XiCvContext& context,
                 int32_t firstCommand) {
    out = XiMake<XiCvMenuImp>(name, resource, context, firstCommand);
}

void MergeMenuBar(const XiHandleBase& into, const XiHandleBase& from) {
    XiCvMenuImp* target = AsMenu(into);
    const XiCvMenuImp* source = AsMenu(from);
    if (target && source)
        target->Merge(*source);
}

void AttachToMainFrame(const XiHandleBase& menuBar) {
    XiCvMenuImp* menu = AsMenu(menuBar);
    const XiHandle<XiWindowImp> frame = MainFrameWindow();
    if (menu && frame.IsSet())
        (void)menu->SetInWindow(frame, true);
}

void PrepareAndAttach(const XiHandleBase& menuBar, const XiCvContext& context) {
    XiCvMenuImp* menu = AsMenu(menuBar);
    if (!menu)
        return;
    menu->Bind(context);
    AttachToMainFrame(menuBar);
    const XiHandle<XiWindowImp> frame = MainFrameWindow();
    if (frame.IsSet())
        menu->Refresh(frame);
}

void MakePopupMenu(XiHandleBase& out, XiResourceImp& resource, const XiCvContext& context, int32_t first) {
    out = XiMake<XiCvPopupMenuImp>(resource, context, first);
}

int32_t ReserveCommandId(const XiHandleBase& menuBar) {
    XiCvMenuImp* menu = AsMenu(menuBar);
    return menu ? menu->GetIds().TakeNext() : 0;
}

void RefreshMenuBar(const XiHandleBase& menuBar) {
    XiCvMenuImp* menu = AsMenu(menuBar);
    const XiHandle<XiWindowImp> frame = MainFrameWindow();
    if (menu && frame.IsSet())
        menu->Refresh(frame);
}

void DispatchApplicationCommand(const XiHandleBase& menuBar, int32_t command, const XiCvContext& context) {
    const XiHandle<XiCvMenuImp> menu(AsMenu(menuBar));
    if (menu.IsSet())
        (void)menu->DispatchCommand(command, context);
}

void ClearCurrentMenu() {
    CurrentMenu().Reset();
}

// A popup over a window continues the ids after its window's menu bar.
void BuildPopupMenu(XiHandleBase& out, XiResourceImp& definition, const XiHandle<XiCvContextImp>& context,
                    XiWindowImp* window) {
    int32_t first = kXiFirstMenuCommandId;
    if (window && window->IsKindOf(XiCvWindowImp::StaticTypeId())) {
        const XiHandle<XiCvMenuImp>& bar = static_cast<XiCvWindowImp*>(window)->GetMenuBar();
        if (bar.IsSet())
            first = bar->GetIds().GetNext();
    }
    const XiHandle<XiCvPopupMenuImp> popup = XiMake<XiCvPopupMenuImp>(definition, context, first);
    popup->Bind(context);
    out = popup;
}

void ShowPopupMenu(const XiHandleBase& menu, XiWindowImp* window, const XiPoint& point, int32_t controlId) {
    if (!menu.IsSet() || !menu.Get()->IsKindOf(XiCvPopupMenuImp::StaticTypeId()))
        return;
    const XiHandle<XiCvPopupMenuImp> popup(static_cast<XiCvPopupMenuImp*>(menu.Get()));
    const XiHandle<XiWindowImp> keep(window);
    popup->Run(controlId);
    popup->ApplyRules();
    XiCvWindowImp* runtime = window && window->IsKindOf(XiCvWindowImp::StaticTypeId())
                                 ? static_cast<XiCvWindowImp*>(window)
                                 : nullptr;
    if (runtime)
        runtime->SetPopupMenu(popup);
    XinWindow* native = window ? window->GetNativeWindow() : nullptr;
    XinPoint at;
    at.vertical = point.vertical;
    at.horizontal = point.horizontal;
    const int32_t chosen = native ? XinWindowPopupMenuTrack(native, popup->GetMenu(), at) : 0;
    if (chosen <= 0 && runtime)
        runtime->SetPopupMenu(XiHandle<XiCvMenuImp>());
}

} // namespace

void RegisterRuntimeMenus() {
    XiCvStartHooks start = SetStartHooks(XiCvStartHooks{});
    start.makeMenuBar = &MakeMenuBar;
    start.mergeMenuBar = &MergeMenuBar;
    start.attachMenuBar = &PrepareAndAttach;
    start.makePopupMenu = &MakePopupMenu;
    start.reserveCommandId = &ReserveCommandId;
    (void)SetStartHooks(start);

    XiCvApplicationHooks application = SetApplicationHooks(XiCvApplicationHooks{});
    application.enableMenuCommandInAllWindows = &EnableMenuCommandInAllWindows;
    application.refreshMenuBar = &RefreshMenuBar;
    application.dispatchCommand = &DispatchApplicationCommand;
    application.clearCurrentMenu = &ClearCurrentMenu;
    (void)SetApplicationHooks(application);

    XiCvServiceHooks services = SetServiceHooks(XiCvServiceHooks{});
    services.attachMenuBar = &AttachToMainFrame;
    (void)SetServiceHooks(services);

    (void)SetPopupMenuHooks(XiCvPopupMenuHooks{&BuildPopupMenu, &ShowPopupMenu, &MergeMenuBar});
}
