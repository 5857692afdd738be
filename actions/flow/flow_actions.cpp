#include "actions/flow/flow_actions.h"

#include "actions/flow/action_support.h"
#include "actions/flow/arrange_actions.h"
#include "actions/flow/config_file_actions.h"
#include "actions/flow/config_list_action.h"
#include "actions/flow/console_actions.h"
#include "actions/flow/date_format_actions.h"
#include "actions/flow/focus_actions.h"
#include "actions/flow/form_filter_action.h"
#include "actions/flow/list_selection_actions.h"
#include "actions/flow/message_actions.h"
#include "actions/flow/parent_group_actions.h"
#include "actions/flow/print_actions.h"
#include "actions/flow/print_file_actions.h"
#include "actions/flow/process_actions.h"
#include "actions/flow/registry_actions.h"
#include "actions/flow/row_actions.h"
#include "actions/flow/system_query_actions.h"
#include "actions/flow/window_close_actions.h"
#include "actions/flow/window_look_actions.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "core/xin_services.h"
#include "runtime/app/application.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/main_frame.h"

using namespace flowact;

namespace {

// Type codes.
constexpr XiResKeywordId kCodeEnable = 3013;
constexpr XiResKeywordId kCodeDisable = 3014;
constexpr XiResKeywordId kCodeCloseConsole = 3399;
constexpr XiResKeywordId kCodePrintToConsole = 3400;
constexpr XiResKeywordId kCodeOpenConsole = 3401;
constexpr XiResKeywordId kCodeConsoleShow = 3507;
constexpr XiResKeywordId kCodeItemsEnableSet = 3808;
constexpr XiResKeywordId kCodeDomainAdjust = 3091;
constexpr XiResKeywordId kCodeSection = 3112;
constexpr XiResKeywordId kCodeNote = 3125;
constexpr XiResKeywordId kCodeCloseWindow = 3128;
constexpr XiResKeywordId kCodeCancelWindow = 3184;
constexpr XiResKeywordId kCodeCurrencySymbol = 3188;
constexpr XiResKeywordId kCodeError = 3204;
constexpr XiResKeywordId kCodeAsk = 3205;
constexpr XiResKeywordId kCodeSetFocus = 3220;
constexpr XiResKeywordId kCodeMoveFocus = 3221;
constexpr XiResKeywordId kCodeSetColor = 3275;
constexpr XiResKeywordId kCodeShowWinName = 3276;
constexpr XiResKeywordId kCodeShowWinFile = 3277;
constexpr XiResKeywordId kCodeSetMenuBar = 3279;
constexpr XiResKeywordId kCodeAskString = 3381;
constexpr XiResKeywordId kCodeGetFocus = 3395;
constexpr XiResKeywordId kCodeAdjustDate = 3446;
constexpr XiResKeywordId kCodeArrangeIcons = 3477;
constexpr XiResKeywordId kCodeCascadeWindow = 3478;
constexpr XiResKeywordId kCodeMinimizeWindow = 3479;
constexpr XiResKeywordId kCodeRestoreWindow = 3480;
constexpr XiResKeywordId kCodeTileWindow = 3481;
constexpr XiResKeywordId kCodeCalendar = 3486;
constexpr XiResKeywordId kCodeOpenPrintFile = 3298;
constexpr XiResKeywordId kCodeClosePrintFile = 3299;
constexpr XiResKeywordId kCodePrintToFile = 3300;
constexpr XiResKeywordId kCodeReadFromFile = 3605;
constexpr XiResKeywordId kCodeLaunch = 3646;
constexpr XiResKeywordId kCodeHelp = 3647;
constexpr XiResKeywordId kCodeWaitCursor = 3889;
constexpr XiResKeywordId kCodeApplicationStateSet = 3954;
constexpr XiResKeywordId kCodeFileExists = 3649;
constexpr XiResKeywordId kCodeAvailableMemory = 3650;
constexpr XiResKeywordId kCodeAvailableDiskSpace = 3651;
constexpr XiResKeywordId kCodeRegistryRead = 3736;
constexpr XiResKeywordId kCodeSystemColorGet = 3776;
constexpr XiResKeywordId kCodeScreenResolutionGet = 3947;
constexpr XiResKeywordId kCodeDirectoryCreate = 3964;
constexpr XiResKeywordId kCodeDirectoryDelete = 3979;
constexpr XiResKeywordId kCodeFileSystemShortcutCreate = 3980;
constexpr XiResKeywordId kCodeRegistryWrite = 3740;
constexpr XiResKeywordId kCodeCloseWindowByName = 3758;
constexpr XiResKeywordId kCodeProcessStateChange = 3812;
constexpr XiResKeywordId kCodeProcessClose = 3813;
constexpr XiResKeywordId kCodeRegistryDelete = 3978;
constexpr XiResKeywordId kCodeGroup = 1030;
constexpr XiResKeywordId kCodePrintToPDF = 2999;
constexpr XiResKeywordId kCodePDFPrinterSetup = 3084;
constexpr XiResKeywordId kCodePrint = 3174;
constexpr XiResKeywordId kCodePrintPreview = 3175;
constexpr XiResKeywordId kCodePrintToDisk = 3368;
constexpr XiResKeywordId kCodeExit = 3126;
constexpr XiResKeywordId kCodeSetTaskWindowTitle = 3284;
constexpr XiResKeywordId kCodeGetFileName = 3293;
constexpr XiResKeywordId kCodeExecuteResource = 3337;
constexpr XiResKeywordId kCodeDialogColor = 3976;
constexpr XiResKeywordId kCodeDatePattern = 4000;
constexpr XiResKeywordId kCodeTimePattern = 4001;
constexpr XiResKeywordId kCodeDialogFolderName = 4006;

// Properties.
constexpr XiResKeywordId kKwRowGroup = 3148;
constexpr XiResKeywordId kKwView = 3955;
constexpr XiResKeywordId kKwForce = 3053;
constexpr XiResKeywordId kKwMessage = 3073;
constexpr XiResKeywordId kKwRunCloseAction = 3392;
constexpr XiResKeywordId kKwTarget = 3495;
constexpr XiResKeywordId kKwTitle = 3061;
constexpr XiResKeywordId kKwFolderTitle = 3054;
constexpr XiResKeywordId kKwFilter = 3309;
constexpr XiResKeywordId kKwDefaultExtension = 3668;
constexpr XiResKeywordId kKwStartDirectory = 3432;
constexpr XiResKeywordId kKwOpenExisting = 3292;
constexpr XiResKeywordId kKwNoOverwritePrompt = 1910;
constexpr XiResKeywordId kKwStartColor = 3974;
constexpr XiResKeywordId kKwColorTarget = 3975;

constexpr int32_t kBlackColor = 0x1000000;
constexpr size_t kFileTextSize = 256; // characters a file dialog text keeps

// buffer: kFileTextSize + 1 characters.
void CopyCut(char* buffer, const XiString& text) {
    assert(buffer);
    std::snprintf(buffer, kFileTextSize + 1, "%.*s", static_cast<int>(kFileTextSize), text.c_str());
}

} // namespace

