#include "runtime/controls/shortcut_bar.h"

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "runtime/windows/interface.h"
#include "xi/classes/event_records.h"
#include "xi/classes/res_registry.h"
#include "xin/controls/shortcut_bar.h"

namespace {

// 101 with the message at the place the reference keeps.
template <class... A> void ReportAt(const XiError& reference, int32_t id, const A&... args) {
    XiString message;
    LookupString(message, id, args...);
    if (reference.IsSet())
        reference->Report(101, message);
}

void ForgetExpression(ActionExpression& expression) {
    expression.Defined.Reset();
    expression.Bound.Reset();
}

bool IsConstantDefinition(const ActionExpression& expression) {
    return expression.Defined.IsSet() && expression.Defined->IsConstant();
}

// Reads every property of the node with read, reporting what it declines.
template <class Read> void ReadAll(XiResourceImp& node, Read read) {
    if (!node.ExpectComposite())
        return;
    while (node.NextInOrder())
        if (!read(node))
            node.ReportUnknownProperty();
}

} // namespace

// --- Entry ----------------------------------------------------------------------------

XiCvShortcutBarEntryImp::XiCvShortcutBarEntryImp(XiShortcutBarSectionImp* section, XiResourceImp& node,
                                                 XiCvInterfaceImp* interface)
    : XiResShortcutBarEntryImp(section) {
    XiError reference;
    node.MakeErrorReference(reference);
    IncRef(); // what the properties make may hold the entry
    ReadAll(node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
    DecRef();
    if (GetText().IsEmpty() && text_.Defined.IsEmpty())
        ReportAt(reference, kXiMsgRequiredMissing, "Text", "Entry");
}

bool XiCvShortcutBarEntryImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwControlText:
        text_.Read(node);
        return true;
    case kXiKwControlActions:
        XiCvReadGroup(actions_, node, interface);
        return true;
    default:
        return XiResShortcutBarEntryImp::ReadProperty(node);
    }
}

XiControlImp* XiCvShortcutBarEntryImp::Bar() const {
    return GetOwner() ? GetOwner()->GetOwner() : nullptr;
}

void XiCvShortcutBarEntryImp::BindNames() {
    XiControlImp* bar = Bar();
    XiCvInterfaceImp* itf = bar ? XiCvInterfaceOf(*bar) : nullptr;
    if (!itf)
        return;
    const XiResVariableContext context(itf->GetContext().Get());
    XiCvBindGroup(actions_, context);
    if (text_.Defined.IsEmpty())
        return;
    XiCvBindExpression(text_, context);
    if (text_.IsEmpty())
        return;
    const XiValue value = XiCvEvaluate(text_, *bar);
    if (value.IsSet())
        SetText(value.AsString());
    if (IsConstantDefinition(text_))
        ForgetExpression(text_);
}

void XiCvShortcutBarEntryImp::RefreshDependents(const XiHandleArray& changes) {
    XiControlImp* bar = Bar();
    if (!bar || text_.IsEmpty() || !XiCvRefersTo(changes, *bar, {&text_}))
        return;
    const XiValue value = XiCvEvaluate(text_, *bar);
    if (value.IsSet())
        SetText(value.AsString());
    GetOwner()->SetEntryText(*this);
}

void XiCvShortcutBarEntryImp::Execute() {
    XiControlImp* bar = Bar();
    XiCvInterfaceImp* itf = bar ? XiCvInterfaceOf(*bar) : nullptr;
    if (actions_.IsEmpty() || !itf)
        return;
    const XiHandle<XiControlImp> keep(bar);
    const XiResAction actions(actions_);
    XiValue result(true);
    (void)actions->Execute(XiResVariableContext(itf->GetContext().Get()), result);
}

// --- Section --------------------------------------------------------------------------

