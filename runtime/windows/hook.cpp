/*
 * Passes tree events on to the hooks of the served control's children, and makes the hook a sender
 * asks for. A derived hook that leaves an event alone gets this forwarding; one that overrides the
 * event must call the base version if its children are still to hear of it. The walk over the
 * children and the handles that keep them alive are in ForEachChildHook.
 */
#include "runtime/windows/hook.h"

XiHandle<XiCvHookImp> MakeCvHook(XiControlImp& control) {
    XiHandle<XiHookImp> made;
    control.CreateHook(made, XiCvHookImp::StaticTypeId());
    // The control may have made no hook or one of another kind; both are answered as an empty
    // handle.
    if (!made.HoldsKind<XiCvHookImp>())
        return {};
    return XiHandle<XiCvHookImp>::Cast(made);
}

void XiCvHookImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.BindNames(context); });
}

void XiCvHookImp::Refresh() {
    ForEachChildHook([](XiCvHookImp& hook) { hook.Refresh(); });
}

void XiCvHookImp::Reserved() {
    ForEachChildHook([](XiCvHookImp& hook) { hook.Reserved(); });
}

void XiCvHookImp::ObjectChanged(const XiHandleArray& changes) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.ObjectChanged(changes); });
}

bool XiCvHookImp::RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) {
    bool any = false;
    ForEachChildHook([&](XiCvHookImp& hook) {
        // Collected in a flag, because returning at the first true would keep the event from the
        // later children.
        if (hook.RowChanged(buffer, oldRow, newRow))
            any = true;
    });
    return any;
}

void XiCvHookImp::WriteLayout(XiResNodeBuilder& builder) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.WriteLayout(builder); });
}

void XiCvHookImp::ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.ApplyLayout(reader, options); });
}

void XiCvHookImp::FormatChanged(const XiHandleArray& formats) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.FormatChanged(formats); });
}

void XiCvHookImp::WriteState(XiResNodeBuilder& builder) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.WriteState(builder); });
}

void XiCvHookImp::WindowBuilt(const XiHandle<XiCvContextImp>& context) {
    ForEachChildHook([&](XiCvHookImp& hook) { hook.WindowBuilt(context); });
}