// --- Group ---------------------------------------------------------------------------

XiCvActionGroupImp::XiCvActionGroupImp(XiResourceImp& reader, const XiResVariableContext& parent)
    : XiResActionGroupImp(XiResVariableContext(XiMake<XiCvContextImp>())) {
    XiResVariableContext scope;
    GetLocalContext(scope);
    scope->SetParent(parent);
    const XiResNode& current = reader.GetCurrent();
    if (current.IsEmpty() || current->GetKind() != kXiKindComposite)
        return;
    while (reader.Next())
        if (!ReadChild(reader))
            reader.ReportUnknownProperty();
}

XiCvContextImp* XiCvActionGroupImp::GetContext() const {
    XiResVariableContext scope;
    GetLocalContext(scope);
    // The group is made with an execution context as its scope, and copies keep it.
    assert(scope.IsSet() && scope->IsKindOf(XiCvContextImp::StaticTypeId()));
    return static_cast<XiCvContextImp*>(scope.Get());
}

bool XiCvActionGroupImp::ReadChild(XiResourceImp& reader) {
    switch (reader.GetKeywordId()) {
    case kKwRowGroup:
        GetContext()->ReadRowScope(reader, XiDbClient());
        return true;
    case kKwView:
        GetContext()->AddViewDefinition(reader, GlobalLookupScopeRef().Get());
        return true;
    default:
        return ReadProperty(reader);
    }
}

