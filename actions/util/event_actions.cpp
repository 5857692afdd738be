#include "actions/util/event_actions.h"

#include <vector>

#include "actions/util/action_reading.h"
#include "core/values/value_type.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"
#include "runtime/windows/window.h"
#include "script/model/action_errors.h"
#include "xin/app.h"
#include "xin/services/help_sound.h"
#include "xin/system_services.h"

namespace {

constexpr XiResKeywordId kKwSoundFile = 3058;
constexpr XiResKeywordId kKwLoop = 3078;
constexpr XiResKeywordId kKwEvent = 3579;
constexpr XiResKeywordId kKwEventText = 3854;

// Whether the sound file is found beside the main project (or by its own
// name), as the statement is read.
bool SoundFileFound(const XiString& name) {
    XiCvApplication* application = XiCvApplication::Get();
    if (application) {
        XiHandle<XiResProjectImp> project;
        application->FindProjectOf(project, XiString());
        if (project.IsSet())
            XinImageDirectorySet(project->GetProjectDirectory().c_str());
    }
    char* path = XinImageGet(name.c_str(), 1);
    if (!path)
        return false;
    XinMemoryFree(path);
    return true;
}

} // namespace

// --- Beep, SoundPlay, SoundStop ------------------------------------------------------------

XiCvActionBeepImp::XiCvActionBeepImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionBeepImp::Execute(const XiResVariableContext&, const XiValue&) {
    (void)XinBeep();
    return kXiExecuteGoOn;
}

XiCvActionSoundPlayImp::XiCvActionSoundPlayImp(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next()) {
        const XiResKeywordId id = reader.GetKeywordId();
        if (id == kKwSoundFile) {
            file_ = reader.GetString();
            if (!SoundFileFound(file_))
                reader.ReportBadValue();
        } else if (id == kKwLoop) {
            loop_ = reader.GetBoolean() ? 1 : 0;
        } else {
            reader.ReportUnknownProperty();
        }
    }
}

ExecuteStatus XiCvActionSoundPlayImp::Execute(const XiResVariableContext&, const XiValue&) {
    if (!file_.IsEmpty())
        XinSoundPlay(file_.c_str(), loop_);
    return kXiExecuteGoOn;
}

XiCvActionSoundStopImp::XiCvActionSoundStopImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionSoundStopImp::Execute(const XiResVariableContext&, const XiValue&) {
    (void)XinSoundStop();
    return kXiExecuteGoOn;
}

// --- BrowserNavigate, UserEventPost --------------------------------------------------------

XiCvActionBrowserNavigateImp::XiCvActionBrowserNavigateImp(XiResourceImp& reader) {
    UtilReadOwnValue(reader, target_);
}

void XiCvActionBrowserNavigateImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&target_});
}

ExecuteStatus XiCvActionBrowserNavigateImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (target_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString target = XiArgumentText(target_, context);
    if (!target.IsEmpty())
        (void)XinShellOpen(target.c_str());
    return kXiExecuteGoOn;
}

XiCvActionUserEventPostImp::XiCvActionUserEventPostImp(XiResourceImp& reader) {
    UtilReadProperties(reader, {{kKwEvent, &event_}, {kKwEventText, &text_}});
}

void XiCvActionUserEventPostImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&event_, &text_});
}

ExecuteStatus XiCvActionUserEventPostImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (event_.IsEmpty())
        return kXiExecuteGoOn;
    const XiString text = text_.IsEmpty() ? XiString() : XiArgumentText(text_, context);
    const int32_t event = XiArgumentLong(event_, context);
    // The windows open now hear the event, held while their handlers run:
    // a handler that closes or opens windows does not upset the walk.
    std::vector<XiHandle<XiWindowImp>> windows;
    XiHandle<XiWindowImp> window;
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        if (window->IsKindOf(XiCvWindowImp::StaticTypeId()))
            windows.push_back(window);
    for (const XiHandle<XiWindowImp>& each : windows)
        (void)static_cast<XiCvWindowImp*>(each.Get())->PostUserEvent(event, text);
    return kXiExecuteGoOn;
}

// --- Debugger statements --------------------------------------------------------------------

XiCvActionDebuggerImp::XiCvActionDebuggerImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionDebuggerImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

XiCvActionDebuggerContinueImp::XiCvActionDebuggerContinueImp(XiResourceImp& reader) {
    if (UtilIsComposite(reader))
        UtilReadNoArguments(reader);
    else
        level_ = reader.GetInteger();
}

ExecuteStatus XiCvActionDebuggerContinueImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

XiCvActionDebuggerResourceOpenImp::XiCvActionDebuggerResourceOpenImp(XiResourceImp& reader) {
    UtilReadOwnValue(reader, resource_);
}

void XiCvActionDebuggerResourceOpenImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&resource_});
}

ExecuteStatus XiCvActionDebuggerResourceOpenImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

XiCvActionDebugStackChangeImp::XiCvActionDebugStackChangeImp(XiResourceImp& reader) {
    UtilReadOwnValue(reader, level_);
}

void XiCvActionDebugStackChangeImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&level_});
}

ExecuteStatus XiCvActionDebugStackChangeImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

XiCvActionDebugVariablesExpandImp::XiCvActionDebugVariablesExpandImp(XiResourceImp& reader) {
    if (UtilIsComposite(reader))
        UtilReadNoArguments(reader);
    else
        row_.ReadProperty(reader);
}

void XiCvActionDebugVariablesExpandImp::Bind(const XiResVariableContext& context) {
    row_.Resolve(context.Get(), true);
}

ExecuteStatus XiCvActionDebugVariablesExpandImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

XiCvActionEndOfBlockImp::XiCvActionEndOfBlockImp(XiResourceImp& reader) {
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionEndOfBlockImp::Execute(const XiResVariableContext&, const XiValue&) {
    return kXiExecuteGoOn;
}

// --- Error statements -----------------------------------------------------------------------

XiCvActionErrorsDisplayAlwaysGetImp::XiCvActionErrorsDisplayAlwaysGetImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionErrorsDisplayAlwaysGetImp::Execute(const XiResVariableContext&,
                                                           const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    XiError errors;
    GetActionErrors(errors);
    XiSetResult(result, XiValue(errors.IsSet() && errors->IsKindOf(XiCvErrorNoteImp::StaticTypeId())));
    return kXiExecuteGoOn;
}

XiCvActionErrorTextGetImp::XiCvActionErrorTextGetImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionErrorTextGetImp::Execute(const XiResVariableContext&, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    XiError errors;
    GetActionErrors(errors);
    XiSetResult(result, XiValue(errors.IsSet() ? errors->GetMessage() : XiString()));
    return kXiExecuteGoOn;
}

// --- Registration ---------------------------------------------------------------------------

UTIL_REGISTER(XiCvActionBeepImp)
UTIL_REGISTER(XiCvActionSoundPlayImp)
UTIL_REGISTER(XiCvActionSoundStopImp)
UTIL_REGISTER(XiCvActionBrowserNavigateImp)
UTIL_REGISTER(XiCvActionUserEventPostImp)
UTIL_REGISTER(XiCvActionDebuggerImp)
UTIL_REGISTER(XiCvActionDebuggerContinueImp)
UTIL_REGISTER(XiCvActionDebuggerResourceOpenImp)
UTIL_REGISTER(XiCvActionDebugStackChangeImp)
UTIL_REGISTER(XiCvActionDebugVariablesExpandImp)
UTIL_REGISTER(XiCvActionEndOfBlockImp)
UTIL_REGISTER(XiCvActionErrorsDisplayAlwaysGetImp)
UTIL_REGISTER(XiCvActionErrorTextGetImp)
