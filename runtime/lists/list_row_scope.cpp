// The data-bound list's row being edited as a row scope of its window's
// context.
#include "runtime/lists/list_row_scope.h"

#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"

void XiCvListRowScope::Create(XiCvInterfaceImp* interface, const XiError& errors) {
    const XiDbRowGroup& current = list_.current_.Group();
    // The window's scripts name the row being edited by its access rows' names.
    if (interface && current.IsSet() && interface->GetContext().IsSet() && context_.IsEmpty()) {
        context_ = interface->GetContext();
        context_->PushRowScope(current, list_.view_, XiDbClient(), errors, XiResAction());
    }
    list_.followers_.Register(interface); // detail lists of the window follow this list's current record
    list_.selection_.Create(context_.Get(), errors);
}

void XiCvListRowScope::Release() {
    list_.followers_.Unregister();
    const XiDbRowGroup& current = list_.current_.Group();
    if (context_.IsSet() && current.IsSet())
        (void)context_->PopRowScope(current.Get(), nullptr);
    if (context_.IsSet() && list_.selection_.GetView().IsSet())
        (void)context_->PopRowScope(list_.selection_.GetView()->GetRowGroup().Get(), nullptr);
    context_.Reset();
}
