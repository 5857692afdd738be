// Bringing a project's database up to its schema with the user, and closing
// a database with the question whether to save it.

#include <cstdio>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/conversion.h"
#include "db/core/conversion_def.h"
#include "db/core/table.h"
#include "db/fileeng/kfs2_messages.h"
#include "runtime/app/analysis_window.h"
#include "runtime/app/application.h"
#include "runtime/app/service_hooks.h"

namespace {

// Codes the match test leaves in the database's error receiver. 210 is a
// database that cannot be used: none at the source, or one there that does
// not open. Creating after it is safe for both, since an engine makes
// storage only where none is and refuses (reporting the damage) where some
// is: a damaged database is never replaced by an empty one.
constexpr int32_t kXiMatchUnusable = 210;
constexpr int32_t kXiMatchSchemaDiffers = 212;
constexpr int32_t kXiMatchOldFormat = 213;
constexpr int32_t kXiCodeReopenFailed = 204;
// Texts of the project's string table.
constexpr XiStringId kXiStrOtherUsersRunOlderProject = 3291;
constexpr XiStringId kXiStrNoConversionForVersion = 3062;
constexpr XiStringId kXiStrConvertingFromTo = 3063;
constexpr XiStringId kXiStrTargetDoesNotOpen = 2202;
constexpr const char* kOtherUsersFallback =
    "A database conversion is required, but other users are currently running with an older project.  "
    "The conversion cannot be performed until all other users are disconnected.";
// The resource that holds a database's conversion definitions.
constexpr int32_t kXiKwDatabaseConversionResource = 2195;
// The built-in menu commands the database state switches.
constexpr int32_t kXiCmdDatabaseSave = 0;
constexpr int32_t kXiCmdDatabaseRevert = 1;
constexpr int32_t kXiCmdDatabaseClose = 2;
constexpr int32_t kXiCmdDatabaseOpen = 3;
// Answers of the questions, by button position.
constexpr int32_t kFirstButton = 0, kSecondButton = 1, kThirdButton = 2;

int32_t CodeOf(const XiDbDatabaseImp& database) {
    return database.GetErrorReceiver()->GetCode();
}

void ShowProgress(XiHandleBase& out, const XiString& title) {
    if (GetServiceHooks().makeProgressBar)
        GetServiceHooks().makeProgressBar(out, title);
}

// The target of a failed conversion leaves the root context without
// writing anything into the stored database.
void DropTarget(const XiDbDatabase& target) {
    if (target.IsEmpty())
        return;
    if (target->IsOpen())
        (void)target->CloseDiscard(true);
    if (XiCvApplication* application = XiCvApplication::Get())
        application->GetRootContext()->RemoveDatabase(target.Get());
}

} // namespace

// --- Converting -----------------------------------------------------------------------

bool XiCvApplication::ConvertDatabase(XiDbDatabaseImp& database, const XiString& source,
                                      const XiString& text1, const XiString& text2,
                                      const XiString& description, int32_t mode) {
    if (source.IsEmpty())
        return false;
    // Each slow step shows the wait cursor; the next idle pass restores it.
    XinCursorWaitBegin();
    bool matched = database.MatchSource(source, text1, text2, description);
    if (!matched && CodeOf(database) == kXiMatchOldFormat) {
        if (!ConvertOldFormat(database, source, text1, text2, description))
            return false;
        matched = database.MatchSource(source, text1, text2, description);
    }
    while (!matched && CodeOf(database) == kXiMatchSchemaDiffers) {
        bool converted = false;
        if (mode == 3 || !ConvertSchema(database, source, text1, text2, description, converted))
            return false;
        matched = database.MatchSource(source, text1, text2, description);
        // A conversion that leaves the schema differing would be offered
        // again and again: stop with the match test's error kept.
        if (!matched && CodeOf(database) == kXiMatchSchemaDiffers)
            return false;
    }
    bool create = mode == 1;
    if (!matched) {
        if (mode == 0 || mode == 3 || CodeOf(database) != kXiMatchUnusable)
            return false;
        database.GetErrorReceiver()->Clear();
        create = true;
    } else if (create) {
        (void)database.Close(true);
        const int32_t answer =
            Ask("Cancel", "Overwrite", nullptr, "%s", "Database already exists.  Do you want to overwrite?");
        if (answer != kSecondButton)
            return false;
        (void)database.RemoveAtSource(source);
    }
    XinCursorWaitBegin();
    if (create && !database.CreateAtSource(source, text1, text2, description))
        return false;
    return CompleteConversion(database);
}