XiCvShortcutBarSectionImp::XiCvShortcutBarSectionImp(XiShortcutBarImp* bar, XiResourceImp& node,
                                                     XiCvInterfaceImp* interface)
    : XiResShortcutBarSectionImp(bar) {
    XiError reference;
    node.MakeErrorReference(reference);
    IncRef();
    ReadAll(node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
    DecRef();
    if (GetText().IsEmpty())
        ReportAt(reference, kXiMsgRequiredMissing, "Text", "Section");
}

bool XiCvShortcutBarSectionImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwShortcutEntry: {
        XiError reference;
        node.MakeErrorReference(reference);
        auto entry = XiMake<XiCvShortcutBarEntryImp>(this, node, interface);
        if (GetOwner() && GetOwner()->CheckBitmapSizes(entry->GetSmallBitmap(), entry->GetLargeBitmap()))
            AppendEntry(XiHandle<XiShortcutBarEntryImp>(entry.Get()));
        else
            ReportAt(reference, kXiMsgShortcutIcons);
        return true;
    }
    case 1525:
        color_.Read(node);
        return true;
    default:
        return XiResShortcutBarSectionImp::ReadProperty(node);
    }
}

void XiCvShortcutBarSectionImp::ShowColor() {
    XiControlImp* bar = GetOwner();
    const XiValue value = bar ? XiCvEvaluate(color_, *bar) : XiValue();
    if (value.IsSet())
        SetColor(XiColor(static_cast<uint32_t>(value.AsLongInt())));
}

void XiCvShortcutBarSectionImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    if (color_.Defined.IsEmpty())
        return;
    XiCvBindExpression(color_, context);
    if (color_.IsEmpty())
        return;
    ShowColor();
    if (IsConstantDefinition(color_))
        ForgetExpression(color_);
}

void XiCvShortcutBarSectionImp::RefreshDependents(const XiHandleArray& changes) {
    XiControlImp* bar = GetOwner();
    if (!bar)
        return;
    if (!color_.IsEmpty() && XiCvRefersTo(changes, *bar, {&color_}))
        ShowColor();
    for (int32_t i = 0; i < GetEntryCount(); ++i)
        static_cast<XiCvShortcutBarEntryImp*>(GetEntry(i))->RefreshDependents(changes);
}

// --- Bar ------------------------------------------------------------------------------

XiCvShortcutBarImp::XiCvShortcutBarImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiError reference;
    node.MakeErrorReference(reference);
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
    if (GetBarText().IsEmpty())
        ReportAt(reference, kXiMsgRequiredMissing, "Text", "ShortcutBar");
}

bool XiCvShortcutBarImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    if (node.GetKeywordId() != kXiKwShortcutSection)
        return XiResShortcutBarImp::ReadProperty(node);
    auto section = XiMake<XiCvShortcutBarSectionImp>(this, node, interface);
    XiShortcutBarImp::InsertSection(XiHandle<XiShortcutBarSectionImp>(section.Get()), GetSectionCount());
    return true;
}

void XiCvShortcutBarImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvShortcutBarHookImp>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

void XiCvShortcutBarImp::InsertSection(const XiHandle<XiShortcutBarSectionImp>& section, int32_t index) {
    if (section.IsSet())
        section->NotifyEntries();
    XiShortcutBarImp::InsertSection(section, index);
}

bool XiCvShortcutBarImp::ExecuteEntry(int32_t id) {
    for (int32_t i = 0; i < GetSectionCount(); ++i) {
        XiShortcutBarSectionImp* section = GetSection(i);
        for (int32_t j = 0; j < section->GetEntryCount(); ++j) {
            if (section->GetEntry(j)->GetId() == id) {
                static_cast<XiCvShortcutBarEntryImp*>(section->GetEntry(j))->Execute();
                return true;
            }
        }
    }
    return false;
}

bool XiCvShortcutBarImp::OnSectionNotify(const XiNotify37Record& record) {
    for (int32_t i = 0; i < GetSectionCount(); ++i) {
        if (XinShortcutSectionListIs(GetSection(i)->GetNative(), static_cast<int32_t>(record.first))) {
            SetFocus();
            return true;
        }
    }
    return false;
}

void XiCvShortcutBarImp::BindNames(const XiHandle<XiResVariableContextImp>& context) {
    for (int32_t i = 0; i < GetSectionCount(); ++i)
        static_cast<XiCvShortcutBarSectionImp*>(GetSection(i))->BindNames(context);
}

void XiCvShortcutBarImp::RefreshDependents(const XiHandleArray& changes) {
    for (int32_t i = 0; i < GetSectionCount(); ++i)
        static_cast<XiCvShortcutBarSectionImp*>(GetSection(i))->RefreshDependents(changes);
}

void RegisterRuntimeShortcutBars() {
    RegisterResMakeInfo(kXiTypeShortcutBar, &XiCvMakeControl<XiCvShortcutBarImp>);
}
