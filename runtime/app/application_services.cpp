// The runtime application's standard dialogs (which a test recording or
// playback takes over), its services to actions and the automation object,
// and the fixed teardown at the end of a run.

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/block_pool.h"
#include "core/date_time.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database_registry.h"
#include "db/fileeng/validation.h"
#include "db/views/view.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"
#include "script/model/class_def.h"
#include "script/reader/text_source_value.h"
#include "xi/base/font.h"
#include "xi/classes/control_iter.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/classes/window.h"
#include "xi/lib/xi_event.h"
#include "xin/image_cache.h"

namespace {

// One set for the whole process. A hook that nobody installed is null, so each call in this code
// tests its hook first.
XiCvServiceHooks serviceHooks;

// The message text as the dialogs take it: formatted into one buffer, a
// longer text cut at its end.
struct DialogText {
    // vsnprintf counts the terminating zero in the size it is given, so at most
    // kXiCvDialogTextSize - 1 characters of a message are kept. A null format gives an empty text.
    char text[kXiCvDialogTextSize];
    void Format(const char* format, va_list args) {
        std::vsnprintf(text, sizeof text, format ? format : "", args);
    }
};

} // namespace

// Replaces the whole set and hands back the former one, so that a caller can restore it later. A
// hook left null in the new set is switched off, not inherited from the old one.
XiCvServiceHooks SetServiceHooks(const XiCvServiceHooks& hooks) {
    const XiCvServiceHooks previous = serviceHooks;
    serviceHooks = hooks;
    return previous;
}

// The reference is to the live set, so a later SetServiceHooks shows through it.
const XiCvServiceHooks& GetServiceHooks() {
    return serviceHooks;
}

void XiCvUpdateEditableInAllWindows() {
    // Gathered first: the list is walked once, whatever the controls do.
    std::vector<XiHandle<XiInterfaceImp>> interfaces;
    XiHandle<XiWindowImp> window;
    // Windows without an interface are left out here, so the second loop needs no test for empty
    // handles.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window))
        if (XiHandle<XiInterfaceImp> interface = window->GetInterface(); interface.IsSet())
            interfaces.push_back(interface);
    for (const XiHandle<XiInterfaceImp>& interface : interfaces) {
        XiControlIterImp controls(XiHandle<XiControlImp>(interface.Get()));
        for (bool more = controls.First(); more; more = controls.Next())
            controls.Current()->UpdateEditable();
    }
}

// --- Standard dialogs -------------------------------------------------------------------

XiCvTestControllerBase& XiCvApplication::GetTestController() {
    // The controller is made on first use. A registered maker may supply it; if there is none, or
    // it leaves the handle empty, the base controller steps in, so the dereference below has an
    // object. ReplaceDatabase may reset the handle, so callers should fetch the controller anew
    // and not keep the reference.
    if (testController_.IsEmpty()) {
        if (XiCvTestControllerMaker maker = GetTestControllerMaker())
            maker(testController_);
        if (testController_.IsEmpty())
            testController_ = XiMake<XiCvTestControllerBase>();
    }
    return *testController_;
}

int32_t XiCvApplication::Ask(const char* button1, const char* button2, const char* button3,
                             const char* format, ...) {
    DialogText message;
    va_list args;
    // A va_list can be started only in the variadic function itself and must be ended there too,
    // so Ask, Warning and Note each format their own text before passing it on.
    va_start(args, format);
    message.Format(format, args);
    va_end(args);
    XiCvTestControllerBase& controller = GetTestController();
    // The text is complete before the state is looked at, so playback, recording and the screen
    // get the same wording, cut at the same place.
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        return controller.PlayAsk(button1, button2, button3, message.text);
    case kXiTestRecording:
        return controller.RecordAsk(button1, button2, button3, message.text);
    default:
        // The message is already formatted. Used as the format itself, a text such as "50% done"
        // would have its percent sign read as a directive.
        return XinDialogAsk(button1, button2, button3, "%s", message.text);
    }
}

namespace {

// A one-button message goes to the test controller while a test plays back
// (the recorded answer) or records (as a row), else to the screen.
using ControllerMessage = void (XiCvTestControllerBase::*)(const char*);
// Warning and Note share this switch: each passes its own pair of controller members and its own
// dialog function, and exactly one of the three is called.
void ShowOneButtonMessage(XiCvTestControllerBase& controller, const char* text, ControllerMessage play,
                          ControllerMessage record, void (*show)(const char*, ...)) {
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        (controller.*play)(text);
        return;
    case kXiTestRecording:
        (controller.*record)(text);
        return;
    default:
        show("%s", text);
    }
}

} // namespace

