#include "actions/flow/config_file_actions.h"

#include "actions/flow/action_support.h"
#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/xin_services.h"
#include "platform/os/file_share.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/lists/list.h"
#include "runtime/windows/hook.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/model/action_factory.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwFileName = 3058;
constexpr XiResKeywordId kKwUseParentWindow = 3042;
constexpr XiResKeywordId kKwRestorePosition = 3315;
constexpr XiResKeywordId kKwRestoreSize = 3316;
constexpr XiResKeywordId kKwRestoreSortOrder = 3358;
// A file that is not there: the plain case of a first run.
constexpr int32_t kCodeCannotOpen = 102;

// While the configuration file is opened and changed, its reports reach
// only the action's own receiver: the action decides what the user sees.
class QuietSink {
public:
    QuietSink() : saved_(XiErrorSink()) { SetErrorSink(XiError()); }
    ~QuietSink() { SetErrorSink(saved_); }
    QuietSink(const QuietSink&) = delete;
    QuietSink& operator=(const QuietSink&) = delete;

private:
    XiError saved_;
};

XiCvWindowImp* WindowOf(XiCvInterfaceImp& interface) {
    XiHandle<XiWindowImp> window;
    interface.GetWindow(window);
    return window.IsSet() && window->IsKindOf(XiCvWindowImp::StaticTypeId())
               ? static_cast<XiCvWindowImp*>(window.Get())
               : nullptr;
}

// Passes the receiver's errors on to the application's current handler.
void PassOn(const XiHandle<XiErrorGroupImp>& errors) {
    XiCvApplication* application = XiCvApplication::Get();
    if (application && errors->GetCode() != 0 && application->ErrorHandlers().GetCurrentHandler().IsSet())
        (void)errors->ForwardTo(application->ErrorHandlers().GetCurrentHandler());
}

void Flush() {
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

// Adds the window's resource to the configuration file. A binary file holds
// it in a block of its own. A script file keeps each resource in a text
// file and reads it against a type its script definition names; a layout
// has no such type, so it is added without one and read back by the ids
// its text gives its properties. That file is named after the window and
// never takes the place of a file that is there already.
bool AddLayoutResource(XiResProjectImp& file, const XiString& name) {
    if (file.GetBinaryFile().IsSet())
        return file.AddResource(name, XiString(), XiString(), 0, XiString(), XiString());
    XiString fileName = name.PlusText(".qnr");
    long long seconds = 0;
    for (int32_t n = 2;
         plat::GetModificationTime(XiResProjectImp::JoinPath(file.GetProjectDirectory(), fileName).c_str(),
                                   seconds);
         ++n)
        fileName.Format("%s_%d.qnr", name.c_str(), static_cast<int>(n));
    return file.AddResourceOfNewType(name, fileName, kXiNoKeywordId, 0, XiString(), XiString());
}

} // namespace

// --- Both actions -----------------------------------------------------------------------

XiCvActionReadConfigImp::XiCvActionReadConfigImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeBoolean));
    ReadArguments(reader, {{kKwFileName, &fileName}}, [&](XiResKeywordId id) {
        uint8_t* flag = nullptr;
        switch (id) {
        case kKwUseParentWindow:
            flag = &useParentWindow;
            break;
        case kKwRestorePosition:
            flag = &restorePosition;
            break;
        case kKwRestoreSize:
            flag = &restoreSize;
            break;
        case kKwRestoreSortOrder:
            flag = &restoreSortOrder;
            break;
        default:
            return false;
        }
        *flag = reader.GetBoolean() ? 1 : 0;
        return true;
    });
}

void XiCvActionReadConfigImp::Bind(const XiResVariableContext& context) {
    BindArguments(context, {&fileName});
}

void XiCvActionReadConfigImp::OpenConfiguration(XiHandle<XiResProjectImp>& out,
                                                const XiResVariableContext& context, OpenMode mode,
                                                XiHandle<XiErrorGroupImp>& errors) {
    out.Reset();
    errors = XiMake<XiErrorGroupImp>(0);
    const XiString path = TextOf(fileName, context);
    if (path.IsEmpty())
        return;
    XiCvApplication* application = XiCvApplication::Get();
    const XiString versionText = application ? application->GetVersionText() : XiString();
    const bool writable = mode == OpenMode::kWrite;
    QuietSink quiet;
    out = XiMake<XiResProjectImp>(path, XiError(errors), versionText, XiString(), XiResScope(context.Get()),
                                  writable ? 1 : 0, 1, 0);
    if (errors->GetCode() == 0)
        return;
    out.Reset();
    if (!writable)
        return;
    errors->Clear();
    out = XiMake<XiResProjectImp>(path, XiError(errors), XiString(), XiString(), versionText, XiString(), 1);
    if (errors->GetCode() != 0)
        out.Reset();
}

