/*
 * Gives the form its own event hook and refreshes a new child that joins a form already created.
 */
#include "runtime/controls/form.h"

#include "xi/classes/res_registry.h"

void XiCvFormImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvFormHookImp>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

void XiCvFormImp::AddChild(const XiHandle<XiControlImp>& child) {
    // Has to be read before the base adds the child, which may create it; afterwards IsCreated
    // could no longer tell that the child was new.
    const bool refresh = IsCreated() && child.IsSet() && !child->IsCreated();
    XiResFormImp::AddChild(child);
    if (refresh)
        SendHookEvent(*child, [](XiCvHookImp& hook) { hook.Refresh(); });
}

namespace {

XiHandle<XiImp>& MakeForm(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                          const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new XiCvFormImp(node, first, second));
    return out;
}

} // namespace

void RegisterRuntimeForms() {
    RegisterResMakeInfo(kXiTypeForm, &MakeForm);
}
