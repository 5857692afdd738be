#include "actions/db/import_export_actions.h"

#include <utility>
#include <vector>

#include "actions/db/action_frame.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/progress_bar.h"
#include "db/rules/impexp/export_root.h"
#include "db/rules/impexp/import_root.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/action_group.h"

namespace {

constexpr XiResKeywordId kCodeImport = 3134;
constexpr XiResKeywordId kCodeExport = 3135;

enum : XiResKeywordId {
    kKwResourceName = 3057,
    kKwResourceExpression = 3102,
    kKwDefinitionName = 3024,
    kKwDefinitionExpression = 3877,
    kKwFile = 3058,
    kKwErrorActions = 3256,
    kKwNoCancel = 3421,
    kKwShowProgress = 3773,
    kKwProgressTop = 3772,
    kKwProgressLeft = 3034,
    kKwProgressSettings = 3329,
    kKwMode = 2213,
    kKwViewDefinition = 3152,
    kKwViewName = 3350,
    kKwViewInherit = 3360,
    kKwFileMode = 3505,
    kKwFileModeText = 3948,
    kKwFileModeBinary = 3949,
};

// The kinds of the project's definition resources.
constexpr XiResKeywordId kKwImportResourceKind = 2093;
constexpr XiResKeywordId kKwExportResourceKind = 2193;

constexpr int32_t kErrNameAndExpression = 109;
constexpr XiStringId kMsgNameAndExpression = 3227;
constexpr int32_t kErrBadMode = 106;
constexpr XiStringId kMsgBadMode = 2181;

// Reports a name given together with its expression: the name wins.
void ReportBoth(XiResourceImp& reader, const char* word) {
    XiString message, text;
    LookupString(message, kMsgNameAndExpression, XiString(word), XiString(word));
    XiResErrorReference source;
    reader.GetSourceReference(source);
    if (source.IsSet())
        source->FormatMessage(text, message);
    else
        text = message;
    reader.Report(kErrNameAndExpression, text);
}

// The settings of a progress window: no-cancel flag, top, left.
bool ReadProgressSetting(XiResourceImp& reader, uint8_t& noCancel, int32_t& top, int32_t& left) {
    switch (reader.GetKeywordId()) {
    case kKwNoCancel:
        noCancel = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwProgressTop:
        top = reader.GetLong();
        return true;
    case kKwProgressLeft:
        left = reader.GetLong();
        return true;
    default:
        return false;
    }
}

void ReadProgressSettings(XiResourceImp& reader, uint8_t& noCancel, int32_t& top, int32_t& left) {
    if (!reader.ExpectComposite())
        return;
    while (reader.Next())
        if (!ReadProgressSetting(reader, noCancel, top, left))
            reader.ReportUnknownProperty();
}

// The definition under the resource and definition names: the one the
// application registered, else the project's resource of the kind.
XiResource FindDefinition(XiCvApplication& application, const XiString& resourceName,
                          const XiString& definitionName, bool tryRegistered, XiResKeywordId kind,
                          const char* kindText) {
    XiResource node;
    if (tryRegistered)
        node = XiDbImportImp::FindByName(resourceName, definitionName,
                                         XiResVariableContext(application.GetRootContext()));
    if (node.IsSet())
        return node;
    XiHandle<XiResProjectImp> project;
    application.FindProjectOf(project, XiString());
    if (project.IsSet())
        project->GetResource(node, resourceName, kind, XiString(kindText), 0);
    return node;
}

bool HoldsError(const XiError& receiver) {
    return receiver.IsSet() && receiver->GetCode() != 0;
}

} // namespace

// The runtime's progress window of the title; empty when it shows none.
// The window maker places and equips its windows itself: the position and
// the Cancel button of the definition are not handed on.
XiDbProgressBar dbaction::MakeProgress(const char* title) {
    XiHandleBase made;
    if (GetServiceHooks().makeProgressBar)
        GetServiceHooks().makeProgressBar(made, XiString(title));
    if (made.IsEmpty() || !made.Get()->IsKindOf(XiDbProgressBarImp::StaticTypeId()))
        return XiDbProgressBar();
    return XiDbProgressBar(static_cast<XiDbProgressBarImp*>(made.Get()));
}

// --- DatabaseImport ---------------------------------------------------------------------------

XiCvActionImportImp::XiCvActionImportImp() {
    SetResultType(XiMake<XiValueTypeImp>(kXiTypeBoolean));
}

XiCvActionImportImp::XiCvActionImportImp(XiResourceImp& reader, const XiResVariableContext& context)
    : XiCvActionImportImp() {
    dbaction::ReadProperties(reader, [&](XiResKeywordId) { return ReadProperty(reader, context); });
}

