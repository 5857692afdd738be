#include "runtime/app/application.h"

#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/window/message_queue.h"
#include "runtime/app/argument.h"
#include "runtime/app/error_receivers.h"
#include "runtime/app/reader_steps.h"
#include "script/model/action_errors.h"
#include "script/model/action_group.h"
#include "script/model/function_def.h"
#include "xi/classes/console_table.h"
#include "xi/classes/open_file_table.h"
#include "xin/drawing.h"
#include "xin/event_core.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"

namespace {

XiCvApplication* theApplication = nullptr;
XiCvApplicationHooks applicationHooks;

// Keywords of a database action of the Application definition.
constexpr int32_t kXiKwDatabaseActionGroup = 3294;
constexpr int32_t kXiKwDatabaseActionName = 3494;
// The built-in menu commands the database state switches.
constexpr int32_t kXiCmdDatabaseSave = 0;
constexpr int32_t kXiCmdDatabaseRevert = 1;
constexpr int32_t kXiCmdDatabaseClose = 2;
constexpr int32_t kXiCmdDatabaseOpen = 3;
// The answer of a file package request without a server.
// The window option (third) that enables painting the frame's background.
constexpr int32_t kPaintBackgroundOption = 2;
// The system's application-workspace colour.
constexpr int32_t kXinColorWorkspace = 0;

// Every function called by a script runs in a fresh execution context.
void MakeExecutionContext(XiHandle<XiResVariableContextImp>& out) {
    out = XiMake<XiCvContextImp>();
}

// A project's name: its file name without folder and extension.
XiString ProjectName(const XiResProjectImp& project) {
    const char* path = project.GetFileName().c_str();
    const char* slash = std::strrchr(path, '/');
    const char* start = slash ? slash + 1 : path;
    const char* dot = std::strrchr(start, '.');
    return XiString(start, static_cast<int32_t>(dot ? dot - start : std::strlen(start)));
}

// The text the project keeps for the resource of the name; empty when none.
XiString ResourceText(const XiResProjectImp& project, const XiString& name) {
    const int32_t index = project.FindResourceIndex(name);
    return index < 0 ? XiString() : project.GetResourceEntry(index)->generatedBy;
}

void PostToMainFrame(plat::UINT message) {
    if (XinFrameBase* frame = XinMainFrameGet())
        if (frame->GetSafeHwnd())
            plat::PostMessage(frame->GetSafeHwnd(), message, 0, 0);
}

// One process-wide guard per closing operation against re-entry of the
// close action.
uint8_t closeActionRunning = 0;
uint8_t promptActionRunning = 0;

} // namespace

XiCvApplicationHooks SetApplicationHooks(const XiCvApplicationHooks& hooks) {
    const XiCvApplicationHooks previous = applicationHooks;
    applicationHooks = hooks;
    return previous;
}

XiCvApplication::XiCvApplication() {
    theApplication = this;
    versionText_ = XiString("0.30");
    startState_.projectBaseName_ = XiString("project");
    definition_.backgroundColor_ = XinColorSystemGet(kXinColorWorkspace);
    errorHandlers_.dialogHandler_ = XiMake<XiCvErrorDialogImp>();
    errorHandlers_.collectHandler_ = XiMake<XiErrorGroupImp>(0);
    errorHandlers_.currentHandler_ = errorHandlers_.collectHandler_;
    rootContext_ = XiMake<XiCvContextImp>();
    SetActionNoteErrors(XiError(XiMake<XiCvErrorNoteImp>()));
    SetActionErrors(XiMake<XiErrorImp>());
    // Arguments of script functions may pass rows and views.
    XiResFunctionDefImp::SetArgumentMaker(MakeArgument);
    XiResFunctionDefImp::SetLocalContextMaker(MakeExecutionContext);
    // No zip library exists yet: attaching it for the process and the
    // thread is nothing.
}