bool XiCvApplication::OpenDatabase(XiDbDatabaseImp& database, const XiString& path, const XiString& text1,
                                   const XiString& text2, const XiString& name, int32_t mode) {
    if (ConvertDatabase(database, path, text1, text2, name, mode))
        return true;
    if (startActionsRunning_ && CodeOf(database) == kKfs2ErrInUse && heldAtStart_.IsEmpty())
        heldAtStart_ = database.GetErrorReceiver()->GetMessage();
    return false;
}

bool XiCvApplication::ConvertOldFormat(XiDbDatabaseImp& database, const XiString& source,
                                       const XiString& text1, const XiString& text2,
                                       const XiString& description) {
    (void)description;
    const XiString message = database.GetErrorReceiver()->GetMessage();
    const int32_t answer = Ask("Cancel", "Convert", nullptr, "%s", message.c_str());
    database.GetErrorReceiver()->Clear();
    if (answer != kSecondButton)
        return false;
    XiHandleBase progress;
    ShowProgress(progress, XiString("Convert Database"));
    XiString lookupName;
    int32_t engineType = 0;
    rootContext_->FindDatabaseDefinition(&database, lookupName, engineType);
    XiHandle<XiResProjectImp> project;
    FindProjectOf(project, lookupName);
    return database.ConvertOldFormat(source, progress, text1, text2, project, lookupName,
                                     XiHandle<XiExprContextImp>(rootContext_));
}

// One round of the conversion of a database whose schema differs; converted
// tells that the plan ran.
bool XiCvApplication::ConvertSchema(XiDbDatabaseImp& database, const XiString& source, const XiString& text1,
                                    const XiString& text2, const XiString& description, bool& converted) {
    converted = false;
    const XiError& errors = database.GetErrorReceiver();
    if (!startState_.projectReplaced_) {
        errors->Clear();
        XiString text;
        LookupStringOr(text, kXiStrOtherUsersRunOlderProject, kOtherUsersFallback);
        database.ReportError(kXiMatchUnusable, text);
        return false;
    }
    XiString lookupName;
    int32_t engineType = 0;
    rootContext_->FindDatabaseDefinition(&database, lookupName, engineType);
    if (lookupName.IsEmpty())
        return false;
    const XiString message = errors->GetMessage();
    const int32_t answer = Ask("Cancel", "Convert", "Analyze", "%s", message.c_str());
    errors->Clear();
    if (answer == kFirstButton)
        return false;

    XinCursorWaitBegin();
    XiHandle<XiResProjectImp> project;
    FindProjectOf(project, lookupName);
    if (project.IsEmpty())
        return false;
    XiHandle<XiDbConversionDefImp> definition;
    XiDbDatabase target;
    if (!FindConversionTarget(database, *project, lookupName, engineType, definition, target) ||
        !OpenConversionTarget(database, target, source, text1, text2, description))
        return false;
    XiDbConversion plan;
    if (!MakeConversionPlan(database, definition, target, answer == kThirdButton, plan) ||
        !RunConversion(database, target, plan, source))
        return false;
    converted = true;
    return true;
}