XiCvActionImportImp::XiCvActionImportImp(const XiCvActionImportImp& other)
    : XiResActionImp(other), resourceName(other.resourceName), resourceExpression(other.resourceExpression),
      definitionName(other.definitionName), definitionExpression(other.definitionExpression),
      file(other.file), noCancel(other.noCancel), showProgress(other.showProgress),
      progressTop(other.progressTop), progressLeft(other.progressLeft), mode(other.mode) {
    if (other.errorActions.IsSet())
        other.errorActions->Clone(errorActions);
}

bool XiCvActionImportImp::ReadProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kKwResourceName:
        resourceName = reader.GetName();
        return true;
    case kKwResourceExpression:
        if (!resourceName.IsEmpty())
            ReportBoth(reader, "Resource");
        resourceExpression.Read(reader);
        return true;
    case kKwDefinitionName:
        definitionName = reader.GetName();
        return true;
    case kKwDefinitionExpression:
        if (!definitionName.IsEmpty())
            ReportBoth(reader, "Definition");
        definitionExpression.Read(reader);
        return true;
    case kKwFile:
        file.Read(reader);
        return true;
    case kKwErrorActions:
        MakeGroupAction(errorActions, reader, context);
        return true;
    case kKwShowProgress:
        showProgress = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwProgressSettings:
        ReadProgressSettings(reader, noCancel, progressTop, progressLeft);
        return true;
    case kKwMode:
        mode.Read(reader);
        return true;
    default:
        return ReadProgressSetting(reader, noCancel, progressTop, progressLeft);
    }
}

void XiCvActionImportImp::Bind(const XiResVariableContext& context) {
    dbaction::BindAll(context, {&file, &resourceExpression, &definitionExpression, &mode});
    if (errorActions.IsSet())
        errorActions->Bind(context);
}

int32_t XiCvActionImportImp::ModeOf(const XiString& text) {
    static const char* const kModes[] = {"InsertOnly", "InsertOrUpdate", "Merge"};
    for (int32_t i = 0; i < 3; ++i)
        if (text.Equals(XiString(kModes[i])))
            return i + 1;
    return -1;
}

XiString XiCvActionImportImp::ResourceNameIn(const XiResVariableContext& context, bool onlyEvaluable) {
    if (!resourceName.IsEmpty())
        return resourceName;
    if (onlyEvaluable && !resourceExpression.IsEvaluable())
        return XiString();
    return dbaction::TextOf(resourceExpression, context);
}

XiString XiCvActionImportImp::DefinitionNameIn(const XiResVariableContext& context) {
    return definitionName.IsEmpty() ? dbaction::TextOf(definitionExpression, context) : definitionName;
}

ExecuteStatus XiCvActionImportImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiCvErrorCollectGuard collecting;
    const XiString resource = ResourceNameIn(context, false);
    const XiString definition = DefinitionNameIn(context);
    XiResource node =
        FindDefinition(*application, resource, definition, true, kKwImportResourceKind, "DatabaseImport");
    if (node.IsEmpty() || file.IsEmpty()) {
        (void)application->FlushCollectedErrors();
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    application->ErrorHandlers().GetDialogHandler()->Clear();
    node->SetErrors(application->ErrorHandlers().GetCurrentHandler());
    XiDbDatabase database;
    application->GetDefaultDatabase(database);
    auto import = XiMake<XiDbImportImp>(database, XiHandleBase(), *node,
                                        XiResVariableContext(application->GetRootContext()));
    (void)application->FlushCollectedErrors();
    if (HoldsError(application->ErrorHandlers().GetDialogHandler()) || import.IsEmpty()) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    import->SetErrorReceiver(application->ErrorHandlers().GetCurrentHandler());
    int32_t runMode = 0;
    if (!mode.IsEmpty()) {
        const XiString text = dbaction::TextOf(mode, context);
        runMode = ModeOf(text);
        if (runMode < 0) {
            XiString message;
            LookupString(message, kMsgBadMode, text);
            XiError errors;
            GetActionErrors(errors);
            if (errors.IsSet())
                errors->Report(kErrBadMode, message);
            (void)application->FlushCollectedErrors();
            dbaction::Answer(result, false);
            return kXiExecuteGoOn;
        }
    }
    const XiDbProgressBar progress = showProgress ? dbaction::MakeProgress("Import Records") : XiDbProgressBar();
    const bool ok = import->Run(definition, dbaction::TextOf(file, context), progress, runMode);
    application->UpdateDatabaseChangedState();
    if (import->GetErrorCount() != 0 && errorActions.IsSet()) {
        // The error actions handle what the run counted.
        if (node->GetErrors().IsSet())
            node->GetErrors()->Clear();
        (void)errorActions->Execute(context, XiValue());
    } else {
        (void)application->FlushCollectedErrors();
    }
    dbaction::Answer(result, ok);
    return kXiExecuteGoOn;
}