XiCvApplication::~XiCvApplication() {
    // The menu that ran the last command holds views over this
    // application's tables, which go with it below.
    if (applicationHooks.clearCurrentMenu)
        applicationHooks.clearCurrentMenu();
    (void)CloseAllWindows();
    watch_.DropWatchedFiles();
    menuBar_.Reset();
    // The test suite's menus hold views over the suite's tables, which the
    // test controller may hold last: both go before the tables.
    testSuite_.menuBar_.Reset();
    testSuite_.popupMenu_.Reset();
    testController_.Reset();
    definition_.startAction_.Reset();
    definition_.closeAction_.Reset();
    testSuite_.actions_.Reset();
    for (int32_t i = 0; i < databaseActions_.GetCount(); ++i)
        delete static_cast<XiCvDatabaseAction*>(databaseActions_.At(i));
    databaseActions_.RemoveAll();
    changePassContexts_.RemoveAll();
    if (rootContext_.IsSet())
        rootContext_->ReleaseVariables();
    rootContext_.Reset();
    GlobalLookupScopeRef().Reset();
    // Detaching the zip library is nothing, as attaching was.
    XiResFunctionDefImp::SetArgumentMaker(nullptr);
    XiResFunctionDefImp::SetLocalContextMaker(nullptr);
    SetActionNoteErrors(XiError());
    SetActionErrors(XiError());
    if (theApplication == this)
        theApplication = nullptr;
}

XiCvApplication* XiCvApplication::Get() noexcept {
    return theApplication;
}

// --- Errors -----------------------------------------------------------------------

void XiCvApplication::ReportError(int32_t code, const XiString& message) {
    if (errorHandlers_.currentHandler_.IsSet()) // an empty handler given by SetErrorHandler drops the error
        errorHandlers_.currentHandler_->Report(code, message);
}

void XiCvApplication::ReportErrorObject(const XiError& error) {
    if (error.IsSet())
        ReportError(error->GetCode(), error->GetMessage());
}

void XiCvApplication::SetErrorHandler(const XiError& receiver) {
    errorHandlers_.dialogHandler_ = receiver;
    errorHandlers_.currentHandler_ = receiver;
}

void XiCvApplication::BeginCollectErrors() {
    if (++errorHandlers_.collectDepth_ == 1)
        errorHandlers_.currentHandler_ = errorHandlers_.collectHandler_;
}

void XiCvApplication::EndCollectErrors() {
    assert(errorHandlers_.collectDepth_ > 0 && "more ends than begins");
    if (--errorHandlers_.collectDepth_ == 0)
        errorHandlers_.currentHandler_ = errorHandlers_.dialogHandler_;
}

bool XiCvApplication::FlushCollectedErrors() {
    if (errorHandlers_.collectHandler_->GetCode() == 0)
        return true;
    // Once the start group has met a database that another program holds,
    // what fails after it follows from that: it waits for the group's end,
    // which decides whether the start ends (RunStartActions).
    if (startActionsRunning_ && !heldAtStart_.IsEmpty())
        return true;
    // The collected errors are taken out first, so that what the dialogs
    // report while they are shown is not shown again.
    const bool accepted = errorHandlers_.collectHandler_->ForwardTo(errorHandlers_.dialogHandler_);
    errorHandlers_.collectHandler_->Clear();
    return accepted;
}

// --- Projects -------------------------------------------------------------------------

void XiCvApplication::FindProjectOf(XiHandle<XiResProjectImp>& out, const XiString& name) const {
    out = projects_.mainProject_;
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return;
    const XiString projectName(name.c_str(), static_cast<int32_t>(dot - name.c_str()));
    for (int32_t i = 0; i < projects_.loadedProjects_.GetCount(); ++i) {
        XiResProjectImp* project = projects_.loadedProjects_.AtAs<XiResProjectImp>(i);
        if (ProjectName(*project).Equals(projectName)) {
            out = XiHandle<XiResProjectImp>(project);
            return;
        }
    }
}

