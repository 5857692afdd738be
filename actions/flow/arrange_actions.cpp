#include "actions/flow/arrange_actions.h"

#include <strings.h>

#include <cassert>

#include "actions/flow/action_support.h"
#include "core/date_time.h"
#include "core/xin_services.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/control.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/tips_mdi.h"

using namespace flowact;

namespace {

constexpr int32_t kKeywordHorizontal = 3483;
constexpr int32_t kKeywordVertical = 3484;
constexpr int32_t kKeywordMaximised = 3653;
constexpr int32_t kKeywordMinimised = 3654;

constexpr XiResKeywordId kKwHelpFile = 3058;
constexpr XiResKeywordId kKwKeyword = 3656;
constexpr XiResKeywordId kKwContextNumber = 3657;
constexpr XiResKeywordId kKwHelpOnHelp = 3658;
constexpr XiResKeywordId kKwHelpAny = 3309;

constexpr uint32_t kHelpContext = 1;
constexpr uint32_t kHelpOnHelp = 4;
constexpr uint32_t kHelpFinder = 11;

constexpr XiResKeywordId kKwTarget = 3495;
constexpr XiResKeywordId kKwLeft = 1513;
constexpr XiResKeywordId kKwTop = 1514;
constexpr XiResKeywordId kKwAtFocus = 3209;

XiCvActionHelpImp::Call g_lastHelpCall;

bool IsChm(const std::string& file) {
    return file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".chm") == 0;
}

// The point of the interface's window in screen coordinates.
XiPoint ToScreen(XiCvInterfaceImp& interface, XiPoint point) {
    XinWindowPointsTranslate(interface.GetWindowHandle(), XinWindowTaskGet(), &point, 1);
    return point;
}

template <XiCvActionArrangeImp::Operation kOperation>
XiResActionImp* CreateArrange(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiCvActionArrangeImp(reader, kOperation);
}

} // namespace

// --- The arranging actions -----------------------------------------------------------

XiCvActionArrangeImp::XiCvActionArrangeImp(XiResourceImp& reader, Operation operation)
    : operation(operation) {
    if (operation == kTile) {
        const int32_t keyword = reader.GetKeyword();
        argument = keyword == kKeywordHorizontal ? 1 : 0;
        if (keyword != kKeywordHorizontal && keyword != kKeywordVertical)
            reader.ReportInvalidValue();
    } else if (operation == kApplicationState) {
        const int32_t keyword = reader.GetKeyword();
        argument = keyword == kKeywordMaximised ? 2 : keyword == kKeywordMinimised ? 1 : 0;
    } else {
        PassOver(reader);
    }
}

ExecuteStatus XiCvActionArrangeImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)context;
    (void)result;
    // The reading maps every keyword to one of these, a wrong one included.
    assert(argument >= 0 && argument <= 2 && (operation == kApplicationState || argument <= 1));
    switch (operation) {
    case kArrangeIcons:
        XinMdiIconsArrange();
        break;
    case kCascade:
        XinMdiCascade();
        break;
    case kMinimize:
        XinMdiMinimizeAll();
        break;
    case kRestore:
        XinMdiRestoreAll();
        break;
    case kTile:
        XinMdiTile(static_cast<uint16_t>(argument));
        break;
    case kApplicationState:
        XinAppStateSet(argument);
        break;
    case kWait:
        XinCursorWaitBegin();
        break;
    }
    return kXiExecuteGoOn;
}

bool XiCvActionArrangeImp::Register(XiResKeywordId typeCode, Operation operation) {
    switch (operation) {
    case kArrangeIcons:
        return RegisterAction(typeCode, CreateArrange<kArrangeIcons>);
    case kCascade:
        return RegisterAction(typeCode, CreateArrange<kCascade>);
    case kMinimize:
        return RegisterAction(typeCode, CreateArrange<kMinimize>);
    case kRestore:
        return RegisterAction(typeCode, CreateArrange<kRestore>);
    case kTile:
        return RegisterAction(typeCode, CreateArrange<kTile>);
    case kApplicationState:
        return RegisterAction(typeCode, CreateArrange<kApplicationState>);
    case kWait:
        return RegisterAction(typeCode, CreateArrange<kWait>);
    }
    return false;
}

// --- Help ----------------------------------------------------------------------------

