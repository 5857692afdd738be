#include "xi/classes/control.h"

#include "xi/classes/interface.h"

void XiControlImp::GetInterface(XiHandle<XiInterfaceImp>& out) const {
    out.Reset();
    if (detached_)
        return;
    const XiControlImp* root = this;
    while (root->parent_)
        root = root->parent_;
    if (root->IsKindOf(XiInterfaceImp::StaticTypeId()))
        out.FromPointer(static_cast<XiInterfaceImp*>(const_cast<XiControlImp*>(root)));
}

void XiControlImp::SetAttribute(uint32_t mask, bool on) {
    attributes_ = on ? (attributes_ | mask) : (attributes_ & ~mask);
}