void XiCvActionGroupImp::Bind(const XiResVariableContext& context) {
    XiCvContextImp* local = GetContext();
    if (local->GetParentPointer() != context.Get())
        local->SetParent(context);
    local->BindScopes();
    XiResActionGroupImp::Bind(context);
}

void XiCvActionGroupImp::Clone(XiResAction& out) const {
    out = XiMake<XiCvActionGroupImp>(*this);
}

XiResActionImp* XiCvActionGroupImp::Create(XiResourceImp& reader, const XiResVariableContext& context) {
    return new XiCvActionGroupImp(reader, context);
}

bool XiCvActionGroupImp::Register(XiResKeywordId typeCode) {
    if (!RegisterAction(typeCode, Create))
        return false;
    SetGroupActionCreator(Create);
    return true;
}

// --- Exit ----------------------------------------------------------------------------

XiCvActionExitImp::XiCvActionExitImp(XiResourceImp& reader) {
    ReadArguments(reader, {{kKwMessage, &message}}, [&](XiResKeywordId id) {
        if (id == kKwForce)
            force = reader.GetBoolean() ? 1 : 0;
        else if (id == kKwRunCloseAction)
            runCloseAction = reader.GetBoolean() ? 1 : 0;
        else
            return false;
        return true;
    });
}

void XiCvActionExitImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(message, context);
}

ExecuteStatus XiCvActionExitImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    (void)result;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return kXiExecuteGoOn;
    const XiString text = TextOf(message, context);
    if (!application->CloseWithPrompt(force != 0, text, runCloseAction != 0))
        return kXiExecuteGoOn;
    XinAppQuit();
    return kXiExecuteAbort;
}

bool XiCvActionExitImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionExitImp>);
}

// --- ExecuteResource -----------------------------------------------------------------

XiCvActionExecuteResourceImp::XiCvActionExecuteResourceImp(XiResourceImp& reader) {
    resourceName = reader.GetName();
}

ExecuteStatus XiCvActionExecuteResourceImp::Execute(const XiResVariableContext& context,
                                                    const XiValue& result) {
    (void)result;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return kXiExecuteGoOn;
    XiCvErrorCollectGuard guard;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, resourceName);
    XiResource resource;
    if (project.IsSet())
        project->GetResource(resource, resourceName, kCodeGroup, XiString("Actions"), 0);
    ExecuteStatus status = kXiExecuteGoOn;
    if (resource.IsSet()) {
        XiResAction group;
        MakeGroupAction(group, *resource, context);
        const auto clean = [application] {
            const XiError& current = application->ErrorHandlers().GetCurrentHandler();
            return current.IsEmpty() || current->GetCode() == 0;
        };
        if (group.IsSet() && clean())
            group->Bind(context);
        if (group.IsSet() && clean())
            status = group->Execute(context, XiValue());
    }
    (void)application->FlushCollectedErrors();
    return status;
}

bool XiCvActionExecuteResourceImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionExecuteResourceImp>);
}

// --- GetFileName ---------------------------------------------------------------------

XiCvActionGetFileNameImp::XiCvActionGetFileNameImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader,
                  {{kKwTarget, &target},
                   {kKwTitle, &title},
                   {kKwFilter, &filter},
                   {kKwDefaultExtension, &defaultExtension},
                   {kKwStartDirectory, &startDirectory},
                   {kKwNoOverwritePrompt, &noOverwritePrompt}},
                  [&](XiResKeywordId id) {
                      if (id != kKwOpenExisting)
                          return false;
                      openExisting = reader.GetBoolean() ? 1 : 0;
                      return true;
                  });
}

void XiCvActionGetFileNameImp::Bind(const XiResVariableContext& context) {
    BindArguments(context,
                  {&target, &title, &filter, &defaultExtension, &startDirectory, &noOverwritePrompt});
}

ExecuteStatus XiCvActionGetFileNameImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XinFileSpec file{};
    // A filter with '|' is complete; otherwise it names one extension.
    const std::string filterText = TextOf(filter, context).c_str();
    std::string extension;
    if (filterText.find('|') != std::string::npos) {
        file.filter = filterText.c_str();
    } else {
        extension = filterText;
        if (extension.size() == 5 && extension.compare(0, 2, "*.") == 0)
            extension = extension.substr(extension.find('.') + 1);
        else if (!extension.empty() && extension[0] == '.')
            extension.erase(0, 1);
        file.type = extension.c_str();
    }
    std::string defaultText = TextOf(defaultExtension, context).c_str();
    if (const size_t dot = defaultText.find('.'); dot != std::string::npos)
        defaultText = defaultText.substr(dot + 1);
    file.default_extension = defaultText.empty() ? nullptr : defaultText.c_str();

    XiString saved;
    (void)XinDirectoryGetCurrent(saved);
    const std::string start = TextOf(target, context).c_str();
    size_t separator = start.rfind('/');
    if (separator == std::string::npos)
        separator = start.rfind('\\');
    if (separator != std::string::npos) {
        CopyCut(file.directory, XiString(start.substr(0, separator).c_str()));
        CopyCut(file.name, XiString(start.substr(separator + 1).c_str()));
    } else {
        CopyCut(file.name, XiString(start.c_str()));
        CopyCut(file.directory, saved);
    }
    if (!startDirectory.IsEmpty())
        CopyCut(file.directory, TextOf(startDirectory, context));
    const XiString titleText = TextOf(title, context);
    if (!noOverwritePrompt.IsEmpty()) {
        XiValue value;
        noOverwritePrompt.Evaluate(value, context, false);
        file.no_overwrite_prompt = value.IsSet() && value.AsBoolean() ? 1 : 0;
    }
    XiApplication* application = XiApplication::Get();
    const int32_t answer =
        application ? application->ChooseFile(&file, titleText.c_str(), openExisting ? 0 : 1) : 1;
    (void)XinDirectorySetCurrent(saved);
    if (answer != 0) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    std::string path = file.directory;
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '\\';
    path += file.name;
    StoreInto(target, context, XiValue(path.c_str()));
    Answer(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionGetFileNameImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionGetFileNameImp>);
}

// --- DialogFolderName ----------------------------------------------------------------

XiCvActionDialogFolderNameImp::XiCvActionDialogFolderNameImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader,
                  {{kKwTarget, &target}, {kKwFolderTitle, &title}, {kKwStartDirectory, &startFolder}});
}

void XiCvActionDialogFolderNameImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&target, &title, &startFolder});
}

ExecuteStatus XiCvActionDialogFolderNameImp::Execute(const XiResVariableContext& context,
                                                     const XiValue& result) {
    XinFileSpec file{};
    if (!startFolder.IsEmpty() && startFolder.IsEvaluable())
        CopyCut(file.directory, TextOf(startFolder, context));
    const XiString titleText = TextOf(title, context);
    XiApplication* application = XiApplication::Get();
    if (!application || application->ChooseFolder(titleText.c_str(), &file) != 0) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    StoreInto(target, context, XiValue(file.directory));
    Answer(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionDialogFolderNameImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionDialogFolderNameImp>);
}

// --- DialogColor ---------------------------------------------------------------------

XiCvActionDialogColorImp::XiCvActionDialogColorImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwStartColor, &startColor}, {kKwColorTarget, &target}});
}

void XiCvActionDialogColorImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&startColor, &target});
}

ExecuteStatus XiCvActionDialogColorImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    int32_t start = 0;
    if (!startColor.IsEmpty() && startColor.IsEvaluable()) {
        XiValue value;
        startColor.Evaluate(value, context, false);
        start = value.IsSet() ? value.AsLongInt() : 0;
    }
    if (static_cast<uint32_t>(start) >= static_cast<uint32_t>(kBlackColor))
        start &= 0xFFFFFF;
    XiColor chosen = 0;
    XiApplication* application = XiApplication::Get();
    const bool confirmed = application && application->ChooseColor(static_cast<XiColor>(start), &chosen);
    if (confirmed) {
        int32_t color = static_cast<int32_t>(chosen);
        if (color == 0)
            color = kBlackColor;
        StoreInto(target, context, XiValue(color));
    }
    Answer(result, confirmed);
    return kXiExecuteGoOn;
}

bool XiCvActionDialogColorImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionDialogColorImp>);
}