void XiCvApplication::Warning(const char* format, ...) {
    DialogText message;
    va_list args;
    va_start(args, format);
    message.Format(format, args);
    va_end(args);
    ShowOneButtonMessage(GetTestController(), message.text, &XiCvTestControllerBase::PlayWarning,
                         &XiCvTestControllerBase::RecordWarning, XinDialogWarning);
}

void XiCvApplication::Note(const char* format, ...) {
    DialogText message;
    va_list args;
    va_start(args, format);
    message.Format(format, args);
    va_end(args);
    ShowOneButtonMessage(GetTestController(), message.text, &XiCvTestControllerBase::PlayNote,
                         &XiCvTestControllerBase::RecordNote, XinDialogNote);
}

int32_t XiCvApplication::ChooseFile(XinFileSpec* file, const char* title, int16_t save) {
    XiCvTestControllerBase& controller = GetTestController();
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        return controller.PlayChooseFile(file, title, save);
    case kXiTestRecording:
        return controller.RecordChooseFile(file, title, save);
    default:
        // The qualified name calls the base class's dialog. Without it this override would call
        // itself without end; the same holds for the three dialogs below.
        return XiApplication::ChooseFile(file, title, save);
    }
}

// The title comes first and the file second, the other way round from ChooseFile.
int32_t XiCvApplication::ChooseFolder(const char* title, XinFileSpec* file) {
    XiCvTestControllerBase& controller = GetTestController();
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        return controller.PlayChooseFolder(title, file);
    case kXiTestRecording:
        return controller.RecordChooseFolder(title, file);
    default:
        return XiApplication::ChooseFolder(title, file);
    }
}

char* XiCvApplication::PromptString(const char* message, char* buffer, int32_t size) {
    XiCvTestControllerBase& controller = GetTestController();
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        return controller.PlayPromptString(message, buffer, size);
    case kXiTestRecording:
        return controller.RecordPromptString(message, buffer, size);
    default:
        return XiApplication::PromptString(message, buffer, size);
    }
}

bool XiCvApplication::ChooseColor(XiColor initial, XiColor* chosen) {
    XiCvTestControllerBase& controller = GetTestController();
    switch (controller.GetState()) {
    case kXiTestPlayingBack:
        return controller.PlayChooseColor(initial, chosen);
    case kXiTestRecording:
        return controller.RecordChooseColor(initial, chosen);
    default:
        return XiApplication::ChooseColor(initial, chosen);
    }
}

// --- Recorded events -----------------------------------------------------------------------

void XiCvApplication::PreviewEvent(const XiHandle<XiWindowImp>& window, XiEvent& event) {
    // The type is checked before v.xin_event is read, and the window before its native window is
    // asked for. Outside test mode the method returns before GetTestController, so a plain event
    // does not cause a controller to be made.
    if (!startState_.testMode_ || event.type != kXiEventXinPre || window.IsEmpty())
        return;
    GetTestController().RecordEvent(window->GetNativeWindow(), event.v.xin_event);
}

void XiCvApplication::PreviewTaskEvent(XinWindow* window, XinEvent& event) {
    // The native window arrives directly here, so test mode is the only condition.
    if (startState_.testMode_)
        GetTestController().RecordEvent(window, event);
}

// --- Services -------------------------------------------------------------------------------

void XiCvApplication::SetMenuBar(const XiHandleBase& menuBar) {
    // An empty handle is ignored, so a menu bar once set can be replaced but not removed through
    // this method.
    if (menuBar.IsEmpty())
        return;
    menuBar_ = menuBar;
    if (serviceHooks.attachMenuBar)
        serviceHooks.attachMenuBar(menuBar_);
}

// Evaluates the text as one expression in a context of its own below the root context. The answer
// is true only if the text parses, passes the type check, gives a set value that counts as true
// and leaves no error collected.
bool XiCvApplication::RunScriptText(const XiString& text, XiString* failure) {
    bool answer = false;
    {
        // The guard has to cover parsing, checking, evaluating and the flush at the end; the inner
        // block ends its life before the answer is returned.
        XiCvErrorCollectGuard collect;
        auto context = XiMake<XiResVariableContextImp>();
        context->SetParent(XiResScope(rootContext_));
        // The text may call statements, as the project's own expressions do:
        // it reads them through the project's definitions.
        if (projects_.mainProject_.IsSet() && projects_.mainProject_->GetVariableContext().IsSet()) {
            context->SetActionsSchema(projects_.mainProject_->GetVariableContext()->GetActionsSchema());
            context->SetDataTypeSchema(projects_.mainProject_->GetVariableContext()->GetDataTypeSchema());
        }
        const XiError errors(errorHandlers_.collectHandler_);
        XiResTextSource source(errors, text, XiResScope(context));
        XiExpr expression;
        source.ParseExpression(expression, 0, XiString(), true);
        // The error code is asked both before and after TypeCheck, so an error collected during
        // the check stops the evaluation even if TypeCheck itself answers true.
        if (errorHandlers_.collectHandler_->GetCode() == 0 && expression.IsSet() &&
            expression->TypeCheck(errors) && errorHandlers_.collectHandler_->GetCode() == 0) {
            XiValue value;
            expression->Evaluate(value, XiExprContext(context));
            answer = value.IsSet() && value.AsBoolean();
            expression->Release();
        }
        // Evaluation can collect errors as well, and then a true answer is withdrawn.
        if (errorHandlers_.collectHandler_->GetCode() != 0)
            answer = false;
        // The caller's text is emptied first, so it stays empty when nothing went wrong. The
        // messages are joined with line breaks between them: "a" and "b" give "a", a break and
        // "b".
        if (failure) {
            *failure = XiString();
            for (int32_t i = 0; i < errorHandlers_.collectHandler_->GetErrorCount(); ++i)
                *failure = *failure + XiString(i > 0 ? "\n" : "") +
                           errorHandlers_.collectHandler_->GetErrorAt(i)->GetMessage();
            // Cleared before the flush, so that messages already handed to the caller are no
            // longer there for it. Without a failure text they are left to the flush.
            errorHandlers_.collectHandler_->Clear();
        }
        (void)FlushCollectedErrors();
    }
    return answer;
}

