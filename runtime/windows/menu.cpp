#include "runtime/windows/menu.h"

#include "core/defs/resource_reader.h"
#include "runtime/windows/key_handler.h"

void XiCvMenuActionImp::Bind(const XiCvContext& context) {
    if (actions_.IsSet())
        actions_->Bind(XiResVariableContext(context));
}

XiCvMenuImp::XiCvMenuImp(const XiString& name, XiResourceImp& definition, const XiCvContext& context,
                         int32_t firstCommand)
    : XiCvMenuIds(firstCommand), XiResMenuImp(name, definition, *ids_) {
    (void)context; // the menu's own rules, which would run in it, are not kept yet
}

XiCvMenuImp::XiCvMenuImp(const XiCvMenuImp& other) : XiCvMenuIds(*other.ids_), XiResMenuImp(other) {
    for (int32_t i = 0; i < other.actions_.GetCount(); ++i)
        actions_.Append(other.actions_.At(i));
}

void XiCvMenuImp::AddMenuAction(const XiHandle<XiCvMenuActionImp>& action) {
    if (action.IsEmpty())
        return;
    for (int32_t i = 0; i < actions_.GetCount(); ++i) {
        if (actions_.AtAs<XiCvMenuActionImp>(i)->GetCommand() == action->GetCommand()) {
            actions_.RemoveAt(i);
            actions_.InsertAt(action, i);
            return;
        }
    }
    actions_.Append(action);
}

bool XiCvMenuImp::DispatchCommand(int32_t command, const XiCvContext& context) {
    for (int32_t i = 0; i < actions_.GetCount(); ++i) {
        const XiHandle<XiCvMenuActionImp> action(actions_.AtAs<XiCvMenuActionImp>(i));
        if (action->GetCommand() != command)
            continue;
        (void)XiCvRunActions(action->GetActions(), context);
        return true;
    }
    return false;
}
