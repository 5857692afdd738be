#include "runtime/controls/section.h"

#include "core/defs/resource_reader.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/form.h"
#include "runtime/controls/slider_control.h"
#include "runtime/windows/interface.h"

XiCvSectionImp::XiCvSectionImp(XiResourceImp& node, XiCvInterfaceImp& interface) {
    IncRef(); // what the properties make may hold the section meanwhile
    if (node.ExpectComposite()) {
        while (node.Next())
            if (!ReadSectionProperty(node, interface))
                node.ReportUnknownProperty();
    }
    DecRef();
}

bool XiCvSectionImp::ReadSectionProperty(XiResourceImp& node, XiCvInterfaceImp& interface) {
    switch (node.GetKeywordId()) {
    case kXiKwSectionName:
        SetSectionName(node.GetName());
        return true;
    case kXiKwSectionNumber:
        SetSectionNumber(node.GetInteger());
        return true;
    case kXiKwSection: {
        XiHandle<XiCvSectionBase> nested;
        interface.CreateSection(nested, node);
        if (nested.IsSet())
            AddChild(nested);
        return true;
    }
    default: {
        // The interface holds the control (a field in a form); the section
        // only names it.
        XiHandle<XiControlImp> control;
        if (interface.AddControlFromNode(control, node).IsEmpty())
            return false;
        AddChild(control);
        return true;
    }
    }
}

bool XiCvSectionImp::PassesTo(const XiControlImp& member) const {
    for (const XiTypeId kind :
         {XiCvFieldImp::StaticTypeId(), XiCvSliderImp::StaticTypeId(), XiCvFormImp::StaticTypeId()})
        if (member.IsKindOf(kind))
            return false;
    // A member whose parent is the section's own parent hears every event
    // from there already.
    const XiHandle<XiControlImp> own = GetParent();
    return own.IsEmpty() || member.GetParent().Get() != own.Get();
}

namespace {

class XiCvSectionHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvSectionHookImp, XiCvHookImp)

public:
    explicit XiCvSectionHookImp(XiCvSectionImp* section) noexcept : XiCvHookImp(section), section_(section) {}

    void BindNames(const XiHandle<XiResVariableContextImp>&) override {}
    void Refresh() override { section_->Refresh(); }
    void Reserved() override {
        ForMembers([](XiCvHookImp& hook) { hook.Reserved(); });
    }
    void ObjectChanged(const XiHandleArray&) override {}
    bool RowChanged(const XiDbRow& buffer, const XiDbRow& oldRow, const XiDbRow& newRow) override {
        bool any = false;
        ForMembers([&](XiCvHookImp& hook) { any = hook.RowChanged(buffer, oldRow, newRow) || any; });
        return any;
    }
    void WriteLayout(XiResNodeBuilder& builder) override {
        ForMembers([&](XiCvHookImp& hook) { hook.WriteLayout(builder); });
    }
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override {
        ForMembers([&](XiCvHookImp& hook) { hook.ApplyLayout(reader, options); });
    }
    void FormatChanged(const XiHandleArray& formats) override {
        ForMembers([&](XiCvHookImp& hook) { hook.FormatChanged(formats); });
    }
    void WriteState(XiResNodeBuilder& builder) override {
        ForMembers([&](XiCvHookImp& hook) { hook.WriteState(builder); });
    }
    void WindowBuilt(const XiHandle<XiCvContextImp>&) override {}

private:
    template <typename Send> void ForMembers(Send&& send) {
        XiHandle<XiControlImp> keep(section_);
        XiControlIterImp members(keep);
        for (members.First(); members.HasCurrent(); members.Next())
            if (section_->PassesTo(*members.Current()))
                SendHookEvent(*members.Current(), send);
    }

    XiCvSectionImp* section_; // not counted
};

} // namespace

void XiCvSectionImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<XiCvSectionHookImp>(this);
    else
        XiCvSectionBase::CreateHook(out, hookType);
}
