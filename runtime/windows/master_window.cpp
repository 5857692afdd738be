#include "runtime/windows/master_window.h"

#include <vector>

#include "runtime/windows/interface.h"
#include "xi/classes/event_records.h"
#include "xi/controls/button.h"

void XiCvMasterWindowImp::AddDetail(XiCvWindowImp* detail) {
    details_.Append(detail);
    SetDetailButtonState(detail->GetName(), true);
}

void XiCvMasterWindowImp::RemoveDetail(const XiCvWindowImp* detail) {
    bool removed = false;
    for (int32_t i = details_.GetCount() - 1; i >= 0; --i) {
        if (details_.At(i) == detail) {
            (void)details_.RemoveAt(i);
            removed = true;
        }
    }
    if (removed)
        SetDetailButtonState(detail->GetName(), false);
}

void XiCvMasterWindowImp::SetDetailButtonState(const XiString& name, bool on) {
    const XiCvInterfaceImp& interface = GetCvInterface();
    for (int32_t i = 0; i < interface.GetDetailButtonCount(); ++i) {
        auto* button = dynamic_cast<XiButtonImp*>(interface.GetDetailButton(i));
        if (button && interface.GetDetailButtonName(i).CompareString(name, true) == 0)
            button->SetChecked(on);
    }
}

std::vector<XiHandle<XiCvWindowImp>> XiCvMasterWindowImp::Details() const {
    std::vector<XiHandle<XiCvWindowImp>> details;
    for (int32_t i = 0; i < details_.GetCount(); ++i)
        details.emplace_back(static_cast<XiCvWindowImp*>(details_.At(i)));
    return details;
}

bool XiCvMasterWindowImp::CanClose(bool force) {
    const XiHandle<XiWindowImp> self(this);
    for (const XiHandle<XiCvWindowImp>& detail : Details())
        if (!detail->CanClose(force))
            return force;
    return XiCvWindowImp::CanClose(force);
}

void XiCvMasterWindowImp::OnClose() {
    const XiHandle<XiWindowImp> self(this);
    for (const XiHandle<XiCvWindowImp>& detail : Details()) {
        bool registered = false;
        for (int32_t i = 0; i < details_.GetCount() && !registered; ++i)
            registered = details_.At(i) == detail.Get();
        if (registered)
            (void)detail->Close(true);
    }
    XiCvWindowImp::OnClose();
}

void XiCvMasterWindowImp::FindDetail(XiHandle<XiCvWindowImp>& out, const XiString& name) const {
    out.Reset();
    for (int32_t i = 0; i < details_.GetCount(); ++i) {
        auto* detail = static_cast<XiCvWindowImp*>(details_.At(i));
        if (detail->GetName().CompareString(name, true) == 0) {
            out = XiHandle<XiCvWindowImp>(detail);
            return;
        }
    }
}

void XiCvMasterWindowImp::ShowDetails(bool shown) {
    for (const XiHandle<XiCvWindowImp>& detail : Details())
        detail->Show(shown);
}

void XiCvMasterWindowImp::Show(bool shown) {
    const XiHandle<XiWindowImp> self(this);
    ShowDetails(shown);
    XiCvWindowImp::Show(shown);
}

void XiCvMasterWindowImp::OnSize(XiSizeEvent& size) {
    const uint8_t minimised = size.minimized ? 1 : 0;
    if (minimised != minimised_) {
        // The details take the state the master leaves: hidden when it was
        // shown, shown again when it was minimised.
        ShowDetails(minimised_ != 0);
        minimised_ = minimised;
    }
    XiCvWindowImp::OnSize(size);
}

void XiCvDetailWindowImp::OnClose() {
    const XiHandle<XiWindowImp> self(this);
    if (!unregistered_ && master_.IsSet() && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId())) {
        static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
        unregistered_ = 1;
    }
    XiCvMasterWindowImp::OnClose();
}

XiCvDetailWindowImp::~XiCvDetailWindowImp() {
    if (master_.IsSet() && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
}
