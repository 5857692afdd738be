#include "runtime/data/editing_window.h"

#include "core/xin_services.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/error_receivers.h"

XiCvEditingWindowImp::XiCvEditingWindowImp(XiResourceImp* definition, const XiString& name,
                                           const XiHandle<XiCvEditingImportDefinitionImp>& editing)
    : XiCvWindowImp(XiHandle<XiCvInterfaceImp>(XiMake<XiCvEditingInterfaceImp>(editing).Get())),
      definition_(editing), name_(name) {
    if (definition)
        ReadDefinition(definition);
}

void XiCvEditingListImp::Attach(const XiHandle<XiCvEditingImportDefinitionImp>& definition) {
    definition_ = definition;
    record_.Reset();
    flagsIndex_ = -1;
    const XiDbView& view = GetView();
    if (definition.IsEmpty() || view.IsEmpty() || !view->GetTable())
        return;
    for (int32_t i = 0; XiCvEditingTableImp* table = definition->EditingTableAt(i); ++i) {
        if (table->GetWorkTable().IsEmpty() ||
            !table->GetWorkTable()->GetName().Equals(view->GetTable()->GetName()))
            continue;
        record_ = XiHandle<XiCvEditingImportRecordImp>(table->GetRecord());
        const XiDbTableImp& work = *table->GetWorkTable();
        for (int32_t f = 0; f < work.GetFieldCount() && flagsIndex_ < 0; ++f)
            if (work.FieldAt(f)->GetName().Equals(table->GetFlagsField()))
                flagsIndex_ = f;
        return;
    }
}

XiCvEditingWindowImp* XiCvEditingWindowOf(const XiCvInterfaceImp* interface) {
    XiCvWindowImp* window = XiCvWindowOf(interface);
    if (!window || !window->IsKindOf(XiCvEditingWindowImp::StaticTypeId()))
        return nullptr;
    return static_cast<XiCvEditingWindowImp*>(window);
}

namespace {

constexpr int32_t kWindowResourceKind = 3113;

} // namespace

int32_t XiCvOpenEditingWindow(XiCvEditingImportDefinitionImp& definition) {
    constexpr int32_t kFailed = kImportStop;
    XinCursorWaitBegin();
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return kFailed;
    const XiString& name = definition.GetWindowName();
    XiHandle<XiCvEditingWindowImp> window;
    XiHandle<XiCvErrorDialogImp> dialog;
    {
        XiCvErrorCollectGuard collect;
        XiHandle<XiResProjectImp> project;
        application->FindProjectOf(project, name);
        XiResource resource;
        if (project.IsSet())
            project->GetResource(resource, name, kWindowResourceKind, XiString("Window"), 0);
        if (resource.IsEmpty()) {
            const XiError& failure = project.IsSet() ? project->GetErrors() : XiError();
            if (failure.IsSet())
                application->ReportError(failure->GetCode(), failure->GetMessage());
            return kFailed;
        }
        // Errors in the window's definition are shown as they are found.
        dialog = XiMake<XiCvErrorDialogImp>();
        resource->SetErrors(XiError(dialog.Get()));
        window = XiMake<XiCvEditingWindowImp>(resource.Get(), name,
                                              XiHandle<XiCvEditingImportDefinitionImp>(&definition));
        (void)application->FlushCollectedErrors();
    }
    if (window.IsEmpty() || dialog->GetCode() != 0 || !dialog->GetMessage().IsEmpty())
        return kFailed;
    window->GetCvInterface().PrepareContext(true);
    if (!window->Open())
        return kFailed;
    return definition.GetStatus();
}
