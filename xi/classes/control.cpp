#include "xi/classes/control.h"

#include "xi/classes/event_records.h"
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

void XiControlImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    if (GetId() == id) {
        out.FromPointer(this);
        return;
    }
    out.Reset();
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsNull())
            continue;
        child->FindById(out, id);
        if (out.IsSet())
            return;
    }
}

void XiControlImp::SetAttribute(uint32_t mask, bool on) {
    attributes_ = on ? (attributes_ | mask) : (attributes_ & ~mask);
}

// Events passed to the owner with this control in place of the one named.

bool XiControlImp::OnGetFocus(const XiHandle<XiControlImp>&) {
    return owner_ ? owner_->OnGetFocus(Self()) : true;
}

void XiControlImp::OnSelect(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnSelect(Self());
}

void XiControlImp::OnActivate(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnActivate(Self());
}

bool XiControlImp::OnChar(const XiHandle<XiControlImp>&, XiKeyEvent& record) {
    return owner_ ? owner_->OnChar(Self(), record) : true;
}

void XiControlImp::OnChange(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnChange(Self());
}

bool XiControlImp::OnRowEvent(const XiHandle<XiControlImp>&, XiRowEventRecord& record) {
    return owner_ ? owner_->OnRowEvent(Self(), record) : true;
}

bool XiControlImp::OnEvent40(const XiHandle<XiControlImp>&, XiEvent40Record& record) {
    return owner_ ? owner_->OnEvent40(Self(), record) : true;
}

bool XiControlImp::OnEvent39(const XiHandle<XiControlImp>&, XiEvent39Record& record) {
    return owner_ ? owner_->OnEvent39(Self(), record) : true;
}

bool XiControlImp::OnEvent38(const XiHandle<XiControlImp>&, XiEvent38Record& record) {
    return owner_ ? owner_->OnEvent38(Self(), record) : true;
}

bool XiControlImp::OnRecordRequest19(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest19(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest20(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest20(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest21(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest21(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest23(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest23(Self(), record) : false;
}

void XiControlImp::OnEvent22(const XiHandle<XiControlImp>&, XiEvent22Record& record) {
    if (owner_)
        owner_->OnEvent22(Self(), record);
    else
        record.result = 50;
}

void XiControlImp::OnCellRequest(const XiHandle<XiControlImp>&, XiCellRequest& record) {
    if (owner_)
        owner_->OnCellRequest(Self(), record);
}

void XiControlImp::OnEvent34(const XiHandle<XiControlImp>&, XiEvent34Record& record) {
    if (owner_)
        owner_->OnEvent34(Self(), record);
}

void XiControlImp::OnEvent41(const XiHandle<XiControlImp>&, XiEvent41Record& record) {
    if (owner_)
        owner_->OnEvent41(Self(), record);
}

void XiControlImp::OnEvent42(XiEvent42Record& record) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // The interface is its own interface: asking it again would never end.
    if (itf.IsSet() && itf.Get() != this)
        itf->OnEvent42(record);
}

void XiControlImp::ForEachChild(void (XiControlImp::*operation)()) {
    XiHandle<XiControlImp> child; // holds the child while its call runs
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet())
            (child.Get()->*operation)();
    }
}

void XiControlImp::UpdateBinding() {
    ForEachChild(&XiControlImp::UpdateBinding);
}

void XiControlImp::OnEvent10_41() {
    ForEachChild(&XiControlImp::OnEvent10_41);
}