void XiCvApplication::GetQualifiedName(XiString& out, const XiString& item) const {
    out = XiString();
    const bool first = definition_.displayFlags_[0] != 0, second = definition_.displayFlags_[1] != 0;
    if (!first && !second)
        return;
    XiHandle<XiResProjectImp> project;
    FindProjectOf(project, item);
    const XiString text = project.IsSet() ? ResourceText(*project, item) : XiString();
    if (!text.IsEmpty() && second && !first)
        out = XiString(" [") + text + XiString("]");
    else if (!text.IsEmpty() && first && second)
        out = XiString(" [") + item + XiString("-") + text + XiString("]");
    else
        out = XiString(" [") + item + XiString("]");
}

void XiCvLoadedProjects::SetMainProject(const XiHandle<XiResProjectImp>& project) {
    mainProject_ = project;
    for (int32_t i = 0; i < loadedProjects_.GetCount(); ++i)
        if (loadedProjects_.At(i).SameObject(project))
            return;
    loadedProjects_.InsertAt(project, 0);
}

// --- Databases --------------------------------------------------------------------------

void XiCvApplication::GetDefaultDatabase(XiDbDatabase& out) const {
    assert(rootContext_.IsSet());
    rootContext_->GetDefaultDatabase(out);
}

void XiCvApplication::ReadDatabaseAction(XiCvDatabaseAction& record, XiResourceImp& reader,
                                         const XiCvContext& context, bool flag) {
    record.databaseName = XiString();
    record.action.Reset();
    record.flag = flag ? 1 : 0;
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwDatabaseActionGroup:
            MakeGroupAction(record.action, reader, XiResVariableContext(context));
            break;
        case kXiKwDatabaseActionName:
            record.databaseName = reader.GetName();
            if (!record.databaseName.IsEmpty() && !FindDatabaseOf(context.Get(), record.databaseName))
                reader.ReportBadValue();
            break;
        default:
            reader.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvApplication::BindDatabaseAction(XiCvDatabaseAction& record, const XiCvContext& context) {
    if (record.action.IsSet())
        record.action->Bind(XiResVariableContext(context));
}

void XiCvApplication::EnableMenuCommand(int32_t command, bool state) const {
    if (applicationHooks.enableMenuCommandInAllWindows)
        applicationHooks.enableMenuCommandInAllWindows(command, state);
}

void XiCvApplication::RefreshMenuBar() const {
    if (menuBar_.IsSet() && applicationHooks.refreshMenuBar)
        applicationHooks.refreshMenuBar(menuBar_);
}

void XiCvApplication::UpdateDatabaseChangedState() {
    XiDbDatabase database;
    GetDefaultDatabase(database);
    if (database.IsEmpty())
        return;
    const uint8_t changed = database->IsChanged() ? 1 : 0;
    if (changed == databaseChanged_)
        return;
    databaseChanged_ = changed;
    EnableMenuCommand(kXiCmdDatabaseSave, changed != 0);
    EnableMenuCommand(kXiCmdDatabaseRevert, changed == 0);
}

bool XiCvApplication::SaveDatabase(const XiDbDatabase& given, const XiString& name) {
    if (!definition_.saveAllowed_)
        return false;
    XiDbDatabase database = given;
    if (database.IsEmpty())
        GetDefaultDatabase(database);
    if (database.IsEmpty())
        return false;
    const bool saved = name.IsEmpty() ? database->Save() : database->SaveAs(name);
    if (saved) {
        RefreshMenuBar();
        UpdateDatabaseChangedState();
    }
    return saved;
}

bool XiCvApplication::UnregisterDatabase(const XiDbDatabase& given) {
    XiDbDatabase database = given;
    if (database.IsEmpty())
        GetDefaultDatabase(database);
    if (database.IsEmpty() || !database->IsOpen())
        return true;
    const bool done = database->Unregister();
    RunDatabaseActions(database->GetName(), 0);
    if (done && menuBar_.IsSet()) {
        XiDbDatabase defaultDatabase;
        GetDefaultDatabase(defaultDatabase);
        if (defaultDatabase.SameObject(database)) {
            EnableMenuCommand(kXiCmdDatabaseClose, false);
            EnableMenuCommand(kXiCmdDatabaseOpen, true);
            EnableMenuCommand(kXiCmdDatabaseSave, false);
            EnableMenuCommand(kXiCmdDatabaseRevert, true);
        }
        RefreshMenuBar();
    }
    return done;
}

void XiCvApplication::RunDatabaseActions(const XiString& databaseName, int32_t kind) {
    for (int32_t i = 0; i < databaseActions_.GetCount(); ++i) {
        const XiCvDatabaseAction& record = *static_cast<XiCvDatabaseAction*>(databaseActions_.At(i));
        if (record.flag != kind || !record.databaseName.Equals(databaseName))
            continue;
        record.Run(rootContext_);
        return;
    }
}

void XiCvDatabaseAction::Run(const XiHandle<XiCvContextImp>& context) const {
    if (action.IsEmpty())
        return;
    const XiDbDatabaseImp* database = FindDatabaseOf(context.Get(), databaseName);
    const bool open = database && database->IsOpen();
    if ((flag == 1 && open) || (flag == 0 && !open))
        (void)action->Execute(XiResVariableContext(context), XiValue());
}

// --- Closing -------------------------------------------------------------------------

bool XiCvApplication::RunClose(uint8_t& reentry, CloseAction action, CloseChanges changes,
                               const XiString& text) {
    if (closing_)
        return false;
    closing_ = 1;
    if (action == CloseAction::kRun && definition_.closeAction_.IsSet() && !reentry) {
        reentry = 1;
        XiValue result(true);
        const ExecuteStatus status =
            definition_.closeAction_->Execute(XiResVariableContext(rootContext_), result);
        reentry = 0;
        if ((status == kXiExecuteReturn && !result.AsBoolean()) || status == kXiExecuteAbort) {
            closing_ = 0;
            return false;
        }
    }
    const bool discard = changes == CloseChanges::kDiscard;
    const bool answer =
        AskBeforeClosing(discard, text) && CloseAllWindows() && SaveBeforeClose(discard, text);
    closeAnswers_.clear();
    closeQuestionAsked_ = 0;
    closing_ = 0;
    return answer;
}

bool XiCvApplication::AskBeforeClosing(bool discard, const XiString& text) {
    if (discard)
        return true;
    const XiString& question = text.IsEmpty() ? definition_.furtherTexts_[0] : text;
    if (!question.IsEmpty()) {
        if (Ask("OK", "Cancel", nullptr, "%s", question.c_str()) != 0)
            return false;
        closeQuestionAsked_ = 1;
    }
    constexpr int32_t kCancel = 1;
    for (int32_t i = 0; i < rootContext_->Definitions().GetCount(); ++i) {
        const XiDbDatabase& database = rootContext_->Definitions().At(i)->database;
        if (database.IsEmpty() || !AsksSaveQuestion(*database))
            continue;
        const int32_t answer = AskSaveChanges(*database);
        if (answer == kCancel)
            return false;
        closeAnswers_.emplace_back(database.Get(), answer);
    }
    return true;
}

bool XiCvApplication::CanQuit() {
    return RunClose(closeActionRunning, CloseAction::kRun, CloseChanges::kAsk, XiString());
}

bool XiCvApplication::CloseWithPrompt(bool flag, const XiString& text, bool ask) {
    return RunClose(promptActionRunning, ask ? CloseAction::kRun : CloseAction::kSkip,
                    flag ? CloseChanges::kDiscard : CloseChanges::kAsk, text);
}

void XiCvApplication::Shutdown() {
    if (applicationHooks.clearCurrentMenu)
        applicationHooks.clearCurrentMenu();
    XiCvConsoleTable::CloseAll(); // the consoles scripts opened, hidden ones too
    XiApplication::Shutdown();
    XiFsOpenFileTable::CloseAll(); // the files scripts opened by number and left open
    assert(rootContext_.IsSet());
    rootContext_->CloseAndForgetDatabases();
}

// --- Slots of later parts ---------------------------------------------------------------

XiString XiCvApplication::GetName(int32_t kind) {
    (void)kind;
    return projects_.mainProject_.IsSet() ? ProjectName(*projects_.mainProject_) : XiString();
}

void XiCvApplication::OnEvent(XiCommandEvent& command) {
    if (menuBar_.IsSet() && applicationHooks.dispatchCommand)
        applicationHooks.dispatchCommand(menuBar_, command.tag, rootContext_);
    ProcessPendingRequests();
}

void XiCvApplication::AfterEvent() {
    ProcessPendingRequests();
}

void XiCvApplication::RequestFilePackage(XiString& out, const XiString& name, const XiString& stamp) {
    (void)name;
    (void)stamp;
    LookupString(out, kXiMsgNoServer);
}

// --- Frame, menus, server ------------------------------------------------------------

void XiCvApplication::OnPaint(XiRectEvent& rect) {
    XiApplication::OnPaint(rect);
    if (!definition_.windowOptions_[kPaintBackgroundOption])
        return;
    XinWindow* frame = XinWindowMainFrameGet();
    if (!frame)
        return;
    // A background bitmap is drawn through the class layer's bitmaps, which
    // do not exist yet: the colour fills the frame.
    XinRect area;
    XinWindowClientRectGet(frame, &area);
    XinDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    tools.pen.pattern = 0; // no outline
    tools.brush.pattern = 1;
    tools.brush.color = definition_.backgroundColor_;
    XinWindowDrawToolsSet(frame, &tools);
    XinWindowClipSet(frame, &area);
    XinWindowRectDraw(frame, &area);
}

void XiCvApplication::OnSize(XiSizeEvent& size) {
    (void)size;
    // A background bitmap is drawn again at the new size; no bitmap can be
    // held before the class layer's bitmaps exist.
    if (definition_.bitmaps_[0].IsSet())
        if (XinWindow* frame = XinWindowMainFrameGet())
            XinWindowRectInvalidate(frame, nullptr);
}

bool XiCvApplication::HasMenuGroup(int32_t id) const {
    for (int32_t i = 0; i < menuGroupIds_.GetCount(); ++i)
        if (static_cast<int32_t>(reinterpret_cast<intptr_t>(menuGroupIds_.At(i))) == id)
            return true;
    return false;
}

void XiCvApplication::AddMenuGroup(const XiHandleBase& group, int32_t id) {
    menuGroups_.Append(group);
    menuGroupIds_.Append(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    assert(menuGroupIds_.GetCount() == menuGroups_.GetCount());
}

void XiCvApplication::SetDefaultFont(const XiFontHandle& font) {
    XiFontSetDefault(font);
}

void XiCvApplication::PostServerClosed() {
    PostToMainFrame(kXinMsgPosted1);
}

void XiCvApplication::PostServerMessage() {
    PostToMainFrame(kXinMsgPosted2);
}

void XiCvApplication::RequestChangePass(XiCvContextImp* context) {
    assert(context);
    for (int32_t i = 0; i < changePassContexts_.GetCount(); ++i)
        if (changePassContexts_.AtAs<XiCvContextImp>(i) == context)
            return;
    changePassContexts_.Append(XiCvContext(context));
}

void XiCvApplication::WithdrawChangePass(const XiCvContextImp* context) {
    for (int32_t i = 0; i < changePassContexts_.GetCount(); ++i)
        if (changePassContexts_.AtAs<XiCvContextImp>(i) == context) {
            changePassContexts_.RemoveAt(i);
            return;
        }
}
