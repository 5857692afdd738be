#include "actions/flow/system_query_actions.h"

#include <limits>
#include <string>
#include <strings.h>

#include "actions/flow/action_support.h"
#include "core/xin_services.h"
#include "platform/os/shell_link.h"
#include "platform/os/system_info.h"
#include "runtime/app/context.h"
#include "runtime/windows/interface.h"
#include "script/model/action_factory.h"
#include "xi/classes/file_protocols.h"
#include "xin/services/scroll_clipboard.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwWidth = 1555;
constexpr XiResKeywordId kKwHeight = 1556;
constexpr XiResKeywordId kKwTarget = 3270;
constexpr XiResKeywordId kKwArguments = 3981;
constexpr XiResKeywordId kKwWorkingDirectory = 3652;
constexpr XiResKeywordId kKwLinkFile = 3983;
constexpr XiResKeywordId kKwShowCommand = 3982;

constexpr int32_t kKeywordPageFile = 3659;
constexpr int32_t kKeywordPhysical = 3660;

constexpr int32_t kMetricScreenHeight = 4;
constexpr int32_t kMetricScreenWidth = 5;

constexpr int32_t kBlackAnswer = static_cast<int32_t>(0x80000000u);

// The colour index of each keyword, in index order.
constexpr int32_t kColorKeywords[] = {3777, 3113, 3778, 3779, 3780, 3781, 3782, 3783,
                                      3000, 3784, 3785, 3786, 3363, 3364, 3829};

// A count held to what a LongInt takes, never wrapping to a negative one.
int32_t Saturated(uint64_t count) {
    constexpr uint64_t kMost = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(count > kMost ? kMost : count);
}

void CommitFocus(const XiResVariableContext& context) {
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        (void)interface->CommitFocusedEdit();
}

} // namespace

// --- FileExists, DirectoryCreate, DirectoryDelete ------------------------------------

XiCvActionPathImp::XiCvActionPathImp(XiResourceImp& reader, Operation operation) : operation(operation) {
    SetResultType(TypeOf(kXiTypeBoolean));
    path.Read(reader);
}

void XiCvActionPathImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(path, context);
}

ExecuteStatus XiCvActionPathImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (operation == kExists && result.IsEmpty())
        return kXiExecuteGoOn;
    Answer(result, false);
    if (path.IsEmpty())
        return kXiExecuteGoOn;
    CommitFocus(context);
    const XiString name = TextOf(path, context);
    bool done = false;
    if (operation == kExists) {
        const XiHandle<XiFsFileImp> file = CreateFileFor(name);
        done = file.IsSet() && file->Exists();
    } else {
        const XiHandle<XiFsDirImp> dir = CreateDirFor(name);
        done = dir.IsSet() && (operation == kCreate ? dir->Create() : dir->Remove());
    }
    Answer(result, done);
    return kXiExecuteGoOn;
}

template <XiCvActionPathImp::Operation kOperation>
static XiResActionImp* CreatePath(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiCvActionPathImp(reader, kOperation);
}

bool XiCvActionPathImp::Register(XiResKeywordId typeCode, Operation operation) {
    switch (operation) {
    case kExists:
        return RegisterAction(typeCode, CreatePath<kExists>);
    case kCreate:
        return RegisterAction(typeCode, CreatePath<kCreate>);
    case kDelete:
        return RegisterAction(typeCode, CreatePath<kDelete>);
    }
    return false;
}

// --- AvailableDiskSpace --------------------------------------------------------------

XiCvActionAvailableDiskSpaceImp::XiCvActionAvailableDiskSpaceImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    rootPath.Read(reader);
}

void XiCvActionAvailableDiskSpaceImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(rootPath, context);
}

ExecuteStatus XiCvActionAvailableDiskSpaceImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    uint64_t bytes = 0;
    if (!rootPath.IsEmpty() && !plat::DiskFreeBytes(TextOf(rootPath, context).c_str(), bytes))
        bytes = 0;
    Answer(result, XiValue(Saturated(bytes / 1024)));
    return kXiExecuteGoOn;
}

bool XiCvActionAvailableDiskSpaceImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAvailableDiskSpaceImp>);
}

// --- AvailableMemory -----------------------------------------------------------------

