#include "runtime/windows/master_window.h"

#include <vector>

#include "xi/classes/event_records.h"

void XiCvMasterWindowImp::RemoveDetail(const XiCvWindowImp* detail) {
    for (int32_t i = details_.GetCount() - 1; i >= 0; --i) {
        if (details_.At(i) == detail)
            (void)details_.RemoveAt(i);
    }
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
    std::vector<XiHandle<XiCvWindowImp>> details;
    for (int32_t i = 0; i < details_.GetCount(); ++i)
        details.emplace_back(static_cast<XiCvWindowImp*>(details_.At(i)));
    for (const XiHandle<XiCvWindowImp>& detail : details)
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

XiCvDetailWindowImp::~XiCvDetailWindowImp() {
    if (master_.IsSet() && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
}
