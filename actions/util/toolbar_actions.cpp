#include "actions/util/toolbar_actions.h"

#include <vector>

#include "actions/util/action_reading.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"
#include "xin/toolbar.h"

namespace {

constexpr XiResKeywordId kKwVisible = 3164;
constexpr XiResKeywordId kKwToolbarName = 1764;
constexpr XiResKeywordId kKwCommand = 3003;
constexpr XiResKeywordId kKwEnabled = 3460;
constexpr XiResKeywordId kKwChecked = 3019;

// The window types of docking windows.
constexpr int32_t kDockingWindowType = 4;
constexpr int32_t kDockingWindowOtherType = 5;

// The native window of the interface that runs the statement; the main
// frame's when it has none (yet).
XinWindow* OwnerWindow(const XiResVariableContext& context) {
    const XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    XinWindow* window = interface ? interface->GetWindowHandle() : nullptr;
    return window ? window : XinWindowMainFrameGet();
}

void ShowToolbar(ActionExpression& name, bool show, XinWindow* owner, const XiResVariableContext& context) {
    const XiString text = XiArgumentText(name, context);
    XinToolbarShow(text.c_str(), show ? 1 : 0, owner);
}

// The command id and flag of the button statements.
void ReadButtonState(XiResourceImp& reader, XiResKeywordId flagId, int32_t& command, uint8_t& flag) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        const XiResKeywordId id = reader.GetKeywordId();
        if (id == kKwCommand)
            command = reader.GetInteger();
        else if (id == flagId)
            flag = reader.GetBoolean() ? 1 : 0;
        else
            reader.ReportUnknownProperty();
    }
}

} // namespace

// --- Configure, LoadState, DockingWindowLoadState -------------------------------------------

XiCvActionToolBarConfigureImp::XiCvActionToolBarConfigureImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionToolBarConfigureImp::Execute(const XiResVariableContext&, const XiValue&) {
    XinToolbarCustomize();
    return kXiExecuteGoOn;
}

XiCvActionToolBarLoadStateImp::XiCvActionToolBarLoadStateImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionToolBarLoadStateImp::Execute(const XiResVariableContext&, const XiValue&) {
    XinToolbarStateLoad();
    return kXiExecuteGoOn;
}

XiCvActionDockingWindowLoadStateImp::XiCvActionDockingWindowLoadStateImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionDockingWindowLoadStateImp::Execute(const XiResVariableContext&, const XiValue&) {
    std::vector<XinWindow*> hidden;
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        const XiHandle<XiInterfaceImp> interface = window->GetInterface();
        if (interface.IsEmpty())
            continue;
        const int32_t type = interface->GetWindowType();
        if ((type == kDockingWindowType || type == kDockingWindowOtherType) && !interface->IsVisible())
            if (XinWindow* native = interface->GetWindowHandle())
                hidden.push_back(native);
    }
    if (hidden.empty()) {
        XinDockingStateLoad(nullptr);
        return kXiExecuteGoOn;
    }
    hidden.push_back(nullptr); // the list ends with a null window
    XinDockingStateLoad(hidden.data());
    return kXiExecuteGoOn;
}

// --- ToolBarShow, ToolBarsVisibleSet -------------------------------------------------------

XiCvActionToolBarShowImp::XiCvActionToolBarShowImp(XiResourceImp& reader, bool show) : show_(show ? 1 : 0) {
    UtilReadOwnValue(reader, name_);
}

void XiCvActionToolBarShowImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&name_});
}

ExecuteStatus XiCvActionToolBarShowImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XinWindow* owner = OwnerWindow(context);
    if (!name_.IsEmpty())
        ShowToolbar(name_, show_ != 0, owner, context);
    return kXiExecuteGoOn;
}

bool XiCvActionToolBarShowImp::RegisterShow(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, [](XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
        return static_cast<XiResActionImp*>(new XiCvActionToolBarShowImp(reader, true));
    });
}

bool XiCvActionToolBarShowImp::RegisterHide(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, [](XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
        return static_cast<XiResActionImp*>(new XiCvActionToolBarShowImp(reader, false));
    });
}

XiCvActionToolBarsVisibleSetImp::XiCvActionToolBarsVisibleSetImp(XiResourceImp& reader) {
    IncRef(); // a handle taken and dropped while reading must not free the action
    UtilReadProperties(reader, {{kKwVisible, &visible_}}, [&](XiResKeywordId id) {
        if (id != kKwToolbarName)
            return false;
        names_.push_back(std::make_unique<ActionExpression>());
        names_.back()->Read(reader);
        return true;
    });
    DecRef();
}

XiCvActionToolBarsVisibleSetImp::XiCvActionToolBarsVisibleSetImp(const XiCvActionToolBarsVisibleSetImp& other)
    : XiResActionImp(other), visible_(other.visible_) {
    names_.reserve(other.names_.size());
    for (const auto& name : other.names_)
        names_.push_back(std::make_unique<ActionExpression>(*name));
}

void XiCvActionToolBarsVisibleSetImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&visible_});
    for (const auto& name : names_)
        UtilBindPresent(context, {name.get()});
}

ExecuteStatus XiCvActionToolBarsVisibleSetImp::Execute(const XiResVariableContext& context, const XiValue&) {
    XinWindow* owner = OwnerWindow(context);
    const bool visible = UtilFlag(visible_, context);
    for (const auto& name : names_)
        if (!name->IsEmpty())
            ShowToolbar(*name, visible, owner, context);
    return kXiExecuteGoOn;
}

// --- ToolBarControlEnable, ToolBarButtonCheck ------------------------------------------------

XiCvActionToolBarControlEnableImp::XiCvActionToolBarControlEnableImp(XiResourceImp& reader) {
    ReadButtonState(reader, kKwEnabled, command_, enabled_);
}

ExecuteStatus XiCvActionToolBarControlEnableImp::Execute(const XiResVariableContext&, const XiValue&) {
    XinToolbarButtonEnable(static_cast<uint32_t>(command_), enabled_);
    return kXiExecuteGoOn;
}

XiCvActionToolBarButtonCheckImp::XiCvActionToolBarButtonCheckImp(XiResourceImp& reader) {
    ReadButtonState(reader, kKwChecked, command_, checked_);
}

ExecuteStatus XiCvActionToolBarButtonCheckImp::Execute(const XiResVariableContext&, const XiValue&) {
    XinToolbarButtonCheck(static_cast<uint32_t>(command_), checked_);
    return kXiExecuteGoOn;
}

// --- Registration ---------------------------------------------------------------------------

UTIL_REGISTER(XiCvActionToolBarConfigureImp)
UTIL_REGISTER(XiCvActionToolBarLoadStateImp)
UTIL_REGISTER(XiCvActionDockingWindowLoadStateImp)
UTIL_REGISTER(XiCvActionToolBarsVisibleSetImp)
UTIL_REGISTER(XiCvActionToolBarControlEnableImp)
UTIL_REGISTER(XiCvActionToolBarButtonCheckImp)
