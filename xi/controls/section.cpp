/*
 * Fans visibility and enabled state out to a list of member controls. The definition constructor
 * finds the members by id in the interface and appends them through AddChild; ApplyVisibility and
 * SetEnabled then walk that list before storing the section's own flag.
 */
#include "xi/controls/section.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/controls/progress_bar.h"

// The qualified call hides the rectangle through the base and bypasses the section's override, so
// shown_ stays true and the section still counts as visible.
XiSectionImp::XiSectionImp(int32_t id) : XiSelfDrawnImp(id, XiRect{}) {
    // Its own rectangle only names the section.
    XiControlImp::ApplyVisibility(false);
}

void XiSectionImp::GetChild(XiHandle<XiControlImp>& out, int32_t index) const {
    if (index >= 0 && index < GetChildCount())
        out = XiHandle<XiControlImp>(members_[static_cast<size_t>(index)]);
    else
        out.Reset();
}

void XiSectionImp::SetEnabled(bool on) {
    for (XiControlImp* member : members_)
        member->SetEnabled(on);
    enabled_ = on;
}

void XiSectionImp::AddChild(const XiHandle<XiControlImp>& control) {
    if (control.IsNull())
        return;
    members_.push_back(control.Get());
    // Before creation the member keeps its own state.
    if (IsCreated())
        control->SetContainerShown(shown_);
}

void XiSectionImp::ApplyVisibility(bool shown) {
    if (shown == shown_)
        return;
    for (XiControlImp* member : members_)
        member->SetContainerShown(shown);
    shown_ = shown;
}

namespace {

constexpr int32_t kKwMember = 1571;

} // namespace

XiResSectionImp::XiResSectionImp(XiResourceImp& node, XiInterfaceImp& interface) : XiSectionImp(0) {
    // The extra reference keeps the release of self at the end of the block from being the last
    // one while the constructor still runs.
    IncRef();
    {
        XiHandle<XiControlImp> self(this);
        if (node.ExpectComposite()) {
            while (node.Next()) {
                if (node.GetKeywordId() == kKwMember) {
                    XiHandle<XiControlImp> member;
                    interface.FindById(member, node.GetInteger());
                    if (member.IsSet())
                        AddChild(member);
                } else if (!ReadControlProperty(node, self)) {
                    node.ReportUnknownProperty();
                }
            }
        }
    }
    DecRef();
}

void XiSectionImp::CollectSubtree(XiHandleArray& out) {
    // The members are collected through their own parents; collected here
    // too, each would give back its parent's reference twice.
    if (GetDefinition() || GetCObject())
        out.Append(Self());
}
