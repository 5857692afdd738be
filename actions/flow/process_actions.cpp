#include "actions/flow/process_actions.h"

#include "actions/flow/action_support.h"
#include "core/message_ids.h"
#include "core/xin_services.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xin/system_services.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwProcessId = 3814;
constexpr XiResKeywordId kKwWorkingDirectory = 3652;
constexpr XiResKeywordId kKwProgram = 3058;
constexpr XiResKeywordId kKwArguments = 3870;
constexpr XiResKeywordId kKwShowState = 3496;

constexpr int32_t kKeywordMaximised = 3653;
constexpr int32_t kKeywordMinimised = 3654;
constexpr int32_t kKeywordNormal = 3655;
constexpr int32_t kKeywordRestored = 3480;

constexpr int32_t kCloseRequest = 4;

// The show state of a keyword; restored only where it is allowed. An
// unknown keyword is reported and leaves the state.
void ReadShowState(XiResourceImp& reader, int32_t& state, bool restoredAllowed) {
    switch (reader.GetKeyword()) {
    case kKeywordMaximised:
        state = 2;
        return;
    case kKeywordMinimised:
        state = 1;
        return;
    case kKeywordNormal:
        state = 0;
        return;
    case kKeywordRestored:
        if (restoredAllowed) {
            state = 3;
            return;
        }
        break;
    default:
        break;
    }
    reader.ReportInvalidValue();
}

// Acts on the process's window; false when the id gives no value or the
// process has no window of ours.
bool ControlProcess(ActionExpression& processId, const XiResVariableContext& context, int32_t action) {
    if (processId.IsEmpty())
        return false;
    const XiValue value = ValueOf(processId, context);
    if (!value.IsSet())
        return false;
    return XinProcessWindowControl(static_cast<uint32_t>(value.AsLongInt()), action) != 0;
}

} // namespace

// --- Launch --------------------------------------------------------------------------

XiCvActionLaunchImp::XiCvActionLaunchImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader,
                  {{kKwProcessId, &processId},
                   {kKwWorkingDirectory, &workingDirectory},
                   {kKwProgram, &program},
                   {kKwArguments, &arguments}},
                  [&](XiResKeywordId id) {
                      if (id != kKwShowState)
                          return false;
                      ReadShowState(reader, startMode, false);
                      return true;
                  });
}

void XiCvActionLaunchImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&processId, &workingDirectory, &program, &arguments});
}

ExecuteStatus XiCvActionLaunchImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (program.IsEmpty()) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        (void)interface->CommitFocusedEdit();
    const XiString programText = TextOf(program, context);
    XinCursorWaitBegin();
    XiString saved;
    const bool moved = !workingDirectory.IsEmpty();
    if (moved) {
        const XiString directory = TextOf(workingDirectory, context);
        (void)XinDirectoryGetCurrent(saved);
        if (!XinDirectorySetCurrent(directory))
            ReportNote(kXiMsgInvalidDirectory, directory);
    }
    const XiString argumentText = TextOf(arguments, context);
    const uint32_t id = XinProgramLaunch(programText.c_str(), argumentText.c_str(), startMode);
    if (moved)
        (void)XinDirectorySetCurrent(saved);
    if (id == 0) {
        ReportNote(kXiMsgCannotOpenFile, programText);
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    StoreInto(processId, context, XiValue(static_cast<int32_t>(id)));
    Answer(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionLaunchImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionLaunchImp>);
}

// --- ProcessStateChange --------------------------------------------------------------

XiCvActionProcessStateChangeImp::XiCvActionProcessStateChangeImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwProcessId, &processId}}, [&](XiResKeywordId id) {
        if (id != kKwShowState)
            return false;
        ReadShowState(reader, state, true);
        return true;
    });
}

void XiCvActionProcessStateChangeImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&processId});
}

ExecuteStatus XiCvActionProcessStateChangeImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    Answer(result, ControlProcess(processId, context, state));
    return kXiExecuteGoOn;
}

bool XiCvActionProcessStateChangeImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionProcessStateChangeImp>);
}

// --- ProcessClose --------------------------------------------------------------------

XiCvActionProcessCloseImp::XiCvActionProcessCloseImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    processId.Read(reader);
}

void XiCvActionProcessCloseImp::Bind(const XiResVariableContext& context) {
    BindLongIntArgument(processId, context);
}

ExecuteStatus XiCvActionProcessCloseImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    Answer(result, ControlProcess(processId, context, kCloseRequest));
    return kXiExecuteGoOn;
}

bool XiCvActionProcessCloseImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionProcessCloseImp>);
}