bool XiCvApplication::FindConversionTarget(XiDbDatabaseImp& database, XiResProjectImp& project,
                                           const XiString& lookupName, int32_t engineType,
                                           XiHandle<XiDbConversionDefImp>& definition, XiDbDatabase& target) {
    XiResource resource;
    {
        XiCvErrorCollectGuard collect;
        project.GetResource(resource, lookupName, kXiKwDatabaseConversionResource,
                            XiString("DatabaseConversion"), 0);
    }
    (void)FlushCollectedErrors();
    if (resource.IsEmpty())
        return false;
    auto definitions = XiMake<XiDbConversionDefListImp>(*resource);
    const XiString storedVersion = database.GetStoredVersionText();
    definitions->FindApplicable(definition, project, storedVersion, engineType,
                                XiHandle<XiExprContextImp>(rootContext_), errorHandlers_.dialogHandler_,
                                target);
    if (target.IsEmpty()) {
        XiString text;
        LookupString(text, kXiStrNoConversionForVersion, storedVersion);
        Warning("%s", text.c_str());
        return false;
    }
    return true;
}

bool XiCvApplication::OpenConversionTarget(XiDbDatabaseImp& database, const XiDbDatabase& target,
                                           const XiString& source, const XiString& text1,
                                           const XiString& text2, const XiString& description) {
    const XiError& errors = database.GetErrorReceiver();
    target->SetOpenMode(database.OpenState().GetRequestedCopyMode());
    target->SetEngineSwitch(database.GetEngineSwitch());
    if (!target->MatchSource(source, text1, text2, description)) {
        (void)errors->ForwardTo(errorHandlers_.dialogHandler_);
        (void)target->GetErrorReceiver()->ForwardTo(errorHandlers_.dialogHandler_);
        DropTarget(target);
        return false;
    }
    if (!target->IsOpen()) {
        XiString text;
        LookupString(text, kXiStrTargetDoesNotOpen, database.GetName(), target->GetVersion(),
                     database.GetVersion(), source);
        database.ReportError(kXiCodeReopenFailed, text);
        (void)errors->ForwardTo(errorHandlers_.dialogHandler_);
        DropTarget(target);
        return false;
    }
    return true;
}

bool XiCvApplication::MakeConversionPlan(XiDbDatabaseImp& database,
                                         const XiHandle<XiDbConversionDefImp>& definition,
                                         const XiDbDatabase& target, bool analyse, XiDbConversion& plan) {
    const XiError& errors = database.GetErrorReceiver();
    {
        XiCvErrorCollectGuard collect;
        plan = XiMake<XiDbConversionImp>(definition, target, XiDbDatabase(&database),
                                         errorHandlers_.dialogHandler_);
    }
    (void)FlushCollectedErrors();
    if (plan->GetErrorReceiver()->GetCode() != 0 || errors->GetCode() != 0) {
        DropTarget(target);
        return false;
    }
    if (analyse) {
        XiString analysis;
        plan->Describe(analysis);
        if (!ShowConversionAnalysis(analysis)) {
            DropTarget(target);
            return false;
        }
    }
    return true;
}

bool XiCvApplication::RunConversion(XiDbDatabaseImp& database, const XiDbDatabase& target,
                                    const XiDbConversion& plan, const XiString& source) {
    const XiError& errors = database.GetErrorReceiver();
    XinCursorWaitBegin();
    XiString title;
    LookupString(title, kXiStrConvertingFromTo, target->GetFileName(), source);
    XiHandleBase progress;
    ShowProgress(progress, title);
    const bool ran = target->ExecuteConversion(plan, XiDbDatabase(&database), progress);
    progress.Reset();
    if (!ran || errors->GetCode() != 0 || target->GetErrorReceiver()->GetCode() != 0) {
        // Nothing of a failed conversion is written: the target's changes
        // are dropped and the source closes without saving.
        if (target->GetErrorReceiver()->GetCode() != 0)
            (void)target->GetErrorReceiver()->ForwardTo(errors);
        if (errors->GetCode() == 0)
            database.ReportError(kXiMatchSchemaDiffers, XiString("The database conversion failed."));
        const XiError kept = XiMake<XiErrorGroupImp>(0);
        (void)errors->ForwardTo(kept);
        if (database.IsOpen())
            (void)database.CloseDiscard(true);
        DropTarget(target);
        errors->Clear();
        (void)kept->ForwardTo(errors);
        return false;
    }
    if (target->IsOpen())
        (void)target->Close(true);
    DropTarget(target);
    return true;
}

