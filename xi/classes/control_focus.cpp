#include <cstddef>
#include <vector>

#include "xi/classes/control.h"
#include "xi/classes/control_iter.h"
#include "xi/classes/interface.h"
#include "xin/app.h"

// The focus order of a control tree: the next-focus ids that the C-level
// library follows when the user moves the focus on.

namespace {

bool TakesFocusAlone(int32_t kind) {
    return kind == kXiFocusSelf || kind == kXiFocusList;
}

// The children of parent as a list of raw pointers (the parent holds them).
std::vector<XiControlImp*> Siblings(const XiHandle<XiControlImp>& parent) {
    XiControlIterImp iter(parent);
    std::vector<XiControlImp*> out;
    for (iter.First(); iter.HasCurrent(); iter.Next())
        out.push_back(iter.Current());
    return out;
}

int32_t IndexOf(const std::vector<XiControlImp*>& siblings, const XiControlImp* control) {
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] == control)
            return static_cast<int32_t>(i);
    }
    return -1;
}

} // namespace

int32_t XiControlImp::FirstTabStop() {
    return TakesFocusAlone(GetFocusKind()) ? GetId() : -1;
}

int32_t XiControlImp::GivenFocusLink() const {
    const int32_t next = GetNextFocusId();
    return !focusLinkSet_ && next == GetId() ? 0 : next;
}

int32_t XiControlImp::LinkTabOrder(int32_t id) {
    if (!TakesFocusAlone(GetFocusKind()))
        return id;
    if (GivenFocusLink() == 0)
        SetNextFocusId(id);
    return GetId();
}

void XiControlImp::BuildTabOrder() {
    const int32_t kind = GetFocusKind();
    if (inLayoutBox_ && kind != kXiFocusContainer)
        return; // the box links this control and what it holds
    CheckExplicitFocusId();
    if (GivenFocusLink() == 0 && kind != kXiFocusNone) {
        XiHandle<XiControlImp> next;
        if (kind == kXiFocusSelf)
            FindNextFocusSibling(next);
        else
            FindNextFocusContainer(next);
        if (next.IsSet())
            SetNextFocusId(next->GetId());
    }
    ForEachChild(&XiControlImp::BuildTabOrder);
}

void XiControlImp::CheckExplicitFocusId() {
    const int32_t next = GivenFocusLink();
    if (next == 0 || next == -1)
        return;
    XiHandle<XiControlImp> root(this);
    for (XiHandle<XiControlImp> up = GetParent(); up.IsSet(); up = up->GetParent())
        root = up;
    XiInterfaceImp* itf =
        root->IsKindOf(XiInterfaceImp::StaticTypeId()) ? static_cast<XiInterfaceImp*>(root.Get()) : nullptr;
    if (root->GetId() == next) {
        if (itf)
            itf->ReportFocusRootError(GetId(), next);
        else
            XinError(kXiErrFocusIdNamesRoot, 0, GetId());
        SetNextFocusId(0);
        return;
    }
    XiHandle<XiControlImp> target;
    root->FindById(target, next);
    if (target.IsSet())
        return; // an explicit link to a control of the tree stays
    if (itf)
        itf->ReportMissingFocusId(GetId(), next);
    else
        XinError(kXiErrMissingFocusId, 0, GetId());
    SetNextFocusId(0);
}

void XiControlImp::FindNextFocusSibling(XiHandle<XiControlImp>& out) {
    out.Reset();
    const XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsNull())
        return; // the root has no siblings to pass the focus to
    const std::vector<XiControlImp*> siblings = Siblings(parent);
    const int32_t self = IndexOf(siblings, this);
    if (self < 0)
        return;
    const int32_t count = static_cast<int32_t>(siblings.size());
    if (parent->GetFocusKind() == kXiFocusContainer) {
        // Inside a container the focus goes to the next child that takes it,
        // and after the last one leaves the container. A child outside the
        // focus order (a form's prompt) is passed over: linked to it, the
        // focus would stop on nothing the user can see.
        for (int32_t next = self + 1; next < count; ++next) {
            XiControlImp* sibling = siblings[static_cast<size_t>(next)];
            if (sibling->GetFocusKind() != kXiFocusNone) {
                out.FromPointer(sibling);
                return;
            }
        }
        parent->FindNextFocusSibling(out);
        return;
    }
    for (int32_t step = 1; step <= count; ++step) {
        XiControlImp* sibling = siblings[static_cast<size_t>((self + step) % count)];
        const int32_t kind = sibling->GetFocusKind();
        if (TakesFocusAlone(kind) || sibling == this) {
            out.FromPointer(sibling);
            return;
        }
        if (kind == kXiFocusContainer && sibling->GetChildCount() > 0) {
            sibling->GetChild(out, 0); // the focus enters at the first child
            return;
        }
    }
}

void XiControlImp::FindNextFocusContainer(XiHandle<XiControlImp>& out) {
    out.Reset();
    const XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsNull())
        return;
    const std::vector<XiControlImp*> siblings = Siblings(parent);
    const int32_t self = IndexOf(siblings, this);
    if (self < 0)
        return;
    const int32_t count = static_cast<int32_t>(siblings.size());
    for (int32_t step = 1; step <= count; ++step) {
        XiControlImp* sibling = siblings[static_cast<size_t>((self + step) % count)];
        const int32_t kind = sibling->GetFocusKind();
        if (kind == kXiFocusContainer || kind == kXiFocusList || sibling == this) {
            out.FromPointer(sibling);
            return;
        }
    }
}
