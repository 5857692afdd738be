/*
 * Builds the runtime boxes, layered boxes and groups from resource nodes and lets a group decide
 * whether focus may move. A group reads its actions and leave check from its node, its hook passes
 * on the binding of their names, and the focus functions then run them as possible vetoes.
 * RegisterRuntimeBoxes ties each type code to the creator that makes its control.
 */
#include "runtime/controls/box_controls.h"

#include "core/message_text.h"
#include "runtime/windows/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"

XiCvBoxImp::XiCvBoxImp(XiResourceImp& node, XiCvInterfaceImp* interface, bool horizontal)
    : XiResBoxImp(node, horizontal, XiHandle<XiResInterfaceImp>(interface)) {}

XiCvLayeredBoxesImp::XiCvLayeredBoxesImp(XiResourceImp& node, XiCvInterfaceImp* interface)
    : XiResLayeredBoxesImp(node, XiHandle<XiResInterfaceImp>(interface)) {}

// --- Group -----------------------------------------------------------------------

bool XiCvRunVetoGroup(const XiResAction& group, const XiControlImp& control) {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(control);
    // No actions or no interface means no veto, so focus moves freely.
    if (group.IsEmpty() || !itf)
        return false;
    XiResAction keep(group);
    // Unlike XiCvRunGroup, the outcome matters: the value starts as true, goes through the
    // actions, and is then judged together with their status.
    XiValue result(true);
    return XiCvIsVeto(keep->Execute(XiHandle<XiResVariableContextImp>(itf->GetContext()), result), result);
}

XiCvGroupImp::XiCvGroupImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    // A property that ReadProperty does not take is reported as unknown by the reading loop.
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvGroupImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwGroupReturnActions:
        XiCvReadGroup(returnActions_, node, interface);
        return true;
    case kXiKwGroupLeaveActions:
        XiCvReadGroup(leaveActions_, node, interface);
        return true;
    case kXiKwLeaveCheck:
        // A repeated leave check replaces the one read before.
        leaveCheck_ = std::make_unique<LeaveCheck>(node, interface);
        return true;
    default:
        return ReadGroupProperty(node);
    }
}

namespace {

// The group's hook: BindNames and Refresh go to the group; the events its
// members hear from their own parents stop here.
class XiCvGroupHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvGroupHookImp, XiCvHookImp)

public:
    // The hook does not keep the group alive, so it must not be used once the group is gone.
    explicit XiCvGroupHookImp(XiCvGroupImp* group) noexcept : XiCvHookImp(group), group_(group) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { group_->BindNames(context); }
    void Refresh() override { group_->Refresh(); }
    void ObjectChanged(const XiHandleArray&) override {}
    void WriteLayout(XiResNodeBuilder&) override {}
    void ApplyLayout(XiResourceImp&, const XiCvLayoutOptions&) override {}
    void WriteState(XiResNodeBuilder&) override {}
    void WindowBuilt(const XiHandle<XiCvContextImp>&) override {}

private:
    XiCvGroupImp* group_; // not counted
};

} // namespace

void XiCvGroupImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Other hook types go to the resource group's own answer, not straight to the control layer as
    // in XiCvMakeKindHook.
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvGroupHookImp>(this);
    else
        XiResGroupImp::CreateHook(out, hookType);
}

void XiCvGroupImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    XiCvBindGroup(returnActions_, context);
    XiCvBindGroup(leaveActions_, context);
    // The leave check is optional; empty action groups are skipped inside XiCvBindGroup.
    if (leaveCheck_)
        leaveCheck_->Bind(context);
}

void XiCvGroupImp::Refresh() {
    const XiHandleArray& references = GetMemberReferences();
    // Child and reference belong together by index. With 3 children and 2 references only the
    // first two pairs are looked at.
    const int32_t count = std::min(GetChildCount(), references.GetCount());
    XiHandle<XiControlImp> member;
    for (int32_t i = 0; i < count; ++i) {
        GetChild(member, i);
        if (member.IsSet())
            continue;
        auto* reference = references.AtAs<XiErrorImp>(i);
        // The reference is where the missing member is reported; without one there is nothing to
        // report on.
        if (!reference)
            continue;
        XiString message;
        LookupString(message, kXiMsgGroupMemberMissing);
        reference->Report(101, message);
    }
}

namespace {

// Holds the window while focus clauses run: they may close it.
XiHandle<XiWindowImp> WindowOf(const XiControlImp& control) {
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* itf = XiCvInterfaceOf(control))
        itf->GetWindow(window);
    return window;
}

} // namespace

bool XiCvGroupImp::CanLeaveFocus(const XiFocusEvent& record) {
    // Declared before keep, so it is released after it: the window outlasts this function's hold
    // on the group.
    const XiHandle<XiWindowImp> window = WindowOf(*this);
    XiHandle<XiControlImp> keep(this);
    // A veto by the actions ends the matter; the leave check is then not run.
    if (XiCvRunVetoGroup(leaveActions_, *this))
        return false;
    if (leaveCheck_) {
        // Asked only now, after the actions, since they may have changed where the group sits.
        // Without an interface the check is skipped and focus may leave.
        XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
        if (itf && !leaveCheck_->Run(record, itf->GetContext()))
            return false;
    }
    return true;
}

bool XiCvGroupImp::FocusKept() {
    const XiHandle<XiWindowImp> window = WindowOf(*this);
    XiHandle<XiControlImp> keep(this);
    // True when the actions raise no veto, and so also for a group without return actions.
    return !XiCvRunVetoGroup(returnActions_, *this);
}

// --- Registration ----------------------------------------------------------------

namespace {

// The direction is a template argument because the registered creators share one signature with no
// room for it; each value gives a function of its own.
template <bool kHorizontal>
XiHandle<XiImp>& MakeBox(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                         const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new XiCvBoxImp(node, XiCvCreatorInterface(first, second), kHorizontal));
    return out;
}

} // namespace

void RegisterRuntimeBoxes() {
    RegisterResMakeInfo(kXiTypeHorizontalBox, &MakeBox<true>);
    RegisterResMakeInfo(kXiTypeVerticalBox, &MakeBox<false>);
    // These two constructors take just the node and the interface, so the shared creator serves
    // them; the boxes need MakeBox for their third argument.
    RegisterResMakeInfo(kXiTypeLayeredBoxes, &XiCvMakeControl<XiCvLayeredBoxesImp>);
    RegisterResMakeInfo(kXiTypeGroup, &XiCvMakeControl<XiCvGroupImp>);
}