bool XiCvApplication::CompleteConversion(XiDbDatabaseImp& database) {
    const XiCvServiceHooks& hooks = GetServiceHooks();
    if (hooks.refreshDatabaseRows)
        hooks.refreshDatabaseRows(database.GetName());
    // A database opened anew starts writable: a protection switched on
    // before it was closed is dropped, and the data-bound controls hear of it.
    if (database.IsWriteProtected()) {
        database.SetWriteProtected(false);
        if (hooks.announceDatabaseState)
            hooks.announceDatabaseState();
    }
    // Global filters applied by statements belong to the run that applied
    // them: the database opened anew shows every record again.
    for (int32_t i = 0; i < database.Tables().GetCount(); ++i)
        database.Tables().At(i)->SqlText().SetRestriction(XiExpr());
    RunDatabaseActions(database.GetName(), 1);
    XiDbDatabase defaultDatabase;
    GetDefaultDatabase(defaultDatabase);
    if (menuBar_.IsSet() && defaultDatabase.Get() == &database) {
        EnableMenuCommand(kXiCmdDatabaseClose, true);
        EnableMenuCommand(kXiCmdDatabaseOpen, false);
        RefreshMenuBar();
    }
    return true;
}

// --- Closing ------------------------------------------------------------------------------

bool XiCvApplication::AsksSaveQuestion(const XiDbDatabaseImp& database) const {
    // Without a working copy the changes are in the files already: there is
    // nothing to save and nothing a discard could take back, so the user is
    // not asked (a Discard would only end in a failed close).
    return database.IsOpen() && database.HasUnsavedChanges() && definition_.saveAllowed_ &&
           database.OpenState().IsCopyMode();
}

int32_t XiCvApplication::AskSaveChanges(const XiDbDatabaseImp& database) {
    return Ask("Save", "Cancel", "Discard", "Save Changes to \"%s\" database ?", database.GetName().c_str());
}

bool XiCvApplication::CloseDatabase(const XiDbDatabase& given, bool confirm) {
    XiDbDatabase database = given;
    if (database.IsEmpty())
        GetDefaultDatabase(database);
    if (database.IsEmpty() || !database->IsOpen())
        return true;
    bool closed = false;
    if (!database->HasUnsavedChanges()) {
        closed = database->Close(true);
    } else if (!definition_.saveAllowed_) {
        closed = database->CloseDiscard(true);
    } else if (!confirm || !AsksSaveQuestion(*database)) {
        closed = database->Close(true);
    } else {
        // A close of the application asked before its windows closed.
        int32_t answer = -1;
        for (const auto& [asked, given] : closeAnswers_)
            if (asked == database.Get())
                answer = given;
        if (answer < 0)
            answer = AskSaveChanges(*database);
        if (answer == kSecondButton)
            return false;
        closed = answer == kThirdButton ? database->CloseDiscard(true) : database->Close(true);
    }
    if (!closed) {
        {
            XiCvErrorCollectGuard collect;
            (void)database->GetErrorReceiver()->ForwardTo(errorHandlers_.currentHandler_);
        }
        (void)FlushCollectedErrors();
        Warning("Failed to close database.");
        return false;
    }
    if (GetServiceHooks().refreshDatabaseRows)
        GetServiceHooks().refreshDatabaseRows(database->GetName());
    RunDatabaseActions(database->GetName(), 0);
    XiDbDatabase defaultDatabase;
    GetDefaultDatabase(defaultDatabase);
    if (menuBar_.IsSet() && defaultDatabase.SameObject(database)) {
        EnableMenuCommand(kXiCmdDatabaseClose, false);
        EnableMenuCommand(kXiCmdDatabaseOpen, true);
        EnableMenuCommand(kXiCmdDatabaseSave, false);
        EnableMenuCommand(kXiCmdDatabaseRevert, true);
        RefreshMenuBar();
    }
    return true;
}