XiCvActionAvailableMemoryImp::XiCvActionAvailableMemoryImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    const int32_t keyword = reader.GetKeyword();
    physical = keyword != kKeywordPageFile;
    if (keyword != kKeywordPageFile && keyword != kKeywordPhysical)
        reader.ReportInvalidValue();
}

ExecuteStatus XiCvActionAvailableMemoryImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    (void)context;
    plat::MemoryStatus status;
    if (!plat::ReadMemoryStatus(status))
        status = plat::MemoryStatus{};
    Answer(result, XiValue(Saturated(physical ? status.physical : status.swap)));
    return kXiExecuteGoOn;
}

bool XiCvActionAvailableMemoryImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionAvailableMemoryImp>);
}

// --- SystemColorGet ------------------------------------------------------------------

XiCvActionSystemColorGetImp::XiCvActionSystemColorGetImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    const int32_t keyword = reader.GetKeyword();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kColorKeywords)); ++i)
        if (kColorKeywords[i] == keyword) {
            index = i;
            return;
        }
    reader.ReportInvalidValue();
}

ExecuteStatus XiCvActionSystemColorGetImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    (void)context;
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    const int32_t color = static_cast<int32_t>(XinColorSystemGet(index));
    Answer(result, XiValue(color == 0 ? kBlackAnswer : color));
    return kXiExecuteGoOn;
}

bool XiCvActionSystemColorGetImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSystemColorGetImp>);
}

// --- ScreenResolutionGet -------------------------------------------------------------

XiCvActionScreenResolutionGetImp::XiCvActionScreenResolutionGetImp(XiResourceImp& reader) {
    ReadArguments(reader, {{kKwWidth, &width}, {kKwHeight, &height}});
}

void XiCvActionScreenResolutionGetImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&width, &height});
}

ExecuteStatus XiCvActionScreenResolutionGetImp::Execute(const XiResVariableContext& context,
                                                        const XiValue& result) {
    (void)result;
    StoreInto(height, context, XiValue(XinMetricGet(kMetricScreenHeight)));
    StoreInto(width, context, XiValue(XinMetricGet(kMetricScreenWidth)));
    return kXiExecuteGoOn;
}

bool XiCvActionScreenResolutionGetImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionScreenResolutionGetImp>);
}

// --- FileSystemShortcutCreate --------------------------------------------------------

XiCvActionFileSystemShortcutCreateImp::XiCvActionFileSystemShortcutCreateImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwTarget, &target},
                           {kKwArguments, &arguments},
                           {kKwWorkingDirectory, &workingDirectory},
                           {kKwLinkFile, &linkFile},
                           {kKwShowCommand, &showCommand}});
}

void XiCvActionFileSystemShortcutCreateImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&target, &arguments, &workingDirectory, &linkFile, &showCommand});
}

ExecuteStatus XiCvActionFileSystemShortcutCreateImp::Execute(const XiResVariableContext& context,
                                                             const XiValue& result) {
    Answer(result, false);
    if (target.IsEmpty() || !target.IsEvaluable() || linkFile.IsEmpty() || !linkFile.IsEvaluable())
        return kXiExecuteGoOn;
    const auto given = [](ActionExpression& argument) {
        return !argument.IsEmpty() && argument.IsEvaluable();
    };
    plat::ShellLink link;
    link.target = TextOf(target, context).c_str();
    if (link.target.empty())
        return kXiExecuteGoOn;
    if (given(arguments))
        link.arguments = TextOf(arguments, context).c_str();
    std::string file = TextOf(linkFile, context).c_str();
    if (file.empty())
        return kXiExecuteGoOn;
    if (file.size() < 4 || strcasecmp(file.c_str() + file.size() - 4, ".lnk") != 0)
        file += ".lnk";
    XiString current;
    (void)XinDirectoryGetCurrent(current);
    link.workingDirectory =
        given(workingDirectory) ? TextOf(workingDirectory, context).c_str() : current.c_str();
    link.showCommand = given(showCommand) ? IntegerOf(showCommand, context, 1) : 1;
    if (link.showCommand < 1 || link.showCommand > 3)
        link.showCommand = 1;
    Answer(result, plat::WriteShellLink(link, file.c_str()));
    return kXiExecuteGoOn;
}

bool XiCvActionFileSystemShortcutCreateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionFileSystemShortcutCreateImp>);
}