// --- DatabaseExport ---------------------------------------------------------------------------

XiCvActionExportImp::XiCvActionExportImp(XiResourceImp& reader, const XiResVariableContext& context) {
    dbaction::ReadProperties(reader, [&](XiResKeywordId) { return ReadExportProperty(reader, context); });
}

XiCvActionExportImp::XiCvActionExportImp(const XiCvActionExportImp& other)
    : XiCvActionImportImp(other), views(other.views), exportNoCancel(other.exportNoCancel),
      exportShowProgress(other.exportShowProgress), exportTop(other.exportTop), exportLeft(other.exportLeft),
      fileMode(other.fileMode) {}

bool XiCvActionExportImp::ReadExportProperty(XiResourceImp& reader, const XiResVariableContext& context) {
    switch (reader.GetKeywordId()) {
    case kKwViewDefinition:
    case kKwViewName:
        views.AddFromNode(reader);
        return true;
    case kKwViewInherit:
        views.SetInherit(reader.GetBoolean());
        return true;
    case kKwShowProgress:
        exportShowProgress = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwProgressSettings:
        ReadProgressSettings(reader, exportNoCancel, exportTop, exportLeft);
        return true;
    case kKwNoCancel:
    case kKwProgressTop:
    case kKwProgressLeft:
        return ReadProgressSetting(reader, exportNoCancel, exportTop, exportLeft);
    case kKwFileMode: {
        const int32_t keyword = reader.GetKeyword();
        if (keyword == kKwFileModeText || keyword == kKwFileModeBinary)
            fileMode = keyword == kKwFileModeBinary ? 1 : 0;
        else
            reader.ReportBadValue();
        return true;
    }
    default:
        return ReadProperty(reader, context);
    }
}

void XiCvActionExportImp::Bind(const XiResVariableContext& context) {
    XiCvActionImportImp::Bind(context);
    views.Resolve(context);
}

ExecuteStatus XiCvActionExportImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvApplication* application = XiCvApplication::Get();
    if (!application) {
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiCvErrorCollectGuard collecting;
    const XiString resource = ResourceNameIn(context, true);
    const XiString definition = DefinitionNameIn(context);
    XiResource node = FindDefinition(*application, resource, definition, !resource.IsEmpty(),
                                     kKwExportResourceKind, "DatabaseExport");
    if (node.IsEmpty() || file.IsEmpty()) {
        (void)application->FlushCollectedErrors();
        dbaction::Answer(result, false);
        return kXiExecuteGoOn;
    }
    // The run links the views' row groups under its own contexts; each goes
    // back under the parent it had, whatever the run's outcome.
    auto list = XiMake<XiDbViewListImp>();
    std::vector<std::pair<XiResScope, XiResScope>> parents; // row-group context, its parent
    for (int32_t i = 0; i < views.GetViewCount(); ++i) {
        XiDbView view;
        views.GetView(view, i);
        if (view.IsEmpty())
            continue;
        list->Add(view);
        XiDbRowGroup group = view->GetRowGroup();
        if (group.IsSet() && group->GetContext().IsSet()) {
            XiResScope parent;
            group->GetContext()->GetParent(parent);
            parents.emplace_back(XiResScope(group->GetContext().Get()), parent);
        }
    }
    XiDbDatabase database;
    application->GetDefaultDatabase(database);
    auto exporter = XiMake<XiDbExportImp>(database, XiHandleBase(), *node, context, list);
    application->ErrorHandlers().GetDialogHandler()->Clear();
    (void)application->FlushCollectedErrors();
    bool ok = false;
    if (!HoldsError(application->ErrorHandlers().GetDialogHandler()) && exporter.IsSet()) {
        XinCursorWaitBegin();
        auto runErrors = XiMake<XiErrorGroupImp>(0);
        exporter->SetErrorReceiver(XiError(runErrors));
        const XiDbProgressBar progress =
            exportShowProgress ? dbaction::MakeProgress("Export Records") : XiDbProgressBar();
        ok = exporter->Run(definition, dbaction::TextOf(file, context), progress, fileMode);
        if (node->GetErrors().IsSet())
            (void)runErrors->ForwardTo(node->GetErrors());
        (void)application->FlushCollectedErrors();
    }
    for (auto& [scope, parent] : parents)
        scope->SetParent(parent);
    dbaction::Answer(result, ok);
    return kXiExecuteGoOn;
}

// --- Registration ----------------------------------------------------------------------------

bool RegisterImportExportActions() {
    bool all = RegisterAction(kCodeImport, dbaction::CreateInContext<XiCvActionImportImp>);
    all = RegisterAction(kCodeExport, dbaction::CreateInContext<XiCvActionExportImp>) && all;
    return all;
}
