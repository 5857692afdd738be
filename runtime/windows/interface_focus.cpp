// Preparing a window's context, late children, the title, the focus checks
// and the relayout of the runtime interface.

#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/opener.h"
#include "runtime/windows/window.h"
#include "xi/classes/control_iter.h"
#include "xi/controls/button.h"
#include "xi/controls/form.h"
#include "xi/lib/focus.h"

namespace {

// The statement that opened the window, when one of the window-opening
// statements did; null otherwise.
XiCvWindowOpenerImp* WindowOpenerOf(const XiResAction& opener) {
    if (opener.IsEmpty() || !opener->IsKindOf(XiCvWindowOpenerImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvWindowOpenerImp*>(opener.Get());
}

} // namespace

void XiCvInterfaceImp::PrepareContext(bool finish) {
    XiHandle<XiControlImp> keep(this);
    const XiHandle<XiCvContextImp> context = context_;
    assert(context.IsSet());
    context->ReparentDefinitions(XiHandle<XiResVariableContextImp>(context));
    context->InitialiseVariables();
    context->BindScopes();
    if (finish)
        FinishPreparation();
}

void XiCvInterfaceImp::FinishPreparation() {
    // The values the window opens with are its starting point, not changes:
    // the change pass's first snapshot is taken here.
    XiChangedVariableList opening;
    assert(context_.IsSet());
    (void)context_->CollectChanges(opening);
}

void XiCvInterfaceImp::AddChild(const XiHandle<XiControlImp>& child) {
    const bool wasCreated = child.IsSet() && child->IsCreated();
    const bool open = IsCreated();
    XiInterfaceImp::AddChild(child);
    // A control added to an open window shows its data at once.
    if (open && !wasCreated && child.IsSet() && child->IsCreated())
        SendHookEvent(*child, [](XiCvHookImp& hook) { hook.Refresh(); });
}

namespace {

// The first form of the tree below control, depth first, of the name.
void FindFormBelow(XiHandle<XiFormImp>& out, const XiControlImp& control, const XiString& name) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < control.GetChildCount() && out.IsEmpty(); ++i) {
        control.GetChild(child, i);
        if (child.IsNull())
            continue;
        if (child->IsKindOf(XiFormImp::StaticTypeId())) {
            auto* form = static_cast<XiFormImp*>(child.Get());
            if (form->GetName().CompareString(name, true) == 0) {
                out = XiHandle<XiFormImp>(form);
                return;
            }
        }
        FindFormBelow(out, *child, name);
    }
}

} // namespace

void XiCvInterfaceImp::FindForm(XiHandle<XiFormImp>& out, const XiString& name) {
    out.Reset();
    FindFormBelow(out, *this, name);
}

void XiCvInterfaceImp::ShowTitle(const XiString& text) {
    // The application may name the window behind its title (ShowWinName,
    // ShowWinFile); in normal runs the suffix is empty.
    XiString suffix;
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    if (const XiCvApplication* application = XiCvApplication::Get(); application && window.IsSet())
        application->GetQualifiedName(suffix, window->GetName());
    SetText(suffix.IsEmpty() ? text : text + suffix);
}

void XiCvInterfaceImp::UpdateTitle() {
    if (titleExpression_.IsEmpty())
        return;
    XiValue title;
    titleExpression_.Evaluate(title, XiExprContext(context_), false);
    ShowTitle(title.IsSet() ? title.AsString() : XiString());
}

bool XiCvInterfaceImp::CanLeaveFocus() {
    if (!IsCreated())
        return true;
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsEmpty() || IsFocusMoving() || !modificationCheck_)
        return true;
    // Only a control that validates its input runs the leave events.
    if (!SendHookEvent(*focus, [](XiCvHookImp& hook) { return hook.NeedsFocusValidation(); }))
        return true;
    return xi_focus_check(GetCObject()) != 0;
}

bool XiCvInterfaceImp::CommitFocus() {
    if (!IsCreated())
        return true;
    // The class layer answers a focused cell with the control its column
    // made for it: the edit is committed through that control.
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsEmpty() || IsFocusMoving() || !modificationCheck_ || !focus->IsModified())
        return true;
    XiHandle<XiControlImp> keep(this);
    if (!MoveFocus(0))
        return false;
    return focus->MoveFocus(0);
}

void XiCvInterfaceImp::Relayout() {
    // The update that defers the layout runs it once at its end; what the
    // layout shows may have changed meanwhile.
    if (IsLayoutDeferred())
        context_->RequestChangePass();
    XiInterfaceImp::Relayout();
}

void XiCvInterfaceImp::BeforeCreate() {
    XiInterfaceImp::BeforeCreate();
    // The sets edit the lists' native definitions, so this comes first.
    for (int32_t i = 0; i < syncSets_.GetCount(); ++i)
        XiHandle<XiCvSyncSetBase>(syncSets_.AtAs<XiCvSyncSetBase>(i))->Attach(*this);
}

void RegisterInterfaceFocusCheck() {
    XiCvContextHooks hooks = GetContextHooks();
    hooks.interfaceMayProceed = [](XiCvInterfaceImp* owner) { return owner->CanLeaveFocus(); };
    SetContextHooks(hooks);
}

void XiCvInterfaceImp::GetOpenerTarget(XiHandle<XiControlImp>& out) const {
    out.Reset();
    if (const XiCvWindowOpenerImp* opener = WindowOpenerOf(openerAction_))
        opener->GetTarget(out);
}

void XiCvInterfaceImp::FindVariable(XiDbAccessRow& out, const XiString& name) const {
    assert(context_.IsSet());
    context_->FindAccessRow(out, name);
}

void XiCvInterfaceImp::FindObject(XiHandleBase& out, const XiString& name) {
    assert(context_.IsSet());
    XiDbView view;
    context_->FindView(view, name);
    out = view;
    if (out.IsSet())
        return;
    const XiHandle<XiControlImp> keep(this);
    XiControlIterImp children(keep);
    for (children.First(); children.HasCurrent() && out.IsEmpty(); children.Next())
        SendHookEvent(*children.Current(), [&](XiCvHookImp& hook) { hook.FindNamedObject(out, name); });
}

void XiCvInterfaceImp::ResumeFocus() {
    const XiResAction opening = openerAction_; // the accept actions may close this window
    XiCvWindowOpenerImp* opener = WindowOpenerOf(opening);
    if (!opener)
        return;
    const XiHandle<XiControlImp> keep(this);
    // A detail window's owner is its master.
    XiHandle<XiWindowImp> owner;
    if (const XiCvWindowImp* window = XiCvWindowOf(this))
        owner = window->GetOwner();
    XiHandle<XiControlImp> focus;
    if (owner.IsSet() && owner->GetInterface().IsSet())
        owner->GetInterface()->GetFocusControl(focus);
    if (focus.IsSet() && !focus->IsKindOf(XiInterfaceImp::StaticTypeId())) {
        const XiHandle<XiCvContextImp> context = context_;
        SendHookEvent(*focus, [&](XiCvHookImp& hook) { hook.ResumeFocus(context); });
    }
    (void)opener->RunAcceptActions();
}

void XiCvInterfaceImp::SetDetailButtonState(const XiString& name, bool on) {
    for (int32_t i = 0; i < detailButtons_.GetCount(); ++i) {
        auto* button = dynamic_cast<XiButtonImp*>(detailButtons_.At(i));
        // Window names are matched ignoring case everywhere else (a window
        // opened as "DETAIL" is found as "Detail"): its buttons follow it.
        if (button && detailButtons_.NameAt(i).CompareString(name, true) == 0)
            button->SetChecked(on);
    }
}
