#include "runtime/windows/master_window.h"

#include <vector>

#include "core/defs/resource_reader.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/event_records.h"
#include "xi/controls/button.h"
#include "xin/window_ops.h"

namespace {

// The master's own properties, and the code of the statement its detail
// actions are.
constexpr XiResKeywordId kKwDetailAction = 3018;
constexpr XiResKeywordId kKwSingleDetail = 3162;
constexpr XiResKeywordId kDetailStatementCode = 3147;

} // namespace

bool XiCvMasterWindowImp::ReadProperty(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwDetailAction: {
        XiResAction action;
        MakeActionAs(action, kDetailStatementCode, reader, XiResVariableContext(GetContext()));
        if (action.IsSet())
            detailActions_.Append(action);
        return true;
    }
    case kKwSingleDetail:
        singleDetail_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return XiCvWindowImp::ReadProperty(reader);
    }
}

bool XiCvMasterWindowImp::Show() {
    const XiHandle<XiWindowImp> self(this);
    if (!XiCvWindowImp::Show())
        return false;
    for (int32_t i = 0; i < detailActions_.GetCount() && !IsClosed(); ++i) {
        const XiResAction action(detailActions_.AtAs<XiResActionImp>(i));
        action->Bind(XiResVariableContext(GetContext()));
        (void)action->Execute(XiResVariableContext(GetContext()), XiValue());
    }
    if (IsClosed())
        return false;
    // In front of the details it just opened.
    if (XinWindow* native = GetNativeWindow()) {
        XinWindowBringToTop(native);
        XinWindowActivate(native);
    }
    return true;
}

void XiCvMasterWindowImp::AddDetail(XiCvWindowImp* detail) {
    assert(detail);
    if (singleDetail_) {
        for (const XiHandle<XiCvWindowImp>& other : Details()) {
            if (!other->IsVisible())
                continue;
            SetDetailButtonState(other->GetName(), false);
            (void)other->Close(false); // one that refuses stays registered
        }
    }
    details_.Append(detail);
    SetDetailButtonState(detail->GetName(), true);
}

void XiCvMasterWindowImp::RemoveDetail(const XiCvWindowImp* detail) {
    assert(detail);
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
    GetCvInterface().SetDetailButtonState(name, on);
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

void XiCvMasterWindowImp::OnDestroy() {
    const XiHandle<XiWindowImp> self(this);
    const std::vector<XiHandle<XiCvWindowImp>> details = Details();
    while (details_.GetCount() > 0)
        (void)details_.RemoveAt(details_.GetCount() - 1);
    for (const XiHandle<XiCvWindowImp>& detail : details)
        if (detail->IsKindOf(XiCvDetailWindowImp::StaticTypeId()))
            static_cast<XiCvDetailWindowImp&>(*detail).DetachMaster();
    XiCvWindowImp::OnDestroy();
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

void XiCvDetailWindowImp::OnDestroy() {
    const XiHandle<XiWindowImp> self(this);
    if (master_.IsSet()) {
        RunCloseReturnActions();
        if (!unregistered_ && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId())) {
            static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
            unregistered_ = 1;
        }
        master_.Reset();
    }
    XiCvMasterWindowImp::OnDestroy();
}

XiCvDetailWindowImp::~XiCvDetailWindowImp() {
    if (master_.IsSet() && master_->IsKindOf(XiCvMasterWindowImp::StaticTypeId()))
        static_cast<XiCvMasterWindowImp&>(*master_).RemoveDetail(this);
}