// False means that the question was declined or that SaveDatabases answered false.
bool XiCvApplication::SaveBeforeClose(bool discard, const XiString& givenQuestion) {
    XiCvErrorCollectGuard collect;
    (void)FlushCollectedErrors();
    bool answer = true;
    if (!discard) {
        // A question from the caller goes before the definition's own text, which property 3073
        // sets. If both are empty, nothing is asked.
        const XiString& question = givenQuestion.IsEmpty() ? definition_.furtherTexts_[0] : givenQuestion;
        // OK is button 0. Any other answer leaves at once, before anything is saved and before the
        // hook below releases the action objects.
        if (!question.IsEmpty() && !closeQuestionAsked_ &&
            Ask("OK", "Cancel", nullptr, "%s", question.c_str()) != 0)
            return false;
        answer = rootContext_->SaveDatabases();
    } else {
        XiDbDatabase database;
        // Discarding deals with the default database only. The result of closing it is dropped, so
        // the answer stays true on this path.
        rootContext_->GetDefaultDatabase(database);
        if (database.IsSet())
            (void)(definition_.saveAllowed_ ? database->Close(true) : database->CloseDiscard(true));
    }
    // This runs after the databases are dealt with, and also when saving them failed.
    if (serviceHooks.releaseActionObjects)
        serviceHooks.releaseActionObjects();
    return answer;
}

bool XiCvApplication::ReplaceDatabase(const XiDbDatabaseImp* database, int32_t engineType) {
    int32_t index = -1;
    // The position is looked up before the replacement, since afterwards the definition may hold
    // another database and the old pointer would not be found. The search ends at the first match;
    // -1 means that no definition holds it.
    for (int32_t i = 0; index < 0 && i < rootContext_->Definitions().GetCount(); ++i)
        if (rootContext_->Definitions().At(i)->database.Get() == database)
            index = i;
    if (!rootContext_->ReplaceDatabase(database, engineType))
        return false;
    // A controller that keeps its tables in the database made anew is made
    // again on next use.
    if (testController_.IsSet() && index >= 0) {
        // The same position now gives the new database, which relies on ReplaceDatabase keeping
        // the order of the definitions.
        const XiDbDatabase& made = rootContext_->Definitions().At(index)->database;
        // The controller is asked only if one already exists, so this check never makes one.
        if (made.IsSet() && GetTestController().HoldsTestTable(*made))
            testController_.Reset();
    }
    return true;
}

// --- The end of a run --------------------------------------------------------------------------

void ReleaseRuntimeGlobals() {
    // The layers above first: the PDF driver, the print records, the
    // window actions' objects and the progress window's handles.
    if (serviceHooks.releaseWindowGlobals)
        serviceHooks.releaseWindowGlobals();
    ClearActionMakers();
    ClearListChildMakers();
    ClearResMakeInfoRegistries();
    XiDbMakeValidImp::Clear();
    ClearTableTypes();
    ClearDatabaseTypes();
    XiDbViewImp::ClearViewTypes();
    XiResClassDefImp::ClearClassMakers();
    ClearStringTable();
    // Empty values take the place of what was set during the run: the default font here, then the
    // lookup scope, the image resolver and the two error receivers.
    XiFontSetDefault(XiFontHandle());
    GlobalLookupScopeRef().Reset();
    SetActionNoteErrors(XiError());
    XinImageResolverSet(nullptr);
    SetActionErrors(XiError());
    XiDateTimeImp::ClearFormats();
    // The pools go last, so that objects dropped by the calls above can still give their blocks
    // back.
    XiBlockPool::ReleaseAll();
}