// --- SetTaskWindowTitle --------------------------------------------------------------

XiCvActionSetTaskWindowTitleImp::XiCvActionSetTaskWindowTitleImp(XiResourceImp& reader) {
    title.Read(reader);
}

void XiCvActionSetTaskWindowTitleImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(title, context);
}

ExecuteStatus XiCvActionSetTaskWindowTitleImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    (void)result;
    if (title.IsEmpty())
        return kXiExecuteGoOn;
    XinWindow* frame = XinWindowMainFrameGet();
    if (!frame)
        return kXiExecuteGoOn;
    const XiString text = TextOf(title, context);
    // A window object over the frame for this call only; the frame stays.
    auto window = XiMake<XiWindowImp>(frame);
    window->SetTitle(text.c_str());
    return kXiExecuteGoOn;
}

bool XiCvActionSetTaskWindowTitleImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionSetTaskWindowTitleImp>);
}

bool RegisterFlowActions() {
    bool all = XiCvActionGroupImp::Register(kCodeGroup);
    all = XiCvActionPrintToPDFImp::Register(kCodePrintToPDF) && all;
    all = XiCvActionEnableImp::Register(kCodeEnable, kCodeDisable) && all;
    all = XiCvActionPDFPrinterSetupImp::Register(kCodePDFPrinterSetup) && all;
    all = XiCvActionDomainAdjustImp::Register(kCodeDomainAdjust) && all;
    all = XiCvActionSectionImp::Register(kCodeSection) && all;
    all = XiCvActionNoteImp::Register(kCodeNote) && all;
    all = XiCvActionExitImp::Register(kCodeExit) && all;
    all = XiCvActionCloseWindowImp::Register(kCodeCloseWindow) && all;
    all = XiCvActionPrintImp::Register(kCodePrint) && all;
    all = XiCvActionPrintPreviewImp::Register(kCodePrintPreview) && all;
    all = XiCvActionCancelWindowImp::Register(kCodeCancelWindow) && all;
    all = XiCvActionSystemFormatGetImp::Register(kCodeCurrencySymbol) && all;
    all = XiCvActionErrorImp::Register(kCodeError) && all;
    all = XiCvActionAskImp::Register(kCodeAsk) && all;
    all = XiCvActionSetFocusImp::Register(kCodeSetFocus) && all;
    all = XiCvActionMoveFocusImp::Register(kCodeMoveFocus) && all;
    all = XiCvActionSetColorImp::Register(kCodeSetColor) && all;
    all = XiCvActionShowWinNameImp::Register(kCodeShowWinName) && all;
    all = XiCvActionShowWinFileImp::Register(kCodeShowWinFile) && all;
    all = XiCvActionSetMenuBarImp::Register(kCodeSetMenuBar) && all;
    all = XiCvActionSetTaskWindowTitleImp::Register(kCodeSetTaskWindowTitle) && all;
    all = XiCvActionGetFileNameImp::Register(kCodeGetFileName) && all;
    all = XiCvActionOpenPrintFileImp::Register(kCodeOpenPrintFile) && all;
    all = XiCvActionClosePrintFileImp::Register(kCodeClosePrintFile) && all;
    all = XiCvActionPrintToFileImp::Register(kCodePrintToFile) && all;
    all = XiCvActionExecuteResourceImp::Register(kCodeExecuteResource) && all;
    all = XiCvActionPrintToDiskImp::Register(kCodePrintToDisk) && all;
    all = XiCvActionAskStringImp::Register(kCodeAskString) && all;
    all = XiCvActionGetFocusImp::Register(kCodeGetFocus) && all;
    all = XiCvActionCloseConsoleImp::Register(kCodeCloseConsole) && all;
    all = XiCvActionPrintToConsoleImp::Register(kCodePrintToConsole) && all;
    all = XiCvActionOpenConsoleImp::Register(kCodeOpenConsole) && all;
    all = XiCvActionAdjustDateImp::Register(kCodeAdjustDate) && all;
    all = XiCvActionArrangeImp::Register(kCodeArrangeIcons, XiCvActionArrangeImp::kArrangeIcons) && all;
    all = XiCvActionArrangeImp::Register(kCodeCascadeWindow, XiCvActionArrangeImp::kCascade) && all;
    all = XiCvActionArrangeImp::Register(kCodeMinimizeWindow, XiCvActionArrangeImp::kMinimize) && all;
    all = XiCvActionArrangeImp::Register(kCodeRestoreWindow, XiCvActionArrangeImp::kRestore) && all;
    all = XiCvActionArrangeImp::Register(kCodeTileWindow, XiCvActionArrangeImp::kTile) && all;
    all = XiCvActionCalendarImp::Register(kCodeCalendar) && all;
    all = XiCvActionConsoleShowImp::Register(kCodeConsoleShow) && all;
    all = XiCvActionReadFromFileImp::Register(kCodeReadFromFile) && all;
    all = XiCvActionLaunchImp::Register(kCodeLaunch) && all;
    all = XiCvActionHelpImp::Register(kCodeHelp) && all;
    all = XiCvActionPathImp::Register(kCodeFileExists, XiCvActionPathImp::kExists) && all;
    all = XiCvActionAvailableMemoryImp::Register(kCodeAvailableMemory) && all;
    all = XiCvActionAvailableDiskSpaceImp::Register(kCodeAvailableDiskSpace) && all;
    all = XiCvActionRegistryReadImp::Register(kCodeRegistryRead) && all;
    all = XiCvActionRegistryWriteImp::Register(kCodeRegistryWrite) && all;
    all = XiCvActionCloseWindowByNameImp::Register(kCodeCloseWindowByName) && all;
    all = XiCvActionSystemColorGetImp::Register(kCodeSystemColorGet) && all;
    all = XiCvActionItemsEnableSet::Register(kCodeItemsEnableSet) && all;
    all = XiCvActionProcessStateChangeImp::Register(kCodeProcessStateChange) && all;
    all = XiCvActionProcessCloseImp::Register(kCodeProcessClose) && all;
    all = XiCvActionArrangeImp::Register(kCodeWaitCursor, XiCvActionArrangeImp::kWait) && all;
    all = XiCvActionScreenResolutionGetImp::Register(kCodeScreenResolutionGet) && all;
    all = XiCvActionArrangeImp::Register(kCodeApplicationStateSet, XiCvActionArrangeImp::kApplicationState) &&
          all;
    all = XiCvActionPathImp::Register(kCodeDirectoryCreate, XiCvActionPathImp::kCreate) && all;
    all = XiCvActionDialogColorImp::Register(kCodeDialogColor) && all;
    all = XiCvActionRegistryDeleteImp::Register(kCodeRegistryDelete) && all;
    all = XiCvActionPathImp::Register(kCodeDirectoryDelete, XiCvActionPathImp::kDelete) && all;
    all = XiCvActionFileSystemShortcutCreateImp::Register(kCodeFileSystemShortcutCreate) && all;
    all = XiCvActionSystemFormatGetImp::Register(kCodeDatePattern) && all;
    all = XiCvActionSystemFormatGetImp::Register(kCodeTimePattern) && all;
    all = XiCvActionDialogFolderNameImp::Register(kCodeDialogFolderName) && all;
    // Rows, lists, forms, configuration files and the shell.
    all = XiCvActionAddressOfImp::Register(3039) && all;
    all = XiCvActionFileActivateImp::Register(3049) && all;
    all = XiCvActionReadConfigImp::Register(3176) && all;
    all = XiCvActionWriteConfigImp::Register(3177) && all;
    all = XiCvActionClearRowImp::Register(3187) && all;
    all = XiCvActionCopyListImp::Register(3261) && all;
    all = XiCvActionConfigListImp::Register(3272) && all;
    all = XiCvActionFormFilterImp::Register(3283) && all;
    all = XiCvActionParentGroupImp::Register(3319) && all;
    all = XiCvActionRowIsChangedImp::Register(3322) && all;
    all = XiCvActionAssignRowImp::Register(3324) && all;
    all = XiCvActionSystemImp::Register(3379) && all;
    all = XiCvActionCopyExpressionToClipboardImp::Register(3406) && all;
    all = XiCvActionListSelectionFillImp::Register(3752) && all;
    all = XiCvActionListSelectAllRowsImp::Register(3771) && all;
    all = XiCvActionRowRevertImp::Register(3869) && all;
    return all;
}
