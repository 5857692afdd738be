#include "actions/util/item_change_actions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "actions/util/action_reading.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/controls/buttons.h"
#include "runtime/controls/field_control.h"
#include "runtime/controls/tab_control.h"
#include "runtime/windows/interface.h"
#include "script/model/action_errors.h"
#include "xi/classes/window.h"
#include "xi/lib/focus.h"
#include "xin/app.h"

namespace {

constexpr XiResKeywordId kKwCommandControl = 3170;
constexpr XiResKeywordId kKwChoiceControl = 3713;
constexpr XiResKeywordId kKwCloseAllowed = 3712;
constexpr XiResKeywordId kKwResourceName = 3024;
constexpr XiResKeywordId kKwResourceFile = 3058;
constexpr XiResKeywordId kKwResourceType = 3721;
constexpr XiResKeywordId kKwMarkChanged = 3720;

// The code of the report on a project file that cannot be written.
constexpr int32_t kCodeFileReadOnly = 109;

// A cursor over the typed command.
struct CommandText {
    const char* at;

    void SkipBlanks() {
        while (*at == ' ')
            ++at;
    }
    bool AtEnd() const { return *at == '\0'; }
    // Decimal digits as a number; 0 when none. Whether there were any.
    bool Number(int32_t& out) {
        out = 0;
        const char* start = at;
        while (*at >= '0' && *at <= '9') {
            if (out < 100000000)
                out = out * 10 + (*at - '0');
            ++at;
        }
        return at != start;
    }
    // Only blanks remain.
    bool RestBlank() {
        SkipBlanks();
        return AtEnd();
    }
};

ExecuteStatus Fail() {
    (void)XinBeep();
    return kXiExecuteGoOn;
}

int32_t IdOf(const XiHandle<XiControlImp>& control) {
    return control.IsSet() ? control->GetId() : 0;
}

// The folder tabs or button container picks choice n; true when it did.
bool Pick(XiControlImp& choice, int32_t n) {
    if (n == 0)
        return false;
    if (choice.IsKindOf(XiCvFolderTabsImp::StaticTypeId()))
        return static_cast<XiCvFolderTabsImp&>(choice).SelectTabByPosition(n);
    XiHandle<XiControlImp> button;
    choice.GetChild(button, n - 1);
    if (button.IsEmpty() || !button->IsKindOf(XiCvRadioButtonImp::StaticTypeId()) || !button->IsEnabled())
        return false;
    static_cast<XiCvRadioButtonImp*>(button.Get())->ButtonPressed(XiHandle<XiControlImp>());
    return true;
}

// A file that exists but cannot be opened for writing.
bool ExistsReadOnly(const XiString& path) {
    struct stat info {};
    if (path.IsEmpty() || ::stat(path.c_str(), &info) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    ::close(fd);
    return false;
}

// The project file's path; a script project keeps its file name alone.
XiString ProjectFilePath(const XiResProjectImp& project) {
    const XiString& name = project.GetFileName();
    if (name.IsEmpty() || name[0] == '/' || project.GetProjectDirectory().IsEmpty())
        return name;
    return XiResProjectImp::JoinPath(project.GetProjectDirectory(), name);
}

} // namespace

// --- ProcessItemToChange ----------------------------------------------------------------

XiCvActionProcessItemToChangeImp::XiCvActionProcessItemToChangeImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kKwCommandControl:
                command_.ReadProperty(reader);
                break;
            case kKwChoiceControl:
                choice_.ReadProperty(reader);
                break;
            case kKwCloseAllowed:
                closeAllowed_ = reader.GetBoolean() ? 1 : 0;
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

void XiCvActionProcessItemToChangeImp::Bind(const XiResVariableContext& context) {
    command_.Bind(context);
    choice_.Bind(context);
}

ExecuteStatus XiCvActionProcessItemToChangeImp::Execute(const XiResVariableContext& context,
                                                        const XiValue& result) {
    if (result.IsSet())
        XiSetResult(result, XiValue(false));
    XiCvInterfaceImp* running = FindInterfaceOf(context.Get());
    XiHandle<XiControlImp> command;
    command_.FindControl(command, running, context);
    if (command.IsEmpty())
        return Fail();
    XiHandle<XiInterfaceImp> interface;
    command->GetInterface(interface);
    if (interface.IsEmpty())
        return Fail();
    XiString typed;
    command->GetText(typed);
    CommandText text{typed.c_str()};
    text.SkipBlanks();
    if (text.AtEnd())
        return Fail();
    XiHandle<XiControlImp> before;
    interface->GetFocusControl(before);

    if (*text.at == '-') {
        // Closing under a field that is still handling its leave event would
        // take the window away from under it.
        if (command->IsKindOf(XiCvFieldImp::StaticTypeId()) &&
            static_cast<XiCvFieldImp*>(command.Get())->IsHandlingLeave())
            return kXiExecuteGoOn;
        ++text.at;
        if (!closeAllowed_ || !text.RestBlank())
            return Fail();
        if (interface->IsFlagSet()) {
            interface->QueueOperation(XiMake<XiOperationWindowCloseImp>(interface, false));
        } else {
            XiHandle<XiWindowImp> window;
            interface->GetWindow(window);
            if (window.IsSet())
                (void)window->Close(false);
        }
        return kXiExecuteReturn;
    }

    if (*text.at == '.') {
        XiHandle<XiControlImp> choice;
        choice_.FindControl(choice, running, context);
        if (choice.IsEmpty() || !(choice->IsKindOf(XiCvFolderTabsImp::StaticTypeId()) ||
                                  choice->IsKindOf(XiCvButtonContainerImp::StaticTypeId())))
            return Fail();
        ++text.at;
        text.SkipBlanks();
        int32_t n = 0;
        if (!text.Number(n) || !text.RestBlank())
            return Fail();
        const bool picked = Pick(*choice, n);
        const int32_t back = IdOf(before);
        if (XiObj* itf = interface->GetCObject())
            (void)xi_set_item_change_range(itf, back, back, back);
        if (result.IsSet())
            XiSetResult(result, XiValue(picked));
        return kXiExecuteGoOn;
    }

    int32_t first = 0, last = 0;
    (void)text.Number(first);
    text.SkipBlanks();
    if (text.AtEnd()) {
        last = first;
    } else {
        if (*text.at != '-')
            return Fail();
        ++text.at;
        text.SkipBlanks();
        (void)text.Number(last);
        if (!text.RestBlank())
            return Fail();
        if (last < first)
            std::swap(first, last);
    }
    XiHandle<XiControlImp> firstControl, lastControl;
    interface->FindByNumber(firstControl, first);
    interface->FindByNumber(lastControl, last);
    if (firstControl.IsEmpty() || lastControl.IsEmpty())
        return Fail();
    const XiHandle<XiControlImp> back = before.IsSet() ? before : lastControl;
    if (!interface->IsFlagSet())
        firstControl->SetFocus();
    bool set = false;
    if (XiObj* itf = interface->GetCObject())
        set = xi_set_item_change_range(itf, IdOf(back), IdOf(lastControl), IdOf(firstControl)) != 0;
    if (result.IsSet())
        XiSetResult(result, XiValue(set));
    return kXiExecuteGoOn;
}

// --- ResourceAdd ------------------------------------------------------------------------

XiCvActionResourceAddImp::XiCvActionResourceAddImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    IncRef();
    UtilReadProperties(reader, {{kKwResourceName, &name_},
                                {kKwResourceFile, &fileName_},
                                {kKwResourceType, &typeName_},
                                {kKwMarkChanged, &markChanged_}});
    DecRef();
}

void XiCvActionResourceAddImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&name_, &fileName_, &typeName_});
    if (markChanged_.IsEmpty())
        return;
    if (!XiBindStatementArgument(markChanged_, context))
        return; // emptied: counts as false
    if (markChanged_.Bound.IsSet() && markChanged_.Bound->IsConstant()) {
        // A constant is taken once; runs then need not evaluate it.
        markChangedValue_ = XiEvaluateCondition(markChanged_, context) ? 1 : 0;
        markChanged_.Set(XiExpr());
    }
}

ExecuteStatus XiCvActionResourceAddImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (!markChanged_.IsEmpty())
        markChangedValue_ = XiEvaluateCondition(markChanged_, context) ? 1 : 0;
    XiHandle<XiResProjectImp> project;
    if (const XiCvApplication* application = XiCvApplication::Get())
        application->FindProjectOf(project, XiString());
    bool added = false;
    if (project.IsSet()) {
        const bool wasModified = project->IsModified();
        const XiString path = ProjectFilePath(*project);
        if (markChangedValue_ && ExistsReadOnly(path)) {
            XiString message;
            LookupString(message, kXiMsgProjectFileReadOnly, path);
            ReportActionNote(kCodeFileReadOnly, message);
        }
        if (!name_.IsEmpty() && !fileName_.IsEmpty() && !typeName_.IsEmpty())
            added = project->AddResource(XiArgumentText(name_, context), XiArgumentText(fileName_, context),
                                         XiArgumentText(typeName_, context), 0, XiString(), XiString());
        if (const XiError& errors = project->GetErrors(); errors.IsSet() && errors->GetCode() != 0) {
            ReportActionNote(errors->GetCode(), errors->GetMessage());
            errors->Clear();
        }
        if (!wasModified && !markChangedValue_)
            project->SetModified(false);
    }
    if (result.IsSet())
        XiSetResult(result, XiValue(added));
    return kXiExecuteGoOn;
}

// --- Registration -----------------------------------------------------------------------

UTIL_REGISTER(XiCvActionProcessItemToChangeImp)
UTIL_REGISTER(XiCvActionResourceAddImp)