XiCvInterfaceImp* XiCvActionReadConfigImp::ChooseInterface(XiCvInterfaceImp& caller) const {
    if (!useParentWindow)
        return &caller;
    XiCvWindowImp* window = WindowOf(caller);
    if (!window)
        return nullptr;
    const XiHandle<XiWindowImp>& parent = window->GetOwner();
    if (parent.IsEmpty() || !parent->IsKindOf(XiCvWindowImp::StaticTypeId()))
        return nullptr;
    return &static_cast<XiCvWindowImp&>(*parent).GetCvInterface();
}

bool XiCvActionReadConfigImp::OpenForWindow(const XiResVariableContext& context, OpenMode mode,
                                            XiHandle<XiResProjectImp>& file,
                                            XiHandle<XiErrorGroupImp>& errors, XiCvInterfaceImp*& interface,
                                            XiCvWindowImp*& window) {
    XiCvInterfaceImp* caller = FindInterfaceOf(context.Get());
    // Without a window there is nothing to put a layout on or take one from.
    if (!caller || !caller->CommitFocusedEdit())
        return false;
    OpenConfiguration(file, context, mode, errors);
    if (file.IsEmpty()) {
        if (errors->GetCode() != kCodeCannotOpen)
            PassOn(errors);
        Flush();
        return false;
    }
    interface = ChooseInterface(*caller);
    window = interface ? WindowOf(*interface) : nullptr;
    return window != nullptr;
}

// --- ReadConfig ---------------------------------------------------------------------------

ExecuteStatus XiCvActionReadConfigImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvErrorCollectGuard collect;
    XiHandle<XiResProjectImp> file;
    XiHandle<XiErrorGroupImp> errors;
    XiCvInterfaceImp* interface = nullptr;
    XiCvWindowImp* window = nullptr;
    if (!OpenForWindow(context, OpenMode::kRead, file, errors, interface, window)) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XiResource node;
    {
        QuietSink quiet;
        file->GetResource(node, window->GetName(), 0, XiString(), 0);
    }
    if (node.IsEmpty()) {
        PassOn(errors); // 103/628 naming the window
        Flush();
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    // No cell may be in its edit while the values change under it: the
    // interface takes the focus, and the cell's list gets it back after.
    XiHandle<XiControlImp> focus;
    interface->GetFocusControl(focus);
    XiHandle<XiControlImp> refocus;
    if (focus.IsSet() && !interface->IsFlagSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())) {
        refocus = focus->GetParent();
        interface->SetFocus();
    }
    XiCvLayoutOptions options;
    options.applyPosition = restorePosition != 0;
    options.applySize = restoreSize != 0;
    options.applySortOrder = restoreSortOrder != 0;
    interface->ReadConfiguration(*node, options);
    if (refocus.IsSet())
        refocus->SetFocus();
    // Entries the window no longer has are no reason to trouble the user:
    // what the read reported is dropped.
    if (errors->GetCode() != 0)
        if (XiCvApplication* application = XiCvApplication::Get();
            application && application->ErrorHandlers().GetCurrentHandler().IsSet())
            application->ErrorHandlers().GetCurrentHandler()->Clear();
    Answer(result, true);
    return kXiExecuteGoOn;
}

bool XiCvActionReadConfigImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionReadConfigImp>);
}

// --- WriteConfig --------------------------------------------------------------------------

ExecuteStatus XiCvActionWriteConfigImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiCvErrorCollectGuard collect;
    XiHandle<XiResProjectImp> file;
    XiHandle<XiErrorGroupImp> errors;
    XiCvInterfaceImp* interface = nullptr;
    XiCvWindowImp* window = nullptr;
    if (!OpenForWindow(context, OpenMode::kWrite, file, errors, interface, window)) {
        Answer(result, false);
        return kXiExecuteGoOn;
    }
    XinCursorWaitBegin();
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    interface->WriteConfiguration(builder);

    const XiString& name = window->GetName();
    bool written = false;
    {
        QuietSink quiet;
        XiString stored;
        // The window's own resource is replaced; a first write adds it.
        if (!file->FindStoredName(stored, name))
            written = AddLayoutResource(*file, name);
        else
            written = true;
        written =
            written && file->WriteResource(stored.IsEmpty() ? name : stored, builder.Root(), XiString(), 0);
        // Saved here, not when the file is let go: a save that fails is a
        // failure of the action.
        written = written && file->Save();
    }
    if (!written) {
        XiCvApplication* application = XiCvApplication::Get();
        if (application && application->ErrorHandlers().GetDialogHandler().IsSet())
            (void)errors->ForwardTo(application->ErrorHandlers().GetDialogHandler());
        Flush();
    }
    Answer(result, written);
    return kXiExecuteGoOn;
}

bool XiCvActionWriteConfigImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionWriteConfigImp>);
}
