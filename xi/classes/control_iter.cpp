#include "xi/classes/control_iter.h"

XiControlIterImp::XiControlIterImp(const XiHandle<XiControlImp>& control) {
    if (control.IsNull())
        return;
    const int32_t count = control->GetChildCount();
    children_.reserve(static_cast<size_t>(count > 0 ? count : 0));
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < count; ++i) {
        control->GetChild(child, i);
        children_.push_back(child.Get());
    }
}

bool XiControlIterImp::RemoveCurrent() {
    if (!HasCurrent())
        return false;
    XiControlImp* child = children_[static_cast<size_t>(index_)];
    children_.erase(children_.begin() + index_);
    if (child)
        child->Remove(); // may destroy the child: it is no longer in the snapshot
    return true;
}
