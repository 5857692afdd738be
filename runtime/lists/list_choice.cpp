// Choosing a row of the data-bound list: the select and accept actions, the
// drop-down's initial keys and its closing after a choice.
#include "runtime/lists/list_choice.h"

#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"

XiCvInterfaceImp* XiCvListChoice::ActionInterface() const {
    return actionInterface_ ? actionInterface_ : list_.RuntimeInterface();
}

void XiCvListChoice::SetSelectAction(const XiResAction& group, XiCvInterfaceImp* interface) {
    selectAction_.Reset();
    hasSelectAction_ = group.IsSet();
    actionInterface_ = interface;
    if (group.IsEmpty())
        return;
    group->Clone(selectAction_);
    if (interface)
        selectAction_->Bind(XiHandle<XiResVariableContextImp>(interface->GetContext()));
}

void XiCvListChoice::RunSelectAction() {
    if (selectAction_.IsEmpty())
        return;
    XiCvInterfaceImp* interface = ActionInterface();
    XiResAction run(selectAction_); // the window may close while it runs
    if (interface)
        run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext()), XiValue());
}

void XiCvListChoice::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (acceptAction_.IsSet())
        acceptAction_->Bind(context);
}

void XiCvListChoice::Accept() {
    XiCvInterfaceImp* interface = ActionInterface();
    if (acceptAction_.IsEmpty() || !interface)
        return;
    XiHandle<XiControlImp> keep(&list_);
    XiResAction run(acceptAction_);
    run->Execute(XiHandle<XiResVariableContextImp>(interface->GetContext()), XiValue());
}

bool XiCvListChoice::Choose(int32_t index) {
    const XiDbView& view = list_.view_;
    if (view.IsEmpty())
        return false;
    XiDbRowGroup current = view->GetRowGroup();
    if (!view->GetRecordAt(index, current))
        return false;
    list_.focus_.SetIndex(index);
    XiHandle<XiControlImp> keep(&list_);
    RunSelectAction();
    if (dropDownMark_)
        if (XiCvInterfaceImp* interface = list_.RuntimeInterface()) {
            XiHandle<XiWindowImp> window;
            interface->GetWindow(window);
            if (window.IsSet())
                (void)window->Close(false);
        }
    return true;
}

bool XiCvListChoice::HasRowAction() const {
    return list_.rowAction_.IsSet() || selectAction_.IsSet();
}

void XiCvListChoice::ChooseRow() {
    XiCvInterfaceImp* interface = list_.RuntimeInterface();
    if (!interface)
        return;
    XiHandle<XiControlImp> keep(&list_);
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    // A row action installed at run time (a drop-down's) runs in its
    // opener's context; the definition's in the list's own.
    const bool atRunTime = list_.rowAction_.IsEmpty();
    const XiResAction action = atRunTime ? selectAction_ : list_.rowAction_;
    XiCvInterfaceImp* runIn = atRunTime && actionInterface_ ? actionInterface_ : interface;
    const XiHandle<XiCvContextImp> context = runIn->GetContext();
    if (action.IsEmpty() || context.IsEmpty())
        return;
    XiHandle<XiControlImp> owner(context->GetOwningInterface());
    if (atRunTime)
        context->SetOwningInterface(nullptr);
    // The action may move the focus; the control holding it is not asked
    // whether it may let it go.
    auto* owning = static_cast<XiCvInterfaceImp*>(owner.Get());
    if (owning)
        owning->SetModificationCheck(false);
    XiResAction run(action);
    run->Execute(XiHandle<XiResVariableContextImp>(context.Get()), XiValue());
    if (owning)
        owning->SetModificationCheck(true);
    if (atRunTime)
        context->SetOwningInterface(owning);
    if (dropDownMark_ && window.IsSet())
        (void)window->Close(false);
}