XiCvActionHelpImp::XiCvActionHelpImp(XiResourceImp& reader) {
    ReadProperties(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwHelpFile:
            helpFile.Read(reader);
            return true;
        case kKwKeyword:
            keyword.Read(reader);
            command = XIN_HELP_MULTIKEY;
            return true;
        case kKwContextNumber:
            contextNumber.Read(reader);
            if (command == kHelpFinder)
                command = kHelpContext;
            return true;
        case kKwHelpOnHelp:
            if (reader.GetBoolean())
                command = kHelpOnHelp;
            return true;
        case kKwHelpAny:
            command = kHelpOnHelp;
            return true;
        default:
            return false;
        }
    });
}

void XiCvActionHelpImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&helpFile, &keyword, &contextNumber});
}

const XiCvActionHelpImp::Call& XiCvActionHelpImp::LastHelpCall() {
    return g_lastHelpCall;
}

ExecuteStatus XiCvActionHelpImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (interface)
        (void)interface->CommitFocusedEdit();
    Call call;
    call.window = interface ? interface->GetWindowHandle() : XinWindowMainFrameGet();
    call.command = command;
    if (command != kHelpOnHelp) {
        if (helpFile.IsEmpty())
            return kXiExecuteGoOn;
        call.file = TextOf(helpFile, context).c_str();
    }
    switch (command) {
    case 1:
    case 3:
    case 4:
    case 8:
    case 11:
        call.number = IntegerOf(contextNumber, context, 0);
        break;
    case XIN_HELP_KEY:
    case XIN_HELP_PARTIALKEY:
    case XIN_HELP_MULTIKEY:
        call.keyword = TextOf(keyword, context).c_str();
        break;
    default:
        return kXiExecuteGoOn;
    }
    const bool keyed = !call.keyword.empty() || command >= XIN_HELP_KEY;
    g_lastHelpCall = call;
    if (IsChm(call.file) && call.window)
        (void)XinHelpCall(call.window, command,
                          keyed ? reinterpret_cast<uintptr_t>(call.keyword.c_str())
                                : static_cast<uintptr_t>(static_cast<uint32_t>(call.number)),
                          call.file.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionHelpImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionHelpImp>);
}

// --- Calendar ------------------------------------------------------------------------

XiCvActionCalendarImp::XiCvActionCalendarImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwTarget, &target}}, [&](XiResKeywordId id) {
        switch (id) {
        case kKwLeft:
            left = static_cast<int16_t>(reader.GetInteger());
            return true;
        case kKwTop:
            top = static_cast<int16_t>(reader.GetInteger());
            return true;
        case kKwAtFocus:
            atFocusControl = true;
            return true;
        default:
            return false;
        }
    });
}

void XiCvActionCalendarImp::Bind(const XiResVariableContext& context) {
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!atFocusControl && interface) {
        XiPoint point;
        point.vertical = top;
        point.horizontal = left;
        const XiPoint screen = ToScreen(*interface, interface->FormUnitsToPixels(point));
        popupX = static_cast<int16_t>(screen.horizontal);
        popupY = static_cast<int16_t>(screen.vertical);
    }
    (void)XiBindStatementArgument(target, context);
}

ExecuteStatus XiCvActionCalendarImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    Answer(result, false);
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface || target.IsEmpty() || !target.IsEvaluable())
        return kXiExecuteGoOn;
    if (atFocusControl) {
        XiHandle<XiWindowImp> window;
        interface->GetWindow(window);
        XiHandle<XiControlImp> focus;
        if (window.IsSet())
            window->GetFocusControl(focus);
        if (focus.IsEmpty())
            return kXiExecuteGoOn;
        XiRect rect;
        focus->GetRect(rect);
        XiPoint corner;
        corner.vertical = rect.bottom;
        corner.horizontal = rect.left;
        const XiPoint screen = ToScreen(*interface, corner);
        popupX = static_cast<int16_t>(screen.horizontal);
        popupY = static_cast<int16_t>(screen.vertical);
    }
    if (!interface->CommitFocusedEdit())
        return kXiExecuteGoOn;
    XiHandle<XiDateTimeImp> start = XiMake<XiDateTimeImp>(XiDateTimeImp::kModeNow);
    const XiValue current = ValueOf(target, context);
    if (current.IsSet() && !current->IsNull())
        current.AsDateTime(start);
    int16_t day = static_cast<int16_t>(start->GetDay());
    int16_t month = static_cast<int16_t>(start->GetMonth());
    int16_t year = static_cast<int16_t>(start->GetYear());
    if (XinDialogDate(&day, &month, &year, popupX, popupY) == 0)
        return kXiExecuteGoOn;
    StoreInto(target, context, XiValue(XiMake<XiDateTimeImp>(year, month, day, 0, 0, 0, 0)));
    Answer(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionCalendarImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionCalendarImp>);
}
